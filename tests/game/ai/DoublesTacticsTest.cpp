// The doubles pair tactics (ids 7 to 10) on their edge cases: one leader per
// computer pair, the pair's placements and their limit, the primer's strength
// steps, who chases, the poaches, the formations' odds and the running-swing
// veto.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ai/AiScore.h"
#include "game/ai/AiTactDoubles.h"
#include "game/ai/AiTactics.h"
#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "tests/game/ai/AiFixture.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::AiTest;

// Tolerance for expected values that the test computes itself, where rounding may differ slightly
// from the tactics' own arithmetic.
constexpr float kNEAR = 1e-4f;
// Marker for a move target that nobody has written. 999 lies far beyond every coordinate used in
// these tests, so a real placement cannot be mistaken for it.
const _sVector3d kUNSET{999.0f, 0.0f, 999.0f};

// Fixture for one doubles match. A test calls pair() first, scripts an opponent's hit with
// contact(), calls one tactics method and reads back vMove, slReserveMode or the formation fields.
// Even slots form one pair and odd slots the other, so the partner of slot s is (s + 2) & 3.
class DoublesTactics : public AiTest {
protected:
    // Four computer players with tactics id, slots 0 and 2 on the +z half
    // (slot 2 at the net), 1 and 3 on the -z half (slot 3 at the net).
    void pair(long id, long param = 1) {
        setUpMatch(4);
        place(0, {20.0f, 0.0f, 110.0f});
        place(2, {-20.0f, 0.0f, 40.0f});
        place(1, {-20.0f, 0.0f, -110.0f});
        place(3, {20.0f, 0.0f, -40.0f});
        for (long s = 0; s < 4; ++s) {
            player_ai& a = ai(s);
            // With every ability and its base at 1, the expected values below are plain numbers,
            // without a character's own factors in them.
            for (float& p : a.afChara) p = 1.0f;
            for (float& p : a.afCharaBase) p = 1.0f;
            // Fixed seeds, 300 to 303, give each player its own random sequence, and the same one
            // on every run.
            a.random.init_genrand(300 + static_cast<uint32_t>(s));
            ai_tactics::attach(&a, a.pTactics, id, param);
        }
        // A separate loop, so that all four players have their tactics attached before the first
        // of them decides about its pair.
        for (long s = 0; s < 4; ++s) t(s).desideDoublesTactics();
        // Takes the ball out of the serve, so that the tests start in a rally. The test of the
        // receiver sets 0x20 again for itself.
        ball0().ulState_ &= ~(player_ai::kBALL_WAIT_SERVE | 0x20u);
    }
    ai_tactics& t(long s) { return *ai(s).pTactics; }
    // Scripts a coming hit: the ball point and the frames left until impact. The power, the misses
    // and the player's position stay as they were, so a test that depends on them must set them
    // too.
    void contact(long slot, _sVector3d at, long frames) {
        pl(slot).ulFlag |= player_ai::kPL_CONTACT;
        pl(slot).swingSearch.vBall = at;
        pl(slot).swingSearch.slImpactFrames = static_cast<int32_t>(frames);
    }
    // Call this right before the method under test; moved() then tells which players that method
    // placed.
    void unsetMoves() {
        for (long s = 0; s < 4; ++s) ai(s).vMove = kUNSET;
    }
    // Compares x and z exactly, which is sound because the marker is only ever copied, never
    // computed. Height is ignored.
    bool moved(long s) { return ai(s).vMove.x != kUNSET.x || ai(s).vMove.z != kUNSET.z; }
    // Foretells the low byte of the player's next random number. It draws from a copy, so the
    // player's own generator does not advance and the tactics will draw the same number
    // afterwards.
    uint32_t peek8(long s) {
        _sRandomObject copy = ai(s).random;
        return copy.genrand_int32() & 0xFFu;
    }
};

