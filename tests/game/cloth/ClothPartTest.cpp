// One cloth part on small meshes written in the test: the skinned start,
// pinned vertices, the attachment acceleration, the springs, integration,
// the spheres, normals, the write into vertex records, and a sleeve swung
// by a scripted palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "game/cloth/ClothParam.h"
#include "game/cloth/ClothPart.h"
#include "game/cloth/ClothTarget.h"
#include "tests/game/cloth/ClothTestSupport.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;
using clothfixture::TargetMesh;
using clothtest::apply;
using clothtest::skin;
using clothtest::turned;
using Col = hClothPart::Col;

// These values feed the expected numbers below: a time step of 0.5 with a follow scale of 1 gives
// offset scales of 5 per squared unit, and the link test uses a spring rate of 0.5 and a damping
// rate of 0.1.
constexpr CLOTH_PARAM kParam{0.5f, 1.0f, 0.5f, 0.1f, 0.98f, 0.0f, 1.0f, 1.0f};

_sVector3d v3(const hClothPart::Vec4& v) { return {v.x, v.y, v.z}; }

// A target, its two costume batches at the target's places (every vertex
// on matrix 0 unless the costume says otherwise), and the part over them.
struct Rig {
    // Members are destroyed in reverse order, so the part goes before the batches and the target
    // it was built over; keep it last. Since they sit behind unique_ptr, moving a Rig leaves their
    // addresses, and the part's pointers to them, unchanged.
    std::unique_ptr<hClothTarget> target;
    std::unique_ptr<scenetest::FakeBatch> withNormals;
    std::unique_ptr<scenetest::FakeBatch> without;
    hClothPart::Links normal, plain;
    std::unique_ptr<hClothPart> part;
};

// A test may build several rigs, so the databases are kept in a list. Rigs are locals of the test
// body and are gone by the time TearDown unlinks the databases their targets were made from.
class ClothPartTest : public ::testing::Test {
protected:
    void SetUp() override { serialtest::startObjectSystem(); }
    void TearDown() override {
        for (auto* db : dbs_) db->unlink();
    }

    // Builds the chain in dependency order: database, target, two batches, the links that match
    // fills in, then the part. A costume passed in replaces only the batch with normals; the plain
    // batch is still made from the mesh positions. matrixCount is the palette size the part
    // accepts, so it must cover the matrices a test passes.
    Rig rig(const TargetMesh& mesh, const CLOTH_PARAM& param = kParam, int matrixCount = 1,
            const clothfixture::CostumeBatch* costume = nullptr) {
        _sSerial::_sSceneDatabase* db = clothfixture::buildTargets({mesh});
        dbs_.push_back(db);
        Rig r;
        r.target = std::make_unique<hClothTarget>(db->shapeHeader.data[0]);
        const clothfixture::CostumeBatch own = clothfixture::costumeAt("sleeve", mesh.positions, true);
        r.withNormals = std::make_unique<scenetest::FakeBatch>(clothtest::fakeBatch(costume ? *costume : own));
        r.without = std::make_unique<scenetest::FakeBatch>(
            clothtest::fakeBatch(clothfixture::costumeAt("plain", mesh.positions, false)));
        EXPECT_TRUE(r.target->match(r.normal, r.withNormals.get()));
        EXPECT_TRUE(r.target->match(r.plain, r.without.get()));
        r.part = std::make_unique<hClothPart>(r.withNormals.get(), r.target.get(), param, r.normal, r.plain,
                                              matrixCount);
        return r;
    }

    // The bind position through one matrix.
    static _sVector3d skinned(const hClothPart& part, int i, const _sMatrix34& m) {
        // This ignores blend weights, so it is a valid expectation only for a vertex that lies
        // wholly on the given matrix.
        return apply(m, v3(part.target->bindPos[i]));
    }

    std::vector<_sSerial::_sSceneDatabase*> dbs_;
};

