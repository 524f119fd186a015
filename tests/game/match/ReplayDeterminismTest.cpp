// A point of 320 frames played live by two people on the pads (the real
// serve, swings and runs on written motion files), then re-simulated by the
// replay: ball, judged event bits and the players' positions equal the live
// run frame by frame (in slow motion ball and bits), the held frames of slow
// motion show the ball between its two entries, and the replay draws nothing
// from the engine's generator.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "src/scene/Random.h"
#include "tests/game/match/MatchOnFiles.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::MatchOnFiles;

constexpr long kPOINT_FRAMES = 320;

// The switches of both players' pads (cabinet players 1 and 2) for the
// coming frame: the server presses push switch 1 from frame 2 on; a player
// whose side the ball flies to walks along the lever to a forehand's reach
// beside where it crosses his depth and presses once it comes near. A press
// is let go every other frame, so that each new press passes the key scan's
// release gate.
std::set<std::string> padsOfThePoint(long frame, long slot) {
    const player& p = *g_pTennis->pPlayer_[slot];
    const ball& b = *g_pTennis->pFirstBall_;
    const match& m = *g_pTennis->pMatch_;
    std::set<std::string> on;
    const bool press = frame % 2 == 0;
    if (m.getStatus() == match::kSTATUS_READY) {
        if (slot == m.getServer() && frame >= 2 && press) on.insert("push1");
        return on;
    }
    if ((b.ulState_ & ball::kST_LOCUS) == 0 || b.getBallSpeed().z * p.vPos.z <= 0.0f) return on;
    // Left and right on the pad are -x and +x on court (no camera).
    if ((frame / 40) % 2 != 0) on.insert(p.vPos.x > 0.0f ? "left" : "right");
    // The forehand meets the ball about 13 to the racket side: +x for a
    // right-hander facing +z.
    const float beside = 13.0f * p.vDir.z * static_cast<float>(p.pPlayerData->slHand);
    long crossing = -1;
    for (long i = static_cast<long>(b.fCursor_); i < b.slLocus_num_; ++i) {
        const _sVector3d& e = b.locus_[i].pos;
        if (std::fabs(e.z - p.vPos.z) > 3.0f) continue;
        const float dx = e.x + beside - p.vPos.x;
        on.erase("left");
        on.erase("right");
        if (dx > 1.0f) on.insert("right");
        if (dx < -1.0f) on.insert("left");
        crossing = i;
        break;
    }
    // The swing starts once the ball is at most 30 frames away.
    const bool near = crossing >= 0 && crossing - static_cast<long>(b.fCursor_) <= 30;
    if ((p.ulFlag & player::kFLAG_SWING) == 0 && near && press) on.insert("push1");
    return on;
}

struct Frame {
    _sVector3d ball;
    float cursor;
    uint32_t bits;
    long shots;
    _sVector3d players[2];
};

