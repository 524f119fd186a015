/*
 * Compiles its shader variants up front, so that starting an image pass only binds programs and
 * sends constants. The constructor writes a small define block per variant, compiles it and stores
 * the handles beside precomputed offsets and weights, with the data for n taps at index n - 1. The
 * set methods then bind a vertex and pixel pair through the caches in Shader and send numbers
 * scaled by texture size or colour. Copy, cone and bright pass borrow the 1-tap or 4-tap vertex
 * program instead of having their own.
 */
#include "sceneframe/ShaderConvolution.h"

#include <cmath>

#include "src/serial/Texture.h"

namespace KScene {

namespace {

using _sSerial::_sVector4d;

constexpr _sVector4d kOne{1.0f, 1.0f, 1.0f, 1.0f};
constexpr _sVector4d kZero{};

_sVector4d scaled(const _sVector4d& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }

// A null texture counts as one texel, so the divisions by its size stay defined.
float textureWidth(const _sSerial::_sTexture* t) { return t != nullptr ? static_cast<float>(t->width) : 1.0f; }
float textureHeight(const _sSerial::_sTexture* t) { return t != nullptr ? static_cast<float>(t->height) : 1.0f; }

}  // namespace

ShaderConvolution::ShaderConvolution(const char* vs, int vsLength, const char* ps, int psLength)
    : ShaderSet(vs, vsLength, ps, psLength) {
    char block[kBlockSize];
    for (int n = 1; n <= kMaxTap; ++n) {
        {
            // The inner scope ends b before the block is used. Its destructor turns the closing
            // zero into a blank; otherwise add would compile the define alone, without the source.
            DefineBlock b(block, kBlockSize);
            b.line("#define N (%d)\n", n);
        }
        // The blurs take keys 0 to 7, the bright pass 17 and the fill -1, so no two variants of a
        // source share a key.
        blurVs_[n - 1] = vs_->add(block, kBlockSize, n - 1);
        blurPs_[n - 1] = ps_->add(block, kBlockSize, n - 1);
        offsetHandle_[n - 1] = blurVs_[n - 1]->getParameter("g_off");
        weightHandle_[n - 1] = blurPs_[n - 1]->getParameter("g_weight");
        sampler_[n - 1] = blurPs_[n - 1]->getSamplerIndex("g_samp");
    }
    for (int n = 1; n <= kMaxTap; ++n) createBlurConst(offset_[n - 1], weight_[n - 1], n);
    {
        DefineBlock b(block, kBlockSize);
        // The format takes no value; the 0 only fills the parameter.
        b.line("#define BRIGHTNESS\n", 0);
        b.line("#define N (%d)\n", 1);
    }
    brightnessPs_ = ps_->add(block, kBlockSize, kBrightnessKey);
    brightnessWeightHandle_ = brightnessPs_->getParameter("g_weight");
    brightnessHandle_ = brightnessPs_->getParameter("g_brightness");
    brightnessSampler_ = brightnessPs_->getSamplerIndex("g_samp");
    {
        DefineBlock b(block, kBlockSize);
        b.line("#define N (%d)\n", 0);
    }
    fillVs_ = vs_->add(block, kBlockSize, kFillKey);
    fillPs_ = ps_->add(block, kBlockSize, kFillKey);
    fillColourHandle_ = fillPs_->getParameter("g_fill_color");
}

void ShaderConvolution::createBlurConst(float* offsets, float* weights, int n) {
    if (offsets == nullptr || weights == nullptr || n < 1 || n > kMaxTap) return;
    // The curve widens with the number of taps: sigma is 0.25 for one tap, 0.75 for two and 3.75
    // for eight.
    const double sigma = (n - 0.5) * 0.5;
    auto w = [sigma](double x) { return std::exp(-0.5 * x * x / (sigma * sigma)); };
    double g[kMaxTap];
    if (n % 2 == 1) {
        for (int i = 0; i < n; ++i) g[i] = w(i);
        offsets[0] = 0.0f;
        weights[0] = static_cast<float>(2.0 * g[0]);
        for (int i = 1; i < n; i += 2) {
            // One bilinear fetch covers two neighbouring texels when it is placed at their
            // weighted centre, so the filter mixes them in the ratio g[i] to g[i + 1]. For n = 3,
            // g[1] is 0.726 and g[2] is 0.278, which puts the tap at 1.277.
            const double o = i + g[i + 1] / (g[i] + g[i + 1]);
            offsets[i] = static_cast<float>(o);
            offsets[i + 1] = static_cast<float>(-o);
            weights[i] = weights[i + 1] = static_cast<float>(g[i] + g[i + 1]);
        }
    } else {
        // An even count has no centre texel, so the samples lie at 0.5, 1.5 and so on. For n = 2
        // they are 0.801 and 0.135, giving offsets 0.645 and -0.645, then 1.145 and -0.145 after
        // the half-texel shift, with both weights 0.5.
        for (int i = 0; i < n; ++i) g[i] = w(i + 0.5);
        for (int i = 0; i < n; i += 2) {
            const double o = i + g[i + 1] / (g[i] + g[i + 1]) + 0.5;
            offsets[i] = static_cast<float>(o);
            offsets[i + 1] = static_cast<float>(-o);
            weights[i] = weights[i + 1] = static_cast<float>(g[i] + g[i + 1]);
        }
    }
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += weights[i];
    for (int i = 0; i < n; ++i) {
        weights[i] /= sum;
        offsets[i] += 0.5f;
    }
}

bool ShaderConvolution::bindTaps(_sSerial::_sTexture* source, int n, const _sVector4d* offsets) const {
    if (n < 1 || n > kMaxTap) return false;
    blurVs_[n - 1]->set();
    blurPs_[n - 1]->set();
    Shader::loadTexture(sampler_[n - 1], source);
    blurVs_[n - 1]->setParameter(offsetHandle_[n - 1], offsets, n);
    return true;
}

void ShaderConvolution::sendWeights(int n, const _sVector4d& colour) const {
    _sVector4d weights[kMaxTap];
    // The colour is folded into the weights, so a tint or gain needs no constant of its own.
    for (int k = 0; k < n; ++k) weights[k] = scaled(colour, weight_[n - 1][k]);
    blurPs_[n - 1]->setParameter(weightHandle_[n - 1], weights, n);
}

void ShaderConvolution::setBlur(_sSerial::_sTexture* source, int n, BlurDirection direction,
                                const _sVector4d* colour) const {
    if (n < 1 || n > kMaxTap) return;
    _sVector4d offsets[kMaxTap];
    for (int k = 0; k < n; ++k) {
        // Dividing by the size turns texels into texture coordinates: an offset of 1.145 on a
        // source 256 wide becomes 0.00447.
        if (direction == HORIZONTAL)
            offsets[k] = {offset_[n - 1][k] / textureWidth(source), 0.0f, 0.0f, 0.0f};
        else
            offsets[k] = {0.0f, offset_[n - 1][k] / textureHeight(source), 0.0f, 0.0f};
    }
    bindTaps(source, n, offsets);
    sendWeights(n, colour != nullptr ? *colour : kOne);
}

// Meant to follow setBlur with the same n: binding, texture and offsets stay and only the weights
// are replaced. With another pixel program bound, the weights would land in that one.
void ShaderConvolution::setBlurAmplification(int n, const _sVector4d& colour) const {
    if (n < 1 || n > kMaxTap) return;
    sendWeights(n, colour);
}

void ShaderConvolution::setCopy(_sSerial::_sTexture* source, const _sVector4d* colour) const {
    // Sends a zero offset in place of the stored 1-tap offset, which is 0.5 texel.
    bindTaps(source, 1, &kZero);
    const _sVector4d weight = colour != nullptr ? *colour : kOne;
    blurPs_[0]->setParameter(weightHandle_[0], &weight, 1);
}

void ShaderConvolution::setFill(unsigned colour) const {
    fillVs_->set();
    fillPs_->set();
    // Reorders the packed bytes to red, green, blue, alpha: 0x80FF0000 becomes {1, 0, 0, 0.502}.
    const _sVector4d c{static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                       static_cast<float>((colour >> 8) & 0xFF) / 255.0f, static_cast<float>(colour & 0xFF) / 255.0f,
                       static_cast<float>((colour >> 24) & 0xFF) / 255.0f};
    fillPs_->setParameter(fillColourHandle_, &c, 1);
}

void ShaderConvolution::setBrightness(_sSerial::_sTexture* source, float threshold) const {
    blurVs_[0]->set();
    brightnessPs_->set();
    Shader::loadTexture(brightnessSampler_, source);
    blurVs_[0]->setParameter(offsetHandle_[0], &kZero, 1);
    brightnessPs_->setParameter(brightnessWeightHandle_, &kOne, 1);
    // The threshold must not be 1, where the scale divides by zero. A threshold of 0.75 gives a
    // scale of 4, which stretches the remaining 0.25 to 1.
    const _sVector4d brightness{threshold, 1.0f / (1.0f - threshold), 0.0f, 0.0f};
    brightnessPs_->setParameter(brightnessHandle_, &brightness, 1);
}

void ShaderConvolution::setCone(_sSerial::_sTexture* source, int distance, const _sVector4d* colour) const {
    // For distance 1, d is 1.5; on a source of 256 by 128 that makes u 0.00586 and v 0.01172.
    const float d = static_cast<float>(distance) + 0.5f;
    const float u = d / textureWidth(source), v = d / textureHeight(source);
    const _sVector4d offsets[4] = {{-u, -v, 0.0f, 0.0f}, {-u, v, 0.0f, 0.0f}, {u, -v, 0.0f, 0.0f}, {u, v, 0.0f, 0.0f}};
    bindTaps(source, 4, offsets);
    const _sVector4d weight = colour != nullptr ? scaled(*colour, 0.25f) : _sVector4d{0.25f, 0.25f, 0.25f, 0.25f};
    const _sVector4d weights[4] = {weight, weight, weight, weight};
    blurPs_[3]->setParameter(weightHandle_[3], weights, 4);
}

}  // namespace KScene
