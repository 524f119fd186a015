// PLACEHOLDER. The least of the models (_sModel, _sVertexBlendModel), the
// camera (_sCamera) and the scene pass (_sSceneManager) that the scene nodes
// and node trees call, under the names and signatures the renderer's own
// modules will have. When those land, delete this file and
// RendererStandIn.cpp, include their headers in Node.h and Tree.h instead,
// and write _sScene::BLEND_MODE and _sScene::BLEND_FACTOR where
// SceneBlendMode and SceneBlendFactor stand.
//
// What the stand-ins do: _sModel keeps its flags, shape, world-matrix
// source and the settings the tree writes; _sCamera builds its view and its
// frustum planes and tests spheres against them; _sSceneManager holds its
// camera and, instead of a packet list, records the models it was asked to
// queue (in order, marking each queued) until clearModelQueue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/platform/Platform.h"
#include "src/serial/Math.h"

namespace _sSerial {
class _sShapeHeader;
class _sSceneDatabase;
}  // namespace _sSerial

using SceneBlendMode = uint32_t;
using SceneBlendFactor = uint32_t;

class _sModel {
public:
    static constexpr uint32_t kFLAG_AVAILABLE = 0x1;
    static constexpr uint32_t kFLAG_VERTEX_BLEND = 0x2;
    static constexpr uint32_t kFLAG_FORCED_ALPHA = 0x8;
    static constexpr uint32_t kFLAG_FILTER_COLOR = 0x10;
    static constexpr uint32_t kFLAG_QUEUED = 0x40;
    static constexpr uint32_t kFLAG_NO_FOG = 0x200;
    static constexpr uint32_t kFLAG_FORCED_BLEND = 0x4000;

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
    void setBlendMode(SceneBlendMode m) { blendMode = m; }
    void setBlendFactorSrc(SceneBlendFactor f) { blendFactorSrc = f; }
    void setBlendFactorDst(SceneBlendFactor f) { blendFactorDst = f; }
    SceneBlendMode getBlendMode() const { return blendMode; }
    SceneBlendFactor getBlendFactorSrc() const { return blendFactorSrc; }
    SceneBlendFactor getBlendFactorDst() const { return blendFactorDst; }
    void setUVOffset(const _sSerial::_sVector2d& v, unsigned char set) { vUVOffset[set & 1] = v; }
    const _sSerial::_sVector2d& getUVOffset(unsigned char set) const { return vUVOffset[set & 1]; }
    void setSortGroup(uint16_t g) { usSortGroup = g; }
    uint16_t getSortGroup() const { return usSortGroup; }

    uint32_t ulModelFlags = 0;
    float fOrderingTableBias = 0.0f;
    _sSerial::_sMatrix34* pWorldMatrix = nullptr;
    _sSerial::_sShapeHeader* pShapeHeader = nullptr;
    _sSerial::_sColor8 filterColor{0xFFFFFFFFu};
    _sSerial::_sColor8 effectColor{0x00000000u};
    _sSerial::_sVector2d vUVScale[2] = {{1.0f, 1.0f}, {1.0f, 1.0f}};
    _sSerial::_sVector2d vUVOffset[2] = {};
    const char* pName = nullptr;
    uint16_t usSortGroup = 0;
    SceneBlendMode blendMode = 0;
    SceneBlendFactor blendFactorSrc = 4;
    SceneBlendFactor blendFactorDst = 5;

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

class _sCamera {
public:
    virtual ~_sCamera() = default;

    // mtxView from vEye, vTarget and vUp.
    void setLookAt();
    void setPerspective(float fovy, float aspect, float near, float far);
    // The six world-space planes from fFovy, fAspect, fNear, fFar and the view.
    void updateViewFrustum();
    // False when the sphere lies wholly behind a plane (touching included).
    bool isVisible(const _sSerial::_sVector4d* sphere) const;

    _sSerial::_sMatrix34 mtxView = _sSerial::_sMatrix34::unit;
    _sSerial::_sMatrix44 mtxProj = _sSerial::_sMatrix44::unit;
    _sSerial::_sVector3d vEye;
    _sSerial::_sVector3d vTarget;
    _sSerial::_sVector3d vUp;
    // Lights read it; the camera animator writes it.
    _sSerial::_sVector3d vDirection;
    float fNear = 0.0f;
    float fFar = 0.0f;
    _sSerial::_sVector4d vPlane[6] = {};
    float fFovy = -1.0f;
    float fAspect = -1.0f;
};

class _sSceneManager {
public:
    virtual ~_sSceneManager() = default;

    void attachCamera(_sCamera* camera) { pCamera = camera; }
    _sCamera* getAttachedCamera() const { return pCamera; }
    // Marks the model queued and records it.
    void addModel(_sModel* model);

    // The recorded models, in the order they came.
    const std::vector<_sModel*>& getModelQueue() const { return queue; }
    void clearModelQueue() { queue.clear(); }

private:
    _sCamera* pCamera = nullptr;
    std::vector<_sModel*> queue;
};
