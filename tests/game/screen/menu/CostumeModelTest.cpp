// The costume preview on the headless root: the motion files and base
// models through the players' loaders, the preview's own pieces (body,
// racket, wear and pants of each colour slot) as skeleton-only models, and
// motions from the motion-file builder: the load stages one a call, the
// manager, colours, the motion and morph lists, the viewer mode, the racket
// of a left-handed preview, the twist bones and the release.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "game/core/Tennis.h"
#include "game/model/GearModel.h"
#include "game/model/ModelLoad.h"
#include "game/player/MotionLoad.h"
#include "game/player/PlayerLoad.h"
#include "game/screen/menu/CostumeModel.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Node.h"
#include "src/system/Interface.h"
#include "tests/game/player/PlayerFiles.h"
#include "tests/support/Wait.h"
#include "tools/writers/MotionFileBuilder.h"

namespace {

using _sSerial::_sMatrix34;
using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;

constexpr long kCHARA = 0;
// Colour bytes start at 2 and not at 0, so no byte equals its own slot number (slot 2 holds 4) and
// a test can tell the slot picked from the colour stored in it.
constexpr uint8_t kCOLOURS[4] = {2, 3, 4, 5};
// Motion entries the tests play: stand loops of 20, 30 and 40 frames, a
// pose with the arms and hands turned, a run, and a pose whose twist bones
// already stand where their corrections put them (so that only the racket
// moves).
constexpr long kSTAND20 = 10, kSTAND30 = 11, kSTAND40 = 12, kPOSE = 13, kRUN = 14, kGRIP = 15;

// A missing name records a failure without stopping the test and gives back the first node, so
// callers can write through the reference in any case. The database must therefore hold at least
// one node.
animfixture::Node& node(animfixture::Database& d, const std::string& name) {
    for (animfixture::Node& n : d.nodes)
        if (n.name == name) return n;
    ADD_FAILURE() << name;
    return d.nodes.front();
}

// Quaternions are stored x, y, z, w and take half the angle: aboutX(0.6f) is about {0.296, 0, 0,
// 0.955}.
_sQuaternion aboutX(float angle) { return {std::sin(angle / 2), 0.0f, 0.0f, std::cos(angle / 2)}; }
_sQuaternion aboutZ(float angle) { return {0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2)}; }

// Matrices are three rows of four with the translation in the last column. A positive angle leans
// the y axis towards z, so element [2][1] is the sine of the angle; the wrist test reads that
// element.
_sMatrix34 rotationX(float a) {
    return _sMatrix34{{{1, 0, 0, 0}, {0, std::cos(a), -std::sin(a), 0}, {0, std::sin(a), std::cos(a), 0}}};
}
// Overwrites the translation column, so whatever translation the given matrix had is lost and only
// its rotation part counts.
_sMatrix34 placedAt(_sVector3d p, const _sMatrix34& r) {
    _sMatrix34 m = r;
    m.m[0][3] = p.x;
    m.m[1][3] = p.y;
    m.m[2][3] = p.z;
    return m;
}

void expectNear(const _sMatrix34& a, const _sMatrix34& b, const char* what) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-4f) << what << " [" << r << "][" << c << "]";
}

