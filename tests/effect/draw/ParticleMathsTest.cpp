// The closed-form billboard particles: the block's layout and draws with a
// seeded generator, births, cycles and the end of birth, velocities,
// patterns, colours, orbit and spiral, wind, and the setters' null rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effect/draw/kf_particle_billboard.h"
#include "src/scene/Random.h"

namespace {

// The fields not set here stay zero, so the particle is born at the origin at frame 0 with no
// velocity, fades or spread. A test sets just what it studies, and any motion it sees comes from
// that.
KfParticleBillboardParam baseParam(uint32_t n = 1) {
    KfParticleBillboardParam p{};
    p.count = n;
    p.life = 30.0f;
    p.birthType = 2;
    p.patternCount = 1;
    // A negative rate spreads the patterns over the whole life; a positive one is the number of
    // frames each pattern is shown.
    p.framesPerPattern = -1.0f;
    p.size = 1.0f;
    for (int i = 0; i < 4; ++i) p.colorBirth[i] = p.colorMiddle[i] = p.colorEnd[i] = 1.0f;
    return p;
}

// A block for param, seeded, initialised.
struct Block {
    // 64-bit elements give the block 8-byte alignment. The size is divided by 8 and rounded up by
    // one element, because 148 bytes a particle need not be a multiple of 8. b points into this
    // storage, so a copied Block would still refer to the first one's memory.
    std::vector<uint64_t> storage;
    KfParticleBillboard* b = nullptr;
    explicit Block(const KfParticleBillboardParam& p, uint32_t mode = 0, unsigned long seed = 5489) {
        storage.resize(KfParticleBillboardCalcSize(&p) / 8 + 1);
        b = reinterpret_cast<KfParticleBillboard*>(storage.data());
        // Seeding must come before the initialisation, which draws each particle's random values;
        // the same seed and param then give the same block.
        _sRandom::initRandMT(seed);
        KfParticleBillboardInit(b, &p, mode);
    }
    KfParticleBillboard* operator->() const { return b; }
    // There is no check against vertexCount: an index at or past the count that at() returned
    // reads a vertex the last calculation did not produce.
    const HyParticleVertex& v(int i) const { return b->vertices[i]; }
    // Calculates the frame for time t and returns how many particles are visible; the vertices
    // stay readable through v() until the next calculation.
    int at(float t, const _sSerial::_sMatrix44* m = nullptr) {
        KfParticleBillboardCalculateOrbit(b, t, m);
        return b->vertexCount;
    }
};

// The generator is shared by the whole process. Restoring it in a destructor also covers a test
// that leaves early through a failed ASSERT.
struct SeedRestore {
    ~SeedRestore() { _sRandom::initRandMT(5489); }
};

}  // namespace

TEST(ParticleMaths, TheBlockIsOneAllocationOfHeaderParticlesAndVertices) {
    KfParticleBillboardParam p = baseParam(3);
    EXPECT_EQ(KfParticleBillboardCalcSize(nullptr), 0u);
    EXPECT_EQ(KfParticleBillboardCalcSize(&p), sizeof(KfParticleBillboard) + 3 * 148);
    p.count = 0xFFFFFFFFu;
    // The product has to be formed in size_t: in 32 bits this count times 148 would wrap to a
    // small size. Only the size is asked for, and the count goes back to 3 before a block is
    // built.
    EXPECT_EQ(KfParticleBillboardCalcSize(&p), sizeof(KfParticleBillboard) + size_t{0xFFFFFFFFu} * 148);
    p.count = 3;
    Block block(p);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(block->particles), reinterpret_cast<uint8_t*>(block.b) + sizeof(KfParticleBillboard));
    // The 148 bytes are split into 100 for the particle and 48 for its vertex, so three particles
    // put the vertices 300 bytes further on.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(block->vertices), reinterpret_cast<uint8_t*>(block->particles) + 300);
    EXPECT_EQ(block->count, 3);
    EXPECT_EQ(block->birthEndFade, 1u);
    EXPECT_EQ(block->scaleRatioY, 1.0f);
    // Either pointer may be null. Nothing is compared afterwards; the calls only have to return.
    KfParticleBillboardInit(nullptr, &p, 0);
    KfParticleBillboardInit(block.b, nullptr, 0);
}

