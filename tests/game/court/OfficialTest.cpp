// The court officials on the headless root: the default-place table and its
// index rule, the motion sets' tables, the mode machine of a point, the
// ball persons' chase planning on written flights, the head look on a
// written model, the loader on written archives and models, the skeleton
// choice, and the replay's copies of officials with models.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficial.h"
#include "game/court/CourtOfficialLoad.h"
#include "game/court/Field.h"
#include "game/court/MotionPlayer.h"
#include "game/court/OfficialTables.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/CourtPress.h"
#include "game/core/MtrLoop.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/MotScript.h"
#include "sceneframe/SceneObj.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"
#include "tests/sceneframe/DatabaseFrames.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/game/court/OfficialFiles.h"
#include "tests/support/HeadlessTennis.h"
#include "tools/writers/MotionFileBuilder.h"
#include "tests/support/RootInFolder.h"
#include "tools/writers/SkeletonFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;

namespace {

constexpr float kPI = 3.14159265f;
constexpr float kPI2 = kPI * 0.5f;

// ---- tables ----

// The manager's attached officials in visiting order.
std::vector<courtOfficial*> attached(courtOfficialManager& m) {
    std::vector<courtOfficial*> out;
    for (long i = 0; i < courtOfficialManager::kOFFICIALS; ++i)
        if (m.slot(i) != nullptr) out.push_back(m.slot(i));
    return out;
}

const OfficialPosData& rec(long stage, long block, long index) { return officialpos::l_aaaDefaultPos[stage][block][index]; }

void expectRecord(const OfficialPosData& r, float x, float y, float z, float angle, bool shadow) {
    EXPECT_FLOAT_EQ(x, r.pos.x);
    EXPECT_FLOAT_EQ(y, r.pos.y);
    EXPECT_FLOAT_EQ(z, r.pos.z);
    EXPECT_NEAR(angle, r.angle, 1e-6f);
    EXPECT_EQ(shadow, r.shadow);
}

TEST(OfficialTables, StageZeroRecords) {
    expectRecord(rec(0, 0, 0), -79.0f, 20.0f, 0.0f, kPI2, false);
    expectRecord(rec(0, 0, 8), 89.6f, 0.0f, -118.7f, -1.2217305f, false);
    expectRecord(rec(0, 0, 10), 89.6f, 0.0f, 118.7f, -1.9198622f, false);
    expectRecord(rec(0, 0, 12), -100.0f, 0.0f, -175.0f, kPI / 4, true);
    expectRecord(rec(0, 0, 14), -100.0f, 0.0f, 175.0f, -5 * kPI / 4, false);
    // The alternative side-line places lie level with the service line.
    EXPECT_FLOAT_EQ(-65.0f, rec(0, 0, 9).pos.z);
    EXPECT_FLOAT_EQ(65.0f, rec(0, 0, 11).pos.z);
}

TEST(OfficialTables, DoublesDiffersOnlyWhereTheCourtWidens) {
    for (long i = 0; i < officialpos::kRECORDS; ++i) {
        SCOPED_TRACE(i);
        const OfficialPosData& s = rec(0, 0, i);
        const OfficialPosData& d = rec(0, 1, i);
        if (i == 1) {
            expectRecord(d, 66.5f, 0.0f, 0.0f, -kPI2, false);
        } else if (i == 2 || i == 4 || i == 5 || i == 7) {
            EXPECT_FLOAT_EQ(s.pos.x < 0 ? -54.2f : 54.2f, d.pos.x);
            EXPECT_FLOAT_EQ(s.pos.z, d.pos.z);
        } else if (i >= 16 && i <= 19) {
            EXPECT_FLOAT_EQ(s.pos.x < 0 ? -75.5f : 75.5f, d.pos.x);
        } else if (i == 24 || i == 25) {
            expectRecord(s, 0.0f, 0.0f, 0.0f, 0.0f, false);
            expectRecord(d, -75.0f, 0.0f, i == 24 ? 35.0f : -35.0f, kPI2, false);
        } else {
            expectRecord(d, s.pos.x, s.pos.y, s.pos.z, s.angle, s.shadow);
        }
    }
}

TEST(OfficialTables, TheEndingLayout) {
    for (long i = 2; i <= 8; ++i) expectRecord(rec(8, 0, i), 6.0f * (i - 2), 0.0f, -6.0f, 0.0f, false);
    expectRecord(rec(8, 0, 9), -36.0f, 0.0f, -6.0f, 0.0f, false);
    for (long i : {0L, 1L, 10L, 11L, 16L, 17L, 18L, 19L}) EXPECT_EQ(-10.0f, rec(8, 0, i).pos.y) << i;
    // Doubles: nobody shown; the chairs further out.
    for (long i = 0; i < 20; ++i) EXPECT_EQ(-10.0f, rec(8, 1, i).pos.y) << i;
    expectRecord(rec(8, 1, 25), -80.5f, 0.0f, -49.0f, kPI2, false);
    expectRecord(rec(8, 0, 24), 0.0f, 0.0f, 0.0f, 0.0f, false);
}

// Shadow at end -1 on stages 0, 1, 3; at end +1 on stage 4; none elsewhere.
TEST(OfficialTables, ShadowFlagsByStage) {
    const int minus[9] = {1, 1, 0, 1, 0, 0, 0, 0, 0};
    const int plus[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    for (long s = 0; s < 9; ++s)
        for (long b = 0; b < 2; ++b)
            for (long i = 0; i < officialpos::kRECORDS; ++i) {
                const bool atMinus = (i >= 2 && i <= 4) || i == 12 || i == 13;
                const bool atPlus = (i >= 5 && i <= 7) || i == 14 || i == 15;
                const bool want = (atMinus && minus[s]) || (atPlus && plus[s]);
                EXPECT_EQ(want, rec(s, b, i).shadow) << s << " " << b << " " << i;
            }
    for (long s = 0; s < 9; ++s)
        for (long b = 0; b < 2; ++b) {
            expectRecord(rec(s, b, 20), -41.2f, 0.0f, -10.0f, -kPI2, false);
            expectRecord(rec(s, b, 21), -41.2f, 0.0f, 10.0f, -kPI2, false);
        }
}

TEST(OfficialTables, OutsideTheTableIsAZeroRecord) {
    for (const auto& [s, b, i] : std::vector<std::tuple<long, long, long>>{
             {-1, 0, 0}, {9, 0, 0}, {0, 2, 0}, {0, -1, 0}, {0, 0, 26}, {0, 0, -1}}) {
        const OfficialPosData& r = officialpos::record(s, b, i);
        expectRecord(r, 0.0f, 0.0f, 0.0f, 0.0f, false);
    }
}

TEST(OfficialTables, MotionSets) {
    EXPECT_EQ(-1, umpire::aMotData[umpire::kCOUNT].entry);
    EXPECT_EQ(0.0f, umpire::aMotData[umpire::kCOUNT].autoRotMax);
    EXPECT_EQ(-1, ballperson::aMotData[ballperson::kCOUNT].entry);
    for (long i = 0; i < umpire::kCOUNT; ++i) {
        EXPECT_EQ(i, umpire::getMotData(i)->entry);
        EXPECT_FLOAT_EQ(0.08726646f, umpire::getMotData(i)->autoRotMax);
    }
    for (long i = 0; i < ballperson::kCOUNT; ++i) EXPECT_EQ(i, ballperson::getMotData(i)->entry);
    // Entries lie back to back and fill the archives.
    EXPECT_EQ(313120u, umpire::l_aMotionBinInfo[38].offset + umpire::l_aMotionBinInfo[38].size);
    EXPECT_EQ(156160u, ballperson::l_aMotionBinInfo[14].offset + ballperson::l_aMotionBinInfo[14].size);
    for (long i = 1; i < umpire::kCOUNT; ++i)
        EXPECT_EQ(umpire::l_aMotionBinInfo[i - 1].offset + umpire::l_aMotionBinInfo[i - 1].size,
                  umpire::l_aMotionBinInfo[i].offset);
    EXPECT_STREQ("WOB_NJ_READY_SIDE_LOOP_FOJ.vreel", umpire::l_aMotionBinInfo[38].name);
    EXPECT_FLOAT_EQ(-kPI2, umpire::getMotData(24)->startRotation);
    EXPECT_FLOAT_EQ(kPI, ballperson::getMotData(6)->startRotation);
    EXPECT_FLOAT_EQ(40.0f, ballperson::getMotData(10)->autoRotFrom);
    EXPECT_FLOAT_EQ(16.6841f, ballperson::getMotData(6)->catchPoint.z);

    EXPECT_EQ(12, umpire::getSignalMotion(false, false, true));
    EXPECT_EQ(13, umpire::getSignalMotion(false, true, false));
    EXPECT_EQ(10, umpire::getSignalMotion(true, true, true));
    EXPECT_EQ(27, umpire::getMoveMotion(true, 2));
    EXPECT_EQ(6, umpire::getMoveMotion(false, 1));
    EXPECT_EQ(21, umpire::getAvoidMotion(true, 0));
    EXPECT_EQ(16, umpire::getLookinMotion(false, 1));
    EXPECT_EQ(9, ballperson::getBallCatchStartMotion(true));
    EXPECT_EQ(6, ballperson::getBallCatchMotion(true));
    EXPECT_EQ(30, ballperson::getBallCatchFrame(true));
    EXPECT_EQ(23, ballperson::getBallCatchFrame(false));
    EXPECT_EQ(3, ballperson::getBallCatchRunMotion());
    // The net umpire's row: side motions in singles on stages 0-2 only.
    for (long stage = -1; stage <= 7; ++stage) {
        EXPECT_EQ(stage >= 0 && stage <= 2 ? 1 : 0, umpire::netUmpireRow(2, stage)) << stage;
        EXPECT_EQ(0, umpire::netUmpireRow(4, stage)) << stage;
    }
    EXPECT_STREQ("./resource/model/court_officials/U_Cam_Fra1F_RZ.qfo", press::l_astrModelFile[4]);
    EXPECT_STREQ("./resource/model/gear/Ending/G_dish_model01_PW.qfo", trophy::l_astrModelFile[1]);
}

// Which optional models a match loads.
TEST(OfficialTables, PressEndingAndTrophy) {
    struct Case {
        bool arcade;
        long kind, round, press, trophy;
    };
    const Case cases[] = {
        {true, 0, 3, -1, -1}, {true, 0, 4, 0, 0},   {true, 0, 5, 0, 0},    {true, 0, 6, 1, 0},
        {true, 0, 7, -1, -1}, {true, 2, 1, -1, -1}, {true, 2, 2, -1, 1},   {true, 2, 4, -1, 1},
        {true, 2, 5, -1, -1}, {false, 0, 6, -1, -1}, {false, 2, 2, -1, -1}, {true, 1, 6, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.arcade) + " kind " + std::to_string(c.kind) + " round " +
                     std::to_string(c.round));
        EXPECT_EQ(c.press, courtOfficialLoad::pressEndEntry(c.arcade, c.kind, c.round));
        EXPECT_EQ(c.trophy, courtOfficialLoad::trophyEntry(c.arcade, c.kind, c.round));
    }
}

TEST(OfficialTables, SkeletonChoice) {
    const char* umpires[] = {"U_UP_MPLoff", "U_UP_M", "U_UP_N", "U_UP_LPLoff", "U_UP_L"};
    EXPECT_EQ(1, courtOfficial::chooseSkeleton(umpires, 5, 'M', false));
    EXPECT_EQ(0, courtOfficial::chooseSkeleton(umpires, 5, 'M', true));
    EXPECT_EQ(2, courtOfficial::chooseSkeleton(umpires, 5, 'N', false));
    // No shadowed net umpire: model 0.
    EXPECT_EQ(0, courtOfficial::chooseSkeleton(umpires, 5, 'N', true));
    EXPECT_EQ(3, courtOfficial::chooseSkeleton(umpires, 5, 'L', true));
    EXPECT_EQ(4, courtOfficial::chooseSkeleton(umpires, 5, 'L', false));
    const char* persons[] = {"BP_A", "BP_PLoff"};
    EXPECT_EQ(1, courtOfficial::chooseSkeleton(persons, 2, 0, true));
    EXPECT_EQ(0, courtOfficial::chooseSkeleton(persons, 2, 0, false));
    // Hostile names: no second underscore, nothing after it, the letter
    // after the first underscore only, empty and missing names.
    const char* hostile[] = {nullptr, "", "_", "__", "M_M", "A_B_", "A__", "AM_", "PLoff_M", "x_y_L"};
    EXPECT_EQ(9, courtOfficial::chooseSkeleton(hostile, 10, 'L', false));
    EXPECT_EQ(0, courtOfficial::chooseSkeleton(hostile, 9, 'M', false));
    EXPECT_EQ(0, courtOfficial::chooseSkeleton(hostile, 0, 'M', false));
}

TEST(OfficialTables, HiddenDraw) {
    struct Case {
        _sVector3d root;
        long mode;
        float eyeZ;
        bool hidden;
    };
    const Case cases[] = {
        {{0, 0, 185}, camera::kMODE_GAME, 300, true},    {{0, 0, 185}, camera::kMODE_GAME2, 300, true},
        {{0, 0, 185}, camera::kMODE_GAME, -300, false},  {{0, 0, -185}, camera::kMODE_GAME, -300, true},
        {{0, 0, 128.85f}, camera::kMODE_GAME, 300, false}, {{0, 0, 185}, 0, 300, false},
        {{0, -1.0f, 0}, 0, 0, true},                     {{0, -0.99f, 0}, 0, 0, false},
        {{0, -10.0f, 185}, camera::kMODE_GAME, -300, true}, {{0, 0, 0}, camera::kMODE_GAME, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hidden, courtOfficial::isHiddenAt(c.root, c.mode, c.eyeZ))
            << c.root.y << " " << c.root.z << " mode " << c.mode << " eye " << c.eyeZ;
}

// ---- on the root ----

class OfficialRoot : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game_.start()); }
    void TearDown() override {
        for (courtOfficial*& o : own_) courtOfficial::detach(o);
        game_.stop();
    }
    courtOfficial& make(long kind, long id = 0, long number = 0) {
        own_.push_back(nullptr);
        courtOfficial::attach(own_.back(), kind, id, number);
        return *own_.back();
    }
    static ball& b() { return *g_pTennis->pFirstBall_; }
    static courtOfficialManager& m() { return *g_pTennis->pOfficialManager_; }

    testsupport::HeadlessTennis game_;
    std::vector<courtOfficial*> own_;
};

