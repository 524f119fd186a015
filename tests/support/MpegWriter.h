// Writes MPEG-1 movies in an MPEG program stream with FFmpeg's encoder:
// each frame one solid colour, optionally with a sine tone as MP2 sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mpegwriter {

struct Rgb {
    uint8_t r, g, b;
};

// False (with the reason in error) when the movie could not be written.
bool write(const std::string& path, int width, int height, const std::vector<Rgb>& frames, std::string& error,
           double toneHz = 0.0);

}  // namespace mpegwriter
