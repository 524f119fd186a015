// The placement modules over parameter blocks built byte by byte: fan
// angles in wrapping integer arithmetic, the line, the location table and
// its choice modes, the polygon spread by length and by counts with its
// orientation, and the rows of the scene families' table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include "effect/module/vkm_camera.h"
#include "effect/module/vkm_motion.h"
#include "effect/module/vkm_place.h"
#include "effect/module/vkm_scene_table.h"
#include "effect/module/vkm_screen.h"
#include "effect/runtime/vkk_mom_server.h"
#include "tests/effect/module/ModuleRig.h"

using effectbuilder::Param;
using modulerig::Rig;
using modulerig::translation;
using modulerig::vec;

namespace {

constexpr float kNear = 1e-4f;

void expectNear(const KfVector& v, float x, float y, float z, float eps = kNear) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

bool isUnit(const IzMatrix& m) {
    IzMatrix u;
    IzMatrixUnit(&u);
    return m == u;
}

Param fan(int32_t axis, int32_t start, int32_t end, float distance, uint32_t turn) {
    return Param().s32(axis).s32(start).s32(end).f32(distance).u32(turn);
}

// Ticks a leaf of an emission of n at index i once; the leaf's matrix.
template <class T>
IzMatrix place(Rig& rig, uint16_t n, uint16_t i, float r = 1.0f) {
    rig.leaf.emitCount = n;
    rig.leaf.emitIndex = i;
    auto m = rig.make<T>();
    EXPECT_FALSE(m->IsFailed());
    return rig.tick(*m, 0.0f, r);
}

}  // namespace

// ---- fan ---------------------------------------------------------------------------------------------

TEST(PlaceFan, AnglesShareAFullTurnOrUseBothEndsOfAnArc) {
    struct Case {
        int32_t start, end;
        uint16_t n;
        std::vector<int32_t> angles;
    };
    const Case cases[] = {
        {0, 0, 4, {0, 16384, 32768, 49152}},
        {0, 16384, 3, {0, 8192, 16384}},
        {100, 100, 1, {0}},            // a single leaf sits at 0, not at the start
        {16384, 0, 3, {16384, 8192, 0}},  // a negative span runs backwards
        // Angles far apart wrap in 32 bits rather than overflow.
        {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), 2,
         {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}},
    };
    for (const Case& c : cases) {
        Rig rig(fan(1, c.start, c.end, 1.0f, 0));
        for (uint16_t i = 0; i < c.n; ++i) {
            SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " leaf " << i);
            rig.leaf.emitCount = c.n;
            rig.leaf.emitIndex = i;
            auto m = rig.make<_vkmPlaceFanShaped>();
            rig.tick(*m, 0.0f);
            EXPECT_EQ(m->angle, c.angles[i]);
        }
    }
}

TEST(PlaceFan, FourLeavesOnAFullTurnWithAndWithoutTurning) {
    const float want[4][2] = {{0, 2}, {2, 0}, {0, -2}, {-2, 0}};  // x, z at distance 2
    for (uint32_t turn : {0u, 1u}) {
        Rig rig(fan(1, 0, 0, 2.0f, turn));
        for (uint16_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "turn " << turn << " leaf " << i);
            const IzMatrix m = place<_vkmPlaceFanShaped>(rig, 4, i);
            expectNear(translation(m), want[i][0], 0.0f, want[i][1]);
            // Turning faces the leaf along the fan: its Z axis points outwards.
            if (turn != 0) {
                EXPECT_NEAR(m[2] * want[i][0] / 2 + m[10] * want[i][1] / 2, 1.0f, kNear);
            } else {
                EXPECT_TRUE(m[0] == 1.0f && m[5] == 1.0f && m[10] == 1.0f);
            }
        }
    }
    // Axes X and Z.
    Rig x(fan(0, 0, 0, 1.0f, 0));
    expectNear(translation(place<_vkmPlaceFanShaped>(x, 4, 1)), 0.0f, 1.0f, 0.0f);
    Rig z(fan(2, 0, 0, 1.0f, 1));
    expectNear(translation(place<_vkmPlaceFanShaped>(z, 4, 1)), 0.0f, 1.0f, 0.0f);
}

TEST(PlaceFan, PausedLeavesSitAtTheOriginAndABadAxisChangesNothing) {
    for (uint32_t turn : {0u, 1u}) {
        Rig paused(fan(1, 0, 0, 5.0f, turn));
        expectNear(translation(place<_vkmPlaceFanShaped>(paused, 4, 1, 0.0f)), 0.0f, 0.0f, 0.0f);
        Rig bad(fan(3, 0, 0, 5.0f, turn));
        EXPECT_TRUE(isUnit(place<_vkmPlaceFanShaped>(bad, 4, 1)));
    }
}

