// The person's partner (id 14), the challenge opponents (ids 11 to 13) and
// the learning tactics (id 15) on their edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "game/ai/AiScore.h"
#include "game/ai/AiTactChallenge.h"
#include "game/ai/AiTactLearn.h"
#include "game/ai/AiTactPartner.h"
#include "game/ai/AiTactics.h"
#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "tests/game/ai/AiFixture.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::AiTest;

// Runs the side tactics through single decision calls and checks what they leave behind. A test
// attaches tactics by id to the slots, places the players, sets up a ball flight or state bits by
// hand, calls one method of the tactics and then reads the brain's move goal, target or score, or
// the tactics' own fields. Random choices are repeated and collected in sets, so a value outside
// the choices fails as well as one that never comes up. Two tests swap in subclasses with a
// scripted isSwingable to see which swing kinds the start rule asks for.
constexpr float kNEAR = 1e-3f;

class SideTactics : public AiTest {
protected:
    // Computer players with tactics id in every slot.
    void with(long id, long players = 2, long param = 1) {
        setUpMatch(players);
        for (long s = 0; s < players; ++s) {
            player_ai& a = ai(s);
            // Flat parameters and a fixed seed for each slot keep the draws repeatable, while
            // different seeds give the slots different sequences.
            for (float& p : a.afChara) p = 1.0f;
            a.random.init_genrand(500 + static_cast<uint32_t>(s));
            ai_tactics::attach(&a, a.pTactics, id, param);
        }
        // Takes the ball out of the serve state, because the tactics treat a served ball
        // differently. Tests about serves set bit 0x20 again after calling with().
        ball0().ulState_ &= ~(player_ai::kBALL_WAIT_SERVE | 0x20u);
    }
    // Looks the pointer up on each call, so it also finds tactics that a test has swapped in after
    // with().
    ai_tactics& t(long s) { return *ai(s).pTactics; }
};

// ---- the partner ----

TEST_F(SideTactics, ThePartnerSwitchesHalvesAsSoonAsThePersonEntersItsHalf) {
    with(14, 4);
    pl(0).slPlayer = 0;  // the person beside slot 2
    // Repeated because with() attached the tactics before slot 0 was marked as the person.
    t(2).setAI(&ai(2));
    place(2, {20.0f, 0.0f, 60.0f});
    place(0, {-30.0f, 0.0f, 110.0f});
    t(2).initPerPoint();
    EXPECT_EQ(1, t(2).slSideX);
    EXPECT_EQ(3, t(2).slBaseTactics);
    // Set by hand so that a switch shows as a mirrored x with the depth untouched: 27.425 turns
    // into -27.425 and z stays 59.425.
    ai(2).vMove = {27.425f, 0.0f, 59.425f};
    // The person stays on the other half, however far it walks.
    for (float x : {-1.0f, -40.0f, -0.01f}) {
        place(0, {x, 0.0f, 110.0f});
        t(2).checkBaseTactics();
        EXPECT_EQ(1, t(2).slSideX) << x;
    }
    // One step over the centre line: at once.
    place(0, {0.5f, 0.0f, 110.0f});
    t(2).checkBaseTactics();
    EXPECT_EQ(-1, t(2).slSideX);
    EXPECT_FLOAT_EQ(-27.425f, ai(2).vMove.x);
    EXPECT_FLOAT_EQ(59.425f, ai(2).vMove.z);
}

