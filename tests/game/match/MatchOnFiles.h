// The match fixture with the players' files: the motion files and models
// written in a working folder of the fixture's own and loaded, so that the
// players' frame step serves, swings and runs on real motions. The run
// table's motions carry the body in their own directions.
#pragma once

#include <cmath>
#include <vector>

#include "game/ball/Ball.h"
#include "game/player/Player.h"
#include "game/player/PlayerLoad.h"
#include "tests/game/match/MatchFixture.h"
#include "tests/game/player/PlayerFiles.h"
#include "tests/support/RootInFolder.h"

namespace testsupport {

// The player file: the written set, with every run-table motion that moves
// the body (starts, runs, stops, turns, side steps) travelling toward its
// sector (sector k is k eighths of a turn counter-clockwise from ahead), and
// serves long enough for the serve table's end frames (180).
inline motionfile::Entries matchMotions() {
    motionfile::Entries e = motionfile::playerSet(mt_player::kCOUNT);
    for (long id = 456; id <= 471; ++id) {
        motionfile::Entries::value_type d = motionfile::serve(200, 111);
        d.animationName = e[id].animationName;
        e[id] = d;
    }
    constexpr float kEIGHTH = 0.78539816f;
    for (long i = 0; i < player::kRUN_RECORDS; ++i) {
        const tnsRunData& r = player::aRunData[i];
        float speed;
        long sector;
        switch (r.scKind) {
            case 1: speed = 0.8f, sector = r.scDir2; break;
            case 2: speed = 1.2f, sector = r.scDir; break;
            case 3: speed = 0.3f, sector = r.scDir; break;
            case 4: speed = 0.8f, sector = r.scDir2; break;
            case 5: speed = 0.6f, sector = r.scMove; break;
            default: continue;
        }
        if (r.slMotion < 0 || r.slMotion >= static_cast<long>(e.size()) || sector < 0) continue;
        const float a = kEIGHTH * static_cast<float>(sector);
        motionfile::Entries::value_type d = motionfile::run(30, {std::sin(a) * speed, 0.0f, std::cos(a) * speed});
        d.animationName = e[r.slMotion].animationName;
        e[r.slMotion] = d;
    }
    return e;
}

// The written ball motions stand still: while a serve's swing runs, the ball
// is held where the toss would have put it, above the server.
inline void holdTossAboveServer() {
    for (long s = 0; s < 4; ++s) {
        const player& p = *g_pTennis->pPlayer_[s];
        if (p.bEntry != 0 && p.cServe_seq == 4) g_pTennis->pFirstBall_->vPos_ = p.vPos + _sSerial::_sVector3d{0.0f, 25.0f, 0.0f};
    }
}

class MatchOnFiles : public MatchTest {
protected:
    static void SetUpTestSuite() { serialtest::startObjectSystem(); }
    void SetUp() override {
        ASSERT_TRUE(FilesFolder::startFrames());
        MatchTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(files_.enter("match"));
    }
    void TearDown() override {
        if (loaded_) g_pTennis->pPlayerLoad_->finish();
        player::removeSwingMap();
        MatchTest::TearDown();
        files_.leave();
    }
    // The motion files and the first `players` players' models of the
    // characters, loaded; the built-in swing records under their motions.
    // `entries` in place of matchMotions() when given.
    void loadMotions(long players, const std::vector<long>& characters = {0, 1, 0, 1},
                     const motionfile::Entries& entries = {}) {
        playerfiles::load(players, characters, entries.empty() ? matchMotions() : entries);
        if (HasFatalFailure()) return;
        loaded_ = true;
        player::memcpySwing_table_keep_ID(player::aSwingData, nullptr, player::kSWING_TABLE_SIZE);
    }

    // The written ball motions stand still: while a serve's swing runs, the
    // ball is held where the toss would have put it, above the server. Call
    // before each frame of the match update.
    void holdToss() { holdTossAboveServer(); }
    bool loaded_ = false;

private:
    FilesFolder files_;
};

}  // namespace testsupport
