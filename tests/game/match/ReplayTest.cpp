// The replay's arithmetic on the headless root: which snapshot a replay
// starts from and where it ends, the replay type, the bounce scan, stepping
// back, the forced end, slow motion at the table's end, and the point
// classification.
#include <cmath>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficial.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/court/MotionPlayer.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "sceneframe/Scene.h"
#include "tests/game/ball/MotionDatabases.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::MatchTest;

class ReplayTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        start({.type = 0, .players = 2});
        for (long s = 0; s < 2; ++s) pl(s).bEntry = 1;
    }
    replay& r() { return *g_pTennis->pReplay_; }
    ball& b() { return *g_pTennis->pFirstBall_; }
    // n frames recorded since reset; player 0's x is the frame number, so a
    // restored snapshot tells which frame it holds.
    void record(long n) {
        r().reset();
        for (long f = 0; f < n; ++f) {
            pl(0).vPos.x = static_cast<float>(f);
            r().rec();
        }
        pl(0).vPos.x = -1.0f;
    }
};

struct StartCase {
    const char* name;
    long recorded;
    // The frame whose snapshot playback restores; -1 nothing plays.
    float restored;
    long end;
};

TEST_F(ReplayTest, StartPicksTheOldestSnapshotAndTheLastFrame) {
    const std::vector<StartCase> cases = {
        {"counter 200", 200, 88.0f, 79},
        // Ring frame 8 holds frame 128 by then.
        {"counter 240", 240, 128.0f, 119},
        {"counter 136", 136, 24.0f, 15},
        // Short recordings start at this point's first frame.
        {"fewer than 120 frames", 50, 0.0f, 49},
        {"one frame", 1, 0.0f, 0},
        {"nothing recorded", 0, -1.0f, 119},
    };
    r().alloc_mem();
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        record(c.recorded);
        r().start();
        if (c.restored < 0.0f) {
            EXPECT_FALSE(r().isPlaying());
            EXPECT_TRUE(r().exec());
            r().restore();
            EXPECT_EQ(-1.0f, pl(0).vPos.x);
            continue;
        }
        ASSERT_TRUE(r().isPlaying());
        EXPECT_EQ(c.restored, pl(0).vPos.x);
        EXPECT_EQ(c.end, r().getEndFrame());
        // Playback ends 121 frames after the end frame at the latest and
        // gives the players their state from before it back.
        long frames = 0;
        while (!r().exec() && frames < 400) ++frames;
        EXPECT_LE(frames, 240);
        EXPECT_FALSE(r().isPlaying());
        EXPECT_EQ(-1.0f, pl(0).vPos.x);
    }
}

TEST_F(ReplayTest, SnapshotsRestoreTheBallAndTheOfficials) {
    courtOfficialManager& officials = *g_pTennis->pOfficialManager_;
    g_pTennis->pField_->stage = 0;
    officials.initPerStage();
    ASSERT_NE(nullptr, officials.slot(5));
    ASSERT_EQ(nullptr, officials.slot(6));
    balltest::MotionDatabases files{{40, 40, 40, 40}};
    b().setMotionDatabase(files.table(), files.count());
    b().initMotionPerLoad();
    b().startMotion(0, 3, 0.0f, 1.0f, true, 0.0f);
    // A motion player with one running buffer and no model: the snapshots
    // copy its records.
    officials.slot(0)->motion = new ma_motion();
    ma_motion& motion = *officials.slot(0)->getMotion();
    motion.slPlayNum = 1;
    motion.animBuff[0].slIndex = 4;
    r().alloc_mem();
    r().reset();
    for (long f = 0; f < 16; ++f) {
        b().vPos_.x = static_cast<float>(f);
        officials.slot(0)->targetPos.x = static_cast<float>(f);
        motion.animBuff[0].fFrame = static_cast<float>(f);
        r().rec();
        if (f == 0) b().stopMotion();
    }
    officials.slot(1) = nullptr;
    sa_motion* own = b().pMotion_;

    r().start();
    EXPECT_EQ(0.0f, b().vPos_.x);
    EXPECT_EQ(own, static_cast<sa_motion*>(b().pMotion_));
    EXPECT_EQ(3, b().pMotion_->buffer(0).slIndex);
    ASSERT_NE(nullptr, officials.slot(1));
    EXPECT_EQ(0.0f, officials.slot(0)->targetPos.x);
    EXPECT_EQ(0.0f, motion.animBuff[0].fFrame);
    EXPECT_EQ(4, motion.getID());
    EXPECT_EQ(1, motion.getPlayNum());
    r().restore();
}

