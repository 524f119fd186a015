// PLACEHOLDER: see PendingH26.h.
#include "src/scene/PendingH26.h"

void* pendingPrimitiveVertexList(_sPrimitive*) { return nullptr; }
uint32_t pendingPrimitiveVertexNumber(_sPrimitive*) { return 0; }
_sScene::PRIMITIVE_TYPE pendingPrimitiveType(_sPrimitive*) { return 0; }
_sAttribute* pendingPrimitiveAttribute(_sPrimitive*) { return nullptr; }
_sAttribute* pendingPrimitiveEntryAttribute(_sPrimitive*) { return nullptr; }
void pendingPrimitiveTerminate(_sPrimitive*) {}
