// The root's balls on the headless game: made at initialize with the world
// that reads the root and sounds on its sound, gone again at terminate.
#include <gtest/gtest.h>

#include "emu/kit/Kit.h"
#include "game/ball/Ball.h"
#include "game/ball/BallManager.h"
#include "game/ball/BallWorld.h"
#include "game/core/Tennis.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/hud/Hud.h"
#include "game/match/Replay.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "tests/support/HeadlessTennis.h"

TEST(BallOnRoot, TheRootOwnsThirtyTwoBallsAndTheirWorld) {
    ballWorld& least = ballWorld::get();
    // The root's sound numbers its cue sheets from 0 on a fresh kit.
    emu::kit::reset();
    {
        testsupport::HeadlessTennis game;
        ASSERT_TRUE(game.start());
        tennis& root = *g_pTennis;
        ASSERT_NE(root.pBall_, nullptr);
        ASSERT_NE(root.pBallManager_, nullptr);
        ASSERT_NE(root.pBallLoad_, nullptr);
        EXPECT_EQ(root.pFirstBall_, &root.pBall_[0]);
        ballWorld& world = ballWorld::get();
        EXPECT_NE(&world, &least);
        EXPECT_EQ(world.getBalls(), root.pBall_);
        EXPECT_EQ(&world.getPlayerManager(), &root.pPlayerManager_->tuning);
        EXPECT_EQ(world.getSpeedScale(), 1.0f);

        // A match of one ball: only ball 0 takes part.
        root.slBallNum_ = 1;
        root.pBallManager_->setting();
        root.pBallManager_->init();
        EXPECT_EQ(root.pBall_[0].ucActive_, 1);
        EXPECT_EQ(root.pBall_[1].ucActive_, 0);
        root.pBall_[0].ulState_ &= ~ball::kST_SERVE;
        root.pBall_[0].calcLocus({0.0f, 10.0f, -100.0f}, {0.0f, 50.0f, 150.0f}, true);
        root.pBallManager_->exec();
        EXPECT_EQ(root.pBall_[0].getBallInfo(), &root.pBall_[0].locus_[1]);
        EXPECT_EQ(root.pBall_[1].slFrame_, 0);

        // The match judges ball 0's events and counts its bounces.
        EXPECT_EQ(world.getCourtWidth(), root.pMatch_->getCourtWidth());
        ball& b = root.pBall_[0];
        const auto before = emu::kit::cueCalls().size();
        while (b.getBallInfo() < &b.locus_[b.slBound_frame_[1]]) {
            root.pBallManager_->exec();
            root.pBallManager_->checkBallEvent();
        }
        EXPECT_EQ(b.ucBound_, 2);
        // Each bounce sounded on the root's sound (sheet 8).
        const auto calls = emu::kit::cueCalls();
        long bounces = 0;
        for (size_t i = before; i < calls.size(); ++i)
            if (calls[i].op == emu::kit::CueCall::PLAY && calls[i].sheet == 8) ++bounces;
        EXPECT_EQ(bounces, 2);
        game.stop();
    }
    EXPECT_EQ(&ballWorld::get(), &least);
    emu::kit::reset();
}

// The root's world has a net umpire only while the officials of a stage
// with one are on court (stage 0 has one, stage 3 none).
TEST(BallOnRoot, TheNetUmpireIsTheOfficialsAnswer) {
    testsupport::HeadlessTennis game;
    ASSERT_TRUE(game.start());
    courtOfficialManager& officials = *g_pTennis->pOfficialManager_;
    ballWorld& world = ballWorld::get();
    EXPECT_FALSE(world.isNet_umpire());
    for (int stage : {0, 3, 4, 5}) {
        officials.finish();
        g_pTennis->pField_->stage = stage;
        officials.initPerStage();
        EXPECT_EQ(stage == 0 || stage == 4, world.isNet_umpire()) << stage;
    }
    officials.finish();
    EXPECT_FALSE(world.isNet_umpire());
    game.stop();
}

// What a ball tells and asks through the root's world reaches the root's own
// objects: the HUD's speed meter, the replay's server position, the match's
// server, the court's bounce factors and the sound.
TEST(BallOnRoot, TheRootsWorldAnswersFromTheRootsObjects) {
    emu::kit::reset();
    testsupport::HeadlessTennis game;
    ASSERT_TRUE(game.start());
    tennis& root = *g_pTennis;
    ballWorld& world = ballWorld::get();

    world.setSpeed(187, true);
    world.showSpeed(300);
    EXPECT_EQ(root.pHud_->speedValue, 187u);
    EXPECT_EQ(root.pHud_->speedCount, 300);
    world.setSpeed(-4, false);
    EXPECT_EQ(root.pHud_->speedValue, 0u);

    const _sSerial::_sVector3d at{12.5f, 0.0f, -118.0f};
    world.setServer_pos(at);
    EXPECT_EQ(root.pReplay_->getServer_pos().x, at.x);
    EXPECT_EQ(root.pReplay_->getServer_pos().z, at.z);
    EXPECT_EQ(world.getServer_pos().z, at.z);
    EXPECT_FALSE(world.isReplay());

    EXPECT_EQ(world.getServer(), root.pMatch_->getServer());
    EXPECT_EQ(world.isFirst_fault(), root.pMatch_->isFault());
    const _sSerial::_sVector3d bound = root.pField_->getBound_per();
    EXPECT_EQ(world.getBound_per().y, bound.y);

    const auto before = emu::kit::cueCalls().size();
    world.playSe(8, 1);
    world.playSe(-1, 1);
    const auto calls = emu::kit::cueCalls();
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().sheet, 8);
    EXPECT_EQ(calls.back().cue, 1);
    game.stop();
    emu::kit::reset();
}
