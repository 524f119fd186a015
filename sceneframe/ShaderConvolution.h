// KScene::ShaderConvolution: the image passes on "no_transform_v.fx" and
// "convolution_p.fx": separable Gaussian blurs of 1 to 8 taps, a bright
// pass, a plain copy, a constant fill and the four diagonal taps of a cone.
// Each set operation binds its variant pair, its source texture and its
// constants; the caller then draws a full-viewport quad into its target.
//
// Main thread only.
#pragma once

#include "sceneframe/Shader.h"
#include "src/serial/Math.h"

namespace KScene {

class ShaderConvolution : public ShaderSet {
public:
    static constexpr int kMaxTap = 8;
    static constexpr int kBlockSize = 256;
    static constexpr int kBrightnessKey = 0x11;
    static constexpr int kFillKey = -1;

    enum BlurDirection { HORIZONTAL = 0, VERTICAL = 1 };

    ShaderConvolution(const char* vs, int vsLength, const char* ps, int psLength);

    // Texel offsets and weights of the n-tap blur (n from 1 to 8): Gaussian
    // weights merged pairwise into bilinear taps, weights summing to 1,
    // offsets moved by half a texel.
    static void createBlurConst(float* offsets, float* weights, int n);

    // n taps along one axis of the source; the weights times colour (1, 1,
    // 1, 1 when null).
    void setBlur(_sSerial::_sTexture* source, int n, BlurDirection direction,
                 const _sSerial::_sVector4d* colour) const;
    // The n-tap weights again, times colour; the n-tap variant is bound.
    void setBlurAmplification(int n, const _sSerial::_sVector4d& colour) const;
    void setCopy(_sSerial::_sTexture* source, const _sSerial::_sVector4d* colour) const;
    // 0xAARRGGBB.
    void setFill(unsigned colour) const;
    // The colour times its alpha (the glare the models wrote) where it lies
    // above the threshold (below 1), stretched to the full range.
    void setBrightness(_sSerial::_sTexture* source, float threshold) const;
    // Four diagonal taps distance + 0.5 texels away, a quarter of colour
    // each (a quarter when null).
    void setCone(_sSerial::_sTexture* source, int distance, const _sSerial::_sVector4d* colour) const;

    const float* blurOffsets(int n) const { return offset_[n - 1]; }
    const float* blurWeights(int n) const { return weight_[n - 1]; }
    Shader* blurVertexShader(int n) const { return blurVs_[n - 1]; }
    Shader* blurPixelShader(int n) const { return blurPs_[n - 1]; }
    Shader* brightnessPixelShader() const { return brightnessPs_; }
    Shader* fillVertexShader() const { return fillVs_; }
    Shader* fillPixelShader() const { return fillPs_; }
    ShaderParam offsetHandle(int n) const { return offsetHandle_[n - 1]; }
    ShaderParam weightHandle(int n) const { return weightHandle_[n - 1]; }
    int samplerUnit(int n) const { return sampler_[n - 1]; }
    ShaderParam brightnessHandle() const { return brightnessHandle_; }
    ShaderParam brightnessWeightHandle() const { return brightnessWeightHandle_; }
    int brightnessSamplerUnit() const { return brightnessSampler_; }
    ShaderParam fillColourHandle() const { return fillColourHandle_; }

private:
    // The n-tap shaders bound, the source on their sampler and n offset
    // vectors sent; false for n outside 1 to 8.
    bool bindTaps(_sSerial::_sTexture* source, int n, const _sSerial::_sVector4d* offsets) const;
    void sendWeights(int n, const _sSerial::_sVector4d& colour) const;

    float offset_[kMaxTap][kMaxTap] = {};
    float weight_[kMaxTap][kMaxTap] = {};
    Shader* blurVs_[kMaxTap] = {};
    Shader* blurPs_[kMaxTap] = {};
    ShaderParam offsetHandle_[kMaxTap] = {};
    ShaderParam weightHandle_[kMaxTap] = {};
    int sampler_[kMaxTap] = {};
    Shader* brightnessPs_ = nullptr;
    ShaderParam brightnessHandle_ = nullptr;
    ShaderParam brightnessWeightHandle_ = nullptr;
    int brightnessSampler_ = -1;
    Shader* fillVs_ = nullptr;
    Shader* fillPs_ = nullptr;
    ShaderParam fillColourHandle_ = nullptr;
};

}  // namespace KScene
