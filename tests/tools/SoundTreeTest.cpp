// The sound and movie part of the project's own tree: what each voice cue
// says, sounds told apart by kind, every cue sheet, music track and movie
// written and read back through the kit's own readers and FFmpeg.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "device/kit/CueSheet.h"
#include "device/kit/real/Media.h"
#include "game/core/Movie.h"
#include "game/player/Player.h"
#include "game/sound/CriAu.h"
#include "game/sound/Sound.h"
#include "tests/support/TempDir.h"
#include "tools/writers/SoundTree.h"

namespace {

namespace fs = std::filesystem;

// Sign changes a second: high for a click, low for a thud.
double crossingsPerSecond(const soundtree::Sound& s) {
    // Only a step between negative and non-negative counts, so zero sides with the positive
    // samples. A pure tone crosses twice a cycle: 100 Hz gives about 200.
    size_t n = 0;
    for (size_t i = 1; i < s.samples.size(); ++i) n += (s.samples[i - 1] < 0) != (s.samples[i] < 0);
    // The count is turned into double before it is scaled, so no fraction is cut off: 50 changes
    // in 2205 samples at 22050 Hz give 500. The empty case is caught first because it would divide
    // by zero.
    return s.samples.empty() ? 0.0 : double(n) * s.rate / double(s.samples.size());
}

// Root mean square, the loudness measure for decoded audio. The sum is kept in double so that
// small squares still count late in a long buffer, and an empty buffer gives 0, which fails the
// callers' lower bounds.
double rms(const std::vector<float>& v) {
    double sum = 0;
    for (float x : v) sum += double(x) * x;
    return v.empty() ? 0.0 : std::sqrt(sum / double(v.size()));
}

TEST(SoundTree, VoiceCuesSayTheirCallsAndTheirPlayersNames) {
    // The expected texts are built from the roster itself, so renaming a player does not break the
    // table below.
    const std::string first = player::rosterName(0), boss = player::rosterName(14);
    // With an empty name the row for sheet 2, cue 7 would expect no text at all and prove nothing.
    ASSERT_FALSE(first.empty());
    const struct {
        int sheet, cue;
        std::string text;
    } cases[] = {
        {2, 0, "fault"},       {2, 1, "out"},
        {2, 3, "first service"}, {2, 7, first},
        {2, 32, "love 15"},    {2, 38, "15 all"},
        {2, 47, "deuce"},      {5, 0, "advantage " + first},
        {5, 27, "game, " + first}, {5, 52, "game, set and match, " + first},
        {5, 77, first + " to serve"}, {5, 137, "advantage " + boss},
        {5, 140, boss + " to serve"}, {5, 103, "tie break"},
        {5, 107, "zero"},      {5, 132, "twelve"},
        {6, 0, "start"},       {6, 23, "1st"},
        {6, 19, "a class"},    {10, 0, "hah"},
        {1, 0, ""},            {0, 0, ""},
        {2, 99, ""},           {-1, 0, ""},
    };
    // The failure message also prints the cue's name. Its range test runs left to right, sheet
    // before cue, because rows such as sheet -1 must not index the name tables.
    for (const auto& c : cases)
        EXPECT_EQ(soundtree::voiceText(c.sheet, c.cue), c.text) << c.sheet << " " << c.cue << " "
                                                                << (c.sheet >= 0 && c.sheet < 14 && c.cue < g_seNameCount[c.sheet]
                                                                        ? g_strSe_name[c.sheet][c.cue]
                                                                        : "");
}

TEST(SoundTree, AHitClicksHighABounceThudsLowAndTheCrowdLasts) {
    soundtree::Sound hit, bounce, crowd, foot, none;
    std::string error;
    ASSERT_TRUE(soundtree::cueSound(1, 0, &hit, &error));      // "Shot_01"
    ASSERT_TRUE(soundtree::cueSound(1, 11, &bounce, &error));  // "Bounce_01"
    ASSERT_TRUE(soundtree::cueSound(3, 0, &crowd, &error));    // "kansei_01"
    ASSERT_TRUE(soundtree::cueSound(4, 1, &foot, &error));     // "Foot_h01"
    // A cue without a name still succeeds: the call returns true and leaves the samples empty.
    ASSERT_TRUE(soundtree::cueSound(8, 31, &none, &error));    // no name: no sound
    EXPECT_TRUE(none.samples.empty());
    // Both figures are per second, so the two sounds may differ in length without upsetting the
    // ratio.
    EXPECT_GT(crossingsPerSecond(hit), 3 * crossingsPerSecond(bounce));
    // A fifth of the rate is 0.2 seconds of one channel, for example 4410 samples at 22050 Hz.
    EXPECT_LT(hit.samples.size(), size_t(hit.rate) / 5);
    EXPECT_GT(crowd.samples.size(), size_t(crowd.rate));
    EXPECT_LT(foot.samples.size(), hit.samples.size());
}

TEST(SoundTree, ASpokenCallIsHeard) {
    soundtree::Sound out;
    std::string error;
    ASSERT_TRUE(soundtree::cueSound(2, 1, &out, &error)) << error;  // "out"
    ASSERT_GT(out.rate, 8000);
    EXPECT_GT(out.samples.size(), size_t(out.rate) / 10);
    int peak = 0;
    // Each sample is widened to int before its sign is dropped, since the magnitude of -32768 does
    // not fit in 16 bits.
    for (int16_t s : out.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 3000);
}

TEST(SoundTree, MusicLoopsAreWholeBars) {
    // Tracks 1 and 4 must give identical samples at the same rate, while track 5 must differ from
    // them.
    const std::vector<int16_t> a = soundtree::musicTrack(4, 22050);
    EXPECT_EQ(soundtree::musicTrack(1, 22050), a);
    EXPECT_NE(soundtree::musicTrack(5, 22050), a);
    // More than 88200 samples, which is four seconds at this rate. It has to be an ASSERT, as
    // back() and front() below need a non-empty vector.
    ASSERT_GT(a.size(), 22050u * 4);
    // The seam: the last sample leads into the first without a jump.
    EXPECT_LT(std::abs(int(a.back()) - int(a.front())), 3000);
}

// Writes one tree for the whole suite and lets the tests read it. GoogleTest makes a new fixture
// object for each test, so the shared results are static. A failed write is only recorded here;
// each test asserts ok_ first and reports error_.
class SoundTreeFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = testsupport::makeTempDir("sound-tree");
        ok_ = soundtree::write(root_, &files_, &error_);
    }
    static void TearDownTestSuite() {
        // The error_code form of remove_all reports trouble through ec instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static std::string root_, error_;
    static bool ok_;
    static std::vector<std::string> files_;
};
std::string SoundTreeFiles::root_, SoundTreeFiles::error_;
bool SoundTreeFiles::ok_ = false;
std::vector<std::string> SoundTreeFiles::files_;

