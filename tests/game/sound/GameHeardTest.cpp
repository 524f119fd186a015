// The game heard through the real kit (SDL's disk driver): the root started
// headless, its cue sheets loaded with a tone in every cue, a point played;
// the umpire's call comes out of the mixer and the kit reports nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/kit/Setup.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/sound/Sound.h"
#include "tests/game/match/MatchFixture.h"
#include "tools/writers/CueSheetWriter.h"
#include "tests/support/SoundFiles.h"

namespace {

using namespace std::chrono_literals;

class GameHeard : public testsupport::MatchTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(disk_.ready());
        ::testing::internal::CaptureStderr();
        ADXM_SetupFramework(0, nullptr);
        ADXT_Init();
        MatchTest::SetUp();
        s_ = g_pTennis->pSound_;
        ASSERT_NE(s_, nullptr);
        // Every cue a tenth of a second of a tone, lasting ten frames.
        const auto tone = soundfiles::sine(1000, 48000, 4800, 0.5);
        for (int i = 0; i < kCUE_SHEETS; ++i) {
            std::vector<cuesheet::CueSpec> cues;
            for (int32_t c = 0; c < g_seNameCount[i]; ++c) cues.push_back({g_strSe_name[i][c], 10, 1.0f, "", 48000, 1, tone});
            sheets_[i] = cuesheet::write(cues);
            s_->setCueSheet(i, sheets_[i].data(), sheets_[i].size());
        }
        // The sheets' sounds are made on the kit's thread; the sound's frames
        // see them loaded after.
        auto allLoaded = [&] {
            for (int i = 0; i < kCUE_SHEETS; ++i)
                if (!s_->isCueSheetLoaded(i)) return false;
            return true;
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            s_->exec();
            std::this_thread::sleep_for(2ms);
        } while (!allLoaded() && std::chrono::steady_clock::now() < end);
        ASSERT_TRUE(allLoaded());
    }
    void TearDown() override {
        MatchTest::TearDown();
        if (open_) shutdown();
    }
    std::string shutdown() {
        ADXT_Finish();
        ADXM_ShutdownFramework();
        open_ = false;
        return ::testing::internal::GetCapturedStderr();
    }

    soundfiles::DiskOutput disk_{"gameheard"};
    std::vector<uint8_t> sheets_[kCUE_SHEETS];
    sound* s_ = nullptr;
    bool open_ = true;
};

TEST_F(GameHeard, APointsUmpireCallIsHeardAndTheKitReportsNothing) {
    start({.type = 0, .games = 6, .deuce = 7});
    const long characters[4] = {2, 5, 0, 0};
    for (int i = 0; i < 4; ++i) g_pTennis->pPlayer_[i]->slChara = static_cast<int32_t>(characters[i]);
    // Quiet before the point.
    for (int i = 0; i < 10; ++i) {
        s_->exec();
        std::this_thread::sleep_for(10ms);
    }
    point(0);
    m().execCountTimer();
    for (int i = 0; i < 40; ++i) {
        s_->exec();
        std::this_thread::sleep_for(10ms);
    }
    const std::string err = shutdown();
    EXPECT_EQ(err.find("kit:"), std::string::npos) << err;
    const auto heard = soundfiles::left(disk_.file());
    const auto runs = soundfiles::loudRuns(heard, 0.01f, 200);
    ASSERT_FALSE(runs.empty()) << "no cue was heard";
    EXPECT_GT(soundfiles::rms(heard, runs[0].first, runs[0].second), 0.1);
}

}  // namespace
