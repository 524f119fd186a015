// PLACEHOLDER. The least of what the scene pass calls in the model drawing,
// the immediate primitives and the vertex drawing, which are being built
// elsewhere: _sRenderModel (its header will be src/scene/GL/RenderModel.h),
// and _sRender::drawVerticesUP; the bridges to _sPrimitive (src/scene/
// Primitive.h) call its members. When those land, delete this file and
// PendingH26.cpp, include their headers in GL/SceneManagerGL.cpp and call
// each bridge below by the member it names.
//
// What stands: _sRenderModel::setMatrix loads projection x view x world
// into GL's projection matrix and drawShapeOnes runs the model's callbacks
// around each shape (what a user-draw model gets); the rest do nothing.
#pragma once

#include <cstdint>

#include "src/scene/Primitive.h"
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
