// The translate, rotate and scale modules: their results tick by tick over
// parameter blocks built byte by byte, the random draws, the goal path and
// its failures, the keep flags after the window, and the module table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "effect/module/vkm_rotate.h"
#include "effect/module/vkm_scale.h"
#include "effect/module/vkm_transform_table.h"
#include "effect/module/vkm_translate.h"
#include "effect/runtime/vkk_mom_server.h"
#include "tests/effect/module/ModuleRig.h"

using effectbuilder::Param;
using modulerig::Rig;
using modulerig::translation;
using modulerig::vec;

namespace {

// Three floats in a row, the opening of most blocks below; callers append the remaining words in
// the order the module reads them.
Param vector(float x, float y, float z) {
    Param p;
    return vec(p, x, y, z);
}

// A translate Goal record.
Param goal(float x, float y, float z, int32_t curve, float duration, int32_t space, uint32_t next,
           int32_t nextIndex = 0) {
    // The two signed words after the fixed 2.0 and 0 are what set this record apart. Only the
    // first of them, the space the goal is given in, can be chosen here.
    Param p = vector(x, y, z);
    return p.s32(curve).f32(duration).f32(2.0f).u32(0).s32(space).s32(0).u32(next).s32(nextIndex);
}

// A Goal or AddGoal record of the rotate and scale families (and a
// translate AddGoal record).
Param plainGoal(float x, float y, float z, int32_t curve, float duration, uint32_t next, int32_t nextIndex = 0) {
    // Without the space words the next flag sits two words earlier than in goal(). Giving a module
    // the wrong kind of record would shift the fields from there on.
    Param p = vector(x, y, z);
    return p.s32(curve).f32(duration).f32(2.0f).u32(0).u32(next).s32(nextIndex);
}

// The block refers to the list instead of containing it, and one selection word follows the
// reference.
Param goalBlock(std::vector<Param> goals, uint32_t sel = 0) {
    return Param().ref(Param().list(std::move(goals))).u32(sel);
}

}  // namespace

