// Stream music on the kit's stand-in player, and scene animations from
// databases written by the animation fixture: channels from the camera's
// curves or constants and the named custom parameters, the frame at the
// end with and without loop, and what reaches the camera and the renderer's
// pending glare and depth of field.
#include <gtest/gtest.h>

#include <memory>

#include <cmath>

#include "emu/kit/Kit.h"
#include "sceneframe/Bgm.h"
#include "sceneframe/SceneAnim.h"
#include "src/scene/Camera.h"
#include "tests/sceneframe/HubValues.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/AnimFixture.h"

namespace {

using KScene::Bgm;
using KScene::SceneAnim;

// The sizes depend on integer division at each step. In the last case 12500 + 2048 = 14548 holds
// seven whole blocks of 2048, which gives the 14336 in the table.
TEST(Bgm, WorkSizeInIntegerArithmetic) {
    struct Case {
        int channels, flag, frequency, size;
    } cases[] = {
        {2, 0, 44100, 84452},
        // (2 x 2 x 44 x 25000 / 44 + 2048) / 2048 x 2048 = 100352.
        {2, 1, 44100, 33152 + 100352 + 100},
        // 22050 / 1000 truncates to 22: 25000 x 22 / 44 = 12500.
        {1, 0, 22050, 16576 + 14336 + 100},
    };
    for (const Case& c : cases) {
        Bgm::setGlobalParameter(c.channels, c.flag, c.frequency);
        EXPECT_EQ(Bgm::worksize_, c.size) << c.channels << " " << c.flag << " " << c.frequency;
        EXPECT_EQ(Bgm::channel_n_, c.channels);
    }
}

// Follows one player through its life by the calls the kit recorded. The pause comes before the
// start, so the stream is opened but held until play() lifts the pause.
TEST(Bgm, SetPausesThenStartsAndTheKitKeepsEachCall) {
    emu::kit::reset();
    // The parameters are static and outlive a test, so they are set again here; the work size of
    // 84452 below follows from them and not from the Bgm object.
    Bgm::setGlobalParameter(2, 0, 44100);
    {
        Bgm bgm;
        ASSERT_NE(bgm.handle(), nullptr);
        bgm.set("./resource/sound/BGM/title.adx");
        emu::kit::StreamPlayer p;
        ASSERT_TRUE(emu::kit::streamPlayer(bgm.handle(), p));
        EXPECT_EQ(p.workSize, 84452);
        EXPECT_EQ(p.channels, 2);
        EXPECT_TRUE(p.paused);
        EXPECT_EQ(p.file, "./resource/sound/BGM/title.adx");
        bgm.play();
        bgm.stop();
        // The earlier p was filled before play() and stop(), so the state is fetched again.
        ASSERT_TRUE(emu::kit::streamPlayer(bgm.handle(), p));
        EXPECT_FALSE(p.paused);
        EXPECT_TRUE(p.stopped);
        EXPECT_EQ(p.calls, (std::vector<std::string>{"Pause(1)", "StartFname(./resource/sound/BGM/title.adx)",
                                                      "Pause(0)", "Stop()"}));
        EXPECT_EQ(emu::kit::liveStreamPlayerCount(), 1);
    }
    // Leaving the block destroyed the Bgm, and its player must have gone with it.
    EXPECT_EQ(emu::kit::liveStreamPlayerCount(), 0);
    emu::kit::reset();
}

// Builds animation files in memory and gives each test fresh hub values to catch what an animation
// writes. The object system is started once for the suite, while the animation databases are
// terminated after each test, so that the ids one test uses don't carry over into the next.
class SceneAnimTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
    void SetUp() override { hub = std::make_unique<hubtest::HubValues>(); }
    void TearDown() override {
        hub.reset();
        vrl::AnimDatabase::terminate();
    }
    std::unique_ptr<hubtest::HubValues> hub;

