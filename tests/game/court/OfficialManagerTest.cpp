// The officials' manager on a court in a known state: who is on court per
// stage row, the line umpires' duties per point, the match phase, the ball
// events of a point and the one ball person sent for the ball.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/court/CourtOfficial.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/court/MotionPlayer.h"
#include "game/data/Backup.h"
#include "game/match/Match.h"
#include "game/player/MotScript.h"
#include "game/screen/PendingScreens.h"
#include "game/screen/attract/AdvLoop.h"
#include "tests/support/CourtState.h"
#include "tests/support/HeadlessTennis.h"

namespace {

using V3 = _sSerial::_sVector3d;
using testsupport::CourtState;

class OfficialManager : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(court_.start());
        tiebreakSetting_ = g_pTennis->pBackup_->getTiebreak();
    }
    void TearDown() override {
        tennis::bWide_ = false;
        m().finish();
        court_.stop();
    }
    static courtOfficialManager& m() { return *g_pTennis->pOfficialManager_; }
    // A fresh match on the stage, its officials set up; a tie-break match
    // is a versus match of one tie-break.
    void onStage(int stage, bool wide = false, bool tiebreak = false) {
        m().finish();
        tennis::bWide_ = wide;
        g_pTennis->pBackup_->setTiebreak(tiebreak ? 2 : tiebreakSetting_);
        court_.startMatch(2, stage);
        if (tiebreak) {
            g_pTennis->slGameType_ = 1;
            court_.theMatch().init();
        }
        m().initPerStage();
    }
    // Every player at one place, so the server stands there.
    void serverAt(float x, float z) {
        for (long s = 0; s < 4; ++s) court_.setPlayer(s, {.position = {x, 0.0f, z}});
    }
    void winPoint(long side) {
        court_.theMatch().ready();
        court_.theMatch().serve();
        court_.ball0().ucHitter_ = static_cast<uint8_t>(side & 1);
        court_.theMatch().checkBallEvent(match::kBALL_SECOND_BOUND);
    }
    // Ball 0's flight: n entries at p with the event word at entry 0.
    void flight(long n, const V3& p, uint32_t word) {
        ball& b = court_.ball0();
        b.slLocus_num_ = n;
        for (long i = 0; i < n; ++i) {
            b.locus_[i].pos = p;
            b.locus_[i].flag = 0;
        }
        b.locus_[0].flag = word;
        b.fCursor_ = 0.0f;
    }
    CourtState court_;
    int32_t tiebreakSetting_ = 0;
};

// Who stands on court per stage row: slots, dense numbers, ids, ends and
// sides; stage 5 wide has no back ball persons; outside 0..7 nobody.
TEST_F(OfficialManager, TheStageRowAttachesItsOfficials) {
    const struct {
        int stage;
        bool wide;
        int counts[6];
    } cases[] = {
        {0, false, {1, 1, 4, 3, 4, 2}}, {0, true, {1, 1, 4, 3, 4, 2}}, {3, false, {1, 0, 6, 3, 4, 2}},
        {4, false, {1, 1, 6, 3, 4, 2}}, {5, false, {1, 0, 6, 3, 4, 2}}, {5, true, {1, 0, 6, 3, 0, 2}},
        {7, true, {1, 0, 6, 3, 4, 2}},  {8, false, {0, 0, 0, 0, 0, 0}}, {-1, false, {0, 0, 0, 0, 0, 0}},
        {9, true, {0, 0, 0, 0, 0, 0}},
    };
    // Slot ranges per kind and each kind's first id.
    const long first[] = {0, 1, 2, 8, 11, 15, 17};
    const long firstId[] = {0, 1, 2, 7, 10, 14};
    for (const auto& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + (c.wide ? " wide" : ""));
        onStage(c.stage, c.wide);
        EXPECT_FALSE(m().idle);
        EXPECT_TRUE(m().active);
        EXPECT_NE(nullptr, m().press);
        int number = 0;
        for (long kind = 0; kind < 6; ++kind) {
            for (long s = first[kind]; s < first[kind + 1]; ++s) {
                const long i = s - first[kind];
                courtOfficial* o = m().slot(s);
                ASSERT_EQ(i < c.counts[kind], o != nullptr) << "slot " << s;
                if (o == nullptr) continue;
                EXPECT_EQ(kind, o->kind);
                EXPECT_EQ(firstId[kind] + i, o->id);
                EXPECT_EQ(number++, o->number);
                if (kind >= 2) {
                    EXPECT_EQ(2 * (i % 2) - 1, o->endSide);
                }
                if (kind == 3) {
                    EXPECT_EQ(1, o->lateralSide);
                }
                if (kind == 4) {
                    EXPECT_EQ(i == 1 || i == 2 ? 1 : -1, o->lateralSide);
                }
                if (kind == 5) {
                    EXPECT_EQ(-1, o->lateralSide);
                }
            }
        }
        EXPECT_EQ(number, m().officialCount);
        EXPECT_EQ((c.counts[2] + 1) / 2, m().backLineCount[0]);
        EXPECT_EQ(c.counts[2] / 2, m().backLineCount[1]);
        EXPECT_EQ(c.counts[3], m().sideLineCount);
        EXPECT_EQ(c.counts[1] != 0, m().hasNetUmpire());
    }
    // Without a net umpire the first back line umpire is number 1.
    onStage(3);
    EXPECT_EQ(1, m().slot(2)->number);
}

