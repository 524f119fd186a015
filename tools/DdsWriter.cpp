#include "tools/DdsWriter.h"

#include <cstddef>

namespace ddswriter {

namespace {

void putWord(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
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

std::vector<uint8_t> write(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels, bool cubeMap) {
    Head h;
    h.width = width;
    h.height = height;
    h.cubeMap = cubeMap;
    std::vector<uint8_t> out = head(h);
    const size_t count = static_cast<size_t>(width) * height * (cubeMap ? 6 : 1);
    for (size_t i = 0; i < count; ++i) putWord(out, i < texels.size() ? texels[i] : 0);
    return out;
}

}  // namespace ddswriter
