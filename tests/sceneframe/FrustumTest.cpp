#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sceneframe/Frustum.h"
#include "sceneframe/Obb.h"

namespace {

using _sSerial::_sVector3d;
using KScene::Frustum;
using KScene::Obb;
using KScene::Polygon;

constexpr float kHalfPi = 1.5707963f;
const float kNan = std::numeric_limits<float>::quiet_NaN();

Obb axisBox(const _sVector3d& center, const _sVector3d& half, float radius) {
    Obb b;
    b.axes[0] = _sVector3d::unitPX;
    b.axes[1] = _sVector3d::unitPY;
    b.axes[2] = _sVector3d::unitPZ;
    b.center = center;
    b.halfSize = half;
    b.radius = radius;
    return b;
}

TEST(Frustum, FieldsFromFieldOfView) {
    const Frustum f(kHalfPi, 1.0f);
    EXPECT_NEAR(f.scaleX, 1.0f, 1e-6f);
    EXPECT_NEAR(f.scaleY, 1.0f, 1e-6f);
    EXPECT_NEAR(f.lengthX, std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(f.lengthY, std::sqrt(2.0f), 1e-6f);
    // 60 degrees at 16:9: cot(30) = sqrt(3).
    const Frustum w(1.0471976f, 16.0f / 9.0f);
    EXPECT_NEAR(w.scaleY, std::sqrt(3.0f), 1e-5f);
    EXPECT_NEAR(w.scaleX, std::sqrt(3.0f) * 9.0f / 16.0f, 1e-5f);
    EXPECT_NEAR(w.lengthX, std::sqrt(w.scaleX * w.scaleX + 1), 1e-6f);
}

TEST(Frustum, PointInside) {
    Frustum f(kHalfPi, 1.0f);
    f.scaleX = f.scaleY = 1.0f;  // exact planes for the on-plane case
    struct Case {
        _sVector3d p;
        bool inside;
    } cases[] = {
        {{0, 0, -1}, true},       {{2, 0, -1}, false},  {{0, 0, 1}, false},      {{1, 0, -1}, false},
        {{0, -1, -1}, false},     {{0.99f, 0.99f, -1}, true}, {{0, 0, 0}, false}, {{kNan, 0, -1}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(f.intersect(c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
}

TEST(Frustum, SphereTestsAndStraddle) {
    Frustum f(kHalfPi, 1.0f);
    f.scaleX = f.scaleY = 1.0f;
    f.lengthX = f.lengthY = std::sqrt(2.0f);
    struct Case {
        _sVector3d c;
        float r;
        bool hit;
        bool partial;
    } cases[] = {
        {{0, 0, 5}, 1, false, false},      // behind the eye: the first plane rejects
        {{0, 0, -10}, 1, true, false},     // well inside
        {{10, 0, -10}, 1, true, true},     // centre on the right plane
        {{12, 0, -10}, 1, false, false},   // 2 / sqrt 2 beyond it, radius 1 too small
        {{12, 0, -10}, 1.5f, true, true},  // radius large enough
        {{0, -10.5f, -10}, 1, true, true}, // crossing the lower plane
        {{0, 0, -10}, kNan, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.intersect(c.c, c.r), c.hit) << c.c.x << " " << c.c.y;
        bool partial = !c.partial;
        EXPECT_EQ(f.intersect(c.c, c.r, partial), c.hit);
        if (c.hit) {
            EXPECT_EQ(partial, c.partial) << c.c.x << " " << c.c.y;
        }
    }
    // Rejected at the last plane after crossing the second: the flag stays.
    bool partial = false;
    EXPECT_FALSE(f.intersect({9.5f, 20, -10}, 1, partial));
    EXPECT_TRUE(partial);
}

TEST(Frustum, BoxTest) {
    Frustum f(kHalfPi, 1.0f);
    // Sphere outside: false, partial untouched.
    bool partial = true;
    EXPECT_FALSE(f.intersect(axisBox({0, 0, 10}, {1, 1, 1}, 1.8f), &partial));
    EXPECT_TRUE(partial);
    // Inside: true, no straddle.
    EXPECT_TRUE(f.intersect(axisBox({0, 0, -10}, {1, 1, 1}, 1.8f), &partial));
    EXPECT_FALSE(partial);
    EXPECT_TRUE(f.intersect(axisBox({0, 0, -10}, {1, 1, 1}, 1.8f), nullptr));
    // A flat box whose sphere reaches across the right plane while the box
    // itself lies outside: the exact test rejects it.
    const Obb flat = axisBox({12, 0, -10}, {0.1f, 5, 0.1f}, 5.01f);
    EXPECT_FALSE(f.intersect(flat, &partial));
    EXPECT_TRUE(partial);
    // The same box turned so it reaches into the volume.
    Obb turned = flat;
    turned.halfSize = {5, 0.1f, 0.1f};
    EXPECT_TRUE(f.intersect(turned, &partial));
    EXPECT_TRUE(partial);
}

TEST(PolygonClip, Cases) {
    const _sVector3d n{1, 0, 0};  // keeps x >= 0
    struct Case {
        std::vector<_sVector3d> in;
        std::vector<_sVector3d> out;
    } cases[] = {
        // Entirely on the negative side.
        {{{-1, 0, 0}, {-2, 1, 0}, {-1, 1, 0}}, {}},
        // Entirely kept: unchanged.
        {{{1, 0, 0}, {2, 1, 0}, {1, 1, 0}}, {{1, 0, 0}, {2, 1, 0}, {1, 1, 0}}},
        // A square across x = 0: the closing edge (3 -> 0) enters first.
        {{{1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}},
         {{0, -1, 0}, {1, -1, 0}, {1, 1, 0}, {0, 1, 0}}},
        // Two vertices on the plane: kept, no crossings added.
        {{{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}}},
        // A triangle with one vertex kept: two crossings around it.
        {{{2, 0, 0}, {-2, 1, 0}, {-2, -1, 0}}, {{0, -0.5f, 0}, {2, 0, 0}, {0, 0.5f, 0}}},
        // A degenerate polygon lying in the plane has no kept vertex.
        {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {}},
    };
    for (const Case& c : cases) {
        Polygon<8> p;
        for (const _sVector3d& v : c.in) p.vertices[p.count++] = v;
        p.clip(n);
        ASSERT_EQ(p.count, static_cast<int>(c.out.size()));
        for (int k = 0; k < p.count; ++k) {
            EXPECT_NEAR(p.vertices[k].x, c.out[k].x, 1e-6f) << k;
            EXPECT_NEAR(p.vertices[k].y, c.out[k].y, 1e-6f) << k;
            EXPECT_NEAR(p.vertices[k].z, c.out[k].z, 1e-6f) << k;
        }
    }
}

TEST(PolygonClip, NearPlaneVertexStandsForTheCrossing) {
    // Vertex 1 is a hair below the plane, well within the relative tolerance.
    Polygon<8> p;
    p.vertices[0] = {1000, 0, 0};
    p.vertices[1] = {-1e-5f, 1, 0};
    p.vertices[2] = {-1000, 0, 0};
    p.count = 3;
    p.clip({1, 0, 0});
    // The closing edge's crossing, vertex 0, then vertex 1 as it was.
    ASSERT_EQ(p.count, 3);
    EXPECT_NEAR(p.vertices[0].x, 0.0f, 1e-4f);
    EXPECT_EQ(p.vertices[1].x, 1000.0f);
    EXPECT_EQ(p.vertices[2].x, -1e-5f);
}

TEST(PolygonClip, NonConvexAndNanStayBounded) {
    // A zigzag across the plane would make more than eight vertices.
    Polygon<8> p;
    for (int k = 0; k < 8; ++k) p.vertices[k] = {k % 2 ? -1.0f : 1.0f, float(k), 0};
    p.count = 8;
    p.clip({1, 0, 0});
    EXPECT_LE(p.count, 8);
    Polygon<8> q;
    q.vertices[0] = {kNan, 0, 0};
    q.vertices[1] = {1, 1, 0};
    q.vertices[2] = {-1, 1, 0};
    q.count = 3;
    q.clip({1, 0, 0});
    EXPECT_GE(q.count, 0);
    EXPECT_LE(q.count, 8);
    Polygon<8> r;
    r.count = 0;
    r.clip({1, 0, 0});
    EXPECT_EQ(r.count, 0);
}

bool insideBox(const Obb& b, const _sVector3d& p, float tol) {
    const _sVector3d d = p - b.center;
    const float half[3] = {b.halfSize.x, b.halfSize.y, b.halfSize.z};
    for (int a = 0; a < 3; ++a)
        if (std::fabs(b.axes[a].dot(d)) > half[a] + tol) return false;
    return true;
}

bool insideFrustum(const Frustum& f, const _sVector3d& p, float tol) {
    return p.z - f.scaleX * p.x <= tol && p.z + f.scaleX * p.x <= tol && p.z - f.scaleY * p.y <= tol &&
           p.z + f.scaleY * p.y <= tol;
}

TEST(FrustumBoxClip, EyeFirstEmptyOutsideAndWholeInside) {
    const Frustum f(kHalfPi, 1.0f);
    std::vector<_sVector3d> points(3, _sVector3d::one);

    // A box around the eye: the eye first, then points in both volumes.
    const Obb around = axisBox({0, 0, -1}, {2, 2, 2}, 0);
    f.clip(points, around);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points[0], _sVector3d::zero);
    for (const _sVector3d& p : points) {
        EXPECT_TRUE(insideBox(around, p, 1e-4f));
        EXPECT_TRUE(insideFrustum(f, p, 1e-4f));
    }

    // Entirely beyond one side plane.
    f.clip(points, axisBox({20, 0, -5}, {1, 1, 1}, 0));
    EXPECT_TRUE(points.empty());

    // Entirely inside: all 24 face corners, face by face.
    const Obb inner = axisBox({0, 0, -10}, {1, 1, 1}, 0);
    f.clip(points, inner);
    ASSERT_EQ(points.size(), 24u);
    _sVector3d corners[8];
    inner.getVertex(corners);
    for (int face = 0; face < 6; ++face)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(points[4 * face + k], corners[Obb::kFaceCorners[face][k]]);
}

TEST(FrustumBoxClip, RotatedSpaceMatchesCameraSpace) {
    const Frustum f(1.0f, 1.5f);
    // A rotation of 30 degrees about y maps camera space into the box's.
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    _sSerial::_sMatrix44 m = _sSerial::_sMatrix44::unit;
    m.m[0][0] = c;
    m.m[0][2] = s;
    m.m[2][0] = -s;
    m.m[2][2] = c;
    auto rotate = [&](const _sVector3d& v) {
        return _sVector3d{m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
                          m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
                          m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
    };
    for (const _sVector3d& centre : {_sVector3d{0.5f, 0, -3}, _sVector3d{0, 0, 0.5f}, _sVector3d{3, 1, -4}}) {
        const Obb camera = axisBox(centre, {1.5f, 1, 2}, 0);
        Obb moved = camera;
        for (auto& a : moved.axes) a = rotate(a);
        moved.center = rotate(camera.center);
        std::vector<_sVector3d> expect, got;
        f.clip(expect, camera);
        f.clip(got, moved, m);
        ASSERT_EQ(got.size(), expect.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            const _sVector3d r = rotate(expect[k]);
            EXPECT_NEAR(got[k].x, r.x, 1e-4f);
            EXPECT_NEAR(got[k].y, r.y, 1e-4f);
            EXPECT_NEAR(got[k].z, r.z, 1e-4f);
        }
    }
}

TEST(FrustumBoxClip, DegenerateBoxes) {
    const Frustum f(kHalfPi, 1.0f);
    std::vector<_sVector3d> points;
    // A flat box: its faces still clip to a bounded vertex set.
    f.clip(points, axisBox({0, 0, -5}, {10, 10, 0}, 0));
    EXPECT_LE(points.size(), 48u);
    for (const _sVector3d& p : points) EXPECT_TRUE(insideFrustum(f, p, 1e-3f));
    // A point box and a NaN box give a defined, bounded result.
    f.clip(points, axisBox({0, 0, -5}, {0, 0, 0}, 0));
    EXPECT_LE(points.size(), 48u);
    f.clip(points, axisBox({kNan, 0, -5}, {1, 1, 1}, 0));
    EXPECT_LE(points.size(), 49u);
}

}  // namespace