// Starts from a complete player set, as the players on court load from the same file, and replaces
// just the six entries the previews play.
motionfile::Entries entries() {
    motionfile::Entries e = motionfile::playerSet(mt_player::kCOUNT);
    e[kSTAND20] = motionfile::stand(20);
    e[kSTAND30] = motionfile::stand(30);
    e[kSTAND40] = motionfile::stand(40);
    animfixture::Database pose = motionfile::stand(20);
    // Every bone stands one up its parent, as in the rest pose. The loop touches all nodes, so the
    // racket's own offset has to be set after it or it would be overwritten.
    for (animfixture::Node& n : pose.nodes) n.translation = {0.0f, 1.0f, 0.0f};
    node(pose, "Arm_R").rotation = aboutX(0.6f);
    node(pose, "Hand_L").rotation = aboutZ(0.5f);
    node(pose, "Hand_R").rotation = aboutX(0.4f);
    node(pose, "racket_model").translation = {0.0f, 0.0f, 2.0f};
    node(pose, "racket_model").rotation = aboutX(0.3f);
    e[kPOSE] = pose;
    e[kRUN] = motionfile::run(40, {1.0f, 0.5f, 2.0f});
    animfixture::Database grip = motionfile::stand(20);
    for (animfixture::Node& n : grip.nodes) n.translation = {0.0f, 1.0f, 0.0f};
    // The sleeve correction puts these bones 1.5 along x whatever the motion says, as the sleeve
    // twist test shows. With the motion already placing them there, and the arms not turned, the
    // correction changes nothing.
    for (const char* roll : {"ArmRoll_R", "ArmRoll_L"}) node(grip, roll).translation = {1.5f, 0.0f, 0.0f};
    node(grip, "Spine1").rotation = aboutZ(0.4f);
    // Turned on the right alone, so the two sides differ and a racket held in the wrong hand can
    // be told from one in the right place.
    node(grip, "Shoulder_R").rotation = aboutZ(0.5f);
    node(grip, "racket_model").translation = {0.0f, 0.0f, 2.0f};
    node(grip, "racket_model").rotation = aboutX(0.3f);
    e[kGRIP] = grip;
    return e;
}

// Each test gets a root of its own in a fresh folder, with two players loaded and the preview's
// files written next to theirs. A test then sets up a preview, drives it to ready with load(),
// runs exec() frame by frame and reads the model's fields directly.
class Preview : public testsupport::RootInFolder {
protected:
    Preview() : RootInFolder("costume") {}
    void SetUp() override {
        RootInFolder::SetUp();
        // A fatal assertion inside a called function leaves just that function, so each step of
        // the set-up has to ask whether the one before it failed.
        if (HasFatalFailure()) return;
        // The players on court are other characters, so the preview's
        // pieces are its own.
        playerfiles::load(2, {1, 2, kCHARA, kCHARA}, entries());
        if (HasFatalFailure()) return;
        putCostume(kCHARA, wear());
    }
    void TearDown() override {
        // The player loader goes through the root's global, so it is finished while the root still
        // stands; the base class comes last.
        g_pTennis->pPlayerLoad_->finish();
        RootInFolder::TearDown();
    }
    // The wear kind the name entry shows.
    static uint8_t wear() { return static_cast<uint8_t>(2 * player_model::getModelType(kCHARA, 0, 0)); }
    static void putCostume(long chara, uint8_t kind) {
        // One model serves as the content of every file, since the tests tell the pieces apart by
        // name and by registration and not by shape.
        const motionfile::Bytes model = motionfile::playerModel();
        // Model 1, colour 0 is the racket a new costume_model starts with. The tests leave it
        // alone, so this is the one racket file a preview asks for.
        const CARD_DATA::gear racket{1, 0};
        playerfiles::put(player_model::getName(chara, player_model::getModelType(chara, kind, 0), false), model);
        playerfiles::put(change_racket::getName(&racket), model);
        for (uint8_t c : kCOLOURS) {
            const CARD_DATA::gear g{kind, c};
            playerfiles::put(change_wear::getName(chara, &g), model);
            // An empty name means this wear has no pants file of its own, so there is nothing to
            // write.
            if (const std::string pants = change_pants::getName(chara, &g); !pants.empty())
                playerfiles::put(pants, model);
        }
    }
    // A preview as the name entry sets one up, motions given entry by entry.
    static void setUp(costume_model& m, const std::vector<long>& motions, float start = 0.0f, float speed = 1.0f,
                      long morph = 94) {
        // The order matters: set() makes the colour buffer, and colour bytes given before it are
        // dropped. The default morph 94 is the last of the 95 in the morph file.
        m.set(kCHARA, wear(), 4);
        for (long s = 0; s < 4; ++s) m.setColorBuffer(s, kCOLOURS[s]);
        for (long entry : motions) m.setAnimationDirect(entry, start, speed, morph);
    }
    // execLoad once a frame until ready; the load state after each call.
    static std::vector<int32_t> load(const std::function<bool()>& step, const std::function<int32_t()>& state) {
        std::vector<int32_t> states;
        // One database frame runs before each step, so work queued by a stage can finish before
        // the next call looks for it. The state is noted after the call, so the last value is the
        // one the load ended on; after a timeout the list is still returned, with a failure
        // recorded.
        const bool ready = testsupport::waitUntil([&] {
            scenetest::databaseFrame();
            const bool done = step();
            states.push_back(state());
            return done;
        });
        EXPECT_TRUE(ready);
        return states;
    }
    static std::vector<int32_t> load(costume_model& m) {
        return load([&] { return m.execLoad(); }, [&] { return m.slLoadState; });
    }
    // Inside the tests this hides the free node() above, which finds a bone of a motion by name;
    // here the index is one of the model's kNODE_ values.
    static _sSceneNode* node(const costume_model& m, int i) { return m.apNode[i]; }
};

