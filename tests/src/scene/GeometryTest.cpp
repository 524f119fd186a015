// The geometry tests: 2D and 3D line crossings, lines and segments against
// planes, polygons, boxes, spheres and cylinders, the closest points of two
// segments and the scene framework's clamp and segment-sphere test. Outputs
// start as a marker value so that untouched outputs show.
#include <gtest/gtest.h>

#include <cmath>

#include "src/scene/Math2.h"

using _sSerial::_sVector2d;
using _sSerial::_sVector3d;

namespace {

using V2 = _sVector2d;
using V3 = _sVector3d;

// No expected point in these tables has a -99 coordinate, so a real result cannot pass for an
// untouched output.
const V2 kMark2{-99.0f, -99.0f};
const V3 kMark3{-99.0f, -99.0f, -99.0f};

::testing::AssertionResult near3(const V3& a, const V3& b, float tol = 1e-6f) {
    // The tolerance is absolute, inclusive and taken per axis, not as a distance. A NaN coordinate
    // fails its comparison, so it is reported as a mismatch.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

}  // namespace

// A line is a start point plus t times a direction; its segment is the part with t from 0 to 1.
// Each case goes through both forms, so the table shows where only the segment's range check
// changes the answer.
TEST(Geometry, CrossingsIn2D) {
    struct Case {
        const char* name;
        V2 p1, d1, p2, d2;
        bool line, segment;
        // One expected point serves both calls: the segment form writes the crossing even when it
        // returns false because the crossing lies outside a segment.
        V2 out;  // kMark2 when untouched
    };
    // Vertical lines have no finite slope, so they appear as both first and second argument. In
    // "second segment short of the crossing", y = -1 + 0.5t reaches 0 at t = 2, so the lines cross
    // at (1, 0) but the segments do not. With both parameters at exactly 1 the ends still count.
    const Case cases[] = {
        {"two vertical lines", {0, 0}, {0, 1}, {1, 0}, {0, 2}, false, false, kMark2},
        {"vertical x = 2 and the diagonal", {2, 0}, {0, 1}, {0, 0}, {1, 1}, true, false, {2, 2}},
        {"diagonal and vertical x = 2", {0, 0}, {1, 1}, {2, -5}, {0, 10}, true, false, {2, 2}},
        {"equal slopes, coinciding", {0, 0}, {1, 1}, {3, 3}, {2, 2}, false, false, kMark2},
        {"equal slopes, apart", {0, 0}, {1, 2}, {0, 1}, {2, 4}, false, false, kMark2},
        {"segments crossing at (1, 0)", {0, 0}, {2, 0}, {1, -1}, {0, 2}, true, true, {1, 0}},
        {"second segment short of the crossing", {0, 0}, {2, 0}, {1, -1}, {0, 0.5f}, true, false, {1, 0}},
        {"first segment short of the crossing", {0, 0}, {0.5f, 0}, {1, -1}, {0, 2}, true, false, {1, 0}},
        {"crossing at both segments' ends", {0, 0}, {1, 1}, {2, 0}, {-1, 1}, true, true, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        V2 out = kMark2;
        EXPECT_EQ(_sMath2::getCrossLine(&c.p1, &c.d1, &c.p2, &c.d2, &out), c.line);
        EXPECT_EQ(out, c.out);
        // The marker is put back so that the second call's own write is tested, not what the line
        // form left behind.
        out = kMark2;
        EXPECT_EQ(_sMath2::getCrossSegment(&c.p1, &c.d1, &c.p2, &c.d2, &out), c.segment);
        EXPECT_EQ(out, c.out);
    }
}

// In 3D each form gives two points, one on each line. The segment form's expected points are the
// line form's, each clamped to its own segment.
TEST(Geometry, CrossingsIn3D) {
    struct Case {
        const char* name;
        V3 p1, d1, p2, d2;
        // One flag serves both forms: clamping does not turn a success into a failure, unlike the
        // 2D segment test. True therefore doesn't mean that the two points meet.
        bool ok;
        V3 line1, line2, segment1, segment2;
    };
    // In "skew" the lines are closest at (2, 0, 0) and (2, 0, 3). That is t = 2 on the first,
    // clamped to (1, 0, 0), and t = -1 on the second, clamped to (2, 1, 3). In the last case the
    // first direction vanishes in xz, while the second is only 2e-4 long in xy and yz.
    const Case cases[] = {
        // Skew lines: the x axis and a line along y at x = 2, z = 3.
        {"skew", {0, 0, 0}, {1, 0, 0}, {2, 1, 3}, {0, 1, 0}, true, {2, 0, 0}, {2, 0, 3}, {1, 0, 0}, {2, 1, 3}},
        {"skew within both segments", {0, 0, 0}, {4, 0, 0}, {2, -1, 3}, {0, 2, 0}, true, {2, 0, 0}, {2, 0, 3},
         {2, 0, 0}, {2, 0, 3}},
        {"crossing in the yz projection", {0, 0, 0}, {0, 1, 1}, {0, 2, 0}, {0, 0, 1}, true, {0, 2, 2}, {0, 2, 2},
         {0, 1, 1}, {0, 2, 1}},
        {"parallel", {0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}, false, kMark3, kMark3, kMark3, kMark3},
        // Not parallel, but every projection has a direction too short: no
        // crossing is found, and that is reported.
        {"no projection crosses", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2e-4f, 0, 2e-4f}, false, kMark3, kMark3, kMark3,
         kMark3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        V3 o1 = kMark3, o2 = kMark3;
        EXPECT_EQ(_sMath2::getCrossLine(&c.p1, &c.d1, &c.p2, &c.d2, &o1, &o2), c.ok);
        EXPECT_TRUE(near3(o1, c.line1));
        EXPECT_TRUE(near3(o2, c.line2));
        // Both markers are restored, because a failing segment call must also leave its outputs
        // alone.
        o1 = kMark3;
        o2 = kMark3;
        EXPECT_EQ(_sMath2::getCrossSegment(&c.p1, &c.d1, &c.p2, &c.d2, &o1, &o2), c.ok);
        EXPECT_TRUE(near3(o1, c.segment1));
        EXPECT_TRUE(near3(o2, c.segment2));
    }
}

TEST(Geometry, NearestPointsOnLinesSegmentsAndCircles) {
    V3 out;
    // The foot of the perpendicular is at t = 3, well past the direction's own length of 1:
    // nothing is clamped here.
    _sMath2::getPointToLine({3, 4, 0}, {0, 0, 0}, {1, 0, 0}, &out);
    EXPECT_EQ(out, (V3{3, 0, 0}));

    // The two expectations differ only for a point beside the segment: getPointToSegment projects
    // it, while clampLineToSegment hands it back unchanged.
    struct Case {
        V3 point, segment, clamped;
    };
    // Segment (1, 0, 0) + (2, 0, 0).
    const Case cases[] = {
        {{-1, 5, 0}, {1, 0, 0}, {1, 0, 0}},
        {{2, 5, 0}, {2, 0, 0}, {2, 5, 0}},
        {{9, 5, 0}, {3, 0, 0}, {3, 0, 0}},
    };
    for (const auto& c : cases) {
        // For (2, 5, 0), t = (2 - 1) / 2 = 0.5 gives (2, 0, 0). The other two points project to t
        // = -1 and t = 4 and end on the start and the end.
        _sMath2::getPointToSegment(c.point, {1, 0, 0}, {2, 0, 0}, &out);
        EXPECT_TRUE(near3(out, c.segment));
        // The clamp takes the point as lying on the line: inside, it stays.
        _sMath2::clampLineToSegment(c.point, {1, 0, 0}, {2, 0, 0}, &out);
        EXPECT_TRUE(near3(out, c.clamped));
    }
    // A segment along z: the clamp falls through to the z component.
    _sMath2::clampLineToSegment({0, 0, 7}, {0, 0, 1}, {0, 0, 2}, &out);
    // With x and y of the direction zero, only z can tell the position: 7 lies beyond 1 + 2, so
    // the end at z = 3 is expected.
    EXPECT_EQ(out, (V3{0, 0, 3}));

    // A circle of radius 2 across the z axis: its lowest point along a
    // downward tilted normal; a normal along the axis gives the centre.
    _sMath2::getCircleToPlanePosition({1, 1, 1}, {0, 0, 1}, 2.0f, {0, 1, 1}, &out);
    // The part of (0, 1, 1) within the circle's plane is (0, 1, 0); going 2 against it from the
    // centre gives y = 1 - 2 = -1.
    EXPECT_TRUE(near3(out, {1, -1, 1}));
    _sMath2::getCircleToPlanePosition({1, 1, 1}, {0, 0, 1}, 2.0f, {0, 0, -3}, &out);
    // This normal has no part within the circle's plane, so there is no downhill direction to
    // follow.
    EXPECT_EQ(out, (V3{1, 1, 1}));
}

// The plane is given by a point and a normal. The point (5, 5, 1) lies away from all the
// crossings, so only its height along the normal can affect the results.
TEST(Geometry, LinesAndSegmentsAgainstPlanes) {
    struct Case {
        const char* name;
        V3 origin, direction;
        bool line, segment;
        // The outputs are listed apart because a segment miss must leave out untouched, even where
        // the line form finds a crossing. The 2D segment form differs in this.
        V3 lineOut, segmentOut;
    };
    // The plane z = 1.
    const Case cases[] = {
        {"crossing at t = 1", {0, 0, -1}, {0, 0, 2}, true, true, {0, 0, 1}, {0, 0, 1}},
        {"crossing at t = 0", {2, 3, 1}, {1, 0, 5}, true, true, {2, 3, 1}, {2, 3, 1}},
        {"crossing at t = 0.5", {0, 0, 0}, {2, 0, 2}, true, true, {1, 0, 1}, {1, 0, 1}},
        {"short of the plane", {0, 0, -1}, {0, 0, 0.5f}, true, false, {0, 0, 1}, kMark3},
        {"behind the start", {0, 0, 2}, {0, 0, 1}, true, false, {0, 0, 1}, kMark3},
        {"nearly parallel: n.d = 1e-8", {0, 0, 0}, {1, 0, 1e-8f}, false, false, kMark3, kMark3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        V3 out = kMark3;
        EXPECT_EQ(_sMath2::detectLineVsPlane(c.origin, c.direction, {5, 5, 1}, {0, 0, 1}, &out), c.line);
        EXPECT_EQ(out, c.lineOut);
        out = kMark3;
        EXPECT_EQ(_sMath2::detectSegmentVsPlane(c.origin, c.direction, {5, 5, 1}, {0, 0, 1}, &out), c.segment);
        EXPECT_EQ(out, c.segmentOut);
    }
}

TEST(Geometry, PointsInTrianglesAndQuadsForBothWindings) {
    // The quad is a square of side 2, and the triangle a, b, c is its half with y <= x.
    const V3 a{0, 0, 0}, b{2, 0, 0}, c{2, 2, 0}, d{0, 2, 0};
    struct Case {
        V3 point;
        bool triangle, quad;
    };
    // Edges and corners count as inside. The last point is only 0.01 outside, which shows that the
    // edge has no slack of that size.
    const Case cases[] = {
        {{1.5f, 0.5f, 0}, true, true},   // inside
        {{1, 0, 0}, true, true},         // on the edge a-b
        {{2, 2, 0}, true, true},         // a corner
        {{1, 1, 0}, true, true},         // on the edge c-a of the triangle
        {{0.5f, 1.5f, 0}, false, true},  // beyond the triangle, inside the quad
        {{3, 1, 0}, false, false},
        {{1, -0.01f, 0}, false, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.point.x << ", " << t.point.y);
        EXPECT_EQ(_sMath2::detectPointInTriangle(t.point, a, b, c), t.triangle);
        // Swapping b and c, or passing the quad's corners backwards, turns the computed normal
        // round. The answers must not change, so callers need not care about winding.
        EXPECT_EQ(_sMath2::detectPointInTriangle(t.point, a, c, b), t.triangle);
        EXPECT_EQ(_sMath2::detectPointInQuad(t.point, a, b, c, d), t.quad);
        EXPECT_EQ(_sMath2::detectPointInQuad(t.point, d, c, b, a), t.quad);
    }
}

TEST(Geometry, SegmentsAndLinesAgainstPolygons) {
    const V3 a{0, 0, 0}, b{2, 0, 0}, c{2, 2, 0}, d{0, 2, 0}, up{0, 0, 1};
    V3 out = kMark3, normal = kMark3;
    // Through the triangle.
    EXPECT_TRUE(_sMath2::detectSegmentVsTriangle({1.5f, 0.5f, -1}, {0, 0, 2}, a, b, c, up, &out));
    EXPECT_EQ(out, (V3{1.5f, 0.5f, 0}));
    // Through the plane beside it: out still holds the crossing.
    out = kMark3;
    EXPECT_FALSE(_sMath2::detectSegmentVsTriangle({0.5f, 1.5f, -1}, {0, 0, 2}, a, b, c, up, &out));
    EXPECT_EQ(out, (V3{0.5f, 1.5f, 0}));
    out = kMark3;
    // The segment that just missed the triangle hits the quad, because (0.5, 1.5) lies in the
    // square's other half.
    EXPECT_TRUE(_sMath2::detectSegmentVsQuad({0.5f, 1.5f, -1}, {0, 0, 2}, a, b, c, d, up, &out));
    EXPECT_EQ(out, (V3{0.5f, 1.5f, 0}));
    // Short of the plane: nothing written.
    out = kMark3;
    EXPECT_FALSE(_sMath2::detectSegmentVsQuad({0.5f, 1.5f, -1}, {0, 0, 0.5f}, a, b, c, d, up, &out));
    EXPECT_EQ(out, kMark3);

    // The forms that compute the normal: (a - b) x (a - c), unit once crossed.
    EXPECT_TRUE(_sMath2::detectSegmentVsTriangle({1.5f, 0.5f, 1}, {0, 0, -2}, a, b, c, &out, &normal));
    // (a - b) x (a - c) = (-2, 0, 0) x (-2, -2, 0) = (0, 0, 4), which becomes (0, 0, 1) once the
    // plane is crossed.
    EXPECT_EQ(normal, (V3{0, 0, 1}));
    EXPECT_EQ(out, (V3{1.5f, 0.5f, 0}));
    EXPECT_FALSE(_sMath2::detectSegmentVsQuad({0.5f, 1.5f, 1}, {0, 0, 0.5f}, a, b, c, d, &out, &normal));
    // This segment starts at z = 1 and moves away, so the plane is not crossed and the normal
    // keeps its length of 4. Callers can take it as a unit vector only after a crossing.
    EXPECT_EQ(normal, (V3{0, 0, 4}));
    EXPECT_TRUE(_sMath2::detectSegmentVsQuad({0.5f, 1.5f, 1}, {0, 0, -2}, d, c, b, a, &out, &normal));
    // The reversed corner order flips the normal although the segment still runs downwards:
    // winding decides the side, not the direction of travel.
    EXPECT_EQ(normal, (V3{0, 0, -1}));

    // A line against the quad.
    EXPECT_TRUE(_sMath2::detectLineVsQuad({1, 1, 5}, {0, 0, 1}, a, b, c, d, up, &out));
    // The crossing is at t = -5, behind the origin, which a line accepts.
    EXPECT_EQ(out, (V3{1, 1, 0}));
    EXPECT_FALSE(_sMath2::detectLineVsQuad({3, 1, 5}, {0, 0, 1}, a, b, c, d, up, &out));
}

// The faces are tried by number and not by distance, so out may be where the line leaves the box.
// It must not be used as the entry point.
TEST(Geometry, LineThroughABoxHitsTheLowerNumberedFace) {
    // The unit cube: 0 at the origin, 1 to 3 along x, y, z, 4 = 1 + 2,
    // 5 = 1 + 3, 6 = 2 + 3, 7 opposite; face normals +x, -x, +y, -y, +z, -z.
    const V3 vertices[8] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    // Vertex and normal order belong together: normal 0 is for the face x = 1, normal 1 for x = 0,
    // and so on in pairs along y and z.
    const V3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    struct Case {
        const char* name;
        V3 origin, direction;
        bool hit;
        V3 out;
    };
    // "Along +z" enters at z = 0 but reports z = 1, since the +z face has the lower number. "Along
    // -y" reports its true entry, as the +y face comes before -y. A miss leaves out alone.
    const Case cases[] = {
        // Face 1 (x = 0) is met first, but face 0 wins.
        {"along +x", {-5, 0.5f, 0.5f}, {1, 0, 0}, true, {1, 0.5f, 0.5f}},
        {"along -y", {0.25f, 5, 0.75f}, {0, -1, 0}, true, {0.25f, 1, 0.75f}},
        {"along +z", {0.5f, 0.25f, -3}, {0, 0, 1}, true, {0.5f, 0.25f, 1}},
        {"beside the box", {-5, 1.5f, 0.5f}, {1, 0, 0}, false, kMark3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        V3 out = kMark3;
        EXPECT_EQ(_sMath2::detectLineVsBox(c.origin, c.direction, vertices, normals, &out), c.hit);
        EXPECT_EQ(out, c.out);
    }
}

TEST(Geometry, SpheresTakeTheSquaredRadius) {
    struct Case {
        float distance, radiusSq;
        bool hit;
    };
    // The squared distance is compared inclusively: 2 * 2 = 4 touches and hits, 3 * 3 = 9 misses
    // 8.99. The pair 3 and 4 would be a hit if the argument were taken as a plain radius.
    const Case cases[] = {{2, 4, true}, {1.9f, 4, true}, {3, 4, false}, {3, 9, true}, {3, 8.99f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.radiusSq);
        V3 out = kMark3;
        // The output is the line's closest point to the centre, not a point on the sphere's
        // surface, and it is filled in on a miss too.
        EXPECT_EQ(_sMath2::detectLineVsSphere({-10, c.distance, 7}, {1, 0, 0}, {4, 0, 7}, c.radiusSq, &out), c.hit);
        EXPECT_EQ(out, (V3{4, c.distance, 7}));  // always written
    }
}

TEST(Geometry, Cylinders) {
    // The axis from (0, 0, -1) to (0, 0, 1).
    const V3 a0{0, 0, -1}, a1{0, 0, 1};
    V3 out = kMark3;
    // The line passes the axis at a distance of 0.5, and the expected point (0, 0.25, 0) is
    // halfway between the two.
    EXPECT_TRUE(_sMath2::detectLineVsCylinder({-3, 0.5f, 0}, {1, 0, 0}, a0, a1, 1.0f, &out));
    // The line is taken as a segment 8000 long: the crossing carries its rounding.
    EXPECT_TRUE(near3(out, {0, 0.25f, 0}, 1e-3f));
    out = kMark3;
    // Exactly at the radius: a miss.
    EXPECT_FALSE(_sMath2::detectLineVsCylinder({-3, 0.5f, 0}, {1, 0, 0}, a0, a1, 0.5f, &out));
    EXPECT_EQ(out, kMark3);

    V3 point = kMark3, normal = kMark3;
    float depth = -99.0f;
    EXPECT_TRUE(_sMath2::detectSegmentVsCylinder({-1, 0.5f, 0}, {1, 0.5f, 0}, a0, a1, 1.0f, &point, &normal, &depth));
    // Depth is the radius less the distance, 1 - 0.5. The normal points from the segment towards
    // the axis, and the point at y = 0.75 lies midway between the segment at 0.5 and the surface
    // at 1.
    EXPECT_FLOAT_EQ(depth, 0.5f);
    EXPECT_TRUE(near3(normal, {0, -1, 0}));
    EXPECT_TRUE(near3(point, {0, 0.75f, 0}));
    // Past the end of the axis, and a segment that stops short.
    point = normal = kMark3;
    depth = -99.0f;
    // The nearest axis point is its end (0, 0, 1). The gap of 0.5 in y and 1.2 in z makes a
    // distance of 1.3, more than the radius.
    EXPECT_FALSE(_sMath2::detectSegmentVsCylinder({-1, 0.5f, 2.2f}, {1, 0.5f, 2.2f}, a0, a1, 1.0f, &point, &normal,
                                                  &depth));
    EXPECT_FALSE(_sMath2::detectSegmentVsCylinder({-3, 0.5f, 0}, {-2, 0.5f, 0}, a0, a1, 1.0f, &point, &normal, &depth));
    // The markers were set once before both misses, so these checks cover the two calls together.
    EXPECT_EQ(point, kMark3);
    EXPECT_EQ(normal, kMark3);
    EXPECT_EQ(depth, -99.0f);
}

TEST(Geometry, ClosestPointsOfTwoSegments) {
    struct Case {
        const char* name;
        V3 a1, a2, b1, b2;
        bool infinite;
        V3 pa, pb;
        // True when the two closest points coincide within the tolerance of 0.001 passed below. It
        // depends on clamping: the pair that meets at (3, 0, 0) as lines is 2 apart as segments.
        bool trueIntersection;
    };
    // Parallel segments have many closest pairs, so the table fixes the choice: where they
    // overlap, from x = 1 to 2, the middle 1.5 is taken. Parallel lines use the start of B and its
    // foot on A. A segment of no length is treated as a point.
    const Case cases[] = {
        {"crossing", {0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, false, {0.5f, 0, 0}, {0.5f, 0, 0}, true},
        {"passing above", {0, 0, 0}, {1, 0, 0}, {0.5f, 1, 1}, {0.5f, -1, 1}, false, {0.5f, 0, 0}, {0.5f, 0, 1}, false},
        {"parallel, apart", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, false, {1, 0, 0}, {2, 1, 0}, false},
        {"parallel, before", {0, 0, 0}, {1, 0, 0}, {-3, 1, 0}, {-2, 1, 0}, false, {0, 0, 0}, {-2, 1, 0}, false},
        {"parallel, overlapping", {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {3, 1, 0}, false, {1.5f, 0, 0}, {1.5f, 1, 0}, false},
        {"parallel lines", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, true, {2, 0, 0}, {2, 1, 0}, false},
        {"beyond A's end", {0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {3, -1, 0}, false, {1, 0, 0}, {3, 0, 0}, false},
        {"lines are not clamped", {0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {3, -1, 0}, true, {3, 0, 0}, {3, 0, 0}, true},
        {"both beyond their ends", {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 2, 0}, false, {1, 0, 0}, {2, 1, 0}, false},
        {"A a point", {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, {0, 0, 4}, false, {1, 1, 1}, {0, 0, 1}, false},
        {"B a point", {0, 0, 0}, {0, 0, 4}, {1, 1, 9}, {1, 1, 9}, false, {0, 0, 4}, {1, 1, 9}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        V3 pa, pb, np, nv;
        bool hit = false;
        IntersectLineSegments(c.a1.x, c.a1.y, c.a1.z, c.a2.x, c.a2.y, c.a2.z, c.b1.x, c.b1.y, c.b1.z, c.b2.x, c.b2.y,
                              c.b2.z, c.infinite, 0.001f, pa.x, pa.y, pa.z, pb.x, pb.y, pb.z, np.x, np.y, np.z, nv.x,
                              nv.y, nv.z, hit);
        EXPECT_TRUE(near3(pa, c.pa));
        EXPECT_TRUE(near3(pb, c.pb));
        // The third output point is the midpoint of the closest pair, and the vector runs from A
        // to B, so swapping the segments reverses it.
        EXPECT_TRUE(near3(np, (c.pa + c.pb) * 0.5f));
        EXPECT_TRUE(near3(nv, c.pb - c.pa));
        EXPECT_EQ(hit, c.trueIntersection);
        // The other function has no flag for infinite lines, so these cases have no counterpart
        // there.
        if (c.infinite) continue;
        // The segment-only form agrees on segments.
        V3 sa, sb;
        IntersectLineSegments_SV(c.a1.x, c.a1.y, c.a1.z, c.a2.x, c.a2.y, c.a2.z, c.b1.x, c.b1.y, c.b1.z, c.b2.x,
                                 c.b2.y, c.b2.z, sa.x, sa.y, sa.z, sb.x, sb.y, sb.z);
        EXPECT_TRUE(near3(sa, c.pa));
        EXPECT_TRUE(near3(sb, c.pb));
    }
}

TEST(Geometry, NearestPointOnASegmentKeepsTheParameterOfADegenerateOne) {
    float nx = 0, ny = 0, nz = 0, t = -7.0f;
    // The segment is a start and a vector, not two end points. Its squared length 1e-4 is below
    // 0.001 although its length 0.01 is not, so it counts as a point: the start is returned and t
    // is not written. Callers must give t a value beforehand.
    FindNearestPointOnLineSegment(1, 2, 3, 0, 0, 0.01f, 5, 5, 5, false, 0.001f, nx, ny, nz, t);
    EXPECT_EQ(t, -7.0f);  // |L|^2 is compared with the tolerance itself
    EXPECT_EQ((V3{nx, ny, nz}), (V3{1, 2, 3}));
    FindNearestPointOnLineSegment(0, 0, 0, 2, 0, 0, 5, 1, 0, false, 0.001f, nx, ny, nz, t);
    // The projection is 5 * 2 / 4 = 2.5, cut to 1 for a segment; the infinite form below keeps 2.5
    // and reaches x = 5.
    EXPECT_EQ(t, 1.0f);
    EXPECT_EQ((V3{nx, ny, nz}), (V3{2, 0, 0}));
    FindNearestPointOnLineSegment(0, 0, 0, 2, 0, 0, 5, 1, 0, true, 0.001f, nx, ny, nz, t);
    EXPECT_EQ(t, 2.5f);
    EXPECT_EQ((V3{nx, ny, nz}), (V3{5, 0, 0}));
    FindNearestPointOnLineSegment_SV(0, 0, 0, 2, 0, 0, -5, 1, 0, nx, ny, nz);
    EXPECT_EQ((V3{nx, ny, nz}), (V3{0, 0, 0}));
}

TEST(Geometry, SceneClampAndSegmentAgainstSphere) {
    struct ClampCase {
        float value, want;
    };
    // NaN must come out as the lower bound. Comparisons with NaN are false, so the result hangs on
    // how the clamp orders its tests; rewriting it may let NaN through.
    for (const auto& c : {ClampCase{5, 1}, ClampCase{-1, 0}, ClampCase{0.5f, 0.5f}, ClampCase{1, 1},
                          ClampCase{0, 0}, ClampCase{std::nanf(""), 0}})
        EXPECT_EQ(KScene::clamp(c.value, 0.0f, 1.0f), c.want) << c.value;

    struct SphereCase {
        const char* name;
        V3 p0, p1;
        float radius;
        bool hit;
    };
    // The sphere at (0, 0, 0).
    const SphereCase cases[] = {
        {"through the middle", {-3, 0.5f, 0}, {3, 0.5f, 0}, 1, true},
        {"grazing, strictly", {-3, 1, 0}, {3, 1, 0}, 1, false},
        {"stopping short", {-3, 0, 0}, {-2, 0, 0}, 1, false},
        {"starting inside", {0.5f, 0, 0}, {9, 0, 0}, 1, true},
        {"a point inside", {0.5f, 0, 0}, {0.5f, 0, 0}, 1, true},
        {"a point outside", {2, 0, 0}, {2, 0, 0}, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KScene::testIntersectionLineSegmentAgainstSphere(c.p0, c.p1, V3{0, 0, 0}, c.radius), c.hit)
            << c.name;
}
