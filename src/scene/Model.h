// _sModel: one drawable instance of a shape header: where its world matrix
// lives and the per-instance settings the renderer applies over the shape's
// materials (forced alpha and transparency, filter and effect colours, a
// forced blend, fog and view-matrix switches, two texture-coordinate
// transforms, the packet sort group and depth bias, the light selection it
// was queued with, callbacks around its drawing). _sVertexBlendModel also
// points at the skinning matrices. A model owns nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/Platform.h"
#include "src/scene/Light.h"
#include "src/scene/Scene.h"
#include "src/serial/Math.h"

namespace _sSerial {
class _sShapeHeader;
class _sSceneDatabase;
}  // namespace _sSerial

class _sModel {
public:
    using CallBack = void (*)(void* data);

    static constexpr uint32_t kFLAG_AVAILABLE = 0x1;
    static constexpr uint32_t kFLAG_VERTEX_BLEND = 0x2;
    static constexpr uint32_t kFLAG_FORCED_ALPHA = 0x8;
    static constexpr uint32_t kFLAG_FILTER_COLOR = 0x10;
    static constexpr uint32_t kFLAG_EFFECT_COLOR = 0x20;
    static constexpr uint32_t kFLAG_QUEUED = 0x40;
    // Set means off.
    static constexpr uint32_t kFLAG_NO_VIEW_MATRIX = 0x80;
    static constexpr uint32_t kFLAG_NO_FOG = 0x200;
    static constexpr uint32_t kFLAG_INV_CULL = 0x400;
    static constexpr uint32_t kFLAG_FORCED_BLEND = 0x4000;
    static constexpr uint32_t kFLAG_USER_DRAW = 0x8000;

    // Built in blocks from kiv::Platform::malloc, like the nodes.
    static void* operator new(size_t size) noexcept {
        return size <= UINT32_MAX ? kiv::Platform::malloc(static_cast<uint32_t>(size)) : nullptr;
    }
    static void operator delete(void* p) { kiv::Platform::free(p); }

    // Available with this shape; fog off when the header says so; the name
    // is the header's (null when empty).
    void initialize(_sSerial::_sShapeHeader* sh);
    // The database's shape header number index (none outside its table).
    void initialize(_sSerial::_sSceneDatabase* db, long index);
    bool isAvailable() const { return (ulModelFlags & kFLAG_AVAILABLE) != 0; }
    _sSerial::_sShapeHeader* getShapeHeader() const { return pShapeHeader; }
    bool isVertexBlendModel() const { return (ulModelFlags & kFLAG_VERTEX_BLEND) != 0; }

    void entryWorldMatrix(_sSerial::_sMatrix34* m) { pWorldMatrix = m; }
    // Into the owner's matrix; only after entryWorldMatrix.
    void setWorldMatrix(const _sSerial::_sMatrix34& m) { *pWorldMatrix = m; }
    _sSerial::_sMatrix34* getWorldMatrix() const { return pWorldMatrix; }

    void enableUseViewMatrix(bool on) { setFlag(kFLAG_NO_VIEW_MATRIX, !on); }
    bool isEnableUseViewMatrix() const { return (ulModelFlags & kFLAG_NO_VIEW_MATRIX) == 0; }
    void enableUseFog(bool on) { setFlag(kFLAG_NO_FOG, !on); }
    bool isEnableUseFog() const { return (ulModelFlags & kFLAG_NO_FOG) == 0; }
    void enableInvCullMode(bool on) { setFlag(kFLAG_INV_CULL, on); }
    bool isEnableInvCullMode() const { return (ulModelFlags & kFLAG_INV_CULL) != 0; }
    void enableForcedAlpha(bool on) { setFlag(kFLAG_FORCED_ALPHA, on); }
    bool isEnableForcedAlpha() const { return (ulModelFlags & kFLAG_FORCED_ALPHA) != 0; }
    // t x 255 truncated into the filter colour's alpha byte.
    void setTransparency(float t);
    float getTransparency() const;
    void setOrderingTableBias(float bias) { fOrderingTableBias = bias; }
    float getOrderingTableBias() const { return fOrderingTableBias; }
    void enableFilterColor(bool on) { setFlag(kFLAG_FILTER_COLOR, on); }
    bool isEnableFilterColor() const { return (ulModelFlags & kFLAG_FILTER_COLOR) != 0; }
    // Red, green and blue; the alpha byte is the transparency.
    void setFilterColor(_sSerial::_sColor8 c) { filterColor.argb = keepAlpha(filterColor, c); }
    _sSerial::_sColor8& getFilterColor() { return filterColor; }
    const _sSerial::_sColor8& getFilterColor() const { return filterColor; }
    void enableEffectColor(bool on) { setFlag(kFLAG_EFFECT_COLOR, on); }
    bool isEnableEffectColor() const { return (ulModelFlags & kFLAG_EFFECT_COLOR) != 0; }
    // Red, green and blue; the alpha byte stays.
    void setEffectColor(_sSerial::_sColor8 c) { effectColor.argb = keepAlpha(effectColor, c); }
    _sSerial::_sColor8& getEffectColor() { return effectColor; }
    const _sSerial::_sColor8& getEffectColor() const { return effectColor; }
    void enableUserDraw(bool on) { setFlag(kFLAG_USER_DRAW, on); }
    bool isEnableUserDraw() const { return (ulModelFlags & kFLAG_USER_DRAW) != 0; }
    void enableForcedBlendMode(bool on) { setFlag(kFLAG_FORCED_BLEND, on); }
    bool isEnableForcedBlendMode() const { return (ulModelFlags & kFLAG_FORCED_BLEND) != 0; }
    void setBlendMode(_sScene::BLEND_MODE m) { blendMode = m; }
    void setBlendFactorSrc(_sScene::BLEND_FACTOR f) { blendFactorSrc = f; }
    void setBlendFactorDst(_sScene::BLEND_FACTOR f) { blendFactorDst = f; }
    _sScene::BLEND_MODE getBlendMode() const { return blendMode; }
    _sScene::BLEND_FACTOR getBlendFactorSrc() const { return blendFactorSrc; }
    _sScene::BLEND_FACTOR getBlendFactorDst() const { return blendFactorDst; }

