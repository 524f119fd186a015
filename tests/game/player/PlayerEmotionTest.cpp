// The reactions between rallies: the table, the seeded weighted pick and its
// filters, the searches after the point and at the change of ends, and the
// tension and emotion level they rest on. Headless, on the match fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Field.h"
#include "game/court/CourtOfficialManager.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/challenge/ChMatch.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::MatchTest;

class EmotionTest : public MatchTest {
protected:
    playerManager& pm() { return *g_pTennis->pPlayerManager_; }
    void setUpMatch(long players, long mode = 3) {
        start({.players = players, .deuce = 6, .mode = mode});
        pm().setting();
        pm().init();
        for (long i = 0; i < 4; ++i) pl(i).random.init_genrand(1234 + static_cast<unsigned long>(i));
        pm().initSearchEmotion();
    }
    static long row(const tnsEmotionData* r) { return r == nullptr ? -1 : static_cast<long>(r - l_aEmotionInfo); }
    // Weights back to 1.0 and a fresh batch before each pick.
    std::map<long, int> picks(player& p, long category, long lo, long hi, int n, const std::vector<int32_t>& used = {}) {
        std::map<long, int> count;
        for (int i = 0; i < n; ++i) {
            p.initEmotionConstructor();
            pm().initSearchEmotion();
            for (size_t u = 0; u < used.size(); ++u) pm().aUsedEmotion[(p.slPlno + 1 + u) & 3] = used[u];
            ++count[row(pm().searchEmotion(&p, category, lo, hi, false, false))];
        }
        return count;
    }
};

// ---- the table ----

TEST(EmotionTable, RowsByCategoryAndTheEndRecord) {
    std::map<int32_t, int> perCategory;
    long rows = 0;
    while (l_aEmotionInfo[rows].alMotion[0] != -1) ++perCategory[l_aEmotionInfo[rows++].slCategory];
    EXPECT_EQ(kEMOTION_RECORDS, rows);
    const std::map<int32_t, int> expected{{0, 32}, {1, 16}, {3, 10}, {4, 10}, {5, 4}, {6, 10}, {7, 14},
                                          {8, 14}, {9, 8},  {10, 2}, {11, 2}, {12, 1}, {13, 12}};
    EXPECT_EQ(expected, perCategory);
    const tnsEmotionData& end = l_aEmotionInfo[kEMOTION_RECORDS];
    EXPECT_EQ(0, end.alMotion[1] + end.slCategory + end.slReserve + static_cast<int>(end.ulFlag));
    EXPECT_EQ(0.0f, end.fWeight);
}

TEST(EmotionTable, TellingRows) {
    const tnsEmotionData* t = l_aEmotionInfo;
    // Defaults on a plain row.
    EXPECT_EQ(472, t[0].alMotion[0]);
    EXPECT_EQ(-1, t[0].alMotion[1]);
    EXPECT_EQ(23, t[0].alMorph[0][1]);
    EXPECT_EQ(-1, t[0].alMorph[1][0]);
    EXPECT_EQ(180, t[0].slReserve);
    EXPECT_EQ(0.5f, t[0].fWeightDecay);
    EXPECT_EQ(0.6f, t[39].fAreaZ);
    EXPECT_EQ(1.0f, t[39].fAreaRangeX);
    EXPECT_EQ(24, t[12].alMorph[0][1]);
    EXPECT_EQ(0.01f, t[10].fAreaRangeZ);
    EXPECT_EQ(0.0f, t[40].fWeight);
    EXPECT_EQ(0x8u, t[40].ulFlag);
    EXPECT_EQ(30, t[56].slEyeWait);
    EXPECT_EQ(60, t[62].slEyeWait);
    EXPECT_EQ(3, t[76].scRoomDir + t[76].scBodyDir - 1);  // 544: body 0, room 4
    EXPECT_EQ(18, t[84].alBall[0]);
    EXPECT_EQ(0.0f, t[85].fAreaRangeX);
    EXPECT_EQ(0.8f, t[86].fAreaX);
    EXPECT_EQ(49, t[90].alMorph[1][0]);
    EXPECT_EQ(0x4u, t[90].ulFlag);
    for (long r = 91; r <= 102; ++r) EXPECT_EQ(0u, t[r].ulCharaMask & (1u << 12)) << r;
    EXPECT_EQ(2, t[118].scRoomDir);
    EXPECT_EQ(0, t[118].scBodyDir);
    EXPECT_NEAR(3.14159f, t[117].fAngle, 1e-5);
    EXPECT_EQ(0.0f, t[131].fAngle);
    EXPECT_EQ(0.0f, t[132].fAngle);
    EXPECT_EQ(0x94u, t[122].ulFlag);
    EXPECT_EQ(520, t[127].alMotion[1]);
    EXPECT_EQ(634, t[134].alMotion[0]);
}

