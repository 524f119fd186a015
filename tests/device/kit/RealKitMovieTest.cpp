// The real kit's movie player on MPEG-1 movies written by FFmpeg's encoder:
// frames of known colours one a tick of the caller's clock, the rows and
// pitch asked for and never more, the end, damaged and oversized movies.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/kit/Movie.h"
#include "device/kit/Players.h"
#include "device/kit/Setup.h"
#include "tools/writers/MediaWriter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/StderrLog.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using mpegwriter::Rgb;

// What a wait on the kit's thread allows at most.
constexpr auto kLimit = std::chrono::seconds(20);

// Each colour differs from the one before by far more than the tolerance in near, so a repeated or
// skipped frame shows. The pure primaries reveal swapped channels, and the last entry checks
// values between the extremes.
const std::vector<Rgb> kColours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255},
                                   {0, 0, 0},   {255, 255, 0}, {0, 255, 255}, {128, 64, 32}};

// Holds one player at a time and the memory it works in. A test writes a movie, makes a player,
// starts it, and then takes frames through nextFrame or lets the movie run out through
// statusAfterWaiting. Both helpers tick the clock themselves, so a movie does not advance between
// calls to them.
class RealKitMovie : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::makeTempDir("realmovie");
        ASSERT_FALSE(dir_.empty());
        // Must come before the framework is set up, because SDL reads the variable when it opens
        // the audio. The dummy driver lets the tests run without a sound device.
        driver_ = std::make_unique<testsupport::ScopedEnv>("SDL_AUDIODRIVER", "dummy");
        ADXM_SetupFramework(0, nullptr);
        MwsfdInitPrm init{59.94f, {1, 1}};
        mwPlyInitSfdFx(&init);
    }
    void TearDown() override {
        // Takes things down in the reverse order of SetUp. A test that destroys its player must
        // null ply_, or it would be destroyed again here.
        if (ply_ != nullptr) mwPlyDestroy(ply_);
        mwPlyFinishSfdFx();
        ADXM_ShutdownFramework();
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string movie(const std::string& name, int width, int height, const std::vector<Rgb>& frames) {
        const std::string path = dir_ + "/" + name;
        std::string error;
        // An ASSERT cannot be used in a function that returns a value, so a failed write is
        // recorded and the path is returned all the same.
        EXPECT_TRUE(mpegwriter::write(path, width, height, frames, error)) << error;
        return path;
    }
    MWPLY player(int32_t maxWidth, int32_t maxHeight) {
        MwsfdCrePrm cprm{};
        cprm.max_width = maxWidth;
        cprm.max_height = maxHeight;
        // The player works in this buffer, so it is a member and outlives the call. A second call
        // may move the buffer, so the earlier player must be destroyed first.
        work_.resize(static_cast<size_t>(mwPlyCalcWorkCprmSfd(&cprm)));
        cprm.work = work_.data();
        cprm.wksize = static_cast<int32_t>(work_.size());
        ply_ = mwPlyCreateSofdec(&cprm);
        // Turns the automatic clock off, so that time moves only with mwPlyUpdateTime and the
        // tests can count ticks.
        mwPlySetUpdateTimeAuto(ply_, 0);
        return ply_;
    }
    // Ticks of the caller's clock until a frame newer than after is there
    // (waiting for the kit's thread); false when the movie ends or fails.
    bool nextFrame(int32_t after, MwsfdFrmInf& frm) {
        const auto end = std::chrono::steady_clock::now() + kLimit;
        while (std::chrono::steady_clock::now() < end) {
            mwPlyUpdateTime(ply_);
            const int32_t status = mwPlyGetStat(ply_);
            if (status != MWPLY_STAT_PREP && status != MWPLY_STAT_PLAYING) return false;
            mwPlyGetCurFrm(ply_, &frm);
            // On true the caller holds the frame and must release it. A frame already seen is
            // released below before the next try.
            if (frm.frame != nullptr && frm.number > after) return true;
            if (frm.frame != nullptr) mwPlyRelCurFrm(ply_, &frm);
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    // Plays on without looking at the frames until the movie ends or fails. After the time limit
    // it returns the status still in force, PREP or PLAYING, so the caller's expectation fails
    // instead of hanging.
    int32_t statusAfterWaiting() {
        int32_t status = MWPLY_STAT_PREP;
        const auto end = std::chrono::steady_clock::now() + kLimit;
        while ((status == MWPLY_STAT_PREP || status == MWPLY_STAT_PLAYING) && std::chrono::steady_clock::now() < end) {
            mwPlyUpdateTime(ply_);
            MwsfdFrmInf frm{};
            mwPlyGetCurFrm(ply_, &frm);
            if (frm.frame != nullptr) mwPlyRelCurFrm(ply_, &frm);
            status = mwPlyGetStat(ply_);
            std::this_thread::sleep_for(2ms);
        }
        return status;
    }

    std::string dir_;
    std::unique_ptr<testsupport::ScopedEnv> driver_;
    std::vector<uint8_t> work_;
    MWPLY ply_ = nullptr;
};

// MPEG-1 is lossy and stores colour as luma and chroma, so each channel may be off by 24: a red of
// 128 passes from 104 to 152. Alpha is not part of the movie and must be exactly 255.
bool near(const uint8_t* px, Rgb c) {
    auto close = [](int a, int b) { return std::abs(a - b) <= 24; };
    return close(px[0], c.r) && close(px[1], c.g) && close(px[2], c.b) && px[3] == 255;
}

TEST_F(RealKitMovie, FramesOfKnownColoursOneATickAtTheAskedPitch) {
    const std::string path = movie("colours.mpg", 64, 48, kColours);
    ASSERT_NE(player(640, 480), nullptr);
    mwPlyStartFname(ply_, path.c_str());
    // No tick has been given yet, so the player must still be preparing.
    EXPECT_EQ(mwPlyGetStat(ply_), MWPLY_STAT_PREP);
    // Rows of 80 pixels' pitch, 40 rows of the 48: a marker everywhere
    // else stays.
    constexpr int32_t kPitch = 80 * 4;
    // Fewer rows than the movie has, so the bottom 8 must be cut off.
    constexpr int32_t kRows = 40;
    mwPlyFxSetOutBufPitchHeight(ply_, kPitch, kRows);
    int32_t last = -1;
    for (size_t n = 0; n < kColours.size(); ++n) {
        MwsfdFrmInf frm{};
        ASSERT_TRUE(nextFrame(last, frm)) << "frame " << n;
        // Frame numbers start at 0, which is why last begins at -1. A gap would mean that one tick
        // skipped a frame.
        EXPECT_EQ(frm.number, last + 1) << "one movie frame a tick";
        last = frm.number;
        EXPECT_EQ(frm.width, 64);
        EXPECT_EQ(frm.height, 48);
        // Two spare rows behind the 40 catch writes past the end: 320 x 42 = 13440 bytes, all set
        // to the marker.
        std::vector<uint8_t> buffer(kPitch * (kRows + 2), 0xCD);
        mwPlyFxCnvFrmRgba8888(ply_, &frm, buffer.data());
        // Checks both edges and the middle of the first, a middle and the last converted row.
        for (int y : {0, 20, kRows - 1})
            for (int x : {0, 32, 63})
                EXPECT_TRUE(near(&buffer[static_cast<size_t>(y * kPitch + x * 4)], kColours[n]))
                    << "frame " << n << " at " << x << "," << y;
        // Nothing past each row's 64 pixels, nothing past the 40th row.
        for (int y = 0; y < kRows + 2; ++y)
            for (int x = (y < kRows ? 64 * 4 : 0); x < kPitch; ++x)
                ASSERT_EQ(buffer[static_cast<size_t>(y * kPitch + x)], 0xCD) << x << "," << y;
        mwPlyRelCurFrm(ply_, &frm);
    }
    EXPECT_EQ(statusAfterWaiting(), MWPLY_STAT_PLAYEND);
}

TEST_F(RealKitMovie, ANarrowPitchTakesOnlyWhatFits) {
    const std::string path = movie("narrow.mpg", 64, 48, {{0, 0, 255}, {0, 0, 255}});
    ASSERT_NE(player(64, 48), nullptr);
    mwPlyStartFname(ply_, path.c_str());
    // The row is 16 pixels wide and the movie 64, so a converter that ignored the pitch would run
    // over the following rows and past the end.
    mwPlyFxSetOutBufPitchHeight(ply_, 16 * 4, 4);
    MwsfdFrmInf frm{};
    ASSERT_TRUE(nextFrame(-1, frm));
    // 256 bytes for the four rows, then 64 guard bytes, as much as one more row.
    std::vector<uint8_t> buffer(16 * 4 * 4 + 64, 0xCD);
    mwPlyFxCnvFrmRgba8888(ply_, &frm, buffer.data());
    EXPECT_TRUE(near(&buffer[15 * 4], {0, 0, 255}));
    // The last pixel that fits: it starts at 3 x 64 + 60 = 252 and ends just before the guard at
    // 256.
    EXPECT_TRUE(near(&buffer[3 * 64 + 15 * 4], {0, 0, 255}));
    for (size_t i = 16 * 4 * 4; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xCD) << i;
    mwPlyRelCurFrm(ply_, &frm);
}

TEST_F(RealKitMovie, ALoopedMovieStartsOverAfterItsLastFrame) {
    const std::string path = movie("loop.mpg", 64, 48, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    ASSERT_NE(player(64, 48), nullptr);
    mwPlyStartFnameLp(ply_, path.c_str());
    mwPlyFxSetOutBufPitchHeight(ply_, 64 * 4, 48);
    std::vector<uint8_t> buffer(64 * 4 * 48);
    int32_t last = -1;
    // Seven frames are two full rounds of three and the first frame of a third, so the seam is
    // crossed twice.
    for (int n = 0; n < 7; ++n) {
        MwsfdFrmInf frm{};
        ASSERT_TRUE(nextFrame(last, frm)) << n;
        // Numbers must go on rising over the seam. If they began again at 0, nextFrame would wait
        // for a number above 2 until its limit.
        last = frm.number;
        mwPlyFxCnvFrmRgba8888(ply_, &frm, buffer.data());
        const Rgb expected = n % 3 == 0 ? Rgb{255, 0, 0} : n % 3 == 1 ? Rgb{0, 255, 0} : Rgb{0, 0, 255};
        EXPECT_TRUE(near(buffer.data(), expected)) << n;
        mwPlyRelCurFrm(ply_, &frm);
    }
    // A looped movie does not reach PLAYEND by itself.
    EXPECT_EQ(mwPlyGetStat(ply_), MWPLY_STAT_PLAYING);
}

TEST_F(RealKitMovie, DamagedMissingAndOversizedMoviesEndWithTheErrorStatus) {
    const std::string good = movie("good.mpg", 64, 48, kColours);
    std::string damaged = dir_ + "/damaged.mpg";
    std::vector<uint8_t> junk(20000);
    // A fixed formula gives the same junk on every run, so a failure can be repeated.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 7919 >> 3);
    ASSERT_TRUE(soundfiles::put(damaged, junk));
    struct Case {
        std::string file;
        int32_t maxWidth, maxHeight;
    };
    // The third movie is sound but 64 x 48, too large for a player made for 32 x 32.
    for (const Case& c : {Case{damaged, 640, 480}, Case{dir_ + "/missing.mpg", 640, 480}, Case{good, 32, 32}}) {
        SCOPED_TRACE(c.file);
        ASSERT_NE(player(c.maxWidth, c.maxHeight), nullptr);
        std::string err;
        {
            testsupport::StderrLog log(dir_ + "/stderr.txt");
            mwPlyStartFname(ply_, c.file.c_str());
            EXPECT_EQ(statusAfterWaiting(), MWPLY_STAT_ERROR);
            // Read after the error status has been seen and while the log is still in place.
            err = log.text();
        }
        EXPECT_NE(err.find(c.file), std::string::npos) << err;
        // One line for each failure, even though the player is ticked until the status changes.
        EXPECT_EQ(testsupport::StderrLog::lines(err), 1) << err;
        // The next round makes its player in the same work_ buffer, so this one has to go first.
        mwPlyDestroy(ply_);
        ply_ = nullptr;
    }
}

TEST_F(RealKitMovie, RecordsBeyond4096AndCallsOnPlayersThatAreGoneAreRefused) {
    MwsfdCrePrm big{};
    // One past the limit in width alone; the height is well within it.
    big.max_width = 4097;
    big.max_height = 16;
    EXPECT_EQ(mwPlyCalcWorkCprmSfd(&big), 0);
    std::vector<uint8_t> work(1 << 20);
    big.work = work.data();
    big.wksize = static_cast<int32_t>(work.size());
    // Creation must refuse the size by itself, even when the caller ignores the zero above and
    // brings its own memory.
    EXPECT_EQ(mwPlyCreateSofdec(&big), nullptr);

    const std::string path = movie("gone.mpg", 64, 48, kColours);
    MWPLY p = player(64, 48);
    ASSERT_NE(p, nullptr);
    mwPlyStartFname(p, path.c_str());
    // Destroyed straight after the start, when the kit's thread may still be busy with the file.
    // The local p keeps the old handle for the calls below.
    mwPlyDestroy(p);
    ply_ = nullptr;
    MwsfdFrmInf frm{};
    mwPlyUpdateTime(p);
    mwPlyGetCurFrm(p, &frm);
    // The record was zeroed beforehand, so the call must leave the frame null rather than hand one
    // out.
    EXPECT_EQ(frm.frame, nullptr);
    std::vector<uint8_t> buffer(64);
    mwPlyFxSetOutBufPitchHeight(p, 16, 1);
    mwPlyFxCnvFrmRgba8888(p, &frm, buffer.data());
    mwPlySetOutVol(p, 0);
    mwPlyStop(p);
    // A handle that is gone reads as an error, so a loop waiting on its status ends.
    EXPECT_EQ(mwPlyGetStat(p), MWPLY_STAT_ERROR);
}

TEST_F(RealKitMovie, ItsSoundGoesIntoTheMixer) {
    // Both variables must be set before the framework is set up again below. The disk driver
    // writes the mixed sound to a file that can be measured.
    testsupport::ScopedEnv driverReset("SDL_AUDIODRIVER", "disk");
    const std::string out = dir_ + "/out.raw";
    testsupport::ScopedEnv file("SDL_DISKAUDIOFILE", out.c_str());
    // The fixture opened the default output; this one listens on the disk.
    ADXM_ShutdownFramework();
    ADXM_SetupFramework(0, nullptr);
    mwPlyInitSfdFx(nullptr);
    const std::string path = dir_ + "/tone.mpg";
    std::string error;
    // The extra last argument gives the movie its tone. The picture is one dark colour throughout,
    // since only the sound is judged.
    ASSERT_TRUE(mpegwriter::write(path, 64, 48, std::vector<Rgb>(25, Rgb{10, 10, 10}), error, 440.0)) << error;
    ASSERT_NE(player(64, 48), nullptr);
    mwPlyStartFname(ply_, path.c_str());
    int32_t last = -1;
    for (int n = 0; n < 25; ++n) {
        MwsfdFrmInf frm{};
        // Running out of frames early is no failure here; the verdict rests on the recorded sound.
        if (!nextFrame(last, frm)) break;
        last = frm.number;
        mwPlyRelCurFrm(ply_, &frm);
        // Spreads the frames over about half a second (25 x 20 ms), giving the audio thread time
        // to write.
        std::this_thread::sleep_for(20ms);
    }
    mwPlyDestroy(ply_);
    ply_ = nullptr;
    // Closes the output before the file is read. TearDown shuts down once more, so a repeated
    // shutdown must be harmless.
    ADXM_ShutdownFramework();
    const auto heard = soundfiles::left(out);
    // Asks only for clearly more than silence, not for an exact level.
    EXPECT_GT(soundfiles::rms(heard, 0, heard.size()), 0.05);
}

}  // namespace
