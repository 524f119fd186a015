// The alternate in-play camera (mode 3) on a court in a known state. Its
// screen extents come from the rendered view, so every frame first does
// what the draw phase does: pass 1 takes view 1's matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "game/ball/Ball.h"
#include "game/core/MtrLoop.h"
#include "game/core/MtrMath.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/CameraAlt.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "src/scene/SceneManager.h"
#include "src/system/System.h"
#include "tests/support/CourtState.h"

namespace {

using V3 = _sSerial::_sVector3d;
using testsupport::CourtState;

constexpr float kTilt = 3488.0f * 3.14159265f / 32768.0f;

// A director that keeps the workings of its last mode-3 frame.
class AltDirector : public camera {
public:
    void KeyAction() override {
        if (slMode == kMODE_GAME_ALT)
            cameraAltStep(*this, &last);
        else
            camera::KeyAction();
    }
    cameraAltFrame last;
};

bool finite(const V3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class AltCamera : public ::testing::Test {
protected:
    void SetUp() override {
        window_[0] = _sSystem::ulWindowSizeX;
        window_[1] = _sSystem::ulWindowSizeY;
        _sSystem::ulWindowSizeX = 640;
        _sSystem::ulWindowSizeY = 480;
        ASSERT_TRUE(court_.start());
        pass_ = _sSceneManager::get(1);
        ASSERT_NE(nullptr, pass_);
        pass_->viewport.width = 640;
        pass_->viewport.height = 480;
    }
    void TearDown() override {
        delete cam_;
        court_.stop();
        _sSystem::ulWindowSizeX = window_[0];
        _sSystem::ulWindowSizeY = window_[1];
    }

    // A match of 2 or 4 players, the near ones at z 110, the far at -110,
    // the ball served and resting at the net, play running (the judgement
    // count-down negative); then mode 3 and its set-up.
    void start(long players) {
        court_.startMatch(players, 1);
        for (long s = 0; s < players; ++s)
            court_.setPlayer(s, {.position = {(s & 2) ? 30.0f : -20.0f, 0.0f, (s & 1) ? -110.0f : 110.0f}});
        court_.setBall({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        court_.ball0().ucBound_ = 2;
        court_.theMatch().execCountTimer();
        delete cam_;
        cam_ = new AltDirector();
        d().slMode = camera::kMODE_GAME_ALT;
        d().reset();
    }
    AltDirector& d() { return *cam_; }
    // One frame: the rendered view into pass 1, then the director's frame.
    const cameraAltFrame& step() {
        pass_->mtxView = d().getCamera()->mtxView;
        pass_->mtxProj = d().getCamera()->mtxProj;
        d().procMain();
        return d().last;
    }
    // Where a point lands on the view the last frame was measured on.
    static void onScreen(const V3& p, int32_t* x, int32_t* y) {
        float fx = 0.0f, fy = 0.0f;
        mtrMath::vecToScr_brannoc(p, &fx, &fy);
        *x = static_cast<int32_t>(fx);
        *y = static_cast<int32_t>(fy);
    }
    // A call (a let): the judgement count-down starts at 60.
    void call() {
        court_.theMatch().ready();
        court_.theMatch().checkBallEvent(match::kBALL_LET);
    }
    // Ball 0 in open play at p, bounced `bounces` times, flying with v.
    void openBall(const V3& p, const V3& v, uint8_t bounces) {
        court_.setBall(p, v);
        court_.ball0().ulState_ &= ~0x20u;
        court_.ball0().ucBound_ = bounces;
    }

    CourtState court_;
    AltDirector* cam_ = nullptr;
    _sSceneManager* pass_ = nullptr;
    uint32_t window_[2] = {0, 0};
};

TEST_F(AltCamera, TheFirstFrameTakesTheTiltTheDistanceAndTheTargetAsTheyAre) {
    start(2);
    // A ball that would take a hold on any later frame.
    openBall({20.0f, 150.0f, -60.0f}, {0.0f, 0.0f, -2.0f}, 0);
    const cameraAltFrame& f = step();
    EXPECT_NEAR(0.33441f, d().fTilt, 1e-5f);
    EXPECT_NEAR(358.24f, f.L0, 0.05f);
    EXPECT_EQ(0, d().bHoldSet[0] + d().bHoldSet[1]);
    EXPECT_EQ(0, d().slHoldTimer[0] + d().slHoldTimer[1]);
    EXPECT_FLOAT_EQ(std::max(std::min(f.Lg, f.L0), 300.0f), d().fAltDist);
    EXPECT_EQ(f.aim, d().vecTar);
    EXPECT_EQ(0, d().bAltFirst);
    // The eye on the ray toward (0, 122, 375), a tenth of the aim's x aside.
    const float r = std::sqrt(122.0f * 122.0f + 375.0f * 375.0f);
    EXPECT_FLOAT_EQ(d().vecTar.x / 10.0f, d().vecPos.x);
    EXPECT_FLOAT_EQ(d().fAltDist * 122.0f / r, d().vecPos.y);
    EXPECT_FLOAT_EQ(d().fAltDist * 375.0f / r, d().vecPos.z);
    EXPECT_EQ(d().vecPos, d().getCamera()->vEye);
    EXPECT_EQ(d().vecTar, d().getCamera()->vTarget);
}

TEST_F(AltCamera, TheSetUpStandsBehindTheOtherBaselineEveryOtherPairOfGames) {
    struct Case {
        long games;
        bool reversed;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.games);
        start(2);
        court_.winGames(0, c.games);
        d().ulPlayFlags = 0x6;
        d().reset();
        EXPECT_EQ(c.reversed ? 375.0f * -1.0f : 375.0f, d().vecPos.z);
        EXPECT_EQ(122.0f, d().vecPos.y);
        EXPECT_EQ(c.reversed ? 0x7u : 0x6u, d().ulPlayFlags);
        EXPECT_EQ(20.0f, d().fFov);
        court_.theMatch().execCountTimer();
        for (int i = 0; i < 5; ++i) step();
        EXPECT_EQ(c.reversed, d().vecPos.z < 0.0f);
        EXPECT_GE(d().fAltDist, 300.0f);
    }
}

TEST_F(AltCamera, InAttractTheDistanceIsExactlyThreeHundredAndThePlayersFixed) {
    start(2);
    g_pTennis->pLoopManager_->setMode(1);
    g_pTennis->pLoopManager_->exec();
    ASSERT_TRUE(g_pTennis->pLoopManager_->checkMode(1));
    court_.theMatch().execCountTimer();
    ASSERT_LT(court_.theMatch().getJudge_timer(), 0);
    step();
    for (int i = 0; i < 5; ++i) {
        court_.setPlayer(0, {.position = {70.0f * i, 0.0f, 60.0f}});
        const cameraAltFrame& f = step();
        EXPECT_EQ(300.0f, d().fAltDist) << i;
        EXPECT_FLOAT_EQ(-31.6f, f.lo.x);
        EXPECT_FLOAT_EQ(10.1f, f.hi.x);
        EXPECT_FLOAT_EQ(134.8f, f.hi.z);
    }
}

// Doubles never place the eye farther than 400 from the centre by the base
// length; singles may.
TEST_F(AltCamera, DoublesKeepTheBaseLengthWithinFourHundred) {
    for (long players : {2L, 4L}) {
        SCOPED_TRACE(players);
        start(players);
        step();
        // Last frame's eye looked down at its aim under 0.5 rad, from 500.
        d().vecAltAim = {0.0f, 0.0f, d().vecPos.z - d().vecPos.y / std::tan(0.5f)};
        d().fAltDist = 500.0f;
        d().slFrame = 10;
        const cameraAltFrame& f = step();
        EXPECT_NEAR(0.5f, d().fTilt, 1e-5f);
        if (players == 2) {
            EXPECT_NEAR(502.15f, f.L0, 0.1f);
            EXPECT_GT(d().fAltDist, 400.0f);
        } else {
            EXPECT_EQ(400.0f, f.L0);
            EXPECT_EQ(400.0f, d().fAltDist);
        }
    }
}

TEST_F(AltCamera, UntilTheFarServerStrikesTheFarCornerAndTheServePointStayInView) {
    start(2);
    const match& m = court_.theMatch();
    const float serverZ = m.getPlayerPosition(m.getServer()).z;
    // The camera on the receiver's side.
    if (serverZ >= 0.0f) {
        d().vecPos.z = -d().vecPos.z;
        d().ulPlayFlags |= camera::kPLAY_REVERSED;
    }
    const float s = serverZ >= 0.0f ? 1.0f : -1.0f;
    const int h = serverZ >= 0.0f ? 0 : 1;
    court_.setBall({0.0f, 40.0f, 118.0f * s}, {0.0f, 0.0f, 0.0f}, false);
    step();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        int32_t x = 0, y = 0;
        pass_->mtxView = d().getCamera()->mtxView;
        pass_->mtxProj = d().getCamera()->mtxProj;
        onScreen({10.0f, 40.0f, 40.0f * s}, &x, &y);
        const cameraAltFrame& f = step();
        const V3 corner = h == 0 ? f.hi : f.lo;
        EXPECT_EQ(123.0f * s, corner.z);
        EXPECT_EQ(40.0f, corner.y);
        EXPECT_EQ(V3(corner.x, 40.0f, 123.0f * s), d().vecHoldPos[h]);
        EXPECT_EQ(99, d().slHoldSign[h]);
        EXPECT_EQ(59, d().slHoldTimer[h]);
        EXPECT_LE(f.left, x);
        EXPECT_GE(f.right, x);
        EXPECT_LE(f.bottom, y);
        EXPECT_GE(f.top, y);
    }
    // Struck: the serve hold runs out a frame at a time.
    court_.setBall({0.0f, 40.0f, 118.0f * s}, {0.0f, 0.0f, -3.0f * s}, true);
    court_.ball0().ulState_ |= 0x20u;
    for (int32_t t = 58; t > 50; --t) {
        step();
        EXPECT_EQ(t, d().slHoldTimer[h]);
    }
}

TEST_F(AltCamera, ABallTakesPartUntilItsSecondBounce) {
    struct Case {
        uint8_t bounces;
        bool held;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bounces));
        start(2);
        step();
        step();
        // High over the far half, flying away from the camera.
        openBall({20.0f, 150.0f, -60.0f}, {0.0f, 0.0f, -2.0f}, c.bounces);
        const cameraAltFrame& f = step();
        if (c.held) {
            EXPECT_EQ(1, d().bHoldSet[1]);
            EXPECT_EQ(59, d().slHoldTimer[1]);
            EXPECT_EQ(-1, d().slHoldSign[1]);
            EXPECT_EQ(V3(0.0f, 0.0f, -2.0f), d().vecHoldVel[1]);
            EXPECT_EQ(55.0f, f.lo.y);
            EXPECT_EQ(-60.0f, f.lo.z);
        } else {
            EXPECT_EQ(0, d().bHoldSet[0] + d().bHoldSet[1]);
            EXPECT_EQ(0, d().slHoldTimer[0] + d().slHoldTimer[1]);
            EXPECT_EQ(20.0f, f.lo.y);
            EXPECT_EQ(-120.0f, f.lo.z);
        }
    }
}

