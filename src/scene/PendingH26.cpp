// PLACEHOLDER: see PendingH26.h.
#include "src/scene/PendingH26.h"

#include <GL/gl.h>

#include "src/scene/GL/Render.h"
#include "src/scene/Model.h"

void _sRenderModel::setMatrix(const _sSerial::_sMatrix34& world, const _sSerial::_sMatrix34& view,
                              const _sSerial::_sMatrix44& projection) {
    _sSerial::_sMatrix44 m;
    m.setMul(projection, view * world);
    // GL reads columns: the row-major floats are its transpose.
    float columns[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) columns[c * 4 + r] = m.m[r][c];
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMultMatrixf(columns);
}

void _sRenderModel::setCamera(const _sSerial::_sVector3d&, const _sSerial::_sVector3d&) {}
void _sRenderModel::setLight(const _sModel*) {}
void _sRenderModel::setUVAnim(const _sSerial::_sVector2d&, const _sSerial::_sVector2d&, uint32_t) {}
void _sRenderModel::setVertexBlend(const _sVertexBlendModel*) {}
void _sRenderModel::setFog(const _sModel*, float, float) {}

void _sRenderModel::drawShapeOnes(const _sModel* model, const _sSerial::_sState* state,
                                  const _sSerial::_sDisplayList* displayList) {
    _sRender::setCurrentModel(model);
    _sRender::setCurrentState(state);
    _sRender::setCurrentDisplayList(displayList);
    model->precall();
    model->postcall();
    _sRender::setCurrentModel(nullptr);
    _sRender::setCurrentState(nullptr);
    _sRender::setCurrentDisplayList(nullptr);
}

void* pendingPrimitiveVertexList(_sPrimitive*) { return nullptr; }
uint32_t pendingPrimitiveVertexNumber(_sPrimitive*) { return 0; }
_sScene::PRIMITIVE_TYPE pendingPrimitiveType(_sPrimitive*) { return 0; }
_sAttribute* pendingPrimitiveAttribute(_sPrimitive*) { return nullptr; }
_sAttribute* pendingPrimitiveEntryAttribute(_sPrimitive*) { return nullptr; }
void pendingPrimitiveTerminate(_sPrimitive*) {}
void pendingDrawVerticesUP(_sScene::PRIMITIVE_TYPE, uint32_t, const void*, uint32_t) {}