// The leader is the lower slot of each pair, 0 and 1. Its one call must place both partners, while
// the same call on the non-leader must leave both untouched.
TEST_F(DoublesTactics, OneLeaderPerComputerPairAndOnlyItPlacesThePair) {
    for (long id = 7; id <= 10; ++id) {
        SCOPED_TRACE(id);
        pair(id);
        EXPECT_TRUE(t(0).bLeader);
        EXPECT_TRUE(t(1).bLeader);
        EXPECT_FALSE(t(2).bLeader);
        EXPECT_FALSE(t(3).bLeader);
        // Both opponents get a hit, so there is a shot to place against whichever of them is taken
        // as the hitter.
        contact(1, {30.0f, 20.0f, -100.0f}, 30);
        contact(3, {30.0f, 20.0f, -40.0f}, 30);
        unsetMoves();
        // The non-leader goes first, while both targets still hold the marker. After the leader's
        // call nothing could be told from them.
        t(2).desideBaseTactics();
        EXPECT_FALSE(moved(0));
        EXPECT_FALSE(moved(2));
        t(0).desideBaseTactics();
        EXPECT_TRUE(moved(0));
        EXPECT_TRUE(moved(2));
        EXPECT_FALSE(moved(1));
        // The non-leader's call of the chaser does nothing either.
        ai(0).slReserveMode = ai(2).slReserveMode = -1;
        t(2).desideChasePerson();
        EXPECT_EQ(-1, ai(0).slReserveMode);
        EXPECT_EQ(-1, ai(2).slReserveMode);
    }
}

// With a human partner the leader may neither change the pair's formation or sides nor move the
// partner at the start of a point, but it must still decide its own chase.
TEST_F(DoublesTactics, AHumanPartnerChangesNothingOfThePartners) {
    for (long id = 7; id <= 10; ++id) {
        SCOPED_TRACE(id);
        pair(id);
        pl(2).slPlayer = 0;
        // Run again after the partner's slPlayer has changed, so that the tactics take up the new
        // kind of partner.
        t(0).setAI(&ai(0));
        EXPECT_TRUE(t(0).bPartnerHuman);
        const _sVector3d before = pl(2).vPos;
        const int32_t formation = t(0).slFormationNext;
        const int32_t side = t(0).slSideX;
        t(0).setFormation(2, 3);
        t(0).exchangePosX();
        EXPECT_EQ(formation, t(0).slFormationNext);
        EXPECT_EQ(side, t(0).slSideX);
        t(0).initPerPoint();
        EXPECT_FLOAT_EQ(before.x, pl(2).vPos.x);
        // Its own chase is its own.
        ai(0).slReserveMode = -1;
        t(0).desideChasePerson();
        EXPECT_NE(-1, ai(0).slReserveMode);
    }
}

TEST_F(DoublesTactics, BasePositionsStayWithinTheSinglesSideline) {
    for (long id = 7; id <= 10; ++id) {
        SCOPED_TRACE(id);
        pair(id);
        // A hit far out wide: the lines to the corners cross the base depth
        // beyond the sideline.
        for (float hx : {-120.0f, 120.0f}) {
            // Both opponents hit from the same point, so the result does not depend on which one
            // is chosen as the hitter.
            contact(1, {hx, 20.0f, -100.0f}, 30);
            contact(3, {hx, 20.0f, -100.0f}, 30);
            pl(3).vPos.z = -100.0f;
            unsetMoves();
            t(0).desideBaseTactics();
            for (long s : {0L, 2L}) {
                // An untouched marker would break the limit below as well; stopping here names the
                // real cause.
                ASSERT_TRUE(moved(s));
                // The common bound leaves 3 percent above the sideline for jitter: 41.15 * 1.03 is
                // about 42.38. The second loop holds ids 7, 8 and 10 to the tighter limit.
                EXPECT_LE(std::fabs(ai(s).vMove.x), 41.15f * 1.03f + kNEAR) << hx << " slot " << s;
            }
        }
    }
    // The pair classes limit after their jitter: exactly 41.15.
    for (long id : {7L, 8L, 10L}) {
        pair(id);
        contact(1, {-120.0f, 20.0f, -100.0f}, 30);
        contact(3, {-120.0f, 20.0f, -100.0f}, 30);
        pl(3).vPos.z = -100.0f;
        t(0).desideBaseTactics();
        for (long s : {0L, 2L}) EXPECT_LE(std::fabs(ai(s).vMove.x), 41.15f + kNEAR) << id;
    }
}

