// The 2D crowd: variant choice, index buffers, texture animation, draw
// levels and cheers on the manager; the loader on written crowd files.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "emu/kit/Kit.h"
#include "game/core/Tennis.h"
#include "game/court/Audience2DLoad.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "sceneframe/Material.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "src/scene/Camera.h"
#include "src/scene/Random.h"
#include "src/serial/State.h"
#include "tests/game/sound/SoundFixture.h"
#include "tests/support/CrowdWriter.h"
#include "tests/support/RootInFolder.h"
#include "tests/support/Wait.h"

namespace {

using M = CAudience2DManager;

// ---- frame tables, written out as the crowd's animation sheets give them ----

std::vector<int> frames(const char* text) {
    // Reading stops at the end of the text or at the first token that is not a whole number. A
    // repeated number stays repeated, since each entry stands for one step and the length of the
    // result is checked too.
    std::vector<int> out;
    std::istringstream in(text);
    for (int f; in >> f;) out.push_back(f);
    return out;
}

// Rows are groups and columns are speeds 1 to 3, so speed s is read at [s - 1]. A frame is held
// for as many steps as it is repeated: group 0 at speed 1 has 29 entries, at speed 3 only 12, for
// the same frames 0 to 9.
const char* const kREADY[3][3] = {
    {"0 0 0 1 1 1 2 2 2 3 3 3 4 4 4 5 5 5 6 6 6 7 7 7 8 8 8 9 9", "0 0 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9",
     "0 0 0 1 2 3 4 5 6 7 8 9"},
    {"0 0 1 1 1 2 2 2 3 3 3 4 4 4 5 5 5 6 6 6 7 7 7 8 8 8 9 9", "0 0 0 0 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9",
     "0 0 1 1 2 2 3 4 5 6 7 8 9"},
    {"0 0 0 0 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9", "0 0 0 1 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9",
     "0 0 0 0 1 2 3 4 5 6 7 8 9"}};
// Climbs from 10 to 20 and back down to 11, each frame three times: 11 x 3 up and 9 x 3 down give
// 60 entries. The closing 10 is left out because the next round opens with it. All three groups
// share this text at speed 1.
const char* const kLOOP_SLOW =
    "10 10 10 11 11 11 12 12 12 13 13 13 14 14 14 15 15 15 16 16 16 17 17 17 18 18 18 19 19 19 20 20 20 19 19 19 "
    "18 18 18 17 17 17 16 16 16 15 15 15 14 14 14 13 13 13 12 12 12 11 11 11";
// Same layout as kREADY. Groups differ only at speeds 2 and 3, where uneven repeats drift them
// apart: at speed 3 the loops are 20, 30 and 30 entries long.
const char* const kLOOP[3][3] = {
    {kLOOP_SLOW,
     "10 10 11 11 12 12 13 13 14 14 15 15 16 16 17 17 18 18 19 19 20 20 19 19 18 18 17 17 16 16 15 15 14 14 13 13 "
     "12 12 11 11",
     "10 11 12 13 14 15 16 17 18 19 20 19 18 17 16 15 14 13 12 11"},
    {kLOOP_SLOW,
     "10 10 11 11 11 12 12 13 13 13 14 14 15 15 15 16 16 17 17 17 18 18 19 19 19 20 20 20 19 19 19 18 18 17 17 17 "
     "16 16 15 15 15 14 14 13 13 13 12 12 11 11 11 10",
     "10 10 11 12 12 13 14 14 15 16 16 17 18 18 19 20 20 19 18 18 17 16 16 15 14 14 13 12 12 11"},
    {kLOOP_SLOW,
     "10 10 11 11 12 12 12 13 13 14 14 14 15 15 16 16 16 17 17 18 18 18 19 19 20 20 20 19 19 18 18 18 17 17 16 16 "
     "16 15 15 14 14 14 13 13 12 12 12 11 11 10",
     "10 11 11 12 13 13 14 15 15 16 17 17 18 19 19 20 19 19 18 17 17 16 15 15 14 13 13 12 11 11"}};

// Puts all groups at one speed without playKansei, whose choice of speeds depends on the cheer.
// The two lengths are stored apart from the speed, so whoever sets a speed by hand must set them
// with it or the group steps by the wrong table length.
void startGroups(M& m, int speed) {
    m.init();
    m.animRunning = 1;
    for (int g = 0; g < M::kGROUPS; ++g) {
        m.groupSpeed[g] = speed;
        m.groupReadyLength[g] = M::getTextureAnimReady(g, speed);
        m.groupLoopLength[g] = M::getTextureAnimLoop(g, speed);
    }
}

// Lengths come from the written tables, so a changed table in the game shows here first. Speeds
// outside 1 to 3 and a group past the last give 0 rather than reading beyond a table.
TEST(CrowdAnimation, TableLengths) {
    for (int g = 0; g < 3; ++g)
        for (int s = 1; s <= 3; ++s) {
            EXPECT_EQ(static_cast<int>(frames(kREADY[g][s - 1]).size()), M::getTextureAnimReady(g, s)) << g << s;
            EXPECT_EQ(static_cast<int>(frames(kLOOP[g][s - 1]).size()), M::getTextureAnimLoop(g, s)) << g << s;
        }
    for (int s : {0, 4, -1}) {
        EXPECT_EQ(0, M::getTextureAnimReady(0, s));
        EXPECT_EQ(0, M::getTextureAnimLoop(0, s));
    }
    EXPECT_EQ(0, M::getTextureAnimReady(3, 1));
    M m;
    EXPECT_EQ(0, m.getTextureAnimLoopReferenceID(3, 0));
}

// 120 frames a group per speed: the ready table from its second entry,
// frame 10 at its end, then the loop from its second entry, frame 10 at
// each end.
TEST(CrowdAnimation, EveryGroupFollowsItsTablesForOneHundredTwentyFrames) {
    // Expected frames start at entry 1 because a step moves the counter before it looks up the
    // frame, so entry 0 is not shown on the first call. Group 0 at speed 3 gives 0 0 1 2 ... 9,
    // then 10 for the change to the loop, then 11 up to 20, down to 11, and 10 again.
    for (int s = 1; s <= 3; ++s) {
        M m;
        startGroups(m, s);
        std::vector<int> got[3], want[3];
        for (int g = 0; g < 3; ++g) {
            const std::vector<int> ready = frames(kREADY[g][s - 1]), loop = frames(kLOOP[g][s - 1]);
            for (size_t c = 1; c < ready.size(); ++c) want[g].push_back(ready[c]);
            want[g].push_back(10);
            // Each pass adds one whole loop: the entries after the first, then the 10 that stands
            // for the wrap back to entry 0. The period is therefore exactly the loop's length.
            while (want[g].size() < 120) {
                for (size_t c = 1; c < loop.size(); ++c) want[g].push_back(loop[c]);
                want[g].push_back(10);
            }
            // Whole loops overshoot 120 entries, so the tail is cut to match the number of steps
            // taken below.
            want[g].resize(120);
        }
        for (int f = 0; f < 120; ++f) {
            m.attachBillbordTextureAnim();
            for (int g = 0; g < 3; ++g) got[g].push_back(m.groupFrame[g]);
        }
        for (int g = 0; g < 3; ++g) EXPECT_EQ(want[g], got[g]) << "speed " << s << " group " << g;
    }
}

// With speed 0 both lengths are 0. The ready phase must still give way to the loop phase, and
// neither phase may move the picture off frame 0.
TEST(CrowdAnimation, SpeedZeroHoldsFrameZero) {
    M m;
    startGroups(m, M::SPEED_STILL);
    for (int f = 0; f < 30; ++f) {
        m.attachBillbordTextureAnim();
        for (int g = 0; g < 3; ++g) EXPECT_EQ(0, m.groupFrame[g]);
    }
    EXPECT_EQ(M::PHASE_LOOP, m.groupPhase[0]);
}

// exec steps the groups only under one of the two flags, animRunning or animStopping. Here the
// groups have a speed and lengths but no flag, so the counter must not move.
TEST(CrowdAnimation, NothingStepsWithoutRunningOrStopping) {
    M m;
    startGroups(m, M::SPEED_FAST);
    m.animRunning = 0;
    m.exec();
    EXPECT_EQ(0, m.groupCounter[0]);
}

// Each group winds down at its own pace, rests in phase 0, and the stop
// ends once all three got there.
TEST(CrowdAnimation, WindDownFromTwentyTwelveAndSeven) {
    // The starting frames are set by hand to give three different run-down lengths: group 0 needs
    // eight steps (20, 14, 8, 5, then one at a time), group 1 seven and group 2 five.
    M m;
    m.init();
    m.groupFrame[0] = 20;
    m.groupFrame[1] = 12;
    m.groupFrame[2] = 7;
    m.stopTextureAnimEnding();
    EXPECT_EQ(0, m.animRunning);
    EXPECT_EQ(1, m.animStopping);
    const std::vector<int> want[3] = {{14, 8, 5, 4, 3, 2, 1, 0}, {6, 5, 4, 3, 2, 1, 0}, {4, 3, 2, 1, 0}};
    std::vector<int> got[3];
    for (int f = 0; f < 8; ++f) {
        m.exec();
        // A group's list is closed at its first 0. Later resting frames would otherwise add more
        // zeros and the lists could not be compared with the expected ones.
        for (int g = 0; g < 3; ++g)
            if (got[g].empty() || got[g].back() != 0) got[g].push_back(m.groupFrame[g]);
        // On the fifth step group 2 has just reached 0 while the others are still on their way. It
        // rests alone, and the shared stopping flag must stay up for them.
        if (f == 4) {
            EXPECT_EQ(M::PHASE_STOPPED, m.groupPhase[2]);
            EXPECT_EQ(1, m.animStopping);
        }
    }
    for (int g = 0; g < 3; ++g) EXPECT_EQ(want[g], got[g]) << g;
    // Group 0 arrives on the eighth step, and the flag drops within that same step, not one frame
    // later.
    EXPECT_EQ(0, m.animStopping);
    // At rest: nothing steps until the next start.
    m.exec();
    // Either phase counts as rest here; what matters is that the extra exec leaves every group on
    // frame 0.
    for (int g = 0; g < 3; ++g) {
        EXPECT_TRUE(m.groupPhase[g] == M::PHASE_READY || m.groupPhase[g] == M::PHASE_STOPPED) << g;
        EXPECT_EQ(0, m.groupFrame[g]);
    }
}

// Wide gives speed 3 whatever the other two values are. When not wide, card7800 holds the speed at
// 2, and only without it does the game kind matter: 0 gives 2, while 1 and 2 give 3.
TEST(CrowdAnimation, EndingSpeeds) {
    struct Case {
        bool wide;
        long game;
        bool card7800;
        int speed;
    };
    const Case cases[] = {{true, 0, true, 3},   {true, 2, true, 3},    {false, 0, false, 2},
                          {false, 0, true, 2},  {false, 2, false, 3},  {false, 2, true, 2},
                          {false, 1, false, 3}, {false, 1, true, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(c.speed, M::endingSpeed(c.wide, c.game, c.card7800)) << c.wide << c.game << c.card7800;
}

// ---- variants ----

float degrees(float x, float z) {
    // acos yields only 0 to 180 degrees, so the sign of z picks the half circle. The input must be
    // a unit vector: an x outside -1 to 1 would make acos return NaN.
    float a = std::acos(x) * 57.29578f;
    return z < 0.0f ? -a : a;
}

// The differences are the group's facing minus the camera's heading. The limits are not symmetric:
// 45 still shows variant 0 while -45 already shows variant 1. Both sides stay visible up to 95 and
// are hidden from 96.
TEST(CrowdVariants, GroupFacingAgainstCameraHeading) {
    struct Case {
        float difference;
        int variant;
    };
    const Case cases[] = {{0, 0},    {44, 0},    {-44, 0},   {46, 2},   {-46, 1},    {95, 2}, {-95, 1},
                          {96, 255}, {-96, 255}, {180, 255}, {-180, 255}, {-45, 1}, {45, 0}};
    for (float camera : {0.0f, 90.0f, -120.0f, 170.0f}) {
        for (const Case& c : cases) {
            // The facing is folded back into -180 to 180, so variantFor has to fold the difference
            // itself. Camera 170 with difference 46 gives 216, folded to -144; the plain
            // difference is then -314, which must still count as 46 and give variant 2.
            float g = camera + c.difference;
            if (g > 180.0f) g -= 360.0f;
            if (g < -180.0f) g += 360.0f;
            // Back to radians for cos and sin. The check that follows allows 0.05 degrees because
            // acos on floats is coarse near 0 and 180 degrees, where a tiny change of x moves the
            // angle a lot.
            const float r = g / 57.29578f;
            const float x = std::cos(r), z = std::sin(r);
            // The facing itself must measure g.
            ASSERT_NEAR(g, degrees(x, z), 0.05f);
            EXPECT_EQ(c.variant, M::variantFor(x, z, camera)) << "camera " << camera << " difference " << c.difference;
        }
    }
}

// With the target at the origin the eye is the direction itself. Headings run from +x towards +z,
// so +z is 90 and -z is -90.
TEST(CrowdVariants, CameraHeadings) {
    const _sSerial::_sVector3d target{0.0f, 0.0f, 0.0f};
    EXPECT_NEAR(0.0f, M::cameraDegrees({10.0f, 1.0f, 0.0f}, target), 0.01f);
    EXPECT_NEAR(90.0f, M::cameraDegrees({0.0f, 1.0f, 10.0f}, target), 0.01f);
    EXPECT_NEAR(-90.0f, M::cameraDegrees({0.0f, 1.0f, -10.0f}, target), 0.01f);
    EXPECT_NEAR(180.0f, M::cameraDegrees({-10.0f, 1.0f, 0.0f}, target), 0.01f);
    // Nearly straight down: 90 degrees whatever the small horizontal part.
    EXPECT_NEAR(90.0f, M::cameraDegrees({-1.0f, 100.0f, -1.0f}, target), 0.01f);
    // Eye and target in one place leave no direction to measure. The answer must be the same fixed
    // 90 as for the steep view, not a NaN that would spoil every comparison of angles.
    EXPECT_NEAR(90.0f, M::cameraDegrees({0.0f, 0.0f, 0.0f}, target), 0.01f);
}

// ---- index buffers ----

CAudience2DAppendix record(uint32_t vertices, uint16_t v0, uint16_t v1, uint16_t v2) {
    // Value initialisation zeroes the fields not set below, so a record differs from another only
    // by its arguments.
    CAudience2DAppendix r{};
    r.vertexCount = vertices;
    // Two first vertices share one word, variant 0 in the low half and variant 1 in the high half:
    // 100 and 200 pack to 200 x 65536 + 100 = 13107300. The cast comes before the shift because a
    // uint16_t is promoted to a signed int, and a vertex of 0x8000 or more would run into its sign
    // bit.
    r.firstVertex01 = v0 | static_cast<uint32_t>(v1) << 16;
    r.firstVertex2 = v2;
    r.facing[0] = 1.0f;
    return r;
}

// Builds the expected indices of q quads in a row, two triangles each that share the corner pair 0
// and 2. From vertex 200 the first quad gives 200 201 202 200 202 203 and the next starts at 204.
std::vector<uint16_t> quads(uint32_t first, uint32_t q) {
    std::vector<uint16_t> out;
    for (uint32_t k = 0; k < q; ++k)
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
            // The sum stays in 32 bits until it has been compared with the limit; narrowed first,
            // a large vertex could wrap to a small one and pass as valid. From 43688 up the index
            // becomes 0, and 43687 is the last one kept.
            const uint32_t v = first + 4 * k + i;
            out.push_back(static_cast<uint16_t>(v >= 43688 ? 0 : v));
        }
    return out;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    // The left side is a copy, so it can be extended and returned without touching the caller's
    // list. A chain of + thus joins the passes in the order they are written.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(CrowdIndices, VariantsFillersAndHiddenRecords) {
    // Vertex counts 8, 4 and 8 make 2, 1 and 2 quads. The three first vertices of each record
    // differ, so the first index of a pass tells which variant was used.
    const CAudience2DAppendix records[3] = {record(8, 100, 200, 300), record(4, 10, 20, 30), record(8, 40, 50, 60)};
    uint8_t variants[3] = {1, M::kHIDDEN, 2};
    // The fill value is none of the expected indices, so an entry the builder skipped stands out,
    // and the zero found at work[n] must have been written by it.
    std::vector<uint16_t> work(M::kWORK_INDICES, 0xAAAA);
    const uint32_t n = M::buildIndices(records, 3, variants, false, work.data());
    // A filler pass repeats the values 0 1 2 0 2 3 once per quad.
    auto filler = [](uint32_t q) {
        std::vector<uint16_t> out;
        for (uint32_t k = 0; k < q; ++k)
            for (uint16_t i : {0, 1, 2, 0, 2, 3}) out.push_back(i);
        return out;
    };
    // A record always takes three passes: the chosen variant first and two fillers after it, or
    // three fillers when hidden. The length therefore depends on the vertex counts alone, not on
    // what the camera sees.
    const std::vector<uint16_t> want = quads(200, 2) + filler(2) + filler(2) + filler(1) + filler(1) + filler(1) +
                                       quads(60, 2) + filler(2) + filler(2);
    // An assertion, since the slice on the next line relies on n being the full length.
    ASSERT_EQ(want.size(), n);
    EXPECT_EQ(want, std::vector<uint16_t>(work.begin(), work.begin() + n));
    EXPECT_EQ(0, work[n]);
    // Every record: 3 x q x 6.
    EXPECT_EQ(3u * 2 * 6 + 3u * 1 * 6 + 3u * 2 * 6, n);

    // Reset: variant 0 everywhere, hidden ones too, and stored.
    const uint32_t r = M::buildIndices(records, 3, variants, true, work.data());
    EXPECT_EQ(n, r);
    EXPECT_EQ(quads(100, 2), std::vector<uint16_t>(work.begin(), work.begin() + 12));
    // The first record fills 36 entries (3 x 2 x 6), so entry 36 opens the second one. It was
    // hidden before, and the reset brings it back with its variant 0 at vertex 10.
    EXPECT_EQ(10, work[36]);
    // The builder writes the variants back to the caller's array, which is how a reset lasts
    // beyond this one buffer.
    for (uint8_t v : variants) EXPECT_EQ(0, v);
}

TEST(CrowdIndices, HighVerticesAreZeroAndTheBlockIsCutAt65532) {
    uint8_t variants[150] = {};
    std::vector<uint16_t> work(M::kWORK_INDICES);
    // Two quads straddle the vertex limit: 43684 to 43687 are kept and 43688 to 43691 turn into
    // zeros. Those entries still count, so the length stays 3 x 2 x 6 = 36.
    const CAudience2DAppendix high = record(8, 43684, 0, 0);
    EXPECT_EQ(36u, M::buildIndices(&high, 1, variants, false, work.data()));
    EXPECT_EQ((std::vector<uint16_t>{43684, 43685, 43686, 43684, 43686, 43687, 0, 0, 0, 0, 0, 0}),
              std::vector<uint16_t>(work.begin(), work.begin() + 12));

    // 150 records of 4000 quads each would need far more.
    std::vector<CAudience2DAppendix> big(150, record(16000, 0, 0, 0));
    // One record alone asks for 3 x 4000 x 6 = 72000 indices, so the cut falls inside the first.
    // 65532 is 10922 x 6, which ends the list on a whole quad and not in the middle of a triangle.
    const uint32_t n = M::buildIndices(big.data(), 150, variants, false, work.data());
    EXPECT_EQ(65532u, n);
    // The two entries past the cut must read as zero, so the work buffer has to be larger than the
    // longest list.
    EXPECT_EQ(0, work[65532]);
    EXPECT_EQ(0, work[65533]);

    EXPECT_EQ(0u, M::buildIndices(big.data(), 0, variants, false, work.data()));
    // A record of fewer than 4 vertices adds nothing.
    const CAudience2DAppendix tiny = record(3, 5, 5, 5);
    // 3 / 4 is 0 quads in whole numbers, so none of the three passes writes an entry.
    EXPECT_EQ(0u, M::buildIndices(&tiny, 1, variants, false, work.data()));
}

// ---- drawing ----

TEST(CrowdDraw, LevelsByStage) {
    // The level drawn can lie above or below the one asked for, and feeding a result back in may
    // change it again: stage 0 turns 1 into 2 and 2 into 3, where it settles. Level 0 stays 0
    // there, and an unknown stage such as -1 leaves level 2 alone.
    struct Case {
        long stage;
        uint32_t level;
        uint32_t drawn;
    };
    const Case cases[] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 3}, {1, 1, 2}, {1, 2, 4}, {2, 1, 1}, {2, 2, 2},
                          {3, 1, 2}, {4, 2, 4}, {5, 3, 6}, {6, 3, 6}, {6, 4, 4}, {7, 1, 2}, {7, 2, 2},
                          {8, 1, 1}, {-1, 2, 2}, {0, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.drawn, M::stageLevel(c.stage, c.level)) << c.stage << " " << c.level;
}

// ---- appendix text ----

TEST(CrowdAppendix, FieldsAndHalves) {
    // Different numbers in every field show up a swapped pair. The two fractions are exact in
    // binary, so they can be compared without a tolerance; they land in facing[0] and facing[2],
    // the x and z parts.
    const std::string text =
        crowdwriter::appendix({{8, 5, 9, 7, 0.5f, -0.25f}, {4, 0xFFFF, 1, 2, 1.0f, 0.0f}});
    CAudience2DAppendix out[150];
    ASSERT_EQ(2u, CAudience2DLoad::parseAppendix(text.data(), text.size(), out, 150));
    EXPECT_EQ(8u, out[0].vertexCount);
    EXPECT_EQ(5u, out[0].firstVertex01 & 0xFFFF);
    EXPECT_EQ(9u, out[0].firstVertex01 >> 16);
    EXPECT_EQ(7u, out[0].firstVertex2 & 0xFFFF);
    EXPECT_EQ(0.5f, out[0].facing[0]);
    EXPECT_EQ(-0.25f, out[0].facing[2]);
    EXPECT_EQ(0xFFFFu, out[1].firstVertex01 & 0xFFFF);
}

TEST(CrowdAppendix, OutsideDataIsBounded) {
    const crowdwriter::Record r{8, 1, 2, 3, 1.0f, 0.0f};
    CAudience2DAppendix out[150];
    struct Case {
        const char* name;
        std::string text;
        uint32_t count;
    };
    std::string bad = crowdwriter::appendix({r, r, r});
    // The 9 passes the eight-digit count and its newline, the 57 passes the first record, and 20
    // more lands inside the second. G is the first letter after the hexadecimal digits, so parsing
    // stops there and keeps only the first record.
    bad[9 + 57 + 20] = 'G';
    std::string lower = crowdwriter::appendix({r});
    // This is the first digit of the first record. Changing it alters the value read, so only the
    // number of accepted records is checked for it.
    lower[9] = 'a';
    const std::vector<crowdwriter::Record> many(160, r);
    const std::string full = crowdwriter::appendix({r, r});
    // The result is the smallest of three limits: the count in the text, the complete records that
    // follow it and the room in the output. A count of 5 over two records gives 2, and 160 records
    // give 150.
    const Case cases[] = {
        {"empty", "", 0},
        {"count only", "00000000\n", 0},
        {"count zero with records", crowdwriter::appendix({r, r}, 0), 0},
        {"count above the records", crowdwriter::appendix({r, r}, 5), 2},
        {"short last record", full.substr(0, full.size() - 2), 1},
        {"count not hexadecimal", "0000002X\n", 0},
        {"bad field ends the records", bad, 1},
        {"lower-case digits", lower, 1},
        {"more than 150", crowdwriter::appendix(many), 150},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.count, CAudience2DLoad::parseAppendix(c.text.data(), c.text.size(), out, 150)) << c.name;
    }
    // The size claims 100 characters, yet a null text must give 0 records without being read.
    EXPECT_EQ(0u, CAudience2DLoad::parseAppendix(nullptr, 100, out, 150));
}