// ---- the pick ----

// Category 6 level 2 for character 7: weights 1, 0.5, 1, 1, 2, 0.5, 1.
TEST_F(EmotionTest, SeededPicksFollowTheWeightShares) {
    setUpMatch(2);
    player& p = pl(0);
    p.slChara = 7;
    const int n = 10000;
    const auto count = picks(p, 6, 2, 2, n);
    float total = 0.0f;
    for (long r = 49; r <= 55; ++r) total += l_aEmotionInfo[r].fWeight;
    for (long r = 49; r <= 55; ++r) {
        const auto it = count.find(r);
        const float share = it == count.end() ? 0.0f : static_cast<float>(it->second) / n;
        EXPECT_NEAR(l_aEmotionInfo[r].fWeight / total, share, 0.02f) << "row " << r;
    }
    EXPECT_EQ(0u, count.count(-1));
}

// A motion another slot took in the batch weighs a hundredth.
TEST_F(EmotionTest, AMotionTakenInTheBatchWeighsAHundredth) {
    setUpMatch(2);
    player& p = pl(0);
    p.slChara = 0;
    // Category 6 level 1: rows 46..48, the first two taken.
    const int n = 10000;
    auto count = picks(p, 6, 1, 1, n, {526, 527});
    EXPECT_NEAR(1.0f / 1.02f, static_cast<float>(count.at(48)) / n, 0.005f);
    EXPECT_NEAR(0.02f / 1.02f, static_cast<float>(count[46] + count[47]) / n, 0.005f);
}

TEST_F(EmotionTest, AWeightOfZeroIsNeverChosenBesideAnother) {
    setUpMatch(2);
    const auto count = picks(pl(0), 4, 0, 2, 2000);
    EXPECT_EQ(0u, count.count(40));
    // Alone it is still the answer (the total is 0: the last candidate).
    EXPECT_EQ(2000, picks(pl(0), 4, 2, 2, 2000)[40]);
}

TEST_F(EmotionTest, PickedMotionDecaysAndRegainsWhileACandidate) {
    setUpMatch(2);
    player& p = pl(0);
    const tnsEmotionData* r = pm().searchEmotion(&p, 5, 0, 0, false, false);
    ASSERT_EQ(44, row(r));
    EXPECT_EQ(520, pm().aUsedEmotion[0]);
    EXPECT_FLOAT_EQ(0.5f, p.pEmotionWeight[520]);
    pm().searchEmotion(&p, 5, 0, 0, false, false);  // +0.15, then halved
    EXPECT_FLOAT_EQ(0.325f, p.pEmotionWeight[520]);
    p.pEmotionWeight[520] = 0.95f;
    pm().searchEmotion(&p, 5, 1, 1, false, false);  // not a candidate: unchanged
    EXPECT_FLOAT_EQ(0.95f, p.pEmotionWeight[520]);
}

TEST_F(EmotionTest, CharacterAndSurfaceMasks) {
    setUpMatch(2);
    player& p = pl(0);
    p.slChara = 12;
    EXPECT_EQ(nullptr, pm().searchEmotion(&p, 13, 0, 0, false, false));
    p.slChara = 4;
    EXPECT_EQ(444, pm().searchEmotion(&p, 13, 0, 0, false, false)->alMotion[0]);
    p.slChara = 13;
    EXPECT_EQ(444, pm().searchEmotion(&p, 13, 0, 0, false, false)->alMotion[0]);
    // Row 5 only on surface 0 (stage 1); character 0 lacks row 6's mask.
    p.slChara = 0;
    g_pTennis->pField_->stage = 2;
    EXPECT_EQ(0u, picks(p, 0, 1, 1, 500).count(5));
    g_pTennis->pField_->stage = 1;
    const auto onGrass = picks(p, 0, 1, 1, 500);
    EXPECT_GT(onGrass.count(5), 0u);
    EXPECT_EQ(0u, onGrass.count(6));
}