// A switch needs the person on the partner's half and farther from the centre line. A person at 30
// against the partner's 20 causes one; 10 is too near the centre, and -30 is farther out but on
// the other half.
TEST_F(SideTactics, AtTheOpponentsShotThePartnerSwitchesOnlyForAPersonFartherOut) {
    with(14, 4);
    pl(0).slPlayer = 0;
    t(2).setAI(&ai(2));
    const struct {
        float person, own;
        int32_t side;
    } cases[] = {{30.0f, 20.0f, -1}, {10.0f, 20.0f, 1}, {-30.0f, 20.0f, 1}};
    for (const auto& c : cases) {
        place(2, {c.own, 0.0f, 60.0f});
        place(0, {c.person, 0.0f, 110.0f});
        // Put back for each case, since the first case leaves the partner on side -1.
        t(2).slSideX = 1;
        t(2).slBaseTactics = 3;
        t(2).desideBaseTactics();
        EXPECT_EQ(c.side, t(2).slSideX) << c.person;
        EXPECT_FLOAT_EQ(c.side * 27.425f, ai(2).vMove.x);
        EXPECT_NEAR(0.5f * 118.85f, ai(2).vMove.z, kNEAR);
    }
}

TEST_F(SideTactics, ThePartnersServesAimAtTheTwoTargetsWithTheirPowers) {
    with(14, 4);
    place(2, {20.0f, 0.0f, 118.85f});
    EXPECT_NEAR(0.2f, t(2).fStrength_eff, 1e-6f);
    std::set<long> xs;
    for (int i = 0; i < 200; ++i) {
        t(2).desideServeAim();
        EXPECT_EQ(1, ai(2).slServeKind);
        EXPECT_NEAR(-48.64f, ai(2).vTarget.z, kNEAR);
        const float x = ai(2).vTarget.x;
        // The server stands at positive x, so both targets lie across the centre line at negative
        // x: 0.5 and 0.21 of 41.15.
        EXPECT_TRUE(std::fabs(x + 20.575f) < kNEAR || std::fabs(x + 8.6415f) < kNEAR) << x;
        // Rounding to whole thousandths turns nearly equal floats into one key, so the set's size
        // counts distinct targets.
        xs.insert(std::lround(x * 1000.0f));
        EXPECT_GE(ai(2).fServePower, 0.5f);
        EXPECT_LE(ai(2).fServePower, 0.6f);
    }
    EXPECT_EQ(2u, xs.size());
}

TEST_F(SideTactics, ThePartnerProposesOneDeepTargetWithButtonA) {
    with(14, 4);
    place(2, {20.0f, 0.0f, 100.0f});
    ball0().calcLocus({0.0f, 20.0f, -100.0f}, {300.0f, 200.0f, 1500.0f}, false);
    std::set<long> depths;
    for (int i = 0; i < 60; ++i) {
        // An earlier proposal would otherwise stay as the best score and could hide the new one.
        ai(2).clearScore();
        t(2).desideAim();
        EXPECT_EQ(0, ai(2).score.slSwing);
        EXPECT_EQ(-1, ai(2).score.slTargetKind);
        const float z = std::fabs(ai(2).score.vTarget.z);
        // The two depths are 0.8 and 1.0 of 118.85; rounded to whole units they become the keys 95
        // and 119.
        EXPECT_TRUE(std::fabs(z - 95.08f) < kNEAR || std::fabs(z - 118.85f) < kNEAR) << z;
        depths.insert(std::lround(z));
    }
    EXPECT_EQ(2u, depths.size());
}

// ---- the challenge opponents ----

TEST_F(SideTactics, TheRandomAimIsNeverCentralNorMiddling) {
    for (long id : {11L, 12L}) {
        with(id);
        for (long k : {0L, 1L}) t(0).pSearchBuff[k].slSwing = 2;
        bool deep = false, shortBall = false;
        for (int i = 0; i < 400; ++i) {
            ai(0).clearScore();
            t(0).desideAim();
            const _sVector3d v = ai(0).score.vTarget;
            const float depth = std::fabs(v.z) / 118.85f;
            // The width runs from 0.8 to 0.9 of 41.15 on either side. The depth must be at most
            // 0.4 or at least 0.8 of 118.85, and the flags after the loop prove that both bands
            // are drawn.
            EXPECT_GE(std::fabs(v.x), 32.92f - kNEAR);
            EXPECT_LE(std::fabs(v.x), 37.035f + kNEAR);
            EXPECT_TRUE(depth <= 0.4f + 1e-4f || depth >= 0.8f - 1e-4f) << depth;
            (depth >= 0.8f - 1e-4f ? deep : shortBall) = true;
        }
        EXPECT_TRUE(deep);
        EXPECT_TRUE(shortBall);
    }
}

