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
#include "game/screen/PendingScreens.h"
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
        g_pTennis->pLoopManager_->setMode(2);
        g_pTennis->pLoopManager_->exec();
        ASSERT_NE(nullptr, item::menu());
        makePanels();
        menu().pModelManager_ = &models_;
        menu().pManager_ = &manager_;
        for (long id : {1L, 3L, 5L, 6L, 7L, 8L, 9L}) fakes_[id] = std::make_unique<testsupport::FakeScreen>(id, &log_);
    }
    void TearDown() override {
        if (screen_ != nullptr && manager_.active() == screen_) screen_->finish();
        menu().pManager_ = nullptr;
        menu().pModelManager_ = nullptr;
        models_.finish();
        releasePanels();
        game_.stop();
        effects_.reset();
        emu::kit::reset();
    }

    // The screen under test in place of its fake (once a test); the manager
    // enters it in the next frame.
    template <class Screen>
    Screen& open(long id) {
        auto s = std::make_unique<Screen>();
        Screen& out = *s;
        owned_ = std::move(s);
        screen_ = &out;
        fakesBut(id);
        manager_.set(&out, id, nullptr);
        manager_.setMode(id);
        return out;
    }
    // The fake children on the manager, all but one id.
    void fakesBut(long id) {
        for (auto& [fid, fake] : fakes_)
            if (fid != id) manager_.set(fake.get(), fid, nullptr);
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

    // One frame of the root (the pads), then the menu's children.
    void frame() {
        game_.frame();
        manager_.exec();
    }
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
    long child() const { return manager_.active() != nullptr ? manager_.active()->getMode() : -1; }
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
    mtrLoopManager manager_;
    costume_model_manager models_;
    testsupport::ScreenLog log_;
    std::map<long, std::unique_ptr<testsupport::FakeScreen>> fakes_;
    std::unique_ptr<mtrLoop> owned_;
    mtrLoop* screen_ = nullptr;

private:
    void makePanels() {
        usrMenuLoop& m = menu();
        vk_util::entryVelkoraData(50, usrMenuLoop::kSHARED, m.pShared_, shared_);
        item_ = vk_util::createResource(80, nullptr);
        KScene::VkManager* vm = effecttest::EffectManagerOn::manager();
        if (item_ != nullptr && vm != nullptr) {
            m.pItemGet_ = vm->createHandle(item_, 0);
            for (int side = 0; side < 2; ++side) {
                m.pMedalPanel_[side] = vm->createHandle(item_, 1);
                m.pGearPanel_[side] = vm->createHandle(item_, 2);
                m.pPlaystylePanel_[side] = vm->createHandle(item_, 3);
            }
        }
        vk_util::entryVelkoraData(10, 1, &m.pTimer_, &timer_);
    }
    void releasePanels() {
        usrMenuLoop& m = menu();
        KScene::VkManager* vm = effecttest::EffectManagerOn::manager();
        for (H** h : {&m.pItemGet_, &m.pMedalPanel_[0], &m.pMedalPanel_[1], &m.pGearPanel_[0], &m.pGearPanel_[1],
                      &m.pPlaystylePanel_[0], &m.pPlaystylePanel_[1]})
            if (*h != nullptr && vm != nullptr) vm->destroyHandle(*h);
        if (item_ != nullptr && vm != nullptr) vm->destroyResource(item_);
        vk_util::destroyVelkoraData(usrMenuLoop::kSHARED, m.pShared_, shared_);
        vk_util::destroyVelkoraData(1, &m.pTimer_, &timer_);
    }
    KScene::VkResource* shared_[usrMenuLoop::kSHARED] = {};
    KScene::VkResource* item_ = nullptr;
    KScene::VkResource* timer_ = nullptr;
};

}  // namespace itemtest