TEST(ParticleMaths, EachParticleTakesSixDrawsEvenlySpacedAndSevenOtherwise) {
    SeedRestore restore;
    for (uint32_t mode : {0u, 1u}) {
        KfParticleBillboardParam p = baseParam(4);
        p.emitPeriod = 60.0f;
        Block block(p, mode, 77);
        // The number of draws is found from the generator's position: the next value after the
        // initialisation must equal the next value after 24 draws (mode 1) or 28 draws (mode 0)
        // from the same seed.
        const float next = _sRandom::getRandMT_F32();
        _sRandom::initRandMT(77);
        for (int i = 0; i < 4 * (mode == 1 ? 6 : 7); ++i) _sRandom::getRandMT_F32();
        EXPECT_EQ(next, _sRandom::getRandMT_F32()) << mode;
        if (mode == 1) {
            // Four births over a period of 60 frames are 15 apart, so even spacing needs no random
            // delay, which accounts for the missing seventh draw.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(block->particles[i].delay, 15.0f * i);
        }
    }
    // The even births at 0, 15, 30, 45: one vertex more each time one comes.
    KfParticleBillboardParam p = baseParam(4);
    p.emitPeriod = 60.0f;
    // Longer than the last time tested, so no particle ends its first cycle while the births are
    // counted.
    p.life = 100.0f;
    Block block(p, 1);
    const struct {
        float t;
        int vertices;
    } births[] = {{0, 1}, {14.9f, 1}, {15, 2}, {29, 2}, {30, 3}, {45, 4}};
    for (const auto& c : births) EXPECT_EQ(block.at(c.t), c.vertices) << c.t;
}

TEST(ParticleMaths, ANullWindLeavesThePreviousFrameInPlace) {
    SeedRestore restore;
    Block block(baseParam(2));
    ASSERT_EQ(block.at(3.0f), 2);
    // A copy, since the vertex in the block would be overwritten if the next call did calculate a
    // frame.
    const HyParticleVertex before = block.v(1);
    KfParticleBillboardCalculateOrbit_WithWind(block.b, 20.0f, nullptr, nullptr);
    EXPECT_EQ(block->vertexCount, 2);
    EXPECT_EQ(std::memcmp(&before, &block.v(1), sizeof before), 0);
}

TEST(ParticleMaths, NoCycleStartsAtOrAfterTheEndOfBirth) {
    SeedRestore restore;
    KfParticleBillboardParam p = baseParam();
    // With a life of 30, cycles start at 0, 30, 60 and 90. The last one began before 100, so it
    // runs its full life to 120; the cycle due at 120 is past the end and never starts.
    p.endBirth = 100.0f;
    Block block(p);
    for (float t : {0.0f, 30.0f, 60.0f, 90.0f, 99.0f, 100.0f, 119.5f}) EXPECT_EQ(block.at(t), 1) << t;
    for (float t : {120.0f, 150.0f, 1000.0f}) EXPECT_EQ(block.at(t), 0) << t;
}

TEST(ParticleMaths, RadialStartVelocityPointsAwayFromTheRingCentre) {
    SeedRestore restore;
    KfParticleBillboardParam p = baseParam(8);
    p.birthType = 0;
    p.birthRadius = 10.0f;
    p.radial = 1;
    p.radialSpeed = 2.0f;
    Block block(p);
    std::vector<HyParticleVertex> start;
    ASSERT_EQ(block.at(0.0f), 8);
    for (int i = 0; i < 8; ++i) start.push_back(block.v(i));
    ASSERT_EQ(block.at(5.0f), 8);
    for (int i = 0; i < 8; ++i) {
        // Ten frames' distance comes from speed 2 over 5 frames. Direction is tested in two parts:
        // a cross product near zero makes the displacement parallel to the ring point, and a
        // positive dot product rules out the inward direction.
        const float bx = start[i].x, bz = start[i].z;
        const float dx = block.v(i).x - bx, dz = block.v(i).z - bz;
        EXPECT_NEAR(std::hypot(dx, dz), 10.0f, 1e-3f) << i;
        EXPECT_NEAR(block.v(i).y, 0.0f, 1e-6f);
        // Along the ring point's direction, outward.
        EXPECT_NEAR(bx * dz - bz * dx, 0.0f, 1e-2f) << i;
        EXPECT_GT(bx * dx + bz * dz, 0.0f) << i;
    }
}

