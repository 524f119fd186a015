/*
 * Turns the bytes of a DDS image into a list of GL uploads. plan checks the signature, header and
 * sides, picks one of three paths (compressed, float, or masks looked up in a table) and hands
 * walk a callback that sizes one level. walk carries the running offset through faces and levels,
 * and place accepts a level only when its bytes lie inside the image. One level that does not fit
 * turns the whole plan into a refusal with no uploads.
 */
#include "src/scene/GL/GlhUtil.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

// The DDS planning step alone: it calls nothing, so it builds into any
// program that reads images (the fuzz target among them).
namespace qv {

namespace dds {

Features g_features;

const uint32_t g_texCubeMapFaceID[6] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB,
};

namespace {

constexpr uint32_t kMipMapCountPresent = 0x20000;
constexpr uint32_t kFourCCOnly = 4;
constexpr size_t kCubeMapByte = 113;
constexpr uint8_t kCubeMapBit = 0x02;

const char* const kDXT24 = "[loadDDStexture] err: can not load DXT2,4.";
const char* const kUnknownCode = "[loadDDStexture] err: can not load FORCC '%d'.";
const char* const kRGB8 = "[loadDDStexture] err: can not load pixel size = 3(RGB8).";
const char* const kUnknownFormat = "[loadDDStexture] err: can not load this format.";
const char* const kBadSide = "[loadDDStexture] err: can not load a side of 0 or above 32768.";
const char* const kTruncated = "[loadDDStexture] err: image data ends early.";

// Alpha, red, green and blue masks, GL internal format, pixel format, pixel
// type, and the bytes GL reads per pixel for them.
struct MaskRow {
    uint32_t alpha, red, green, blue;
    uint32_t internalFormat, pixelFormat, pixelType;
    uint32_t glBytes;
};
// Masks must match a row exactly; the bit count takes no part. The last row ends the search and
// has glBytes 0, which plan reads as no match, so new rows go before it.
constexpr MaskRow smpsDDSPixelToGLTypeTable[] = {
    {0, 0xE0, 0x1C, 0x03, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, 1},
    {0xFF, 0, 0, 0, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1},
    {0, 0xF800, 0x07E0, 0x001F, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
    {0, 0x7C00, 0x03E0, 0x001F, GL_RGB, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2},
    {0x8000, 0x7C00, 0x03E0, 0x001F, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2},
    {0xF000, 0x0F00, 0x00F0, 0x000F, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2},
    {0, 0x0F00, 0x00F0, 0x000F, GL_RGB, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2},
    {0xFF000000u, 0x00FF0000, 0x0000FF00, 0x000000FF, GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4},
    {0, 0x00FF0000, 0x0000FF00, 0x000000FF, GL_RGB, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4},
    {0xC0000000u, 0x3FF00000, 0x000FFC00, 0x000003FF, GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, 4},
    {0, 0xFF, 0, 0, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
    {0xFF00, 0xFF, 0, 0, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
    {0, 0xFFFF, 0xFFFF0000u, 0, GL_LUMINANCE16_ALPHA16, GL_LUMINANCE_ALPHA, GL_UNSIGNED_SHORT, 4},
    {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0},
};

// Reads little-endian on any host and at any alignment. It checks no bounds: plan calls it only
// after the image is known to hold the 128-byte header.
uint32_t word(const uint8_t* p, size_t at) {
    return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}

// Packs the letters in the order word reads them, so code("DXT1") is 0x31545844 and compares
// directly with the header word.
constexpr uint32_t code(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

uint64_t roundUp4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// Clears uploads already written by walk but keeps cubeMap, which plan reads from the header
// before any refusal. fourCC is cleared too, so plan sets it after this call.
void refuse(Plan& out, const char* message) {
    const bool cube = out.cubeMap;
    out = Plan();
    out.cubeMap = cube;
    out.message = message;
}

// Walks the levels of every face. level(face, i, w, h, offset) answers how
// far the data advances (0 stops the face), or refuses the image by
// answering UINT64_MAX.
template <class F>
bool walk(uint32_t faces, uint32_t levels, uint32_t width, uint32_t height, Plan& out,
          F&& level) {
    // 64 bits hold the sum: the largest level, 32768 x 32768 x 16 bytes, is 2^34, and at most 96
    // levels are added.
    uint64_t offset = kHeaderSize;
    for (uint32_t face = 0; face < faces; ++face) {
        uint32_t done = 0;
        // The level count comes from the file and may be huge; this cap keeps uploadCount inside
        // uploads, which has room for 6 x 16 entries.
        for (uint32_t i = 0; i < levels && i < kMaxLevels; ++i) {
            const uint32_t w = std::max(1u, width >> i), h = std::max(1u, height >> i);
            const uint64_t advance = level(out.uploads[out.uploadCount], face, i, w, h, offset);
            if (advance == UINT64_MAX) return false;
            if (advance == 0) break;
            ++out.uploadCount;
            ++done;
            offset += advance;
        }
        // Every face has the same sides and level count, so the last face's count holds for all of
        // them. Five levels give 4; none gives -1.
        out.maxLevel = static_cast<int32_t>(done) - 1;
    }
    return true;
}

// Fills one upload of size bytes at offset; false when they are not all
// inside the image.
bool place(LevelUpload& u, uint32_t face, uint32_t i, uint32_t w, uint32_t h, uint64_t offset, uint64_t bytes,
           size_t size) {
    // The offset is tested first because size - offset would wrap if offset were larger. Rounding
    // can push it past the end, as after a last level of 9 bytes that advances 12.
    if (offset > size || bytes > size - offset) return false;
    // The cast to 32 bits keeps bytes whole as long as size itself fits in 32 bits, as it does
    // from both loaders.
    u = {face, i, w, h, static_cast<size_t>(offset), static_cast<uint32_t>(bytes)};
    return true;
}

}  // namespace

bool isDDS(const void* image, size_t size) {
    const auto* p = static_cast<const uint8_t*>(image);
    return p != nullptr && size >= 4 && p[0] == 'D' && p[1] == 'D' && p[2] == 'S' && p[3] == ' ';
}

// Needs only the first 114 bytes, so an image cut short between there and byte 128 still counts as
// a cube map, though plan refuses it.
bool isCubeMap(const void* image, size_t size) {
    return isDDS(image, size) && size > kCubeMapByte &&
           (static_cast<const uint8_t*>(image)[kCubeMapByte] & kCubeMapBit) != 0;
}

void plan(const void* image, size_t size, bool textureFloat, Plan& out) {
    out = Plan();
    if (!isDDS(image, size)) return;
    out.cubeMap = isCubeMap(image, size);
    if (size < kHeaderSize) return refuse(out, kTruncated);
    const auto* p = static_cast<const uint8_t*>(image);
    const uint32_t height = word(p, 12), width = word(p, 16);
    const uint32_t mipCount = word(p, 28);
    // An image without the flag and with count 0 has its one base level. The count is used in all
    // other cases, so the flag with count 0 plans no level and leaves maxLevel at -1.
    const uint32_t levels = (word(p, 8) & kMipMapCountPresent) == 0 && mipCount == 0 ? 1 : mipCount;
    const uint32_t faces = out.cubeMap ? 6 : 1;
    const uint32_t fourCC = word(p, 84);
    const uint32_t bitCount = word(p, 88);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return refuse(out, kBadSide);

    if (word(p, 80) == kFourCCOnly) {
        if (fourCC == code("DXT1") || fourCC == code("DXT3") || fourCC == code("DXT5")) {
            const bool dxt1 = fourCC == code("DXT1");
            const uint32_t bitsPerPixel = dxt1 ? 4 : 8;
            const uint64_t smallest = dxt1 ? 8 : 16;
            out.path = Plan::kCOMPRESSED;
            out.internalFormat = !dxt1                 ? (fourCC == code("DXT3") ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                                                 : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT)
                                 : bitCount == 24      ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT
                                                       : GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
            const bool ok = walk(faces, levels, width, height, out,
                                 [&](LevelUpload& u, uint32_t face, uint32_t i, uint32_t w, uint32_t h,
                                     uint64_t offset) -> uint64_t {
                                     // Levels with a side under 4 are not uploaded, and returning
                                     // 0 ends the face. A 64 x 64 image with a full chain uploads
                                     // 64, 32, 16, 8 and 4, and maxLevel becomes 4.
                                     if (w <= 3 || h <= 3) return 0;
                                     // DXT1 takes half a byte per texel and the other two a whole
                                     // one: 4 x 4 texels give 8 or 16 bytes.
                                     const uint64_t bytes = std::max(smallest, uint64_t(w) * h * bitsPerPixel / 8);
                                     if (!place(u, face, i, w, h, offset, bytes, size)) return UINT64_MAX;
                                     return roundUp4(bytes);
                                 });
            if (!ok) refuse(out, kTruncated);
            return;
        }
        if (fourCC == code("DXT2") || fourCC == code("DXT4")) return refuse(out, kDXT24);
        const uint8_t first = static_cast<uint8_t>(fourCC);
        if (first != 113 && first != 116) {
            refuse(out, kUnknownCode);
            out.fourCC = fourCC;
            return;
        }
        const uint32_t bytesPerPixel = first == 113 ? 8 : 16;
        out.path = Plan::kFLOAT;
        out.internalFormat = first == 113 ? GL_RGBA16F_ARB : GL_RGBA32F_ARB;
        out.pixelType = first == 113 ? GL_HALF_FLOAT_ARB : GL_FLOAT;
        out.pixelFormat = GL_RGBA;
        // Only the internal format changes: pixelType and the level sizes stay, because GL still
        // reads the floats from the image.
        if (!textureFloat) {
            out.internalFormat = GL_RGBA;
            out.floatToByte = true;
        }
        const bool ok = walk(faces, levels, width, height, out,
                             [&](LevelUpload& u, uint32_t face, uint32_t i, uint32_t w, uint32_t h,
                                 uint64_t offset) -> uint64_t {
                                 const uint64_t bytes = uint64_t(w) * h * bytesPerPixel;
                                 return place(u, face, i, w, h, offset, bytes, size) ? bytes : UINT64_MAX;
                             });
        if (!ok) refuse(out, kTruncated);
        return;
    }

    uint32_t bytesPerPixel = 0;
    switch (bitCount) {
        case 8: bytesPerPixel = 1; break;
        case 16: bytesPerPixel = 2; break;
        case 32: bytesPerPixel = 4; break;
        case 24: return refuse(out, kRGB8);
        default: return refuse(out, kUnknownFormat);
    }
    const uint32_t red = word(p, 92), green = word(p, 96), blue = word(p, 100), alpha = word(p, 104);
    const MaskRow* row = smpsDDSPixelToGLTypeTable;
    for (; !(row->alpha == 0xFFFFFFFFu && row->red == 0xFFFFFFFFu && row->green == 0xFFFFFFFFu &&
             row->blue == 0xFFFFFFFFu);
         ++row) {
        if (row->alpha == alpha && row->red == red && row->green == green && row->blue == blue) break;
    }
    if (row->glBytes == 0) return refuse(out, kUnknownFormat);
    out.path = Plan::kUNCOMPRESSED;
    out.internalFormat = row->internalFormat;
    out.pixelFormat = row->pixelFormat;
    out.pixelType = row->pixelType;
    // GL reads its own pixel size, which the bit count need not match.
    const bool ok = walk(faces, levels, width, height, out,
                         [&](LevelUpload& u, uint32_t face, uint32_t i, uint32_t w, uint32_t h,
                             uint64_t offset) -> uint64_t {
                             // The bounds test uses what GL reads, the advance what the bit count
                             // says, rounded up to 4: a 3 x 3 level of 8-bit pixels reads 9 bytes
                             // and advances 12.
                             const uint64_t read = uint64_t(w) * h * row->glBytes;
                             if (!place(u, face, i, w, h, offset, read, size)) return UINT64_MAX;
                             return roundUp4(uint64_t(w) * h * bytesPerPixel);
                         });
    if (!ok) refuse(out, kTruncated);
}

}  // namespace dds

}  // namespace qv
