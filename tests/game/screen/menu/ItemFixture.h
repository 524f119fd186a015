// The menu's item screens on the headless root: top mode 2 (the menu
// parent), a test-owned child manager that the parent hands the screens,
// fake screens for every other child, the parent's panels, wait-please
// effect and timer made on the effect manager without a renderer (handles
// keep their commands), the cue sheets loaded so that the kit records the
// screens' sounds, and the sides set up for a play.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "game/core/MtrLoop.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/effect/VkUtil.h"
#include "game/player/Player.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/screen/menu/ItemPlaystyleLoop.h"
#include "game/screen/menu/ItemMedalLoop.h"
#include "game/screen/menu/ItemGearLoop.h"
#include "game/screen/menu/GearcolorLoop.h"
#include "game/screen/menu/CostumeModel.h"
#include "game/screen/menu/ItemFlow.h"
#include "sceneframe/VkManager.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/game/sound/SoundFixture.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/support/ScreenHarness.h"

namespace itemtest {

using H = KScene::VkHandle;
using effecttest::calls;
using effecttest::has;

constexpr int kMOMENTUM = H::kSetCurrentMomentumId;
constexpr int kFINISH = H::kFinishBranch;
constexpr int kSTART = H::kStartBranch;
constexpr int kMODEL = H::kChangeCurrentModel;

inline bool started(const H* h, int branch) { return has(calls(h, kSTART), {branch, 0, 0}); }
inline bool finished(const H* h, int branch) { return has(calls(h, kFINISH), {branch, 0, 0}); }
inline bool momentum(const H* h, int branch, int list) { return has(calls(h, kMOMENTUM), {branch, -1, list}); }

// The root's system sounds (sheet 9).
constexpr int kSE_OK = 5;
constexpr int kSE_SLIDE = 6;
constexpr int kSE_CURSOR_SELECT = 14;

class ItemTest : public ::testing::Test, public soundtest::CueLog {
protected:
    void SetUp() override {
        emu::kit::reset();
        ASSERT_TRUE(game_.start());
        effects_ = std::make_unique<effecttest::EffectManagerOn>();
        ASSERT_TRUE(loadSheets(g_pTennis->pSound_));
        // The menu parent makes the screen under test and logging fakes for
        // its other children.
        log() = &log_;
        tested() = screenId();
        usrMenuLoop::childFactory_ = [](long id) -> mtrLoop* {
            if (id == tested()) {
                switch (id) {
                    case item::kGEARCOLOR: return new usrGearcolorLoop();
                    case item::kMEDAL: return new usrItemMedalLoop();
                    case item::kGEAR: return new usrItemGearLoop();
                    case item::kPLAYSTYLE: return new usrItemPlaystyleLoop();
                    default: break;
                }
            }
            return new testsupport::FakeScreen(id, log());
        };
        g_pTennis->pLoopManager_->setMode(2);
        g_pTennis->pLoopManager_->exec();
        ASSERT_NE(nullptr, item::menu());
        ASSERT_NE(nullptr, menu().getManager());
        ASSERT_NE(nullptr, menu().getModelManager());
        // No previews left by a name entry: each test sets up its own.
        models().finish();
    }
    void TearDown() override {
        if (screen_ != nullptr && menu().getManager() != nullptr && menu().getManager()->active() == screen_)
            screen_->finish();
        usrMenuLoop::childFactory_ = nullptr;
        game_.stop();
        log() = nullptr;
        effects_.reset();
        emu::kit::reset();
    }
    // The menu child a test suite runs for real; -1 none.
    virtual long screenId() const { return -1; }
    static long& tested() {
        static long id = -1;
        return id;
    }
    static testsupport::ScreenLog*& log() {
        static testsupport::ScreenLog* p = nullptr;
        return p;
    }
    mtrLoopManager& manager() { return *menu().getManager(); }
    costume_model_manager& models() { return *menu().getModelManager(); }

