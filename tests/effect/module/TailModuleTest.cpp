// The billboard tail over parameter blocks built byte by byte: its history
// (first sample, paused ticks, the full history's shift), centre points,
// taper, colours, UV modes, fade, reset and failures; and the table of the
// tail and belt modules.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "effect/module/vkm_belt_table.h"
#include "effect/module/vkm_billboard_tail.h"
#include "effect/runtime/vkk_leaf.h"
#include "effect/runtime/vkk_mom_server.h"
#include "tests/effect/module/ModuleRig.h"
#include "tests/effect/module/RibbonFixture.h"

using effectbuilder::Param;
using modulerig::Rig;
using ribbontest::raw;

namespace {

// N 4, P 5, line mode, width 10 to 0, colour (1, 0.5, 0), alpha 1, for ever.
_vkmBillboardTailParam tail() {
    _vkmBillboardTailParam p{};
    p.ribbon.followEnd = -1.0f;
    p.ribbon.fadeFrames = 10.0f;
    p.ribbon.history = 3;
    p.ribbon.segments = 4;
    p.ribbon.blend = 4;
    p.node = -1;
    p.headWidth = 10.0f;
    p.interpolation = 1;
    p.color[0] = 1.0f;
    p.color[1] = 0.5f;
    p.alpha = 1.0f;
    p.screenUv[1] = p.screenUv[3] = 1.0f;
    return p;
}

struct TailRig {
    Rig rig;
    HyTexture texture{nullptr, 0};
    std::unique_ptr<_vkmBillboardTail> m;

    explicit TailRig(const _vkmBillboardTailParam& p, float start = 0.0f, float end = -1.0f, uint32_t flags = 0)
        : rig(raw(p), start, end, flags) {
        rig.leaf.objectType = _vkkLeaf::kOBJECT_QUAD;
        rig.leaf.texture = &texture;
        const float rect[4] = {0.2f, 0.1f, 0.7f, 0.9f};
        std::memcpy(rig.leaf.uvRect, rect, sizeof rect);
        m = rig.make<_vkmBillboardTail>();
    }
    // One tick at module time t with the head (the leaf's position) at x
    // along the x axis, ten units in front of the camera at the origin.
    void tick(float t, float x, float dt = 1.0f) {
        IzMatrixUnit(&rig.base);
        IzMatrixTranslateXYZ(&rig.base, x, 0.0f, -10.0f);
        rig.tick(*m, t, dt);
    }
    // Ticks 0 .. n - 1 with the head at x = tick.
    void run(int n) {
        for (int i = 0; i < n; ++i) tick(static_cast<float>(i), static_cast<float>(i));
    }
    const HyTextureVertex& v(int i) const { return m->vertices[i]; }
    float centreX(int pair) const { return (v(2 * pair).x + v(2 * pair + 1).x) * 0.5f; }
};

}  // namespace

TEST(BillboardTail, OneSampleFirstThenTheRibbonFromTheSecond) {
    TailRig r(tail());
    ASSERT_FALSE(r.m->IsFailed());
    EXPECT_EQ(r.m->GetId(), 122u);
    EXPECT_NE(r.m->callState & _vkkMomBase::kCALL_DRAWS, 0u);
    r.tick(0.0f, 0.0f);
    EXPECT_EQ(r.m->history.valid[0], 1);
    EXPECT_EQ(r.m->history.valid[1], 0);
    EXPECT_EQ(r.v(0).x, 0.0f);
    r.tick(1.0f, 1.0f);
    EXPECT_EQ(r.m->history.valid[1], 1);
    EXPECT_EQ(r.m->newest, 1);
    EXPECT_EQ(r.centreX(0), 1.0f);
    EXPECT_EQ(r.m->tailCounter, 2.0f);
}