TEST(ParticleMaths, PatternsSpreadOverTheLifeAndTheirFaults) {
    SeedRestore restore;
    KfParticleBillboardParam p = baseParam();
    p.life = 32.0f;
    // Division 1 is a grid of 4 by 4. With 16 patterns over 32 frames each shows for 2: pattern 6
    // covers ages 12 to 13.99 and lies in column 2, row 1, so u0 is 0.5 and v0 is 0.25.
    p.division = 1;
    p.patternCount = 16;
    Block block(p);
    for (int k = 0; k < 16; ++k)
        for (float age : {2.0f * k, 2.0f * k + 1.99f}) {
            ASSERT_EQ(block.at(age), 1);
            EXPECT_EQ(block.v(0).u0, (k % 4) / 4.0f) << age;
            EXPECT_EQ(block.v(0).v0, (k / 4) / 4.0f) << age;
            EXPECT_EQ(block.v(0).u1, (k % 4) / 4.0f + 0.25f) << age;
        }
    // 32 patterns: 8 columns, 4 rows; a rate of 1 per 2 frames wraps at 32.
    p.division = 2;
    p.patternCount = 99;
    p.framesPerPattern = 2.0f;
    // Long enough that age 66 below still belongs to the first cycle, so the wrap seen there is
    // that of the patterns.
    p.life = 1000.0f;
    Block thirty(p);
    // The requested 99 is limited to the number of cells in the grid.
    EXPECT_EQ(thirty->patternCount, 32u);
    thirty.at(2.0f * 9);
    EXPECT_EQ(thirty.v(0).u0, 1 / 8.0f);
    EXPECT_EQ(thirty.v(0).v0, 1 / 4.0f);
    // Frame 66 at 2 frames a pattern is pattern 33, which wraps to 1: column 1 again, but row 0.
    thirty.at(2.0f * 33);
    EXPECT_EQ(thirty.v(0).u0, 1 / 8.0f);
    EXPECT_EQ(thirty.v(0).v0, 0.0f);
    // Division out of the tables, no patterns with a rate, 0 frames per
    // pattern: the whole texture or pattern 0, never past a table.
    const struct {
        uint32_t division, count;
        float frames;
        float u1;
    } faults[] = {{3, 16, -1.0f, 1.0f}, {0xFFFFFFFFu, 5, 1.0f, 1.0f}, {1, 0, 1.0f, 0.25f}, {1, 16, 0.0f, 0.25f}};
    // All times stay below the life of 1000. A u1 of 1 means the whole texture, for a division
    // without a grid; 0.25 means the first cell of the 4 by 4 grid.
    for (const auto& f : faults) {
        p.division = f.division;
        p.patternCount = f.count;
        p.framesPerPattern = f.frames;
        Block block(p);
        for (float t : {0.0f, 7.0f, 999.0f}) {
            ASSERT_EQ(block.at(t), 1);
            EXPECT_EQ(block.v(0).u0, 0.0f);
            EXPECT_EQ(block.v(0).v0, 0.0f);
            EXPECT_EQ(block.v(0).u1, f.u1) << f.division << " " << f.count;
        }
    }
}

