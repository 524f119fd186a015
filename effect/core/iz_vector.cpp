/*
 * Scales a vector to unit length, with a fixed axis for vectors too short to divide by.
 */
#include "effect/core/iz_vector.h"

#include <cmath>

#include "src/serial/Math.h"

void IzVectorUnit(KfVector* out, const KfVector* in) {
    const KfVector v = in != nullptr ? *in : *out;
    const float lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
    // The bound is on the square: length 0.0003 (9e-8) falls back, 0.0004 (1.6e-7) is normalised.
    if (lengthSq < 1.1920929e-07f) {
        const _sSerial::_sVector3d& px = _sSerial::_sVector3d::unitPX;
        out->x = px.x;
        out->y = px.y;
        out->z = px.z;
        return;
    }
    const float k = 1.0f / sqrtf(lengthSq);
    out->x = v.x * k;
    out->y = v.y * k;
    out->z = v.z * k;
    if (in != nullptr) out->w = 0.0f;
}
