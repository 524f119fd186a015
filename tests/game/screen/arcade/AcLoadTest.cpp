// The match loading screen on stage files the test writes: each kind's
// minimum time counted from the screen's first frame, a load slower than
// it, a versus request abandoning the load with the frame counter frozen,
// the scene parameters by player count and the stage's entrance passage
// for the singles match against the computer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Field.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/screen/arcade/AcLoadLoop.h"

#include "game/screen/challenge/ChLoop.h"
#include "game/screen/arcade/AcLoop.h"
#include "tests/game/screen/arcade/ArcadeOnStage.h"
#include "tests/support/ScreenHarness.h"

namespace {

class Load : public arcadetest::ArcadeOnStage {
protected:
    // Side 0 plays against the computer (or side 1 in versus); the arcade
    // mode is entered, which starts the loading screen.
    void enter(long type, long round) {
        g_pTennis->slGameType_ = type;
        const long players = type == 2 || type == 3 ? 4 : 2;
        g_pTennis->slPlayerNum_ = players;
        vs& sides = *g_pTennis->pVs_;
        sides.reqStart_game(0);
        sides.setStart_game();
        if (type == 1 || type == 3) {
            sides.reqStart_game(1);
            sides.setStart_vs();
        }
        for (long s = 0; s < 4; ++s) {
            player& p = *g_pTennis->pPlayer_[s];
            p.bEntry = s < players ? 1 : 0;
            const bool person = s == 0 || ((type == 1 || type == 3) && s == 1);
            p.slPlayer = person ? static_cast<int32_t>(s) : 4;
            p.cPort = static_cast<int8_t>(s);
        }
        g_pTennis->pMatch_->setRound(round);
        g_pTennis->pLoopManager_->setMode(3);
    }
    // One frame with the database workers' step first.
    void frame() {
        if (databases_) scenetest::databaseFrame();
        game.frame();
    }
    usrAcLoadLoop& load() {
        return *static_cast<usrAcLoadLoop*>(static_cast<usrAcLoop*>(g_pTennis->pLoop_[3])->getChild(0));
    }
    long switchedAt(long id) const {
        for (const auto& s : trace.switches())
            if (s.path == "/3" && s.to == id) return s.frame;
        return -1;
    }
    // Out of the arcade mode with the match's files given back, as the
    // game-over screens do.
    void leave() {
        g_pTennis->pGameLoad_->finish();
        g_pTennis->pLoopManager_->setMode(1);
        frame();
        g_pTennis->pVs_->reset(0);
        g_pTennis->pVs_->reset(1);
    }
    bool databases_ = true;
    testsupport::SwitchTrace trace;
};

TEST_F(Load, EachKindHandsOverOnceItsMinimumTimeHasPassed) {
    struct Case {
        long type;
        long round;
        long kind;
        long minimum;
        long shadow;
    };
    const Case cases[] = {
        {0, 0, usrAcLoadLoop::kSINGLES, 240, 4}, {0, 6, usrAcLoadLoop::kBOSS, 295, 4},
        {2, 0, usrAcLoadLoop::kDOUBLES, 120, 1}, {1, 0, usrAcLoadLoop::kVERSUS, 120, 4},
        {3, 0, usrAcLoadLoop::kSINGLES, 240, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " round " << c.round);
        trace.clear();
        tennis::slPlaner_shadow_ = 0;
        enter(c.type, c.round);
        long loadedAt = -1;
        for (int n = 0; n < 1000 && child() != usrAcLoop::kGAMEINIT; ++n) {
            frame();
            if (loadedAt < 0 && g_pTennis->pGameLoad_->getDone() == gameload::kDONE_ALL) loadedAt = n;
        }
        ASSERT_EQ(usrAcLoop::kGAMEINIT, child());
        EXPECT_EQ(c.kind, load().getKind());
        // The files were in long before the minimum time.
        EXPECT_GE(loadedAt, 0);
        EXPECT_LT(loadedAt, c.minimum);
        // Asked in the frame whose counter passed the minimum; the switch
        // comes in the next.
        EXPECT_EQ(c.minimum + 2, switchedAt(usrAcLoop::kGAMEINIT) - switchedAt(usrAcLoop::kLOAD));
        // The scene parameters by player count, the replay's buffers.
        if (c.shadow != 0) {
            EXPECT_EQ(c.shadow, tennis::slPlaner_shadow_);
        }
        EXPECT_TRUE(g_pTennis->pReplay_->isAlloc());
        leave();
    }
}

TEST_F(Load, ASlowLoadHandsOverWhenItIsDone) {
    enter(2, 0);
    // The database workers hold the stage for 200 frames.
    databases_ = false;
    for (int n = 0; n < 200; ++n) frame();
    EXPECT_EQ(usrAcLoop::kLOAD, child());
    EXPECT_NE(gameload::kDONE_ALL, g_pTennis->pGameLoad_->getDone());
    databases_ = true;
    int n = 0;
    while (child() == usrAcLoop::kLOAD && n < 1000) {
        frame();
        ++n;
    }
    ASSERT_EQ(usrAcLoop::kGAMEINIT, child());
    EXPECT_GT(switchedAt(usrAcLoop::kGAMEINIT) - switchedAt(usrAcLoop::kLOAD), 202);
    leave();
}

TEST_F(Load, AVersusRequestAbandonsTheLoadAndFreezesTheCounter) {
    enter(0, 0);
    for (int n = 0; n < 3; ++n) frame();
    const long f = load().getFrame();
    // The second side presses start.
    g_pTennis->pVs_->reqStart_game(1);
    frame();
    EXPECT_TRUE(load().isAbandoned());
    const long loaderFrame = g_pTennis->pGameLoad_->getFrame();
    for (int n = 0; n < 100; ++n) frame();
    EXPECT_EQ(usrAcLoop::kLOAD, child());
    EXPECT_EQ(f, load().getFrame());
    // Never stepped again: nothing more loads.
    EXPECT_EQ(loaderFrame, g_pTennis->pGameLoad_->getFrame());
    EXPECT_NE(gameload::kDONE_ALL, g_pTennis->pGameLoad_->getDone());
    // The arcade parent hands over to the menu mode after its interrupt.
    for (int n = 0; n < 60 && g_pTennis->pLoopManager_->active()->getMode() == 3; ++n) frame();
    EXPECT_EQ(2, g_pTennis->pLoopManager_->active()->getMode());
}

TEST_F(Load, TheSinglesMatchOnTheEntranceStageLoadsItsPassage) {
    for (long type : {0L, 1L}) {
        SCOPED_TRACE(type);
        // The singles draw plays round 4 on stage 6; versus sets its own stage.
        enter(type, 4);
        frame();
        g_pTennis->pField_->stage = 6;
        // Again from the start, on stage 6.
        g_pTennis->pGameLoad_->finish();
        static_cast<usrAcLoop*>(g_pTennis->pLoop_[3])->getManager()->setMode(usrAcLoop::kLOAD);
        for (int n = 0; n < 1000 && child() != usrAcLoop::kGAMEINIT; ++n) frame();
        ASSERT_EQ(usrAcLoop::kGAMEINIT, child());
        EXPECT_EQ(type == 0, g_pTennis->pField_->pEntranceDb_ != nullptr);
        leave();
    }
}

// The challenge mode's loading (challenge id 2) under a manager of the
// test's in place of the challenge parent's: the mission confirmed by the
// game master's decide button, or by itself after 1200 frames, then 30
// frames before the set-up (challenge id 3).
TEST_F(Load, TheChallengeWaitsForTheMissionToBeConfirmed) {
    for (bool press : {true, false}) {
        SCOPED_TRACE(press);
        mtrLoopManager manager;
        usrAcLoadLoop challengeLoad;
        std::vector<std::unique_ptr<testsupport::FakeScreen>> others;
        for (long id = 0; id < 16; ++id) {
            if (id == 2) {
                manager.set(&challengeLoad, id, nullptr);
                continue;
            }
            others.push_back(std::make_unique<testsupport::FakeScreen>(id, nullptr));
            manager.set(others.back().get(), id, nullptr);
        }
        auto* parent = static_cast<usrChLoop*>(g_pTennis->pLoop_[4]);
        parent->pManager_ = &manager;
        g_pTennis->slGameType_ = 0;
        g_pTennis->slPlayerNum_ = 2;
        vs& sides = *g_pTennis->pVs_;
        sides.reqStart_game(0);
        sides.setStart_game();
        g_pTennis->pPlayer_[0]->slPlayer = 0;
        g_pTennis->pPlayer_[0]->cPort = 0;
        g_pTennis->pLoopManager_->setMode(4);
        game.frame();
        // The challenge parent puts the mission's stage on the court.
        g_pTennis->pField_->stage = 1;
        manager.setMode(2);
        auto step = [&] {
            frame();
            manager.exec();
        };
        step();
        ASSERT_EQ(usrAcLoadLoop::kCHALLENGE, challengeLoad.getKind());
        long loadedAt = -1;
        int n = 0;
        for (; n < 100 && loadedAt < 0; ++n) {
            step();
            if (g_pTennis->pGameLoad_->getDone() == gameload::kDONE_ALL) loadedAt = n;
        }
        ASSERT_GE(loadedAt, 0);
        for (int k = 0; k < 50; ++k) step();
        EXPECT_FALSE(challengeLoad.isConfirmed());
        if (press) {
            game.control("press 1 push1");
            int k = 0;
            for (; k < 3 && !challengeLoad.isConfirmed(); ++k) step();
            game.control("release 1 push1");
            EXPECT_TRUE(challengeLoad.isConfirmed()) << k;
        }
        long frames = 0;
        while (manager.active() == &challengeLoad && frames < 2000) {
            step();
            ++frames;
        }
        ASSERT_NE(&challengeLoad, manager.active());
        EXPECT_EQ(3, manager.active()->getMode());
        if (press) {
            // The leave counter starts at 1 and advances in the frame of the
            // press: it passes 30 twenty-nine frames later, and the switch
            // comes in the frame after.
            EXPECT_EQ(30, frames);
        } else {
            // The wait counter, started at 1 on the first loaded frame,
            // passes 1200; then the same 30 frames.
            EXPECT_GT(challengeLoad.getFrame(), 1200 + 30);
        }
        parent->pManager_ = nullptr;
        g_pTennis->pGameLoad_->finish();
        g_pTennis->pLoopManager_->setMode(1);
        frame();
        sides.reset(0);
    }
}

}  // namespace