// With the position check: body sector and movement, room and depth.
TEST_F(EmotionTest, PositionFilters) {
    setUpMatch(2);
    player& p = pl(0);
    p.vRot.y = p.fAngle_motion = 0.0f;
    p.vMove_frame = {0.0f, 0.0f, 0.0f};
    p.vPos = {0.0f, 0.0f, -60.0f};
    // At rest no walking record of category 7 qualifies.
    EXPECT_EQ(nullptr, pm().searchEmotion(&p, 7, 1, 1, false, true));
    // Neutral at rest: only the six standing rows.
    for (const auto& [r, n] : picks(p, 8, 0, 0, 300)) EXPECT_TRUE(r >= 70 && r <= 83) << r;
    pm().initSearchEmotion();
    for (int i = 0; i < 50; ++i) {
        const long r = row(pm().searchEmotion(&p, 8, 0, 0, false, true));
        EXPECT_TRUE(r >= 70 && r <= 75) << r;
    }
    struct Case {
        float speed, z;
        long expected;
    };
    // Walking forward (sector 0) at 1.0..1.5 a frame, far from and near the net.
    for (const Case c : {Case{1.2f, -60.0f, 62}, Case{1.2f, -20.0f, -1}, Case{1.6f, -60.0f, -1},
                         Case{0.9f, -60.0f, -1}, Case{1.0f, -32.0f, 62}}) {
        p.vMove_frame = {0.0f, 0.0f, c.speed};
        p.vPos = {0.0f, 0.0f, c.z};
        pm().initSearchEmotion();
        EXPECT_EQ(c.expected, row(pm().searchEmotion(&p, 7, 1, 1, false, true))) << c.speed << " " << c.z;
    }
}

// ---- after the point ----

TEST_F(EmotionTest, AWonPointAtLevelZeroFindsNothing) {
    setUpMatch(2);
    point(0);
    pl(0).slEmotion_level = 0;
    pm().searchPointMotion();
    EXPECT_EQ(nullptr, pl(0).pEmotion);
    EXPECT_EQ(0, pl(0).pEmotion == nullptr ? 0 : 1);
    pl(0).slEmotion_level = 1;
    pm().searchPointMotion();
    ASSERT_NE(nullptr, pl(0).pEmotion);
    EXPECT_EQ(0, pl(0).pEmotion->slCategory);
    EXPECT_EQ(1, pl(0).pEmotion->slLevel);
}

TEST_F(EmotionTest, LostPointLevels) {
    setUpMatch(2);
    point(0);
    for (const auto& [level, expected] : std::vector<std::pair<int, int>>{{0, 1}, {2, 1}, {3, 2}, {5, 2}, {6, 2}}) {
        pl(1).slEmotion_level = level;
        pm().searchPointMotion();
        ASSERT_NE(nullptr, pl(1).pEmotion) << level;
        EXPECT_EQ(1, pl(1).pEmotion->slCategory);
        EXPECT_EQ(expected, pl(1).pEmotion->slLevel) << level;
        EXPECT_EQ(0.0f, pl(1).fEmotion_frame);
    }
}

TEST_F(EmotionTest, DoublesPartnersCopyAPairRecord) {
    setUpMatch(4);
    point(1);
    for (long i = 0; i < 4; ++i) pl(i).slEmotion_level = 4;
    pm().searchPointMotion();
    ASSERT_NE(nullptr, pl(0).pEmotion);
    EXPECT_EQ(1, pl(0).pEmotion->slCategory);
    EXPECT_EQ(0, pl(0).pEmotion->slLevel);
    EXPECT_NE(-1, pl(0).pEmotion->alMotion[1]);
    EXPECT_EQ(pl(0).pEmotion, pl(2).pEmotion);
    ASSERT_NE(nullptr, pl(1).pEmotion);
    // Won in doubles at 4: levels 1..2.
    EXPECT_EQ(0, pl(1).pEmotion->slCategory);
    EXPECT_GE(pl(1).pEmotion->slLevel, 1);
    EXPECT_LE(pl(1).pEmotion->slLevel, 2);
    EXPECT_EQ(pl(1).pEmotion, pl(3).pEmotion);
}