TEST(ParticleMaths, ColoursFadeWithoutClamping) {
    SeedRestore restore;
    KfParticleBillboardParam p = baseParam();
    p.life = 10.0f;
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) p.colorMiddle[i] = red[i];
    Block block(p);
    KfParticleBillboard_SetColorMiddle2(block.b, blue);
    EXPECT_EQ(block->middle2, 1u);
    // Fades of 0: middle to middle 2 over the whole life.
    block.at(5.0f);
    // Halfway from red to blue both channels are 0.5, and 127.5 is truncated to 0x7F, not rounded
    // up.
    EXPECT_EQ(block.v(0).color.argb, 0xFF7F007Fu);
    block.at(0.0f);
    EXPECT_EQ(block.v(0).color.argb, 0xFFFF0000u);
    // Fade in over 4 frames from birth (white) and out over the last 2 to
    // the end colour; values above 1 wrap in the byte.
    p.fadeIn = 4.0f;
    p.fadeOut = 2.0f;
    p.colorEnd[0] = 2.0f;
    // A new block has no second middle colour, so between the fades it stays at the plain middle
    // colour, red.
    Block faded(p);
    faded.at(2.0f);
    EXPECT_EQ(faded.v(0).color.argb, 0xFFFF7F7Fu);
    faded.at(6.0f);
    EXPECT_EQ(faded.v(0).color.argb, 0xFFFF0000u);
    faded.at(9.0f);
    // Age 9 is halfway through the fade out from 8 to 10. Red is midway between 1 and 2, and 382
    // is 0x17E, of which the byte keeps 0x7E; green and blue are midway between 0 and 1.
    EXPECT_EQ(faded.v(0).color.argb, 0xFF7E7F7Fu);  // red 1.5 x 255 = 382
    const float half[4] = {0.5f, 1, 1, 1};
    // The base colour multiplies the faded colour channel by channel, so red 1 becomes 0.5, or
    // 0x7F.
    KfParticleBillboard_SetBaseColor(faded.b, half);
    faded.at(6.0f);
    EXPECT_EQ(faded.v(0).color.argb, 0xFF7F0000u);
}

TEST(ParticleMaths, DragFollowsTheSeriesAndOrbitTurnsAboutTheAxis) {
    EXPECT_EQ(KfPaticleBillboardExp(0.0f), 1.0f);
    // The value is the sum of the series up to the fifth power, 1 + 1 + 1/2 + 1/6 + 1/24 + 1/120,
    // slightly below e. A negative argument gives the reciprocal of the positive one; summing the
    // series at -1 would give 0.3667 instead of 0.3681.
    EXPECT_NEAR(KfPaticleBillboardExp(1.0f), 2.7166667f, 1e-6f);
    EXPECT_NEAR(KfPaticleBillboardExp(-1.0f), 1.0f / 2.7166667f, 1e-6f);
    SeedRestore restore;
    KfParticleBillboardParam p = baseParam();
    p.life = 100.0f;
    p.v0 = {4.0f, 0.0f, 0.0f, 0.0f};
    p.acceleration = {0.0f, -1.0f, 0.0f, 0.0f};
    p.drag = 0.5f;
    Block block(p);
    block.at(2.0f);
    // Drag 0.5 over 2 frames gives the exponent 1. The expected value uses the same shortened
    // series, because std::exp would put x off by about 0.002, far beyond the tolerance of 1e-5.
    const float e = 1.0f / KfPaticleBillboardExp(1.0f);
    EXPECT_NEAR(block.v(0).x, 4.0f * (1.0f - e) / 0.5f, 1e-5f);
    EXPECT_NEAR(block.v(0).y, -1.0f * 2.0f / 0.5f + (1.0f) * (1.0f - e) / 0.25f, 1e-5f);
    // Without drag: v t + a t t / 2; the orbit of 90 degrees a frame turns
    // the displacement about y by a quarter turn at age 1.
    p.drag = 0.0f;
    Block plain(p);
    plain.at(2.0f);
    EXPECT_NEAR(plain.v(0).x, 8.0f, 1e-6f);
    EXPECT_NEAR(plain.v(0).y, -2.0f, 1e-6f);
    p.orbitSpeed = 90.0f;
    p.acceleration = {};
    Block orbit(p);
    orbit.at(1.0f);
    EXPECT_NEAR(orbit.v(0).x, 0.0f, 1e-3f);
    // The sign of z is left open: only the quarter turn and the kept length of 4 are checked.
    EXPECT_NEAR(std::fabs(orbit.v(0).z), 4.0f, 1e-3f);
}