TEST_F(DoublesTactics, PrimerStrengthStepsWithTheScoreAndLeavesTheFirstPoint) {
    // Parameter 3 gives the starting strength of 0.6 that is checked next.
    pair(7, 3);
    ai_tactics& tac = t(0);
    EXPECT_FLOAT_EQ(0.6f, tac.fStrength);
    // The first point: nothing moves.
    tac.initPerPoint();
    EXPECT_FLOAT_EQ(0.6f, tac.fStrength);
    EXPECT_FLOAT_EQ(1.0f, ai(0).afChara[60]);
    g_pTennis->pCamera_->vecPos.z = -500.0f;  // the far end: strength as it is
    // The expected steps fit a factor of 1 - (shots - 1) / 15, never below 0.5. Eight shots give
    // 8/15, so a won point lowers the strength by about 0.107 instead of 0.2. Forty shots would
    // give a negative factor, so the floor of 0.5 makes the step up 0.05.
    const struct {
        long winner;
        long shots;
        float step;
    } cases[] = {
        {0, 1, -0.2f},          // won, short rally: the full step down
        {1, 1, 0.1f},           // lost: half the step up
        {2, 8, -0.2f * (1.0f - 7.0f / 15.0f)},  // the partner's point counts for the side
        {1, 40, 0.1f * 0.5f},   // long rallies halve the step at most
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.winner);
        point(c.winner);
        m().ready();
        ball0().slShot_num_ = c.shots;
        // Strength and abilities are put back for each row; otherwise the steps of earlier rows
        // would add up.
        tac.fStrength = 0.6f;
        for (float& p : ai(0).afChara) p = 1.0f;
        tac.initPerPoint();
        EXPECT_NEAR(0.6f + c.step, tac.fStrength, kNEAR);
        EXPECT_FLOAT_EQ(tac.fStrength, tac.fStrength_eff);
        EXPECT_NEAR(1.0f - tac.fStrength, tac.fWeakness, kNEAR);
        // k runs from 1 at strength 0 through 0 at 0.5 to -1 at strength 1. In the first row the
        // strength becomes 0.4 and k 0.2, so ability 60 is expected at 1 + 11 * 0.2 = 3.2. Above
        // 0.5 the abilities fall below 1 and may turn negative.
        const float k = 1.0f - 2.0f * tac.fStrength;
        EXPECT_NEAR(1.0f + 11.0f * k, ai(0).afChara[60], 1e-3f);
        EXPECT_NEAR(1.0f + 10.0f * k, ai(0).afChara[69], 1e-3f);
        EXPECT_NEAR(1.0f + 6.0f * k, ai(0).afChara[70], 1e-3f);
        EXPECT_NEAR(1.0f + 4.0f * k, ai(0).afChara[71], 1e-3f);
    }
    // Clamped to 0..1; on the camera's half the effective strength squares.
    point(0);
    m().ready();
    ball0().slShot_num_ = 1;
    // A won short rally would take 0.1 down to -0.1, so the lower clamp must act.
    tac.fStrength = 0.1f;
    tac.initPerPoint();
    EXPECT_FLOAT_EQ(0.0f, tac.fStrength);
    point(1);
    m().ready();
    // A lost point would take 0.95 up to 1.05, so the upper clamp must act.
    tac.fStrength = 0.95f;
    g_pTennis->pCamera_->vecPos.z = 500.0f;
    tac.initPerPoint();
    EXPECT_FLOAT_EQ(1.0f, tac.fStrength);
    point(1);
    m().ready();
    // The lost point raises 0.5 to 0.6, and with the camera on this half the effective strength is
    // 0.6 squared, 0.36.
    tac.fStrength = 0.5f;
    tac.initPerPoint();
    EXPECT_NEAR(0.6f * 0.6f, tac.fStrength_eff, kNEAR);
    // The elementary never adapts.
    pair(8, 3);
    point(0);
    m().ready();
    t(0).initPerPoint();
    EXPECT_FLOAT_EQ(0.6f, t(0).fStrength);
}

