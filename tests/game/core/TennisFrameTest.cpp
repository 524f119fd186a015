// The game's root object headless on an emulated cabinet: the start into the
// attract mode, the error screen, the shutdown by TEST or by the window, the
// LED, the collection bursts and the draw phase's viewports and cameras.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "sceneframe/Scene.h"
#include "src/scene/Camera.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"
#include "tests/support/HeadlessTennis.h"

namespace {

using testsupport::HeadlessTennis;

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Counts its frames in place of a top loop.
class CountingLoop : public mtrLoop {
public:
    void init() override {}
    void exec() override { ++execs; }
    void finish() override {}
    long execs = 0;
};

class TennisFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_.start());
        marker_ = game_.stateDir() + "/tmp/vornboot/test";
    }
    void TearDown() override {
        game_.stop();
        emu::kit::scriptCollect({});
    }
    // Frames until the overlay shows the line, at most 100.
    bool framesUntilShown(const std::string& line) {
        for (int i = 0; i < 100 && !game_.ended(); ++i) {
            game_.frame();
            if (game_.shows(line)) return true;
        }
        return false;
    }

    HeadlessTennis game_;
    std::string marker_;
};

TEST_F(TennisFrame, TestShowsPleaseWaitWhileTheCardOutputsGoOffThenEndsWithStatus9AndTheMarker) {
    game_.frames(3);
    ASSERT_FALSE(exists(marker_));
    ASSERT_STREQ(game_.control("tap test"), nullptr);
    ASSERT_TRUE(framesUntilShown("25 5 7 PLEASE WAIT..."));
    EXPECT_TRUE(g_pTennis->isPreTerminate());
    // The card shutdown is pending: the shutdown restarts every frame, so the
    // text stays.
    int shown = 0;
    while (game_.frame())
        if (game_.shows("25 5 7 PLEASE WAIT...")) ++shown;
    EXPECT_GE(shown, 5);
    EXPECT_TRUE(game_.ended());
    EXPECT_EQ(g_pTennis, nullptr);
    EXPECT_EQ(_sSystem::slTerminateStatus.load(), 9);
    EXPECT_TRUE(exists(marker_));
}

// The base board's first push switch (main-board switch 1) ends the game as
// TEST does; no screen loop runs once the shutdown has begun.
TEST_F(TennisFrame, ThePushSwitchEndsWithStatus9AndTheShutdownRunsNoScreenLoop) {
    game_.frames(2);
    CountingLoop counting;
    g_pTennis->pLoopManager_->set(&counting, 9, nullptr);
    g_pTennis->pLoopManager_->setMode(9);
    game_.frame();
    ASSERT_EQ(counting.execs, 1);
    ASSERT_STREQ(game_.control("dip 1 on"), nullptr);
    // The switch is seen a frame after it is read; from that frame on no
    // loop runs.
    long before = counting.execs;
    for (int i = 0; i < 100 && !game_.shows("25 5 7 PLEASE WAIT..."); ++i) {
        before = counting.execs;
        game_.frame();
    }
    ASSERT_TRUE(game_.shows("25 5 7 PLEASE WAIT..."));
    EXPECT_GT(game_.framesUntilEnded(), 0);
    EXPECT_EQ(counting.execs, before);
    EXPECT_EQ(_sSystem::slTerminateStatus.load(), 9);
    EXPECT_TRUE(exists(marker_));
}

TEST_F(TennisFrame, EveryFrameWritesTheLed) {
    backup::ucLed_ = 7;
    game_.frame();
    EXPECT_LE(backup::ucLed_, 3);
}

TEST_F(TennisFrame, AWindowCloseRequestEndsWithStatus0AndTheMarker) {
    game_.frames(2);
    _sSystem::slTerminateStatus = 0;
    _sSystem::ulFlags |= _sSystem::FLAG_QUIT;
    EXPECT_GT(game_.framesUntilEnded(), 0);
    EXPECT_EQ(_sSystem::slTerminateStatus.load(), 0);
    EXPECT_TRUE(exists(marker_));
}