    // Writes the described database to bytes and lets go of it at once, so a SceneAnim built from
    // the bytes works on a database it decoded itself.
    static animfixture::Bytes file(const animfixture::Database& spec) {
        vrl::AnimDatabase* db = animfixture::build(spec);
        const animfixture::Bytes bytes = animfixture::write(db);
        db->unlink();
        return bytes;
    }
    // A parameter without a curve: its value at any frame is the default value given here.
    static animfixture::Parameter constant(const char* name, float value) {
        animfixture::Parameter p;
        p.name = name;
        p.hasAnim = false;
        p.defaultValue = value;
        return p;
    }
    // A camera without curves, ten units from its target along z. Tests that need movement switch
    // hasAnim on and add curves, and the constants here then serve the remaining channels.
    static animfixture::Camera staticCamera() {
        animfixture::Camera c;
        c.name = "cam";
        c.hasAnim = false;
        c.position = {0.0f, 0.0f, 10.0f};
        c.target = {0.0f, 0.0f, 0.0f};
        c.fovY = 0.5f;
        return c;
    }
    // Sets only aspect, near and far; eye, target and field of view are left for the animation to
    // write, so a test can tell which values it touched.
    static _sCamera camera() {
        _sCamera c;
        c.fAspect = 1.5f;
        c.fNear = 1.0f;
        c.fFar = 500.0f;
        return c;
    }
};

// play() and update() must cope with an animation that failed to load: with a camera given,
// neither the hub nor the camera's eye may change.
TEST_F(SceneAnimTest, UndecodableBytesGiveAnEmptyAnimationThatWritesNothing) {
    const unsigned char junk[] = {'n', 'o', 't', ' ', 'a', 'n', 'i', 'm'};
    SceneAnim anim(junk, sizeof(junk));
    EXPECT_FALSE(anim.isValid());
    _sCamera cam = camera();
    anim.play(&cam, true, 0.0f);
    anim.update(1.0f);
    EXPECT_FALSE(hub->glareWritten());
    EXPECT_FALSE(hub->dofWritten());
    EXPECT_EQ(cam.vEye, _sSerial::_sVector3d::zero);
}

