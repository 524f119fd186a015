// The replay camera on the headless root: a point recorded and replayed by
// the replay, the stage's camera positions parsed from a camera text the
// test writes, and the engine's generator seeded so that every draw of a
// shot is known. The shot choice, the frame routine (strokes, repeats,
// slow motion, switches, the bounce, the early end), the shots' searches and
// the visibility test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "sceneframe/CameraPhysics.h"
#include "src/scene/Random.h"
#include "tests/game/court/CameraShotFixture.h"
#include "tests/support/CourtState.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/CollisionFixture.h"

namespace {

using namespace shottest;

class ReplayCameraTest : public ShotCourt {
protected:
    void SetUp() override {
        ShotCourt::SetUp();
        ASSERT_EQ(0, court_.theMatch().getPoint_player());
        court_.setBall(kBounce, {0.0f, 0.0f, 0.0f});
    }

    ball& b() { return court_.ball0(); }

    // 120 frames of the point recorded with the ball resting at its last
    // place (the flight holds no bounce, so that is the bounce point), the
    // replay started, then mode 6 set up for the type with the generator
    // seeded.
    void startReplay(int type, uint32_t seed) {
        r().alloc_mem();
        r().reset();
        for (int f = 0; f < 120; ++f) r().rec();
        r().setLast_ball_pos();
        r().start();
        ASSERT_TRUE(r().isPlaying());
        d().setReplayType(type);
        d().slMode = camera::kMODE_REPLAY;
        _sRandom::initRandMT(seed);
        d().reset();
    }
    // A seed for initReplay: the side draw r0 and the shot draw r (mod 100).
    static uint32_t replaySeed(int side, int shot) {
        return seedWhere(2, [&](const std::vector<uint32_t>& x) {
            return (side < 0 || static_cast<int>(x[0] % 100 > 49) == side) && static_cast<int>(x[1] % 100) == shot;
        });
    }
    // A shot set up by itself: the spring camera as initReplay leaves it.
    void prepareShot(int type = 0) {
        d().slReplay_type = type;
        ph().init();
        ph().boundCamera = d().pCamera;
    }
    // One frame of the replay screen: the replay, then the camera. The
    // ball is struck this frame by the slot given (-1: nobody). True when
    // the replay reports its end.
    bool frame(long hitter = -1) {
        if (r().exec()) return true;
        b().ucImpact_ = hitter >= 0 ? 1 : 0;
        if (hitter >= 0) b().ucHitter_ = static_cast<uint8_t>(hitter);
        d().procMain();
        b().ucImpact_ = 0;
        return false;
    }
    bool inFront(const V3& eye, long slot = 0) { return eye.z < body(slot).z; }

    const V3 kBounce{10.0f, 0.0f, -60.0f};
};

// ---- the shot choice ----

struct ChoiceCase {
    int type;
    int r;
    int shot;
    int end;
    int cutMax;
};

TEST_F(ReplayCameraTest, TheShotChoiceTableAtEveryBoundary) {
    const int A = camera::kSHOT_CHAR_A, B = camera::kSHOT_CHAR_B, L = camera::kSHOT_LINE_A,
              BALL = camera::kSHOT_BALL, CB = camera::kSHOT_CHAR_TO_BALL, BA = camera::kSHOT_CHAR_TO_BOUND_POS_A,
              BB = camera::kSHOT_CHAR_TO_BOUND_POS_B;
    const ChoiceCase cases[] = {
        {0, 0, A, 20, 0},       {0, 9, A, 20, 0},       {0, 10, B, 20, 2},      {0, 19, B, 20, 2},
        {0, 20, CB, -10, 0},    {0, 99, CB, -10, 0},    {1, 0, L, -10, 0},      {1, 19, L, -10, 0},
        {1, 20, CB, -10, 0},    {1, 99, CB, -10, 0},    {2, 0, CB, -10, 0},     {2, 99, CB, -10, 0},
        {3, 0, A, 25, 0},       {3, 9, A, 25, 0},       {3, 10, B, 25, 2},      {3, 29, B, 25, 2},
        {3, 30, CB, -10, 0},    {3, 99, CB, -10, 0},    {4, 0, B, 25, 2},       {4, 4, B, 25, 2},
        {4, 5, CB, -10, 0},     {4, 64, CB, -10, 0},    {4, 65, BA, -10, 0},    {4, 84, BA, -10, 0},
        {4, 85, BB, -10, 0},    {4, 99, BB, -10, 0},    {5, 0, BALL, -10, 0},   {5, 99, BALL, -10, 0},
        {6, 0, B, -10, 2},      {6, 19, B, -10, 2},     {6, 20, CB, -10, 0},    {6, 99, CB, -10, 0},
        // Types replay::start never gives film the ball.
        {7, 0, BALL, -10, 0},   {-1, 50, BALL, -10, 0},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " r " << c.r);
        startReplay(c.type, replaySeed(-1, c.r));
        EXPECT_EQ(c.shot, d().slShot);
        EXPECT_EQ(c.end, d().slShot_end);
        EXPECT_EQ(c.cutMax, d().slShot_cut_max);
        EXPECT_EQ(0, d().slShot_cut);
        EXPECT_EQ(-1, d().slShot_frame);
        EXPECT_EQ(0, d().slFrame);
        // Every shot here finds one of the stage's positions.
        EXPECT_GE(d().slShot_pos_no, 1);
        r().restore();
    }
}

