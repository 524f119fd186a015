/*
 * Serialises a list of cues into one byte vector: the magic, the cue count, then the cues back to
 * back in the order given. A cue's size depends on its name and its sound, so a reader has to walk
 * them from the start. A uniform sheet is made by filling in specs and passing them through the
 * same writer.
 */
#include "tools/writers/CueSheetWriter.h"

#include <algorithm>

#include <cstring>

#include "device/kit/CueSheet.h"

namespace cuesheet {

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> write(const std::vector<CueSpec>& cues) {
    std::vector<uint8_t> out(std::begin(device::kit::kCueSheetMagic), std::end(device::kit::kCueSheetMagic));
    putU32(out, static_cast<uint32_t>(cues.size()));
    for (const CueSpec& cue : cues) {
        putU32(out, cue.frames);
        // The length must fit the single byte before the name, so a 300-byte name is cut to its
        // first 255.
        const size_t length = std::min<size_t>(cue.name.size(), 255);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), cue.name.begin(), cue.name.begin() + static_cast<std::ptrdiff_t>(length));
        // Samples win when a cue has both samples and a path; the path is then not written.
        const auto kind = !cue.pcm.empty() ? device::kit::CueSound::PCM
                          : !cue.file.empty() ? device::kit::CueSound::FILE
                                              : device::kit::CueSound::NONE;
        out.push_back(static_cast<uint8_t>(kind));
        // The float's bits go out unchanged as a word: 1.0f becomes 00 00 80 3F.
        uint32_t volume;
        std::memcpy(&volume, &cue.volume, 4);
        putU32(out, volume);
        if (kind == device::kit::CueSound::FILE) {
            const size_t pathLength = std::min<size_t>(cue.file.size(), 65535);
            out.push_back(static_cast<uint8_t>(pathLength));
            out.push_back(static_cast<uint8_t>(pathLength >> 8));
            out.insert(out.end(), cue.file.begin(), cue.file.begin() + static_cast<std::ptrdiff_t>(pathLength));
        } else if (kind == device::kit::CueSound::PCM) {
            putU32(out, cue.rate);
            out.push_back(cue.channels);
            // This counts frames, not samples: 6 samples on 2 channels give 3.
            putU32(out, static_cast<uint32_t>(cue.pcm.size() / std::max<uint8_t>(cue.channels, 1)));
            for (int16_t sample : cue.pcm) {
                out.push_back(static_cast<uint8_t>(sample));
                out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
            }
        }
    }
    return out;
}

std::vector<uint8_t> uniform(uint32_t count, uint32_t frames) {
    std::vector<CueSpec> cues;
    for (uint32_t i = 0; i < count; ++i) cues.push_back({"cue" + std::to_string(i), frames});
    return write(cues);
}

}  // namespace cuesheet
