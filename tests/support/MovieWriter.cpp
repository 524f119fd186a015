/*
 * Builds movie files in memory for tests and stores them on disk. The solid-colour generator hands
 * its frames to write, which lays out the magic, three 32-bit header words and then the pixels;
 * save takes the finished bytes.
 */
#include "tests/support/MovieWriter.h"

#include <fstream>

#include "emu/kit/Kit.h"

namespace moviefile {

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    // Low byte first whatever the host's byte order: 320 (0x140) becomes 40 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> write(uint32_t width, uint32_t height, const std::vector<std::vector<uint8_t>>& frames) {
    std::vector<uint8_t> out(std::begin(emu::kit::kMovieMagic), std::end(emu::kit::kMovieMagic));
    putU32(out, width);
    putU32(out, height);
    putU32(out, static_cast<uint32_t>(frames.size()));
    const size_t frameSize = static_cast<size_t>(width) * height * 4;
    for (const auto& frame : frames) {
        std::vector<uint8_t> f = frame;
        // Short frames are padded with zero bytes and long ones cut, so the data matches the
        // header's size: a 2 x 2 frame takes 16 bytes.
        f.resize(frameSize, 0);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

std::vector<uint8_t> plain(uint32_t width, uint32_t height, uint32_t count, uint8_t green, uint8_t blue,
                           uint8_t alpha) {
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<uint8_t> f(static_cast<size_t>(width) * height * 4);
        for (size_t p = 0; p < f.size(); p += 4) {
            // Red wraps at 256, so frame 256 has red 0 again.
            f[p] = static_cast<uint8_t>(i);
            f[p + 1] = green;
            f[p + 2] = blue;
            f[p + 3] = alpha;
        }
        frames.push_back(std::move(f));
    }
    return write(width, height, frames);
}

bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace moviefile
