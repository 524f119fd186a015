// The sparkling tail, line and thunder modules over parameter blocks built
// with the effect builder: emission counts and paths, pauses, colour keys,
// patterns and screen angles of the tail; the line room, launches, steps
// and colours; the thunder's sections, ramps, side vectors and refusals;
// and the module table's rows for them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "effect/module/vkm_line.h"
#include "effect/module/vkm_particle_rules.h"
#include "effect/module/vkm_sparkling_tail.h"
#include "effect/module/vkm_streak_table.h"
#include "effect/module/vkm_thunder.h"
#include "effect/runtime/vkk_mom_server.h"
#include "src/scene/Random.h"
#include "tests/effect/draw/DrawFixture.h"
#include "tests/effect/module/ParticleBlocks.h"
#include "tests/effect/module/StreakBlocks.h"

using effectbuilder::Param;
using namespace particleblocks;
using namespace streakblocks;

namespace {

// Destroying this reseeds the shared generator with 5489, whichever way the test leaves, an
// ASSERT's early return included. It does not bring back the state found on entry. Declare it
// before the first initRandMT call of a test that picks its own seeds, so that later tests do not
// run on those.
struct SeedRestore {
    ~SeedRestore() { _sRandom::initRandMT(5489); }
};

// Walks the next links up to the null that ends the list, so an empty list counts 0.
int countOf(const VkmParticle* p) {
    int n = 0;
    for (; p != nullptr; p = p->next) ++n;
    return n;
}

// A pass whose camera looks down -z from (0, 0, 10).
class StreakDraw : public drawtest::Pass {
protected:
    // The base set-up runs first, so the camera values written here are the ones the tests draw
    // with.
    void SetUp() override {
        drawtest::Pass::SetUp();
        engineCamera.vEye = {0.0f, 0.0f, 10.0f};
        engineCamera.vTarget = {0.0f, 0.0f, 0.0f};
    }
    std::vector<drawtest::Packet> primitives() { return drawtest::primitivesOf(&pass); }
    // Called between frames so that primitives() shows just what was queued since. The packet
    // count and the write pointer go back together: rewinding one alone would leave the count and
    // the packet list in disagreement.
    void clear() {
        HyEnv::DrawAllPrimitive(env);
        _sPrimitive::reset();
        pass.ulPacketNumber = 0;
        scenePacket::pPacketData = scenePacket::packet_list;
    }
    // Colours of the particle quads queued, one per particle.
    std::vector<uint32_t> colours() {
        // A particle quad is taken as six vertices, two triangles, and is read by its first vertex
        // alone; a colour that differed between corners would go unseen. The bytes are packed as
        // 0xAARRGGBB, so opaque red reads 0xFFFF0000.
        std::vector<uint32_t> out;
        for (const auto& p : primitives())
            for (size_t i = 0; i < p.vertices.size(); i += 6) {
                const auto& v = p.vertices[i];
                out.push_back(uint32_t{v.a} << 24 | uint32_t{v.r} << 16 | uint32_t{v.g} << 8 | v.b);
            }
        return out;
    }
};

}  // namespace

// ---- sparkling tail (105) -----------------------------------------------------------------------------

TEST(SparklingTail, CountsPerTickComeFromTheRangeAndTheFirstTickMakesOne) {
    SeedRestore restore;
    _vkmSparklingTailParam q = tailParam();
    q.countMin = 2;
    q.countMax = 4;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        // Works out the random number the second tick will use. Each tick is expected to take one
        // number for its count, the first tick too although it makes one particle regardless, so
        // the second number drawn from the seed decides the second count.
        _sRandom::initRandMT(seed);
        _sRandom::getRandMT_U32();
        const uint32_t second = _sRandom::getRandMT_U32();
        QuadRig rig(tailBlock(q));
        auto m = rig.make<_vkmSparklingTail>();
        // Seeded again after the module is made, so that numbers drawn here or during construction
        // do not shift the sequence the ticks see.
        _sRandom::initRandMT(seed);
        rig.tick(*m, 0.0f);
        EXPECT_EQ(m->made, 1) << seed;
        rig.tick(*m, 1.0f);
        // The modulus is 4 - 2 + 1 = 3. A second number that leaves remainder 2 gives 2 + 2 = 4
        // new particles, 5 in all.
        EXPECT_EQ(m->made, 1 + 2 + static_cast<int32_t>(second % 3)) << seed;
    }
}

TEST(SparklingTail, AFullPoolDropsWhatDoesNotFit) {
    _vkmSparklingTailParam q = tailParam();
    q.poolSize = 8;
    q.countMin = q.countMax = 5;
    QuadRig rig(tailBlock(q));
    auto m = rig.make<_vkmSparklingTail>();
    // One on the first tick, then 1 + 5 = 6, then 6 + 5 = 11 held to the 8 the pool has. The
    // fourth tick finds no free particle, and made counts only those that were really placed.
    const int want[] = {1, 6, 8, 8};
    for (int t = 0; t < 4; ++t) {
        rig.tick(*m, static_cast<float>(t));
        EXPECT_EQ(m->made, want[t]) << t;
        EXPECT_EQ(countOf(m->pool.active), want[t]) << t;
    }
}

