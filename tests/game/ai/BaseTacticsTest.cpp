// The base tactics' decisions on their edge cases: base levels and depths,
// serve and receive, reaction delays and waits, the chase helpers, the
// defence presses, the run correction, the shot simulations' gates and the
// ball-out and give-up judgements.
#include <gtest/gtest.h>

#include <cmath>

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

// The base tactics with the two answers tests choose.
class Base : public ai_tactics {
public:
    bool isUseUnderServe() override { return underhand; }
    bool isSwingable(long k) override { return forceSwingable ? true : ai_tactics::isSwingable(k); }
    bool underhand = false;
    bool forceSwingable = false;
};

float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

class BaseTactics : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        setUpMatch(2);
        for (long s = 0; s < 2; ++s) {
            player_ai& a = ai(s);
            ai_tactics::detach(a.pTactics);
            auto* t = new Base();
            t->setAI(&a);
            a.pTactics = t;
            for (float& p : a.afChara) p = 1.0f;
            a.random.init_genrand(77 + s);
        }
    }
    Base& t(long slot = 0) { return static_cast<Base&>(*ai(slot).pTactics); }
    float* P(long slot = 0) { return ai(slot).afChara; }
    // A flight from the other half toward the slot (per-frame velocity).
    void flight(long slot, float x0, float vx, float vy, float vz) {
        ball& b = ball0();
        const float side = signOf(pl(slot).vPos.z);
        b.ulState_ &= ~(ball::kST_SERVE | player_ai::kBALL_WAIT_SERVE | 0x20u | 0x40u | 0x80u | 0x100u);
        b.ucHitter_ = static_cast<uint8_t>((slot + 1) & 1);
        b.calcLocus({x0, 20.0f, -side * 100.0f}, {vx * 60.0f, vy * 60.0f, side * vz * 60.0f}, false);
        b.fCursor_ = 3.0f;
    }
    // The generator's next word, from a copy, so the draws taken so far can
    // be compared with a mirror's.
    uint32_t peek(long slot = 0) {
        _sRandomObject copy = ai(slot).random;
        return copy.genrand_int32();
    }
};

TEST_F(BaseTactics, BaseLevelsAndDepths) {
    const struct {
        float z;
        bool net;
        long level;
    } levels[] = {{120, false, 1}, {200, false, 1}, {200, true, 0}, {20, true, 4}, {40, true, 4},
                  {40, false, 3},  {70, false, 2},  {100, false, 1}, {10, false, 3}, {-10, true, 4}};
    for (const auto& c : levels) EXPECT_EQ(c.level, t().getBaseTactics(c.z, c.net)) << c.z << " " << c.net;

    const _sVector3d at{0, 0, 50.0f};
    t().slBaseTactics = 0;
    EXPECT_FLOAT_EQ(166.39f, t().getBasePosZ(&at));
    t().slBaseTactics = 3;
    const _sVector3d behind{0, 0, -1.0f};
    EXPECT_FLOAT_EQ(-0.4f * 118.85f, t().getBasePosZ(&behind));
    // The construction value 5 reads the last level.
    t().slBaseTactics = 5;
    EXPECT_FLOAT_EQ(0.1f * 118.85f, t().getBasePosZ(&at));

    const struct {
        float z;
        long place;
    } places[] = {{64, 1}, {32, 2}, {31.9f, 3}, {84, 0}, {83.9f, 1}, {-120, 0}};
    for (const auto& c : places) EXPECT_EQ(c.place, t().convBaseZPos({0, 0, c.z})) << c.z;
    t().slFormationPosNext = 2;
    EXPECT_FLOAT_EQ(signOf(pl(0).vPos.z) * 51.2f, t().calcBaseZPos(false));
    t().slFormationPosNext = 7;
    EXPECT_EQ(signOf(pl(0).vPos.z), t().calcBaseZPos(false));
}

TEST_F(BaseTactics, WeightedChoice) {
    const float zeros[4] = {0, 0, 0, 0};
    const float one[4] = {0, 0, 3, 0};
    const uint32_t before = peek();
    EXPECT_EQ(0, t().getRandomRate(4, zeros));
    EXPECT_EQ(2, t().getRandomRate(4, one));
    float many[16] = {1};
    EXPECT_EQ(0, t().getRandomRate(16, many));
    EXPECT_EQ(before, peek());  // no draw in any of them
    const float w[3] = {1, 0, 3};
    long counts[3] = {};
    for (int i = 0; i < 400; ++i) ++counts[t().getRandomRate(3, w)];
    EXPECT_EQ(0, counts[1]);
    EXPECT_GT(counts[2], 2 * counts[0]);
}