TEST_F(OfficialRoot, DefaultIndexForEveryKindEndAndSide) {
    struct Case {
        long kind, end, lateral;
        long plain, alternative;
    };
    const Case cases[] = {
        {0, -1, 0, 0, 0},   {0, 1, 1, 0, 0},    {1, 1, 0, 1, 1},    {2, -1, -1, 2, 2},  {2, -1, 0, 3, 3},
        {2, -1, 1, 4, 4},   {2, 1, -1, 5, 5},   {2, 1, 0, 6, 6},    {2, 1, 1, 7, 7},    {3, -1, 1, 8, 9},
        {3, 1, 1, 10, 11},  {4, -1, -1, 12, 12}, {4, -1, 1, 13, 13}, {4, 1, -1, 14, 14}, {4, 1, 1, 15, 15},
        {4, 1, 0, 14, 14},  {5, -1, -1, 16, 16}, {5, -1, 1, 17, 17}, {5, 1, -1, 18, 18}, {5, 1, 1, 19, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " end " + std::to_string(c.end) + " side " +
                     std::to_string(c.lateral));
        courtOfficial& o = make(c.kind);
        o.endSide = static_cast<int32_t>(c.end);
        o.lateralSide = static_cast<int32_t>(c.lateral);
        EXPECT_EQ(c.plain, o.getDefaultIndex(false));
        EXPECT_EQ(c.alternative, o.getDefaultIndex(true));
        // The given sides' rule never takes the alternative place.
        EXPECT_EQ(c.plain, o.getDefaultIndex(c.lateral, c.end));
    }
}

