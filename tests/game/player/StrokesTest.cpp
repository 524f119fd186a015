// The first half of a stroke on the headless root: the shot target's glide
// and presets, the swing search over flights launched through ball 0's shot
// solving with a swing file written here, and the impact point of a
// starting swing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "game/ball/Ball.h"
#include "game/ball/BallManager.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/model/GearModel.h"
#include "game/player/MotionLoad.h"
#include "game/player/Player.h"
#include "game/player/PlayerLoad.h"
#include "game/player/PlayerManager.h"
#include "tests/sceneframe/DatabaseFrames.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/support/HeadlessTennis.h"
#include "tools/writers/MotionFileBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"
#include "tests/game/player/PlayerFiles.h"
#include "tests/game/sound/SoundFixture.h"

using _sSerial::_sVector3d;

namespace {

constexpr float kPI = 3.1415927f;

bool strokes_onHalf(float z, float own) { return (z < 0.0f) == (own < 0.0f); }

_sVector3d turn(float a, const _sVector3d& v) {
    const float c = std::cos(a), s = std::sin(a);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

// The root with its players, match and ball 0; the swing and IK tables as
// they were are put back after each test.
class Strokes : public playerfiles::RootInFolder, public soundtest::CueLog {
protected:
    Strokes() : RootInFolder("strokes") {}
    void SetUp() override {
        // The cue sheets numbered as the root's sound numbers them.
        emu::kit::reset();
        RootInFolder::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(loadSheets(g_pTennis->pSound_));
        std::memcpy(swing_.data(), player::aSwingData, sizeof player::aSwingData);
        std::memcpy(ik_.data(), player::aSwingIKInfo, sizeof player::aSwingIKInfo);
        g_pTennis->slPlayerNum_ = 2;
        player& p = pl(0);
        p.slChara = 0;
        p.setPlayerData();
        p.bEntry = 1;
    }
    void TearDown() override {
        if (loaded_) g_pTennis->pPlayerLoad_->finish();
        player::removeSwingMap();
        std::memcpy(player::aSwingData, swing_.data(), sizeof player::aSwingData);
        std::memcpy(player::aSwingIKInfo, ik_.data(), sizeof player::aSwingIKInfo);
        RootInFolder::TearDown();
    }
    static player& pl(long slot) { return *g_pTennis->pPlayer_[slot]; }
    static match& m() { return *g_pTennis->pMatch_; }
    // Cues played on a sheet since the mark (cue -1: any).
    long played(int32_t sheet, int32_t cue = -1) const {
        long n = 0;
        for (const soundtest::Call& c : plays()) n += c.sheet == sheet && (cue < 0 || c.cue == cue);
        return n;
    }
    // The racket's cues (sheets 11 and 8) and the crowd's sighs (sheet 12,
    // cues 8 and 9).
    long rackets() const { return played(11) + played(8); }
    long sighs() const { return played(12, 8) + played(12, 9); }
    static tnsPlayerTuning& tuning() { return g_pTennis->pPlayerManager_->tuning; }
    // The motion files and the models of players 0 and 1 (character 0,
    // singles), loaded; player 0's motions bound.
    void loadMotions() {
        playerfiles::load(2, {0, 0, 0, 0});
        if (::testing::Test::HasFatalFailure()) return;
        loaded_ = true;
        player& p = pl(0);
        p.initMotionPerMatch();
        p.initMotionPerPoint();
        ASSERT_NE(nullptr, p.apAnimation.get());
    }

    std::vector<tnsSwingData> swing_ = std::vector<tnsSwingData>(player::kSWING_RECORDS);
    std::vector<tnsSwingIKInfo> ik_ = std::vector<tnsSwingIKInfo>(player::kSWING_RECORDS);
    bool loaded_ = false;
};

// ---------------------------------------------------------------- target

class ShotTarget : public Strokes {
protected:
    // Player 0 on the +z half at x, not swinging; the target at (tx, tz).
    player& at(float x, float z, float tx, float tz) {
        m().setGames(2, 6);
        player& p = pl(0);
        p.vPos = {x, 0.0f, z};
        p.vTarget = {tx, 0.0f, tz};
        p.ulFlag = 0;
        p.cServe_seq = 0;
        p.slPull_frame = 0;
        p.slTarget_preset = 0;
        p.swingSearch = tnsSwingSearch::empty(kPI);
        return p;
    }
    // The swing under way plays record 0 of table 0, a forehand (impact x
    // below 0) or a backhand.
    static void swinging(player& p, bool forehand, uint32_t recordFlags = 0) {
        player::aSwingData[0].avImpactOfs[0].x = forehand ? -5.0f : 5.0f;
        player::aSwingData[0].ulFlag = recordFlags;
        p.swingSearch.slTable = 0;
        p.swingSearch.slSwing = 0;
        p.ulFlag |= player::kFLAG_SWING;
    }
    static void frames(player& p, const _sVector3d& lever, int n) {
        for (int i = 0; i < n; ++i) p.moveTarget(p.vTarget, lever);
    }
};

// A neutral lever outside a swing glides to the centre 80 deep on the other
// half; the x step at r = 0.2 is doubled by the distance boost.
TEST_F(ShotTarget, ANeutralLeverGlidesToTheCentre) {
    player& p = at(0.0f, 100.0f, 0.2f * 0.95f * 41.15f, -80.0f);
    const float x0 = p.vTarget.x;
    p.moveTarget(p.vTarget, {});
    EXPECT_NEAR(x0 - x0 * 0.03f * 2.0f, p.vTarget.x, 1e-4f);
    EXPECT_FLOAT_EQ(-80.0f, p.vTarget.z);
    p.vTarget = {30.0f, 0.0f, -20.0f};
    frames(p, {}, 2000);
    EXPECT_NEAR(0.0f, p.vTarget.x, 1e-3f);
    EXPECT_NEAR(-80.0f, p.vTarget.z, 1e-3f);
    // From the -z half the target lies on the +z half.
    at(0.0f, -100.0f, 0.0f, 0.0f);
    frames(p, {}, 2000);
    EXPECT_NEAR(80.0f, p.vTarget.z, 1e-3f);
    EXPECT_FLOAT_EQ(80.0f, p.setTarget_neutral_z());
    EXPECT_FLOAT_EQ(0.0f, p.setTarget_neutral_x());
}

// Goals of a held lever: sideways to 0.95 of the sideline in play, forward
// to 0.95 of the baseline, back to a third of the own depth at least 20
// from the net, at least 54 with shot B.
TEST_F(ShotTarget, TheLeverGoals) {
    const struct {
        bool doubles;
        float z;
        _sVector3d lever;
        uint32_t flags;
        float x, tz;
    } rows[] = {
        {false, 100.0f, {1.0f, 0.0f, 0.0f}, 0, 39.0925f, -80.0f},
        {false, 100.0f, {-1.0f, 0.0f, 0.0f}, 0, -39.0925f, -80.0f},
        {true, 100.0f, {1.0f, 0.0f, 0.0f}, 0, 52.1075f, -80.0f},
        {false, 100.0f, {0.0f, 0.0f, -1.0f}, 0, 0.0f, -112.9075f},
        {false, -100.0f, {0.0f, 0.0f, 1.0f}, 0, 0.0f, 112.9075f},
        {false, 100.0f, {0.0f, 0.0f, 1.0f}, 0, 0.0f, -33.3333f},
        {false, 30.0f, {0.0f, 0.0f, 1.0f}, 0, 0.0f, -20.0f},
        {false, 100.0f, {0.0f, 0.0f, 1.0f}, player::kFLAG_SHOT_B, 0.0f, -54.0f},
        {false, 100.0f, {0.0f, 0.0f, 1.0f}, player::kFLAG_SHOT_B | player::kFLAG_DROP, 0.0f, -54.0f},
        {false, 100.0f, {0.0f, 0.0f, 1.0f}, player::kFLAG_SWING | player::kFLAG_SHOT_B | player::kFLAG_DROP, 0.0f,
         -33.3333f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.lever.x << "," << r.lever.z << " z " << r.z << " flags " << r.flags);
        player& p = at(0.0f, r.z, 0.0f, 0.0f);
        m().setGames(r.doubles ? 4 : 2, 6);
        p.ulFlag = r.flags;
        for (int i = 0; i < 2000; ++i) {
            p.moveTarget(p.vTarget, r.lever);
            p.ulFlag |= r.flags & player::kFLAG_DROP;
        }
        EXPECT_NEAR(r.x, p.vTarget.x, 1e-3f);
        EXPECT_NEAR(r.tz, p.vTarget.z, 1e-3f);
    }
}

// In the first 9 frames of a swing the lever places x directly: half the
// singles sideline toward the own side, less across from a wide place, the
// own x (at most 36.15) when the player rolls.
TEST_F(ShotTarget, TheLeverPresetOfASwing) {
    const struct {
        float x, lever;
        bool forehand, rollSwitch, rolling;
        float tx;
    } rows[] = {
        {30.0f, 1.0f, true, false, false, 20.575f},   {30.0f, -1.0f, true, false, false, -11.15f},
        {10.0f, -1.0f, true, false, false, -20.575f}, {-30.0f, -1.0f, false, false, false, -20.575f},
        {30.0f, 1.0f, false, true, true, 30.0f},      {40.0f, 1.0f, false, true, true, 36.15f},
        {-38.0f, -1.0f, true, true, true, -36.15f},   {-38.0f, 1.0f, true, true, false, 10.2875f},
        {30.0f, 1.0f, true, true, false, 20.575f},    {10.0f, 1.0f, false, true, false, 20.575f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "x " << r.x << " lever " << r.lever << " fore " << r.forehand);
        tuning().bRolling_always = r.rollSwitch ? 1 : 0;
        player& p = at(r.x, 100.0f, 0.0f, -80.0f);
        swinging(p, r.forehand);
        p.slTarget_preset = 10;
        EXPECT_EQ(r.rolling, p.isRolling({r.lever, 0.0f, 0.0f}));
        for (int i = 0; i < 9; ++i) {
            p.moveTarget(p.vTarget, {r.lever, 0.0f, 0.0f});
            ASSERT_FLOAT_EQ(r.tx, p.vTarget.x) << "frame " << i;
        }
        // The tenth frame glides.
        p.moveTarget(p.vTarget, {r.lever, 0.0f, 0.0f});
        EXPECT_NE(r.tx, p.vTarget.x);
    }
    // The receive makes the rolling test answer without the switch.
    tuning().bRolling_always = 0;
    player& p = at(30.0f, 100.0f, 0.0f, -80.0f);
    swinging(p, false);
    EXPECT_FALSE(p.isRolling({1.0f, 0.0f, 0.0f}));
    m().setStatus_ready();
    m().judgeShot(m().getReceiver());
    ASSERT_TRUE(m().isReceiver_received());
    EXPECT_TRUE(p.isRolling({1.0f, 0.0f, 0.0f}));
}

// A drop shot opens after the lever was pulled back long enough during a
// slice whose record allows it, and only survives while the lever stays
// back; a lob never lands at 20.
TEST_F(ShotTarget, DropShotAndLob) {
    player& p = at(0.0f, 100.0f, 30.0f, -80.0f);
    swinging(p, true, 0x200000);
    p.ulFlag |= player::kFLAG_SHOT_B;
    const float limit = 45.0f - p.pPlayerData->fDrop_quick * 15.0f;
    const _sVector3d back{0.0f, 0.0f, 1.0f};
    float xBefore = 0.0f;
    int opened = -1;
    for (int i = 0; i < 200 && opened < 0; ++i) {
        xBefore = p.vTarget.x;
        p.moveTarget(p.vTarget, back);
        if (p.ulFlag & player::kFLAG_DROP) opened = i;
    }
    ASSERT_GE(opened, 0);
    EXPECT_EQ(static_cast<int>(std::floor(limit)) + 1, p.slPull_frame);
    EXPECT_FLOAT_EQ(-20.0f, p.vTarget.z);
    EXPECT_LT(std::fabs(p.vTarget.x), std::fabs(xBefore) * 0.4f + 1e-3f);
    // Held back it stays open; any other lever z closes it.
    p.moveTarget(p.vTarget, back);
    EXPECT_TRUE(p.ulFlag & player::kFLAG_DROP);
    p.moveTarget(p.vTarget, {});
    EXPECT_FALSE(p.ulFlag & player::kFLAG_DROP);
    EXPECT_EQ(0, p.slPull_frame);
    // Without the record's permission the pull only counts.
    player& q = at(0.0f, 100.0f, 0.0f, -80.0f);
    swinging(q, true, 0);
    q.ulFlag |= player::kFLAG_SHOT_B;
    frames(q, back, 100);
    EXPECT_FALSE(q.ulFlag & player::kFLAG_DROP);
    EXPECT_EQ(100, q.slPull_frame);
    // A lob with the target at exactly 20 goes to 40, and the pull resets.
    player& l = at(0.0f, 30.0f, 0.0f, -20.0f);
    l.ulFlag = player::kFLAG_LOB;
    l.slPull_frame = 7;
    l.moveTarget(l.vTarget, back);
    EXPECT_FLOAT_EQ(-40.0f, l.vTarget.z);
    EXPECT_EQ(0, l.slPull_frame);
}

// While serving the target never moves; the swing and lob presets.
TEST_F(ShotTarget, ServingAndTheSwingPresets) {
    player& p = at(0.0f, 100.0f, 12.0f, -30.0f);
    p.cServe_seq = 2;
    frames(p, {1.0f, 0.0f, -1.0f}, 10);
    EXPECT_FLOAT_EQ(12.0f, p.vTarget.x);
    EXPECT_FLOAT_EQ(-30.0f, p.vTarget.z);
    p.ulFlag = 0;
    p.setTarget_swing(true);
    EXPECT_FLOAT_EQ(0.0f, p.vTarget.x);
    EXPECT_FLOAT_EQ(-80.0f, p.vTarget.z);
    p.ulFlag = player::kFLAG_LOB | player::kFLAG_DROP;
    p.setTarget_swing(true);
    EXPECT_FLOAT_EQ(0.0f, p.vTarget.x);
    EXPECT_FLOAT_EQ(-75.0f, p.vTarget.z);
    // Not reset: the drop narrows x, the lob deepens a short target only.
    p.vTarget = {20.0f, 0.0f, -50.0f};
    p.setTarget_swing_x_drop(false);
    p.setTarget_swing_z_lob(false);
    EXPECT_FLOAT_EQ(8.0f, p.vTarget.x);
    EXPECT_FLOAT_EQ(-75.0f, p.vTarget.z);
    p.vTarget.z = -100.0f;
    p.setTarget_swing_z_lob(false);
    EXPECT_FLOAT_EQ(-100.0f, p.vTarget.z);
}

// ---------------------------------------------------------------- search

// Player 0 on the +z half facing the net, the swing file written with every
// record answering nothing but the ones a test sets, and ball 0 launched
// from the other baseline.
class SwingSearch : public Strokes {
protected:
    void SetUp() override {
        Strokes::SetUp();
        if (HasFatalFailure()) return;
        loadMotions();
        if (HasFatalFailure()) return;
        player& p = pl(0);
        // The records whose motions are bound for character 0.
        for (long i = 0; i < player::kSWING_RECORDS && usable_.size() < 4; ++i) {
            const int32_t id = player::aSwingData[i].slMotion;
            if (id >= 0 && id < player::kBODY_MOTIONS && p.apAnimation[id] != nullptr) usable_.push_back(i);
        }
        ASSERT_EQ(4u, usable_.size());
        file_.assign(player::kSWING_RECORDS, tnsSwingData{});
        for (long i = 0; i < player::kSWING_RECORDS; ++i) file_[i].fMax_speed = 1.0f;
        stand({0.0f, 0.0f, 100.0f});
        launch({5.0f, 0.0f, 60.0f}, 3.0f);
    }
    void stand(const _sVector3d& at) {
        player& p = pl(0);
        p.vPos = at;
        p.vRot.y = p.fAngle_base = p.fAngle_motion = kPI;
        p.mRot = player::yawMatrix(kPI);
        p.ulFlag = player::kFLAG_SHOT_A;
    }
    ball& b() { return *g_pTennis->pFirstBall_; }
    void launch(_sVector3d target, float speed) {
        ball& bl = b();
        bl.ulState_ &= ~ball::kST_SERVE;
        bl.vPos_ = {0.0f, 10.0f, -110.0f};
        bl.calcTargetVectorSpeed(target, speed, false);
        bl.fCursor_ = 0.0f;
        b1_ = bl.slBound_frame_[0];
        b2_ = bl.slBound_frame_[1];
        ASSERT_LT(0, b1_);
        ASSERT_LT(b1_, b2_);
    }
    // The record at file position n (the n-th usable) with its impact point
    // of entry 0 at world point I for the player's place and yaw.
    tnsSwingData& record(long n, const _sVector3d& I, uint32_t flags = kGROUND, long slot = 0) {
        tnsSwingData& s = file_[usable_[n]];
        s.alEntryFrame[0] = 10;
        s.alEntryFrame[1] = s.alEntryFrame[2] = 0;
        s.slImpactFrame = 30;
        for (int k = 0; k < 3; ++k) entry(s, k, I, slot);
        s.vReach = {10.0f, 10.0f, 10.0f};
        s.fTurn_limit = 30.0f;
        s.fMax_speed = 2.0f;
        s.slRank = 0;
        s.ulFlag = flags;
        s.fPower_gain = 0.6f;
        return s;
    }
    // Entry k aimed at world point I; its racket line ends at I.
    void entry(tnsSwingData& s, int k, const _sVector3d& I, long slot = 0) {
        const player& p = pl(slot);
        _sVector3d ofs = turn(-p.vRot.y, I - p.vPos);
        ofs.x *= static_cast<float>(p.pPlayerData->slHand);
        s.avImpactOfs[k] = ofs;
        s.avReachBase[k] = ofs - _sVector3d{0.0f, 9.0f, 0.0f};
    }
    void write() { ASSERT_TRUE(player::memcpySwing_table(file_.data(), player::kSWING_TABLE_SIZE)); }
    long search() {
        player& p = pl(0);
        p.searchSwingMotion(p.swingSearch, p.swingSearch_alt, p.ulFlag, p.vSwing_pos);
        return p.swingSearch.slSwing;
    }
    _sVector3d ballAt(long i) { return b().locus_[i].pos; }

    static constexpr uint32_t kGROUND = 0x1 | 0x20 | 0x40 | 0x80 | 0x100 | 0x400;
    std::vector<long> usable_;
    std::vector<tnsSwingData> file_;
    long b1_ = 0, b2_ = 0;
};

// A ground stroke met where the flight passes the record's impact point:
// the index, frames, speed, places and power of the primary result.
TEST_F(SwingSearch, AGroundStrokeMeetsTheFlight) {
    const long j = b1_ + 4;
    ASSERT_LT(j, (b1_ + b2_) / 2);
    record(0, ballAt(j));
    write();
    player::aSwingIKInfo[usable_[0]].avIKHand[0] = {1.0f, 2.0f, 3.0f};
    player::aSwingIKInfo[usable_[0]].vIKRacket = {0.0f, 0.0f, 4.0f};
    player& p = pl(0);
    ASSERT_EQ(usable_[0], search());
    const tnsSwingSearch& s = p.swingSearch;
    EXPECT_EQ(0, s.slTable);
    EXPECT_EQ(j, s.slImpactIndex);
    EXPECT_EQ(j, s.slImpactFrames);
    EXPECT_EQ(1, s.bBounced);
    EXPECT_EQ(0, s.slEntry);
    EXPECT_FLOAT_EQ(10.0f, s.fStartFrame);
    EXPECT_FLOAT_EQ(20.0f / static_cast<float>(j), s.fSpeed);
    EXPECT_FLOAT_EQ(kPI, s.fAngle);
    EXPECT_EQ(ballAt(j), s.vBall);
    EXPECT_EQ(ballAt(j), p.vSwing_pos);
    EXPECT_NEAR(0.0f, (s.vImpact - ballAt(j)).getLength(), 1e-3f);
    // The hand point turned with the body (facing -z): x and z flip.
    EXPECT_NEAR(-1.0f, s.vHandPos.x, 1e-4f);
    EXPECT_NEAR(2.0f, s.vHandPos.y, 1e-4f);
    EXPECT_NEAR(97.0f, s.vHandPos.z, 1e-4f);
    EXPECT_NEAR(93.0f, s.vRacketPos.z, 1e-4f);
    EXPECT_EQ(&player::aSwingData[usable_[0]], s.pSwingData);
    EXPECT_TRUE(p.ulFlag & player::kFLAG_CONTACT);
    EXPECT_EQ(0, s.bAlternative);
    // No power from the net's bonus at 100 deep: the record's gain a frame.
    EXPECT_FLOAT_EQ(0.6f / 60.0f * static_cast<float>(j), s.fPower);
    EXPECT_TRUE(std::isfinite(s.fMissX));
    EXPECT_GE(s.fMissX, 0.0f);
}

// A ball that never reaches the player's depth is met at its second bounce.
TEST_F(SwingSearch, ABallThatNeverCrossesIsMetAtTheSecondBounce) {
    const _sVector3d B2 = ballAt(b2_);
    stand({B2.x, 0.0f, B2.z + 8.0f});
    record(0, B2 + _sVector3d{0.0f, 0.5f, 3.0f});
    write();
    player& p = pl(0);
    ASSERT_EQ(usable_[0], search());
    EXPECT_EQ(b2_, p.swingSearch.slImpactIndex);
    EXPECT_EQ(b2_ - 1, p.swingSearch.slImpactFrames);
    EXPECT_EQ(B2, p.swingSearch.vBall);
    EXPECT_EQ(1, p.swingSearch.bBounced);
    EXPECT_TRUE(p.ulFlag & player::kFLAG_CONTACT);
}

// Entries after an entry frame of 0 are never tried; with them on the list
// the third one meets the ball.
TEST_F(SwingSearch, EntriesEndAtTheFirstZeroFrame) {
    const long j = b1_ + 4;
    for (int32_t second : {0, 12}) {
        SCOPED_TRACE(second);
        tnsSwingData& s = record(0, ballAt(j));
        entry(s, 0, ballAt(j) + _sVector3d{30.0f, 0.0f, 0.0f});
        entry(s, 1, ballAt(j) + _sVector3d{30.0f, 0.0f, 0.0f});
        s.alEntryFrame[1] = second;
        s.alEntryFrame[2] = 14;
        write();
        player& p = pl(0);
        ASSERT_EQ(usable_[0], search());
        if (second == 0) {
            // Only entry 0 was tried: late or imperfect, the alternative.
            EXPECT_EQ(0, p.swingSearch.slEntry);
            EXPECT_EQ(1, p.swingSearch.bAlternative);
            EXPECT_FALSE(p.ulFlag & player::kFLAG_CONTACT);
        } else {
            EXPECT_EQ(2, p.swingSearch.slEntry);
            EXPECT_FLOAT_EQ(14.0f, p.swingSearch.fStartFrame);
            EXPECT_EQ(0, p.swingSearch.bAlternative);
        }
    }
}

// Equal scores: the first record in table order and the first entry win.
// After a primary, records ranked above its rank + 4 are not considered.
TEST_F(SwingSearch, TiesAndTheRankLimit) {
    const long j = b1_ + 4;
    tnsSwingData& a = record(0, ballAt(j));
    a.alEntryFrame[1] = 10;
    record(1, ballAt(j));
    write();
    ASSERT_EQ(usable_[0], search());
    EXPECT_EQ(0, pl(0).swingSearch.slEntry);

    const struct {
        int32_t rank;
        long winner;
    } rows[] = {{4, 1}, {5, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rank);
        // Record 0 misses by 5 (score 5); record 1 is exact (score of its
        // rank alone).
        record(0, ballAt(j) + _sVector3d{5.0f, 0.0f, 0.0f});
        record(1, ballAt(j)).slRank = r.rank;
        write();
        EXPECT_EQ(usable_[r.winner], search());
    }
}

// Nothing answers the button: no swing, no alternative, no contact.
TEST_F(SwingSearch, NothingFound) {
    record(0, ballAt(b1_ + 4));
    write();
    player& p = pl(0);
    p.ulFlag = player::kFLAG_SHOT_B | player::kFLAG_CONTACT;
    p.ulFlag &= ~player::kFLAG_SHOT_A;
    record(0, ballAt(b1_ + 4), kGROUND & ~0x2u & ~0x1u);
    file_[usable_[0]].ulFlag |= 0x1;
    write();
    EXPECT_EQ(-1, search());
    EXPECT_EQ(-1, p.swingSearch_alt.slSwing);
    EXPECT_EQ(0, p.swingSearch.bAlternative);
    EXPECT_EQ(1, p.swingSearch.fSpeed);
    EXPECT_FALSE(p.ulFlag & player::kFLAG_CONTACT);
    // Both buttons of a lob take it.
    p.ulFlag = player::kFLAG_LOB;
    EXPECT_EQ(usable_[0], search());
}

// A record whose speed limit or reach cannot divide is never tried.
TEST_F(SwingSearch, RecordsThatCannotDivideAreSkipped) {
    const long j = b1_ + 4;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float maxSpeed;
        _sVector3d reach;
    } rows[] = {
        {0.0f, {10.0f, 10.0f, 10.0f}}, {-1.0f, {10.0f, 10.0f, 10.0f}}, {nan, {10.0f, 10.0f, 10.0f}},
        {2.0f, {0.0f, 10.0f, 10.0f}},  {2.0f, {10.0f, -1.0f, 10.0f}},  {2.0f, {10.0f, 10.0f, 0.0f}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.maxSpeed << " " << r.reach.x << "," << r.reach.y << "," << r.reach.z);
        tnsSwingData& s = record(0, ballAt(j));
        s.fMax_speed = r.maxSpeed;
        s.vReach = r.reach;
        write();
        EXPECT_EQ(-1, search());
        EXPECT_EQ(-1, pl(0).swingSearch_alt.slSwing);
    }
}

// A serve in flight is searched only by its receiver.
TEST_F(SwingSearch, AServeIsSearchedOnlyByTheReceiver) {
    record(0, ballAt(b1_ + 4));
    write();
    b().ulState_ |= ball::kST_SERVE;
    player& p = pl(0);
    const long receiver = m().getReceiver();
    p.slPlno = static_cast<int32_t>(receiver);
    EXPECT_EQ(usable_[0], search());
    p.slPlno = static_cast<int32_t>((receiver + 1) & 3);
    EXPECT_EQ(-1, search());
    EXPECT_FALSE(p.ulFlag & player::kFLAG_CONTACT);
    p.slPlno = 0;
}

// A volley clears the drop bit; power at the start of a swing by depth.
TEST_F(SwingSearch, PowerAndTheDropBitOfAVolley) {
    const long j = b1_ - 6;
    ASSERT_GT(j, 10);
    record(0, ballAt(j), (kGROUND & ~0x400u) | 0x200 | 0x2);
    write();
    player& p = pl(0);
    p.ulFlag = player::kFLAG_SHOT_B | player::kFLAG_DROP;
    ASSERT_EQ(usable_[0], search());
    EXPECT_EQ(0, p.swingSearch.bBounced);
    EXPECT_FALSE(p.ulFlag & player::kFLAG_DROP);

    for (const auto& [z, first] : std::vector<std::pair<float, float>>{
             {0.0f, 0.5f}, {32.0f, 0.25f}, {-48.0f, 0.125f}, {64.0f, 0.0f}, {100.0f, 0.0f}}) {
        p.vPos.z = z;
        EXPECT_FLOAT_EQ(first, p.calcSwing_power_first()) << z;
    }
    EXPECT_FLOAT_EQ(0.6f / 60.0f, p.calcSwing_power_add());
    tnsSwingSearch none = tnsSwingSearch::empty(0.0f);
    EXPECT_FLOAT_EQ(0.0f, p.calcSwing_power_add(&none));
}

// A swing started through setMotion places its impact point; a curve swing
// does not.
TEST_F(SwingSearch, ASwingStartPlacesItsImpactPoint) {
    record(0, ballAt(b1_ + 4));
    write();
    player::aSwingIKInfo[usable_[0]].avIKHand[0] = {-2.0f, 0.0f, 1.0f};
    player& p = pl(0);
    p.swingSearch.slEntry = 0;
    const long id = player::aSwingData[usable_[0]].slMotion;
    ASSERT_EQ(&player::aSwingData[usable_[0]], player::getSwingData(id));
    for (signed char kind : {player::kKIND_SWING, player::kKIND_SWING_CURVE}) {
        SCOPED_TRACE(static_cast<int>(kind));
        p.setMotion(9, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
        p.setMotion(id, 0.25f, 1.0f, 0.0f, false, kind);
        ASSERT_EQ(id, p.newestBuffer().slMotionID);
        const _sVector3d want = kind == player::kKIND_SWING ? _sVector3d{-1.0f, 0.0f, 0.5f} : _sVector3d{};
        EXPECT_EQ(want, p.newestBuffer().vSwingShift);
    }
}

// ---------------------------------------------------------------- swing

// The swing step on the search's set-up: ball 0 hit by slot 1 toward
// player 0, one record meeting it after its bounce.
class Swing : public SwingSearch {
protected:
    void SetUp() override {
        SwingSearch::SetUp();
        if (HasFatalFailure()) return;
        mark();
        pl(0).card_data.ulCard_flag |= player::kCARD_USE;  // the card counters count
        ball& bl = b();
        bl.ucHitter_ = 1;
        bl.ulState_ &= ~0x10u;
        j_ = b1_ + 4;
        tnsSwingData& s = record(0, ballAt(j_));
        s.fStart_speed = 0.0f;
        s.fMax_speed = 4.0f;
        write();
        pl(0).setMotion(9, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    }
    void TearDown() override {
        mark();
        SwingSearch::TearDown();
    }
    // One frame of the swing and the motion; the ball a frame on.
    void step() {
        player& p = pl(0);
        p.playerSwing();
        p.execMotion();
        ball& bl = b();
        bl.fCursor_ += 1.0f;
        bl.vPos_ = bl.getBallInfo()->pos;
    }
    bool swinging() { return (pl(0).ulFlag & player::kFLAG_SWING) != 0; }
    long j_ = 0;
};

// A press while the ball goes away, or after holding the button since
// before the hit, does nothing; a held button under the limit swings.
TEST_F(Swing, PressesThatDoNotSwing) {
    player& p = pl(0);
    p.key.cButton_a = 1;
    b().ucHitter_ = 0;  // our own side hit it: going away
    step();
    EXPECT_FALSE(swinging());
    EXPECT_FALSE(p.ulFlag & player::kFLAG_BALL_COMING);
    EXPECT_EQ(-1, p.swingSearch.slSwing);
    b().ucHitter_ = 1;
    p.ulFlag |= player::kFLAG_HELD_BEFORE;
    p.slHold_frame = 5;
    step();
    EXPECT_TRUE(p.ulFlag & player::kFLAG_BALL_COMING);
    EXPECT_FALSE(swinging());
    p.slHold_frame = 4;
    step();
    EXPECT_TRUE(swinging());
    // Not yet served: nothing at all.
    p.ulFlag = 0;
    b().ulState_ |= 0x10u;
    step();
    EXPECT_FALSE(swinging());
}

// A swing that must start later waits with the buttons latched and starts
// from the latch once its speed is high enough; it blends in over the
// frames left to the impact, 5..20.
TEST_F(Swing, AWaitingSwingLatchesItsButtonsAndStartsLater) {
    file_[usable_[0]].fStart_speed = 1.2f;
    write();
    player& p = pl(0);
    p.key.cButton_a = 1;
    step();
    EXPECT_FALSE(swinging());
    EXPECT_EQ(1, p.key.acLatch[0]);
    EXPECT_EQ(10, p.slLatch_frame);
    EXPECT_FALSE(p.ulFlag & player::kFLAG_CONTACT);
    p.key.cButton_a = 0;
    int frames = 0;
    while (!swinging() && frames++ < 200) step();
    ASSERT_TRUE(swinging());
    const tnsSwingSearch& s = p.swingSearch;
    EXPECT_GE(s.fSpeed, 1.2f);
    EXPECT_TRUE(p.ulFlag & player::kFLAG_SWING_START);
    EXPECT_EQ(0, p.key.acLatch[0]);
    EXPECT_EQ(10, p.slTarget_preset);
    const player::tnsAnimBuffer& top = p.animBuffer[p.slAnimTop];
    EXPECT_EQ(player::aSwingData[usable_[0]].slMotion, top.slMotionID);
    const long t = std::clamp<long>(s.slImpactFrames, 5, 20);
    EXPECT_FLOAT_EQ(1.0f / static_cast<float>(t), top.fBlendSpeed);
    EXPECT_EQ(player::kKIND_SWING, top.scKind);
}

// A ball already more than 20 behind the player cancels an imperfect swing;
// just past the impact point the late swing starts.
TEST_F(Swing, ABallBehindThePlayerCancels) {
    player& p = pl(0);
    long behind = -1;
    for (long i = j_; i < b2_ && behind < 0; ++i)
        if (ballAt(i).z > 100.0f + 20.0f + 1.0f && b().locus_[i].vec.z > 0.0f) behind = i;
    ASSERT_GT(behind, 0);
    for (long cursor : {behind, j_ + 3}) {
        SCOPED_TRACE(cursor);
        p.ulFlag = player::kFLAG_SHOT_A;
        b().fCursor_ = static_cast<float>(cursor);
        b().vPos_ = b().getBallInfo()->pos;
        p.key.acLatch[0] = 1;
        p.key.cButton_a = 1;
        p.playerSwing();
        ASSERT_GE(p.swingSearch.slSwing, 0);
        EXPECT_EQ(1, p.swingSearch.bAlternative);
        EXPECT_EQ(cursor != behind, swinging());
        EXPECT_EQ(0, p.key.acLatch[0]);
    }
}

// The shot at the impact frame: the match's judgement, the ball's new
// flight toward the target, the counters and cues; then the swing plays to
// its end.
TEST_F(Swing, TheImpactHandsTheShotToTheBall) {
    player& p = pl(0);
    p.key.cButton_a = 1;
    step();
    ASSERT_TRUE(swinging());
    p.key.cButton_a = 0;
    const int32_t frames = p.swingSearch.slImpactFrames;
    for (int32_t i = 0; i < frames - 1; ++i) step();
    EXPECT_EQ(1, b().ucHitter_);
    EXPECT_GT(p.fPower, 0.0f);
    p.playerSwing();
    EXPECT_EQ(0, p.swingSearch.slImpactFrames);
    EXPECT_EQ(0, b().ucHitter_);
    EXPECT_LT(b().getBallInfo()->vec.z, 0.0f);
    EXPECT_EQ(1, p.slRally_count);       // the card's shot count
    EXPECT_EQ(1u, p.card_data.aulCount[7]);  // swings
    EXPECT_EQ(1, rackets());
    EXPECT_EQ(1, p.slRacketFlipFrame);
    EXPECT_EQ(0, sighs());
    EXPECT_FALSE(p.ulFlag & player::kFLAG_CONTACT);
    EXPECT_FALSE(b().ulState_ & 0x20u);
    EXPECT_FLOAT_EQ(p.getTotalFrame() - p.getMotionFrame(), p.fRun_blend);
    for (int i = 0; i < 200 && swinging(); ++i) {
        p.execMotion();
        p.playerSwing();
    }
    EXPECT_FALSE(swinging());
    EXPECT_TRUE(p.ulFlag & player::kFLAG_SWING_END);
    EXPECT_FALSE(p.ulFlag & player::kFLAG_SWING_START);
    EXPECT_EQ(-1, p.slRun);
    EXPECT_EQ(1, p.slRun_table);
    EXPECT_EQ(0.0f, p.fPower);
    EXPECT_EQ(p.vPos, p.vMoveDest);
}

// Without expected contact the impact frame makes no shot, only the motion
// bookkeeping; the crowd sighs at a ball still short of the impact point.
TEST_F(Swing, NoContactNoShot) {
    player& p = pl(0);
    p.key.cButton_a = 1;
    step();
    ASSERT_TRUE(swinging());
    p.ulFlag &= ~player::kFLAG_CONTACT;
    b().vPos_.z = p.swingSearch.vImpact.z * 0.5f;
    const ball before = b();
    while (p.swingSearch.slImpactFrames > 0) p.playerSwing();
    EXPECT_EQ(1, b().ucHitter_);
    EXPECT_EQ(before.slShot_num_, b().slShot_num_);
    EXPECT_EQ(0, p.slRally_count);
    EXPECT_EQ(0, rackets());
    EXPECT_GT(sighs(), 0);
    EXPECT_FLOAT_EQ(p.getTotalFrame() - p.getMotionFrame(), p.fRun_blend);
}

// C during the swing makes a lob: the target at least 75 deep, a flight of
// its own height, marked as a lob.
TEST_F(Swing, ALobFliesAtItsOwnHeight) {
    player& p = pl(0);
    const ball start = b();
    std::vector<float> apex;
    for (bool lob : {true, false}) {
        SCOPED_TRACE(lob);
        b() = start;
        m().setStatus_ready();  // each shot the first of its rally
        p.ulFlag = 0;
        p.key = tnsKeyRecord{};
        p.key.cButton_a = 1;
        p.setMotion(9, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
        p.vTarget = {0.0f, 0.0f, -30.0f};
        step();
        ASSERT_TRUE(swinging());
        p.key.cButton_a = 0;
        p.key.cButton_c = lob ? 1 : 0;
        p.vTarget.z = -30.0f;
        p.playerSwing();
        EXPECT_EQ(lob, (p.ulFlag & player::kFLAG_LOB) != 0);
        EXPECT_NEAR(lob ? -75.0f : -30.0f, p.vTarget.z, lob ? 0.0f : 2.0f);
        p.key.cButton_c = 0;
        while (p.swingSearch.slImpactFrames > 0) p.playerSwing();
        EXPECT_EQ(0, b().ucHitter_);
        EXPECT_EQ(lob, (b().ulState_ & ball::kST_LOB) != 0);
        float top = 0.0f;
        for (long i = 0; i < b().slBound_frame_[0]; ++i) top = std::max(top, b().locus_[i].pos.y);
        apex.push_back(top);
        p.ulFlag = 0;
    }
    EXPECT_NE(apex[0], apex[1]);
}

// The drop window opens only for a B ground stroke met after the bounce,
// with D in its first 5 frames; B within it makes the drop shot.
TEST_F(Swing, TheDropShotWindow) {
    const struct {
        uint32_t shot;
        int32_t frame, bounced;
        bool opens;
    } rows[] = {
        {player::kFLAG_SHOT_B, 4, 1, true},
        {player::kFLAG_SHOT_B, 5, 1, false},
        {player::kFLAG_SHOT_B, 2, 0, false},
        {player::kFLAG_SHOT_B | player::kFLAG_LOB, 2, 1, false},
        {player::kFLAG_SHOT_A, 2, 1, false},
    };
    player& p = pl(0);
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.shot << " frame " << r.frame << " bounced " << r.bounced);
        p.ulFlag = player::kFLAG_SWING | r.shot;
        p.swingSearch.pSwingData = &player::aSwingData[usable_[0]];
        p.swingSearch.slImpactFrames = 30;
        p.swingSearch.bBounced = r.bounced;
        p.slSwing_frame = r.frame - 1;
        p.slDrop_window = 0;
        p.key = tnsKeyRecord{};
        p.key.bRelease = 1;
        p.key.cButton_d = 1;
        p.playerSwing();
        EXPECT_EQ(r.opens ? 90 : 0, p.slDrop_window);
        EXPECT_EQ(r.opens ? 0 : 1, p.key.bRelease);
        if (!r.opens) continue;
        p.key.cButton_d = 0;
        for (int i = 0; i < 50; ++i) p.playerSwing();
        EXPECT_FALSE(p.ulFlag & player::kFLAG_DROP);
        p.key.cButton_b = 1;
        p.playerSwing();
        EXPECT_TRUE(p.ulFlag & player::kFLAG_DROP);
        EXPECT_EQ(0, p.slDrop_window);
        EXPECT_FLOAT_EQ(-75.0f, p.vTarget.z);
    }
}

// The revenge speed after the impact, falling by 0.1 a frame.
TEST_F(Swing, ARevengeSpeedsTheFollowThrough) {
    file_[usable_[0]].ulFlag |= 0x8000000;
    write();
    player& p = pl(0);
    p.ulFlag = player::kFLAG_SWING;
    p.swingSearch.pSwingData = &player::aSwingData[usable_[0]];
    p.swingSearch.slImpactFrames = -5;
    p.setMotion(player::aSwingData[usable_[0]].slMotion, 0.0f, 1.0f, 36.0f, false, player::kKIND_SWING);
    // The lever turned since the last frame.
    p.keyPrev.vDir = {};
    p.key.vDir = {1.0f, 0.0f, 0.0f};
    p.playerSwing();
    EXPECT_FLOAT_EQ(0.65f, p.fSpeed_bonus);
    EXPECT_FLOAT_EQ(1.65f, p.getMotionSpeed());
    p.keyPrev = p.key;
    p.playerSwing();
    EXPECT_FLOAT_EQ(0.55f, p.fSpeed_bonus);
    EXPECT_FLOAT_EQ(1.55f, p.getMotionSpeed());
    // Before impact + 5 there is no bonus.
    p.setMotionFrame(33.0f);
    p.playerSwing();
    EXPECT_EQ(0.0f, p.fSpeed_bonus);
    EXPECT_FLOAT_EQ(1.0f, p.getMotionSpeed());
}

// ---------------------------------------------------------------- serve

// The serve table: rows 0 and 15 as given, the end row, and every
// character's swing, receiver's pose and toss sharing the character's
// token in their motion names.
TEST_F(Strokes, TheServeTable) {
    const int32_t row0[15] = {470, 469, 468, 460, 446, 14, 13, 12, 4, 111, 180, 95, 60, 115, 0};
    const int32_t row15[15] = {470, 469, 468, 471, 444, 14, 13, 12, 15, 42, 125, 95, 20, 30, 0};
    for (int c = 0; c < 15; ++c) {
        EXPECT_EQ(row0[c], player::aServeData[0][c]) << c;
        EXPECT_EQ(row15[c], player::aServeData[15][c]) << c;
    }
    EXPECT_EQ(-1, player::aServeData[16][0]);
    auto token = [](const char* name, const char* tag) {
        const std::string n = name;
        const size_t at = n.find(tag);
        return at == std::string::npos ? std::string() : n.substr(at + std::strlen(tag), 3);
    };
    for (int r = 0; r < 15; ++r) {
        SCOPED_TRACE(r);
        const int32_t* row = player::aServeData[r];
        const std::string pose = token(mt_player::l_aMotionBinInfo[row[4]].name, "RETURNPOSE_");
        ASSERT_EQ(3u, pose.size());
        EXPECT_EQ(pose, token(mt_player::l_aMotionBinInfo[row[3]].name, "_SV_"));
        EXPECT_EQ(pose, token(mt_ball::l_aMotionBinInfo[row[8]].name, "_SV_"));
        for (int c : {0, 1, 2, 5, 6, 7}) EXPECT_EQ(row0[c], row[c]);
    }
    for (int c = 0; c < 15; ++c) {
        EXPECT_EQ(player::aServeData[11][c], player::aServeData[12][c]);
        EXPECT_EQ(player::aServeData[11][c], player::aServeData[14][c]);
        EXPECT_EQ(player::aServeData[4][c], player::aServeData[13][c]);
    }
    // Each match takes row 0's impact frame as the gauge's base.
    player& p = pl(0);
    EXPECT_EQ(&player::aServeData[0][0], p.pServeData);
}

// The serve on the loaded motions: player 0 serving from the +z baseline.
class Serve : public SwingSearch {
protected:
    void SetUp() override {
        SwingSearch::SetUp();
        if (HasFatalFailure()) return;
        mark();
        pl(0).card_data.ulCard_flag |= player::kCARD_USE;  // the card counters count
        g_pTennis->pPlayerManager_->bMove_all = 1;
        std::memcpy(table_, player::aServeData, sizeof table_);
        player& p = pl(0);
        p.pServeData = &table_[0][0];
        p.fServe_power_base = 111.0f;
        stand({10.0f, 0.0f, 118.0f});
        p.vDir = {0.0f, 0.0f, -1.0f};
        p.ulFlag = 0;
        p.key = tnsKeyRecord{};
        p.cServe_seq = 1;
        p.slServe_row = 0;
        p.slServe_kind = 0;
        p.slServe_court = 0;
        b().resetPos();
    }
    void TearDown() override {
        mark();
        SwingSearch::TearDown();
    }
    void frame() {
        player& p = pl(0);
        p.playerServe();
        p.execMotion();
    }
    // Frames until the serve reaches the state; false past the limit.
    bool until(int state, int limit = 2000) {
        for (int i = 0; i < limit; ++i) {
            if (pl(0).cServe_seq == state) return true;
            frame();
        }
        return pl(0).cServe_seq == state;
    }
    int32_t table_[player::kSERVE_ROWS][player::kSERVE_COLUMNS];
};

// With no button the toss starts by itself after 1200 frames, nothing
// saved; the toss's x is stored for the court.
TEST_F(Serve, TheTossStartsByItselfAfterTwentySeconds) {
    player& p = pl(0);
    frame();
    ASSERT_EQ(2, p.cServe_seq);
    EXPECT_TRUE(p.ulFlag & player::kFLAG_SERVE);
    EXPECT_EQ(-2, p.slRun);
    EXPECT_FLOAT_EQ(-41.15f * 0.5f, p.vTarget.x);
    EXPECT_FLOAT_EQ(-64.0f, p.vTarget.z);
    EXPECT_TRUE(b().ulState_ & 0x400u);
    int frames = 0;
    while (p.cServe_seq == 2 && frames < 2000) {
        frame();
        ++frames;
    }
    EXPECT_EQ(1201, frames);
    EXPECT_EQ(3, p.cServe_seq);
    for (uint8_t saved : p.key.acServe_button) EXPECT_EQ(0, saved);
    ASSERT_TRUE(until(4));
    EXPECT_EQ(1, p.abServe_pos_set[0]);
    EXPECT_FLOAT_EQ(p.vPos.x, p.afServe_pos_x[0]);
}

// The gauge starts at 0.0047 for an impact at row 0's frame or later,
// higher for an earlier one, and rises by 5.882 % of itself a frame.
TEST_F(Serve, TheGaugeStartsByTheImpactFrame) {
    const struct {
        int32_t impact;
        float start;
    } rows[] = {{111, 0.004705882f}, {103, 0.0078431f}, {120, 0.004705882f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.impact);
        player& p = pl(0);
        table_[0][9] = r.impact;
        p.cServe_seq = 1;
        p.cServe_gauge = 0;
        p.key = tnsKeyRecord{};
        p.key.cButton_e = 1;  // tosses without fixing the power
        ASSERT_TRUE(until(4));
        EXPECT_EQ(1, p.cServe_gauge);
        EXPECT_NEAR(r.start, p.fServe_power, 1e-6f);
        EXPECT_EQ(0, p.slServe_kind);
        const float before = p.fServe_power;
        frame();
        EXPECT_NEAR(before * 1.05882f, p.fServe_power, 1e-7f);
        p.cServe_seq = 0;
        p.setMotion(9, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
    }
}

// C held with the lever pulled back at the toss: the underhand serve,
// whose gauge never rises.
TEST_F(Serve, TheUnderhandServe) {
    player& p = pl(0);
    p.key.cButton_c = 1;
    p.key.vDir = {0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(until(4));
    EXPECT_EQ(player::kSERVE_UNDERHAND, p.slServe_row);
    EXPECT_EQ(2, p.slServe_kind);
    EXPECT_EQ(471, p.newestBuffer().slMotionID);
    const float start = p.fServe_power;
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(start, p.fServe_power);
    // The lever not pulled back: the character's own row.
    p.cServe_seq = 1;
    p.cServe_gauge = 0;
    p.slServe_kind = 0;
    p.key = tnsKeyRecord{};
    p.key.cButton_c = 1;
    ASSERT_TRUE(until(4));
    EXPECT_EQ(0, p.slServe_row);
}

// The serve's speed: a full gauge gives s = 2.5 before the modifiers; a
// slice slows it and pulls the aim sideways.
TEST_F(Serve, ThePowerFixedByAPress) {
    player& p = pl(0);
    p.vPos = {0.0f, 0.0f, 118.0f};
    p.vTarget = {0.0f, 0.0f, -64.0f};
    p.pPlayerData->fServe_speed_mod = 0.0f;
    p.pPlayerData->fServe_full_mod = 0.0f;
    p.pPlayerData->slHand = 1;
    const struct {
        float power;
        bool slice;
        float speed, aimX;
    } rows[] = {
        {1.0f, false, 5.0f * 2.5f * 1.08f / 2.5f + 4.0f, 0.0f},
        {0.5f, false, 5.0f * 1.3f * 1.08f / 2.5f + 4.0f, 0.0f},
        {0.5f, true, 5.0f * 1.3f * 0.7f * 1.08f / 2.5f + 4.0f - 1.95f / 64.0f * 0.5f - 1.95f / 128.0f * 0.4f, 1.95f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.power << " slice " << r.slice);
        p.key = tnsKeyRecord{};
        p.key.cButton_b = r.slice ? 1 : 0;
        p.slServe_kind = 0;
        p.fServe_power = r.power;
        p.adjustServePower(0);
        EXPECT_NEAR(r.speed, p.fServe_speed, 1e-4f);
        EXPECT_NEAR(r.aimX, p.vServe_aim.x, 1e-5f);
        EXPECT_EQ(r.slice ? 1 : 0, p.slServe_kind);
    }
    EXPECT_EQ(1u, p.card_data.aulCount[4]);  // fastest serves
    EXPECT_EQ(3u, p.card_data.aulCount[3]);  // serves
}

// A serve never fixed takes its speed from the gauge at the impact, and
// the ball leaves as a served ball.
TEST_F(Serve, AnUnfixedServeGoesAtTheImpact) {
    player& p = pl(0);
    table_[0][9] = 100;
    p.key.cButton_e = 1;
    ASSERT_TRUE(until(4));
    p.key = tnsKeyRecord{};
    ASSERT_TRUE(until(5, 300));
    EXPECT_GT(p.fServe_speed, 3.0f - 1e-6f);
    EXPECT_EQ(4, p.cServe_gauge);
    EXPECT_EQ(-1, p.slRun);
    EXPECT_TRUE(b().ulState_ & 0x20u);
    EXPECT_FALSE(b().ulState_ & 0x10u);
    EXPECT_FALSE(b().ulState_ & 0x400u);
    EXPECT_TRUE(b().ulState_ & ball::kST_LOCUS);
    EXPECT_EQ(1, played(11));
    EXPECT_EQ(1u, p.card_data.aulCount[3]);  // serves
    EXPECT_LT(b().locus_[1].vec.z, 0.0f);
}

// ---------------------------------------------------------------- run

// The run table: 56 records and the end, each named as its motion.
TEST_F(Strokes, TheRunTable) {
    long n = 0;
    while (player::aRunData[n].slMotion != -1) {
        const tnsRunData& r = player::aRunData[n];
        EXPECT_EQ(std::string(r.name) + ".vreel", mt_player::l_aMotionBinInfo[r.slMotion].name) << n;
        if (r.scNext >= 0) {
            EXPECT_LT(r.scNext, player::kRUN_RECORDS) << n;
        }
        ++n;
    }
    EXPECT_EQ(player::kRUN_RECORDS, n);
    const struct {
        long i;
        int32_t motion;
        int kind, cycle, dir, dir2, lever, move, face, next;
        float minLever;
        uint32_t flags;
    } rows[] = {
        {0, 621, 0, 1, 0, 0, -1, -1, -1, -1, 0.7f, 0x800},  {5, 17, 1, 1, 0, 4, -1, 4, 2, 14, 0.45f, 0x62},
        {13, 6, 2, 1, 3, 3, 3, 3, -1, -1, 0.0f, 0x2b},      {17, 3, 2, 2, 6, 6, 6, 6, -1, -1, 0.0f, 0x27},
        {24, 25, 3, 1, 4, 0, 4, -1, 6, 0, 0.8f, 0x100},     {28, 30, 4, 1, 4, 0, 4, 0, 2, 10, 0.8f, 0x260},
        {32, 31, 4, 1, 7, 3, 7, 3, -1, 13, 0.8f, 0x260},    {39, 40, 5, 2, 0, 0, -1, 6, -1, -1, 0.0f, 0x13},
        {45, 42, 5, 1, 0, 0, -1, 5, -1, -1, 0.0f, 0x17},    {51, 38, 5, 1, 0, 0, 7, 7, -1, -1, 0.0f, 0x16},
        {54, 454, 8, 1, 0, 0, -1, -1, 6, -1, 0.0f, 0x800},  {55, 455, 8, 1, 0, 0, -1, -1, 2, -1, 0.0f, 0x800},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.i);
        const tnsRunData& d = player::aRunData[r.i];
        EXPECT_EQ(r.motion, d.slMotion);
        EXPECT_EQ(r.kind, d.scKind);
        EXPECT_EQ(r.cycle, d.scCycle);
        EXPECT_EQ(r.dir, d.scDir);
        EXPECT_EQ(r.dir2, d.scDir2);
        EXPECT_EQ(r.lever, d.scLever);
        EXPECT_EQ(r.move, d.scMove);
        EXPECT_EQ(r.face, d.scFace);
        EXPECT_EQ(r.next, d.scNext);
        EXPECT_FLOAT_EQ(r.minLever, d.fMinLever);
        EXPECT_EQ(r.flags, d.ulFlag);
    }
}

// The run search on the loaded motions: player 0 facing the net from z 100,
// the ball served and hit by slot 1.
class Run : public SwingSearch {
protected:
    void SetUp() override {
        SwingSearch::SetUp();
        if (HasFatalFailure()) return;
        mark();
        b().ulState_ &= ~0x10u;
        b().ucHitter_ = 1;
        player& p = pl(0);
        p.pPlayerData->slHand = 1;
        p.pPlayerData->fRunSpeed_front = p.pPlayerData->fRunSpeed_side = p.pPlayerData->fRunSpeed_turn = 0.0f;
        p.ulFlag = 0;
        p.key = tnsKeyRecord{};
        p.vMoveDest = p.vPos;
        p.vMove_frame = {};
        p.slRun = -1;
        p.slRun_table = 0;
        m().setStatus_ready();
    }
    void TearDown() override {
        mark();
        SwingSearch::TearDown();
    }
    // Plays record i's motion as the only buffer, at the frame.
    void playing(long i, float frame = 0.0f) {
        player& p = pl(0);
        const tnsRunData& r = player::aRunData[i];
        p.setMotion(9, 0.0f, 1.0f, 0.0f, true, player::kKIND_STANCE);
        p.setMotion(r.slMotion, 0.0f, 1.0f, frame, r.scNext == -1, player::kKIND_STANCE);
        p.slRun = static_cast<int32_t>(i);
    }
    // Destination and the frame's movement toward sector n of the player's
    // axes (facing -z: sector 0 is -z), lever pushed fully.
    void toward(long n, bool moving) {
        player& p = pl(0);
        const float a = kPI + static_cast<float>(n) * kPI / 4.0f;
        const _sVector3d dir{std::sin(a), 0.0f, std::cos(a)};
        p.vMoveDest = p.vPos + dir * 10.0f;
        p.vMove_frame = moving ? dir : _sVector3d{};
        p.key.vDir = dir;
    }
    const player::tnsAnimBuffer& top() { return pl(0).newestBuffer(); }
};

// Nothing to do: the stand, blended over 15 frames (its 5 and 10 more);
// after a run the stop of its direction, whose end brings the stand.
TEST_F(Run, StandAndStop) {
    player& p = pl(0);
    p.searchRunMotion();
    EXPECT_EQ(0, p.slRun);
    EXPECT_EQ(621, top().slMotionID);
    EXPECT_FLOAT_EQ(15.0f, p.fRun_blend);
    playing(10);
    p.vMove_frame = {0.0f, 0.0f, -1.0f};
    p.searchRunMotion();
    EXPECT_EQ(19, p.slRun);
    EXPECT_EQ(18, top().slMotionID);
    EXPECT_EQ(1, played(4));
    p.vMove_frame = {};
    // The lever is let go: no root travel moves the player on (the stop's
    // own travel would read as a new run).
    p.slMoveMode = -1;
    for (int i = 0; i < 100 && p.slRun == 19; ++i) {
        p.execMotion();
        p.searchRunMotion();
    }
    EXPECT_EQ(0, p.slRun);
    EXPECT_EQ(621, top().slMotionID);
    EXPECT_FLOAT_EQ(9.0f, p.fRun_blend);
}

// A start blends in over 5 frames (15 with the body turned away) and hands
// over to its run at its end, at the overshoot frame without a blend.
TEST_F(Run, AStartHandsOverToItsRun) {
    player& p = pl(0);
    playing(0);
    toward(0, false);
    p.searchRunMotion();
    ASSERT_EQ(1, p.slRun);
    EXPECT_EQ(9, top().slMotionID);
    EXPECT_FLOAT_EQ(5.0f, p.fRun_blend);
    EXPECT_FLOAT_EQ(1.0f / 6.0f, top().fBlendSpeed);
    playing(1);
    float over = 0.0f;
    for (int i = 0; i < 100 && p.slRun == 1; ++i) {
        p.execMotion();
        over = p.getClampFrame(&p.newestBuffer());
        p.searchRunMotion();
    }
    EXPECT_EQ(10, p.slRun);
    EXPECT_EQ(0, top().slMotionID);
    EXPECT_EQ(0.0f, p.fRun_blend);
    EXPECT_FLOAT_EQ(over, top().fFrame);
    EXPECT_EQ(1, top().bLoop);
    // Facing away from the destination, the start turns half round.
    playing(0);
    p.fAngle_motion = p.vRot.y + kPI;
    p.searchRunMotion();
    EXPECT_EQ(1, p.slRun);
    EXPECT_FLOAT_EQ(15.0f, p.fRun_blend);
}

// From a run of cycle 2 to one of cycle 1 the step phase doubles, less 1
// above 1.
TEST_F(Run, ARunCarriesItsPhase) {
    player& p = pl(0);
    for (float frame : {10.0f, 20.0f}) {
        SCOPED_TRACE(frame);
        playing(10, frame);
        toward(3, true);
        const float phase = frame / p.getTotalFrame();
        p.searchRunMotion();
        ASSERT_EQ(13, p.slRun);
        EXPECT_EQ(6, top().slMotionID);
        const float q = 2.0f * phase > 1.0f ? 2.0f * phase - 1.0f : 2.0f * phase;
        EXPECT_NEAR(p.getTotalFrame(6, true) * q, top().fFrame, 1e-3f);
        EXPECT_FLOAT_EQ(12.5f, p.fRun_blend);
    }
}

// A receiver standing still while the serve passes looks back toward the
// side the ball passes on; straight over its head there is no look-back
// record and nothing starts.
TEST_F(Run, TheReceiverLooksBackAtAPassingServe) {
    player& p = pl(0);
    ball& bl = b();
    bl.ulState_ |= ball::kST_SERVE;
    p.slPlno = static_cast<int32_t>(m().getReceiver());
    const long t = bl.getLocusTimeZLine(p.vPos.z);
    ASSERT_GT(t, 3);
    bl.fCursor_ = static_cast<float>(t - 3);
    bl.vPos_ = bl.getBallInfo()->pos;
    const struct {
        float x;
        long record;
        int32_t motion;
    } rows[] = {{bl.vPos_.x - 6.0f, 54, 454}, {bl.vPos_.x + 6.0f, 55, 455}, {bl.vPos_.x, 0, 621}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.x);
        playing(0);
        p.vPos.x = r.x;
        p.vMoveDest = p.vPos;
        p.searchRunMotion();
        EXPECT_EQ(r.record, p.slRun);
        EXPECT_EQ(r.motion, top().slMotionID);
    }
    p.slPlno = 0;
}

// ---------------------------------------------------------------- point

// A point on the real strokes: the server's serve through its states, the
// receiver's swing meeting the served ball after its bounce, and the match
// judging the return's second bounce on the server's side.
TEST_F(Swing, APointOnTheRealServeAndSwing) {
    g_pTennis->slGameType_ = 1;
    m().init();
    m().ready();
    g_pTennis->pPlayerManager_->bMove_all = 1;
    const long sv = m().getServer(), rc = m().getReceiver();
    ASSERT_NE(sv, rc);
    for (long slot : {sv, rc}) {
        player& q = pl(slot);
        q.slPlno = static_cast<int32_t>(slot);
        q.slPlayer = 0;
        q.initMotionPerMatch();
        q.ready();
        q.fAngle_motion = q.vRot.y;  // the pose faces where the player does
    }
    player& server = pl(sv);
    player& receiver = pl(rc);
    ASSERT_EQ(1, server.cServe_seq);
    ballManager& balls = *g_pTennis->pBallManager_;
    g_pTennis->slBallNum_ = 1;  // a match of one ball
    balls.setting();
    balls.init();
    ball& bl = b();
    bl.resetPos();
    auto frame = [&] {
        balls.exec();
        balls.checkBallEvent();
        for (player* q : {&server, &receiver}) {
            q->playerServe();
            q->playerSwing();
            q->execMotion();
        }
    };
    // The toss on A, the power never fixed.
    for (int i = 0; i < 400 && server.cServe_seq != 5; ++i) {
        server.key.cButton_e = server.cServe_seq <= 2 ? 1 : 0;
        // The toss holds the ball above the server (the written ball
        // motions stand still).
        if (server.cServe_seq == 4) bl.vPos_ = server.vPos + _sVector3d{0.0f, 25.0f, 0.0f};
        frame();
    }
    ASSERT_EQ(5, server.cServe_seq);
    EXPECT_EQ(static_cast<uint8_t>(sv), bl.ucHitter_);
    // The receiver's swing meets the served ball after its bounce.
    const long b1 = bl.slBound_frame_[0], b2 = bl.slBound_frame_[1];
    ASSERT_LT(b1 + 4, b2);
    const _sVector3d at = bl.locus_[b1 + 4].pos;
    ASSERT_TRUE(strokes_onHalf(at.z, receiver.vPos.z));
    receiver.vPos.x = at.x + 3.0f;
    record(0, at, kGROUND, rc).fStart_speed = 0.0f;
    file_[usable_[0]].fMax_speed = 4.0f;
    file_[usable_[0]].fHeight = 5.0f;
    write();
    receiver.key.cButton_a = 1;
    bool returned = false;
    for (int i = 0; i < 400 && !returned; ++i) {
        frame();
        returned = bl.ucHitter_ == static_cast<uint8_t>(rc);
    }
    ASSERT_TRUE(returned);
    EXPECT_TRUE(m().isReceiver_received());
    receiver.key.cButton_a = 0;
    for (int i = 0; i < 600 && !m().isStatus_judge(); ++i) frame();
    EXPECT_TRUE(m().isStatus_judge());
    EXPECT_EQ(rc & 1, m().getPoint_player() & 1);
}

// ---------------------------------------------------------------- impact

class ImpactPoint : public Strokes {
protected:
    // Player 0 facing +z at the origin, swinging record 0 from entry 1 with
    // its hand point at impact (px, 0, pz).
    player& swing(float px, float pz, long hand = 1) {
        player& p = pl(0);
        p.vPos = {10.0f, 0.0f, 20.0f};
        p.vRot.y = 0.0f;
        p.mRot = player::yawMatrix(0.0f);
        p.pPlayerData->slHand = static_cast<int32_t>(hand);
        p.apSwingData[0] = player::aSwingData;
        p.swingSearch.slEntry = 1;
        player::aSwingIKInfo[0].avIKHand[1] = {px, 1.0f, pz};
        player::aSwingData[0].slImpactFrame = 30;
        p.vIKBase = {};
        p.vIKTarget = {};
        return p;
    }
    player::tnsAnimBuffer buffer(float blend) {
        player::tnsAnimBuffer b;
        b.pSwingData = &player::aSwingData[0];
        b.fBlendSpeed = blend;
        b.vSwingShift = {9.0f, 9.0f, 9.0f};
        return b;
    }
};

// The triangular spread over the blend: 2.0 at a quarter step, 2.4 at a
// fifth; no spread without a step.
TEST_F(ImpactPoint, TheRestSpreadsOverTheBlend) {
    const struct {
        float blend, sum;
    } rows[] = {{0.25f, 2.0f}, {0.2f, 2.4f}, {0.05f, 10.0f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.blend);
        player& p = swing(3.0f, -1.5f);
        player::tnsAnimBuffer b = buffer(r.blend);
        p.calcImpactpPoint(b);
        EXPECT_NEAR(3.0f / r.sum, b.vSwingShift.x, 1e-4f);
        EXPECT_EQ(0.0f, b.vSwingShift.y);
        EXPECT_NEAR(-1.5f / r.sum, b.vSwingShift.z, 1e-4f);
    }
    for (float blend : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity(), 1e-30f}) {
        SCOPED_TRACE(blend);
        player& p = swing(3.0f, -1.5f);
        player::tnsAnimBuffer b = buffer(blend);
        p.calcImpactpPoint(b);
        EXPECT_EQ(_sVector3d{}, b.vSwingShift);
    }
}

// The IK offset absorbs the gap only where it points against it, and no
// more than all of it; the rest is the swing's shift.
TEST_F(ImpactPoint, TheIKOffsetAbsorbsTheGapAgainstIt) {
    const struct {
        float d, l, g, rest;
    } rows[] = {
        {3.0f, -1.0f, 1.0f, 2.0f}, {0.5f, -1.0f, 0.5f, 0.0f}, {0.5f, 1.0f, 0.0f, 0.5f},
        {-3.0f, 1.0f, -1.0f, -2.0f}, {-0.5f, -1.0f, 0.0f, -0.5f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "D " << r.d << " L " << r.l);
        for (int axis = 0; axis < 2; ++axis) {
            player& p = swing(axis == 0 ? r.d : 0.0f, axis == 1 ? r.d : 0.0f);
            p.vIKTarget = axis == 0 ? _sVector3d{r.l, 0.0f, 0.0f} : _sVector3d{0.0f, 0.0f, r.l};
            player::tnsAnimBuffer b = buffer(0.25f);
            p.calcImpactpPoint(b);
            const float base = axis == 0 ? p.vIKBase.x : p.vIKBase.z;
            const float shift = axis == 0 ? b.vSwingShift.x : b.vSwingShift.z;
            EXPECT_FLOAT_EQ(r.g, base);
            EXPECT_FLOAT_EQ(r.rest / 2.0f, shift);
        }
    }
}

// The gap is the planned hand point plus drift less the motions' travel
// (none here: no motion plays); the offset is taken in the player's axes; a
// left-hander mirrors the hand point; the body point is the older travel
// plus the rest, turned and placed.
TEST_F(ImpactPoint, TheGapAndTheBodyPoint) {
    player& p = swing(2.0f, 4.0f, -1);
    // D = (-2, 4)
    player::tnsAnimBuffer b = buffer(0.25f);
    p.calcImpactpPoint(b);
    EXPECT_FLOAT_EQ(-2.0f / 2.0f, b.vSwingShift.x);
    EXPECT_FLOAT_EQ(4.0f / 2.0f, b.vSwingShift.z);
    EXPECT_FLOAT_EQ(p.vPos.x - 2.0f, p.vImpactOffset.x);
    EXPECT_FLOAT_EQ(p.vPos.y, p.vImpactOffset.y);
    EXPECT_FLOAT_EQ(p.vPos.z + 4.0f, p.vImpactOffset.z);
    // Facing -z, a world offset of +x is -x in the player's axes: against a
    // gap of +x it absorbs.
    player& q = swing(-3.0f, 0.0f);
    q.vRot.y = kPI;
    q.mRot = player::yawMatrix(kPI);
    q.vIKTarget = {1.0f, 0.0f, 0.0f};
    player::tnsAnimBuffer c = buffer(0.25f);
    q.calcImpactpPoint(c);
    EXPECT_NEAR(0.0f, q.vIKBase.x, 1e-5f);
    q.vIKBase = {};
    q.vIKTarget = {1.0f, 0.0f, 0.0f};
    player::aSwingIKInfo[0].avIKHand[1].x = 3.0f;
    q.calcImpactpPoint(c);
    // The local amount is added to the world place as it is.
    EXPECT_NEAR(1.0f, q.vIKBase.x, 1e-5f);
    EXPECT_NEAR(1.0f, c.vSwingShift.x, 1e-5f);
}

}  // namespace
