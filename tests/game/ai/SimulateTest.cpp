// Position simulation and the shot simulations' bookkeeping: the freeze
// time, the free running frames, the adversary's, the runner's and the net
// runner's predicted places, and the player's state after every simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/ai/AiTactics.h"
#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/player/Player.h"
#include "tests/game/ai/AiFixture.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::AiTest;

bool finite(const _sVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class Simulate : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        setUpMatch(2);
    }
    // p's newest animation buffer plays motion kind k at frame f and speed s.
    void motion(long slot, signed char k, float f, float s) {
        player& p = pl(slot);
        p.slAnimTop = 0;
        player::tnsAnimBuffer& b = p.animBuffer[0];
        b.slMotionID = 7;
        b.scKind = k;
        b.fFrame = f;
        b.fSpeed = s;
        b.pSwingData = &swing;
    }
    tnsSwingData swing{};
};

TEST_F(Simulate, OffensiveOnlyForTheOtherSidesBallComingIn) {
    ballToward(0);
    EXPECT_TRUE(ai(0).isOffensive());
    // Last hit by the own side: never, whatever the direction.
    ball0().ucHitter_ = 0;
    EXPECT_FALSE(ai(0).isOffensive());
    ballToward(0, false);
    EXPECT_FALSE(ai(0).isOffensive());
}

TEST_F(Simulate, FreezeTime) {
    player_ai& a = ai(0);
    swing.slEndFrame = 30;
    ASSERT_EQ(180, pl(0).serveData()[10]);  // the serve row's end frame
    const struct {
        signed char kind;
        float frame, speed;
        long want;
    } cases[] = {
        {player::kKIND_STANCE, 0.0f, 1.0f, 0},   // running: free
        {player::kKIND_SWING, 10.0f, 2.0f, 10},  // (30 - 10) / 2
        {player::kKIND_SWING, 35.0f, 1.0f, 0},   // past the release: 0, not negative
        {player::kKIND_SERVE, 150.0f, 1.0f, 30},  // 180 - 150
        {player::kKIND_SWING, 10.0f, 0.0f, 0},   // a stopped motion
    };
    for (const auto& c : cases) {
        motion(0, c.kind, c.frame, c.speed);
        EXPECT_EQ(c.want, a.getFreezeTime(&pl(0))) << int(c.kind) << " " << c.frame;
    }
    pl(0).slAnimTop = -1;
    EXPECT_EQ(0, a.getFreezeTime(&pl(0)));
}

TEST_F(Simulate, MoveableArea) {
    player_ai& a = ai(0);
    _sVector3d pos{1.0f, 2.0f, 3.0f};
    pl(0).vMove = {};
    EXPECT_EQ(25.0f, a.simulateMoveableArea(30, pos));
    EXPECT_EQ(_sVector3d(1.0f, 2.0f, 3.0f), pos);  // no freeze: untouched
    pl(0).vMove = {0.5f, 0.0f, 0.0f};
    EXPECT_EQ(27.5f, a.simulateMoveableArea(30, pos));
    pl(0).vMove = {3.0f, 0.0f, 4.0f};
    EXPECT_EQ(30.0f, a.simulateMoveableArea(30, pos));
    swing.slEndFrame = 10;
    pl(0).vPos = {7.0f, 0.0f, 9.0f};
    motion(0, player::kKIND_SWING, 0.0f, 1.0f);
    EXPECT_EQ(15.0f, a.simulateMoveableArea(30, pos));  // 20 free frames standing
    // No animation carries the body on: where it stands.
    EXPECT_EQ(_sVector3d(7.0f, 0.0f, 9.0f), pos);
    EXPECT_EQ(0.0f, a.simulateMoveableArea(3, pos));
}