TEST_F(ReplayTest, AShortRecordingEndsAtItsLastFrame) {
    r().alloc_mem();
    record(20);
    r().start();
    long resimulated = 1;
    while (r().isResimulating()) {
        r().exec();
        ++resimulated;
    }
    EXPECT_EQ(19, r().getCntFrame());
    EXPECT_EQ(19, resimulated);
    // Stepping back before its first frame stops at frame 0.
    r().reverseFrame(50);
    EXPECT_EQ(0, r().getCntFrame());
    r().reverseFrame(-50);
    EXPECT_EQ(16, r().getCntFrame());
}

TEST_F(ReplayTest, NothingIsRecordedOrPlayedBeforeTheBuffers) {
    r().rec();
    r().rec_key(0);
    r().rec_MoveFlag(0);
    r().rec_swing(0);
    EXPECT_EQ(0, r().getRec_count());
    EXPECT_EQ(nullptr, r().getKey(0, 0));
    r().start();
    EXPECT_FALSE(r().isPlaying());
    EXPECT_TRUE(r().exec());
}

// Snapshots are value copies of the players: a restore copies into what the
// live player owns and never takes a snapshot's objects or drops its own.
TEST_F(ReplayTest, ARestoreKeepsWhatTheLivePlayerOwns) {
    r().alloc_mem();
    const tnsPlayerData* roster = pl(0).pPlayerData;
    const ch_base* challenge = pl(0).pCh_base;
    pl(0).pPlayerData->fServe_aim_mod = 0.25f;
    record(16);
    pl(0).pPlayerData->fServe_aim_mod = 0.75f;
    r().start();
    ASSERT_TRUE(r().isPlaying());
    EXPECT_EQ(roster, pl(0).pPlayerData.get());
    EXPECT_EQ(challenge, pl(0).pCh_base.get());
    EXPECT_EQ(0.25f, pl(0).pPlayerData->fServe_aim_mod);
    r().restore();
    EXPECT_EQ(roster, pl(0).pPlayerData.get());
    EXPECT_EQ(0.75f, pl(0).pPlayerData->fServe_aim_mod);
}

// A left-hander recorded while a motion forced its right hand plays on
// left-handed from the restart.
TEST_F(ReplayTest, TheRestartGivesALeftHanderItsHandBack) {
    r().alloc_mem();
    pl(0).slHand = -1;
    pl(0).setRightyForced();
    record(16);
    r().start();
    ASSERT_TRUE(r().isPlaying());
    EXPECT_EQ(-1, pl(0).pPlayerData->slHand);
    EXPECT_EQ(1, pl(0).bLefty);
}

TEST_F(ReplayTest, LogsSitAtTheRingFrameOfTheirFrame) {
    r().alloc_mem();
    r().reset();
    for (long f = 0; f < 130; ++f) {
        pl(1).key.vDir.x = static_cast<float>(f);
        pl(1).ulFlag = static_cast<uint32_t>(f) | player::kFLAG_MOVE;
        pl(1).swingSearch.slSwing = 2;
        pl(1).swingSearch.vBall = {1.0f, 2.0f, static_cast<float>(f)};
        r().rec_key(1);
        r().rec_MoveFlag(1);
        r().rec_swing(1);
        r().rec();
    }
    EXPECT_EQ(129.0f, r().getKey(9, 1)->vDir.x);
    EXPECT_EQ(10.0f, r().getKey(10, 1)->vDir.x);
    EXPECT_EQ(129u | player::kFLAG_MOVE, r().getMoveFlag(9, 1));
    EXPECT_EQ(129.0f, r().getSwing(9, 1)->vBall.z);
    // A player off court logs nothing.
    pl(3).bEntry = 0;
    pl(3).key.vDir.x = 7.0f;
    r().rec_key(3);
    EXPECT_EQ(0.0f, r().getKey(10, 3)->vDir.x);
}

struct TypeCase {
    const char* name;
    bool ace, nearLine, smash, volley, stroke, finalRound;
    long type;
};

TEST_F(ReplayTest, ReplayTypeByThePointFlags) {
    const std::vector<TypeCase> cases = {
        {"ace near the line", true, true, false, false, false, false, 1},
        {"ace and smash", true, false, true, false, false, false, 0},
        {"smash", false, false, true, false, false, false, 3},
        {"high volley", false, false, false, true, false, false, 2},
        {"stroke ace", false, false, false, false, true, false, 4},
        {"nothing", false, false, false, false, false, false, 5},
        {"final round", true, true, true, false, false, true, 6},
    };
    r().alloc_mem();
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        r().resetReplay_point();
        if (c.ace) r().setReplay_service_ace();
        if (c.nearLine) r().calcService_ace_near_line({0.0f, 0.0f, 118.85f - 1.5f});
        if (c.smash) r().setReplay_smash();
        if (c.volley) r().setHight_volley();
        if (c.stroke) r().setReplay_stroke_ace();
        m().setRound(c.finalRound ? 6 : 0);
        record(16);
        r().start();
        EXPECT_EQ(c.type, r().getReplay_type());
        EXPECT_EQ(c.type, g_pTennis->pCamera_->slReplay_type);
        r().restore();
    }
}