TEST(SparklingTail, PausedTicksMakeOneParticleOnTheFirstOnly) {
    _vkmSparklingTailParam q = tailParam();
    q.countMin = q.countMax = 3;
    QuadRig rig(tailBlock(q));
    auto m = rig.make<_vkmSparklingTail>();
    // The last argument is the tick's step. Two running ticks make 1 + 3 = 4.
    rig.tick(*m, 0.0f, 1.0f);
    rig.tick(*m, 1.0f, 1.0f);
    EXPECT_EQ(m->made, 4);
    // A step of 0.00005 must count as a pause just like 0. Of the three paused ticks only the
    // first adds a particle, which gives 5; the next running tick clears the flag and adds its
    // usual 3.
    const float steps[] = {0.0f, 0.0f, 0.00005f};
    for (float r : steps) rig.tick(*m, 2.0f, r);
    EXPECT_EQ(m->made, 5);
    EXPECT_EQ(m->paused, 1);
    rig.tick(*m, 2.0f, 1.0f);
    EXPECT_EQ(m->made, 8);
    EXPECT_EQ(m->paused, 0);
}

TEST(SparklingTail, ParticlesSpreadAlongTheSegmentAndTheBezierCurve) {
    _vkmSparklingTailParam q = tailParam();
    q.countMin = q.countMax = 2;
    // The emitter's place at ticks 0, 1 and 2. Three heads are needed because the curve is shaped
    // by the newest three, while the segment uses only the newest two.
    const KfVector heads[] = {{0, 0, 0, 0}, {4, 0, 0, 0}, {4, 4, 0, 0}};
    for (int32_t path : {0, 1}) {
        SCOPED_TRACE(path);
        q.path = path;
        QuadRig rig(tailBlock(q));
        auto m = rig.make<_vkmSparklingTail>();
        for (int t = 0; t < 3; ++t) {
            // The matrix starts from unit every tick, so heads[t] is the absolute place and not an
            // offset added to the last one.
            IzMatrixUnit(&rig.base);
            IzMatrixTranslate(&rig.base, &heads[t]);
            rig.tick(*m, static_cast<float>(t));
        }
        // The newest two particles, newest first: k = 1, then k = 0.
        const VkmParticle* p = m->pool.active;
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->next, nullptr);
        // Head 0 is the newest point (4, 4), head 1 (4, 0), head 2 (0, 0).
        KfVector want = {4.0f, 2.0f, 0.0f, 0.0f};  // halfway along the segment
        // Particle k = 1 of 2 lies at 0.5 on the segment but at 0.25 on the curve. With t = 0.25
        // the weights are (1 - t)^2, 2t(1 - t) and t^2; h2 is the origin and adds nothing, so the
        // point is (3.75, 2.25).
        if (path == 1) {
            // The curve at 0.25: 0.5625 h0 + 0.375 h1 + 0.0625 h2.
            want = {0.5625f * 4 + 0.375f * 4, 0.5625f * 4, 0.0f, 0.0f};
        }
        EXPECT_NEAR(p->position.x, want.x, 1e-5f);
        EXPECT_NEAR(p->position.y, want.y, 1e-5f);
        EXPECT_FLOAT_EQ(p->next->position.x, 4.0f);
        EXPECT_FLOAT_EQ(p->next->position.y, 4.0f);
    }
}

TEST(SparklingTail, TheSplinePathRunsThroughTheFiveNewestHeads) {
    _vkmSparklingTailParam q = tailParam();
    q.path = 2;
    q.countMin = q.countMax = 4;
    QuadRig rig(tailBlock(q));
    auto m = rig.make<_vkmSparklingTail>();
    // One head is recorded per tick, so five ticks are needed before the spline has all its
    // points; the check on headsFilled below guards the positions that follow.
    for (int t = 0; t < 5; ++t) {
        const KfVector at = {static_cast<float>(t), 0.0f, 0.0f, 0.0f};
        IzMatrixUnit(&rig.base);
        IzMatrixTranslate(&rig.base, &at);
        rig.tick(*m, static_cast<float>(t));
    }
    ASSERT_EQ(m->headsFilled, 5);
    // Four particles at spline times 0, 0.05, 0.1, 0.15 between the newest
    // head (4) and the next (3); the newest particle, made last, lies
    // furthest back.
    const VkmParticle* p = m->pool.active;
    // Neighbouring heads are 1 apart in x and 0.2 apart in spline time, so x = 4 - 5 * time: time
    // 0.15 gives 3.25 and time 0 gives the head itself at 4.
    for (float want : {3.25f, 3.5f, 3.75f, 4.0f}) {
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->position.x, want, 1e-4f);
        p = p->next;
    }
}

