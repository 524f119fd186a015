// PLACEHOLDER: see PendingH26.h.
#include "src/scene/PendingH26.h"

void* pendingPrimitiveVertexList(_sPrimitive* primitive) { return primitive->getVertexList(); }
uint32_t pendingPrimitiveVertexNumber(_sPrimitive* primitive) { return primitive->getVertexNumber(); }
_sScene::PRIMITIVE_TYPE pendingPrimitiveType(_sPrimitive* primitive) { return primitive->getPrimitiveType(); }
_sAttribute* pendingPrimitiveAttribute(_sPrimitive* primitive) { return primitive->getAttribute(); }
// Each successful call uses up one slot of the attribute store, so asking twice for the same
// primitive stores two copies.
_sAttribute* pendingPrimitiveEntryAttribute(_sPrimitive* primitive) { return primitive->entryAttribute(); }
// Only the primitive's pointer is cleared; its bytes stay reserved in the work buffer.
void pendingPrimitiveTerminate(_sPrimitive* primitive) { primitive->terminate(); }