// Stages 8 and -1 have no set of their own and fall back to set 0, the one stage 5 uses.
TEST(CrowdAppendix, SetsAndEntries) {
    const long stages[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, -1};
    const int sets[] = {7, 6, 2, 1, 4, 0, 3, 5, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sets[i], CAudience2DLoad::setOfStage(stages[i])) << stages[i];
    EXPECT_EQ(0u, CAudience2DLoad::getReferenceIndex(0, 0));
    // Entries are numbered through all sets, so a set's first index is the sum of the blocks
    // before it: sets 0 and 1 hold 12 together, and set 2 starts at 12.
    EXPECT_EQ(12u, CAudience2DLoad::getReferenceIndex(2, 0));
    EXPECT_STREQ("A_Ita3F_All_02", CAudience2DLoad::blockName(CAudience2DLoad::getReferenceIndex(2, 1)));
    EXPECT_STREQ("A_Fin0E_All_01_01", CAudience2DLoad::blockName(CAudience2DLoad::getReferenceIndex(5, 0)));
    EXPECT_STREQ("A_Ger3M_All_02", CAudience2DLoad::blockName(CAudience2DLoad::getReferenceIndex(7, 2)));
    EXPECT_EQ(nullptr, CAudience2DLoad::blockName(35));
    // The sum over the sets ties them to the list of names: 35 entries, 0 to 34, which is why
    // index 35 above has no name.
    int total = 0;
    for (int s = 0; s < 8; ++s) total += CAudience2DLoad::blocksOfSet(s);
    EXPECT_EQ(35, total);
}

