// The blur belt and the node belt on a skeleton model that the branch
// follows, on a scene pass with its drawing environment: edge and node
// positions, stretch profiles, UVs, sampling, fade steps, the node run and
// its restart, and the strips they queue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "anim/SceneObject.h"
#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "effect/module/vkm_billboard_tail.h"
#include "effect/module/vkm_blur_belt.h"
#include "effect/module/vkm_node_belt.h"
#include "effect/runtime/vkk_leaf.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"
#include "tests/effect/draw/DrawFixture.h"
#include "tests/effect/module/ModuleRig.h"
#include "tests/effect/module/RibbonFixture.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "src/system/System.h"
#include "tools/writers/SceneFixture.h"
#include "tools/writers/SkeletonFixture.h"

using effectbuilder::Param;
using modulerig::Rig;
using ribbontest::raw;

namespace {

// N 4, P 5 (S 4), edge A on node 1, edge B on node 2, white, for ever.
_vkmBlurBeltParam blur() {
    // Value-initialised, so each field not set below starts at zero: both edges have no offset, no
    // stretch profile and no UV offset, and a test sets just the one it is about.
    _vkmBlurBeltParam p{};
    p.ribbon.followEnd = -1.0f;
    p.ribbon.fadeFrames = 10.0f;
    // The stored counts are one less than the arrays they size: history 3 gives four sample slots,
    // 0 to 3, and segments 4 gives five points across ten vertices.
    p.ribbon.history = 3;
    p.ribbon.segments = 4;
    p.ribbon.blend = 4;
    for (int k = 0; k < 2; ++k) {
        p.edge[k].node = 1 + k;
        p.edge[k].color[0] = p.edge[k].color[1] = p.edge[k].color[2] = 1.0f;
        p.edge[k].alpha = 1.0f;
    }
    p.screenUv[1] = p.screenUv[3] = 1.0f;
    return p;
}

// One entry of a node belt's list in short form. The width is the full width of the band at that
// node, so the expected positions use half of it.
struct NodeSpec {
    int32_t node;
    float width;
    float alpha;
    float rgb[3];
};

// Writes the record field by field, so the order of the calls is the data layout. The approach
// distance comes third in the data although it is the last argument here. The fixed 4 before the
// list is the blend code whose preset expectOneStrip looks for.
Param nodeBelt(int32_t length, int32_t framesPerLink, int32_t preRoll, const std::vector<NodeSpec>& nodes,
               float approach = 0.0f) {
    std::vector<Param> items;
    for (const NodeSpec& n : nodes) {
        _vkmNodeBeltNode r{};
        r.node = n.node;
        r.width = n.width;
        r.alpha = n.alpha;
        // The size comes from the destination, so rgb has to hold at least as many floats as the
        // record's colour.
        std::memcpy(r.color, n.rgb, sizeof r.color);
        items.push_back(raw(r));
    }
    return Param().s32(length).s32(framesPerLink).f32(approach).s32(preRoll).s32(4).ref(Param().list(items));
}

// The two ends differ in width, alpha and colour, so an interpolated value shows how far along the
// link it was taken. With the root at (0, 0, -10), node 1 is at (1, 0, -10) and node 3 at (-1, 0,
// -10).
const std::vector<NodeSpec> kTwoNodes = {{1, 2.0f, 1.0f, {1, 0, 0}}, {3, 4.0f, 0.5f, {0, 1, 0}}};

// Compares the position only; colour and UVs are checked apart from it. The tolerance leaves room
// for float rounding in the matrix chain and the square roots.
void expectAt(const HyTextureVertex& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

// The skeleton's branch follows it in coordinate mode 2 (the leaf's
// matrix, here the unit).
class BeltScene : public ribbontest::SkeletonScene {
protected:
    // A rig whose branch follows the object in mode 2, with a textured
    // quad leaf.
    std::unique_ptr<Rig> rig(Param p, uint32_t mode = 2, float end = -1.0f, uint32_t flags = 0) {
        auto r = std::make_unique<Rig>(std::move(p), 0.0f, end, flags);
        // The coordinate mode is patched into the effect block that Rig has already built, at the
        // branch record's own offset. This has to come before the module's first tick, which sets
        // the module up.
        r->block.put32(r->d.trunks[0]->branches[0].at + offsetof(_vkdBranch, coordMode), mode);
        r->branch.coordObject = object;
        r->leaf.objectType = _vkkLeaf::kOBJECT_QUAD;
        // The leaf gets a pointer to the fixture's texture, so all rigs of one test share it, and
        // a change to it reaches each of them.
        r->leaf.texture = &texture;
        const float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        std::memcpy(r->leaf.uvRect, rect, sizeof rect);
        return r;
    }
    // Replaces the root's local matrix instead of adding to it, so the arguments are the new
    // absolute position. The other nodes follow through their parent chain: after (5, 0, -10),
    // node 1 is at x = 6.
    void moveRoot(float x, float y, float z) {
        static_cast<_sSceneNode*>(object->sceneObject->_ppTree[0]->getNode(0))->mtxL = skeletonfixture::move(x, y, z);
    }
    // Both ends are included, so run(0, 1) is two ticks. The time handed to a tick is the loop
    // index whatever dt is, so a dt other than 1 does not change the times.
    static void run(Rig& r, _vkkMomBase& m, int from, int to, float dt = 1.0f) {
        for (int t = from; t <= to; ++t) r.tick(m, static_cast<float>(t), dt);
    }
    // One strip queued, blend code 4's preset; the attribute level, its
    // blend code and the matrix stack as they were.
    void expectOneStrip(size_t vertices, int8_t blendCode) {
        // The argument blendCode is what the attribute held before the draw, not the belt's own
        // code. A draw that left its code or a matrix behind would change what is drawn after it.
        const auto strips = drawtest::primitivesOf(&pass);
        ASSERT_EQ(strips.size(), 1u);
        EXPECT_EQ(strips[0].vertices.size(), vertices);
        EXPECT_EQ(strips[0].blendPreset, 1u);
        EXPECT_EQ(env->GetAttributeDepth(), 0);
        EXPECT_EQ(env->GetAttribute()->blendCode, blendCode);
        EXPECT_EQ(_sMatrixStack::mtx_stack_count, 0u);
    }
    // Only queues what the last tick has built: the vertices come from the tick, so a test has to
    // tick the module before it draws.
    void draw(_vkkMomBase& m) {
        IzMatrix unit;
        IzMatrixUnit(&unit);
        m._serverDraw(&unit, 1.0f);
    }

    // Starts without a database, which is enough for tests that only need a texture to be present;
    // ScreenUvScene gives it one for the screen UVs.
    HyTexture texture{nullptr, 0};
};

}  // namespace

// ---- blur belt --------------------------------------------------------------------------------------

TEST(BlurBelt, TheFadeStepIsRaisedUntilTheFadeCoversAllAlpha) {
    Rig r(raw(blur()));
    r.branch.coordObject = nullptr;
    auto m = r.make<_vkmBlurBelt>();
    EXPECT_EQ(m->GetId(), 120u);
    _vkmBlurBeltParam p = blur();
    p.edge[1].alpha = 0.5f;
    Rig half(raw(p));
    auto h = half.make<_vkmBlurBelt>();
    half.tick(*h, 0.0f);
    // Ten frames at 25 take off 250 and would leave some of 255, while ten at 26 take off 260. The
    // step is measured against full alpha, so edge B's 0.5 does not make it smaller.
    EXPECT_EQ(h->fadeStep, 26);
    // No fade: no raise, and the set-up ends.
    p.ribbon.fadeFrames = 0.0f;
    // With zero frames no step, however large, adds up to 255, so raising the step until it does
    // would not end.
    Rig none(raw(p));
    auto n = none.make<_vkmBlurBelt>();
    none.tick(*n, 0.0f);
    EXPECT_FALSE(n->IsFailed());
}

TEST_F(BeltScene, BlurEdgesComeFromTheirNodesAndOffsets) {
    _vkmBlurBeltParam p = blur();
    p.edge[0].offset[2] = 1.0f;
    p.edge[1].offset[1] = 2.0f;
    auto r = rig(raw(p));
    auto m = r->make<_vkmBlurBelt>();
    // Two ticks, because the band is built from the second sample on; after a single one the
    // vertices would not hold it yet.
    run(*r, *m, 0, 1);
    ASSERT_EQ(m->history.valid[1], 1);
    // Node 1 at (1, 0, -10) plus 1 in z, and node 2 at (0, 3, -10) plus 2 in y.
    expectAt(m->vertices[0], 1, 0, -9);
    expectAt(m->vertices[1], 0, 5, -10);

    // Node B negative: edge B rides on node A with its own offset.
    p.edge[1].node = -1;
    // The parameters were copied into the first rig, so changing p affects only this one. Edge B
    // now starts from node 1, and its offset gives (1, 0 + 2, -10).
    auto rb = rig(raw(p));
    auto mb = rb->make<_vkmBlurBelt>();
    run(*rb, *mb, 0, 1);
    expectAt(mb->vertices[0], 1, 0, -9);
    expectAt(mb->vertices[1], 1, 2, -10);

    // The edges follow the model as it moves.
    moveRoot(5, 0, -10);
    // The same module goes on with its third tick, so this checks that the nodes are read again on
    // each tick and not kept from the set-up.
    run(*rb, *mb, 2, 2);
    EXPECT_NEAR(mb->vertices[0].x, 6.0f, 1e-2f);
    EXPECT_NEAR(mb->vertices[0].z, -9.0f, 1e-2f);
}

TEST_F(BeltScene, StretchProfilesAlongTheBand) {
    _vkmBlurBeltParam p = blur();
    p.edge[0].profile = 2;
    p.edge[0].amount = 1.0f;
    p.edge[1].profile = 1;
    p.edge[1].amount = 1.0f;
    auto r = rig(raw(p));
    auto m = r->make<_vkmBlurBelt>();
    // Four ticks with a still model fill the four slots with equal samples. All points along the
    // band then share one base position, and what is left between them is the stretch alone.
    run(*r, *m, 0, 3);
    // A at (1, 0, -10), B at (0, 3, -10): D points from A to B.
    const float d[2] = {-1.0f / std::sqrt(10.0f), 3.0f / std::sqrt(10.0f)};
    const float peaked[5] = {0, 1, 2, 1, 0};
    for (int i = 0; i < 5; ++i) {
        // Both profiles divide by the five points, not the four segments, so the full amount of 1
        // is not reached. Profile 2 peaks in the middle with 2 / 5 * 2 = 0.8; profile 1 grows to 4
        // / 5 = 0.8 at the tail. Both edges move in the direction from A to B.
        const float fa = peaked[i] / 5.0f * 2.0f;
        const float fb = static_cast<float>(i) / 5.0f;
        expectAt(m->vertices[2 * i], 1 + d[0] * fa, d[1] * fa, -10);
        expectAt(m->vertices[2 * i + 1], d[0] * fb, 3 + d[1] * fb, -10);
    }
}

TEST_F(BeltScene, BlurUvModeOneRunsOverTheSegments) {
    _vkmBlurBeltParam p = blur();
    p.ribbon.uvMode = 1;
    auto r = rig(raw(p));
    auto m = r->make<_vkmBlurBelt>();
    run(*r, *m, 0, 2);
    // Here the divisor is the segment count, unlike in the stretch profiles: point i gets i / 4,
    // so the fifth pair lands exactly on 1.
    const float u[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(m->vertices[2 * i].u, u[i]);
        EXPECT_FLOAT_EQ(m->vertices[2 * i + 1].u, u[i]);
        EXPECT_EQ(m->vertices[2 * i].v, 0.0f);
        EXPECT_EQ(m->vertices[2 * i + 1].v, 1.0f);
    }
}

TEST_F(BeltScene, APausedTickWritesOneSlotFurtherWithoutMarkingIt) {
    auto r = rig(raw(blur()));
    auto m = r->make<_vkmBlurBelt>();
    run(*r, *m, 0, 1);
    ASSERT_EQ(m->history.valid[1], 1);
    moveRoot(7, 0, -10);
    // A step of 0 still takes the position of the moved node, 7 + 1 = 8, into the slot after the
    // last valid one. As the slot stays unmarked, the sample does not count as part of the
    // history.
    r->tick(*m, 2.0f, 0.0f);
    EXPECT_EQ(m->newest, 2);
    EXPECT_EQ(m->history.valid[2], 0);
    EXPECT_EQ(m->history.positions[0][2].x, 8.0f);
    EXPECT_EQ(m->history.times[2], 3.0f);
}

TEST_F(BeltScene, AFullBlurHistoryShiftsOncePerWholeFrame) {
    auto r = rig(raw(blur()));
    auto m = r->make<_vkmBlurBelt>();
    for (int t = 0; t <= 5; ++t) {
        moveRoot(static_cast<float>(t), 0, -10);
        r->tick(*m, static_cast<float>(t));
    }
    EXPECT_EQ(m->newest, 3);
    // Node 1 was at x = 1 to 6 over the six ticks. Four slots hold the last four of them, 3, 4, 5
    // and 6, oldest first; the fifth and sixth tick each pushed one out while newest stayed at the
    // last slot.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m->history.positions[0][k].x, k + 3.0f) << k;
}

TEST_F(BeltScene, BlurFadesByWholeFramesAndColoursPerEdge) {
    _vkmBlurBeltParam p = blur();
    p.ribbon.followEnd = 2.0f;
    p.ribbon.alphaDecrease = 0.25f;
    p.edge[1].color[0] = 0.0f;
    auto r = rig(raw(p));
    auto m = r->make<_vkmBlurBelt>();
    run(*r, *m, 0, 1);
    EXPECT_EQ(m->vertices[0].color.argb, 0xFFFFFFFFu);
    EXPECT_EQ(m->vertices[1].color.argb, 0xFF00FFFFu);
    // The decrease is taken once for each point back from the head: 255 * (1 - 0.25) = 191.25,
    // truncated to 191. The fifth pair is at 1 - 4 * 0.25 = 0.
    EXPECT_EQ(m->vertices[2].color.getA(), 191);
    // Counter 3.5: one whole frame past the follow end, fade step 26.
    r->tick(*m, 2.0f, 1.5f);
    // The counter is 1.5 past the follow end, and the half frame is dropped, so one step of 26 is
    // taken off each point.
    EXPECT_EQ(m->vertices[0].color.getA(), 255 - 26);
    EXPECT_EQ(m->vertices[2].color.getA(), 191 - 26);
    // This point had no alpha left before the fade, so the result has to stop at 0; wrapping would
    // turn it into 230.
    EXPECT_EQ(m->vertices[8].color.getA(), 0);
}

TEST_F(BeltScene, TheBlurStripAndItsSilences) {
    auto r = rig(raw(blur()));
    auto m = r->make<_vkmBlurBelt>();
    // One sample gives no band to span, so the draw stays silent until the second tick.
    run(*r, *m, 0, 0);
    draw(*m);
    EXPECT_TRUE(drawtest::primitivesOf(&pass).empty());
    run(*r, *m, 1, 1);
    draw(*m);
    expectOneStrip(10, 0);

    // Debug drawing: nothing.
    auto rd = rig(raw(blur()), 2, -1.0f, _vkkMomBase::kMOM_DEBUG);
    rd->trunk.debugMode = 1;
    auto md = rd->make<_vkmBlurBelt>();
    run(*rd, *md, 0, 2);
    draw(*md);
    // The queue is not cleared in between, so the one strip is still that of the first belt, and
    // the debug belt has added none.
    EXPECT_EQ(drawtest::primitivesOf(&pass).size(), 1u);

    // No coordinate object: nothing at all happens.
    auto rn = rig(raw(blur()));
    // Mode 2 needs the object to follow. Without it not even the first sample is stored, which is
    // why slot 0 stays unmarked after four ticks.
    rn->branch.coordObject = nullptr;
    auto mn = rn->make<_vkmBlurBelt>();
    run(*rn, *mn, 0, 3);
    EXPECT_EQ(mn->history.valid[0], 0);
}

TEST_F(BeltScene, BlurSizesItCannotUseFailIt) {
    // Each row has one bad size beside a good one, so the failure can be traced to it. As the
    // arrays hold one more than the stored number, 65535 asks for 65536 entries and is already too
    // many.
    for (auto [history, segments] : {std::pair{0, 4}, {3, 0}, {65535, 4}, {3, 65535}, {-2, 4}}) {
        _vkmBlurBeltParam p = blur();
        p.ribbon.history = history;
        p.ribbon.segments = segments;
        auto r = rig(raw(p));
        auto m = r->make<_vkmBlurBelt>();
        run(*r, *m, 0, 1);
        EXPECT_TRUE(m->IsFailed()) << history << " " << segments;
    }
}

// ---- node belt --------------------------------------------------------------------------------------

// Two nodes, ten frames a link, H 4: the head crosses link 0, rests at the
// last node while the countdown runs 3, 2, 1, 0, and the run restarts.
TEST_F(BeltScene, TheNodeRunAndItsRestart) {
    auto r = rig(nodeBelt(4, 10, 0, kTwoNodes));
    auto m = r->make<_vkmNodeBelt>();
    EXPECT_EQ(m->GetId(), 121u);
    for (int tick = 1; tick <= 9; ++tick) {
        r->tick(*m, static_cast<float>(tick - 1));
        EXPECT_EQ(m->Entry(0).link, 0);
        EXPECT_FLOAT_EQ(m->Entry(0).fraction, tick / 10.0f) << tick;
    }
    const int countdown[] = {3, 2, 1, 0};
    // The last of the four entries is three ticks behind the head, so the countdown from 3 gives
    // the tail time to arrive. At tick 13 it reaches 0 and the run is reset within that same tick,
    // hence no fraction check there.
    for (int tick = 10; tick <= 13; ++tick) {
        r->tick(*m, static_cast<float>(tick - 1));
        EXPECT_EQ(m->countdown, countdown[tick - 10]) << tick;
        if (tick < 13) {
            EXPECT_EQ(m->Entry(0).fraction, 1.0f) << tick;
        }
    }
    // The restart puts all entries back on the first node, not just the head; otherwise the new
    // band would stretch from the start of the run back to its end.
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(m->Entry(d).link, 0);
        EXPECT_EQ(m->Entry(d).fraction, 0.0f) << d;
    }
    EXPECT_EQ(m->runCounter, 0);
    r->tick(*m, 13.0f);
    EXPECT_FLOAT_EQ(m->Entry(0).fraction, 0.1f);
    EXPECT_EQ(m->Entry(1).fraction, 0.0f);
}