TEST_F(SideTactics, TheWeakOpponentWaitsAtItsRandomPlaces) {
    with(12);
    place(0, {10.0f, 0.0f, 110.0f});
    t(0).slBaseTactics = 1;
    std::set<long> xs;
    for (int i = 0; i < 200; ++i) {
        t(0).desideBaseTactics();
        const float x = ai(0).vMove.x;
        xs.insert(std::lround(x * 100.0f));
        // The depth is a share of 1.1 * 118.85 = 130.735, so shares of 0.8 to 1.1 put the waiting
        // place between about 104.6 and 143.8 from the net.
        const float d = std::fabs(ai(0).vMove.z) / (1.1f * 118.85f);
        EXPECT_GE(d, 0.8f - 1e-4f);
        EXPECT_LE(d, 1.1f + 1e-4f);
    }
    // Hundredths of a unit: 0.4, 0, -0.4 and -0.8 times 41.15, that is 16.46, 0, -16.46 and
    // -32.92.
    EXPECT_EQ((std::set<long>{1646, 0, -1646, -3292}), xs);
}

class GameOpponent : public SideTactics {
protected:
    void SetUp() override {
        SideTactics::SetUp();
        with(13);
        place(0, {0.0f, 0.0f, 110.0f});
        place(1, {10.0f, 0.0f, -110.0f});
        ball0().calcLocus({0.0f, 20.0f, 100.0f}, {0.0f, 200.0f, -1500.0f}, false);
        // The start rules give up before a flight time of 3.0, so this is the earliest cursor at
        // which they look at swings.
        ball0().fCursor_ = 3.0f;
    }
    // Puts slot 1 in the middle of a swing with the given frames left to impact. The contact flag
    // stays set afterwards, so a second call in the same test just moves the swing on.
    void adversarySwing(long frames) {
        pl(1).ulFlag |= player_ai::kPL_CONTACT;
        pl(1).swingSearch.slImpactFrames = static_cast<int32_t>(frames);
        pl(1).swingSearch.vBall = {10.0f, 20.0f, -105.0f};
    }
};

TEST_F(GameOpponent, TheLateSideGuessFiresOnlyAtTwentyFiveFramesAfterAnEarlyLook) {
    const struct {
        long first, later;
        bool guess;
    } cases[] = {{50, 25, true}, {50, 26, false}, {50, 24, false}, {45, 25, false}, {46, 25, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first * 100 + c.later);
        // A new base decision makes the next check take its first look again, so one case's noted
        // frames don't carry over into the next.
        t(0).desideBaseTactics();
        adversarySwing(c.first);
        t(0).checkBaseTactics();
        EXPECT_TRUE(t(0).bAdvShotNoted);
        EXPECT_FLOAT_EQ(static_cast<float>(c.first), t(0).fAdvImpactFrames);
        // The two side points of the adversary's reach, apart.
        t(0).avAdvSnipe[1].x = 30.0f;
        t(0).avAdvSnipe[4].x = -30.0f;
        // Far from both possible guesses, 0.7 * 30 = 21 and -21, so a move made by the guess can't
        // be mistaken for the old place.
        ai(0).vMove.x = 5.0f;
        const _sVector3d before = ai(0).vMove;
        adversarySwing(c.later);
        t(0).checkBaseTactics();
        const float a = 0.7f * t(0).avAdvSnipe[1].x, b = 0.7f * t(0).avAdvSnipe[4].x;
        if (c.guess)
            EXPECT_TRUE(std::fabs(ai(0).vMove.x - a) < kNEAR || std::fabs(ai(0).vMove.x - b) < kNEAR);
        else
            EXPECT_FLOAT_EQ(before.x, ai(0).vMove.x);
    }
}

