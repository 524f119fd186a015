// _sRender's binding of scene data: a material state, its textures, a
// display list's buffers and attributes, the shaders, and the immediate
// primitives.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdint>

#include "src/scene/Debug.h"
#include "src/scene/GL/GlhHelper.h"
#include "src/scene/GL/PolyVertex.h"
#include "src/scene/GL/Render.h"
#include "src/scene/GL/ShaderConstant.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/Model.h"
#include "src/scene/Scene.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/PrimitiveList.h"
#include "src/serial/State.h"
#include "src/serial/Texture.h"
#include "src/serial/TextureImage.h"

// While this is null, loadDisplayList sets the attributes up itself from the geometry's
// descriptor; otherwise it calls this with the data pointer below and leaves the generic setup
// out.
_sRender::VertexElementCallback _sRender::pSetVertexElementCallbackProc = nullptr;
void* _sRender::pSetVertexElementCallbackData = nullptr;

namespace {

using Attr = _sVertexShader::tag_VerrtexAttr;

// Bounds the units loadTexture accepts and the ones executeTexture switches off.
constexpr uint32_t kTextureUnits = _sShaderConstant::kTextureUnitMax;
// Codes read from a texture are compared with these two counts before they index wrap_table or
// filter_table, so an unknown code never reads past a table.
constexpr uint32_t kWrapCodes = 4;
constexpr uint32_t kFilterCodes = 2;
// GL_TEXTURE_MAX_LOD for an image that gives no level count.
constexpr int32_t kDefaultMaxLod = 12;

// Generic attribute arrays the last setVertexAttr enabled, bit i for index i.
uint32_t bk_index_mask = 0;

// A vertex record's components in record order: the descriptor bits that
// must all be set, the program input, and the array layout.
struct Binding {
    // Every one of these bits has to be present: a descriptor with 0x200 but not 0x400 does not
    // select WEIGHT0 and adds no bytes for it.
    uint32_t bits;
    Attr::INPUT input;
    GLint components;
    GLenum type;
    // GL_TRUE turns the bytes 0 to 255 into 0.0 to 1.0 before the program sees them; the float
    // components are passed as they are.
    GLboolean normalised;
    uint32_t bytes;
};
// The order is the layout of a vertex record, because offsets are found by adding up the sizes of
// the rows before. Descriptor 0x29 gives POSITION at byte 0, COLOR at 12 and TEXCOORD0 at 16, 24
// bytes in all. Moving a row shifts every component behind it.
constexpr Binding kBindings[] = {
    {0x1, Attr::POSITION, 3, GL_FLOAT, GL_FALSE, 12},
    {0x2, Attr::NORMAL, 3, GL_FLOAT, GL_FALSE, 12},
    {0x4, Attr::TANGENT, 4, GL_FLOAT, GL_FALSE, 16},
    {0x8, Attr::COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4},
    {0x20, Attr::TEXCOORD0, 2, GL_FLOAT, GL_FALSE, 8},
    {0x40, Attr::TEXCOORD1, 2, GL_FLOAT, GL_FALSE, 8},
    {0x80, Attr::TEXCOORD2, 2, GL_FLOAT, GL_FALSE, 8},
    {0x100, Attr::TEXCOORD3, 2, GL_FLOAT, GL_FALSE, 8},
    {0x600, Attr::WEIGHT0, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4},
    {0x1800, Attr::WEIGHT1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4},
};

// Bytes of one record with the descriptor's components.
uint32_t recordBytes(uint32_t descriptor) {
    // Sums the rows by the same test as setVertexAttr, so the result is exactly how far that
    // method's offset advances. loadDisplayList compares it with the stride.
    uint32_t bytes = 0;
    for (const Binding& b : kBindings)
        if ((descriptor & b.bits) == b.bits) bytes += b.bytes;
    return bytes;
}

// Null as long as there is no shader manager, so callers test the result before they write to it.
_sShaderConstant* constantStore() {
    return _sScene::pShaderManager != nullptr ? _sScene::pShaderManager->getShaderConstant() : nullptr;
}

// The depth bias of a material in a sort group, as an integer; values past
// the integer range (a file's rate may be anything) stop at its ends.
int32_t depthBiasOf(const _sSerial::_sState& state, uint16_t sortGroup) {
    // With a bias of 2, a rate of 1.5 and sort group 3 this is 3 + 384 = 387.
    const float bias = static_cast<float>(state.depthBias) * state.depthBiasRate + static_cast<float>(sortGroup) * 128.0f;
    // Not-a-number fails both comparisons below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(bias)) return 0;
    // 2147483520 is the largest float below 2^31. Anything above it does not fit an int32_t, and
    // the cast would be undefined.
    if (bias >= 2147483520.0f) return INT32_MAX;
    if (bias <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(bias);
}

// Records a texture's binding and sampling into the list being compiled.
void recordTexture(const _sSerial::_sTexture& texture) {
    // Everything from here to the end is compiled into the texture's display list, so the values
    // are those of the moment of recording. A later change to the texture's sampling fields, or to
    // fTextureLODBiasBase, does not show when the list is replayed.
    const GLenum target = texture.getTextureTarget();
    glBindTexture(target, texture.getTextureName());
    // A code out of range and a mode the driver lacks both come out as 0. The wrap modes are then
    // left alone on both axes, even if the other one is valid.
    const uint32_t s = texture.wrapU < kWrapCodes ? _sRender::wrap_table[texture.wrapU] : 0;
    const uint32_t t = texture.wrapV < kWrapCodes ? _sRender::wrap_table[texture.wrapV] : 0;
    if (s != 0 && t != 0) {
        glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(s));
        glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(t));
    }
    if (qv::g_glh_helper.texture_filter_anisotropic) {
        // GL accepts no anisotropy below 1, so 0 is reported and raised to 1; the upper end is cut
        // to what the driver offers.
        int32_t aniso = texture.anisoNumber;
        if (aniso == 0) {
            _sDebug::putConsole("aniso_number: %d illeagal", aniso);
            aniso = 1;
        }
        if (aniso > qv::g_glh_helper.max_anisotropy) aniso = qv::g_glh_helper.max_anisotropy;
        glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
    }
    const uint8_t shadow = _sSerial::_sTexture::kFLAG_DEPTH | _sSerial::_sTexture::kFLAG_COMPARE;
    // Both flags are needed: a depth texture without the compare flag is sampled as plain values.
    if ((texture.getTextureFlags() & shadow) == shadow) {
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
        glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
    }
    if (texture.magFilter < kFilterCodes)
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(_sRender::filter_table[texture.magFilter]));
    // The LOD bias and the top level matter only with a mipmapping filter, hence the test of the
    // result.
    if (_sRender::setTextureMinMipFilter(target, texture.minFilter, texture.mipFilter)) {
        glTexParameterf(target, GL_TEXTURE_LOD_BIAS_EXT, _sScene::fTextureLODBiasBase + texture.lodBias);
        if (const _sSerial::_sTextureImage* image = texture.getTextureImage()) {
            const uint8_t level = image->getMaxMipmapLevel();
            // Levels count from 0, so an image with 5 levels stops at LOD 4.
            glTexParameteri(target, GL_TEXTURE_MAX_LOD, level != 0 ? level - 1 : kDefaultMaxLod);
        }
    }
    // Recorded as well, so a replay also switches the unit's target back on after setTexture has
    // turned it off.
    glEnable(target);
}