void expectNear(const _sVector3d& a, const _sVector3d& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

bool finite(const hClothPart::Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(ClothPartTest, ConstructionScalesByPinnedDistanceAndAnchorsTheHighestPinnedVertex) {
    Rig r = rig(clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 3, 4));
    const hClothPart& p = *r.part;
    ASSERT_EQ(p.vertexNum, 12);
    // Vertices 0, 1 and 2 are pinned and the one with the highest number becomes the anchor. The
    // anchor is a pointer into the position array, so that array must not be reallocated while the
    // part lives.
    EXPECT_EQ(p.anchor, &p.position[2]);
    // followScale x timeStep x 10 = 5; row r hangs r below the pinned row.
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(p.offsetScale[i], 5.0f * float((i / 3) * (i / 3))) << i;
    for (uint8_t c : p.collided) EXPECT_EQ(c, 0);
}

TEST_F(ClothPartTest, ResetPutsEveryVertexOnItsSkinWithoutAnchorAcceleration) {
    Rig r = rig(clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 3, 4));
    hClothPart& p = *r.part;
    const _sMatrix34 m = turned(0.3f, {1, 2, 3});
    const KScene::Mat3 matrices[1] = {skin(m)};
    // One vertex is given leftover state so that the test fails if reset merely repositions the
    // vertices and keeps offsets or collision marks.
    p.offset[7] = {1, 1, 1, 0};
    p.velocity[7] = {1, 1, 1, 0};
    p.collided[7] = 1;
    p.reset(matrices);
    for (int i = 0; i < p.vertexNum; ++i) {
        expectNear(v3(p.position[i]), skinned(p, i, m));
        EXPECT_EQ(v3(p.offset[i]), _sVector3d::zero);
        EXPECT_EQ(p.collided[i], 0);
    }
    // The vector starts at 9 so that a zero can only come from the call. Reset has to record the
    // anchor where the skin puts it; otherwise the first step would see the jump from its former
    // place as acceleration.
    _sVector3d a{9, 9, 9};
    p.calcFixedAccel(a);
    EXPECT_EQ(a, _sVector3d::zero);
}

// Vertex 4 sits where pinned vertex 1 is: its distance is 0, so it follows
// the skin whatever its offset, and its link to vertex 1 has no length.
TEST_F(ClothPartTest, PinnedAndCoincidentVerticesFollowTheSkin) {
    TargetMesh mesh = clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 3, 3);
    mesh.positions[4] = mesh.positions[1];
    Rig r = rig(mesh, player_param[0].param[0]);
    hClothPart& p = *r.part;
    EXPECT_EQ(p.offsetScale[4], 0.0f);
    KScene::Mat3 matrices[1] = {skin(turned(0.0f))};
    p.reset(matrices);
    bool offsetMoved = false;
    for (int step = 0; step < 60; ++step) {
        const _sMatrix34 m = turned(0.5f * std::sin(step * 0.2f), {0.3f * step, 0, 0});
        matrices[0] = skin(m);
        p.exec(_sVector3d::zero, matrices, nullptr, 0);
        for (int i : {0, 1, 2, 4}) expectNear(v3(p.position[i]), skinned(p, i, m));
        // Vertex 4 is left out on purpose. It is not pinned, so its offset is integrated like a
        // free vertex's; the scale of 0 is what keeps it on the skin.
        for (int i : {0, 1, 2}) EXPECT_EQ(v3(p.offset[i]), _sVector3d::zero);
        offsetMoved = offsetMoved || v3(p.offset[4]).getLengthSq() > 1e-6f;
        // The link between vertices 1 and 4 has no length and the triangles there collapse, so a
        // division by a length of zero would show up here as NaN, in the positions or in the
        // normals.
        for (int i = 0; i < p.vertexNum; ++i) ASSERT_TRUE(finite(p.position[i]) && finite(p.normal[i])) << i;
    }
    // This proves that the skin-following above was not trivial: the offset did move and was
    // scaled away.
    EXPECT_TRUE(offsetMoved);
}