TEST(BillboardTail, PausedTicksReplaceTheNewestSample) {
    TailRig r(tail());
    r.run(2);
    for (float x : {5.0f, 7.0f}) {
        r.tick(2.0f, x, 0.0f);
        EXPECT_EQ(r.m->newest, 1);
        EXPECT_EQ(r.m->history.positions[0][1].x, x);
        EXPECT_EQ(r.m->history.valid[2], 0);
    }
    EXPECT_EQ(r.m->tailCounter, 2.0f);
}

// Samples at x = 0 .. 4 in a history of four: the oldest goes, the step is
// (N - 1) / P, and the straight-line centres fall between the samples.
TEST(BillboardTail, AFullHistoryShiftsAndCentresFollowTheLines) {
    TailRig r(tail());
    r.run(5);
    EXPECT_EQ(r.m->newest, 3);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.m->history.positions[0][k].x, k + 1.0f) << k;
    const float want[] = {4.0f, 3.4f, 2.8f, 2.2f, 1.6f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(r.centreX(i), want[i], 1e-5f) << i;
}

// Width 10 to 0 over 4 segments: the taper comes before each pair, so the
// half widths are 3.75 .. -1.25 and the last pair is mirrored.
TEST(BillboardTail, TheTaperIsAppliedBeforeEachPair) {
    TailRig r(tail());
    r.run(5);
    EXPECT_EQ(r.m->taperStep, 1.25f);
    const float half[] = {3.75f, 2.5f, 1.25f, 0.0f, -1.25f};
    for (int i = 0; i < 5; ++i) {
        // The side is across the view: y, minus on the even vertex.
        EXPECT_FLOAT_EQ(r.v(2 * i).y, -half[i]) << i;
        EXPECT_FLOAT_EQ(r.v(2 * i + 1).y, half[i]) << i;
        EXPECT_FLOAT_EQ(r.v(2 * i).z, -10.0f);
    }
}

TEST(BillboardTail, ColoursFallAlongTheRibbonAndStopAtZero) {
    _vkmBillboardTailParam p = tail();
    p.alpha = 0.5f;
    p.ribbon.alphaDecrease = 0.2f;
    TailRig r(p);
    r.run(1);
    const uint32_t alpha[] = {127, 76, 25, 0, 0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.v(2 * i).color.argb, alpha[i] << 24 | 0xFF7F00u) << i;
        EXPECT_EQ(r.v(2 * i + 1).color.argb, r.v(2 * i).color.argb);
    }
    p.alpha = -0.5f;
    TailRig negative(p);
    negative.run(1);
    EXPECT_EQ(negative.v(0).color.getA(), 0);
}

