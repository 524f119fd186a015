// The renderer's matrix save stack: 16 matrices, the current entry and the
// depth. Engine start-up and every effect drawing environment reset it to
// entry 0 = the unit matrix, depth 0.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

struct _sMatrixStack {
    static constexpr int kDepthMax = 16;

    inline static _sSerial::_sMatrix44 mtx_table[kDepthMax];
    inline static _sSerial::_sMatrix44* pCurrentMtxStack = nullptr;
    inline static uint32_t mtx_stack_count = 0;
};