// Truncation goes towards zero, so -1.5 gives -1. In C++ a plain cast of NaN or of a value outside
// the int32 range is undefined; here such input has to give INT32_MIN on each platform.
TEST(TransformConversion, FloatsBecomeIntegersWithADefinedResult) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float v;
        int32_t want;
    } cases[] = {{-1.5f, -1}, {2.9f, 2}, {nan, INT32_MIN}, {3.0e9f, INT32_MIN}, {-3.0e9f, INT32_MIN},
                 {std::numeric_limits<float>::infinity(), INT32_MIN}, {-2147483648.0f, INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(VkmTruncate(c.v), c.want) << c.v;
    // A full turn is 65536 units. 90 degrees is exactly 16384, 1 degree is 182.04 and becomes 182,
    // and -1.5 degrees is -273.07 and becomes -273.
    EXPECT_EQ(VkmBinaryAngle(90.0f), 16384);
    EXPECT_EQ(VkmBinaryAngle(1.0f), 182);
    EXPECT_EQ(VkmBinaryAngle(-1.5f), -273);
    // Signed overflow is undefined in C++, so the wrap has to be made explicitly by the function.
    EXPECT_EQ(VkmAddWrap(INT32_MAX, 1), INT32_MIN);
}

// The arguments are kind, progress from 0 to 1, direction and exponent. Kind 2 at half way with
// exponent 2 gives 1 - 0.5 x 0.5 = 0.75 in direction 0 and 0.5 x 0.5 = 0.25 in direction 1. An
// unknown kind gives 0 whatever the progress, which the goal tests use to hold a start position.
TEST(TransformConversion, Curves) {
    EXPECT_FLOAT_EQ(VkmCurve(0, 0.25f, 0, 0.0f), 0.25f);
    EXPECT_NEAR(VkmCurve(1, 1.0f, 0, 0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(VkmCurve(1, 1.0f, 1, 0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(VkmCurve(1, 0.5f, 1, 0.0f), 1.0f - std::cos(0.785398f), 1e-4f);
    EXPECT_FLOAT_EQ(VkmCurve(2, 0.5f, 0, 2.0f), 0.75f);
    EXPECT_FLOAT_EQ(VkmCurve(2, 0.5f, 1, 2.0f), 0.25f);
    EXPECT_EQ(VkmCurve(7, 0.9f, 0, 2.0f), 0.0f);
}

// ---- translate --------------------------------------------------------------------------------------

TEST(TranslateModules, NormalOffsetsByItsVectorTimesTheStep) {
    Rig rig(vector(1, 2, 3).s32(0).s32(0));
    auto m = rig.make<_vkmTranslateNormal>();
    ASSERT_FALSE(m->IsFailed());
    // The arguments after the module are the counter and the step. A step of 0 gives no offset at
    // all, so the result depends on the step of this tick and nothing is carried over from the one
    // before.
    EXPECT_EQ(translation(rig.tick(*m, 0.0f, 1.0f)).z, 3.0f);
    const KfVector still = translation(rig.tick(*m, 1.0f, 0.0f));
    EXPECT_EQ(still.x, 0.0f);
    EXPECT_EQ(still.z, 0.0f);
}

TEST(TranslateModules, AddAndAccelAreClosedFormsOfTheCounter) {
    Rig add(vector(2, 0, 0).u32(0).s32(0).s32(0));
    auto a = add.make<_vkmTranslateAdd>();
    // Small uneven steps: never drifts from 2 x the counter.
    float t = 0.0f;
    // The comparison is exact on purpose. A module that summed its steps would gather rounding
    // errors over 200 ticks of 0.1 and fail here.
    for (int i = 0; i < 200; ++i, t += 0.1f) EXPECT_EQ(translation(add.tick(*a, t, 0.1f)).x, 2.0f * t);

    Rig accel(vector(1, 0, 0).u32(0).s32(0).s32(0));
    auto c = accel.make<_vkmTranslateAccel>();
    EXPECT_EQ(c->GetId(), 2u);
    accel.tick(*c, 0.0f);
    // Half of 1 x 10 x 10 is 50, reached in one jump from counter 0 to 10, so the ticks between
    // are not needed.
    EXPECT_EQ(translation(accel.tick(*c, 10.0f)).x, 50.0f);
}

TEST(TranslateModules, RandomAccelFollowsHalfATSquaredOneTickLate) {
    // A range of one value: the draw is exact.
    Param p = vector(4, 0, 0);
    // The block holds the three lower bounds first and then the three upper ones. Both x bounds
    // are 4, so the expected distance is 2 x n x n, for example 18 at counter 3.
    vec(p, 4, 0, 0).s32(0).u32(0).s32(0).s32(0);
    Rig rig(p);
    auto m = rig.make<_vkmTranslateRandomAccel>();
    for (int n = 0; n <= 20; ++n) EXPECT_EQ(translation(rig.tick(*m, static_cast<float>(n))).x, 2.0f * n * n) << n;
}

TEST(TranslateModules, SinStartsAtTheCentreAndReachesTheLargerBound) {
    for (float first : {1.0f, -1.0f}) {
        // The period is 60, so counter 15 is a quarter of it. The x bounds are given once as 1, -1
        // and once as -1, 1, and both orders have to swing towards +1 first.
        Rig rig(Param().f32(60).f32(first).f32(-first).f32(0).f32(0).f32(0).f32(0).f32(0).u32(0).s32(0).s32(0));
        auto m = rig.make<_vkmTranslateSin>();
        EXPECT_EQ(translation(rig.tick(*m, 0.0f)).x, 0.0f);
        EXPECT_FLOAT_EQ(translation(rig.tick(*m, 15.0f)).x, 1.0f);
    }
}

TEST(TranslateModules, DrawPhaseKindsApplyOnlyThroughTheDrawCall) {
    // The 5 in the first word after the vector picks a kind applied while drawing. The tick
    // therefore leaves the matrix alone and only the two flags show that the module waits for the
    // draw call.
    Rig rig(vector(1, 2, 3).s32(5).s32(0));
    auto m = rig.make<_vkmTranslateNormal>();
    EXPECT_NE(m->callState & _vkkMomBase::kCALL_DRAWS, 0u);
    EXPECT_NE(m->status & kVKM_DRAW_PHASE, 0u);
    EXPECT_EQ(translation(rig.tick(*m, 0.0f)).x, 0.0f);
    // The request outlives a re-initialisation.
    m->initializeState(0.0f);
    EXPECT_NE(m->callState & _vkkMomBase::kCALL_DRAWS, 0u);
}

TEST(RandomDraws, ModesDecideWhenAndWhatIsDrawn) {
    // The lower bounds are 0 and the upper ones 256, so a drawn value is simply 256 times the
    // random number.
    auto block = [](int32_t mode) {
        Param p = vector(0, 0, 0);
        return vec(p, 256, 256, 256).s32(mode).s32(0).s32(0);
    };
    // Mode 0: the table at the counter plus the emission index, k per axis.
    for (uint16_t emit : {0, 1}) {
        Rig rig(block(0));
        rig.leaf.emitIndex = emit;
        auto m = rig.make<_vkmTranslateRandomNormal>();
        rig.tick(*m, 3.0f);
        // At counter 3 with emission index 1, x uses table entry 4 and z entry 6: one entry
        // further for each axis.
        EXPECT_EQ(m->drawn.x, 256.0f * _vkkGetEasyRndFloat(3 + emit));
        EXPECT_EQ(m->drawn.z, 256.0f * _vkkGetEasyRndFloat(5 + emit));
    }
    // Mode 2 draws once; mode 3 again on each later tick, but not at r 0.
    Rig once(block(2));
    auto m2 = once.make<_vkmTranslateRandomNormal>();
    once.tick(*m2, 0.0f);
    // Copied by value, because the next tick may overwrite the member it is compared with.
    const KfVector first = m2->drawn;
    once.tick(*m2, 1.0f);
    EXPECT_EQ(m2->drawn.x, first.x);

    Rig again(block(3));
    auto m3 = again.make<_vkmTranslateRandomNormal>();
    again.tick(*m3, 0.0f);
    const KfVector a = m3->drawn;
    again.tick(*m3, 1.0f);
    const KfVector b = m3->drawn;
    EXPECT_NE(a.x, b.x);
    // The counter moves on but the step is 0, so mode 3 has to keep its last draw.
    again.tick(*m3, 2.0f, 0.0f);
    EXPECT_EQ(m3->drawn.x, b.x);

    for (int32_t mode : {4, -1}) {
        // The range 5 to 6 does not contain 0, so a result of 0 can only mean that an unknown mode
        // draws nothing.
        Param p = vector(5, 5, 5);
        vec(p, 6, 6, 6).s32(mode).s32(0).s32(0);
        Rig rig(p);
        auto m = rig.make<_vkmTranslateRandomNormal>();
        const KfVector v = translation(rig.tick(*m, 0.0f));
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
    }
}

// The leaf stands at x 6 and the goal is 30 in 30 ticks: at 15 the position is 6 + 24 / 2 = 18.
// The goal has no next flag, so the position stays at 30 for the rest of the run.
TEST(TranslateGoal, OneGoalMovesFromWhereTheLeafStandsAndStays) {
    Rig rig(goalBlock({goal(30, 0, 0, 0, 30, 1, 0)}));
    IzMatrixTranslateXYZ(&rig.base, 6, 0, 0);
    auto m = rig.make<_vkmTranslateGoal>();
    ASSERT_FALSE(m->IsFailed());
    EXPECT_EQ(translation(rig.run(*m, 0, 0)).x, 6.0f);
    EXPECT_FLOAT_EQ(translation(rig.run(*m, 1, 15)).x, 18.0f);
    EXPECT_FLOAT_EQ(translation(rig.run(*m, 16, 30)).x, 30.0f);
    EXPECT_FLOAT_EQ(translation(rig.run(*m, 31, 100)).x, 30.0f);
}

TEST(TranslateGoal, EndPositions) {
    const struct {
        int32_t space;
        float curve;
        float duration;
        int at;
        float want;
    } cases[] = {
        {1, 0, 0, 0, 30},     // duration 0: at once
        {2, 0, 0, 0, 36},     // offset from where the leaf stands
        {0, 0, 0, 0, 36},     // local: a translation on top of the leaf's
        {-1, 0, 0, 0, 30},    // no coordinate object: the goal itself
        {9, 0, 0, 0, 30},     // unknown space: the goal itself
        {1, 7, 10, 9, 6},     // curve 7 holds the start...
        {1, 7, 10, 10, 30},   // ...then jumps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space);
        // The leaf stands at 6 and the goal says 30, so the outcome tells the two readings apart:
        // 30 means the goal was taken as a position, 36 that it was added to the leaf's own.
        Rig rig(goalBlock({goal(30, 0, 0, static_cast<int32_t>(c.curve), c.duration, c.space, 0)}));
        IzMatrixTranslateXYZ(&rig.base, 6, 0, 0);
        auto m = rig.make<_vkmTranslateGoal>();
        EXPECT_FLOAT_EQ(translation(rig.run(*m, 0, c.at)).x, c.want);
    }
}

TEST(TranslateGoal, ALocalSegmentAfterAWorldGoalStartsWhereTheLeafIs) {
    // The first goal has duration 0 and its next flag set, so the leaf is at 20 on tick 0. The
    // second one, local 0, ends at the leaf's own 6: half way it is 20 - 14 / 2 = 13, and from
    // tick 10 on it stays at 6.
    Rig rig(goalBlock({goal(20, 0, 0, 0, 0, 1, 1), goal(0, 0, 0, 0, 10, 0, 0)}));
    IzMatrixTranslateXYZ(&rig.base, 6, 0, 0);
    auto m = rig.make<_vkmTranslateGoal>();
    EXPECT_FLOAT_EQ(translation(rig.run(*m, 0, 0)).x, 20.0f);
    EXPECT_FLOAT_EQ(translation(rig.run(*m, 1, 5)).x, 13.0f);
    EXPECT_FLOAT_EQ(translation(rig.run(*m, 6, 12)).x, 6.0f);
}

TEST(TranslateGoal, RandomGoalDrawsItsGoalsAndDurations) {
    // Ranges of one value; the zero test is on the duration range's upper
    // bound.
    auto record = [](float lowDuration, float highDuration) {
        // This record stores its bounds in pairs per axis, unlike the random draws above: the six
        // floats are 10, 10 for x, 20, 20 for y and 30, 30 for z. Half of the 10 ticks therefore
        // gives 5, 10 and 15.
        Param p = vector(10, 10, 20);
        return vec(p, 20, 30, 30).s32(0).f32(lowDuration).f32(highDuration).f32(1).f32(1).u32(0).s32(1).s32(0).u32(0).s32(0);
    };
    Rig timed(Param().ref(Param().list({record(10, 10)})).s32(0).u32(0));
    auto t = timed.make<_vkmTranslateRandomGoal>();
    EXPECT_EQ(t->GetId(), 11u);
    const KfVector half = translation(timed.run(*t, 0, 5));
    EXPECT_FLOAT_EQ(half.x, 5.0f);
    EXPECT_FLOAT_EQ(half.y, 10.0f);
    EXPECT_FLOAT_EQ(half.z, 15.0f);

    // With both duration bounds at 0 the goal is reached on the first tick instead of being
    // approached.
    Rig untimed(Param().ref(Param().list({record(0, 0)})).s32(0).u32(0));
    auto u = untimed.make<_vkmTranslateRandomGoal>();
    EXPECT_FLOAT_EQ(translation(untimed.run(*u, 0, 0)).y, 20.0f);
}

// The list has goals 0 and 1. Message 1 with the values 2 and -1 names goals outside it and has to
// leave the path alone.
TEST(TranslateGoal, ControlMessagesJumpOnlyToGoalsThatExist) {
    Rig rig(goalBlock({goal(10, 0, 0, 0, 10, 1, 0, 1), goal(0, 50, 0, 0, 10, 1, 0, 0)}));
    auto m = rig.make<_vkmTranslateGoal>();
    rig.run(*m, 0, 5);
    for (long value : {2L, -1L}) {
        m->ControlCallback(1, value);
        EXPECT_EQ(m->path.index, 0);
        EXPECT_EQ(m->path.goal.x, 10.0f);
    }
    // Goal 1 exists, but 5 is not a message the path acts on, so a valid value alone must not
    // start a jump.
    m->ControlCallback(5, 1);
    EXPECT_EQ(m->path.index, 0);
    // Taken before the message, since the new segment has to start from the position reached so
    // far and not from the goal that was left unfinished.
    const KfVector now = m->path.current;
    // Message 0 goes on to the following goal and pays no attention to its value, so 99 does no
    // harm.
    m->ControlCallback(0, 99);
    EXPECT_EQ(m->path.index, 1);
    EXPECT_EQ(m->path.goal.y, 50.0f);
    EXPECT_EQ(m->path.start.x, now.x);
}

// The window ends at 5 and the goal, having duration 0, is in force from the first tick. At
// counter 6 flags 3 keep the 30, while with flags 1 the offset is gone.
TEST(TranslateGoal, KeepFlagsAfterTheWindow) {
    for (uint32_t flags : {3u, 1u}) {
        SCOPED_TRACE(flags);
        Rig rig(goalBlock({goal(30, 0, 0, 0, 0, 1, 0)}), 0.0f, 5.0f, flags);
        auto m = rig.make<_vkmTranslateGoal>();
        EXPECT_EQ(translation(rig.run(*m, 0, 5)).x, 30.0f);
        EXPECT_EQ(translation(rig.tick(*m, 6.0f)).x, flags == 3 ? 30.0f : 0.0f);
    }
}

TEST(TranslateGoal, FailuresAndABoundedSegmentLoop) {
    // An empty list, a one-goal list without a timed goal, AddGoal coming back
    // to its start.
    Rig empty(goalBlock({}));
    EXPECT_TRUE(empty.make<_vkmTranslateGoal>()->IsFailed());

    // The only goal has duration 0 and leads back to itself, so following it would use up no time
    // and not finish. The module fails instead, and from then on adds no translation.
    Rig untimed(goalBlock({goal(30, 0, 0, 0, 0, 1, 1)}));
    auto u = untimed.make<_vkmTranslateGoal>();
    untimed.tick(*u, 0.0f);
    EXPECT_TRUE(u->IsFailed());
    EXPECT_EQ(translation(untimed.tick(*u, 1.0f)).x, 0.0f);
    // A run-time failure is lifted by a re-initialisation; one at
    // construction is not.
    u->initializeState(0.0f);
    EXPECT_FALSE(u->IsFailed());
    auto e = empty.make<_vkmTranslateGoal>();
    e->initializeState(0.0f);
    EXPECT_TRUE(e->IsFailed());

    // The single timed goal leads back to itself. Ticks 0 to 4 are inside its duration of 5; on
    // tick 5 the path would start over, and that is where this module fails.
    Rig add(goalBlock({plainGoal(1, 0, 0, 0, 5, 1)}));
    auto a = add.make<_vkmTranslateAddGoal>();
    add.run(*a, 0, 4);
    EXPECT_FALSE(a->IsFailed());
    add.run(*a, 5, 5);
    EXPECT_TRUE(a->IsFailed());

    // Tiny durations under a huge counter: one tick does bounded work.
    Rig tiny(goalBlock({goal(1, 0, 0, 0, 1e-6f, 1, 1), goal(2, 0, 0, 0, 1e-6f, 1, 1)}, 1));
    tiny.branch.counter = 1.0e7f;
    auto t = tiny.make<_vkmTranslateGoal>();
    tiny.tick(*t, 0.0f);
    EXPECT_FALSE(t->IsFailed());
    // Segments that one tick did not get through stay behind as pending time. Reaching the limit
    // is therefore not a failure, unlike the goal without a duration above.
    EXPECT_GT(t->path.pending, 1.0f);
}

TEST(TranslateGoal, AddGoalIntegratesAnEasedVelocity) {
    Rig rig(goalBlock({plainGoal(2, 0, 0, 0, 4, 0)}));
    auto m = rig.make<_vkmTranslateAddGoal>();
    // Velocity from 0 to 2 over 4 frames, then 2 per frame.
    const float want[] = {0.0f, 0.5f, 1.5f, 3.0f, 5.0f, 7.0f};
    for (int t = 0; t < 6; ++t) EXPECT_FLOAT_EQ(translation(rig.tick(*m, static_cast<float>(t))).x, want[t]) << t;
}

TEST(TranslateSpline, NeedsTwoKeysAndPassesThroughThem) {
    // A key is nine floats: the step, the x position and seven values left at 0.
    auto key = [](float step, float x) { return Param().f32(step).f32(x).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0); };
    Rig one(Param().ref(Param().list({key(0, 5)})).u32(0).s32(-1).s32(0));
    EXPECT_TRUE(one.make<_vkmTranslateSpline>()->IsFailed());

    // The second key's step of 10 is the time at which its position 20 has to be reached. The
    // checks allow a small error because the curve is evaluated in floats.
    Rig two(Param().ref(Param().list({key(0, 0), key(10, 20)})).u32(0).s32(-1).s32(0));
    auto m = two.make<_vkmTranslateSpline>();
    ASSERT_FALSE(m->IsFailed());
    EXPECT_NEAR(translation(two.tick(*m, 0.0f)).x, 0.0f, 1e-4f);
    EXPECT_NEAR(translation(two.tick(*m, 10.0f)).x, 20.0f, 1e-3f);
}

TEST(TranslateSpline, InDebugModeItAsksForDrawsAndItsDebugViewChangesNothing) {
    auto key = [](float step, float x) { return Param().f32(step).f32(x).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0); };
    const Param block = Param().ref(Param().list({key(4, 0), key(6, 20)})).u32(0).s32(1).s32(0);
    // The same block without the debug flag and mode makes no request, so the draw calls seen
    // below come from debugging and not from the spline's data.
    Rig plain(block);
    EXPECT_EQ(plain.make<_vkmTranslateSpline>()->callState & _vkkMomBase::kCALL_DRAWS, 0u);

    Rig rig(block, 0.0f, -1.0f, _vkkMomBase::kMOM_DEBUG);
    rig.trunk.debugMode = 1;
    // A rotation is needed here: without one, the leaf's matrix and its copy with the rotation
    // removed would be equal and the check on debugMatrix would prove nothing.
    IzMatrixRotateY(&rig.base, 4096);
    IzMatrixTranslateXYZ(&rig.base, 3, 0, 0);
    auto m = rig.make<_vkmTranslateSpline>();
    EXPECT_NE(m->callState & _vkkMomBase::kCALL_DRAWS, 0u);
    rig.tick(*m, 0.0f);
    // The key steps add up, 4 + 6, so they are distances in time from key to key and not points on
    // one time line.
    EXPECT_EQ(m->keyTime, 10.0f);
    // Kind 1 (world offset): the leaf's matrix without its rotation.
    IzMatrix want = rig.base;
    IzMatrixUnitRotate(&want);
    EXPECT_EQ(m->debugMatrix, want);
    IzMatrix drawn = rig.base;
    // The draw gets a copy, and the copy has to come back unchanged: the debug view may draw, but
    // must not move what is drawn after it.
    m->_serverDraw(&drawn, 1.0f);
    EXPECT_EQ(drawn, rig.base);
}

// ---- rotate -----------------------------------------------------------------------------------------

TEST(RotateModules, AnglesAreTruncatedBinaryAnglesNeverWrapped) {
    const struct {
        float degrees;
        int32_t want;
    } cases[] = {{90, 16384}, {1, 182}, {-1.5f, -273}};
    for (const auto& c : cases) {
        Rig rig(vector(c.degrees, 0, 0));
        auto m = rig.make<_vkmRotateNormal>();
        rig.tick(*m, 0.0f);
        EXPECT_EQ(m->rotation.x, c.want);
    }
    // One degree is truncated to 182 before it is multiplied: 360 x 182 = 65520, not the 65536 of
    // a full turn. The value is also beyond the signed 16-bit range, which shows that the angle is
    // kept in full width.
    Rig add(vector(1, 0, 0).u32(0));
    auto a = add.make<_vkmRotateAdd>();
    add.run(*a, 0, 360);
    EXPECT_EQ(a->rotation.x, 65520);
}

// Both goals have the next flag, so the path goes down the list and from the last goal back to the
// first. It reaches 90 degrees at 30 and 0 at 60, and at 75 it is half way up again: 45 degrees,
// or 8192.
TEST(RotateModules, GoalSwingsBackAndForth) {
    Rig rig(goalBlock({plainGoal(0, 90, 0, 0, 30, 1), plainGoal(0, 0, 0, 0, 30, 1)}));
    auto m = rig.make<_vkmRotateGoal>();
    rig.run(*m, 0, 30);
    EXPECT_EQ(m->rotation.y, 16384);
    rig.run(*m, 31, 60);
    EXPECT_EQ(m->rotation.y, 0);
    rig.run(*m, 61, 75);
    EXPECT_EQ(m->rotation.y, 8192);
    Rig empty(goalBlock({}));
    EXPECT_TRUE(empty.make<_vkmRotateGoal>()->IsFailed());
}

// ---- scale ------------------------------------------------------------------------------------------

TEST(ScaleModules, NormalAddSinAndUniformDraws) {
    // Elements 0, 5 and 10 of the matrix are the x, y and z factors. The normal scale is
    // multiplied by the step like the normal translation, so a step of 0 shrinks the leaf to
    // nothing.
    Rig normal(vector(2, 2, 2));
    auto n = normal.make<_vkmScaleNormal>();
    EXPECT_EQ(normal.tick(*n, 0.0f)[0], 2.0f);
    EXPECT_EQ(normal.tick(*n, 1.0f, 0.0f)[5], 0.0f);

    // The sum starts from factor 1: 1 + 0.1 x 10 = 2 for x, while y has rate 0 and keeps 1.
    Rig add(vector(0.1f, 0, 0).u32(0));
    auto a = add.make<_vkmScaleAdd>();
    EXPECT_EQ(add.tick(*a, 0.0f)[0], 1.0f);
    EXPECT_FLOAT_EQ(add.tick(*a, 10.0f)[0], 2.0f);
    EXPECT_EQ(add.tick(*a, 10.0f)[5], 1.0f);

    // The period is 120 and the bounds are pairs of 0.5 and 1.5 per axis. The swing starts at the
    // centre 1, is at the upper bound after a quarter (30) and at the lower one after three
    // quarters (90).
    Rig sin(Param().f32(120).f32(0.5f).f32(1.5f).f32(0.5f).f32(1.5f).f32(0.5f).f32(1.5f).f32(0).u32(0));
    auto s = sin.make<_vkmScaleSin>();
    EXPECT_FLOAT_EQ(sin.tick(*s, 0.0f)[0], 1.0f);
    EXPECT_FLOAT_EQ(sin.tick(*s, 30.0f)[0], 1.5f);
    EXPECT_FLOAT_EQ(sin.tick(*s, 90.0f)[0], 0.5f);

    // With the last word set one draw serves the three axes; without it each axis has its own
    // draw, and the factors differ.
    for (uint32_t uniform : {1u, 0u}) {
        Param p = vector(0, 0, 0);
        vec(p, 8, 8, 8).s32(0).u32(uniform);
        Rig rig(p);
        auto m = rig.make<_vkmScaleRandomNormal>();
        rig.tick(*m, 0.0f);
        EXPECT_EQ(m->scale.x == m->scale.y && m->scale.y == m->scale.z, uniform != 0);
    }
}

TEST(ScaleModules, GoalRestartsAtEachWindowEntryAndAddGoalStartsFromZero) {
    // The path starts from factor 1, so half of the 60 ticks towards 2 gives 1.5. Initialising
    // again drops the 2 that was reached and starts from 1 once more.
    Rig rig(goalBlock({plainGoal(2, 2, 2, 0, 60, 0)}));
    auto m = rig.make<_vkmScaleGoal>();
    EXPECT_FLOAT_EQ(rig.run(*m, 0, 30)[0], 1.5f);
    EXPECT_FLOAT_EQ(rig.run(*m, 31, 80)[0], 2.0f);
    m->initializeState(0.0f);
    EXPECT_FLOAT_EQ(rig.run(*m, 0, 0)[0], 1.0f);

    // Here the goal is a growth per tick, eased from 1 down to 0.01 over 100 ticks. The sum is 0
    // before the first tick, takes 1 from tick 0, and tick 1 adds 1 - 0.99 / 100 = 0.9901.
    Rig add(goalBlock({plainGoal(0.01f, 0.01f, 0.01f, 0, 100, 0)}));
    auto g = add.make<_vkmScaleAddGoal>();
    EXPECT_EQ(g->scale.x, 0.0f);
    add.tick(*g, 0.0f);
    EXPECT_FLOAT_EQ(g->scale.x, 1.0f);
    add.tick(*g, 1.0f);
    EXPECT_FLOAT_EQ(g->scale.x, 1.0f + 0.99f + 0.01f * 0.01f);
    add.run(*g, 2, 150);
    // By now the easing is over, so one more tick has to add just the goal's 0.01. The tolerance
    // absorbs the rounding of the large sum it is added to.
    const float before = g->scale.x;
    add.tick(*g, 151.0f);
    EXPECT_NEAR(g->scale.x - before, 0.01f, 1e-5f);
}

TEST(ScaleModules, RandomGoalDrawsOneFactorForAllAxesWhenUniform) {
    // The bounds are pairs per axis, so separate draws would give 3, 7 and 9. With the uniform
    // word at the end of the block, the x factor 3 is used for the three axes. Both durations are
    // 0, so it applies on the first tick.
    Param record = Param().f32(3).f32(3).f32(7).f32(7).f32(9).f32(9);
    record.s32(0).f32(0).f32(0).f32(1).f32(1).u32(0).u32(0).s32(0);
    Rig rig(Param().ref(Param().list({record})).s32(0).u32(0).u32(1));
    auto m = rig.make<_vkmScaleRandomGoal>();
    const IzMatrix after = rig.run(*m, 0, 0);
    EXPECT_EQ(after[0], 3.0f);
    EXPECT_EQ(after[5], 3.0f);
    EXPECT_EQ(after[10], 3.0f);
}

// ---- the table ---------------------------------------------------------------------------------------

TEST(TransformTable, ThirtyFourRowsInIdOrderEachMakingItsModule) {
    size_t count = 0;
    const VkmMomentumRow* rows = VkmTransformMomentums(&count);
    ASSERT_EQ(count, 34u);
    std::vector<unsigned long> ids;
    for (size_t i = 0; i < count; ++i) ids.push_back(rows[i].getId());
    std::vector<unsigned long> want;
    // Twelve ids from 0, then eleven from 20 and eleven from 40: 12 + 11 + 11 = 34. A new row
    // changes both this pattern and the counts checked here.
    for (unsigned long base : {0ul, 20ul, 40ul})
        for (unsigned long i = 0; i < (base == 0 ? 12ul : 11ul); ++i) want.push_back(base + i);
    // Translate lists Goal, Spline, AddGoal, RandomGoal: 8 to 11 in order.
    EXPECT_EQ(ids, want);

    VkkMomServer server;
    EXPECT_EQ(VkmAttachTransformMomentums(&server), 34);
    // A parameter block at the data's last word: every module is refused
    // cleanly, never read past.
    Rig rig(Param().u32(0));
    const uint32_t& momAt = rig.d.trunks[0]->branches[0].leaves[0].lists[0].moms[0].at;
    // Redirects the module's parameter offset to the last four bytes of the data, so a block
    // longer than one word would run over the end.
    rig.block.put32(momAt + offsetof(_vkdMomParam, param), rig.block.size() - 4);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(ids[i]);
        rig.point();
        // The setup function hands over a new object even when its data is refused, so the result
        // is owned here and the failure is read from the object.
        std::unique_ptr<_vkkMomBase> m(server._GetMomentumSetup(ids[i])(&rig.trunk, &rig.branch, &rig.leaf));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->IsFailed());
        // A refused module may still be ticked and initialised again. Neither may touch the
        // missing data, and the failure from construction has to remain.
        rig.tick(*m, 0.0f);
        m->initializeState(0.0f);
        EXPECT_TRUE(m->IsFailed());
    }
}
