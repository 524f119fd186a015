// Key synthesis: the fixed lever directions, the halves that moves and
// targets are mirrored onto, the run lever's stopping radius and snapping,
// the 8-way sectors, the target and serve steering and the key commands.
#include <gtest/gtest.h>

#include <cmath>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/player/Player.h"
#include "src/system/System.h"
#include "tests/game/ai/AiFixture.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::AiTest;

constexpr float kPi = 3.14159265f;
// Length of each component of a diagonal lever of length 1, that is 1 / sqrt(2). The tests compare
// it with EXPECT_EQ, so the float's last digits matter.
constexpr float kD = 0.70710677f;

class KeyTest : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        setUpMatch(2);
        // A ball waiting for the serve shrinks the radius in which the run lever rests to 5, so
        // the tests start with the flag off and StoppingRadius sets it where a case asks for it.
        ball0().ulState_ &= ~player_ai::kBALL_WAIT_SERVE;
    }
    // Slot 1's brain with its player at (0, 0, z).
    player_ai& brainAt(float z) {
        // The call moves the player but clears no keys itself, so tests that read a.key assign a
        // fresh record first.
        place(1, {0.0f, 0.0f, z});
        return ai(1);
    }
};

// The mirroring negates x and z together, as if the player were turned half a circle: direction 0
// is (-1, -1) at z = 100 and (1, 1) at z = -100.
TEST_F(KeyTest, FixedLeverDirectionsAreMirroredForTheOtherHalf) {
    EXPECT_EQ((_sVector3d{-1.0f, 0.0f, -1.0f}), brainAt(100.0f).getKeyDir(0));
    EXPECT_EQ((_sVector3d{1.0f, 0.0f, 1.0f}), brainAt(-100.0f).getKeyDir(0));
    // A player exactly on z = 0 counts with the positive half.
    EXPECT_EQ((_sVector3d{-1.0f, 0.0f, -1.0f}), brainAt(0.0f).getKeyDir(0));
    EXPECT_EQ((_sVector3d{1.0f, 0.0f, 0.0f}), brainAt(100.0f).getKeyDir(4));
    EXPECT_EQ((_sVector3d{-1.0f, 0.0f, 0.0f}), brainAt(-100.0f).getKeyDir(4));
    // An index that names no direction, above or below the table, gives a resting lever.
    EXPECT_EQ(_sVector3d{}, brainAt(100.0f).getKeyDir(6));
    EXPECT_EQ(_sVector3d{}, brainAt(100.0f).getKeyDir(-1));
}

// Only the sign of z is changed, by the half the player stands on: from z = 100 a given -50
// becomes 50 for the move and stays -50 for the target. x is kept, and the height of 9 is dropped
// to 0.
TEST_F(KeyTest, MovesStayOnTheOwnHalfAndTargetsOnTheOther) {
    const struct {
        float playerZ, givenZ, moveZ, targetZ;
    } cases[] = {{100.0f, -50.0f, 50.0f, -50.0f}, {100.0f, 50.0f, 50.0f, -50.0f},
                 {-100.0f, 50.0f, -50.0f, 50.0f}, {-100.0f, -50.0f, -50.0f, 50.0f}};
    for (const auto& c : cases) {
        player_ai& a = brainAt(c.playerZ);
        a.setMove({7.0f, 9.0f, c.givenZ});
        a.setTarget({-7.0f, 9.0f, c.givenZ}, 3);
        EXPECT_EQ((_sVector3d{7.0f, 0.0f, c.moveZ}), a.vMove) << c.playerZ << " " << c.givenZ;
        EXPECT_EQ((_sVector3d{-7.0f, 0.0f, c.targetZ}), a.vTarget) << c.playerZ << " " << c.givenZ;
        EXPECT_EQ(3, a.slTargetKind);
        // After a setMove that is given just a place, the two extra move fields hold these values.
        EXPECT_EQ(-1, a.slMoveA);
        EXPECT_EQ(0, a.slMoveB);
    }
}

// The sector is the angle in steps of pi / 4, rounded to the nearest and wrapped into 0 to 7: -3
// pi / 4 is step -3, hence 5, while pi and -pi both end in 4. The border between sectors 0 and 1
// is pi / 8, tried from both sides.
TEST_F(KeyTest, SectorsAreTheNearestEighthAlsoAtPlusAndMinusPi) {
    const struct {
        float a;
        long sector;
    } cases[] = {{0.0f, 0},         {kPi / 2, 2},       {-kPi / 2, 6},        {kPi, 4},     {-kPi, 4},
                 {kPi / 8 - 0.01f, 0}, {kPi / 8 + 0.01f, 1}, {3 * kPi / 4, 3}, {-3 * kPi / 4, 5}, {-0.1f, 0}};
    for (const auto& c : cases) EXPECT_EQ(c.sector, player_ai::leverSector(c.a)) << c.a;
    // leverOf drops the length of its argument: 5 straight along z gives 1, and (-3, 3) gives a
    // diagonal of length 1.
    EXPECT_EQ((_sVector3d{0.0f, 0.0f, -1.0f}), player_ai::leverOf({0.0f, 0.0f, -5.0f}));
    EXPECT_EQ((_sVector3d{-kD, 0.0f, kD}), player_ai::leverOf({-3.0f, 0.0f, 3.0f}));
}

