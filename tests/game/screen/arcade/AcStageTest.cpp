// A match set up through the arcade screens on stage files the test writes:
// the loading screen waits for the match's load of its stage, then the
// set-up, the entrance and the point start lead to the rally.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/match/Game.h"
#include "game/player/Player.h"
#include "game/screen/arcade/AcLoop.h"
#include "tests/game/screen/arcade/ArcadeOnStage.h"
#include "tests/support/ScreenHarness.h"

namespace {

using arcadetest::ArcadeOnStage;

TEST_F(ArcadeOnStage, TheLoadWaitsForItsStageAndThePointFlowReachesTheRally) {
    testsupport::SwitchTrace trace;
    g_pTennis->slGameType_ = 0;
    vs& sides = *g_pTennis->pVs_;
    sides.reqStart_game(0);
    sides.setStart_game();
    g_pTennis->pPlayer_[0]->slPlayer = 0;
    g_pTennis->pPlayer_[1]->slPlayer = 4;
    g_pTennis->pLoopManager_->setMode(3);
    int loading = 0;
    bool loadedBeforeSetUp = false;
    for (int n = 0; n < 2000 && child() != usrAcLoop::kGAME; ++n) {
        scenetest::databaseFrame();
        const bool wasLoading = child() == usrAcLoop::kLOAD;
        game.frame();
        if (wasLoading && child() == usrAcLoop::kLOAD) ++loading;
        if (wasLoading && child() == usrAcLoop::kGAMEINIT)
            loadedBeforeSetUp = g_pTennis->pGameLoad_->getDone() == gameload::kDONE_ALL;
    }
    ASSERT_EQ(usrAcLoop::kGAME, child());
    // The stage of the draw's first round, on the court when the set-up began.
    EXPECT_GE(g_pTennis->pField_->stage, 0);
    EXPECT_LE(g_pTennis->pField_->stage, 2);
    EXPECT_TRUE(loadedBeforeSetUp);
    EXPECT_GT(loading, 0);
    EXPECT_FALSE(g_pTennis->pField_->stageObjects_.empty());
    EXPECT_EQ((std::vector<long>{0, 1, 2, 3, 4}), trace.to("/3"));
}

}  // namespace
