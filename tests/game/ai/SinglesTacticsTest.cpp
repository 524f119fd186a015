// The arcade singles tactics 0 to 6 on the headless root, one table of edge
// cases per class: strength set-up and steps, aim bands, swing start limits,
// the scoring tables and vetoes, the receive and the reading of the
// adversary.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ai/AiLearn.h"
#include "game/ai/AiScore.h"
#include "game/ai/AiTactSingles.h"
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

// A tactics class that notes every candidate its scoring sees.
template <class T>
class Recording : public T {
public:
    // Entries follow the order of scoring and pile up over several desideAim calls, because
    // nothing in this class clears them.
    std::vector<AIScore> seen;
    // The tactics class scores first and the copy is taken afterwards, so a recorded candidate
    // holds the terms and target as the scoring left them.
    void calcBaseScore(AIScore& s) override {
        T::calcBaseScore(s);
        seen.push_back(s);
    }
};

// A tactics class whose two swing searches answer as the test says.
template <class T>
class Swingable : public T {
public:
    // k0 answers for kind 0 and k1 for every other kind; both start out as "no swing possible".
    bool k0 = false, k1 = false;
    std::vector<long> asked;
    // This override replaces the real search and leaves pSearchNum and pSearchBuff alone, so the
    // counts and frames written by a test are still there after both calls.
    bool isSwingable(long kind) override {
        asked.push_back(kind);
        return kind == 0 ? k0 : k1;
    }
};

// The using declarations make the input type and the table look-up public, so a test can score one
// set of inputs directly, without a search or a ball in play.
class ScoringKing : public ai_tact_ac_king {
public:
    using ai_tact_ac_king::ScoreInputs;
    using ai_tact_ac_king::scoreByTable;
};
// It takes the same ScoreInputs as the king, so the tests build one input type and hand it to
// either class.
class ScoringDuke : public ai_tact_ac_duke {
public:
    using ai_tact_ac_duke::scoreByTable;
};

// Common ground for the match tests: slot 0 carries the tactics under test, slot 1 is its
// adversary, and the net lies between them at z = 0.
class Singles : public AiTest {
protected:
    // The base set-up has to come first. Both players then stand 100 from the net and face each
    // other, and vPos_old is set equal to vPos so that neither seems to be moving.
    void SetUp() override {
        AiTest::SetUp();
        setUpMatch();
        pl(0).vPos = pl(0).vPos_old = {0.0f, 0.0f, 100.0f};
        pl(0).vDir = {0.0f, 0.0f, -1.0f};
        pl(1).vPos = pl(1).vPos_old = {0.0f, 0.0f, -100.0f};
        pl(1).vDir = {0.0f, 0.0f, 1.0f};
        // The camera behind slot 1.
        g_pTennis->pCamera_->vecPos = {0.0f, 100.0f, -300.0f};
    }
    // Slot 0's brain gets a new T, bound and initialised with param.
    template <class T>
    T& install(long param) {
        // The old tactics are detached before the slot's pointer is overwritten. The new object is
        // bound before init, since initialising also sets values on the brain. The slot holds the
        // object from here on, so a reference from an earlier install must not be used after the
        // next one.
        player_ai& a = ai(0);
        ai_tactics::detach(a.pTactics);
        T* t = new T();
        t->setAI(&a);
        a.pTactics = t;
        t->init(param);
        return *t;
    }
};

// ---- the factory and the set-up ----