// The radius inside which the run lever rests, by what the player does.
TEST_F(KeyTest, StoppingRadius) {
    struct Case {
        const char* name;
        bool buttonA, ballWaits;
        long run;
        float speed;
        // Whether the lever was already held in the previous keys. For run kind 0 this keeps the
        // radius at 5 even at speed 1, where a resting lever gets 20 at speed 0.4 already.
        bool prevLever;
        float radius;
    } cases[] = {
        {"A pressed", true, false, -1, 2.0f, false, 5.0f},
        {"ball waits for the serve", false, true, -1, 2.0f, false, 5.0f},
        {"no run, fast", false, false, -1, 1.0f, false, 20.0f},
        {"no run, medium", false, false, -1, 0.5f, false, 10.0f},
        {"no run, slow", false, false, -1, 0.2f, false, 5.0f},
        {"run kind 1, medium", false, false, 1, 0.5f, false, 10.0f},
        {"run kind 3, medium", false, false, 3, 0.5f, false, 20.0f},
        {"run kind 3, slow", false, false, 3, 0.25f, false, 5.0f},
        {"run kind 0, lever held", false, false, 0, 1.0f, true, 5.0f},
        {"run kind 0, fast", false, false, 0, 0.4f, false, 20.0f},
        {"run kind 0, slow", false, false, 0, 0.2f, false, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each radius is tried from 0.01 inside and 0.01 outside, which pins it down without
        // reading it from the brain.
        for (const float off : {-0.01f, 0.01f}) {
            player_ai& a = brainAt(100.0f);
            runRecord(1, c.run);
            // (0.6, 0.8) has length 1, so the frame's movement is exactly as long as c.speed: 2
            // gives (1.2, 1.6).
            pl(1).vMove_frame = {c.speed * 0.6f, 0.0f, c.speed * 0.8f};
            // The ball is shared by the cases, so the flag is both set and cleared here. Left over
            // from the second case, it would hold the later ones at radius 5.
            if (c.ballWaits)
                ball0().ulState_ |= player_ai::kBALL_WAIT_SERVE;
            else
                ball0().ulState_ &= ~player_ai::kBALL_WAIT_SERVE;
            a.keyPrev.vDir = c.prevLever ? _sVector3d{1.0f, 0.0f, 0.0f} : _sVector3d{};
            a.key = tnsKeyRecord{};
            a.key.cButton_a = c.buttonA ? 1 : 0;
            // The same 0.6 / 0.8 split puts the goal at the wanted distance from the player at (0,
            // 0, 100). For radius 20 less 0.01 that is (11.994, 0, 115.992), still on the own
            // half, so setMove does not mirror it.
            a.setMove({(c.radius + off) * 0.6f, 0.0f, 100.0f + (c.radius + off) * 0.8f});
            a.setKey_Move(false);
            // Inside the radius the lever must rest, outside it must point somewhere. Which way it
            // points is left to the snapping test.
            EXPECT_EQ(off < 0.0f, a.key.vDir == _sVector3d{}) << off;
        }
    }
}

// Snapping goes by axis and not by the nearest eighth: in these cases an offset of 5 or less along
// an axis is dropped and one of 6 or more counts. So (12, 5) gives plain x although its angle is
// just past pi / 8, and (12, -100) is still diagonal.
TEST_F(KeyTest, TheRunLeverSnapsToEightDirections) {
    const struct {
        _sVector3d d, lever;
    } cases[] = {
        {{12.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 0.0f}},
        {{12.0f, 0.0f, 6.0f}, {kD, 0.0f, kD}},
        // Far across and much further along: still diagonal.
        {{12.0f, 0.0f, -100.0f}, {kD, 0.0f, -kD}},
        {{9.0f, 0.0f, 4.4f}, {1.0f, 0.0f, 0.0f}},
        {{4.4f, 0.0f, -9.0f}, {0.0f, 0.0f, -1.0f}},
        {{-6.0f, 0.0f, 8.0f}, {-kD, 0.0f, kD}},
        {{0.0f, 0.0f, 6.0f}, {0.0f, 0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        // The player is on the negative half, yet the expected levers follow the offset's own
        // signs: the run lever is not mirrored as the fixed directions are.
        player_ai& a = brainAt(-100.0f);
        a.key = tnsKeyRecord{};
        a.vMove = pl(1).vPos_old + c.d;
        a.setKey_Move(false);
        EXPECT_EQ(c.lever, a.key.vDir) << c.d.x << " " << c.d.z;
    }
}

// Kind 3 picks a fixed direction, while -1 and -2 steer from the player's present target toward
// the wanted one. Diagonals here are (1, 1), not scaled to length 1 as the run lever's are.
TEST_F(KeyTest, TargetLeverByKind) {
    const struct {
        long kind;
        _sVector3d want, lever;
    } cases[] = {
        {3, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, -1.0f}},  // fixed, mirrored on the z >= 0 half
        {-1, {10.0f, 0.0f, 3.0f}, {1.0f, 0.0f, 0.0f}},
        {-1, {10.0f, 0.0f, 8.0f}, {1.0f, 0.0f, 1.0f}},
        {-1, {-2.0f, 0.0f, -9.0f}, {0.0f, 0.0f, -1.0f}},
        {-1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},  // on the target
        {-2, {10.0f, 0.0f, 8.0f}, {1.0f, 0.0f, 1.0f}},  // no swing: no check
        {-3, {10.0f, 0.0f, 8.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        player_ai& a = brainAt(100.0f);
        pl(1).vTarget = {5.0f, 0.0f, -60.0f};
        // c.want is an offset from the player's present target, so a zero offset means the aim is
        // already right.
        a.vTarget = pl(1).vTarget + c.want;
        a.slTargetKind = static_cast<int32_t>(c.kind);
        // The key is not cleared before this call, so the rows that expect zero also need a
        // resting lever written over the previous row's.
        a.setKey_Target();
        EXPECT_EQ(c.lever, a.key.vDir) << c.kind << " " << c.want.x << " " << c.want.z;
    }
}

// The lever is the difference of the two targets scaled to length 1: (-3, -4) / 5 is (-0.6, -0.8).
// When x is held, z stays at -0.8 and is not stretched to -1, so the hold comes after the scaling.
TEST_F(KeyTest, ServeTargetLeverKeepsTheTargetInTheBoxAndCloser) {
    const struct {
        float playerX;
        _sVector3d target, want;
        float leverX, leverZ;
    } cases[] = {
        // Server on the right (x > 0): the box lies at negative x.
        {20.0f, {-20.0f, 0.0f, -40.0f}, {-23.0f, 0.0f, -44.0f}, -0.6f, -0.8f},
        // One step would cross the box's inner edge: x held.
        {20.0f, {-1.5f, 0.0f, -40.0f}, {1.5f, 0.0f, -44.0f}, 0.0f, -0.8f},
        // Straight across.
        {20.0f, {-20.0f, 0.0f, -40.0f}, {-23.0f, 0.0f, -40.0f}, -1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        player_ai& a = brainAt(100.0f);
        // brainAt puts the player at x = 0, but the side of the box depends on the sign of the
        // server's x, so the place is set once more.
        place(1, {c.playerX, 0.0f, 100.0f});
        pl(1).vTarget = c.target;
        a.vTarget = c.want;
        a.setKey_Target_Serve();
        EXPECT_NEAR(c.leverX, a.key.vDir.x, 1e-5f) << c.target.x;
        EXPECT_NEAR(c.leverZ, a.key.vDir.z, 1e-5f) << c.target.x;
    }
    player_ai& a = brainAt(100.0f);
    // With both targets equal the difference has no length, and the lever must rest instead of
    // being divided by zero.
    a.vTarget = pl(1).vTarget;
    a.setKey_Target_Serve();
    EXPECT_EQ(_sVector3d{}, a.key.vDir);
}

TEST_F(KeyTest, CommandsPlayTheirFrames) {
    // The first command is written straight into slCommand, past the checks that setCommand makes.
    // The number doubles as progress: 2 turns into 3 for its second frame, then into 0.
    player_ai& a = brainAt(100.0f);
    // Command 2: neutral, then away from the net with C, then nothing.
    a.slCommand = 2;
    const struct {
        _sVector3d lever;
        uint8_t c;
        int32_t left;
    } frames[] = {{{0.0f, 0.0f, 0.0f}, 0, 3}, {{0.0f, 0.0f, 1.0f}, 1, 0}, {{1.0f, 0.0f, 0.0f}, 0, 0}};
    for (const auto& f : frames) {
        a.key = tnsKeyRecord{};
        // A lever is already held, so the first frame shows that the command overrides it with
        // neutral and the third that an idle command leaves it alone.
        a.key.vDir = {1.0f, 0.0f, 0.0f};
        a.execCommand();
        EXPECT_EQ(f.lever, a.key.vDir);
        EXPECT_EQ(f.c, a.key.cButton_c);
        EXPECT_EQ(f.left, a.slCommand);
    }
    // Command 1 toward the net, 7 sideways by its argument.
    a.setCommand(1, 0);
    // A command still pending blocks a new one. Command 1 is over after one execCommand, so the
    // same request is taken the second time, and its argument -1 becomes the lever's x.
    a.setCommand(7, -1);
    EXPECT_EQ(1, a.slCommand);
    a.execCommand();
    EXPECT_EQ((_sVector3d{0.0f, 0.0f, -1.0f}), a.key.vDir);
    a.setCommand(7, -1);
    a.execCommand();
    EXPECT_EQ((_sVector3d{-1.0f, 0.0f, 0.0f}), a.key.vDir);
    EXPECT_EQ(1, a.key.cButton_c);
    EXPECT_EQ(0, a.slCommand);
}

TEST_F(KeyTest, CommandsThatNeedTheirShotAreRefusedWithoutIt) {
    player_ai& a = brainAt(30.0f);
    tnsSwingData swing{};
    // The player now points at a local, which is why the pointer is cleared before the test ends.
    pl(1).swingSearch.pSwingData = &swing;
    for (const long cmd : {2L, 4L, 6L}) {
        a.setCommand(cmd, 1);
        EXPECT_EQ(0, a.slCommand) << cmd;
    }
    // This flag refuses even command 1, which needs no special shot.
    swing.ulFlag = player_ai::kSW_NO_COMMAND;
    a.setCommand(1, 0);
    EXPECT_EQ(0, a.slCommand);
    pl(1).swingSearch.pSwingData = nullptr;
}

TEST_F(KeyTest, CommandEightAlternatesByTheFrameCountFromFiveAfterTheImpact) {
    player_ai& a = brainAt(100.0f);
    tnsSwingData swing{};
    swing.ulFlag = player_ai::kSW_ALTERNATE;
    pl(1).swingSearch.pSwingData = &swing;
    pl(1).ulFlag |= player_ai::kPL_SWINGING;
    // With the impact at 20 the presses begin at frame 25: 24.9 gives none. From there an even
    // system count presses B and an odd one A.
    swing.slImpactFrame = 20;
    loadMotions(2);
    // The count is shared by the whole process, so it is put back at the end.
    const uint32_t saved = _sSystem::ulCount.load();
    a.slCommand = 8;
    const struct {
        float frame;
        uint32_t count;
        uint8_t a, b;
    } frames[] = {{24.9f, 10, 0, 0}, {25.0f, 10, 0, 1}, {26.0f, 11, 1, 0}, {27.0f, 12, 0, 1}};
    for (const auto& f : frames) {
        ASSERT_NE(nullptr, swingAt(1, f.frame));
        // Set again after swingAt, so that each row runs on this swing and its impact frame
        // whatever swingAt selected.
        pl(1).swingSearch.pSwingData = &swing;
        _sSystem::ulCount = f.count;
        a.key = tnsKeyRecord{};
        a.execCommand();
        EXPECT_EQ(f.a, a.key.cButton_a) << f.frame;
        EXPECT_EQ(f.b, a.key.cButton_b) << f.frame;
        EXPECT_EQ(8, a.slCommand);
    }
    // The swing ends: the command goes without a press.
    pl(1).ulFlag &= ~player_ai::kPL_SWINGING;
    a.key = tnsKeyRecord{};
    a.execCommand();
    EXPECT_EQ(0, a.slCommand);
    EXPECT_EQ(0, a.key.cButton_a + a.key.cButton_b);
    _sSystem::ulCount = saved;
    pl(1).swingSearch.pSwingData = nullptr;
}

TEST_F(KeyTest, SwingButtons) {
    const struct {
        long kind;
        uint8_t a, b, c;
    } cases[] = {{0, 1, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 1}, {3, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const auto& c : cases) {
        player_ai& a = brainAt(100.0f);
        // The record is cleared for each row, so a button from the previous kind cannot pass for
        // this one's. Kinds outside 0 to 2 press none.
        a.key = tnsKeyRecord{};
        a.setKeySwing(c.kind);
        EXPECT_EQ(c.a, a.key.cButton_a) << c.kind;
        EXPECT_EQ(c.b, a.key.cButton_b) << c.kind;
        EXPECT_EQ(c.c, a.key.cButton_c) << c.kind;
    }
}

}  // namespace
