// The UV modules in a real leaf: scrolls by time, by sine and by the
// camera's heading, the receiver of sent values on quads and 3D objects,
// and one effect played by a trunk whose quad takes its UVs from a
// send-parameter module through the receiver.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "effect/module/vkm_surface_table.h"
#include "effect/module/vkm_uv.h"
#include "effect/runtime/vkk_trunk.h"
#include "runtime/object/ClassObject.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/Texture.h"
#include "tests/effect/draw/DrawFixture.h"
#include "tests/effect/module/LeafRig.h"
#include "tests/src/serial/SerialTestSupport.h"

using effectbuilder::Param;
using leafrig::LeafRig;
using leafrig::targets;

namespace {

// Corners in the order of the four floats of uvRect: left, top, right, bottom. The untouched
// rectangle is (0, 0, 1, 1).
struct Rect {
    float l, t, r, b;
};

// Runs one whole tick and returns the rectangle as it stood between exec and post, so the copy
// must be taken before post. Callers have to count this call as a tick of its own.
Rect rectOf(LeafRig& rig, float r = 1.0f) {
    rig.exec(r);
    const float* u = rig.status().uvRect;
    const Rect out{u[0], u[1], u[2], u[3]};
    rig.post();
    return out;
}

// Compares corner by corner, so a failure names the side that is off. Tests that add up many steps
// pass a wider tolerance for the rounding they gather.
void expectRect(const Rect& got, const Rect& want, float tolerance = 1e-5f) {
    EXPECT_NEAR(got.l, want.l, tolerance);
    EXPECT_NEAR(got.t, want.t, tolerance);
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

// Parameters of one sender (module 700): the list of target ids, here a single one, then the
// value. The receiver, module 303, reads ids 0 to 3 as corner values.
Param send(uint32_t id, float value) { return Param().ref(targets({id})).f32(value); }

// Reads the offset a 3D object holds for one UV set, where the quad tests read the status
// rectangle. Both floats start at zero, so the result is defined even if the getter writes
// nothing.
std::pair<float, float> uvOffset(LeafRig& rig, int32_t set) {
    float u = 0, v = 0;
    rig.status().object->GetUvOffset(set, &u, &v);
    return {u, v};
}

}  // namespace

TEST(UvScroll, NormalWrapsBelowOneWithTheSignOfItsSpeed) {
    // Both signs are run because the wrapped offset has to keep the sign of the speed: a negative
    // scroll stays between -1 and 0 and does not jump to the positive side.
    for (float speed : {0.01f, -0.01f}) {
        LeafRig rig(_vkkLeaf::kOBJECT_QUAD);
        rig.add(301, Param().f32(speed).f32(0).s32(0).u32(0));
        rig.make();
        // After 50 ticks the next exec shows 50 x 0.01 = 0.5, so a tick's rectangle holds the
        // steps of the ticks before it.
        for (int t = 0; t < 50; ++t) rig.tick();
        const float u = 50.0f * speed;
        expectRect(rectOf(rig), {u, 0, 1 + u, 1});
        // Starts at 51 because rectOf took a tick. 50 + 1 + 99 makes 150 steps, an offset of 1.5,
        // which wraps to the same 0.5 as before.
        for (int t = 51; t < 150; ++t) rig.tick();
        expectRect(rectOf(rig), {u, 0, 1 + u, 1}, 1e-4f);
    }
}

TEST(UvScroll, SinSwingsTheUOnly) {
    LeafRig rig(_vkkLeaf::kOBJECT_QUAD);
    rig.add(302, Param().f32(120).f32(0).f32(1).f32(0).f32(0).f32(0).u32(0));
    rig.make();
    // Expected u at ticks 0, 30, 60 and 90 of a 120-tick period: a sine between 0 and 1 that
    // starts at its middle, peaks after a quarter and is at its lowest after three.
    const float u[] = {0.5f, 1.0f, 0.5f, 0.0f};
    for (int q = 0; q < 4; ++q) {
        expectRect(rectOf(rig), {u[q], 0, 1 + u[q], 1}, 1e-4f);
        // 29 ticks, since the rectOf above is the thirtieth of the quarter.
        for (int t = 1; t < 30; ++t) rig.tick();
    }
}

TEST(UvSet, SumsOfOneTickOnQuadsAndObjects) {
    // Corner mode 0: (p0, p1, p0, p1); id 4 is ignored; cleared every tick.
    LeafRig quad(_vkkLeaf::kOBJECT_QUAD);
    quad.add(700, send(0, 0.25f));
    quad.add(700, send(0, 0.5f));
    quad.add(700, send(4, 9.0f));
    quad.add(303, Param().u32(0).s32(0));
    quad.make();
    // 0.25 + 0.5 is 0.75 on both horizontal corners. The second pass expects the same again; sums
    // kept from the first tick would give 1.5.
    for (int t = 0; t < 2; ++t) expectRect(rectOf(quad), {0.75f, 0, 1.75f, 1});

    LeafRig corners(_vkkLeaf::kOBJECT_QUAD);
    // Corner mode 1 takes one value per corner: 0.1, 0.2, 0.3 and 0.4 are added to (0, 0, 1, 1),
    // giving (0.1, 0.2, 1.3, 1.4).
    for (uint32_t id = 0; id < 4; ++id) corners.add(700, send(id, 0.1f * static_cast<float>(id + 1)));
    corners.add(303, Param().u32(1).s32(0));
    corners.make();
    expectRect(rectOf(corners), {0.1f, 0.2f, 1.3f, 1.4f});

    // UV set 1 is not reset by the leaf: it accumulates; set 0 does not.
    for (int32_t set : {1, 0}) {
        LeafRig object(_vkkLeaf::kOBJECT_3D);
        object.add(700, send(0, 0.01f));
        object.add(303, Param().u32(0).s32(set));
        object.make();
        // Three ticks of 0.01 leave 0.03 in set 1, but only the last tick's 0.01 in set 0.
        for (int t = 0; t < 3; ++t) object.tick();
        EXPECT_NEAR(uvOffset(object, set).first, set == 1 ? 0.03f : 0.01f, 1e-6f) << set;
    }
}

TEST(UvSet, OnlyInsideItsWindow) {
    LeafRig rig(_vkkLeaf::kOBJECT_QUAD);
    rig.add(700, send(0, 0.5f));
    // The receiver's window runs from 0 to 1. Two ticks take the leaf past it, so the rectangle
    // read on the third is plain; a receiver still at work would give (0.5, 0, 1.5, 1).
    rig.add(303, Param().u32(0).s32(0), 0.0f, 1.0f, 3);
    rig.make();
    rig.tick();
    rig.tick();
    expectRect(rectOf(rig), {0, 0, 1, 1});
}

// Adds nothing to the pass fixture but a suite name. The camera that the module reads comes from
// the base.
class UvByCamera : public drawtest::Pass {};

TEST_F(UvByCamera, YawAndPitchThroughTheirKeyLists) {
    // Packs key triples into a list parameter. Each triple is a first angle, a last angle and the
    // UV gained per degree between them.
    auto keys = [](std::vector<std::array<float, 3>> k) {
        std::vector<Param> items;
        for (const auto& a : k) items.push_back(Param().f32(a[0]).f32(a[1]).f32(a[2]));
        return Param().list(std::move(items));
    };
    // Yaw in degrees and the u expected. -45 gives the same as 45, so the sign of the yaw does not
    // count. 120 lies between the two keys and expects 0. 170 gains 90/90 from the first key and
    // 20/120 from the second, 7/6 in all, which comes back to 1/6.
    const struct {
        float yaw, u;
    } cases[] = {{45, 0.5f}, {-45, 0.5f}, {0, 0}, {120, 0}, {170, 1.0f / 6.0f}};
    for (const auto& c : cases) {
        // The heading is given as a vector, (sin, 0, cos), so yaw 0 points along z. Its y is 0,
        // which keeps the pitch, and with it the top edge, at 0.
        const float a = c.yaw * 3.14159265f / 180.0f;
        LeafRig rig(_vkkLeaf::kOBJECT_QUAD);
        // u: 0 to 90 at 1/90 per degree, then 150 to 180 at 1/120 (above 1
        // at 170, brought back once).
        Param p = Param().f32(std::sin(a)).f32(0).f32(std::cos(a)).s32(0);
        p.ref(keys({{0, 90, 1.0f / 90.0f}, {150, 180, 1.0f / 120.0f}})).ref(keys({{0, 90, 1.0f / 90.0f}}));
        rig.add(300, p);
        rig.make();
        // The unit view: the camera's frame is the world's.
        const Rect r = rectOf(rig);
        EXPECT_NEAR(r.l, c.u, 2e-4f) << c.yaw;
        EXPECT_NEAR(r.t, 0.0f, 1e-6f) << c.yaw;
    }
    // Turned by the view: a camera looking along x sees its z axis there.
    engineCamera.mtxView = _sSerial::_sMatrix34::unit;
    engineCamera.mtxView.m[0][0] = 0.0f;
    engineCamera.mtxView.m[0][2] = -1.0f;
    engineCamera.mtxView.m[2][0] = 1.0f;
    engineCamera.mtxView.m[2][2] = 0.0f;
    LeafRig turned(_vkkLeaf::kOBJECT_QUAD);
    // World z is at a right angle to this view's own z, so the yaw is 90 degrees and u is 90/180 =
    // 0.5. The pitch key has rate 0 and adds nothing.
    turned.add(300, Param().f32(0).f32(0).f32(1).s32(0).ref(keys({{0, 180, 1.0f / 180.0f}})).ref(keys({{0, 90, 0}})));
    turned.make();
    EXPECT_NEAR(rectOf(turned).l, 0.5f, 2e-4f);

    // Without a camera the UVs are left alone; an empty key list fails.
    HyEnv::TerminateHyEnv();
    LeafRig none(_vkkLeaf::kOBJECT_QUAD);
    // This heading is 45 degrees and would give u = 0.5 if there were a camera to measure it
    // against.
    none.add(300, Param().f32(1).f32(0).f32(1).s32(0).ref(keys({{0, 90, 1.0f / 90.0f}})).ref(keys({{0, 90, 0}})));
    none.make();
    expectRect(rectOf(none), {0, 0, 1, 1});
    LeafRig empty(_vkkLeaf::kOBJECT_QUAD);
    empty.add(300, Param().f32(1).f32(0).f32(1).s32(0).ref(keys({})).ref(keys({{0, 90, 0}})));
    empty.make();
    // The failure shows right after make, before any tick has run.
    EXPECT_TRUE(empty.mom(0)->IsFailed());
}

TEST(UvTable, FourRowsInTableOrder) {
    size_t count = 0;
    const VkmMomentumRow* rows = VkmUvMomentums(&count);
    // Stops the test here on a wrong count, so the loop below does not index past the table.
    ASSERT_EQ(count, 4u);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(rows[i].getId(), 300 + i);
    VkkMomServer server;
    EXPECT_EQ(VkmAttachUvMomentums(&server), 4);
}

// ---- one played effect --------------------------------------------------------------------------------

class SentUvEffect : public drawtest::Pass {
protected:
    // The object system has to run before the first createObject. The image's own reference is
    // dropped once the database holds it, and the HyTexture comes last because it wraps the
    // finished database.
    void SetUp() override {
        serialtest::startObjectSystem();
        drawtest::Pass::SetUp();
        database = pelorin::createObject<_sSerial::_sSceneDatabase>();
        auto* image = pelorin::createObject<_sSerial::_sTexture>();
        database->addTexture(image);
        image->unlink();
        texture = std::make_unique<HyTexture>(database, 0);
    }
    // Undoes SetUp in reverse: the wrapper goes before the database it points to, and the pass
    // goes last.
    void TearDown() override {
        texture.reset();
        database->unlink();
        drawtest::Pass::TearDown();
    }
    _sSerial::_sSceneDatabase* database = nullptr;
    std::unique_ptr<HyTexture> texture;
};

TEST_F(SentUvEffect, ASenderDrivesTheQuadsUvsThroughTheReceiver) {
    using namespace effectbuilder;
    Data d;
    Trunk& t = d.trunks.emplace_back().emplace();
    t.record.end = -1.0f;
    Branch& b = t.branches.emplace_back();
    b.record.flags = 0x1 | 0x20;
    b.record.end = -1.0f;
    Leaf& l = b.leaves.emplace_back();
    l.record.flags = 0x1;
    l.record.objectType = _vkkLeaf::kOBJECT_QUAD;
    l.record.lifeMin = l.record.lifeMax = -1.0f;
    l.record.duration = -1.0f;
    l.record.probability = 100.0f;
    l.record.countMin = 1.0f;
    l.record.countMax = -1.0f;
    l.record.nearSq = l.record.farSq = -1.0f;
    l.record.quadX0 = -1.0f;
    l.record.quadY0 = -1.0f;
    l.record.quadX1 = 1.0f;
    l.record.quadY1 = 1.0f;
    // The leaf's first resource list names slot 0, the slot that the test's texture is put into
    // below.
    l.resources[0].push_back(0);
    auto& moms = l.lists.emplace_back().moms;
    const auto mom = [&](uint32_t id, Param p) {
        Mom& m = moms.emplace_back();
        m.record.id = id;
        m.param = std::move(p);
    };
    mom(700, send(0, 0.25f));
    // One sender with two targets: both vertical corners, 1 and 3, get 0.5, while corner 2 gets
    // nothing and stays at 1.
    mom(700, Param().ref(targets({1, 3})).f32(0.5f));
    mom(303, Param().u32(1).s32(0));
    Block block = build(d);
    Resources r;
    // An entry without a chunk, so slot 0 starts out empty but carries virtual id 7, by which the
    // texture is put in.
    r.entries.push_back({std::nullopt, 7});
    Block resources = build(r);

    VkkDataInst inst(block.chunk());
    inst.AttachResource(resources.chunk(), nullptr);
    ASSERT_EQ(inst.OverwriteResourceInstance(texture.get(), VkkDataInst::kTAG_HTEX, 7, 0, 0), 1);
    VkkMomServer server;
    VkmAttachSendParamMomentums(&server);
    VkmAttachUvMomentums(&server);
    VkkTrunk trunk(1.0f);
    ASSERT_EQ(trunk.Start(&inst, 0, nullptr, &server, nullptr), 1);

    // The whole texture's (0, 0, 1, 1) plus the corners received, each the
    // value sent times the tick's step: (0.25, 0.5, 0, 0.5) x r.
    size_t drawn = 0;
    for (float step : {1.0f, 2.0f}) {
        trunk.ServerExec(step);
        trunk.ServerDraw();
        trunk.ServerPostExec();
        const auto prims = drawtest::primitivesOf(&pass);
        ASSERT_EQ(prims.size(), ++drawn) << step;
        const auto& vertices = prims.back().vertices;
        ASSERT_EQ(vertices.size(), 4u);
        const float u0 = 0.25f * step, v0 = 0.5f * step, u1 = 1.0f, v1 = 1.0f + 0.5f * step;
        // Vertices come left top, left bottom, right top, right bottom. At step 2 the corners are
        // u0 = 0.5, v0 = 1, u1 = 1, v1 = 2.
        const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(vertices[i].u, uv[i][0]) << step << " " << i;
            EXPECT_FLOAT_EQ(vertices[i].v, uv[i][1]) << step << " " << i;
        }
    }
}