TEST_F(ReplayTest, NearLineByTheBounce) {
    struct Case {
        _sVector3d p;
        bool nearLine;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 118.85f - 1.5f}, true},
        {{0.0f, 0.0f, -118.85f - 1.9f}, true},
        {{41.15f + 1.9f, 0.0f, 60.0f}, true},
        {{0.0f, 0.0f, 60.0f}, false},
        {{41.15f - 2.5f, 0.0f, 118.85f - 2.5f}, false},
    };
    for (const Case& c : cases) {
        r().resetReplay_point();
        r().calcService_ace_near_line(c.p);
        EXPECT_EQ(c.nearLine, r().isNear_line()) << c.p.x << " " << c.p.z;
    }
}

TEST_F(ReplayTest, TheBounceScan) {
    r().alloc_mem();
    b().resetPos();
    b().ulState_ &= ~ball::kST_SERVE;
    b().calcLocus({0.0f, 10.0f, -100.0f}, {0.0f, 40.0f, 150.0f}, true);
    const long bound = b().slBound_frame_[0];
    ASSERT_GT(bound, 0);
    ASSERT_TRUE(b().locus_[bound].flag & ball::kEV_BOUND);

    struct Case {
        const char* name;
        float lastFrame;
        bool found;
    };
    const Case cases[] = {
        {"bounce 10 frames before the last", static_cast<float>(bound + 10), true},
        {"no bounce yet", static_cast<float>(bound - 1), false},
        {"bounce more than 119 frames back", static_cast<float>(bound + 120), false},
        // A flight frame beyond the table scans the table only.
        {"frame beyond the table", 5000.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record(200);
        b().fCursor_ = c.lastFrame;
        b().vPos_ = {1.0f, 2.0f, 3.0f};
        r().setLast_ball_pos();
        r().start();
        if (c.found) {
            EXPECT_EQ(79 - 10, r().getFrame_bound1());
            EXPECT_EQ(b().locus_[bound].pos.z, r().getBound1_ball_pos().z);
        } else if (c.lastFrame < 1000.0f) {
            EXPECT_EQ(79, r().getFrame_bound1());
            EXPECT_EQ(3.0f, r().getBound1_ball_pos().z);
        }
        r().restore();
    }
}

TEST_F(ReplayTest, StepBackAndTheForcedEnd) {
    r().alloc_mem();
    // End frame 15: playback from 24; step back to 16 and play to 20.
    record(136);
    r().start();
    r().reverseFrame(9);
    EXPECT_EQ(16, r().getCntFrame());
    while (r().getCntFrame() != 20) r().exec();
    r().reverseFrame(10);
    EXPECT_EQ(16, r().getCntFrame());
    EXPECT_EQ(0, r().getFrames_played());
    // The step restores the snapshot of frame 16 at the next exec.
    r().exec();
    EXPECT_EQ(16.0f, pl(0).vPos.x);
    r().restore();

    // End frame 100: playback from 104 around the ring to 30.
    record(221);
    r().start();
    while (r().getCntFrame() != 30) r().exec();
    r().reverseFrame(4);
    EXPECT_EQ(24, r().getCntFrame());
    // Any step lands in the ring.
    r().reverseFrame(100000);
    EXPECT_GE(r().getCntFrame(), 0);
    EXPECT_LT(r().getCntFrame(), 120);
    EXPECT_EQ(0, r().getCntFrame() % 8);

    r().end_forced();
    EXPECT_TRUE(r().exec());
    EXPECT_FALSE(r().isPlaying());
    EXPECT_EQ(-1.0f, pl(0).vPos.x);
}

TEST_F(ReplayTest, SlowMotionAtTheEndOfTheTable) {
    KScene::Scene::initialize(nullptr);
    KScene::Scene& scene = *KScene::Scene::instance_;
    g_pTennis->pField_->stage = 0;
    g_pTennis->pOfficialManager_->initPerStage();
    g_pTennis->pOfficialManager_->slot(0)->motion = new ma_motion();
    ma_motion& official = *g_pTennis->pOfficialManager_->slot(0)->getMotion();
    official.slPlayNum = 1;
    official.animBuff[0].slIndex = 2;
    official.animBuff[0].fSpeed = 1.0f;
    official.animBuff[0].fBlendSpeed = 0.25f;
    balltest::MotionDatabases files{{40, 40, 40, 40}};
    b().setMotionDatabase(files.table(), files.count());
    b().initMotionPerLoad();
    b().startMotion(0, 3, 0.0f, 1.0f, true, 0.0f);
    // A player blending two buffers: both and their blend step slow down.
    pl(0).slAnimTop = 1;
    pl(0).animBuffer[0].fSpeed = 1.0f;
    pl(0).animBuffer[1].fSpeed = 1.2f;
    pl(0).animBuffer[1].fBlendSpeed = 0.25f;
    r().alloc_mem();
    record(200);
    r().start();
    r().startSlow();
    r().exec();
    ASSERT_TRUE(r().isSlow());
    EXPECT_EQ(0.5f, r().getSlow_speed());
    // Every motion on court plays at half speed.
    EXPECT_FLOAT_EQ(0.5f, pl(0).animBuffer[0].fSpeed);
    EXPECT_FLOAT_EQ(0.6f, pl(0).animBuffer[1].fSpeed);
    EXPECT_FLOAT_EQ(0.125f, pl(0).animBuffer[1].fBlendSpeed);
    EXPECT_EQ(0.5f, b().pMotion_->buffer(0).fSpeed);
    EXPECT_FLOAT_EQ(0.5f, official.animBuff[0].fSpeed);
    EXPECT_FLOAT_EQ(0.125f, official.animBuff[0].fBlendSpeed);
    // Slow motion begins on a captured frame, which the afterimage blends.
    EXPECT_TRUE(scene.captureRequest(KScene::Scene::bufferIndex()));
    // The last entry has no successor: the ball stays on it.
    b().fCursor_ = 599.0f;
    b().locus_[599].pos = {1.0f, 2.0f, 3.0f};
    r().execSlow();
    EXPECT_EQ(1.0f, b().vPos_.x);
    EXPECT_EQ(2.0f, b().vPos_.y);
    EXPECT_EQ(3.0f, b().vPos_.z);
    scene.pendingFrameValues().afterimageA = 0.25f;
    scene.pendingFrameValues().afterimageB = 0.75f;
    r().resetSlow();
    EXPECT_FALSE(r().isSlow_seq());
    EXPECT_EQ(1.0f, r().getSlow_speed());
    EXPECT_EQ(1.0f, scene.pendingFrameValues().afterimageA);
    EXPECT_EQ(0.0f, scene.pendingFrameValues().afterimageB);
    r().restore();
    KScene::Scene::terminate();
}

TEST_F(ReplayTest, ThePointsWorthAReplay) {
    start({.type = 0, .players = 2, .games = 1});
    for (long s = 0; s < 2; ++s) pl(s).bEntry = 1;
    // The computer's smash is not shown, unless it ends the match.
    pl(1).slPlayer = 4;
    play("111");
    r().resetReplay_point();
    r().setReplay_smash();
    EXPECT_FALSE(r().isReplay_point());
    play("1");
    ASSERT_TRUE(m().isMatch());
    r().setReplay_smash();
    EXPECT_TRUE(r().isReplay_point());

    // The player's own smash is shown; a point without a mark is not.
    start({.type = 0, .players = 2, .games = 1});
    play("0");
    r().resetReplay_point();
    EXPECT_FALSE(r().isReplay_point());
    r().setReplay_smash();
    EXPECT_TRUE(r().isReplay_point());
}

TEST_F(ReplayTest, ClassificationOfTheBallInPlay) {
    struct Case {
        const char* name;
        long shots;
        long hitter;
        uint32_t attr;
        float height;
        bool swing;
        uint32_t state;
        bool ace, smash, stroke;
    };
    const std::vector<Case> cases = {
        {"ace", 1, 0, 0, 0.0f, false, 0, true, false, false},
        {"smash by attribute", 3, 0, 0x1000000, 0.0f, false, 0, false, true, false},
        {"high smash", 3, 0, 0x400000, 20.0f, false, 0, false, true, false},
        {"low volley", 3, 0, 0x400000, 19.0f, false, 0, false, false, false},
        {"stroke ace", 3, 0, 0, 0.0f, true, 0, false, false, true},
        {"lob is no stroke ace", 3, 0, 0, 0.0f, true, ball::kST_LOB, false, false, false},
        {"the loser's shot", 1, 1, 0x1000000, 0.0f, true, 0, false, false, false},
    };
    start({.type = 0, .players = 2});
    // Slot 0 serves and wins the point.
    m().ready();
    ASSERT_EQ(0, m().getServer());
    point(0);
    ASSERT_EQ(0, m().getPoint_player());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r().resetReplay_point();
        b().slShot_num_ = c.shots;
        b().ucHitter_ = static_cast<uint8_t>(c.hitter);
        b().ulAttr_ = c.attr;
        b().ulState_ = c.state;
        r().setSmash_height(c.height);
        if (c.swing) r().setReplay_swing();
        r().calcReplay_point();
        EXPECT_EQ(c.ace, r().isService_ace());
        EXPECT_EQ(c.smash, r().isSmash());
        EXPECT_EQ(c.stroke, r().isStroke_ace());
    }
}

}  // namespace