// The limit is a step and not a clamp at 1: exactly 1 passes unchanged, while 1.2 and 40 both come
// out as 1.05 in the same direction.
TEST_F(ClothPartTest, AnAnchorAccelerationAboveOneIsSetTo105) {
    struct Case {
        float length;
        float expected;
    } cases[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {1.2f, 1.05f}, {40.0f, 1.05f}};
    Rig r = rig(clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 2, 2));
    hClothPart& p = *r.part;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // The acceleration is the anchor's movement since the last call minus its last velocity.
        // With that velocity at zero, it equals the length moved along y.
        p.lastAnchorPos = {1, 1, 1};
        p.lastAnchorVel = {0, 0, 0};
        p.position[1] = {1, 1 + c.length, 1, 0};
        _sVector3d a;
        p.calcFixedAccel(a);
        EXPECT_FLOAT_EQ(a.getLength(), c.expected);
        EXPECT_GT(a.y, 0.0f);
        expectNear(p.lastAnchorPos, {1, 1 + c.length, 1});
        // The stored velocity is the real movement, not the limited one. In the last case it is 40
        // although the returned acceleration is 1.05, so the next step is measured against the
        // true motion.
        expectNear(p.lastAnchorVel, {0, c.length, 0});
    }
}

// Vertex 1 moves away from vertex 0 at 0.2 along the link.
TEST_F(ClothPartTest, LinksPullOnlyWhenStretchedAndAlwaysDamp) {
    // Damping is the rate 0.1 times the separation speed 0.2, so 0.02. Stretched by 1, the link
    // adds a spring force of 1 x 0.5, giving 0.52. A link without length has no direction to act
    // along, so even its damping is dropped.
    struct Case {
        const char* name;
        float length;
        float rest;
        float force;  // on vertex 0, along +x
    } cases[] = {
        {"at rest: damping only", 2.0f, 2.0f, 0.1f * 0.2f},
        {"compressed: damping only", 1.0f, 2.0f, 0.1f * 0.2f},
        {"stretched", 3.0f, 2.0f, 0.1f * 0.2f + 1.0f * 0.5f},
        {"no length: left alone", 0.0f, 0.0f, 0.0f},
    };
    Rig r = rig(clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 2, 2));
    hClothPart& p = *r.part;
    const hClothPart::Links link{{0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& a : p.accel) a = {};
        p.position[0] = {0, 0, 0, 0};
        p.position[1] = {c.length, 0, 0, 0};
        p.velocity[0] = {};
        p.velocity[1] = {0.2f, 0, 0, 0};
        // Rest lengths are read in parallel with the links, so the address of a single float
        // serves as the array for this one link.
        p.calcForceSub(link, &c.rest);
        expectNear(v3(p.accel[0]), {c.force, 0, 0});
        expectNear(v3(p.accel[1]), {-c.force, 0, 0});
    }
}

TEST_F(ClothPartTest, IntegrationSkipsPinnedVerticesAndDecaysTheOffset) {
    CLOTH_PARAM slow = kParam;
    // A keep rate of 1 takes the ordinary decay out of the result and leaves only the small loss
    // that depends on the squared velocity, 0.01 x 0.01 = 0.0001.
    slow.keepRate = 1.0f;
    Rig r = rig(clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 2, 2), slow);
    hClothPart& p = *r.part;
    for (int i = 0; i < 4; ++i) {
        p.accel[i] = {0, 0, 0, 0};
        p.velocity[i] = {0.01f, 0, 0, 0};
        p.offset[i] = {1, 0, 0, 0};
        // The marks are set on all four vertices to show that integration clears them on the free
        // ones, which makes those testable against the spheres again, and leaves pinned vertices
        // alone.
        p.collided[i] = 1;
    }
    p.integrate();
    for (int i : {0, 1}) {
        EXPECT_EQ(v3(p.offset[i]), (_sVector3d{1, 0, 0}));
        EXPECT_EQ(p.collided[i], 1);
    }
    // (1 + 0.01 x 0.5) x (1 - 0.00105 x 0.0001): barely less than 1.005.
    for (int i : {2, 3}) {
        EXPECT_NEAR(p.offset[i].x, 1.005f * (1.0f - 0.00105f * 1e-4f), 1e-6f);
        EXPECT_EQ(p.collided[i], 0);
    }
    // With the part's own keep rate the offset shrinks.
    p.param.keepRate = 0.5f;
    // Starting from 1.005, one more step adds about 0.005 and halves the sum, so the offset ends
    // near 0.505.
    p.integrate();
    EXPECT_LT(p.offset[2].x, 0.51f);
}

