/*
 * Serialises DDS images into a byte vector one field at a time, low byte first, so the result
 * depends on neither the host's byte order nor struct padding. write describes an uncompressed
 * image in a Head, has head lay down the 128 bytes and appends the texels behind them. A caller
 * with another kind of image calls head alone and appends its own data.
 */
#include "tools/DdsWriter.h"

#include <cstddef>

namespace ddswriter {

namespace {

void putBytes(std::vector<uint8_t>& out, uint32_t v, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putWord(std::vector<uint8_t>& out, uint32_t v) { putBytes(out, v, 4); }

// Truncates each channel to its high nibble without rounding: 0x80FF1234 becomes 0x8F13.
uint32_t toA4R4G4B4(uint32_t argb) {
    return (argb >> 16 & 0xF000) | (argb >> 12 & 0x0F00) | (argb >> 8 & 0x00F0) | (argb >> 4 & 0x000F);
}

}  // namespace

std::vector<uint8_t> head(const Head& h) {
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    const bool compressed = (h.pixelFlags & 0x4) != 0;
    putWord(out, 124);  // header size
    // caps, height, width, pitch or linear size, pixel format, mip-map count
    putWord(out, 0x1 | 0x2 | 0x4 | 0x1000 | (compressed ? 0x80000 : 0x8) | (h.mipFlag ? 0x20000 : 0));
    putWord(out, h.height);
    putWord(out, h.width);
    // Rows are packed without padding: 256 texels at 16 bits give a pitch of 512.
    putWord(out, compressed ? 0 : h.width * (h.bitCount / 8));
    putWord(out, 0);  // depth
    putWord(out, h.mipCount);
    for (int i = 0; i < 11; ++i) putWord(out, 0);
    putWord(out, 32);  // pixel format size
    putWord(out, h.pixelFlags);
    putWord(out, h.code);
    putWord(out, h.bitCount);
    for (uint32_t m : h.masks) putWord(out, m);
    const bool complex = h.cubeMap || h.mipCount > 1;
    putWord(out, 0x1000 | (complex ? 0x8 : 0) | (h.mipCount > 1 ? 0x400000 : 0));
    putWord(out, h.cubeMap ? 0x200 | 0xFC00 : 0);  // cube map with all six faces
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, 0);
    return out;
}

std::vector<uint8_t> write(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels, bool cubeMap,
                           Format format) {
    const bool small = format == Format::A4R4G4B4;
    Head h;
    h.width = width;
    h.height = height;
    h.cubeMap = cubeMap;
    // Head's defaults already describe A8R8G8B8, so only the 16-bit format replaces the bit count
    // and masks.
    if (small) {
        h.bitCount = 16;
        h.masks[0] = 0x0F00u;
        h.masks[1] = 0x00F0u;
        h.masks[2] = 0x000Fu;
        h.masks[3] = 0xF000u;
    }
    std::vector<uint8_t> out = head(h);
    // Widened before multiplying, so that the product is not cut to 32 bits where size_t is
    // larger.
    const size_t count = static_cast<size_t>(width) * height * (cubeMap ? 6 : 1);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t texel = i < texels.size() ? texels[i] : 0;
        putBytes(out, small ? toA4R4G4B4(texel) : texel, small ? 2 : 4);
    }
    return out;
}

}  // namespace ddswriter