TEST_F(BaseTactics, ServeAim) {
    const long server = m().getServer();
    player_ai& a = ai(server);
    Base& b = t(server);
    float* p = P(server);
    const float sx = -signOf(pl(server).vPos.x);
    const float far = -signOf(pl(server).vPos.z);
    p[1] = 0.0f;  // never comes in: no draw
    p[3] = 0.0f, p[4] = 1.0f, p[5] = 0.0f, p[6] = 0.0f;
    p[7] = 0.0f, p[8] = 1.0f, p[9] = 0.0f;
    // The course's x before the side (the centre, or the underhand
    // serve's x pulled toward the box's middle), the accuracy f and depth.
    const struct {
        float accuracy;
        bool underhand;
        long kindWeight;  // the one weighted kind
        float courseX, depth;
        long kind;
    } cases[] = {
        {1.0f, false, 4, 0.0f, 64.0f, 1},                             // the centre target itself
        {0.0f, false, 4, 0.0f, 64.0f, 1},                             // the middle of the box
        {1.0f, false, 5, 0.0f, 57.6f, 2},                             // kind 2 plays 10 % shorter
        {1.0f, true, 4, (0.0f - 20.575f) * 0.3f + 20.575f, 38.4f, 3},  // underhand
    };
    for (const auto& c : cases) {
        p[10] = c.accuracy;
        p[4] = c.kindWeight == 4 ? 1.0f : 0.0f;
        p[5] = c.kindWeight == 5 ? 1.0f : 0.0f;
        b.underhand = c.underhand;
        _sRandomObject mirror = a.random;
        b.desideServeAim();
        EXPECT_EQ(c.kind, a.slServeKind);
        // Only the two spreads (accuracy, power) are drawn.
        mirror.genrand_f32();
        mirror.genrand_f32();
        EXPECT_EQ(mirror.genrand_int32(), peek(server));
        const float f = c.accuracy > 0.0f ? 1.0f : 0.0f;
        EXPECT_NEAR(sx * ((c.courseX - 20.575f) * f + 20.575f), a.vTarget.x, 1e-4f);
        EXPECT_NEAR(far * c.depth, a.vTarget.z, 1e-4f);
        EXPECT_EQ(1.0f, a.fServePower);
    }
}

TEST_F(BaseTactics, TossTimeAndComingIn) {
    P()[0] = 20.0f;
    t().desideTossUpTime();
    EXPECT_GE(ai(0).modeTimer, 20);
    EXPECT_LE(ai(0).modeTimer, 22);
    P()[1] = 0.0f;
    EXPECT_FALSE(t().isChallengeSAV());
    P()[1] = 0.8f;
    EXPECT_TRUE(t().isChallengeSAV());
    P()[1] = 0.6f;
    EXPECT_FALSE(t().isChallengeSAV());
}

TEST_F(BaseTactics, AReceiverThatDoesNotReactKeepsItsPlace) {
    const long r = receiver();
    P(r)[15] = 0.0f;
    const _sVector3d at = pl(r).vPos;
    t(r).desideReceiveMove();
    EXPECT_EQ(at, ai(r).vMove);
    // A right read steps beside the serve's line.
    P(r)[15] = 1.0f;
    P(r)[18] = 1.0f;
    player& s = pl(server());
    s.vTarget = {at.x + 30.0f, 0.0f, at.z * 0.5f};
    s.fServe_power = 1.0f;
    t(r).desideReceiveMove();
    const float cx = s.vTarget.x + (s.vPos.x - s.vTarget.x) * (at.z - s.vTarget.z) / (s.vPos.z - s.vTarget.z);
    EXPECT_NEAR(cx + signOf(at.x - cx) * (std::fabs(cx - at.x) >= 10.0f ? 5.0f : 15.0f), ai(r).vMove.x, 1e-3f);
    EXPECT_EQ(at.z, ai(r).vMove.z);
}

