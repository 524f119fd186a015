/*
 * Puts out the kit's magic, a 32-bit cue count, then for each cue its frame count, one length byte
 * and the name without a terminator.
 */
#include "tests/support/CueSheetWriter.h"

#include <algorithm>

#include "emu/kit/Kit.h"

namespace cuesheet {

namespace {

// Least significant byte first: 0x01020304 goes out as 04 03 02 01.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> write(const std::vector<CueSpec>& cues) {
    std::vector<uint8_t> out(std::begin(emu::kit::kCueSheetMagic), std::end(emu::kit::kCueSheetMagic));
    putU32(out, static_cast<uint32_t>(cues.size()));
    for (const CueSpec& cue : cues) {
        putU32(out, cue.frames);
        // The length has to fit one byte, so a 300-character name is cut to 255.
        const size_t length = std::min<size_t>(cue.name.size(), 255);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), cue.name.begin(), cue.name.begin() + static_cast<std::ptrdiff_t>(length));
    }
    return out;
}

std::vector<uint8_t> uniform(uint32_t count, uint32_t frames) {
    std::vector<CueSpec> cues;
    for (uint32_t i = 0; i < count; ++i) cues.push_back({"cue" + std::to_string(i), frames});
    return write(cues);
}

}  // namespace cuesheet
