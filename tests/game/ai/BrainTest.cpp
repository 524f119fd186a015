// The brain's set-up per match and per point, the frame's gates and the
// walks through its eight modes, each decision asked of a scripted tactics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/ai/AiLearn.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "tests/game/ai/AiFixture.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::AiTest;
using testsupport::ScriptedTactics;

// Zero counts as positive, so the result is usable as a factor and is never 0.
float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Where the line from s toward t crosses depth z.
float crossX(const _sVector3d& s, const _sVector3d& t, float z) { return s.x + (t.x - s.x) * (z - s.z) / (t.z - s.z); }

// The receiver's x between the two crossings, with the far crossing at
// rate x the service line.
float receiverX(const _sVector3d& S, const _sVector3d& R, float rate) {
    // The serve lands on the half opposite the server, so both aim points take the sign opposite
    // to the server's z, and the far one the sign opposite to its x.
    const float zS = -signOf(S.z) * 64.0f;
    const float xF = -signOf(S.x) * 41.15f;
    // Both lines are extended to the receiver's depth and averaged. With S at (10, -118), R.z =
    // 118 and rate 0.8, the centre line crosses at about -2.97 and the far line, through (-41.15,
    // 51.2), at about -61.34, so the result is about -32.16.
    return (crossX(S, {0.0f, 0.0f, zS}, R.z) + crossX(S, {xF, 0.0f, rate * zS}, R.z)) * 0.5f;
}

// A key is neutral only with an exactly zero direction and all four buttons up, so even a tiny
// steering value fails the check.
bool neutral(const tnsKeyRecord& k) {
    return k.vDir == _sVector3d{} && k.cButton_a == 0 && k.cButton_b == 0 && k.cButton_c == 0 && k.cButton_d == 0;
}

// ---- set-up ----

