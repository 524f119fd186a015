// The option mode on the headless root: the top mode set to 7 directly (no
// path of the game reaches it but the main menu), the cue sheets loaded so
// that the kit records the pages' sounds, and player 1's switches tapped on
// the emulated panel. The overlay's lines of the last frame tell what a page
// shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/screen/option/OptionLoop.h"
#include "tests/game/sound/SoundFixture.h"
#include "tests/support/HeadlessTennis.h"

namespace optiontest {

using soundtest::Call;

// Where the top mode is set, the start path's hook ("7", "7/6") will take
// over once the screen harness has it.
inline void enterOptionMode(testsupport::HeadlessTennis& game) {
    g_pTennis->pLoopManager_->setMode(7);
    game.frame();
}

inline usrOptionLoop* option() { return static_cast<usrOptionLoop*>(g_pTennis->pLoop_[5]); }

inline bool onPage(long id) { return option()->getManager() != nullptr && option()->getManager()->checkMode(id); }

template <class Page>
Page* page(long id) {
    return dynamic_cast<Page*>(option()->getChild(id));
}

// The pad bits of a panel switch of player 1.
inline uint32_t bitsOf(const std::string& name) {
    static const std::map<std::string, uint32_t> bits = {{"UP", 0x1},       {"DOWN", 0x2},     {"LEFT", 0x4},
                                                         {"RIGHT", 0x8},    {"START", 0x100},  {"PUSH1", 0x2000},
                                                         {"PUSH2", 0x4000}, {"PUSH10", 0x800}};
    auto it = bits.find(name);
    return it != bits.end() ? it->second : 0;
}

// Player 1's (or another player's) switches on the panel, and frames of the
// root with an optional step before each (the database frames of a root
// that loads files).
class Panel {
public:
    explicit Panel(testsupport::HeadlessTennis& game, void (*step)() = nullptr) : game_(game), step_(step) {}

    void frame() {
        if (step_ != nullptr) step_();
        game_.frame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Presses the switches together and runs frames until the pad sees
    // them: the last frame run is the one in which the page saw the
    // trigger. Then lets go and runs frames until the pad is clear.
    void tap(const std::vector<std::string>& names, int player = 1) {
        pressTogether(names, player);
        releaseAll(names, player);
    }
    void tap(const char* name, int player = 1) { tap(std::vector<std::string>{name}, player); }
    void pressTogether(const std::vector<std::string>& names, int player = 1) {
        uint32_t want = 0;
        for (const std::string& n : names) {
            ASSERT_EQ(game_.control("press " + std::to_string(player) + " " + n), nullptr) << n;
            want |= bitsOf(n);
        }
        const pad& p = *g_pTennis->pPad_[player - 1];
        for (int i = 0; i < 8; ++i) {
            frame();
            if ((p.getTrigger() & want) == want) return;
        }
        ADD_FAILURE() << "the pad never saw " << names.front();
    }
    void releaseAll(const std::vector<std::string>& names, int player = 1) {
        for (const std::string& n : names)
            ASSERT_EQ(game_.control("release " + std::to_string(player) + " " + n), nullptr) << n;
        const pad& p = *g_pTennis->pPad_[player - 1];
        for (int i = 0; i < 8 && p.getHold() != 0; ++i) frame();
        EXPECT_EQ(p.getHold(), 0u);
    }
    // Frames until the option page id runs; false after limit frames.
    bool untilPage(long id, int limit = 60) {
        for (int i = 0; i < limit; ++i) {
            if (onPage(id)) return true;
            frame();
        }
        return onPage(id);
    }
    // From the option menu into child line + 1 (line 6: child 7).
    void open(int line) {
        ASSERT_TRUE(onPage(0));
        for (int i = 0; i < line; ++i) tap("DOWN");
        tap("PUSH1");
        ASSERT_TRUE(untilPage(line == 6 ? 7 : line + 1)) << line;
    }

private:
    testsupport::HeadlessTennis& game_;
    void (*step_)();
};

class OnRoot : public ::testing::Test, public soundtest::CueLog {
protected:
    void SetUp() override {
        emu::kit::reset();
        ASSERT_TRUE(game_.start());
        ASSERT_TRUE(loadSheets(g_pTennis->pSound_));
        enterOptionMode(game_);
        ASSERT_TRUE(onPage(0));
    }
    void TearDown() override {
        game_.stop();
        emu::kit::reset();
    }

    void tap(const std::vector<std::string>& names, int player = 1) { panel_.tap(names, player); }
    void tap(const char* name, int player = 1) { panel_.tap(name, player); }
    bool untilPage(long id, int limit = 60) { return panel_.untilPage(id, limit); }
    void open(int line) { panel_.open(line); }
    bool shows(const std::string& line) const { return game_.shows(line); }
    // The cue plays since the mark of one sheet and cue.
    int playsOf(int sheet, int cue) const {
        const auto p = plays();
        return static_cast<int>(
            std::count_if(p.begin(), p.end(), [&](const Call& c) { return c.sheet == sheet && c.cue == cue; }));
    }
    static emu::kit::StreamPlayer stream(int n) {
        emu::kit::StreamPlayer s;
        emu::kit::streamPlayer(g_pTennis->pSound_->bgmHandle[n], s);
        return s;
    }

    testsupport::HeadlessTennis game_;
    Panel panel_{game_};
};

}  // namespace optiontest