// While the serve is on, the receiver must get mode 5, which takes the ball, and its partner mode
// 6, which leaves it. The formation must not change that.
TEST_F(DoublesTactics, TheReceiverTakesTheServeWhateverTheFormation) {
    for (long id = 7; id <= 10; ++id) {
        for (long form : {0L, 1L, 3L}) {
            // The trace joins both loop values: 103 is id 10 with formation 3.
            SCOPED_TRACE(id * 10 + form);
            pair(id);
            ball0().ulState_ |= 0x20u;
            t(0).slFormationNext = t(2).slFormationNext = static_cast<int32_t>(form);
            const long r = m().getReceiver();
            // The receiver's parity names its pair. The chase is called on that pair's leader,
            // since a non-leader's call decides nothing.
            const long leader = (r & 1) == 0 ? 0 : 1;
            const long other = leader + 2;
            t(leader).desideChasePerson();
            EXPECT_EQ(r == leader ? 5 : 6, ai(leader).slReserveMode);
            EXPECT_EQ(r == other ? 5 : 6, ai(other).slReserveMode);
        }
    }
}

TEST_F(DoublesTactics, AHighBallNearTheFrontPlayerGoesToTheBackPlayerWithASwap) {
    for (long id : {7L, 8L}) {
        SCOPED_TRACE(id);
        // The height above which the front player leaves the ball. The comparison is strict: a
        // ball at exactly this height is still the front player's.
        const float high = id == 7 ? 25.0f : 30.0f;
        // Leader at the net (front), the partner back.
        pair(id);
        // pair() starts slot 0 at the back and slot 2 at the net. The two are exchanged here, and
        // the tactics decide again from the new positions.
        place(0, {10.0f, 0.0f, 40.0f});
        place(2, {-10.0f, 0.0f, 110.0f});
        t(0).desideDoublesTactics();
        t(0).slFormationNext = 1;
        t(0).slSideX = 1;
        t(2).slSideX = -1;
        t(0).slFormationPosNext = 3;
        contact(0, {12.0f, high + 1.0f, 40.0f}, 20);
        t(0).desideChasePerson();
        EXPECT_EQ(6, ai(0).slReserveMode);
        EXPECT_EQ(5, ai(2).slReserveMode);
        // The partners exchange sides along with the ball, so that the back player can cross
        // without leaving a half open.
        EXPECT_EQ(-1, t(0).slSideX);
        EXPECT_EQ(1, t(2).slSideX);
        // Id 8 also sends the front player's place from 3 to 1 on the swap, while id 7 leaves it
        // at 3.
        EXPECT_EQ(id == 8 ? 1 : 3, t(0).slFormationPosNext);
        // Not high enough: the front player takes it, no swap.
        contact(0, {12.0f, high, 40.0f}, 20);
        t(0).desideChasePerson();
        EXPECT_EQ(5, ai(0).slReserveMode);
        EXPECT_EQ(6, ai(2).slReserveMode);
        // The side is still -1 from the first chase, which shows that the second one did not swap
        // again.
        EXPECT_EQ(-1, t(0).slSideX);
    }
}