TEST_F(BaseTactics, ChaseDelayFromTheBaseline) {
    const long slot = 0;
    place(slot, {0.0f, 0.0f, signOf(pl(slot).vPos.z) * 110.0f});
    ballToward(slot);
    ball0().ulState_ &= ~(0x20u | 0x40u | 0x80u | 0x100u);
    ai(slot).keyPrev.vDir = {};
    P(slot)[70] = 50.0f;
    for (float weakness : {0.0f, 1.0f}) {
        t(slot).fWeakness = weakness;
        ai(slot).chaseDelay = 0;
        ai(slot).afCharaAdd[70] = 0.0f;
        t(slot).desideChaseDelay();
        const float base = 50.0f * (1.0f + 0.5f * weakness);
        EXPECT_GE(ai(slot).chaseDelay, static_cast<int>(base));
        EXPECT_LE(ai(slot).chaseDelay, static_cast<int>(base * 1.1f));
        EXPECT_FLOAT_EQ(-0.05f, ai(slot).afCharaAdd[70]);
    }
}

TEST_F(BaseTactics, SwingFreezeOnlyFromTheThirdShot) {
    P()[60] = 10.0f;
    ballToward(0);
    ball0().slShot_num_ = 2;
    t().desideSwingFreeze(1.0f);
    EXPECT_EQ(0, ai(0).swingFreeze);
    ball0().slShot_num_ = 3;
    t().desideSwingFreeze(0.5f);
    EXPECT_GE(ai(0).swingFreeze, 5);
    EXPECT_LE(ai(0).swingFreeze, 5);
}

TEST_F(BaseTactics, BothKindsSwingableStartAtOnce) {
    t().forceSwingable = true;
    t().pSearchBuff[0].slImpactFrames = t().pSearchBuff[1].slImpactFrames = 500;
    EXPECT_TRUE(t().isStartSwing());
}

TEST_F(BaseTactics, WaitingInDoublesStaysNearTheCentre) {
    ballToward(0);
    for (int side : {-1, 1}) {
        for (float x : {-50.0f, -10.0f, 0.0f, 30.0f, 60.0f}) {
            t().slSideX = side;
            ball0().calcLocus({x, 20.0f, -pl(0).vPos.z}, {x * 0.01f, 1.0f, pl(0).vPos.z * 0.02f}, false);
            t().execChaseWait();
            EXPECT_LE(std::fabs(ai(0).vMove.x), 32.91f + 1e-4f) << side << " " << x;
        }
    }
}

TEST_F(BaseTactics, DefencePressesNothingNearTheAdversarysImpact) {
    ballToward(0, false);
    ASSERT_FALSE(ai(0).isOffensive());
    ai(0).setMove(pl(0).vPos);
    pl(1).ulFlag |= 0x100;
    pl(1).swingSearch.slImpactFrames = 5;
    t().execDefenceMove();
    EXPECT_EQ(0, ai(0).key.cButton_a);
    pl(1).swingSearch.slImpactFrames = 6;
    t().execDefenceMove();
    EXPECT_EQ(1, ai(0).key.cButton_a);
}

TEST_F(BaseTactics, TheRunStopsBesideABallThatWouldPassTooClose) {
    flight(0, 0.0f, 0.0f, 1.2f, 9.0f);
    const ball& b = ball0();
    const float side = signOf(pl(0).vPos.z);
    // A depth where the ball passes between 15 and 25 high, well before
    // its second bounce and at least 5 frames ahead.
    long pick = -1;
    for (long i = static_cast<long>(b.fCursor_) + 6; i < b.slBound_frame_[0]; ++i) {
        const _sVector3d& q = b.locus_[i].pos;
        if (q.y > 15.5f && q.y < 24.5f && signOf(q.z) == side && std::fabs(q.z) > 20.0f) {
            pick = i;
            break;
        }
    }
    ASSERT_GE(pick, 0);
    const _sVector3d q = b.locus_[pick].pos;
    place(0, {q.x + 2.0f, 0.0f, q.z});
    ai(0).chaseDelay = 0;
    const _sVector3d E = b.getLocusPosZLine(q.z)->pos;
    ASSERT_GE(E.y, 15.0f);
    ASSERT_LE(E.y, 25.0f);
    t().correctMovePosition();
    EXPECT_NEAR(E.x + signOf(q.x + 2.0f - E.x) * 10.0f, ai(0).vMove.x, 1e-3f);
    EXPECT_EQ(E.z, ai(0).vMove.z);
    // While the reaction delay runs, nothing changes.
    ai(0).chaseDelay = 3;
    ai(0).setMove({1.0f, 0.0f, 2.0f});
    const _sVector3d before = ai(0).vMove;
    t().correctMovePosition();
    EXPECT_EQ(before, ai(0).vMove);
}

