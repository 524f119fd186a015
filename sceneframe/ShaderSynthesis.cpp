/*
 * Composes the final picture by choosing one of 32 program pairs according to the inputs a frame
 * has, then sending that pair the matching textures and constants. The constructor compiles the
 * pairs up front and stores their handles by key, so set() asks keyFor() for a key, binds that
 * pair and fills in the inputs the key stands for. The key also depends on state kept between
 * calls, namely the colour conversion matrix and the noise texture with its amount, so the same
 * arguments can select different pairs.
 */
#include "sceneframe/ShaderSynthesis.h"

#include <cstdint>

#include "runtime/object/ClassObject.h"
#include "sceneframe/Scene.h"
#include "src/scene/Camera.h"
#include "src/scene/Debug.h"
#include "src/scene/Random.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/serial/Texture.h"

namespace KScene {

namespace {

using _sSerial::_sVector4d;

// "Pass both blurred and depth for depth of field", in EUC-JP.
constexpr const char kDofNeedsBoth[] =
    "ShaderSynthesis::set() : DOF\xA4\xB7\xA4\xBF\xA4\xB1\xA4\xEC\xA4\xD0"
    "blured\xA4\xC8"
    "depth\xA4\xF2\xA4\xC1\xA4\xE3\xA4\xF3\xA4\xC8\xC5\xCF\xA4\xBB";

// Gives the bit itself, not 0 or 1: key 0x12 defines GLARE as 2, NOISE as 16 and the other three
// key switches as 0.
int masked(int key, int mask) { return key & mask; }

// Where a texture used beside the base image samples its texel centres.
_sVector4d halfTexelOffset(const _sSerial::_sTexture* t, const _sSerial::_sTexture* base) {
    // The three sizes tested are the ones divided by below; a missing or empty texture gets no
    // shift.
    if (t == nullptr || base == nullptr || t->width == 0 || t->height == 0 || base->width == 0) return {};
    // The width ratio serves both axes. A 320-wide texture beside a 640-wide base gives 320 / 640
    // * 0.5 - 0.5 = -0.25 texels, which is -0.25 / 320 = -0.00078 in x; equal widths give 0.
    const float o = static_cast<float>(t->width) / static_cast<float>(base->width) * 0.5f - 0.5f;
    return {o / static_cast<float>(t->width), o / static_cast<float>(t->height), 0.0f, 0.0f};
}

// A zero divisor (a depth-of-field value or a camera plane) sends 0.
float ratio(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

}  // namespace

ShaderSynthesis::ShaderSynthesis(bool zbufferExtraction, const char* vs, int vsLength, const char* ps, int psLength)
    : ShaderSet(vs, vsLength, ps, psLength), dofParam_(new DofParam()), zbufferExtraction_(zbufferExtraction) {
    // One buffer serves all variants in turn, so each key's text has to be compiled before the
    // next is written.
    char block[kBlockSize];
    for (int key = 0; key < kVariantNumber; ++key) {
        {
            // The inner braces end the writer's life before the buffer goes to add().
            DefineBlock b(block, kBlockSize);
            if (Shader::ps_3_0_ready_) b.line("#define PS_3_0_READY (%d)\n", 1);
            b.line("#define OPENGL (%d)\n", 1);
            b.line("#define DOF (%d)\n", masked(key, KEY_DOF));
            b.line("#define GLARE (%d)\n", masked(key, KEY_GLARE));
            b.line("#define AFTERIMAGE (%d)\n", masked(key, KEY_AFTERIMAGE));
            b.line("#define COLOR_CONVERSION (%d)\n", masked(key, KEY_COLOR_CONVERSION));
            b.line("#define NOISE (%d)\n", masked(key, KEY_NOISE));
            b.line("#define ZBUFFER_EXTRACTION (%d)\n", zbufferExtraction ? 1 : 0);
        }
        const Shader* v = vs_->add(block, kBlockSize, key);
        const Shader* p = ps_->add(block, kBlockSize, key);
        // Handles belong to the programs they were looked up in, so each key keeps its own set and
        // one key's handles must not be used with another's programs.
        Params& params = variants_[key];
        params.offsetBase = v->getParameter("g_offset_base");
        params.offsetBlured = v->getParameter("g_offset_blured");
        params.offsetDepth = v->getParameter("g_offset_depth");
        params.offsetGlare = v->getParameter("g_offset_glare");
        params.offsetPrevious = v->getParameter("g_offset_previous");
        params.afterimageFactor = p->getParameter("g_afterimage_factor");
        params.colorConversion = p->getParameter("g_color_conversion");
        params.noise = p->getParameter("g_noise");
        params.dof = p->getParameter("g_dof");
        params.sampBase = p->getSamplerIndex("g_samp_base");
        params.sampBlured = p->getSamplerIndex("g_samp_blured");
        params.sampDepth = p->getSamplerIndex("g_samp_depth");
        params.sampGlare = p->getSamplerIndex("g_samp_glare");
        params.sampPrevious = p->getSamplerIndex("g_samp_previous");
        params.sampDofTable = p->getSamplerIndex("g_samp_dof_table");
        params.sampNoise = p->getSamplerIndex("g_samp_noise");
    }
}

ShaderSynthesis::~ShaderSynthesis() {
    delete dofParam_;
    if (noiseTexture_ != nullptr) {
        // The texture's storage goes first, while the object is still held; after unlink() the
        // pointer must not be used.
        _sScene::destroyTexture(noiseTexture_);
        noiseTexture_->unlink();
        noiseTexture_ = nullptr;
    }
}

void ShaderSynthesis::createNoiseTexture(int size) {
    // A size that does not fit the 16-bit dimensions is refused before anything is released, so an
    // earlier texture stays in use.
    if (size <= 0 || size > 0xFFFF) return;
    if (noiseTexture_ != nullptr) {
        _sScene::destroyTexture(noiseTexture_);
        noiseTexture_->unlink();
    }
    noiseTexture_ = pelorin::createObject<_sSerial::_sTexture>();
    // The old texture is already gone here, so a failed creation leaves null and keyFor() keeps
    // noise off.
    if (noiseTexture_ == nullptr) return;
    _sScene::createTexture(noiseTexture_, static_cast<uint16_t>(size), static_cast<uint16_t>(size), 1);
    noiseTexture_->wrapU = 0;
    noiseTexture_->wrapV = 0;
    noiseTexture_->minFilter = 0;
    noiseTexture_->magFilter = 0;
    // It has level 0 only: a mipmapped filter would leave it incomplete.
    noiseTexture_->mipFilter = 3;
    fillNoiseTexture(noiseTexture_);
    // The size of one texel in texture coordinates, sent with the offsets: 256 gives 0.00390625.
    noise_[2] = 1.0f / static_cast<float>(size);
}

void ShaderSynthesis::fillNoiseTexture(_sSerial::_sTexture* texture) {
    if (texture == nullptr) return;
    auto* texels = static_cast<uint32_t*>(texture->lockImage(nullptr, 0));
    if (texels == nullptr) return;
    // The cast makes the product unsigned: 65535 x 65535 = 4294836225 fits 32 bits but would
    // overflow an int.
    const uint32_t count = static_cast<uint32_t>(texture->width) * texture->height;
    // The remainder keeps the low 24 bits, leaving the top byte of each texel 0.
    for (uint32_t i = 0; i < count; ++i) texels[i] = _sRandom::getRandMT_U32() % 0x1000000u;
    texture->unlockImage(0);
}

// Combines what the caller passes with what the object holds: depth of field and a previous frame
// with a conversion matrix set give 0x1 + 0x4 + 0x8 = 0xD. Noise needs both its texture and an
// amount above 0.
int ShaderSynthesis::keyFor(bool blurredAndDepth, bool glare, bool previous) const {
    int key = 0;
    if (blurredAndDepth) key |= KEY_DOF;
    if (glare) key |= KEY_GLARE;
    if (previous) key |= KEY_AFTERIMAGE;
    if (colorConversion_ != nullptr) key |= KEY_COLOR_CONVERSION;
    if (noiseTexture_ != nullptr && noise_[3] > 0.0f) key |= KEY_NOISE;
    return key;
}

_sVector4d ShaderSynthesis::dofVector(const DofParam& dof, float n, float f) const {
    const float* d = dof.value;
    if (!zbufferExtraction_) return {ratio(d[1], d[0]), d[2], 0.0f, 0.0f};
    // These are d[1] * (1/f - 1/n) and d[1] * (1/n - 1/d[3]) over common divisors. With n = 1, f =
    // 100, d[1] = 2 and d[3] = 5 they come to -198 / 100 = -1.98 and 8 / 5 = 1.6.
    return {ratio((n - f) * d[1], f * n), ratio(d[1] * (d[3] - n), n * d[3]), 0.0f, 0.0f};
}

const ShaderSynthesis::Params* ShaderSynthesis::params(int key) const {
    // Uses find() because indexing would insert an empty entry for an unknown key.
    auto found = variants_.find(key);
    return found != variants_.end() ? &found->second : nullptr;
}

void ShaderSynthesis::set(const DofParam* dof, _sSerial::_sTexture* base, _sSerial::_sTexture* blurred,
                          _sSerial::_sTexture* depth, _sSerial::_sTexture* glare, _sSerial::_sTexture* previous,
                          float afterimageFactor0, float afterimageFactor1) {
    const bool depthOfField = blurred != nullptr && depth != nullptr;
    // Given only one of the two, the call reports it and goes on without depth of field.
    if ((blurred != nullptr) != (depth != nullptr)) _sDebug::putConsole(kDofNeedsBoth);
    const int key = keyFor(depthOfField, glare != nullptr, previous != nullptr);
    const Shader* vs = vs_->get(key);
    const Shader* ps = ps_->get(key);
    // Leaves before binding either program, so a missing variant changes no state here.
    if (vs == nullptr || ps == nullptr) return;
    vs->set();
    ps->set();
    // The constructor filled keys 0 to 31 and keyFor() cannot exceed 31, so this finds an existing
    // entry.
    const Params& p = variants_[key];

    const _sVector4d zero{};
    Shader::loadTexture(p.sampBase, base);
    // The base is the reference the other offsets are measured against, so its own is zero.
    vs->setParameter(p.offsetBase, &zero, 1);
    if (depthOfField) {
        Shader::loadTexture(p.sampBlured, blurred);
        Shader::loadTexture(p.sampDepth, depth);
        const _sVector4d blurredOffset = halfTexelOffset(blurred, base);
        const _sVector4d depthOffset = halfTexelOffset(depth, base);
        vs->setParameter(p.offsetBlured, &blurredOffset, 1);
        // With no current pass or no camera both planes stay 0, and ratio() then turns the whole
        // depth-of-field vector to 0.
        float nearZ = 0.0f, farZ = 0.0f;
        if (zbufferExtraction_) {
            const _sSceneManager* pass = _sSceneManager::getCurrent();
            if (const _sCamera* camera = pass != nullptr ? pass->getAttachedCamera() : nullptr) {
                nearZ = camera->fNear;
                farZ = camera->fFar;
            }
        }
        const _sVector4d dofValue = dofVector(dof != nullptr ? *dof : *dofParam_, nearZ, farZ);
        ps->setParameter(p.dof, &dofValue, 1);
        vs->setParameter(p.offsetDepth, &depthOffset, 1);
    }
    if (glare != nullptr) {
        Shader::loadTexture(p.sampGlare, glare);
        const _sVector4d offset = halfTexelOffset(glare, base);
        vs->setParameter(p.offsetGlare, &offset, 1);
    }
    if (previous != nullptr) {
        Shader::loadTexture(p.sampPrevious, previous);
        const _sVector4d offset = halfTexelOffset(previous, base);
        vs->setParameter(p.offsetPrevious, &offset, 1);
        const _sVector4d factor{afterimageFactor0, afterimageFactor1, 0.0f, 0.0f};
        ps->setParameter(p.afterimageFactor, &factor, 1);
    }
    // This tests the same pointer as keyFor(), so the constant is sent exactly when the variant
    // was chosen for it.
    if (colorConversion_ != nullptr) ps->setParameter(p.colorConversion, colorConversion_, 1);
    if ((key & KEY_NOISE) != 0) {
        // A new random offset in whole texels is drawn on each call, from 0 to width - 1, so the
        // grain does not stand still. The remainder needs a non-zero size, which is why
        // createNoiseTexture() refuses 0.
        noise_[0] = static_cast<float>(_sRandom::getRandMT_U32() % noiseTexture_->width);
        noise_[1] = static_cast<float>(_sRandom::getRandMT_U32() % noiseTexture_->height);
        const _sVector4d vector{noise_[0], noise_[1], noise_[2], noise_[3]};
        ps->setParameter(p.noise, &vector, 1);
        Shader::loadTexture(p.sampNoise, noiseTexture_);
    }
}

}  // namespace KScene