// The primer draws once, at exactly 25 frames before the impact: half the outcomes do nothing, two
// in six cover the alley and one in six poaches.
TEST_F(DoublesTactics, PrimerPoachAndAlleyCoverAtTwentyFiveFrames) {
    pair(7);
    ai_tactics& tac = t(2);
    contact(1, {20.0f, 20.0f, -100.0f}, 40);
    tac.slSideX = -1;
    place(2, {-20.0f, 0.0f, 40.0f});
    tac.slFormationPosNext = 2;
    tac.checkBaseTactics();  // notes the shot
    EXPECT_TRUE(tac.bAdvShotNoted);
    // The shot on the player's side, wide enough.
    tac.vWork = {-20.0f, 20.0f, -100.0f};
    for (int i = 0; i < 64; ++i) {
        // The frames cycle through 24, 25 and 26, so 21 of the 64 rounds reach the deciding frame
        // and the others check its neighbours.
        contact(1, {-20.0f, 20.0f, -100.0f}, 24 + (i % 3));
        // Place and target are reset each round, because a poach or an alley cover changes them.
        tac.slFormationPosNext = 2;
        ai(2).vMove = {-30.0f, 0.0f, 51.2f};
        const long f = pl(1).swingSearch.slImpactFrames;
        // Must be read before checkBaseTactics(), which uses up the number. A remainder of 0 to 2
        // means stay, 3 or 4 the alley and 5 the poach.
        const uint32_t c = peek8(2) % 6;
        tac.checkBaseTactics();
        if (f != 25 || c <= 2) {
            EXPECT_EQ(2, tac.slFormationPosNext);
            EXPECT_FLOAT_EQ(-30.0f, ai(2).vMove.x);
        } else if (c == 5) {
            // A poach takes place 3, crosses from x = -20 to +20 and closes in on the net, from z
            // = 51.2 to 19.2.
            EXPECT_EQ(3, tac.slFormationPosNext);
            EXPECT_FLOAT_EQ(20.0f, ai(2).vMove.x);
            EXPECT_FLOAT_EQ(19.2f, ai(2).vMove.z);
        } else {
            EXPECT_FLOAT_EQ(-41.15f, ai(2).vMove.x);
        }
    }
    // Across the centre or too central: never.
    for (float wx : {20.0f, -10.0f}) {
        // 20 is on the other side from slSideX, and -10 is on the right side but too near the
        // centre, where -20 was wide enough.
        tac.vWork = {wx, 20.0f, -100.0f};
        contact(1, {wx, 20.0f, -100.0f}, 25);
        ai(2).vMove = {-30.0f, 0.0f, 51.2f};
        // Half the draws do nothing even when a reaction is allowed, so one call would prove
        // little. Twenty calls would all miss a wrong reaction only about once in a million.
        for (int i = 0; i < 20; ++i) tac.checkBaseTactics();
        EXPECT_FLOAT_EQ(-30.0f, ai(2).vMove.x);
    }
}

TEST_F(DoublesTactics, ElementaryPoachesOnAMissAndCoversTheAlleyOnAStrongWideShot) {
    pair(8);
    ai_tactics& tac = t(2);
    place(2, {-20.0f, 0.0f, 40.0f});
    pl(1).ulFlag |= 0x80u;
    // Each row gives the shot's x, power and misses, then the expected place and target x. Place 3
    // is a poach; place 2 with x = -30 means that nothing changed. The alley cover keeps place 2
    // but moves to -41.15 * 0.8 = -32.92.
    const struct {
        float wx, power, missX, missZ;
        long place;
        float x;
    } cases[] = {
        {-30.0f, 0.5f, 0.0f, 1.0f, 3, 20.0f},         // a miss in depth: poach
        {25.0f, 0.5f, 0.0f, 1.0f, 3, 20.0f},          // whichever side
        {-30.0f, 0.5f, 1.0f, 0.0f, 3, 20.0f},         // a miss aside on the own side
        {25.0f, 0.5f, 1.0f, 0.0f, 2, -30.0f},         // ...not on the other side
        {-30.0f, 0.95f, 0.0f, 0.0f, 2, -41.15f * 0.8f},  // strong and wide: the alley
        {-20.0f, 0.95f, 0.0f, 0.0f, 2, -30.0f},       // not wide enough
        {-30.0f, 0.9f, 0.0f, 0.0f, 2, -30.0f},        // not strong enough
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wx * 1000 + c.power);
        tac.slSideX = -1;
        tac.slFormationPosNext = 2;
        // With the shot marked as noted, the check works from the vWork of this row.
        tac.bAdvShotNoted = true;
        tac.vWork = {c.wx, 20.0f, -100.0f};
        pl(1).swingSearch.fPower = c.power;
        pl(1).swingSearch.fMissX = c.missX;
        pl(1).swingSearch.fMissZ = c.missZ;
        contact(1, tac.vWork, 20);
        ai(2).vMove = {-30.0f, 0.0f, 51.2f};
        tac.checkBaseTactics();
        EXPECT_EQ(c.place, tac.slFormationPosNext);
        EXPECT_NEAR(c.x, ai(2).vMove.x, kNEAR);
    }
}