// ---- line --------------------------------------------------------------------------------------------

TEST(PlaceLine, OneLeafStaysAtTheOriginThreeSpreadFromStartToEnd) {
    Param p;
    vec(p, 1, 0, 0);
    vec(p, 3, 4, 0);
    Rig rig(p);
    expectNear(translation(place<_vkmPlaceLineShaped>(rig, 1, 0)), 0, 0, 0);
    const float want[3][2] = {{1, 0}, {2, 2}, {3, 4}};
    for (uint16_t i = 0; i < 3; ++i)
        expectNear(translation(place<_vkmPlaceLineShaped>(rig, 3, i)), want[i][0], want[i][1], 0.0f);
}

// ---- select location ---------------------------------------------------------------------------------

namespace {

Param location(float x, float y, float z, float rx = 0, float ry = 0, float rz = 0, float s = 1) {
    Param p;
    vec(p, x, y, z);
    vec(p, rx, ry, rz);
    return vec(p, s, s, s);
}

Param locations(uint32_t mode) {
    return Param().ref(Param().list({location(1, 0, 0), location(2, 0, 0, 0, 90, 0, 2)})).u32(mode);
}

}  // namespace

TEST(PlaceSelectLocation, ModeZeroWrapsAroundTheTable) {
    Rig rig(locations(0));
    const float want[3] = {1, 2, 1};
    for (uint16_t i = 0; i < 3; ++i) expectNear(translation(place<_vkmPlaceSelectLocation>(rig, 3, i)), want[i], 0, 0);
    // The second location turns a quarter about Y and doubles the scale.
    const IzMatrix m = place<_vkmPlaceSelectLocation>(rig, 3, 1);
    EXPECT_NEAR(m[2], 2.0f, 1e-3f);
    EXPECT_NEAR(m[8], -2.0f, 1e-3f);
}