TEST_F(AltCamera, NoHoldIsTakenWhileACallIsMade) {
    start(2);
    step();
    step();
    call();
    ASSERT_GE(court_.theMatch().getJudge_timer(), 0);
    openBall({20.0f, 150.0f, -60.0f}, {0.0f, 0.0f, -2.0f}, 0);
    const float held = d().fAltDist;
    step();
    EXPECT_EQ(0, d().bHoldSet[1]);
    EXPECT_EQ(0, d().slHoldTimer[1]);
    // The distance holds while the call is made.
    EXPECT_EQ(held, d().fAltDist);
}

// The hold's count-down compares the recorded sign with the velocity
// itself, so it runs every frame while the ball keeps its direction.
TEST_F(AltCamera, AHoldRunsOutOverSixtyFrames) {
    start(2);
    step();
    step();
    openBall({20.0f, 150.0f, -60.0f}, {0.0f, 0.0f, -2.0f}, 0);
    step();
    ASSERT_EQ(59, d().slHoldTimer[1]);
    court_.ball0().ucBound_ = 2;
    for (int32_t t = 58; t >= 0; --t) {
        step();
        ASSERT_EQ(t, d().slHoldTimer[1]);
    }
    step();
    EXPECT_EQ(0, d().slHoldTimer[1]);
}