TEST_F(GameOpponent, WithoutTheAdversarysSwingAnimationNoRecordIsNoted) {
    t(0).desideBaseTactics();
    const float z = ai(0).vMove.z;
    adversarySwing(40);
    // Any non-null address will do: the check has to overwrite it with null, and nothing may read
    // through it.
    t(0).pAdvSwingData = reinterpret_cast<const tnsSwingData*>(&t(0));
    t(0).checkBaseTactics();
    EXPECT_EQ(nullptr, t(0).pAdvSwingData);
    EXPECT_TRUE(t(0).bAdvShotNoted);
    // The short-ball step needs the record: the depth stays.
    EXPECT_FLOAT_EQ(z, ai(0).vMove.z);
}

// ch_game's start rule with scripted swing answers.
class ScriptedGame : public ai_tact_ch_game {
public:
    bool isSwingable(long k) override {
        asked.push_back(k);
        // The mask keeps the index within the two scripted answers.
        return answer[k & 1];
    }
    bool answer[2] = {false, false};
    std::vector<long> asked;
};

// Neighbouring cases pin the frame limits. With codes 3 and 0, frames1 of 29 starts and 30
// doesn't; with codes 4 and 3, frames0 of 59 starts and 60 doesn't. Codes 4 and 4 don't start even
// at 10 frames, whereas two swingable kinds start even at 99.
TEST_F(GameOpponent, TheStartRuleWithOneSwingableKind) {
    const struct {
        bool a, b;
        long code0, code1, frames0, frames1;
        bool start;
    } cases[] = {
        {true, true, 0, 0, 99, 99, true},   {false, false, 4, 4, 0, 0, false},
        {true, false, 3, 0, 99, 29, true},  {true, false, 3, 0, 99, 30, false},
        {false, true, 1, 0, 0, 29, true},   {true, false, 4, 3, 59, 99, true},
        {true, false, 4, 3, 60, 99, false}, {true, false, 4, 4, 10, 99, false},
        {true, false, 5, 0, 29, 99, true},  {false, true, 5, 0, 30, 0, false},
    };
    auto* g = new ScriptedGame();
    g->setAI(&ai(0));
    // Detaching has to come before the assignment below, which overwrites the pointer to the old
    // tactics.
    ai_tactics::detach(ai(0).pTactics);
    ai(0).pTactics = g;
    for (const auto& c : cases) {
        g->answer[0] = c.a;
        g->answer[1] = c.b;
        g->pSearchNum[0] = static_cast<int32_t>(c.code0);
        g->pSearchNum[1] = static_cast<int32_t>(c.code1);
        g->pSearchBuff[0].slImpactFrames = static_cast<int32_t>(c.frames0);
        g->pSearchBuff[1].slImpactFrames = static_cast<int32_t>(c.frames1);
        g->asked.clear();
        EXPECT_EQ(c.start, g->isStartSwing()) << c.code0 << " " << c.frames0 << " " << c.frames1;
        // Both kinds are asked in this order whatever the first one answers, so the rule must not
        // stop early.
        EXPECT_EQ((std::vector<long>{0, 1}), g->asked);
    }
}

// The first case meets all the conditions and each later one breaks a single condition: the
// adversary too far from the net, the target too short, or a frame too early.
TEST_F(GameOpponent, TheLobSwitchThreeFramesBeforeImpactAgainstANetPlayer) {
    const struct {
        float advZ, targetZ;
        long frames;
        bool lob;
    } cases[] = {{-40.0f, 100.0f, 3, true},
                 {-44.8f, 100.0f, 3, false},
                 {-40.0f, 90.0f, 3, false},
                 {-40.0f, 100.0f, 4, false}};
    for (const auto& c : cases) {
        place(1, {10.0f, 0.0f, c.advZ});
        pl(0).ulFlag |= player_ai::kPL_CONTACT;
        pl(0).swingSearch.slImpactFrames = static_cast<int32_t>(c.frames);
        pl(0).swingSearch.vBall = {0.0f, 20.0f, 100.0f};
        ai(0).setTarget({5.0f, 0.0f, c.targetZ}, -1);
        // Cleared because a lob pressed in an earlier case would otherwise count for this one.
        ai(0).key.cButton_c = 0;
        t(0).checkAim();
        EXPECT_EQ(c.lob, ai(0).key.cButton_c != 0) << c.advZ << " " << c.targetZ;
    }
}

