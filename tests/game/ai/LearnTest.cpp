// The learners on the headless root: the court cells, the shot class, the
// snipe and move grids fed through the hooks, their gates, and the serve
// ring.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/ai/AiLearn.h"
#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/player/Player.h"
#include "tests/game/ai/AiFixture.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::AiTest;

class Learn : public AiTest {
protected:
    ai_learn& learn() { return *g_pTennis->pAiLearn_; }
    // Singles against the computer (learning on) with both sides cleared.
    void singles(long type = 0, long mode = 3) {
        start({.type = type, .players = 2, .mode = mode});
        // This empties the side's snipe and move grids. The serve rings are cleared separately
        // below, so that no case depends on what an earlier match taught.
        learn().initPerCredit(0);
        learn().initPerCredit(1);
        learn().apServe[0]->clearData();
        learn().apServe[1]->clearData();
        pl(0).vPos = {0.0f, 0.0f, 100.0f};
        pl(0).vDir = {0.0f, 0.0f, -1.0f};
        pl(1).vPos = {0.0f, 0.0f, -100.0f};
        pl(1).vDir = {0.0f, 0.0f, 1.0f};
    }
    // The ball's flight: the serve's impact point first, the bounce at 5.
    void flight(_sVector3d impact, _sVector3d bounce, long shots = 2) {
        ball& b = ball0();
        // The first bounce frame and the filled locus entry must agree: frame 5 is where the
        // bounce is looked up, entry 0 is the impact.
        b.slLocus_num_ = 10;
        b.slBound_frame_[0] = 5;
        b.slBound_frame_[1] = 9;
        b.locus_[0].pos = impact;
        b.locus_[5].pos = bounce;
        // Shot 2 is the return of the serve, which the serve ring needs. A higher number makes the
        // flight a later shot of the rally.
        b.slShot_num_ = shots;
    }
    void swing(long slot, float power, float missX, _sVector3d at) {
        tnsSwingSearch& s = pl(slot).swingSearch;
        s.fPower = power;
        s.fMissX = missX;
        s.fMissZ = 0.0f;
        s.vBall = at;
    }
    // Sums the whole grid over all situations and cells, so a total also shows that nothing was
    // counted in an unexpected place.
    static long counted(const ai_learn_grid& g) {
        long n = 0;
        for (uint32_t i = 0; i < g.ulCountSize; ++i) n += g.pucCount[i];
        return n;
    }
};

// The index is row * 6 + column. At sx 1 a column is 14.4025 wide and a row 35.655 deep, so (0,
// 50) is row 1, column 3: 9. Places beyond the grid go to its last row and column: (500, 500) is 3
// * 6 + 5 = 23.
TEST(LearnCells, PlacesFallIntoTheirCells) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        _sVector3d v;
        // Scale of the column width: at 1.2 the outer column begins at 34.566 instead of 28.805.
        float sx;
        long cell;
    } cases[] = {
        {{0.0f, 0.0f, 50.0f}, 1.0f, 9},          // centre line: column 3
        {{28.805f, 0.0f, 10.0f}, 1.0f, 5},       // at the edge: column 5
        {{28.8f, 0.0f, 10.0f}, 1.0f, 4},
        {{-28.805f, 0.0f, 10.0f}, 1.0f, 0},
        {{-1.0f, 0.0f, 10.0f}, 1.0f, 2},
        {{34.566f, 0.0f, 10.0f}, 1.2f, 5},       // wider columns
        {{34.5f, 0.0f, 10.0f}, 1.2f, 4},
        {{0.0f, 0.0f, 106.965f}, 1.0f, 21},      // deep: row 3
        {{0.0f, 0.0f, 106.9f}, 1.0f, 15},
        {{500.0f, 0.0f, 500.0f}, 1.0f, 23},
        {{10.0f, 0.0f, -50.0f}, 1.0f, 8},        // folded: as (-10, 50)
        {{-10.0f, 0.0f, 50.0f}, 1.0f, 8},
        {{nan, 0.0f, 50.0f}, 1.0f, 0},           // not a place: cell 0
        {{0.0f, 0.0f, std::numeric_limits<float>::infinity()}, 1.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.x << "," << c.v.z << " sx " << c.sx);
        EXPECT_EQ(c.cell, ai_learn::getIndexPos(c.v, 6, 4, c.sx, 1.0f));
    }
}

