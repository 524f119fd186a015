/*
 * Turns an engine render state into a material: textures by stage, colours, and two bit keys that
 * describe the vertex and pixel program it needs. The constructor does this work once, and its
 * steps build on each other, since later key bits are chosen from earlier ones. At draw time set
 * passes the stored values to the render state and the shader constants. MaterialManager shares
 * one material among the users of a state, found by the state's address.
 */
#include "sceneframe/Material.h"

#include <cstring>

#include "sceneframe/ShaderMain.h"
#include "sceneframe/TexList.h"
#include "src/scene/GL/Render.h"
#include "src/serial/State.h"
#include "src/serial/Texture.h"

namespace KScene {

namespace {

// Pixel key bits.
constexpr uint32_t P_LAMBERT = 0x1, P_PHONG = 0x2, P_DIFFUSE_ENV = 0x4, P_SPECULAR_ENV = 0x8;
constexpr uint32_t P_DIRECT_FRESNEL = 0x10, P_INDIRECT_FRESNEL = 0x20, P_CONSTANT_GLARE = 0x800;
constexpr uint32_t P_ILLUMINATION_MAP = 0x200000, P_DOUBLE_SIDE = 0x40000000;
// Vertex key bits.
constexpr uint32_t V_NORMAL_MAP = 0x4, V_HAVE_ENVMAP = 0x80000;

_sSerial::_sVector4d toFloat(_sSerial::_sColor8 c) {
    constexpr float k = 1.0f / 255.0f;
    return {c.getR() * k, c.getG() * k, c.getB() * k, c.getA() * k};
}

// Where a texture type goes: its stage, the key bits it switches on, and one more pixel bit for a
// texture that uses UV set 1.
struct Kind {
    int stage;
    uint32_t pixel;
    uint32_t vertex;
    uint32_t pixelUv1;
};

Kind kindOf(int type) {
    switch (type) {
        case 1: return {0, 0x100000, 0, 0x2000000};
        case 7: return {1, 0x200000, 0, 0x4000000};
        case 2:
        case 3: return {2, 0x400000, V_NORMAL_MAP, 0x8000000};
        case 5: return {3, 0x800000, 0, 0x10000000};
        // Other types share stage 2 with types 2 and 3 but set no key bits.
        default: return {2, 0, 0, 0};
    }
}

struct UserValues {
    float roughness = 0.5f;
    float refraction = 0.0f;
    int doubleSide = 0;
    int envCubeMap = 0;
    int difCubeMap = 0;
    float glare = 0.0f;
    int parallelLightOff = 0;
};

// Names must match exactly, including case. Unknown ones are skipped, missing ones keep the
// defaults above, and the last of a repeated name wins.
UserValues readParameters(const _sSerial::_sState& state) {
    UserValues u;
    for (int32_t i = 0; i < state.userParameter.count; ++i) {
        const _sSerial::_sParameter& p = state.userParameter.data[i];
        const char* name = p.name.getText();
        const _sSerial::_sVariant& v = p.value;
        if (std::strcmp(name, "roughness") == 0) u.roughness = v.getF32();
        else if (std::strcmp(name, "refraction") == 0) u.refraction = v.getF32();
        else if (std::strcmp(name, "DoubleSide2") == 0) u.doubleSide = v.getS32();
        else if (std::strcmp(name, "EnvCubeMap") == 0) u.envCubeMap = v.getS32();
        else if (std::strcmp(name, "DifCubeMap") == 0) u.difCubeMap = v.getS32();
        else if (std::strcmp(name, "Glare") == 0) u.glare = v.getF32();
        else if (std::strcmp(name, "ParallelLightOff") == 0) u.parallelLightOff = v.getS32();
    }
    return u;
}

}  // namespace

Material::Material(const _sSerial::_sState& state, unsigned int options,
                   SceneResourceManager<const _sSerial::_sState*>* manager)
    : SceneResource<const _sSerial::_sState*>(&state, manager) {
    uint32_t v = 0, p = 0;
    for (int32_t i = 0; i < state.texture.count; ++i) {
        const _sSerial::_sTexture* t = state.texture.data[i];
        if (t == nullptr) continue;
        Kind k = kindOf(t->textureType);
        texture_[k.stage] = t;
        p |= k.pixel;
        v |= k.vertex;
        if (t->uvSetIndex == 1) p |= k.pixelUv1;
    }
    const UserValues u = readParameters(state);
    if (u.doubleSide != 0) p |= P_DOUBLE_SIDE;

    int lighting = state.lightingModel == 3 ? 2 : state.lightingModel;
    diffuse_ = toFloat(lighting == 2 ? state.constant : state.diffuse);
    // Opacity replaces the colour's own alpha, scaled from 0..255 to 0..1.
    diffuse_.w = state.opacity / 255.0f;
    // This comes after the colour is chosen, so a material with its parallel light off keeps its
    // diffuse colour but gets neither the Lambert nor the Phong bit.
    if (u.parallelLightOff != 0) lighting = 2;

    glareValue_ = u.glare;
    if (glareValue_ != 0.0f) p |= P_CONSTANT_GLARE;

    const bool illumination = (p & P_ILLUMINATION_MAP) != 0;
    // Model 1 keeps the Lambert term and drops Phong; an unlit material (2) must stay unlit.
    if ((options & OPTION_NO_DIRECT_SPECULAR) != 0 && lighting != 2) lighting = 1;
    if (lighting != 2 && !illumination) p |= P_LAMBERT;

    // A refraction of 0 gives a minimum of 1 and a range of 0, so the Fresnel factor is constant.
    // With 1.5 they are 0.04 and 0.96.
    const float refraction = (options & OPTION_NO_FRESNEL) != 0 ? 0.0f : u.refraction;
    fresnelMin_ = calcFresnelMin(refraction);
    fresnelRange_ = 1.0f - fresnelMin_;

    if (u.envCubeMap != 0 && (options & OPTION_NO_SPECULAR_ENVMAP) == 0) {
        p |= P_SPECULAR_ENV;
        v |= V_HAVE_ENVMAP;
        indirectSpecular_ = toFloat(state.specular);
    }
    if (u.difCubeMap != 0 && !illumination && (options & OPTION_NO_DIFFUSE_ENVMAP) == 0) {
        p |= P_DIFFUSE_ENV;
        v |= V_HAVE_ENVMAP;
    }
    if (lighting == 0 || lighting == 4) {
        p |= P_PHONG;
        directSpecular_ = toFloat(state.specular);
        if (lighting == 4) convertCookTorrance2Phong(directSpecular_, u.roughness);
        else directSpecular_.w = state.shininess;
    }
    // Fresnel only modifies a specular term, so this has to follow the steps that set the Phong
    // and environment bits.
    if (refraction != 0.0f) {
        if ((p & P_PHONG) != 0) p |= P_DIRECT_FRESNEL;
        if ((p & P_SPECULAR_ENV) != 0) p |= P_INDIRECT_FRESNEL;
    }

    // The interpolators the two programs pass between them.
    const bool normalMap = (v & V_NORMAL_MAP) != 0, envMap = (v & V_HAVE_ENVMAP) != 0;
    const bool specularEnv = (p & P_SPECULAR_ENV) != 0, indirectFresnel = (p & P_INDIRECT_FRESNEL) != 0;
    struct Row {
        bool when;
        uint32_t vertex, pixel;
    };
    // The conditions are all worked out before the loop adds any bits, so the order of the rows
    // does not matter. A plain Lambert material without textures meets the first and sixth rows:
    // its vertex key becomes 0x8400 and its pixel key 0x42001.
    const Row rows[] = {
        {(p & 0xF) != 0 && (!normalMap || envMap), 0x400, 0x2000},
        {(specularEnv && normalMap) || (p & P_DIRECT_FRESNEL) != 0 || indirectFresnel, 0x200, 0x1000},
        {(p & P_PHONG) != 0, 0x800, 0x4000},
        {specularEnv && !normalMap, 0x1000, 0x8000},
        {normalMap && !envMap, 0x2000, 0x10000},
        {(p & P_LAMBERT) != 0 && !normalMap, 0x8000, 0x40000},
        {indirectFresnel && !normalMap, 0x10000, 0x80000},
        {normalMap && envMap, 0x4000, 0x20000},
    };
    for (const Row& r : rows) {
        if (!r.when) continue;
        v |= r.vertex;
        p |= r.pixel;
    }
    vertexKey_ = v;
    pixelKey_ = p;

    cullMode_ = state.cullMode;
    // A reference of 0 makes set turn punch-through off, which is how an opaque fill type ignores
    // alphaRef.
    alphaRef_ = state.fillType != 0 ? state.alphaRef : 0;
    blendSrc_ = state.blendSrc;
    blendDst_ = state.blendDst;
    blendMode_ = state.blendMode;
    depthBias_ = state.depthBias;
}

// Derives a Phong exponent from the roughness m and scales the colour by (e + 2) / 2 pi, so that a
// tighter highlight is also brighter. With m = 0.5 the exponent is 8 and the scale about 1.59. m
// must not be 0.
void Material::convertCookTorrance2Phong(_sSerial::_sVector4d& specular, float m) {
    const float e = 2.0f / (m * m);
    const float scale = (e + 2.0f) / 6.2831855f;
    specular.w = e;
    specular.x *= scale;
    specular.y *= scale;
    specular.z *= scale;
}

float Material::calcFresnelMin(float n) {
    const float r = (n - 1.0f) / (n + 1.0f);
    return r * r;
}

void Material::set(MainShaderConst& constants, bool blend, bool invertCull, const TexList* texList) const {
    _sRender::setDepthBias(depthBias_, 0.0f);
    uint32_t cull = cullMode_;
    // Swaps modes 0 and 1; higher values have no opposite here and stay as they are.
    if (invertCull && cull < 2) cull = 1 - cull;
    _sRender::setCullMode(cull);
    _sRender::setEnablePunchThrough(alphaRef_ != 0, alphaRef_);
    if (blend) _sRender::setBlendMode(blendMode_, blendSrc_, blendDst_);
    for (int s = 0; s < kStageNumber; ++s) {
        // The list's texture takes precedence over the material's own. A stage that has neither
        // keeps what the constants already held.
        const _sSerial::_sTexture* listed = texList != nullptr ? texList->getTexture(s) : nullptr;
        if (listed != nullptr) constants.samplerTexture[s] = listed;
        else if (texture_[s] != nullptr) constants.samplerTexture[s] = texture_[s];
    }
    constants.directSpecular = directSpecular_;
    constants.indirectSpecular = indirectSpecular_;
    constants.glareValue = glareValue_;
    // Multiplies into the colour already there, so the caller must set diffuseColor afresh before
    // each call or the tints pile up.
    constants.diffuseColor = {constants.diffuseColor.x * diffuse_.x, constants.diffuseColor.y * diffuse_.y,
                              constants.diffuseColor.z * diffuse_.z, constants.diffuseColor.w * diffuse_.w};
    constants.fresnel[0] = fresnelMin_;
    constants.fresnel[1] = fresnelRange_;
}

// The options count only when the material is first made; later calls for the same state get that
// material with one more reference. As the key is an address, the state must stay in place while
// its material is in use.
Material* MaterialManager::add(const _sSerial::_sState& state, unsigned int options) {
    if (Material* m = get(&state)) {
        m->addRef();
        return m;
    }
    auto* m = new Material(state, options, this);
    insert(&state, m);
    return m;
}

Material* MaterialManager::get(const _sSerial::_sState* state) const { return static_cast<Material*>(find(state)); }

}  // namespace KScene