TEST_F(GameOpponent, AnAdversaryWithoutASwingGivesNoRankPenalty) {
    // Static, so the record's pointer stays valid while the fixture is torn down.
    static tnsSwingData mine{};
    tnsSwingSearch& R = t(0).pSearchBuff[0];
    R.slSwing = 1;
    R.slImpactFrames = 20;
    R.pSwingData = &mine;
    R.vBall = {0.0f, 20.0f, 100.0f};
    ball0().ulState_ |= 0x20u;
    pl(1).swingSearch.slSwing = -1;
    AIScore s{};
    s.slSwing = 0;
    s.vTarget = {0.0f, 0.0f, -110.0f};
    t(0).calcBaseScore(s);
    EXPECT_FLOAT_EQ(0.0f, s.afTerm[6]);
    EXPECT_TRUE(std::isfinite(s.afTerm[0]));
}

// ---- the learning tactics ----

TEST_F(SideTactics, TheLearnersBaseLevelsCycleBySlot) {
    with(15);
    // Slot 0 steps every 6000 frames and slot 1 every 30000, both modulo 5, so the 25 pairs repeat
    // after 150000. At 156000 slot 0 has 26 % 5 = 1 and slot 1 has 5 % 5 = 0.
    const struct {
        long frames, slot0, slot1;
    } cases[] = {{0, 0, 0},          {5999, 0, 0},       {6000, 1, 0},       {24000, 4, 0},
                 {30000, 0, 1},      {36000, 1, 1},      {144000, 4, 4},     {149999, 4, 4},
                 {150000, 0, 0},     {156000, 1, 0},     {180000, 0, 1}};
    for (const auto& c : cases) {
        for (long s : {0L, 1L}) {
            ai(s).slExecCount = static_cast<int32_t>(c.frames);
            t(s).desideBaseTactics();
        }
        EXPECT_EQ(c.slot0, t(0).slBaseTactics) << c.frames;
        EXPECT_EQ(c.slot1, t(1).slBaseTactics) << c.frames;
    }
    std::set<long> xs;
    for (int i = 0; i < 200; ++i) {
        t(0).desideBaseTactics();
        // The cast holds because with(15) attached the learning tactics. The expected places are
        // 0, 0.6 and 1.2 times 41.15 to either side.
        xs.insert(std::lround(static_cast<ai_tact_learn&>(t(0)).fBaseX * 100.0f));
    }
    EXPECT_EQ((std::set<long>{-4938, -2469, 0, 2469, 4938}), xs);
}

