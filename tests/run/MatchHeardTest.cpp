// A match of two computer players on the project's tree, heard through the
// real kit with its output captured by SDL's disk driver. The mixer is held
// to the game: every frame played grants it one frame of output (800
// samples), so the captured sample n belongs to game frame n / 800. At every
// frame where the ball was hit (the ball's own count of shots went up) the
// output holds sound within two frames; while the game is paused (no frame
// played) nothing new is heard, and once what was playing has ended the
// output is silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "device/kit/CueSheet.h"
#include "device/kit/Setup.h"
#include "device/kit/real/Core.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/sound/CriAu.h"
#include "game/sound/Sound.h"
#include "tests/game/match/MatchOnTree.h"
#include "tools/writers/SoundTree.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SoundFiles.h"

namespace {

constexpr uint64_t kFRAME = 48000 / 60;
// Below this the output counts as silent (the sheets' quietest sounds, the
// footsteps, are well above it).
constexpr double kSILENCE = 1e-4;
constexpr double kHEARD = 0.005;

class MatchHeard : public testsupport::MatchOnTree {
protected:
    void SetUp() override {
        ASSERT_TRUE(disk_.ready());
        ADXM_SetupFramework(0, nullptr);
        ADXT_Init();
        MatchOnTree::SetUp();
        if (HasFatalFailure()) return;
        sound* s = g_pTennis->pSound_;
        ASSERT_NE(s, nullptr);
        // The tree's own sheets (the bytes its writer puts in the tree), as
        // the start-up hands them to the sound.
        for (int i = 0; i < kCUE_SHEETS; ++i) {
            std::string error;
            sheets_[i] = soundtree::cueSheet(i, &error);
            ASSERT_FALSE(sheets_[i].empty()) << g_filename[i] << ": " << error;
            std::vector<device::kit::Cue> cues;
            ASSERT_TRUE(device::kit::parseCueSheet(sheets_[i].data(), sheets_[i].size(), cues)) << g_filename[i];
            for (const device::kit::Cue& c : cues)
                if (c.channels != 0 && c.rate != 0)
                    longest_ = std::max<uint64_t>(longest_, c.pcm.size() / c.channels * 48000 / c.rate);
            s->setCueSheet(i, sheets_[i].data(), sheets_[i].size());
        }
        // The sheets' sounds are made on the kit's thread.
        for (long spins = 0; !allLoaded(s) && spins < 50000000; ++spins) {
            s->exec();
            std::this_thread::yield();
        }
        ASSERT_TRUE(allLoaded(s));
        mixer().hold(true);
        start_ = mixer().framesMixed();
    }
    void TearDown() override {
        MatchOnTree::TearDown();
        if (open_) shutdown();
    }
    void shutdown() {
        ADXT_Finish();
        ADXM_ShutdownFramework();
        open_ = false;
    }
    static bool allLoaded(sound* s) {
        for (int i = 0; i < kCUE_SHEETS; ++i)
            if (!s->isCueSheetLoaded(i)) return false;
        return true;
    }
    static device::kit::real::Mixer& mixer() { return device::kit::real::mixer(); }

    // One frame of output for every frame played; the first judged point
    // pauses the game for as long as the longest sound and a second more.
    void afterFrame(long, long) override {
        const long shots = ball0().slShot_num_;
        if (shots > shots_) hits_.push_back(frames_);
        shots_ = shots;
        step(1);
        if (pause_ < 0 && m().isStatus_judge()) {
            pause_ = frames_;
            pauseFrames_ = (longest_ + kFRAME - 1) / kFRAME + 60;
            step(pauseFrames_);
            pausedAt_ = frames_;
        }
    }
    void step(uint64_t n) {
        for (uint64_t i = 0; i < n; ++i) {
            mixer().grant(kFRAME);
            ASSERT_TRUE(mixer().waitMixed());
            ++frames_;
        }
    }
    // The output's frames [from, to) of the mixer's frames, left channel.
    double rmsOf(const std::vector<float>& out, uint64_t from, uint64_t to) const {
        from = std::min<uint64_t>(start_ + from * kFRAME, out.size());
        to = std::min<uint64_t>(start_ + to * kFRAME, out.size());
        return soundfiles::rms(out, from, to);
    }

    testsupport::ScopedEnv delay_{"SDL_DISKAUDIODELAY", "0"};
    soundfiles::DiskOutput disk_{"matchheard"};
    std::vector<uint8_t> sheets_[kCUE_SHEETS];
    uint64_t longest_ = 0;
    uint64_t start_ = 0;
    uint64_t frames_ = 0;
    long shots_ = 0;
    std::vector<uint64_t> hits_;
    int64_t pause_ = -1;
    uint64_t pauseFrames_ = 0;
    uint64_t pausedAt_ = 0;
    bool open_ = true;
};

TEST_F(MatchHeard, EveryHitIsHeardWithinTwoFramesAndAPauseFallsSilent) {
    testsupport::TreeMatch setup;
    setup.games = 1;
    const testsupport::PlayedMatch played = playByBrains(setup);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(played.decided) << played.log;
    ASSERT_GE(hits_.size(), 5u) << played.log;
    ASSERT_GE(pause_, 0);
    mixer().hold(false);
    shutdown();
    const std::vector<float> out = soundfiles::left(disk_.file());
    ASSERT_GE(out.size(), start_ + frames_ * kFRAME);
    for (uint64_t h : hits_) {
        const uint64_t from = h >= 2 ? h - 2 : 0;
        EXPECT_GT(rmsOf(out, from, h + 3), kHEARD) << "the hit at frame " << h << " is not heard";
    }
    // Paused: once the longest sound started before the pause has ended,
    // the last second is silent.
    EXPECT_LT(rmsOf(out, pausedAt_ - 60, pausedAt_), kSILENCE)
        << "paused at frame " << pause_ << " for " << pauseFrames_ << " frames";
    // The game goes on after the pause and is heard again.
    EXPECT_GT(rmsOf(out, pausedAt_, frames_), kHEARD);
    std::printf("%zu hits over %llu frames, paused %llu frames at %lld\n", hits_.size(),
                static_cast<unsigned long long>(frames_), static_cast<unsigned long long>(pauseFrames_),
                static_cast<long long>(pause_));
}

}  // namespace
