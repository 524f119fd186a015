// The court's collision triangles and their 16 x 16 grid: strip reading,
// hostile models, both segment queries and both sphere queries, checked
// against hand-made models and against a test of every triangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "game/court/FieldCollision.h"
#include "runtime/object/Serializer.h"
#include "tools/writers/CollisionFixture.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/SceneFixture.h"

namespace {

using _sSerial::_sVector3d;
using V = _sVector3d;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Collision : public ::testing::Test {
protected:
    void SetUp() override { serialtest::startObjectSystem(); }
    void TearDown() override {
        if (db != nullptr) db->unlink();
    }
    void load(const std::vector<V>& positions, const std::vector<uint16_t>& indices) {
        if (db != nullptr) db->unlink();
        db = collisionfixture::build(positions, indices);
        ASSERT_NE(db, nullptr);
        field.createCollisionTriangleList(db->getDisplayList(0));
    }

    fieldCollision field;
    _sSerial::_sSceneDatabase* db = nullptr;
};

void expectVec(const V& got, const V& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// A floor under a 16 x 16 area with cells of 1: the floor's box fixes the
// grid to x and z from 0 to 16, and no horizontal segment hits it.
const std::vector<V> kFloor = {{0, -10, 0}, {16, -10, 0}, {16, -10, 16}};

TEST_F(Collision, StripsGiveTrianglesOfOneWinding) {
    const std::vector<V> p = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    struct Case {
        std::vector<uint16_t> strip;
        std::vector<std::array<int, 3>> triangles;
    };
    const Case cases[] = {
        {{0, 1, 2, 3}, {{0, 1, 2}, {1, 3, 2}}},
        {{0, 0, 1, 2}, {{0, 2, 1}}},
        {{0, 1, 2}, {{0, 1, 2}}},
        {{0, 1, 1, 2, 3}, {{1, 2, 3}}},  // position 2 is even: kept as read
    };
    for (const Case& c : cases) {
        load(p, c.strip);
        const auto& got = field.getTriangles();
        ASSERT_EQ(got.size(), c.triangles.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].p0, p[c.triangles[i][0]]) << i;
            EXPECT_EQ(got[i].p1, p[c.triangles[i][1]]) << i;
            EXPECT_EQ(got[i].p2, p[c.triangles[i][2]]) << i;
        }
    }
}

TEST_F(Collision, TriangleKeepsEdgesNormalAndBox) {
    const Triangle t({1, 2, 3}, {4, 2, 3}, {1, 5, -1});
    EXPECT_EQ(t.e0, V(3, 0, 0));
    EXPECT_EQ(t.e1, V(0, 3, -4));
    EXPECT_EQ(t.e2, V(-3, 3, -4));
    EXPECT_EQ(t.normal, t.e0.cross(t.e1));
    EXPECT_EQ(t.min, V(1, 2, -1));
    EXPECT_EQ(t.max, V(4, 5, 3));
    const Triangle copy(t);
    EXPECT_EQ(copy.normal, t.normal);
    EXPECT_EQ(copy.max, t.max);
}

