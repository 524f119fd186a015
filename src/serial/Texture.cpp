#include "src/serial/Texture.h"

#include "runtime/object/Reflection.h"
#include "src/serial/SerialLibrary.h"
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

}  // namespace _sSerial