TEST_F(SideTactics, TheLearnerJudgesOutByTheFirstBounceAndNeverGivesUp) {
    with(15);
    place(0, {0.0f, 0.0f, 110.0f});
    ball& b = ball0();
    b.ucHitter_ = 1;
    b.calcLocus({0.0f, 20.0f, -100.0f}, {0.0f, 200.0f, 1500.0f}, false);
    const long bounce = b.slBound_frame_[0];
    // The cursor values below must still lie before the bounce, so that the call is a prediction.
    ASSERT_GT(bounce, 16);
    const float width = m().getCourtWidth();
    const struct {
        float x, z, cursor;
        bool out;
    } cases[] = {{0.0f, 100.0f, 16.0f, false},          {width + 0.5f, 100.0f, 16.0f, false},
                 {width + 0.51f, 100.0f, 16.0f, true},  {-(width + 0.51f), 100.0f, 16.0f, true},
                 {0.0f, 119.35f, 16.0f, false},         {0.0f, 119.4f, 16.0f, true},
                 {0.0f, 119.4f, 15.0f, false}};
    for (const auto& c : cases) {
        // Moves the stored bounce point itself, which tests the margins without a new flight. A
        // landing up to 0.5 outside still counts as in: 118.85 + 0.5 = 119.35 passes and 119.4 is
        // out, but not before frame 16.
        b.locus_[bounce].pos = {c.x, 0.0f, c.z};
        b.fCursor_ = c.cursor;
        EXPECT_EQ(c.out, t(0).judgeBallOut()) << c.x << " " << c.z << " " << c.cursor;
    }
    // Not offensive: never out.
    b.ucHitter_ = 0;
    b.locus_[bounce].pos = {0.0f, 0.0f, 200.0f};
    b.fCursor_ = 20.0f;
    EXPECT_FALSE(t(0).judgeBallOut());
    EXPECT_FALSE(t(0).judgeGiveUp());
    EXPECT_FALSE(t(0).checkGiveUp());
}

class ScriptedLearn : public ai_tact_learn {
public:
    using ai_tact_learn::ai_tact_learn;
    bool isSwingable(long k) override {
        asked.push_back(k);
        // Agreeing to everything leaves the list of asked kinds to show the choice made by
        // isStartSwing.
        return true;
    }
    std::vector<long> asked;
};

TEST_F(SideTactics, AFullPowerServeIsReturnedAskingTheSliceOnly) {
    with(15);
    auto* l = new ScriptedLearn(&ai(0));
    ai_tactics::detach(ai(0).pTactics);
    ai(0).pTactics = l;
    ball0().fCursor_ = 5.0f;
    const struct {
        bool serve;
        float power;
        std::vector<long> asked;
    } cases[] = {{true, 1.0f, {1}}, {true, 1.2f, {1}}, {true, 0.99f, {0, 1}}, {false, 1.0f, {0, 1}}};
    // On a serve, power 1.0 or more narrows the question to kind 1. At 0.99, or in a rally at full
    // power, both kinds are asked.
    for (const auto& c : cases) {
        if (c.serve)
            ball0().ulState_ |= 0x20u;
        else
            ball0().ulState_ &= ~0x20u;
        pl(1).fServe_power = c.power;
        l->asked.clear();
        EXPECT_TRUE(l->isStartSwing());
        EXPECT_EQ(c.asked, l->asked) << c.power;
    }
    ball0().fCursor_ = 2.9f;
    l->asked.clear();
    EXPECT_FALSE(l->isStartSwing());
    EXPECT_TRUE(l->asked.empty());
}

TEST_F(SideTactics, TheServeReturnChaseStopsShortOfTheServesLine) {
    with(15);
    place(0, {-20.0f, 0.0f, 110.0f});
    ball& b = ball0();
    b.ucHitter_ = 1;
    b.calcLocus({10.0f, 30.0f, -118.0f}, {-600.0f, 100.0f, 2400.0f}, false);
    b.ulState_ |= 0x20u;
    b.fCursor_ = 3.0f;
    t(0).desideChasePos();
    _sVector3d P = b.getLocusPosZLine(110.0f)->pos;
    const _sVector3d B = t(0).getBall2BoundPos();
    // The chase goes no deeper than the second bounce, so a crossing point beyond it is replaced
    // by that bounce.
    if (std::fabs(P.z) > std::fabs(B.z)) P = B;
    // Stops 1.5 to the player's side of the ball's line; the player stands at x = -20, so a
    // crossing at -15 would give -16.5.
    const float x = P.x >= -20.0f ? P.x - 1.5f : P.x + 1.5f;
    EXPECT_NEAR(x, ai(0).vMove.x, kNEAR);
    EXPECT_NEAR(std::fabs(P.z), std::fabs(ai(0).vMove.z), kNEAR);
}

}  // namespace
