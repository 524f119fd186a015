// Writes cue sheets in the project's format (device/kit/CueSheet.h): names,
// lengths in frames, volumes and sounds, in cue order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cuesheet {

struct CueSpec {
    std::string name;
    uint32_t frames;
    float volume = 1.0f;
    // A file the decoder reads, or (when pcm is not empty) samples in the
    // sheet; neither: no sound.
    std::string file = {};
    uint32_t rate = 48000;
    uint8_t channels = 1;
    std::vector<int16_t> pcm = {};
};

std::vector<uint8_t> write(const std::vector<CueSpec>& cues);
// count cues named "cue0", "cue1", ... each lasting frames.
std::vector<uint8_t> uniform(uint32_t count, uint32_t frames);

}  // namespace cuesheet