TEST_F(BeltScene, TicksPerLinkComeFromTheStepAndPreRollAdvances) {
    auto r = rig(nodeBelt(4, 10, 0, kTwoNodes));
    auto m = r->make<_vkmNodeBelt>();
    r->tick(*m, 0.0f, 0.5f);
    // Ten frames a link at half a frame a tick are 20 ticks, so one tick moves the head by 1 / 20.
    EXPECT_FLOAT_EQ(m->Entry(0).fraction, 0.05f);
    // A step of exactly 0 changes nothing.
    r->tick(*m, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(m->Entry(0).fraction, 0.05f);

    // Five nodes give four links, enough for the pre-roll. They can all be the same node, since
    // only the place in the run is checked: 30 frames ahead plus this tick's one is 31 / 10, link
    // 3 and fraction 0.1.
    std::vector<NodeSpec> five(5, kTwoNodes[0]);
    auto rp = rig(nodeBelt(4, 10, 30, five));
    auto mp = rp->make<_vkmNodeBelt>();
    rp->tick(*mp, 0.0f);
    EXPECT_EQ(mp->Entry(0).link, 3);
    EXPECT_FLOAT_EQ(mp->Entry(0).fraction, 0.1f);
}

// The band around the nodes: the view looks down -z, so the side is along
// y; node 1 at (1, 0, -10) and node 3 at (-1, 0, -10) with half widths 1
// and 2; u = i / H and the last pair 1.
TEST_F(BeltScene, TheBandLiesOnTheNodesWithItsColourAndUvs) {
    auto r = rig(nodeBelt(4, 10, 0, kTwoNodes));
    auto m = r->make<_vkmNodeBelt>();
    r->tick(*m, 0.0f);
    // The head is a tenth along the link: x = 1 - 0.1 * 2 = 0.8, and the half width is 1 + 0.1 *
    // (2 - 1) = 1.1. The other three entries still rest on node 1.
    expectAt(m->vertices[0], 0.8f, -1.1f, -10);
    expectAt(m->vertices[1], 0.8f, 1.1f, -10);
    for (int i = 1; i < 4; ++i) {
        expectAt(m->vertices[2 * i], 1, -1, -10);
        expectAt(m->vertices[2 * i + 1], 1, 1, -10);
    }
    // The last pair would get 3 / 4 by i / H; it is set to 1 so that the texture ends with the
    // band.
    const float u[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m->vertices[2 * i].u, u[i]);
        EXPECT_EQ(m->vertices[2 * i + 1].v, 1.0f);
    }
    // Head {0, 0.1}: alpha 0.95, red 0.9, green 0.1, each x 255 truncated.
    EXPECT_EQ(m->vertices[0].color.argb, 242u << 24 | 229u << 16 | 25u << 8);
    // The tail entry is still at fraction 0, where the node is pure red with full alpha. That it
    // matches the head shows that one colour, the head's, is used for the whole strip.
    EXPECT_EQ(m->vertices[7].color.argb, m->vertices[0].color.argb);

    // Moved towards the camera at the origin.
    auto ra = rig(nodeBelt(4, 10, 0, kTwoNodes, 2.0f));
    auto ma = ra->make<_vkmNodeBelt>();
    ra->tick(*ma, 0.0f);
    // The distance is measured from the entry's centre (1, 0, -10), with length sqrt(101), and not
    // from the vertex, so the shift leaves y at 1 and both sides move alike.
    const float k = 2.0f / std::sqrt(101.0f);
    expectAt(ma->vertices[3], 1 - k, 1, -10 + 10 * k);

    // Channels wrap modulo 256.
    std::vector<NodeSpec> bright = {{1, 2.0f, 1.5f, {0, 0, 0}}, {3, 2.0f, 1.5f, {0, 0, 0}}};
    auto rw = rig(nodeBelt(2, 10, 0, bright));
    auto mw = rw->make<_vkmNodeBelt>();
    rw->tick(*mw, 0.0f);
    // 1.5 * 255 = 382.5 is truncated to 382 and keeps its low byte, 126; an alpha above 1 is not
    // clamped to 255.
    EXPECT_EQ(mw->vertices[0].color.getA(), 382 & 255);
}

