// The layout of a DDS image file held in memory: size, pixel format, mipmap
// levels and cube faces, and where each level's bytes lie. Files come from
// outside, so the header sizes, the mipmap count and every level's length
// are checked against the bytes there are before anything is uploaded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace _sSerial {

struct DdsImage {
    enum Format : uint8_t {
        // 32-bit texels, bytes B, G, R, A (A8R8G8B8, X8R8G8B8).
        kFORMAT_BGRA8,
        // 32-bit texels, bytes R, G, B, A (A8B8G8R8, X8B8G8R8).
        kFORMAT_RGBA8,
        // 24-bit texels, bytes B, G, R.
        kFORMAT_BGR8,
        kFORMAT_DXT1,
        kFORMAT_DXT3,
        kFORMAT_DXT5,
    };
    static constexpr uint32_t kHeaderSize = 128;  // magic and header
    static constexpr uint32_t kMaxLevels = 16;
    static constexpr uint32_t kMaxSide = 1u << (kMaxLevels - 1);

    struct Level {
        uint32_t width;
        uint32_t height;
        // From the start of the file.
        uint32_t offset;
        uint32_t size;
    };

    uint32_t width = 0;
    uint32_t height = 0;
    Format format = kFORMAT_BGRA8;
    // Texels carry alpha (the X formats do not).
    bool alpha = false;
    bool cubeMap = false;
    uint32_t levelCount = 0;
    uint32_t faceCount = 0;
    // Face by face, each face's levels from 0.
    Level levels[6 * kMaxLevels] = {};

    const Level& level(uint32_t face, uint32_t mip) const { return levels[face * levelCount + mip]; }
    bool isCompressed() const { return format >= kFORMAT_DXT1; }
};

// Whether the bytes start with the DDS magic.
bool isDdsFile(const void* data, size_t size);
// Fills image from a whole DDS file; false, with image unspecified, for a
// file that is not one this engine uploads or whose bytes do not hold every
// level of every face. Sides run from 1 to 32768, a mipmap count from 1 to
// the full chain; a cube map has all six square faces.
bool parseDds(const void* data, size_t size, DdsImage& image);

}  // namespace _sSerial
