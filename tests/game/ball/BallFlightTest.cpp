// Whole flights computed at a hit and judged at their bounces, on launches
// the tests compute, then stepped frame by frame for the sounds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/ball/Ball.h"
#include "tests/game/ball/BallWorldRecorder.h"

using _sSerial::_sVector3d;

namespace {

using balltest::BallWorldRecorder;

class BallFlight : public ::testing::Test {
protected:
    void SetUp() override {
        b = std::make_unique<ball>();
        b->setGrav(0.0f);
        world.counted = b.get();
    }

    // A flight from p with v (per second): a serve or a rally shot.
    void fly(_sVector3d p, _sVector3d v, bool serve, bool netCheck = true) {
        b->resetPos();
        b->setGrav(0.0f);
        if (!serve) b->ulState_ &= ~ball::kST_SERVE;
        b->calcLocus(p, v, netCheck);
    }
    // Falls straight down from just above (x, z) and bounces in frame 0.
    uint32_t drop(float x, float z, bool serve) {
        fly({x, 0.5f, z}, {0.0f, -30.0f, 0.0f}, serve);
        EXPECT_EQ(b->slBound_frame_[0], 0);
        return b->locus_[0].flag;
    }
    uint32_t firstBounce() const { return b->locus_[b->slBound_frame_[0]].flag; }
    uint32_t anyBits(long from, long to) const {
        uint32_t bits = 0;
        for (long i = from; i < to; ++i) bits |= b->locus_[i].flag;
        return bits;
    }
    // The first vertical launch speed in [lo, hi) whose flight passes test.
    template <class Test>
    bool search(_sVector3d p, _sVector3d horizontal, bool serve, float lo, float hi, Test test) {
        for (float vy = lo; vy < hi; vy += 0.02f) {
            fly(p, {horizontal.x, vy, horizontal.z}, serve);
            if (test()) return true;
        }
        return false;
    }