    // The menu's screen of that id; the manager enters it in the next
    // frame.
    template <class Screen>
    Screen& open(long id) {
        auto* out = dynamic_cast<Screen*>(menu().getChild(id));
        EXPECT_NE(nullptr, out) << id;
        screen_ = out;
        manager().setMode(id);
        return *out;
    }
    // Side 0 plays alone (the game master), or both sides.
    void play(bool both = false) {
        sides().reqStart_game(0);
        sides().setStart_game();
        if (both) {
            sides().reqStart_game(1);
            sides().setStart_vs();
        }
    }
    // The other side presses start.
    void challenger(long side) { sides().reqStart_game(side); }
    void cardFor(long side) { pl(side).card_data.ulCard_flag |= player::kCARD_USE; }
    // New medals on the side's card: the rows (group, index in the group's
    // table) not yet owned, every counter past every threshold.
    void medals(long side, std::initializer_list<std::pair<long, long>> rows) {
        cardFor(side);
        CARD_DATA& d = pl(side).card_data;
        for (uint32_t& c : d.aulCount) c = 0x7FFFFFFF;
        for (uint32_t& m : d.aulMedal) m = 0xFFFFFFFFu;
        for (auto [group, index] : rows) d.aulMedal[group] &= ~(1u << player::aMedalData_[group][index].slBit);
        d.ulCard_flag |= player::kCARD_NEW_MEDAL;
    }
    // A new (or renewed) gear item on the side's card: kind 0 wear, 1 racket.
    void gear(long side, signed char kind, CARD_DATA::gear g, bool renewed = false) {
        cardFor(side);
        CARD_DATA& d = pl(side).card_data;
        d.scNew_gear_kind = kind;
        d.gearNew = g;
        d.ulCard_flag |= renewed ? player::kCARD_RENEW_GEAR : player::kCARD_NEW_GEAR;
    }
    void style(long side, signed char offered, signed char current) {
        cardFor(side);
        CARD_DATA& d = pl(side).card_data;
        d.scNew_playstyle = offered;
        d.scPlaystyle = current;
        d.ulCard_flag |= player::kCARD_NEW_PLAYSTYLE;
    }

    // One frame of the root: the pads, then the menu parent runs its
    // children.
    void frame() { game_.frame(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Holds switches from the next frame on; release lets them go.
    void press(long side, const std::string& name) {
        ASSERT_EQ(nullptr, game_.control("press " + std::to_string(side + 1) + " " + name)) << name;
    }
    void release(long side, const std::string& name) {
        ASSERT_EQ(nullptr, game_.control("release " + std::to_string(side + 1) + " " + name)) << name;
    }
    // Frames until the side's pad sees a switch go down: the last frame run
    // is the one in which the screen saw the trigger. Then lets go.
    void tap(long side, const std::string& name, uint32_t bit) {
        press(side, name);
        const pad& p = *g_pTennis->pPad_[side];
        bool seen = false;
        for (int i = 0; i < 8 && !seen; ++i) {
            frame();
            seen = (p.getTrigger() & bit) != 0;
        }
        EXPECT_TRUE(seen) << name;
        release(side, name);
    }
    void decide(long side) { tap(side, "PUSH1", item::kDECIDE); }
    // Frames until the test holds; false after limit frames.
    template <class F>
    bool until(F f, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (f()) return true;
            frame();
        }
        return f();
    }
    // The id the menu's manager runs; -1 none.
    long child() const {
        const usrMenuLoop* m = item::menu();
        const mtrLoopManager* c = m != nullptr ? m->getManager() : nullptr;
        return c != nullptr && c->active() != nullptr ? c->active()->getMode() : -1;
    }
    long top() const {
        const mtrLoop* a = g_pTennis->pLoopManager_->active();
        return a != nullptr ? a->getMode() : -1;
    }
    int sounds(int cue) const {
        int n = 0;
        for (const auto& c : plays())
            if (c.sheet == 9 && c.cue == cue) ++n;
        return n;
    }

    usrMenuLoop& menu() { return *item::menu(); }
    player& pl(long side) { return *item::playerOf(side); }
    vs& sides() { return *g_pTennis->pVs_; }

    testsupport::HeadlessTennis game_;
    std::unique_ptr<effecttest::EffectManagerOn> effects_;
    testsupport::ScreenLog log_;
    mtrLoop* screen_ = nullptr;

};

}  // namespace itemtest
