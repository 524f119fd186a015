// The name keyboard and the card name entry on the headless root: the cue
// sheets loaded so that the kit records the sounds, the effect manager
// without a renderer (handles keep their commands), the name rows of the
// language manager written here (every code's text is the row's letter and
// the code: "C1" is code 1 on the capitals' row), the menu parent's
// stand-in given a children's manager, a preview manager and its shared
// handles, and player 1's and 2's switches tapped on the emulated panel.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/data/Card.h"
#include "game/effect/VkUtil.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/player/Player.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/screen/menu/CostumeModel.h"
#include "game/screen/menu/NameEntry.h"
#include "game/screen/menu/NameEntryLoop.h"
#include "sceneframe/VkManager.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/game/sound/SoundFixture.h"
#include "tests/support/HeadlessTennis.h"
#include "tests/support/ScreenHarness.h"

namespace nameentrytest {

using Slot = nameEntry::Slot;
using Call = soundtest::Call;

// The rows of the slot texts and names, and the letter each row's texts
// begin with.
struct NameRow {
    unsigned long row;
    const char* prefix;
};
inline const NameRow kNAME_ROWS[] = {{1, "C"}, {2, "s"}, {3, "h"}, {4, "k"}, {5, "g"}, {37, "X"}, {38, "x"}, {39, "Y"}};
constexpr unsigned long kSLOT_VARIANTS = 15;

inline std::string textOf(unsigned long row, int32_t code) {
    for (const NameRow& r : kNAME_ROWS)
        if (r.row == row) return r.prefix + std::to_string(code);
    return "";
}

inline void writeNameRows() {
    CLanguageReplaceManager* lang = CLanguageReplaceManager::current_;
    ASSERT_NE(lang, nullptr);
    for (const NameRow& r : kNAME_ROWS) {
        CLanguageReplaceData* d = lang->row(r.row);
        ASSERT_NE(d, nullptr);
        *d = CLanguageReplaceData{};
        d->keyword = "NameEntry" + std::to_string(r.row);
        d->defaultCount = kSLOT_VARIANTS;
        for (unsigned long i = 0; i < kSLOT_VARIANTS; ++i)
            d->defaults.push_back({static_cast<uint32_t>(i), _sFontDef::kTYPE_STRING, "", 0, 0});
        for (int32_t code = 0; code < 1000; ++code)
            d->replaces.push_back({1, static_cast<uint32_t>(code), _sFontDef::kTYPE_STRING, textOf(r.row, code), 0, 0});
        d->replaceCount = static_cast<uint32_t>(d->replaces.size());
    }
}

// The pad bits of the panel switches.
inline uint32_t bitOf(const std::string& name) {
    if (name == "UP") return pad::kUP;
    if (name == "DOWN") return pad::kDOWN;
    if (name == "LEFT") return pad::kLEFT;
    if (name == "RIGHT") return pad::kRIGHT;
    if (name == "PUSH1") return pad::kSHOT1;
    if (name == "PUSH2") return pad::kSHOT2;
    if (name == "START") return pad::kSTART;
    return 0;
}

class OnRoot : public ::testing::Test, public soundtest::CueLog {
protected:
    void SetUp() override {
        emu::kit::reset();
        ASSERT_TRUE(game_.start());
        ASSERT_TRUE(loadSheets(g_pTennis->pSound_));
        effects_ = std::make_unique<effecttest::EffectManagerOn>();
        writeNameRows();
        tennis::slCountry_ = 0;
        // The name buffers are the process's: an earlier test's name goes.
        std::memset(vk_util::str_player_name_, 0, sizeof vk_util::str_player_name_);
        usrMenuLoop* m = usrMenuLoop::get();
        ASSERT_NE(m, nullptr);
        m->pManager_ = &children_;
        m->pModelManager_ = &models_;
        m->pHandle_[usrMenuLoop::kCARD_TOP] = vk_util::entry(56);
        m->pHandle_[usrMenuLoop::kWAIT_PLEASE] = vk_util::entry(58);
        m->pTimer_ = vk_util::entry(10);
        m->ucTop_effect_played_ = 0;
        m->ucWindow_slide_ = 0;
        mark();
    }
    void TearDown() override {
        if (usrMenuLoop* m = usrMenuLoop::get()) {
            m->pManager_ = nullptr;
            m->pModelManager_ = nullptr;
            for (KScene::VkHandle*& h : m->pHandle_) vk_util::destroy(h);
            vk_util::destroy(m->pTimer_);
        }
        models_.finish();
        tennis::slCountry_ = 0;
        effects_.reset();
        game_.stop();
        emu::kit::reset();
    }

    static vs& sides() { return *g_pTennis->pVs_; }
    static player& playerOf(int side) { return *g_pTennis->pPlayer_[vs::getPlno(side)]; }
    static usrMenuLoop& menu() { return *usrMenuLoop::get(); }
    // Side 0 plays alone, or both sides play (a versus game).
    static void play(bool both) {
        sides().reqStart_game(0);
        sides().setStart_game();
        if (both) join();
    }
    // Side 1 joins side 0's play.
    static void join() {
        g_pTennis->setGameType(1);
        sides().reqStart_game(1);
        sides().setStart_vs();
    }
    // The side's player uses a card read as a new card.
    static void newCard(int side, long chara) {
        player& p = playerOf(side);
        p.slChara = static_cast<int32_t>(chara);
        p.setUse_card();
        g_pTennis->pCard_[side]->isNew[0] = g_pTennis->pCard_[side]->isNew[1] = 1;
    }

    // One frame of the root, then the steps of the test in it (the pads
    // hold this frame's words).
    void frame(const std::function<void()>& step = nullptr) {
        game_.frame();
        if (step) step();
    }
    // Presses a switch of a player (1 or 2) and runs frames until the pad
    // sees it, the step running in every frame; then lets go and runs
    // frames until the pad is clear. The step sees the trigger in one frame.
    void tap(const std::string& name, int player, const std::function<void()>& step) {
        ASSERT_EQ(game_.control("press " + std::to_string(player) + " " + name), nullptr) << name;
        const pad& p = *g_pTennis->pPad_[player - 1];
        bool seen = false;
        for (int i = 0; i < 8 && !seen; ++i) {
            frame(step);
            seen = (p.getTrigger() & bitOf(name)) != 0;
        }
        EXPECT_TRUE(seen) << "the pad never saw " << name;
        ASSERT_EQ(game_.control("release " + std::to_string(player) + " " + name), nullptr) << name;
        for (int i = 0; i < 8 && p.getHold() != 0; ++i) frame(step);
    }

    int playsOf(unsigned sheet, unsigned cue) const {
        int n = 0;
        for (const Call& c : plays())
            if (c.sheet == static_cast<int32_t>(sheet) && c.cue == static_cast<int32_t>(cue)) ++n;
        return n;
    }

    testsupport::HeadlessTennis game_;
    std::unique_ptr<effecttest::EffectManagerOn> effects_;
    mtrLoopManager children_;
    costume_model_manager models_;
};

}  // namespace nameentrytest
