// PLACEHOLDER: see GlhStandIn.h.
#define GL_GLEXT_PROTOTYPES 1
#include "src/serial/GlhStandIn.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

#include "src/scene/Debug.h"
#include "src/serial/DdsImage.h"

namespace {

// Uploads each level of each face into the texture currently bound to target. Level offsets count
// from the start of the file, so bytes must be the same data that parseDds filled image from.
void uploadDds(const uint8_t* bytes, const _sSerial::DdsImage& image, GLenum target) {
    using _sSerial::DdsImage;
    GLenum internal = GL_RGBA8, format = GL_BGRA;
    switch (image.format) {
        // Without alpha the texels are still read as four bytes each, but the RGB internal format
        // drops the fourth and samples as opaque.
        case DdsImage::kFORMAT_BGRA8: internal = image.alpha ? GL_RGBA8 : GL_RGB8; format = GL_BGRA; break;
        case DdsImage::kFORMAT_RGBA8: internal = image.alpha ? GL_RGBA8 : GL_RGB8; format = GL_RGBA; break;
        case DdsImage::kFORMAT_BGR8: internal = GL_RGB8; format = GL_BGR; break;
        case DdsImage::kFORMAT_DXT1: internal = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT; break;
        case DdsImage::kFORMAT_DXT3: internal = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT; break;
        case DdsImage::kFORMAT_DXT5: internal = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT; break;
    }
    // Rows are packed without padding: a BGR row 3 texels wide is 9 bytes, while GL's default
    // alignment of 4 would step 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (uint32_t face = 0; face < image.faceCount; ++face) {
        // The six face targets are consecutive values, +X, -X, +Y, -Y, +Z, -Z, so the face index
        // can be added.
        const GLenum faceTarget = image.cubeMap ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
        for (uint32_t mip = 0; mip < image.levelCount; ++mip) {
            const DdsImage::Level& level = image.level(face, mip);
            const GLsizei w = static_cast<GLsizei>(level.width), h = static_cast<GLsizei>(level.height);
            if (image.isCompressed()) {
                glCompressedTexImage2D(faceTarget, static_cast<GLint>(mip), internal, w, h, 0,
                                       static_cast<GLsizei>(level.size), bytes + level.offset);
            } else {
                glTexImage2D(faceTarget, static_cast<GLint>(mip), static_cast<GLint>(internal), w, h, 0, format,
                             GL_UNSIGNED_BYTE, bytes + level.offset);
            }
        }
    }
    // Tells GL where the chain ends, so one that stops before 1x1 still counts as complete.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(image.levelCount - 1));
}

}  // namespace

namespace qv {

// Target and name are set and the texture stays bound on every path, even when no image can be
// uploaded.
void glh_util::createTextureFromMem(const void* data, uint32_t size, int width, int height, unsigned int& target,
                                    unsigned int& name) {
    _sSerial::DdsImage image;
    const bool dds = _sSerial::isDdsFile(data, size);
    const bool usable = dds && _sSerial::parseDds(data, size, image);
    // Settled before the bind, because a texture keeps the target it is first bound to.
    target = usable && image.cubeMap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    name = texture;
    glBindTexture(target, texture);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (usable) {
        uploadDds(static_cast<const uint8_t*>(data), image, target);
        return;
    }
    // A DDS file that failed parsing stops here, so its header is not taken for raw texels.
    if (dds || data == nullptr || width <= 0 || height <= 0) return;
    const uint64_t texels = uint64_t(uint32_t(width)) * uint32_t(height);
    // 256 x 256 needs 262144 bytes. The second limit keeps the converted copy to at most 1 GiB.
    if (texels * 4 > size || texels > (1u << 28)) return;
    uint8_t* rgba = new uint8_t[texels * 4];
    if (rgba == nullptr) return;
    const auto* in = static_cast<const uint8_t*>(data);
    for (uint64_t i = 0; i < texels; ++i) {
        // The first byte of each texel moves to the end: 80 10 20 30 becomes 10 20 30 80.
        rgba[i * 4 + 0] = in[i * 4 + 1];
        rgba[i * 4 + 1] = in[i * 4 + 2];
        rgba[i * 4 + 2] = in[i * 4 + 3];
        rgba[i * 4 + 3] = in[i * 4 + 0];
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    delete[] rgba;
}

void glh_util::putConsoleSeparate(const char* text, char separator) {
    if (text == nullptr) return;
    const char* piece = text;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != separator) continue;
        // The piece is not terminated, so its length is passed. With ',' as separator, "a,,b"
        // gives three lines, the middle one only the indent.
        _sDebug::putConsole("  %.*s", static_cast<int>(p - piece), piece);
        piece = p + 1;
    }
    // Text ending in a separator adds no empty last line.
    if (*piece != '\0') _sDebug::putConsole("  %s", piece);
}

}  // namespace qv

qv::glh_util* sGetGLU() {
    static qv::glh_util util;
    return &util;
}