// ---- cheers ----

TEST(CrowdCheers, PlacesOnTheCircle) {
    // The random value is spread over three quarters of a circle, backwards from 45 for side 0 and
    // forwards from -45 for side 1. For side 2, 0x2000 is a sixth of 0xC000, and a sixth of 270 is
    // 45, so 45 - 45 = 0. The value 0xC000 itself wraps to the start.
    const float kRAD = 3.14159265f / 180.0f;
    struct Case {
        int side;
        uint32_t r16;
        float degrees;
    };
    const Case cases[] = {{0, 0, 45.0f}, {0, 0xBFFF, -225.0f}, {1, 0, -45.0f}, {1, 0xBFFF, 225.0f},
                          {0, 0xC000, 45.0f}, {2, 0x2000, 0.0f}};
    for (const Case& c : cases)
        for (float f : {0.0f, 0.5f, 1.0f}) {
            const _sSerial::_sVector3d p = M::kanseiPlace(c.side, c.r16, f);
            // The distance grows from 1 to 400 with f, so a place is not at the centre even for 0.
            // At 400 the tiny shortfall of 0xBFFF from a full 270 degrees moves the point by about
            // 0.04, inside the tolerance of 0.05.
            const float l = 1.0f + 399.0f * f;
            EXPECT_NEAR(l * std::sin(c.degrees * kRAD), p.x, 0.05f) << c.side << " " << c.r16;
            EXPECT_NEAR(-l * std::cos(c.degrees * kRAD), p.z, 0.05f) << c.side << " " << c.r16;
            EXPECT_EQ(0.0f, p.y);
        }
}

