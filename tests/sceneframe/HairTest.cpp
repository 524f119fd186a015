// Hair: the mesh built from strips (pinned vertices by the colour's second
// byte, stretch and bend links with the pinned end last, rest lengths,
// remap, weights), shapes that build nothing, and the running instance:
// gravity, the blend towards the pose, the snap after a jump, disable and
// enable, normals and the write through the batch.
#include <gtest/gtest.h>

#include <cmath>

#include "sceneframe/Deformable.h"
#include "tests/sceneframe/FakeBatch.h"

namespace {

using KScene::Deformable;
using KScene::DeformableInstance;
using KScene::DeformableParam;
using KScene::ShapeStrips;
using scenetest::FakeBatch;
using scenetest::Records;
using Link = Deformable::Link;

// Position then colour (stride 16), or position, normal, colour (28).
struct Mesh {
    Records records;
    uint32_t desc;
    std::vector<uint16_t> index;
    std::vector<ShapeStrips::PrimitiveList> runs;

    explicit Mesh(bool normals) : records(normals ? 28 : 16), desc(normals ? 0x2 : 0) {}
    Mesh& add(float x, float y, float z, uint8_t green) {
        records.vertex().floats(0, {x, y, z});
        if (desc & 0x2) records.floats(12, {0.0f, 0.0f, 1.0f});
        records.colour(desc & 0x2 ? 24 : 12, 255, green, 255, 255);
        return *this;
    }
    Mesh& strip(std::vector<uint16_t> s) {
        runs.push_back({static_cast<uint32_t>(index.size()), static_cast<uint32_t>(s.size())});
        index.insert(index.end(), s.begin(), s.end());
        return *this;
    }
    int stride() const { return desc & 0x2 ? 28 : 16; }
    ShapeStrips shape() const {
        ShapeStrips s;
        s.vertices = records.bytes().data();
        s.vertexNumber = records.count();
        s.stride = stride();
        s.vertexDesc = desc;
        s.index = index.data();
        s.indexCount = static_cast<uint32_t>(index.size());
        s.runs = runs;
        return s;
    }
    FakeBatch batch() const { return FakeBatch(records.bytes(), records.count(), stride(), desc); }
};

// One strip of five: triangles (0 1 2), (3 2 1), (2 3 4); vertex 0 pinned,
// vertex 1 with green 51.
Mesh fan() {
    Mesh m(false);
    m.add(0, 0, 0, 0).add(1, 0, 0, 51).add(0, 1, 0, 255).add(1, 1, 0, 255).add(0, 2, 0, 255);
    m.strip({0, 1, 2, 3, 4});
    return m;
}

TEST(Deformable, BuildsLinksRemapAndWeightsFromTheStrip) {
    const Mesh m = fan();
    Deformable d(m.shape(), nullptr);
    ASSERT_TRUE(d.isValid());
    EXPECT_EQ(d.pinnedNumber(), 1);
    EXPECT_TRUE(d.isFixed(0));
    // Free 1..4 become 0..3, the pinned vertex the last slot.
    EXPECT_EQ(d.remap(0), 4);
    EXPECT_EQ(d.remap(1), 0);
    EXPECT_EQ(d.remap(4), 3);
    // Odd strip positions are reversed: (3 2 1) in remapped indices.
    EXPECT_EQ(d.triangles(), (std::vector<uint16_t>{4, 0, 1, 2, 1, 0, 1, 2, 3}));
    // Free links first in order; those with the pinned vertex from the back,
    // the pinned vertex second.
    EXPECT_EQ(d.links(0), (std::vector<Link>{{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}, {1, 4}, {0, 4}}));
    EXPECT_EQ(d.pinnedLinkNumber(0), 2);
    // Vertex 0 reaches 4 through vertex 2 only; 3 through both 1 and 2.
    EXPECT_EQ(d.links(1), (std::vector<Link>{{3, 4}}));
    EXPECT_EQ(d.pinnedLinkNumber(1), 1);
    EXPECT_FLOAT_EQ(d.restLengths(1)[0], 2.0f);
    EXPECT_FLOAT_EQ(d.restLengths(0)[0], std::sqrt(2.0f));  // vertices 1 and 2 of the source
    EXPECT_FLOAT_EQ(d.weight(0), 0.2f);
    EXPECT_FLOAT_EQ(d.weight(3), 1.0f);
}

TEST(Deformable, ParametersAndResetDistance) {
    Deformable d(fan().shape(), nullptr);
    EXPECT_FLOAT_EQ(d.constant(0), 0.04f);
    EXPECT_FLOAT_EQ(d.constant(1), 0.07f);
    EXPECT_FLOAT_EQ(d.resetDistanceSq(), 100.0f);
    d.setResetThresholdDistance(-1.0f);
    EXPECT_EQ(d.resetDistanceSq(), 3.4028235e38f);
}

TEST(Deformable, ShapesThatBuildNothing) {
    struct Case {
        const char* what;
        std::vector<uint16_t> strip;
        uint32_t runStart, runCount;
        int vertexNumber;
    } cases[] = {
        {"index at the vertex count", {0, 1, 5}, 0, 3, 5},
        {"run past the indices", {0, 1, 2}, 1, 3, 5},
        {"run start past the indices", {0, 1, 2}, 4, 0, 5},
        {"more vertices than 16 bits", {0, 1, 2}, 0, 3, 65536},
    };
    for (const Case& c : cases) {
        Mesh m(false);
        const int built = std::min(c.vertexNumber, 8);
        for (int i = 0; i < built; ++i) m.add(float(i), 0, 0, 255);
        m.index = c.strip;
        m.runs = {{c.runStart, c.runCount}};
        ShapeStrips s = m.shape();
        std::vector<char> big;
        if (c.vertexNumber > built) {
            big.assign(size_t(c.vertexNumber) * 16, 1);
            s.vertices = big.data();
        }
        s.vertexNumber = c.vertexNumber;
        EXPECT_EQ(Deformable::create(s, nullptr), nullptr) << c.what;
    }
}

TEST(DeformableInstance, ALoneFreeVertexFallsAndKeepsThreeQuartersOfItsOffset) {
    Mesh m(false);
    m.add(1, 2, 3, 255);
    Deformable d(m.shape(), nullptr);
    ASSERT_TRUE(d.isValid());
    FakeBatch batch = m.batch();
    const _sSerial::_sMatrix34 world = _sSerial::_sMatrix34::unit;
    DeformableInstance inst(&d, batch, &world);
    // No pinned vertex: no root, and no reset test.
    EXPECT_EQ(inst.lastRootPosition().x, 0.0f);
    inst.exec();
    EXPECT_FLOAT_EQ(inst.acceleration(0).y, 0.003f);
    EXPECT_FLOAT_EQ(inst.velocity(0).y, 0.003f);
    EXPECT_FLOAT_EQ(inst.position(0).y, 2.0f + 0.003f * 0.75f);
    EXPECT_FLOAT_EQ(batch.floatAt(0, 1), 2.0f + 0.003f * 0.75f);
    EXPECT_EQ(batch.unlocks, 1);
}

// A pinned root and one free vertex under it, no links.
struct Pendulum {
    Mesh mesh{false};
    std::unique_ptr<Deformable> d;
    std::unique_ptr<FakeBatch> batch;
    _sSerial::_sMatrix34 world = _sSerial::_sMatrix34::unit;
    std::unique_ptr<DeformableInstance> inst;

