// Stateless intersection and nearest-point tests on the engine's vectors,
// and the closest points of two 3D segments.
//
// A line is a point and a direction (any length unless said otherwise); a
// segment given by a start and an extent runs from start to start + extent.
// A test returns true for a hit and leaves every output it does not reach
// as it was. Tolerances are absolute: 1.1920929e-7, its square
// 1.4210855e-14, or the caller's.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

struct _sPhysics {
    // The corners of the six faces of a box of 8 vertices (vertex 0 at one
    // corner, 1 to 3 one edge away, 4 to 6 two, 7 opposite); the first corner
    // is the face's plane point. Faces 0/1, 2/3 and 4/5 are opposite pairs.
    static constexpr uint32_t ulPlane2VertexList_Box[6][4] = {
        {7, 4, 1, 5}, {6, 3, 0, 2}, {7, 6, 2, 4}, {5, 1, 0, 3}, {7, 5, 3, 6}, {4, 2, 0, 1},
    };
};

class _sMath2 {
public:
    using V2 = _sSerial::_sVector2d;
    using V3 = _sSerial::_sVector3d;

    // The foot of the perpendicular from point on the line; direction unit.
    static void getPointToLine(const V3& point, const V3& origin, const V3& direction, V3* out);
    // The point of the segment nearest to point.
    static void getPointToSegment(const V3& point, const V3& start, const V3& extent, V3* out);
    // point, taken to lie on the segment's line, clamped to the segment.
    static void clampLineToSegment(const V3& point, const V3& start, const V3& extent, V3* out);
    // The point of the circle (centre, plane across axis, radius) lowest
    // along normal; the centre when normal runs along the axis.
    static void getCircleToPlanePosition(const V3& centre, const V3& axis, float radius, const V3& normal, V3* out);

    // The crossing of two 2D lines; false when their slopes are exactly equal
    // (coinciding lines too) or both are vertical.
    static bool getCrossLine(const V2* p1, const V2* d1, const V2* p2, const V2* d2, V2* out);
    // As getCrossLine, true only when the crossing lies on both segments; out
    // holds the crossing whenever the lines cross.
    static bool getCrossSegment(const V2* p1, const V2* d1, const V2* p2, const V2* d2, V2* out);
    // The closest pair of two 3D lines, out1 on line 1 and out2 on line 2;
    // false for parallel lines, and when no axis plane gives the crossing.
    static bool getCrossLine(const V3* p1, const V3* d1, const V3* p2, const V3* d2, V3* out1, V3* out2);
    // The closest pair of two 3D lines, clamped to the two segments.
    static bool getCrossSegment(const V3* p1, const V3* d1, const V3* p2, const V3* d2, V3* out1, V3* out2);

    static bool detectLineVsPlane(const V3& origin, const V3& direction, const V3& point, const V3& normal, V3* out);
    static bool detectSegmentVsPlane(const V3& start, const V3& extent, const V3& point, const V3& normal, V3* out);
    // out is the plane crossing whenever the plane is crossed.
    static bool detectLineVsQuad(const V3& origin, const V3& direction, const V3& c0, const V3& c1, const V3& c2,
                                 const V3& c3, const V3& normal, V3* out);
    // The first face in table order that the line crosses inside, not the
    // nearest one.
    static bool detectLineVsBox(const V3& origin, const V3& direction, const V3* vertices, const V3* normals,
                                V3* out);
    // out is the plane crossing whenever the segment crosses the plane.
    static bool detectSegmentVsTriangle(const V3& start, const V3& extent, const V3& c0, const V3& c1, const V3& c2,
                                        const V3& normal, V3* out);
    static bool detectSegmentVsQuad(const V3& start, const V3& extent, const V3& c0, const V3& c1, const V3& c2,
                                    const V3& c3, const V3& normal, V3* out);
    // These compute the normal (c0 - c1) x (c0 - c2) and return it, of unit
    // length once the plane is crossed.
    static bool detectSegmentVsTriangle(const V3& start, const V3& extent, const V3& c0, const V3& c1, const V3& c2,
                                        V3* out, V3* normal);
    static bool detectSegmentVsQuad(const V3& start, const V3& extent, const V3& c0, const V3& c1, const V3& c2,
                                    const V3& c3, V3* out, V3* normal);
    // Inside or on the border, whatever the winding; the point lies in the
    // polygon's plane and the quad is convex with its corners in order.
    static bool detectPointInTriangle(const V3& point, const V3& c0, const V3& c1, const V3& c2);
    static bool detectPointInQuad(const V3& point, const V3& c0, const V3& c1, const V3& c2, const V3& c3);
    // The fourth argument is the SQUARED radius; out is always the foot of
    // the perpendicular from the centre. direction unit.
    static bool detectLineVsSphere(const V3& origin, const V3& direction, const V3& centre, float radiusSq, V3* out);
    // out: the midpoint of the closest pair. direction unit.
    static bool detectLineVsCylinder(const V3& origin, const V3& direction, const V3& axisStart, const V3& axisEnd,
                                     float radius, V3* out);
    // normal points from the segment towards the axis; point is midway
    // between the segment's closest point and the cylinder's surface.
    static bool detectSegmentVsCylinder(const V3& start, const V3& end, const V3& axisStart, const V3& axisEnd,
                                        float radius, V3* point, V3* normal, float* depth);
};