using Call = emu::kit::CueCall;

// Runs the crowd in a started game without a display and reads the cues from the log it inherits.
// Tests change player levels with setLevels before playKansei, because the cheer takes its emotion
// level when it starts.
class CrowdCheerRoot : public ::testing::Test, public soundtest::CueLog {
protected:
    void SetUp() override {
        // The order matters: the kit is cleared before the game starts on it, and the sheets need
        // the sound object the start creates. TearDown goes the other way, stopping the game
        // before the kit is cleared.
        emu::kit::reset();
        ASSERT_TRUE(game_.start());
        ASSERT_TRUE(loadSheets(g_pTennis->pSound_));
        setLevels({0, 0});
        m().init();
    }
    void TearDown() override {
        game_.stop();
        emu::kit::reset();
    }
    static M& m() { return *g_pTennis->pAudience_; }
    static void setLevels(const std::vector<int>& levels) {
        // The list's length is the number of players in use. Places beyond it are marked unused
        // and set to level 0, so a level from an earlier call cannot leak into the next case.
        g_pTennis->slPlayerNum_ = static_cast<long>(levels.size());
        for (int i = 0; i < tennis::kPlayers; ++i) {
            player* p = g_pTennis->pPlayer_[i];
            if (p == nullptr) continue;
            p->bEntry = i < static_cast<int>(levels.size()) ? 1 : 0;
            p->slEmotion_level = i < static_cast<int>(levels.size()) ? levels[i] : 0;
        }
    }
    // Per frame of the crowd's exec, the plays it made.
    std::vector<std::vector<Call>> run(int n) {
        // The mark comes first and the sound's exec follows the crowd's, so a cue asked for in
        // frame f is listed under frame f. Swapping the two would blur the intervals measured from
        // these lists.
        std::vector<std::vector<Call>> out;
        for (int f = 0; f < n; ++f) {
            mark();
            m().exec();
            g_pTennis->pSound_->exec();
            out.push_back(plays());
        }
        return out;
    }
    // Cue 10 of sheet 12 is a cheer that kind 3 may pick, not a shout, so the sheet number alone
    // does not tell the two apart.
    static bool isShout(const Call& c) { return c.sheet == 12 && c.cue != 10; }
    testsupport::HeadlessTennis game_;
};

