// The director's simple modes on a court in a known state: the fixed views,
// the top-down view, the court drift, the ending orbit, and the animation
// and continue cameras playing camera animations written into the start-up
// list's entries.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialManager.h"
#include "game/effect/StartupFileList.h"
#include "game/match/Match.h"
#include "sceneframe/Loader.h"
#include "sceneframe/SceneAnim.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/AnimFixture.h"
#include "tests/support/CourtState.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

namespace {

using V3 = _sSerial::_sVector3d;
using testsupport::CourtState;

constexpr float kPI = 3.14159265f;

void expectNear(const V3& want, const V3& got, float tolerance = 1e-4f) {
    EXPECT_NEAR(want.x, got.x, tolerance);
    EXPECT_NEAR(want.y, got.y, tolerance);
    EXPECT_NEAR(want.z, got.z, tolerance);
}

class CameraModes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
    void SetUp() override {
        ASSERT_TRUE(court_.start());
        court_.startMatch(2, 0);
        c_ = g_pTennis->pCamera_;
        ASSERT_NE(nullptr, c_);
        dir_ = testsupport::makeTempDir("cameramodes");
        ASSERT_FALSE(dir_.empty());
        before_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        if (KScene::Loader::instance_ == nullptr) {
            KScene::Loader::initialize();
            ownLoader_ = true;
        }
    }
    void TearDown() override {
        c_->slMode = camera::kMODE_NORMAL;
        c_->reset();
        if (ownLoader_) KScene::Loader::terminate();
        std::filesystem::current_path(before_);
        std::filesystem::remove_all(dir_);
        court_.stop();
    }
    // A camera animation of `frames` frames standing at eye, in entry n,
    // loaded into the game's cache.
    void putAnimation(int n, const V3& eye, int frames = 300, bool withCamera = true) {
        animfixture::Database spec;
        spec.frameNumber = frames;
        if (withCamera) {
            animfixture::Camera cam;
            cam.name = "cam";
            cam.hasAnim = false;
            cam.position = eye;
            cam.target = {0.0f, 0.0f, 0.0f};
            cam.fovY = 0.5f;
            spec.cameras.push_back(cam);
        } else {
            animfixture::Node node;
            node.name = "root";
            node.hasAnim = false;
            spec.nodes.push_back(node);
        }
        vrl::AnimDatabase* db = animfixture::build(spec);
        ASSERT_NE(nullptr, db);
        const animfixture::Bytes bytes = animfixture::write(db);
        db->unlink();
        const std::filesystem::path path(g_startup_file_list[n]);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        KScene::Loader* loader = KScene::Loader::instance_;
        loader->add(g_startup_file_list[n], true);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            loader->exec();
            return loader->isFinished(g_startup_file_list[n]);
        }));
    }
    void enter(int mode) {
        c_->slMode = mode;
        c_->reset();
    }

    CourtState court_;
    camera* c_ = nullptr;
    std::string dir_;
    std::filesystem::path before_;
    bool ownLoader_ = false;
};

TEST_F(CameraModes, FixedViews) {
    const struct {
        int mode;
        float fov;
    } cases[] = {{camera::kMODE_NORMAL, 45.0f}, {camera::kMODE_VK, 40.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mode);
        enter(k.mode);
        EXPECT_EQ(45.0f - 5.0f * (k.mode == camera::kMODE_VK), c_->fFov);
        c_->vecPos = {5.0f, 5.0f, 5.0f};
        c_->fFov = 10.0f;
        c_->procMain();
        EXPECT_EQ(V3(0.0f, 0.0f, 0.0f), c_->vecPos);
        EXPECT_EQ(V3(0.0f, 0.0f, -1.0f), c_->vecTar);
        EXPECT_EQ(k.fov, c_->fFov);
        EXPECT_EQ(c_->vecPos, c_->pCamera->vEye);
        EXPECT_EQ(c_->vecTar, c_->pCamera->vTarget);
    }
}

// The top-down view stays only in mode 20, which has no routine.
TEST_F(CameraModes, LookDownKeptOnlyInModeTwenty) {
    for (int mode : {camera::kMODE_NONE, camera::kMODE_NORMAL, camera::kMODE_VK}) {
        SCOPED_TRACE(mode);
        enter(mode);
        c_->setLook_down();
        EXPECT_EQ(mode, c_->slMode);
        EXPECT_EQ(V3(0.0f, 1000.0f, 0.1f), c_->pCamera->vEye);
        c_->procMain();
        const bool kept = mode == camera::kMODE_NONE;
        EXPECT_EQ(kept, c_->pCamera->vEye == V3(0.0f, 1000.0f, 0.1f));
        EXPECT_EQ(kept, c_->vecTar == V3(0.0f, 0.0f, 0.0f));
    }
}

