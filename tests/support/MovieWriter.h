// Writes movies in the movie kit stand-in's format (emu/kit/Kit.h): a size,
// a frame count and the frames as RGBA rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace moviefile {

// frames.size() frames of width x height pixels, each frame's pixels in
// rows (4 bytes, red first).
std::vector<uint8_t> write(uint32_t width, uint32_t height, const std::vector<std::vector<uint8_t>>& frames);
// count frames, each one colour: frame i has red = i, and the given green,
// blue and alpha.
std::vector<uint8_t> plain(uint32_t width, uint32_t height, uint32_t count, uint8_t green = 0x80, uint8_t blue = 0x40,
                           uint8_t alpha = 0xFF);
// The bytes as a file; false when it cannot be written.
bool save(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace moviefile