TEST(PlaceSelectLocation, TableModesAreRepeatableAndModeFourRedrawsOnlyWhileMoving) {
    // Modes 1 and 2 are lookups: the same counter and index, the same place.
    for (uint32_t mode : {1u, 2u, 7u}) {
        Rig rig(locations(mode));
        rig.branch.counter = 37.0f;
        const KfVector a = translation(place<_vkmPlaceSelectLocation>(rig, 4, 3));
        const KfVector b = translation(place<_vkmPlaceSelectLocation>(rig, 4, 3));
        EXPECT_EQ(a.x, b.x) << mode;
        if (mode == 7) {
            EXPECT_EQ(a.x, 1.0f);  // past 4: the first location
        }
    }
    // Mode 4: a fresh MT draw on every moving tick after the very first
    // call; a paused tick keeps the choice.
    Rig rig(Param().ref(Param().list({location(1, 0, 0), location(2, 0, 0), location(3, 0, 0), location(4, 0, 0)})).u32(4));
    auto m = rig.make<_vkmPlaceSelectLocation>();
    rig.tick(*m, 0.0f);
    const uint32_t first = m->chosen;
    std::set<uint32_t> seen;
    for (int t = 1; t < 6; ++t) {
        const float x = translation(rig.tick(*m, static_cast<float>(t), 0.0f)).x;
        EXPECT_EQ(m->chosen, first);
        EXPECT_EQ(x, static_cast<float>(first + 1));
    }
    for (int t = 6; t < 40; ++t) {
        const float x = translation(rig.tick(*m, static_cast<float>(t), 1.0f)).x;
        EXPECT_EQ(x, static_cast<float>(m->chosen + 1));
        seen.insert(m->chosen);
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST(PlaceSelectLocation, AnEmptyTableFailsAndTheLocationEndsWithTheWindowUnlessKept) {
    Rig empty(Param().ref(Param().list({})).u32(0));
    auto failed = empty.make<_vkmPlaceSelectLocation>();
    EXPECT_TRUE(failed->IsFailed());
    failed->initializeState(0.0f);
    EXPECT_TRUE(failed->IsFailed());
    EXPECT_TRUE(isUnit(empty.tick(*failed, 0.0f)));

    for (uint32_t flags : {1u, 3u}) {
        Rig rig(locations(0), 0.0f, 2.0f, flags);
        rig.leaf.emitCount = 1;
        auto m = rig.make<_vkmPlaceSelectLocation>();
        EXPECT_EQ(translation(rig.tick(*m, 0.0f)).x, 1.0f);
        EXPECT_EQ(translation(rig.tick(*m, 5.0f)).x, flags == 3 ? 1.0f : 0.0f) << flags;
    }
}

// ---- polygon -----------------------------------------------------------------------------------------

namespace {

Param vertex(float x, float y, float z, int32_t count = 0, int32_t turn = 0) {
    Param p;
    return vec(p, x, y, z).s32(count).s32(turn);
}

Param polygon(uint32_t closed, uint32_t spread, uint32_t up, std::vector<Param> vertices) {
    return Param().u32(closed).u32(spread).u32(up).ref(Param().list(std::move(vertices)));
}

KfVector column(const IzMatrix& m, int n) {
    KfVector v{};
    IzMatrixGetRotateColumn(&v, &m, n);
    return v;
}

}  // namespace

TEST(PlacePolygon, AnOpenEdgeOfTenUnitsHoldsThreeLeavesAtATenthFiveAndTen) {
    Rig rig(polygon(0, 0, 2, {vertex(0, 0, 0), vertex(10, 0, 0)}));
    const float want[3] = {0.1f, 5.0f, 10.0f};
    for (uint16_t i = 0; i < 3; ++i) {
        const IzMatrix m = place<_vkmPlacePolygonShaped>(rig, 3, i);
        expectNear(translation(m), want[i], 0, 0);
        // Turn mode 0: placed, not turned.
        EXPECT_TRUE(m[0] == 1.0f && m[5] == 1.0f && m[10] == 1.0f && m[1] == 0.0f && m[2] == 0.0f) << i;
    }
}

TEST(PlacePolygon, AClosedUnitSquareSitsLeavesOnItsCornersAlongTheEdgeBefore) {
    Rig rig(polygon(1, 0, 2,
                    {vertex(0, 0, 0, 0, 1), vertex(1, 0, 0, 0, 1), vertex(1, 0, 1, 0, 1), vertex(0, 0, 1, 0, 1)}));
    const float at[4][2] = {{0.1f, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The edge each leaf lies on: 0 for leaves 0 and 1, then 1 and 2.
    const float along[4][2] = {{1, 0}, {1, 0}, {0, 1}, {-1, 0}};
    for (uint16_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const IzMatrix m = place<_vkmPlacePolygonShaped>(rig, 4, i);
        expectNear(translation(m), at[i][0], 0.0f, at[i][1], 1e-3f);
        // Z along the edge, Y up (the normal of a flat polygon).
        expectNear(column(m, 2), along[i][0], 0.0f, along[i][1], 2e-3f);
        expectNear(column(m, 1), 0.0f, 1.0f, 0.0f, 2e-3f);
    }
}

TEST(PlacePolygon, TurnModesTwoAndThreeTurnAQuarterAboutTheNormal) {
    for (int32_t turn : {2, 3}) {
        Rig rig(polygon(0, 0, 2, {vertex(0, 0, 0, 0, turn), vertex(10, 0, 0)}));
        const IzMatrix m = place<_vkmPlacePolygonShaped>(rig, 2, 1);
        const KfVector z = column(m, 2);
        EXPECT_NEAR(std::fabs(z.z), 1.0f, 2e-3f) << turn;
        EXPECT_NEAR(z.x, 0.0f, 2e-3f) << turn;
    }
}

TEST(PlacePolygon, SpreadByCountsWithZeroCountsAndIndicesPastThemAll) {
    // Edge 0 holds no leaf, edge 1 two: leaves 0 and 1 on edge 1; leaf 2 is
    // past every count and stays where it is.
    Rig rig(polygon(0, 1, 2, {vertex(0, 0, 0, 0), vertex(10, 0, 0, 2), vertex(10, 0, 10, 0)}));
    expectNear(translation(place<_vkmPlacePolygonShaped>(rig, 3, 0)), 10.0f, 0.0f, 0.1f);
    expectNear(translation(place<_vkmPlacePolygonShaped>(rig, 3, 1)), 10.0f, 0.0f, 5.0f);
    EXPECT_TRUE(isUnit(place<_vkmPlacePolygonShaped>(rig, 3, 2)));
    // All counts 0: nothing to divide by, nothing placed.
    Rig zero(polygon(0, 1, 2, {vertex(0, 0, 0), vertex(10, 0, 0)}));
    EXPECT_TRUE(isUnit(place<_vkmPlacePolygonShaped>(zero, 2, 0)));
}

TEST(PlacePolygon, TooFewLeavesOrVerticesAndUpAxesPastFive) {
    Rig one(polygon(0, 0, 2, {vertex(0, 0, 0), vertex(10, 0, 0)}));
    EXPECT_TRUE(isUnit(place<_vkmPlacePolygonShaped>(one, 1, 0)));
    Rig two(polygon(1, 0, 2, {vertex(0, 0, 0), vertex(10, 0, 0)}));  // closed needs three
    EXPECT_TRUE(isUnit(place<_vkmPlacePolygonShaped>(two, 2, 1)));
    // Up axis 9 is taken as +Y.
    Rig plusY(polygon(0, 0, 2, {vertex(0, 0, 0, 0, 1), vertex(0, 0, 10)}));
    Rig nine(polygon(0, 0, 9, {vertex(0, 0, 0, 0, 1), vertex(0, 0, 10)}));
    EXPECT_EQ(place<_vkmPlacePolygonShaped>(plusY, 2, 1), place<_vkmPlacePolygonShaped>(nine, 2, 1));
}

TEST(PlacePolygon, AVertexTableReachingOutsideTheBlockFailsTheModule) {
    Rig rig(polygon(0, 0, 2, {vertex(0, 0, 0), vertex(10, 0, 0)}));
    const uint32_t& momAt = rig.d.trunks[0]->branches[0].leaves[0].lists[0].moms[0].at;
    const uint32_t param = rig.block.get32(momAt + offsetof(_vkdMomParam, param));
    const uint32_t table = rig.block.get32(param + 12);
    rig.block.put32(table, 1000000);  // count far past the block
    rig.leaf.emitCount = 2;
    auto m = rig.make<_vkmPlacePolygonShaped>();
    EXPECT_TRUE(isUnit(rig.tick(*m, 0.0f)));
    EXPECT_TRUE(m->IsFailed());
}

TEST(PlacePolygon, ShortestArcsAndTheirHalfTurnFallback) {
    const KfVector x = {1, 0, 0, 0}, y = {0, 1, 0, 0}, z = {0, 0, 1, 0}, minusX = {-1, 0, 0, 0};
    IzQuaternion q = _vkmPlacePolygonShaped::_TwoVectors_to_Quaternion(x, y, nullptr);
    EXPECT_NEAR(q.z, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-5f);
    // Opposite: a half turn about the hint, or about Y when the axis is X.
    q = _vkmPlacePolygonShaped::_TwoVectors_to_Quaternion(x, minusX, &z);
    EXPECT_NEAR(q.z, 1.0f, 1e-5f);
    EXPECT_NEAR(q.w, 0.0f, 1e-5f);
    q = _vkmPlacePolygonShaped::_TwoVectors_to_Quaternion(x, minusX, nullptr);
    EXPECT_NEAR(q.y, 1.0f, 1e-5f);
    // The orientation of a leaf whose normal is Y and edge is Z: none.
    const IzRotation r = _vkmPlacePolygonShaped::_Establishment(VkmScaled(y, 10.0f), z);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, 0);
}

// ---- the table ---------------------------------------------------------------------------------------

TEST(SceneTable, FamiliesInTableOrderEachMakingItsModule) {
    using Family = const VkmMomentumRow* (*)(size_t*);
    using Attach = int (*)(VkkMomServer*);
    const struct {
        Family rows;
        Attach attach;
        std::vector<unsigned long> ids;
    } families[] = {
        {&VkmPlacementMomentums, &VkmAttachPlacementMomentums, {60, 61, 62, 63}},
        {&VkmCameraMomentums, &VkmAttachCameraMomentums, {150, 450, 451, 452}},
        {&VkmScreenMomentums, &VkmAttachScreenMomentums, {550, 611}},
        {&VkmMotionMomentums, &VkmAttachMotionMomentums, {500, 602, 603, 604, 606}},
    };
    VkkMomServer server;
    // A parameter block at the data's last word: every module is refused or
    // inert, never read past.
    Rig rig(Param().u32(0));
    const uint32_t& momAt = rig.d.trunks[0]->branches[0].leaves[0].lists[0].moms[0].at;
    rig.block.put32(momAt + offsetof(_vkdMomParam, param), rig.block.size() - 4);
    for (const auto& f : families) {
        size_t count = 0;
        const VkmMomentumRow* rows = f.rows(&count);
        ASSERT_EQ(count, f.ids.size());
        for (size_t i = 0; i < count; ++i) EXPECT_EQ(rows[i].getId(), f.ids[i]);
        EXPECT_EQ(f.attach(&server), static_cast<int>(count));
        for (unsigned long id : f.ids) {
            SCOPED_TRACE(id);
            rig.point();
            ASSERT_NE(server._GetMomentumSetup(id), nullptr);
            std::unique_ptr<_vkkMomBase> m(server._GetMomentumSetup(id)(&rig.trunk, &rig.branch, &rig.leaf));
            ASSERT_NE(m, nullptr);
            rig.tick(*m, 0.0f);
            m->initializeState(0.0f);
            rig.tick(*m, 1.0f);
        }
    }
    EXPECT_EQ(VkmAttachPlacementMomentums(nullptr), 0);
}