TEST_F(Preview, StartsEmptyWithItsDefaults) {
    costume_model m;
    EXPECT_EQ(m.slChara, -1);
    EXPECT_EQ(m.racket.model, 1);
    EXPECT_EQ(m.racket.colour, 0);
    EXPECT_EQ(m.fSpeed, 1.0f);
    EXPECT_EQ(m.bRootLock, 1);
    EXPECT_EQ(m.slLoadState, 0);
    EXPECT_EQ(m.fAngle, 0.0f);
    EXPECT_EQ(m.vPos, _sVector3d::zero);
    ASSERT_EQ(m.vAnimInfo.size(), 64u);
    for (const costume_model::animInfo& a : m.vAnimInfo) {
        EXPECT_EQ(a.slMotion, 0);
        EXPECT_EQ(a.fStart, 0.0f);
        EXPECT_EQ(a.fSpeed, 0.0f);
        EXPECT_EQ(a.slMorph, 0);
    }
    // The list holds 64 entries; more are ignored.
    for (long i = 0; i < 70; ++i) m.setAnimationDirect(i, 1.0f, 1.0f, 0);
    // Of the 70 calls the first 64 are kept, entries 0 to 63, so the last one stored is 63 and the
    // later six change nothing.
    EXPECT_EQ(m.slAnimNum, 64);
    EXPECT_EQ(m.vAnimInfo[63].slMotion, 63);
    EXPECT_EQ(m.bDirect, 1);
    // A colour byte needs a buffer and a slot inside it.
    m.setColorBuffer(0, 9);
    // Two slots make 0 and 1 the valid indices. Of the calls around this line just the one for
    // slot 1 is stored; slot 0 reading 0 also shows that the 9 given before the buffer existed was
    // not kept for later.
    m.set(kCHARA, wear(), 2);
    m.setColorBuffer(2, 9);
    m.setColorBuffer(-1, 9);
    m.setColorBuffer(1, 7);
    EXPECT_EQ(m.pucColorBuffer[0], 0);
    EXPECT_EQ(m.pucColorBuffer[1], 7);
    m.finish();
}

TEST_F(Preview, LoadsOneStageACallAndAssemblesTheModel) {
    costume_model m;
    setUp(m, {kSTAND20, kSTAND30, kSTAND40});
    const std::vector<int32_t> states = load(m);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), costume_model::kREADY);
    int32_t last = 0;
    std::vector<bool> seen(9, false);
    for (int32_t s : states) {
        // A stage may take several calls while it waits, but none is skipped or repeated later: 3,
        // 3, 4 passes, while 3, 5 or 4, 3 fails.
        EXPECT_TRUE(s == last || s == last + 1) << last << " -> " << s;
        seen[static_cast<std::size_t>(s)] = true;
        last = s;
    }
    for (int s = 1; s <= 8; ++s) EXPECT_TRUE(seen[static_cast<std::size_t>(s)]) << s;
    ASSERT_NE(m.pSceneObj, nullptr);
    ASSERT_NE(m.pTree, nullptr);
    for (int i = 0; i < costume_model::kNODES; ++i) EXPECT_NE(node(m, i), nullptr) << costume_model::l_astrNodeName[i];
    // Three body motions, animations 1 to 3; the first plays.
    for (int k = 1; k <= 3; ++k) EXPECT_NE(m.pSceneObj->getAnimation(k), nullptr) << k;
    // Animation numbers are one more than the list index, so three motions fill 1 to 3 and 4 stays
    // empty.
    EXPECT_EQ(m.pSceneObj->getAnimation(4), nullptr);
    ASSERT_NE(m.pAnim, nullptr);
    EXPECT_EQ(m.pAnim, m.pSceneObj->getAnimation(1));
    EXPECT_EQ(m.pAnim->_state, vrl::Animation::kPLAY);
    EXPECT_EQ(m.pAnim->_playMode, vrl::Animation::kLOOP);
    // The bind matrices are the rest pose's (each bone one up its parent),
    // not the motion's.
    for (const _sMatrix34& b : m.amBind) expectNear(b, placedAt({0.0f, 1.0f, 0.0f}, _sMatrix34::unit), "bind");
    // Asking again after ready must simply answer true, as a caller may go on calling it every
    // frame.
    EXPECT_TRUE(m.execLoad());
    m.finish();
}