TEST_F(TennisFrame, TheInterludeBlocksTheSwitchButNotACardShutdown) {
    game_.frames(2);
    g_pTennis->bInterlude_ = true;
    _sSystem::ulFlags |= _sSystem::FLAG_QUIT;
    game_.frames(3);
    EXPECT_FALSE(g_pTennis->isPreTerminate());
    _sSystem::ulFlags &= ~_sSystem::FLAG_QUIT;
}

TEST_F(TennisFrame, TheLastErrorCodeIsShownEveryFrameAndNothingButPadsLedAndCardsRun) {
    game_.frames(2);
    CountingLoop counting;
    g_pTennis->pLoopManager_->set(&counting, 9, nullptr);
    g_pTennis->pLoopManager_->setMode(9);
    game_.frame();
    ASSERT_EQ(counting.execs, 1);

    g_pTennis->setError(tennis::kERROR_JVS_SPEC);
    game_.frame();
    EXPECT_TRUE(game_.shows("15 15 7 Error 12"));
    EXPECT_TRUE(game_.shows("15 16 7 JVS I/O board does not fulfill the game spec."));
    g_pTennis->setError(tennis::kERROR_NO_JVS);
    const long steps = g_pTennis->pCamera_->slFrame;
    // A cue that finishes at once shows that the automatic card slots run.
    const uint32_t eject = cardManager::kCUE_EJECT[1];
    ASSERT_NE(g_pTennis->pCardManager_->set_card_cue(eject), 0u);
    for (int i = 0; i < 3; ++i) {
        game_.frame();
        EXPECT_EQ(game_.lines(), (std::vector<std::string>{"15 15 7 Error 11",
                                                          "15 16 7 JVS I/O board is not connected to main board."}));
    }
    EXPECT_EQ(counting.execs, 1);
    EXPECT_EQ(g_pTennis->pCamera_->slFrame, steps + 3);
    EXPECT_TRUE(g_pTennis->pCardManager_->isFinishedCue(eject));
    const uint32_t black = g_pTennis->pSceneManager_[6]->backgroundColor.argb;
    EXPECT_EQ(black, 0u);

    // TEST still ends the program, and the shutdown comes before the error.
    ASSERT_STREQ(game_.control("tap test"), nullptr);
    ASSERT_TRUE(framesUntilShown("25 5 7 PLEASE WAIT..."));
    EXPECT_FALSE(game_.shows("15 15 7 Error 11"));
    EXPECT_GT(game_.framesUntilEnded(), 0);
    EXPECT_EQ(_sSystem::slTerminateStatus.load(), 9);
    // The loop manager deleted the top loops, never this one.
    EXPECT_EQ(counting.execs, 1);
}

TEST_F(TennisFrame, TheLedFollowsTheFrameRate) {
    const uint32_t fps[] = {60, 55, 50, 31, 30, 0};
    const uint8_t led[] = {3, 1, 2, 2, 0, 0};
    for (size_t i = 0; i < std::size(fps); ++i) EXPECT_EQ(tennis::ledForFramerate(fps[i]), led[i]) << fps[i];
}

TEST_F(TennisFrame, ABurstStopsAtTenCallsOrAtTheFirstEmptyAnswerAndEightFramesFollowAStart) {
    emu::kit::scriptCollect({1, 1, 1, 0, 1});
    g_pTennis->startZrelk_collect();
    EXPECT_EQ(emu::kit::collectCallCount(), 4);
    EXPECT_EQ(g_pTennis->getZrelk_collect(), 8);

    emu::kit::scriptCollect(std::vector<int32_t>(200, 1));
    g_pTennis->startZrelk_collect();
    EXPECT_EQ(emu::kit::collectCallCount(), 10);
    game_.frames(12);
    EXPECT_EQ(emu::kit::collectCallCount(), 90);
    EXPECT_EQ(g_pTennis->getZrelk_collect(), 0);

    // A negative answer stops a burst too.
    emu::kit::scriptCollect({5, -1, 1});
    g_pTennis->startZrelk_collect();
    EXPECT_EQ(emu::kit::collectCallCount(), 2);
    g_pTennis->initZrelk_collect();
    game_.frame();
    EXPECT_EQ(emu::kit::collectCallCount(), 2);
}