// One immediate vertex: the fixed-function inputs and, for a bound program
// that reads generic attributes, the same values there; the position last,
// since it emits the vertex.
template <class V>
void emitVertex(const V& v, const Attr* attr) {
    // Gives -1 without an attribute record, in which case only the fixed-function inputs are fed.
    // The tests below ask for more than 0, not 0 or more: writing generic attribute 0 acts like
    // glVertex and would emit a vertex early. A position at index 0 is served by glVertex3f
    // instead.
    auto index = [attr](Attr::INPUT input) { return attr != nullptr ? attr->element[input].index : -1; };
    // Chosen at compile time by whether the record has the member, so one template serves all four
    // layouts.
    if constexpr (requires { v.r; }) {
        glColor4ub(v.r, v.g, v.b, v.a);
        if (const int32_t i = index(Attr::COLOR); i > 0) glVertexAttrib4NubARB(static_cast<GLuint>(i), v.r, v.g, v.b, v.a);
    }
    if constexpr (requires { v.u; }) {
        glTexCoord2f(v.u, v.v);
        if (const int32_t i = index(Attr::TEXCOORD0); i > 0) glVertexAttrib2fARB(static_cast<GLuint>(i), v.u, v.v);
    }
    if (const int32_t i = index(Attr::POSITION); i > 0) glVertexAttrib3fARB(static_cast<GLuint>(i), v.x, v.y, v.z);
    glVertex3f(v.x, v.y, v.z);
}