TEST_F(BaseTactics, FlightHelpers) {
    flight(0, 0.0f, 0.0f, 1.2f, 2.0f);
    const ball& b = ball0();
    // Ten units short of the second bounce along the path.
    const _sVector3d A = b.getLocusPosBoundPer(2.0f)->pos;
    const _sVector3d p = t().getBall2BoundPos();
    const float step = std::fabs(b.locus_[b.slBound_frame_[1]].vec.z) + 1e-3f;
    EXPECT_NEAR(10.0f, std::fabs(A.z - p.z), step);
    EXPECT_LT(std::fabs(p.z), std::fabs(A.z));
    // Nothing reached within 4 frames is catchable, however near.
    const long now = static_cast<long>(b.fCursor_);
    const _sVector3d soon = b.locus_[now + 4].pos;
    place(0, {soon.x, 0.0f, soon.z});
    pl(0).vMove = {};
    EXPECT_FALSE(t().isCatchable(soon));
    // A point far ahead at the player's feet is.
    long later = -1;
    for (long i = now + 40; i < b.slBound_frame_[1]; ++i)
        if (b.locus_[i].pos.y < 30.0f) {
            later = i;
            break;
        }
    ASSERT_GE(later, 0);
    const _sVector3d q = b.locus_[later].pos;
    place(0, {q.x, 0.0f, q.z});
    EXPECT_TRUE(t().isCatchable(q));
    EXPECT_FALSE(t().isCatchable(static_cast<const tnsBallLocus*>(nullptr)));
}

TEST_F(BaseTactics, OutTargetLines) {
    const float w = m().getCourtWidth();
    const struct {
        _sVector3d t;
        bool out;
    } cases[] = {{{0, 0, 117.85f}, false}, {{0, 0, -117.85f}, false}, {{0, 0, 117.9f}, true},
                 {{w - 1.0f, 0, 50}, false}, {{w - 0.9f, 0, 50}, true}};
    for (const auto& c : cases) EXPECT_EQ(c.out, t().isOutTarget(&pl(0), c.t, nullptr)) << c.t.x << " " << c.t.z;
    // A miss pushes a target out; the safe target pulls it back in.
    tnsSwingSearch s{};
    s.slSwing = 1;
    s.fMissX = 1.0f;
    s.slImpactIndex = 0;
    ballToward(0);
    _sVector3d target{0.0f, 0.0f, 117.0f};
    const bool outBefore = t().isOutTarget(&pl(0), target, &s);
    if (outBefore) {
        EXPECT_TRUE(t().calcSafetyTarget(&pl(0), target, &s, nullptr));
        EXPECT_FALSE(t().isOutTarget(&pl(0), target, &s));
    }
}

TEST_F(BaseTactics, NoSwingIsSimulatedBeforeFlightTimeThree) {
    ballToward(0);
    ball0().fCursor_ = 2.9f;
    t().pSearchBuff[0].slSwing = 42;
    EXPECT_FALSE(t().isSwingable(0));
    EXPECT_EQ(42, t().pSearchBuff[0].slSwing);
    EXPECT_EQ(0, t().pSearchNum[0]);
}

TEST_F(BaseTactics, BallOutMargins) {
    const long slot = 0;
    const float side = signOf(pl(slot).vPos.z);
    const float w = m().getCourtWidth();
    ball& b = ball0();
    // A flight from the other half whose first bounce lands wide.
    flight(slot, 0.0f, 2.6f, 2.0f, 5.5f);
    const _sVector3d B = b.getLocusPosBoundPer(1.0f)->pos;
    const float over = std::fabs(B.x) - w;
    ASSERT_GT(over, 0.7f) << B.x << " " << B.z;
    ASSERT_NE(0u, b.getLocusPosBoundPer(1.0f)->flag & 0x20u) << "the bounce is out";
    place(slot, {0.0f, 0.0f, side * 118.0f});
    P(slot)[79] = 0.0f;
    P(slot)[78] = 100.0f;
    P(slot)[77] = over;  // out by less than the margin and a half
    EXPECT_FALSE(t(slot).judgeBallOut());
    P(slot)[77] = over - 0.6f;
    EXPECT_TRUE(t(slot).judgeBallOut());
    // A fast ball shrinks the margins to 0.3.
    P(slot)[77] = over;
    P(slot)[79] = 1000.0f;
    EXPECT_TRUE(t(slot).judgeBallOut());
    // The own side's ball is never judged.
    b.ucHitter_ = static_cast<uint8_t>(slot & 1);
    EXPECT_FALSE(t(slot).judgeBallOut());
}