TEST_F(BeltScene, WithoutACoordinateObjectTheBandLiesOnTheAxis) {
    // Mode 2 loses its object, while mode 0 still has one and must ignore it. Both put the nodes
    // on the origin, so only the widths tell head from tail: 1.1 against 1. The even vertices are
    // on the +y side here, opposite to the band on real nodes.
    for (uint32_t mode : {2u, 0u}) {
        auto r = rig(nodeBelt(3, 10, 0, kTwoNodes), mode);
        if (mode == 2) r->branch.coordObject = nullptr;
        auto m = r->make<_vkmNodeBelt>();
        r->tick(*m, 0.0f);
        expectAt(m->vertices[0], 0, 1.1f, 0);
        expectAt(m->vertices[1], 0, -1.1f, 0);
        expectAt(m->vertices[4], 0, 1, 0);
    }
}

TEST_F(BeltScene, TheNodeBeltDrawsWithoutAnAttributeLevel) {
    auto r = rig(nodeBelt(4, 10, 0, kTwoNodes));
    auto m = r->make<_vkmNodeBelt>();
    r->tick(*m, 0.0f);
    // Set on the base level, with nothing pushed. The strip must still use the belt's own blend
    // code, and the 2 has to be there again after the draw.
    env->GetAttribute()->blendCode = 2;
    draw(*m);
    expectOneStrip(8, 2);
}

