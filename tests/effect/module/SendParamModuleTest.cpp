// The send-parameter modules in a real leaf: the target search, what each
// variant sends tick by tick under every id of its list, the receivers'
// per-tick sums, the keyed segments and their failures, control messages.
#include <gtest/gtest.h>

#include "effect/module/vkm_send_param.h"
#include "effect/module/vkm_surface_table.h"
#include "tests/effect/module/LeafRig.h"

using effectbuilder::Param;
using leafrig::LeafRig;
using leafrig::Probe;
using leafrig::targets;

namespace {

// A goal key of the send-parameter layout.
Param key(float goal, float duration, uint32_t next, uint32_t curve = 0, int32_t jump = 0) {
    return Param().f32(goal).u32(curve).f32(duration).f32(2.0f).u32(0).u32(next).s32(jump);
}

Param goalBlock(std::vector<Param> keys, std::vector<uint32_t> ids = {0}, uint32_t sel = 0) {
    return Param().ref(targets(std::move(ids))).ref(Param().list(std::move(keys))).u32(sel);
}

// A leaf with one sender and a probe after it.
struct Sender : LeafRig {
    Sender(unsigned long id, Param p, uint32_t num = 1, uint32_t index = 0, uint32_t flags = 0)
        : LeafRig(_vkkLeaf::kOBJECT_MOTION) {
        add(id, std::move(p), 0.0f, -1.0f, flags);
        probe();
        make(num, index);
    }
    // Exec at step r: what the probe holds under id.
    float sent(float r = 1.0f, unsigned long id = 0) {
        exec(r);
        auto& sums = as<Probe>(1)->sums;
        const auto at = sums.find(id);
        const float v = at != sums.end() ? at->second : -999.0f;
        post();
        return v;
    }
    _vkkMomBase& sender() { return *mom(0); }
};

}  // namespace

TEST(SendParam, ATargetIsTheFirstModuleAfterTheRowOfSenders) {
    // Last in its list, or followed only by senders: failed, nothing sent.
    LeafRig last(_vkkLeaf::kOBJECT_MOTION);
    last.probe();
    last.add(700, Param().ref(targets({0})).f32(1));
    last.add(701, Param().ref(targets({0})).f32(1).u32(0).u32(0).f32(0).f32(0));
    last.make();
    last.tick();
    EXPECT_TRUE(last.mom(1)->IsFailed());
    EXPECT_TRUE(last.mom(2)->IsFailed());
    EXPECT_TRUE(last.as<Probe>(0)->sums.empty());
    EXPECT_FALSE(last.leaf->IsFailed());

    // Two senders in a row drive the probe after them; the sum of one tick,
    // from zero again on the next.
    LeafRig row(_vkkLeaf::kOBJECT_MOTION);
    row.add(700, Param().ref(targets({0, 2})).f32(0.25f));
    row.add(700, Param().ref(targets({0})).f32(0.5f));
    row.probe();
    row.make();
    for (int tick = 0; tick < 3; ++tick) {
        row.exec();
        EXPECT_EQ(row.as<Probe>(2)->sums[0], 0.75f) << tick;
        EXPECT_EQ(row.as<Probe>(2)->sums[2], 0.25f) << tick;
        row.post();
        EXPECT_TRUE(row.as<Probe>(2)->sums.empty());
    }
    EXPECT_NE(row.mom(0)->IsSendParam(), 0);
    EXPECT_EQ(row.as<_vkmSendParamBase>(0)->target, row.mom(2));

    // An empty target-id list fails at construction.
    Sender none(700, Param().ref(targets({})).f32(1));
    EXPECT_TRUE(none.sender().IsFailed());
}

TEST(SendParam, NormalEqualSpaceAndRandomNormalAreSentTimesTheStep) {
    Sender normal(700, Param().ref(targets({0})).f32(3));
    EXPECT_EQ(normal.sent(1.0f), 3.0f);
    EXPECT_EQ(normal.sent(0.0f), 0.0f);
    EXPECT_EQ(normal.sent(2.0f), 6.0f);

    const struct {
        uint32_t num, index;
        float want;
    } leaves[] = {{1, 0, 15}, {5, 0, 10}, {5, 2, 15}, {5, 4, 20}};
    for (const auto& c : leaves) {
        Sender s(712, Param().ref(targets({0})).f32(10).f32(20), c.num, c.index);
        EXPECT_EQ(s.sent(1.0f), c.want) << c.num << " " << c.index;
        EXPECT_EQ(s.sent(2.0f), 2.0f * c.want);
    }

    // Mode 0: the table at counter plus emission index; a mode outside 0 to
    // 3 draws nothing.
    Sender table(704, Param().ref(targets({0})).f32(0).f32(256).s32(0), 2, 1);
    EXPECT_EQ(table.sent(1.0f), 256.0f * _vkkGetEasyRndFloat(1));
    Sender bad(704, Param().ref(targets({0})).f32(5).f32(6).s32(9));
    EXPECT_EQ(bad.sent(1.0f), 0.0f);
}