// A swing whose body travels 0.5 forward a frame: frozen until its release
// frame, the player is expected where that travel leaves it, turned to the
// court by its yaw.
TEST_F(Simulate, TheMotionEndIsWhereTheSwingLeavesThePlayer) {
    motionfile::Entries e = testsupport::matchMotions();
    const long id = player::aSwingData[0].slMotion;
    motionfile::Entries::value_type d = motionfile::run(80, {0.0f, 0.0f, 0.5f});
    d.animationName = e[id].animationName;
    e[id] = d;
    loadMotions(2, {0, 1, 0, 1}, e);
    ASSERT_FALSE(HasFatalFailure());
    player_ai& a = ai(0);
    player& p = pl(0);
    tnsSwingData* s = swingAt(0, 10.0f);
    ASSERT_NE(nullptr, s);
    const float release = static_cast<float>(s->slEndFrame);
    ASSERT_LT(10.0f, release);
    const float side = p.vRot.y == 0.0f ? 1.0f : -1.0f;  // facing +z or -z
    ASSERT_NEAR(0.0f, std::sin(p.vRot.y), 1e-6f);
    const _sVector3d at = p.vPos;
    _sVector3d pos{};
    a.simulateMoveableArea(200, pos);
    EXPECT_NEAR(at.x, pos.x, 1e-3f);
    EXPECT_NEAR(at.z + side * 0.5f * (release - 10.0f), pos.z, 1e-3f);
    // Past the release frame nothing freezes: the place is left alone.
    p.newestBuffer().fFrame = release + 1.0f;
    pos = {};
    a.simulateMoveableArea(200, pos);
    EXPECT_EQ(_sVector3d(), pos);
}

TEST_F(Simulate, AdversaryPosition) {
    player_ai& a = ai(0);
    player& A = pl(1);
    A.vMove = {};
    A.key.vDir = {};
    _sVector3d pos, vel;
    // Standing still at the net: predicted at depth 32 on its own half.
    A.vPos_old = {0.0f, 0.0f, 10.0f * (A.vPos_old.z < 0 ? -1.0f : 1.0f)};
    const float side = A.vPos_old.z < 0 ? -1.0f : 1.0f;
    a.simulateAdvensaryPosition({0.0f, 0.0f, 0.0f}, pos, vel, 100.0f, 0.0f);
    EXPECT_EQ(side * 32.0f, pos.z);
    EXPECT_EQ(_sVector3d(), vel);
    // Running back past the baseline: held at 118.85.
    A.vPos_old = {0.0f, 0.0f, side * 110.0f};
    A.vMove = {0.0f, 0.0f, side * 1.0f};
    a.simulateAdvensaryPosition({0.0f, 0.0f, 0.0f}, pos, vel, 100.0f, 0.0f);
    EXPECT_FLOAT_EQ(side * 118.85f, pos.z);
    // At its goal already with no time: no direction, no NaN.
    A.vMove = {};
    A.vPos_old = {0.0f, 0.0f, side * 118.85f};
    a.simulateAdvensaryPosition({0.0f, 0.0f, 0.0f}, pos, vel, 0.0f, 0.0f);
    EXPECT_TRUE(finite(pos));
    EXPECT_TRUE(finite(vel));
    EXPECT_EQ(_sVector3d(), vel);
    // Far from its goal with little time: part of the way at 0.9 a frame.
    A.vPos_old = {0.0f, 0.0f, side * 40.0f};
    a.simulateAdvensaryPosition({30.0f, 0.0f, 0.0f}, pos, vel, 0.0f, -9.0f);  // 9 frames
    EXPECT_NEAR(0.9f, vel.getLength(), 1e-4f);
    EXPECT_NEAR(8.1f, (pos - A.vPos_old).getLength(), 1e-3f);
}

TEST_F(Simulate, MovePositionAfterAFreezeAcceleratesOverSixtyFrames) {
    player_ai& a = ai(0);
    player& p = pl(0);
    swing.slEndFrame = 10;
    p.vPos = p.vPos_old;
    motion(0, player::kKIND_SWING, 0.0f, 1.0f);
    _sVector3d pos;
    // A ball far to the side: 30 frames of running after 10 of freeze.
    a.simulateMovePosition(&p, {-40.0f, 0.0f, 0.0f}, pos, 40);
    EXPECT_TRUE(finite(pos));
    EXPECT_NEAR(7.5f, std::fabs(pos.x - p.vPos_old.x), 1e-4f);
    // Without a run record a player drifts at 0.05 a frame; a crossing
    // straight ahead gives no NaN.
    p.slAnimTop = -1;
    p.vPos_old = {0.0f, 0.0f, p.vPos_old.z};
    a.simulateMovePosition(&p, {0.0f, 0.0f, 0.0f}, pos, 40);
    EXPECT_TRUE(finite(pos));
}