TEST_F(ReplayCameraTest, TheSideDrawComesFirst) {
    for (int side : {0, 1}) {
        // Shot A leaves the side as drawn.
        startReplay(0, replaySeed(side, 0));
        EXPECT_EQ(side, d().bShot_side);
        r().restore();
    }
}

// ---- the frame routine ----

// Type 0 with r 10: shot B from the front, then twice again from the back
// and the front after going back 30 frames, then the early end at 20.
TEST_F(ReplayCameraTest, ShotBRepeatsTwiceThenEndsAtItsLength) {
    court_.setCameraPositions(frontBackLayout(54));
    startReplay(0, replaySeed(0, 10));
    ASSERT_EQ(camera::kSHOT_CHAR_B, d().slShot);
    std::vector<bool> fronts = {inFront(d().vecPos)};
    int strokes = 0;
    int sinceStroke = -1;
    bool ended = false;
    // The first stroke 40 frames in; each repeat waits for the next.
    for (int f = 0; f < 600 && !ended; ++f) {
        const bool strike = d().slShot_frame == -1 && (strokes > 0 || f >= 40);
        const long cutBefore = d().slShot_cut;
        const long playbackBefore = r().getCntFrame();
        if (r().exec()) {
            ended = true;
            break;
        }
        const long playback = r().getCntFrame();
        b().ucImpact_ = strike ? 1 : 0;
        b().ucHitter_ = 0;
        d().procMain();
        b().ucImpact_ = 0;
        if (strike) {
            ++strokes;
            sinceStroke = 0;
        } else if (sinceStroke >= 0) {
            ++sinceStroke;
        }
        if (d().slShot_cut != cutBefore) {
            SCOPED_TRACE(d().slShot_cut);
            // At shot frame 15: back 30 frames to a snapshot.
            EXPECT_EQ(15, sinceStroke);
            EXPECT_EQ(0, r().getCntFrame() % 8);
            EXPECT_EQ((playback - 30) / 8 * 8, r().getCntFrame()) << playbackBefore;
            EXPECT_EQ(-1, d().slShot_frame);
            fronts.push_back(inFront(d().vecPos));
            sinceStroke = -1;
        }
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(3, strokes);
    EXPECT_EQ(2, d().slShot_cut);
    // The end was asked for on the frame the shot frame reached 20.
    EXPECT_EQ(20, d().slShot_frame);
    EXPECT_EQ(19, sinceStroke);
    EXPECT_EQ((std::vector<bool>{true, false, true}), fronts);
}

// Shot A at three slow-motion speeds: the shot length 20 counts frames of
// normal speed.
TEST_F(ReplayCameraTest, TheEarlyEndScalesWithTheSlowSpeed) {
    for (const auto& [speed, end] : {std::pair{1.0f, 20}, {0.5f, 40}, {0.25f, 80}}) {
        SCOPED_TRACE(speed);
        startReplay(0, replaySeed(-1, 5));
        ASSERT_EQ(camera::kSHOT_CHAR_A, d().slShot);
        int shotFrames = -1;
        bool ended = false;
        for (int f = 0; f < 400; ++f) {
            if (r().exec()) {
                ended = true;
                break;
            }
            r().setSlow_speed(speed);
            const bool strike = f == 10;
            b().ucImpact_ = strike ? 1 : 0;
            b().ucHitter_ = 0;
            d().procMain();
            b().ucImpact_ = 0;
            if (f >= 10) shotFrames = d().slShot_frame;
            // Slow motion from the stroke.
            if (f == 11) {
                EXPECT_TRUE(r().isSlow_seq());
            }
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(end, shotFrames);
    }
}

TEST_F(ReplayCameraTest, FinalRoundShotBRepeatsTwiceAndNeverEndsEarly) {
    court_.setCameraPositions(frontBackLayout(54));
    startReplay(6, replaySeed(-1, 19));
    ASSERT_EQ(camera::kSHOT_CHAR_B, d().slShot);
    int strokes = 0, sinceStroke = 0, f = 0;
    for (; f < 800; ++f) {
        const bool strike = d().slShot_frame == -1;
        if (frame(strike ? 0 : -1)) break;
        sinceStroke = strike ? 0 : sinceStroke + 1;
        strokes += strike ? 1 : 0;
    }
    EXPECT_LT(f, 800);
    EXPECT_EQ(3, strokes);
    EXPECT_EQ(2, d().slShot_cut);
    // The replay ran to its own end, well past a shot length.
    EXPECT_GT(sinceStroke, 30);
}

TEST_F(ReplayCameraTest, WinnerToBallSlowsAtTheStrokeThenFollowsTheBallUntilTheBounce) {
    startReplay(2, replaySeed(-1, 50));
    ASSERT_EQ(camera::kSHOT_CHAR_TO_BALL, d().slShot);
    EXPECT_EQ(0, d().slTar_pl);
    EXPECT_EQ(1, d().slShot_switch);
    for (int f = 0; f < 5; ++f) frame();
    EXPECT_EQ(face(0), ph().targetGoal);
    frame(0);
    EXPECT_EQ(1, d().slShot_frame);
    EXPECT_EQ(0, d().slTar_pl);
    EXPECT_FALSE(r().isSlow_seq());
    // The next frame: slow motion, and the camera on the ball.
    b().vPos_ = {1.0f, 40.0f, 2.0f};
    frame();
    EXPECT_TRUE(r().isSlow_seq());
    EXPECT_EQ(camera::kTAR_BALL, d().slTar_pl);
    EXPECT_FLOAT_EQ(60.0f, ph().rotationSpring.stiffness);
    EXPECT_FLOAT_EQ(0.0f, ph().rotationSpring.deadZone);
    EXPECT_FLOAT_EQ(12.0f, ph().rotationSpring.damping);
    EXPECT_EQ(b().vPos_, ph().targetGoal);
    // The goal follows the ball; on the bounce frame it stops.
    V3 last{};
    bool bounced = false;
    for (int f = 0; f < 600 && !bounced; ++f) {
        if (r().exec()) break;
        last = b().vPos_;
        b().vPos_ = {static_cast<float>(f), 40.0f, -static_cast<float>(f)};
        d().procMain();
        if (r().isFrame_bound1()) {
            bounced = true;
            EXPECT_EQ(last, ph().targetGoal);
        } else {
            EXPECT_EQ(b().vPos_, ph().targetGoal);
        }
    }
    ASSERT_TRUE(bounced);
    for (int f = 0; f < 3; ++f) {
        b().vPos_ = {-50.0f, 1.0f, 1.0f};
        frame();
        EXPECT_EQ(last, ph().targetGoal);
    }
}

TEST_F(ReplayCameraTest, TheBouncePositionCutComesUnderAFadeOneFrameLater) {
    startReplay(4, replaySeed(-1, 70));
    ASSERT_EQ(camera::kSHOT_CHAR_TO_BOUND_POS_A, d().slShot);
    fade& f = *g_pTennis->pFade_;
    f.stopFade();
    const V3 first = d().vecPos;
    frame(0);
    for (int k = 1; k < 14; ++k) {
        frame();
        EXPECT_FALSE(f.isFade()) << k;
    }
    // Shot frame 14: the fade starts, the first camera still shows.
    frame();
    EXPECT_TRUE(f.isFade());
    EXPECT_EQ(60, f.getLength());
    EXPECT_EQ(first, d().vecPos);
    EXPECT_EQ(0, d().slTar_pl);
    EXPECT_FALSE(r().isSlow_seq());
    // Shot frame 15: the cut to the bounce, then slow motion.
    frame();
    EXPECT_EQ(camera::kTAR_BOUND, d().slTar_pl);
    EXPECT_EQ(r().getBound1_ball_pos(), ph().targetGoal);
    frame();
    EXPECT_TRUE(r().isSlow_seq());
}

TEST_F(ReplayCameraTest, OnlyTheFollowedPlayersStrokeCounts) {
    startReplay(0, replaySeed(-1, 3));
    ASSERT_EQ(camera::kSHOT_CHAR_A, d().slShot);
    frame(1);
    EXPECT_EQ(-1, d().slShot_frame);
    frame(0);
    for (int k = 0; k < 5; ++k) frame();
    EXPECT_EQ(6, d().slShot_frame);
    // Another player's stroke changes nothing, a second of the winner's
    // starts the count again.
    frame(1);
    EXPECT_EQ(7, d().slShot_frame);
    frame(0);
    EXPECT_EQ(1, d().slShot_frame);
}

TEST_F(ReplayCameraTest, TheViewFollowsTheSpringCamera) {
    startReplay(0, replaySeed(-1, 3));
    frame(0);
    for (int k = 0; k < 4; ++k) frame();
    V3 t;
    ph().calcTarget(t);
    EXPECT_EQ(t, d().vecTar);
    EXPECT_FLOAT_EQ(ph().fovSpring.value * kRadToDeg, d().fFov);
    EXPECT_EQ(d().vecPos, d().getCamera()->vEye);
    // The eye spring has no constants: the eye stays at the position.
    EXPECT_EQ(position(d().slShot_pos_no), ph().positionSpring.value);
}

// ---- the searched shots ----

TEST_F(ReplayCameraTest, NextToAnOfficialOnlyPositionsBeyondTheDoublesLinesAndRadius15) {
    std::vector<V3> p = frontLayout(54);
    for (V3& q : p) q.x = 54.8f;
    p[19].x = 54.85f;
    p[39].x = -54.85f;
    court_.setCameraPositions(p);
    officials().officialCount = 1;
    officials().positions[0] = court_.pl(0).vPos + V3{0.0f, 0.0f, 10.0f};
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        prepareShot();
        _sRandom::initRandMT(seed);
        d().initReplayCharA();
        EXPECT_TRUE(d().slShot_pos_no == 20 || d().slShot_pos_no == 40) << d().slShot_pos_no;
        const float want = fovFor(15.0f, d().vecPos, face(0));
        EXPECT_NEAR(want * kRadToDeg, d().fFov, 1e-3f);
        EXPECT_FLOAT_EQ(1500.0f / 15.0f, ph().dofStrength);
    }
    // Without the official R is 10.0 or 15.0 by the draw.
    officials().officialCount = 0;
    std::set<float> radii;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        prepareShot();
        _sRandom::initRandMT(seed);
        d().initReplayCharA();
        radii.insert(1500.0f / ph().dofStrength);
    }
    EXPECT_EQ((std::set<float>{10.0f, 15.0f}), radii);
}

