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

class _sTexture : public _sResource {
    PELORIN_CLASS(_sSerial, _sTexture, _sResource, alphaRef, height, width, format, alphaMode, wrapU, wrapV,
                  minFilter, magFilter, mipFilter, useMipmap, maxMipmapLevel, anisoNumber, preserveFormat, lodBias,
                  fileName, normalMapCompressMode, uvScale, uvOffset, uvSetIndex, textureType, textureID,
                  textureImage, mipmapFileName)

public:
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
};

}  // namespace _sSerial
