#include "tools/DdsWriter.h"

#include <cstddef>

namespace ddswriter {

namespace {

void putWord(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> write(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels, bool cubeMap) {
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    putWord(out, 124);                             // header size
    putWord(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
    putWord(out, height);
    putWord(out, width);
    putWord(out, width * 4);  // pitch
    putWord(out, 0);          // depth
    putWord(out, 0);          // mipmap count
    for (int i = 0; i < 11; ++i) putWord(out, 0);
    putWord(out, 32);          // pixel format size
    putWord(out, 0x40 | 0x1);  // RGB with alpha
    putWord(out, 0);           // no FourCC
    putWord(out, 32);
    putWord(out, 0x00FF0000u);
    putWord(out, 0x0000FF00u);
    putWord(out, 0x000000FFu);
    putWord(out, 0xFF000000u);
    putWord(out, 0x1000 | (cubeMap ? 0x8 : 0));  // texture (complex for a cube)
    putWord(out, cubeMap ? 0x200 | 0xFC00 : 0);   // cube map with all six faces
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, 0);
    const size_t count = static_cast<size_t>(width) * height * (cubeMap ? 6 : 1);
    for (size_t i = 0; i < count; ++i) putWord(out, i < texels.size() ? texels[i] : 0);
    return out;
}

}  // namespace ddswriter