struct DeepCase {
    const char* name;
    int stage;
    int type;
    // 0 shot A, 1 shot B, 2 bounce-position shot A.
    int shot;
    std::vector<int> rejected;
};

// A winner deep in the court: from its own side of the net the listed
// numbers are never used while another passes.
TEST_F(ReplayCameraTest, DeepWinnerRejectsItsListedPositions) {
    court_.setPlayer(0, {.position = {0.0f, 0.0f, 110.0f}, .facing = kPi});
    const DeepCase cases[] = {
        {"shot A stage 1", 1, 4, 0, {36, 38, 41, 42, 43, 53}},
        {"shot A stage 4 type 4", 4, 4, 0, {36, 38, 41, 42, 43, 54}},
        {"shot B stage 7", 7, 4, 1, {36, 38, 41, 42, 43, 53}},
        {"shot B stage 3", 3, 4, 1, {36, 38, 41, 42, 43}},
        {"bounce A stage 1", 1, 4, 2, {36, 38, 41, 42, 43, 53}},
        {"shot A stage 7", 7, 4, 0, {36, 38, 41, 42, 43, 53}},
    };
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_pTennis->pField_->stage = c.stage;
        // Group 2 (35 to 44 and 53 or 54): all on the player's side, in
        // front of it; only 44 is not on the list.
        std::vector<V3> p = frontLayout(54);
        for (int n = 35; n <= 54; ++n) p[static_cast<size_t>(n - 1)] = {0.0f, 30.0f, 60.0f};
        for (int n = 35; n <= 43; ++n)
            if (std::find(c.rejected.begin(), c.rejected.end(), n) == c.rejected.end())
                p[static_cast<size_t>(n - 1)] = {200.0f, 30.0f, 120.0f};  // side on, behind: fails every shot
        court_.setCameraPositions(p);
        int groupTwo = 0;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            prepareShot(c.type);
            _sRandom::initRandMT(seed);
            const bool two = _sRandom::getRandMT_U32() % 100 > 49;
            _sRandom::initRandMT(seed);
            if (c.shot == 0) d().initReplayCharA();
            if (c.shot == 1) {
                d().bShot_side = 0;  // the set-up turns it to the front
                d().initReplayCharB();
            }
            if (c.shot == 2) d().initReplayCharToBoundPosA();
            if (!two) continue;
            ++groupTwo;
            EXPECT_EQ(44, d().slShot_pos_no) << seed;
        }
        EXPECT_GT(groupTwo, 5);
    }
    // Shot A of a service ace keeps 54 on stage 4.
    g_pTennis->pField_->stage = 4;
    std::vector<V3> p = frontLayout(54);
    for (int n = 35; n <= 54; ++n) p[static_cast<size_t>(n - 1)] = {0.0f, 30.0f, 200.0f};
    p[53] = {0.0f, 30.0f, 60.0f};
    court_.setCameraPositions(p);
    const uint32_t seed = seedWhere(1, [](const std::vector<uint32_t>& x) { return x[0] % 100 > 49; });
    prepareShot(0);
    _sRandom::initRandMT(seed);
    d().initReplayCharA();
    EXPECT_EQ(54, d().slShot_pos_no);
}

