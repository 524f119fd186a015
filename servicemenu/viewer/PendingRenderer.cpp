// PLACEHOLDER: see PendingRenderer.h.
#include "servicemenu/viewer/PendingRenderer.h"

#include <cstdarg>
#include <cstdio>

namespace viewer_pending {

void initializeWorkBuffer(unsigned long, unsigned long) {}

void terminateWorkBuffer() {}

void fixInitialize(bool, const char*) {}

void fixPut(long column, long row, uint32_t colour, const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    _sFix::putPlain(column, row, static_cast<_sFix::FIX_COLOR_TYPE>(colour), text);
}

}  // namespace viewer_pending