TEST_F(CrowdCheerRoot, IntervalsByKind) {
    struct Case {
        long kind;
        int low;
        int high;
    };
    const Case cases[] = {{0, 25, 44}, {1, 30, 59}, {2, 30, 59}, {3, 25, 44}, {4, 15, 34}, {5, 150, 299}, {6, 25, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A fixed seed for each kind makes the drawn intervals repeatable, so a failure can be run
        // again.
        _sRandom::initRandMT(static_cast<unsigned long>(c.kind) + 1);
        m().init();
        m().playKansei(c.kind);
        std::vector<int> at;
        // Three sounds are needed for two gaps. Kind 5 waits up to 299 frames each time, so its
        // third comes by frame 598, and 1200 leaves room; the other kinds wait at most 59.
        const auto played = run(c.kind == 5 ? 1200 : 400);
        for (size_t f = 0; f < played.size(); ++f)
            for (const Call& call : played[f])
                if (!isShout(call)) at.push_back(static_cast<int>(f));
        ASSERT_GE(at.size(), 3u);
        EXPECT_EQ(0, at[0]);
        for (size_t i = 1; i < at.size(); ++i) {
            EXPECT_GE(at[i] - at[i - 1], c.low);
            EXPECT_LE(at[i] - at[i - 1], c.high);
        }
        m().stopKansei();
        // Only the last of the 400 frames is looked at, so sounds in the frames just after the
        // stop are allowed.
        EXPECT_TRUE(run(400).back().empty());
    }
    // Above 6: one sound, then none.
    m().init();
    m().playKansei(7);
    size_t total = 0;
    for (const auto& f : run(300)) total += f.size();
    EXPECT_EQ(1u, total);
}

TEST_F(CrowdCheerRoot, CuesByKindAndVariant) {
    for (int variant = 0; variant < 3; ++variant) {
        m().init();
        m().playKansei(0);
        // playKansei has drawn a variant of its own; it is overwritten before the first exec,
        // which reads it when it plays the sound.
        m().cheerVariant = variant;
        const auto played = run(1);
        // Both players are at level 0 from SetUp, so no shout joins in and the frame holds just
        // the cheer.
        ASSERT_EQ(1u, played[0].size());
        EXPECT_EQ(3, played[0][0].sheet);
        const int kCUES[] = {0, 6, 2};
        EXPECT_EQ(kCUES[variant], played[0][0].cue);
    }
    // The cue is a random pick here, so results are gathered over 19 seeds. Comparing whole sets
    // asks that each alternative turns up at least once and that nothing else does.
    std::set<int> cues5, sheets3;
    for (unsigned seed = 1; seed < 20; ++seed) {
        _sRandom::initRandMT(seed);
        m().init();
        m().playKansei(5);
        const auto five = run(1);
        for (const Call& c : five[0]) {
            EXPECT_EQ(3, c.sheet);
            cues5.insert(c.cue);
        }
        m().init();
        m().playKansei(3);
        m().cheerVariant = 2;
        const auto three = run(1);
        for (const Call& c : three[0]) {
            sheets3.insert(c.sheet);
            EXPECT_TRUE((c.sheet == 12 && c.cue == 10) || (c.sheet == 3 && c.cue == 2)) << c.sheet << " " << c.cue;
        }
    }
    EXPECT_EQ((std::set<int>{17, 18}), cues5);
    EXPECT_EQ((std::set<int>{3, 12}), sheets3);
}

TEST_F(CrowdCheerRoot, SpeedsByEmotionLevel) {
    struct Case {
        int level;
        int all;
        int chosen;
    };
    // Group 2 gets the speed in the column all. One of groups 0 and 1 gets it as well, and the
    // other gets chosen. At level 2 the speeds are 2 and 1 in either order, with 2 for group 2.
    const Case cases[] = {{0, 1, 0}, {1, 1, 0}, {2, 2, 1}, {3, 3, 2}, {4, 3, 3}, {5, 0, 0}};
    for (long kind : {0L, 1L})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(kind) + " level " + std::to_string(c.level));
            setLevels({0, c.level});
            // Without this init the animation of the previous case would still be running, and
            // playKansei would leave its speeds as they are.
            m().init();
            m().playKansei(kind);
            EXPECT_EQ(c.level, m().emotionLevel);
            EXPECT_EQ(c.all, m().groupSpeed[2]);
            // Which of the two groups is the chosen one is drawn at random, so the pair is
            // compared without its order.
            EXPECT_EQ((std::multiset<int>{c.all, c.chosen}),
                      (std::multiset<int>{m().groupSpeed[0], m().groupSpeed[1]}));
            for (int g = 0; g < 3; ++g) {
                EXPECT_EQ(M::getTextureAnimReady(g, m().groupSpeed[g]), m().groupReadyLength[g]);
                EXPECT_EQ(M::getTextureAnimLoop(g, m().groupSpeed[g]), m().groupLoopLength[g]);
            }
        }
    // These kinds give all three groups one speed. Level 5 is still set from the last case above,
    // and the 3 of kind 4 shows that the level does not hold it down.
    const int byKind[][2] = {{2, 1}, {3, 1}, {4, 3}, {5, 0}, {6, 0}, {9, 0}};
    for (const auto& k : byKind) {
        m().init();
        m().playKansei(k[0]);
        for (int g = 0; g < 3; ++g) EXPECT_EQ(k[1], m().groupSpeed[g]) << k[0];
    }
    // A player not in use does not count.
    setLevels({0, 4});
    g_pTennis->pPlayer_[1]->bEntry = 0;
    EXPECT_EQ(0, M::calcEmotion_level());
}

