// The material colour modules in a real leaf: where each colour goes and
// how it blends, the sines, the draws, the per-channel key lists with their
// stops and control commands, and the colour by camera distance.
#include <gtest/gtest.h>

#include "effect/module/vkm_material_color.h"
#include "effect/module/vkm_surface_table.h"
#include "tests/effect/draw/DrawFixture.h"
#include "tests/effect/module/LeafRig.h"

using effectbuilder::Param;
using leafrig::LeafRig;

namespace {

Param rgba(float r, float g, float b, float a) { return Param().f32(r).f32(g).f32(b).f32(a); }

Param normal(float r, float g, float b, float a, uint32_t target, uint32_t blend) {
    return rgba(r, g, b, a).u32(target).u32(blend);
}

// A leaf of one colour module.
struct Colored : LeafRig {
    Colored(unsigned long id, Param p, HyColorReal trunkColor = {1, 1, 1, 1}) : LeafRig(_vkkLeaf::kOBJECT_MOTION) {
        add(id, std::move(p));
        trunk.color = trunkColor;
        make();
    }
    // Exec at step r: the leaf colour; then post.
    HyColorReal at(float r = 1.0f) {
        exec(r);
        const HyColorReal c = status().color;
        post();
        return c;
    }
};

void expectColor(const HyColorReal& c, float r, float g, float b, float a, float tolerance = 1e-5f) {
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
    EXPECT_NEAR(c.a, a, tolerance);
}

Param key(float goal, float duration, uint32_t next, uint32_t curve = 0, int32_t jump = 0) {
    return Param().f32(goal).u32(curve).f32(duration).f32(2.0f).u32(0).u32(next).s32(jump);
}

// 204 with these red keys and one held key of 1 for the other channels.
Param goalBlock(std::vector<Param> red, uint32_t sel = 0) {
    Param p = Param().ref(Param().list(std::move(red)));
    for (int i = 0; i < 3; ++i) p.ref(Param().list({key(1, 0, 0)}));
    return p.u32(sel).u32(0).u32(0);
}

}  // namespace

TEST(MaterialColor, NormalChoosesItsTargetAndBlends) {
    Colored leaf(200, normal(1, 0, 0, 1, 0, 0), {0.5f, 0.5f, 0.5f, 1.0f});
    leaf.exec();
    expectColor(leaf.status().color, 0.5f, 0, 0, 1);
    EXPECT_NE(leaf.status().flags & _vkkLeafStatus::kFLAG_COLOR_SET, 0);

    Colored second(200, normal(1, 0, 0, 1, 1, 0), {0.5f, 0.5f, 0.5f, 1.0f});
    second.exec();
    expectColor(second.status().color, 0.5f, 0.5f, 0.5f, 1);
    expectColor(second.status().subColor, 1, 0, 0, 1);
    EXPECT_EQ(second.status().flags & _vkkLeafStatus::kFLAG_COLOR_SET, 0);

    // Two adds compose in list order; subtract; an unknown mode changes
    // nothing; the leaf resets its colours every tick.
    LeafRig two(_vkkLeaf::kOBJECT_MOTION);
    two.add(200, normal(0.2f, 0, 0, 0, 0, 1));
    two.add(200, normal(0.2f, 0, 0, 0, 0, 1));
    two.add(200, normal(0, 0.25f, 0, 0, 0, 2));
    two.add(200, normal(9, 9, 9, 9, 0, 5));
    two.make();
    for (int t = 0; t < 2; ++t) {
        two.exec();
        expectColor(two.status().color, 1.4f, 0.75f, 1, 1);
        two.post();
    }
}

TEST(MaterialColor, SinSwingsFromTroughToCrest) {
    Param p = Param().f32(60).f32(1).f32(0).f32(0).f32(1).f32(0.5f).f32(0.5f).f32(1).f32(1).f32(0).u32(0).u32(0).u32(1);
    Colored leaf(201, p, {0, 0, 0, 0});
    const float red[] = {0.5f, 1.0f, 0.5f, 0.0f};
    for (int q = 0; q < 4; ++q) {
        const HyColorReal c = leaf.at();
        EXPECT_NEAR(c.r, red[q], 1e-4f) << q;
        EXPECT_NEAR(c.g, 1.0f - red[q], 1e-4f) << q;
        EXPECT_EQ(c.b, 0.5f);
        for (int t = 1; t < 15; ++t) leaf.at();
    }
}

TEST(MaterialColor, RandomDrawsKeepWhiteWhilePausedInModeThree) {
    Param ranges = Param().f32(0).f32(256).f32(0).f32(256).f32(0).f32(256).f32(0).f32(256);
    Param mode3 = ranges;
    Colored paused(202, mode3.s32(3).u32(1).u32(0));
    paused.exec(0.0f);
    expectColor(paused.status().subColor, 1, 1, 1, 1);
    paused.post();
    paused.exec(1.0f);
    EXPECT_NE(paused.status().subColor.r, 1.0f);

    // Mode 0: the table at b, b + 1, b + 2, b + 3.
    Param mode0 = ranges;
    Colored table(202, mode0.s32(0).u32(1).u32(0));
    table.exec();
    const HyColorReal c = table.status().subColor;
    EXPECT_EQ(c.r, 256.0f * _vkkGetEasyRndFloat(0));
    EXPECT_EQ(c.a, 256.0f * _vkkGetEasyRndFloat(3));

    // 203 with ranges of one value is 201.
    Param sin = Param().f32(60).f32(60);
    for (int ch = 0; ch < 4; ++ch) sin.f32(1).f32(1).f32(0).f32(0);
    sin.f32(0).f32(0).s32(0).u32(0).u32(1).u32(0);
    Colored rs(203, sin);
    rs.exec();
    EXPECT_NEAR(rs.status().subColor.r, 0.5f, 1e-5f);
}

