// The particle modules over parameter blocks built with the effect builder:
// the closed-form billboard's pre-roll, keyed wind, counts and restarts; the
// pooled systems' bursts and limits, colour keys, death and pre-roll, read
// back from the pass where they draw; the shared pattern, angle and rotation
// rules; and the module table's particle rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "effect/module/vkm_particle_billboard.h"
#include "effect/module/vkm_particle_rules.h"
#include "effect/module/vkm_particle_table.h"
#include "effect/runtime/vkk_leaf.h"
#include "effect/runtime/vkk_mom_server.h"
#include "src/scene/Random.h"
#include "tests/effect/draw/DrawFixture.h"
#include "tests/effect/module/ModuleRig.h"
#include "tests/effect/module/ParticleBlocks.h"

using effectbuilder::Param;
using modulerig::Rig;
using namespace particleblocks;

namespace {

// Restoring in the destructor also covers a test left early by a failed ASSERT, so later tests do
// not inherit its seed.
struct SeedRestore {
    ~SeedRestore() { _sRandom::initRandMT(5489); }
};

// Walks the `next` links to the terminating null; a null head counts as 0.
int activeCount(VkmParticle* head) {
    int n = 0;
    for (; head != nullptr; head = head->next) ++n;
    return n;
}

}  // namespace

// ---- the closed-form billboard (100) ------------------------------------------------------------------

TEST(ParticleBillboardModule, ATimeOffsetShowsTheSystemThatManyFramesOn) {
    SeedRestore restore;
    _vkmParticleBillboardParam p = billboardParam();
    p.timeOffset = 30.0f;
    Rig early(billboardBlock(p, {}));
    p.timeOffset = 0.0f;
    Rig late(billboardBlock(p, {}));
    auto a = early.make<_vkmParticleBillboard>();
    auto b = late.make<_vkmParticleBillboard>();
    // Both modules draw from the one global generator, so it is seeded afresh before each first
    // tick. Without the second seeding the late system would continue the early one's sequence and
    // the vertices would differ.
    _sRandom::initRandMT(11);
    early.tick(*a, 0.0f);
    _sRandom::initRandMT(11);
    late.tick(*b, 30.0f);
    // An empty block would let the comparison loop below pass without comparing anything.
    ASSERT_GT(a->Block()->vertexCount, 0);
    ASSERT_EQ(a->Block()->vertexCount, b->Block()->vertexCount);
    for (int i = 0; i < a->Block()->vertexCount; ++i)
        EXPECT_EQ(std::memcmp(&a->Block()->vertices[i], &b->Block()->vertices[i], sizeof(HyParticleVertex)), 0);
    EXPECT_EQ(a->PlacementCount(), 1);
}

