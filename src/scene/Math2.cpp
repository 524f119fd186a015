/*
 * Answers geometric queries: nearest points of lines and segments, their crossings, and hits on
 * planes, polygons, boxes, spheres and cylinders. A segment is mostly given as a start and an
 * extent, so its parameter runs from 0 to 1. Polygon tests first cross the plane and then check
 * the crossing against the edges, while the cylinder tests measure the gap between two nearest
 * points. The functions taking separate floats pack them into vectors, call the same helpers and
 * unpack the results.
 */
#include "src/scene/Math2.h"

#include <cmath>

using _sSerial::_sVector2d;
using _sSerial::_sVector3d;

namespace {

using V2 = _sVector2d;
using V3 = _sVector3d;

// The float machine epsilon, 2 to the power -23, and below it its square, for comparisons with
// squared lengths.
constexpr float kEps = 1.1920929e-7f;
constexpr float kEpsSq = 1.4210855e-14f;

float component(const V3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

void setComponent(V3& v, int i, float f) { (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = f; }

// 1 at or above 1, 0 below 0 (NaN stays).
float clamp01(float x) { return x >= 1.0f ? 1.0f : (x < 0.0f ? 0.0f : x); }

bool in01(float x) { return x >= 0.0f && x <= 1.0f; }

// The parameter of the crossing of the line with the plane; false when the
// line runs parallel to it.
bool planeParameter(const V3& origin, const V3& direction, const V3& point, const V3& normal, float* t) {
    // The length of the normal cancels in the quotient, so it need not be 1, and t counts in
    // lengths of direction. From z = 5 along (0, 0, -10) to the plane z = 0 with normal (0, 0, 1),
    // k is -10 and t is -5 / -10 = 0.5. Both lengths do scale k in the parallel test.
    const float k = normal.dot(direction);
    if (std::fabs(k) < kEps) return false;
    *t = (point - origin).dot(normal) / k;
    return true;
}

// The crossing of two coplanar 3D lines, found in the first of the xy, yz
// and zx projections in which both directions are long enough and the 2D
// lines cross; the third coordinate follows along line 1.
bool crossPoint(const V3& p1, const V3& d1, const V3& p2, const V3& d2, V3* out) {
    // Each row names the two axes of the projection, then the axis it drops.
    static constexpr int kPlanes[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    for (const auto& axes : kPlanes) {
        const int a = axes[0], b = axes[1], c = axes[2];
        const V2 A{component(p1, a), component(p1, b)}, B{component(d1, a), component(d1, b)};
        const V2 P{component(p2, a), component(p2, b)}, D{component(d2, a), component(d2, b)};
        // A direction almost at right angles to the projection plane shrinks to nearly a point
        // there and would give a useless slope. The negated form also skips NaN.
        if (!(B.getLengthSq() > kEps && D.getLengthSq() > kEps)) continue;
        V2 o;
        if (!_sMath2::getCrossLine(&A, &B, &P, &D, &o)) continue;
        // B passed the length test, so when its x is 0 its y is not.
        const float along = B.x != 0.0f ? (o.x - A.x) / B.x : (o.y - A.y) / B.y;
        setComponent(*out, a, o.x);
        setComponent(*out, b, o.y);
        setComponent(*out, c, along * component(d1, c) + component(p1, c));
        return true;
    }
    return false;
}

// The nearest point N = A1 + L*t to B; t clamped to [0, 1] for a segment.
// |L|^2 below epsilon gives A1 and leaves t alone.
void nearestOnSegment(const V3& A1, const V3& L, const V3& B, bool infinite, float epsilon, V3& N, float& t) {
    const float D = L.getLengthSq();
    if (D < epsilon) {
        N = A1;
        return;
    }
    // For A1 at the origin, L = (4, 0, 0) and B = (6, 1, 0), s is 24 / 16 = 1.5; a segment clamps
    // it to 1 and gives (4, 0, 0), a line gives (6, 0, 0).
    float s = (B - A1).dot(L) / D;
    if (!infinite) s = clamp01(s);
    t = s;
    N = A1 + L * s;
}

// Parallel lines have no single nearest pair, so one is chosen by projecting both ends of B onto
// line A. The parameters s1 and s2 tell whether B lies before A, beyond it or alongside. Infinite
// lines simply use B1 and its foot on A.
void parallelSegments(const V3& A1, const V3& A2, const V3& La, const V3& B1, const V3& B2, const V3& Lb,
                      bool infinite, float epsilon, V3& PA, V3& PB) {
    float s1 = 0.0f, s2 = 0.0f;
    nearestOnSegment(A1, La, B1, true, epsilon, PA, s1);
    if (infinite) {
        PB = B1;
        return;
    }
    V3 onA;
    nearestOnSegment(A1, La, B2, true, epsilon, onA, s2);
    // B lies wholly before A1, so its end with the larger parameter is the nearer one; beyond A2
    // it is the end with the smaller parameter.
    if (s1 < 0.0f && s2 < 0.0f) {
        PA = A1;
        PB = s2 > s1 ? B2 : B1;
    } else if (s1 > 1.0f && s2 > 1.0f) {
        PA = A2;
        PB = s2 <= s1 ? B2 : B1;
    } else {
        // Overlapping: the middle of the shared stretch.
        const float m = (clamp01(s1) + clamp01(s2)) * 0.5f;
        // With A from 0 to 4 and B from 2 to 8 on one axis, s1 = 0.5 and s2 = 2 clamp to 0.5 and
        // 1, so m = 0.75 and PA is at 3, the middle of the stretch from 2 to 4.
        PA = A1 + La * m;
        float t = 0.0f;
        nearestOnSegment(B1, Lb, PA, true, epsilon, PB, t);
    }
}

// Moves the nearest points of two infinite lines back onto their segments. a and b must be the
// parameters that produced PA and PB; when both are within 0 to 1 the points are kept as passed
// in. With one outside, that point is clamped to its end and the other is found again from it.
void adjustNearest(const V3& A1, const V3& La, const V3& B1, const V3& Lb, float epsilon, float a, float b, V3& PA,
                   V3& PB) {
    const bool aIn = in01(a), bIn = in01(b);
    float t = 0.0f;
    if (aIn && bIn) return;
    if (aIn) {
        PB = B1 + Lb * clamp01(b);
        nearestOnSegment(A1, La, PB, false, epsilon, PA, t);
        return;
    }
    if (bIn) {
        PA = A1 + La * clamp01(a);
        nearestOnSegment(B1, Lb, PA, false, epsilon, PB, t);
        return;
    }
    PA = A1 + La * clamp01(a);
    float b2 = 0.0f;
    // The projection is left unclamped so that b2 shows whether the foot falls within B. If it
    // does not, the clamped end of B is projected back onto A, and that result onto B once more.
    nearestOnSegment(B1, Lb, PA, true, epsilon, PB, b2);
    if (in01(b2)) return;
    PB = B1 + Lb * clamp01(b2);
    nearestOnSegment(A1, La, PB, false, epsilon, PA, t);
    nearestOnSegment(B1, Lb, PA, false, epsilon, PB, t);
}

// The tolerances that tell the general routine from its segment-only form.
struct Tolerances {
    float degenerateSq;  // |La|^2 or |Lb|^2 below it: a point
    float nearest;       // passed to the nearest point of a degenerate case
    float parallel;      // |denominator| below it: parallel
    float projection;    // passed to the parallel case
    float adjust;        // passed to the clamping of the solution
};

// Finds the a and b for which the vector between A1 + La * a and B1 + Lb * b is perpendicular to
// both directions. For A from (0, 0, 0) to (2, 0, 0) and B from (1, -1, 1) to (1, 3, 1), denom is
// 64, b = 16 / 64 = 0.25 and a = 2 / 4 = 0.5, giving (1, 0, 0) and (1, 0, 1).
void intersectSegments(const V3& A1, const V3& A2, const V3& B1, const V3& B2, bool infinite, const Tolerances& tol,
                       V3& PA, V3& PB) {
    const V3 La = A2 - A1, Lb = B2 - B1;
    const float la2 = La.getLengthSq(), lb2 = Lb.getLengthSq();
    float t = 0.0f;
    // Points are sorted out first because the solution below divides by la2, and a zero length on
    // either side would also make denom 0 and pass for parallel.
    if (la2 < tol.degenerateSq) {
        PA = A1;
        nearestOnSegment(B1, Lb, A1, infinite, tol.nearest, PB, t);
        return;
    }
    if (lb2 < tol.degenerateSq) {
        PB = B1;
        nearestOnSegment(A1, La, B1, infinite, tol.nearest, PA, t);
        return;
    }
    const float g = -La.dot(Lb);
    // This equals la2 * lb2 times the squared sine of the angle between the directions, so it
    // sinks to 0 as they become parallel.
    const float denom = la2 * lb2 - g * g;
    if (std::fabs(denom) < tol.parallel) {
        parallelSegments(A1, A2, La, B1, B2, Lb, infinite, tol.projection, PA, PB);
        return;
    }
    const V3 e = B1 - A1;
    const float s = La.dot(e);
    const float b = (-Lb.dot(e) * la2 - s * g) / denom;
    const float a = (s - g * b) / la2;
    PA = A1 + La * a;
    PB = B1 + Lb * b;
    if (!infinite && (a < 0.0f || a > 1.0f || b < 0.0f || b > 1.0f))
        adjustNearest(A1, La, B1, Lb, tol.adjust, a, b, PA, PB);
}

// Only the first tolerance is squared here, so a segment counts as a point when its length is
// below epsilon.
Tolerances generalTolerances(float epsilon) { return {epsilon * epsilon, epsilon, epsilon, epsilon, epsilon}; }

constexpr Tolerances kSegmentTolerances{kEpsSq, kEpsSq, kEps, kEpsSq, kEps};

void intersectSV(const V3& A1, const V3& A2, const V3& B1, const V3& B2, V3& PA, V3& PB) {
    intersectSegments(A1, A2, B1, B2, false, kSegmentTolerances, PA, PB);
}

void put(const V3& v, float& x, float& y, float& z) {
    x = v.x;
    y = v.y;
    z = v.z;
}

}  // namespace

// The direction must have unit length, since the projection is not divided by it: with (2, 0, 0)
// from the origin, a point at x = 3 would land at x = 12.
void _sMath2::getPointToLine(const V3& point, const V3& origin, const V3& direction, V3* out) {
    *out = origin + direction * (point - origin).dot(direction);
}

// Here s is a distance along the segment, compared with its length L, not a 0 to 1 parameter. The
// extent must have length: a zero one makes s NaN, no test holds and out keeps its old value.
void _sMath2::getPointToSegment(const V3& point, const V3& start, const V3& extent, V3* out) {
    const float L = extent.getLength();
    const float inv = 1.0f / L;
    const float s = (point - start).dot(extent) * inv;
    if (s > 0.0f && s <= L) *out = start + extent * inv * s;
    if (s > L) *out = start + extent;
    if (s <= 0.0f) *out = start;
}

// The point must already lie on the segment's line, because t is read from a single axis, the
// first along which the extent is not 0. A point between the ends passes through unchanged.
void _sMath2::clampLineToSegment(const V3& point, const V3& start, const V3& extent, V3* out) {
    float t;
    if (extent.x != 0.0f)
        t = (point.x - start.x) / extent.x;
    else if (extent.y != 0.0f)
        t = (point.y - start.y) / extent.y;
    else
        t = (point.z - start.z) / extent.z;
    if (t <= 0.0f)
        *out = start;
    else if (t > 1.0f)
        *out = start + extent;
    else
        *out = point;
}

// The double cross product is the part of the normal lying in the circle's plane, reversed, so the
// result is the rim point furthest against the normal. With axis (0, 0, 1) and normal (0, 1, 0), b
// is (0, -1, 0) and the result is centre minus radius in y.
void _sMath2::getCircleToPlanePosition(const V3& centre, const V3& axis, float radius, const V3& normal, V3* out) {
    const V3 b = axis.cross(axis.cross(normal));
    // The axis is parallel to the normal: the whole rim is equally far from the plane, so no rim
    // point stands out.
    if (b.getLengthSq() <= kEps) {
        *out = centre;
        return;
    }
    *out = centre + b * (radius / b.getLength());
}

// Works with slopes, so lines with x direction 0 are handled apart. Lines from (0, 0) along (1, 1)
// and from (0, 4) along (1, -1) have slopes 1 and -1, giving x = 4 / 2 = 2 and y = 2. Out is
// written only on success.
bool _sMath2::getCrossLine(const V2* p1, const V2* d1, const V2* p2, const V2* d2, V2* out) {
    float x, y;
    if (d1->x == 0.0f) {
        if (d2->x == 0.0f) return false;
        x = p1->x;
        y = (d2->y / d2->x) * (p1->x - p2->x) + p2->y;
    } else {
        const float m1 = d1->y / d1->x;
        if (d2->x == 0.0f) {
            x = p2->x;
        } else {
            const float m2 = d2->y / d2->x;
            if (m2 == m1) return false;
            x = ((p2->y - p1->y) + m1 * p1->x - m2 * p2->x) / (m1 - m2);
        }
        y = p1->y + m1 * (x - p1->x);
    }
    out->x = x;
    out->y = y;
    return true;
}

// Both parameters of the line crossing must be within 0 to 1, ends included. Out holds the line
// crossing even when it misses a segment and the answer is false.
bool _sMath2::getCrossSegment(const V2* p1, const V2* d1, const V2* p2, const V2* d2, V2* out) {
    if (!getCrossLine(p1, d1, p2, d2, out)) return false;
    const float t1 = d1->x != 0.0f ? (out->x - p1->x) / d1->x : (out->y - p1->y) / d1->y;
    if (t1 < 0.0f || t1 > 1.0f) return false;
    const float t2 = d2->x != 0.0f ? (out->x - p2->x) / d2->x : (out->y - p2->y) / d2->y;
    return t2 >= 0.0f && t2 <= 1.0f;
}

// Gives the nearest point on each line: out1 on the first, out2 on the second. The offset is the
// part of the gap along the common normal. For the x axis and a line through (3, 0, 5) along y, it
// is (0, 0, 5) and the points are (3, 0, 0) and (3, 0, 5).
bool _sMath2::getCrossLine(const V3* p1, const V3* d1, const V3* p2, const V3* d2, V3* out1, V3* out2) {
    const V3 n = d1->cross(*d2);
    const float len = n.getLength();
    if (len <= kEps) return false;
    // One division by len makes up for n in the dot product, the other for n in the offset, as n
    // is not normalised.
    const float s = (*p2 - *p1).dot(n) / len / len;
    const V3 offset = n * s;
    V3 cross;
    // Line 2 moved into the plane of line 1 crosses it there.
    if (!crossPoint(*p1, *d1, *p2 - offset, *d2, &cross)) return false;
    *out1 = cross;
    *out2 = cross + offset;
    return true;
}

// True means that a pair of points was found, not that the segments meet; the caller has to
// compare out1 with out2. Each point is first clamped to its own segment, then each is found again
// as the nearest to the other, out1 before out2.
bool _sMath2::getCrossSegment(const V3* p1, const V3* d1, const V3* p2, const V3* d2, V3* out1, V3* out2) {
    if (!getCrossLine(p1, d1, p2, d2, out1, out2)) return false;
    clampLineToSegment(V3(*out1), *p1, *d1, out1);
    clampLineToSegment(V3(*out2), *p2, *d2, out2);
    getPointToSegment(V3(*out2), *p1, *d1, out1);
    getPointToSegment(V3(*out1), *p2, *d2, out2);
    return true;
}

bool _sMath2::detectLineVsPlane(const V3& origin, const V3& direction, const V3& point, const V3& normal, V3* out) {
    float t;
    if (!planeParameter(origin, direction, point, normal, &t)) return false;
    *out = origin + direction * t;
    return true;
}

bool _sMath2::detectSegmentVsPlane(const V3& start, const V3& extent, const V3& point, const V3& normal, V3* out) {
    float t;
    if (!planeParameter(start, extent, point, normal, &t)) return false;
    if (t < 0.0f || t > 1.0f) return false;
    *out = start + extent * t;
    return true;
}

// Out receives the plane crossing even when that lies outside the quad and the answer is false;
// the segment tests against polygons do the same.
bool _sMath2::detectLineVsQuad(const V3& origin, const V3& direction, const V3& c0, const V3& c1, const V3& c2,
                               const V3& c3, const V3& normal, V3* out) {
    if (!detectLineVsPlane(origin, direction, c0, normal, out)) return false;
    return detectPointInQuad(*out, c0, c1, c2, c3);
}

// Reports the first face hit in table order, which need not be the nearest along the line, and
// accepts hits behind the origin too. Normals must follow the face order of the corner table. Out
// is untouched on a miss.
bool _sMath2::detectLineVsBox(const V3& origin, const V3& direction, const V3* vertices, const V3* normals, V3* out) {
    for (int face = 0; face < 6; ++face) {
        const uint32_t* c = _sPhysics::ulPlane2VertexList_Box[face];
        V3 hit;
        if (!detectLineVsPlane(origin, direction, vertices[c[0]], normals[face], &hit)) continue;
        if (detectPointInQuad(hit, vertices[c[0]], vertices[c[1]], vertices[c[2]], vertices[c[3]])) {
            *out = hit;
            return true;
        }
    }
    return false;
}

bool _sMath2::detectSegmentVsTriangle(const V3& start, const V3& extent, const V3& c0, const V3& c1, const V3& c2,
                                      const V3& normal, V3* out) {
    if (!detectSegmentVsPlane(start, extent, c0, normal, out)) return false;
    return detectPointInTriangle(*out, c0, c1, c2);
}

bool _sMath2::detectSegmentVsQuad(const V3& start, const V3& extent, const V3& c0, const V3& c1, const V3& c2,
                                  const V3& c3, const V3& normal, V3* out) {
    if (!detectSegmentVsPlane(start, extent, c0, normal, out)) return false;
    return detectPointInQuad(*out, c0, c1, c2, c3);
}

namespace {

// The polygon's normal from its first three corners, unnormalised for the
// plane test and of unit length once the plane is crossed.
bool segmentCrossesPolygonPlane(const V3& start, const V3& extent, const V3& c0, const V3& c1, const V3& c2, V3* out,
                                V3* normal) {
    *normal = (c0 - c1).cross(c0 - c2);
    // Three corners in one line give a zero normal, which fails this test as parallel, so the
    // division by its length below is not reached.
    if (!_sMath2::detectSegmentVsPlane(start, extent, c0, *normal, out)) return false;
    *normal = *normal * (1.0f / normal->getLength());
    return true;
}

}  // namespace

bool _sMath2::detectSegmentVsTriangle(const V3& start, const V3& extent, const V3& c0, const V3& c1, const V3& c2,
                                      V3* out, V3* normal) {
    if (!segmentCrossesPolygonPlane(start, extent, c0, c1, c2, out, normal)) return false;
    return detectPointInTriangle(*out, c0, c1, c2);
}

// The plane comes from c0, c1 and c2 alone, so c3 must lie in it. Reversing the corner order
// reverses the normal.
bool _sMath2::detectSegmentVsQuad(const V3& start, const V3& extent, const V3& c0, const V3& c1, const V3& c2,
                                  const V3& c3, V3* out, V3* normal) {
    if (!segmentCrossesPolygonPlane(start, extent, c0, c1, c2, out, normal)) return false;
    return detectPointInQuad(*out, c0, c1, c2, c3);
}

// The point must lie in the triangle's plane. Seen from a point inside, the edges all turn the
// same way, so their cross products agree in sign whatever the winding. For corners (0, 0), (1,
// 0), (0, 1) and point (2, 2), the turns are 2, -3 and 2, so it is outside.
bool _sMath2::detectPointInTriangle(const V3& point, const V3& c0, const V3& c1, const V3& c2) {
    const V3 u = point - c0, v = point - c1, w = point - c2;
    const V3 m = w.cross(u);
    return u.cross(v).dot(m) >= -kEps && v.cross(w).dot(m) >= -kEps;
}

// The same edge test with four edges, so the quad must be convex and its corners given in order
// around it.
bool _sMath2::detectPointInQuad(const V3& point, const V3& c0, const V3& c1, const V3& c2, const V3& c3) {
    const V3 u = point - c0, v = point - c1, w = point - c2, x = point - c3;
    const V3 m = x.cross(u);
    return u.cross(v).dot(m) >= -kEps && v.cross(w).dot(m) >= -kEps && w.cross(x).dot(m) >= -kEps;
}

// Takes the radius already squared and needs a unit direction. Out is the line's nearest point to
// the centre, not where it enters the sphere, and is written on a miss as well.
bool _sMath2::detectLineVsSphere(const V3& origin, const V3& direction, const V3& centre, float radiusSq, V3* out) {
    getPointToLine(centre, origin, direction, out);
    return (*out - centre).getLengthSq() <= radiusSq;
}

bool _sMath2::detectLineVsCylinder(const V3& origin, const V3& direction, const V3& axisStart, const V3& axisEnd,
                                   float radius, V3* out) {
    V3 PA, PB;
    // A long segment stands in for the line, 4000 direction lengths each way. The axis is a
    // segment too, so distances near its ends are measured from the end point and the ends act as
    // rounded.
    intersectSV(origin - direction * 4000.0f, origin + direction * 4000.0f, axisStart, axisEnd, PA, PB);
    const V3 gap = PA - PB;
    if (!(gap.getLengthSq() < radius * radius)) return false;
    *out = PB + gap * 0.5f;
    return true;
}

// The normal points from the segment towards the axis, and depth is how far the segment's nearest
// point is inside the radius. The contact point is halfway between that point and the surface:
// with radius 2 and distance 1, depth is 1 and the factor 0.5 - 2 puts it 1.5 from the axis.
bool _sMath2::detectSegmentVsCylinder(const V3& start, const V3& end, const V3& axisStart, const V3& axisEnd,
                                      float radius, V3* point, V3* normal, float* depth) {
    V3 PA, PB;
    intersectSV(axisStart, axisEnd, start, end, PA, PB);
    const V3 v = PA - PB;
    if (!(v.getLengthSq() < radius * radius)) return false;
    const float len = v.getLength();
    const float d = radius - len;
    const V3 n{v.x / len, v.y / len, v.z / len};
    *depth = d;
    *normal = n;
    *point = PA + n * (d * 0.5f - radius);
    return true;
}

void IntersectLineSegments(float A1x, float A1y, float A1z, float A2x, float A2y, float A2z, float B1x, float B1y,
                           float B1z, float B2x, float B2y, float B2z, bool infiniteLines, float epsilon, float& PAx,
                           float& PAy, float& PAz, float& PBx, float& PBy, float& PBz, float& NPx, float& NPy,
                           float& NPz, float& NVx, float& NVy, float& NVz, bool& trueIntersection) {
    V3 PA{PAx, PAy, PAz}, PB{PBx, PBy, PBz};
    intersectSegments({A1x, A1y, A1z}, {A2x, A2y, A2z}, {B1x, B1y, B1z}, {B2x, B2y, B2z}, infiniteLines,
                      generalTolerances(epsilon), PA, PB);
    const V3 NV = PB - PA;
    put(PA, PAx, PAy, PAz);
    put(PB, PBx, PBy, PBz);
    put((PA + PB) * 0.5f, NPx, NPy, NPz);
    put(NV, NVx, NVy, NVz);
    // The gap is the sum of the absolute components, not the length: (0.3, 0.4, 0) counts as 0.7,
    // not 0.5.
    trueIntersection = std::fabs(NV.x) + std::fabs(NV.y) + std::fabs(NV.z) < epsilon;
}

// L is the extent from A1, not the end point. When it is too short, parameter keeps the caller's
// value, so set it beforehand.
void FindNearestPointOnLineSegment(float A1x, float A1y, float A1z, float Lx, float Ly, float Lz, float Bx, float By,
                                   float Bz, bool infiniteLine, float epsilon, float& Nx, float& Ny, float& Nz,
                                   float& parameter) {
    V3 N{Nx, Ny, Nz};
    nearestOnSegment({A1x, A1y, A1z}, {Lx, Ly, Lz}, {Bx, By, Bz}, infiniteLine, epsilon, N, parameter);
    put(N, Nx, Ny, Nz);
}

void FindNearestPointOfParallelLineSegments(float A1x, float A1y, float A1z, float A2x, float A2y, float A2z,
                                            float Lax, float Lay, float Laz, float B1x, float B1y, float B1z,
                                            float B2x, float B2y, float B2z, float Lbx, float Lby, float Lbz,
                                            bool infiniteLines, float epsilon, float& PAx, float& PAy, float& PAz,
                                            float& PBx, float& PBy, float& PBz) {
    V3 PA{PAx, PAy, PAz}, PB{PBx, PBy, PBz};
    parallelSegments({A1x, A1y, A1z}, {A2x, A2y, A2z}, {Lax, Lay, Laz}, {B1x, B1y, B1z}, {B2x, B2y, B2z},
                     {Lbx, Lby, Lbz}, infiniteLines, epsilon, PA, PB);
    put(PA, PAx, PAy, PAz);
    put(PB, PBx, PBy, PBz);
}

void AdjustNearestPoints(float A1x, float A1y, float A1z, float Lax, float Lay, float Laz, float B1x, float B1y,
                         float B1z, float Lbx, float Lby, float Lbz, float epsilon, float a, float b, float& PAx,
                         float& PAy, float& PAz, float& PBx, float& PBy, float& PBz) {
    // The incoming points matter here: they are returned as they are when a and b are both in
    // range.
    V3 PA{PAx, PAy, PAz}, PB{PBx, PBy, PBz};
    adjustNearest({A1x, A1y, A1z}, {Lax, Lay, Laz}, {B1x, B1y, B1z}, {Lbx, Lby, Lbz}, epsilon, a, b, PA, PB);
    put(PA, PAx, PAy, PAz);
    put(PB, PBx, PBy, PBz);
}

void IntersectLineSegments_SV(float A1x, float A1y, float A1z, float A2x, float A2y, float A2z, float B1x, float B1y,
                              float B1z, float B2x, float B2y, float B2z, float& PAx, float& PAy, float& PAz,
                              float& PBx, float& PBy, float& PBz) {
    V3 PA{PAx, PAy, PAz}, PB{PBx, PBy, PBz};
    intersectSV({A1x, A1y, A1z}, {A2x, A2y, A2z}, {B1x, B1y, B1z}, {B2x, B2y, B2z}, PA, PB);
    put(PA, PAx, PAy, PAz);
    put(PB, PBx, PBy, PBz);
}

void FindNearestPointOnLineSegment_SV(float A1x, float A1y, float A1z, float Lx, float Ly, float Lz, float Bx,
                                      float By, float Bz, float& Nx, float& Ny, float& Nz) {
    V3 N{Nx, Ny, Nz};
    float t = 0.0f;
    nearestOnSegment({A1x, A1y, A1z}, {Lx, Ly, Lz}, {Bx, By, Bz}, false, kEpsSq, N, t);
    put(N, Nx, Ny, Nz);
}

void FindNearestPointOfParallelLineSegments_SV(float A1x, float A1y, float A1z, float A2x, float A2y, float A2z,
                                               float Lax, float Lay, float Laz, float B1x, float B1y, float B1z,
                                               float B2x, float B2y, float B2z, float Lbx, float Lby, float Lbz,
                                               float& PAx, float& PAy, float& PAz, float& PBx, float& PBy,
                                               float& PBz) {
    FindNearestPointOfParallelLineSegments(A1x, A1y, A1z, A2x, A2y, A2z, Lax, Lay, Laz, B1x, B1y, B1z, B2x, B2y, B2z,
                                           Lbx, Lby, Lbz, false, kEpsSq, PAx, PAy, PAz, PBx, PBy, PBz);
}

namespace KScene {

// NaN fails both comparisons and so comes out as low.
template <class T>
T clamp(T value, T low, T high) {
    if (value > high) return high;
    if (value > low) return value;
    return low;
}

// Tests the segment's nearest point to the centre; just touching is no hit. From (-2, 1, 0) to (2,
// 1, 0) with the centre at the origin and radius 2, t = 8 / 16 = 0.5, q = (0, 1, 0) and 1 < 4
// answers true.
template <class V, class T>
bool testIntersectionLineSegmentAgainstSphere(const V& p0, const V& p1, const V& centre, T radius) {
    const V d = p1 - p0;
    const V w = p0 - centre;
    // A zero-length segment gives NaN here, which the clamp turns into 0.
    const T t = clamp<T>(-d.dot(w) / d.dot(d), T(0), T(1));
    const V q = w + d * t;
    return q.dot(q) < radius * radius;
}

// The template bodies are in this source file, so other sources can link only to the types
// instantiated here; a new type needs its own line.
template float clamp<float>(float, float, float);
template bool testIntersectionLineSegmentAgainstSphere<_sVector3d, float>(const _sVector3d&, const _sVector3d&,
                                                                          const _sVector3d&, float);

}  // namespace KScene