TEST_F(BeltScene, NodeBeltDataItCannotRunFailsIt) {
    const struct {
        const char* what;
        Param param;
        float dt;
    } cases[] = {
        {"one node", nodeBelt(4, 10, 0, {kTwoNodes[0]}), 1.0f},
        {"no frames per link", nodeBelt(4, 0, 0, kTwoNodes), 1.0f},
        {"fewer frames than the step", nodeBelt(4, 1, 0, kTwoNodes), 2.0f},
        {"no history", nodeBelt(0, 10, 0, kTwoNodes), 1.0f},
        {"a history too long", nodeBelt(65536, 10, 0, kTwoNodes), 1.0f},
        {"a pre-roll too long", nodeBelt(4, 10, 65536, kTwoNodes), 1.0f},
        {"a pre-roll on a paused tick", nodeBelt(4, 10, 1, kTwoNodes), 0.0f},
        {"no node list", Param().s32(4).s32(10).f32(0).s32(0).s32(4).u32(0), 1.0f},
    };
    // Creating the module must succeed even with bad data; the first tick runs the set-up and
    // reports the failure. The step matters as well: one frame a link at a step of 2 leaves no
    // whole tick for a link.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = rig(c.param);
        auto m = r->make<_vkmNodeBelt>();
        ASSERT_FALSE(m->IsFailed());
        r->tick(*m, 0.0f, c.dt);
        EXPECT_TRUE(m->IsFailed());
        // Drawing a failed belt has to be harmless. The queue is checked once after the loop,
        // which covers all cases.
        draw(*m);
    }
    EXPECT_TRUE(drawtest::primitivesOf(&pass).empty());
    // Without a texture.
    auto r = rig(nodeBelt(4, 10, 0, kTwoNodes));
    r->leaf.texture = nullptr;
    auto m = r->make<_vkmNodeBelt>();
    r->tick(*m, 0.0f);
    EXPECT_TRUE(m->IsFailed());
    // A reset runs the set-up again, over the earlier arrays.
    auto rr = rig(nodeBelt(4, 10, 0, kTwoNodes));
    auto mr = rr->make<_vkmNodeBelt>();
    run(*rr, *mr, 0, 4);
    // Five ticks had brought the head to 0.5. After the reset it is at 0.1 again with the entry
    // behind it at 0, so nothing of the earlier run is left in the arrays.
    mr->initializeState(0.0f);
    rr->tick(*mr, 0.0f);
    EXPECT_FLOAT_EQ(mr->Entry(0).fraction, 0.1f);
    EXPECT_EQ(mr->Entry(1).fraction, 0.0f);
}