TEST_F(SoundTreeFiles, EveryNamedCueOfEverySheetHasItsSound) {
    ASSERT_TRUE(ok_) << error_;
    for (int sheet = 0; sheet < kCUE_SHEETS; ++sheet) {
        SCOPED_TRACE(g_filename[sheet]);
        std::ifstream in(fs::path(root_) / fs::path(g_filename[sheet]).lexically_normal(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<device::kit::Cue> cues;
        ASSERT_TRUE(device::kit::parseCueSheet(bytes.data(), bytes.size(), cues));
        // The counts must agree before the loop uses the cue's index in the name table.
        ASSERT_EQ(cues.size(), size_t(g_seNameCount[sheet]));
        for (size_t c = 0; c < cues.size(); ++c) {
            EXPECT_EQ(cues[c].name, g_strSe_name[sheet][c]);
            // Unnamed cues have their empty name compared and are then skipped. For the others the
            // length is in sixtieths of a second, rounded up: 1000 samples at 22050 Hz last 2.72
            // frames and must be stored as 3.
            if (cues[c].name.empty()) continue;
            EXPECT_EQ(cues[c].sound, device::kit::CueSound::PCM) << cues[c].name;
            // As long as its sound, to the frame.
            EXPECT_EQ(cues[c].frames, (cues[c].pcm.size() * 60 + cues[c].rate - 1) / cues[c].rate) << cues[c].name;
        }
    }
}

TEST_F(SoundTreeFiles, EveryMusicTrackDecodesToItsLoop) {
    ASSERT_TRUE(ok_) << error_;
    for (int n = 0; n < sound::kTRACKS; ++n) {
        char path[64];
        std::snprintf(path, sizeof path, "resource/sound/BGM/BGM_%02d.adx", n);
        SCOPED_TRACE(path);
        std::vector<float> out;
        std::string error;
        ASSERT_TRUE(device::kit::real::decodeWhole({(fs::path(root_) / path).string()}, 48000 * 30, out, error)) << error;
        // 48 kHz stereo of the loop's samples at 22050 Hz, within a block.
        const double expected = double(soundtree::musicTrack(n, 22050).size()) * 48000.0 / 22050.0 * 2;
        // The vector holds both channels: a loop of 220500 samples lasts 10 seconds and should
        // give 960000 floats. The tolerance of 2400 floats is 25 milliseconds of stereo.
        EXPECT_NEAR(double(out.size()), expected, 48000.0 * 0.05);
        EXPECT_GT(rms(out), 0.05);
    }
}

TEST_F(SoundTreeFiles, TheFourMoviesArePictureAndSound) {
    ASSERT_TRUE(ok_) << error_;
    for (const char* f : {movie::kFILE_JAPAN, movie::kFILE_JAPAN_WIDE, movie::kFILE_OTHER, movie::kFILE_OTHER_WIDE}) {
        SCOPED_TRACE(f);
        const std::string path = (fs::path(root_) / fs::path(f).lexically_normal()).string();
        device::kit::real::MediaInput input;
        std::string error;
        ASSERT_TRUE(input.open({path}, error)) << error;
        int video = 0, audio = 0;
        // The streams are counted by type, so a missing stream fails as well as a surplus one. The
        // width is left unchecked; only the height must be the same in all four files.
        for (unsigned i = 0; i < input.format()->nb_streams; ++i) {
            const AVCodecParameters* p = input.format()->streams[i]->codecpar;
            if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
                ++video;
                EXPECT_EQ(p->codec_id, AV_CODEC_ID_MPEG1VIDEO);
                EXPECT_EQ(p->height, 240);
            }
            if (p->codec_type == AVMEDIA_TYPE_AUDIO) ++audio;
        }
        EXPECT_EQ(video, 1);
        EXPECT_EQ(audio, 1);
        std::vector<float> sound;
        ASSERT_TRUE(device::kit::real::decodeWhole({path}, 48000 * 20, sound, error)) << error;
        EXPECT_GT(rms(sound), 0.02);
    }
}

TEST_F(SoundTreeFiles, TwoRunsWriteTheSameBytes) {
    ASSERT_TRUE(ok_) << error_;
    const std::string again = testsupport::makeTempDir("sound-tree-again");
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(soundtree::write(again, &files, &error)) << error;
    // Vector equality also compares the order in which the paths were reported, not just the set
    // of them.
    EXPECT_EQ(files, files_);
    for (const std::string& f : files) {
        std::ifstream a(fs::path(root_) / f, std::ios::binary), b(fs::path(again) / f, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(a)), {}), std::string((std::istreambuf_iterator<char>(b)), {}))
            << f;
    }
    std::error_code ec;
    fs::remove_all(again, ec);
}

}  // namespace