// A running animation keeps its speeds until a stop.
TEST_F(CrowdCheerRoot, ARunningAnimationKeepsItsSpeeds) {
    m().playKansei(4);
    m().playKansei(2);
    for (int g = 0; g < 3; ++g) EXPECT_EQ(3, m().groupSpeed[g]);
    // The stop only puts the groups into their winding-down phase. A new cheer need not wait for
    // its end: the next playKansei sets its own speeds at once.
    m().stopKansei();
    for (int g = 0; g < 3; ++g) EXPECT_EQ(M::PHASE_STOPPING, m().groupPhase[g]);
    m().playKansei(2);
    for (int g = 0; g < 3; ++g) EXPECT_EQ(1, m().groupSpeed[g]);
}

// Draws in order: variant, side, interval, chosen group, then the round's
// draw p: excited when p is at most the round's threshold.
TEST_F(CrowdCheerRoot, RoundThresholdsByGameKind) {
    // One entry per round, 0 to 5. As p runs from 0 to 99 and the comparison includes the
    // threshold, 29 lets in 30 values of 100, and 99 or more lets in all of them.
    const int singles[] = {29, 39, 59, 79, 94, 100};
    const int doubles[] = {29, 59, 89, 100, 100, 100};
    setLevels({3, 0});
    for (long game : {0L, 2L, 1L})
        for (long round = 0; round < 6; ++round) {
            g_pTennis->slGameType_ = game;
            ASSERT_NE(nullptr, g_pTennis->pMatch_);
            g_pTennis->pMatch_->setRound(round);
            int excited = 0;
            for (unsigned seed = 0; seed < 100; ++seed) {
                _sRandom::initRandMT(seed);
                m().init();
                m().playKansei(0);
                // A second generator with the same seed replays the draws. Its first four values
                // are thrown away for the four choices made before p, so an added or moved draw in
                // playKansei breaks this test.
                _sRandomObject copy(seed);
                for (int i = 0; i < 4; ++i) copy.genrand_int32();
                const uint32_t p = copy.genrand_int32() % 100;
                const int threshold = game == 0 ? singles[round] : game == 2 ? doubles[round] : 100;
                // A timer above 0 is the only sign of an excited round needed here; it starts at 3
                // to 5 frames.
                EXPECT_EQ(static_cast<int>(p) <= threshold, m().shoutTimer > 0) << game << " " << round << " " << seed;
                if (m().shoutTimer > 0) {
                    ++excited;
                    EXPECT_GE(m().shoutTimer, 3);
                    EXPECT_LE(m().shoutTimer, 5);
                }
            }
            // Here the threshold is 100 for every seed, so all 100 runs must be excited. The
            // doubles' rounds with 100 are covered by the check for each seed.
            if (game == 1 || (game == 0 && round == 5)) {
                EXPECT_EQ(100, excited);
            }
        }
    // Below level 3 nobody shouts.
    setLevels({2, 2});
    // Game kind 1 passes every draw, so the missing shout can only come from the level.
    g_pTennis->slGameType_ = 1;
    m().init();
    m().playKansei(0);
    EXPECT_EQ(0, m().shoutTimer);
}

// Both players are at level 0 here, yet kind 6 shouts: the level needed by kind 0 does not bind
// it.
TEST_F(CrowdCheerRoot, KindSixShoutsOnlyInItsFirstTwentyFrames) {
    for (unsigned seed = 1; seed < 6; ++seed) {
        _sRandom::initRandMT(seed);
        m().init();
        m().playKansei(6);
        const auto played = run(120);
        std::vector<int> shouts;
        for (size_t f = 0; f < played.size(); ++f)
            for (const Call& c : played[f])
                if (isShout(c)) {
                    shouts.push_back(static_cast<int>(f));
                    EXPECT_TRUE(c.cue == 0 || c.cue == 1 || c.cue == 2 || c.cue == 6 || c.cue == 7) << c.cue;
                }
        // The first shout comes by frame 4 and the next at most 9 later, by frame 13, so two
        // always fit into the twenty frames. A third may miss them.
        ASSERT_GE(shouts.size(), 2u);
        // The timer starts at 3 to 5 and counts down once a frame, so it runs out on the third to
        // fifth exec, which are frames 2 to 4 counted from 0.
        EXPECT_GE(shouts[0], 2);
        EXPECT_LE(shouts[0], 4);
        for (size_t i = 1; i < shouts.size(); ++i) {
            EXPECT_GE(shouts[i] - shouts[i - 1], 5);
            EXPECT_LE(shouts[i] - shouts[i - 1], 9);
        }
        EXPECT_LE(shouts.back(), 19);
    }
}

// ---- the loader on written files ----

class CrowdFiles : public testsupport::RootInFolder {
protected:
    CrowdFiles() : RootInFolder("crowd") {}
    void TearDown() override {
        // The load is released while the game still stands, since load() is reached through the
        // root that the base class takes down next.
        load().finish();
        RootInFolder::TearDown();
    }
    static M& m() { return *g_pTennis->pAudience_; }
    static CAudience2DLoad& load() { return *g_pTennis->pAudienceLoad_; }
    static std::string path(const std::string& name) { return "./resource/model/audience2D/" + name; }
    static void put(const std::string& name, const crowdwriter::Bytes& bytes) { testsupport::putFile(path(name), bytes); }
    static void putText(const std::string& name, const std::string& text) {
        put(name, crowdwriter::Bytes(text.begin(), text.end()));
    }
    // Stage 2's set: two blocks.
    void putStageTwo(const std::string& apd0, const std::string& apd1) {
        // The animation, the common texture and the standing figures are shared by the set; each
        // of the two blocks has a model and a text of records. Tests that need a damaged or
        // different file write it over these afterwards.
        put("audienceAnim.qfo", crowdwriter::animation());
        put("audience_common_texture.qfo", crowdwriter::animation(1));
        put("A_Ita3F_All_stand.qfo", crowdwriter::stand());
        put("A_Ita3F_All_01.qfo", crowdwriter::block({.quads = 8}));
        put("A_Ita3F_All_02.qfo", crowdwriter::block({.quads = 4}));
        putText("A_Ita3F_All_01_apd.bin", apd0);
        putText("A_Ita3F_All_02_apd.bin", apd1);
    }
    // Steps until 1; the calls that returned 1 before the second block's
    // records were there are counted as early.
    bool loadStage(int stage, int* early = nullptr) {
        // The stage is set first because init chooses the set of blocks by it. Each try then runs
        // one frame of the database before the loader's step, as the loader waits for models the
        // database brings in.
        g_pTennis->pField_->stage = stage;
        load().init();
        return testsupport::waitUntil([&] {
            scenetest::databaseFrame();
            const int r = load().exec();
            // A return of 1 promises that every block is done. The count is kept only for a caller
            // that passes early.
            if (r == 1 && early != nullptr && load().currentBlock < load().blockCount) ++*early;
            return r == 1;
        });
    }
};