// The drift's eye stays off the court's corner; its target slides without
// limit.
TEST_F(CameraModes, CourtDriftWithoutLimit) {
    enter(camera::kMODE_HOWTOPLAY);
    EXPECT_EQ(V3(0.0f, 5.0f, 64.0f), c_->vecTar);
    expectNear({74.85f, 3.0f, 138.85f}, c_->vecPos);
    EXPECT_EQ(40.0f, c_->fFov);
    const int frames = 5000;
    for (int f = 0; f < frames; ++f) c_->procMain();
    expectNear({0.03f * frames, 5.0f, 64.0f - 0.03f * frames}, c_->vecTar, 0.05f);
    expectNear({74.85f, 3.0f, 138.85f}, c_->vecPos);
    EXPECT_EQ(c_->vecTar, c_->pCamera->vTarget);
    // The introduction's twin is the same drift.
    c_->initPlayerintro();
    EXPECT_EQ(V3(0.0f, 5.0f, 64.0f), c_->vecTar);
    c_->playerintro();
    expectNear({0.03f, 5.0f, 63.97f}, c_->vecTar);
}

// The orbit circles player 0 at radius 30, 7 above the ground; its angle
// climbs by 16 with the remainder keeping the dividend's sign.
TEST_F(CameraModes, EndingOrbit) {
    court_.setPlayer(0, {.position = {10.0f, 0.0f, 100.0f}});
    c_->slTar_pl = 3;
    c_->initEnding();
    EXPECT_EQ(0, c_->slTar_pl);
    EXPECT_EQ(20.0f, c_->fFov);
    EXPECT_EQ(V3(10.0f, 13.0f, 100.0f), c_->vecTar);
    const float a = -512.0f * kPI / 32768.0f;
    expectNear({10.0f + 30.0f * std::sin(a), 7.0f, 100.0f - 30.0f * std::cos(a)}, c_->vecPos);
    EXPECT_EQ(-496, c_->slEnding_angle);
    for (int i = 0; i < 31; ++i) c_->ending();
    EXPECT_EQ(0, c_->slEnding_angle);
    // At angle 0 the eye stands straight toward -z.
    c_->ending();
    expectNear({10.0f, 7.0f, 70.0f}, c_->pCamera->vEye);
    EXPECT_EQ(16, c_->slEnding_angle);
    c_->slEnding_angle = 65520;
    c_->ending();
    EXPECT_EQ(0, c_->slEnding_angle);
    c_->slEnding_angle = -65530;
    c_->ending();
    EXPECT_EQ(-65514, c_->slEnding_angle);
}

// Mode 16 plays the entry the screen wrote once; a second reset shows
// nothing, finished at once, with the view reset left.
TEST_F(CameraModes, AnimationEntryConsumedByOneSetUp) {
    putAnimation(199, {1.0f, 2.0f, 30.0f});
    c_->slSceneAnim_no = 199;
    enter(camera::kMODE_PLAYERINTRO);
    ASSERT_NE(nullptr, c_->pSceneAnim);
    EXPECT_EQ(-1, c_->slSceneAnim_no);
    EXPECT_FALSE(c_->isVreelFinished());
    EXPECT_EQ(300.0f, c_->getLastFrame());
    EXPECT_EQ(0.0f, c_->getVreelFrame());
    c_->procMain();
    EXPECT_EQ(V3(1.0f, 2.0f, 30.0f), c_->vecPos);
    EXPECT_EQ(V3(1.0f, 2.0f, 30.0f), c_->pCamera->vEye);
    EXPECT_NEAR(0.5f * 57.29578f, c_->fFov, 1e-3f);
    EXPECT_EQ(1.0f, c_->getVreelFrame());

    const V3 pos = c_->vecPos, tar = c_->vecTar;
    enter(camera::kMODE_PLAYERINTRO);
    EXPECT_EQ(nullptr, c_->pSceneAnim);
    EXPECT_TRUE(c_->isVreelFinished());
    EXPECT_EQ(0.0f, c_->getVreelFrame());
    EXPECT_EQ(0.0f, c_->getLastFrame());
    c_->procMain();
    EXPECT_EQ(pos, c_->pCamera->vEye);
    EXPECT_EQ(tar, c_->pCamera->vTarget);
}