TEST_F(ReplayCameraTest, AllRejectedUsesTheLastTried) {
    // Every position behind the player: shot A passes none.
    std::vector<V3> p = frontLayout(54);
    for (V3& q : p) q.z = 200.0f;
    court_.setCameraPositions(p);
    const uint32_t seed = seedWhere(2, [](const std::vector<uint32_t>& x) { return x[0] % 100 <= 49; });
    const std::vector<uint32_t> x = drawsOf(seed, 2);
    prepareShot();
    _sRandom::initRandMT(seed);
    d().initReplayCharA();
    const uint32_t s = x[1] % 20;
    EXPECT_EQ(static_cast<int32_t>(15 + (s + 19) % 20), d().slShot_pos_no);
    EXPECT_EQ(position(d().slShot_pos_no), d().vecPos);
}

TEST_F(ReplayCameraTest, WinnerToBallAcrossTheNetLowersTheTargetAndNarrows) {
    startReplay(2, replaySeed(-1, 30));
    // The bounce at z -60; every position on the other side of the net.
    std::vector<V3> p = frontLayout(54);
    for (V3& q : p) q.z = 20.0f;
    court_.setCameraPositions(p);
    const std::vector<uint32_t> x = drawsOf(77, 2);
    prepareShot(2);
    _sRandom::initRandMT(77);
    d().initReplayCharToBall();
    const uint32_t r0 = x[0] % 100;
    const std::vector<int> list = r0 <= 19   ? std::vector<int>{8, 10, 12, 14}
                                  : r0 <= 49 ? std::vector<int>{19, 20, 29, 30}
                                  : r0 <= 89 ? std::vector<int>{37, 42}
                                             : std::vector<int>{48, 52};
    EXPECT_EQ(list[x[1] % list.size()], d().slShot_pos_no);
    EXPECT_FLOAT_EQ(-0.5f, ph().screenOffsetY);
    EXPECT_FLOAT_EQ(0.0f, ph().screenOffsetX);
    const float v0 = ph().fovSpring.value;
    EXPECT_FLOAT_EQ(-0.05f * v0, ph().fovSpring.velocity);
    // Sized at the bounce's distance, at most 40 degrees.
    const float want = std::fmin(fovFor(20.0f, d().vecPos, kBounce), 0.69813168f);
    EXPECT_FLOAT_EQ(want, ph().fovSpring.goal);
    for (int k = 0; k < 60; ++k) ph().exec(1.0f / 60.0f);
    EXPECT_NEAR(0.95f * v0, ph().fovSpring.value, 1e-5f);

    // On the bounce's side: widening, the screen offset left alone.
    for (V3& q : p) q.z = -20.0f;
    court_.setCameraPositions(p);
    prepareShot(2);
    d().initReplayCharToBall();
    EXPECT_FLOAT_EQ(0.0f, ph().screenOffsetY);
    EXPECT_FLOAT_EQ(0.1f * ph().fovSpring.value, ph().fovSpring.velocity);
}