TEST_F(Simulate, NetPositionStaysFifteenFromTheNet) {
    player_ai& a = ai(0);
    player& p = pl(0);
    const float w = p.vDir.z;
    ASSERT_NE(0.0f, w);
    runRecord(0, 1, 0);  // a start straight ahead, toward the net
    _sVector3d pos, dir;
    for (long t : {0L, 50L, 100L, 400L}) {
        a.simulateNetPosition(&p, pos, dir, t);
        EXPECT_GE(std::fabs(pos.z), 15.0f) << t;
        EXPECT_NE(w, pos.z < 0.0f ? -1.0f : 1.0f) << t;
        EXPECT_EQ(_sVector3d(0.0f, 0.0f, w), dir);
    }
    runRecord(0, 0);  // standing: no run, no direction
    a.simulateNetPosition(&p, pos, dir, 100);
    EXPECT_EQ(_sVector3d(), dir);
    EXPECT_EQ(p.vPos_old.z, pos.z);
}

// ---- the player's state around the shot simulations ----

struct State {
    tnsSwingSearch search;
    uint32_t flags;
    int32_t pull, preset;
    explicit State(const player& p)
        : search(p.swingSearch), flags(p.ulFlag), pull(p.slPull_frame), preset(p.slTarget_preset) {}
    bool operator==(const State& o) const {
        const tnsSwingSearch &a = search, &b = o.search;
        return a.slSwing == b.slSwing && a.slTable == b.slTable && a.slImpactIndex == b.slImpactIndex &&
               a.slImpactFrames == b.slImpactFrames && a.vImpact == b.vImpact && a.vBall == b.vBall &&
               a.pSwingData == b.pSwingData && a.fPower == b.fPower && a.fMissX == b.fMissX &&
               flags == o.flags && pull == o.pull && preset == o.preset;
    }
};

TEST_F(Simulate, EverySimulationPutsThePlayersStateBack) {
    player& p = pl(0);
    ai_tactics& t = *ai(0).pTactics;
    ballToward(0);
    p.swingSearch.slSwing = 9;
    p.swingSearch.slImpactFrames = 12;
    p.swingSearch.vBall = {1.0f, 2.0f, 3.0f};
    p.ulFlag = 0x8 | 0x2000;
    p.slPull_frame = 4;
    p.slTarget_preset = 6;
    const State before(p);
    _sVector3d out, areas[6];
    unsigned long flags = 0;
    const struct {
        const char* name;
        void (*run)(ai_tactics&, player&, _sVector3d&, _sVector3d*, unsigned long&);
    } sims[] = {
        {"simulateSwing", [](ai_tactics& t, player&, _sVector3d& o, _sVector3d*, unsigned long& f) { t.simulateSwing(1, f, o); }},
        {"isSwingable", [](ai_tactics& t, player&, _sVector3d&, _sVector3d*, unsigned long&) { t.isSwingable(0); }},
        {"isAirshotable", [](ai_tactics& t, player&, _sVector3d&, _sVector3d*, unsigned long&) { t.isAirshotable(2); }},
        {"simulateKeyTarget", [](ai_tactics& t, player& p, _sVector3d& o, _sVector3d*, unsigned long&) { t.simulateKeyTarget(&p, o, {1, 0, 0}); }},
        {"simulateSnipeArea", [](ai_tactics& t, player& p, _sVector3d&, _sVector3d* a, unsigned long&) { t.simulateSnipeArea(&p, 1, a, true); }},
        {"simulateSnipeArea search", [](ai_tactics& t, player& p, _sVector3d&, _sVector3d* a, unsigned long&) { t.simulateSnipeArea(&p, 0, a, false); }},
    };
    for (const auto& s : sims) {
        s.run(t, p, out, areas, flags);
        EXPECT_TRUE(before == State(p)) << s.name;
    }
    // Early returns: before the flight time reaches 3.0.
    ball0().fCursor_ = 1.0f;
    EXPECT_FALSE(t.isSwingable(0));
    EXPECT_FALSE(t.isAirshotable(0));
    EXPECT_TRUE(before == State(p));
}

}  // namespace
