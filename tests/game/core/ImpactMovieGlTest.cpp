// Pictures on the X display (label gl): a one-colour movie frame drawn by
// the movie helper fills the window, with its texture and coordinates sized
// from the source; court marks drawn by the mark batch stand out from the
// court's clear colour where they lie. Judged by pixel statistics of a
// screenshot of the engine's window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "device/kit/Movie.h"
#include "emu/kit/Kit.h"
#include "game/core/Impact.h"
#include "game/core/Sofdec.h"
#include "runtime/file/FileManager.h"
#include "runtime/object/System.h"
#include "sceneframe/Texture.h"
#include "src/scene/Camera.h"
#include "src/scene/GL/Render.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"
#include "tests/src/system/WindowFixture.h"
#include "tests/support/MovieWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "tools/DdsWriter.h"

// Last: GL after gtest (X11 macros).
#include <GL/gl.h>

namespace {

using testsupport::WindowImage;

// Channels within 2 of each other.
int countNear(const WindowImage& shot, int x0, int y0, int w, int h, uint32_t rgb) {
    return shot.countNear(x0, y0, w, h, rgb, 2);
}

class Pictures : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        static bool started = false;
        if (!started) pelorin::System::initializeSystem(0);
        started = true;
        emu::kit::reset();
        EngineWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        startWindow(kW, kH);
        if (HasFatalFailure()) return;
        pass_ = new _sSceneManager();
        pass_->initialize(0);
        pass_->attachCamera(&camera_);
        pass_->setViewport(0, 0, kW, kH);
    }
    void TearDown() override {
        if (pass_ != nullptr) {
            pass_->terminate();
            delete pass_;
        }
        EngineWindowFixture::TearDown();
        emu::kit::reset();
    }

    WindowImage shoot() {
        _sScene::execute();
        _sScene::waitFrame();
        glFinish();
        WindowImage shot = testsupport::captureWindow(other_, g_hWin);
        if (!shot.ok()) ADD_FAILURE() << "the window could not be read";
        return shot;
    }

    static constexpr uint32_t kW = 640, kH = 480;
    _sCamera camera_;
    _sSceneManager* pass_ = nullptr;
};

TEST_F(Pictures, AOneColourMovieFrameFillsTheWindow) {
    const std::string dir = testsupport::makeTempDir("moviegl");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/attract.sfd";
    ASSERT_TRUE(moviefile::save(path, moviefile::plain(640, 480, 2, 0xA0, 0x50)));
    ASSERT_NE(corvell::FileManager::create(nullptr, 1), nullptr);
    MwsfdInitPrm init{60.0f, {1, 1}};
    SofdecHelper::initialize(&init);

    {
        SofdecHelper helper;
        MwsfdCrePrm c{};
        c.max_width = 640;
        c.max_height = 480;
        ASSERT_TRUE(helper.create(&c));
        helper.setSceneManager(pass_);
        helper.setDestination(0.0f, 0.0f, 0.0f, kW, kH);
        ASSERT_EQ(helper.play(path.c_str(), 0, 0), MWPLY_STAT_PREP);
        pass_->setViewportClearMode(true, true, _sSerial::_sColor8{0xFF000000u});
        pass_->beginPacketList();
        helper.draw();
        const WindowImage shot = shoot();

        EXPECT_EQ(helper.getTexWidth(), 1024);
        EXPECT_EQ(helper.getTexHeight(), 512);
        float quad[6][5];
        helper.getQuad(quad);
        EXPECT_FLOAT_EQ(quad[5][3], 639.0f / 1024.0f);
        EXPECT_FLOAT_EQ(quad[5][4], 479.0f / 512.0f);
        EXPECT_FLOAT_EQ(quad[5][0], 640.0f);
        EXPECT_FLOAT_EQ(quad[5][1], 480.0f);
        ASSERT_TRUE(shot.ok());
        // Frame 0: red 0, green 0xA0, blue 0x50.
        const int covered = countNear(shot, 0, 0, static_cast<int>(kW), static_cast<int>(kH), 0x00A050);
        EXPECT_GE(covered, static_cast<int>(kW * kH) * 99 / 100);
        if (covered < static_cast<int>(kW * kH) * 99 / 100) shot.savePpm(dir + "/movie.ppm");
        helper.stop();
        helper.destroy();
        // The frame buffer and texture go with the first render after the end.
        helper.execute();
        pass_->beginPacketList();
        helper.draw();
        shoot();
        EXPECT_EQ(helper.getFrameBuffer(), nullptr);
        EXPECT_EQ(helper.getTextureName(), 0u);
    }
    SofdecHelper::terminate();
    corvell::FileManager::destroy();
}