TEST_F(ReplayCameraTest, TheCutSeeksTheBouncesSideOnlyForTheFirstGroup) {
    startReplay(4, replaySeed(-1, 70));
    // Only 30 of the first group on the bounce's side (z < 0).
    std::vector<V3> p = frontLayout(54);
    p[29].z = -30.0f;
    court_.setCameraPositions(p);
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<uint32_t> x = drawsOf(seed, 2);
        _sRandom::initRandMT(seed);
        d().initReplayCharToBoundPosASub();
        EXPECT_EQ(camera::kTAR_BOUND, d().slTar_pl);
        if (x[0] % 100 <= 49) {
            EXPECT_EQ(30, d().slShot_pos_no);
        } else {
            EXPECT_EQ(static_cast<int32_t>(35 + x[1] % 10), d().slShot_pos_no);  // untested
        }
        EXPECT_FLOAT_EQ(75.0f, ph().dofStrength);
        EXPECT_FLOAT_EQ(0.1f * ph().fovSpring.value, ph().fovSpring.velocity);
    }
}

struct LineCase {
    const char* name;
    float bounceX;
    int want;
};

TEST_F(ReplayCameraTest, TheLineShotTakesTheNearestOnItsSideOfTheFilter) {
    // 4 on the centre line, 11 just outside the centre's filter, 1 farther
    // out; the rest of the line list far away on the centre line.
    std::vector<V3> p = frontLayout(54);
    for (V3& q : p) q = {0.0f, 30.0f, 300.0f};
    p[3] = {0.0f, 20.0f, -180.0f};
    p[10] = {20.6f, 20.0f, -180.0f};
    p[0] = {30.0f, 20.0f, -180.0f};
    court_.setCameraPositions(p);
    const LineCase cases[] = {
        // |x| < 20.575 is near the centre.
        {"centre", 20.5f, 4},
        {"at 20.575 the side line's", 20.575f, 11},
        {"left side", -25.0f, 11},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        court_.setBall({c.bounceX, 0.0f, -60.0f}, {0.0f, 0.0f, 0.0f});
        startReplay(1, replaySeed(-1, 0));
        ASSERT_EQ(camera::kSHOT_LINE_A, d().slShot);
        EXPECT_EQ(c.want, d().slShot_pos_no);
        // Straight down the court at the bounce, slow from the start.
        EXPECT_EQ(V3(d().vecPos.x, 0.0f, -60.0f), ph().targetGoal);
        frame();
        EXPECT_TRUE(r().isSlow_seq());
        r().restore();
    }
    // Nothing on the filter's side: the nearest of the whole list.
    p[10].x = 0.0f;
    p[0].x = 10.0f;
    court_.setCameraPositions(p);
    court_.setBall({30.0f, 0.0f, -60.0f}, {0.0f, 0.0f, 0.0f});
    startReplay(1, replaySeed(-1, 0));
    EXPECT_EQ(1, d().slShot_pos_no);
}