TEST_F(BaseTactics, GiveUpKinds) {
    const long slot = 0;
    const float side = signOf(pl(slot).vPos.z);
    ball& b = ball0();
    // Kind 2: the ball has passed the player, deep on its half.
    ballToward(slot);
    place(slot, {0.0f, 0.0f, side * 20.0f});
    b.vPos_ = {0.0f, 10.0f, side * 110.0f};
    b.fCursor_ = 5.0f;
    P(slot)[76] = 0.0f;  // tolerance 0.25 of the baseline
    EXPECT_TRUE(t(slot).judgeGiveUp());
    EXPECT_EQ(2, ai(slot).slGiveUpKind);
    EXPECT_TRUE(t(slot).checkGiveUp());
    // Kind 0 holds only while the other side plays the ball.
    ai(slot).slGiveUpKind = 0;
    EXPECT_FALSE(t(slot).checkGiveUp());
    ballToward(slot, false);
    EXPECT_TRUE(t(slot).checkGiveUp());
}

TEST_F(BaseTactics, InDoublesNoBrainGivesUpTheBallItChases) {
    setUpMatch(4);
    for (long s = 0; s < 4; ++s) {
        player_ai& a = ai(s);
        ai_tactics::detach(a.pTactics);
        a.pTactics = new ai_tactics();
        a.pTactics->setAI(&a);
        for (float& p : a.afChara) p = 0.0f;
    }
    const float side = signOf(pl(0).vPos.z);
    ballToward(0);
    ball& b = ball0();
    place(0, {0.0f, 0.0f, side * 20.0f});
    b.vPos_ = {0.0f, 10.0f, side * 110.0f};
    b.fCursor_ = 20.0f;
    EXPECT_FALSE(ai(0).pTactics->judgeGiveUp());
    EXPECT_EQ(-1, ai(0).slGiveUpKind);
}

// The key commands that wait for their shot are judged on the miss the
// tactics simulates for the swing under way; the steering toward a target
// with kind -2 runs the target simulations and leaves the player as it was.
TEST_F(BaseTactics, CommandsTwoFourSixOnTheSimulatedShot) {
    player& p = pl(0);
    const float side = signOf(p.vPos.z);
    tnsSwingData swing{};
    swing.ulFlag = player_ai::kSW_CORD | player_ai::kSW_VOLLEY;
    p.swingSearch.pSwingData = &swing;
    p.swingSearch.slImpactIndex = 50;
    ball0().slBound_frame_[0] = 10;
    p.ulFlag &= ~(0x80u | player_ai::kPL_SWING_B);
    tnsSwingSearch& r = t().pSearchBuff[0];
    const struct {
        long cmd;
        float z, power, miss;
        bool accepted;
    } cases[] = {
        {2, 100.0f, 0.9f, 0.05f, true},  {2, 100.0f, 0.9f, 0.2f, false}, {2, 100.0f, 0.7f, 0.05f, false},
        {4, 50.0f, 0.0f, 3.9f, true},    {4, 70.0f, 0.0f, 3.9f, false},  {6, 50.0f, 0.0f, 4.1f, false},
        {6, 50.0f, 0.0f, 0.0f, true},
    };
    for (const auto& c : cases) {
        place(0, {0.0f, 0.0f, side * c.z});
        r.fPower = c.power;
        r.fMissX = c.miss;
        ai(0).slCommand = 0;
        ai(0).setCommand(c.cmd, 1);
        EXPECT_EQ(c.accepted ? c.cmd : 0, ai(0).slCommand) << c.cmd << " " << c.z << " " << c.power << " " << c.miss;
    }
    p.swingSearch.pSwingData = nullptr;
}

