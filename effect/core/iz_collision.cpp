/*
 * Finds a plane's normal as the cross product of two edges from the first point; collinear points
 * give zero.
 */
#include "effect/core/iz_collision.h"

void IzCollisionGetPlaneNormal2(KfVector* out, const KfVector* a, const KfVector* b, const KfVector* c) {
    // Differences are taken before out is written, so out may alias a point.
    const float ux = b->x - a->x, uy = b->y - a->y, uz = b->z - a->z;
    const float vx = c->x - a->x, vy = c->y - a->y, vz = c->z - a->z;
    out->x = uy * vz - uz * vy;
    out->y = uz * vx - ux * vz;
    out->z = ux * vy - uy * vx;
}

void IzCollisionGetPlaneNormal(KfVector* out, const KfVector* points) {
    IzCollisionGetPlaneNormal2(out, &points[0], &points[1], &points[2]);
}