// Eight vertices, facing +x, with all three variants starting at vertex 0, for tests where the
// choice of variant does not matter.
const crowdwriter::Record kTWO_QUADS{8, 0, 0, 0, 1.0f, 0.0f};

TEST_F(CrowdFiles, StageTwoLoadsTwoBlocksAndTheirRecords) {
    // The second block's text has a count of 0, which is a valid file: the block loads with no
    // records.
    putStageTwo(crowdwriter::appendix({{8, 5, 9, 0, 1.0f, 0.0f}, kTWO_QUADS}), crowdwriter::appendix({}, 0));
    int early = 0;
    ASSERT_TRUE(loadStage(2, &early));
    EXPECT_EQ(0, early);
    EXPECT_EQ(2u, m().blockCount);
    EXPECT_EQ(2u, m().appendixCount[0]);
    EXPECT_EQ(0u, m().appendixCount[1]);
    EXPECT_EQ(5u, m().appendix[0][0].firstVertex01 & 0xFFFF);
    EXPECT_EQ(9u, m().appendix[0][0].firstVertex01 >> 16);
    ASSERT_NE(nullptr, m().blockDatabases[0]);
    ASSERT_NE(nullptr, m().blockDatabases[1]);
    EXPECT_NE(nullptr, m().blockObjects[0]);
    EXPECT_NE(nullptr, m().standObject);
    ASSERT_NE(nullptr, m().animDatabase);
    // Two textures for each of 21 frames, the second of a pair 21 places after the first.
    EXPECT_EQ(42, m().animDatabase->getTextureNumber());
    EXPECT_EQ(nullptr, CAudience2DAppendixDataLoad::load_item_);

    // Done: a further call only refreshes the camera.
    m().viewCamera = nullptr;
    // Step 19 is the resting step. The camera is cleared by hand to show that exec sets it again
    // while the step stays put.
    EXPECT_EQ(1, load().exec());
    EXPECT_EQ(g_pTennis->pCamera_->getCamera(), m().viewCamera);
    EXPECT_EQ(19, load().getStep());

    // finish releases everything and the manager keeps none of it.
    load().finish();
    // The second call finds nothing left to release and must do no harm. After it exec returns 0,
    // so the loader stays idle until the next init.
    load().finish();
    EXPECT_EQ(nullptr, m().blockDatabases[0]);
    EXPECT_EQ(nullptr, m().blockObjects[0]);
    EXPECT_EQ(nullptr, m().standObject);
    EXPECT_EQ(nullptr, m().animDatabase);
    EXPECT_EQ(nullptr, load().animDatabase);
    EXPECT_EQ(0, load().exec());
}

// The index buffer through make: the chosen variant's quads, then fillers,
// no more than the geometry's vertices allow.
TEST_F(CrowdFiles, MakeWritesTheBlocksIndexBuffer) {
    putStageTwo(crowdwriter::appendix({{8, 8, 4, 0, 1.0f, 0.0f}, {4, 0, 0, 0, -1.0f, 0.0f}}),
                crowdwriter::appendix({kTWO_QUADS}));
    ASSERT_TRUE(loadStage(2));
    // The camera is a local, and the manager keeps only its address. It is installed after the
    // load, whose exec would put the game's camera back, and is cleared again before the test
    // ends.
    _sCamera view;
    view.vEye = {100.0f, 10.0f, 0.0f};
    view.vTarget = {0.0f, 10.0f, 0.0f};
    m().viewCamera = &view;
    m().make(false, 0);
    EXPECT_EQ(0, m().billboardVariant[0][0]);
    EXPECT_EQ(M::kHIDDEN, m().billboardVariant[0][1]);
    // The pointer is kept for the checks after later calls of make, which write into this same
    // buffer.
    auto* ib = static_cast<const uint16_t*>(m().blockDatabases[0]->lockIndexBuffer());
    ASSERT_NE(nullptr, ib);
    // 32 vertices: 48 indices copied of the 3 x 2 x 6 + 3 x 1 x 6 built.
    ASSERT_EQ(96, m().blockDatabases[0]->indexBytes());
    // The first record faces the eye on +x, so variant 0 is used, which starts at vertex 8. Its
    // two quads fill entries 0 to 11, and the filler's 0 1 2 begins at 12.
    const std::vector<uint16_t> want = {8, 9, 10, 8, 10, 11, 12, 13, 14, 12, 14, 15};
    EXPECT_EQ(want, std::vector<uint16_t>(ib, ib + 12));
    EXPECT_EQ(0, ib[12]);
    EXPECT_EQ(2, ib[14]);

    // Seen from the other side: variant 1 of the first, hidden; the second
    // faces the camera.
    view.vEye = {-100.0f, 10.0f, 0.0f};
    m().make(false, 0);
    EXPECT_EQ(M::kHIDDEN, m().billboardVariant[0][0]);
    EXPECT_EQ(0, m().billboardVariant[0][1]);
    // A reset ignores the camera, still on the -x side here, and brings the first record back to
    // variant 0 at vertex 8.
    m().make(true, 0);
    EXPECT_EQ(0, m().billboardVariant[0][0]);
    EXPECT_EQ(8, ib[0]);
    // 70 degrees round: variant 1 of the first group.
    view.vEye = {100.0f * std::cos(70.0f / 57.29578f), 10.0f, 100.0f * std::sin(70.0f / 57.29578f)};
    // The facing of 0 less a heading of 70 is -70, between the limits -45 and -95, so variant 1
    // with first vertex 4 is shown.
    m().make(false, 0);
    EXPECT_EQ(1, m().billboardVariant[0][0]);
    EXPECT_EQ(4, ib[0]);

    // A list shorter than the geometry: no more than it holds is written.
    m().viewCamera = nullptr;
    load().finish();
    // One quad in the list leaves 6 indices, 12 bytes, although the geometry would allow 48. The
    // copy has to respect the smaller of the two.
    put("A_Ita3F_All_01.qfo", crowdwriter::block({.quads = 8, .listQuads = 1}));
    ASSERT_TRUE(loadStage(2));
    m().make(true, 0);
    ASSERT_EQ(12, m().blockDatabases[0]->indexBytes());
    const auto* shortList = static_cast<const uint16_t*>(m().blockDatabases[0]->lockIndexBuffer());
    EXPECT_EQ(8, shortList[0]);
    EXPECT_EQ(0, shortList[6]);

    // -1: only stored; nothing rebuilt or drawn.
    m().billboardVariant[0][0] = 2;
    m().make(false, M::kLEVEL_NONE);
    EXPECT_EQ(2, m().billboardVariant[0][0]);
    m().viewCamera = nullptr;
}