TEST_F(OfficialRoot, LookupsFollowStageAndPlayers) {
    g_pTennis->pField_->stage = 3;
    g_pTennis->slPlayerNum_ = 2;
    EXPECT_EQ(&rec(3, 0, 22).pos, m().getPlayerChairPos(0));
    EXPECT_EQ(&rec(3, 0, 25).pos, m().getPlayerChairPos(3));
    EXPECT_FLOAT_EQ(kPI2, m().getPlayerChairAng(1));
    EXPECT_EQ(&rec(8, 0, 5), &m().getPositionData(5, true));
    g_pTennis->slPlayerNum_ = 4;
    EXPECT_EQ(&rec(3, 1, 24).pos, m().getPlayerChairPos(2));
    EXPECT_EQ(&rec(8, 1, 5), &m().getPositionData(5, true));
    courtOfficial& o = make(courtOfficial::kBALL_BACK);
    o.endSide = -1;
    o.lateralSide = -1;
    EXPECT_TRUE(o.isShadowPosition(false, false));
    EXPECT_FALSE(o.isShadowPosition(false, true));
    EXPECT_FLOAT_EQ(-100.0f, o.getDefaultPosition(false, false).x);
    EXPECT_FLOAT_EQ(kPI / 4, o.getDefaultRotation(false, false));
    // Before a stage no row is read.
    g_pTennis->pField_->stage = -1;
    expectRecord(m().getPositionData(0, false), 0.0f, 0.0f, 0.0f, 0.0f, false);
    EXPECT_FALSE(o.isShadowPosition(false, false));
    EXPECT_FLOAT_EQ(-10.0f, m().getPositionData(0, true).pos.y);
}

TEST_F(OfficialRoot, AttachSetsUpEachKind) {
    for (long kind = 0; kind < courtOfficial::kKINDS; ++kind) {
        courtOfficial& o = make(kind, 10 + kind, kind);
        EXPECT_EQ(kind, o.kind);
        EXPECT_EQ(10 + kind, o.id);
        EXPECT_EQ(kind, o.number);
        EXPECT_EQ(-1, o.mode);
        EXPECT_EQ(kind <= 3 ? 39 : 15, o.getAnimNum());
        // Without a model database the official has no body.
        o.initMotion();
        EXPECT_EQ(nullptr, o.getMotion());
    }
    courtOfficial* none = nullptr;
    courtOfficial::attach(none, 6, 0, 0);
    EXPECT_EQ(nullptr, none);
    courtOfficial::detach(none);
}