// Going from index to centre and back must give the same index. On the negative half both x and z
// are negated, matching the fold in getIndexPos.
TEST(LearnCells, EachCellCentreLiesInItsCellOnEitherHalf) {
    for (float sx : {1.0f, 1.2f})
        for (float side : {1.0f, -1.0f})
            for (long i = 0; i < 24; ++i) {
                _sVector3d c;
                ai_learn::setIndexPos(i, c, 6, 4, side, sx, 1.0f);
                EXPECT_EQ(side, c.z < 0.0f ? -1.0f : 1.0f);
                EXPECT_EQ(i, ai_learn::getIndexPos(c, 6, 4, sx, 1.0f)) << i << " sx " << sx << " side " << side;
            }
    _sVector3d c;
    // Cell 3 is the first one right of the centre line in the front row, so its centre is half a
    // column across and half a row deep.
    ai_learn::setIndexPos(3, c, 6, 4, 1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(7.20125f, c.x);
    EXPECT_FLOAT_EQ(0.1f, c.y);
    EXPECT_FLOAT_EQ(17.8275f, c.z);
}

// The class is 5 times the power band plus the miss in steps of 5. The bands change at 0.5 and
// 0.8: power 0.79 with miss 10 is 5 + 2 = 7, power 0.9 with miss 12 is 10 + 2 = 12.
TEST(LearnCells, ShotClassByPowerAndMiss) {
    const struct {
        float power, miss;
        long cls;
    } cases[] = {
        {0.0f, 0.0f, 0},  {0.49f, 4.9f, 0}, {0.5f, 5.0f, 6},  {0.79f, 10.0f, 7},
        {0.8f, 0.0f, 10}, {1.0f, 9.9f, 11}, {0.9f, 20.0f, 14}, {0.9f, 12.0f, 12},
    };
    for (const auto& c : cases) EXPECT_EQ(c.cls, ai_learn_grid::shotClass(c.power, c.miss)) << c.power << " " << c.miss;
    tnsSwingSearch s;
    s.fMissX = 3.0f;
    s.fMissZ = 2.0f;
    EXPECT_FLOAT_EQ(15.0f, ai_learn_grid::missOf(s));
}

TEST_F(Learn, ASnipeCellCountsToFifteenAndStaysThere) {
    singles();
    // Folded to (-20, 90) this lies in column 1 of row 2, so it is counted in cell 2 * 6 + 1 = 13.
    // The search below returns that cell's centre, not this point.
    const _sVector3d bounce{20.0f, 0.0f, -90.0f};
    flight({}, bounce);
    // Five rounds more than a cell can hold, to show that the count stops at 15 instead of
    // wrapping.
    for (int i = 0; i < 20; ++i) {
        swing(0, 0.9f, 0.0f, {10.0f, 30.0f, 100.0f});
        // The order matters: the swing's start fixes the situation, and the shot then counts the
        // outcome under it.
        learn().execPerStartSwing(0);
        learn().execPerShot(0, 0.0f);
    }
    ai_learn_snipe& s = *learn().getSnipe(&pl(0));
    EXPECT_EQ(15, counted(s));
    EXPECT_EQ(learn().apSnipe[0], &s);
    // The same situation finds it: full weight at the cell's centre on the
    // opponent's half.
    _sVector3d out[256];
    float w[256];
    ASSERT_EQ(1, s.search(out, w, 256));
    // A weight is the cell's count divided by 15, so a full cell gives 1.
    EXPECT_FLOAT_EQ(1.0f, w[0]);
    EXPECT_NEAR(21.60375f, out[0].x, 1e-3);
    EXPECT_NEAR(-89.1375f, out[0].z, 1e-3);
    EXPECT_EQ(13, ai_learn::getIndexPos(out[0], 6, 4, 1.0f, 1.0f));
    // Another situation (weak shot) knows nothing.
    swing(0, 0.1f, 0.0f, {10.0f, 30.0f, 100.0f});
    // Power 0.1 is shot class 0 while the shots above were class 10, and counts are kept apart by
    // class.
    EXPECT_EQ(0, s.search(out, w, 256));
    // The other side's move learner watched slot 1 stand and stay.
    EXPECT_EQ(15, counted(*learn().apMove[1]));
    // A shot teaches the hitter's snipe grid and the opponent's move grid, so the other two stay
    // empty.
    EXPECT_EQ(0, counted(*learn().apMove[0]));
    EXPECT_EQ(0, counted(*learn().apSnipe[1]));
    // A new credit clears the side's grids.
    learn().initPerCredit(0);
    EXPECT_EQ(0, counted(s));
}

TEST_F(Learn, NothingIsRecordedInAttractPlayDoublesVersusDoublesOrForSlotsTwoAndThree) {
    const struct {
        const char* name;
        long type, mode, slot;
    } cases[] = {{"attract", 4, 1, 0}, {"doubles", 2, 3, 0}, {"versus doubles", 3, 3, 0}, {"slot 2", 0, 3, 2},
                 {"slot 3", 0, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from cleared learners under rules that do learn. The case's own type and mode
        // come after, so any count found below was made by the hooks under them.
        singles();
        start({.type = c.type, .players = 2, .mode = c.mode});
        learn().initPerCredit(0);
        flight({5.0f, 0.0f, 100.0f}, {20.0f, 0.0f, -90.0f});
        swing(c.slot, 0.9f, 0.0f, {10.0f, 30.0f, 100.0f});
        // All three hooks are called, since each learner is fed by a different one and every one
        // of them has to be gated.
        learn().execPerServe(c.slot);
        learn().execPerStartSwing(c.slot);
        learn().execPerShot(c.slot, 0.0f);
        for (long s = 0; s < 2; ++s) {
            EXPECT_EQ(0, counted(*learn().apSnipe[s]));
            EXPECT_EQ(0, counted(*learn().apMove[s]));
            EXPECT_EQ(0, learn().apServe[s]->slRegistPos);
        }
    }
    // Versus singles learns.
    singles(1);
    flight({}, {20.0f, 0.0f, -90.0f});
    swing(0, 0.9f, 0.0f, {10.0f, 30.0f, 100.0f});
    learn().execPerStartSwing(0);
    learn().execPerShot(0, 0.0f);
    // The same calls do count in a match that learns, so the zeros above come from the gates and
    // not from an unusable flight or swing.
    EXPECT_EQ(1, counted(*learn().apSnipe[0]));
}

TEST_F(Learn, SearchesWriteAtMostTheirMaxAndTheMoveWeightsAddUp) {
    singles();
    // Slot 1 stands in three places while slot 0 swings the same shot.
    const float xs[3] = {-30.0f, 0.0f, 30.0f};
    const int times[3] = {15, 3, 6};
    for (int k = 0; k < 3; ++k)
        for (int n = 0; n < times[k]; ++n) {
            // The watched player is put back before each swing, because his place at the start
            // belongs to the situation. Only where he stands at the shot differs.
            pl(1).vPos = {0.0f, 0.0f, -100.0f};
            swing(0, 0.6f, 0.0f, {10.0f, 30.0f, 100.0f});
            learn().execPerStartSwing(0);
            pl(1).vPos = {xs[k], 0.0f, -100.0f};
            learn().execPerShot(0, 0.0f);
        }
    ai_learn_move& mv = *learn().getMove(&pl(1));
    // Searching uses the present situation too, so the player must stand where he stood when the
    // swings began.
    pl(1).vPos = {0.0f, 0.0f, -100.0f};
    _sVector3d out[4];
    // Marker values: an entry that still reads -7 afterwards was not written by the search.
    float w[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
    float total = -1.0f;
    // In cell order (x = 30 folds to the first column): 6, 3 and 15 counts,
    // running totals of c / 15.
    ASSERT_EQ(3, mv.search(&pl(0).swingSearch, out, w, total, 4));
    // Running totals, not single weights: 6 / 15 = 0.4, 9 / 15 = 0.6 and 24 / 15 = 1.6, the last
    // being the total.
    EXPECT_FLOAT_EQ(0.4f, w[0]);
    EXPECT_FLOAT_EQ(0.6f, w[1]);
    EXPECT_FLOAT_EQ(1.6f, w[2]);
    EXPECT_FLOAT_EQ(1.6f, total);
    EXPECT_FLOAT_EQ(-7.0f, w[3]);
    // Positions on the watched player's own half.
    for (int k = 0; k < 3; ++k) EXPECT_LT(out[k].z, 0.0f);
    // The outer column's centre would be 36.00625 at sx 1. 25.9245 is 0.72 times that, so this
    // grid's columns are narrower.
    EXPECT_NEAR(25.9245f, out[0].x, 1e-3);
    EXPECT_NEAR(-25.9245f, out[2].x, 1e-3);
    w[2] = -7.0f;
    ASSERT_EQ(2, mv.search(&pl(0).swingSearch, out, w, total, 2));
    EXPECT_FLOAT_EQ(-7.0f, w[2]);
    // With room for two cells the total covers just those two, so it still equals the last weight
    // written.
    EXPECT_FLOAT_EQ(0.6f, total);
    // Without a swing there is no situation to look up, and the result is no places.
    EXPECT_EQ(0, mv.search(nullptr, out, w, total, 4));
}

TEST_F(Learn, TheServeRingKeepsTheNewestThirtyTwoAndListsThemNewestFirst) {
    singles();
    ai_learn_serve& sv = *learn().getServe(&pl(0));
    _sVector3d out[32];
    flight({5.0f, 0.0f, 100.0f}, {0.0f, 0.0f, -50.0f});
    EXPECT_EQ(0, sv.search(out, 16));
    for (int k = 1; k <= 33; ++k) {
        // Each serve gets its own depth, 100 + k, so the results show which serves are left and in
        // what order.
        pl(0).vPos = {0.0f, 0.0f, 100.0f + static_cast<float>(k)};
        pl(0).fServe_power = 0.5f;
        learn().execPerServe(0);
        // Slot 1's shot is the return that belongs to the serve; the pair makes one entry.
        learn().execPerShot(1, 0.0f);
    }
    // The write position wraps after 32 entries, so the 33rd serve went into slot 0 and the next
    // would go into slot 1.
    EXPECT_EQ(1, sv.slRegistPos);
    ASSERT_EQ(16, sv.search(out, 16));
    EXPECT_FLOAT_EQ(133.0f, out[0].z);
    // Newest first, the 16th entry is serve 18. With all 32 read, the last is serve 2 at 102.
    EXPECT_FLOAT_EQ(118.0f, out[15].z);
    ASSERT_EQ(32, sv.search(out, 32));
    EXPECT_FLOAT_EQ(102.0f, out[31].z);  // the first serve is gone
    // A serve from the other lateral class finds none.
    flight({20.0f, 0.0f, 100.0f}, {0.0f, 0.0f, -50.0f});
    EXPECT_EQ(0, sv.search(out, 16));
    // A rally's later shots are not serve returns.
    flight({5.0f, 0.0f, 100.0f}, {0.0f, 0.0f, -50.0f}, 3);
    learn().execPerShot(1, 0.0f);
    EXPECT_EQ(1, sv.slRegistPos);
}

// The step of 50 comes before the limits: from z = 40 toward the net it would reach -10 and is
// held at 30, and x = 10 + 50 is held at 41.15. The x limit also applies when the run is along z,
// as in the last case.
TEST_F(Learn, AServerOnTheRunIsExpectedFiftyFurtherAlongWithinTheCourt) {
    singles();
    ai_learn_serve& sv = *learn().getServe(&pl(0));
    const struct {
        long dir;
        _sVector3d pos, expect;
    } cases[] = {
        {-1, {10.0f, 0.0f, 40.0f}, {10.0f, 0.0f, 40.0f}},
        {0, {10.0f, 0.0f, 40.0f}, {10.0f, 0.0f, 30.0f}},     // toward the net, held at 30
        {2, {10.0f, 0.0f, 40.0f}, {-40.0f, 0.0f, 40.0f}},
        {6, {10.0f, 0.0f, 40.0f}, {41.15f, 0.0f, 40.0f}},    // held inside the sideline
        {4, {-50.0f, 0.0f, 40.0f}, {-41.15f, 0.0f, 90.0f}},
    };
    // Registered places are kept as for a server facing negative z. For one facing the other way
    // both coordinates come out negated, which the factor -facing expresses.
    for (const float facing : {-1.0f, 1.0f}) {
        pl(0).vDir = {0.0f, 0.0f, facing};
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.dir << " facing " << facing);
            ai_learn_serve::RegistData r{};
            r.vPos = c.pos;
            r.slRunDir = static_cast<int32_t>(c.dir);
            _sVector3d out;
            sv.calcPosition(out, &r);
            EXPECT_NEAR(c.expect.x * -facing, out.x, 1e-3);
            EXPECT_NEAR(c.expect.z * -facing, out.z, 1e-3);
        }
    }
}

}  // namespace