TEST_F(OfficialManager, ASecondSetUpAttachesNothing) {
    onStage(0);
    courtOfficial* chair = m().slot(0);
    courtPress* press = m().press;
    g_pTennis->pField_->stage = 3;
    m().initPerStage();
    EXPECT_EQ(chair, m().slot(0));
    EXPECT_EQ(press, m().press);
    EXPECT_NE(nullptr, m().slot(1));
    EXPECT_EQ(15, m().officialCount);
    // finish makes the manager idle again, once; active stays.
    m().finish();
    EXPECT_TRUE(m().idle);
    EXPECT_TRUE(m().active);
    EXPECT_EQ(nullptr, m().slot(0));
    EXPECT_EQ(nullptr, m().press);
    m().finish();
}

// The attract player introduction (its loading and itself) has no
// officials: idle and inactive, and the phase is not taken.
TEST_F(OfficialManager, TheAttractIntroductionHasNoOfficials) {
    auto* adv = dynamic_cast<usrAdvLoop*>(g_pTennis->pLoop_[1]);
    ASSERT_NE(nullptr, adv);
    g_pTennis->pField_->stage = 0;
    g_pTennis->pLoopManager_->setMode(1);
    g_pTennis->pLoopManager_->exec();
    ASSERT_TRUE(g_pTennis->pLoopManager_->checkMode(1));
    for (long mode : {10L, 11L, 9L}) {
        SCOPED_TRACE(mode);
        m().finish();
        m().status = 0;
        testsupport::setAttractScreen(mode);
        m().initPerStage();
        const bool intro = mode != 9;
        EXPECT_EQ(intro, m().idle);
        EXPECT_EQ(!intro, m().active);
        EXPECT_EQ(intro, m().slot(0) == nullptr);
        m().setStatus(courtOfficialManager::kSTATUS_CHANGEEND);
        EXPECT_EQ(intro ? 0 : 4, m().getStatus());
        // Every frame step does nothing while inactive.
        m().exec();
        m().execMotion();
        m().draw();
    }
}

// Scripted scenes switch the officials off and on through their events of
// type 11, the last of a frame winning; while off nothing else runs.
TEST_F(OfficialManager, ScriptEventsSwitchTheOfficials) {
    onStage(0);
    serverAt(20.0f, 118.0f);
    m().initPerPoint();
    static const tnsScriptData script[] = {
        {0, -1, tnsScriptData::kOFFICIALS, -1, -1, 0, 1.0f, 0.0f, -1},
        {2, -1, tnsScriptData::kOFFICIALS, -1, -1, 0, 1.0f, 0.0f, -1},
        {2, -1, tnsScriptData::kOFFICIALS, -1, -1, 1, 1.0f, 0.0f, -1},
        {3, -1, tnsScriptData::kPRESS, -1, -1, 0, 1.0f, 0.0f, -1},
        {5, -1, tnsScriptData::kOFFICIALS, -1, -1, 1, 1.0f, 0.0f, -1},
        {5, -1, tnsScriptData::kOFFICIALS, -1, -1, 0, 1.0f, 0.0f, -1},
        {-1, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0},
    };
    mot_script& s = *g_pTennis->pMotScript_;
    s.pScript = script;
    s.start();
    flight(10, {0.0f, 0.0f, 50.0f}, 0x20);
    const bool active[] = {false, false, true, true, true, false, false};
    for (int f = 0; f < 7; ++f) {
        SCOPED_TRACE(f);
        if (f > 0) s.exec();
        m().exec();
        EXPECT_EQ(active[f], m().active);
        // The ball's events are taken only while on.
        EXPECT_EQ(f >= 2, !m().noPointEvent);
    }
    s.pScript = nullptr;
}