    explicit Pendulum(float resetDistance) {
        mesh.add(0, 1, 0, 0).add(0, 0, 0, 255);
        DeformableParam p;
        p.resetDistance = resetDistance;
        p.interpolation = 1.0f;
        d = Deformable::create(mesh.shape(), &p);
        batch = std::make_unique<FakeBatch>(mesh.batch());
        inst = std::make_unique<DeformableInstance>(d.get(), *batch, &world);
    }
};

TEST(DeformableInstance, AJumpBeyondTheResetDistanceSnapsToThePose) {
    struct Case {
        float resetDistance;
        float jump;
        bool snaps;
    } cases[] = {{10.0f, 20.0f, true}, {10.0f, 9.0f, false}, {-1.0f, 1000.0f, false}};
    for (const Case& c : cases) {
        Pendulum p(c.resetDistance);
        for (int i = 0; i < 10; ++i) p.inst->exec();
        EXPECT_NEAR(p.inst->velocity(0).y, 0.03f, 1e-6f);
        p.world.m[0][3] = c.jump;
        p.inst->exec();
        // A snap starts again from rest: one frame of gravity.
        EXPECT_NEAR(p.inst->velocity(0).y, c.snaps ? 0.003f : 0.033f, 1e-6f) << c.resetDistance << " " << c.jump;
        EXPECT_FLOAT_EQ(p.inst->lastRootPosition().x, c.jump);
        if (c.snaps) {
            EXPECT_NEAR(p.inst->position(0).x, c.jump, 1e-5f);
        }
    }
}

TEST(DeformableInstance, DisableWritesTheSourceMeshAndEnableSnapsBack) {
    Pendulum p(10.0f);
    p.world.m[0][3] = 5.0f;
    p.inst->reset();
    p.inst->exec();
    EXPECT_FLOAT_EQ(p.batch->floatAt(1, 0), 5.0f);
    p.inst->exec();
    p.inst->setEnable(false);
    EXPECT_TRUE(p.inst->isEnabled());  // until the next frame
    p.inst->exec();
    EXPECT_FALSE(p.inst->isEnabled());
    EXPECT_FLOAT_EQ(p.batch->floatAt(1, 0), 0.0f);  // model space again
    EXPECT_FLOAT_EQ(p.batch->floatAt(1, 1), 0.0f);
    const int unlocks = p.batch->unlocks;
    p.inst->exec();
    EXPECT_EQ(p.batch->unlocks, unlocks);
    p.inst->setEnable(true);
    p.inst->exec();
    EXPECT_TRUE(p.inst->isEnabled());
    EXPECT_FLOAT_EQ(p.batch->floatAt(1, 0), 5.0f);
    EXPECT_FLOAT_EQ(p.inst->velocity(0).y, 0.0f);
}

TEST(DeformableInstance, NormalsOfAFlatStripAreWrittenAfterThePositions) {
    Mesh m(true);
    m.add(0, 0, 0, 0).add(1, 0, 0, 0).add(0, 0, 1, 255).add(1, 0, 1, 255);
    m.strip({0, 1, 2, 3});
    Deformable d(m.shape(), nullptr);
    FakeBatch batch = m.batch();
    DeformableInstance inst(&d, batch, &_sSerial::_sMatrix34::unit);
    inst.write();
    for (int v = 0; v < 4; ++v) {
        // (1,0,0) x (0,0,1) = (0,-1,0) for (0 1 2), and the same winding for (3 2 1).
        EXPECT_FLOAT_EQ(batch.floatAt(v, 3), 0.0f) << v;
        EXPECT_FLOAT_EQ(batch.floatAt(v, 4), -1.0f) << v;
        EXPECT_FLOAT_EQ(batch.floatAt(v, 5), 0.0f) << v;
    }
    // The colour bytes come from the source.
    EXPECT_EQ(batch.written()[28 * 2 + 24 + 1], char(255));
}

TEST(DeformableInstance, ABatchOfAnotherShapeIsLeftAlone) {
    const Mesh m = fan();
    Deformable d(m.shape(), nullptr);
    Mesh other(false);
    other.add(0, 0, 0, 0);
    FakeBatch batch = other.batch();
    DeformableInstance inst(&d, batch, &_sSerial::_sMatrix34::unit);
    inst.exec();
    EXPECT_EQ(batch.unlocks, 0);
}

}  // namespace