TEST_F(EmotionTest, AChallengeSuccessCountsAsWon) {
    setUpMatch(2, 4);
    // A mission the game master's won point succeeds in (slot 1 without a
    // master side).
    g_pTennis->pChMatch_->setMs(3, 9);
    point(1);
    ASSERT_TRUE(g_pTennis->pChMatch_->isSuccess());
    for (long i = 0; i < 2; ++i) pl(i).slEmotion_level = 2;
    pm().searchPointMotion();
    for (long i = 0; i < 2; ++i) {
        ASSERT_NE(nullptr, pl(i).pEmotion) << i;
        EXPECT_EQ(0, pl(i).pEmotion->slCategory) << i;
    }
}

TEST_F(EmotionTest, DeadBallReactionByLevelAndSide) {
    setUpMatch(2);
    point(0);
    pl(0).vMove_frame = pl(1).vMove_frame = {};
    pl(0).slEmotion_level = 5;
    pl(1).slEmotion_level = 2;
    pm().initSearchPointMotionConnect();
    pm().searchPointMotionConnect(0);
    pm().searchPointMotionConnect(1);
    ASSERT_NE(nullptr, pl(0).pEmotion);
    EXPECT_EQ(6, pl(0).pEmotion->slCategory);
    EXPECT_EQ(2, pl(0).pEmotion->slLevel);
    ASSERT_NE(nullptr, pl(1).pEmotion);
    EXPECT_EQ(8, pl(1).pEmotion->slCategory);
    EXPECT_FALSE(pm().isDesideConnectEmotion(0));
}

// ---- the change of ends ----

TEST_F(EmotionTest, ChangeOfEndsSinglesPlacesFarAndNearPlayers) {
    setUpMatch(2);
    const float w = m().getCourtWidth();
    const float depth = m().getCourt_z();
    for (int trial = 0; trial < 20; ++trial) {
        pl(0).vPos = {-40.0f, 0.0f, -130.0f};  // far from the post goal
        pl(1).vPos = {50.0f, 0.0f, 15.0f};     // beside it
        pm().searchChangeendNonRestS();
        for (long i = 0; i < 2; ++i) {
            ASSERT_NE(nullptr, pl(i).pEmotion);
            EXPECT_EQ(4, pl(i).pEmotion->slCategory);
            EXPECT_EQ(0, pl(i).pEmotion->slLevel);
        }
        // Far: 50..90 short of the goal, facing it.
        const _sVector3d g{w + 14.7f, 0.0f, -10.0f};
        const _sVector3d d = g - pl(0).vPos;
        const float dist = std::hypot(d.x, d.z);
        EXPECT_GE(dist, 50.0f - 1e-3f);
        EXPECT_LE(dist, 90.0f + 1e-3f);
        EXPECT_NEAR(std::atan2(d.x, d.z), pl(0).vRot.y, 1e-4f);
        EXPECT_EQ(0.0f, pl(0).vPos.y);
        // Near: on the line from the mirrored goal toward the far corner,
        // 0.7..0.9 of the depth short of it; the corner is on the other half.
        const _sVector3d q = pl(1).vPos;
        EXPECT_LT(q.z, 0.0f);
        const float yaw = pl(1).vRot.y;
        const float t = (-depth - q.z) / std::cos(yaw);
        const float cornerX = q.x + std::sin(yaw) * t;
        EXPECT_GE(cornerX, 0.9f * m().getCourt_singles_x() - 1e-2f);
        EXPECT_LE(cornerX, 1.1f * m().getCourt_singles_x() + 1e-2f);
        EXPECT_GE(t, 0.7f * depth - 1e-2f);
        EXPECT_LE(t, 0.9f * depth + 1e-2f);
        const _sVector3d back{w + 14.7f, 0.0f, -10.0f};  // mirrored goal: behind the player on that line
        EXPECT_NEAR(std::atan2(q.x - back.x, q.z - back.z), yaw, 1e-3f);
    }
}