TEST(BillboardTail, UvModes) {
    const struct {
        int32_t mode;
        float u[5];
        float v0, v1;
    } cases[] = {
        {0, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, 0.0f, 1.0f},
        // The leaf's rectangle over the pair count: the last stops short.
        {1, {0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 0.1f, 0.9f},
        {5, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        _vkmBillboardTailParam p = tail();
        p.ribbon.uvMode = c.mode;
        TailRig r(p);
        r.run(3);
        for (int i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(r.v(2 * i).u, c.u[i]) << i;
            EXPECT_EQ(r.v(2 * i + 1).u, r.v(2 * i).u);
            EXPECT_FLOAT_EQ(r.v(2 * i).v, c.v0);
            EXPECT_FLOAT_EQ(r.v(2 * i + 1).v, c.v1);
        }
    }
}

// Side mode 1 takes a side per pair; where the path turns back the side
// flips, and the untwisting keeps the even vertex on its side.
TEST(BillboardTail, PerPairSidesAreUntwisted) {
    for (int32_t sideMode : {0, 1}) {
        SCOPED_TRACE(sideMode);
        _vkmBillboardTailParam p = tail();
        p.ribbon.history = 2;
        p.ribbon.segments = 2;
        p.tailWidth = 10.0f;
        p.sideMode = sideMode;
        TailRig r(p);
        r.tick(0, 0);
        r.tick(1, 2);
        r.tick(2, 1);
        EXPECT_NEAR(r.centreX(1), 5.0f / 3.0f, 1e-5f);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(r.v(2 * i).y, 5.0f) << i;
    }
}

TEST(BillboardTail, SplineCentresStartAtTheNewestSample) {
    _vkmBillboardTailParam p = tail();
    p.interpolation = 0;
    TailRig r(p);
    r.run(6);
    ASSERT_EQ(r.m->curve.GetState(), 1);
    EXPECT_NEAR(r.centreX(0), 5.0f, 1e-3f);
    for (int i = 1; i < 5; ++i) EXPECT_LT(r.centreX(i), r.centreX(i - 1)) << i;
}

TEST(BillboardTail, TheFadeRateIsRaisedUntilTheFadeReachesZero) {
    _vkmBillboardTailParam p = tail();
    p.alpha = 0.5f;
    TailRig r(p);
    r.run(1);
    float want = 0.05f;
    for (int i = 0; i < 13; ++i) want += 0.003921569f;
    EXPECT_EQ(r.m->fadeRate, want);
    EXPECT_NEAR(want, 0.10098f, 1e-5f);
    EXPECT_GE(want * 10.0f, 1.0f);
    EXPECT_LT((want - 0.003921569f) * 10.0f, 1.0f);

    // No raise without a fade, and a rate that small steps cannot lift
    // jumps up: the set-up ends either way.
    for (float frames : {0.0f, -3.0f, 1e-30f}) {
        p.ribbon.fadeFrames = frames;
        TailRig f(p);
        f.run(1);
        EXPECT_FALSE(f.m->IsFailed());
        if (frames > 0.0f) {
            EXPECT_GE(f.m->fadeRate * frames, 1.0f);
        }
    }
    p.ribbon.fadeFrames = 10.0f;
    p.alpha = -1e30f;
    TailRig low(p);
    low.run(1);
    EXPECT_GE(low.m->fadeRate * 10.0f, 1.0f);
}

TEST(BillboardTail, AfterTheFollowEndTheRibbonFadesThenFreezes) {
    _vkmBillboardTailParam p = tail();
    p.alpha = 0.5f;
    p.ribbon.followEnd = 2.0f;
    TailRig r(p);
    r.run(4);  // counters 0 .. 3: the last builds and fades by one frame
    const uint32_t a = VkmFadeByte((0.5f - r.m->fadeRate) * 255.0f);
    EXPECT_EQ(a, 101u);
    EXPECT_EQ(r.v(0).color.getA(), a);
    EXPECT_EQ(r.v(1).color.getA(), a);
    for (int t = 4; t < 13; ++t) r.tick(static_cast<float>(t), static_cast<float>(t));
    EXPECT_EQ(r.v(0).color.getA(), 0);
    const float x = r.centreX(0);
    r.tick(13.0f, 100.0f);  // counter 13: past follow end + fade
    EXPECT_EQ(r.centreX(0), x);

    // No fade: building stops on the first tick after the follow end.
    p.ribbon.fadeFrames = 0.0f;
    TailRig f(p);
    f.run(3);
    const float last = f.centreX(0);
    f.tick(3.0f, 50.0f);
    EXPECT_EQ(f.centreX(0), last);
    EXPECT_EQ(f.v(0).color.getA(), 127);
}

TEST(BillboardTail, TheStartTimeResetsAndGatesTheRibbon) {
    _vkmBillboardTailParam p = tail();
    p.ribbon.start = 3.0f;
    TailRig r(p);
    r.run(3);
    EXPECT_EQ(r.m->history.valid[0], 0);
    r.run(6);
    EXPECT_EQ(r.m->history.valid[2], 1);
    // The time source jumping back to the start resets.
    r.tick(3.0f, 0.0f);
    EXPECT_EQ(r.m->history.valid[1], 0);
    EXPECT_EQ(r.m->tailCounter, 4.0f);
}

TEST(BillboardTail, AfterTheWindowItResetsUnlessKept) {
    for (uint32_t flags : {_vkkMomBase::kMOM_KEEP_CALLING,
                           _vkkMomBase::kMOM_KEEP_CALLING | _vkkMomBase::kMOM_KEEP_AFFECTION}) {
        TailRig r(tail(), 0.0f, 4.0f, flags);
        r.run(6);
        const bool kept = (flags & _vkkMomBase::kMOM_KEEP_AFFECTION) != 0;
        EXPECT_EQ(r.m->history.valid[1], kept ? 1 : 0) << flags;
    }
}

TEST(BillboardTail, SizesTheRibbonCannotUseFailIt) {
    const struct {
        int32_t history, segments;
        bool texture;
    } cases[] = {{0, 4, true},  {-7, 4, true},      {3, 0, true},        {3, -1, true},
                 {65535, 4, true}, {3, 70000, true}, {INT32_MAX, 4, true}, {3, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.history);
        SCOPED_TRACE(c.segments);
        _vkmBillboardTailParam p = tail();
        p.ribbon.history = c.history;
        p.ribbon.segments = c.segments;
        TailRig r(p);
        if (!c.texture) r.rig.leaf.texture = nullptr;
        EXPECT_FALSE(r.m->IsFailed());
        r.run(3);
        EXPECT_TRUE(r.m->IsFailed());
        // A reset lets the set-up run again, which fails again.
        r.m->initializeState(0.0f);
        EXPECT_FALSE(r.m->IsFailed());
        r.run(1);
        EXPECT_TRUE(r.m->IsFailed());
    }
    // The largest sizes are taken.
    _vkmBillboardTailParam p = tail();
    p.ribbon.history = 65534;
    TailRig big(p);
    big.run(2);
    EXPECT_FALSE(big.m->IsFailed());
    EXPECT_EQ(big.m->history.capacity, 65535);
}

TEST(BillboardTail, ASecondSetUpReplacesTheArrays) {
    TailRig r(tail());
    r.run(3);
    r.m->initializeState(0.0f);
    EXPECT_NE(r.m->callState & _vkkMomBase::kCALL_DRAWS, 0u);
    r.run(2);
    EXPECT_FALSE(r.m->IsFailed());
    EXPECT_EQ(r.m->history.valid[1], 1);
    EXPECT_EQ(r.m->history.valid[2], 0);
}

TEST(BillboardTail, AShortBlockFailsForGood) {
    Rig rig(Param().u32(0).u32(0));
    auto m = rig.make<_vkmBillboardTail>();
    EXPECT_TRUE(m->IsFailed());
    m->initializeState(0.0f);
    EXPECT_TRUE(m->IsFailed());
}

TEST(BeltTable, ThreeRowsInIdOrderOnAFreshServer) {
    size_t count = 0;
    const VkmMomentumRow* rows = VkmBeltMomentums(&count);
    ASSERT_EQ(count, 3u);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(rows[i].getId(), 120u + i);
    VkkMomServer server;
    EXPECT_EQ(VkmAttachBeltMomentums(&server), 3);
    EXPECT_EQ(VkmAttachBeltMomentums(&server), 0);
    EXPECT_EQ(VkmAttachBeltMomentums(nullptr), 0);
    // A parameter block at the data's last word: each is refused cleanly.
    Rig rig(Param().u32(0));
    const uint32_t momAt = rig.d.trunks[0]->branches[0].leaves[0].lists[0].moms[0].at;
    rig.block.put32(momAt + offsetof(_vkdMomParam, param), rig.block.size() - 4);
    for (unsigned long id : {120ul, 121ul, 122ul}) {
        const VkkMomSetUp setUp = server._GetMomentumSetup(id);
        ASSERT_NE(setUp, nullptr) << id;
        rig.point();
        std::unique_ptr<_vkkMomBase> m(setUp(&rig.trunk, &rig.branch, &rig.leaf));
        EXPECT_TRUE(m->IsFailed()) << id;
    }
}