    BallWorldRecorder world;
    std::unique_ptr<ball> b;
};

TEST_F(BallFlight, EntriesAre44BytesAndResetParksTheBall) {
    EXPECT_EQ(sizeof(tnsBallLocus), 44u);
    b->resetPos();
    EXPECT_EQ(b->ulState_, 0x14u);
    EXPECT_EQ(b->vPos_, (_sVector3d{0.0f, 2.0f, 0.0f}));
    EXPECT_EQ(b->getLocusTimeZLine(0.0f), -1);
    EXPECT_EQ(b->slNet_frame_, -1);
}

TEST_F(BallFlight, ServeLandingsAreJudgedAtThePointBeforeTheBounce) {
    // The server stands at x = 20 behind the near baseline: the box is the
    // far half beyond the centre line (x below 0.5) up to the service line.
    struct Case {
        const char* name;
        float x, z;
        bool firstFault;
        uint32_t bits;
    };
    const Case cases[] = {
        {"on the service line", -20.0f, 64.0f, false, 0x101},
        {"on the singles sideline", -41.15f, 30.0f, false, 0x101},
        {"on the centre line", 0.0f, 30.0f, false, 0x101},
        {"0.4 on the server's side of the centre line", 0.4f, 30.0f, false, 0x101},
        {"0.6 on the server's side of the centre line", 0.6f, 30.0f, false, 0x2},
        {"past the service line", -20.0f, 64.05f, false, 0x2},
        {"wide of the sideline", -41.2f, 30.0f, false, 0x2},
        {"in the server's own half", -20.0f, -30.0f, false, 0x2},
        {"second serve past the service line", -20.0f, 64.05f, true, 0x4},
        {"second serve in", -20.0f, 30.0f, true, 0x101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.firstFault = c.firstFault;
        EXPECT_EQ(drop(c.x, c.z, true), c.bits);
    }
}

TEST_F(BallFlight, RallyLandingsAreInOutOrOnTheHittersSide) {
    EXPECT_EQ(drop(0.0f, 118.9f, false), 0x20u);
    EXPECT_EQ(drop(41.2f, 60.0f, false), 0x20u);
    // Launched from where it lands: the hitter's own side.
    EXPECT_EQ(drop(-41.15f, 118.85f, false), 0x81u);

    fly({0.0f, 10.0f, -100.0f}, {0.0f, 50.0f, 150.0f}, false);
    const _sVector3d pre = b->locus_[b->slBound_frame_[0]].pos;
    ASSERT_GT(pre.z, 0.0f);
    ASSERT_LT(pre.z, 118.85f);
    EXPECT_EQ(firstBounce(), 0x1u);
}

TEST_F(BallFlight, NetContactsDecideLetsAndFaults) {
    const _sVector3d from{20.0f, 25.0f, -118.0f};
    auto crossesAt = [&](float x) {
        // Horizontal speed towards a point beyond the net whose line passes
        // the net plane at x.
        const _sVector3d to{x + (x - from.x) * 40.0f / 118.0f, 0.0f, 40.0f};
        const float dx = to.x - from.x, dz = to.z - from.z, d = std::sqrt(dx * dx + dz * dz);
        return _sVector3d{dx / d * 150.0f, 0.0f, dz / d * 150.0f};
    };
    const uint32_t kCord = ball::kEV_NET_CORD, kMesh = ball::kEV_NET_MESH;

    // A cord ball dropping into the box is a let, and only that.
    ASSERT_TRUE(search(from, crossesAt(-3.0f), true, -40.0f, 60.0f,
                       [&] { return (anyBits(0, b->slBound_frame_[0]) & kCord) && firstBounce() == ball::kEV_LET; }));
    EXPECT_NE(b->ulState_ & ball::kST_SERVE_NET, 0u);
    // Clipping the cord on the server's side of the centre line: it drops
    // outside the box, a fault.
    ASSERT_TRUE(search(from, crossesAt(5.0f), true, -40.0f, 60.0f,
                       [&] { return (anyBits(0, b->slBound_frame_[0]) & kCord) != 0; }));
    EXPECT_EQ(firstBounce(), ball::kEV_FAULT);
    // Caught by the mesh it drops just behind the net, inside the box, and
    // is still a fault.
    ASSERT_TRUE(search(from, crossesAt(-3.0f), true, -40.0f, 60.0f,
                       [&] { return (anyBits(0, b->slBound_frame_[0]) & kMesh) != 0; }));
    const _sVector3d pre = b->locus_[b->slBound_frame_[0]].pos;
    EXPECT_LE(std::fabs(pre.z), 1.0f);
    EXPECT_EQ(firstBounce(), ball::kEV_FAULT);

    // Stepped through, the mesh sounds once.
    for (int i = 0; i < 300; ++i) b->exec();
    EXPECT_EQ(world.count("se3d", 1, 21), 1);
}

TEST_F(BallFlight, ARallyShotIntoTheBandComesBackToTheHittersSide) {
    ASSERT_TRUE(search({0.0f, 8.0f, -60.0f}, {0.0f, 0.0f, 120.0f}, false, -20.0f, 60.0f,
                       [&] {
                           const uint32_t bits = anyBits(0, b->slBound_frame_[0] + 1);
                           return (bits & ball::kEV_NET_BAND) && !(bits & ball::kEV_NET_MESH);
                       }));
    EXPECT_LT(b->locus_[b->slBound_frame_[0]].pos.z, 0.0f);
    EXPECT_EQ(firstBounce(), 0x81u);
}

TEST_F(BallFlight, TheTableEnds120FramesAfterTheSecondBounceWithNoDepthCellsAfterIt) {
    fly({0.0f, 10.0f, -100.0f}, {0.0f, 50.0f, 150.0f}, false);
    const long second = b->slBound_frame_[1];
    ASSERT_GT(second, b->slBound_frame_[0]);
    EXPECT_NE(b->locus_[second].flag & ball::kEV_SECOND_BOUND, 0u);
    EXPECT_EQ(b->slLocus_num_, second + 119);
    long latest = -1;
    for (int16_t cell : b->zline_) latest = std::max<long>(latest, cell);
    EXPECT_GE(latest, 0);
    EXPECT_LT(latest, second);
    // Where it bounced first the index holds a frame near that bounce.
    const long t = b->getLocusTimeZLine(b->locus_[b->slBound_frame_[0]].pos.z);
    EXPECT_NEAR(t, b->slBound_frame_[0], 1);
}

TEST_F(BallFlight, NoWallStandsBeyondX100BeforeTheFirstBounce) {
    world.stadium = true;
    // Every segment meets a side wall facing -x at its start.
    world.wall = [](const _sVector3d& a, const _sVector3d&, _sVector3d& hit, _sVector3d& normal) {
        hit = a;
        normal = {-1.0f, 0.0f, 0.0f};
        return true;
    };
    fly({101.0f, 20.0f, -50.0f}, {60.0f, 0.0f, 30.0f}, false);
    const long first = b->slBound_frame_[0];
    ASSERT_GT(first, 5);
    EXPECT_EQ(anyBits(0, first) & (ball::kEV_WALL | ball::kEV_WALL_REFLECT), 0u);
    // From the bounce on the wall stands: reflected, recorded for a restart.
    EXPECT_NE(b->locus_[first].flag & ball::kEV_WALL_REFLECT, 0u);
    EXPECT_EQ(b->recalc_.frame, first);
    EXPECT_LT(b->locus_[first].vec.x, 0.0f);
}

TEST_F(BallFlight, WallsCountAsBouncesByKind) {
    world.stadium = true;
    struct Case {
        const char* name;
        _sVector3d from, v, normal;
        bool serve;
        uint32_t bits;
    };
    const Case cases[] = {
        {"back wall, rally", {0.0f, 20.0f, 119.0f}, {0.0f, 0.0f, 120.0f}, {0.0f, 0.0f, -1.0f}, false, 0x20a20},
        {"back wall, serve", {0.0f, 20.0f, 119.0f}, {0.0f, 0.0f, 120.0f}, {0.0f, 0.0f, -1.0f}, true, 0x20a02},
        {"side wall, glancing", {55.0f, 20.0f, 0.0f}, {60.0f, 0.0f, 60.0f}, {-1.0f, 0.0f, 0.0f}, false, 0x20220},
        {"side wall, square", {55.0f, 20.0f, 0.0f}, {90.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}, false, 0x20220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.wall = [&](const _sVector3d& a, const _sVector3d&, _sVector3d& hit, _sVector3d& normal) {
            hit = a;
            normal = c.normal;
            return true;
        };
        fly(c.from, c.v, c.serve);
        EXPECT_EQ(b->locus_[0].flag, c.bits);
        EXPECT_EQ(b->slBound_frame_[0], 0);
        EXPECT_EQ(b->slLocus_num_, b->slBound_frame_[1] + 119);
        // Thrown back off the wall.
        const _sVector3d v = b->locus_[0].vec;
        EXPECT_GT(v.x * c.normal.x + v.z * c.normal.z, 0.0f);
    }

    // Out of the stadium area: a wall without a reflection.
    world.wall = nullptr;
    world.stadiumLow = -130.0f;
    world.stadiumZ = 120.0f;
    fly({0.0f, 20.0f, 124.0f}, {0.0f, 0.0f, 120.0f}, false);
    EXPECT_EQ(b->locus_[0].flag, ball::kEV_WALL | ball::kEV_OUT);
}

TEST_F(BallFlight, BounceSoundsStopFromTheSixthBounce) {
    fly({0.0f, 5.0f, 30.0f}, {0.0f, 0.0f, 0.0f}, false);
    long bounces = 0;
    for (long i = 1; i < b->slLocus_num_; ++i) bounces += (b->locus_[i].flag & ball::kEV_BOUND) != 0;
    ASSERT_GE(bounces, 7);
    // Entries 1 to the last, each once.
    for (long i = 1; i < b->slLocus_num_; ++i) {
        b->exec();
        world.checkBallEvent(b->getBallInfo()->flag);
    }
    EXPECT_EQ(b->ucBound_, bounces);
    EXPECT_EQ(world.count("se3d", 8), 5);
    EXPECT_EQ(world.count("mark"), 5);
}

TEST_F(BallFlight, ServeNetSoundsPlayOnceAndTheSensorSoundsWithoutANetUmpire) {
    world.netUmpire = false;
    const _sVector3d from{20.0f, 25.0f, -118.0f};
    ASSERT_TRUE(search(from, {-30.0f, 0.0f, 150.0f}, true, -40.0f, 60.0f, [&] {
        return (anyBits(0, b->slBound_frame_[0] + 1) & (ball::kEV_NET_CORD | ball::kEV_NET_BAND)) != 0;
    }));
    for (int i = 0; i < 300; ++i) b->exec();
    EXPECT_EQ(world.count("se3d", 1, 22) + world.count("se3d", 1, 23), 1);
    EXPECT_EQ(world.count("se", 8, 22), 1);
}

TEST_F(BallFlight, QueriesStayInsideTheTable) {
    fly({0.0f, 10.0f, -100.0f}, {0.0f, 50.0f, 150.0f}, false);
    const tnsBallLocus* first = &b->locus_[0];
    const tnsBallLocus* end = first + ball::kLOCUS_MAX;
    for (float z : {-1.0e30f, -256.0f, 0.0f, 255.9f, 1.0e30f, NAN}) {
        const tnsBallLocus* e = b->getLocusPosZLine(z);
        EXPECT_TRUE(e >= first && e < end);
    }
    EXPECT_EQ(b->getLocusPosZLine(1.0e30f), &b->locus_[b->slLocus_num_ - 1]);
    for (float p : {-5.0f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 100.0f, NAN}) {
        const tnsBallLocus* e = b->getLocusPosBoundPer(p);
        EXPECT_TRUE(e >= first && e < end);
    }
    EXPECT_EQ(b->getLocusPosBoundPer(1.0f), &b->locus_[b->slBound_frame_[0]]);
    EXPECT_EQ(b->getLocusPosBoundPer(7.0f), &b->locus_[b->slBound_frame_[1]]);
    EXPECT_EQ(b->getBall_pos_old(50), b->locus_[0].pos);
    EXPECT_EQ(b->getBound_pos(), b->locus_[b->slBound_frame_[0]].pos);
}

TEST_F(BallFlight, LandmarksFollowTheFlight) {
    fly({0.0f, 10.0f, -100.0f}, {0.0f, 50.0f, 150.0f}, false);
    const long b1 = b->slBound_frame_[0], b2 = b->slBound_frame_[1];
    EXPECT_EQ(b->getLandmark(4), &b->locus_[b1]);
    EXPECT_EQ(b->getLandmark(9), &b->locus_[b2]);
    // Rising through 15 before the first bounce, falling through it later.
    ASSERT_NE(b->getLandmark(0), nullptr);
    EXPECT_GE(b->getLandmark(0)->pos.y, 15.0f);
    EXPECT_LT((b->getLandmark(0) - 1)->pos.y, 15.0f);
    EXPECT_LT(b->getLandmark(3)->pos.y, 15.0f);
    EXPECT_LT(b->getLandmark(3) - &b->locus_[0], b1);
    for (int k : {1, 2, 6, 7}) EXPECT_EQ(b->getLandmark(k), nullptr);
}

TEST_F(BallFlight, AStillBallTurnsOnlyAboutTheVerticalAxis) {
    b->resetPos();
    b->fCursor_ = 1.0f;
    b->vSpin_ = {2.0f, 0.001f, 0.0f};
    b->fSpin_rate_ = 1.0f;
    b->setRotate({0.0f, 0.0f, 1.0f});
    const float s = 1.0f * 0.024543693f * 40.0f;
    const _sSerial::_sMatrix34& m = b->mSpin_;
    EXPECT_NEAR(m.m[0][0], std::cos(s), 1e-6f);
    EXPECT_NEAR(m.m[0][2], std::sin(s), 1e-6f);
    EXPECT_FLOAT_EQ(m.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(m.m[0][1], 0.0f);
    EXPECT_FLOAT_EQ(m.m[1][2], 0.0f);

    // Rolling forward along z turns it about x as well; no translation.
    b->resetPos();
    b->mSpin_ = _sSerial::_sMatrix34::unit;
    b->fCursor_ = 1.0f;
    b->vPos_ = {0.0f, 2.0f, 1.0f};
    b->setRotate({0.0f, 0.0f, 1.0f});
    EXPECT_LT(b->mSpin_.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(b->mSpin_.m[0][0], 1.0f);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(b->mSpin_.m[r][3], 0.0f);
}

TEST_F(BallFlight, TheAngleModelTurnsTheBounceByTheOutgoingAngle) {
    world.tuning.slLocus_mode = 1;
    // Without spin: (a, b, k) = (55, 62, 0.7 + 0.1).
    fly({0.0f, 0.5f, 0.0f}, {0.0f, -60.0f, 60.0f}, false);
    ASSERT_EQ(b->slBound_frame_[0], 0);
    const float g = 2400.0f / (37.0f * 37.0f) / 60.0f;
    const float theta = std::atan2(1.0f + g, 0.99f);
    const _sVector3d v = b->locus_[0].vec;
    EXPECT_NEAR(std::atan2(v.y / 0.8f, v.z), theta * 62.0f / 55.0f, 1e-4f);
    EXPECT_NEAR(std::hypot(v.y / 0.8f, v.z), std::hypot(1.0f + g, 0.99f), 1e-4f);
}

// The bounce of model 0 scales the vertical speed by 1 + 0.03 r with the
// spin against the travel (r > 0) and by 1 - 0.05 r with it (r < 0): both
// bounce higher than a ball without spin, the second more for the same spin.
TEST_F(BallFlight, SpinRaisesTheBounceByItsSign) {
    const auto bounceVy = [&](float spinZ) {
        b->resetPos();
        b->setGrav(0.0f);
        b->ulState_ &= ~ball::kST_SERVE;
        b->vSpin_ = {0.0f, 0.0f, spinZ};
        // Bounces in frame 0, travelling towards +z.
        b->calcLocus({0.0f, 0.5f, 10.0f}, {0.0f, -30.0f, 20.0f}, false);
        EXPECT_EQ(b->slBound_frame_[0], 0);
        return b->locus_[0].vec.y;
    };
    const float plain = bounceVy(0.0f);
    const float against = bounceVy(-1.0f);  // spin . v < 0: r > 0
    const float along = bounceVy(1.0f);     // spin . v > 0: r < 0
    ASSERT_NE(plain, 0.0f);
    const float kPos = against / plain, kNeg = along / plain;
    EXPECT_GT(kPos, 1.0f);
    EXPECT_GT(kNeg, kPos);
    // The same |r| in both: the rises stand as 0.05 to 0.03.
    EXPECT_NEAR((kNeg - 1.0f) / (kPos - 1.0f), 0.05f / 0.03f, 1e-3f);
}

// A spinning ball's horizontal travel turns by rate / |v|^2 x the curve
// angle each frame, towards +x for a positive rate going +z, and the rate
// decays by 0.98 a frame.
TEST_F(BallFlight, SliceTurnsTheTravelEachFrame) {
    const float curve = static_cast<float>(static_cast<int>(700.0f * 0.97f * 0.97f * 0.97f)) * 3.14159265f / 32768.0f;
    for (float rate : {0.5f, -0.5f}) {
        SCOPED_TRACE(rate);
        b->resetPos();
        b->setGrav(0.0f);
        b->ulState_ &= ~ball::kST_SERVE;
        b->fSpin_rate_ = rate;
        b->calcLocus({0.0f, 30.0f, -50.0f}, {0.0f, 0.0f, 60.0f}, false);
        // Step 0: gravity and drag 0.99, then the turn, which keeps the
        // speed.
        const _sVector3d v = b->locus_[0].vec;
        const float vz = 1.0f * 0.99f;
        const float t = rate / (vz * vz + v.y * v.y) * curve;
        EXPECT_NEAR(std::atan2(v.x, v.z), t, 1e-5f);
        EXPECT_FLOAT_EQ(b->locus_[0].spin_rate, rate * 0.98f);
        EXPECT_FLOAT_EQ(b->locus_[1].spin_rate, rate * 0.98f * 0.98f);
    }
}

// One stepped entry with the given flag and travel, then exec.
void stepInto(ball& b, uint32_t flag, const _sVector3d& pos, const _sVector3d& vec, const _sVector3d& before = {}) {
    b.resetPos();
    b.ulState_ |= ball::kST_LOCUS;
    b.slLocus_num_ = 3;
    b.locus_[0] = tnsBallLocus{pos, before, {}, 0.0f, 0};
    b.locus_[1] = tnsBallLocus{pos, vec, {}, 0.0f, flag};
    b.fCursor_ = 0.0f;
    b.exec();
}

// Bounce cues by speed (km/h): 0 to 4 every 25, or with the extra sounds 23
// to 26 every 30; above 10 km/h a hard-bound mark of size 0, 1 or 2 by 50
// and 100; every bounce a mark of opacity speed / 50 x 76.5.
TEST_F(BallFlight, BounceCueHardBoundAndMarkBySpeed) {
    const struct {
        long kmh;
        bool ex;
        long cue;
        long hard;  // -1 none
    } rows[] = {
        {5, false, 0, -1},  {10, false, 0, -1}, {24, false, 0, 0},  {25, false, 1, 0},  {49, false, 1, 0},
        {50, false, 2, 1},  {74, false, 2, 1},  {75, false, 3, 1},  {99, false, 3, 1},  {100, false, 4, 2},
        {160, false, 4, 2}, {11, true, 23, 0},  {29, true, 23, 0},  {30, true, 24, 0},  {59, true, 24, 1},
        {60, true, 25, 1},  {89, true, 25, 1},  {90, true, 26, 1},  {140, true, 26, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kmh << (r.ex ? " ex" : ""));
        world.seEx = r.ex;
        world.calls.clear();
        const _sVector3d vec{0.0f, 0.0f, (static_cast<float>(r.kmh) + 0.5f) * 2.77778f / 60.0f};
        ASSERT_EQ(ball::speedKmh(vec), r.kmh);
        stepInto(*b, ball::kEV_BOUND, {3.0f, 1.0f, 20.0f}, vec);
        EXPECT_EQ(world.count("se3d", 8, r.cue), 1);
        EXPECT_EQ(world.count("se3d"), 1);
        if (r.hard < 0) {
            EXPECT_EQ(world.count("hard"), 0);
        } else {
            EXPECT_EQ(world.count("hard", r.hard), 1);
        }
        ASSERT_EQ(world.count("mark"), 1);
        for (const auto& c : world.calls) {
            if (c.what == "mark") {
                EXPECT_FLOAT_EQ(c.value, static_cast<float>(r.kmh) / 50.0f * 76.5f);
            }
        }
    }
}

// The back wall sounds cue 30 below a height of 3 and cue 24 above it, at
// the volume of the entry before's speed over 6, at most 1.
TEST_F(BallFlight, WallSoundsByHeightAtTheSpeedsVolume) {
    const struct {
        float y;
        float speed;
        long cue;
        float volume;
    } rows[] = {{2.0f, 3.0f, 30, 0.5f}, {2.99f, 12.0f, 30, 1.0f}, {3.0f, 1.5f, 24, 0.25f}, {20.0f, 7.0f, 24, 1.0f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.y);
        world.calls.clear();
        stepInto(*b, ball::kEV_WALL | ball::kEV_BACK_WALL, {0.0f, r.y, 120.0f}, {0.0f, 0.0f, -1.0f},
                 {0.0f, 0.0f, r.speed});
        ASSERT_EQ(world.calls.size(), 2u);
        EXPECT_EQ(world.calls[0].what, "vol");
        EXPECT_FLOAT_EQ(world.calls[0].value, r.volume);
        EXPECT_EQ(world.count("se3d", 1, r.cue), 1);
    }
}

// A ball at exactly z = 0 is on the near side for the point it leaves: a
// flight from there towards +z crosses the net at once, towards -z never.
TEST_F(BallFlight, AtZeroTheBallIsOnTheNearSide) {
    fly({0.0f, 30.0f, 0.0f}, {0.0f, 0.0f, 30.0f}, false, false);
    EXPECT_EQ(b->slNet_frame_, 0);
    fly({0.0f, 30.0f, 0.0f}, {0.0f, 0.0f, -30.0f}, false, false);
    EXPECT_EQ(b->slNet_frame_, -1);
}

}  // namespace
