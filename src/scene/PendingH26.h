// PLACEHOLDER. The least of what the scene pass calls in the model drawing,
// the immediate primitives and the vertex drawing, which are being built
// elsewhere: _sRenderModel (its header will be src/scene/GL/RenderModel.h),
// _sAttribute and the parts of _sPrimitive (src/scene/Primitive.h), and
// _sRender::drawVerticesUP. When those land, delete this file and
// PendingH26.cpp, include their headers in GL/SceneManagerGL.cpp and call
// each bridge below by the member it names.
//
// What stands: _sRenderModel::setMatrix loads projection x view x world
// into GL's projection matrix and drawShapeOnes runs the model's callbacks
// around each shape (what a user-draw model gets); the rest do nothing.
// _sPrimitive has no vertex list yet, so no primitive is ever queued.
#pragma once

#include <cstdint>

#include "src/scene/Scene.h"
#include "src/serial/Math.h"

class _sModel;
class _sVertexBlendModel;
class _sPrimitive;

namespace _sSerial {
class _sState;
class _sDisplayList;
class _sTexture;
}  // namespace _sSerial

class _sRenderModel {
public:
    static void setMatrix(const _sSerial::_sMatrix34& world, const _sSerial::_sMatrix34& view,
                          const _sSerial::_sMatrix44& projection);
    static void setCamera(const _sSerial::_sVector3d& eye, const _sSerial::_sVector3d& direction);
    static void setLight(const _sModel* model);
    static void setUVAnim(const _sSerial::_sVector2d& scale, const _sSerial::_sVector2d& offset, uint32_t set);
    static void setVertexBlend(const _sVertexBlendModel* model);
    static void setFog(const _sModel* model, float scale, float bias);
    static void drawShapeOnes(const _sModel* model, const _sSerial::_sState* state,
                              const _sSerial::_sDisplayList* displayList);
};

// The state of one immediate primitive.
class _sAttribute {
public:
    void initialize() { *this = _sAttribute(); }
    void exec() {}

    _sSerial::_sTexture* pTexture = nullptr;
    uint32_t ulTransformKind = 0;
    bool bEnableAlphaBlend = false;
    bool bEnablePunchThrough = false;
    uint32_t uBlendMode = 0;
    uint32_t ulCullMode = 2;
    uint32_t uColor = 0xFFFFFFFFu;
    uint32_t ulVertexFlags = 0;
    uint32_t ulThresholdNumber = 0;
    uint16_t usSortGroup = 0;
    int8_t cDepthBias = 0;
};

// _sPrimitive::getVertexList, getVertexNumber, getPrimitiveType,
// getAttribute, entryAttribute (null when the store is full) and
// terminate.
void* pendingPrimitiveVertexList(_sPrimitive* primitive);
uint32_t pendingPrimitiveVertexNumber(_sPrimitive* primitive);
_sScene::PRIMITIVE_TYPE pendingPrimitiveType(_sPrimitive* primitive);
_sAttribute* pendingPrimitiveAttribute(_sPrimitive* primitive);
_sAttribute* pendingPrimitiveEntryAttribute(_sPrimitive* primitive);
void pendingPrimitiveTerminate(_sPrimitive* primitive);
// _sRender::drawVerticesUP.
void pendingDrawVerticesUP(_sScene::PRIMITIVE_TYPE type, uint32_t count, const void* vertices, uint32_t descriptor);
