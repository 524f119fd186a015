/*
 * Connects a texture's sampling settings to a GL texture that it does not own. The GL name arrives
 * in one of two ways: initialize copies it from the texture image, or the renderer sets it for a
 * render target described by initializeRenderTexture. The one GL object released here is the state
 * list. Pixels can be replaced through the lock buffer, which the caller supplies and unlockImage
 * uploads.
 */
#include "src/serial/Texture.h"

#include <GL/gl.h>

#include "runtime/object/Reflection.h"
#include "src/serial/SerialLibrary.h"
#include "src/scene/GL/Render.h"
#include "src/serial/TextureImage.h"

namespace _sSerial {

PELORIN_VALUE_FIELD(_sTexture, alphaRef, "u8", 0);
PELORIN_VALUE_FIELD(_sTexture, height, "u16", 0);
PELORIN_VALUE_FIELD(_sTexture, width, "u16", 0);
PELORIN_VALUE_FIELD(_sTexture, format, "u8", 0);
PELORIN_VALUE_FIELD(_sTexture, alphaMode, "u8", 0);
PELORIN_VALUE_FIELD(_sTexture, wrapU, "u8", 0);
PELORIN_VALUE_FIELD(_sTexture, wrapV, "u8", 0);
PELORIN_VALUE_FIELD(_sTexture, minFilter, "u8", 0, 1);
PELORIN_VALUE_FIELD(_sTexture, magFilter, "u8", 0, 1);
PELORIN_VALUE_FIELD(_sTexture, mipFilter, "u8", 0, 1);
PELORIN_VALUE_FIELD(_sTexture, useMipmap, "u8", 0);
PELORIN_VALUE_FIELD(_sTexture, maxMipmapLevel, "u8", 0);
PELORIN_VALUE_FIELD(_sTexture, anisoNumber, "u8", 0, 1);
PELORIN_VALUE_FIELD(_sTexture, preserveFormat, "u8", 0);
PELORIN_VALUE_FIELD(_sTexture, lodBias, "f32", 0, 0.0f);
PELORIN_VALUE_FIELD(_sTexture, fileName, "pelorin::String", 0);
PELORIN_VALUE_FIELD(_sTexture, normalMapCompressMode, "pelorin::String", 0);
PELORIN_VALUE_FIELD(_sTexture, uvScale, "_sVector2d", 0, 1.0f, 1.0f);
PELORIN_VALUE_FIELD(_sTexture, uvOffset, "_sVector2d", 0, 0.0f, 0.0f);
PELORIN_VALUE_FIELD(_sTexture, uvSetIndex, "u8", 0);
PELORIN_VALUE_FIELD(_sTexture, textureType, "u8", 0, 1);
PELORIN_VALUE_FIELD(_sTexture, textureID, "u8", 0);
PELORIN_OBJECT_FIELD(_sTexture, textureImage, pelorin::WEAK, 0);
PELORIN_ARRAY_FIELD(_sTexture, mipmapFileName, "pelorin::String", 0);
PELORIN_DEFINE_CLASS(_sTexture, Lib_sSerial, pelorin::CONCRETE);

void _sTexture::postCreate() {
    textureFlags = 0;
    textureName = 0;
    textureTarget = 0;
    lockBuffer = nullptr;
    stateListName = 0;
}

bool _sTexture::initialize() {
    // The image has to be initialised before this call: until then it reports name 0 and no cube
    // map, and those values would be copied below.
    if (textureImage == nullptr) return false;
    if (anisoNumber == 0) anisoNumber = 1;
    if (textureImage->isCubemap()) {
        // The flag is added to those already set, while initializeRenderTexture replaces them all.
        textureFlags |= kFLAG_CUBEMAP;
        wrapU = 2;
        wrapV = 2;
    }
    textureName = textureImage->getTextureName();
    textureTarget = textureImage->getTextureTarget();
    return true;
}

void _sTexture::initializeRenderTexture(uint16_t w, uint16_t h, uint8_t f, uint8_t flags) {
    width = w;
    height = h;
    format = f;
    textureFlags = flags;
    anisoNumber = 1;
    wrapU = 2;
    wrapV = 2;
    minFilter = 1;
    magFilter = 1;
    // Mode 3 goes with useMipmap 0: a render target is described with a single level.
    mipFilter = 3;
    useMipmap = 0;
    lodBias = 0.0f;
    textureID = 0;
    textureType = 0;
}

void _sTexture::terminate() {
    // Resetting the name to 0 makes a second call do nothing. textureName is kept, since the GL
    // texture belongs to the image or the renderer.
    if (stateListName != 0) {
        glDeleteLists(stateListName, 1);
        stateListName = 0;
    }
}

void* _sTexture::lockImage(_sRect*, uint32_t) const { return lockBuffer; }

void _sTexture::unlockImage(uint32_t level) const {
    if (level != 0 || lockBuffer == nullptr || textureName == 0) return;
    // Rows are read without padding. At an alignment of 8, a row 3 texels wide (12 bytes) would be
    // read as 16 and the image would shear. The setting and the binding below both stay in force
    // afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(textureTarget, textureName);
    // The buffer must hold width * height * 4 bytes, 8192 for 64 x 32, whatever format says:
    // format only selects how GL stores the texels.
    glTexImage2D(textureTarget, 0, static_cast<GLint>(_sRender::convertFormat(format)), width, height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, lockBuffer);
}

}  // namespace _sSerial