TEST_F(AiTest, InitFindsTheOtherPlayersBySlotAndAssignsTheDifficultyRow) {
    // The value 4 goes into each slot before setting() and init() run, so that both already see
    // four computer players.
    start({.type = 3, .players = 4});
    for (long s = 0; s < 4; ++s) pl(s).slPlayer = 4;
    pm().setting();
    pm().init();
    // The partner is two slots on. The adversary is the lower slot of the other pair rather than
    // the next slot: slot 2 faces 1 and slot 1 faces 0.
    const struct {
        long slot, partner, adversary, adversaryPartner;
    } cases[] = {{0, 2, 1, 3}, {1, 3, 0, 2}, {2, 0, 1, 3}, {3, 1, 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        player_ai& a = ai(c.slot);
        EXPECT_EQ(&pl(c.slot), a.pPlayer);
        EXPECT_EQ(&pl(c.partner), a.pPartner);
        EXPECT_EQ(&pl(c.adversary), a.pAdversary);
        EXPECT_EQ(&pl(c.adversaryPartner), a.pAdversaryPartner);
        // The count starts below zero: it is -2 here, -1 after the first readied point and 0 after
        // the second, as the per-point test further down shows.
        EXPECT_EQ(-2, a.pointCount);
        EXPECT_TRUE(a.bDoubles);
        // Doubles versus with four on court: the doubles row of the
        // difficulty and stage 0.
        const player_ai::StageDifficulty& row =
            player_ai::l_aArcadeDoublesDifficulty[g_pTennis->pBackup_->getDifficulty()][0];
        // Each live parameter is the level's value times the character's own factor. ASSERT_EQ
        // compares exactly, so the brain has to form the same single product, and the first
        // mismatch ends the test with its index.
        for (int i = 0; i < player_ai::kPARAMS; ++i)
            ASSERT_EQ(player_ai::l_aCharaDataLevel[row.level][i] * player_ai::l_aCharaDataPlayer[pl(c.slot).slChara][i],
                      a.afChara[i])
                << i;
        // The base copy has to match as well, because it is what the live parameters are restored
        // from at the start of a point.
        for (int i = 0; i < player_ai::kPARAMS; ++i) ASSERT_EQ(a.afChara[i], a.afCharaBase[i]) << i;
        ASSERT_NE(nullptr, a.pTactics);
        EXPECT_EQ(&a, a.pTactics->pAI);
        EXPECT_EQ(row.tactics, a.pTactics->slType);
        EXPECT_EQ(row.param, a.pTactics->slParam);
    }
    // Doubles versus switches learning off.
    EXPECT_TRUE(g_pTennis->pAiLearn_->bLearnOff);
}

TEST_F(AiTest, ABrainIsZeroedAndKeepsNoTacticsWhenDestroyed) {
    // This brain is built on its own, with no manager or player set-up, so the zeroes can only
    // come from its construction.
    player_ai a;
    EXPECT_EQ(0, a.mode);
    EXPECT_EQ(0, a.pointCount);
    EXPECT_EQ(nullptr, a.pTactics);
    EXPECT_TRUE(neutral(a.key));
    EXPECT_EQ(0.0f, a.afChara[88]);
    // A brain owns its tactics: LeakSanitizer watches the destructor.
    a.pTactics = new ai_tactics();
}

TEST_F(AiTest, InSinglesTheTacticsHasNoPartner) {
    setUpMatch(2);
    EXPECT_FALSE(ai(0).bDoubles);
    // The brain still points at slot 2 in singles; it is the tactics that drops the partner when
    // it is attached. Code working from the brain's pPartner therefore has to look at bDoubles
    // too.
    EXPECT_EQ(&pl(2), ai(0).pPartner);
    ai_tactics t;
    t.setAI(&ai(0));
    EXPECT_EQ(nullptr, t.pPartner);
    EXPECT_EQ(nullptr, t.pPartnerPos);
    EXPECT_FALSE(t.bPartnerHuman);
    // With nobody to share decisions with, the lone tactics counts as the leader, so decisions
    // reserved for the leader are still taken.
    EXPECT_TRUE(t.bLeader);
    EXPECT_EQ(&pl(1).vPos, t.pAdvPos);
}

TEST_F(AiTest, InitPerPointChoosesTheModeByServerAndReceiver) {
    setUpMatch(4);
    // Slots two apart form a pair, so (s + 2) % 4 is the server's partner and (r + 2) % 4 the
    // receiver's.
    const long s = server(), r = receiver();
    EXPECT_EQ(player_ai::kMODE_SERVE, ai(s).mode);
    EXPECT_EQ(player_ai::kMODE_SERVE_WAIT, ai((s + 2) % 4).mode);
    EXPECT_EQ(player_ai::kMODE_RECEIVE, ai(r).mode);
    EXPECT_EQ(player_ai::kMODE_RECEIVE_WAIT, ai((r + 2) % 4).mode);
}

TEST_F(AiTest, InitPerPointResetsRestoresTheParametersAndCountsThePoint) {
    setUpMatch(2);
    player_ai& a = ai(receiver());
    ScriptedTactics& t = tac(receiver());
    // setUpMatch has already readied one point, which raised the count from -2 to -1.
    EXPECT_EQ(-1, a.pointCount);
    // Each per-point field first gets a value it can't have after a reset, so a field that
    // initPerPoint forgot would show up below.
    a.vTarget = a.vMove = {1.0f, 2.0f, 3.0f};
    a.slTargetKind = 4;
    a.modeCounter = a.modeTimer = a.swingFreeze = a.chaseDelay = a.swingWait = 9;
    a.slReserveMode = 5;
    a.bPointOver = a.bBallOut = a.bGiveUp = true;
    a.slGiveUpKind = a.slServeKind = 2;
    a.fServePower = 0.5f;
    // Slot 12 differs in both base and live value, slot 13 only in the live one. The restore must
    // therefore give 7 from the changed base and 1 from the untouched one, not the 3 left in
    // either.
    a.afCharaBase[12] = 7.0f;
    a.afChara[12] = 3.0f;
    a.afChara[13] = 3.0f;
    pm().ready();
    EXPECT_EQ(_sVector3d{}, a.vTarget);
    EXPECT_EQ(_sVector3d{}, a.vMove);
    EXPECT_EQ(-1, a.slTargetKind);
    EXPECT_EQ(0, a.modeCounter + a.modeTimer + a.swingFreeze + a.chaseDelay + a.swingWait);
    EXPECT_EQ(-1, a.slReserveMode);
    EXPECT_FALSE(a.bPointOver || a.bBallOut || a.bGiveUp);
    EXPECT_EQ(-1, a.slGiveUpKind);
    EXPECT_EQ(-1, a.slServeKind);
    EXPECT_EQ(0.0f, a.fServePower);
    EXPECT_EQ(7.0f, a.afChara[12]);
    EXPECT_EQ(1.0f, a.afChara[13]);
    EXPECT_EQ(0, a.pointCount);
    // The formation is decided before the tactics' own per-point set-up, so initPerPoint can rely
    // on it.
    EXPECT_EQ("desideFormation initPerPoint", t.joined());

    // A point after a fault is no new point.
    ball0().ulState_ &= ~player_ai::kBALL_WAIT_SERVE;
    // A serve followed by a fault event puts the match in its fault state, so the next ready()
    // prepares the second serve of the same point and the count stays at 0.
    m().serve();
    m().checkBallEvent(match::kBALL_FAULT);
    ASSERT_TRUE(m().isFault());
    pm().ready();
    EXPECT_EQ(0, a.pointCount);
}

TEST_F(AiTest, TheReceiverStandsBetweenTheTwoCrossingsBeforeTheTacticsRun) {
    setUpMatch(2);
    const long r = receiver();
    // The positions come from the match and not from the players, because the receiver's own vPos
    // has already been moved by the brain when this line runs.
    const _sVector3d S = m().getPlayerPosition(server());
    const _sVector3d R = m().getPlayerPosition(r);
    const float x = receiverX(S, R, 0.8f);
    EXPECT_NEAR(x, pl(r).vPos.x, 1e-3f);
    // The tactics noted this x while its initPerPoint ran, which proves that the receiver was
    // placed first and the tactics can start from the final place.
    EXPECT_NEAR(x, tac(r).xAtInitPerPoint, 1e-3f);
    // Not where the match stands it, and on the side away from the server.
    EXPECT_NE(R.x, pl(r).vPos.x);
    EXPECT_EQ(R.z, pl(r).vPos.z);
    // The server stays where it was placed.
    EXPECT_EQ(S.x, pl(server()).vPos.x);
}

TEST_F(AiTest, APointStartsWhereThePlayersArePlacedNotWhereTheLastPointLeftThem) {
    setUpMatch(4);
    // The last point (or match, before a change of ends) left everybody on
    // the other half.
    for (long s = 0; s < 4; ++s) {
        // Negating both x and z moves a player to the diagonally opposite place, so a half taken
        // from the old position would come out reversed.
        const _sVector3d p = pl(s).vPos;
        place(s, {-p.x, 0.0f, -p.z});
    }
    pm().ready();
    for (long s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        // The previous position must be refreshed with the current one, since the brain takes its
        // own half and depth from vPos_old.
        EXPECT_EQ(pl(s).vPos, pl(s).vPos_old);
        // A place on the own half stays on the own half.
        ai(s).setMove({3.0f, 0.0f, 50.0f});
        // The same positive depth of 50 is given to all four brains; setMove has to turn it to the
        // half the player stands on, so players at negative z must get a negative one.
        EXPECT_EQ(pl(s).vPos.z < 0.0f, ai(s).vMove.z < 0.0f);
    }
}

// ---- the frame's gates ----

TEST_F(AiTest, GatesLeaveTheKeyNeutralAndTheModesUnrun) {
    // This first set-up only tells which slot serves. The match is set up again for each gate so
    // that flags left by one case can't close the gate in the next.
    setUpMatch(2);
    const long s = server();
    const char* gates[] = {"move-all off", "point over", "judged", "demo", "event 0x200 three frames back"};
    for (int g = 0; g < 5; ++g) {
        SCOPED_TRACE(gates[g]);
        setUpMatch(2);
        player_ai& a = ai(s);
        // A serve ready to toss presses its button when the modes run.
        pl(s).cServe_seq = 2;
        tac(s).serveKind = 0;
        switch (g) {
            case 0: pm().bMove_all = 0; break;
            case 1: a.bPointOver = true; break;
            case 2: m().setStatus_judge(); break;
            case 3: m().setStatus_demo(); break;
            default:
                // The cursor 10.5 truncates to entry 10, so three frames back is entry 7. A flight
                // of 20 entries keeps both inside the computed part.
                ball0().slLocus_num_ = 20;
                ball0().fCursor_ = 10.5f;
                ball0().locus_[7].flag |= player_ai::kBALL_EV_POINT_OVER;
                break;
        }
        a.exec();
        EXPECT_TRUE(neutral(a.key));
        // slExecCount rises only in frames where the modes run, so 0 shows that the gate stopped
        // the frame before them and not merely that no button was pressed.
        EXPECT_EQ(0, a.slExecCount);
        EXPECT_FALSE(tac(s).called("desideServeAim"));
    }
    // Open: the toss.
    setUpMatch(2);
    pl(s).cServe_seq = 2;
    tac(s).serveKind = 0;
    ball0().slLocus_num_ = 20;
    ball0().fCursor_ = 10.5f;
    // Entry 7 is cleared and entry 6, four frames back, is marked instead: an event at that
    // distance must not close the gate.
    ball0().locus_[7].flag &= ~player_ai::kBALL_EV_POINT_OVER;
    ball0().locus_[6].flag |= player_ai::kBALL_EV_POINT_OVER;
    ai(s).exec();
    EXPECT_EQ(1, ai(s).key.cButton_a);
    EXPECT_EQ(1, ai(s).slExecCount);
    EXPECT_FALSE(ai(s).bPointOver);
}

TEST_F(AiTest, AnOutBallStopsTheModesUntilTheBallLeavesTheSide) {
    setUpMatch(2);
    const long r = receiver();
    player_ai& a = ai(r);
    ScriptedTactics& t = tac(r);
    // The mode is written directly instead of through changeMode, so no entry decisions are asked
    // and the first exec starts from a plain Defence.
    a.mode = player_ai::kMODE_DEFENCE;
    ballToward(r, false);
    t.ballOut = true;
    a.exec();
    EXPECT_TRUE(a.bBallOut);
    // The out mark is set and acted on in the same frame: the modes are already skipped in the
    // exec that judged the ball.
    EXPECT_EQ(0, a.slExecCount);
    // The ball goes away from this side: the mark is dropped and the modes run.
    t.ballOut = false;
    t.calls.clear();
    a.exec();
    EXPECT_FALSE(a.bBallOut);
    EXPECT_EQ(1, a.slExecCount);
    EXPECT_TRUE(t.called("checkBaseTactics"));
}

TEST_F(AiTest, InDoublesOnlyTheChasingBrainRunsToTheStoppingPlace) {
    setUpMatch(4);
    const long r = receiver();
    ballToward(r);
    for (const long m : {static_cast<long>(player_ai::kMODE_DEFENCE), static_cast<long>(player_ai::kMODE_CHASE)}) {
        SCOPED_TRACE(m);
        player_ai& a = ai(r);
        a.mode = static_cast<int32_t>(m);
        // The mark is set by hand in both passes, so the only difference between them is the mode.
        // The chaser skips its modes to run to the stopping place, while the defender's modes run
        // and the mark stays.
        a.bBallOut = true;
        a.slExecCount = 0;
        a.exec();
        EXPECT_EQ(m == player_ai::kMODE_CHASE ? 0 : 1, a.slExecCount);
        EXPECT_TRUE(a.bBallOut);
    }
}

// The stopping place of an out ball: beside the first bounce, or the flight
// entry ten frames past the crossing of the player's depth; never past the
// computed flight.
TEST_F(AiTest, TheOutBallStoppingPlaceStaysInsideTheFlight) {
    const long r = outBallReceiver();
    player_ai& a = ai(r);
    ball& b = ball0();
    const float pz = pl(r).vPos_old.z;
    // The crossing table has one cell per tenth of a unit of depth, with depth 0 at cell 2560. A
    // depth of 118.85 gives cell 3748 and -118.85 gives 1371.
    const long cell = static_cast<long>(pz * 10.0f + 2560.0f);
    // The two cases named for the end check the clamp: a flight of 25 entries may be read up to
    // entry 24, and one of 45 up to entry 44.
    struct Case {
        const char* name;
        long flight, crossing, secondBounce;
        long expected;
    } cases[] = {
        {"inside", 60, 23, 50, 30},
        {"past the end", 25, 20, 24, 24},
        {"never crosses: the second bounce", 60, -1, 41, 50},
        {"never crosses, second bounce at the end", 45, -1, 44, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.slLocus_num_ = c.flight;
        b.slBound_frame_[0] = 5;
        b.slBound_frame_[1] = c.secondBounce;
        b.fCursor_ = 3.0f;
        // The x of each entry is its own index, so the x of the resulting move tells directly
        // which entry was chosen.
        for (long i = 0; i < c.flight; ++i) b.locus_[i].pos = {static_cast<float>(i), 0.0f, signOf(pz) * 30.0f};
        // The first bounce well inside the court.
        b.locus_[5].pos = {0.0f, 0.0f, signOf(pz) * 30.0f};
        // Only the cell for the player's own depth is overwritten; -1 stands for a flight that
        // never crosses it.
        b.zline_[cell] = static_cast<int16_t>(c.crossing);
        a.exec();
        const float x = static_cast<float>(c.expected);
        // The player stops 15 short of the ball on its own side of it. For entry 30, a player at x
        // = 0 goes to 15 and one at x = 50 goes to 45.
        EXPECT_EQ(x - 15.0f * signOf(x - pl(r).vPos_old.x), a.vMove.x);
    }
}

TEST_F(AiTest, AnOutBallBesideTheSidelineIsAwaitedTenBeyondTheBounce) {
    const long r = outBallReceiver();
    player_ai& a = ai(r);
    ball& b = ball0();
    const float side = signOf(pl(r).vPos_old.z);
    b.slLocus_num_ = 40;
    b.slBound_frame_[0] = 10;
    b.slBound_frame_[1] = 30;
    // First bounce 2 beyond the singles sideline, the flight going on in +x.
    b.locus_[10].pos = {43.15f, 0.0f, side * 100.0f};
    // From the bounce to this entry is (6, 8), a length of exactly 10, which gives the direction
    // of flight in round numbers.
    b.locus_[20].pos = {49.15f, 5.0f, side * 108.0f};
    a.exec();
    // 10 along (6, 8) from the bounce, then 15 back toward the player.
    EXPECT_NEAR(43.15f + 6.0f - 15.0f, a.vMove.x, 1e-3f);
    // The step of 15 back toward the player is taken in x only, giving 34.15, so the depth remains
    // that of the point 10 beyond the bounce.
    EXPECT_NEAR(side * 108.0f, a.vMove.z, 1e-3f);
}

TEST_F(AiTest, AGivenUpBallIsFollowedUntilTheFlightIsThirtyFramesOld) {
    setUpMatch(2);
    const long r = receiver();
    player_ai& a = ai(r);
    ScriptedTactics& t = tac(r);
    ballToward(r);
    // Standing 30 to the side puts the player away from the ball's crossing, so following the ball
    // needs a direction and the key can't be neutral by chance.
    place(r, {30.0f, 0.0f, pl(r).vPos.z});
    t.giveUp = true;
    a.exec();
    EXPECT_TRUE(a.bGiveUp);
    // Once the mark is set it is kept by checkGiveUp, not by judgeGiveUp. Turning the first answer
    // off and the second on separates the two questions.
    t.giveUp = false;
    t.stillGivenUp = true;
    ball0().fCursor_ = 5.0f;
    a.exec();
    const _sVector3d at = ball0().getLocusPosZLine(pl(r).vPos_old.z)->pos;
    EXPECT_EQ(at.x, a.vMove.x);
    EXPECT_FALSE(neutral(a.key));
    // The limit itself already stops the player: at exactly 30 the key is neutral although the
    // ball is still marked as given up.
    ball0().fCursor_ = 30.0f;
    a.exec();
    EXPECT_TRUE(neutral(a.key));
    EXPECT_EQ(0, a.slExecCount);
    t.stillGivenUp = false;
    a.exec();
    EXPECT_FALSE(a.bGiveUp);
}

// ---- mode walks ----

TEST_F(AiTest, ServeTossesWhenTheTimerRunsOutAndHitsAtThePower) {
    // The arrays hold buttons a, b and c for the toss and for the hit. Kind 1 changes from a to b
    // between them, and kind 3 tosses with c but presses none of the three at the hit.
    const struct {
        long kind;
        uint8_t toss[3];
        uint8_t hit[3];
    } kinds[] = {
        {0, {1, 0, 0}, {1, 0, 0}},
        {1, {1, 0, 0}, {0, 1, 0}},
        {2, {0, 1, 0}, {0, 1, 0}},
        {3, {0, 0, 1}, {0, 0, 0}},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        setUpMatch(2);
        const long s = server();
        player_ai& a = ai(s);
        ScriptedTactics& t = tac(s);
        t.tossTimer = 3;
        t.serveKind = k.kind;
        t.servePower = 0.6f;
        // The scripted answers must be set before the mode is entered, because entering Serve is
        // what asks for the toss time.
        a.changeMode(player_ai::kMODE_SERVE);
        EXPECT_EQ(3, a.modeTimer);
        pl(s).cServe_seq = 2;
        // A timer of 3 gives two neutral frames, and the toss is pressed in the frame where it
        // reaches 0.
        for (int f = 0; f < 2; ++f) {
            a.exec();
            EXPECT_TRUE(neutral(a.key)) << f;
        }
        a.exec();
        EXPECT_TRUE(t.called("desideServeAim"));
        EXPECT_EQ(k.toss[0], a.key.cButton_a);
        EXPECT_EQ(k.toss[1], a.key.cButton_b);
        EXPECT_EQ(k.toss[2], a.key.cButton_c);
        // Kind 3 also holds the direction away from the net, toward the player's own baseline. It
        // is kept in sequence 3 as well, when no button is pressed.
        const _sVector3d back{0.0f, 0.0f, signOf(pl(s).vPos_old.z)};
        EXPECT_EQ(k.kind == 3 ? back : _sVector3d{}, a.key.vDir);
        pl(s).cServe_seq = 3;
        a.exec();
        EXPECT_EQ(k.kind == 3 ? back : _sVector3d{}, a.key.vDir);
        pl(s).cServe_seq = 4;
        // The gauge adds power x 0.05882 a frame: 0.56 + 0.0329 stays short
        // of the brain's 0.6, 0.57 + 0.0335 reaches it.
        pl(s).fServe_power = 0.56f;
        a.exec();
        EXPECT_EQ(0, a.key.cButton_a + a.key.cButton_b + a.key.cButton_c);
        pl(s).fServe_power = 0.57f;
        a.exec();
        EXPECT_EQ(k.hit[0], a.key.cButton_a);
        EXPECT_EQ(k.hit[1], a.key.cButton_b);
        EXPECT_EQ(k.hit[2], a.key.cButton_c);
    }
}

TEST_F(AiTest, AServedBallLeadsToDefenceInTheSameFrame) {
    setUpMatch(2);
    const long s = server();
    player_ai& a = ai(s);
    ScriptedTactics& t = tac(s);
    // With the server as last hitter the ball belongs to the other side, so the brain goes to
    // Defence instead of Chase.
    ball0().ucHitter_ = static_cast<uint8_t>(s);
    pl(s).cServe_seq = 5;
    a.exec();
    EXPECT_EQ(player_ai::kMODE_DEFENCE, a.mode);
    // The order shows the whole change within one exec: the doubles decision of the frame, the
    // freeze on leaving Serve, then the entry and the first step of Defence.
    EXPECT_EQ(
        "desideDoublesTactics desideSwingFreeze(0.5) updateCharaData desideBaseTactics checkBaseTactics "
        "execDefenceMove",
        t.joined());
}

TEST_F(AiTest, ServeWaitFollowsThePartnersServe) {
    setUpMatch(4);
    const long s = server();
    player_ai& a = ai((s + 2) % 4);
    ScriptedTactics& t = tac((s + 2) % 4);
    ball0().ucHitter_ = static_cast<uint8_t>(s);
    a.exec();
    EXPECT_EQ(player_ai::kMODE_SERVE_WAIT, a.mode);
    pl(s).cServe_seq = 5;
    a.exec();
    EXPECT_EQ(player_ai::kMODE_DEFENCE, a.mode);
    // The rate depends on the mode that is left: 0.3 here, 0.5 after the player's own serve, 0.7
    // after ChaseWait and 1.0 after a swing.
    EXPECT_TRUE(t.called("desideSwingFreeze(0.3)"));
}

TEST_F(AiTest, ReceiveWaitsPlacesAndDecidesByTheServersState) {
    setUpMatch(2);
    const long s = server(), r = receiver();
    player_ai& a = ai(r);
    ScriptedTactics& t = tac(r);
    pl(s).cServe_seq = 1;
    a.exec();
    EXPECT_EQ("desideDoublesTactics", t.joined());
    EXPECT_TRUE(neutral(a.key));

    // Ready to toss: the receiving place with 0.75, at the own depth.
    pl(s).cServe_seq = 2;
    place(s, {10.0f, 0.0f, pl(s).vPos.z});
    place(r, {0.0f, 0.0f, pl(r).vPos.z});
    a.exec();
    // During the point the place is worked out from where both players stand now, and with rate
    // 0.75 instead of the 0.8 used before the point. The far aim point moves nearer the net, from
    // 51.2 to 48.
    EXPECT_NEAR(receiverX(pl(s).vPos, pl(r).vPos, 0.75f), a.vMove.x, 1e-3f);
    EXPECT_EQ(pl(r).vPos.z, a.vMove.z);
    EXPECT_FALSE(neutral(a.key));

    // Power phase: at the hit frame given by parameter 16, before it, after.
    pl(s).cServe_seq = 4;
    a.afChara[16] = 12.0f;
    // With parameter 16 at 12, exactly 12 frames left asks for the decision, 11.9 only checks it,
    // and 13 asks for nothing beyond the call made each frame.
    const struct {
        float left;
        const char* call;
    } frames[] = {{12.0f, "desideReceiveMove"}, {11.9f, "checkReceiveMove"}, {13.0f, nullptr}};
    for (const auto& f : frames) {
        t.calls.clear();
        // The serve motion stands f.left frames before its impact frame.
        pl(s).slAnimTop = 0;
        // The impact frame is entry 9 of the serve data, so subtracting the frames left puts the
        // motion at the wanted distance. The top index is set to 0 first, so that this buffer is
        // the current one.
        pl(s).animBuffer[0].fFrame = static_cast<float>(pl(s).serveData()[9]) - f.left;
        a.exec();
        EXPECT_EQ(f.call == nullptr ? std::string("desideDoublesTactics") : std::string("desideDoublesTactics ") + f.call,
                  t.joined());
    }

    // Served: waits while the ball waits for the serve, then chases.
    pl(s).cServe_seq = 5;
    ball0().ulState_ |= player_ai::kBALL_WAIT_SERVE;
    a.exec();
    EXPECT_EQ(player_ai::kMODE_RECEIVE, a.mode);
    ball0().ulState_ &= ~player_ai::kBALL_WAIT_SERVE;
    t.calls.clear();
    a.exec();
    EXPECT_EQ(player_ai::kMODE_CHASE, a.mode);
    // Finding the text at position 0 tests only how the list begins, which leaves open what Chase
    // asks after its position is decided.
    EXPECT_EQ(0u, t.joined().find("desideDoublesTactics desideChaseDelay desideSwingWait desideChasePos"));
}

TEST_F(AiTest, ReceiveWaitTurnsToChaseWaitOnceServed) {
    setUpMatch(4);
    const long s = server();
    player_ai& a = ai((receiver() + 2) % 4);
    // The ball has to be coming to this side before the serve is reported, otherwise the waiting
    // mode would lead on to Defence.
    ballToward((receiver() + 2) % 4);
    a.exec();
    EXPECT_EQ(player_ai::kMODE_RECEIVE_WAIT, a.mode);
    pl(s).cServe_seq = 5;
    a.exec();
    EXPECT_EQ(player_ai::kMODE_CHASE_WAIT, a.mode);
}

TEST_F(AiTest, DefenceChasesOnAReservationElseWaits) {
    // 5 is the value of kMODE_CHASE and -1 means that the tactics reserved nothing.
    for (const long reserved : {-1L, 5L}) {
        SCOPED_TRACE(reserved);
        setUpMatch(2);
        const long r = receiver();
        player_ai& a = ai(r);
        ScriptedTactics& t = tac(r);
        ballToward(r, false);
        a.changeMode(player_ai::kMODE_DEFENCE);
        // Entering a mode also runs its first step, so all four calls appear without an exec and
        // without the per-frame doubles decision.
        EXPECT_EQ("updateCharaData desideBaseTactics checkBaseTactics execDefenceMove", t.joined());
        // Frozen after its shot: the defence waits.
        a.swingFreeze = 2;
        t.calls.clear();
        a.exec();
        EXPECT_EQ("desideDoublesTactics", t.joined());
        t.reserveOnPerson = reserved;
        ballToward(r);
        t.calls.clear();
        a.exec();
        EXPECT_EQ(reserved == 5 ? player_ai::kMODE_CHASE : player_ai::kMODE_CHASE_WAIT, a.mode);
        EXPECT_EQ(0u, t.joined().find("desideDoublesTactics desideChaseDelay desideSwingWait desideChasePerson"));
    }
}

TEST_F(AiTest, ChaseDelaysThenAimsAndSwings) {
    setUpMatch(2);
    const long r = receiver();
    player_ai& a = ai(r);
    ScriptedTactics& t = tac(r);
    ballToward(r);
    t.chaseDelay = 2;
    t.reserveOnPerson = 5;
    // Defence is only passed through: the ball is already coming and the tactics reserves Chase on
    // entry, so one call ends in Chase.
    a.changeMode(player_ai::kMODE_DEFENCE);
    EXPECT_EQ(player_ai::kMODE_CHASE, a.mode);
    // The delay holds the chase position back one frame.
    EXPECT_FALSE(t.called("desideChasePos"));
    // The delay of 2 is counted down once within the entering call. The next exec brings it to 0
    // and decides the position in that same frame.
    EXPECT_EQ(1, a.chaseDelay);
    EXPECT_FALSE(t.called("checkChasePos"));
    t.calls.clear();
    a.exec();
    EXPECT_EQ(0, a.chaseDelay);
    EXPECT_EQ("desideDoublesTactics desideChasePos checkChasePos isStartSwing", t.joined());

    t.startSwing = true;
    t.aim.slSwing = 1;
    t.aim.vTarget = {12.0f, 5.0f, 80.0f};
    t.aim.slTargetKind = -1;
    t.calls.clear();
    const long counted = a.modeCounter;
    a.exec();
    EXPECT_EQ("desideDoublesTactics checkChasePos isStartSwing desideAim execStartSwing", t.joined());
    // The swing number of the aim picks the button: 1 presses b here, and 0 presses a in the
    // manager test at the end.
    EXPECT_EQ(1, a.key.cButton_b);
    EXPECT_EQ(12.0f, a.vTarget.x);
    // The aim gives the depth as a positive number; the brain turns it to the half opposite the
    // player, so 80 becomes -80 for a player at positive z.
    EXPECT_EQ(-signOf(pl(r).vPos_old.z) * 80.0f, a.vTarget.z);
    EXPECT_EQ(-1, a.slTargetKind);
    EXPECT_EQ(counted + 1, a.modeCounter);

    // Contact expected: Swing, and while swinging the target is steered.
    pl(r).ulFlag |= player_ai::kPL_CONTACT | player_ai::kPL_SWINGING;
    t.calls.clear();
    a.exec();
    EXPECT_EQ(player_ai::kMODE_SWING, a.mode);
    EXPECT_EQ("desideDoublesTactics checkAim", t.joined());
    // The swing over: back to Chase, which waits while the contact flag holds.
    pl(r).ulFlag &= ~(player_ai::kPL_CONTACT | player_ai::kPL_SWINGING);
    a.exec();
    EXPECT_EQ(player_ai::kMODE_CHASE, a.mode);
    // The ball gone to the other side: Defence.
    ballToward(r, false);
    a.changeMode(player_ai::kMODE_SWING);
    EXPECT_EQ(player_ai::kMODE_DEFENCE, a.mode);
    EXPECT_TRUE(t.called("desideSwingFreeze(1.0)"));
}

TEST_F(AiTest, AContactWithoutASwingEndsTheFramesChangesInsteadOfLooping) {
    setUpMatch(2);
    const long r = receiver();
    player_ai& a = ai(r);
    ballToward(r);
    // Contact sends Chase to Swing, and a Swing with no swing under way sends it back. The changes
    // within a frame must be bounded, so the test accepts either mode as the last one.
    pl(r).ulFlag |= player_ai::kPL_CONTACT;
    a.changeMode(player_ai::kMODE_CHASE);
    EXPECT_TRUE(a.mode == player_ai::kMODE_CHASE || a.mode == player_ai::kMODE_SWING);
    a.exec();
    EXPECT_EQ(1, a.slExecCount);
}

TEST_F(AiTest, ChaseWaitHandsTheBallToThePartnerAndChasesOnItsReservation) {
    setUpMatch(4);
    const long r = receiver(), p = (r + 2) % 4;
    player_ai& a = ai(r);
    ScriptedTactics& t = tac(r);
    ballToward(r);
    a.changeMode(player_ai::kMODE_CHASE_WAIT);
    ai(p).changeMode(player_ai::kMODE_CHASE);
    t.changeChase = true;
    a.exec();
    EXPECT_EQ(player_ai::kMODE_CHASE_WAIT, a.mode);
    // The reservations are read from the fields because getReserveMode would clear them. This exec
    // only writes both; each brain changes mode in its own next exec, so the two swap roles.
    EXPECT_EQ(player_ai::kMODE_CHASE, a.slReserveMode);
    EXPECT_EQ(player_ai::kMODE_CHASE_WAIT, ai(p).slReserveMode);
    t.changeChase = false;
    a.exec();
    EXPECT_EQ(player_ai::kMODE_CHASE, a.mode);
    // The partner's reservation takes it out of the chase.
    ai(p).exec();
    EXPECT_EQ(player_ai::kMODE_CHASE_WAIT, ai(p).mode);

    // Waiting otherwise: counters and the wait move.
    a.changeMode(player_ai::kMODE_CHASE_WAIT);
    a.chaseDelay = 3;
    t.calls.clear();
    a.exec();
    EXPECT_EQ(2, a.chaseDelay);
    // One count comes from the step run on entering the mode and one from this exec.
    EXPECT_EQ(2, a.modeCounter);
    EXPECT_EQ("desideDoublesTactics isChangeChase execChaseWait", t.joined());
    // The ball leaves the side: Defence.
    ballToward(r, false);
    a.exec();
    EXPECT_EQ(player_ai::kMODE_DEFENCE, a.mode);
    EXPECT_TRUE(t.called("desideSwingFreeze(0.7)"));
}

TEST_F(AiTest, ReservationsAndTimers) {
    setUpMatch(2);
    player_ai& a = ai(0);
    a.mode = player_ai::kMODE_CHASE_WAIT;
    a.slReserveMode = -1;
    a.reserveMode(player_ai::kMODE_CHASE_WAIT);
    // Reserving the mode the brain is already in is ignored, so it can't be made to enter it
    // again.
    EXPECT_EQ(-1, a.getReserveMode());
    a.reserveMode(player_ai::kMODE_CHASE);
    EXPECT_EQ(player_ai::kMODE_CHASE, a.getReserveMode());
    // Reading a reservation uses it up: the second call finds -1.
    EXPECT_EQ(-1, a.getReserveMode());

    // The scaled count is cut toward zero: 3 x 1.5 = 4.5 gives 4, -4.5 gives -4 and not -5, and 3
    // x 0.5 = 1.5 gives 1.
    const struct {
        float scale;
        long n, expected;
    } cases[] = {{1.0f, 30, 30}, {1.5f, 3, 4}, {1.5f, -3, -4}, {0.5f, 3, 1}};
    for (const auto& c : cases) {
        g_pTennis->fSpeedScale_ = c.scale;
        a.setModeTimer(c.n);
        a.setModeCounter(c.n);
        EXPECT_EQ(c.expected, a.modeTimer) << c.scale << " " << c.n;
        EXPECT_EQ(c.expected, a.modeCounter) << c.scale << " " << c.n;
    }
    // The speed scale belongs to the shared game object, so it is put back to 1 before the test
    // ends.
    g_pTennis->fSpeedScale_ = 1.0f;
}

TEST_F(AiTest, IsIndIsTheDefaultQuietNaNOnly) {
    float ind, other;
    // The two patterns are both quiet NaNs and differ only in the sign bit. They are copied as
    // bytes because a NaN equals nothing in a float comparison, itself included.
    const uint32_t a = 0xFFC00000u, b = 0x7FC00000u;
    std::memcpy(&ind, &a, 4);
    std::memcpy(&other, &b, 4);
    EXPECT_TRUE(isInd(ind));
    EXPECT_FALSE(isInd(other));
    EXPECT_FALSE(isInd(0.0f));
}

// ---- the brain in the frame ----

// Every brain runs before the first player's key scan, and each computer
// player's key is the one its brain wrote.
TEST_F(AiTest, TheManagerRunsEveryBrainFirstAndThePlayersTakeTheirKeys) {
    setUpMatch(4);
    const long r = receiver();
    ballToward(r);
    ai(r).changeMode(player_ai::kMODE_CHASE);
    tac(r).startSwing = true;
    tac(r).aim.slSwing = 0;
    tac(r).moveOnChasePos = true;
    tac(r).chasePos = {-40.0f, 0.0f, 100.0f};
    // Chase is entered again now that the script holds a position and a swing, so that the
    // decisions asked on entry use them.
    ai(r).changeMode(player_ai::kMODE_CHASE);
    long before[4];
    for (long s = 0; s < 4; ++s) before[s] = pl(s).slFrame;
    pm().exec();
    for (long s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        ASSERT_EQ(4u, tac(s).framesSeen.size());
        // Each brain saw the old frame count of all four players, including those with lower
        // slots, so no player had advanced before the last brain ran.
        for (long o = 0; o < 4; ++o) EXPECT_EQ(before[o], tac(s).framesSeen[o]);
        EXPECT_EQ(ai(s).key.vDir, pl(s).key.vDir);
        EXPECT_EQ(ai(s).key.cButton_a, pl(s).key.cButton_a);
        EXPECT_EQ(ai(s).key.cButton_b, pl(s).key.cButton_b);
        EXPECT_EQ(ai(s).key.cButton_c, pl(s).key.cButton_c);
    }
    EXPECT_EQ(1, pl(r).key.cButton_a);
    // Equal keys alone would also hold if all were neutral; the pressed button and the direction
    // show that a real command got through.
    EXPECT_FALSE(pl(r).key.vDir == _sVector3d{});
}

}  // namespace
