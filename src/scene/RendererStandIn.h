// PLACEHOLDER. The least of the models (_sModel, _sVertexBlendModel) that
// the scene nodes and node trees call, under the names and signatures the
// renderer's own model module will have. When that lands, delete this file
// and RendererStandIn.cpp and include its header instead. The camera and
// the scene pass the trees use are the real ones (Camera.h,
// SceneManager.h).
//
// What the stand-in does: _sModel keeps its flags, shape, world-matrix
// source, the settings the tree writes and those the model drawing reads
// (light set, callbacks, fog and user-draw switches); _sLight is the light
// table's entry with the kind, direction and colours the drawing reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/Platform.h"
#include "src/scene/Camera.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/serial/Math.h"

namespace _sSerial {
class _sShapeHeader;
class _sSceneDatabase;
}  // namespace _sSerial

class _sLight : public _sCamera {
public:
    static _sLight* get(unsigned long id) { return id < _sScene::kLightMax ? _sScene::pLightList[id] : nullptr; }
    static void entry(unsigned long id, _sLight* light) {
        if (id < _sScene::kLightMax) _sScene::pLightList[id] = light;
    }

    // The selection a model copies: byte 1 the lights, byte 2 the
    // directional ones, bytes 4 to 7 their slots, directional first.
    struct LightInfo {
        uint8_t ucReserved0 = 0;
        uint8_t ucLightNumber = 0;
        uint8_t ucDirectionalNumber = 0;
        uint8_t ucReserved3 = 0;
        uint8_t ucLightID[4] = {};
    };

    uint32_t ulLightID = 0;
    // 1 directional.
    uint32_t ulLightKind = 0;
    bool bEnable = false;
    _sSerial::_sVector4d vAmbient;
    _sSerial::_sVector4d vDiffuse;
    _sSerial::_sVector4d vSpecular;
};

class _sModel {
public:
    static constexpr uint32_t kFLAG_AVAILABLE = 0x1;
    static constexpr uint32_t kFLAG_VERTEX_BLEND = 0x2;
    static constexpr uint32_t kFLAG_FORCED_ALPHA = 0x8;
    static constexpr uint32_t kFLAG_FILTER_COLOR = 0x10;
    static constexpr uint32_t kFLAG_QUEUED = 0x40;
    static constexpr uint32_t kFLAG_NO_FOG = 0x200;
    static constexpr uint32_t kFLAG_FORCED_BLEND = 0x4000;
    static constexpr uint32_t kFLAG_USER_DRAW = 0x8000;

    // Built in blocks from kiv::Platform::malloc, like the nodes.
    static void* operator new(size_t size) noexcept {
        return size <= UINT32_MAX ? kiv::Platform::malloc(static_cast<uint32_t>(size)) : nullptr;
    }
    static void operator delete(void* p) { kiv::Platform::free(p); }

    void initialize(_sSerial::_sShapeHeader* sh);
    bool isAvailable() const { return (ulModelFlags & kFLAG_AVAILABLE) != 0; }
    _sSerial::_sShapeHeader* getShapeHeader() const { return pShapeHeader; }

    void entryWorldMatrix(_sSerial::_sMatrix34* m) { pWorldMatrix = m; }
    // Into the owner's matrix; only after entryWorldMatrix.
    void setWorldMatrix(const _sSerial::_sMatrix34& m) { *pWorldMatrix = m; }

