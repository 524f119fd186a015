// Writes media files with FFmpeg's encoders: MPEG-1 movies in an MPEG
// program stream (pictures drawn by the caller, or one solid colour a
// frame), optionally with sound as MP2, and CRI ADX sound streams.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mpegwriter {

struct Rgb {
    uint8_t r, g, b;
};

// Draws picture n (25 a second) into width x height pixels, rows from the
// top.
using DrawFrame = std::function<void(int n, std::vector<Rgb>& pixels)>;
// The movie's sound at 48 kHz: sample i of the left and right channels.
using SoundAt = std::function<void(int64_t i, int16_t& left, int16_t& right)>;

// False (with the reason in error) when the movie could not be written.
bool writeMovie(const std::string& path, int width, int height, int frames, const DrawFrame& draw,
                const SoundAt& sound, std::string& error);
// Each frame one solid colour; a sine tone of toneHz as its sound when
// toneHz > 0.
bool write(const std::string& path, int width, int height, const std::vector<Rgb>& frames, std::string& error,
           double toneHz = 0.0);

// A mono ADX stream of the samples at rate.
bool writeAdx(const std::string& path, const std::vector<int16_t>& samples, int rate, std::string& error);

}  // namespace mpegwriter