TEST_F(OfficialRoot, StartServeInTheTwentySecondFrame) {
    courtOfficial& o = make(courtOfficial::kLINE_BACK);
    b().ulState_ = 0;
    o.initPerPoint();
    for (int f = 1; f <= 21; ++f) {
        o.exec();
        EXPECT_EQ(courtOfficial::kBEFORE_SERVE, o.mode) << f;
    }
    o.exec();
    EXPECT_EQ(courtOfficial::kSTART_SERVE, o.mode);
    EXPECT_EQ(-1, o.action);
    EXPECT_EQ(0, o.headMode);
}

// Serve ends past the first bounce: Fault for the official that called it,
// Rally for every other; a Rally ends on the manager's point event.
TEST_F(OfficialRoot, ServeToFaultOrRallyByCall) {
    for (const int call : {0, 1, 2, 3}) {
        SCOPED_TRACE(call);
        courtOfficial& o = make(courtOfficial::kLINE_SIDE);
        b().ulState_ = 0;
        b().slBound_frame_[0] = 30;
        b().fCursor_ = 0.0f;
        o.initPerPoint();
        o.changeMode(courtOfficial::kSTART_SERVE);
        o.exec();
        EXPECT_EQ(courtOfficial::kSTART_SERVE, o.mode);
        b().ulState_ = ball::kST_SHOT_20;
        o.exec();
        EXPECT_EQ(courtOfficial::kSERVE, o.mode);
        o.call = call;
        // The caller's signal is still to come.
        o.signalHold = call >= 2 ? 3 : 0;
        b().fCursor_ = 30.0f;
        o.exec();
        EXPECT_EQ(courtOfficial::kSERVE, o.mode);
        m().noPointEvent = true;
        b().fCursor_ = 31.0f;
        o.exec();
        EXPECT_EQ(call >= 2 ? courtOfficial::kFAULT : courtOfficial::kRALLY, o.mode);
        if (call >= 2) {
            // The fault waits for its signal.
            o.exec();
            EXPECT_EQ(courtOfficial::kFAULT, o.mode);
            o.signalHold = 0;
        } else {
            o.exec();
            EXPECT_EQ(courtOfficial::kRALLY, o.mode);
            m().noPointEvent = false;
        }
        o.headMode = 1;
        o.exec();
        EXPECT_TRUE(o.mode == courtOfficial::kPOINT || o.mode == courtOfficial::kAFTER_POINT);
        m().noPointEvent = true;
    }
}

// A delay drawn as 0 ends the Point mode in its first frame; two officials
// that drew equally often draw the same delays.
TEST_F(OfficialRoot, PointDelays) {
    courtOfficial& a = make(courtOfficial::kCHAIR);
    courtOfficial& c = make(courtOfficial::kNET, 1, 1);
    for (int i = 0; i < 5; ++i) {
        a.initPerPoint();
        c.initPerPoint();
        a.changeMode(courtOfficial::kPOINT);
        c.changeMode(courtOfficial::kPOINT);
        EXPECT_EQ(a.mode, c.mode);
        EXPECT_EQ(a.modeTimer, c.modeTimer);
        EXPECT_GE(a.modeTimer, -1);
        EXPECT_LE(a.modeTimer, 58);
    }
    // Draw until the next draw is 0 mod 60.
    for (;;) {
        _sRandomObject next = a.random;
        if (next.genrand_int32() % 60 == 0) break;
        a.random.genrand_int32();
    }
    a.initPerPoint();
    a.headMode = 2;
    a.changeMode(courtOfficial::kPOINT);
    EXPECT_EQ(courtOfficial::kAFTER_POINT, a.mode);
    EXPECT_EQ(0, a.headMode);
    // A delay of 2: Point for one more frame.
    for (;;) {
        _sRandomObject next = c.random;
        if (next.genrand_int32() % 60 == 2) break;
        c.random.genrand_int32();
    }
    c.initPerPoint();
    c.changeMode(courtOfficial::kPOINT);
    EXPECT_EQ(courtOfficial::kPOINT, c.mode);
    EXPECT_EQ(1, c.modeTimer);
    c.exec();
    EXPECT_EQ(courtOfficial::kAFTER_POINT, c.mode);
}

// ---- chase ----

class OfficialChase : public OfficialRoot {
protected:
    void SetUp() override {
        OfficialRoot::SetUp();
        person = &make(courtOfficial::kBALL_SIDE);
        person->endSide = 1;
        person->lateralSide = -1;
        person->motion = new ma_motion();
        person->motion->vPos = {-67.5f, 0.0f, 12.5f};
        b().slLocus_num_ = 200;
        b().fCursor_ = 0.0f;
        for (long i = 0; i < 200; ++i) b().locus_[i].pos = {30.0f, 5.0f, 60.0f};
    }
    courtOfficial* person = nullptr;
};

TEST_F(OfficialChase, TheFirstReachableLowPointWithItsSlack) {
    b().locus_[100].pos = {30.0f, 0.0f, 60.0f};  // too far for the time left
    b().locus_[150].pos = {30.0f, 0.0f, 60.0f};
    b().locus_[160].pos = {30.0f, 0.0f, 60.0f};
    ASSERT_TRUE(person->desideBallChasePos());
    EXPECT_EQ(127, person->chaseFrame);
    EXPECT_EQ(22, person->timer);
    EXPECT_EQ(0, person->catchKind);
    EXPECT_FLOAT_EQ(60.0f, person->targetPos.z);
    EXPECT_FLOAT_EQ(30.0f, person->facePos.x);
    EXPECT_FLOAT_EQ(0.0f, person->chasePos.y);
}

TEST_F(OfficialChase, NeverCloserThanTheReach) {
    // On its own side (catch with a turn), ample time, but within reach.
    b().locus_[100].pos = {-50.0f, 0.0f, 20.0f};
    b().locus_[120].pos = {-40.0f, 0.0f, 60.0f};
    ASSERT_TRUE(person->desideBallChasePos());
    EXPECT_EQ(1, person->catchKind);
    EXPECT_EQ(90, person->chaseFrame);
    EXPECT_EQ(39, person->timer);
}