TEST_F(BaseTactics, SteeringWithKindMinusTwoLeavesThePlayerAsItWas) {
    player& p = pl(0);
    ballToward(0);
    p.ulFlag |= player_ai::kPL_SWINGING;
    p.vTarget = {0.0f, 0.0f, -signOf(p.vPos.z) * 60.0f};
    p.swingSearch.slSwing = 3;
    p.swingSearch.fMissX = 2.0f;
    p.slPull_frame = 3;
    p.slTarget_preset = 4;
    const tnsSwingSearch before = p.swingSearch;
    const uint32_t flags = p.ulFlag;
    ai(0).setTarget({30.0f, 0.0f, 100.0f}, -2);
    ai(0).setKey_Target();
    EXPECT_TRUE(std::isfinite(ai(0).key.vDir.x) && std::isfinite(ai(0).key.vDir.z));
    EXPECT_NE(0.0f, ai(0).key.vDir.x);
    EXPECT_EQ(before.slSwing, p.swingSearch.slSwing);
    EXPECT_EQ(before.fMissX, p.swingSearch.fMissX);
    EXPECT_EQ(flags, p.ulFlag);
    EXPECT_EQ(3, p.slPull_frame);
    EXPECT_EQ(4, p.slTarget_preset);
}

TEST_F(BaseTactics, HitPositionAndShotPower) {
    flight(0, 0.0f, 0.0f, 1.2f, 9.0f);
    player& p = pl(0);
    const ball& b = ball0();
    // Contact expected: the search's ball position and frames.
    p.ulFlag |= player_ai::kPL_CONTACT;
    p.swingSearch.vBall = {3.0f, 4.0f, 5.0f};
    p.swingSearch.slImpactFrames = 17;
    long frames = 0;
    EXPECT_EQ(_sVector3d(3.0f, 4.0f, 5.0f), t().getHitPos(&p, frames));
    EXPECT_EQ(17, frames);
    // Otherwise where the ball crosses the player's depth below 30.
    p.ulFlag &= ~player_ai::kPL_CONTACT;
    const long at = b.getLocusTimeZLine(p.vPos_old.z);
    const _sVector3d hit = t().getHitPos(&p, frames);
    if (at >= 0) {
        EXPECT_LT(hit.y, 30.0f);
        EXPECT_GE(frames, at - static_cast<long>(b.fCursor_));
    } else {
        EXPECT_EQ(b.slBound_frame_[1] - static_cast<long>(b.fCursor_), frames);
    }
    // The shot power: (1 - (h - g) / 20) (0.75 + 0.25 f), within 0..1.
    tnsSwingData swing{};
    swing.fHeight = 12.0f;
    swing.fLinkHeight = 2.0f;
    t().pSearchBuff[1].pSwingData = &swing;
    EXPECT_FLOAT_EQ(0.5f * 0.875f, t().simulateShotPower(3, 0.5f, nullptr));
    swing.fHeight = 60.0f;
    EXPECT_EQ(0.0f, t().simulateShotPower(1, 1.0f, nullptr));
    swing.fHeight = -30.0f;
    EXPECT_EQ(1.0f, t().simulateShotPower(1, 1.0f, nullptr));
    t().pSearchBuff[1].pSwingData = nullptr;
}

TEST_F(BaseTactics, InSinglesTheBrainAlwaysChases) {
    flight(0, 0.0f, 0.0f, 1.2f, 9.0f);
    EXPECT_TRUE(t().isChase());
    ai(0).mode = player_ai::kMODE_DEFENCE;
    t().desideChasePerson();
    EXPECT_EQ(player_ai::kMODE_CHASE, ai(0).getReserveMode());
}

TEST_F(BaseTactics, InDoublesTheLeaderChoosesTheChaser) {
    setUpMatch(4);
    for (long s = 0; s < 4; ++s) {
        player_ai& a = ai(s);
        ai_tactics::detach(a.pTactics);
        a.pTactics = new ai_tactics();
        a.pTactics->setAI(&a);
        a.mode = player_ai::kMODE_DEFENCE;
    }
    ASSERT_TRUE(ai(0).pTactics->bLeader);
    ASSERT_FALSE(ai(2).pTactics->bLeader);
    flight(0, 0.0f, 0.0f, 1.2f, 9.0f);
    // The non-leader decides nothing.
    ai(2).pTactics->desideChasePerson();
    EXPECT_EQ(-1, ai(0).getReserveMode());
    EXPECT_EQ(-1, ai(2).getReserveMode());
    // The leader reserves Chase for one and ChaseWait for the other.
    ai(0).pTactics->desideChasePerson();
    const long own = ai(0).getReserveMode(), partner = ai(2).getReserveMode();
    EXPECT_TRUE((own == player_ai::kMODE_CHASE && partner == player_ai::kMODE_CHASE_WAIT) ||
                (own == player_ai::kMODE_CHASE_WAIT && partner == player_ai::kMODE_CHASE))
        << own << " " << partner;
}

}  // namespace