TEST_F(ClothPartTest, SpheresPushTheLargerFirstThenFromTheNewPosition) {
    Rig r = rig(clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 2, 2));
    hClothPart& p = *r.part;
    std::vector<Col> spheres(2);
    // The last argument of set is a squared radius: 4.0 becomes the radius 2 checked after the
    // sort. The centres are written directly, so no bone matrices are needed.
    spheres[0].set({}, 0, 0, 1.5f * 1.5f);
    spheres[0].modelCentre = {-1.5f, 0.2f, 0};
    spheres[1].set({}, 0, 0, 4.0f);
    spheres[1].modelCentre = {1, 0, 0};
    // The reaction walks the spheres in array order, so the larger must be sorted to the front
    // before the call. The smaller sphere was put first here to make the sort matter.
    std::sort(spheres.begin(), spheres.end());
    ASSERT_EQ(spheres[0].radius, 2.0f);

    struct Case {
        const char* name;
        _sVector3d at;
        int count;
        bool pushed;
        _sVector3d to;
    };
    // Out of the larger to (-1, 0, 0), then out of the smaller along the
    // way from its centre.
    const _sVector3d d{0.5f, -0.2f, 0};
    // From (-1, 0, 0) the way out of the smaller sphere has length 0.539 and is stretched to 1.5,
    // which ends near (-0.107, -0.357, 0). That point is inside the larger sphere again: the
    // spheres are visited in a single pass and earlier ones are not retested.
    const _sVector3d twice = _sVector3d{-1.5f, 0.2f, 0} + d * (1.5f / d.getLength());
    const Case cases[] = {
        {"inside both", {0.5f, 0, 0}, 2, true, twice},
        {"no spheres", {0.5f, 0, 0}, 0, false, {0.5f, 0, 0}},
        {"on the surface (strict)", {3, 0, 0}, 2, false, {3, 0, 0}},
        {"at the centre: left alone", {1, 0, 0}, 1, false, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.position[2] = {c.at.x, c.at.y, c.at.z, 0};
        // The other vertices are moved far outside both spheres, so only vertex 2 can react.
        for (int i : {0, 1, 3}) p.position[i] = {50, 50, 50, 0};
        p.velocity[2] = {1, 1, 1, 0};
        p.collided[2] = 0;
        p.doCollisionReaction(spheres.data(), c.count);
        expectNear(v3(p.position[2]), c.to);
        EXPECT_EQ(p.collided[2] != 0, c.pushed);
        EXPECT_EQ(v3(p.velocity[2]) == _sVector3d::zero, c.pushed);
    }
    // A vertex already pushed this step is not tested again.
    p.position[2] = {1.5f, 0, 0, 0};
    p.collided[2] = 1;
    // The point is only 0.5 from the larger sphere's centre and would be pushed out if the mark
    // did not stop it.
    p.doCollisionReaction(spheres.data(), 2);
    expectNear(v3(p.position[2]), {1.5f, 0, 0});
}

