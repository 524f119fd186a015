// The scripted scenes: the built-in scripts' shape and telling rows, the
// clock and the event queries, on the headless root (the game master comes
// from the versus object).
#include <gtest/gtest.h>

#include <set>

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/player/MotScript.h"
#include "tests/support/HeadlessTennis.h"

namespace {

// Every field of a record.
void expectRow(const tnsScriptData& r, const tnsScriptData& want) {
    // Each field has its own non-fatal check, so one wrong record reports every field that
    // differs.
    EXPECT_EQ(want.slTime, r.slTime);
    EXPECT_EQ(want.slTarget, r.slTarget);
    EXPECT_EQ(want.slType, r.slType);
    EXPECT_EQ(want.slFirst, r.slFirst);
    EXPECT_EQ(want.slLast, r.slLast);
    EXPECT_EQ(want.bFlag, r.bFlag);
    EXPECT_EQ(want.fSpeed, r.fSpeed);
    EXPECT_EQ(want.fBlend, r.fBlend);
    EXPECT_EQ(want.slMoveMode, r.slMoveMode);
}

// Starts the headless root before each test and stops it afterwards. `script()` reads the global
// root, so call it only between the two. A failed start skips the test body, but `TearDown` still
// runs.
class MotScriptTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game_.start()); }
    void TearDown() override { game_.stop(); }
    mot_script& script() { return *g_pTennis->pMotScript_; }
    testsupport::HeadlessTennis game_;
};

TEST(MotScript, ConstructedWithoutAScript) {
    const mot_script s;
    EXPECT_EQ(nullptr, s.pScript);
    EXPECT_EQ(-1, s.slClock);
    EXPECT_EQ(0, s.slCursor);
    EXPECT_EQ(1, s.slFrameDiv);
    EXPECT_TRUE(s.isFinish());
}

// Counts, ascending frames, the end record, and the types each script uses.
TEST(MotScript, TheSevenScripts) {
    // Record counts with the end record included, hence the `n + 1` below.
    const long counts[mot_script::kSCRIPTS] = {40, 41, 39, 44, 16, 24, 16};
    for (long i = 0; i < mot_script::kSCRIPTS; ++i) {
        SCOPED_TRACE(i);
        const tnsScriptData* s = mot_script::l_apScript[i];
        long n = 0;
        while (s[n].slTime != -1) {
            if (n > 0) {
                // Equal times are allowed, as several records may share a frame.
                EXPECT_LE(s[n - 1].slTime, s[n].slTime);
            }
            // Types 6 to 9 carry speed 0, every other type speed 1.
            EXPECT_TRUE(s[n].fSpeed == (s[n].slType >= 6 && s[n].slType <= 9 ? 0.0f : 1.0f));
            ++n;
        }
        EXPECT_EQ(counts[i], n + 1);
        const tnsScriptData& e = s[n];
        // With -1 in all four fields the sum is -4, and adding 3 gives -1.
        EXPECT_EQ(-1, e.slTarget + e.slType + e.slFirst + e.slLast + 3);
        EXPECT_EQ(-1.0f, e.fSpeed);
        EXPECT_EQ(-1.0f, e.fBlend);
    }
    const tnsScriptData* s0 = mot_script::l_apScript[0];
    expectRow(s0[0], {0, 0, 0, 654, -1, 0, 1.0f, 0.0f, 0});
    std::set<long> resets0, resets5;
    for (const tnsScriptData* r = s0; r->slTime != -1; ++r) {
        if (r->slType == 9) resets0.insert(r->slTime);
        if (r->slTime == 1084 && r->slType == 0) expectRow(*r, {1084, 3, 0, -1, -1, 0, 1.0f, 0.0f, -1});
    }
    EXPECT_EQ((std::set<long>{140, 371, 435, 638, 674, 709, 927, 962, 999}), resets0);
    // Set once the row at frame 1560 is met; otherwise a script without that row would skip the
    // comparison and still pass.
    bool range = false;
    for (const tnsScriptData* r = mot_script::l_apScript[5]; r->slTime != -1; ++r) {
        if (r->slType == 9) resets5.insert(r->slTime);
        if (r->slTime == 1560 && r->slType == 0) {
            expectRow(*r, {1560, -1, 0, 668, 679, 0, 1.0f, 0.0f, 0});
            range = true;
        }
    }
    EXPECT_TRUE(range);
    EXPECT_EQ((std::set<long>{600, 1080, 1320, 2820, 3180, 3780}), resets5);
}

TEST_F(MotScriptTest, FrameZeroEventsAreDueRightAfterTheStart) {
    EXPECT_EQ(0, script().set(0));
    script().start();
    EXPECT_TRUE(script().isEvent());
    // A query begins with the cursor at -1. Each call moves it on to the record found, so repeated
    // calls walk through the frame's events until null.
    long cursor = -1;
    std::vector<long> types;
    while (const tnsScriptData* r = script().getEvent(0, cursor)) types.push_back(r->slType);
    EXPECT_EQ((std::vector<long>{0, 1, 2, 6}), types);
    // The last query left its position in the cursor, so a new slot needs it back at -1.
    cursor = -1;
    const tnsScriptData* stop = script().getEvent(2, cursor);
    ASSERT_NE(nullptr, stop);
    EXPECT_EQ(-1, stop->slFirst);
    EXPECT_EQ(nullptr, script().getEvent(2, cursor));
}