TEST(ParticleMaths, ASpiralDrawsThePositionToTheAxisThroughTheBirth) {
    SeedRestore restore;
    KfParticleBillboardParam p = baseParam();
    p.life = 40.0f;
    p.v0 = {1.0f, 0.5f, 0.0f, 0.0f};
    p.spiral = 1;
    p.orbitSpeed = 3.0f;
    Block block(p);
    // The part across the axis shrinks by (life - age) / life; the part
    // along it stays.
    for (float t : {10.0f, 20.0f, 30.0f, 39.0f, 39.99f}) {
        block.at(t);
        // Turning about the axis keeps the distance from it, so the orbit angle drops out. At age
        // 10 the distance is 10 x 30 / 40 = 7.5, and at 39.99 it is almost zero.
        EXPECT_NEAR(std::hypot(block.v(0).x, block.v(0).z), t * (40.0f - t) / 40.0f, 1e-3f) << t;
        EXPECT_NEAR(block.v(0).y, 0.5f * t, 1e-4f);
    }
}

TEST(ParticleMaths, WindAddsPerCallAndTheBirthMatrixPlacesReBirths) {
    SeedRestore restore;
    KfParticleBillboardParam p = baseParam();
    Block block(p);
    const KfVector wind = {1.0f, 0.0f, -2.0f, 0.0f};
    KfParticleBillboardCalculateOrbit_WithWind(block.b, 0.0f, &wind, nullptr);  // re-birth: no wind
    EXPECT_EQ(block.v(0).x, 0.0f);
    KfParticleBillboardCalculateOrbit_WithWind(block.b, 1.0f, &wind, nullptr);
    // The time is the same as in the call before, yet the wind is added again: drift counts calls,
    // not elapsed frames. A caller should calculate once a frame.
    KfParticleBillboardCalculateOrbit_WithWind(block.b, 1.0f, &wind, nullptr);
    EXPECT_EQ(block.v(0).x, 2.0f);
    EXPECT_EQ(block.v(0).z, -4.0f);
    KfParticleBillboardCalculateOrbit_WithWind(block.b, 30.0f, &wind, nullptr);  // the next cycle
    EXPECT_EQ(block.v(0).x, 0.0f);

    // Translated by (5, 6, 7) and turned a quarter about z: velocity turns
    // unless it is in world space.
    _sSerial::_sMatrix44 m;
    // The translation sits in the fourth column and this part maps x to y. After 2 frames the
    // velocity (1, 0, 0) gives (5, 8, 7) when it turns with the matrix, and (7, 6, 7) when it is
    // in world space.
    m.m[0][1] = -1.0f;
    m.m[1][0] = 1.0f;
    m.m[2][2] = m.m[3][3] = 1.0f;
    m.m[0][3] = 5.0f;
    m.m[1][3] = 6.0f;
    m.m[2][3] = 7.0f;
    p.v0 = {1.0f, 0.0f, 0.0f, 0.0f};
    for (uint32_t world : {0u, 1u}) {
        p.velocityInWorld = world;
        Block moved(p);
        moved.at(2.0f, &m);
        EXPECT_NEAR(moved.v(0).x, world != 0 ? 7.0f : 5.0f, 1e-6f);
        EXPECT_NEAR(moved.v(0).y, world != 0 ? 6.0f : 8.0f, 1e-6f);
        EXPECT_NEAR(moved.v(0).z, 7.0f, 1e-6f);
    }
}

TEST(ParticleMaths, SizeAndRotationFollowTheAge) {
    SeedRestore restore;
    KfParticleBillboardParam p = baseParam();
    p.size = 4.0f;
    p.sizeGrowth = -0.5f;
    p.rotationSpeed = 1.0f;
    Block block(p);
    KfParticleBillboard_SetScaleRatioY(block.b, 2.0f);
    KfParticleBillboard_SetRotationPatternAnimation(block.b, 2, 10.0f);
    block.at(4.0f);
    // The width is 4 - 0.5 x 4 = 2, and the height is that times the ratio of 2. At age 25 the
    // same sum would be negative, and the size stops at 0.
    EXPECT_EQ(block.v(0).width, 2.0f);
    EXPECT_EQ(block.v(0).height, 4.0f);
    block.at(25.0f);
    EXPECT_EQ(block.v(0).width, 0.0f);
    EXPECT_EQ(block.v(0).height, 0.0f);
    // A full turn is 65536 units, so a degree is about 182.04. At 25 frames two steps of 10 have
    // passed, each a quarter turn of 16384, and the steady rotation adds 4551.
    EXPECT_EQ(block.v(0).rotation, 2 * 16384 + static_cast<int32_t>(25.0f * 182.04445f));
    // An index past the table steps by 0.
    KfParticleBillboard_SetRotationPatternAnimation(block.b, 6, 10.0f);
    block.at(25.0f);
    EXPECT_EQ(block.v(0).rotation, static_cast<int32_t>(25.0f * 182.04445f));
}

