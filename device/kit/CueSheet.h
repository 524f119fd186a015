// The project's cue-sheet format, read by every kit implementation.
//
// Little-endian: the magic "QCUE", a u32 cue count (at most kMaxCues), then
// per cue:
//   u32 length in frames of the kit's main step (0: as long as its sound),
//   u8 name length and the name's bytes,
//   u8 sound kind (CueSound), f32 volume (0..1; other values are limited
//   to it, NaN is silence),
//   for FILE: u16 path length and the path, relative and without "..",
//     of a file the decoder reads (from the program's folder),
//   for PCM: u32 sample rate (kMinPcmRate..kMaxPcmRate), u8 channels (1 or
//     2), u32 frame count, then the frames as s16 samples, channels
//     interleaved.
// Only zero bytes (a file's sector padding) may follow the last cue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace device::kit {

constexpr char kCueSheetMagic[4] = {'Q', 'C', 'U', 'E'};
constexpr uint32_t kMaxCues = 4096;
constexpr uint32_t kMinPcmRate = 8000;
constexpr uint32_t kMaxPcmRate = 192000;

enum class CueSound : uint8_t { NONE = 0, FILE = 1, PCM = 2 };

struct Cue {
    std::string name;
    uint32_t frames = 0;
    CueSound sound = CueSound::NONE;
    float volume = 1.0f;
    // FILE: the path.
    std::string file;
    // PCM: its rate, channels and interleaved samples.
    uint32_t rate = 0;
    uint8_t channels = 0;
    std::vector<int16_t> pcm;
};

// The cues of a sheet's bytes; false (out untouched) for bytes that are no
// sheet of this format.
bool parseCueSheet(const void* data, size_t size, std::vector<Cue>& out);

// Whether a path from outside data names a file under the program's folder:
// relative, not empty, no ".." component.
bool isPlainRelativePath(const std::string& path);

}  // namespace device::kit