TEST_F(Pictures, AMovieLargerThanTheLargestTextureIsNotConverted) {
    ASSERT_NE(corvell::FileManager::create(nullptr, 1), nullptr);
    MwsfdInitPrm init{60.0f, {1, 1}};
    SofdecHelper::initialize(&init);
    {
        SofdecHelper helper;
        MwsfdCrePrm c{};
        c.max_width = 64;
        c.max_height = 64;
        ASSERT_TRUE(helper.create(&c));
        const std::string dir = testsupport::makeTempDir("moviegl");
        const std::string path = dir + "/small.sfd";
        ASSERT_TRUE(moviefile::save(path, moviefile::plain(8, 8, 4)));
        helper.setSceneManager(pass_);
        // A source asked for beyond 4096: no buffer, no texture, no draw.
        helper.play(path.c_str(), 5000, 16);
        pass_->beginPacketList();
        helper.draw();
        shoot();
        EXPECT_EQ(helper.getFrameBuffer(), nullptr);
        EXPECT_EQ(helper.getTextureName(), 0u);
        emu::kit::MoviePlayerState kit;
        ASSERT_TRUE(emu::kit::moviePlayer(helper.getPlayer(), kit));
        EXPECT_EQ(kit.frame, 0) << "the kit is still polled and advanced";
        EXPECT_EQ(kit.conversions, 0);
    }
    SofdecHelper::terminate();
    corvell::FileManager::destroy();
}

TEST_F(Pictures, CourtMarksShowOverTheCourtsClearColour) {
    // Looking straight down on the court from 10 up: the plane y = 0 spans
    // about 2 x 10 x tan(0.5) units of the window's height.
    camera_.vEye = {0.0f, 10.0f, 0.0f};
    camera_.vTarget = {0.0f, 0.0f, 0.0f};
    camera_.vUp = {0.0f, 0.0f, -1.0f};
    camera_.setLookAt();
    camera_.setPerspective(1.0f, static_cast<float>(kW) / kH, 1.0f, 100.0f);

    // A white opaque atlas: every cell white.
    std::vector<uint8_t> dds = ddswriter::write(8, 4, std::vector<uint32_t>(32, 0xFFFFFFFFu));
    BoardEffect batch(100);
    batch.setTexture(dds.data(), static_cast<int>(dds.size()));
    ASSERT_NE(batch.getTexture(), nullptr);
    ASSERT_NE(batch.getTexture()->getQv(), nullptr);
    // Two marks of half-size 1 on the left half of the court, none on the right.
    for (float x : {-3.0f, -1.5f}) {
        _sSerial::_sMatrix34 m = _sSerial::_sMatrix34::unit;
        m.m[0][3] = x;
        batch.add(m, 0xFFFFFFFFu, 0.0f, 0.25f, 0.0f, 0.5f);
    }
    constexpr uint32_t kCourt = 0x5F5A50;  // the in-match clear colour
    pass_->setViewportClearMode(true, true, _sSerial::_sColor8{0xFF000000u | kCourt});
    pass_->beginPacketList();
    batch.addToScene(pass_);
    const WindowImage shot = shoot();
    ASSERT_TRUE(shot.ok());

    const int w = static_cast<int>(kW), h = static_cast<int>(kH);
    const int whiteLeft = countNear(shot, 0, 0, w / 2, h, 0xFFFFFF);
    const int whiteRight = countNear(shot, w / 2, 0, w / 2, h, 0xFFFFFF);
    const int court = countNear(shot, 0, 0, w, h, kCourt);
    // Two squares of 2 x 2 units where the window shows about 11 x 8: a few
    // percent of the window each, the rest the court's colour.
    EXPECT_GT(whiteLeft, w * h / 40);
    EXPECT_EQ(whiteRight, 0);
    EXPECT_GT(court, w * h * 8 / 10);
    EXPECT_EQ(whiteLeft + court, w * h) << "only marks and court";
}

}  // namespace