TEST(ParticleMaths, GettersAndSettersKeepTheirNullRules) {
    float rgba[4] = {2, 2, 2, 2};
    KfVector v = {9, 9, 9, 9};
    // Getters with an output pointer leave it unwritten for a null block, while those that return
    // a value fall back to 0, or to 3 for the birth type.
    KfParticleBillboard_GetBaseColor(nullptr, rgba);
    KfParticleBillboard_GetBirthBox(nullptr, &v);
    EXPECT_EQ(rgba[0], 2.0f);
    EXPECT_EQ(v.x, 9.0f);
    EXPECT_EQ(KfParticleBillboard_GetEndBirth(nullptr), 0.0f);
    EXPECT_EQ(KfParticleBillboard_GetBirthType(nullptr), 3u);
    EXPECT_EQ(KfParticleBillboard_GetBirthRadius(nullptr), 0.0f);
    KfParticleBillboard_ChengeBirthRadius(nullptr, 1.0f);
    KfParticleBillboard_SetColorMiddle2(nullptr, rgba);
    KfParticleBillboard_SetRotationPatternAnimation(nullptr, 1, 1.0f);

    SeedRestore restore;
    KfParticleBillboardParam p = baseParam(2);
    p.elevation = 45.0f;
    p.elevationSpread = 1.0f;
    Block block(p);
    float s, ss, e, es;
    KfParticleBillboard_GetV0_radially(block.b, &s, &ss, &e, &es);
    // The param holds degrees but the block holds angle units: 45 degrees is 8192, and the spread
    // of 1 degree is cut to the whole number 182. The change function takes units directly, so 100
    // reads back as 100.
    EXPECT_EQ(e, 8192.0f);
    EXPECT_EQ(es, 182.0f);
    KfParticleBillboard_ChengeV0_radially(block.b, 1, 2, 100, 3);
    KfParticleBillboard_GetV0_radially(block.b, &s, &ss, &e, &es);
    EXPECT_EQ(e, 100.0f);
    KfVector velocity = {1, 2, 3, 0};
    KfParticleBillboard_ChengeV0_direct(block.b, &velocity, nullptr);
    // The sevens show that the getter really writes the spread, which is zero here.
    KfVector got{}, spread = {7, 7, 7, 7};
    KfParticleBillboard_GetV0_direct(block.b, &got, &spread);
    EXPECT_EQ(got.z, 3.0f);
    EXPECT_EQ(spread.x, 0.0f);
    KfParticleBillboard_ChengeEndBirth(block.b, 12.0f);
    EXPECT_EQ(KfParticleBillboard_GetEndBirth(block.b), 12.0f);
    KfParticleBillboard_BirthEndFadeOFF(block.b);
    EXPECT_EQ(block->birthEndFade, 0u);
    EXPECT_EQ(KfParticleBillboard_CheckRadially(block.b), 0);
    // The radius is redrawn per particle, one draw each.
    _sRandom::initRandMT(3);
    KfParticleBillboard_ChengeBirthRadius(block.b, 10.0f);
    _sRandom::initRandMT(3);
    // Replaying the seed gives the draws in particle order; the declarators are evaluated left to
    // right, so r0 is the first.
    const float r0 = _sRandom::getRandMT_F32(), r1 = _sRandom::getRandMT_F32();
    EXPECT_EQ(block->particles[0].radius, r0 * 10.0f);
    EXPECT_EQ(block->particles[1].radius, r1 * 10.0f);
    EXPECT_EQ(KfParticleBillboard_GetBirthRadius(block.b), 10.0f);
}