// A change of ends without a rest after the first game of a set and in a
// tie-break; with a rest otherwise.
TEST_F(OfficialManager, TheChangeOfEndsPhase) {
    const struct {
        long games0, games1;
        bool tiebreak;
        long stored;
    } cases[] = {{0, 0, false, 6}, {1, 0, false, 7}, {0, 1, false, 7}, {2, 1, false, 6},
                 {3, 0, false, 6}, {0, 0, true, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.games0) + "-" + std::to_string(c.games1));
        onStage(0, false, c.tiebreak);
        // Alternate the games so that nobody takes the set first.
        for (long g = 0; g < std::max(c.games0, c.games1); ++g) {
            if (g < c.games0) court_.winGames(0, 1);
            if (g < c.games1) court_.winGames(1, 1);
        }
        ASSERT_EQ(c.tiebreak, court_.theMatch().isTiebreak());
        m().setStatus(courtOfficialManager::kSTATUS_CHANGECOURT);
        EXPECT_EQ(c.stored, m().getStatus());
    }
    m().setStatus(3);
    EXPECT_EQ(3, m().getStatus());
}

// Every back line umpire's duties and side, by the number an end, the
// server's end and side; the side umpires' duties.
TEST_F(OfficialManager, TheLineUmpiresDutiesOfAPoint) {
    const struct {
        int stage;
        float E, S;
        std::vector<int32_t> parts;
        std::vector<int32_t> lateral;
    } cases[] = {
        {0, -1, -1, {0x1, 0x13, 0x1, 0x11}, {-1, -1, 1, 1}},
        {0, -1, 1, {0x1, 0x11, 0x1, 0x13}, {-1, -1, 1, 1}},
        {0, 1, -1, {0x13, 0x1, 0x11, 0x1}, {-1, -1, 1, 1}},
        {0, 1, 1, {0x11, 0x1, 0x13, 0x1}, {-1, -1, 1, 1}},
        {3, -1, -1, {0x1, 0x1, 0x2, 0x12, 0x1, 0x11}, {-1, -1, 0, 0, 1, 1}},
        {3, -1, 1, {0x1, 0x11, 0x2, 0x12, 0x1, 0x1}, {-1, -1, 0, 0, 1, 1}},
        {3, 1, -1, {0x1, 0x1, 0x12, 0x2, 0x11, 0x1}, {-1, -1, 0, 0, 1, 1}},
        {3, 1, 1, {0x11, 0x1, 0x12, 0x2, 0x1, 0x1}, {-1, -1, 0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + " end " + std::to_string(int(c.E)) + " side " +
                     std::to_string(int(c.S)));
        onStage(c.stage);
        serverAt(c.S * 20.0f, c.E * 118.0f);
        // Stale duties are cleared.
        for (long s = 0; s < courtOfficialManager::kOFFICIALS; ++s)
            if (courtOfficial* o = m().slot(s)) o->parts = 0x7F;
        m().initPerPoint();
        EXPECT_TRUE(m().noPointEvent);
        EXPECT_EQ(0u, m().pointEvents);
        for (size_t i = 0; i < c.parts.size(); ++i) {
            courtOfficial& o = *m().slot(2 + static_cast<long>(i));
            EXPECT_EQ(c.parts[i], o.parts) << "back " << i;
            EXPECT_EQ(c.lateral[i], o.lateralSide) << "back " << i;
        }
        EXPECT_EQ(0x4, m().slot(8)->parts);
        EXPECT_EQ(0x4, m().slot(9)->parts);
        EXPECT_EQ(0x18, m().slot(10)->parts);
        EXPECT_EQ(-c.E, m().slot(10)->endSide);
        for (long s = 11; s < courtOfficialManager::kOFFICIALS; ++s) EXPECT_EQ(0, m().slot(s)->parts) << s;
        EXPECT_FALSE(m().ballPartsDecided);
    }
}

// Only a word with a point-ending bit ends the rally; the word is read at
// the ball's flight frame kept inside the table.
TEST_F(OfficialManager, BallEventsOfAPoint) {
    onStage(0);
    serverAt(20.0f, 118.0f);
    m().initPerPoint();
    courtOfficial& chair = *m().slot(0);
    chair.changeMode(courtOfficial::kRALLY);
    // A bounce only, and the net touch: the rally goes on.
    for (uint32_t word : {0x1u, 0x10u, 0x11u}) {
        flight(10, {0.0f, 0.0f, 50.0f}, word);
        for (int f = 0; f < 3; ++f) m().exec();
        EXPECT_TRUE(m().noPointEvent) << word;
        EXPECT_EQ(0u, m().pointEvents) << word;
        EXPECT_EQ(courtOfficial::kRALLY, chair.mode) << word;
    }
    // An out on the last entry, read through any cursor past the table.
    flight(10, {0.0f, 0.0f, 50.0f}, 0);
    court_.ball0().locus_[9].flag = 0x21;
    for (float cursor : {3.0f, 9.5f, 1.0e9f}) {
        court_.ball0().fCursor_ = cursor;
        m().updateEvent();
        EXPECT_EQ(cursor >= 9.0f, !m().noPointEvent) << cursor;
    }
    EXPECT_TRUE(m().checkEvent(5));
    EXPECT_TRUE(m().checkEvent(0));
    EXPECT_FALSE(m().checkEvent(1));
    EXPECT_FALSE(m().checkEvent(-1));
    EXPECT_FALSE(m().checkEvent(40));
    m().exec();
    EXPECT_EQ(courtOfficial::kPOINT, chair.mode);
    // A cursor before the table reads entry 0.
    m().initPerPoint();
    flight(10, {0.0f, 0.0f, 50.0f}, 0x2);
    for (float cursor : {-5.0f, NAN}) {
        court_.ball0().fCursor_ = cursor;
        m().updateEvent();
    }
    EXPECT_TRUE(m().checkEvent(1));
    // No flight: nothing read.
    m().initPerPoint();
    court_.ball0().slLocus_num_ = 0;
    m().updateEvent();
    EXPECT_TRUE(m().noPointEvent);
}

class BallPersons : public OfficialManager {
protected:
    // Both side ball persons at one end with bare motion players at their
    // places, offering (duty 0); the rally ended by an out.
    void setUp(int stage, bool wide, const V3& p15, const V3& p16, bool tiebreak = false) {
        onStage(stage, wide, tiebreak);
        serverAt(20.0f, 118.0f);
        m().initPerPoint();
        m().setStatus(courtOfficialManager::kSTATUS_POINT);
        const V3 places[2] = {p15, p16};
        for (long i = 0; i < 2; ++i) {
            courtOfficial& o = *m().slot(15 + i);
            o.motion = new ma_motion();
            o.motion->vPos = places[i];
            o.endSide = -1;
            o.parts = 0x1;
        }
        flight(300, {-60.0f, 0.5f, -140.0f}, 0x20);
    }
    void decide() {
        m().updateEvent();
        m().desideBallPersonParts();
    }
};

// The ball person that reaches the ball first runs for it; on equal frames
// the higher slot; nobody when neither can.
TEST_F(BallPersons, TheFirstToReachTheBallRuns) {
    const V3 near{-60.0f, 0.0f, -80.0f}, far{-60.0f, 0.0f, -40.0f};
    const struct {
        const char* name;
        V3 p15, p16;
        int32_t parts15, parts16;
    } cases[] = {
        {"equal", near, near, 0x1, 0x4},
        {"15 nearer", near, far, 0x4, 0x1},
        {"16 nearer", far, near, 0x1, 0x4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setUp(0, false, c.p15, c.p16);
        decide();
        EXPECT_TRUE(m().ballPartsDecided);
        EXPECT_EQ(c.parts15, m().slot(15)->parts);
        EXPECT_EQ(c.parts16, m().slot(16)->parts);
    }
    // Nobody offering: nobody sent.
    setUp(0, false, near, near);
    m().slot(15)->parts = 0;
    m().slot(16)->parts = 0;
    decide();
    EXPECT_EQ(0, m().slot(15)->parts);
    EXPECT_EQ(0, m().slot(16)->parts);
    // No catchable entry (the ball at the other end): nobody sent.
    setUp(0, false, near, near);
    flight(300, {-60.0f, 0.5f, 140.0f}, 0x20);
    decide();
    EXPECT_EQ(0x1, m().slot(15)->parts);
    EXPECT_EQ(0x1, m().slot(16)->parts);
}

// Decided once a point, in the frame of the first point-ending event; the
// next point decides again.
TEST_F(BallPersons, OnceAPoint) {
    const V3 near{-60.0f, 0.0f, -80.0f}, far{-60.0f, 0.0f, -40.0f};
    setUp(0, false, near, near);
    court_.ball0().locus_[0].flag = 0x1;
    decide();
    EXPECT_FALSE(m().ballPartsDecided);
    EXPECT_EQ(0x1, m().slot(16)->parts);
    court_.ball0().locus_[0].flag = 0x20;
    decide();
    EXPECT_EQ(0x4, m().slot(16)->parts);
    // Moving the other one nearer changes nothing this point.
    m().slot(15)->motion->vPos = {-60.0f, 0.0f, -90.0f};
    m().slot(16)->motion->vPos = far;
    decide();
    EXPECT_EQ(0x1, m().slot(15)->parts);
    EXPECT_EQ(0x4, m().slot(16)->parts);
    // The next point.
    m().initPerPoint();
    m().slot(15)->parts = 0x1;
    m().slot(16)->parts = 0x1;
    m().slot(15)->endSide = m().slot(16)->endSide = -1;
    decide();
    EXPECT_EQ(0x4, m().slot(15)->parts);
    EXPECT_EQ(0x1, m().slot(16)->parts);
}

// The back ball persons at the server's end offer the balls unless the
// players change ends after this point; in a tie-break the end turns with
// each odd point count and the change comes every 6 points.
TEST_F(BallPersons, TheOfferWaitsForAChangeOfEnds) {
    const V3 near{-60.0f, 0.0f, -80.0f};
    const struct {
        const char* name;
        long games0, games1, tiePoints;
        // Parts of back ball persons 0..3 (ends -1, +1, -1, +1).
        std::vector<int32_t> parts;
    } cases[] = {
        {"0-0", 0, 0, -1, {0, 0x2, 0, 0x2}},  {"1-0", 1, 0, -1, {0, 0, 0, 0}},
        {"2-1", 2, 1, -1, {0, 0, 0, 0}},      {"2-2", 2, 2, -1, {0, 0x2, 0, 0x2}},
        {"tie 0", 0, 0, 0, {0, 0, 0, 0}},     {"tie 5", 0, 0, 5, {0x2, 0, 0x2, 0}},
        {"tie 6", 0, 0, 6, {0, 0, 0, 0}},     {"tie 7", 0, 0, 7, {0x2, 0, 0x2, 0}},
        {"tie 12", 0, 0, 12, {0, 0, 0, 0}},   {"tie 4", 0, 0, 4, {0, 0x2, 0, 0x2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setUp(0, false, near, near, c.tiePoints >= 0);
        for (long g = 0; g < std::max(c.games0, c.games1); ++g) {
            if (g < c.games0) court_.winGames(0, 1);
            if (g < c.games1) court_.winGames(1, 1);
        }
        // Tie-break points shared so that nobody wins it.
        for (long p = 0; p < c.tiePoints; ++p) winPoint(p % 2);
        ASSERT_EQ(c.tiePoints >= 0, court_.theMatch().isTiebreak());
        if (c.tiePoints >= 0) {
            ASSERT_EQ(c.tiePoints, court_.theMatch().getPoints(0) + court_.theMatch().getPoints(1));
        }
        serverAt(20.0f, 118.0f);
        for (long i = 0; i < 4; ++i) m().slot(11 + i)->parts = 0;
        flight(300, {-60.0f, 0.5f, -140.0f}, 0x20);
        decide();
        for (long i = 0; i < 4; ++i) EXPECT_EQ(c.parts[i], m().slot(11 + i)->parts) << i;
    }
}

// Stage 5 in wide screen has no back ball persons; the side ones still run.
TEST_F(BallPersons, WithoutBackBallPersons) {
    setUp(5, true, {-60.0f, 0.0f, -80.0f}, {-60.0f, 0.0f, -40.0f});
    for (long i = 11; i < 15; ++i) ASSERT_EQ(nullptr, m().slot(i));
    decide();
    EXPECT_EQ(0x4, m().slot(15)->parts);
}

// Between points the side ball persons get their interval duties by phase.
TEST_F(OfficialManager, IntervalDutiesByPhase) {
    const struct {
        long status;
        int32_t parts;
    } cases[] = {{4, 0x20}, {6, 0x40}, {7, 0x20}, {9, 0x40}, {10, 0x40}, {0, 0}, {3, 0}, {8, 0}, {11, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        onStage(0);
        m().initPerPoint();
        m().status = static_cast<int32_t>(c.status);
        m().desideBallPersonParts();
        m().desideBallPersonParts();
        EXPECT_EQ(c.parts, m().slot(15)->parts);
        EXPECT_EQ(c.parts, m().slot(16)->parts);
        EXPECT_EQ(0, m().slot(11)->parts);
    }
}

}  // namespace
