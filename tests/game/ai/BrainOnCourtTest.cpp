// A brain on court: a person serves from pad 1, the computer in slot 1,
// driven by a tactics that runs beside where the ball crosses its depth and
// swings once its search meets the ball, returns it on the real strokes. The
// brain acts only through its key record: every frame the key the replay
// logged for its player is the key the brain wrote.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "tests/game/ai/AiFixture.h"
#include "tests/game/match/MatchOnFiles.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::ScriptedTactics;

// Chases the crossing of its depth, standing a forehand's reach beside it,
// and swings as soon as its swing search meets the ball.
class CrossingTactics : public ScriptedTactics {
public:
    void desideChasePos() override { toCrossing(); }
    void checkChasePos() override { toCrossing(); }
    bool isStartSwing() override {
        unsigned long flags = 0;
        _sVector3d at{};
        simulateSwing(0, flags, at);
        return (flags & player_ai::kPL_CONTACT) != 0;
    }
    void desideAim() override {
        pAI->score.slSwing = 0;
        pAI->score.vTarget = {0.0f, 0.0f, 90.0f};
        pAI->score.slTargetKind = -1;
    }

private:
    // The forehand meets the ball about 13 to the racket side: +x for a
    // right-hander facing +z.
    void toCrossing() {
        _sVector3d at = g_pTennis->pFirstBall_->getLocusPosZLine(pPlayer->vPos_old.z)->pos;
        at.x += 13.0f * pPlayer->vDir.z * static_cast<float>(pPlayer->pPlayerData->slHand);
        pAI->setMove(at);
    }
};

class BrainOnCourt : public testsupport::MatchOnFiles {};

TEST_F(BrainOnCourt, AComputerReceiverReturnsTheServeThroughItsKeys) {
    tennis& t = *g_pTennis;
    game& g = *t.pGame_;
    replay& r = *t.pReplay_;
    start({.type = 0, .players = 2, .server = 0});
    loadMotions(2);
    ASSERT_FALSE(HasFatalFailure());
    r.alloc_mem();
    pl(0).cPort = 0;
    pl(1).slPlayer = 4;
    g.setting();
    g.init();
    g.restart(true);
    r.reset();
    ASSERT_NE(nullptr, static_cast<player_ai*>(pl(1).pAi));
    player_ai& brain = *pl(1).pAi;
    ai_tactics::detach(brain.pTactics);
    brain.pTactics = new CrossingTactics();
    brain.pTactics->setAI(&brain);
    t.pPlayerManager_->setMove_ok();
    ASSERT_EQ(0, m().getServer());
    ASSERT_EQ(player_ai::kMODE_RECEIVE, brain.mode);

    bool served = false;
    long returned = -1;
    for (long f = 0; f < 900 && returned < 0; ++f) {
        // The person serves with push switch 1, pressed every other frame.
        const bool press = m().getStatus() == match::kSTATUS_READY && f >= 2 && f % 2 == 0;
        game_.control(press ? "press 1 push1" : "release 1 push1");
        game_.frame();
        holdToss();
        g.exec();
        if (pl(0).cServe_seq == 5) served = true;
        const tnsKeyRecord* logged = r.getKey(r.getRec_count(), 1);
        ASSERT_NE(nullptr, logged);
        ASSERT_EQ(brain.key.vDir, logged->vDir) << "frame " << f;
        ASSERT_EQ(brain.key.cButton_a, logged->cButton_a) << "frame " << f;
        ASSERT_EQ(brain.key.cButton_b, logged->cButton_b) << "frame " << f;
        ASSERT_EQ(brain.key.cButton_c, logged->cButton_c) << "frame " << f;
        r.rec();
        if (served && ball0().ucHitter_ == 1) returned = f;
    }
    EXPECT_TRUE(served);
    ASSERT_GE(returned, 0) << "mode " << brain.mode;
    EXPECT_TRUE(m().isReceiver_received());
    EXPECT_EQ(1, ball0().ucHitter_);
}

}  // namespace
