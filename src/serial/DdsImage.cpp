/*
 * Recognises a DDS file in memory and works out where the bytes of each level of each face lie,
 * without copying texels. parseDds reads the header fields, lets pixelFormat choose the format,
 * then walks faces and levels with a running offset that levelBytes advances. The magic and size
 * checks come first, because the field reads have no bounds checks of their own.
 */
#include "src/serial/DdsImage.h"

namespace _sSerial {

namespace {

constexpr uint32_t kDDSD_MIPMAPCOUNT = 0x20000;
constexpr uint32_t kDDPF_ALPHAPIXELS = 0x1;
constexpr uint32_t kDDPF_FOURCC = 0x4;
constexpr uint32_t kDDPF_RGB = 0x40;
constexpr uint32_t kDDSCAPS2_CUBEMAP = 0x200;
constexpr uint32_t kDDSCAPS2_ALLFACES = 0xFC00;
constexpr uint32_t kDDSCAPS2_VOLUME = 0x200000;

// Little-endian whatever the host's byte order, and p + at needs no alignment. The caller
// guarantees four bytes at that offset; the 128-byte header covers the highest one read, 112.
uint32_t word(const uint8_t* p, size_t at) {
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// Packs in the order word() reads, so the two compare directly: DXT1 gives 0x31545844.
constexpr uint32_t fourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

bool pixelFormat(const uint8_t* p, DdsImage& image) {
    // The pixel format block starts at byte 76 of the file.
    if (word(p, 76) != 32) return false;
    const uint32_t flags = word(p, 80);
    if (flags & kDDPF_FOURCC) {
        const uint32_t code = word(p, 84);
        image.alpha = true;
        if (code == fourCC('D', 'X', 'T', '1')) {
            image.format = DdsImage::kFORMAT_DXT1;
        } else if (code == fourCC('D', 'X', 'T', '3')) {
            image.format = DdsImage::kFORMAT_DXT3;
        } else if (code == fourCC('D', 'X', 'T', '5')) {
            image.format = DdsImage::kFORMAT_DXT5;
        } else {
            return false;
        }
        return true;
    }
    if (!(flags & kDDPF_RGB)) return false;
    const uint32_t bits = word(p, 88), r = word(p, 92), g = word(p, 96), b = word(p, 100), a = word(p, 104);
    image.alpha = (flags & kDDPF_ALPHAPIXELS) != 0 && a == 0xFF000000u;
    // The masks apply to the little-endian word, so red in 0x00FF0000 is the third byte in memory:
    // B, G, R, A.
    if (bits == 32 && r == 0x00FF0000u && g == 0x0000FF00u && b == 0x000000FFu) {
        image.format = DdsImage::kFORMAT_BGRA8;
    } else if (bits == 32 && r == 0x000000FFu && g == 0x0000FF00u && b == 0x00FF0000u) {
        image.format = DdsImage::kFORMAT_RGBA8;
    } else if (bits == 24 && r == 0x00FF0000u && g == 0x0000FF00u && b == 0x000000FFu) {
        image.format = DdsImage::kFORMAT_BGR8;
        image.alpha = false;
    } else {
        return false;
    }
    return true;
}

// Block formats round each side up to whole 4x4 blocks: 5x5 in DXT1 takes 2 * 2 * 8 = 32 bytes,
// and 1x1 still takes 8. The 64-bit product matters at 32768x32768 with 4 bytes a texel, which is
// exactly 2^32.
uint64_t levelBytes(const DdsImage& image, uint32_t w, uint32_t h) {
    switch (image.format) {
        case DdsImage::kFORMAT_DXT1:
            return uint64_t((w + 3) / 4) * ((h + 3) / 4) * 8;
        case DdsImage::kFORMAT_DXT3:
        case DdsImage::kFORMAT_DXT5:
            return uint64_t((w + 3) / 4) * ((h + 3) / 4) * 16;
        case DdsImage::kFORMAT_BGR8:
            return uint64_t(w) * h * 3;
        default:
            return uint64_t(w) * h * 4;
    }
}

}  // namespace

bool isDdsFile(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    return data != nullptr && size >= 4 && p[0] == 'D' && p[1] == 'D' && p[2] == 'S' && p[3] == ' ';
}

bool parseDds(const void* data, size_t size, DdsImage& image) {
    image = DdsImage();
    if (!isDdsFile(data, size) || size < DdsImage::kHeaderSize || size > 0xFFFFFFFFu) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    if (word(p, 4) != 124) return false;
    const uint32_t headerFlags = word(p, 8);
    image.height = word(p, 12);
    image.width = word(p, 16);
    if (image.width == 0 || image.height == 0 || image.width > DdsImage::kMaxSide ||
        image.height > DdsImage::kMaxSide)
        return false;
    if (!pixelFormat(p, image)) return false;

    // One level per halving down to 1: 256x64 gives 9. The largest side, 32768, gives 16, so a
    // count that passes the check below stays inside the levels array.
    uint32_t fullChain = 1;
    for (uint32_t side = image.width > image.height ? image.width : image.height; side > 1; side >>= 1) ++fullChain;
    const uint32_t mipCount = word(p, 28);
    image.levelCount = (headerFlags & kDDSD_MIPMAPCOUNT) && mipCount != 0 ? mipCount : 1;
    if (image.levelCount > fullChain) return false;

    const uint32_t caps2 = word(p, 112);
    if (caps2 & kDDSCAPS2_VOLUME) return false;
    image.cubeMap = (caps2 & kDDSCAPS2_CUBEMAP) != 0;
    if (image.cubeMap && ((caps2 & kDDSCAPS2_ALLFACES) != kDDSCAPS2_ALLFACES || image.width != image.height))
        return false;
    image.faceCount = image.cubeMap ? 6 : 1;

    uint64_t offset = DdsImage::kHeaderSize;
    for (uint32_t face = 0; face < image.faceCount; ++face) {
        uint32_t w = image.width, h = image.height;
        for (uint32_t mip = 0; mip < image.levelCount; ++mip) {
            const uint64_t bytes = levelBytes(image, w, h);
            // Checked before the level is stored; as size fits in 32 bits, so do the offset and
            // length narrowed below. Bytes after the last level are ignored.
            if (offset + bytes > size) return false;
            DdsImage::Level& level = image.levels[face * image.levelCount + mip];
            level.width = w;
            level.height = h;
            level.offset = static_cast<uint32_t>(offset);
            level.size = static_cast<uint32_t>(bytes);
            offset += bytes;
            // An odd side rounds down and a side of 1 stays: 5x2 goes to 2x1, then 1x1.
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    }
    return true;
}

}  // namespace _sSerial