TEST_F(EmotionTest, ChangeOfEndsDoublesPutsBothMembersAtOneRandomPlace) {
    setUpMatch(4);
    for (long i = 0; i < 4; ++i) pl(i).vPos = {0.0f, 0.0f, (i & 1) != 0 ? 100.0f : -100.0f};
    pm().searchChangeendNonRestD();
    for (long s = 0; s < 2; ++s) {
        ASSERT_NE(nullptr, pl(s).pEmotion);
        EXPECT_EQ(pl(s).pEmotion, pl(s + 2).pEmotion);
        const long r = row(pl(s).pEmotion);
        EXPECT_TRUE(r >= 122 && r <= 124) << r;
        EXPECT_TRUE(pl(s).vPos == pl(s + 2).vPos);
        EXPECT_LE(std::fabs(pl(s).vPos.x), 0.5f * 41.15f + 1e-3f);
        const float z = std::fabs(pl(s).vPos.z) / 118.85f;
        EXPECT_GE(z, 0.4f - 1e-4f);
        EXPECT_LE(z, 0.8f + 1e-4f);
        EXPECT_EQ(s == 0 ? -1.0f : 1.0f, std::copysign(1.0f, pl(s).vPos.z));
    }
}

TEST_F(EmotionTest, ChangeOfEndsWithARestByTheChairsHalf) {
    setUpMatch(2);
    // Stage 0's singles chairs: slot 0's at z +25, slot 1's at z -25, so
    // neither is on its player's half below: levels 0..1.
    g_pTennis->pField_->stage = 0;
    ASSERT_LT(g_pTennis->pOfficialManager_->getPlayerChairPos(1)->z, 0.0f);
    std::map<long, int> seen[2];
    for (int trial = 0; trial < 200; ++trial) {
        pl(0).vPos = {0.0f, 0.0f, -100.0f};
        pl(1).vPos = {0.0f, 0.0f, 100.0f};
        pm().searchChangeendRestS();
        for (long i = 0; i < 2; ++i) ++seen[i][row(pl(i).pEmotion)];
    }
    EXPECT_GT(seen[1].count(43), 0u);  // level 1 reachable
    EXPECT_EQ(0u, seen[0].count(40) + seen[1].count(40));  // weight 0
    EXPECT_EQ(0u, seen[0].count(-1) + seen[1].count(-1));
}

// ---- tension and level ----

TEST_F(EmotionTest, TensionFromThePointCounts) {
    struct Case {
        const char* points;
        int tension0;
    };
    for (const Case c : {Case{"", 1}, Case{"00", 1}, Case{"11", 2}, Case{"000111", 4}, Case{"0001110", 3},
                         Case{"00011101", 2}, Case{"0001111", 2}}) {
        setUpMatch(2);
        play(c.points);
        pl(0).calcTension();
        EXPECT_EQ(c.tension0, pl(0).slTension) << c.points << " " << m().getPoints(0) << "-" << m().getPoints(1);
        TearDown();
        SetUp();
    }
}

TEST_F(EmotionTest, LevelWithReversalPointsAndDeuce) {
    setUpMatch(2);
    struct Case {
        const char* points;
        int reversal;
        int level0, level1;
    };
    // Slot 0 serves; tension then the bonus for the point just played.
    for (const Case c : {Case{"1", 0, 1, 1}, Case{"1", 3, 2, 1}, Case{"0", 1, 1, 1}, Case{"0", 2, 2, 1},
                         Case{"0", 3, 3, 1}, Case{"0", 5, 3, 1}, Case{"01", 0, 2, 1}, Case{"0001110", 0, 4, 5},
                         Case{"0001111", 0, 5, 4}}) {
        TearDown();
        SetUp();
        setUpMatch(2);
        const std::string s = c.points;
        play(s.substr(0, s.size() - 1));
        pl(0).calcTension();
        pl(1).calcTension();
        play(s.substr(s.size() - 1));
        pl(0).slReversal_point = c.reversal;
        pl(1).slReversal_point = 0;
        pl(0).calcEmotion_level();
        pl(1).calcEmotion_level();
        EXPECT_EQ(c.level0, pl(0).slEmotion_level) << c.points << " " << c.reversal << " " << m().getPoints(0) << "-" << m().getPoints(1);
        EXPECT_EQ(c.level1, pl(1).slEmotion_level) << c.points;
    }
}

}  // namespace