TEST(SendParam, AddAccelAndSinFollowTheCounter) {
    // 701 clamped to [0, 1]; a selector outside 0 to 3 counts 0.
    Sender add(701, Param().ref(targets({0})).f32(0.1f).u32(0).u32(1).f32(0).f32(1));
    for (int t = 0; t <= 20; ++t) {
        const float v = add.sent();
        EXPECT_FLOAT_EQ(v, t <= 10 ? 0.1f * static_cast<float>(t) : 1.0f) << t;
    }
    Sender wrap(701, Param().ref(targets({0})).f32(1.0f).u32(0).u32(2).f32(0).f32(4));
    for (int t = 0; t < 6; ++t) wrap.sent();
    EXPECT_EQ(wrap.sent(), 2.0f);
    Sender badSel(701, Param().ref(targets({0})).f32(1.0f).u32(7).u32(0).f32(0).f32(0));
    badSel.sent();
    EXPECT_EQ(badSel.sent(), 0.0f);

    Sender accel(702, Param().ref(targets({0})).f32(1.0f).u32(0).u32(0).f32(0).f32(0));
    for (int t = 0; t < 10; ++t) accel.sent();
    EXPECT_EQ(accel.sent(), 50.0f);

    Sender sin(703, Param().ref(targets({0})).f32(60).f32(0).f32(10).f32(0).u32(0));
    const float want[] = {5, 10, 5, 0};
    for (int q = 0; q < 4; ++q) {
        EXPECT_NEAR(sin.sent(), want[q], 1e-3f) << q;
        for (int t = 1; t < 15; ++t) sin.sent();
    }
}

TEST(SendParam, RandomAddAndAccelIntegrate) {
    // Ranges of one value: the draws are exact.
    Sender add(705, Param().ref(targets({0})).f32(2).f32(2).s32(0).u32(0).u32(0).f32(0).f32(0));
    EXPECT_EQ(add.sent(), 0.0f);
    EXPECT_EQ(add.sent(), 2.0f);
    EXPECT_EQ(add.sent(0.5f), 3.0f);

    Sender accel(706, Param().ref(targets({0})).f32(4).f32(4).s32(0).u32(0).u32(0).f32(0).f32(0));
    for (int n = 0; n <= 10; ++n) EXPECT_EQ(accel.sent(), 2.0f * n * n) << n;

    Sender sin(707, Param().ref(targets({0})).f32(60).f32(60).f32(10).f32(10).f32(0).f32(0).f32(0).f32(0).s32(0).u32(0));
    EXPECT_NEAR(sin.sent(), 5.0f, 1e-4f);
    for (int t = 1; t < 15; ++t) sin.sent();
    EXPECT_NEAR(sin.sent(), 10.0f, 1e-4f);
}

TEST(SendParam, GoalHoldsAndAddGoalFailsOnOneContinuingKey) {
    Sender goal(708, goalBlock({key(10, 10, 1)}));
    for (int t = 0; t <= 10; ++t) EXPECT_FLOAT_EQ(goal.sent(), static_cast<float>(t)) << t;
    for (int t = 11; t < 30; ++t) EXPECT_EQ(goal.sent(), 10.0f) << t;
    EXPECT_FALSE(goal.sender().IsFailed());

    // Speed from 0 to 10 over 10 frames, integrated by r.
    Sender add(709, goalBlock({key(10, 10, 1)}));
    float sum = 0.0f;
    for (int t = 0; t < 10; ++t) {
        sum += static_cast<float>(t);
        EXPECT_FLOAT_EQ(add.sent(), sum) << t;
    }
    EXPECT_EQ(add.sent(), -999.0f);
    EXPECT_TRUE(add.sender().IsFailed());

    // The same key held (continue flag 0): 709 goes on at the goal speed,
    // consuming r per tick.
    Sender hold(709, goalBlock({key(2, 0, 0)}));
    EXPECT_EQ(hold.sent(0.5f), 1.0f);
    EXPECT_EQ(hold.sent(2.0f), 5.0f);
}

