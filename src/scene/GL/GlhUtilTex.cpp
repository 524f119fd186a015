// Creates GL textures from images in memory. createTextureFromMem makes and binds a texture, sets
// its wrapping and filters, then hands a DDS image to loadDDStexture or reorders raw texels
// itself. The DDS loaders turn the result of dds::plan into GL calls through upload, which acts on
// the texture bound at that moment, so binding must come first. Refused images return early. The
// macro must stand before the GL headers, which otherwise declare no prototypes for extension
// functions.
#define GL_GLEXT_PROTOTYPES 1
#include "src/scene/GL/GlhUtil.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <new>

#include "src/scene/Debug.h"

// Textures from images in memory. The scene classes create theirs through
// here, so this unit calls nothing of the engine but the console.
namespace qv {

namespace {

void upload(const uint8_t* bytes, const dds::Plan& plan, GLenum target) {
    // The plan's sizes count rows without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (uint32_t k = 0; k < plan.uploadCount; ++k) {
        const dds::LevelUpload& u = plan.uploads[k];
        // Cube images are uploaded face by face, while the parameter at the end goes to the cube
        // target itself.
        const GLenum face = plan.cubeMap ? dds::g_texCubeMapFaceID[u.face] : target;
        const GLsizei w = static_cast<GLsizei>(u.width), h = static_cast<GLsizei>(u.height);
        if (plan.path == dds::Plan::kCOMPRESSED) {
            glCompressedTexImage2DARB(face, static_cast<GLint>(u.level), plan.internalFormat, w, h, 0,
                                      static_cast<GLsizei>(u.size), bytes + u.offset);
        } else {
            glTexImage2D(face, static_cast<GLint>(u.level), static_cast<GLint>(plan.internalFormat), w, h, 0,
                         plan.pixelFormat, plan.pixelType, bytes + u.offset);
        }
    }
    // Without this limit GL expects a chain down to 1 x 1, and a mipmapping filter would treat a
    // shorter one as incomplete.
    if (plan.maxLevel >= 0) glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, plan.maxLevel);
}

}  // namespace

void loadDDStexture(const void* image, uint32_t size, int32_t, int32_t, const unsigned int& target,
                    const unsigned int& name) {
    dds::Plan plan;
    dds::plan(image, size, dds::g_features.textureFloat, plan);
    // The float loader plans the image again, so nothing is reported or uploaded here for it.
    if (plan.path == dds::Plan::kFLOAT) return loadDDSTextureFloat(image, size, target, name, 0);
    if (plan.message != nullptr) _sDebug::putConsole(plan.message, static_cast<int>(plan.fourCC));
    if (plan.path == dds::Plan::kREFUSED) return;
    upload(static_cast<const uint8_t*>(image), plan, target);
}

void loadDDSTextureFloat(const void* image, uint32_t size, const unsigned int& target, const unsigned int&,
                         int32_t) {
    dds::Plan plan;
    dds::plan(image, size, dds::g_features.textureFloat, plan);
    if (plan.path != dds::Plan::kFLOAT) return;
    if (plan.floatToByte)
        _sDebug::putConsole("%s(%d) converte texture image. Float to Byte", "src/scene/GL/qv_opengl_util_tex", 740);
    upload(static_cast<const uint8_t*>(image), plan, target);
}

void glh_util::createTextureFromMem(const void* image, uint32_t size, int32_t width, int32_t height,
                                    unsigned int& target, unsigned int& name) {
    target = dds::isCubeMap(image, size) ? GL_TEXTURE_CUBE_MAP_ARB : GL_TEXTURE_2D;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    name = texture;
    glBindTexture(target, texture);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (dds::g_features.textureLod) glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    if (dds::isDDS(image, size)) return loadDDStexture(image, size, width, height, target, name);

    if (image == nullptr || width <= 0 || height <= 0 || uint32_t(width) > dds::kMaxSide ||
        uint32_t(height) > dds::kMaxSide)
        return;
    // In 32 bits, 32768 x 32768 x 4 would wrap to 0 and pass the size check.
    const uint64_t texels = uint64_t(uint32_t(width)) * uint32_t(height);
    if (texels * 4 > size) return;
    uint8_t* rgba = new (std::nothrow) uint8_t[texels * 4];
    if (rgba == nullptr) return;
    const auto* in = static_cast<const uint8_t*>(image);
    for (uint64_t i = 0; i < texels; ++i) {
        // Bytes FF 10 20 30 become 10 20 30 FF: alpha moves from the front to the back.
        rgba[i * 4 + 0] = in[i * 4 + 1];
        rgba[i * 4 + 1] = in[i * 4 + 2];
        rgba[i * 4 + 2] = in[i * 4 + 3];
        rgba[i * 4 + 3] = in[i * 4 + 0];
    }
    glTexImage2D(target, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // glTexImage2D has copied the texels by the time it returns.
    delete[] rgba;
}

// The precision limits each print to its piece, which has no terminator of its own. "a;;b" split
// at ';' gives three lines, the middle one blank after the indent; a separator at the end adds
// none.
void glh_util::putConsoleSeparate(const char* text, char separator) {
    eachPiece(text, separator,
              [](const char* piece, size_t length) { _sDebug::putConsole("  %.*s", static_cast<int>(length), piece); });
}

}  // namespace qv

qv::glh_util* sGetGLU() {
    static qv::glh_util util;
    return &util;
}
