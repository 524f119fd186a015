// Target scoring on a seeded brain: the limits, the class and direction
// filter, the situation term, the keeping rule and the order of draws.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/ai/AiTactics.h"
#include "game/ai/PlayerAi.h"
#include "game/player/Player.h"
#include "tests/game/ai/AiFixture.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::AiTest;

// Scores by a fixed first term.
class FixedScore : public ai_tactics {
public:
    void calcBaseScore(AIScore& s) override { s.afTerm[0] = term0; }
    float term0 = 0.0f;
};

class Score : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        setUpMatch(2);
        brain().random.init_genrand(1234);
        for (float& p : brain().afChara) p = 1.0f;
        brain().clearScore();
        swing.ulFlag = 0x80020;  // class 0: a top-spin family swing
    }
    player_ai& brain() { return ai(0); }
    // The tactics' search record for swing kind 0, with a contact at x.
    void record(float impactX) {
        tnsSwingSearch& r = brain().pTactics->pSearchBuff[0];
        r.slSwing = 3;
        r.pSwingData = &swing;
        r.vImpact = {impactX, 10.0f, pl(0).vPos_old.z};
    }
    tnsSwingData swing{};
};

TEST_F(Score, FullLimitsKeepEveryInCourtTarget) {
    const _sVector3d targets[] = {{41.15f, 0, 100.0f}, {-41.15f, 0, 12.0f}, {0, 0, 118.85f}, {20, 0, 160.0f}};
    for (const _sVector3d& t : targets) {
        brain().clearScore();
        brain().setScore(t, 0, 1.0f, 0.0f, 3);
        EXPECT_EQ(t, brain().score.vTarget);
        EXPECT_EQ(3, brain().score.slTargetKind);
    }
}

TEST_F(Score, TheFirstLimitsPullATargetIn) {
    brain().afChara[53] = 0.5f;
    brain().afChara[54] = 0.2f;
    brain().setScore({41.15f, 0, 118.85f}, 0, 1.0f, 0.0f, 2);
    const AIScore& s = brain().score;
    EXPECT_LE(s.vTarget.x, 0.55f * 41.15f + 1e-3f);
    EXPECT_GE(s.vTarget.x, 0.5f * 41.15f - 1e-3f);
    EXPECT_LE(s.vTarget.z, (0.7f + 0.14f) * 118.85f + 1e-3f);
    // Narrow limits steer every kept target.
    EXPECT_EQ(-1, s.slTargetKind);
}

TEST_F(Score, AZeroWeightNeverKeeps) {
    record(0.0f);
    for (int block : {26, 30 + 2}) {  // the swing kind's weight; direction class 2
        SCOPED_TRACE(block);
        for (float& p : brain().afChara) p = 1.0f;
        brain().afChara[block] = 0.0f;
        brain().clearScore();
        for (int i = 0; i < 200; ++i) brain().setScore({0.0f, 0, 90.0f}, 0, 1.0f, 0.0f, 1);
        EXPECT_EQ(-1.0f, brain().score.fTotal);
    }
    // Classes 3 and 4 pass unfiltered.
    swing.ulFlag = 0x1000000;
    brain().setScore({0.0f, 0, 90.0f}, 0, 1.0f, 0.0f, 1);
    EXPECT_NE(-1.0f, brain().score.fTotal);
}

TEST_F(Score, SituationFromTheRecordAndTheAdversary) {
    AIScore s{};
    s.slSwing = 0;
    EXPECT_EQ(0.0f, brain().calcScoreSituation(s));  // no record
    record(20.0f);
    pl(1).vPos_old = {-20.0f, 0.0f, 100.0f};
    const _sVector3d I = brain().pTactics->pSearchBuff[0].vImpact;
    const float want = ((40.0f - 20.0f) / 41.15f) * (0.75f + 0.25f * 20.0f / 41.15f) *
                       (1.0f - 0.25f * std::fabs(I.z - 100.0f) / 237.7f);
    EXPECT_FLOAT_EQ(want, brain().calcScoreSituation(s));
}

TEST_F(Score, TheFirstCandidateAboveMinusOneIsKeptAndEqualValuesDoNotReplace) {
    auto* t = new FixedScore();
    ai_tactics::detach(brain().pTactics);
    brain().pTactics = t;
    t->setAI(&brain());
    t->term0 = -0.9f;
    brain().setScore({5.0f, 0, 90.0f}, 1, 1.0f, 0.0f, 0);
    EXPECT_EQ(5.0f, brain().score.vTarget.x);
    // A value equal to the best's does not replace it.
    const float inf = std::numeric_limits<float>::infinity();
    brain().score.fTotal = inf;
    t->term0 = inf;
    brain().setScore({-5.0f, 0, 90.0f}, 1, 1.0f, 0.0f, 0);
    EXPECT_EQ(5.0f, brain().score.vTarget.x);
    brain().score.fTotal = 1e30f;
    brain().setScore({-5.0f, 0, 90.0f}, 1, 1.0f, 0.0f, 0);
    EXPECT_EQ(-5.0f, brain().score.vTarget.x);
    EXPECT_EQ(inf, brain().score.fTotal);
}

TEST_F(Score, DrawsInOrder) {
    // Without a record: width, depth, the sign word, noise, the small add
    // and the comparison's jitter. With one: two filter draws first.
    for (bool withRecord : {false, true}) {
        SCOPED_TRACE(withRecord);
        if (withRecord) record(0.0f);
        brain().random.init_genrand(99);
        _sRandomObject mirror(99);
        brain().setScore({0.0f, 0, 90.0f}, 0, 1.0f, 0.0f, 1);
        if (withRecord) mirror.genrand_f32(), mirror.genrand_f32();
        mirror.genrand_f32();
        mirror.genrand_f32();
        mirror.genrand_int32();
        mirror.genrand_f32();
        mirror.genrand_f32();
        mirror.genrand_f32();
        EXPECT_EQ(mirror.genrand_int32(), brain().random.genrand_int32());
    }
}

TEST_F(Score, NoiseFollowsSteadiness) {
    auto* t = new FixedScore();
    ai_tactics::detach(brain().pTactics);
    brain().pTactics = t;
    t->setAI(&brain());
    t->term0 = 10.0f;
    // Steady (P59 = 1): only the small add, within 0.01.
    for (int i = 0; i < 50; ++i) {
        brain().clearScore();
        brain().setScore({0.0f, 0, 90.0f}, 2, 1.0f, 0.0f, 1);
        EXPECT_GE(brain().score.fTotal, 10.0f);
        EXPECT_LT(brain().score.fTotal, 10.011f);
    }
    // Unsteady (P59 = 0): up to half again either way.
    brain().afChara[59] = 0.0f;
    float lo = 100.0f, hi = 0.0f;
    for (int i = 0; i < 200; ++i) {
        brain().clearScore();
        brain().setScore({0.0f, 0, 90.0f}, 2, 1.0f, 0.0f, 1);
        lo = std::fmin(lo, brain().score.fTotal);
        hi = std::fmax(hi, brain().score.fTotal);
    }
    EXPECT_GE(lo, 5.0f);
    EXPECT_LE(hi, 15.02f);
    EXPECT_LT(lo, 8.0f);
    EXPECT_GT(hi, 12.0f);
}

}  // namespace
