// The least of the text-box module's palette size, until the text-box
// module lands in effect/module; then its header replaces this one.
#pragma once

#include <cstdint>

class _vkmTextBox {
public:
    static void setColorPalleteMax(uint8_t n) { _colorPalleteMax = n; }
    static uint8_t getColorPalleteMax() { return _colorPalleteMax; }
    static inline uint8_t _colorPalleteMax = 2;
};
