// Shot solving on synthetic swing and roster records, and a seeded sweep of
// random launches and shots.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "game/ball/Ball.h"
#include "tests/game/ball/BallWorldRecorder.h"

using _sSerial::_sVector3d;

namespace {

using balltest::BallWorldRecorder;

// Only the height and the attribute bits vary here. The other fields start at zero, so a test that
// sets one of them sees that field's effect alone.
tnsSwingData swing(float high = 20.0f, uint32_t attr = 0) {
    tnsSwingData s{};
    s.fGrav = 0.0f;
    s.fHeight = high;
    s.fBall_spin = 0.0f;
    s.fPower_gain = 0.0f;
    s.fLinkHeight = 0.0f;
    s.fBall_high = 0.0f;
    s.ulFlag = attr;
    return s;
}

// Value initialisation zeroes every factor, so the roster adds nothing to a shot until a test sets
// a modifier.
tnsPlayerData roster() {
    tnsPlayerData r{};
    return r;
}

// Shot tests share this set-up: incoming() puts the ball in front of the hitter, hit() solves a
// swing from there, and apex() and landing() read the flight table the solve filled.
class BallShot : public ::testing::Test {
protected:
    void SetUp() override {
        b = std::make_unique<ball>();
        world.counted = b.get();
    }
    // A rally ball at p coming in with vIn (per frame), not bounced.
    void incoming(_sVector3d p, _sVector3d vIn) {
        // The reset comes first because the lines after it overwrite parts of what it leaves.
        // Zeroing the state also drops kST_SERVE, which makes this a rally ball.
        b->resetPos();
        b->ulState_ = 0;
        b->vPos_ = p;
        // The solver takes no incoming velocity as an argument. It finds it in the flight table,
        // so entry 0 is written and the cursor set to 0.
        b->locus_[0].vec = vIn;
        b->fCursor_ = 0.0f;
    }
    // A swing from p: the gravity from the swing's spin, then height mode.
    void hit(_sVector3d p, _sVector3d vIn, _sVector3d& target, const tnsSwingData& s, uint32_t flags, float timing,
             bool drop = false, long angle = 0, long cord = 0) {
        incoming(p, vIn);
        // Gravity has to be in place before the solve, because the launch speed is worked out from
        // fGrav_.
        b->setGrav(s.fGrav);
        // The target goes in by reference and comes back with the miss applied, which is how the
        // tests read where the shot was really aimed.
        b->calcTargetVectorHigh(target, s.fHeight, flags, s, s.ulFlag, roster(), timing, p.z, p.x, drop, 1.0f, angle,
                                cord);
    }
    // The highest stored entry, not the true peak of the curve, which may lie between two frames.
    float apex() const {
        float y = -1.0e9f;
        for (long i = 0; i < b->slLocus_num_; ++i) y = std::max(y, b->locus_[i].pos.y);
        return y;
    }
    // Where the ball first bounces. Later bounces are at the following slBound_frame_ indices.
    _sVector3d landing() const { return b->locus_[b->slBound_frame_[0]].pos; }