// ---- the billboard tail on a node -----------------------------------------------------------------

TEST_F(BeltScene, TheTailHeadIsANodeWithItsOffset) {
    _vkmBillboardTailParam p{};
    p.ribbon.followEnd = -1.0f;
    p.ribbon.fadeFrames = 10.0f;
    p.ribbon.history = 3;
    p.ribbon.segments = 2;
    p.node = 2;
    p.offset[0] = 0.5f;
    p.headWidth = p.tailWidth = 2.0f;
    p.interpolation = 1;
    p.alpha = 1.0f;
    p.ribbon.blend = 4;
    auto r = rig(raw(p));
    auto m = r->make<_vkmBillboardTail>();
    run(*r, *m, 0, 1);
    // Slot 1 holds the second tick's sample: node 2 at (0, 3, -10) moved by the offset of 0.5 in
    // x. Two segments make three points, hence the six vertices below.
    EXPECT_EQ(m->history.positions[0][1].x, 0.5f);
    EXPECT_EQ(m->history.positions[0][1].y, 3.0f);
    draw(*m);
    expectOneStrip(6, 0);
}

// ---- screen-position UVs ----------------------------------------------------------------------------

class ScreenUvScene : public BeltScene {
protected:
    void SetUp() override {
        BeltScene::SetUp();
        // The window size is static and shared with other tests, so it is kept here and put back
        // in TearDown. A fixed 640 by 480 makes the screen UVs independent of the machine.
        width = _sSystem::ulWindowSizeX;
        height = _sSystem::ulWindowSizeY;
        _sSystem::ulWindowSizeX = 640;
        _sSystem::ulWindowSizeY = 480;
        checker = scenefixture::buildScene();
        ASSERT_NE(checker, nullptr);
        texture.database = checker;
    }
    void TearDown() override {
        // The texture is a member and outlives TearDown, so its pointer is cleared before the
        // database is unlinked.
        texture.database = nullptr;
        checker->unlink();
        _sSystem::ulWindowSizeX = width;
        _sSystem::ulWindowSizeY = height;
        BeltScene::TearDown();
    }
    _sSerial::_sSceneDatabase* checker = nullptr;
    uint32_t width = 0, height = 0;
};

