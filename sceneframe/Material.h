// KScene::Material: the renderer's reading of one engine render state: its
// colours, its textures in the main shader's four stages, the fixed-function
// settings, the Fresnel constants and the two variant keys of the main
// shader. One material a render state, shared by reference count through
// KScene::MaterialManager.
#pragma once

#include <cstdint>

#include "sceneframe/SceneResource.h"
#include "src/serial/Math.h"

namespace _sSerial {
class _sState;
class _sTexture;
}  // namespace _sSerial

namespace KScene {

class MainShaderConst;
class TexList;

class Material : public SceneResource<const _sSerial::_sState*> {
public:
    static constexpr int kStageNumber = 4;

    // Bits of the render configuration's option word read here.
    enum : uint32_t {
        OPTION_NO_FRESNEL = 0x1,
        OPTION_NO_DIRECT_SPECULAR = 0x2,
        OPTION_NO_DIFFUSE_ENVMAP = 0x4,
        OPTION_NO_SPECULAR_ENVMAP = 0x8,
    };

    Material(const _sSerial::_sState& state, unsigned int options,
             SceneResourceManager<const _sSerial::_sState*>* manager);

    // Main thread, while drawing: the fixed-function settings, the stage
    // samplers and the material's constants.
    void set(MainShaderConst& constants, bool blend, bool invertCull, const TexList* texList) const;

    static void convertCookTorrance2Phong(_sSerial::_sVector4d& specular, float m);
    static float calcFresnelMin(float n);

    const _sSerial::_sVector4d& getDirectSpecular() const { return directSpecular_; }
    const _sSerial::_sVector4d& getIndirectSpecular() const { return indirectSpecular_; }
    const _sSerial::_sVector4d& getDiffuse() const { return diffuse_; }
    float getFresnelMin() const { return fresnelMin_; }
    float getFresnelRange() const { return fresnelRange_; }
    uint32_t getVertexKey() const { return vertexKey_; }
    uint32_t getPixelKey() const { return pixelKey_; }
    float getGlareValue() const { return glareValue_; }
    uint8_t getCullMode() const { return cullMode_; }
    uint8_t getAlphaRef() const { return alphaRef_; }
    uint8_t getBlendSrc() const { return blendSrc_; }
    uint8_t getBlendDst() const { return blendDst_; }
    uint8_t getBlendMode() const { return blendMode_; }
    int8_t getDepthBias() const { return depthBias_; }
    const _sSerial::_sTexture* getTexture(int stage) const {
        return stage >= 0 && stage < kStageNumber ? texture_[stage] : nullptr;
    }
    // Game thread: swaps the texture a stage samples (animated crowds).
    void setTexture(int stage, const _sSerial::_sTexture* t) {
        if (stage >= 0 && stage < kStageNumber) texture_[stage] = t;
    }

private:
    _sSerial::_sVector4d directSpecular_;
    _sSerial::_sVector4d indirectSpecular_;
    _sSerial::_sVector4d diffuse_;
    float fresnelMin_ = 1.0f;
    float fresnelRange_ = 0.0f;
    uint32_t vertexKey_ = 0;
    uint32_t pixelKey_ = 0;
    float glareValue_ = 0.0f;
    uint8_t cullMode_ = 0;
    uint8_t alphaRef_ = 0;
    uint8_t blendSrc_ = 0;
    uint8_t blendDst_ = 0;
    uint8_t blendMode_ = 0;
    int8_t depthBias_ = 0;
    const _sSerial::_sTexture* texture_[kStageNumber] = {};
};

class MaterialManager : public SceneResourceManager<const _sSerial::_sState*> {
public:
    // The state's material: one held already gets one more reference.
    Material* add(const _sSerial::_sState& state, unsigned int options);
    // Null when the state has none.
    Material* get(const _sSerial::_sState* state) const;
};

}  // namespace KScene
