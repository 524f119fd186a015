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
#include "tools/writers/CueSheetWriter.h"
#include "tests/support/HeadlessTennis.h"

namespace soundtest {

using Call = emu::kit::CueCall;

// The kit's record of cue calls from a mark on, over sheets handed to a
// sound from memory. The kit must be reset before the root makes its sound,
// so that sheets and players are numbered as the sound numbers them.
class CueLog {
public:
    static constexpr uint32_t kCueFrames = 600;

    ::testing::AssertionResult loadSheets(sound* s) {
        for (int i = 0; i < kCUE_SHEETS; ++i) {
            sheets_[i] = cuesheet::uniform(static_cast<uint32_t>(g_seNameCount[i]), kCueFrames);
            s->setCueSheet(i, sheets_[i].data(), sheets_[i].size());
        }
        s->exec();
        for (int i = 0; i < kCUE_SHEETS; ++i)
            if (!s->isCueSheetLoaded(i)) return ::testing::AssertionFailure() << "sheet " << i << " not loaded";
        mark();
        return ::testing::AssertionSuccess();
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
    static int64_t step() { return emu::kit::cueMainStepCount(); }

protected:
    std::vector<uint8_t> sheets_[kCUE_SHEETS];
    size_t mark_ = 0;
};

class SoundOnRoot : public ::testing::Test, public CueLog {
protected:
    void SetUp() override {
        emu::kit::reset();
        ASSERT_TRUE(game_.start());
        s = g_pTennis->pSound_;
        ASSERT_NE(s, nullptr);
        if (preload_) {
            ASSERT_TRUE(loadSheets(s));
        }
    }
    void TearDown() override {
        game_.stop();
        emu::kit::reset();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) s->exec();
    }
    emu::kit::StreamPlayer stream(int i) const {
        emu::kit::StreamPlayer out;
        EXPECT_TRUE(emu::kit::streamPlayer(s->bgmHandle[i], out));
        return out;
    }

    testsupport::HeadlessTennis game_;
    sound* s = nullptr;
    // The sheets are handed to the sound from memory at set-up.
    bool preload_ = true;
};

}  // namespace soundtest