    void setCallBack(CallBack fn, void* data) {
        pfnCallBack = fn;
        pCallBackData = data;
    }
    void setPostCallBack(CallBack fn, void* data) {
        pfnPostCallBack = fn;
        pPostCallBackData = data;
    }
    // The callbacks, when set.
    void precall() const {
        if (pfnCallBack != nullptr) pfnCallBack(pCallBackData);
    }
    void postcall() const {
        if (pfnPostCallBack != nullptr) pfnPostCallBack(pPostCallBackData);
    }

    // UV set 0 or 1; other numbers are folded onto those two.
    void setUVScale(const _sSerial::_sVector2d& v, unsigned char set) { vUVScale[set & 1] = v; }
    _sSerial::_sVector2d& getUVScale(unsigned char set) { return vUVScale[set & 1]; }
    const _sSerial::_sVector2d& getUVScale(unsigned char set) const { return vUVScale[set & 1]; }
    void setUVOffset(const _sSerial::_sVector2d& v, unsigned char set) { vUVOffset[set & 1] = v; }
    _sSerial::_sVector2d& getUVOffset(unsigned char set) { return vUVOffset[set & 1]; }
    const _sSerial::_sVector2d& getUVOffset(unsigned char set) const { return vUVOffset[set & 1]; }
    void setSortGroup(uint16_t g) { usSortGroup = g; }
    uint16_t getSortGroup() const { return usSortGroup; }
    // The pointer is kept, not the text.
    void setName(const char* name) { pName = name; }
    const char* getName() const { return pName; }
    void setUserData(void* data) { pUserData = data; }
    void* getUserData() const { return pUserData; }
    _sLight::LightInfo* getLightInfo() { return &lightInfo; }
    const _sLight::LightInfo* getLightInfo() const { return &lightInfo; }

    uint32_t ulModelFlags = 0;
    float fOrderingTableBias = 0.0f;
    _sSerial::_sMatrix34* pWorldMatrix = nullptr;
    _sSerial::_sShapeHeader* pShapeHeader = nullptr;
    _sSerial::_sColor8 filterColor{0xFFFFFFFFu};
    _sSerial::_sColor8 effectColor{0x00000000u};
    _sLight::LightInfo lightInfo;
    CallBack pfnCallBack = nullptr;
    void* pCallBackData = nullptr;
    CallBack pfnPostCallBack = nullptr;
    void* pPostCallBackData = nullptr;
    _sSerial::_sVector2d vUVScale[2] = {{1.0f, 1.0f}, {1.0f, 1.0f}};
    _sSerial::_sVector2d vUVOffset[2] = {};
    const char* pName = nullptr;
    void* pUserData = nullptr;
    uint16_t usSortGroup = 0;
    _sScene::BLEND_MODE blendMode = 0;
    _sScene::BLEND_FACTOR blendFactorSrc = 4;
    _sScene::BLEND_FACTOR blendFactorDst = 5;

private:
    void setFlag(uint32_t bit, bool on) { ulModelFlags = on ? (ulModelFlags | bit) : (ulModelFlags & ~bit); }
    static uint32_t keepAlpha(_sSerial::_sColor8 held, _sSerial::_sColor8 c) {
        return (held.argb & 0xFF000000u) | (c.argb & 0x00FFFFFFu);
    }
};

class _sVertexBlendModel : public _sModel {
public:
    void setVertexBlendMtx(_sSerial::_sMatrix34* list, unsigned long n) {
        pVertexBlendMtx = list;
        ulVertexBlendMtxNumber = static_cast<uint32_t>(n);
    }
    _sSerial::_sMatrix34* getVertexBlendMtxList() { return pVertexBlendMtx; }
    const _sSerial::_sMatrix34* getVertexBlendMtxList() const { return pVertexBlendMtx; }
    uint32_t getVertexBlendMtxNumber() const { return ulVertexBlendMtxNumber; }

    // The tree's array, not owned.
    _sSerial::_sMatrix34* pVertexBlendMtx = nullptr;
    uint32_t ulVertexBlendMtxNumber = 0;
};
