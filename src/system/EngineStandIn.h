// PLACEHOLDER. The least of the debug text overlay (_sFix) that the process
// skeleton and the renderer call, so that the programs start and shut down
// in order. Replaced by the overlay's own module in src/system when that
// lands: delete this file and include the real header instead. The names
// and signatures are those the real module will have.
#pragma once

#include <cstdint>

#include "src/scene/Debug.h"
#include "src/scene/MatrixStack.h"

class _sFix {
public:
    // Colour index: 0 to 7 with a shadow, from 8 on a box.
    enum FIX_COLOR_TYPE : uint32_t {};

    static void setPosition(uint32_t x, uint32_t y);
    static void clear();
    // Never on here, so the text is dropped.
    static void putPlain(long column, long row, FIX_COLOR_TYPE colour, const char* text);
    static void execute();
    static void terminate();
};