TEST_F(AltCamera, HoldsReArmWhenTheBallCrossesTheNet) {
    struct Case {
        float from, to;
        bool rearmed;
    };
    const Case cases[] = {{-10.0f, 10.0f, true}, {10.0f, -10.0f, true}, {5.0f, 10.0f, false}, {-0.0f, 3.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.to);
        start(2);
        step();
        step();
        d().bHoldSet[0] = d().bHoldSet[1] = 1;
        d().fHoldLimit[0] = d().fHoldLimit[1] = 5.0f;
        ball& b = court_.ball0();
        b.ucBound_ = 2;
        b.locus_[0].pos = {0.0f, 30.0f, c.from};
        b.locus_[1].pos = {0.0f, 30.0f, c.to};
        b.locus_[1].vec = {0.0f, 0.0f, c.to - c.from};
        b.fCursor_ = 1.0f;
        b.vPos_ = b.locus_[1].pos;
        step();
        EXPECT_EQ(c.rearmed ? 0 : 2, d().bHoldSet[0] + d().bHoldSet[1]);
        EXPECT_EQ(c.rearmed ? 0.0f : 5.0f, d().fHoldLimit[0]);
        EXPECT_EQ(c.rearmed ? 0.0f : 5.0f, d().fHoldLimit[1]);
    }
}

