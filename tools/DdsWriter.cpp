#include "tools/DdsWriter.h"

#include <cstddef>

namespace ddswriter {

namespace {

void putBytes(std::vector<uint8_t>& out, uint32_t v, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putWord(std::vector<uint8_t>& out, uint32_t v) { putBytes(out, v, 4); }

uint32_t toA4R4G4B4(uint32_t argb) {
    return (argb >> 16 & 0xF000) | (argb >> 12 & 0x0F00) | (argb >> 8 & 0x00F0) | (argb >> 4 & 0x000F);
}

}  // namespace

std::vector<uint8_t> write(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels, bool cubeMap,
                           Format format) {
    const bool small = format == Format::A4R4G4B4;
    const uint32_t bytes = small ? 2 : 4;
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    putWord(out, 124);                             // header size
    putWord(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
    putWord(out, height);
    putWord(out, width);
    putWord(out, width * bytes);  // pitch
    putWord(out, 0);          // depth
    putWord(out, 0);          // mipmap count
    for (int i = 0; i < 11; ++i) putWord(out, 0);
    putWord(out, 32);          // pixel format size
    putWord(out, 0x40 | 0x1);  // RGB with alpha
    putWord(out, 0);           // no FourCC
    putWord(out, bytes * 8);
    putWord(out, small ? 0x0F00u : 0x00FF0000u);
    putWord(out, small ? 0x00F0u : 0x0000FF00u);
    putWord(out, small ? 0x000Fu : 0x000000FFu);
    putWord(out, small ? 0xF000u : 0xFF000000u);
    putWord(out, 0x1000 | (cubeMap ? 0x8 : 0));  // texture (complex for a cube)
    putWord(out, cubeMap ? 0x200 | 0xFC00 : 0);   // cube map with all six faces
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, 0);
    const size_t count = static_cast<size_t>(width) * height * (cubeMap ? 6 : 1);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t texel = i < texels.size() ? texels[i] : 0;
        putBytes(out, small ? toA4R4G4B4(texel) : texel, static_cast<int>(bytes));
    }
    return out;
}

}  // namespace ddswriter
