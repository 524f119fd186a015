// PLACEHOLDER. The scene pass's bridges to the immediate primitives
// (src/scene/Primitive.h): each calls the _sPrimitive member it names.
// Delete this file and PendingH26.cpp, include Primitive.h in
// SceneManager.cpp and GL/SceneManagerGL.cpp and call the members.
#pragma once

#include <cstdint>

#include "src/scene/Primitive.h"
#include "src/scene/Scene.h"

// _sPrimitive::getVertexList, getVertexNumber, getPrimitiveType,
// getAttribute, entryAttribute (null when the store is full) and
// terminate.
void* pendingPrimitiveVertexList(_sPrimitive* primitive);
uint32_t pendingPrimitiveVertexNumber(_sPrimitive* primitive);
_sScene::PRIMITIVE_TYPE pendingPrimitiveType(_sPrimitive* primitive);
_sAttribute* pendingPrimitiveAttribute(_sPrimitive* primitive);
_sAttribute* pendingPrimitiveEntryAttribute(_sPrimitive* primitive);
void pendingPrimitiveTerminate(_sPrimitive* primitive);
