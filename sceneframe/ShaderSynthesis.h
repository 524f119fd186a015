// KScene::ShaderSynthesis: the final composition on "synthesis_v.fx" and
// "synthesis_p.fx", 32 variants by which inputs are mixed into the scene
// (0x1 depth of field, 0x2 glare, 0x4 afterimage, 0x8 colour conversion,
// 0x10 noise), and its noise texture.
//
// Main thread only.
#pragma once

#include <map>

#include "sceneframe/Shader.h"
#include "src/serial/Math.h"

namespace KScene {

struct DofParam;

class ShaderSynthesis : public ShaderSet {
public:
    static constexpr int kBlockSize = 256;
    static constexpr int kVariantNumber = 32;

    enum : int {
        KEY_DOF = 0x1,
        KEY_GLARE = 0x2,
        KEY_AFTERIMAGE = 0x4,
        KEY_COLOR_CONVERSION = 0x8,
        KEY_NOISE = 0x10,
    };

    // The handles and sampler units of one key's variant pair.
    struct Params {
        Params() = default;
        ShaderParam offsetBase = nullptr, offsetBlured = nullptr, offsetDepth = nullptr, offsetGlare = nullptr,
                    offsetPrevious = nullptr;
        ShaderParam afterimageFactor = nullptr, colorConversion = nullptr, noise = nullptr, dof = nullptr;
        int sampBase = -1, sampBlured = -1, sampDepth = -1, sampGlare = -1, sampPrevious = -1, sampDofTable = -1,
            sampNoise = -1;
    };

    // zbufferExtraction: the depth source is the frame's depth buffer, not
    // the models' depth pass.
    ShaderSynthesis(bool zbufferExtraction, const char* vs, int vsLength, const char* ps, int psLength);
    ~ShaderSynthesis() override;

    // A size x size texture of 24 random bits a texel, repeated and
    // sampled nearest; replaces one made before.
    void createNoiseTexture(int size);
    static void fillNoiseTexture(_sSerial::_sTexture* texture);

    // Binds the variant of what is given and sends its constants; the
    // caller draws the quad. Depth of field needs both blurred and depth;
    // dof is read only then (the own default when null).
    void set(const DofParam* dof, _sSerial::_sTexture* base, _sSerial::_sTexture* blurred,
             _sSerial::_sTexture* depth, _sSerial::_sTexture* glare, _sSerial::_sTexture* previous,
             float afterimageFactor0, float afterimageFactor1);

    // Null turns the conversion off; the matrix must outlive its use.
    void setColorConversion(const _sSerial::_sMatrix34* matrix) { colorConversion_ = matrix; }
    const _sSerial::_sMatrix34* colorConversion() const { return colorConversion_; }
    void setNoiseAmount(float amount) { noise_[3] = amount; }
    // Offset x, offset y, 1 / size, amount.
    const float* noiseVector() const { return noise_; }
    _sSerial::_sTexture* noiseTexture() const { return noiseTexture_; }
    bool zbufferExtraction() const { return zbufferExtraction_; }
    // The key the inputs select.
    int keyFor(bool blurredAndDepth, bool glare, bool previous) const;
    // The g_dof value for a parameter set and a camera's near and far
    // planes (read only with depth extraction); a component whose divisor
    // is zero is 0.
    _sSerial::_sVector4d dofVector(const DofParam& dof, float nearZ, float farZ) const;
    const Params* params(int key) const;

private:
    DofParam* dofParam_;
    bool zbufferExtraction_;
    const _sSerial::_sMatrix34* colorConversion_ = nullptr;
    _sSerial::_sTexture* noiseTexture_ = nullptr;
    float noise_[4] = {};
    std::map<int, Params> variants_;
};

}  // namespace KScene
