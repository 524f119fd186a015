// The normal of the plane through three points.
#pragma once

#include "effect/core/kf_vector.h"

// out.xyz := (b - a) x (c - a) of points a, b, c, not normalised; out.w stays.
void IzCollisionGetPlaneNormal(KfVector* out, const KfVector* points);
void IzCollisionGetPlaneNormal2(KfVector* out, const KfVector* a, const KfVector* b, const KfVector* c);
