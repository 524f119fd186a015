// PLACEHOLDER. The least of what the scene pass calls in the immediate
// primitives, which are being built elsewhere: _sAttribute and the parts of
// _sPrimitive (src/scene/Primitive.h). When those land, delete this file
// and PendingH26.cpp, include their headers in GL/SceneManagerGL.cpp and
// call each bridge below by the member it names.
//
// What stands: _sPrimitive has no vertex list yet, so no primitive is ever
// queued.
#pragma once

#include <cstdint>

#include "src/scene/Scene.h"
#include "src/serial/Math.h"

class _sPrimitive;

namespace _sSerial {
class _sTexture;
}  // namespace _sSerial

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