// The last entry is taken late, and only across the centre line.
TEST_F(OfficialChase, TheLastEntryOnlyAcrossTheCentreLine) {
    b().locus_[199].pos = {-30.0f, 0.0f, 100.0f};
    person->chaseFrame = 7;
    EXPECT_FALSE(person->desideBallChasePos());
    EXPECT_EQ(7, person->chaseFrame);
    b().locus_[199].pos = {30.0f, 50.0f, 100.0f};
    ASSERT_TRUE(person->desideBallChasePos());
    EXPECT_EQ(127, person->chaseFrame);
    EXPECT_EQ(0, person->timer);
    EXPECT_FLOAT_EQ(50.0f, person->chasePos.y);
}

TEST_F(OfficialChase, NoneFoundChangesNothing) {
    b().locus_[100].pos = {30.0f, 0.0f, -60.0f};  // the other end
    b().locus_[110].pos = {90.0f, 0.0f, 60.0f};   // outside the catch area
    b().locus_[199].pos = {-30.0f, 5.0f, 60.0f};  // last, on its own side
    person->timer = 5;
    person->targetPos = {1.0f, 2.0f, 3.0f};
    EXPECT_FALSE(person->desideBallChasePos());
    EXPECT_EQ(5, person->timer);
    EXPECT_FLOAT_EQ(3.0f, person->targetPos.z);
    // A flight of under two entries, or a cursor past the table: nothing
    // read outside the ball's entries.
    b().slLocus_num_ = 1;
    EXPECT_FALSE(person->desideBallChasePos());
    person->chechBallChasePos();
    EXPECT_FALSE(person->isBallCatchable(false));
    b().slLocus_num_ = 200;
    b().fCursor_ = 5000.0f;
    EXPECT_FALSE(person->desideBallChasePos());
    person->chaseFrame = 0;
    person->chechBallChasePos();
    EXPECT_EQ(198, person->chaseFrame);
}

TEST_F(OfficialChase, SteeringHelpers) {
    ma_motion& mo = *person->motion;
    mo.vPos = {0.0f, 0.0f, 0.0f};
    mo.fRotation = 0.0f;
    // Run motion 3 moves 27.1 forward.
    person->targetPos = {0.0f, 0.0f, 27.5f};
    EXPECT_TRUE(person->isNearest(3, 0.0f));  // ends within 1 of it
    person->targetPos = {0.0f, 0.0f, 60.0f};
    EXPECT_FALSE(person->isNearest(3, 0.0f));  // still short, but closer
    person->targetPos = {0.0f, 0.0f, 10.0f};
    EXPECT_TRUE(person->isNearest(3, 0.0f));  // would overshoot
    // Turned a quarter, the move goes along +x.
    person->targetPos = {27.1f, 0.0f, 0.0f};
    EXPECT_TRUE(person->isNearest(3, kPI2));
    // No motion running: no turn.
    person->facePos = {10.0f, 0.0f, 0.0f};
    person->setAutoRotation(false);
    EXPECT_EQ(0.0f, mo.fRotation);
}

// ---- files ----

using officialfiles::model;
using officialfiles::put;

class OfficialFiles : public testsupport::RootInFolder {
protected:
    OfficialFiles() : RootInFolder("officials") {}
    void TearDown() override {
        if (g_pTennis != nullptr) m().finish();
        RootInFolder::TearDown();
    }
    static courtOfficialManager& m() { return *g_pTennis->pOfficialManager_; }
    static courtOfficialLoad& load() { return *g_pTennis->pOfficialLoad_; }
    static ball& b() { return *g_pTennis->pFirstBall_; }

    // The archives: umpire entry 0 and ball-person entry 0 run along z.
    void putMotions() {
        motionfile::Entries u = motionfile::standSet(umpire::kCOUNT);
        u[0] = motionfile::run(30, {0.0f, 0.0f, 1.0f});
        motionfile::Entries p = motionfile::standSet(ballperson::kCOUNT);
        p[0] = motionfile::run(30, {0.0f, 0.0f, 0.5f});
        put(umpire::l_strMotionFile, motionfile::pack(u));
        put(ballperson::l_strMotionFile, motionfile::pack(p));
    }
    void putModels(long stage) { officialfiles::putModels(stage); }
    int loadMotions() { return officialfiles::loadMotions(); }
    bool loadModels(long stage) { return officialfiles::loadModels(stage); }
    static bool hasNode(courtOfficial* o, const std::string& name) {
        return o != nullptr && o->getMotion() != nullptr && o->getMotion()->pTree != nullptr &&
               o->getMotion()->pTree->getNodeByName(name.c_str()) != nullptr;
    }
};

TEST_F(OfficialFiles, TheLoaderOnWrittenFiles) {
    putMotions();
    putModels(3);
    EXPECT_GE(loadMotions(), 5);
    EXPECT_TRUE(load().execLoadMotion());
    EXPECT_EQ(nullptr, m().umpireAnims);
    ASSERT_TRUE(loadModels(3));
    ASSERT_NE(nullptr, m().umpireAnims);
    ASSERT_NE(nullptr, m().ballPersonAnims);
    for (long i = 0; i < umpire::kCOUNT; ++i) EXPECT_NE(nullptr, m().umpireAnims[i]) << i;
    EXPECT_NE(nullptr, load().getSceneDatabase(0));
    EXPECT_NE(nullptr, load().getSceneDatabase(1));
    EXPECT_EQ(nullptr, load().getSceneDatabase(2));
    EXPECT_EQ(nullptr, load().getSceneDatabase(-1));
    load().finish();
    load().finish();
    EXPECT_EQ(nullptr, load().getSceneDatabase(0));
    EXPECT_EQ(2, load().getStep());
}

