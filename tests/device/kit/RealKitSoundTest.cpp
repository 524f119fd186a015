// The real kit's sound, heard through SDL's disk driver: stream levels,
// pause, a loop's seam, a stream inside an archive, cues mixed, and calls
// on handles that are gone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "device/kit/Cue.h"
#include "device/kit/Players.h"
#include "device/kit/Setup.h"
#include "device/kit/real/Core.h"
#include "tools/writers/CueSheetWriter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/StderrLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/XafBuilder.h"

namespace {

using namespace std::chrono_literals;
using soundfiles::loudRuns;
using soundfiles::rms;

constexpr int kRate = 48000;
// A quiet gap shorter than this stays inside one run of sound (a sine's
// zero crossings are a sample or two).
constexpr size_t kGap = 200;
// What a wait on the output allows at most (the kit's thread may be slow
// to start on a loaded machine).
constexpr auto kLimit = std::chrono::seconds(20);

class RealKitSound : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(disk_.ready());
        dir_ = disk_.dir();
        out_ = disk_.file();
        ADXM_SetupFramework(0, nullptr);
        ADXT_Init();
    }
    void TearDown() override {
        if (open_) shutdown();
    }
    void shutdown() {
        ADXT_Finish();
        ADXM_ShutdownFramework();
        open_ = false;
    }
    std::string tone(const std::string& name, double hz, size_t frames, double amplitude) {
        const std::string path = dir_ + "/" + name;
        EXPECT_TRUE(soundfiles::put(path, soundfiles::wav(soundfiles::sine(hz, kRate, frames, amplitude), kRate, 1)));
        return path;
    }
    size_t written() const {
        struct stat st;
        return stat(out_.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    }
    // Frames the device has written so far (the file may lag by a buffer).
    size_t frames() const { return written() / 8; }
    // Waits until the device has written count more frames than now.
    void waitFrames(size_t count) {
        const size_t until = frames() + count;
        const auto end = std::chrono::steady_clock::now() + kLimit;
        while (frames() < until && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    }
    // Waits until a sound heard after frame from has ended (quiet for a
    // tenth of a second); false when none did within the limit.
    bool waitSoundEnded(size_t from = 0) {
        const auto end = std::chrono::steady_clock::now() + kLimit;
        while (std::chrono::steady_clock::now() < end) {
            const auto out = soundfiles::left(out_, from * 8);
            const auto runs = loudRuns(out, 0.001f, kGap);
            if (!runs.empty() && out.size() > runs.back().second + kRate / 10) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // Waits until sound is heard after frame from; the frame it starts at.
    size_t waitSoundStarted(size_t from = 0) {
        const auto end = std::chrono::steady_clock::now() + kLimit;
        while (std::chrono::steady_clock::now() < end) {
            const auto runs = loudRuns(soundfiles::left(out_, from * 8), 0.001f, kGap);
            if (!runs.empty()) return from + runs.front().first;
            std::this_thread::sleep_for(5ms);
        }
        return SIZE_MAX;
    }
    // A sheet of the bytes, after the main steps that load it (its sounds
    // are made on the kit's thread meanwhile).
    CriAuCueSheet loaded(const std::vector<uint8_t>& bytes) {
        CriAuCueSheet sheet = criAuCueSheet_Create(nullptr, 0);
        criAuCueSheet_LoadFromMemory(sheet, bytes.data(), static_cast<uint32_t>(bytes.size()));
        const auto end = std::chrono::steady_clock::now() + kLimit;
        do {
            criAu_ExecuteMain();
            std::this_thread::sleep_for(2ms);
        } while (criAuCueSheet_GetLoadStatus(sheet) == CRIAU_CUESHEET_STATUS_LOADING &&
                 std::chrono::steady_clock::now() < end);
        return sheet;
    }
    // The output so far, left channel, after the device is closed.
    std::vector<float> heard() {
        if (open_) shutdown();
        return soundfiles::left(out_);
    }
    ADXT stream() {
        work_.emplace_back(4096);
        return ADXT_Create(2, work_.back().data(), static_cast<int32_t>(work_.back().size()));
    }

    soundfiles::DiskOutput disk_{"realkit"};
    std::string dir_;
    std::string out_;
    std::vector<std::vector<uint8_t>> work_;
    bool open_ = true;
};

TEST_F(RealKitSound, StreamLevelsInTenthsOfADecibel) {
    // 0.3 s of a 1 kHz sine at full level, then at -20 dB.
    const std::string sine = tone("sine.wav", 1000, kRate * 3 / 10, 0.5);
    ADXT s = stream();
    ASSERT_NE(s, nullptr);
    for (int32_t level : {0, -200}) {
        ADXT_SetOutVol(s, level);
        const size_t from = frames();
        ADXT_StartFname(s, sine.c_str());
        ASSERT_TRUE(waitSoundEnded(from)) << level;
    }
    const auto out = heard();
    const auto runs = loudRuns(out, 0.01f, kGap);
    ASSERT_EQ(runs.size(), 2u);
    // The middle of each run, away from its edges.
    auto middle = [&](std::pair<size_t, size_t> r) { return rms(out, r.first + 2000, r.second - 2000); };
    const double loud = middle(runs[0]);
    const double soft = middle(runs[1]);
    // A mono sine of 0.5 spread over two channels at -3 dB each.
    EXPECT_NEAR(loud, 0.5 * M_SQRT1_2 * M_SQRT1_2, 0.02);
    EXPECT_NEAR(loud / soft, 10.0, 0.5);
    EXPECT_NEAR(static_cast<double>(runs[0].second - runs[0].first), kRate * 0.3, 100);
}

TEST_F(RealKitSound, LevelsOutsideTheRangeAreLimited) {
    const std::string sine = tone("sine.wav", 1000, kRate / 5, 0.5);
    ADXT s = stream();
    ADXT_SetOutVol(s, 50);
    ADXT_StartFname(s, sine.c_str());
    ASSERT_TRUE(waitSoundEnded());
    ADXT_SetOutVol(s, -2000);
    ADXT_StartFname(s, sine.c_str());
    waitFrames(kRate / 2);
    const auto out = heard();
    const auto runs = loudRuns(out, 0.001f, kGap);
    // Above 0 plays at full level; below -960 is silence.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(rms(out, runs[0].first + 1000, runs[0].second - 1000), 0.25, 0.02);
}

TEST_F(RealKitSound, PauseGivesSilenceAndTheStreamGoesOnAfter) {
    const std::string sine = tone("sine.wav", 1000, kRate / 10, 0.5);
    ADXT s = stream();
    ADXT_StartFnameLp(s, sine.c_str());
    ASSERT_NE(waitSoundStarted(), SIZE_MAX);
    waitFrames(kRate / 10);
    const size_t playing = frames();
    ADXT_Pause(s, 1);
    // What was mixed before the pause may still be on its way to the file.
    waitFrames(4096);
    const size_t a = frames();
    waitFrames(kRate * 3 / 10);
    const size_t b = frames();
    ADXT_Pause(s, 0);
    const size_t again = waitSoundStarted(b);
    ASSERT_NE(again, SIZE_MAX);
    waitFrames(kRate / 10);
    const auto out = heard();
    EXPECT_EQ(rms(out, a, b), 0.0);
    EXPECT_GT(rms(out, playing - kRate / 20, playing), 0.2) << "playing before the pause";
    EXPECT_GT(rms(out, again, again + kRate / 20), 0.2) << "playing again after it";
}

TEST_F(RealKitSound, AStreamPausedBeforeItStartsPlaysOnceLetGo) {
    const std::string sine = tone("sine.wav", 1000, kRate / 5, 0.5);
    ADXT s = stream();
    ADXT_Pause(s, 1);
    ADXT_StartFname(s, sine.c_str());
    waitFrames(kRate * 3 / 10);
    const size_t held = frames();
    ADXT_Pause(s, 0);
    ASSERT_TRUE(waitSoundEnded(held));
    const auto out = heard();
    EXPECT_EQ(rms(out, 0, std::min(held, out.size())), 0.0);
    const auto runs = loudRuns(out, 0.01f, kGap);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_GE(runs[0].first, held);
    EXPECT_NEAR(static_cast<double>(runs[0].second - runs[0].first), kRate / 5.0, 100) << "from its first frame";
}

TEST_F(RealKitSound, ALoopingStreamHasNoGapAtTheSeam) {
    // Exactly 100 cycles, so that the seam continues the sine.
    const std::string sine = tone("cycles.wav", 1000, kRate / 10, 0.5);
    ADXT s = stream();
    ADXT_StartFnameLp(s, sine.c_str());
    const size_t first = waitSoundStarted();
    ASSERT_NE(first, SIZE_MAX);
    while (frames() < first + kRate * 6 / 10) waitFrames(kRate / 10);
    ADXT_Stop(s);
    ASSERT_TRUE(waitSoundEnded(first));
    const auto out = heard();
    const auto runs = loudRuns(out, 0.01f, 8);
    ASSERT_EQ(runs.size(), 1u) << "a gap split the sound";
    ASSERT_GT(runs[0].second - runs[0].first, static_cast<size_t>(kRate / 2)) << "fewer than five rounds";
    // A sine of this level moves at most 0.06 a sample; a seam that skipped or
    // repeated would jump.
    float steepest = 0;
    for (size_t i = runs[0].first + 1; i + 1 < runs[0].second; ++i)
        steepest = std::max(steepest, std::fabs(out[i] - out[i - 1]));
    EXPECT_LT(steepest, 0.07f);
}

TEST_F(RealKitSound, ARangeInsideAnArchivePlaysOnlyItsSectors) {
    // Two tones stored one after the other; the range of the second plays it
    // alone, at its level and length.
    testsupport::XafBuilder xaf;
    const auto first = soundfiles::wav(soundfiles::sine(1000, kRate, kRate / 5, 0.5), kRate, 1);
    const auto second = soundfiles::wav(soundfiles::sine(1000, kRate, kRate / 10, 0.2), kRate, 1);
    const int32_t folder = xaf.addDirectory("bgm");
    xaf.addFile("a.wav", folder, first);
    const int32_t b = xaf.addFile("b.wav", folder, second);
    const auto layout = xaf.layout();
    const std::string archive = dir_ + "/sound.xaf";
    ASSERT_TRUE(soundfiles::put(archive, testsupport::XafBuilder::write(layout)));
    const auto& record = layout.records[static_cast<size_t>(b)];
    const int32_t sectors =
        static_cast<int32_t>((record.data.size() + testsupport::XafBuilder::kSectorSize - 1) / testsupport::XafBuilder::kSectorSize);

    ADXT s = stream();
    ADXT_StartFnameRange(s, archive.c_str(), static_cast<int32_t>(record.startSector), sectors);
    ASSERT_TRUE(waitSoundEnded());
    const auto out = heard();
    const auto runs = loudRuns(out, 0.01f, kGap);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(static_cast<double>(runs[0].second - runs[0].first), kRate / 10.0, 100);
    EXPECT_NEAR(rms(out, runs[0].first + 500, runs[0].second - 500), 0.1, 0.01);
}

TEST_F(RealKitSound, TwoCuesMixedSum) {
    // Two tones of different pitch: their powers add.
    const auto low = soundfiles::sine(1000, kRate, kRate / 2, 0.4);
    const auto high = soundfiles::sine(1500, kRate, kRate / 2, 0.3);
    const auto bytes = cuesheet::write({{"low", 0, 1.0f, "", kRate, 1, low}, {"high", 0, 1.0f, "", kRate, 1, high}});
    CriAuCueSheet sheet = loaded(bytes);
    ASSERT_EQ(criAuCueSheet_GetLoadStatus(sheet), CRIAU_CUESHEET_STATUS_LOADED);
    CriAuPlayer a = criAuPlayer_Create(nullptr, 0);
    CriAuPlayer b = criAuPlayer_Create(nullptr, 0);
    size_t from = frames();
    criAuPlayer_Play(a, sheet, 0);
    ASSERT_TRUE(waitSoundEnded(from));
    from = frames();
    criAuPlayer_Play(b, sheet, 1);
    ASSERT_TRUE(waitSoundEnded(from));
    from = frames();
    criAuPlayer_Play(a, sheet, 0);
    criAuPlayer_Play(b, sheet, 1);
    EXPECT_EQ(criAuPlayer_GetStatus(a), CRIAU_PLAYER_STATUS_PLAYING);
    ASSERT_TRUE(waitSoundEnded(from));
    const auto out = heard();
    const auto runs = loudRuns(out, 0.01f, kGap);
    ASSERT_EQ(runs.size(), 3u);
    auto middle = [&](std::pair<size_t, size_t> r) { return rms(out, r.first + 2000, r.second - 2000); };
    const double one = middle(runs[0]);
    const double other = middle(runs[1]);
    const double both = middle(runs[2]);
    EXPECT_NEAR(both * both, one * one + other * other, 0.05 * both * both);
}

// The disk driver without its delay: a held mixer is then paced by the
// test's grants alone.
class HeldMixer : public RealKitSound {
protected:
    testsupport::ScopedEnv delay_{"SDL_DISKAUDIODELAY", "0"};
};

// Held, the mixer makes exactly the frames granted, so its clock is the
// output file's frame index: a cue played after n grants of 800 frames
// begins at frame n x 800 from where the hold began, grants cut across the
// device's blocks without a gap, and letting go runs free again.
TEST_F(HeldMixer, MakesOnlyTheGrantedFramesAndTheFileFollowsItsClock) {
    device::kit::real::Mixer& m = device::kit::real::mixer();
    const auto tone = soundfiles::sine(1000, kRate, 4800, 0.5);
    CriAuCueSheet sheet = loaded(cuesheet::write({{"tone", 0, 1.0f, "", kRate, 1, tone}}));
    ASSERT_EQ(criAuCueSheet_GetLoadStatus(sheet), CRIAU_CUESHEET_STATUS_LOADED);
    CriAuPlayer player = criAuPlayer_Create(nullptr, 0);
    m.hold(true);
    const uint64_t start = m.framesMixed();
    const int played[] = {20, 45};
    for (int f = 0; f < 60; ++f) {
        if (f == played[0] || f == played[1]) criAuPlayer_Play(player, sheet, 0);
        m.grant(800);
        ASSERT_TRUE(m.waitMixed());
        ASSERT_EQ(m.framesMixed(), start + 800u * uint64_t(f + 1)) << "frame " << f;
    }
    m.hold(false);
    const auto out = heard();
    ASSERT_GE(out.size(), start + 48000);
    const auto runs = loudRuns(out, 0.01f, kGap);
    ASSERT_EQ(runs.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const size_t at = start + 800u * size_t(played[i]);
        // The tone's first samples are below the threshold.
        EXPECT_GE(runs[i].first, at);
        EXPECT_LE(runs[i].first, at + 4);
        EXPECT_NEAR(double(runs[i].second - runs[i].first), 4800.0, 8.0);
    }
    // Silent before, between and after.
    EXPECT_LT(rms(out, start, start + 800u * 20), 1e-6);
    EXPECT_LT(rms(out, start + 800u * 20 + 4800, start + 800u * 45), 1e-6);
}

TEST_F(RealKitSound, ACueSoundFromAFileAtTheCueAndPlayerVolume) {
    tone("beep.wav", 1000, kRate / 5, 0.5);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    const auto bytes = cuesheet::write({{"beep", 0, 0.5f, "beep.wav"}, {"gone", 0, 1.0f, "missing.wav"}});
    CriAuCueSheet sheet = loaded(bytes);
    ASSERT_EQ(criAuCueSheet_GetLoadStatus(sheet), CRIAU_CUESHEET_STATUS_LOADED);
    CriAuPlayer p = criAuPlayer_Create(nullptr, 0);
    criAuPlayer_SetVolume(p, 0.5f);
    criAuPlayer_Play(p, sheet, 0);
    // A cue of no length lasts as long as its sound: 0.2 s, twelve steps.
    for (int i = 0; i < 11; ++i) criAu_ExecuteMain();
    EXPECT_EQ(criAuPlayer_GetStatus(p), CRIAU_PLAYER_STATUS_PLAYING);
    ASSERT_TRUE(waitSoundEnded());
    criAu_ExecuteMain();
    EXPECT_EQ(criAuPlayer_GetStatus(p), CRIAU_PLAYER_STATUS_PLAYEND);
    // The cue whose file is missing is silent.
    criAuPlayer_Play(p, sheet, 1);
    waitFrames(kRate / 5);
    const auto out = heard();
    ASSERT_EQ(chdir(cwd), 0);
    const auto runs = loudRuns(out, 0.01f, kGap);
    ASSERT_EQ(runs.size(), 1u);
    // The cue's 0.5 and the player's 0.5 of the tone's 0.25 (0.5 at -3 dB).
    EXPECT_NEAR(rms(out, runs[0].first + 500, runs[0].second - 500), 0.0625, 0.005);
}

TEST_F(RealKitSound, AStreamThatCannotBeDecodedEndsWithOneLineNamingIt) {
    const std::string junk = dir_ + "/junk.adx";
    ASSERT_TRUE(soundfiles::put(junk, std::vector<uint8_t>(5000, 0x5A)));
    ADXT s = stream();
    std::string err;
    {
        testsupport::StderrLog log(dir_ + "/stderr.txt");
        ADXT_StartFname(s, junk.c_str());
        err = log.waitLines(1);
        EXPECT_NE(err.find("junk.adx"), std::string::npos) << err;
        ADXT_StartFname(s, (dir_ + "/none.adx").c_str());
        err = log.waitLines(2);
        EXPECT_NE(err.find("none.adx"), std::string::npos) << err;
        waitFrames(kRate / 10);
        err = log.text();
    }
    EXPECT_EQ(testsupport::StderrLog::lines(err), 2) << err;
    EXPECT_TRUE(loudRuns(heard(), 0.001f, kGap).empty());
}

TEST_F(RealKitSound, CallsOnHandlesThatAreGoneDoNothing) {
    const std::string sine = tone("sine.wav", 1000, kRate / 5, 0.5);
    ADXT s = stream();
    ADXT_StartFnameLp(s, sine.c_str());
    ADXT_Destroy(s);
    ADXT_SetOutVol(s, 0);
    ADXT_Pause(s, 1);
    ADXT_StartFname(s, sine.c_str());
    ADXT_Stop(s);
    ADXT_Destroy(s);
    CriAuPlayer p = criAuPlayer_Create(nullptr, 0);
    CriAuCueSheet sheet = criAuCueSheet_Create(nullptr, 0);
    criAuPlayer_Destroy(p);
    criAuCueSheet_Destroy(sheet);
    criAuPlayer_SetVolume(p, 1.0f);
    criAuPlayer_Play(p, sheet, 0);
    criAuCueSheet_LoadFromMemory(sheet, "QCUE", 4);
    EXPECT_EQ(criAuPlayer_GetStatus(p), CRIAU_PLAYER_STATUS_STOP);
    EXPECT_EQ(criAuCueSheet_GetLoadStatus(sheet), CRIAU_CUESHEET_STATUS_EMPTY);
    int never;
    ADXT_Pause(reinterpret_cast<ADXT>(&never), 1);
    criAuPlayer_Stop(reinterpret_cast<CriAuPlayer>(&never));
    waitFrames(kRate / 5);
    EXPECT_TRUE(loudRuns(heard(), 0.001f, kGap).empty());
}

TEST(RealKitOutput, WithoutADeviceTheKitRunsSilentWithOneLine) {
    testsupport::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    const std::string dir = testsupport::makeTempDir("realkit");
    std::string err;
    {
        testsupport::StderrLog log(dir + "/stderr.txt");
        ADXM_SetupFramework(0, nullptr);
        std::vector<uint8_t> work(4096);
        ADXT s = ADXT_Create(2, work.data(), static_cast<int32_t>(work.size()));
        ADXT_StartFname(s, "/nonexistent-dir/none.wav");
        err = log.waitLines(2);
        ADXT_Destroy(s);
        ADXM_ShutdownFramework();
    }
    std::remove((dir + "/stderr.txt").c_str());
    rmdir(dir.c_str());
    EXPECT_NE(err.find("running silent"), std::string::npos) << err;
    EXPECT_NE(err.find("none.wav"), std::string::npos) << err;
    EXPECT_EQ(testsupport::StderrLog::lines(err), 2) << err;
}

}  // namespace