// Each edge's screen UV moves by its own offset along the direction from
// edge A's UV to edge B's.
TEST_F(ScreenUvScene, BlurOffsetsMoveAlongTheBandOnScreen) {
    _vkmBlurBeltParam p = blur();
    p.ribbon.uvMode = 2;
    // The belt without offsets is the reference: its UVs give the direction across the band, and
    // the second belt, on the same still model, is compared with them point by point.
    auto r0 = rig(raw(p));
    auto plain = r0->make<_vkmBlurBelt>();
    run(*r0, *plain, 0, 2);
    p.edge[0].uvOffset = 0.25f;
    p.edge[1].uvOffset = -0.5f;
    auto r1 = rig(raw(p));
    auto moved = r1->make<_vkmBlurBelt>();
    run(*r1, *moved, 0, 2);
    for (int i = 0; i < 5; ++i) {
        const HyTextureVertex* a = &plain->vertices[2 * i];
        const float du = a[1].u - a[0].u, dv = a[1].v - a[0].v;
        const float l = std::sqrt(du * du + dv * dv);
        // The direction is divided by this length, so the two edges must not fall on one screen
        // UV.
        ASSERT_GT(l, 0.0f);
        const HyTextureVertex* b = &moved->vertices[2 * i];
        // The offset is a distance in UV units, not a share of the band's width. Edge A's 0.25
        // moves it towards B, and edge B's -0.5 moves it back towards A.
        EXPECT_NEAR(b[0].u, a[0].u + du / l * 0.25f, 1e-5f) << i;
        EXPECT_NEAR(b[0].v, a[0].v + dv / l * 0.25f, 1e-5f) << i;
        EXPECT_NEAR(b[1].u, a[1].u - du / l * 0.5f, 1e-5f) << i;
        EXPECT_NEAR(b[1].v, a[1].v - dv / l * 0.5f, 1e-5f) << i;
    }
}

