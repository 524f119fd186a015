// The store of the standard shader constants: camera, matrices, lights,
// material, UV animation, blend matrices and fog of the model being drawn.
// The model drawing, the render state and the texture binding write its
// fields; every shader bind uploads all of them into the shader's two
// programs through the 42 standard slots of their constant tables. Values
// persist: what a draw does not set keeps the last draw's value.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

class _sShader;
class _sShaderConstantTable;

class _sShaderConstant {
public:
    static constexpr uint32_t kLightMax = 4;
    static constexpr uint32_t kTextureUnitMax = 16;
    static constexpr uint32_t kUVSetMax = 16;
    static constexpr uint32_t kBlendMatrixMax = 96;
    // Vectors of blend matrix rows laid out for one upload.
    static constexpr uint32_t kBlendRowMax = 256;
    // UV constants per family ("vUVOffset0" to "vUVOffset7").
    static constexpr uint32_t kUVConstantNumber = 8;

    // The standard slots, in the order of aConstantName.
    enum SLOT : uint32_t {
        SLOT_CAMERA_POSITION,
        SLOT_CAMERA_DIRECTION,
        SLOT_WORLD,
        SLOT_WORLD_VIEW,
        SLOT_WORLD_VIEW_PROJ,
        SLOT_LIGHT_NUMBER,
        SLOT_LIGHT_DIRECTION,
        SLOT_HALF_VECTOR,
        SLOT_LIGHTING,
        SLOT_SHININESS,
        SLOT_OPACITY,
        SLOT_DIFFUSE_COLOR,
        SLOT_SPECULAR_COLOR,
        SLOT_AMBIENT_COLOR,
        SLOT_CONSTANT_COLOR,
        SLOT_UV_OFFSET0,
        SLOT_UV_SCALE0 = SLOT_UV_OFFSET0 + kUVConstantNumber,
        SLOT_UV_SET_INDEX0 = SLOT_UV_SCALE0 + kUVConstantNumber,
        SLOT_VERTEX_BLEND = SLOT_UV_SET_INDEX0 + kUVConstantNumber,
        SLOT_MAX_INFLUENCE,
        SLOT_FOG_PARAMETER,
        SLOT_NUMBER,
    };
    static const char* const aConstantName[SLOT_NUMBER];

    _sShaderConstant();

    // Opaque white as the current GL colour, then the six groups into the
    // shader's vertex and pixel programs. Nothing for a null shader.
    void load(const _sShader* shader);
    void execCamera(const _sShaderConstantTable* vertex, const _sShaderConstantTable* pixel);
    void execWorldViewProjection(const _sShaderConstantTable* vertex, const _sShaderConstantTable* pixel);
    // Light counts outside 0..4 are taken as the nearest bound.
    void execLight(const _sShaderConstantTable* vertex, const _sShaderConstantTable* pixel);
    void execUVAnim(const _sShaderConstantTable* vertex, const _sShaderConstantTable* pixel);
    // Matrix k gives vectors 3k to 3k + 2 (its rows). When the program's
    // array has room after the blendMatrixNumber matrices, the unit matrix
    // follows as one more: a vertex whose blend indices all name it is drawn
    // as written.
    void execBlendMatrix(const _sShaderConstantTable* vertex, const _sShaderConstantTable* pixel);
    void execFog(const _sShaderConstantTable* vertex, const _sShaderConstantTable* pixel);

    _sSerial::_sVector4d cameraPosition;
    _sSerial::_sVector4d cameraDirection;
    _sSerial::_sMatrix34 worldMatrix;
    _sSerial::_sMatrix34 viewMatrix;
    _sSerial::_sMatrix44 projectionMatrix;
    int32_t lightNumber;
    _sSerial::_sVector4d lightDirection[kLightMax];
    _sSerial::_sVector4d halfVector[kLightMax];
    int32_t lightingKind[kLightMax];
    _sSerial::_sVector4d lightDiffuse[kLightMax];
    _sSerial::_sVector4d lightSpecular[kLightMax];
    _sSerial::_sVector4d lightAmbient;
    float materialShininess;
    float materialOpacity;
    _sSerial::_sVector4d materialDiffuse;
    _sSerial::_sVector4d materialSpecular;
    _sSerial::_sVector4d materialAmbient;
    _sSerial::_sVector4d materialEmission;
    _sSerial::_sVector4d materialConstant;
    _sSerial::_sVector4d textureUVOffset[kTextureUnitMax];
    _sSerial::_sVector4d textureUVScale[kTextureUnitMax];
    _sSerial::_sVector4d modelUVOffset[kUVSetMax];
    _sSerial::_sVector4d modelUVScale[kUVSetMax];
    int32_t uvSetIndex[kTextureUnitMax];
    _sSerial::_sMatrix34 blendMatrix[kBlendMatrixMax];
    int32_t blendMatrixNumber;
    uint32_t maxBlendInfluence;
    float fogScale;
    float fogBias;
};