TEST_F(AltCamera, TheTargetSnapsWithinSevenTenthsAndOtherwiseStepsSteadily) {
    start(2);
    for (int i = 0; i < 200; ++i) step();
    ASSERT_LT(court_.theMatch().getJudge_timer(), 0);
    // Near the goal: taken at once.
    V3 from = d().vecAltAim + V3{0.3f, 0.0f, -0.3f};
    d().vecAltFollow = from;
    const cameraAltFrame& f = step();
    ASSERT_LE(std::sqrt((f.aim - from).getLengthSq()), 0.7f);
    EXPECT_EQ(f.aim, d().vecTar);
    // Farther: 0.28 a frame toward it.
    from = d().vecAltAim + V3{4.0f, 0.0f, 3.0f};
    d().vecAltFollow = from;
    const cameraAltFrame& g = step();
    const V3 moved = d().vecTar - from;
    EXPECT_NEAR(0.28f, std::sqrt(moved.getLengthSq()), 1e-5f);
    const V3 toward = g.aim - from;
    EXPECT_NEAR(0.28f * toward.x / std::sqrt(toward.getLengthSq()), moved.x, 1e-5f);
    EXPECT_EQ(d().vecTar, d().vecAltFollow);
    EXPECT_EQ(d().vecTar, d().getCamera()->vTarget);
}

TEST_F(AltCamera, TheAimGoesNoDeeperThanThirtyIntoTheFarHalf) {
    start(2);
    // Both players and the ball deep in the far half.
    court_.setPlayer(0, {.position = {0.0f, 0.0f, -100.0f}});
    court_.setPlayer(1, {.position = {0.0f, 0.0f, -115.0f}});
    bool capped = false;
    for (int i = 0; i < 120; ++i) {
        const cameraAltFrame& f = step();
        EXPECT_GE(f.aim.z, -30.0f) << i;
        capped = capped || f.aim.z == -30.0f;
    }
    EXPECT_TRUE(capped);
}

// Seeded rallies: random places, flights, bounces and calls; the view stays
// finite, on its ray, at least 300 away and aimed no deeper than 30 into
// the far half.
TEST_F(AltCamera, ASeededRallyStaysFiniteAndOnItsRay) {
    std::mt19937 rng(20261218u);
    std::uniform_real_distribution<float> x(-60.0f, 60.0f), z(10.0f, 150.0f), h(0.0f, 120.0f), v(-4.0f, 4.0f);
    for (long players : {2L, 4L}) {
        for (long games : {0L, 2L}) {
            SCOPED_TRACE(testing::Message() << players << " players, " << games << " games");
            start(players);
            court_.winGames(1, games);
            d().reset();
            long rally = 0;
            for (int frame = 0; frame < 600; ++frame) {
                for (long s = 0; s < players; ++s)
                    court_.setPlayer(s, {.position = {x(rng), 0.0f, (s & 1) ? -z(rng) : z(rng)}});
                if (rally-- <= 0) {
                    // Now and then a call.
                    if ((rng() & 3) == 0) call();
                    const V3 from{x(rng), 20.0f + h(rng) * 0.2f, (rng() & 1) ? z(rng) : -z(rng)};
                    court_.setBallFlight(from, {v(rng) * 0.3f, 1.0f + v(rng) * 0.3f, from.z > 0 ? -3.0f : 3.0f}, 0,
                                         (rng() & 7) != 0);
                    court_.ball0().ucBound_ = static_cast<uint8_t>(rng() % 3);
                    rally = 30 + static_cast<long>(rng() % 60);
                } else {
                    ball& b = court_.ball0();
                    b.fCursor_ += 1.0f;
                    b.vPos_ = b.getBallInfo()->pos;
                }
                court_.theMatch().execCountTimer();
                const cameraAltFrame& f = step();
                ASSERT_TRUE(finite(d().vecPos) && finite(d().vecTar)) << frame;
                ASSERT_TRUE(std::isfinite(f.Lg) && std::isfinite(f.L0)) << frame;
                const float side = d().vecPos.z > 0.0f ? 1.0f : -1.0f;
                EXPECT_EQ(games == 2 ? -1.0f : 1.0f, side);
                EXPECT_GE(d().fAltDist, 300.0f) << frame;
                if (players == 4) {
                    EXPECT_LE(f.L0, 400.0f) << frame;
                }
                EXPECT_NEAR(122.0f / 375.0f, d().vecPos.y / std::fabs(d().vecPos.z), 1e-5f) << frame;
                if ((f.aim.z < 0.0f ? -1.0f : 1.0f) != side) {
                    EXPECT_LE(std::fabs(f.aim.z), 30.0f) << frame;
                }
            }
        }
    }
}

}  // namespace
