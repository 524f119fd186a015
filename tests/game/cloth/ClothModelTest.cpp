// The older family's cloth model on cloth-target grids written in the
// test: its build, skinning, anchor, links, integration and sphere pushes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "game/cloth/ClothModel.h"
#include "tests/game/cloth/ClothTestSupport.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;
using Vec = clothModel::Vec;

// The rates are picked so expected values can be worked by hand. With timeStep 0.5 and followScale
// 2, a vertex one unit below the pinned row gets a follow rate of 1 x 0.5 x 2 x 10 = 10.
CLOTH_PARAM param() {
    CLOTH_PARAM p{};
    p.timeStep = 0.5f;
    p.followScale = 2.0f;
    p.springRate = 0.3f;
    p.dampRate = 0.02f;
    p.keepRate = 0.9f;
    p.fixAccelRate = 1.0f;
    p.inertiaRate = 0.25f;
    return p;
}

// Call build once per test, and before skinAllTo0. It stores the database in db_ for TearDown to
// unlink, so a second call would lose track of the first one, and skinAllTo0 loops over the
// vertexNum that init fills in.
class ClothModelTest : public ::testing::Test {
protected:
    void SetUp() override { serialtest::startObjectSystem(); }
    // Teardown runs against the build order: the model finishes while the parts it was initialised
    // from still exist, then the parts go, and their database is unlinked last. The null test
    // covers a test that did not call build.
    void TearDown() override {
        model_.finish();
        parts_.reset();
        if (db_ != nullptr) db_->unlink();
    }
    clothModel& build(const clothfixture::TargetMesh& mesh) {
        db_ = clothfixture::buildTargets({mesh});
        parts_ = std::make_unique<clothtest::PartsOf>(db_);
        // The last three arguments come back as timeStep, springRate and dampRate in the first
        // test. A later setupParameter call replaces the time step given here.
        model_.init(parts_->info, 0, 0, 0.001f, 0.1f, 0.005f);
        return model_;
    }
    // Every vertex on matrix 0 alone.
    void skinAllTo0(int influence = 1) {
        for (int v = 0; v < model_.vertexNum; ++v) {
            model_.setMaxInfluence(v, static_cast<unsigned long>(influence));
            model_.setIndex(v, 0, 0);
            model_.setWeight(v, 1.0f, 0.0f);
        }
    }
    static _sVector3d at(const Vec& v) { return {v.x, v.y, v.z}; }

    clothModel model_;
    _sSerial::_sSceneDatabase* db_ = nullptr;
    std::unique_ptr<clothtest::PartsOf> parts_;
};

TEST_F(ClothModelTest, InitTakesTheBuildersMeshAndTheRates) {
    clothModel& m = build(clothfixture::gridMesh("grid", 3, 3));
    ASSERT_EQ(m.vertexNum, 9);
    // A 3 x 3 grid has 12 links between direct neighbours, 8 diagonals (two in each of 4 cells)
    // and 6 links that skip one vertex. They lie in one array in that order, so the later groups
    // start at 12 and 20 and the total is 26.
    EXPECT_EQ(m.linkNum, 26);
    EXPECT_EQ(m.shearLinkTop - m.link, 12);
    EXPECT_EQ(m.bendLinkTop - m.link, 20);
    EXPECT_EQ(m.triangleNum, 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m.position) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m.fixAccel) % 16, 0u);
    EXPECT_EQ(m.timeStep, 0.001f);
    EXPECT_EQ(m.springRate[2], 0.1f);
    EXPECT_EQ(m.dampRate[1], 0.005f);
    EXPECT_EQ(m.gravity, 0.03f);
    // Pinned: the top row (first appearance numbers 0, 1, 4); the anchor
    // is the highest of them.
    EXPECT_EQ(m.fixIndex, 4);
    // Only the neighbour links have length 1 on this unit grid; a diagonal is longer by a factor
    // of the square root of 2.
    for (int l = 0; l < m.structLinkNum; ++l) EXPECT_NEAR(m.restLength[l], 1.0f, 1e-6f);
    for (int v = 0; v < 9; ++v) {
        // The pinned row lies at y = 0 and the grid hangs down, so the negated y is the distance
        // to the nearest pinned vertex. fixDistance holds its square: row 2 gives 4, and a follow
        // rate of 0.004 before setupParameter.
        const float row = -m.restPosition[v].y;
        EXPECT_EQ(m.fixDistance[v], row * row) << v;
        EXPECT_EQ(m.followRate[v], 0.001f * row * row) << v;
        // Flat in x-y, wound clockwise seen from +z.
        EXPECT_NEAR(m.normal[v].z, -1.0f, 1e-6f) << v;
    }
    m.setupParameter(param());
    EXPECT_EQ(m.timeStep, 0.5f);
    EXPECT_FLOAT_EQ(m.followRate[3], 1.0f * 0.5f * 2.0f * 10.0f);
    EXPECT_EQ(m.keepRate, 0.9f);
}