    void enableForcedAlpha(bool on) { setFlag(kFLAG_FORCED_ALPHA, on); }
    bool isEnableForcedAlpha() const { return (ulModelFlags & kFLAG_FORCED_ALPHA) != 0; }
    void setTransparency(float t);
    float getTransparency() const;
    void enableFilterColor(bool on) { setFlag(kFLAG_FILTER_COLOR, on); }
    bool isEnableFilterColor() const { return (ulModelFlags & kFLAG_FILTER_COLOR) != 0; }
    // Red, green and blue; the alpha byte is the transparency.
    void setFilterColor(_sSerial::_sColor8 c);
    const _sSerial::_sColor8& getFilterColor() const { return filterColor; }
    void enableForcedBlendMode(bool on) { setFlag(kFLAG_FORCED_BLEND, on); }
    bool isEnableForcedBlendMode() const { return (ulModelFlags & kFLAG_FORCED_BLEND) != 0; }
    void setBlendMode(_sScene::BLEND_MODE m) { blendMode = m; }
    void setBlendFactorSrc(_sScene::BLEND_FACTOR f) { blendFactorSrc = f; }
    void setBlendFactorDst(_sScene::BLEND_FACTOR f) { blendFactorDst = f; }
    _sScene::BLEND_MODE getBlendMode() const { return blendMode; }
    _sScene::BLEND_FACTOR getBlendFactorSrc() const { return blendFactorSrc; }
    _sScene::BLEND_FACTOR getBlendFactorDst() const { return blendFactorDst; }
    void setUVOffset(const _sSerial::_sVector2d& v, unsigned char set) { vUVOffset[set & 1] = v; }
    const _sSerial::_sVector2d& getUVOffset(unsigned char set) const { return vUVOffset[set & 1]; }
    void enableUseFog(bool on) { setFlag(kFLAG_NO_FOG, !on); }
    bool isEnableUseFog() const { return (ulModelFlags & kFLAG_NO_FOG) == 0; }
    void enableUserDraw(bool on) { setFlag(kFLAG_USER_DRAW, on); }
    bool isEnableUserDraw() const { return (ulModelFlags & kFLAG_USER_DRAW) != 0; }
    void setCallBack(void (*fn)(void*), void* data) {
        pfnCallBack = fn;
        pCallBackData = data;
    }
    void setPostCallBack(void (*fn)(void*), void* data) {
        pfnPostCallBack = fn;
        pPostCallBackData = data;
    }
    void precall() const {
        if (pfnCallBack != nullptr) pfnCallBack(pCallBackData);
    }
    void postcall() const {
        if (pfnPostCallBack != nullptr) pfnPostCallBack(pPostCallBackData);
    }
    const _sLight::LightInfo* getLightInfo() const { return &lightInfo; }
    _sLight::LightInfo* getLightInfo() { return &lightInfo; }
    void setSortGroup(uint16_t g) { usSortGroup = g; }
    uint16_t getSortGroup() const { return usSortGroup; }

    uint32_t ulModelFlags = 0;
    float fOrderingTableBias = 0.0f;
    _sSerial::_sMatrix34* pWorldMatrix = nullptr;
    _sSerial::_sShapeHeader* pShapeHeader = nullptr;
    _sSerial::_sColor8 filterColor{0xFFFFFFFFu};
    _sSerial::_sColor8 effectColor{0x00000000u};
    _sLight::LightInfo lightInfo;
    void (*pfnCallBack)(void*) = nullptr;
    void* pCallBackData = nullptr;
    void (*pfnPostCallBack)(void*) = nullptr;
    void* pPostCallBackData = nullptr;
    _sSerial::_sVector2d vUVScale[2] = {{1.0f, 1.0f}, {1.0f, 1.0f}};
    _sSerial::_sVector2d vUVOffset[2] = {};
    const char* pName = nullptr;
    uint16_t usSortGroup = 0;
    _sScene::BLEND_MODE blendMode = 0;
    _sScene::BLEND_FACTOR blendFactorSrc = 4;
    _sScene::BLEND_FACTOR blendFactorDst = 5;

private:
    void setFlag(uint32_t bit, bool on) { ulModelFlags = on ? (ulModelFlags | bit) : (ulModelFlags & ~bit); }
};

class _sVertexBlendModel : public _sModel {
public:
    void setVertexBlendMtx(_sSerial::_sMatrix34* list, uint32_t n) {
        pVertexBlendMtx = list;
        ulVertexBlendMtxNumber = n;
    }
    _sSerial::_sMatrix34* getVertexBlendMtxList() const { return pVertexBlendMtx; }
    uint32_t getVertexBlendMtxNumber() const { return ulVertexBlendMtxNumber; }
    bool isVertexBlendModel() const { return (ulModelFlags & kFLAG_VERTEX_BLEND) != 0; }

    _sSerial::_sMatrix34* pVertexBlendMtx = nullptr;
    uint32_t ulVertexBlendMtxNumber = 0;
};