TEST_F(DoublesTactics, ThePairPoachesOnlyFromItsPlaceAtTheNet) {
    for (long id : {9L, 10L}) {
        pair(id);
        ai_tactics& tac = t(2);
        // An opponent's shot that passes the test of both classes.
        pl(1).ulFlag |= 0x80u;
        // Each class gets a power that passes its own test, so in the table below only position,
        // places and timing can stop the poach.
        pl(1).swingSearch.fPower = id == 9 ? 0.9f : 0.4f;
        // The first row meets every condition and each later row breaks just one, so a failure
        // points to a single rule. The timing limit is exact: 20 frames poach, 21 do not.
        struct Case {
            const char* what;
            _sVector3d own;
            long place, partnerPlace, frames;
            bool poach;
        } cases[] = {
            {"all met", {-20, 0, 40}, 2, 0, 20, true},
            {"not at place 2", {-20, 0, 40}, 1, 0, 20, false},
            {"too near the net", {-20, 0, 12}, 2, 0, 20, false},
            {"behind the service line", {-20, 0, 65}, 2, 0, 20, false},
            {"partner at place 3", {-20, 0, 40}, 2, 3, 20, false},
            {"at the centre", {-9, 0, 40}, 2, 0, 20, false},
            {"on the other half", {20, 0, 40}, 2, 0, 20, false},
            {"too early", {-20, 0, 40}, 2, 0, 21, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " " + c.what);
            place(2, c.own);
            tac.slSideX = -1;
            tac.slFormationPosNext = static_cast<int32_t>(c.place);
            t(0).slFormationPosNext = static_cast<int32_t>(c.partnerPlace);
            // Noted already: only the frame test of later frames applies.
            tac.bAdvShotNoted = true;
            tac.vWork = {-30.0f, 20.0f, -100.0f};
            contact(1, {-30.0f, 20.0f, -100.0f}, c.frames);
            pl(1).vPos = {-30.0f, 0.0f, -110.0f};
            ai(2).vMove = {-25.0f, 0.0f, 51.2f};
            tac.checkBaseTactics();
            EXPECT_EQ(c.poach, tac.slFormationPosNext == 3);
            if (c.poach) {
                // The target follows the noted shot: -30 * 0.8 = -24, then 10 towards the centre,
                // which gives -14.
                EXPECT_NEAR(-30.0f * 0.8f + 10.0f * 1.0f, ai(2).vMove.x, kNEAR);
                EXPECT_FLOAT_EQ(19.2f, ai(2).vMove.z);
            }
        }
        // The power test: the intermediate wants a strong shot, the boss a
        // weak or a missed one.
        place(2, {-20.0f, 0.0f, 40.0f});
        tac.slFormationPosNext = 2;
        t(0).slFormationPosNext = 0;
        // 0.7 lies between the two tests, too weak for id 9 and too strong for id 10, so neither
        // may poach.
        pl(1).swingSearch.fPower = 0.7f;
        contact(1, {-30.0f, 20.0f, -100.0f}, 20);
        tac.checkBaseTactics();
        EXPECT_EQ(2, tac.slFormationPosNext) << id;
    }
}

