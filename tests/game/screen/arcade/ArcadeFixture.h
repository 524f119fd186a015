// The arcade mode on the headless root's match: the root's camera replaced
// by a recorder, the switches traced, the effect manager without a renderer
// (handles keep their commands), and the sides set up for a play.
#pragma once

#include <memory>

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/player/Player.h"
#include "game/screen/arcade/AcLoop.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/game/match/MatchFixture.h"
#include "tests/support/ScreenHarness.h"

namespace arcadetest {

class ArcadeTest : public testsupport::MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        effects_ = std::make_unique<effecttest::EffectManagerOn>();
        camera_ = std::make_unique<testsupport::CameraRecorder>();
    }
    void TearDown() override {
        usrAcLoop::childFactory_ = nullptr;
        camera_.reset();
        trace_.clear();
        MatchTest::TearDown();
        effects_.reset();
    }
    // Side 0 plays (the game master); the match's rules; the top mode.
    void enter(testsupport::MatchRules rules) {
        if (rules.master < 0) rules.master = 0;
        g_pTennis->slGameType_ = rules.type;
        sides().reqStart_game(rules.master);
        sides().setStart_game();
        for (long slot = 0; slot < 4; ++slot) pl(slot).bEntry = slot < rules.players ? 1 : 0;
        start(rules);
    }
    // The second side presses start: a versus request.
    void challenger() { sides().reqStart_game(1 - sides().getGame_master()); }
    void frames(int n) { game_.frames(n); }
    usrAcLoop& arcade() { return *static_cast<usrAcLoop*>(g_pTennis->pLoop_[3]); }
    long child() const {
        const mtrLoopManager* m = static_cast<usrAcLoop*>(g_pTennis->pLoop_[3])->getManager();
        return m != nullptr && m->active() != nullptr ? m->active()->getMode() : -1;
    }
    long top() const {
        const mtrLoop* a = g_pTennis->pLoopManager_->active();
        return a != nullptr ? a->getMode() : -1;
    }

    std::unique_ptr<effecttest::EffectManagerOn> effects_;
    std::unique_ptr<testsupport::CameraRecorder> camera_;
    testsupport::SwitchTrace trace_;
};

}  // namespace arcadetest