TEST_F(ClothModelTest, AMeshWithoutAPinnedVertexDoesNotMove) {
    clothModel& m = build(clothfixture::gridMesh("loose", 3, 3, 1.0f, false));
    m.setupParameter(param());
    for (int v = 0; v < m.vertexNum; ++v) {
        EXPECT_EQ(m.fixDistance[v], FLT_MAX);
        // FLT_MAX marks that no pinned vertex was found. It must not go through the usual rate
        // formula, where the factor of 10 would overflow to infinity, so the rate is expected to
        // be 0 and the vertex stays on its skin.
        EXPECT_EQ(m.followRate[v], 0.0f);
    }
    const _sMatrix34 palette[1] = {_sMatrix34::unit};
    m.attachVBMatrix(1, palette);
    skinAllTo0();
    m.ready();
    for (int step = 0; step < 5; ++step) m.exec(_sVector3d{0.5f, 0, 0});
    for (int v = 0; v < m.vertexNum; ++v) EXPECT_EQ(at(m.position[v]), at(m.restPosition[v])) << v;
}

TEST_F(ClothModelTest, APinnedVertexFollowsTheSkinAndTheRestSwing) {
    clothModel& m = build(clothfixture::gridMesh("grid", 3, 3));
    m.setupParameter(param());
    // The palette is attached once and then changed in place inside the loop. The model reads the
    // caller's array at each exec, so the array has to outlive the steps.
    _sMatrix34 palette[1] = {_sMatrix34::unit};
    m.attachVBMatrix(1, palette);
    skinAllTo0();
    m.ready();
    for (int step = 0; step < 6; ++step) {
        palette[0].m[0][3] = 0.5f * static_cast<float>(step);
        m.exec(_sVector3d{0.1f, 0, 0});
        for (int v : {0, 1, 4}) {
            EXPECT_EQ(m.position[v].x, m.restPosition[v].x + palette[0].m[0][3]) << v;
            EXPECT_EQ(at(m.offset[v]), _sVector3d::zero);
        }
    }
    // The free rows have swung off their skinned places.
    EXPECT_NE(m.position[7].y, m.restPosition[7].y);
}

TEST_F(ClothModelTest, TheFirstInfluenceCountsAndAnUnmatchedVertexSkinsToTheOrigin) {
    clothModel& m = build(clothfixture::gridMesh("grid", 3, 3));
    const _sMatrix34 palette[2] = {_sMatrix34{{{1, 0, 0, 5}, {0, 1, 0, 0}, {0, 0, 1, 0}}},
                                   _sMatrix34{{{1, 0, 0, 0}, {0, 1, 0, 7}, {0, 0, 1, 0}}}};
    m.attachVBMatrix(2, palette);
    // Vertex 1: no influence count, weight 1 on matrix 1; vertex 2: two
    // influences halved; vertex 3: a matrix past the palette adds nothing.
    m.setIndex(1, 1, 0);
    m.setWeight(1, 1.0f, 0.0f);
    m.setMaxInfluence(2, 2);
    m.setIndex(2, 0, 1);
    m.setWeight(2, 0.5f, 0.5f);
    m.setMaxInfluence(3, 1);
    m.setIndex(3, 2, 0);
    m.setWeight(3, 1.0f, 0.0f);
    m.ready();
    EXPECT_EQ(at(m.position[0]), _sVector3d::zero);
    EXPECT_EQ(at(m.position[1]), (_sVector3d{1, 7, 0}));
    // Vertex 2 rests at (1, -1). Half of matrix 0 adds 2.5 to x and half of matrix 1 adds 3.5 to
    // y, which gives (3.5, 2.5).
    EXPECT_EQ(at(m.position[2]), (_sVector3d{1 + 2.5f, -1 + 3.5f, 0}));
    EXPECT_EQ(at(m.position[3]), _sVector3d::zero);
}

TEST_F(ClothModelTest, ACompressedLinkGetsDampingOnly) {
    clothModel& m = build(clothfixture::gridMesh("grid", 3, 3));
    ASSERT_EQ(m.link[0], (clothModel::LinkPair{0, 1}));
    for (int v = 0; v < m.vertexNum; ++v) m.accel[v] = m.velocity[v] = Vec{};
    // The link's rest length is 1 and its ends separate at 0.1. At length 1.5 the pull is 0.3 x
    // 0.5 plus damping of 0.2 x 0.1, so 0.17; at length 0.5 only the damping of 0.02 is left. The
    // two ends get opposite signs.
    struct Case {
        float length;
        float expected;
    } cases[] = {{0.5f, 0.2f * 0.1f}, {1.5f, 0.2f * 0.1f + 0.3f * 0.5f}};
    for (const Case& c : cases) {
        m.position[0] = Vec{0, 0, 0, 0};
        m.position[1] = Vec{c.length, 0, 0, 0};
        m.velocity[0] = Vec{};
        m.velocity[1] = Vec{0.1f, 0, 0, 0};
        m.accel[0] = m.accel[1] = Vec{};
        m.calcForceSub(0, 1, 0.3f, 0.2f);
        EXPECT_NEAR(m.accel[0].x, c.expected, 1e-6f) << c.length;
        EXPECT_NEAR(m.accel[1].x, -c.expected, 1e-6f) << c.length;
    }
}