template <class V>
void emit(_sScene::PRIMITIVE_TYPE type, uint32_t count, const void* vertices) {
    // Checked before glBegin, so a refused call leaves no open primitive behind. The attribute
    // record is fetched once for the whole run, which is why the shader has to be loaded before
    // this is called.
    const uint32_t primitive = _sRender::getNativePrimitiveType(type);
    if (primitive == _sRender::kInvalidPrimitive || vertices == nullptr) return;
    const Attr* attr = _sShaderManager::getVertexAttr();
    const V* v = static_cast<const V*>(vertices);
    glBegin(primitive);
    for (uint32_t i = 0; i < count; ++i) emitVertex(v[i], attr);
    glEnd();
}

}  // namespace

// ---- material state and textures ---------------------------------------------------

void _sRender::loadState(const _sSerial::_sState* state, const _sModel* model) {
    if (state == nullptr) return;
    setCullMode(state->cullMode);
    setEnableDepthTest(state->depthTest != 0);
    // A forced blend mode replaces the equation and factors only; whether blending is on is
    // decided separately below.
    if (model != nullptr && model->isEnableForcedBlendMode()) {
        setBlendMode(model->getBlendMode(), model->getBlendFactorSrc(), model->getBlendFactorDst());
    } else {
        setBlendMode(state->blendMode, state->blendSrc, state->blendDst);
    }
    // With forced alpha the fill type is not looked at. Otherwise 0 draws opaque, 1 uses the alpha
    // test with the state's reference and no blending, and any other value blends without the
    // test.
    if (model != nullptr && model->isEnableForcedAlpha()) {
        setEnableAlphaBlend(true);
    } else if (state->fillType == 0) {
        setEnablePunchThrough(false, 0);
        setEnableAlphaBlend(false);
    } else if (state->fillType == 1) {
        setEnablePunchThrough(true, state->alphaRef);
        setEnableAlphaBlend(false);
    } else {
        setEnablePunchThrough(false, state->alphaRef);
        setEnableAlphaBlend(true);
    }
    executeTexture(state);
    // Without a model the sort group counts as 0, so only the state's own bias applies.
    setDepthBias(depthBiasOf(*state, model != nullptr ? model->getSortGroup() : 0), state->depthBiasSlope);
}

void _sRender::executeTexture(const _sSerial::_sState* state) {
    // Stays 0 for a null state or an empty list, which switches 2D texturing off on every unit.
    // With 3 textures, units 0 to 2 are loaded and the rest are switched off, so nothing remains
    // from the previous material.
    uint32_t n = 0;
    if (state != nullptr && state->texture.count > 0) {
        n = static_cast<uint32_t>(state->texture.count);
        if (n > kTextureUnits) n = kTextureUnits;
    }
    for (uint32_t i = 0; i < n; ++i) loadTexture(i, state->texture.data[i]);
    for (uint32_t i = n; i < kTextureUnits; ++i) setTexture(i, GL_TEXTURE_2D, 0);
}

void _sRender::loadTexture(uint32_t unit, const _sSerial::_sTexture* texture) {
    if (unit >= kTextureUnits) return;
    if (texture == nullptr) {
        setTexture(unit, GL_TEXTURE_2D, 0);
        return;
    }
    // The display list names no unit and acts on the active one, so this has to come first. That
    // also lets a list recorded on unit 0 be replayed on unit 5.
    glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    if (texture->getStateListName() != 0) {
        // A name of 0 means not recorded yet.
        glCallList(texture->getStateListName());
    } else if (const GLuint list = glGenLists(1); list != 0) {
        // Compile and execute, so that the first use binds the texture too and not just later
        // replays.
        glNewList(list, GL_COMPILE_AND_EXECUTE);
        recordTexture(*texture);
        glEndList();
        // The list is run-time state of the texture, not part of its data.
        const_cast<_sSerial::_sTexture*>(texture)->setStateListName(list);
    }
    // Outside the display list because these are values in the program's own memory, which a GL
    // list cannot record, and they belong to the unit, not to the texture object.
    if (_sShaderConstant* store = constantStore()) {
        store->textureUVScale[unit] = {texture->uvScale.x, texture->uvScale.y, 0.0f, 0.0f};
        store->textureUVOffset[unit] = {texture->uvOffset.x, texture->uvOffset.y, 0.0f, 0.0f};
        store->uvSetIndex[unit] = texture->uvSetIndex;
    }
}