TEST_F(CrowdFiles, TheAnimationSwapsTheTexturePairOfEachGroup) {
    putStageTwo(crowdwriter::appendix({kTWO_QUADS}), crowdwriter::appendix({kTWO_QUADS}));
    ASSERT_TRUE(loadStage(2));
    ASSERT_NE(nullptr, KScene::Scene::instance_);
    m().init();
    m().playKansei(4);
    // Kind 4 runs at speed 3, so nine steps reach entry 9 of each ready table: frame 7 for group 0
    // and frame 6 for the other two. All are past 0, so a texture left unchanged would be noticed.
    for (int f = 0; f < 9; ++f) m().exec();
    KScene::SceneDatabase* db = m().blockDatabases[1];
    for (int j = 0; j < 3; ++j) {
        // State j of a block belongs to group j, and its material takes the two textures of that
        // group's current frame.
        const KScene::Material* material = KScene::Scene::instance_->getMaterial(db->getState(j));
        ASSERT_NE(nullptr, material) << j;
        const int f = m().groupFrame[j];
        EXPECT_GT(f, 0);
        EXPECT_EQ(m().animDatabase->getTexture(f), material->getTexture(0)) << j;
        EXPECT_EQ(m().animDatabase->getTexture(f + 21), material->getTexture(1)) << j;
    }
    m().stopKansei();
}

// A fourth textured state gets no group and keeps its texture.
TEST_F(CrowdFiles, StatesPastTheThirdAreLeftAlone) {
    putStageTwo(crowdwriter::appendix({kTWO_QUADS}), crowdwriter::appendix({kTWO_QUADS}));
    put("A_Ita3F_All_02.qfo", crowdwriter::block({.quads = 4, .states = 4}));
    ASSERT_TRUE(loadStage(2));
    KScene::SceneDatabase* db = m().blockDatabases[1];
    ASSERT_EQ(4, db->getStateNumber());
    const KScene::Material* fourth = KScene::Scene::instance_->getMaterial(db->getState(3));
    ASSERT_NE(nullptr, fourth);
    // Read before the cheer starts, as the comparison after five steps needs the texture the model
    // came with.
    const _sSerial::_sTexture* before = fourth->getTexture(0);
    m().playKansei(4);
    for (int f = 0; f < 5; ++f) m().exec();
    EXPECT_EQ(before, fourth->getTexture(0));
    m().stopKansei();
}

// A damaged block model is tried again three times, then the crowd goes on
// without it.
TEST_F(CrowdFiles, AModelThatStaysUnusableIsLeftOut) {
    putStageTwo(crowdwriter::appendix({kTWO_QUADS}), crowdwriter::appendix({kTWO_QUADS}));
    putText("A_Ita3F_All_01.qfo", "not a scene database");
    ASSERT_TRUE(loadStage(2));
    EXPECT_EQ(nullptr, m().blockDatabases[0]);
    EXPECT_EQ(nullptr, m().blockObjects[0]);
    EXPECT_NE(nullptr, m().blockDatabases[1]);
    EXPECT_EQ(1u, m().appendixCount[1]);
    // make and draw go over all blocks of the set, so they have to step over the one whose
    // database is null.
    m().make(true, 0);
    m().draw();
}

// Nothing on disk: every model is left out, the load still completes.
TEST_F(CrowdFiles, NoFilesStillCompletes) {
    ASSERT_TRUE(loadStage(0));
    // blockCount tells how many blocks the stage's set has, not how many were loaded, so each use
    // of a block must check for null.
    EXPECT_EQ(3u, m().blockCount);
    EXPECT_EQ(nullptr, m().animDatabase);
    EXPECT_EQ(0u, m().appendixCount[2]);
    // Stage 0: level 1 settles on 3 over two frames.
    m().make(false, 1);
    // Each draw puts the current level through the stage's table and stores the result: 1 becomes
    // 2, then 3, and 3 stays 3.
    for (uint32_t want : {2u, 3u, 3u}) {
        m().draw();
        EXPECT_EQ(want, m().crowdLevel);
    }
    m().make(false, M::kLEVEL_NONE);
    m().draw();
    EXPECT_EQ(M::kLEVEL_NONE, m().crowdLevel);
}

// A second init over a load still held releases it first.
TEST_F(CrowdFiles, InitOverAHeldLoadReleasesIt) {
    putStageTwo(crowdwriter::appendix({kTWO_QUADS}), crowdwriter::appendix({kTWO_QUADS}));
    ASSERT_TRUE(loadStage(2));
    // No finish in between: init has to let go of the first load itself, and the second must then
    // complete as usual.
    ASSERT_TRUE(loadStage(2));
    EXPECT_NE(nullptr, m().blockDatabases[1]);
}

}  // namespace

namespace {

// The ending's animation: fast when wide, left alone while one runs; its
// stop winds every group down.
TEST_F(CrowdCheerRoot, EndingAnimationStartsAndStops) {
    // The wide flag is global, so it is put back straight after the one call that reads it, before
    // a failing check could matter to other tests.
    const bool wide = tennis::bWide_;
    tennis::bWide_ = true;
    // A frame other than 0 shows whether the start resets the picture; it must carry on from where
    // the group stands.
    m().groupFrame[1] = 7;
    m().setTextureAnimEnding();
    tennis::bWide_ = wide;
    EXPECT_EQ(1, m().animRunning);
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(M::SPEED_FAST, m().groupSpeed[g]);
        EXPECT_EQ(M::getTextureAnimLoop(g, M::SPEED_FAST), m().groupLoopLength[g]);
    }
    EXPECT_EQ(7, m().groupFrame[1]);
    // Changed by hand so that a second start would be noticed if it set the speeds again while the
    // animation runs.
    m().groupSpeed[0] = M::SPEED_SLOW;
    m().setTextureAnimEnding();
    EXPECT_EQ(M::SPEED_SLOW, m().groupSpeed[0]);
    m().stopTextureAnimEnding();
    EXPECT_EQ(0, m().animRunning);
    EXPECT_EQ(1, m().animStopping);
    for (int g = 0; g < 3; ++g) EXPECT_EQ(M::PHASE_STOPPING, m().groupPhase[g]);
}

}  // namespace
