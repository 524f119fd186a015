// PLACEHOLDER. The least of the renderer's operations the viewer calls that
// are not built yet: the primitive work buffer. The wrappers in
// viewer_pending stand for the static calls of the same names on
// _sPrimitive; when those land, the viewer calls them and this file and
// PendingRenderer.cpp go.
#pragma once

namespace viewer_pending {

void initializeWorkBuffer(unsigned long bytes, unsigned long count);
void terminateWorkBuffer();

}  // namespace viewer_pending
