/*
 * Turns the image bytes carried in a scene file into one GL texture and owns that texture until
 * terminate. Restoring fills the blob, initialize uploads it once, and textures then copy the
 * resulting name and target. The bytes and the GL texture have separate lifetimes, so the bytes
 * may be released after the upload.
 */
#include "src/serial/TextureImage.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "runtime/object/Reflection.h"
#include "src/scene/Debug.h"
#include "src/scene/GL/GlhUtil.h"
#include "src/serial/SerialLibrary.h"

namespace _sSerial {

// The blob is read straight into the member: a temporary would hold a second
// copy of every image while a file loads.
class _sTextureImage::fileField final
    : public pelorin::PrimitiveMember<_sTextureImage::fileField, _sTextureImage, _sFile, &_sTextureImage::file> {
public:
    static constexpr const char* kTypeName = "_sFile";
    static _sFile initialValue() { return _sFile(); }
    bool restore(pelorin::Object* holder, pelorin::PrimitiveOperator& in) const override {
        in >> static_cast<_sTextureImage*>(holder)->file;
        // The read itself gives no verdict, so success is taken from the stream's failure state.
        return !in.failed();
    }
    PELORIN_PP_FIELD_TAIL(_sTextureImage, file, 1)
};
PELORIN_VALUE_FIELD(_sTextureImage, maxMipmapLevel, "u8", 0);
PELORIN_VALUE_FIELD(_sTextureImage, fileName, "pelorin::String", 0);
PELORIN_DEFINE_CLASS(_sTextureImage, Lib_sSerial, pelorin::CONCRETE);

void _sTextureImage::postCreate() {
    initialized = false;
    cubeMap = false;
    textureName = 0;
    textureTarget = 0;
}

void _sTextureImage::preDestroy() { terminate(); }

bool _sTextureImage::initialize() {
    // This test precedes the one for bytes so that an image whose bytes were dropped by
    // deleteTextureFile after the upload still reports success.
    if (initialized) return true;
    if (file.getBuffer() == nullptr || file.getFileSize() == 0) {
        _sDebug::putConsole("[_sTextureImage] err: can not find texture image.");
        return false;
    }
    createFromMemory(file.getBuffer(), file.getFileSize());
    initialized = true;
    return true;
}

bool _sTextureImage::createFromMemory(const void* data, uint32_t size) {
    // Both start at 0, so data from which no texture is made leaves name 0, which terminate skips.
    unsigned int target = 0, name = 0;
    sGetGLU()->createTextureFromMem(data, size, 0, 0, target, name);
    textureTarget = target;
    textureName = name;
    // _sTexture::initialize relies on this to force clamping on cube maps.
    cubeMap = target == GL_TEXTURE_CUBE_MAP;
    return true;
}

// Textures that copied the name are not told, so they must not be drawn with it after this call.
void _sTextureImage::terminate() {
    if (textureName != 0) {
        GLuint name = textureName;
        glDeleteTextures(1, &name);
        textureName = 0;
    }
    file.destroy();
}

const char* _sTextureImage::getFileName() const {
    const char* text = fileName.getPtr(0);
    return text == nullptr || text[0] == '\0' ? nullptr : text;
}

}  // namespace _sSerial