TEST_F(TennisFrame, ClearColourViewportsAndCameras) {
    _sSceneManager** sm = g_pTennis->pSceneManager_;
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(sm[n]->backgroundColor.argb, 0x8080C0u);
        EXPECT_EQ(sm[n]->isEnableClearColor(), n == 6);
        EXPECT_FALSE(sm[n]->isEnableClearDepth());
        EXPECT_EQ(sm[n]->pCamera, n == 4 ? g_pTennis->pCameraB_ : g_pTennis->pCameraA_);
    }
    g_pTennis->setSM_clearMode_for_game();
    EXPECT_EQ(sm[3]->backgroundColor.argb, 0x5F5A50u);

    const uint32_t w = _sSystem::ulWindowSizeX, h = _sSystem::ulWindowSizeY;
    auto viewport = [&](int n) {
        const _sViewport& v = sm[n]->viewport;
        return std::vector<uint32_t>{v.x, v.y, v.width, v.height};
    };
    sm[1]->setViewport(1, 2, 3, 4);
    // Both in one frame: the reset first, the split wins.
    g_pTennis->splitViewport();
    g_pTennis->resetViewport();
    game_.frame();
    EXPECT_EQ(viewport(1), (std::vector<uint32_t>{0, 0, w, h}));
    EXPECT_EQ(viewport(4), (std::vector<uint32_t>{w / 2, 0, w / 2, h}));
    EXPECT_EQ(viewport(5), (std::vector<uint32_t>{0, 0, w / 2, h}));
    g_pTennis->resetViewport();
    game_.frame();
    EXPECT_EQ(viewport(4), (std::vector<uint32_t>{0, 0, w, h}));

    g_pTennis->pCamera_->getCamera()->fFovy = 0.75f;
    g_pTennis->pCamera_->getCamera2()->fFovy = 0.5f;
    game_.frame();
    EXPECT_EQ(g_pTennis->pCameraA_->fFovy, 0.75f);
    EXPECT_EQ(g_pTennis->pCameraB_->fFovy, 0.5f);
}

// The scene renderer draws the passes that hold models, 2, 5 and 4 in that
// order, the post effect after manager 5; one shadow-map group per player
// slot, the group ids being the slots.
TEST_F(TennisFrame, TheRendererDrawsScenePassesTwoFiveAndFour) {
    ASSERT_EQ(KScene::Scene::instance_, nullptr);
    KScene::Scene::initialize(nullptr);
    KScene::Scene& scene = *KScene::Scene::instance_;
    g_pTennis->registerScenePasses();
    _sSceneManager** sm = g_pTennis->pSceneManager_;
    EXPECT_EQ(scene.sceneManagers(), (std::vector<_sSceneManager*>{sm[2], sm[5], sm[4]}));
    EXPECT_EQ(scene.sceneManagerIdForPostEffect(), 5);
    EXPECT_EQ(sm[5]->ulSlotNumber, 5u);
    EXPECT_EQ(scene.shadowmapGroups.size(), 4u);
    for (long k = 0; k < 4; ++k) EXPECT_EQ(g_pTennis->slShadowMapId_[k], k);
    KScene::Scene::terminate();
}

TEST(TennisCardManager, TheCardManagerDrivesItsOutputsOffOverFiveFrames) {
    card sides[2];
    card* ptrs[2] = {&sides[0], &sides[1]};
    cardManager cards(nullptr, ptrs, nullptr);
    EXPECT_FALSE(cards.isRequest());
    int calls = 1;
    while (!cards.isJVSFinish() && calls < 100) ++calls;
    EXPECT_TRUE(cards.isRequest());
    EXPECT_EQ(calls, 8);
}

}  // namespace