// Counts the formations over many points. Id 10 serves only in 0 or 3 and always receives in 0; id
// 9 spreads its serves 3, 2, 2 and 1 eighths over formations 0 to 3.
TEST_F(DoublesTactics, TheBossServesInFormationZeroThreeTimesInEightAndOtherwiseThree) {
    for (long id : {9L, 10L}) {
        pair(id);
        const long server = m().getServer();
        // The non-leader of each pair decides.
        const long decider = (server & 1) + 2;
        const long receiverSide = ((server + 1) & 1) + 2;
        long serving[4] = {}, receiving[4] = {};
        // initPerPoint() moves the players, so each point must begin from these saved positions.
        const _sVector3d start[4] = {pl(0).vPos, pl(1).vPos, pl(2).vPos, pl(3).vPos};
        // At 8000 points the share of 3/8 has a standard deviation of about 0.0054, so the
        // tolerance of 0.02 is wide enough for chance and still tells the eighths apart.
        constexpr long kPOINTS = 8000;
        for (long n = 0; n < kPOINTS; ++n) {
            for (long s = 0; s < 4; ++s) pl(s).vPos = start[s];
            t(decider).initPerPoint();
            ++serving[t(decider).slFormationNext & 3];
            // The decision must reach the leader too: both partners share one formation.
            EXPECT_EQ(t(decider).slFormationNext, t(decider - 2).slFormationNext);
            t(receiverSide).initPerPoint();
            ++receiving[t(receiverSide).slFormationNext & 3];
        }
        if (id == 10) {
            EXPECT_NEAR(3.0 / 8.0, serving[0] / double(kPOINTS), 0.02);
            EXPECT_EQ(0, serving[1]);
            EXPECT_EQ(0, serving[2]);
            EXPECT_EQ(kPOINTS, receiving[0]);
        } else {
            EXPECT_NEAR(3.0 / 8.0, serving[0] / double(kPOINTS), 0.02);
            EXPECT_NEAR(2.0 / 8.0, serving[1] / double(kPOINTS), 0.02);
            EXPECT_NEAR(2.0 / 8.0, serving[2] / double(kPOINTS), 0.02);
            EXPECT_NEAR(1.0 / 8.0, serving[3] / double(kPOINTS), 0.02);
            EXPECT_NEAR(1.0 / 4.0, receiving[1] / double(kPOINTS), 0.02);
        }
    }
}

TEST_F(DoublesTactics, TheNonLeaderSetsThePairsStartAndTheLeaderNothing) {
    pair(10);
    const long server = m().getServer();
    const long leader = server & 1;
    const long decider = leader + 2;
    const _sVector3d start[4] = {pl(0).vPos, pl(1).vPos, pl(2).vPos, pl(3).vPos};
    // 7 is not a formation, so a write by the leader would show whatever it chose.
    t(leader).slFormationNext = 7;
    t(leader).initPerPoint();
    EXPECT_EQ(7, t(leader).slFormationNext);
    for (long s = 0; s < 4; ++s) EXPECT_FLOAT_EQ(start[s].x, pl(s).vPos.x);
    // Formation 3 puts the server near the centre mark and its partner at
    // x = 0 before the point's first frame.
    for (int i = 0; i < 40; ++i) {
        for (long s = 0; s < 4; ++s) pl(s).vPos = start[s];
        t(decider).initPerPoint();
        if (t(decider).slFormationNext != 3) continue;
        EXPECT_FLOAT_EQ(6.0f, std::fabs(pl(server).vPos.x));
        // The mask wraps the partner's slot: for server 3, (3 + 2) & 3 is 1.
        EXPECT_FLOAT_EQ(0.0f, pl((server + 2) & 3).vPos.x);
        EXPECT_EQ(1, t(server).slFormationPosNext);
        EXPECT_EQ(3, t((server + 2) & 3).slFormationPosNext);
        EXPECT_FLOAT_EQ(ai((server + 2) & 3).vMove.x, 0.0f);
        return;
    }
    FAIL() << "formation 3 never chosen";
}

TEST_F(DoublesTactics, OfTheOpponentsTheOneThatCanReachIsTheHitter) {
    pair(10);
    // Formation and sides are fixed, so that the opponents' hit points are what changes between
    // the two placements.
    t(0).slFormationNext = t(2).slFormationNext = 0;
    t(0).slFormation = t(2).slFormation = 0;
    t(0).slSideX = 1;
    t(2).slSideX = -1;
    // Slot 1 can reach its hit point, slot 3 cannot (far, no time).
    contact(1, {-30.0f, 20.0f, -110.0f}, 30);
    contact(3, {40.0f, 20.0f, -40.0f}, 2);
    pl(1).vPos = {-30.0f, 0.0f, -110.0f};
    pl(3).vPos = {-20.0f, 0.0f, -40.0f};
    t(0).desideBaseTactics();
    const _sVector3d a = ai(0).vMove, b = ai(2).vMove;
    // Swap which one reaches: the placements follow the other hit point.
    contact(1, {-30.0f, 20.0f, -110.0f}, 2);
    pl(1).vPos = {30.0f, 0.0f, -110.0f};
    contact(3, {40.0f, 20.0f, -40.0f}, 30);
    pl(3).vPos = {40.0f, 0.0f, -40.0f};
    t(0).desideBaseTactics();
    EXPECT_NE(a.x, ai(0).vMove.x);
    EXPECT_NE(b.x, ai(2).vMove.x);
}