TEST_F(Collision, GridSpansTheTrianglesAndListsEachInEveryCellOfItsBox) {
    // The floor fixes the grid to 0..16; a small triangle in x 2.5..4.2,
    // z 7..7.9 lies in cells x 2 to 4, z 7.
    load({{0, -10, 0}, {16, -10, 0}, {16, -10, 16}, {2.5f, 0, 7}, {4.2f, 0, 7.9f}, {3, 1, 7}},
         collisionfixture::stripOf({0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(field.getTriangles().size(), 2u);
    EXPECT_EQ(field.getGridMinX(), 0.0f);
    EXPECT_EQ(field.getGridMinZ(), 0.0f);
    EXPECT_EQ(field.getGridMaxX(), 16.0f);
    EXPECT_EQ(field.getGridMaxZ(), 16.0f);
    const Triangle* small = &field.getTriangles()[1];
    int cells = 0;
    for (int ix = 0; ix < 16; ++ix) {
        for (int iz = 0; iz < 16; ++iz) {
            const auto& cell = field.getCell(ix, iz);
            const bool listed = std::find(cell.begin(), cell.end(), small) != cell.end();
            EXPECT_EQ(listed, ix >= 2 && ix <= 4 && iz == 7) << ix << "," << iz;
            cells += listed;
            // The floor's box covers everything; the maximum edge is capped at 15.
            EXPECT_NE(std::find(cell.begin(), cell.end(), &field.getTriangles()[0]), cell.end());
        }
    }
    EXPECT_EQ(cells, 3);
}

TEST_F(Collision, HostileModelsGiveNoTrianglesAndQueriesAnswerFalse) {
    const std::vector<V> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {kNaN, 0, 0}};
    struct Case {
        const char* what;
        std::vector<uint16_t> strip;
    };
    const Case cases[] = {
        {"no index", {}},
        {"two indices", {0, 1}},
        {"an index past the vertices", {0, 1, 4}},
        {"the largest index", {0, 65535, 1}},
        {"a NaN corner", {0, 1, 3}},
        {"repeated indices", {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        load(p, c.strip);
        EXPECT_TRUE(field.getTriangles().empty()) << c.what;
        EXPECT_FALSE(field.intersect(V(-1, 0.2f, 0.2f), V(1, 0.2f, 0.2f))) << c.what;
        ColInfo hit;
        EXPECT_FALSE(field.intersect(&hit, V(0.2f, 0.2f, -1), V(0.2f, 0.2f, 1))) << c.what;
        EXPECT_FALSE(field.intersect(V(0.2f, 0.2f, 0), 5.0f)) << c.what;
        std::vector<ColInfo> hits;
        EXPECT_FALSE(field.intersect(hits, V(0.2f, 0.2f, 0), 5.0f)) << c.what;
        EXPECT_TRUE(hits.empty()) << c.what;
    }
    // A strip with one bad triangle keeps the good one beside it.
    load(p, {3, 0, 1, 2});
    ASSERT_EQ(field.getTriangles().size(), 1u);
    EXPECT_EQ(field.getTriangles()[0].p0, p[0]);
    EXPECT_EQ(field.getTriangles()[0].p1, p[2]);  // odd position

    field.createCollisionTriangleList(static_cast<const _sSerial::_sDisplayList*>(nullptr));
    EXPECT_TRUE(field.getTriangles().empty());
    field.createCollisionTriangleList(static_cast<KScene::SceneDatabase*>(nullptr));
    EXPECT_TRUE(field.getTriangles().empty());
}

TEST_F(Collision, FlatExtentUsesCellZero) {
    // A wall in the plane x = 5: no extent in x, every triangle in column 0.
    load({{5, 0, 0}, {5, 0, 10}, {5, 4, 0}, {5, 4, 10}}, {0, 1, 2, 3});
    ASSERT_EQ(field.getTriangles().size(), 2u);
    for (int iz = 0; iz < 16; ++iz) EXPECT_FALSE(field.getCell(0, iz).empty()) << iz;
    for (int ix = 1; ix < 16; ++ix)
        for (int iz = 0; iz < 16; ++iz) EXPECT_TRUE(field.getCell(ix, iz).empty());
    ColInfo hit;
    ASSERT_TRUE(field.intersect(&hit, V(0, 1, 3), V(9, 1, 3)));
    expectVec(hit.point, V(5, 1, 3));
    EXPECT_TRUE(field.intersect(V(9, 1, 7), V(0, 1, 7)));
    EXPECT_FALSE(field.intersect(V(0, 1, 3), V(4, 1, 3)));
    EXPECT_TRUE(field.intersect(V(5, 1, 3), 0.5f));
    EXPECT_FALSE(field.intersect(V(4, 1, 3), 0.5f));
}

TEST_F(Collision, SegmentAgainstTriangleBothFormsAndBothFaces) {
    // The unit triangle in the plane x = 0, winding either way.
    const Triangle front({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const Triangle back({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    struct Case {
        const char* what;
        V p, d;
        float t;  // kNO_HIT: none
    };
    const float none = fieldCollision::kNO_HIT;
    const Case cases[] = {
        {"through the middle", {-1, 0.25f, 0.25f}, {2, 0, 0}, 0.5f},
        {"from the other side", {1, 0.25f, 0.25f}, {-2, 0, 0}, 0.5f},
        {"ends on the plane", {-1, 0.25f, 0.25f}, {1, 0, 0}, 1.0f},
        {"starts on the plane", {0, 0.25f, 0.25f}, {1, 0, 0}, 0.0f},
        {"stops short", {-1, 0.25f, 0.25f}, {0.5f, 0, 0}, none},
        {"beside the hypotenuse", {-1, 0.6f, 0.6f}, {2, 0, 0}, none},
        {"behind a corner", {-1, -0.1f, 0.5f}, {2, 0, 0}, none},
        {"parallel", {0.5f, 0.2f, 0.2f}, {0, 1, 0}, none},
        {"in the plane", {0, 0.2f, 0.2f}, {0, 0.1f, 0}, none},
        {"NaN direction", {-1, 0.25f, 0.25f}, {kNaN, 0, 0}, none},
    };
    for (const Case& c : cases) {
        for (const Triangle* tri : {&front, &back}) {
            V hit{9, 9, 9};
            const float t = fieldCollision::testIntersectionLineSegment(hit, *tri, c.p, c.d);
            EXPECT_EQ(fieldCollision::testIntersectionLineSegment(*tri, c.p, c.d), c.t != none) << c.what;
            if (c.t == none) {
                EXPECT_EQ(t, 3.4028235e38f) << c.what;
                EXPECT_EQ(hit, V(9, 9, 9)) << c.what;
            } else {
                EXPECT_FLOAT_EQ(t, c.t) << c.what;
                expectVec(hit, c.p + c.d * c.t);
            }
        }
    }
}

TEST_F(Collision, SegmentQueriesOverTheGrid) {
    // A wall across the area at x = 5 (z 0..16, y -1..2) over the floor.
    load({kFloor[0], kFloor[1], kFloor[2], {5, -1, 0}, {5, 2, 0}, {5, -1, 16}, {5, 2, 16}},
         collisionfixture::stripOf({0, 1, 2, 3, 4, 5, 4, 6, 5}));
    struct Case {
        const char* what;
        V a, b;
        bool hits;
        // Far ends lose the hit point's precision, not the answer.
        bool near = true;
    };
    const Case cases[] = {
        {"across", {0.5f, 0, 8.5f}, {15.5f, 0, 8.5f}, true},
        {"diagonal", {15, 1, 1}, {1, 0, 15}, true},
        {"before the wall", {0.5f, 0, 8.5f}, {4.5f, 0, 8.5f}, false},
        {"ends on the wall", {0.5f, 0, 8.5f}, {5, 0, 8.5f}, true},
        {"starts on the wall", {5, 0, 8.5f}, {9, 0, 8.5f}, true},
        {"left of the grid into it", {-30, 0, 8.5f}, {5.5f, 0, 8.5f}, true},
        {"far outside into it", {-1e30f, 0, 8.5f}, {5.5f, 0, 8.5f}, true, false},
        {"through and far beyond", {4, 0, 8.5f}, {1e30f, 0, 8.5f}, true, false},
        {"outside, passing by", {-10, 0, -5}, {30, 0, -5}, false},
        {"vertical through the floor", {3, 5, 3}, {3, -20, 3}, false},
        {"a point", {5, 0, 3}, {5, 0, 3}, false},
        {"over the wall", {0.5f, 3, 8.5f}, {15.5f, 3, 8.5f}, false},
        {"NaN end", {0.5f, 0, 8.5f}, {kNaN, 0, 8.5f}, false},
        {"infinite start", {-std::numeric_limits<float>::infinity(), 0, 8}, {6, 0, 8}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(field.intersect(c.a, c.b), c.hits) << c.what;
        ColInfo hit{{7, 7, 7}, {7, 7, 7}};
        EXPECT_EQ(field.intersect(&hit, c.a, c.b), c.hits) << c.what;
        if (c.hits) {
            if (c.near) {
                EXPECT_NEAR(hit.point.x, 5.0f, 1e-4f) << c.what;
            }
            EXPECT_EQ(std::fabs(hit.normal.x) > 0 && hit.normal.y == 0 && hit.normal.z == 0, true) << c.what;
        }
    }
}

TEST_F(Collision, NearestHitOfTheFirstCellThatHasOne) {
    // A near wall at x = 5 (listed in column 5 only) and a slanted far
    // triangle (plane x = 11 - y) whose box reaches back to column 0.
    load({kFloor[0], kFloor[1], kFloor[2], {5, -1, 7}, {5, 2, 7}, {5, -1, 10}, {12, -1, 3}, {12, -1, 13}, {0, 11, 8}},
         collisionfixture::stripOf({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    ColInfo hit;
    ASSERT_TRUE(field.intersect(&hit, V(0.5f, 0, 8.5f), V(15.5f, 0, 8.5f)));
    expectVec(hit.point, V(11, 0, 8.5f), 1e-4f);
    EXPECT_EQ(hit.normal, field.getTriangles()[2].normal);
    // From column 1 on the far triangle is still listed first: the same answer.
    ASSERT_TRUE(field.intersect(&hit, V(1.5f, 0, 8.5f), V(15.5f, 0, 8.5f)));
    expectVec(hit.point, V(11, 0, 8.5f), 1e-4f);
    // Within one cell the nearest wins: both hit in cell (5, 8) here.
    load({kFloor[0], kFloor[1], kFloor[2], {5.2f, -1, 7}, {5.2f, 2, 7}, {5.2f, -1, 10}, {5.7f, -1, 7}, {5.7f, 2, 7},
          {5.7f, -1, 10}},
         collisionfixture::stripOf({0, 1, 2, 6, 7, 8, 3, 4, 5}));
    ASSERT_TRUE(field.intersect(&hit, V(5.9f, 0, 8.5f), V(5.1f, 0, 8.5f)));
    expectVec(hit.point, V(5.7f, 0, 8.5f));
    ASSERT_TRUE(field.intersect(&hit, V(5.1f, 0, 8.5f), V(5.9f, 0, 8.5f)));
    expectVec(hit.point, V(5.2f, 0, 8.5f));
}

TEST_F(Collision, NextCellStepsAcrossTheNearerBoundary) {
    load(kFloor, {0, 1, 2});
    struct Case {
        V position, end;
        int ix, iz;  // after the step
        bool goesOn;
    };
    const Case cases[] = {
        {{0.5f, 0, 0.2f}, {2.5f, 0, 0.9f}, 1, 0, true},   // x boundary first
        {{0.5f, 0, 0.2f}, {0.9f, 0, 2.5f}, 0, 1, true},   // z boundary first
        {{0.5f, 0, 0.5f}, {1.5f, 0, 1.5f}, 1, 1, true},   // through the corner
        {{0.5f, 0, 0.5f}, {0.5f, 0, -3.5f}, 0, -1, true}, // down in z
        {{0.5f, 0, 0.5f}, {0.9f, 0, 0.7f}, 1, 0, false},  // the end is in this cell
        {{0.5f, 0, 0.5f}, {1.0f, 0, 0.7f}, 1, 0, true},   // the end on the boundary: one cell more
    };
    for (const Case& c : cases) {
        int ix = 0, iz = 0;
        V position = c.position, direction = c.end - c.position;
        EXPECT_EQ(field.nextCell(ix, iz, position, direction, c.end), c.goesOn);
        EXPECT_EQ(ix, c.ix);
        EXPECT_EQ(iz, c.iz);
        if (c.goesOn) expectVec(direction, c.end - position);
    }
}

TEST_F(Collision, ClosestPointOfEveryRegion) {
    const Triangle t({0, 0, 0}, {4, 0, 0}, {0, 4, 0});
    struct Case {
        V query, nearest;
    };
    const Case cases[] = {
        {{-1, -1, 2}, {0, 0, 0}},   // vertex a
        {{6, -1, 0}, {4, 0, 0}},    // vertex b
        {{-1, 7, 0}, {0, 4, 0}},    // vertex c
        {{2, -3, 1}, {2, 0, 0}},    // edge ab
        {{-2, 1, 0}, {0, 1, 0}},    // edge ac
        {{3, 3, 0}, {2, 2, 0}},     // edge bc
        {{1, 1, 5}, {1, 1, 0}},     // face
        {{1, 1, -5}, {1, 1, 0}},    // face, other side
    };
    for (const Case& c : cases) {
        V out;
        fieldCollision::findClosestPoint(out, t.p0 - c.query, t.p1 - c.query, t.p2 - c.query, t);
        expectVec(out + c.query, c.nearest);
    }
    // Collinear corners: the nearest point of the segment they span.
    const Triangle flat({0, 0, 0}, {2, 0, 0}, {4, 0, 0});
    V out;
    const V q{3, 1, 0};
    fieldCollision::findClosestPoint(out, flat.p0 - q, flat.p1 - q, flat.p2 - q, flat);
    expectVec(out + q, V(3, 0, 0));

    V hit;
    EXPECT_TRUE(fieldCollision::testIntersectionSphere(hit, t, V(1, 1, 2), 2.0f));  // distance exactly r
    expectVec(hit, V(1, 1, 0));
    EXPECT_FALSE(fieldCollision::testIntersectionSphere(hit, t, V(1, 1, 2), 1.99f));
}

TEST_F(Collision, SphereQueriesFindEachTriangleOnceAndAppend) {
    // A wall at x = 5 across every row, listed in 16 cells of column 5.
    load({kFloor[0], kFloor[1], kFloor[2], {5, -1, 0}, {5, 2, 0}, {5, -1, 16}},
         collisionfixture::stripOf({0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(field.intersect(V(4, 0, 3), 1.5f));
    EXPECT_FALSE(field.intersect(V(3, 0, 3), 1.5f));
    EXPECT_TRUE(field.intersect(V(4, -8.5f, 3), 1.5f));  // the floor below

    std::vector<ColInfo> hits;
    ASSERT_TRUE(field.intersect(hits, V(4.5f, 0, 8), 3.0f));
    ASSERT_EQ(hits.size(), 1u);  // the wall spans all cells in range, found once
    expectVec(hits[0].point, V(5, 0, 8));
    EXPECT_EQ(hits[0].normal, field.getTriangles()[1].normal);
    ASSERT_TRUE(field.intersect(hits, V(4.5f, 0, 8), 3.0f));
    ASSERT_EQ(hits.size(), 2u);  // appended, not cleared
    expectVec(hits[1].point, V(5, 0, 8));

    EXPECT_FALSE(field.intersect(hits, V(1, 0, 8), 1.0f));
    EXPECT_EQ(hits.size(), 2u);
    EXPECT_FALSE(field.intersect(V(kNaN, 0, 8), 1.0f));
    EXPECT_FALSE(field.intersect(V(4, 0, 8), kNaN));
    EXPECT_FALSE(field.intersect(V(-1e30f, 0, 8), 1e30f * 0.5f));
}

TEST_F(Collision, GridAnswersAsATestOfEveryTriangle) {
    // Random triangles and queries (fixed seed); the grid's answers must be
    // those of a walk over every triangle.
    std::mt19937 random(20261217);
    std::uniform_real_distribution<float> coord(-40.0f, 40.0f), size(-4.0f, 4.0f);
    std::vector<V> p;
    std::vector<uint16_t> tris;
    for (uint16_t i = 0; i < 200; ++i) {
        const V c{coord(random), coord(random) * 0.1f, coord(random)};
        p.push_back(c + V(size(random), size(random), size(random)));
        p.push_back(c + V(size(random), size(random), size(random)));
        p.push_back(c + V(size(random), size(random), size(random)));
        tris.insert(tris.end(), {uint16_t(3 * i), uint16_t(3 * i + 1), uint16_t(3 * i + 2)});
    }
    load(p, collisionfixture::stripOf(tris));
    ASSERT_EQ(field.getTriangles().size(), 200u);
    std::uniform_real_distribution<float> wide(-60.0f, 60.0f), height(-3.0f, 3.0f), radius(0.0f, 6.0f);
    int segmentHits = 0, sphereHits = 0;
    for (int q = 0; q < 3000; ++q) {
        const V a{wide(random), height(random), wide(random)};
        const V b{wide(random), height(random), wide(random)};
        bool any = false;
        for (const Triangle& t : field.getTriangles()) any = any || fieldCollision::testIntersectionLineSegment(t, a, b - a);
        ASSERT_EQ(field.intersect(a, b), any) << q;
        ColInfo hit;
        ASSERT_EQ(field.intersect(&hit, a, b), any) << q;
        if (any) {
            // The point lies on the segment and on the triangle whose normal it reports.
            bool onTriangle = false;
            for (const Triangle& t : field.getTriangles()) {
                V point;
                if (t.normal == hit.normal && fieldCollision::testIntersectionLineSegment(point, t, a, b - a) !=
                                                  fieldCollision::kNO_HIT && point == hit.point)
                    onTriangle = true;
            }
            EXPECT_TRUE(onTriangle) << q;
        }
        segmentHits += any;

        const V c{wide(random), height(random), wide(random)};
        const float r = radius(random);
        size_t within = 0;
        V ignored;
        for (const Triangle& t : field.getTriangles()) within += fieldCollision::testIntersectionSphere(ignored, t, c, r);
        ASSERT_EQ(field.intersect(c, r), within > 0) << q;
        std::vector<ColInfo> hits;
        ASSERT_EQ(field.intersect(hits, c, r), within > 0) << q;
        ASSERT_EQ(hits.size(), within) << q;
        sphereHits += within > 0;
    }
    // Both kinds of answer occur often enough to mean something.
    EXPECT_GT(segmentHits, 300);
    EXPECT_GT(sphereHits, 300);
}

TEST_F(Collision, ModelReadBackFromItsFile) {
    // The collision model through the project's scene writer and reader.
    _sSerial::_sSceneDatabase* built =
        collisionfixture::build({{5, -1, 0}, {5, 2, 0}, {5, -1, 16}, {5, 2, 16}}, {0, 1, 2, 3});
    ASSERT_NE(built, nullptr);
    const scenefixture::Bytes file = scenefixture::writeScene(built, "qfo", "collision");
    built->unlink();
    ASSERT_FALSE(file.empty());
    pelorin::Serializer serializer;
    pelorin::Object* root = scenefixture::readScene(serializer, file, "qfo");
    auto* read = dynamic_cast<_sSerial::_sSceneDatabase*>(root);
    ASSERT_NE(read, nullptr);
    field.createCollisionTriangleList(read->getDisplayList(0));
    EXPECT_EQ(field.getTriangles().size(), 2u);
    EXPECT_TRUE(field.intersect(V(0, 0, 8), V(9, 0, 8)));
    read->unlink();
}

}  // namespace