// The closest points of two 3D segments (or infinite lines), each vector as
// three floats. PA lies on A, PB on B; NP is their midpoint and NV = PB - PA;
// trueIntersection when |NV.x| + |NV.y| + |NV.z| < epsilon.
void IntersectLineSegments(float A1x, float A1y, float A1z, float A2x, float A2y, float A2z, float B1x, float B1y,
                           float B1z, float B2x, float B2y, float B2z, bool infiniteLines, float epsilon, float& PAx,
                           float& PAy, float& PAz, float& PBx, float& PBy, float& PBz, float& NPx, float& NPy,
                           float& NPz, float& NVx, float& NVy, float& NVz, bool& trueIntersection);
// The point of the segment A1 + t*L (or of the line) nearest to B; a
// segment with |L|^2 below epsilon gives A1 and leaves parameter alone.
void FindNearestPointOnLineSegment(float A1x, float A1y, float A1z, float Lx, float Ly, float Lz, float Bx, float By,
                                   float Bz, bool infiniteLine, float epsilon, float& Nx, float& Ny, float& Nz,
                                   float& parameter);
void FindNearestPointOfParallelLineSegments(float A1x, float A1y, float A1z, float A2x, float A2y, float A2z,
                                            float Lax, float Lay, float Laz, float B1x, float B1y, float B1z,
                                            float B2x, float B2y, float B2z, float Lbx, float Lby, float Lbz,
                                            bool infiniteLines, float epsilon, float& PAx, float& PAy, float& PAz,
                                            float& PBx, float& PBy, float& PBz);
// Moves the unbounded solution a, b back onto the two segments.
void AdjustNearestPoints(float A1x, float A1y, float A1z, float Lax, float Lay, float Laz, float B1x, float B1y,
                         float B1z, float Lbx, float Lby, float Lbz, float epsilon, float a, float b, float& PAx,
                         float& PAy, float& PAz, float& PBx, float& PBy, float& PBz);
// Segments only, with fixed tolerances.
void IntersectLineSegments_SV(float A1x, float A1y, float A1z, float A2x, float A2y, float A2z, float B1x, float B1y,
                              float B1z, float B2x, float B2y, float B2z, float& PAx, float& PAy, float& PAz,
                              float& PBx, float& PBy, float& PBz);
void FindNearestPointOnLineSegment_SV(float A1x, float A1y, float A1z, float Lx, float Ly, float Lz, float Bx,
                                      float By, float Bz, float& Nx, float& Ny, float& Nz);
void FindNearestPointOfParallelLineSegments_SV(float A1x, float A1y, float A1z, float A2x, float A2y, float A2z,
                                               float Lax, float Lay, float Laz, float B1x, float B1y, float B1z,
                                               float B2x, float B2y, float B2z, float Lbx, float Lby, float Lbz,
                                               float& PAx, float& PAy, float& PAz, float& PBx, float& PBy,
                                               float& PBz);

namespace KScene {

// high when value > high, else value when value > low, else low (NaN too).
// Only the float instance exists.
template <class T>
T clamp(T value, T low, T high);

// Whether the segment p0-p1 passes strictly within radius of centre; a
// zero-length segment tests p0. Only the _sVector3d/float instance exists.
template <class V, class T>
bool testIntersectionLineSegmentAgainstSphere(const V& p0, const V& p1, const V& centre, T radius);

}  // namespace KScene
