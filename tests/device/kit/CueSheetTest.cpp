// The project's cue-sheet reader: each cue's sound (a file or PCM) and its
// volume read back, and the sheets it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "device/kit/CueSheet.h"
#include "tools/writers/CueSheetWriter.h"

namespace {

using device::kit::Cue;
using device::kit::CueSound;
using device::kit::parseCueSheet;

// Builds sheets in memory with the project's own writer and hands the bytes to the reader, so no
// files are needed. Faulty sheets come about in two ways: the writer is given values that the
// reader must refuse, or one byte of a good sheet is patched at an offset counted from its end.
bool parses(const std::vector<uint8_t>& bytes, std::vector<Cue>& cues) {
    return parseCueSheet(bytes.data(), bytes.size(), cues);
}

TEST(CueSheet, EachCuesSoundAndVolumeReadBack) {
    // Both signs and both 16-bit limits are included, so a lost sign or a swapped byte would show.
    // Six samples on two channels make three frames.
    const std::vector<int16_t> pcm = {1, -2, 3, -4, 32767, -32768};
    std::vector<Cue> cues;
    ASSERT_TRUE(parses(cuesheet::write({{"silent", 5},
                                        {"file", 0, 0.25f, "resource/sound/SE/a..b.wav"},
                                        {"pcm", 7, 0.5f, "", 22050, 2, pcm}}),
                       cues));
    // Stops the test here on a wrong count, since the lines below index the cues.
    ASSERT_EQ(cues.size(), 3u);
    EXPECT_EQ(cues[0].sound, CueSound::NONE);
    EXPECT_EQ(cues[0].frames, 5u);
    EXPECT_EQ(cues[1].sound, CueSound::FILE);
    // Two dots inside a name are allowed; the refusal test covers two dots as a whole path
    // component.
    EXPECT_EQ(cues[1].file, "resource/sound/SE/a..b.wav");
    // 0.25 is exact in binary, so it can be compared without a tolerance.
    EXPECT_EQ(cues[1].volume, 0.25f);
    EXPECT_EQ(cues[2].sound, CueSound::PCM);
    EXPECT_EQ(cues[2].name, "pcm");
    EXPECT_EQ(cues[2].rate, 22050u);
    EXPECT_EQ(cues[2].channels, 2);
    EXPECT_EQ(cues[2].pcm, pcm);
}

TEST(CueSheet, VolumesOutsideZeroToOneAreLimited) {
    const struct {
        // NaN compares false with everything, so an ordinary clamp could let it through; it must
        // read as silence.
        float written, read;
    } cases[] = {{2.0f, 1.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}, {INFINITY, 1.0f}, {0.75f, 0.75f}};
    for (const auto& c : cases) {
        std::vector<Cue> cues;
        ASSERT_TRUE(parses(cuesheet::write({{"v", 1, c.written}}), cues));
        EXPECT_EQ(cues[0].volume, c.read) << c.written;
    }
}

TEST(CueSheet, SheetsWithAFaultAreRefused) {
    auto withFile = [](const std::string& path) { return cuesheet::write({{"f", 1, 1.0f, path}}); };
    // Four samples are written whatever the rate and channels, so each case differs from a good
    // sheet only in the value it names.
    auto withPcm = [](uint32_t rate, uint8_t channels) {
        return cuesheet::write({{"p", 1, 1.0f, "", rate, channels, {1, 2, 3, 4}}});
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"an absolute path", withFile("/etc/passwd")},
        {"a path up and out", withFile("../secret.wav")},
        {"a path up and out inside", withFile("resource/../../secret.wav")},
        {"a path that is only up", withFile("..")},
        {"a rate below 8000", withPcm(7999, 1)},
        {"a rate above 192000", withPcm(192001, 1)},
        {"no channels", withPcm(48000, 0)},
        {"three channels", withPcm(48000, 3)},
    };
    for (const auto& c : cases) {
        std::vector<Cue> cues;
        EXPECT_FALSE(parses(c.bytes, cues)) << c.what;
    }

    // Samples claimed beyond the sheet's bytes, and a sound kind unknown.
    auto pcm = withPcm(48000, 1);
    std::vector<Cue> cues;
    // The unpatched sheet must parse first, so that the refusal below can only come from the
    // changed byte.
    ASSERT_TRUE(parses(pcm, cues));
    // The four samples take the last 8 bytes and the count the 4 before them, so size - 12 is the
    // count's first, lowest byte.
    pcm[pcm.size() - 4 * 2 - 4] = 5;  // the frame count: 5 of 4 written
    EXPECT_FALSE(parses(pcm, cues));
    auto kind = cuesheet::write({{"k", 1}});
    // With no sound data behind it, the kind byte is the fifth from the end.
    kind[kind.size() - 5] = 3;
    EXPECT_FALSE(parses(kind, cues));
}

}  // namespace
