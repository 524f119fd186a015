/*
 * Runs a real match on a headless root, driven by settings and ball events instead of input and
 * physics. SetUp brings up a freshly seeded root and swaps its HUD for the recording one, so
 * match_ and hud_ point into the root and are valid only until TearDown stops it. A test calls
 * start() first, which writes settings, sides and players before match::init, and then pushes
 * whole points through the match with point() and play().
 */
#include "tests/game/match/MatchFixture.h"

#include <algorithm>

#include "emu/kit/Kit.h"
#include "game/ball/Ball.h"
#include "game/core/MtrLoop.h"
#include "game/core/Vs.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "src/scene/Random.h"

namespace testsupport {

void MatchTest::SetUp() {
    _sRandom::initRandMT(5489);
    // The root's sound numbers its cue sheets from 0 on a fresh kit.
    emu::kit::reset();
    ASSERT_TRUE(game_.start());
    match_ = g_pTennis->pMatch_;
    ASSERT_NE(nullptr, match_);
    // The root deletes it as its own.
    hud_ = new RecordingHud();
    delete g_pTennis->pHud_;
    g_pTennis->pHud_ = hud_;
}

void MatchTest::TearDown() {
    game_.stop();
    hud_ = nullptr;
    emu::kit::reset();
    _sRandom::initRandMT(5489);
}

void MatchTest::setMode(long mode) {
    g_pTennis->pLoopManager_->setMode(mode);
    g_pTennis->pLoopManager_->exec();
}

void MatchTest::start(const MatchRules& r) {
    backup& b = settings();
    b.setMatch_cpu(static_cast<int32_t>(r.games));
    b.setMatch_vs(static_cast<int32_t>(r.games));
    b.setMatch_doubles(static_cast<int32_t>(r.games));
    b.setDeuce(static_cast<int32_t>(r.deuce));
    b.setTiebreak(static_cast<int32_t>(r.tiebreak));
    b.setServer(static_cast<int32_t>(r.server));
    g_pTennis->slGameType_ = r.type;
    g_pTennis->slPlayerNum_ = r.players;
    sides().master = r.master;
    sides().challenger = r.challenger;
    g_pTennis->pField_->stage = r.stage;
    // Every slot a person unless a test says otherwise, its rival and
    // partner slots set from the player count.
    for (long s = 0; s < 4; ++s) {
        pl(s).set_plno(s);
        pl(s).slPlayer = 0;
        if (r.cards) pl(s).card_data.ulCard_flag |= player::kCARD_USE;
    }
    setMode(r.mode);
    m().init();
    // Cleared last, so count() and events() leave out what the mode change and init sent.
    events().clear();
}

void MatchTest::point(long slot) {
    m().ready();
    m().serve();
    // Set after serve() and before the second bound, so the bound is judged as following this
    // slot's shot.
    ball0().ucHitter_ = static_cast<uint8_t>(slot);
    m().checkBallEvent(match::kBALL_SECOND_BOUND);
}

void MatchTest::play(const std::string& sequence) {
    for (char c : sequence) {
        // "AB" plays eight points: 'A' - 'A' gives slot 0 four, then 'B' - 'A' gives slot 1 four.
        if (c == 'A' || c == 'B')
            for (int i = 0; i < 4; ++i) point(c - 'A');
        else
            point(c - '0');
    }
}

long MatchTest::count(long event) const {
    return static_cast<long>(std::count(hud_->events.begin(), hud_->events.end(), event));
}

ball& MatchTest::ball0() { return *g_pTennis->pFirstBall_; }
player& MatchTest::pl(long slot) { return *g_pTennis->pPlayer_[slot]; }
backup& MatchTest::settings() { return *g_pTennis->pBackup_; }
vs& MatchTest::sides() { return *g_pTennis->pVs_; }

}  // namespace testsupport
