// _sSerial::_sTexture: how one image is sampled (size, format, wrapping,
// filtering, mipmapping, coordinate transform, role) and the texture image
// that holds its pixels.
#pragma once

#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/String.h"
#include "runtime/object/Vector.h"
#include "src/serial/Math.h"
#include "src/serial/Resource.h"

namespace _sSerial {

class _sTextureImage;
struct _sRect;

class _sTexture : public _sResource {
    PELORIN_CLASS(_sSerial, _sTexture, _sResource, alphaRef, height, width, format, alphaMode, wrapU, wrapV,
                  minFilter, magFilter, mipFilter, useMipmap, maxMipmapLevel, anisoNumber, preserveFormat, lodBias,
                  fileName, normalMapCompressMode, uvScale, uvOffset, uvSetIndex, textureType, textureID,
                  textureImage, mipmapFileName)

public:
    // Texture flags.
    static constexpr uint8_t kFLAG_CUBEMAP = 0x01;
    static constexpr uint8_t kFLAG_RENDER = 0x04;
    static constexpr uint8_t kFLAG_DEPTH = 0x08;
    static constexpr uint8_t kFLAG_COMPARE = 0x10;

    // Clears the run-time members.
    void postCreate() override;
    // Takes the GL texture of the texture image (which owns it); a cube map
    // sets flag 0x01 and clamps in both directions; anisoNumber 0 becomes 1.
    // False without a texture image.
    bool initialize();
    // Describes a render target whose GL texture the renderer made.
    void initializeRenderTexture(uint16_t width, uint16_t height, uint8_t format, uint8_t flags);
    // Deletes the state list; the GL texture stays (its image owns it).
    void terminate();
    // The lock buffer, whatever the rectangle and level.
    void* lockImage(_sRect* rect, uint32_t level) const;
    // Re-specifies level 0 from the lock buffer (width x height texels of
    // bytes R, G, B, A). Other levels, and a texture without a lock buffer
    // or GL texture, are left alone.
    void unlockImage(uint32_t level) const;
    void setLockBuffer(void* buffer) { lockBuffer = buffer; }
    void* getLockBuffer() const { return lockBuffer; }

    uint8_t getTextureFlags() const { return textureFlags; }
    void setTextureFlags(uint8_t flags) { textureFlags = flags; }
    uint32_t getTextureName() const { return textureName; }
    uint32_t getTextureTarget() const { return textureTarget; }
    // For textures the renderer makes itself.
    void setTextureName(uint32_t name, uint32_t target) {
        textureName = name;
        textureTarget = target;
    }
    uint32_t getStateListName() const { return stateListName; }
    void setStateListName(uint32_t name) { stateListName = name; }

    _sTextureImage* getTextureImage() const { return textureImage; }

    uint8_t alphaRef;
    uint16_t height;
    uint16_t width;
    // A texture format of the renderer's table.
    uint8_t format;
    uint8_t alphaMode;
    // 0 repeat, 1 mirrored repeat, 2 clamp, 3 clamp to border.
    uint8_t wrapU;
    uint8_t wrapV;
    // 0 nearest, 1 linear.
    uint8_t minFilter;
    uint8_t magFilter;
    // 0 nearest level, 1 linear between levels, 3 no mipmapping.
    uint8_t mipFilter;
    uint8_t useMipmap;
    uint8_t maxMipmapLevel;
    // 0 is taken as 1.
    uint8_t anisoNumber;
    uint8_t preserveFormat;
    float lodBias;
    pelorin::String fileName;
    pelorin::String normalMapCompressMode;
    _sVector2d uvScale;
    _sVector2d uvOffset;
    uint8_t uvSetIndex;
    // The shader stage the texture feeds.
    uint8_t textureType;
    uint8_t textureID;
    // Not held: the scene database owns its images.
    _sTextureImage* textureImage;
    pelorin::Vector<pelorin::String> mipmapFileName;

protected:
    // Not stored in files.
    uint8_t textureFlags = 0;
    uint32_t textureName = 0;
    uint32_t textureTarget = 0;
    void* lockBuffer = nullptr;
    uint32_t stateListName = 0;
};

}  // namespace _sSerial