    // Declared before the ball, so it is destroyed after it and its pointer to the ball is not
    // used by a living ball without a world.
    BallWorldRecorder world;
    std::unique_ptr<ball> b;
};

// The rally rule is 2400 / (37 - x) squared: x = 0 gives about 1.75, and x = 17 gives 2400 / 400 =
// 6. A serve starts from 57.5 in place of 37.
TEST_F(BallShot, GravityFollowsSpinAndKeepsItsValueWithoutAMeaning) {
    b->setGrav(0.0f);
    EXPECT_FLOAT_EQ(b->fGrav_, 2400.0f / (37.0f * 37.0f));
    b->setGrav(17.0f);
    EXPECT_FLOAT_EQ(b->fGrav_, 6.0f);
    // At 37 the divisor would be zero, 50 lies beyond it, and NaN has no order. Each must leave
    // the 6 set just before.
    for (float x : {37.0f, 50.0f, NAN}) {
        b->setGrav(x);
        EXPECT_FLOAT_EQ(b->fGrav_, 6.0f);
    }
    b->setGravServe(0.0f, 1);
    EXPECT_FLOAT_EQ(b->fGrav_, 2400.0f / (57.5f * 57.5f));
    // An argument of 100 is past the serve's range, so the gravity of the previous call stays.
    b->setGravServe(100.0f, 0);
    EXPECT_FLOAT_EQ(b->fGrav_, 2400.0f / (57.5f * 57.5f));
    b->setSlice(2.0f, 3.0f, 4);
    EXPECT_FLOAT_EQ(b->fSpin_rate_, -3.0f);
    EXPECT_FLOAT_EQ(b->getMaxVy(-1.0f), 0.0f);

    // With no gravity a ball at rest with slice stays a number.
    b->resetPos();
    // Speed and gravity are both zero here, so a division by either would spread NaN through the
    // table. The loop checks the whole array, not just the entries in use.
    b->fGrav_ = 0.0f;
    b->fSpin_rate_ = 1.0f;
    b->calcLocus({0.0f, 5.0f, 0.0f}, {}, true);
    for (const tnsBallLocus& e : b->locus_) ASSERT_TRUE(std::isfinite(e.pos.x) && std::isfinite(e.vec.z));
}

// The quarter flag turns a depth of 60 into 15, and the solver writes that back into the target.
// The actual bounce may differ by up to 6.
TEST_F(BallShot, AServeWithTheQuarterFlagLandsAtAQuarterOfTheDepth) {
    for (bool quarter : {false, true}) {
        SCOPED_TRACE(quarter);
        b->resetPos();
        b->vPos_ = {20.0f, 27.0f, -118.0f};
        b->setGravServe(0.0f, 0);
        b->setSlice(0.0f, 0.0f, 0);
        _sVector3d target{-20.0f, 0.0f, 60.0f};
        b->calcTargetVectorSpeed(target, 2.5f, quarter);
        const float want = quarter ? 15.0f : 60.0f;
        EXPECT_FLOAT_EQ(target.z, want);
        // A ball that touched the net would land somewhere else, so this is ruled out before the
        // landing depth is compared.
        ASSERT_EQ(b->locus_[b->slBound_frame_[0]].flag & ball::kEV_NET, 0u);
        EXPECT_NEAR(landing().z, want, 6.0f);
        EXPECT_NE(b->ulState_ & ball::kST_LOCUS, 0u);
    }
    // The recorder runs on through both passes, so a count of 2 means one call for each serve.
    EXPECT_EQ(world.count("speed", -1, 1), 2);
    EXPECT_EQ(world.count("show", 300), 2);
    EXPECT_EQ(world.count("serveimpact"), 2);
    EXPECT_TRUE(b->isImpact());
}

// The inputs are the awkward ones: no speed, hardly any speed, a target far out of reach, and a
// target straight below the ball with no ground distance. Returning at all is part of the test.
TEST_F(BallShot, ASpeedSolveEndsForEveryTargetAndSpeed) {
    for (float speed : {0.0f, 1.0e-6f, 0.01f, 3.0f}) {
        for (_sVector3d target : {_sVector3d{0.0f, 0.0f, 1000.0f}, _sVector3d{20.0f, 0.0f, -118.0f}}) {
            b->resetPos();
            b->vPos_ = {20.0f, 27.0f, -118.0f};
            b->calcTargetVectorSpeed(target, speed, false);
            for (long i = 0; i < b->slLocus_num_; ++i) ASSERT_TRUE(std::isfinite(b->locus_[i].pos.y)) << speed;
        }
    }
}

// With timing 0 the miss is the square of the incoming speed: 6 gives 36 and is thrown, 5.9 gives
// 34.81 and is not, 8 gives 64.
TEST_F(BallShot, ALobMissedByMoreThan35IsThrownLong) {
    struct Case {
        float in;
        bool thrown;
    };
    for (const Case c : {Case{6.0f, true}, Case{5.9f, false}, Case{8.0f, true}}) {
        SCOPED_TRACE(c.in);
        _sVector3d target{10.0f, 0.0f, 80.0f};
        hit({0.0f, 10.0f, -100.0f}, {0.0f, 0.0f, c.in}, target, swing(), 0x40, 0.0f);
        const float m = c.in * c.in;
        if (c.thrown) {
            // For a speed of 6 this is 118.85 + 80 + 36 = 234.85, well behind the baseline.
            EXPECT_FLOAT_EQ(target.z, 118.85f + 80.0f + m);
            EXPECT_FLOAT_EQ(target.x, 10.0f + 10.0f);
            EXPECT_GT(std::fabs(landing().z), 118.85f);
            // Compared for equality, so the first bounce carries the out bit and no other, such as
            // a net touch.
            EXPECT_EQ(b->locus_[b->slBound_frame_[0]].flag, ball::kEV_OUT);
        } else {
            EXPECT_FLOAT_EQ(target.z, 80.0f);
        }
    }
}

// The first shot is a lob, the second a stroke asked to rise to 200. The lower bounds matter too:
// without them a shot that came out far too flat would pass.
TEST_F(BallShot, ApexesAreCapped) {
    _sVector3d target{0.0f, 0.0f, 100.0f};
    hit({0.0f, 10.0f, -100.0f}, {0.0f, 0.0f, 1.0f}, target, swing(20.0f), 0x40, 1.0f);
    EXPECT_LE(apex(), 44.5f);
    EXPECT_GT(apex(), 40.0f);
    target = {0.0f, 0.0f, 100.0f};
    hit({0.0f, 10.0f, -100.0f}, {0.0f, 0.0f, 1.0f}, target, swing(200.0f), 0, 1.0f);
    EXPECT_LE(apex(), 40.0f);
    EXPECT_GT(apex(), 35.0f);
}

TEST_F(BallShot, AfterFiftyFlightsEveryShotIsFlatter) {
    float vy[2];
    for (int k = 0; k < 2; ++k) {
        _sVector3d target{0.0f, 0.0f, 90.0f};
        incoming({0.0f, 10.0f, -100.0f}, {0.0f, 0.0f, 1.0f});
        // Set after incoming(), so that its reset cannot disturb the count.
        b->slShot_num_ = k == 0 ? 50 : 60;
        b->setGrav(0.0f);
        b->calcTargetVectorHigh(target, 20.0f, 0, swing(), 0, roster(), 1.0f, -100.0f, 0.0f, false, 0.0f, 0, 0);
        vy[k] = b->locus_[0].vec.y * 60.0f;
        EXPECT_EQ(b->slShot_num_, (k == 0 ? 51 : 61));
    }
    // Ten further shots take 1.0 off the climb, and the factor 60 above turns speed per frame into
    // speed per second.
    EXPECT_NEAR(vy[0] - vy[1], 1.0f, 1.0e-3f);
}

// A return of a smash climbs more; a new point's first return answers the
// serve, whatever ended the last point.
TEST_F(BallShot, OnlyTheRallysOwnSmashLiftsTheReturn) {
    const _sVector3d from{0.0f, 10.0f, -100.0f}, in{0.0f, 0.0f, 1.0f};
    auto plainReturn = [&](bool newPoint) {
        _sVector3d target{0.0f, 0.0f, 90.0f};
        if (newPoint) {
            incoming(from, in);
        } else {
            // Within a rally only the position, velocity, cursor and table length are replaced.
            // There is no reset, so what the ball remembers of the previous shot survives into
            // this solve.
            b->vPos_ = from;
            b->locus_[0].vec = in;
            b->fCursor_ = 0.0f;
            b->slLocus_num_ = 1;
        }
        b->setGrav(0.0f);
        b->calcTargetVectorHigh(target, 20.0f, 0, swing(), 0, roster(), 1.0f, from.z, from.x, false, 0.0f, 0, 0);
        return b->locus_[0].vec.y;
    };
    auto smash = [&] {
        _sVector3d target{0.0f, 0.0f, -90.0f};
        hit({0.0f, 20.0f, 100.0f}, {0.0f, 0.0f, -1.0f}, target, swing(20.0f, 0x1000000), 0, 1.0f);
    };
    // The baseline is taken before any smash has been played. The second smash is followed by a
    // reset, and the result must then equal the baseline exactly.
    const float plain = plainReturn(true);
    smash();
    EXPECT_GT(plainReturn(false), plain + 0.01f / 60.0f);
    smash();
    EXPECT_EQ(plain, plainReturn(true));
}

// The last argument of hit() asks for a cord ball. Full timing carries it over by less than 1,
// while half timing leaves it in the net band.
TEST_F(BallShot, ACordBallClearsTheNetTopOnlyWithGoodTiming) {
    for (float timing : {1.0f, 0.5f}) {
        SCOPED_TRACE(timing);
        _sVector3d target{0.0f, 0.0f, 40.0f};
        hit({0.0f, 5.0f, -30.0f}, {0.0f, 0.0f, 1.0f}, target, swing(), 0, timing, false, 0, 1);
        // The net frame is -1 when the ball does not reach the net, so it is checked before it is
        // used as an index.
        ASSERT_GE(b->slNet_frame_, 0);
        const tnsBallLocus& cross = b->locus_[b->slNet_frame_];
        // The net's height depends on x, so it is asked for at the point of crossing.
        const float h = world.getCourt_net_height(cross.pos.x);
        if (timing == 1.0f) {
            EXPECT_GE(cross.pos.y, h);
            EXPECT_LT(cross.pos.y, h + 1.0f);
        } else {
            EXPECT_NE(cross.flag & ball::kEV_NET_BAND, 0u);
        }
    }
}

// Speed 3 with timing 0 gives a miss of 9, over the limit of 4, and the ball bounces without
// crossing the net. Speed 1 with full timing crosses and lands on the far side.
TEST_F(BallShot, ADropVolleyMissedByMoreThanFourComesBack) {
    for (float in : {1.0f, 3.0f}) {
        SCOPED_TRACE(in);
        _sVector3d target{0.0f, 0.0f, 40.0f};
        hit({0.0f, 10.0f, -20.0f}, {0.0f, 0.0f, in}, target, swing(), 0, in < 2.0f ? 1.0f : 0.0f, true);
        if (in < 2.0f) {
            EXPECT_GE(b->slNet_frame_, 0);
            EXPECT_GT(landing().z, 0.0f);
        } else {
            EXPECT_EQ(b->slNet_frame_, -1);
            EXPECT_EQ(b->locus_[b->slBound_frame_[0]].flag, 0x81u);
        }
    }
}

TEST_F(BallShot, TheClimbOverTheNetIsBounded) {
    incoming({0.0f, 1.0f, -2.0f}, {0.0f, 0.0f, 1.0f});
    // Written straight to the field, after the reset, to get a flight without gravity.
    b->fGrav_ = 0.0f;
    _sVector3d target{0.0f, 0.0f, 3.0f};
    b->calcTargetVectorVy(target, 0.0f, true, {0.0f, 0.0f, 1.0f}, 0, false, false, 0.0f, 0, 0, 0.0f, 1.0f);
    // 10000 rounds of 0.02, the last kept.
    EXPECT_NEAR(b->locus_[0].vec.y * 60.0f, 200.0f, 0.1f);
}

// Every flight ends inside its table, with numbers and indices in range.
void checkFlight(const ball& b) {
    // A failed ASSERT leaves only this function, so the sweep carries on with its next round; the
    // trace set by the caller tells which round failed.
    ASSERT_GE(b.slLocus_num_, 1);
    ASSERT_LE(b.slLocus_num_, ball::kLOCUS_MAX);
    for (long i = 0; i < b.slLocus_num_; ++i) {
        const tnsBallLocus& e = b.locus_[i];
        for (float f : {e.pos.x, e.pos.y, e.pos.z, e.vec.x, e.vec.y, e.vec.z, e.spin.x, e.spin_rate})
            ASSERT_TRUE(std::isfinite(f)) << "entry " << i;
    }
    // Cells may hold -1 or an index up to and including the entry count, one past the last entry.
    for (int16_t cell : b.zline_) ASSERT_TRUE(cell >= -1 && cell < b.slLocus_num_ + 1);
    for (int k = 0; k < ball::kLANDMARKS; ++k) ASSERT_TRUE(b.slLandmark_[k] >= -1 && b.slLandmark_[k] < ball::kLOCUS_MAX);
    // Unlike landmarks, bounce frames may not be -1, which is why landing() can index with them
    // unchecked.
    for (long f : b.slBound_frame_) ASSERT_TRUE(f >= 0 && f < ball::kLOCUS_MAX);
}

TEST_F(BallShot, ASeededSweepOfLaunchesAndShotsStaysInRange) {
    // The fixed seed makes a failing round repeatable with the same toolchain. Adding or removing
    // a draw shifts all the rounds after it.
    std::mt19937 rng(20261217);
    auto u = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    world.stadium = true;
    world.stadiumLow = -160.0f;
    world.stadiumX = 160.0f;
    world.stadiumZ = 160.0f;
    // About half of the queries report a hit right at the start of the step, with a level unit
    // normal pointing in a random direction. The lambda refers to locals of this test, so no
    // flight may be computed after the body ends.
    world.wall = [&](const _sVector3d& a, const _sVector3d&, _sVector3d& hitAt, _sVector3d& normal) {
        if (u(0.0f, 1.0f) < 0.5f) return false;
        hitAt = a;
        const float n = u(-3.2f, 3.2f);
        normal = {std::sin(n), 0.0f, std::cos(n)};
        return true;
    };
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        b->resetPos();
        if (u(0.0f, 1.0f) < 0.5f) b->ulState_ &= ~ball::kST_SERVE;
        b->fSpin_rate_ = u(-3.0f, 3.0f);
        b->vSpin_ = {u(-5.0f, 5.0f), 0.001f, u(-5.0f, 5.0f)};
        b->calcLocus({u(-60.0f, 60.0f), u(0.4f, 40.0f), u(-130.0f, 130.0f)},
                     {u(-300.0f, 300.0f), u(-100.0f, 200.0f), u(-300.0f, 300.0f)}, u(0.0f, 1.0f) < 0.8f);
        checkFlight(*b);
        // Moves the ball into its flight, so that the recalculation starts from the middle and not
        // from the launch.
        for (int k = 0; k < 20; ++k) b->exec();
        if (b->ulState_ & ball::kST_LOCUS) b->recalcLocus();
        checkFlight(*b);
    }
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        tnsSwingData s = swing(u(-1.0f, 60.0f));
        s.fGrav = u(-10.0f, 30.0f);
        s.fBall_spin = u(-2.0f, 2.0f);
        s.fPower_gain = u(0.0f, 5.0f);
        s.fLinkHeight = u(-5.0f, 5.0f);
        s.fBall_high = u(0.0f, 1.0f);
        // The mask keeps bits 7 to 23: the mirror bits and the stroke attributes, but not the
        // smash bit 0x1000000.
        s.ulFlag = static_cast<uint32_t>(rng()) & 0xffff80;
        tnsPlayerData r = roster();
        for (float& f : r.afHigh_mod) f = u(-2.0f, 2.0f);
        for (float* f : {&r.afModifier13[1], &r.afModifier13[2], &r.fModifier10, &r.afHigh_mod_b[0]})
            *f = u(-2.0f, 2.0f);
        // The hitter stands at either end, and the target below takes the opposite sign.
        const float side = u(0.0f, 1.0f) < 0.5f ? -1.0f : 1.0f;
        const _sVector3d at{u(-50.0f, 50.0f), u(0.4f, 30.0f), side * u(0.0f, 125.0f)};
        incoming(at, {u(-6.0f, 6.0f), u(-3.0f, 3.0f), u(-6.0f, 6.0f)});
        b->slShot_num_ = static_cast<long>(u(0.0f, 80.0f));
        // The cast cuts the fraction off, so the ball has bounced 0, 1 or 2 times.
        b->ucBound_ = static_cast<uint8_t>(u(0.0f, 2.5f));
        _sVector3d target{u(-45.0f, 45.0f), 0.0f, -side * u(0.0f, 125.0f)};
        // Roughly three rounds in ten take the serve's speed solve, the rest the height solve. The
        // mask 0x460 there allows any mix of 0x20, the lob and the flat flag.
        if (u(0.0f, 1.0f) < 0.3f) {
            b->setGravServe(u(0.0f, 1.0f), static_cast<long>(u(0.0f, 5.0f)));
            b->calcTargetVectorSpeed(target, u(0.0f, 8.0f), u(0.0f, 1.0f) < 0.5f);
        } else {
            b->setGrav(s.fGrav);
            b->calcTargetVectorHigh(target, s.fHeight, static_cast<uint32_t>(rng()) & 0x460, s, s.ulFlag, r,
                                    u(0.0f, 1.0f), at.z, at.x, u(0.0f, 1.0f) < 0.1f, u(0.0f, 5.0f),
                                    static_cast<long>(u(0.0f, 1.0f) < 0.1f ? u(-2.0f, 2.0f) : 0.0f),
                                    static_cast<long>(u(0.0f, 1.0f) < 0.1f ? 1 : 0));
        }
        checkFlight(*b);
    }
}

