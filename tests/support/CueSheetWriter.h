// Writes cue sheets in the audio kit stand-in's format (emu/kit/Kit.h):
// names and lengths in frames, in cue order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cuesheet {

struct CueSpec {
    std::string name;
    uint32_t frames;
};

std::vector<uint8_t> write(const std::vector<CueSpec>& cues);
// count cues named "cue0", "cue1", ... each lasting frames.
std::vector<uint8_t> uniform(uint32_t count, uint32_t frames);

}  // namespace cuesheet