// After the untwisting swap each vertex keeps the screen UV of its own
// position: the even vertices, all on one side, stay on one side of the
// odd ones on screen too.
TEST_F(ScreenUvScene, TailScreenUvsFollowTheUntwistedVertices) {
    _vkmBillboardTailParam p{};
    p.ribbon.followEnd = -1.0f;
    p.ribbon.fadeFrames = 10.0f;
    p.ribbon.history = 2;
    p.ribbon.segments = 2;
    p.ribbon.uvMode = 2;
    p.node = -1;
    p.headWidth = p.tailWidth = 10.0f;
    p.sideMode = 1;
    p.interpolation = 1;
    p.alpha = 1.0f;
    p.screenUv[1] = p.screenUv[3] = 1.0f;
    // Mode 0, no object and node -1 leave the rig's base matrix as the source of the head, so the
    // loop below steers the tail by hand.
    auto r = rig(raw(p), 0);
    r->branch.coordObject = nullptr;
    auto m = r->make<_vkmBillboardTail>();
    // The path goes to x = 2 and turns back to 1. The turn reverses the direction of travel, and
    // with it the side, which is what makes the swap necessary. Three ticks fill the three history
    // slots.
    for (float x : {0.0f, 2.0f, 1.0f}) {
        IzMatrixUnit(&r->base);
        IzMatrixTranslateXYZ(&r->base, x, 0.0f, -10.0f);
        r->tick(*m, x == 0.0f ? 0.0f : (x == 2.0f ? 1.0f : 2.0f));
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(m->vertices[2 * i].y, 5.0f) << i;
        EXPECT_NE(m->vertices[2 * i].v, m->vertices[2 * i + 1].v) << i;
        // If the positions were swapped but the UVs were not, the pairs after the turn would
        // compare the other way round from the first pair.
        EXPECT_EQ(m->vertices[2 * i].v < m->vertices[2 * i + 1].v, m->vertices[0].v < m->vertices[1].v) << i;
    }
}