TEST_F(ReplayCameraTest, WithoutABounceTheBallsLastPlaceIsTheBouncePoint) {
    court_.setBall({-7.0f, 3.0f, -90.0f}, {0.0f, 0.0f, 0.0f});
    startReplay(5, replaySeed(-1, 0));
    EXPECT_EQ(r().getLast_ball_pos(), r().getBound1_ball_pos());
    ASSERT_EQ(camera::kSHOT_BALL, d().slShot);
    EXPECT_EQ(camera::kTAR_BALL, d().slTar_pl);
    const float want = std::fmin(fovFor(25.0f, d().vecPos, {-7.0f, 3.0f, -90.0f}), 0.69813168f);
    EXPECT_FLOAT_EQ(want, ph().fovSpring.goal);
    EXPECT_FLOAT_EQ(60.0f, ph().dofStrength);
}

// ---- short stage lists ----

TEST_F(ReplayCameraTest, AStageOfTwentyPositionsIsNeverReadPast) {
    court_.setCameraPositions(frontBackLayout(20));
    for (int type = 0; type <= 7; ++type)
        for (int shot : {0, 5, 10, 19, 20, 30, 64, 65, 84, 85, 99}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " r " << shot);
            d().vecPos = {1.0f, 2.0f, 3.0f};
            startReplay(type, replaySeed(-1, shot));
            EXPECT_LE(d().slShot_pos_no, 20);
            if (d().slShot_pos_no >= 1) {
                EXPECT_EQ(position(d().slShot_pos_no), d().vecPos);
            } else {
                EXPECT_EQ(V3(1.0f, 2.0f, 3.0f), d().vecPos);
            }
            for (int f = 0; f < 40; ++f) frame(f % 10 == 0 ? 0 : -1);
            r().restore();
        }
    // The behind list (35 and up) has nothing on this stage: the eye stays.
    prepareShot(4);
    d().vecPos = {1.0f, 2.0f, 3.0f};
    d().slShot_pos_no = -1;
    d().initReplayCharToBoundPosB();
    EXPECT_EQ(V3(1.0f, 2.0f, 3.0f), d().vecPos);
    EXPECT_EQ(-1, d().slShot_pos_no);
}