// A solve from (x, 5, z) towards target with the given records; bounced: the
// incoming ball has bounced once.
struct Solve {
    // Tests name the members they set, and designated initialisers must follow this order of
    // declaration.
    _sVector3d target;
    uint32_t flags = 0;
    // The member hides the function of the same name, so the call needs the leading colons; the
    // same goes for the roster.
    tnsSwingData swing = ::swing();
    tnsPlayerData roster = ::roster();
    float timing = 0.5f;
    bool bounced = false;
};

class ShotSolve : public BallShot {
protected:
    // The case is passed by value. The adjusted target is returned while the caller's stays as it
    // was, so one case can be solved again after a change.
    _sVector3d solve(const _sVector3d& from, const _sVector3d& vIn, Solve s) {
        incoming(from, vIn);
        // Has to follow incoming(), which resets the ball.
        if (s.bounced) b->ucBound_ = 1;
        b->setGrav(s.swing.fGrav);
        b->calcTargetVectorHigh(s.target, s.swing.fHeight, s.flags, s.swing, s.swing.ulFlag, s.roster, s.timing, from.z,
                                from.x, false, 1.0f, 0, 0);
        return s.target;
    }
};

// The spin along the shot: the swing's, plus 2 for flag 0x20 outside
// attribute 0x200000, less 5 x the roster's factor outside 0x1E00000, less
// 3 timing + 1 outside 0x600000; a lob -3 plus the slice addition less
// 5 timing; a flat shot none.
TEST_F(ShotSolve, SpinByFlagsAttributesAndTiming) {
    // The plain stroke reads 2 from the swing, less 5 x 0.4 for the roster, less 3 x 0.5 + 1 for
    // timing, so -2.5. 0x400000 is in both exempt masks and keeps the 2; 0x800000 escapes only the
    // roster part and ends at -0.5.
    const struct {
        const char* name;
        uint32_t flags, attr;
        float spin;
    } rows[] = {
        {"stroke", 0, 0, 2.0f - 2.0f - 2.5f},
        {"flag 0x20", 0x20, 0, 4.0f - 2.0f - 2.5f},
        {"flag 0x20 on 0x200000", 0x20, 0x200000, 2.0f},
        {"lob", 0x40, 0, -3.0f - 2.0f + 1.5f - 2.5f},
        {"flat", 0x400, 0, 0.0f},
        {"0x400000", 0, 0x400000, 2.0f},
        {"0x800000", 0, 0x800000, 2.0f - 2.5f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Solve s{.target = {0.0f, 0.0f, 80.0f}, .flags = r.flags};
        s.swing = swing(20.0f, r.attr);
        s.swing.fGrav = 2.0f;
        s.roster.afHigh_mod[1] = 0.4f;
        s.swing.fPower_gain = 5.0f;
        solve({0.0f, 5.0f, -100.0f}, {0.0f, -0.2f, 2.0f}, s);
        // Straight down the court: the spin lies along +z.
        EXPECT_NEAR(b->vSpin_.z, r.spin, 1e-5f);
        EXPECT_EQ(b->vSpin_.x, 0.0f);
    }
}

// A miss on a stroke (attribute 0x200000) pushes the target deeper by
// |vIn.z| x miss x 0.9, on either end.
TEST_F(ShotSolve, TheDepthMissPushesTheTargetDeeper) {
    for (float end : {1.0f, -1.0f}) {
        SCOPED_TRACE(end);
        Solve s{.target = {0.0f, 0.0f, 80.0f * end}};
        s.swing = swing(20.0f, 0x200000);
        // Speed 3 a frame, timing 0.5: miss 9 - 5 = 4.
        const _sVector3d t = solve({0.0f, 5.0f, -100.0f * end}, {0.0f, 0.0f, 3.0f * end}, s);
        EXPECT_NEAR(t.z, end * (80.0f + 3.0f * 4.0f * 0.9f), 1e-4f);
        // A gain of 3 cancels the whole miss of 4, so it does not count one for one: a remainder
        // of 1 would still push the target by 2.7.
        s.swing.fPower_gain = 3.0f;
        EXPECT_NEAR(solve({0.0f, 5.0f, -100.0f * end}, {0.0f, 0.0f, 3.0f * end}, s).z, 80.0f * end, 1e-4f);
    }
}

// A bounced ball hit with more miss than the maximum goes wide by 2.5 x the
// excess, to the side the roster's handedness, the swing's mirroring and
// the hitter's end give; the miss itself shortens it by 3 x miss.
TEST_F(ShotSolve, TheSideMissByHandEndAndMirror) {
    // The first row is the reference. Changing the end, the hand or the mirroring each flips the
    // side, so one or three changes give +10.5 and two give -10.5 again.
    const struct {
        float hitterZ, side;
        uint32_t mirror;
        float dx;
    } rows[] = {
        {-100.0f, 1.0f, 0, -10.5f}, {-100.0f, -1.0f, 0, 10.5f}, {-100.0f, 1.0f, 0x80, 10.5f},
        {100.0f, 1.0f, 0, 10.5f},   {100.0f, -1.0f, 0x100, 10.5f}, {100.0f, 1.0f, 0x100, -10.5f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.hitterZ << " " << r.side << " " << r.mirror);
        const float toward = r.hitterZ < 0.0f ? 1.0f : -1.0f;
        Solve s{.target = {0.0f, 0.0f, 80.0f * toward}, .bounced = true};
        s.swing = swing(20.0f, 0x100000 | r.mirror);
        s.roster.fModifier10 = r.side;
        // Speed 4 a frame after a bounce: 16 x 1.2 - 5 = 14.2, miss 10 and
        // excess 4.2.
        const _sVector3d t = solve({0.0f, 5.0f, r.hitterZ}, {0.0f, 0.0f, 4.0f * toward}, s);
        // The excess of 4.2 times 2.5 is 10.5 sideways, and the miss, held at 10, takes 30 off the
        // depth of 80.
        EXPECT_NEAR(t.x, r.dx, 1e-4f);
        EXPECT_NEAR(t.z, toward * (80.0f - 30.0f), 1e-4f);
    }
}

// A flat shot without miss: the launch rises to the height asked plus the
// late-timing penalty (1 - timing) x (roster + 2), less the swing's drop,
// plus the flat addition, over the curve factor.
TEST_F(ShotSolve, TheLaunchFollowsTheHeightFormula) {
    const struct {
        float timing, down;
    } rows[] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f}, {0.25f, 2.0f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.timing << " " << r.down);
        Solve s{.target = {0.0f, 0.0f, 80.0f}, .flags = 0x400, .timing = r.timing};
        // Low enough that no cap applies, high enough to clear the net.
        s.swing = swing(12.0f);
        // Enough gain to keep any miss out, so the height formula is tested alone.
        s.swing.fPower_gain = 5.0f;
        s.swing.fLinkHeight = r.down;
        s.roster.afHigh_mod_b[1] = 3.0f;
        solve({0.0f, 5.0f, -100.0f}, {0.0f, -0.2f, 1.0f}, s);
        const float g = b->fGrav_;
        // Entry 0 already has one frame of gravity taken off its speed, so it is added back to get
        // the launch itself.
        const float launch = b->locus_[0].vec.y * 60.0f + g;
        // The roster's 3 plus 2 makes the factor 5. Timing 0.5 gives 12 + 2.5 = 14.5, and timing
        // 0.25 with a drop of 2 gives 12 + 3.75 - 2 = 13.75.
        const float H = 12.0f + (1.0f - r.timing) * 5.0f - r.down;
        // With full timing H is 12 and g about 1.753: the root is about 0.837, plus 0.25 makes
        // 1.087 a frame, and times 60 over 0.97 that is about 67.3.
        const float want = (std::sqrt(2.0f * g / 60.0f * H) + 0.25f) * 60.0f / 0.97f;
        EXPECT_NEAR(launch, want, 1e-3f * want);
    }
}

}  // namespace