// update() samples the current frame first and advances afterwards, so the counter is one step
// ahead of what was shown: 58.5, 59.5, then 60.5. At the third call 60.5 is past the end of 60;
// looping restarts at 0 and loses the extra 0.5, otherwise the last frame, 59, is sampled.
TEST_F(SceneAnimTest, FrameAtTheEndHoldsOrDropsTheOvershoot) {
    animfixture::Database spec;
    spec.frameNumber = 60;
    spec.cameras.push_back(staticCamera());
    const auto bytes = file(spec);
    for (bool loop : {false, true}) {
        SceneAnim anim(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(anim.hasCameraAnimation());
        // No camera is needed for this: the frame counter runs all the same.
        anim.play(nullptr, loop, 58.5f);
        anim.update(1.0f);  // samples 58.5
        anim.update(1.0f);  // 59.5 is below 60: sampled as is
        EXPECT_FLOAT_EQ(anim.getCurrentFrame(), 60.5f);
        anim.update(1.0f);
        // The frame sampled was 0 (loop) or 59; then one more.
        EXPECT_FLOAT_EQ(anim.getCurrentFrame(), loop ? 1.0f : 60.0f) << loop;
        // The held frame is stable: 60 is again brought back to 59 and advanced to 60, so the
        // counter doesn't grow however often update() is called.
        if (!loop) {
            anim.update(1.0f);
            EXPECT_FLOAT_EQ(anim.getCurrentFrame(), 60.0f);
        }
    }
}

// Runs a camera with curves on two of its ten channels and five constant parameters through one
// update at frame 2, and checks both destinations: the camera itself and the pending values in the
// hub.
TEST_F(SceneAnimTest, CameraCurvesDriveTheCameraAndDepthOfFieldFollowsIt) {
    animfixture::Database spec;
    spec.frameNumber = 30;
    animfixture::Camera cam = staticCamera();
    cam.hasAnim = true;
    // The other eight entries stay empty, and those channels fall back to the camera's constants.
    cam.curves.resize(10);
    cam.curves[0] = animfixture::ramp(30, 1.0f, 1.0f);   // eye x = 1 + frame
    cam.curves[9] = animfixture::ramp(30, 0.25f, 0.0f);  // field of view 0.25
    spec.cameras.push_back(cam);
    animfixture::ParameterSet set;
    set.name = "post";
    set.parameters = {constant("_DofStrength", 0.5f), constant("_DofFar", 300.0f),
                      constant("_GlareScale", 2.0f), constant("_GlareScale", 3.0f), constant("_GlareBias", 0.1f)};
    spec.parameterSets.push_back(set);
    const auto bytes = file(spec);

    SceneAnim anim(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(anim.isValid());
    EXPECT_TRUE(anim.hasGlareAnimation());
    EXPECT_TRUE(anim.hasDofAnimation());
    _sCamera c = camera();
    anim.play(&c, false, 2.0f);
    // Samples frame 2, the starting frame, so eye x is 1 + 2 = 3.
    anim.update(1.0f);
    // Channels without a curve keep the camera's constants.
    EXPECT_FLOAT_EQ(c.vEye.x, 3.0f);
    EXPECT_FLOAT_EQ(c.vEye.z, 10.0f);
    EXPECT_EQ(c.vTarget, _sSerial::_sVector3d::zero);
    EXPECT_FLOAT_EQ(c.vUp.y, 1.0f);
    EXPECT_FLOAT_EQ(c.fFovy, 0.25f);
    EXPECT_FLOAT_EQ(c.fAspect, 1.5f);
    EXPECT_FLOAT_EQ(c.fFar, 500.0f);
    // (far, strength x 150, focus distance): the third value is -b / c.
    const float focus = std::sqrt(3.0f * 3.0f + 10.0f * 10.0f);
    EXPECT_FLOAT_EQ(hub->values().dof.value[0], 300.0f);
    // The strength of 0.5 is scaled by 150.
    EXPECT_FLOAT_EQ(hub->values().dof.value[1], 75.0f);
    EXPECT_FLOAT_EQ(hub->values().dof.value[3], focus);
    // The later "_GlareScale" wins.
    EXPECT_FLOAT_EQ(hub->values().glare.scale, 3.0f);
    EXPECT_FLOAT_EQ(hub->values().glare.bias, 0.1f);
}

// Depth of field takes its focus distance from the camera, so it is written only when the data
// holds a camera and the caller passed one. Glare needs neither and must be written in all three
// cases.
TEST_F(SceneAnimTest, WithoutACameraGlareStillUpdatesButDepthOfFieldDoesNot) {
    struct Case {
        bool cameraInData;
        bool cameraGiven;
        int dofWrites;
    } cases[] = {{false, true, 0}, {true, false, 0}, {true, true, 1}};
    for (const Case& k : cases) {
        hub->seed();
        animfixture::Database spec;
        if (k.cameraInData) spec.cameras.push_back(staticCamera());
        animfixture::ParameterSet set;
        set.name = "post";
        set.parameters = {constant("_DofStrength", 0.5f), constant("_GlareBias", 0.2f)};
        spec.parameterSets.push_back(set);
        const auto bytes = file(spec);
        SceneAnim anim(bytes.data(), int(bytes.size()));
        _sCamera c = camera();
        anim.play(k.cameraGiven ? &c : nullptr, true, 0.0f);
        anim.update(1.0f);
        EXPECT_TRUE(hub->glareWritten());
        EXPECT_EQ(hub->dofWritten(), k.dofWrites == 1) << k.cameraInData << k.cameraGiven;
    }
}

// Uses the database ids to see ownership: while the animation lives, id 1 is taken and the next
// free one is higher; once it is destroyed, id 1 is free again.
TEST_F(SceneAnimTest, DestructionGivesTheDatabaseBack) {
    animfixture::Database spec;
    spec.cameras.push_back(staticCamera());
    const auto bytes = file(spec);
    uint32_t id = 0;
    {
        SceneAnim anim(bytes.data(), int(bytes.size()));
        id = vrl::AnimDatabase::searchEmptyID();
        EXPECT_GT(id, 1u);
    }
    EXPECT_EQ(vrl::AnimDatabase::searchEmptyID(), 1u);
}

}  // namespace