// `atConstruction` tells when the failure shows: keyed wind without keys is refused as the module
// is made, the other cases only at the first tick. The count 0xFFFFFFFF is -1 when read as a
// signed number.
TEST(ParticleBillboardModule, CountsAndListsOutsideTheirBoundsFailTheModule) {
    const struct {
        const char* what;
        uint32_t count;
        int32_t windMode;
        size_t placements;
        size_t keys;
        bool atConstruction;
    } cases[] = {
        {"no placement", 4, 0, 0, 0, false},          {"65536 particles", 65536, 0, 1, 0, false},
        {"negative count", 0xFFFFFFFFu, 0, 1, 0, false}, {"keyed wind without keys", 4, 1, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _vkmParticleBillboardParam p = billboardParam();
        p.count = c.count;
        p.windMode = c.windMode;
        std::vector<Param> places(c.placements, placement(0, 0, 0));
        std::vector<Param> keys(c.keys, windKey(2, 0, 1, 1, 4));
        Rig rig(billboardBlock(p, keys, places));
        auto m = rig.make<_vkmParticleBillboard>();
        EXPECT_EQ(m->IsFailed(), c.atConstruction);
        rig.tick(*m, 0.0f);
        EXPECT_TRUE(m->IsFailed());
        EXPECT_EQ(m->Block(), nullptr);
        // A failed module may still be ticked by its caller, so a further tick has to be harmless.
        rig.tick(*m, 1.0f);
    }
    // 65535 particles is the largest count taken.
    _vkmParticleBillboardParam p = billboardParam();
    p.count = 65535;
    Rig rig(billboardBlock(p, {}));
    auto m = rig.make<_vkmParticleBillboard>();
    rig.tick(*m, 0.0f);
    EXPECT_FALSE(m->IsFailed());
    EXPECT_EQ(m->Block()->count, 65535);
}

// One key with target 2 over 4 frames adds 2 / 4 = 0.5 per tick, starting from 0 at the first. The
// key ends after the tick that reaches 1.5, and the wind then holds that value instead of arriving
// at 2. The particle's x is the running sum: 0, 0.5, 1.5, 3, 4.5, 6.
TEST(ParticleBillboardModule, KeyedWindEasesToItsTargetAndStopsAfterTheLastKey) {
    _vkmParticleBillboardParam p = billboardParam();
    p.count = 1;
    p.emitPeriod = 0.0f;
    p.life = 1000.0f;
    // With no initial spread and a life far beyond the run, the wind is the one thing that moves
    // the particle.
    p.v0Spread[0] = p.v0Spread[2] = 0.0f;
    p.windMode = 1;
    Rig rig(billboardBlock(p, {windKey(2, 0, 2, 2, 4)}));
    auto m = rig.make<_vkmParticleBillboard>();
    const float want[] = {0.0f, 0.5f, 1.0f, 1.5f, 1.5f, 1.5f};
    float x = 0.0f;
    for (int t = 0; t < 6; ++t) {
        rig.tick(*m, static_cast<float>(t));
        EXPECT_FLOAT_EQ(m->windVelocity.x, want[t]) << t;
        // The particle drifts by the wind of every tick after its birth.
        if (t > 0) x += want[t];
        EXPECT_FLOAT_EQ(m->Block()->vertices[0].x, x) << t;
    }
    EXPECT_NE(m->status & _vkmParticleBillboard::kWIND_FINISHED, 0u);

    // Looping keys run on.
    p.windLoop = 1;
    Rig looping(billboardBlock(p, {windKey(2, 0, 2, 2, 4)}));
    auto l = looping.make<_vkmParticleBillboard>();
    looping.run(*l, 0, 20);
    EXPECT_EQ(l->status & _vkmParticleBillboard::kWIND_FINISHED, 0u);
}

// A key of no duration hands over its target at once: the wind is 5 on the first tick while the
// index already stands at the second key. That key eases from 5 to 1 over 4 frames, (1 - 5) / 4 =
// -1 per tick, hence 4 at the next one.
TEST(ParticleBillboardModule, ZeroDurationKeysArePassedOverAndAllZeroFinishesTheWind) {
    _vkmParticleBillboardParam p = billboardParam();
    p.windMode = 1;
    Rig rig(billboardBlock(p, {windKey(2, 0, 5, 5, 0), windKey(2, 0, 1, 1, 4)}));
    auto m = rig.make<_vkmParticleBillboard>();
    rig.tick(*m, 0.0f);
    EXPECT_EQ(m->keyIndex, 1);
    EXPECT_FLOAT_EQ(m->windVelocity.x, 5.0f);
    rig.tick(*m, 1.0f);
    EXPECT_FLOAT_EQ(m->windVelocity.x, 4.0f);

    // Looping over keys that are all of zero duration would never find one to stay on, so the
    // module has to finish the wind, without counting it as a failure.
    p.windLoop = 1;
    Rig zeros(billboardBlock(p, {windKey(2, 0, 5, 5, 0), windKey(2, 0, 1, 1, 0)}));
    auto z = zeros.make<_vkmParticleBillboard>();
    zeros.tick(*z, 0.0f);
    EXPECT_NE(z->status & _vkmParticleBillboard::kWIND_FINISHED, 0u);
    EXPECT_FALSE(z->IsFailed());
}

TEST(ParticleBillboardModule, AccelerationKeysAndSourceThreeRedraws) {
    _vkmParticleBillboardParam p = billboardParam();
    p.windMode = 1;
    // An acceleration key with no curve: W grows by the target every tick.
    Rig accel(billboardBlock(p, {windKey(2, 1, 2, 2, 100, 9)}));
    auto a = accel.make<_vkmParticleBillboard>();
    accel.run(*a, 0, 2);
    // Three additions of the target 2. The key's duration of 100 keeps it from ending within the
    // run.
    EXPECT_FLOAT_EQ(a->windVelocity.x, 6.0f);

    SeedRestore restore;
    _sRandom::initRandMT(3);
    // The key lasts 5 frames and the loop runs 4, so a changed target comes from a redraw inside
    // the key and not from a move to another one.
    Rig three(billboardBlock(p, {windKey(3, 0, 0, 10, 5)}));
    auto s = three.make<_vkmParticleBillboard>();
    std::vector<float> targets;
    for (int t = 0; t < 4; ++t) {
        three.tick(*s, static_cast<float>(t));
        targets.push_back(s->windTarget.x);
        EXPECT_EQ(s->keyDuration, 5.0f);
    }
    EXPECT_NE(targets[1], targets[2]);
    EXPECT_NE(targets[2], targets[3]);
}

// Starting again must leave a fresh block and must not mark the module as ending. Running on past
// frame 3 then brings the after call, which drops the block and sets the ending flag.
TEST(ParticleBillboardModule, ASecondStartReleasesTheFirstAndTheAfterCallReleases) {
    Rig rig(billboardBlock(billboardParam(), {}), 0.0f, 3.0f, _vkkMomBase::kMOM_KEEP_CALLING);
    auto m = rig.make<_vkmParticleBillboard>();
    rig.tick(*m, 0.0f);
    ASSERT_NE(m->Block(), nullptr);
    m->initializeState(0.0f);
    rig.tick(*m, 0.0f);
    ASSERT_NE(m->Block(), nullptr);
    EXPECT_EQ(m->status & _vkkBase::kSTATUS_ENDING, 0u);
    rig.run(*m, 1, 6);
    EXPECT_EQ(m->Block(), nullptr);
    EXPECT_NE(m->status & _vkkBase::kSTATUS_ENDING, 0u);
}

// ---- the pooled systems (101, 103) --------------------------------------------------------------------

TEST(ParticlePoolModules, BurstsAgainstACountLimit) {
    // Bursts of 3 against a limit of 7: at frame 20 both systems have emitted 6. Ex stops inside
    // the burst after one more, at 7, while PV sees 6 below 7 and lets the whole burst through,
    // reaching 9. Neither emits again.
    _vkmParticlePoolParam q = poolParam();
    q.limit = 1;
    q.limitValue = 7.0f;
    const std::vector<Param> white = {colorKey(0, 1, 1, 1)};
    // Ex tests the limit before each particle, PV once before each burst.
    QuadRig ex(exBlock(q, white));
    QuadRig pv(poolBlock(q, white));
    auto e = ex.make<_vkmParticleBillboardEx>();
    auto v = pv.make<_vkmParticleBillboardPV>();
    const struct {
        int t;
        int ex, pv;
    } counts[] = {{0, 3, 3}, {9, 3, 3}, {10, 6, 6}, {20, 7, 9}, {30, 7, 9}, {60, 7, 9}};
    // `t` lives outside the loop over the checkpoints, so each frame from 0 to 60 is run exactly
    // once and the emission clocks see no gaps or repeats.
    int t = 0;
    for (const auto& c : counts) {
        for (; t <= c.t; ++t) {
            ex.frame(*e, static_cast<float>(t));
            pv.frame(*v, static_cast<float>(t));
        }
        EXPECT_EQ(e->system->emitted, c.ex) << c.t;
        // Nothing dies within these frames, so the active list must hold as many particles as were
        // emitted.
        EXPECT_EQ(activeCount(e->pool.active), c.ex) << c.t;
        EXPECT_EQ(v->system->emitted, c.pv) << c.t;
        EXPECT_EQ(activeCount(v->pool.active), c.pv) << c.t;
    }
}

// With an interval of 10 the clock reads 0 at frames 0, 10 and 20 and counts up between them, even
// though no particle is made.
TEST(ParticlePoolModules, ABurstOfNoneStillResetsTheClockAndAFullPoolEmitsNothing) {
    _vkmParticlePoolParam q = poolParam();
    q.perEmission = 0;
    QuadRig rig(poolBlock(q, {colorKey(0, 1, 1, 1)}));
    auto m = rig.make<_vkmParticleBillboardPV>();
    for (int t = 0; t < 25; ++t) {
        rig.frame(*m, static_cast<float>(t));
        EXPECT_EQ(m->system->clock, static_cast<float>(t % 10 == 0 ? 0 : t % 10)) << t;
    }
    EXPECT_EQ(m->pool.active, nullptr);

    q = poolParam();
    q.poolSize = 4;
    // Far more than the pool of 4 can supply; the burst must end when the free particles run out,
    // and later bursts must add none.
    q.perEmission = 1000000;
    QuadRig full(exBlock(q, {colorKey(0, 1, 1, 1)}));
    auto f = full.make<_vkmParticleBillboardEx>();
    for (int t = 0; t < 30; ++t) full.frame(*f, static_cast<float>(t));
    EXPECT_EQ(activeCount(f->pool.active), 4);
}

TEST(ParticlePoolModules, PreRollEmitsAndAdvancesBeforeTheFirstTick) {
    _vkmParticlePoolParam q = poolParam();
    q.preRoll = 25.0f;
    // Both ends of the x velocity are 1, so x measures how long a particle has been moving.
    q.velocity[0] = q.velocity[1] = 1.0f;
    QuadRig rig(poolBlock(q, {colorKey(0, 1, 1, 1)}));
    auto m = rig.make<_vkmParticleBillboardPV>();
    rig.frame(*m, 0.0f);
    // Passes at 0, 10 and 20, then the first tick's own burst.
    EXPECT_EQ(activeCount(m->pool.active), 12);
    float furthest = 0.0f;
    for (VkmParticle* p = m->pool.active; p != nullptr; p = p->next) furthest = std::max(furthest, p->position.x);
    EXPECT_FLOAT_EQ(furthest, 31.0f);  // three pre-roll steps of 10 and the first draw's 1
}

// Each row spoils one setting and must fail both modules. With 2 divisions the grid has patterns 0
// to 3, so a last pattern of 4 is just outside; resource index 4 is just past the rig's four
// resources.
TEST(ParticlePoolModules, BadSettingsFailTheModule) {
    const std::vector<Param> white = {colorKey(0, 1, 1, 1)};
    const struct {
        const char* what;
        void (*edit)(_vkmParticlePoolParam&);
        std::vector<Param> colors;
    } cases[] = {
        {"negative pool", [](_vkmParticlePoolParam& q) { q.poolSize = -1; }, white},
        {"pool over the cap", [](_vkmParticlePoolParam& q) { q.poolSize = 65536; }, white},
        {"no colour keys", [](_vkmParticlePoolParam&) {}, {}},
        {"negative colour duration", [](_vkmParticlePoolParam&) {}, {colorKey(0, 1, 1, 1), colorKey(-1, 1, 1, 1)}},
        {"divisions of 0", [](_vkmParticlePoolParam& q) { q.patternOn = 1, q.divisions = 0; }, white},
        {"last past the grid", [](_vkmParticlePoolParam& q) { q.patternOn = 1, q.divisions = 2, q.lastPattern = 4; }, white},
        {"one scale key", [](_vkmParticlePoolParam& q) { q.scaleOn = 1; }, white},
        {"resource index at the count",
         [](_vkmParticlePoolParam& q) { q.patternOn = 1, q.divisions = 2, q.lastPattern = 3, q.resourceIndex = 4; },
         white},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _vkmParticlePoolParam q = poolParam();
        c.edit(q);
        // A single scale key goes to PV, while the Ex block carries none; scaling needs two, as
        // the passing case below supplies.
        std::vector<Param> scales = {Param().f32(1).f32(1).f32(1).f32(0).f32(0).f32(0).f32(0).f32(0)};
        QuadRig ex(exBlock(q, c.colors));
        QuadRig pv(poolBlock(q, c.colors, scales));
        auto e = ex.make<_vkmParticleBillboardEx>();
        auto v = pv.make<_vkmParticleBillboardPV>();
        ex.frame(*e, 0.0f);
        pv.frame(*v, 0.0f);
        EXPECT_TRUE(e->IsFailed());
        EXPECT_TRUE(v->IsFailed());
    }
    // The same settings within their bounds start.
    _vkmParticlePoolParam q = poolParam();
    q.patternOn = 1, q.divisions = 2, q.lastPattern = 3, q.resourceIndex = 3, q.scaleOn = 1;
    std::vector<Param> scales(2, Param().f32(1).f32(1).f32(1).f32(0).f32(0).f32(0).f32(0).f32(0));
    QuadRig good(poolBlock(q, white, scales));
    auto g = good.make<_vkmParticleBillboardPV>();
    good.frame(*g, 0.0f);
    EXPECT_FALSE(g->IsFailed());
    // Without a texture neither starts.
    QuadRig bare(poolBlock(poolParam(), white));
    // Cleared after construction, because a null constructor argument would select the rig's own
    // texture.
    bare.leaf.texture = nullptr;
    auto b = bare.make<_vkmParticleBillboardPV>();
    bare.frame(*b, 0.0f);
    EXPECT_TRUE(b->IsFailed());
}

// Drawn into a pass: the particles' colours as the packets carry them.
class ParticlePoolDraw : public drawtest::Pass {
protected:
    // The colour of every particle quad queued this frame, newest first.
    std::vector<uint32_t> colours() {
        // A quad takes six vertices here, so stepping by 6 reads one vertex per particle. Its
        // colour is packed as alpha, red, green, blue from the top byte down, the form of the
        // expected constants.
        std::vector<uint32_t> out;
        for (const auto& p : drawtest::primitivesOf(&pass))
            for (size_t i = 0; i < p.vertices.size(); i += 6) {
                const auto& v = p.vertices[i];
                out.push_back(uint32_t{v.a} << 24 | uint32_t{v.r} << 16 | uint32_t{v.g} << 8 | v.b);
            }
        return out;
    }
    void clear() {
        // What is queued gets drawn before the primitive store is reset and the packet list
        // rewound. Without the rewind, `colours()` would also return quads of earlier frames.
        HyEnv::DrawAllPrimitive(env);
        _sPrimitive::reset();
        pass.ulPacketNumber = 0;
        scenePacket::pPacketData = scenePacket::packet_list;
    }
};

TEST_F(ParticlePoolDraw, ColourKeysAcrossTheLifeOfOneParticle) {
    _vkmParticlePoolParam q = poolParam();
    q.perEmission = 1;
    q.limit = 1;
    q.limitValue = 1.0f;
    // One key: that colour all life long.
    QuadRig one(poolBlock(q, {colorKey(5, 0, 0.5f, 1)}));
    // Frames 0, 13, 26 and 39 go well past the key's own duration of 5. A component of 0.5 becomes
    // 127.5 and is cut to 0x7F.
    auto m = one.make<_vkmParticleBillboardPV>();
    for (int t = 0; t < 40; t += 13) {
        one.frame(*m, static_cast<float>(t));
        EXPECT_EQ(colours(), std::vector<uint32_t>{0xFF007FFFu}) << t;
        clear();
    }
    // Keys of 0, 10, 20 frames without loop: red to green over the first 10
    // frames, green to blue over the next 20, blue after.
    QuadRig three(poolBlock(q, {colorKey(0, 1, 0, 0), colorKey(10, 0, 1, 0), colorKey(20, 0, 0, 1)}));
    auto k = three.make<_vkmParticleBillboardPV>();
    // Frame 5 is halfway through the 10-frame key, so red and green are both 0x7F. Frame 20 is 10
    // frames into the 20-frame key, halfway from green to blue. Frame 40 lies beyond the total of
    // 30 and keeps the last key.
    const std::map<int, uint32_t> want = {{5, 0xFF7F7F00u}, {20, 0xFF007F7Fu}, {40, 0xFF0000FFu}};
    // A particle has already aged one frame when first drawn, so starting at 1 makes the frame
    // number equal its age.
    for (int t = 1; t <= 40; ++t) {
        three.frame(*k, static_cast<float>(t));
        if (auto w = want.find(t); w != want.end()) {
            EXPECT_EQ(colours(), std::vector<uint32_t>{w->second}) << t;
        }
        // Needed on unchecked frames too, or their quads would pile up in the next checked one.
        clear();
    }
}

// The draws at frames 0, 1 and 2 bring the age to 1, 2 and 3. The third reaches the death value,
// so that quad goes out with all four components at 0. The next frame returns the particle to the
// pool, leaving the active list empty and nothing queued.
TEST_F(ParticlePoolDraw, ADeadParticleIsDrawnOnceInColourZeroThenIdles) {
    _vkmParticlePoolParam q = poolParam();
    q.perEmission = 1;
    q.limit = 1;
    q.limitValue = 1.0f;
    q.deathValue = 3.0f;
    QuadRig rig(poolBlock(q, {colorKey(0, 1, 1, 1)}));
    auto m = rig.make<_vkmParticleBillboardPV>();
    const std::vector<uint32_t> white = {0xFFFFFFFFu}, dead = {0u};
    for (int t = 0; t < 3; ++t) {
        rig.frame(*m, static_cast<float>(t));
        EXPECT_EQ(colours(), t < 2 ? white : dead) << t;
        clear();
    }
    rig.frame(*m, 3.0f);
    EXPECT_EQ(m->pool.active, nullptr);
    EXPECT_TRUE(colours().empty());
}

TEST_F(ParticlePoolDraw, ExDrawsFourCornersPerParticleWithTheKeysColour) {
    _vkmParticlePoolParam q = poolParam();
    q.limit = 1;
    q.limitValue = 2.0f;
    q.perEmission = 2;
    QuadRig rig(exBlock(q, {colorKey(0, 1, 0, 0)}));
    auto m = rig.make<_vkmParticleBillboardEx>();
    rig.frame(*m, 0.0f);
    const auto packets = drawtest::primitivesOf(&pass);
    size_t vertices = 0;
    for (const auto& p : packets) {
        vertices += p.vertices.size();
        for (const auto& v : p.vertices) EXPECT_EQ(v.r, 0xFF);
    }
    // Two particles of four corners. PV's quads, by contrast, are counted in sixes by `colours()`.
    EXPECT_EQ(vertices, 8u);
}

// Facing 2: each particle's own orientation turns its quad's normal (z)
// to the drawn direction.
TEST(ParticlePoolModules, OwnDirectionFacingTurnsZToTheDrawnDirection) {
    _vkmParticlePoolParam q = poolParam();
    q.perEmission = 2;
    // The six floats are the lower and upper ends of x, y and z. They pin the direction to (0, 3,
    // 0), whose length of 3 must not scale the turned normal: the expected result is the unit
    // vector (0, 1, 0).
    QuadRig rig(exBlock(q, {colorKey(0, 1, 1, 1)}, 2, {0, 0, 3, 3, 0, 0}));
    auto m = rig.make<_vkmParticleBillboardEx>();
    rig.frame(*m, 0.0f);
    ASSERT_FALSE(m->IsFailed());
    ASSERT_NE(m->orientations, nullptr);
    for (_vkmParticleBillboardEx::_stParticle* p = m->pool.active; p != nullptr;
         p = static_cast<_vkmParticleBillboardEx::_stParticle*>(p->next)) {
        const KfVector z = {0, 0, 1, 0};
        KfVector out;
        // Orientations are stored by pool slot, not by position in the active list, so the lookup
        // goes through `poolIndex`.
        IzMatrixCalcVector(&out, &m->orientations[p->poolIndex], &z);
        EXPECT_NEAR(out.x, 0.0f, 1e-3f);
        EXPECT_NEAR(out.y, 1.0f, 1e-3f);
        EXPECT_NEAR(out.z, 0.0f, 1e-3f);
    }
}

// With the camera flag the origin sits relative to the camera: right by x,
// up by y, towards the camera by z.
TEST_F(ParticlePoolDraw, TheOriginFollowsTheCamera) {
    // The eye at z = 10 looks down the negative z axis, so right is +x and up is +y. The offset is
    // taken from the eye, and its 4 points away from the target: 10 + 4 = 14.
    engineCamera.vEye = {0.0f, 0.0f, 10.0f};
    engineCamera.vTarget = {0.0f, 0.0f, 0.0f};
    _vkmParticlePoolParam q = poolParam();
    q.cameraOrigin = 1;
    q.origin[0] = 2.0f;
    q.origin[1] = 3.0f;
    q.origin[2] = 4.0f;
    q.perEmission = 1;
    QuadRig rig(poolBlock(q, {colorKey(0, 1, 1, 1)}));
    auto m = rig.make<_vkmParticleBillboardPV>();
    IzMatrix matrix = rig.base;
    // Exec alone emits the particle, so the position is read before a draw can advance it.
    m->_serverExec(&matrix, 1.0f);
    ASSERT_NE(m->pool.active, nullptr);
    EXPECT_FLOAT_EQ(m->pool.active->position.x, 2.0f);
    EXPECT_FLOAT_EQ(m->pool.active->position.y, 3.0f);
    EXPECT_FLOAT_EQ(m->pool.active->position.z, 14.0f);
}

// ---- shared rules -------------------------------------------------------------------------------------

TEST(ParticleRules, PatternStepsByModeAndTheirRandomStarts) {
    VkmPattern p;
    // The arguments are divisions, first, last, direction and repeat. In a grid of 16, running
    // forward from 14 to 2 has to wrap from 15 to 0, which selects mode 1. Without repeat the
    // sequence stays on the last pattern.
    ASSERT_TRUE(p.Set(4, 14, 2, 0, false));
    EXPECT_EQ(p.mode, 1);
    std::vector<int32_t> seen = {14};
    for (int i = 0; i < 6; ++i) seen.push_back(p.Next(seen.back()));
    EXPECT_EQ(seen, (std::vector<int32_t>{14, 15, 0, 1, 2, 2, 2}));
    const struct {
        int32_t first, last, direction;
        bool repeat;
        int32_t mode;
        std::vector<int32_t> steps;
    } cases[] = {
        {2, 5, 0, false, 0, {2, 3, 4, 5, 5}},
        {2, 5, 0, true, 0, {2, 3, 4, 5, 2}},
        {14, 2, 0, true, 1, {14, 15, 0, 1, 2, 14}},
        {2, 14, 1, false, 2, {2, 1, 0, 15, 14, 14}},
        {9, 6, 1, false, 3, {9, 8, 7, 6, 6}},
        {9, 6, 1, true, 3, {9, 8, 7, 6, 9}},
    };
    // Direction 0 steps up and 1 steps down; whether the run must wrap round the grid's end
    // decides between modes 0 and 1, and between 3 and 2. With repeat the step after the last
    // pattern returns to the first.
    for (const auto& c : cases) {
        ASSERT_TRUE(p.Set(4, c.first, c.last, c.direction, c.repeat));
        EXPECT_EQ(p.mode, c.mode);
        std::vector<int32_t> s = {c.first};
        while (s.size() < c.steps.size()) s.push_back(p.Next(s.back()));
        EXPECT_EQ(s, c.steps) << c.mode;
        // Every random start lies in the pattern's run.
        for (uint32_t u : {0u, 1u, 7u, 0xFFFFFFFFu}) {
            const int32_t k = p.Random(u);
            EXPECT_GE(k, 0);
            EXPECT_LT(k, 16);
        }
    }
    // A direction other than forward or backward: no mode, no step, start 0.
    ASSERT_TRUE(p.Set(4, 3, 9, 7, false));
    EXPECT_EQ(p.Next(5), 5);
    EXPECT_EQ(p.Random(99), 0);
    // Grids that cannot be.
    for (int32_t d : {0, -3, 46341}) EXPECT_FALSE(p.Set(d, 0, 0, 0, false)) << d;
    // Patterns of a 2 x 2 grid run from 0 to 3, so a last of 4 and a first of -1 are both refused.
    // The 46341 above is the smallest side whose square, 2147488281, no longer fits a signed
    // 32-bit integer.
    EXPECT_FALSE(p.Set(2, 0, 4, 0, false));
    EXPECT_FALSE(p.Set(2, -1, 3, 0, false));
    // The cell of pattern 6 of a 4 x 4 grid.
    ASSERT_TRUE(p.Set(4, 0, 15, 0, false));
    float uv[4];
    // Pattern 6 sits in column 6 % 4 = 2 and row 6 / 4 = 1. Cells are 0.25 wide, so it spans 0.5
    // to 0.75 across and 0.25 to 0.5 down, written as left, top, right, bottom.
    p.Rect(6, uv);
    EXPECT_EQ(uv[0], 0.5f);
    EXPECT_EQ(uv[1], 0.25f);
    EXPECT_EQ(uv[2], 0.75f);
    EXPECT_EQ(uv[3], 0.5f);
}

// Angles are in units of 65536 to a full turn, measured from screen up: straight down is 32768 and
// left is 16384. The arccosine form may be off by one unit, while the banded form must hit these
// values exactly.
TEST(ParticleRules, AnglesAlongTheMotionAndTheTurnFromOneDirectionToAnother) {
    const KfVector right = {1, 0, 0, 0}, up = {0, 1, 0, 0};
    const struct {
        KfVector v;
        int32_t acos, banded;
    } cases[] = {
        {{0, 1, 0, 0}, 0, 0},
        {{0, -1, 0, 0}, 32768, 32768},
        {{-1, 0, 0, 0}, 16384, 16384},
        {{0, 0, 0, 0}, 0, 0},  // no motion reads as screen up
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(VkmVector2Angle(c.v, right, up, false), c.acos, 1) << c.v.x << "," << c.v.y;
        EXPECT_EQ(VkmVector2Angle(c.v, right, up, true), c.banded) << c.v.x << "," << c.v.y;
    }
    // Between the bands the table's slopes apply: c = 0.85, p q > 0 and <= 0.
    const float s = std::sqrt(1.0f - 0.85f * 0.85f);
    EXPECT_EQ(VkmVector2Angle({-s, 0.85f, 0, 0}, right, up, true), static_cast<int32_t>((0.85f - 1.0f) * -21500.0f));
    EXPECT_EQ(VkmVector2Angle({-s, -0.85f, 0, 0}, right, up, true), static_cast<int32_t>((-0.85f - 1.0f) * -15000.0f));

    const KfVector z = {0, 0, 1, 0};
    const KfVector targets[] = {{1, 0, 0, 0}, {0, 0.6f, 0.8f, 0}, {0, -1, 0, 0}};
    for (const KfVector& d : targets) {
        IzMatrix m;
        VkmQuaternionMatrix(&m, VkmCreateQuaternion(z, d));
        KfVector out;
        IzMatrixCalcVector(&out, &m, &z);
        EXPECT_NEAR(out.x, d.x, 2e-3f);
        EXPECT_NEAR(out.y, d.y, 2e-3f);
        EXPECT_NEAR(out.z, d.z, 2e-3f);
    }
    // Equal directions leave no axis to turn about, since their cross product is zero; the result
    // must be the exact identity.
    const KfVector q = VkmCreateQuaternion(z, z);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
}

// ---- the table ---------------------------------------------------------------------------------------

TEST(ParticleTable, ThreeRowsEachMakingItsModule) {
    size_t count = 0;
    const VkmMomentumRow* rows = VkmParticleMomentums(&count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(rows[0].getId(), 100u);
    EXPECT_EQ(rows[1].getId(), 101u);
    EXPECT_EQ(rows[2].getId(), 103u);
    VkkMomServer server;
    // A null server attaches nothing and reports 0 instead of the row count.
    EXPECT_EQ(VkmAttachParticleMomentums(nullptr), 0);
    EXPECT_EQ(VkmAttachParticleMomentums(&server), 3);
    // A parameter block at the data's last word: refused cleanly.
    Rig rig(Param().u32(0));
    const uint32_t& momAt = rig.d.trunks[0]->branches[0].leaves[0].lists[0].moms[0].at;
    // Points the module's parameters at the final four bytes of the block, so a full record cannot
    // fit there.
    rig.block.put32(momAt + offsetof(_vkdMomParam, param), rig.block.size() - 4);
    for (unsigned long id : {100ul, 101ul, 103ul}) {
        SCOPED_TRACE(id);
        rig.point();
        std::unique_ptr<_vkkMomBase> m(server._GetMomentumSetup(id)(&rig.trunk, &rig.branch, &rig.leaf));
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->IsFailed());
        rig.tick(*m, 0.0f);
        // Neither a tick nor a restart may clear the failure.
        m->initializeState(0.0f);
        EXPECT_TRUE(m->IsFailed());
    }
}
