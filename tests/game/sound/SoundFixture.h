// The game root's sound on the headless root, over the kit stand-in: the 14
// cue sheets written with cues of one length and loaded, the kit's record
// of plays and stops read from a mark on. Cue players are numbered as the
// sound made them, so the player number is the slot.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/core/Tennis.h"
#include "game/sound/Sound.h"
#include "tests/support/CueSheetWriter.h"
#include "tests/support/HeadlessTennis.h"

namespace soundtest {

using Call = emu::kit::CueCall;

class SoundOnRoot : public ::testing::Test {
protected:
    static constexpr uint32_t kCueFrames = 600;

    void SetUp() override {
        emu::kit::reset();
        ASSERT_TRUE(game_.start());
        s = g_pTennis->pSound_;
        ASSERT_NE(s, nullptr);
        if (!preload_) return;
        for (int i = 0; i < kCUE_SHEETS; ++i) {
            sheets_[i] = cuesheet::uniform(static_cast<uint32_t>(g_seNameCount[i]), kCueFrames);
            s->setCueSheet(i, sheets_[i].data(), sheets_[i].size());
        }
        s->exec();
        for (int i = 0; i < kCUE_SHEETS; ++i) ASSERT_TRUE(s->isCueSheetLoaded(i)) << i;
        mark();
    }
    void TearDown() override {
        game_.stop();
        emu::kit::reset();
    }

    void mark() { mark_ = emu::kit::cueCalls().size(); }
    // The kit's calls of one kind since the mark.
    std::vector<Call> calls(Call::Op op) const {
        std::vector<Call> out;
        const auto all = emu::kit::cueCalls();
        for (size_t i = mark_; i < all.size(); ++i)
            if (all[i].op == op) out.push_back(all[i]);
        return out;
    }
    std::vector<Call> plays() const { return calls(Call::PLAY); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) s->exec();
    }
    static int64_t step() { return emu::kit::cueMainStepCount(); }
    emu::kit::StreamPlayer stream(int i) const {
        emu::kit::StreamPlayer out;
        EXPECT_TRUE(emu::kit::streamPlayer(s->bgmHandle[i], out));
        return out;
    }

    testsupport::HeadlessTennis game_;
    sound* s = nullptr;
    std::vector<uint8_t> sheets_[kCUE_SHEETS];
    size_t mark_ = 0;
    // The sheets are handed to the sound from memory at set-up.
    bool preload_ = true;
};

}  // namespace soundtest