TEST_F(Singles, TheFactoryBuildsIdsZeroToSixWithTheirStrength) {
    // In these rows weakness is 1 minus strength, for example param 3 gives 0.6 and 0.4. Id 4 is
    // the exception: both values stay 0 whatever its param of 5 would give another class.
    const struct {
        long id, param;
        float strength, weakness;
        uint32_t bans;
    } cases[] = {
        {0, 1, 0.3f, 0.7f, player_ai::kBAN_RUNNING_SHOT | player_ai::kBAN_RISING_SHOT},
        {0, 5, 1.0f, 0.0f, player_ai::kBAN_RUNNING_SHOT | player_ai::kBAN_RISING_SHOT},
        {1, 2, 0.4f, 0.6f, player_ai::kBAN_RISING_SHOT},
        {2, 6, 1.0f, 0.0f, player_ai::kBAN_RISING_SHOT},
        {3, 3, 0.6f, 0.4f, 0},
        {4, 5, 0.0f, 0.0f, 0},
        {5, 3, 0.6f, 0.4f, 0},
        {6, 3, 0.6f, 0.4f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        player_ai& a = ai(0);
        // The ban flags belong to the brain, which outlives each tactics object, so they are
        // cleared to let a row see just the bits its own class sets.
        a.ulBanFlags = 0;
        ai_tactics::attach(&a, a.pTactics, c.id, c.param);
        ai_tactics* t = a.pTactics;
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(c.id, t->slType);
        EXPECT_EQ(c.param, t->slParam);
        EXPECT_FLOAT_EQ(c.strength, t->fStrength);
        EXPECT_FLOAT_EQ(c.strength, t->fStrength_eff);
        EXPECT_FLOAT_EQ(c.weakness, t->fWeakness);
        EXPECT_EQ(c.bans, a.ulBanFlags);
        // The high elementary class derives from the elementary one and the duke from the king, so
        // a cast to the parent also succeeds for the child. Entries 1 and 5 rule the child out,
        // which leaves exactly one true entry per id.
        const bool kinds[7] = {dynamic_cast<ai_tact_ac_primer*>(t) != nullptr,
                               dynamic_cast<ai_tact_ac_elementary*>(t) != nullptr &&
                                   dynamic_cast<ai_tact_ac_high_elementary*>(t) == nullptr,
                               dynamic_cast<ai_tact_ac_high_elementary*>(t) != nullptr,
                               dynamic_cast<ai_tact_ac_intermediate*>(t) != nullptr,
                               dynamic_cast<ai_tact_ac_advanced*>(t) != nullptr,
                               dynamic_cast<ai_tact_ac_king*>(t) != nullptr && dynamic_cast<ai_tact_ac_duke*>(t) == nullptr,
                               dynamic_cast<ai_tact_ac_duke*>(t) != nullptr};
        for (long k = 0; k < 7; ++k) EXPECT_EQ(k == c.id, kinds[k]) << k;
    }
    // Ids without a class of their own here play the base tactics.
    ai_tactics::attach(&ai(0), ai(0).pTactics, 99, 1);
    EXPECT_EQ(nullptr, dynamic_cast<ai_tact_ac_primer*>(ai(0).pTactics));
}

// ---- beginner and elementary ----

TEST_F(Singles, TheBeginnersStrengthStepsByPointGamesRallyAndCamera) {
    // A lost point raises the strength by 0.2 and a won point lowers it by 0.3, and the score in
    // games widens the step: three games down, a loss gives 0.3 + 0.5 = 0.8. The cap depends on
    // param, so 0.65 + 0.2 = 0.85 is cut to 0.7 for param 1.
    const struct {
        const char* name;
        const char* score;  // points played before, A/B a game
        long param;
        float start;
        // Flights shrink the step by (flights - 1) / 15 up to eight: 0.2 * (1 - 7 / 15) is about
        // 0.107. At nine the step is exactly half, 0.1, not the 0.093 that the same formula would
        // give.
        long flights;
        bool cameraHalf;
        float strength, effective;
    } cases[] = {
        {"won a point", "0", 5, 0.5f, 1, false, 0.2f, 0.2f},
        {"lost a point", "1", 5, 0.5f, 1, false, 0.7f, 0.7f},
        {"won while a game up", "A0", 5, 0.5f, 1, false, 0.1f, 0.1f},
        {"lost three games down", "BBB1", 5, 0.3f, 1, false, 0.8f, 0.8f},
        {"a long rally halves it", "1", 5, 0.5f, 9, false, 0.6f, 0.6f},
        {"eight flights do not", "1", 5, 0.5f, 8, false, 0.5f + 0.2f * (1.0f - 7.0f / 15.0f), 0.5f + 0.2f * (1.0f - 7.0f / 15.0f)},
        {"cap with param 1", "1", 1, 0.65f, 1, false, 0.7f, 0.7f},
        {"cap with param 2", "1", 2, 0.8f, 1, false, 0.85f, 0.85f},
        {"cap at 1 from param 3", "1", 3, 0.95f, 1, false, 1.0f, 1.0f},
        {"never below 0", "A0", 5, 0.05f, 1, false, 0.0f, 0.0f},
        {"on the camera's half squared", "1", 5, 0.3f, 1, true, 0.5f, 0.25f},
        {"the first point changes nothing", "", 5, 0.5f, 1, false, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The match is set up anew for each row so that points and games from the row before don't
        // count, and slot 0 then has to be put back in its place.
        setUpMatch();
        pl(0).vPos = pl(0).vPos_old = {0.0f, 0.0f, 100.0f};
        play(c.score);
        m().ready();
        auto& t = install<ai_tact_ac_primer>(c.param);
        // init has just derived a strength from param, so the row's own start value is written
        // over it. The param stays in force, because it still decides the cap.
        t.fStrength = t.fStrength_eff = c.start;
        t.fWeakness = 1.0f - c.start;
        ball0().slShot_num_ = c.flights;
        // Slot 0 stands at positive z, so 300 puts the camera on its half and -300 on the
        // adversary's.
        g_pTennis->pCamera_->vecPos.z = c.cameraHalf ? 300.0f : -300.0f;
        t.initPerPoint();
        EXPECT_NEAR(c.strength, t.fStrength, 1e-5);
        EXPECT_NEAR(c.effective, t.fStrength_eff, 1e-5);
        // Weakness is taken from the effective strength, not the raw one: in the camera row 0.3 +
        // 0.2 = 0.5, squared 0.25, which gives a weakness of 0.75.
        EXPECT_NEAR(1.0f - c.effective, t.fWeakness, 1e-5);
    }
}

// Three calls on the same object build on each other: 0.4 from param 2, then 0.42, then 0.44. The
// lost point stays the last result throughout, so each counted call adds 0.02.
TEST_F(Singles, TheElementaryStrengthStepsSlowlyAndALongMatchStrengthensIt) {
    auto& t = install<ai_tact_ac_elementary>(2);
    play("1");
    m().ready();
    ball0().slShot_num_ = 1;
    ai(0).pointCount = 0;
    t.initPerPoint();
    EXPECT_FLOAT_EQ(0.4f, t.fStrength);  // no point counted yet
    EXPECT_EQ(1, t.slBaseTactics);
    ai(0).pointCount = 1;
    t.initPerPoint();
    EXPECT_FLOAT_EQ(0.42f, t.fStrength);
    g_pTennis->pCamera_->vecPos.z = 300.0f;
    // The third call changes these entries in place, so their values are saved before it.
    const float before[4] = {ai(0).afChara[12], ai(0).afChara[80], ai(0).afChara[53], ai(0).afChara[54]};
    const long games = m().getSetting_games();
    // The count is scaled by the games setting, so the match counts as long whatever length the
    // fixture has chosen.
    ai(0).pointCount = static_cast<int32_t>(8 * games + 2);
    t.initPerPoint();
    EXPECT_FLOAT_EQ(0.44f, t.fStrength);
    EXPECT_FLOAT_EQ(0.44f * 0.9f, t.fStrength_eff);
    // The adjustment is twice the effective strength: 0.44 * 0.9 = 0.396, so e is 0.792. Entry 12
    // falls by that much, entry 80 rises by it, and entries 53 and 54 rise by a twentieth of it,
    // about 0.04.
    const float e = 2.0f * t.fStrength_eff;
    EXPECT_FLOAT_EQ(before[0] - e, ai(0).afChara[12]);
    EXPECT_FLOAT_EQ(before[1] + e, ai(0).afChara[80]);
    EXPECT_FLOAT_EQ(before[2] + 0.05f * e, ai(0).afChara[53]);
    EXPECT_FLOAT_EQ(before[3] + 0.05f * e, ai(0).afChara[54]);
}

// The band edges are 0.5 and 0.7 of 118.85, that is 59.425 and 83.195. A depth equal to an edge
// belongs to the farther band, which is why each edge is tried with a value just below it.
TEST_F(Singles, TheBeginnerAimsBackAtTheAdversaryByItsDepthBand) {
    const struct {
        float z;
        // Candidates in the order they are scored. Only the nearest band yields two, a short one
        // of kind 2 and then a deep one of kind 1.
        std::vector<long> kinds;
        std::vector<float> xs, depths;
    } cases[] = {
        {59.42f, {2, 1}, {8.0f, -7.0f}, {0.2f * 118.85f, 0.7f * 118.85f}},
        {59.425f, {1}, {-5.0f}, {0.7f * 118.85f}},
        {83.19f, {1}, {-5.0f}, {0.7f * 118.85f}},
        {83.195f, {1}, {-15.0f}, {0.75f * 118.85f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        // A fresh object per row starts with an empty record, so the sizes and indexes below refer
        // to this row alone.
        auto& t = install<Recording<ai_tact_ac_primer>>(3);
        t.fStrength_eff = 0.5f;
        ball0().slShot_num_ = 1;  // v = 0
        // Limits wide enough that the scoring keeps the targets as proposed.
        ai(0).afChara[53] = ai(0).afChara[54] = 10.0f;
        // The adversary is always 10 off the centre line; the expected x values hold for that
        // offset and an effective strength of 0.5.
        pl(1).vPos = pl(1).vPos_old = {10.0f, 0.0f, -c.z};
        t.desideAim();
        ASSERT_EQ(c.kinds.size(), t.seen.size());
        for (size_t k = 0; k < t.seen.size(); ++k) {
            EXPECT_EQ(c.kinds[k], t.seen[k].slSwing);
            EXPECT_NEAR(c.xs[k], t.seen[k].vTarget.x, 1e-3);
            // Only the distance from the net is compared, so the check doesn't depend on which
            // side the target lies.
            EXPECT_NEAR(c.depths[k], std::fabs(t.seen[k].vTarget.z), 1e-3);
            EXPECT_EQ(0.0f, t.seen[k].afTerm[0]);
        }
    }
}

TEST_F(Singles, TheMiddleClassesProposeEachAreaPointOfBothSwingKindsOnce) {
    for (const bool advanced : {true, false}) {
        SCOPED_TRACE(advanced ? "advanced" : "intermediate");
        // The two recording classes share only the tactics base, so the test drives them through
        // that and casts back to reach the record.
        ai_tactics& t = advanced ? static_cast<ai_tactics&>(install<Recording<ai_tact_ac_advanced>>(3))
                                 : static_cast<ai_tactics&>(install<Recording<ai_tact_ac_intermediate>>(3));
        // A reference, not a copy: the candidates of the later desideAim calls show up here as
        // well.
        const std::vector<AIScore>& seen =
            advanced ? static_cast<Recording<ai_tact_ac_advanced>&>(t).seen
                     : static_cast<Recording<ai_tact_ac_intermediate>&>(t).seen;
        // Scoring that lets every candidate through.
        float* P = ai(0).afChara;
        for (int i = 26; i <= 52; ++i) P[i] = 1.0f;
        P[53] = P[54] = 10.0f;
        // The ball's path is made longer than the impact frame of 10 set below, so the impact
        // falls within it.
        ball0().slLocus_num_ = 60;
        for (long k = 0; k < 2; ++k) {
            // Record k holds kind k. A slSwing of -1 would mean an empty record, as the last step
            // of this test uses it.
            t.pSearchBuff[k].slSwing = static_cast<int32_t>(k);
            t.pSearchBuff[k].slImpactFrames = 10;
            t.pSearchBuff[k].vBall = {5.0f, 20.0f, 100.0f};
        }
        t.desideAim();
        ASSERT_EQ(12u, seen.size());
        for (size_t n = 0; n < seen.size(); ++n) {
            // Six area points for kind 0 come first, then six for kind 1: candidate 8 is kind 1
            // with point 2. The scoring may swap the point's number for a marker, -2 in the
            // advanced class and -1 in the intermediate one.
            EXPECT_EQ(static_cast<int32_t>(n / 6), seen[n].slSwing) << n;
            const long kind = seen[n].slTargetKind;
            EXPECT_TRUE(kind == static_cast<long>(n % 6) || kind == (advanced ? -2 : -1)) << n << " " << kind;
        }
        // Without a usable search nothing is proposed.
        const size_t before = seen.size();
        t.pSearchBuff[0].slSwing = t.pSearchBuff[1].slSwing = -1;
        t.desideAim();
        EXPECT_EQ(before, seen.size());
    }
}

// ---- starting a swing ----

TEST_F(Singles, EachClassStartsItsSwingByItsOwnLimits) {
    enum Cls { ELEMENTARY, INTERMEDIATE, ADVANCED, KING, DUKE };
    // When both kinds are possible the frames don't matter, as the rows with 500 show. With one
    // kind alone the impact must be near enough, and the limit depends on the class, the kind and
    // the two search counts. The limits are exclusive: 29 starts and 30 does not.
    const struct {
        const char* name;
        Cls cls;
        bool k0, k1;
        // c0 and c1 become the search counts of kinds 0 and 1. For kind 0 alone they select the
        // limit: 5 allows fewer than 30 frames, while 4 allows fewer than 60, and that only with a
        // count of 3 for kind 1 and not with 2.
        long c0, c1, frames0, frames1;
        bool start;
    } cases[] = {
        {"both", INTERMEDIATE, true, true, 4, 0, 500, 500, true},
        {"neither", INTERMEDIATE, false, false, 0, 0, 0, 0, false},
        {"kind 1 at 29", INTERMEDIATE, false, true, 2, 0, 0, 29, true},
        {"kind 1 at 30", INTERMEDIATE, false, true, 2, 0, 0, 30, false},
        {"hit at 59 with instability", ADVANCED, true, false, 4, 3, 59, 0, true},
        {"hit at 59 without", ADVANCED, true, false, 4, 2, 59, 0, false},
        {"hit at 60", ADVANCED, true, false, 4, 3, 60, 0, false},
        {"timeout at 29", ADVANCED, true, false, 5, 0, 29, 0, true},
        {"timeout at 30", ADVANCED, true, false, 5, 0, 30, 0, false},
        {"king: kind 1 at 39", KING, false, true, 2, 0, 0, 39, true},
        {"king: kind 1 at 40", KING, false, true, 2, 0, 0, 40, false},
        {"king: hit at 119", KING, true, false, 4, 3, 119, 0, true},
        {"duke: kind 0 alone", DUKE, true, false, 5, 0, 500, 0, true},
        {"duke: never on kind 1 alone", DUKE, false, true, 1, 0, 0, 0, false},
        {"elementary: one is not enough", ELEMENTARY, false, true, 2, 0, 0, 0, false},
        {"elementary: both", ELEMENTARY, true, true, 4, 0, 500, 500, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A generic lambda, because the Swingable types have no common base that declares k0, k1
        // and asked.
        auto run = [&](auto& t) {
            t.k0 = c.k0;
            t.k1 = c.k1;
            t.pSearchNum[0] = static_cast<int32_t>(c.c0);
            t.pSearchNum[1] = static_cast<int32_t>(c.c1);
            t.pSearchBuff[0].slImpactFrames = static_cast<int32_t>(c.frames0);
            t.pSearchBuff[1].slImpactFrames = static_cast<int32_t>(c.frames1);
            EXPECT_EQ(c.start, t.isStartSwing());
            // Both searches always run, kind 0 first.
            EXPECT_EQ((std::vector<long>{0, 1}), t.asked);
        };
        switch (c.cls) {
            case ELEMENTARY: run(install<Swingable<ai_tact_ac_elementary>>(1)); break;
            case INTERMEDIATE: run(install<Swingable<ai_tact_ac_intermediate>>(1)); break;
            case ADVANCED: run(install<Swingable<ai_tact_ac_advanced>>(1)); break;
            case KING: run(install<Swingable<ai_tact_ac_king>>(3)); break;
            case DUKE: run(install<Swingable<ai_tact_ac_duke>>(3)); break;
        }
    }
}

// ---- scoring ----

TEST(BossScoring, TheTablesByDepthCellKindAndReach) {
    enum Who { KING, DUKE };
    using In = ScoringKing::ScoreInputs;
    // Fields not named here start as zero or false, so a case has to switch on each condition it
    // wants. The distance of 40 lies below the 53.495 that one of the king's rules asks for.
    auto in = [](long i, long cell, float az, bool outReach) {
        In s{};
        s.i = i;
        s.cell = cell;
        s.az = az;
        s.outReach = outReach;
        s.p = 0.3f;
        s.d = 40.0f;
        return s;
    };
    struct Case {
        const char* name;
        Who who;
        In s;
        float term0, term6;
    };
    // The depth bands begin at 0.3, 0.6 and 0.8 of 118.85: 35.655, 71.31 and 95.08. An edge value
    // belongs to the deeper band, so the duke's centre cell is vetoed with 100 in term 6 at 95.08
    // but earns 10 in term 0 at 95.07.
    std::vector<Case> cases = {
        {"king back, out of reach, kind 2", KING, in(2, 0, 80.0f, true), 0.0f, 0.0f},
        {"king back, out of reach, kind 0 deep corner", KING, in(0, 0, 80.0f, true), 10.0f, 0.0f},
        {"king back, out of reach, kind 0 short cross", KING, in(0, 6, 80.0f, true), 9.0f, 0.0f},
        {"king back, out of reach, kind 1 short cross", KING, in(1, 6, 80.0f, true), 8.5f, 0.0f},
        {"king back, out of reach, kind 1 centre", KING, in(1, 1, 80.0f, true), 0.0f, 0.0f},
        {"king near, out of reach", KING, in(2, 4, 30.0f, true), 10.0f, 0.0f},
        {"king middle band from 35.655", KING, in(0, 0, 35.655f, false), 2.0f, 0.0f},
        {"king back band from 71.31", KING, in(0, 2, 71.31f, false), 2.0f, 0.0f},
        {"duke deep centre is vetoed", DUKE, in(0, 4, 95.08f, true), 0.0f, 100.0f},
        {"duke short of 95.08, centre out of reach", DUKE, in(0, 4, 95.07f, true), 10.0f, 0.0f},
        {"duke deep short cross out of reach", DUKE, in(1, 6, 100.0f, true), 10.0f, 0.0f},
        {"duke deep middle cross, kind 1 out of reach", DUKE, in(1, 3, 100.0f, true), 0.0f, 0.0f},
        {"duke deep middle cross in reach", DUKE, in(1, 3, 100.0f, false), 5.0f, 0.0f},
    };
    {
        // push_back stores a copy, so one Case is altered step by step and pushed after each
        // change. Settings carry over: strong is still true in the near case, which scores 4.8 at
        // a distance of just 10.
        Case c{"king middle: strong short cross needs d over 53.495", KING, in(0, 6, 50.0f, false), 0.0f, 0.0f};
        c.s.strong = true;
        c.s.d = 53.49f;
        cases.push_back(c);
        c.s.d = 53.5f;
        c.term0 = 4.8f;
        c.name = "king middle: strong short cross beyond 53.495";
        cases.push_back(c);
        c.s.az = 30.0f;
        c.s.d = 10.0f;
        c.name = "king near: strong short cross at any distance";
        cases.push_back(c);
    }
    {
        // The same inputs score 0 until the adversary is marked as central, and then 5, so that
        // one flag decides the result.
        Case c{"duke deep: same side, no cover, not central", DUKE, in(0, 3, 100.0f, false), 0.0f, 0.0f};
        c.s.same = true;
        cases.push_back(c);
        c.s.advCentre = true;
        c.term0 = 5.0f;
        c.name = "duke deep: same side, central adversary";
        cases.push_back(c);
    }
    {
        Case c{"duke deep: short line out of reach, covered and centred", DUKE, in(0, 8, 100.0f, true), 15.0f, 0.0f};
        c.s.wideCover = true;
        c.s.centreHit = true;
        cases.push_back(c);
    }
    {
        // With wide cover the same cell gives kind 1 nothing and kind 0 a score of 7.
        Case c{"king: wide cover takes only kind 0", KING, in(1, 2, 50.0f, false), 0.0f, 0.0f};
        c.s.wideCover = true;
        cases.push_back(c);
        c.s.i = 0;
        c.term0 = 7.0f;
        c.name = "king: wide cover, kind 0 down the line";
        cases.push_back(c);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The score starts at zero, so a term that the table leaves alone reads as 0 in the checks
        // below.
        AIScore s{};
        if (c.who == KING) {
            ScoringKing k;
            k.scoreByTable(s, c.s);
        } else {
            ScoringDuke d;
            d.scoreByTable(s, c.s);
        }
        EXPECT_FLOAT_EQ(c.term0, s.afTerm[0]);
        EXPECT_FLOAT_EQ(c.term6, s.afTerm[6]);
    }
}

TEST_F(Singles, TheDukeAddsAtMostOneOnAServeReturnAndAvoidsTheServersPlace) {
    ball0().ulState_ |= 0x20u;
    auto& d = install<ScoringDuke>(3);
    ScoringKing::ScoreInputs s{};
    s.i = 0;
    s.cell = 6;
    s.p = 0.9f;
    // H is the point of the hit and D the way to the target; their sum is the place the return
    // passes, which is used again below.
    s.H = {10.0f, 20.0f, 100.0f};
    s.D = {-30.0f, 0.0f, -160.0f};
    AIScore a{};
    d.scoreByTable(a, s);
    EXPECT_FLOAT_EQ(1.0f, a.afTerm[0]);
    EXPECT_FLOAT_EQ(0.0f, a.afTerm[6]);
    // The server was last seen where the return passes.
    ai_learn& l = *g_pTennis->pAiLearn_;
    ai_learn_serve& sv = *l.getServe(&pl(1));
    // Old serve data is cleared so that the single record registered below is all the scoring can
    // find.
    sv.clearData();
    ball0().slLocus_num_ = 10;
    ball0().locus_[0].pos = {0.0f, 0.0f, -100.0f};
    const _sVector3d pass = s.H + s.D;  // (-20, 20, -60)
    // Positions are stored relative to the server's facing. Slot 1 faces +z, so the factor is -1
    // and the pass at (-20, -60) is stored as (20, 60).
    sv.work.vPos = {pass.x * -pl(1).vDir.z, 0.0f, pass.z * -pl(1).vDir.z};
    sv.work.slRunDir = -1;
    // The court side follows from the sum of the points: 0 + 0 is even and gives 1. It is worked
    // out from the running match so that the record fits the point being played.
    sv.work.bEvenCourt = ((m().getPoints(0) + m().getPoints(1)) & 1) == 0 ? 1 : 0;
    // Registering takes over what work holds, so it has to come after the fields are filled.
    sv.regist();
    AIScore b{};
    // The inputs are the same as before, so the 10 in term 6 comes from the registered serve
    // alone. It is a penalty well below the 100 of a veto, and term 0 keeps its 1.
    d.scoreByTable(b, s);
    EXPECT_FLOAT_EQ(1.0f, b.afTerm[0]);
    EXPECT_FLOAT_EQ(10.0f, b.afTerm[6]);
}

TEST_F(Singles, AnOutTargetOrARunningShotOutsideTheCourtIsVetoed) {
    tnsSwingData running{};
    running.ulFlag = 0x4000000;
    const struct {
        const char* name;
        long cls;  // 4 advanced, 5 king, 6 duke
        _sVector3d target;
        // This also chooses the swing: any value but 0 attaches the running shot's data, and 0
        // leaves the record without swing data.
        float racketX;
        float term6;
    } cases[] = {
        {"king: out", 5, {100.0f, 0.0f, -50.0f}, 0.0f, 100.0f},
        {"duke: out", 6, {100.0f, 0.0f, -50.0f}, 0.0f, 100.0f},
        {"king: running outside", 5, {10.0f, 0.0f, -50.0f}, 42.0f, 100.0f},
        {"advanced: running outside", 4, {10.0f, 0.0f, -50.0f}, 42.0f, 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ai_tactics::attach(&ai(0), ai(0).pTactics, c.cls, 3);
        ai_tactics& t = *ai(0).pTactics;
        tnsSwingSearch& R = t.pSearchBuff[0];
        R.slSwing = 0;
        R.vBall = {5.0f, 20.0f, 100.0f};
        R.vRacketPos = {c.racketX, 0.0f, 100.0f};
        R.pSwingData = c.racketX != 0.0f ? &running : nullptr;
        R.fMissX = 0.0f;
        AIScore s{};
        s.slSwing = 0;
        s.vTarget = s.vTarget2 = c.target;
        // A veto puts 100 in term 6 and leaves term 0 at zero, so no table score is added on top
        // of it.
        t.calcBaseScore(s);
        EXPECT_FLOAT_EQ(c.term6, s.afTerm[6]);
        EXPECT_FLOAT_EQ(0.0f, s.afTerm[0]);
    }
}

TEST_F(Singles, TheIntermediateScoresRanksAndWideServeReturns) {
    auto& t = install<ai_tact_ac_intermediate>(3);
    tnsSwingData sw{};
    tnsSwingSearch& R = t.pSearchBuff[0];
    R.slSwing = 0;
    R.pSwingData = &sw;
    R.slImpactFrames = 20;
    R.vBall = {5.0f, 0.0f, 100.0f};
    // The weight isn't linear in the rank: 2 costs half a point, but 7 and 8 both give -3, where
    // steps of 0.25 would give -0.75 for 7.
    const struct {
        long rank;
        float term1;
    } ranks[] = {{0, 1.0f}, {2, 0.5f}, {7, -3.0f}, {8, -3.0f}};
    for (const auto& r : ranks) {
        // The search record points at sw, so changing the rank here is enough for the next scoring
        // to see it.
        sw.slRank = static_cast<int32_t>(r.rank);
        AIScore s{};
        s.slSwing = 0;
        s.vTarget = {0.0f, 0.0f, -100.0f};
        t.calcBaseScore(s);
        EXPECT_FLOAT_EQ(r.term1, s.afTerm[1]) << r.rank;
    }
    // A wide serve: the return's cell alone.
    ball0().ulState_ |= 0x20u;
    ball0().slLocus_num_ = 10;
    ball0().locus_[0].pos = {-30.0f, 0.0f, -100.0f};
    R.vBall = {40.0f, 0.0f, 100.0f};
    // Depth, side and kind decide together: deep at x = 35 gives kind 0 a 5 but kind 2 nothing,
    // and the half-deep target at z = -60 earns 2 at x = 30 and 0 in the centre.
    const struct {
        long kind;
        _sVector3d target;
        float term0;
    } wide[] = {
        {0, {-30.0f, 0.0f, -100.0f}, 0.0f}, {0, {35.0f, 0.0f, -100.0f}, 5.0f}, {1, {-30.0f, 0.0f, -30.0f}, 5.0f},
        {0, {0.0f, 0.0f, -60.0f}, 0.0f},    {0, {30.0f, 0.0f, -60.0f}, 2.0f}, {2, {35.0f, 0.0f, -100.0f}, 0.0f},
    };
    for (const auto& w : wide) {
        AIScore s{};
        s.slSwing = static_cast<int32_t>(w.kind);
        // Kind 1 needs its own record, so record 0 is copied there. For kinds 0 and 2 the index is
        // 0 and the record is assigned to itself.
        t.pSearchBuff[w.kind % 2] = R;
        s.vTarget = w.target;
        t.calcBaseScore(s);
        EXPECT_FLOAT_EQ(w.term0, s.afTerm[0]) << w.kind << " " << w.target.x << "," << w.target.z;
        EXPECT_FLOAT_EQ(0.0f, s.afTerm[6]);
    }
}

// ---- the bosses' receive and reading ----

TEST_F(Singles, AReceivingBossStartsBehindItsBaselineAndHeadsWhereItIsGoing) {
    // Both facings are tried because the start lies behind the player: facing -1 gives z = 142.62,
    // which is 1.2 * 118.85, and facing 1 gives -142.62.
    for (const float facing : {-1.0f, 1.0f}) {
        auto& t = install<ai_tact_ac_duke>(3);
        pl(0).vDir = {0.0f, 0.0f, facing};
        ai(0).mode = player_ai::kMODE_RECEIVE;
        t.initPerPoint();
        EXPECT_NEAR(-facing * 142.62f, pl(0).vPos.z, 1e-3);
        EXPECT_EQ(1, t.slBaseTactics);
        ai(0).vMove = {3.0f, 0.0f, 77.0f};
        EXPECT_FLOAT_EQ(77.0f, t.getBasePosZ(nullptr));
    }
    // Outside the receive mode initPerPoint must leave the player where it stands, so 50 has to
    // survive the call.
    pl(0).vPos.z = 50.0f;
    ai(0).mode = player_ai::kMODE_DEFENCE;
    install<ai_tact_ac_king>(3).initPerPoint();
    EXPECT_FLOAT_EQ(50.0f, pl(0).vPos.z);
}

TEST_F(Singles, TheDukeDrawsForAnUnderhandServeOnlyWhenTheReceiverHeadsBehindItsBaseline) {
    auto& t = install<ai_tact_ac_duke>(3);
    // A second generator with the same seed acts as a ruler: if the brain's next number equals the
    // first one here, the call before it drew nothing.
    _sRandomObject fresh(7);
    ai(0).random.init_genrand(7);
    pl(1).vPos = pl(1).vPos_old = {0.0f, 0.0f, -100.0f};
    pl(1).vMove = {0.0f, 0.0f, 0.5f};
    EXPECT_FALSE(t.isUseUnderServe());
    EXPECT_EQ(fresh.genrand_int32(), ai(0).random.genrand_int32());  // no draw
    ai(0).random.init_genrand(7);
    pl(1).vMove = {0.0f, 0.0f, -1.0f};
    // The answer is yes when the low byte of the draw divides by 5, which holds for 52 of its 256
    // values, about one in five.
    const uint32_t g = _sRandomObject(7).genrand_int32();
    EXPECT_EQ((g & 0xFFu) % 5u == 0, t.isUseUnderServe());
    // Skipping one number here and then comparing the next shows that the decision used up exactly
    // one draw.
    _sRandomObject second(7);
    second.genrand_int32();
    EXPECT_EQ(second.genrand_int32(), ai(0).random.genrand_int32());
    // Installing the king replaces the duke, so t must not be used from here on.
    EXPECT_FALSE(install<ai_tact_ac_king>(3).isUseUnderServe());
}

TEST_F(Singles, TheIntermediateGuessesLateOnlyAtTwentyAfterSeeingTheSwingEarly) {
    // Both conditions are needed: exactly 20 frames left, and a shot first seen at more than 75.
    // One frame to either side fails, even when the shot was seen at 90.
    const struct {
        long frames;
        float seen;
        bool moves;
    } cases[] = {{20, 76.0f, true}, {20, 75.0f, false}, {21, 76.0f, false}, {19, 90.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " " << c.seen);
        auto& t = install<ai_tact_ac_intermediate>(3);
        player& A = pl(1);
        A.ulFlag |= player_ai::kPL_CONTACT;
        A.swingSearch.slImpactFrames = static_cast<int32_t>(c.frames);
        A.swingSearch.vBall = {0.0f, 20.0f, -100.0f};
        // The noted shot is written by hand, so the row alone decides how early the swing was
        // seen.
        t.bAdvShotNoted = true;
        t.fAdvImpactFrames = c.seen;
        t.avAdvSnipe[1] = {-30.0f, 0.0f, 100.0f};
        t.avAdvSnipe[4] = {30.0f, 0.0f, 100.0f};
        t.vWork = A.swingSearch.vBall;
        // The goal starts on the centre line, so any x other than 0 afterwards comes from the
        // guess. The two noted places are at -30 and 30 and either may be picked, hence the
        // absolute value.
        ai(0).vMove = {0.0f, 0.0f, 100.0f};
        t.checkBaseTactics();
        if (c.moves)
            EXPECT_NEAR(30.0f, std::fabs(ai(0).vMove.x), 1e-3);
        else
            EXPECT_FLOAT_EQ(0.0f, ai(0).vMove.x);
        // The player outlives the tactics of this row, so the flag is taken off again before the
        // next one.
        A.ulFlag &= ~player_ai::kPL_CONTACT;
    }
}

}  // namespace