// Chair M, net N, line umpires L, ball persons by shadow alone; the
// shadowed places of stage 3 lie at end -1. Stage 3 has no net umpire.
TEST_F(OfficialFiles, EachOfficialWearsItsSkeleton) {
    putMotions();
    putModels(4);
    putModels(3);
    loadMotions();
    ASSERT_TRUE(loadModels(4));
    g_pTennis->slPlayerNum_ = 2;
    m().initPerStage();
    EXPECT_EQ(17, m().officialCount);
    EXPECT_TRUE(hasNode(m().slot(1), "mark_U_UP_N"));
    m().finish();
    ASSERT_TRUE(loadModels(3));
    m().initPerStage();
    EXPECT_EQ(16, m().officialCount);
    EXPECT_TRUE(hasNode(m().slot(0), "mark_U_UP_M"));
    EXPECT_EQ(nullptr, m().slot(1));
    // Back line umpire 0 at end -1 (record 3): shadowed.
    EXPECT_TRUE(hasNode(m().slot(2), "mark_U_UP_LPLoff"));
    // Back line umpire 1 at end +1: in the light.
    EXPECT_TRUE(hasNode(m().slot(3), "mark_U_UP_L"));
    EXPECT_TRUE(hasNode(m().slot(8), "mark_U_UP_L"));
    EXPECT_TRUE(hasNode(m().slot(11), "mark_U_BP_APLoff"));
    EXPECT_TRUE(hasNode(m().slot(12), "mark_U_BP_A"));
    EXPECT_TRUE(hasNode(m().slot(15), "mark_U_BP_A"));
    for (courtOfficial* o : attached(m())) {
        ASSERT_NE(nullptr, o);
        ASSERT_NE(nullptr, o->getMotion());
        EXPECT_NE(nullptr, o->neckNode);
        EXPECT_NE(nullptr, o->spineNode);
        EXPECT_EQ(o->kind >= courtOfficial::kBALL_BACK, o->ballNode != nullptr);
        EXPECT_FLOAT_EQ(courtOfficial::kHEAD_MAX_STEP, o->headMaxStep);
        EXPECT_EQ(o->getAnimNum(), o->getMotion()->slAnimationNum);
        EXPECT_NE(nullptr, o->getMotion()->apAnimation[0]);
    }
    // Every official runs, draws and goes.
    m().initPerPoint();
    for (int f = 0; f < 3; ++f) {
        m().exec();
        m().draw();
    }
    m().finish();
    EXPECT_TRUE(attached(m()).empty());
    EXPECT_EQ(nullptr, m().press);
}

// A ball person turns toward its face point within the running motion's
// window, at most 5 degrees a frame, and starts the catch when the ball's
// point 30 entries ahead meets its hand.
TEST_F(OfficialFiles, BallPersonSteering) {
    putMotions();
    putModels(0);
    loadMotions();
    ASSERT_TRUE(loadModels(0));
    m().initPerStage();
    courtOfficial& o = *m().slot(15);
    ma_motion& mo = *o.getMotion();
    mo.vPos = {0.0f, 0.0f, 0.0f};
    mo.fRotation = 0.0f;
    mo.set(0, 0.0f, 1.0f, true, 0.0f, 0.0f);
    ASSERT_EQ(0, mo.getID());
    o.facePos = {10.0f, 0.0f, 0.0f};
    o.setAutoRotation(false);
    EXPECT_FLOAT_EQ(0.08726646f, mo.fRotation);
    o.setAutoRotation(true);
    EXPECT_NEAR(0.0f, mo.fRotation, 1e-6f);

    b().slLocus_num_ = 100;
    b().fCursor_ = 10.0f;
    for (long i = 0; i < 100; ++i) b().locus_[i].pos = {50.0f, 0.0f, 50.0f};
    EXPECT_FALSE(o.isBallCatchable(false));
    b().locus_[40].pos = {-1.00953f, 0.0f, 17.6266f};
    EXPECT_FALSE(o.isBallCatchable(true));
    EXPECT_TRUE(o.isBallCatchable(false));
    EXPECT_EQ(5, mo.getID());
}

// A press model: one skeleton of one bone per name.
motionfile::Bytes pressModel(const std::vector<std::string>& names) {
    skeletonfixture::Scene scene;
    scene.name = "press";
    for (const std::string& n : names) {
        skeletonfixture::Skeleton k;
        k.name = n;
        k.bones = {{n, -1, -1, -1, skeletonfixture::move(0, 0, 0)}};
        scene.skeletons.push_back(k);
    }
    _sSerial::_sSceneDatabase* db = skeletonfixture::build(scene);
    if (db == nullptr) return {};
    motionfile::Bytes out = scenefixture::writeScene(db, "qfo", "press");
    db->unlink();
    return out;
}

// The indices of the draw list in photographers (0..) and the ending press
// (100..).
std::vector<int> drawn(const courtPress& p) {
    std::vector<KScene::SceneObj*> list(static_cast<size_t>(p.photographerCount + p.endingPressCount + 1));
    const long n = p.getDrawList(list.data());
    std::vector<int> out;
    for (long i = 0; i < n; ++i) {
        for (int k = 0; k < p.photographerCount; ++k)
            if (p.photographers[k] == list[static_cast<size_t>(i)]) out.push_back(k);
        for (int k = 0; k < p.endingPressCount; ++k)
            if (p.endingPress[k] == list[static_cast<size_t>(i)]) out.push_back(100 + k);
    }
    return out;
}

// The photographers' ends come from their root names; the in-play camera
// hides those at its own end; a playing script shows only the ending press,
// switched by its type-10 events.
TEST_F(OfficialFiles, PressPhotographersAndTheEndingPress) {
    put(press::l_astrModelFile[0], pressModel({"cam_N", "cam_S", "cam_N_S", "cam"}));
    put(press::l_astrEndModelFile[1], pressModel({"end_A", "end_B"}));
    // The arcade singles final loads the second ending press.
    g_pTennis->pLoopManager_->setMode(3);
    g_pTennis->pLoopManager_->exec();
    g_pTennis->slGameType_ = 0;
    g_pTennis->pMatch_->setRound(6);
    ASSERT_TRUE(loadModels(0));
    m().initPerStage();
    ASSERT_NE(nullptr, m().press);
    courtPress& p = *m().press;
    ASSERT_EQ(4, p.photographerCount);
    EXPECT_EQ(-1, p.photographerEnd[0]);
    EXPECT_EQ(1, p.photographerEnd[1]);
    EXPECT_EQ(1, p.photographerEnd[2]);
    EXPECT_EQ(0, p.photographerEnd[3]);
    EXPECT_EQ(2, p.endingPressCount);
    EXPECT_EQ(0, p.showEndingPress);

    camera& c = *g_pTennis->pCamera_;
    const struct {
        int mode;
        float eyeZ;
        std::vector<int> shown;
    } views[] = {
        {camera::kMODE_GAME, 250.0f, {0, 3}},     {camera::kMODE_GAME, 0.0f, {0, 3}},
        {camera::kMODE_GAME2, -250.0f, {1, 2, 3}}, {camera::kMODE_GAME_ALT, 250.0f, {0, 1, 2, 3}},
        {camera::kMODE_NORMAL, -250.0f, {0, 1, 2, 3}}, {camera::kMODE_REPLAY, 250.0f, {0, 1, 2, 3}},
    };
    for (const auto& v : views) {
        c.slMode = v.mode;
        c.pCamera->vEye.z = v.eyeZ;
        EXPECT_EQ(v.shown, drawn(p)) << v.mode << " " << v.eyeZ;
    }

    static const tnsScriptData script[] = {
        {0, -1, tnsScriptData::kBODY, -1, -1, 0, 1.0f, 0.0f, -1},
        {2, -1, tnsScriptData::kPRESS, -1, -1, 1, 1.0f, 0.0f, -1},
        {4, -1, tnsScriptData::kPRESS, -1, -1, 1, 1.0f, 0.0f, -1},
        {4, -1, tnsScriptData::kPRESS, -1, -1, 0, 1.0f, 0.0f, -1},
        {9, -1, tnsScriptData::kBODY, -1, -1, 0, 1.0f, 0.0f, -1},
        {-1, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0},
    };
    mot_script& s = *g_pTennis->pMotScript_;
    s.pScript = script;
    s.start();
    // Frame by frame: switched on at 2, off again by the last event of 4.
    const int shown[] = {0, 0, 1, 1, 0, 0};
    for (int f = 0; f < 6; ++f) {
        if (f > 0) s.exec();
        m().draw();
        EXPECT_EQ(shown[f], p.showEndingPress) << f;
        EXPECT_EQ(shown[f] ? std::vector<int>({100, 101}) : std::vector<int>(), drawn(p)) << f;
    }
    s.pScript = nullptr;
    EXPECT_EQ(4u, drawn(p).size());
    m().finish();
    EXPECT_EQ(nullptr, m().press);
}