TEST_F(DoublesTactics, ARunningSwingEndingOutsideTheSinglesSidelineIsVetoed) {
    for (long id : {9L, 10L}) {
        pair(id);
        // Static because the search buffer keeps a pointer to it, which must not dangle after this
        // block.
        static tnsSwingData running{};
        running.ulFlag = 0x4000000u;
        // The score's slSwing is the index into pSearchBuff, here 0. The entry's own slSwing is a
        // different number, the swing itself.
        tnsSwingSearch& R = t(0).pSearchBuff[0];
        R.slSwing = 3;
        R.pSwingData = &running;
        // One racket position beyond 41.15 on each side. -41.2 is only just outside, so the limit
        // is tested closely and for both signs.
        for (float x : {45.0f, -41.2f}) {
            R.vRacketPos = {x, 10.0f, 100.0f};
            AIScore s{};
            s.slSwing = 0;
            s.vTarget = {0.0f, 0.0f, -100.0f};
            t(0).calcBaseScore(s);
            // The veto sets term 6 to 100 and leaves the first four terms at zero, so no bonus can
            // offset it.
            EXPECT_FLOAT_EQ(100.0f, s.afTerm[6]);
            EXPECT_FLOAT_EQ(0.0f, s.afTerm[0] + s.afTerm[1] + s.afTerm[2] + s.afTerm[3]);
        }
        // Just inside the sideline the same running swing is scored normally.
        R.vRacketPos = {41.0f, 10.0f, 100.0f};
        AIScore s{};
        s.slSwing = 0;
        s.vTarget = {0.0f, 0.0f, -100.0f};
        t(0).calcBaseScore(s);
        EXPECT_LT(s.afTerm[6], 100.0f);
        EXPECT_GT(s.afTerm[0], 0.0f);
    }
}

TEST_F(DoublesTactics, TheAngleBonusMeasuresTheShotAgainstTheOpponentsLine) {
    // Opponents side by side across the court: a shot straight down the
    // court runs across their line and between them.
    pair(8);
    // pair() puts slot 2 at the net. Both partners must be back, since the test needs bNearNet to
    // be false, which is asserted before going on.
    place(2, {-20.0f, 0.0f, 110.0f});
    t(0).desideDoublesTactics();
    ASSERT_FALSE(t(0).bNearNet);
    pl(1).vPos = {-25.0f, 0.0f, -100.0f};
    pl(3).vPos = {25.0f, 0.0f, -100.0f};
    static tnsSwingData sw{};
    sw.fHeight = -1.0f;
    tnsSwingSearch& R = t(0).pSearchBuff[1];
    R.slSwing = 2;
    R.pSwingData = &sw;
    // The shot starts here. To (0, -100) it runs at a right angle to the opponents' line, which
    // lies along x at z = -100, so the bonus is full.
    R.vBall = {0.0f, 20.0f, 100.0f};
    AIScore s{};
    s.slSwing = 1;
    s.slTargetKind = 1;
    s.vTarget = {0.0f, 0.0f, -100.0f};
    t(0).calcBaseScore(s);
    EXPECT_FLOAT_EQ(1.0f, s.afTerm[2]);
    // Along their line: no bonus.
    s = AIScore{};
    s.slSwing = 1;
    s.slTargetKind = 1;
    // Same depth as the ball, so the shot runs purely along x, parallel to the opponents' line.
    // The target is chosen for its direction only.
    s.vTarget = {-60.0f, 0.0f, 100.0f};
    t(0).calcBaseScore(s);
    EXPECT_FLOAT_EQ(0.0f, s.afTerm[2]);
}

}  // namespace
