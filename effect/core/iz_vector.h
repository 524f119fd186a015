// Vector normalisation with a fixed fallback.
#pragma once

#include "effect/core/kf_vector.h"

// out.xyz := in.xyz of unit length, out.w := 0; in null normalises out in
// place and keeps its w. A squared length below 1.1920929e-7 gives
// (1, 0, 0) and keeps out.w.
void IzVectorUnit(KfVector* out, const KfVector* in = nullptr);