// The game ends with the officials and the press still on court: they go
// before the models they wear.
TEST_F(OfficialFiles, TheGameEndsWithOfficialsOnCourt) {
    putMotions();
    putModels(0);
    put(press::l_astrModelFile[0], pressModel({"cam_N"}));
    loadMotions();
    ASSERT_TRUE(loadModels(0));
    m().initPerStage();
    ASSERT_NE(nullptr, m().slot(0)->getMotion());
    ASSERT_EQ(1, m().press->photographerCount);
    game_.stop();
    EXPECT_EQ(nullptr, g_pTennis);
}

// A press model without skeletons gives no photographers.
TEST_F(OfficialFiles, APressModelWithoutSkeletons) {
    put(press::l_astrModelFile[0], pressModel({}));
    ASSERT_TRUE(loadModels(0));
    m().initPerStage();
    ASSERT_NE(nullptr, m().press);
    EXPECT_EQ(0, m().press->photographerCount);
    EXPECT_EQ(0, m().press->endingPressCount);
    EXPECT_TRUE(drawn(*m().press).empty());
    m().draw();
}

// Model files that never give a database (one damaged, one missing) end
// their steps without them.
TEST_F(OfficialFiles, MissingModelsDoNotHoldTheMatch) {
    put(umpire::l_astrModelFile[5], motionfile::Bytes(64, 0x5A));
    ASSERT_TRUE(loadModels(5));
    EXPECT_EQ(nullptr, load().getSceneDatabase(0));
    EXPECT_EQ(nullptr, load().getSceneDatabase(1));
    m().initPerStage();
    ASSERT_NE(nullptr, m().slot(0));
    EXPECT_EQ(nullptr, m().slot(0)->getMotion());
    // Neither press model: no objects.
    ASSERT_NE(nullptr, m().press);
    EXPECT_EQ(0, m().press->photographerCount);
    EXPECT_EQ(nullptr, m().press->endingPress);
    m().initPerPoint();
    m().exec();
    m().execMotion();
    m().draw();
}

// Without motion sets (start-up never ran) the officials get bodies and no
// animations; motions are not started and nothing breaks.
TEST_F(OfficialFiles, AModelWithoutMotionSets) {
    putModels(0);
    ASSERT_TRUE(loadModels(0));
    EXPECT_EQ(nullptr, m().umpireAnims);
    m().initPerStage();
    courtOfficial& o = *m().slot(0);
    ASSERT_NE(nullptr, o.getMotion());
    EXPECT_EQ(nullptr, o.getMotion()->apAnimation[0]);
    o.getMotion()->set(0, 0.0f, 1.0f, true, 0.0f, 0.0f);
    m().initPerPoint();
    m().exec();
    EXPECT_EQ(0, o.getMotion()->getPlayNum());
}

// ---- head look ----

class OfficialHead : public OfficialFiles {
protected:
    void SetUp() override {
        OfficialFiles::SetUp();
        putMotions();
        putModels(0);
        loadMotions();
        ASSERT_TRUE(loadModels(0));
        m().initPerStage();
        o = m().slot(0);
        ASSERT_NE(nullptr, o);
        ASSERT_NE(nullptr, o->neckNode);
        o->spineNode->mtxW = skeletonfixture::move(0, 5, 0);
        o->neckNode->mtxW = skeletonfixture::move(0, 10, 0);
    }
    courtOfficial* o = nullptr;
};

// Behind the official and to the side: the yaw pins at the quarter turn and
// the pitch halves; the head settles there exactly.
TEST_F(OfficialHead, QuarterTurnClampAndSettling) {
    o->headMode = 2;
    // D = N - target = (5, -10, 10) / 15: yaw 3pi/4, pitch atan2(-5, 14.142).
    o->lookTarget = {-5.0f, 20.0f, -10.0f};
    const float pitch = 0.5f * std::atan2(-5.0f, std::sqrt(200.0f));
    o->execHeadIK();
    EXPECT_NEAR(0.05236f, o->headYaw, 1e-6f);
    EXPECT_NEAR(-0.05236f, o->headPitch, 1e-6f);
    for (int f = 0; f < 60; ++f) o->execHeadIK();
    EXPECT_NEAR(kPI2, o->headYaw, 5.3e-5f);
    EXPECT_NEAR(pitch, o->headPitch, 5.3e-5f);
    EXPECT_EQ(0.0f, o->headYawStep);
    EXPECT_EQ(0.0f, o->headPitchStep);
    // The neck's y axis now points along the clamped direction.
    const _sMatrix34& w = o->neckNode->mtxW;
    EXPECT_NEAR(-std::sin(o->headPitch), w.m[0][1], 1e-4f);
    EXPECT_NEAR(std::cos(o->headPitch) * std::cos(o->headYaw), w.m[1][1], 1e-4f);
    EXPECT_NEAR(std::cos(o->headPitch) * std::sin(o->headYaw), w.m[2][1], 1e-4f);
    EXPECT_FLOAT_EQ(10.0f, w.m[1][3]);
}