TEST_F(ClothPartTest, BlendDataFromTheLastPairAndOnlyInsideThePalette) {
    TargetMesh mesh = clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 2, 2);
    clothfixture::CostumeBatch costume = clothfixture::costumeAt("sleeve", mesh.positions, true);
    // Vertex 0 twice: first on matrix 0, then on matrix 1, which wins.
    costume.vertices.push_back(costume.vertices[0]);
    costume.vertices[4].index = {1, 0, 0, 0};
    // Vertex 1 half and half, vertex 2 on a matrix past the palette and on
    // matrix 1 with a quarter, vertex 3 on all four slots.
    costume.vertices[1].index = {0, 1, 0, 0};
    costume.vertices[1].weight = {128, 127, 0, 0};
    costume.vertices[2].index = {7, 1, 0, 0};
    // Index 7 lies past the two-matrix palette, so its full weight is dropped and the rest is not
    // scaled back up to 1. The vertex ends at 64/255, about a quarter, of its place under matrix
    // 1.
    costume.vertices[2].weight = {255, 64, 0, 0};
    costume.vertices[3].index = {0, 1, 0, 1};
    // Slots 0 and 2 both name matrix 0 and slots 1 and 3 matrix 1, so the weights add up to 128
    // and 127 out of 255, the same split as vertex 1.
    costume.vertices[3].weight = {64, 64, 64, 63};
    Rig r = rig(mesh, kParam, 2, &costume);
    hClothPart& p = *r.part;
    // The out-of-range index is stored as given. The palette bound is applied while skinning, not
    // when the blend data is copied.
    EXPECT_EQ(p.blendIndex[2], (std::array<uint8_t, 4>{7, 1, 0, 0}));
    EXPECT_FLOAT_EQ(p.blendWeight[1][1], 127 * 0.003921569f);
    const _sMatrix34 a = turned(0, {10, 0, 0}), b = turned(0, {0, 20, 0});
    const KScene::Mat3 matrices[2] = {skin(a), skin(b)};
    p.doSkinning(matrices);
    const float w = 0.003921569f;
    int last = -1;
    // In a pair, c is the target vertex and v the costume vertex. The test looks up which costume
    // copy of vertex 0 comes last instead of assuming the order in which match lists them.
    for (const auto& [c, v] : p.normalLinks)
        if (c == 0) last = v;
    ASSERT_TRUE(last == 0 || last == 4);
    expectNear(v3(p.position[0]), apply(last == 4 ? b : a, v3(p.target->bindPos[0])));
    expectNear(v3(p.position[1]), apply(a, v3(p.target->bindPos[1])) * (128 * w) +
                                      apply(b, v3(p.target->bindPos[1])) * (127 * w), 1e-4f);
    expectNear(v3(p.position[2]), apply(b, v3(p.target->bindPos[2])) * (64 * w), 1e-4f);
    expectNear(v3(p.position[3]), apply(a, v3(p.target->bindPos[3])) * (128 * w) +
                                      apply(b, v3(p.target->bindPos[3])) * (127 * w), 1e-4f);
}

TEST_F(ClothPartTest, WithoutPinnedVerticesThePartFollowsTheSkin) {
    Rig r = rig(clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 3, 3, 1.0f, false));
    hClothPart& p = *r.part;
    EXPECT_EQ(p.anchor, nullptr);
    for (float s : p.offsetScale) EXPECT_EQ(s, 0.0f);
    KScene::Mat3 matrices[1];
    for (int step = 0; step < 20; ++step) {
        // The shift grows with the square of the step, so its speed changes by 1 each step. An
        // anchor would report that as acceleration, so the zero expected below shows that having
        // no anchor is handled.
        const _sMatrix34 m = turned(0.1f * step, {0, 0.5f * step * step, 0});
        matrices[0] = skin(m);
        if (step == 0) p.reset(matrices);
        p.exec({0.3f, 0, 0}, matrices, nullptr, 0);
        _sVector3d a{1, 1, 1};
        p.calcFixedAccel(a);
        EXPECT_EQ(a, _sVector3d::zero);
        // By the last step the shift is 0.5 x 19 x 19 = 180.5, where neighbouring floats are about
        // 0.000015 apart, so the default tolerance of 0.00001 would be too tight.
        for (int i = 0; i < p.vertexNum; ++i) expectNear(v3(p.position[i]), skinned(p, i, m), 1e-4f);
    }
}

TEST_F(ClothPartTest, NormalsOfAFlatGridFaceOneWayAtUnitLength) {
    Rig r = rig(clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 3, 3));
    hClothPart& p = *r.part;
    const KScene::Mat3 matrices[1] = {skin(turned(0.0f))};
    p.reset(matrices);
    // Reset alone has to compute normals, as no exec runs here. The grid is wound clockwise seen
    // from +z, which makes them point along -z.
    for (int i = 0; i < p.vertexNum; ++i) expectNear(v3(p.normal[i]), {0, 0, -1});
}