bool _sRender::setTextureMinMipFilter(uint32_t target, uint8_t minFilter, uint8_t mipFilter) {
    // False means either refused or set without mipmaps; recordTexture skips the LOD settings in
    // both cases.
    if (minFilter >= kFilterCodes) return false;
    const bool linear = minFilter == 1;
    GLint filter = 0;
    bool mipmapped = true;
    // The mip code picks how levels are combined, the min code how texels are: min 1 with mip 0
    // gives GL_LINEAR_MIPMAP_NEAREST. Code 3 uses the base level alone, and code 2 is not a valid
    // one.
    switch (mipFilter) {
        case 0: filter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
        case 1: filter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
        case 3:
            filter = linear ? GL_LINEAR : GL_NEAREST;
            mipmapped = false;
            break;
        default: return false;
    }
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
    return mipmapped;
}

// ---- geometry -------------------------------------------------------------------------

void _sRender::loadDisplayList(const _sSerial::_sDisplayList* list) {
    if (list == nullptr || list->geometry == nullptr) return;
    const _sSerial::_sGeometry& geometry = *list->geometry;
    const _sSerial::_sDisplayList* owner = list->getIndexOwner();
    const uint32_t indexBuffer = list->getIndexBufferObjectID();
    // Without both buffers GL would take the offsets as client pointers.
    if (geometry.getVertexBufferName() == 0 || indexBuffer == 0 || owner == nullptr || geometry.vertexNumber == 0)
        return;
    // Read once, so that the push and the pop below stay paired even if the callback replaces
    // itself while it runs.
    const bool callback = pSetVertexElementCallbackProc != nullptr;
    // Records shorter than their components would have GL read past the
    // buffer's last vertex.
    if (!callback && recordBytes(geometry.vertexDesc) > geometry.strideSize) return;

    // Has to be bound before the attribute pointers are set: glVertexAttribPointerARB takes its
    // buffer from this binding.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, geometry.getVertexBufferName());
    if (callback) {
        // Saves the vertex array state, so whatever arrays the callback enables are undone by the
        // pop after drawing.
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        pSetVertexElementCallbackProc(pSetVertexElementCallbackData);
    } else {
        // Cleared here as well because setVertexAttr is not called without a record, and
        // unsetVertexAttr would then work from the mask of an earlier draw.
        bk_index_mask = 0;
        if (Attr* record = _sShaderManager::getVertexAttr())
            setVertexAttr(record, geometry.vertexDesc, geometry.strideSize, nullptr);
    }
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, indexBuffer);
    for (int32_t i = 0; i < list->primitiveList.count; ++i) {
        const _sSerial::_sPrimitiveList* run = list->primitiveList.data[i];
        if (run == nullptr) continue;
        const uint32_t primitive = getNativePrimitiveType(run->primitiveType);
        if (primitive == kInvalidPrimitive) continue;
        // Added in 64 bits: a start of 0xFFFFFFFF plus 2 would wrap to 1 in 32 bits and pass. A
        // run that leaves the index buffer is skipped and the others are still drawn.
        if (uint64_t(run->indexStart) + run->indexNumber > owner->getIndexCount()) continue;
        // The range is the geometry's: loading checked every index against it.
        glDrawRangeElements(primitive, 0, geometry.vertexNumber - 1, static_cast<GLsizei>(run->indexNumber),
                            GL_UNSIGNED_SHORT,
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(run->indexStart) * 2));
    }
    if (callback) {
        glPopClientAttrib();
    } else {
        unsetVertexAttr();
    }
}