// A step under a thousandth of the limit (5.2e-5) is dropped; just above, taken.
TEST_F(OfficialHead, DeadZone) {
    o->headMode = 2;
    o->lookTarget = {0.0f, 0.0f, -10.0f};  // D = (0, 10, 10)/|.|: yaw pi/4, pitch 0
    o->headYaw = kPI / 4 - 5.0e-5f;
    o->execHeadIK();
    EXPECT_EQ(0.0f, o->headYawStep);
    EXPECT_FLOAT_EQ(kPI / 4 - 5.0e-5f, o->headYaw);
    o->headYaw = kPI / 4 - 6.0e-5f;
    o->execHeadIK();
    EXPECT_NEAR(6.0e-5f, o->headYawStep, 2e-6f);
    EXPECT_NEAR(kPI / 4, o->headYaw, 1e-6f);
}

// Mode 1 watches the midpoint of the watch point and the ball's point
// ahead on its flight, taken at the neck's height.
TEST_F(OfficialHead, ModeOneWatchesTheFlightAhead) {
    o->headMode = 1;
    o->ballLookAhead = 5;
    o->watchPos = {0.0f, 0.0f, 0.0f};
    b().slLocus_num_ = 50;
    b().fCursor_ = 10.0f;
    b().ulState_ = ball::kST_LOCUS;
    for (long i = 0; i < 50; ++i) b().locus_[i].pos = {0.0f, 3.0f, 0.0f};
    // Entry 15 behind: M = (0, 5, -20); D = N - M = (0, 5, 20): yaw atan2(20, 5).
    b().locus_[15].pos = {0.0f, 3.0f, -40.0f};
    for (int f = 0; f < 40; ++f) o->execHeadIK();
    EXPECT_NEAR(std::atan2(20.0f, 5.0f), o->headYaw, 1e-4f);
    // Far past the table: the last entry but one.
    b().fCursor_ = 900.0f;
    b().locus_[48].pos = {0.0f, 3.0f, 40.0f};
    for (int f = 0; f < 60; ++f) o->execHeadIK();
    EXPECT_NEAR(std::atan2(-20.0f, 5.0f), o->headYaw, 1e-4f);
}

// Mode 0 eases back to the animated neck at a third of the limit.
TEST_F(OfficialHead, ModeZeroMovesOneDegreeAFrame) {
    o->resetHeadIK();
    _sMatrix34 neck = skeletonfixture::move(0, 10, 0);
    const float c = std::cos(1.0f), s = std::sin(1.0f);
    neck.m[1][1] = c;
    neck.m[1][2] = -s;
    neck.m[2][1] = s;
    neck.m[2][2] = c;
    o->neckNode->mtxW = neck;
    o->execHeadIK();
    EXPECT_NEAR(0.05236f / 3.0f, o->headYaw, 1e-6f);
    EXPECT_EQ(0.0f, o->headPitch);
}

// ---- replay ----

struct OfficialSnap {
    int32_t mode, modeFrame, modeTimer, action;
    float x, z, rotation, frame, yaw;
    uint32_t draw;
};

std::vector<OfficialSnap> snap(courtOfficialManager& m) {
    std::vector<OfficialSnap> out;
    for (courtOfficial* o : attached(m)) {
        if (o == nullptr) continue;
        _sRandomObject r = o->random;
        ma_motion& mo = *o->getMotion();
        out.push_back({o->mode, o->modeFrame, o->modeTimer, o->action, mo.vPos.x, mo.vPos.z, mo.fRotation,
                       mo.getFrame(), o->headYaw, r.genrand_int32()});
    }
    return out;
}

void expectSame(const std::vector<OfficialSnap>& a, const std::vector<OfficialSnap>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].mode, b[i].mode);
        EXPECT_EQ(a[i].modeFrame, b[i].modeFrame);
        EXPECT_EQ(a[i].modeTimer, b[i].modeTimer);
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].z, b[i].z);
        EXPECT_EQ(a[i].rotation, b[i].rotation);
        EXPECT_EQ(a[i].frame, b[i].frame);
        EXPECT_EQ(a[i].yaw, b[i].yaw);
        EXPECT_EQ(a[i].draw, b[i].draw);
    }
}

TEST_F(OfficialFiles, ReplayRestoresAndRerunsEqually) {
    putMotions();
    putModels(0);
    loadMotions();
    ASSERT_TRUE(loadModels(0));
    m().initPerStage();
    m().initPerPoint();
    b().ulState_ = 0;
    for (courtOfficial* o : attached(m())) {
        o->getMotion()->set(0, 0.0f, 1.0f, true, 0.0f, 0.0f);
        o->headMode = 2;
        o->lookTarget = {0.0f, 0.0f, -100.0f};
    }
    replay& r = *g_pTennis->pReplay_;
    r.alloc_mem();
    // Eight frames on, then the snapshot, then 40 frames on.
    for (int f = 0; f < 8; ++f) m().exec();
    r.reset();
    std::vector<OfficialSnap> at8;
    std::vector<OfficialSnap> at48;
    for (int f = 0; f < 40; ++f) {
        if (f == 0) at8 = snap(m());
        r.rec();
        m().exec();
        if (f == 20) b().ulState_ = ball::kST_SHOT_20;
    }
    at48 = snap(m());
    EXPECT_NE(at8[0].z, at48[0].z);
    b().ulState_ = 0;
    r.start();
    expectSame(at8, snap(m()));
    for (int f = 0; f < 40; ++f) {
        m().exec();
        if (f == 20) b().ulState_ = ball::kST_SHOT_20;
    }
    expectSame(at48, snap(m()));
    r.restore();
    // The replay's copies go; the live officials stay whole.
    r.free_mem();
    for (int f = 0; f < 3; ++f) {
        m().exec();
        m().draw();
    }
    for (courtOfficial* o : attached(m())) EXPECT_TRUE(o->ownsModel());
}

}  // namespace