TEST_F(Preview, TheManagerLoadsTurnsAndDrawsOnlyModelsWithACharacter) {
    costume_model_manager none;
    none.init(2);
    // Without a character in any model there is nothing to wait for, so the first call already
    // reports the load as done.
    EXPECT_TRUE(none.execLoad());
    for (long i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(none.pModel[i].fAngle, -0.7853982f);
    none.finish();
    EXPECT_EQ(none.pModel, nullptr);
    // A second finish finds the array already gone and must do nothing.
    none.finish();

    costume_model_manager g;
    g.init(3);
    setUp(g.pModel[1], {kSTAND20});
    const std::vector<int32_t> states =
        load([&] { return g.execLoad(); },
             [&] { return g.pModel[0].slLoadState + g.pModel[1].slLoadState + g.pModel[2].slLoadState; });
    int32_t last = 0;
    for (int32_t s : states) {
        EXPECT_LE(s - last, 1);
        last = s;
    }
    EXPECT_TRUE(g.pModel[1].isReady());
    for (long i : {0L, 2L}) {
        EXPECT_EQ(g.pModel[i].slLoadState, 0);
        EXPECT_EQ(g.pModel[i].pSceneObj, nullptr);
    }
    g.exec();
    g.exec();
    // The starting angle is minus an eighth of a turn and each exec adds 0.3 degrees, so two calls
    // give about -0.7749. Models without a character keep their starting angle.
    EXPECT_FLOAT_EQ(g.pModel[1].fAngle, -0.7853982f + 2 * 0.0052359877f);
    EXPECT_FLOAT_EQ(g.pModel[0].fAngle, -0.7853982f);
    g.draw();
    // A later init finishes the models first.
    g.init(1);
    // The new array holds a single fresh model, so its character is back at -1.
    EXPECT_EQ(g.ucNum, 1);
    EXPECT_EQ(g.pModel[0].slChara, -1);
    g.finish();
}

TEST_F(Preview, TheColourWrapsAndTheRecordedOneIsAppliedWhenReady) {
    costume_model m;
    setUp(m, {kSTAND20});
    // Before ready only recorded.
    m.setColor(6);
    // Slot numbers wrap round the four slots: 6 becomes 2, whose colour byte is 4. The number is
    // settled at once, while the textures wait for the load.
    EXPECT_EQ(m.ucColor, 2);
    load(m);
    ASSERT_TRUE(m.isReady());
    EXPECT_EQ(m.getColor(), 4);
    // The slot's wear draws its own textures; no other slot's does.
    for (long s = 0; s < 4; ++s) EXPECT_EQ(m.pWearLoad[s].pTexList != nullptr, s == 2) << s;
    // Wrapping works downwards too: -1 becomes slot 3, and 4 further down becomes slot 0 with
    // colour 2.
    m.setColor(-1);
    EXPECT_EQ(m.ucColor, 3);
    EXPECT_EQ(m.getColor(), 5);
    for (long s = 0; s < 4; ++s) EXPECT_EQ(m.pWearLoad[s].pTexList != nullptr, s == 3) << s;
    m.setColor(4);
    EXPECT_EQ(m.getColor(), 2);
    m.finish();

    // No colour slots: nothing to load, nothing to switch.
    costume_model bare;
    bare.set(kCHARA, wear(), 0);
    bare.setAnimationDirect(kSTAND20, 0.0f, 1.0f, 94);
    load(bare);
    EXPECT_TRUE(bare.isReady());
    // With zero slots there is no count to wrap round, so the number has to stay 0 whatever is
    // asked for, and the colour reads as 0.
    bare.setColor(3);
    EXPECT_EQ(bare.ucColor, 0);
    EXPECT_EQ(bare.getColor(), 0);
    bare.finish();
}

TEST_F(Preview, TheMotionListWrapsBothWays) {
    costume_model m;
    setUp(m, {kSTAND20, kSTAND30, kSTAND40});
    load(m);
    ASSERT_NE(m.pAnim, nullptr);
    // The three stands differ in length, so the frame count tells which motion is playing: 20, 30
    // and 40 for list indices 0, 1 and 2.
    EXPECT_EQ(m.pAnim->_frameNumber, 20);
    // Back from index 0 lands on the last, 2. The motion left behind must be stopped, or two would
    // drive the same skeleton.
    m.setAnimPrev();
    EXPECT_EQ(m.slAnimNo, 2);
    ASSERT_NE(m.pAnim, nullptr);
    EXPECT_EQ(m.pAnim->_frameNumber, 40);
    EXPECT_EQ(m.pAnim->_state, vrl::Animation::kPLAY);
    EXPECT_EQ(m.pSceneObj->getAnimation(1)->_state, vrl::Animation::kSTOP);
    m.setAnimNext();
    EXPECT_EQ(m.slAnimNo, 0);
    m.setAnimNext();
    EXPECT_EQ(m.slAnimNo, 1);
    EXPECT_EQ(m.pAnim->_frameNumber, 30);
    // A speed set here belongs to the model and outlives the switch: the next motion plays at 0.5
    // although its list entry was given 1.
    m.setAnimationSpeed(0.5f);
    EXPECT_EQ(m.pAnim->_speed, 0.5f);
    m.setAnimNext();
    EXPECT_EQ(m.pAnim->_speed, 0.5f);
    m.finish();
}

TEST_F(Preview, WithoutTheViewerModeEachMotionPlaysOnceInTurnWithItTheSameRepeats) {
    for (int32_t viewer : {0, 1}) {
        costume_model m;
        m.slViewerMode = viewer;
        setUp(m, {kSTAND20, kSTAND30, kSTAND40});
        load(m);
        // Notes the motion number only when it changes, so a motion that repeats leaves a single
        // entry.
        std::vector<int32_t> order{m.slAnimNo};
        // The motions last 20 + 30 + 40 = 90 frames, so 100 calls get once through the list and
        // back into the first, ten frames short of its end. In viewer mode the first one just
        // loops.
        for (int f = 0; f < 100; ++f) {
            m.exec();
            if (m.slAnimNo != order.back()) order.push_back(m.slAnimNo);
            // The change or the wrap happens within the same exec, so the frame read afterwards is
            // always inside the motion.
            EXPECT_LT(m.pAnim->_currentFrame, static_cast<float>(m.pAnim->_frameNumber));
        }
        if (viewer != 0)
            EXPECT_EQ(order, std::vector<int32_t>({0})) << "viewer";
        else
            EXPECT_EQ(order, std::vector<int32_t>({0, 1, 2, 0})) << "list";
        m.finish();
    }
}

TEST_F(Preview, ADirectStartFramePastTheLastFrameStartsAtZero) {
    costume_model m;
    // Start frame 100 lies outside a motion of 20 frames. The speed of 2 differs from the default
    // 1, so it shows that the list entry's speed reached both the model and its animation.
    setUp(m, {kSTAND20}, 100.0f, 2.0f);
    load(m);
    ASSERT_NE(m.pAnim, nullptr);
    EXPECT_EQ(m.pAnim->_currentFrame, 0.0f);
    EXPECT_EQ(m.fSpeed, 2.0f);
    EXPECT_EQ(m.pAnim->_speed, 2.0f);
    m.finish();

    costume_model n;
    setUp(n, {kSTAND20}, 5.0f, 1.0f);
    load(n);
    EXPECT_EQ(n.pAnim->_currentFrame, 5.0f);
    n.finish();
}

TEST_F(Preview, FaceMorphsStartFromTheListAndStepOnlyWithMorphsOn) {
    costume_model m;
    // Morphs have to be switched on before the load, since without them no morph list is made, as
    // the plain model below shows.
    m.bMorph = 1;
    setUp(m, {kSTAND20});
    load(m);
    EXPECT_EQ(m.slMorphNum, 95);
    EXPECT_EQ(m.slMorphNo, 94);
    ASSERT_NE(m.pMorph, nullptr);
    for (long j = 0; j < 95; ++j) EXPECT_NE(m.pMorph[j].pAnim, nullptr) << j;
    EXPECT_EQ(m.pMorph[94].pAnim->_state, vrl::Animation::kPLAY);
    // The body motion is still animation 1.
    EXPECT_EQ(m.pAnim, m.pSceneObj->getAnimation(1));
    // The morphs form a ring of 95: forward from 94 gives 0, back from 0 gives 94, with the morph
    // left behind stopped.
    m.setMorphNext();
    EXPECT_EQ(m.slMorphNo, 0);
    EXPECT_EQ(m.pMorph[94].pAnim->_state, vrl::Animation::kSTOP);
    EXPECT_EQ(m.pMorph[0].pAnim->_state, vrl::Animation::kPLAY);
    m.setMorphPrev();
    EXPECT_EQ(m.slMorphNo, 94);
    for (int f = 0; f < 5; ++f) m.exec();
    m.finish();

    costume_model plain;
    setUp(plain, {kSTAND20});
    load(plain);
    plain.setMorphNext();
    plain.setMorphPrev();
    EXPECT_EQ(plain.slMorphNo, 0);
    EXPECT_EQ(plain.pMorph, nullptr);
    plain.finish();

    // A morph number outside the morph file plays none.
    costume_model outside;
    outside.bMorph = 1;
    setUp(outside, {kSTAND20}, 0.0f, 1.0f, 200);
    load(outside);
    for (long j = 0; j < 95; ++j) EXPECT_NE(outside.pMorph[j].pAnim->_state, vrl::Animation::kPLAY) << j;
    outside.exec();
    // Stepping on from the unusable 200 comes back into the list at 0.
    outside.setMorphNext();
    EXPECT_EQ(outside.slMorphNo, 0);
    outside.finish();
}

TEST_F(Preview, MotionEntriesOutsideTheFileIndexNothing) {
    costume_model m;
    // Entries 700 and -3 are outside the motion file but keep their places in the list, so
    // animations 2 and 3 are empty and the last stand is number 4, not 2.
    setUp(m, {kSTAND20, 700, -3, kSTAND30});
    load(m);
    ASSERT_TRUE(m.isReady());
    EXPECT_EQ(m.pSceneObj->getAnimation(2), nullptr);
    EXPECT_EQ(m.pSceneObj->getAnimation(3), nullptr);
    ASSERT_NE(m.pSceneObj->getAnimation(4), nullptr);
    EXPECT_EQ(m.pSceneObj->getAnimation(4)->_frameNumber, 30);
    // Index 1 holds no motion, so there is no current animation and exec has to run without one.
    // Going back twice gives 0 and then, wrapped, 3.
    m.setAnimNext();
    EXPECT_EQ(m.pAnim, nullptr);
    m.exec();
    m.setAnimPrev();
    m.setAnimPrev();
    EXPECT_EQ(m.slAnimNo, 3);
    EXPECT_EQ(m.pAnim->_frameNumber, 30);
    m.finish();
}

TEST_F(Preview, ALeftHandedPreviewHoldsTheRacketFlippedInTheLeftHand) {
    for (uint8_t mirror : {0, 1}) {
        costume_model m;
        m.bMirror = mirror;
        // A position and angle other than zero make sure the racket is carried along with the
        // placed model and not left at the origin.
        m.vPos = {3.0f, -2.0f, 5.0f};
        m.fAngle = 0.7f;
        setUp(m, {kGRIP});
        load(m);
        m.exec();
        const _sSceneNode* racket = node(m, costume_model::kNODE_RACKET);
        const _sSceneNode* left = node(m, costume_model::kNODE_HAND_L);
        const _sSceneNode* right = node(m, costume_model::kNODE_HAND_R);
        ASSERT_TRUE(racket != nullptr && left != nullptr && right != nullptr);
        if (mirror == 0) {
            // World matrix is parent's world times own local, with the hand as the parent.
            expectNear(racket->mtxW, right->mtxW * racket->mtxL, "right hand");
        } else {
            // A half turn about y, then one about z.
            const float c = std::cos(3.1415927f), s = std::sin(3.1415927f);
            // Combining columns turns the racket about its own axes and leaves the translation
            // column alone. With c = -1 and s near 0 the first loop negates columns 0 and 2, the
            // second 0 and 1; together they flip y and z and keep x, a half turn about x.
            _sMatrix34 l = racket->mtxL;
            for (int r = 0; r < 3; ++r) {
                // Both old values are copied first, since each new column is a mix of the two.
                const float x = l.m[r][0], z = l.m[r][2];
                l.m[r][0] = c * x - s * z;
                l.m[r][2] = s * x + c * z;
            }
            for (int r = 0; r < 3; ++r) {
                const float x = l.m[r][0], y = l.m[r][1];
                l.m[r][0] = c * x + s * y;
                l.m[r][1] = -s * x + c * y;
            }
            expectNear(racket->mtxW, left->mtxW * l, "left hand");
        }
        // The animation's local matrix is back, so the turn never adds up.
        const _sMatrix34 local = racket->mtxL;
        m.exec();
        expectNear(racket->mtxL, local, "kept");
        m.finish();
    }
}

TEST_F(Preview, TheSleeveTwistFollowsTheArmsTurnAboutX) {
    for (uint8_t mirror : {0, 1}) {
        costume_model m;
        m.bMirror = mirror;
        setUp(m, {kPOSE});
        load(m);
        m.exec();
        // Half of the arm's 0.6 is taken back, hence -0.3. Mirrored, the sign changes and the left
        // bone carries the twist while the right stays still. The motion puts these bones one up
        // y, so the 1.5 along x can come only from the correction.
        const _sMatrix34 twisted = placedAt({1.5f, 0.0f, 0.0f}, rotationX(mirror ? 0.3f : -0.3f));
        const _sMatrix34 still = placedAt({1.5f, 0.0f, 0.0f}, _sMatrix34::unit);
        // Arm_R turns by 0.6 about x; Arm_L not at all (w = 1: no NaN).
        const _sSceneNode* rollR = node(m, costume_model::kNODE_ARM_ROLL_R);
        const _sSceneNode* rollL = node(m, costume_model::kNODE_ARM_ROLL_L);
        expectNear(rollR->mtxL, mirror ? still : twisted, "ArmRoll_R");
        expectNear(rollL->mtxL, mirror ? twisted : still, "ArmRoll_L");
        m.finish();
    }
}

TEST_F(Preview, TheWristTwistFollowsTheHandUnlessTheButtonIsHeld) {
    _sInterface::__sDevInfo* port = _sInterface::getPortInfo(_sInterface::PORT_1);
    // The port is shared by all tests in the program, so its status is kept and put back at the
    // end, or the button would stay held for later tests.
    const uint32_t saved = port->ulStatus;
    for (uint32_t held : {0u, 0x2000000u}) {
        port->ulStatus = held;
        costume_model m;
        setUp(m, {kPOSE});
        load(m);
        m.exec();
        const _sMatrix34& roll = node(m, costume_model::kNODE_FOREARM_ROLL_R)->mtxL;
        const _sMatrix34& bind = m.amBind[costume_model::kBIND_FOREARM_ROLL_R];
        // The right hand turns about x: the forearm's y axis leans with it.
        if (held != 0) {
            // With the button held the twist is left out and the bone keeps the rotation of its
            // rest pose.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(roll.m[r][c], bind.m[r][c], 1e-5f) << r << c;
        } else {
            // This element is the z part of the bone's y axis, 0 without a turn. The x axis
            // staying at 1 shows that the turn is about x alone.
            EXPECT_GT(std::fabs(roll.m[2][1]), 0.05f);
            EXPECT_NEAR(roll.m[0][0], 1.0f, 1e-5f);
        }
        // The twist is rotation only: held or not, the bone stays at its rest position.
        for (int r = 0; r < 3; ++r) EXPECT_EQ(roll.m[r][3], bind.m[r][3]) << r;
        m.finish();
    }
    port->ulStatus = saved;
}

TEST_F(Preview, TheRootLockKeepsTheWaistOnTheSpot) {
    for (uint8_t lock : {1, 0}) {
        costume_model m;
        m.bRootLock = lock;
        // Starting at frame 10 puts the run well under way, so an unlocked root is already far
        // from the origin after three frames.
        setUp(m, {kRUN}, 10.0f);
        load(m);
        for (int f = 0; f < 3; ++f) m.exec();
        const _sMatrix34& root = node(m, costume_model::kNODE_ROOT)->mtxL;
        if (lock) {
            // The lock sets the sideways and forward parts to exactly 0 and leaves the height, so
            // the waist can still rise and fall.
            EXPECT_EQ(root.m[0][3], 0.0f);
            EXPECT_EQ(root.m[2][3], 0.0f);
            EXPECT_GT(root.m[1][3], 0.0f);
        } else {
            EXPECT_GT(root.m[0][3], 5.0f);
            EXPECT_GT(root.m[2][3], 10.0f);
        }
        m.finish();
    }
}

TEST_F(Preview, PausedItHoldsItsFrameAndAStepAdvancesOne) {
    costume_model m;
    setUp(m, {kSTAND40});
    load(m);
    m.exec();
    const float frame = m.pAnim->_currentFrame;
    m.bPause = 1;
    m.exec();
    m.exec();
    EXPECT_EQ(m.pAnim->_currentFrame, frame);
    // A step counts for one exec: the frame moves on by one while the pause stays set, and the
    // flag is cleared so that the next call holds again.
    m.bStep = 1;
    m.exec();
    EXPECT_EQ(m.pAnim->_currentFrame, frame + 1.0f);
    EXPECT_EQ(m.bStep, 0);
    m.finish();
}

TEST_F(Preview, ReleasingGivesBackEveryPieceAndTheModelCanBeSetAgain) {
    const uint8_t kind = wear();
    const std::string body = player_model::getName(kCHARA, player_model::getModelType(kCHARA, kind, 0), false);
    const CARD_DATA::gear g{kind, kCOLOURS[0]};
    const std::string wearFile = change_wear::getName(kCHARA, &g);
    const std::string base = player_model::getName(kCHARA, 0, false);
    costume_model m;
    setUp(m, {kSTAND20});
    load(m);
    ASSERT_TRUE(modelLoadMng::isRegistSDB(body));
    ASSERT_TRUE(modelLoadMng::isRegistSDB(wearFile));
    m.releaseAll();
    // A released model stands at -1, unlike a fresh one, which starts at 0.
    EXPECT_EQ(m.slLoadState, -1);
    EXPECT_EQ(m.pSceneObj, nullptr);
    EXPECT_FALSE(modelLoadMng::isRegistSDB(body));
    EXPECT_FALSE(modelLoadMng::isRegistSDB(wearFile));
    EXPECT_FALSE(modelLoadMng::isRegistBin(body));
    // The base model's bytes stay with the start-up preload.
    EXPECT_TRUE(modelLoadMng::isRegistBin(base));
    // Releasing twice, and finishing after a release, must not give back the same pieces again.
    m.releaseAll();
    m.finish();
    EXPECT_EQ(m.pBaseLoad, nullptr);
    EXPECT_EQ(m.pucColorBuffer, nullptr);
    // Set and loaded again.
    setUp(m, {kSTAND30});
    // The release left the load state at -1, so initLoad is called before the stages are run
    // again.
    m.initLoad();
    load(m);
    EXPECT_TRUE(m.isReady());
    // Finished half way through the load, nothing is left behind.
    costume_model half;
    setUp(half, {kSTAND20});
    // The load moves on by at most one stage a call, so after six calls it is no further than
    // stage 6 of 8 and some pieces are still under way.
    for (int i = 0; i < 6; ++i) {
        scenetest::databaseFrame();
        half.execLoad();
    }
    half.finish();
    m.finish();
    // Both previews use the same body file, so its registration is checked after both have
    // finished; a claim left by either would show here.
    EXPECT_FALSE(modelLoadMng::isRegistSDB(body));
}

}  // namespace