namespace {

// ---- faces and scenes ----

TEST_F(EmotionTest, TheAlternativeFaceFromPointEightOn) {
    setUpMatch(2);
    const int n = 10000;
    int alt = 0;
    for (int i = 0; i < n; ++i) {
        const long m = pl(0).getEmotionMorphID(&l_aEmotionInfo[0]);
        ASSERT_TRUE(m == 0 || m == 23) << m;
        alt += m == 23 ? 1 : 0;
    }
    EXPECT_NEAR(0.2f, static_cast<float>(alt) / n, 0.02f);
    // No alternative: no draw.
    const uint32_t before = _sRandomObject(pl(0).random).genrand_int32();
    EXPECT_EQ(46, pl(0).getEmotionMorphID(&l_aEmotionInfo[39]));
    EXPECT_EQ(before, pl(0).random.genrand_int32());
}

// Kinds 1 and 2 give only the game master's side a reaction and show it
// alone; 3 and 4 only the other side.
TEST_F(EmotionTest, EntranceByKind) {
    setUpMatch(2);
    g_pTennis->pVs_->master = 0;  // slot 0
    struct Case {
        long kind;
        long side;
        int level;
    };
    for (const Case c : {Case{1, 0, 2}, Case{2, 0, 2}, Case{3, 1, 3}, Case{4, 1, 3}}) {
        SCOPED_TRACE(c.kind);
        pm().setEntranceMotion(c.kind);
        EXPECT_EQ(1, pl(c.side).bPut);
        EXPECT_EQ(0, pl(c.side ^ 1).bPut);
        EXPECT_EQ(c.level == 2 ? 637 : 636, pm().aUsedEmotion[c.side]);
        EXPECT_EQ(-1, pm().aUsedEmotion[c.side ^ 1]);
        EXPECT_EQ(nullptr, pl(c.side).pEmotion);  // started
    }
}

// While the ball is dead a player without input gets its reaction once and
// stops taking input; one still pressing keeps playing until the next batch.
TEST_F(EmotionTest, DeadBallReactionsStartOnceForPlayersWithoutInput) {
    setUpMatch(2);
    point(0);
    for (long i = 0; i < 2; ++i) {
        pl(i).slEmotion_level = 0;
        pl(i).bMove = 1;
        pl(i).key.vDir = {};
    }
    pl(1).key.vDir = {1.0f, 0.0f, 0.0f};
    pm().setEmoMotion(false);
    pm().setEmoMotion_for_pass();
    EXPECT_TRUE(pm().isDesideConnectEmotion(0));
    EXPECT_EQ(0, pl(0).bMove);
    EXPECT_EQ(nullptr, pl(0).pEmotion);  // started
    const int32_t first = pm().aUsedEmotion[0];
    EXPECT_NE(-1, first);
    EXPECT_FALSE(pm().isDesideConnectEmotion(1));
    EXPECT_EQ(1, pl(1).bMove);
    pm().setEmoMotion_for_pass();  // decided: not searched again
    EXPECT_EQ(first, pm().aUsedEmotion[0]);
    EXPECT_EQ(-1, pm().aUsedEmotion[1]);
    pm().setEmoMotion(false);
    EXPECT_FALSE(pm().isDesideConnectEmotion(0));
}

// After the first game of a set, and in a tie-break, the walk has no rest
// (no level above 0); otherwise the chair's half decides.
TEST_F(EmotionTest, ChangeOfEndsWithOrWithoutARest) {
    setUpMatch(2);
    g_pTennis->pField_->stage = 0;  // slot 0's chair at z +25
    ASSERT_GT(g_pTennis->pOfficialManager_->getPlayerChairPos(0)->z, 0.0f);
    play("A");  // one game
    std::set<long> levels;
    for (int i = 0; i < 100; ++i) {
        pl(0).vPos = {0.0f, 0.0f, 100.0f};
        pm().setChangeendMotion();
        for (long r = 39; r <= 43; ++r)
            if (pm().aUsedEmotion[0] == l_aEmotionInfo[r].alMotion[0]) levels.insert(l_aEmotionInfo[r].slLevel);
    }
    EXPECT_EQ(std::set<long>{0}, levels);
    play("BA");  // three games: a rest, the chair on slot 0's half
    levels.clear();
    for (int i = 0; i < 300; ++i) {
        pl(0).vPos = {0.0f, 0.0f, 100.0f};
        pm().setChangeendMotion();
        for (long r = 39; r <= 43; ++r)
            if (pm().aUsedEmotion[0] == l_aEmotionInfo[r].alMotion[0]) levels.insert(l_aEmotionInfo[r].slLevel);
    }
    EXPECT_EQ((std::set<long>{0, 1}), levels);  // level 2 is row 40, of weight 0
}

}  // namespace