TEST_F(ClothPartTest, WriteFillsThePairedRecordsWithFiniteValues) {
    Rig r = rig(clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 2, 2));
    hClothPart& p = *r.part;
    for (int i = 0; i < 4; ++i) {
        p.position[i] = {float(i), 10.0f + i, 20.0f + i, 0};
        p.normal[i] = {0, 1, 0, 0};
    }
    // One component of the position and one of the normal are made non-finite. The write replaces
    // just those components with 0, so y of the same position still arrives as 13.
    p.position[3].x = std::numeric_limits<float>::quiet_NaN();
    p.normal[3].y = std::numeric_limits<float>::infinity();
    for (bool normals : {true, false}) {
        SCOPED_TRACE(normals);
        const int stride = int(clothfixture::costumeStride(normals));
        // The filler byte marks memory that the write must leave alone; the plain case checks for
        // it right after the 12 bytes of the position.
        std::vector<char> records(4 * size_t(stride), 0x7F);
        p.write(records.data(), stride, normals);
        for (const auto& [c, v] : normals ? p.normalLinks : p.plainLinks) {
            float f[6];
            std::memcpy(f, records.data() + v * stride, sizeof f);
            EXPECT_EQ(f[0], c == 3 ? 0.0f : float(c));
            EXPECT_EQ(f[1], 10.0f + c);
            if (normals) {
                EXPECT_EQ(f[4], c == 3 ? 0.0f : 1.0f);
            } else {
                // Past the position the record is untouched.
                EXPECT_EQ(records[v * stride + 12], 0x7F);
            }
        }
    }
}

// A 4 x 8 sleeve pinned along its top row, swung about z by the palette for
// 120 steps and then held still, beside the same sleeve held still
// throughout: the pinned row follows the skin, the hanging rows lag behind
// the swing and come back once it stops, and the offsets stay bounded.
TEST_F(ClothPartTest, ASwungSleeveLagsAndSwingsBack) {
    const CLOTH_PARAM& sleeve = player_param[0].param[0];
    const TargetMesh mesh = clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 4, 8, 1.0f);
    Rig swung = rig(mesh, sleeve);
    // The still sleeve sags by the same rules but without the swing. Subtracting its displacement
    // leaves only what the swing caused.
    Rig still = rig(mesh, sleeve);
    KScene::Mat3 matrices[1] = {skin(turned(0.0f))};
    const KScene::Mat3 rest[1] = {skin(turned(0.0f))};
    swung.part->reset(matrices);
    still.part->reset(rest);
    float largestLag = 0.0f, lagAfter = 0.0f;
    for (int step = 0; step < 300; ++step) {
        // The swing has a period of 40 steps and so runs three times. At step 120 the angle snaps
        // from about -0.09 to 0, and the remaining 180 steps are the time the sleeve has to
        // settle.
        const float angle = step < 120 ? 0.6f * std::sin(step * 2.0f * 3.14159265f / 40.0f) : 0.0f;
        const _sMatrix34 m = turned(angle);
        matrices[0] = skin(m);
        swung.part->exec(_sVector3d::zero, matrices, nullptr, 0);
        still.part->exec(_sVector3d::zero, rest, nullptr, 0);
        for (int i = 0; i < 4; ++i) expectNear(v3(swung.part->position[i]), apply(m, v3(swung.part->target->bindPos[i])));
        float lag = 0.0f;
        for (int i = 28; i < 32; ++i) {
            // The bottom row against the skin, turned back into the rest
            // frame, beside the still sleeve's.
            const _sVector3d moved = v3(swung.part->position[i]) - apply(m, v3(swung.part->target->bindPos[i]));
            // The turn has no translation, so it can be applied to a difference of two points as
            // well as to a point.
            const _sVector3d back = apply(turned(-angle), moved);
            const _sVector3d resting = v3(still.part->position[i]) - v3(still.part->target->bindPos[i]);
            lag = std::max(lag, (back - resting).getLength());
        }
        if (step < 120) largestLag = std::max(largestLag, lag);
        if (step == 299) lagAfter = lag;
        for (int i = 0; i < 32; ++i) {
            ASSERT_TRUE(finite(swung.part->offset[i]));
            ASSERT_LT(v3(swung.part->offset[i]).getLength(), 10.0f) << step << " " << i;
        }
    }
    EXPECT_GT(largestLag, 1.0f);
    // The swing must first have displaced the bottom row by more than one grid spacing; otherwise
    // a sleeve that hardly moves would pass this ratio too easily.
    EXPECT_LT(lagAfter, 0.1f * largestLag);
}

}  // namespace