void _sRender::setVertexAttr(_sVertexShader::tag_VerrtexAttr* record, uint32_t descriptor, uint32_t stride,
                             void* offset) {
    bk_index_mask = 0;
    if (record == nullptr) return;
    // With a vertex buffer bound this is a byte offset into it, so a null offset means its first
    // byte.
    uintptr_t at = reinterpret_cast<uintptr_t>(offset);
    for (const Binding& b : kBindings) {
        if ((descriptor & b.bits) != b.bits) continue;
        const int32_t index = record->element[b.input].index;
        // The mask has 32 bits, and a shift by 32 or more is undefined.
        if (index >= 0 && index < 32) {
            bk_index_mask |= 1u << index;
            glEnableVertexAttribArrayARB(static_cast<GLuint>(index));
            glVertexAttribPointerARB(static_cast<GLuint>(index), b.components, b.type, b.normalised,
                                     static_cast<GLsizei>(stride), reinterpret_cast<const void*>(at));
        }
        at += b.bytes;
    }
}

void _sRender::unsetVertexAttr() {
    for (uint32_t i = 0; i < 32; ++i)
        if (bk_index_mask & (1u << i)) glDisableVertexAttribArrayARB(i);
}

void _sRender::setSetVertexElementCallBack(VertexElementCallback callback, void* data) {
    // The data pointer is kept as given, so what it points to has to outlive the callback's use.
    pSetVertexElementCallbackProc = callback;
    pSetVertexElementCallbackData = data;
}

void _sRender::setVertexBuffer(_sSerial::_sGeometry*) {}

void _sRender::drawModel(const _sModel*) {}

// ---- shaders -----------------------------------------------------------------------------

void _sRender::loadShader(uint32_t descriptor, uint32_t) {
    if (_sScene::pShaderManager == nullptr) return;
    // The result may be null; the overload below then leaves the bound shader as it is.
    loadShader(_sScene::pShaderManager->getShaderByDesc(descriptor), 0);
}

void _sRender::loadShader(const _sShader* shader, uint32_t) {
    if (shader != nullptr && _sScene::pShaderManager != nullptr) _sScene::pShaderManager->loadShader(shader);
}

// ---- immediate primitives ------------------------------------------------------------------

void _sRender::drawPrimitive(_sScene::PRIMITIVE_TYPE type, uint32_t count, const _sPolyVertexP* vertices) {
    // Shader descriptors are numbered apart from the vertex descriptors of drawVerticesUP. In
    // these four methods 0x2 is the base, colour adds 0x400 and texture coordinates add 0x10000,
    // so the last one is 0x10402.
    loadShader(0x2u, 0);
    // A null texture turns 2D texturing off on unit 0, so a texture left there by an earlier draw
    // does not tint the primitive.
    loadTexture(0, nullptr);
    emit<_sPolyVertexP>(type, count, vertices);
}

void _sRender::drawPrimitive(_sScene::PRIMITIVE_TYPE type, uint32_t count, const _sPolyVertexPC* vertices) {
    loadShader(0x402u, 0);
    loadTexture(0, nullptr);
    emit<_sPolyVertexPC>(type, count, vertices);
}

void _sRender::drawPrimitive(_sScene::PRIMITIVE_TYPE type, uint32_t count, const _sPolyVertexPT* vertices,
                             const _sSerial::_sTexture* texture) {
    loadShader(0x10002u, 0);
    // A null texture is allowed here and draws untextured by the fixed-function path.
    loadTexture(0, texture);
    emit<_sPolyVertexPT>(type, count, vertices);
}

void _sRender::drawPrimitive(_sScene::PRIMITIVE_TYPE type, uint32_t count, const _sPolyVertexPCT* vertices,
                             const _sSerial::_sTexture* texture) {
    loadShader(0x10402u, 0);
    loadTexture(0, texture);
    emit<_sPolyVertexPCT>(type, count, vertices);
}

void _sRender::drawVerticesUP(_sScene::PRIMITIVE_TYPE type, uint32_t count, const void* vertices,
                              uint32_t descriptor) {
    // The values are sums of the kBindings bits, for instance 0x29 = 0x1 + 0x8 + 0x20. The
    // descriptor alone decides the cast, so the caller's memory must hold count records of exactly
    // that layout.
    switch (descriptor) {
        case 0x1: return emit<_sPolyVertexP>(type, count, vertices);
        case 0x9: return emit<_sPolyVertexPC>(type, count, vertices);
        case 0x21: return emit<_sPolyVertexPT>(type, count, vertices);
        case 0x29: return emit<_sPolyVertexPCT>(type, count, vertices);
        default: return;
    }
}