TEST_F(ReplayCameraTest, AStageOutsideTheTableTakes15To34) {
    g_pTennis->pField_->stage = 9;
    std::vector<V3> p = frontLayout(54);
    for (int n = 35; n <= 54; ++n) p[static_cast<size_t>(n - 1)].z = 200.0f;
    court_.setCameraPositions(p);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        prepareShot();
        _sRandom::initRandMT(seed);
        d().initReplayCharA();
        EXPECT_GE(d().slShot_pos_no, 15);
        EXPECT_LE(d().slShot_pos_no, 34);
    }
}

// ---- the visibility test ----

struct SightCase {
    const char* name;
    V3 eye;
    bool facing;
    float limit;
    int side;
    bool want;
};

TEST_F(ReplayCameraTest, TestCameraFacingSightLinesAndOfficials) {
    const V3 subject{0.0f, 10.0f, 0.0f};
    const V3 facing{0.0f, 0.0f, 1.0f};  // facing +z
    const float c45 = 0.70710677f;
    const SightCase cases[] = {
        {"no facing: behind is fine", {0.0f, 10.0f, -50.0f}, false, 0.9f, 0, true},
        {"side 3: no condition", {0.0f, 10.0f, -50.0f}, true, 0.9f, 3, true},
        {"side 0 limit 0: front half", {49.0f, 10.0f, 1.0f}, true, 0.0f, 0, true},
        {"side 0 limit 0: back half", {49.0f, 10.0f, -1.0f}, true, 0.0f, 0, false},
        {"side 0 limit 0: side on", {50.0f, 10.0f, 0.0f}, true, 0.0f, 0, true},
        // At exactly 45 degrees c equals the limit.
        {"side 0 at its bound", {30.0f, 10.0f, 30.0f}, true, c45 - 1e-6f, 0, true},
        {"side 0 past its bound", {31.0f, 10.0f, 29.0f}, true, c45, 0, false},
        {"side 1 behind at its bound", {30.0f, 10.0f, -30.0f}, true, c45 - 1e-6f, 1, true},
        {"side 1 front", {0.0f, 10.0f, 50.0f}, true, c45, 1, false},
        {"side 1 past its bound", {31.0f, 10.0f, -29.0f}, true, c45, 1, false},
        {"side 2 front", {29.0f, 10.0f, 31.0f}, true, c45, 2, true},
        {"side 2 back", {29.0f, 10.0f, -31.0f}, true, c45, 2, true},
        {"side 2 side on", {31.0f, 10.0f, 29.0f}, true, c45, 2, false},
        {"subject at the eye", subject, false, 0.0f, 3, false},
        {"straight above", {0.0f, 80.0f, 0.0f}, false, 0.0f, 3, true},
    };
    for (const SightCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.want, camera::testCamera(c.eye, subject, 5.0f, c.facing ? &facing : nullptr, c.limit, c.side));
    }
}