TEST(MaterialColor, GoalFadesEachChannelFromOne) {
    Colored fade(204, goalBlock({key(0, 30, 0)}));
    for (int t = 0; t <= 30; ++t) EXPECT_NEAR(fade.at().r, 1.0f - static_cast<float>(t) / 30.0f, 1e-5f) << t;
    for (int t = 0; t < 5; ++t) expectColor(fade.at(), 0, 1, 1, 1);

    // A channel without a timed key stops at the goal it came back to; the
    // module goes on.
    Colored stop(204, goalBlock({key(0.25f, 0, 1), key(0.75f, 0, 1)}));
    expectColor(stop.at(), 0.25f, 1, 1, 1);
    auto* m = stop.as<_vkmMaterialColorGoal>(0);
    EXPECT_FALSE(m->IsFailed());
    EXPECT_FALSE(m->channels[0].hasKey);
    expectColor(stop.at(), 0.25f, 1, 1, 1);

    // Any empty list fails the module.
    Param empty = Param().ref(Param().list({key(0, 1, 0)})).ref(Param().list({}));
    empty.ref(Param().list({key(0, 1, 0)})).ref(Param().list({key(0, 1, 0)})).u32(0).u32(0).u32(0);
    Colored failed(204, empty);
    EXPECT_TRUE(failed.mom(0)->IsFailed());
}

TEST(MaterialColor, GoalCommandsJumpMaskedChannels) {
    Param p;
    for (int ch = 0; ch < 4; ++ch) p.ref(Param().list({key(0.5f, 10, 0, 0, 2), key(0.2f, 10, 0), key(0.9f, 0, 0)}));
    Colored leaf(204, p.u32(0).u32(0).u32(0));
    for (int t = 0; t < 5; ++t) leaf.at();
    auto* m = leaf.as<_vkmMaterialColorGoal>(0);
    m->ControlCallback(1, 0x00020001);
    EXPECT_EQ(m->channels[0].index, 2);
    EXPECT_EQ(m->channels[1].index, 0);
    expectColor(leaf.at(), 0.9f, 0.75f, 0.75f, 0.75f);
    // Command 0 takes each masked channel's jump index; an index past the
    // list changes nothing.
    m->ControlCallback(0, 0x2);
    EXPECT_EQ(m->channels[1].index, 2);
    m->ControlCallback(1, 0x00050004);
    EXPECT_EQ(m->channels[2].index, 0);
}

TEST(MaterialColor, RandomGoalDrawsPerChannel) {
    // Ranges of one value, mode 2: each channel heads for its own goal.
    Param p;
    const float goals[] = {0.0f, 0.5f, 2.0f, 1.0f};
    for (float g : goals)
        p.ref(Param().list({Param().f32(g).f32(g).u32(0).f32(10).f32(10).f32(1).f32(1).u32(0).u32(0).s32(0)}));
    Colored leaf(205, p.s32(2).u32(0).u32(0).u32(0));
    for (int t = 0; t < 5; ++t) leaf.at();
    expectColor(leaf.at(), 0.5f, 0.75f, 1.5f, 1.0f);
}

class ColorByDistance : public drawtest::Pass {};

TEST_F(ColorByDistance, BlendsBetweenKeysAndHoldsWithoutACamera) {
    auto dk = [](float d, float c) { return Param().f32(d).f32(c).f32(c).f32(c).f32(1); };
    const Param block = Param().u32(1).u32(0).ref(Param().list({dk(10, 1), dk(20, 0)}));
    const struct {
        float eyeZ, grey;
    } cases[] = {{15, 0.5f}, {5, 1.0f}, {30, 0.0f}, {20, 0.0f}};
    for (const auto& c : cases) {
        engineCamera.vEye = {0.0f, 0.0f, c.eyeZ};
        Colored leaf(206, block);
        leaf.exec();
        EXPECT_NEAR(leaf.status().subColor.r, c.grey, 1e-5f) << c.eyeZ;
    }
    // No current camera: the colour stays, white before any camera.
    HyEnv::TerminateHyEnv();
    Colored none(206, block);
    none.exec();
    expectColor(none.status().subColor, 1, 1, 1, 1);

    Colored empty(206, Param().u32(1).u32(0).ref(Param().list({})));
    EXPECT_TRUE(empty.mom(0)->IsFailed());
}

TEST(MaterialColorTable, SevenRowsInTableOrder) {
    size_t count = 0;
    const VkmMomentumRow* rows = VkmMaterialColorMomentums(&count);
    ASSERT_EQ(count, 7u);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(rows[i].getId(), 200 + i);
    VkkMomServer server;
    EXPECT_EQ(VkmAttachMaterialColorMomentums(&server), 7);
}