TEST(SendParam, KeyedSegmentFailuresAndCurves) {
    Sender zero(708, goalBlock({key(1, 0, 1), key(2, 0, 1)}));
    EXPECT_EQ(zero.sent(), -999.0f);
    EXPECT_TRUE(zero.sender().IsFailed());

    Sender empty(708, goalBlock({}));
    EXPECT_TRUE(empty.sender().IsFailed());
    Sender emptyAdd(709, goalBlock({}));
    EXPECT_TRUE(emptyAdd.sender().IsFailed());

    // Curve 7: 708 holds the start, 709 takes the goal speed.
    Sender held(708, goalBlock({key(10, 10, 0, 7)}));
    for (int t = 0; t < 10; ++t) EXPECT_EQ(held.sent(), 0.0f) << t;
    EXPECT_EQ(held.sent(), 10.0f);
    Sender taken(709, goalBlock({key(3, 10, 0, 7)}));
    EXPECT_EQ(taken.sent(), 3.0f);

    // Tiny durations under a huge counter: bounded work per tick.
    Sender tiny(708, goalBlock({key(1, 1e-6f, 1), key(2, 1e-6f, 1)}, {0}, 1));
    tiny.branch.counter = 1.0e7f;
    tiny.sent();
    EXPECT_FALSE(tiny.sender().IsFailed());
    EXPECT_GT(tiny.as<_vkmSendParamGoal>(0)->track.pending, 1.0f);
}

TEST(SendParam, RandomGoalTestsTheDrawnDuration) {
    auto randomKey = [](float d0, float d1) {
        return Param().f32(4).f32(4).u32(0).f32(d0).f32(d1).f32(1).f32(1).u32(0).u32(0).s32(0);
    };
    auto block = [](Param k) { return Param().ref(targets({0})).ref(Param().list({std::move(k)})).s32(0).u32(0); };
    Sender timed(711, block(randomKey(8, 8)));
    timed.sent();
    for (int t = 1; t < 4; ++t) timed.sent();
    EXPECT_FLOAT_EQ(timed.sent(), 2.0f);
    // A drawn duration of 0 jumps, whatever the range's upper bound says.
    Sender jump(711, block(randomKey(0, 0)));
    EXPECT_EQ(jump.sent(), 4.0f);
    // A random mode outside 0 to 3 draws 0 for everything.
    Sender bad(711, Param().ref(targets({0})).ref(Param().list({randomKey(8, 8)})).s32(7).u32(0));
    EXPECT_EQ(bad.sent(), 0.0f);
}

TEST(SendParam, ControlMessagesJumpFromTheCurrentValue) {
    Sender s(708, goalBlock({key(10, 10, 0, 0, 1), key(-10, 10, 0, 0, 0)}));
    for (int t = 0; t < 5; ++t) s.sent();
    auto* g = s.as<_vkmSendParamGoal>(0);
    for (long bad : {2L, -1L}) {
        g->ControlCallback(1, bad);
        EXPECT_EQ(g->track.index, 0);
    }
    g->ControlCallback(4, 1);
    EXPECT_EQ(g->track.index, 0);
    const float now = g->track.value;
    g->ControlCallback(0, 99);
    EXPECT_EQ(g->track.index, 1);
    EXPECT_EQ(g->track.start, now);
    EXPECT_EQ(g->track.goal, -10.0f);
}

TEST(SendParam, SplineStartsAtTimeZeroAndNeedsTwoKeys) {
    auto sk = [](float step, float v) { return Param().f32(step).f32(v).f32(0).f32(0).f32(0).f32(0).f32(0); };
    Sender one(710, Param().ref(targets({0})).ref(Param().list({sk(10, 1)})).u32(0));
    EXPECT_TRUE(one.sender().IsFailed());
    Sender two(710, Param().ref(targets({0})).ref(Param().list({sk(10, 0), sk(0, 20)})).u32(0));
    EXPECT_NEAR(two.sent(), 0.0f, 1e-4f);
    for (int t = 1; t < 10; ++t) two.sent();
    EXPECT_NEAR(two.sent(), 20.0f, 1e-3f);
}

TEST(SendParam, KeepFlagsAfterTheWindow) {
    for (uint32_t flags : {3u, 1u}) {
        LeafRig rig(_vkkLeaf::kOBJECT_MOTION);
        rig.add(700, Param().ref(targets({0})).f32(2), 0.0f, 2.0f, flags);
        rig.probe();
        rig.make();
        for (int t = 0; t < 3; ++t) rig.tick();
        rig.exec(0.5f);
        const auto& sums = rig.as<Probe>(1)->sums;
        if (flags == 3) EXPECT_EQ(sums.at(0), 1.0f);
        else EXPECT_TRUE(sums.empty());
    }
}

TEST(SendParamTable, ThirteenRowsInTableOrderAttachToAFreshServer) {
    size_t count = 0;
    const VkmMomentumRow* rows = VkmSendParamMomentums(&count);
    ASSERT_EQ(count, 13u);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(rows[i].getId(), 700 + i);
    VkkMomServer server;
    EXPECT_EQ(VkmAttachSendParamMomentums(&server), 13);
    EXPECT_EQ(VkmAttachSendParamMomentums(&server), 0);
    EXPECT_EQ(VkmAttachSendParamMomentums(nullptr), 0);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(server._GetMomentumSetup(700 + i), rows[i].setUp);
}