TEST_F(ClothModelTest, TheAnchorAccelerationIsLimitedFromAboveOne) {
    clothModel& m = build(clothfixture::gridMesh("grid", 3, 3));
    m.setupParameter(param());
    struct Case {
        float length;
        float expected;
    } cases[] = {{3.0f, 1.05f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        // With isFirst set the call would only record the anchor. Clearing it, and zeroing the
        // stored position and velocity, makes the acceleration equal the anchor's distance from
        // the origin.
        m.isFirst = false;
        *m.fixPos = *m.fixVel = Vec{};
        m.position[m.fixIndex] = Vec{0, c.length, 0, 0};
        m.calcFixedAccel();
        EXPECT_NEAR(m.fixAccel->y, c.expected, 1e-6f) << c.length;
        EXPECT_EQ(m.fixAccel->x, 0.0f);
    }
}

TEST_F(ClothModelTest, ReadyThenExecRecordsTheAnchorFirst) {
    clothModel& m = build(clothfixture::gridMesh("grid", 3, 3));
    m.setupParameter(param());
    _sMatrix34 palette[1] = {_sMatrix34::unit};
    m.attachVBMatrix(1, palette);
    skinAllTo0();
    m.ready();
    EXPECT_TRUE(m.isFirst);
    palette[0].m[1][3] = 4.0f;
    m.exec();
    EXPECT_FALSE(m.isFirst);
    // The anchor jumped by 4 since ready, yet the first step reports no acceleration: it only
    // stores the position as the base for the next step. Otherwise placing a character would jerk
    // its cloth.
    EXPECT_EQ(at(*m.fixAccel), _sVector3d::zero);
    EXPECT_EQ(m.fixPos->y, 4.0f);
    // The next step sees the anchor's movement.
    palette[0].m[1][3] = 4.5f;
    m.exec();
    // The movement is 4.5 - 4.0 = 0.5 and the stored velocity is still zero, so the whole movement
    // counts as acceleration. It is below 1 and so is not limited.
    EXPECT_NEAR(m.fixAccel->y, 0.5f, 1e-6f);
}

TEST_F(ClothModelTest, SpheresPushVerticesInsideOntoTheirSurface) {
    clothModel& m = build(clothfixture::gridMesh("grid", 3, 3));
    struct Case {
        _sVector3d place;
        _sVector3d after;
        bool cleared;
    } cases[] = {
        {{0.9f, 0, 0}, {1.0f, 0, 0}, true},    // squared 0.81: out to 1
        {{0, 1.0f, 0}, {0, 1.0f, 0}, false},  // squared 1: left
        {{0, 0, 0}, {0, 0, 0}, false},        // at the centre: no way out
    };
    for (const Case& c : cases) {
        // Vertex 0 is pinned: pushed all the same.
        for (int v : {0, 8}) {
            m.position[v] = Vec{c.place.x, c.place.y, c.place.z, 0};
            // Non-zero starting values make the clearing visible: a push has to zero both velocity
            // and acceleration, while a vertex left in place keeps its ones.
            m.velocity[v] = m.accel[v] = Vec{1, 1, 1, 0};
        }
        m.detectSphereColli(1.0f, _sVector3d::zero);
        for (int v : {0, 8}) {
            EXPECT_NEAR(m.position[v].x, c.after.x, 1e-6f);
            EXPECT_NEAR(m.position[v].y, c.after.y, 1e-6f);
            EXPECT_EQ(m.velocity[v].x, c.cleared ? 0.0f : 1.0f);
            EXPECT_EQ(m.accel[v].z, c.cleared ? 0.0f : 1.0f);
        }
    }
}

TEST_F(ClothModelTest, WritersAndSettersIgnoreVerticesTheModelLacks) {
    clothModel& m = build(clothfixture::gridMesh("grid", 3, 3));
    float out[3] = {7, 7, 7};
    m.writePosition(reinterpret_cast<char*>(out), 9);
    m.writeNormal(reinterpret_cast<char*>(out), -1);
    EXPECT_EQ(out[0], 7.0f);
    m.setIndex(9, 1, 1, 1, 1);
    m.setWeight(-1, 1, 1, 1, 1);
    m.setMaxInfluence(100, 4);
    // Index 8 is the last valid vertex, so this write goes through where 9 and -1 were ignored. No
    // ready has run, so the value also shows that init leaves the positions at rest.
    m.writePosition(reinterpret_cast<char*>(out), 8);
    EXPECT_EQ(out[0], m.restPosition[8].x);
    EXPECT_EQ(out[1], m.restPosition[8].y);
}

}  // namespace