// At speed 2.0 a 300-frame animation ends after 150 game frames.
TEST_F(CameraModes, AnimationSpeed) {
    putAnimation(150, {0.0f, 10.0f, 50.0f});
    c_->setVreelSpeed(2.0f);
    EXPECT_EQ(2.0f, c_->fVreel_speed);
    for (int mode : {camera::kMODE_ENTRANCE, camera::kMODE_CHANGEEND, camera::kMODE_STATS, camera::kMODE_ENDING}) {
        SCOPED_TRACE(mode);
        c_->slSceneAnim_no = 150;
        enter(mode);
        ASSERT_NE(nullptr, c_->pSceneAnim);
        int frames = 0;
        while (!c_->isVreelFinished() && frames < 1000) {
            c_->procMain();
            ++frames;
        }
        EXPECT_EQ(150, frames);
        // Held at the end.
        c_->procMain();
        EXPECT_TRUE(c_->isVreelFinished());
    }
    c_->setVreelSpeed(1.0f);
}

// An entry refused, not loaded or without a camera starts nothing; an
// argument wins over the written entry.
TEST_F(CameraModes, EntriesThatStartNothing) {
    putAnimation(144, {0.0f, 1.0f, 2.0f}, 30, false);
    putAnimation(145, {3.0f, 1.0f, 2.0f}, 30);
    for (int entry : {144, 146, 143, 226, -5}) {
        SCOPED_TRACE(entry);
        c_->slSceneAnim_no = entry;
        enter(camera::kMODE_ENTRANCE);
        EXPECT_EQ(nullptr, c_->pSceneAnim);
        EXPECT_TRUE(c_->isVreelFinished());
        EXPECT_EQ(-1, c_->slSceneAnim_no);
    }
    c_->slSceneAnim_no = 144;
    c_->initVreel(145);
    ASSERT_NE(nullptr, c_->pSceneAnim);
    EXPECT_EQ(-1, c_->slSceneAnim_no);
    c_->initVreel(-1);
    EXPECT_EQ(nullptr, c_->pSceneAnim);
}

// The continue camera: in doubles player slot 2 and the entry by the side
// of its chair, in singles the game master and the entry itself; one frame a
// game frame, offset by the chair every frame without adding up.
TEST_F(CameraModes, ContinueCamera) {
    for (int n = 186; n <= 194; ++n) putAnimation(n, {static_cast<float>(n), 2.0f, 30.0f});
    const struct {
        long players;
        int mode, base;
    } cases[] = {{2, camera::kMODE_CONTINUE, 186},       {2, camera::kMODE_CONTINUE_DECIDED, 187},
                 {2, camera::kMODE_GAMEOVER, 188},       {4, camera::kMODE_CONTINUE, 186},
                 {4, camera::kMODE_CONTINUE_DECIDED, 187}, {4, camera::kMODE_GAMEOVER, 188}};
    for (int stage : {0, 3}) {
        for (const auto& k : cases) {
            SCOPED_TRACE("stage " + std::to_string(stage) + " players " + std::to_string(k.players) + " mode " +
                         std::to_string(k.mode));
            court_.startMatch(k.players, stage);
            const courtOfficialManager& officials = *g_pTennis->pOfficialManager_;
            const bool doubles = k.players == 4;
            const int target = doubles ? 2 : static_cast<int>(g_pTennis->pVs_->getGame_master_plno());
            const V3 chair = *officials.getPlayerChairPos(target);
            const int entry = doubles ? k.base + (officials.getPlayerChairPos(2)->z > 0.0f ? 3 : 6) : k.base;
            c_->setVreelSpeed(2.0f);
            enter(k.mode);
            ASSERT_NE(nullptr, c_->pSceneAnim);
            EXPECT_EQ(target, c_->slTar_pl);
            const V3 eye = V3(static_cast<float>(entry), 2.0f, 30.0f) + chair;
            EXPECT_EQ(eye, c_->vecPos);
            EXPECT_EQ(chair, c_->vecTar);
            EXPECT_EQ(1.0f, c_->getVreelFrame());
            for (int f = 0; f < 3; ++f) c_->procMain();
            EXPECT_EQ(eye, c_->vecPos);
            EXPECT_EQ(eye, c_->pCamera->vEye);
            EXPECT_EQ(4.0f, c_->getVreelFrame());
            EXPECT_NEAR(0.5f * 57.29578f, c_->fFov, 1e-3f);
        }
    }
    c_->setVreelSpeed(1.0f);
}

}  // namespace