TEST_F(ReplayCameraTest, TestCameraCourtHitsOnEachSightLineAndOfficialsInTheWay) {
    const V3 eye{0.0f, 10.0f, 100.0f};
    const V3 subject{0.0f, 10.0f, 0.0f};
    // The sight lines end at x 0 and x +-5 (the side vector of a sight
    // along -z is (1, 0, 0)); a small upright triangle across one of them
    // just before the subject.
    auto wallAt = [](float x) {
        return std::vector<V3>{{x - 1.0f, 0.0f, 5.0f}, {x + 1.0f, 0.0f, 5.0f}, {x, 30.0f, 5.0f}};
    };
    // Far corners fix the grid around the court.
    const std::vector<V3> corners = {{-200, -50, -200}, {200, -50, -200}, {200, -50.5f, 200}};
    serialtest::startObjectSystem();
    for (float x : {0.0f, 5.0f, -5.0f, 20.0f}) {
        SCOPED_TRACE(x);
        std::vector<V3> pts = corners;
        const std::vector<V3> w = wallAt(x);
        pts.insert(pts.end(), w.begin(), w.end());
        _sSerial::_sSceneDatabase* db = collisionfixture::build(pts, collisionfixture::stripOf({0, 1, 2, 3, 4, 5}));
        ASSERT_NE(nullptr, db);
        g_pTennis->pField_->createCollisionTriangleList(db->getDisplayList(0));
        EXPECT_EQ(x == 20.0f, camera::testCamera(eye, subject, 5.0f, nullptr, 0.0f, 3));
        // With half-width 2 the outer lines miss the walls at +-5.
        EXPECT_EQ(x != 0.0f, camera::testCamera(eye, subject, 2.0f, nullptr, 0.0f, 3));
        g_pTennis->pField_->terminateCollision();
        db->unlink();
    }
    // Officials: only the first officialCount count, radius 10.0 around
    // them; the outer line ends at x 5.
    for (V3& q : officials().positions) q = {300.0f, 0.0f, 300.0f};
    officials().positions[1] = {14.9f, 10.0f, 0.0f};
    officials().officialCount = 1;
    EXPECT_TRUE(camera::testCamera(eye, subject, 5.0f, nullptr, 0.0f, 3));
    officials().officialCount = 2;
    EXPECT_FALSE(camera::testCamera(eye, subject, 5.0f, nullptr, 0.0f, 3));
    officials().positions[1] = {15.1f, 10.0f, 0.0f};
    EXPECT_TRUE(camera::testCamera(eye, subject, 5.0f, nullptr, 0.0f, 3));
    // A count past the manager's slots reads only its slots.
    officials().officialCount = 1000;
    EXPECT_TRUE(camera::testCamera(eye, subject, 5.0f, nullptr, 0.0f, 3));
}

}  // namespace
