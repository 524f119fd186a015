// Writes DDS images: uncompressed ones without mipmaps, 32-bit A8R8G8B8 or
// 16-bit A4R4G4B4 (the page images of font databases and the textures of
// test scenes), and the 128-byte head of any other kind, for tests that lay
// out the levels behind it.
#pragma once

#include <cstdint>
#include <vector>

namespace ddswriter {

enum class Format {
    A8R8G8B8,
    // The top four bits of each channel.
    A4R4G4B4,
};

// width x height texels 0xAARRGGBB a face, rows from the top; a cube map has
// its six faces one after the other. Texels missing at the end are 0.
std::vector<uint8_t> write(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels, bool cubeMap = false,
                           Format format = Format::A8R8G8B8);

constexpr uint32_t fourCC(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

struct Head {
    uint32_t width = 4;
    uint32_t height = 4;
    // Written with the mip-map count flag when mipFlag is set.
    uint32_t mipCount = 0;
    bool mipFlag = false;
    // The pixel format: flags (4 = four-character code only, 0x40 RGB,
    // 0x1 alpha), code, bit count and the red, green, blue, alpha masks.
    uint32_t pixelFlags = 0x40 | 0x1;
    uint32_t code = 0;
    uint32_t bitCount = 32;
    uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
    bool cubeMap = false;
};

// The magic and the header: 128 bytes, pixel data to follow.
std::vector<uint8_t> head(const Head& h);

}  // namespace ddswriter