TEST_F(MotScriptTest, ScriptZeroKeepsItsCursorUntilFrame140) {
    script().set(0);
    script().start();
    // The clock stands at 0 after the start, so these 139 steps cover frames 1 to 139, and the
    // step after the loop reaches 140.
    for (long f = 1; f < 140; ++f) {
        script().exec();
        ASSERT_EQ(0, script().slCursor) << f;
        ASSERT_FALSE(script().isEvent()) << f;
    }
    script().exec();
    EXPECT_EQ(140, script().slClock);
    EXPECT_TRUE(script().isEvent());
    EXPECT_EQ(140, script().pScript[script().slCursor].slTime);
    // Records 0 to 6 belong to frame 0, so the first one due at 140 has index 7.
    EXPECT_EQ(7, script().slCursor);
    // Slot 0 has the cloth reset; slot 1 has nothing this frame.
    long cursor = -1;
    ASSERT_NE(nullptr, script().getEvent(0, cursor));
    cursor = -1;
    EXPECT_EQ(nullptr, script().getEvent(1, cursor));
}

// A script whose records all lie in the past finishes at the next step.
TEST_F(MotScriptTest, AnAllPastScriptFinishes) {
    script().set(4);
    script().start();
    script().slFrameDiv = 10000;  // every later record now falls on frame 0
    EXPECT_FALSE(script().isFinish());
    script().exec();
    EXPECT_TRUE(script().isFinish());
    EXPECT_FALSE(script().isEvent());
    long cursor = -1;
    EXPECT_EQ(nullptr, script().getEvent(0, cursor));
    // Once the script is finished, a further step leaves the clock where it is.
    const long clock = script().slClock;
    script().exec();
    EXPECT_EQ(clock, script().slClock);
}

TEST_F(MotScriptTest, RunsToTheEndFrameByFrame) {
    script().set(6);
    script().start();
    // The count begins at 1 because the frame 0 event is due before the first step, which the loop
    // would not see.
    long frames = 0, events = 1;
    // The bound of 1000 ends the loop even if the script never finishes.
    while (!script().isFinish() && frames < 1000) {
        script().exec();
        ++frames;
        events += script().isEvent() ? 1 : 0;
    }
    EXPECT_EQ(601, frames);  // the end record is reached past the last frame
    EXPECT_EQ(3, events);    // frames 0, 240 and 600
}

// Targets -1 and -2 follow the game master; type queries ignore targets.
TEST_F(MotScriptTest, TheGameMasterAndItsPartner) {
    g_pTennis->slPlayerNum_ = 4;
    g_pTennis->pVs_->master = 0;
    script().set(6);
    script().start();
    const long master = g_pTennis->pVs_->getGame_master_plno();
    long cursor = -1, n = 0;
    while (script().getRelationData(master, cursor) != nullptr) ++n;
    EXPECT_EQ(8, n);
    std::set<long> bodies;
    cursor = -1;
    // The partner sits two numbers on, wrapped to 0 to 3: master 3 gives 5 & 3 = 1.
    while (const tnsScriptData* r = script().getEvent((master + 2) & 3, cursor))
        if (r->slType == 0) bodies.insert(r->slFirst);
    EXPECT_EQ(std::set<long>{681}, bodies);
    cursor = -1;
    const tnsScriptData* officials = script().getEventType(11, cursor);
    ASSERT_NE(nullptr, officials);
    EXPECT_EQ(0, officials->bFlag);
    // The second call finds nothing, so just one record of type 11 is due on this frame.
    EXPECT_EQ(nullptr, script().getEventType(11, cursor));
    cursor = -1;
    // The player next to the master is neither master nor partner, so neither negative target
    // reaches it.
    EXPECT_EQ(nullptr, script().getEvent((master + 1) & 3, cursor));
}

TEST_F(MotScriptTest, AnIndexOutsideTheScriptsSelectsNone) {
    // Valid indices are 0 to 6, so 7 is the first one past the end.
    for (long index : {-1L, 7L, 100L}) {
        // A valid script is selected first, so the null below comes from the rejected index and
        // not from the initial state.
        script().set(0);
        script().set(index);
        EXPECT_EQ(nullptr, script().pScript) << index;
        EXPECT_TRUE(script().isFinish());
        // Starting, stepping and querying must all cope with a null script.
        script().start();
        script().exec();
        long cursor = -1;
        EXPECT_EQ(nullptr, script().getRelationData(0, cursor));
        EXPECT_EQ(nullptr, script().getEvent(0, cursor));
    }
}

}  // namespace
