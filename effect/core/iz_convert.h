// Float-to-integer conversion with a defined result for every float: the
// effect data is outside input, so NaN and out-of-range values must not
// reach a plain cast.
#pragma once

#include <cstdint>

// Toward zero; NaN and values outside the 32-bit range give 0x80000000.
inline int32_t IzTruncate(float v) {
    // The cabinet CPU's answer for values it cannot represent.
    if (!(v > -2147483648.5f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(v);
}