class ReplayDeterminism : public MatchOnFiles {
protected:
    Frame now() const {
        const tennis& t = *g_pTennis;
        const ball& b = *t.pFirstBall_;
        return {b.vPos_,
                b.fCursor_,
                b.getBallInfo()->flag,
                b.slShot_num_,
                {t.pPlayer_[0]->vPos, t.pPlayer_[1]->vPos}};
    }
    // players false: the places are left out (in slow motion the run search
    // reads half a frame's travel against its lever thresholds, so the legs
    // may take other run records than live).
    static void same(const Frame& live, const Frame& again, long frame, bool players = true) {
        EXPECT_EQ(live.ball.x, again.ball.x) << "frame " << frame;
        EXPECT_EQ(live.ball.y, again.ball.y) << "frame " << frame;
        EXPECT_EQ(live.ball.z, again.ball.z) << "frame " << frame;
        EXPECT_EQ(live.cursor, again.cursor) << "frame " << frame;
        EXPECT_EQ(live.bits, again.bits) << "frame " << frame;
        EXPECT_EQ(live.shots, again.shots) << "frame " << frame;
        for (int i = 0; players && i < 2; ++i) {
            EXPECT_EQ(live.players[i].x, again.players[i].x) << "frame " << frame << " player " << i;
            EXPECT_EQ(live.players[i].z, again.players[i].z) << "frame " << frame << " player " << i;
        }
    }
    // Sets cabinet player slot + 1's switches and lets the root read them
    // into the pads.
    void setPads(long frame) {
        for (long slot = 0; slot < 2; ++slot) {
            const std::set<std::string> want = padsOfThePoint(frame, slot);
            for (const std::string& s : held_[slot])
                if (!want.count(s)) game_.control("release " + std::to_string(slot + 1) + " " + s);
            for (const std::string& s : want)
                if (!held_[slot].count(s)) game_.control("press " + std::to_string(slot + 1) + " " + s);
            held_[slot] = want;
        }
        game_.frame();
    }
    std::set<std::string> held_[2];
    // The live point, recorded by the replay: the frames as they were seen.
    std::vector<Frame> playThePoint() {
        tennis& t = *g_pTennis;
        game& g = *t.pGame_;
        replay& r = *t.pReplay_;
        start({.type = 0, .players = 2});
        loadMotions(2);
        r.alloc_mem();
        g.setting();
        g.init();
        g.restart(true);
        r.reset();
        // Two people on pads 0 and 1, free to move.
        for (long slot = 0; slot < 2; ++slot) {
            t.pPlayer_[slot]->slPlayer = static_cast<int32_t>(slot);
            t.pPlayer_[slot]->cPort = static_cast<int8_t>(slot);
        }
        t.pPlayerManager_->setMove_ok();
        std::vector<Frame> live;
        for (long f = 0; f < kPOINT_FRAMES; ++f) {
            setPads(f);
            holdToss();
            g.exec();
            r.rec();
            r.setLast_ball_pos();
            live.push_back(now());
        }
        return live;
    }
    // The live frame a ring frame stands for: the one of the last 120.
    static long liveFrame(long ring) {
        constexpr long first = kPOINT_FRAMES - 120;
        return first + ((ring - first) % 120 + 120) % 120;
    }
};

TEST_F(ReplayDeterminism, TheReplayPlaysThePointAgain) {
    game& g = *g_pTennis->pGame_;
    replay& r = *g_pTennis->pReplay_;
    const std::vector<Frame> live = playThePoint();
    // The point had a serve and returns inside the replayed frames.
    ASSERT_GE(live.back().shots, 3);
    ASSERT_GT(live.back().shots, live[liveFrame(88)].shots);

    _sRandom::initRandMT(777);
    r.start();
    ASSERT_EQ(89, r.getCntFrame());
    long compared = 0;
    while (r.isResimulating()) {
        const long frame = liveFrame(r.getCntFrame());
        holdToss();
        g.exec();
        same(live[frame], now(), frame);
        ++compared;
        r.exec();
    }
    EXPECT_EQ(kPOINT_FRAMES - 1 - liveFrame(89), compared);
    // Nothing of the replay drew from the engine's generator.
    const uint32_t next = _sRandom::getRandMT_U32();
    _sRandom::initRandMT(777);
    EXPECT_EQ(_sRandom::getRandMT_U32(), next);
    while (!r.exec()) g.exec();
    EXPECT_FALSE(r.isPlaying());
}

TEST_F(ReplayDeterminism, SlowMotionHoldsTheBallBetweenItsEntries) {
    game& g = *g_pTennis->pGame_;
    replay& r = *g_pTennis->pReplay_;
    const std::vector<Frame> live = playThePoint();

    r.start();
    while (r.getCntFrame() != 100) {
        holdToss();
        g.exec();
        r.exec();
    }
    r.startSlow();
    long held = 0, stepped = 0;
    while (r.isResimulating()) {
        const ball& b = *g_pTennis->pFirstBall_;
        if (r.isSlow()) {
            const Frame before = now();
            const long k = static_cast<long>(b.fCursor_);
            holdToss();
            g.exec();
            // The simulation stands; the ball shows halfway to its next entry.
            EXPECT_EQ(before.cursor, b.fCursor_);
            const _sVector3d mid = (b.locus_[k].pos + b.locus_[k + 1].pos) * 0.5f;
            EXPECT_NEAR(mid.x, b.vPos_.x, 1e-4f);
            EXPECT_NEAR(mid.y, b.vPos_.y, 1e-4f);
            EXPECT_NEAR(mid.z, b.vPos_.z, 1e-4f);
            ++held;
        } else {
            const long frame = liveFrame(r.getCntFrame());
            holdToss();
            g.exec();
            if (r.isSlow_seq()) {
                same(live[frame], now(), frame, false);
                ++stepped;
            }
        }
        r.exec();
    }
    EXPECT_GT(held, 50);
    // The last held frame steps into the end frame, where re-simulation stops.
    EXPECT_EQ(held, stepped + 1);
    r.restore();
}

}  // namespace
