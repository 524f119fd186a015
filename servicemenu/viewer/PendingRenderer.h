// PLACEHOLDER. The least of the renderer and overlay operations the viewer
// calls that are not built yet: the primitive work buffer and the overlay's
// start and formatted put. The wrappers in viewer_pending stand for the
// static calls of the same names; when the real ones land, the viewer calls
// them and this file and PendingRenderer.cpp go.
#pragma once

#include <cstdint>

#include "src/system/EngineStandIn.h"

namespace viewer_pending {

void initializeWorkBuffer(unsigned long bytes, unsigned long count);
void terminateWorkBuffer();
void fixInitialize(bool font, const char* folder);
void fixPut(long column, long row, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));

}  // namespace viewer_pending