TEST(SparklingTail, BadSettingsFailTheModule) {
    // Each row spoils one setting. atConstruction tells whether the failure must already show
    // after make or only once the module has ticked. For the count range the modulus is max - min
    // + 1: 4 - 5 + 1 = 0, while the INT32 extremes give a value far below 0 that would wrap to 2
    // in 32 bits. With divisions 2 the patterns are numbered 0 to 3, so 4 is the first one
    // outside.
    const struct {
        const char* what;
        void (*edit)(_vkmSparklingTailParam&);
        std::vector<Param> colors;
        bool atConstruction;
    } cases[] = {
        {"path 3", [](_vkmSparklingTailParam& q) { q.path = 3; }, {colorKey(0, 1, 1, 1)}, false},
        {"count range of modulus 0", [](_vkmSparklingTailParam& q) { q.countMin = 5, q.countMax = 4; },
         {colorKey(0, 1, 1, 1)}, false},
        {"count range of modulus below 0",
         [](_vkmSparklingTailParam& q) { q.countMin = INT32_MAX, q.countMax = INT32_MIN; }, {colorKey(0, 1, 1, 1)},
         false},
        {"no colour keys", [](_vkmSparklingTailParam&) {}, {}, false},
        {"negative colour duration", [](_vkmSparklingTailParam&) {}, {colorKey(-1, 1, 1, 1)}, false},
        {"pool over the cap", [](_vkmSparklingTailParam& q) { q.poolSize = 65536; }, {colorKey(0, 1, 1, 1)}, false},
        {"pattern past the grid",
         [](_vkmSparklingTailParam& q) { q.patternOn = 1, q.divisions = 2, q.lastPattern = 4; },
         {colorKey(0, 1, 1, 1)}, false},
        {"texture number at the resource count",
         [](_vkmSparklingTailParam& q) { q.patternOn = 1, q.divisions = 2, q.textureNumber = 4; },
         {colorKey(0, 1, 1, 1)}, false},
        {"one scale key", [](_vkmSparklingTailParam& q) { q.scaleOn = 1; }, {colorKey(0, 1, 1, 1)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _vkmSparklingTailParam q = tailParam();
        c.edit(q);
        // The single scale key is in the block for each row, but it matters only where scaleOn is
        // set; there one key is too few.
        QuadRig rig(tailBlock(q, c.colors, {Param().f32(1).f32(1).f32(1).f32(0).f32(0).f32(0).f32(0).f32(0)}));
        auto m = rig.make<_vkmSparklingTail>();
        EXPECT_EQ(m->IsFailed(), c.atConstruction);
        // Two ticks, because the first makes its one particle whatever the range says, and only
        // the second is an ordinary emission.
        rig.tick(*m, 0.0f);
        rig.tick(*m, 1.0f);
        EXPECT_TRUE(m->IsFailed());
    }
    // A huge range within its modulus only fills the pool.
    _vkmSparklingTailParam q = tailParam();
    // The modulus is INT32_MAX - 1 - 0 + 1 = INT32_MAX, the largest a signed 32-bit value holds. A
    // tick may then ask for about two thousand million particles, and the 16 of the pool must
    // bound the work.
    q.countMin = 0;
    q.countMax = INT32_MAX - 1;
    q.poolSize = 16;
    QuadRig rig(tailBlock(q));
    auto m = rig.make<_vkmSparklingTail>();
    for (int t = 0; t < 4; ++t) rig.tick(*m, static_cast<float>(t));
    EXPECT_FALSE(m->IsFailed());
    EXPECT_LE(countOf(m->pool.active), 16);
}

TEST(SparklingTail, ASecondSetUpStartsItsTotalsFromZero) {
    _vkmSparklingTailParam q = tailParam();
    q.scaleOn = 1;
    const Param scaleKey = Param().f32(4).f32(1).f32(1).f32(0).f32(0).f32(0).f32(0).f32(0);
    QuadRig rig(tailBlock(q, {colorKey(3, 1, 1, 1), colorKey(7, 1, 1, 1)}, {scaleKey, scaleKey}));
    auto m = rig.make<_vkmSparklingTail>();
    rig.tick(*m, 0.0f);
    rig.tick(*m, 1.0f);
    // Sets the used module up again. If the totals were not cleared, the durations would be added
    // a second time and read 20 and 16 in place of 3 + 7 = 10 and 4 + 4 = 8.
    m->initializeState(0.0f);
    rig.tick(*m, 0.0f);
    EXPECT_FALSE(m->IsFailed());
    EXPECT_EQ(m->colors.Cycle(), 10.0f);
    EXPECT_EQ(m->scale.Cycle(), 8.0f);
    EXPECT_EQ(countOf(m->pool.active), 1);  // a fresh pool; the count made runs on
    EXPECT_EQ(m->made, 3);
}

TEST_F(StreakDraw, TailColourKeysAreClampedAndDeadParticlesDrawnOnceInZero) {
    // The limit of 1 keeps a single particle for the whole run, so colours() returns exactly one
    // entry to compare.
    _vkmSparklingTailParam q = tailParam();
    q.limit = 1;
    q.limitValue = 1.0f;
    // 0, 10, 10: at 15 halfway from green to blue; red 2 is held at 255.
    QuadRig rig(tailBlock(q, {colorKey(0, 2, 0, 0), colorKey(10, 0, 1, 0), colorKey(10, 0, 0, 1)}));
    auto m = rig.make<_vkmSparklingTail>();
    rig.frame(*m, 0.0f, 0.0f);  // a paused first tick: one particle, no step
    EXPECT_EQ(colours(), std::vector<uint32_t>{0xFFFF0000u});
    clear();
    // The paused frame left the particle at age 0, so fifteen full steps bring it to age 15. A
    // running first frame would have put it one step ahead.
    for (int t = 1; t <= 15; ++t) {
        rig.frame(*m, static_cast<float>(t));
        if (t == 15) {
            // The durations add up, so green is reached at 10 and blue at 20. Age 15 is halfway:
            // each channel is 127.5, cut to 127 or 0x7F, and red has faded out.
            EXPECT_EQ(colours(), std::vector<uint32_t>{0xFF007F7Fu});
        }
        clear();
    }
    // End condition 1 with threshold 0: dead at the first step.
    _vkmSparklingTailParam d = tailParam();
    d.death = 1;
    d.deathValue = 0.0f;
    d.limit = 1;
    d.limitValue = 1.0f;
    QuadRig dies(tailBlock(d));
    auto k = dies.make<_vkmSparklingTail>();
    // The particle is born, stepped and found dead in the same frame. It is still queued once,
    // with colour and alpha 0, and stays in the active list until the next exec.
    dies.frame(*k, 0.0f);
    EXPECT_EQ(colours(), std::vector<uint32_t>{0u});
    clear();
    // The exec is called directly and not through the rig, so the time is advanced by hand. It
    // works on a copy of the matrix, which leaves the rig's own base as it was.
    IzMatrix matrix = dies.base;
    k->time = 1.0f;
    k->_serverExec(&matrix, 1.0f);
    // The dead particle has left the list, and the limit of 1 keeps the module from making another
    // in its place.
    EXPECT_EQ(k->pool.active, nullptr);
}

TEST_F(StreakDraw, TailPatternsLoopOrHoldAndAnglesFollowTheScreen) {
    for (uint32_t loop : {1u, 0u}) {
        _vkmSparklingTailParam q = tailParam();
        q.limit = 1;
        q.limitValue = 1.0f;
        q.patternOn = 1;
        q.divisions = 4;
        q.firstPattern = 2;
        q.lastPattern = 5;
        q.patternLoop = loop;
        QuadRig rig(tailBlock(q));
        auto m = rig.make<_vkmSparklingTail>();
        std::vector<int32_t> seen;
        for (int t = 0; t < 5; ++t) {
            rig.frame(*m, static_cast<float>(t));
            seen.push_back(m->pool.active->pattern);
            clear();
        }
        // The birth frame already steps the pattern, so the first one seen is 3 and not 2. Both
        // ends of the range 2 to 5 are used: after 5 the loop returns to 2, and without it the
        // pattern stays at 5.
        EXPECT_EQ(seen, loop != 0 ? (std::vector<int32_t>{3, 4, 5, 2, 3}) : (std::vector<int32_t>{3, 4, 5, 5, 5}));
    }
    // Flight along the camera's up reads 0, along its right a quarter turn.
    const struct {
        float vx, vy;
        int32_t rotation, angle;
    } cases[] = {{0, 1, 1, 0}, {1, 0, 1, 16384}, {0, 1, 2, 0}, {1, 0, 2, 16384}, {0, -1, 2, 32768}};
    // Angles count 65536 to the full turn, so 16384 is a quarter and 32768 a half. Equal minimum
    // and maximum velocities make the flight direction certain, and the tolerance of 1 allows for
    // rounding to whole units.
    for (const auto& c : cases) {
        _vkmSparklingTailParam q = tailParam();
        q.rotation = c.rotation;
        q.velocity[0] = q.velocity[1] = c.vx;
        q.velocity[2] = q.velocity[3] = c.vy;
        QuadRig rig(tailBlock(q));
        auto m = rig.make<_vkmSparklingTail>();
        rig.frame(*m, 0.0f);
        EXPECT_NEAR(m->pool.active->angle, c.angle, 1) << c.vx << "," << c.vy << " mode " << c.rotation;
        clear();
    }
}

// ---- line (102) ---------------------------------------------------------------------------------------

TEST(LineEx, RoomLaunchesAndTheLaunchBeyondTheRoom) {
    QuadRig rig(lineBlock(lineParam()));
    auto m = rig.make<_vkmLineEx>();
    rig.tick(*m, 0.0f);
    ASSERT_FALSE(m->IsFailed());
    EXPECT_EQ(m->lineRoom, 9u);
    EXPECT_EQ(m->LineCount(), 3);
    // The interval is 10, so ticks 1 to 9 must add nothing and tick 10 brings the second launch of
    // 3. The room of 9 holds three such launches.
    for (int t = 1; t < 10; ++t) rig.tick(*m, static_cast<float>(t));
    EXPECT_EQ(m->LineCount(), 3);
    rig.tick(*m, 10.0f);
    EXPECT_EQ(m->LineCount(), 6);

    // Life 19.5 by interval 10: room for 6, but the lines of the first launch
    // are still listed when the third comes; those beyond the room wait.
    _vkmLineExParam q = lineParam();
    q.life = 19.5f;
    QuadRig tight(lineBlock(q));
    auto l = tight.make<_vkmLineEx>();
    // Forty ticks pass several launches that meet a full room. The count is checked after each
    // one, since an overrun in the middle of the run could be gone again by the end.
    for (int t = 0; t <= 40; ++t) {
        tight.tick(*l, static_cast<float>(t));
        ASSERT_LE(l->LineCount(), 6) << t;
    }
    EXPECT_FALSE(l->IsFailed());
}

TEST(LineEx, TheStepShiftsThePointsAndTheSlopeClampsTheVelocity) {
    _vkmLineExParam q = lineParam();
    // One line per launch, with interval and life far beyond the 15 ticks, so newest stays the
    // same line throughout.
    q.perLaunch = 1;
    q.interval = 100.0f;
    q.life = 100.0f;
    q.velocity[0] = q.velocity[1] = 1.0f;
    q.acceleration[2] = q.acceleration[3] = 1.0f;
    q.slope = -0.1f;
    for (int32_t clamp : {1, 0}) {
        q.clamp = clamp;
        QuadRig rig(lineBlock(q));
        auto m = rig.make<_vkmLineEx>();
        rig.tick(*m, 0.0f);
        const _vkmLineEx::_line* line = m->newest;
        // The slope is added before the move: 1 - 0.1 = 0.9 for the first step.
        ASSERT_NE(line, nullptr);
        // After one step point 0 moved, the others hold the start.
        EXPECT_FLOAT_EQ(line->points[0].x, 0.9f);
        for (int i = 1; i < 4; ++i) EXPECT_EQ(line->points[i].x, 0.0f) << i;
        EXPECT_FLOAT_EQ(line->points[1].y, 0.0f);
        // Fifteen steps in all, counting tick 0. In x the clamped sum is 4.5; unclamped, the last
        // five steps run backwards by 0.1 to 0.5 and take 1.5 off, leaving 3.0. In y each step
        // adds the age, and 1 + 2 + ... + 15 = 120.
        for (int t = 1; t < 15; ++t) rig.tick(*m, static_cast<float>(t));
        // 0.9 + 0.8 + ... + 0 with the clamp, on to -0.5 without; the
        // acceleration term grows with the age all the same.
        EXPECT_NEAR(m->newest->points[0].x, clamp != 0 ? 4.5f : 3.0f, 1e-4f);
        EXPECT_NEAR(m->newest->points[0].y, 120.0f, 1e-3f);
    }
}

TEST(LineEx, ColourByAgeWithLoop) {
    _vkmLineExParam q = lineParam();
    q.perLaunch = 1;
    q.interval = 100.0f;
    q.life = 100.0f;
    q.colorLoop = 1;
    QuadRig rig(lineBlock(q, {colorKey(0, 1, 0, 0), colorKey(20, 0, 0, 1)}));
    auto m = rig.make<_vkmLineEx>();
    // Thirty steps against a colour cycle of 0 + 20 = 20. The loop folds age 30 to 10, halfway
    // from red to blue, so both channels are 127.5 cut to 0x7F.
    for (int t = 0; t < 30; ++t) rig.tick(*m, static_cast<float>(t));
    EXPECT_EQ(m->newest->age, 30.0f);
    EXPECT_EQ(m->vertices[0].color.argb, 0xFF7F007Fu);
}

TEST(LineEx, BadSettingsFailTheModule) {
    // A zero interval cannot divide the life, and a single point gives no line. The two cap rows
    // are told apart by what grows: a huge life raises the number of launches alive at once, and
    // 20000 lines per launch raise the vertices. All rows must end failed with no line listed,
    // however often they tick.
    const struct {
        const char* what;
        void (*edit)(_vkmLineExParam&);
        std::vector<Param> colors;
    } cases[] = {
        {"interval 0", [](_vkmLineExParam& q) { q.interval = 0.0f; }, {colorKey(0, 1, 1, 1)}},
        {"negative interval", [](_vkmLineExParam& q) { q.interval = -1.0f; }, {colorKey(0, 1, 1, 1)}},
        {"one point", [](_vkmLineExParam& q) { q.points = 1; }, {colorKey(0, 1, 1, 1)}},
        {"no colour keys", [](_vkmLineExParam&) {}, {}},
        {"room over the cap", [](_vkmLineExParam& q) { q.life = 1e9f; }, {colorKey(0, 1, 1, 1)}},
        {"vertices over the cap", [](_vkmLineExParam& q) { q.perLaunch = 20000; }, {colorKey(0, 1, 1, 1)}},
        {"negative lines per launch", [](_vkmLineExParam& q) { q.perLaunch = -1; }, {colorKey(0, 1, 1, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _vkmLineExParam q = lineParam();
        c.edit(q);
        QuadRig rig(lineBlock(q, c.colors));
        auto m = rig.make<_vkmLineEx>();
        rig.tick(*m, 0.0f);
        rig.tick(*m, 1.0f);
        EXPECT_TRUE(m->IsFailed());
        EXPECT_EQ(m->LineCount(), 0);
    }
    // A second set-up keeps the vertices and starts the colour total at 0.
    QuadRig rig(lineBlock(lineParam(), {colorKey(2, 1, 1, 1), colorKey(3, 1, 1, 1)}));
    auto m = rig.make<_vkmLineEx>();
    rig.tick(*m, 0.0f);
    // Only the address is compared after the second set-up, to show that the buffer was reused.
    // The colour total must be 2 + 3 = 5 again and not 10.
    const HyTextureVertex* kept = m->vertices.get();
    m->initializeState(0.0f);
    rig.tick(*m, 0.0f);
    EXPECT_EQ(m->vertices.get(), kept);
    EXPECT_EQ(m->colors.Cycle(), 5.0f);
}

TEST_F(StreakDraw, LinesDrawOnePrimitivePerLine) {
    for (int32_t kind : {0, 1}) {
        _vkmLineExParam q = lineParam();
        q.kind = kind;
        q.velocity[0] = q.velocity[1] = 1.0f;
        QuadRig rig(lineBlock(q));
        auto m = rig.make<_vkmLineEx>();
        rig.frame(*m, 0.0f);
        const auto packets = primitives();
        ASSERT_EQ(packets.size(), 3u) << kind;
        // Each line has four points. Kind 0 queues one vertex per point, and the ribbon of kind 1
        // queues two.
        for (const auto& p : packets) EXPECT_EQ(p.vertices.size(), kind == 0 ? 4u : 8u);
        // Ribbons: the pair of a point straddles it by half the width, across
        // the view and the line.
        if (kind == 1) {
            // The buffer starts with the newest line, its points in order from the head. Ribbon
            // pairs sit at 2 * i and 2 * i + 1, so index 6 is the last point, where v reaches 1.
            const _vkmLineEx::_line* line = m->newest;
            EXPECT_NEAR(m->vertices[0].y - line->points[0].y, -1.0f, 1e-5f);
            EXPECT_NEAR(m->vertices[1].y - line->points[0].y, 1.0f, 1e-5f);
            EXPECT_EQ(m->vertices[1].u, 1.0f);
            EXPECT_FLOAT_EQ(m->vertices[2 * 3].v, 1.0f);
        } else {
            // A plain line reads the middle of the texture across its width. Its last point has v
            // = 3/4, where the ribbon's last point has 3/3.
            EXPECT_EQ(m->vertices[0].u, 0.5f);
            EXPECT_FLOAT_EQ(m->vertices[3].v, 0.75f);
        }
        clear();
    }
}

TEST(ParticleRules, BirthPointsOnEachFaceOfTheBoxSurface) {
    SeedRestore restore;
    const float size[3] = {2.0f, 4.0f, 6.0f};
    const KfVector centre = {1.0f, 2.0f, 3.0f, 0.0f};
    bool seen[6] = {};
    for (uint32_t seed = 1; seed < 200; ++seed) {
        // The first number from the seed picks the face. It is read here to know what to expect,
        // and the same seed is set again so that VkmBirthPoint draws that very number.
        _sRandom::initRandMT(seed);
        const uint32_t face = _sRandom::getRandMT_U32() % 6;
        _sRandom::initRandMT(seed);
        const KfVector at = VkmBirthPoint(3, centre, 0.0f, size);
        const float c[3] = {centre.x, centre.y, centre.z}, p[3] = {at.x, at.y, at.z};
        // Two faces per axis, the even one on the positive side. Face 3 gives axis 1 and the
        // negative side: y = 2 - 0.5 * 4 = 0. The other two coordinates may lie anywhere within
        // the box.
        const uint32_t axis = face / 2;
        EXPECT_EQ(p[axis], c[axis] + (face % 2 == 0 ? 0.5f : -0.5f) * size[axis]) << face;
        for (uint32_t other = 0; other < 3; ++other) {
            EXPECT_GE(p[other], c[other] - size[other] / 2);
            EXPECT_LE(p[other], c[other] + size[other] / 2);
        }
        seen[face] = true;
    }
    // Without this, a choice that never reached some face would still pass the checks in the loop.
    for (bool s : seen) EXPECT_TRUE(s);
}

// ---- thunder (600) ------------------------------------------------------------------------------------

TEST(Thunder, SectionsRunTheTextureOnceEach) {
    ThunderSpec s;
    QuadRig rig(thunderBlock(s));
    auto m = rig.make<_vkmThunder>();
    ASSERT_FALSE(m->IsFailed());
    // Ten segments make 11 points, and 10 / 3 sections gives 3 segments each; the last section
    // also takes the one left over.
    EXPECT_EQ(m->pointCount, 11u);
    EXPECT_EQ(m->perSection, 3u);
    rig.tick(*m, 0.0f);
    // Sections start at points 0, 3 and 6. The first two spread the texture length of 4 over 3
    // segments, the last over 4. Points 3 and 6 end one section and start the next; the buffer
    // keeps the starting value 0 for them.
    const float want[] = {0, 4.0f / 3, 8.0f / 3, 0, 4.0f / 3, 8.0f / 3, 0, 1, 2, 3, 4};
    for (int i = 0; i < 11; ++i) {
        EXPECT_FLOAT_EQ(m->vertices[2 * i].v, want[i]) << i;
        EXPECT_EQ(m->vertices[2 * i + 1].v, m->vertices[2 * i].v);
        EXPECT_EQ(m->vertices[2 * i].u, 0.0f);
        EXPECT_EQ(m->vertices[2 * i + 1].u, 1.0f);
    }
    // More sections than segments: one point each, the last a lone pair.
    s.segments = 3;
    s.sections = 5;
    QuadRig many(thunderBlock(s));
    auto k = many.make<_vkmThunder>();
    // Three segments have 4 points, so 5 sections are cut to 4. The fourth begins at the last
    // point and has no segment of its own.
    EXPECT_EQ(k->sections, 4u);
    EXPECT_EQ(k->perSection, 1u);
}

TEST(Thunder, ThePlainSplineDrawsNoRandomNumbers) {
    SeedRestore restore;
    _sRandom::initRandMT(77);
    // The comma operator fixes the order, so next is the second number after the seed. Below, the
    // first is drawn by hand before the module runs; any number the module took would make the
    // final draw differ from next.
    const uint32_t next = (_sRandom::getRandMT_U32(), _sRandom::getRandMT_U32());
    _sRandom::initRandMT(77);
    _sRandom::getRandMT_U32();
    QuadRig rig(thunderBlock(ThunderSpec()));
    auto m = rig.make<_vkmThunder>();
    for (int t = 0; t < 5; ++t) rig.tick(*m, static_cast<float>(t));
    EXPECT_EQ(_sRandom::getRandMT_U32(), next);
    // The points lie on the spline from (0, 0, 0) to (10, 0, 0).
    EXPECT_FLOAT_EQ(m->points[0].position.x, 0.0f);
    EXPECT_NEAR(m->points[10].position.x, 10.0f, 1e-2f);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(m->points[i].jitter.x, 0.0f);
}

TEST(Thunder, HeadAndTailRampTheColours) {
    ThunderSpec s;
    s.head = s.tail = 2;
    QuadRig rig(thunderBlock(s));
    auto m = rig.make<_vkmThunder>();
    rig.tick(*m, 0.0f);
    // Colours run from red at the start through green to blue at the end. With head and tail of 2,
    // points 0 to 2 and 8 to 10 are the ramps; points 1 and 9 are halfway, hence the 0.5 pairs,
    // and the points between them hold green.
    const struct {
        int point;
        float r, g, b;
    } want[] = {{0, 1, 0, 0}, {1, 0.5f, 0.5f, 0}, {2, 0, 1, 0}, {8, 0, 1, 0}, {9, 0, 0.5f, 0.5f}, {10, 0, 0, 1}};
    for (const auto& w : want) {
        const HyColorReal& c = m->points[w.point].color;
        EXPECT_FLOAT_EQ(c.r, w.r) << w.point;
        EXPECT_FLOAT_EQ(c.g, w.g) << w.point;
        EXPECT_FLOAT_EQ(c.b, w.b) << w.point;
    }
}

TEST(Thunder, ColourRangesAreClippedToTheirBase) {
    // The range becomes the least of itself, the base and 1 - base, so base plus or minus range
    // stays within 0 to 1. For base 0.9 that is min(0.5, 0.9, 0.1) = 0.1.
    const struct {
        float base, range, clipped;
    } cases[] = {{0.2f, 0.5f, 0.2f}, {0.9f, 0.5f, 0.1f}, {0.5f, 0.3f, 0.3f}, {0.0f, 0.4f, 0.0f}};
    for (const auto& c : cases) {
        HyColorReal range = {c.range, c.range, c.range, c.range};
        const HyColorReal base = {c.base, c.base, c.base, c.base};
        _vkmThunder::_ClipColorTolerance(&range, base);
        EXPECT_NEAR(range.r, c.clipped, 1e-6f) << c.base;
        EXPECT_NEAR(range.a, c.clipped, 1e-6f) << c.base;
    }
    // The module clips every group at construction: start (0.5, 0.2, 0, 1)
    // keeps 0.5 and 0.2 of its 0.5 ranges, blue and alpha none.
    ThunderSpec s;
    s.colorRange = 0.5f;
    s.colors[0][0] = 0.5f;
    s.colors[0][1] = 0.2f;
    QuadRig rig(thunderBlock(s));
    auto m = rig.make<_vkmThunder>();
    EXPECT_NE(m->status & _vkmThunder::kRANDOM_START, 0u);
    EXPECT_EQ(m->groups[0].range.r, 0.5f);
    EXPECT_FLOAT_EQ(m->groups[0].range.g, 0.2f);
    EXPECT_EQ(m->groups[0].range.b, 0.0f);
    EXPECT_EQ(m->groups[0].range.a, 0.0f);
}

TEST(Thunder, RefusedData) {
    // The refusal must come at construction, and a later tick must not allocate points. Adding one
    // to 0xFFFFFFFF segments wraps to 0 points in 32 bits, so a limit tested only on that sum
    // would let the row through.
    const struct {
        const char* what;
        void (*edit)(ThunderSpec&);
    } cases[] = {
        {"no segments", [](ThunderSpec& s) { s.segments = 0; }},
        {"65535 segments", [](ThunderSpec& s) { s.segments = 65535; }},
        {"all segments", [](ThunderSpec& s) { s.segments = 0xFFFFFFFFu; }},
        {"no sections", [](ThunderSpec& s) { s.sections = 0; }},
        {"one control point", [](ThunderSpec& s) { s.points = {controlPoint(0, 0, 0, 0, 0)}; }},
        {"no style records", [](ThunderSpec& s) { s.styles = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ThunderSpec s;
        c.edit(s);
        QuadRig rig(thunderBlock(s));
        auto m = rig.make<_vkmThunder>();
        EXPECT_TRUE(m->IsFailed());
        rig.tick(*m, 0.0f);
        EXPECT_EQ(m->points, nullptr);
    }
}

TEST(Thunder, AnchorsPlaceTheControlPointsInTheLeafsFrame) {
    ThunderSpec s;
    s.segments = 2;
    s.sections = 1;
    // Anchor 1 at world (5, 0, 0), anchor 2 at the leaf plus (0, 3, 0),
    // anchor 7 at its centre.
    for (int32_t anchor : {1, 2, 7, 0}) {
        // The same control point (5, 3, 0) is given to each anchor. With two segments, points[0]
        // is the spline's start, which is this control point.
        s.points = {controlPoint(0, anchor, 5, 3, 0), controlPoint(1, 0, 10, 0, 0)};
        QuadRig rig(thunderBlock(s));
        const KfVector leaf = {2.0f, 0.0f, 0.0f, 0.0f};
        IzMatrixTranslate(&rig.base, &leaf);
        auto m = rig.make<_vkmThunder>();
        rig.tick(*m, 0.0f);
        const KfVector& p = m->points[0].position;
        // The leaf stands at x = 2. Only anchor 1 is a world position and must be brought into the
        // leaf's frame: 5 - 2 = 3. The others are already relative to the leaf and keep 5.
        const float wantX = anchor == 1 ? 3.0f : anchor == 2 ? 5.0f : 5.0f;
        EXPECT_NEAR(p.x, wantX, 1e-5f) << anchor;
        EXPECT_NEAR(p.y, 3.0f, 1e-5f) << anchor;
    }
}

TEST_F(StreakDraw, ThunderStripsPerSectionAndTheSideFallback) {
    ThunderSpec s;
    s.width = 0.5f;
    QuadRig rig(thunderBlock(s));
    auto m = rig.make<_vkmThunder>();
    rig.frame(*m, 0.0f);
    const auto packets = primitives();
    // The strips share the points where they meet: points 0 to 3 and 3 to 6 give 4 pairs each,
    // points 6 to 10 give 5.
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0].vertices.size(), 8u);
    EXPECT_EQ(packets[1].vertices.size(), 8u);
    EXPECT_EQ(packets[2].vertices.size(), 10u);
    // Each section's run starts at v 0 and ends at the texture length.
    EXPECT_EQ(packets[0].vertices.front().v, 0.0f);
    // The strip must close its texture run at 4, although the module's buffer holds 0 for the
    // shared point as the start of the next section.
    EXPECT_EQ(packets[0].vertices.back().v, 4.0f);
    EXPECT_EQ(packets[1].vertices.front().v, 0.0f);
    // The bolt runs along x, the view along -z: the side is along y.
    EXPECT_NEAR(std::fabs(m->vertices[0].y), 0.5f, 1e-5f);
    clear();

    // Looking straight along the bolt: the side falls back to (0, 1, 0).
    s.points = {controlPoint(0, 0, 0, 0, 0), controlPoint(1, 0, 0, 0, -10)};
    QuadRig along(thunderBlock(s));
    auto k = along.make<_vkmThunder>();
    along.frame(*k, 0.0f);
    // View and bolt are parallel here, so they define no perpendicular. Every pair must still open
    // to the full half width, the even vertex above the point and the odd one below.
    for (int i = 0; i < 11; ++i) {
        EXPECT_NEAR(k->vertices[2 * i].y - k->points[i].position.y, 0.5f, 1e-5f) << i;
        EXPECT_NEAR(k->vertices[2 * i + 1].y - k->points[i].position.y, -0.5f, 1e-5f) << i;
    }
    clear();

    // Sections beyond n: the first n draw one quad each, the lone pair none.
    s.segments = 3;
    s.sections = 5;
    QuadRig many(thunderBlock(s));
    auto n = many.make<_vkmThunder>();
    many.frame(*n, 0.0f);
    const auto quads = primitives();
    EXPECT_EQ(quads.size(), 3u);
    for (const auto& p : quads) EXPECT_EQ(p.vertices.size(), 4u);
    clear();

    // Only textured-quad leaves draw.
    QuadRig other(thunderBlock(ThunderSpec()));
    auto o = other.make<_vkmThunder>();
    // Changed after the module is made, so it is the drawing that is put to the test and not the
    // construction.
    other.leaf.objectType = 0;
    other.frame(*o, 0.0f);
    EXPECT_TRUE(primitives().empty());
}

TEST(Thunder, WithoutACameraNothingIsBuilt) {
    // The global is put back by hand at the end. Keep the checks in between as EXPECT: an ASSERT
    // would return early and leave later tests with a null environment.
    HyEnv* const kept = g_pEnv;
    g_pEnv = nullptr;
    QuadRig rig(thunderBlock(ThunderSpec()));
    auto m = rig.make<_vkmThunder>();
    rig.frame(*m, 0.0f);
    // A missing camera is not an error: the module stays unbuilt but is not marked failed.
    EXPECT_EQ(m->status & _vkmThunder::kBUILT, 0u);
    EXPECT_FALSE(m->IsFailed());
    g_pEnv = kept;
}

// ---- the table ------------------------------------------------------------------------------------------

TEST(StreakTable, ThreeRowsEachMakingItsModule) {
    size_t count = 0;
    const VkmMomentumRow* rows = VkmStreakMomentums(&count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(rows[0].getId(), 102u);
    EXPECT_EQ(rows[1].getId(), 105u);
    EXPECT_EQ(rows[2].getId(), 600u);
    VkkMomServer server;
    // The result is the number of rows newly attached: none without a server, three at first, and
    // none the second time because the ids are already there.
    EXPECT_EQ(VkmAttachStreakMomentums(nullptr), 0);
    EXPECT_EQ(VkmAttachStreakMomentums(&server), 3);
    EXPECT_EQ(VkmAttachStreakMomentums(&server), 0);
    QuadRig rig(lineBlock(lineParam()));
    // The set-ups are called directly below and not through rig.make, so the rig has to be pointed
    // at its block first. One line block serves all three rows, as the modules are only
    // constructed and never ticked.
    rig.point();
    for (size_t i = 0; i < count; ++i) {
        VkkMomSetUp setUp = server._GetMomentumSetup(rows[i].getId());
        ASSERT_EQ(setUp, rows[i].setUp);
        // The caller owns the module a set-up returns, hence the unique_ptr.
        std::unique_ptr<_vkkMomBase> m(setUp(&rig.trunk, &rig.branch, &rig.leaf));
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m->callState & _vkkMomBase::kCALL_DRAWS, 0u);
    }
    // The temporary unique_ptr lives until the full expression ends, so the module still exists
    // while its type is checked and is freed right after.
    EXPECT_NE(dynamic_cast<_vkmLineEx*>(std::unique_ptr<_vkkMomBase>(rows[0].setUp(&rig.trunk, &rig.branch, &rig.leaf)).get()), nullptr);
}
