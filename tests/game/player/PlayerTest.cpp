// The players on the headless root: the record's defaults and value copies,
// the placement for a point, the angle helpers and the movement step, the
// key scan from the pads (switches pressed through the cabinet's control
// lines) with the camera of the main view, the commands read from the key
// history, and the player manager's gates, skip buttons and scene switches.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "game/ball/Ball.h"
#include "game/cloth/ClothManager.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialManager.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/challenge/ChMatch.h"
#include "sceneframe/Scene.h"
#include "src/scene/Camera.h"
#include "src/scene/SceneManager.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using _sSerial::_sVector3d;
using testsupport::MatchTest;

constexpr float kPi = 3.1415927f;

// Adds the player manager to the match fixture. Tests that need placed players call setUpMatch
// first, and reach single players through pl(slot).
class PlayerTest : public MatchTest {
protected:
    // Reads the root's pointer on each call, so it follows a manager made by a later start().
    playerManager& pm() { return *g_pTennis->pPlayerManager_; }
    // Singles (or doubles) set up and every entered player initialised.
    void setUpMatch(long type, long players) {
        // The order matters: start() puts the match on the root, setting() prepares the players
        // for it, and init() then initialises them.
        start({.type = type, .players = players});
        pm().setting();
        pm().init();
    }
};

// ---- the record ----

TEST_F(PlayerTest, ConstructedDefaults) {
    const player p;
    EXPECT_EQ(0, p.slPlno);
    // 4 stands for a slot without a person. The computer's players carry it as well.
    EXPECT_EQ(4, p.slPlayer);
    EXPECT_EQ(0, p.slChara);
    EXPECT_EQ(0, p.bEntry + p.bPut + p.bMove);
    EXPECT_EQ(1.0f, p.vBody_scale.y);
    EXPECT_EQ(1.0f, p.mRot.m[2][2]);
    EXPECT_EQ(1.05f, p.fRun_speed);
    EXPECT_EQ(2.0f, p.fMax_serve);
    EXPECT_EQ(0.4f, p.fSide_serve);
    EXPECT_EQ(160.0f, p.fServe_power_base);
    EXPECT_EQ(4, p.slTarget_word);
    EXPECT_EQ(-1, p.swingSearch.slSwing);
    EXPECT_EQ(1, p.swingSearch.slTable);
    EXPECT_EQ(1.0f, p.swingSearch.fSpeed);
    EXPECT_EQ(1, p.key.bRelease);
    EXPECT_EQ(1, p.keyPrev.bRelease_keep);
    EXPECT_EQ(0, p.abServe_pos_set[0] + p.abServe_pos_set[1]);
    // ASSERTs, because the challenge record is read through its pointer just below.
    ASSERT_NE(nullptr, p.pPlayerData.get());
    ASSERT_NE(nullptr, p.pCh_base.get());
    EXPECT_EQ(1, p.pCh_base->ucNo_miss);
    // The brain is not made with the player, and stays null until create() is called on the
    // pointer.
    EXPECT_EQ(nullptr, static_cast<player_ai*>(p.pAi));
}

// A copy owns copies of what the player owns; an assignment copies into
// what the live player already owns, and the live player keeps its brain.
TEST_F(PlayerTest, ValueCopiesNeverShareWhatAPlayerOwns) {
    player live;
    live.slPlayer = 4;
    live.pAi.create();
    // Plain pointers are kept to test identity later: equal contents alone would not show whether
    // an object was shared or replaced.
    const player_ai* brain = live.pAi;
    const tnsPlayerData* roster = live.pPlayerData;
    const ch_base* challenge = live.pCh_base;

    // The copy gets its own roster and challenge records but no brain, so a snapshot can't steer
    // anything through the live player's brain.
    player snapshot = live;
    EXPECT_NE(roster, snapshot.pPlayerData.get());
    EXPECT_NE(challenge, snapshot.pCh_base.get());
    EXPECT_EQ(nullptr, static_cast<player_ai*>(snapshot.pAi));

    // These changes touch the snapshot alone, so the values found in the live player afterwards
    // can have come only through the assignment.
    snapshot.pPlayerData->slHand = -1;
    snapshot.pCh_base->slDay = 3;
    snapshot.vPos = {1.0f, 0.0f, 2.0f};
    // The assignment fills the objects the live player already has, so pointers taken earlier stay
    // good. The snapshot's empty brain must not replace the live one.
    live = snapshot;
    EXPECT_EQ(roster, live.pPlayerData.get());
    EXPECT_EQ(challenge, live.pCh_base.get());
    EXPECT_EQ(brain, static_cast<player_ai*>(live.pAi));
    EXPECT_EQ(-1, live.pPlayerData->slHand);
    EXPECT_EQ(3, live.pCh_base->slDay);
    EXPECT_EQ(2.0f, live.vPos.z);
}

// ---- edge cases of the record and the movement helpers ----

TEST_F(PlayerTest, EdgeCases) {
    player p;
    // Direction numbers run 0..7 and wrap. subNo(7, 0) is -1 by the short way round, and lngNo(6,
    // 1, 1) steps 6, 7, 0, 1 and gives 3. lngNo(0, 1, 9) can't meet 9 and stops after 8 steps.
    // Slots are masked to 0..3, so set_plno(7) gives 3.
    struct Case {
        const char* name;
        // Each result is returned as a float, so that angles, slot numbers and positions fit one
        // table. The cases share one player and run in order, so each sets what it depends on.
        std::function<float()> run;
        float expected;
    } cases[] = {
        {"changeAngle(4.0) wraps once", [&] { p.changeAngle(4.0f); return p.vRot.y; }, 4.0f - 2.0f * kPi},
        {"changeAngle(-4.0) stays", [&] { p.changeAngle(-4.0f); return p.fAngle_disp; }, -4.0f},
        {"set_plno(3), four players: rival",
         [&] { g_pTennis->slPlayerNum_ = 4; p.set_plno(3); return static_cast<float>(p.slRival); }, 0.0f},
        {"set_plno(3), four players: partner",
         [&] { g_pTennis->slPlayerNum_ = 4; p.set_plno(3); return static_cast<float>(p.slPartner); }, 1.0f},
        {"set_plno(3), two players: partner",
         [&] { g_pTennis->slPlayerNum_ = 2; p.set_plno(3); return static_cast<float>(p.slPartner); }, 3.0f},
        {"set_plno(7) masked", [&] { p.set_plno(7); return static_cast<float>(p.slPlno); }, 3.0f},
        {"subAngle(3, -3)", [] { return player::subAngle(3.0f, -3.0f); }, 6.0f - 2.0f * kPi},
        {"subAngle(-3, 3)", [] { return player::subAngle(-3.0f, 3.0f); }, 2.0f * kPi - 6.0f},
        {"rad2no(0)", [] { return static_cast<float>(player::rad2no(0.0f)); }, 0.0f},
        {"rad2no(-0.5)", [] { return static_cast<float>(player::rad2no(-0.5f)); }, 7.0f},
        {"rad2no(pi/2)", [] { return static_cast<float>(player::rad2no(kPi / 2.0f)); }, 2.0f},
        {"subNo(7, 0)", [] { return static_cast<float>(player::subNo(7, 0)); }, -1.0f},
        {"subNo(0, 7)", [] { return static_cast<float>(player::subNo(0, 7)); }, 1.0f},
        {"subNo(4, 0)", [] { return static_cast<float>(player::subNo(4, 0)); }, 4.0f},
        {"lngNo(6, 1, 1)", [] { return static_cast<float>(player::lngNo(6, 1, 1)); }, 3.0f},
        {"lngNo(2, -1, 7)", [] { return static_cast<float>(player::lngNo(2, -1, 7)); }, 3.0f},
        {"lngNo(0, 2, 1) refuses the step", [] { return static_cast<float>(player::lngNo(0, 2, 1)); }, 0.0f},
        {"lngNo(0, 1, 9) gives up after a turn", [] { return static_cast<float>(player::lngNo(0, 1, 9)); }, 8.0f},
        {"setRegist a fifth of the way",
         [] {
             // 10 + (20 - 10) * 0.2 = 12: the value moves by that share of the remaining distance,
             // and doesn't jump to the goal.
             float v = 10.0f;
             player::setRegist(&v, 20.0f, 0.2f);
             return v;
         },
         12.0f},
        {"z 5 moves to 18",
         [&] {
             // The player stands closer to the net than 18, so the move pushes it back to 18 on
             // its own side.
             p.vPos = {3.0f, 0.0f, 5.0f};
             p.ulFlag = player::kFLAG_SWING;
             p.playerMove();
             return p.vPos.z;
         },
         18.0f},
        {"z -0 moves to +18",
         [&] {
             // -0.0 is not less than 0, so it belongs to the plus side, and the result must be +18
             // and not -18.
             p.vPos = {0.0f, 0.0f, -0.0f};
             p.ulFlag = player::kFLAG_SWING;
             p.playerMove();
             return p.vPos.z;
         },
         18.0f},
        {"serving keeps z 5",
         [&] {
             p.vPos = {0.0f, 0.0f, 5.0f};
             // The serve flag alone lifts the distance from the net; the position is as close as
             // in the first of these cases.
             p.ulFlag = player::kFLAG_SERVE;
             p.playerMove();
             return p.vPos.z;
         },
         5.0f},
    };
    // The tolerance is for the angle cases, where float arithmetic with pi leaves a small rest.
    // The name tells which case failed.
    for (const Case& c : cases) EXPECT_NEAR(c.expected, c.run(), 1e-5f) << c.name;
}

TEST_F(PlayerTest, MovePlayerTurnsTheLocalMoveByTheYaw) {
    player p;
    p.changeAngle(kPi / 2.0f);
    // Two units along the player's own forward axis. After a quarter turn, x takes 2 * sin(pi/2) =
    // 2 and z takes 2 * cos(pi/2), which in floats is only nearly 0, hence the tolerance.
    _sVector3d forward{0.0f, 0.0f, 2.0f};
    p.movePlayer(forward);
    EXPECT_NEAR(2.0f, p.vPos.x, 1e-5f);
    EXPECT_NEAR(0.0f, p.vPos.z, 1e-5f);
    EXPECT_EQ(0.0f, p.vPos.y);
}

// ---- placement ----

TEST_F(PlayerTest, PlacedWhereTheMatchPutsThemFacingTheNet) {
    for (long players : {2L, 4L}) {
        SCOPED_TRACE(players);
        // The game type has to fit the number of players: 0 for singles and 2 for doubles in these
        // runs.
        setUpMatch(players == 2 ? 0 : 2, players);
        for (long s = 0; s < players; ++s) {
            const player& p = pl(s);
            const _sVector3d at = m().getPlayerPosition(s);
            EXPECT_EQ(at.x, p.vPos.x) << s;
            EXPECT_EQ(at.z, p.vPos.z) << s;
            // The net lies at z = 0, so facing it means -z from the plus side and +z from the
            // minus side. The same rule gives yaw pi and yaw 0 below.
            const float facing = at.z >= 0.0f ? -1.0f : 1.0f;
            EXPECT_EQ(facing, p.vDir.z) << s;
            EXPECT_NEAR(at.z >= 0.0f ? kPi : 0.0f, p.fAngle_base, 1e-6f) << s;
            EXPECT_EQ(p.fAngle_base, p.vRot.y) << s;
        }
    }
    // Doubles against the computer: slot 2 is the second person on pad 1.
    EXPECT_EQ(2, pl(2).slPlayer);
    // The loop's last pass was the doubles match, and these checks read the players it left.
    EXPECT_EQ(1, pl(2).cPort);
    EXPECT_EQ(4, pl(1).slPlayer);
}

TEST_F(PlayerTest, AtTheNetLineThePlayerFacesMinusZ) {
    setUpMatch(0, 2);
    // Without a match there is nobody to ask for a place. The player then counts as on the plus
    // side, as with z = 0, and faces -z. The pointer goes back before the checks, so nothing else
    // meets a root without its match.
    match* saved = g_pTennis->pMatch_;
    g_pTennis->pMatch_ = nullptr;
    pl(0).setPosition();
    g_pTennis->pMatch_ = saved;
    EXPECT_EQ(-1.0f, pl(0).vDir.z);
    EXPECT_NEAR(kPi, pl(0).vRot.y, 1e-6f);
}

TEST_F(PlayerTest, TheServerStartsAtItsStoredXClampedIntoItsRange) {
    setUpMatch(0, 2);
    player& server = pl(m().getServer());
    // 500 lies far outside the court either way, so each sign must end at one limit of the range.
    for (float stored : {500.0f, -500.0f}) {
        // Both entries are set alike, so the result does not depend on which of them ready()
        // picks.
        server.abServe_pos_set[0] = server.abServe_pos_set[1] = 1;
        server.afServe_pos_x[0] = server.afServe_pos_x[1] = stored;
        server.ready();
        float lo, hi;
        // Asked after ready(), because the range depends on where the server stands and which way
        // it faces.
        server.getServe_pos_min_max(lo, hi);
        // At the -z end the stored x is mirrored: a stored 500 becomes -500 there and is clamped
        // to lo, not hi.
        const float flipped = server.vPos.z < 0.0f ? -stored : stored;
        EXPECT_EQ(flipped > 0.0f ? hi : lo, server.vPos.x) << stored;
    }
    // No stored x: the match's place.
    server.resetServe_pos_x();
    server.ready();
    // With the stored marks cleared, the values left in afServe_pos_x no longer count.
    EXPECT_EQ(m().getPlayerPosition(server.slPlno).x, server.vPos.x);
    // Facing -z on the x >= 0 half of a singles court: 4 .. 0.85 W - 8.
    server.vDir = {0.0f, 0.0f, -1.0f};
    // x = 1 picks the half of the court that the range below belongs to.
    server.vPos = {1.0f, 0.0f, 100.0f};
    float lo, hi;
    server.getServe_pos_min_max(lo, hi);
    EXPECT_FLOAT_EQ(4.0f, lo);
    // 41.15 is the court width used here: 0.85 * 41.15 - 8 is about 26.98.
    EXPECT_FLOAT_EQ(0.85f * 41.15f - 8.0f, hi);
}

// ---- key scan ----

class KeyScan : public PlayerTest {
protected:
    // Makes slot 0 a person on pad 0 who may move, since the scan gives a neutral record without
    // bMove. z = 100 is far enough from the net for a step of 10 in any direction.
    void SetUp() override {
        PlayerTest::SetUp();
        // The entry belongs to the scene manager as a whole, so it is saved before a test puts its
        // own view or null there.
        savedView_ = _sSceneManager::get(player::kMAIN_VIEW_PASS);
        setUpMatch(0, 2);
        p().bEntry = p().bMove = 1;
        p().slPlayer = 0;
        p().cPort = 0;
        p().vPos = {0.0f, 0.0f, 100.0f};
        p().vDir = {0.0f, 0.0f, -1.0f};
    }
    // The saved view has to go back while view_ still exists, because the entry points at this
    // fixture's member.
    void TearDown() override {
        release();
        _sSceneManager::entrySceneManager(player::kMAIN_VIEW_PASS, savedView_);
        PlayerTest::TearDown();
    }
    player& p() { return pl(0); }
    // A camera on the main view, looking level at the court's centre from
    // yaw degrees around it (0: from +z).
    void camera(float yaw) {
        const float a = yaw * kPi / 180.0f;
        // Yaw 0 puts the eye at (0, 0, 300), looking along -z; yaw 90 puts it at (300, 0, 0),
        // looking along -x.
        camera_.vEye = {300.0f * std::sin(a), 0.0f, 300.0f * std::cos(a)};
        camera_.vTarget = {0.0f, 0.0f, 0.0f};
        camera_.vUp = {0.0f, 1.0f, 0.0f};
        // Builds the view from the eye, target and up vectors, so it comes after all three are
        // set.
        camera_.setLookAt();
        view_.attachCamera(&camera_);
        _sSceneManager::entrySceneManager(player::kMAIN_VIEW_PASS, &view_);
    }
    // Holds exactly these switches of cabinet player 1 until pad 0 shows
    // them, then scans the key.
    void hold(const std::set<std::string>& want) {
        // Only the difference from the last call is sent. A switch that is in both sets stays
        // down, so the pad doesn't see a new press, which the release and serve tests rely on.
        for (const std::string& s : held_)
            if (!want.count(s)) game_.control("release 1 " + s);
        for (const std::string& s : want)
            if (!held_.count(s)) game_.control("press 1 " + s);
        held_ = want;
        uint32_t bits = 0;
        for (const std::string& s : want) bits |= bitOf(s);
        const pad& d = *g_pTennis->pPad_[0];
        // The control lines take effect through frames, so the wait runs until the pad agrees, for
        // at most ten frames.
        for (int f = 0; f < 10 && (d.getHold() & kMASK) != bits; ++f) game_.frame();
        // On a mismatch this leaves hold() before the scan, but the calling test goes on.
        ASSERT_EQ(bits, d.getHold() & kMASK);
        p().keyScan();
    }
    // One more frame with the same switches, then the scan.
    void again() {
        game_.frame();
        p().keyScan();
    }
    void release() {
        for (const std::string& s : held_) game_.control("release 1 " + s);
        held_.clear();
    }
    // Any name not listed ends up as push10, which shows as two bits on the pad.
    static uint32_t bitOf(const std::string& s) {
        if (s == "up") return pad::kUP;
        if (s == "down") return pad::kDOWN;
        if (s == "left") return pad::kLEFT;
        if (s == "right") return pad::kRIGHT;
        if (s == "push1") return pad::kSHOT1;
        if (s == "push2") return pad::kSHOT2;
        return 0x8000 | 0x10000;  // push10
    }
    // The wait and its check look at these bits alone, so other pad bits don't disturb them. Each
    // switch named in bitOf has to be covered here.
    static constexpr uint32_t kMASK = 0xF | pad::kSHOT1 | pad::kSHOT2 | 0x8000 | 0x10000;
    // What is down on the cabinet now, which hold() needs to work out the next changes and
    // release() to undo them.
    std::set<std::string> held_;
    _sSceneManager view_;
    _sCamera camera_;
    _sSceneManager* savedView_ = nullptr;
};

TEST_F(KeyScan, TheLeverTurnsWithTheCamera) {
    // dir is the expected court direction. At yaw 90 the camera looks along -x, so up becomes (-1,
    // 0, 0) and right becomes (0, 0, -1).
    struct Case {
        float yaw;
        std::set<std::string> lever;
        _sVector3d dir;
    } cases[] = {
        {0.0f, {"up"}, {0.0f, 0.0f, -1.0f}},
        {0.0f, {"right"}, {1.0f, 0.0f, 0.0f}},
        {0.0f, {"down", "left"}, {-1.0f, 0.0f, 1.0f}},
        {90.0f, {"up"}, {-1.0f, 0.0f, 0.0f}},
        {90.0f, {"right"}, {0.0f, 0.0f, -1.0f}},
        {90.0f, {"up", "right"}, {-1.0f, 0.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << *c.lever.begin() << " " << c.lever.size());
        camera(c.yaw);
        // Lets go of the previous lever first, so each case starts from neutral.
        hold({});
        hold(c.lever);
        EXPECT_NEAR(c.dir.x, p().key.vDir.x, 1e-4f);
        EXPECT_EQ(0.0f, p().key.vDir.y);
        EXPECT_NEAR(c.dir.z, p().key.vDir.z, 1e-4f);
        // A diagonal is not shortened to length 1: both axes keep their full step, which gives the
        // square root of 2.
        const float len = std::hypot(p().key.vDir.x, p().key.vDir.z);
        EXPECT_NEAR(c.lever.size() == 2 ? 1.41421f : 1.0f, len, 1e-4f);
        // The move vector and the destination follow the lever.
        EXPECT_NEAR(c.dir.x * 10.0f, p().vMove.x, 1e-3f);
        // The destination is the place plus the move, and the move is ten times the lever's
        // direction.
        EXPECT_NEAR(p().vPos.x + p().vMove.x, p().vMoveDest.x, 1e-3f);
    }
}

TEST_F(KeyScan, WithoutACameraTheLeverStaysInCourtAxes) {
    _sSceneManager::entrySceneManager(player::kMAIN_VIEW_PASS, nullptr);
    const long before = p().getCnt_input();
    hold({"up", "right"});
    EXPECT_FLOAT_EQ(1.0f, p().key.vDir.x);
    EXPECT_FLOAT_EQ(-1.0f, p().key.vDir.z);
    // The count rises by one for the single scan that hold() makes; the frames it waits through
    // add none.
    EXPECT_EQ(before + 1, p().getCnt_input());
}

TEST_F(KeyScan, SwitchesPassOnlyAfterARelease) {
    _sSceneManager::entrySceneManager(player::kMAIN_VIEW_PASS, nullptr);
    hold({"push1"});
    EXPECT_EQ(1, p().key.cButton_a);
    // A swing uses the press up; held through the next shot it fires no more.
    p().key.bRelease = 0;
    // push1 is still down from the first hold(), so the cleared gate stays shut on this scan and
    // on the next one.
    again();
    EXPECT_EQ(0, p().key.cButton_a);
    again();
    EXPECT_EQ(0, p().key.cButton_a);
    hold({"push1", "push2"});
    EXPECT_EQ(0, p().key.cButton_c);
    // bBoth reports the two switches even while the gate keeps the C button at 0.
    EXPECT_EQ(1, p().key.bBoth);
    hold({});
    // A scan with no switch down opens the gate again.
    EXPECT_EQ(1, p().key.bRelease);
    // Both switches together are C alone.
    hold({"push1", "push2"});
    EXPECT_EQ(0, p().key.cButton_a);
    EXPECT_EQ(0, p().key.cButton_b);
    EXPECT_EQ(1, p().key.cButton_c);
    EXPECT_EQ(0, p().key.cButton_e);
}

TEST_F(KeyScan, WhileTheServeWaitsForTheTossOnlyNewPressesCount) {
    _sSceneManager::entrySceneManager(player::kMAIN_VIEW_PASS, nullptr);
    p().cServe_seq = 2;
    hold({"push2"});
    EXPECT_EQ(1, p().key.cButton_b);
    // The switch is still held but was not pressed in this frame, so it counts no more while the
    // sequence is 2.
    again();
    EXPECT_EQ(0, p().key.cButton_b);
    p().cServe_seq = 0;
    again();
    // Back at sequence 0 the same press, still held, counts again without a release.
    EXPECT_EQ(1, p().key.cButton_b);
}

TEST_F(KeyScan, WithoutMoveTheRecordIsNeutralAndTheDestinationThePlace) {
    _sSceneManager::entrySceneManager(player::kMAIN_VIEW_PASS, nullptr);
    hold({"left", "push1"});
    // The first scan ran with bMove set and filled the record. This one must clear it, although
    // the switches are still down.
    p().bMove = 0;
    p().keyScan();
    EXPECT_EQ(0.0f, p().key.vDir.x);
    EXPECT_EQ(0, p().key.cButton_a);
    EXPECT_EQ(0.0f, p().vMove.x);
    EXPECT_EQ(p().vPos.x, p().vMoveDest.x);
    EXPECT_EQ(p().vPos.z, p().vMoveDest.z);
}

TEST_F(KeyScan, OnlyPorts0To3ReadAPadAndTheComputerReadsNone) {
    _sSceneManager::entrySceneManager(player::kMAIN_VIEW_PASS, nullptr);
    // One past the last pad, one below the first, and one far outside. The player is still a
    // person here, so the port alone decides.
    for (int8_t port : {int8_t{4}, int8_t{-1}, int8_t{100}}) {
        p().cPort = port;
        hold({"left", "push1"});
        EXPECT_EQ(0.0f, p().key.vDir.x) << int{port};
        EXPECT_EQ(0, p().key.cButton_a) << int{port};
    }
    // The computer's key comes from its brain: with no button set, the
    // release gate and the command history are armed.
    p().cPort = 0;
    // left and push1 are still down on the pad, so a button of 0 below shows that the pad was not
    // read.
    p().slPlayer = 4;
    // Both are cleared first, so the ones found afterwards were set by the scan.
    p().key.bRelease = 0;
    p().key.bCommand = 0;
    again();
    EXPECT_EQ(0, p().key.cButton_a);
    EXPECT_EQ(1, p().key.bRelease);
    EXPECT_EQ(1, p().key.bCommand);
    tnsKeyData k{{0.5f, 0.0f, -1.0f}, 1, 0, 1, 9};
    // setKey takes a finished record without a scan; the direction and the a and c buttons arrive
    // as given.
    p().setKey(k);
    EXPECT_EQ(0.5f, p().key.vDir.x);
    EXPECT_EQ(1, p().key.cButton_a);
    EXPECT_EQ(1, p().key.cButton_c);
    EXPECT_EQ(0, p().key.cButton_d);
}

TEST_F(KeyScan, NoDestinationAcrossOrNearTheNet) {
    _sSceneManager::entrySceneManager(player::kMAIN_VIEW_PASS, nullptr);
    // Up leads to -z and a step is 10. From 30 the goal 20 is accepted; from 25 it would be 15,
    // too near the net, so the player's own z is kept; from 5 it would be -5, across the net.
    struct Case {
        float z;
        const char* lever;
        float dest;
    } cases[] = {{30.0f, "up", 20.0f}, {25.0f, "up", 25.0f}, {-25.0f, "down", -25.0f}, {5.0f, "up", 5.0f}};
    for (const Case& c : cases) {
        p().vPos = {0.0f, 0.0f, c.z};
        hold({});
        hold({c.lever});
        EXPECT_FLOAT_EQ(c.dest, p().vMoveDest.z) << c.z;
    }
}

// ---- commands from the key history ----

TEST_F(KeyScan, CommandsFromTheHistory) {
    _sSceneManager::entrySceneManager(player::kMAIN_VIEW_PASS, nullptr);
    // A value that no command yields, so the 0 checked later must have been written by the call.
    long frame = -7;
    // Before a frame without buttons has armed the history: -1.
    p().reset_key();
    EXPECT_EQ(-1, p().getCommand_release_frame());

    // The two volleys depend on the distance to the net: 63 and 40 are near enough, and 65 is too
    // far. angle is 1 to the right, -1 to the left and 0 for none.
    struct Case {
        const char* name;
        float z;
        std::set<std::string> keys;
        bool drop;
        long angle;
    } cases[] = {
        {"drop volley at 63", 63.0f, {"push10", "down"}, true, 0},
        {"no drop volley at 65", 65.0f, {"push10", "down"}, false, 0},
        {"angle volley right", 40.0f, {"push10", "right"}, false, 1},
        {"angle volley left", 40.0f, {"push10", "left"}, false, -1},
        {"no angle volley at 65", 65.0f, {"push10", "left"}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p().vPos = {0.0f, 0.0f, c.z};
        p().reset_key();
        // After the reset a scan without buttons has to arm the history; a press straight away
        // would leave the release frame at -1.
        hold({});
        hold(c.keys);
        EXPECT_EQ(1, p().getCommand_release_frame());
        // 0x400000 is the flag bit that allows the volley. The same history with flags 0 gives no
        // command, as the checks below show.
        EXPECT_EQ(c.drop, p().isCommand_dropvolley(0x400000, frame));
        if (c.drop) {
            EXPECT_EQ(0, frame);
        }
        EXPECT_FALSE(p().isCommand_dropvolley(0, frame));
        EXPECT_EQ(c.angle, p().getCommand_anglevolley(0x400000));
        EXPECT_EQ(0, p().getCommand_anglevolley(0));
    }

    // The cord ball needs no distance, but a bounce.
    p().vPos = {0.0f, 0.0f, 100.0f};
    // Clears the volley commands that the last case left in the history.
    p().reset_key();
    hold({});
    hold({"push10", "down"});
    // Only the ball's bounce count changes between the next two checks; the history stays the
    // same, so the count alone turns the answer from 0 to 1.
    ball0().ucBound_ = 0;
    EXPECT_EQ(0, p().getCommand_cordball(0x100000));
    ball0().ucBound_ = 1;
    EXPECT_EQ(1, p().getCommand_cordball(0x100000));
    EXPECT_EQ(0, p().getCommand_cordball(0));
}

// ---- the manager ----

TEST_F(PlayerTest, ManagerDefaults) {
    const playerManager fresh;
    EXPECT_EQ(0, fresh.bMove_all);
    EXPECT_EQ(1, fresh.bPut_all);
    EXPECT_EQ(15, fresh.getCnt_skip_max());
    EXPECT_EQ(60, fresh.getCnt_skip_changeend_max());
    // The shadow map test below expects these two defaults as its levels 2 and 3.
    EXPECT_EQ(2, fresh.slShadowmap_miplevel_down);
    EXPECT_EQ(3, fresh.slShadowmap_miplevel_far);
    EXPECT_EQ(0.55f, fresh.tuning.fAimRateX_across);
    EXPECT_EQ(0.0f, fresh.tuning.fNoBounce_ball_speed);
    EXPECT_EQ(5, fresh.tuning.slHold_limit);
    EXPECT_EQ(0.1f, fresh.tuning.fVy_g);
}

TEST_F(PlayerTest, WithPutAllOffNobodyIsDrawn) {
    setUpMatch(0, 2);
    pm().setPut_nobody();
    // Set after the manager's switch, so the players' own flags allow drawing and bPut_all alone
    // holds it back.
    pl(0).bPut = pl(1).bPut = 1;
    const long before = pl(0).draws + pl(1).draws;
    pm().draw();
    EXPECT_EQ(before, pl(0).draws + pl(1).draws);
    pm().setPut_all();
    pm().draw();
    // One draw for each of the two players.
    EXPECT_EQ(before + 2, pl(0).draws + pl(1).draws);
}

TEST_F(PlayerTest, TheFrameStartClearsReleaseUnlessKept) {
    setUpMatch(0, 2);
    pl(0).key.bRelease = 1;
    pl(0).key.bRelease_keep = 0;
    // Flags set here are meant for the coming frame: exec() moves them into ulFlag and leaves the
    // field at 0, so they act once.
    pl(0).ulFlag_next = 0x40;
    pm().exec();
    // The keep mark is back at its default of 1 after the frame start, so a caller that wants the
    // release cleared has to reset it each frame.
    EXPECT_EQ(1, pl(0).key.bRelease_keep);
    EXPECT_NE(0u, pl(0).ulFlag & 0x40);
    EXPECT_EQ(0u, pl(0).ulFlag_next);
    EXPECT_EQ(1, pm().slFrame);
}

TEST_F(PlayerTest, SkipButtonsByGameTypeAndRound) {
    // In type 0 round 3 can be skipped, round 6 can't even after a continue, and round 4 can only
    // after one. Type 2 does the same with round 2 and round 4, while type 1 skips in round 6 as
    // well.
    struct Case {
        long type, round;
        bool continued;
        bool skips;
    } cases[] = {
        {0, 3, false, true},  {0, 6, true, false},  {0, 4, false, false}, {0, 4, true, true},
        {2, 4, true, false},  {2, 2, false, false}, {2, 2, true, true},   {1, 6, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " round " << c.round << " continued " << c.continued);
        setUpMatch(c.type, c.type == 2 ? 4 : 2);
        pl(0).slPlayer = 0;
        pl(0).cPort = 0;
        pl(0).bContinued_pre_boss = c.continued ? 1 : 0;
        // Set after setUpMatch, which starts a new match for every case.
        m().setRound(c.round);
        game_.control("press 1 push1");
        const pad& d = *g_pTennis->pPad_[0];
        // A trigger marks the press itself, so the loop stops at the first frame that shows it and
        // the check runs in that frame.
        for (int f = 0; f < 10 && (d.getTrigger() & pad::kSHOT) == 0; ++f) game_.frame();
        EXPECT_EQ(c.skips, pm().check_skip_button(1));
        // Kind 3 is the start button alone.
        EXPECT_FALSE(pm().check_skip_button(3));
        game_.control("release 1 push1");
        // Gives the release time to reach the pad, so the next case's press is a new trigger.
        game_.frames(3);
    }
}

TEST_F(PlayerTest, VersusStatisticsWaits) {
    setUpMatch(1, 2);
    // The wait grows with what there is to show: 150 with no card, 240 once a player has one, and
    // 300 when values were counted too.
    const long none[2] = {0, 0};
    const long counted[2] = {1, 1};
    const bool no[2] = {false, false};
    EXPECT_EQ(150, pm().getCnt_skip_vsend_max(none, no, no));
    pl(0).card_data.ulCard_flag = 1;
    EXPECT_EQ(240, pm().getCnt_skip_vsend_max(none, no, no));
    EXPECT_EQ(300, pm().getCnt_skip_vsend_max(counted, no, no));
}

TEST_F(PlayerTest, SceneEnvironmentByModeWidthPlayersAndStage) {
    struct Case {
        const char* name;
        long mode;
        bool wide;
        long players;
        int stage;
        bool cloth[4];
    } cases[] = {
        {"attract wide", 1, true, 2, 2, {true, true, false, false}},
        {"attract wide stage 5", 1, true, 2, 5, {false, false, false, false}},
        {"wide singles", 3, true, 2, 2, {true, true, false, false}},
        {"wide singles stage 7", 3, true, 2, 7, {false, false, false, false}},
        {"wide doubles", 3, true, 4, 2, {false, false, false, false}},
        {"narrow stage 5: the camera's side", 3, false, 2, 5, {true, false, false, false}},
        {"narrow doubles: the camera's side", 3, false, 4, 2, {true, false, true, false}},
    };
    // The width is a static of the game, so it is put back after the last case.
    const bool wide = tennis::bWide_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start({.type = c.players == 4 ? 3 : 1, .players = c.players, .mode = c.mode, .stage = c.stage});
        hClothManager& cloth = *g_pTennis->pClothManager_;
        // Starts the cloths afresh, so a case does not inherit what the previous one enabled or
        // asked to disable.
        cloth.finish();
        cloth.init();
        pm().setting();
        pm().init();
        // Even slots stand on the camera's side and odd slots across the net, which is why the
        // narrow cases expect cloth for slots 0 and 2.
        for (long s = 0; s < c.players; ++s) pl(s).vPos.z = s % 2 == 0 ? 100.0f : -100.0f;
        g_pTennis->pCamera_->vecPos = {0.0f, 50.0f, 200.0f};
        // Set last, just before setGame_env reads it, so the set-up above ran with the earlier
        // width.
        tennis::bWide_ = c.wide;
        pm().setGame_env();
        for (int s = 0; s < 4; ++s) {
            // The count is tested first, so no cloth beyond it is read. A cloth with a pending
            // disable request counts as off.
            const bool on = s < cloth.clothCount && cloth.cloths[s]->isEnable && !cloth.cloths[s]->disableRequest;
            EXPECT_EQ(c.cloth[s], on) << s;
            if (s < c.players) {
                // Hair follows the player's cloth, except for character 0, which has no hair
                // deformation in either state.
                EXPECT_EQ(c.cloth[s] && pl(s).slChara != 0, pl(s).bHairDeform != 0) << s;
            }
        }
    }
    tennis::bWide_ = wide;
}

// Full detail (0) for the camera's side when it receives, the down level (2)
// for the camera's side and anyone not entered, the far level (3) beyond
// the net.
TEST_F(PlayerTest, ShadowMapLevelsBySideOfTheCamera) {
    KScene::Scene::initialize(nullptr);
    // Points into the scene instance, so it must not be read after terminate().
    const int32_t* level = KScene::Scene::instance_->shadowmapMipLevel;
    setUpMatch(0, 2);
    pl(0).vPos.z = 100.0f;
    pl(1).vPos.z = -100.0f;
    g_pTennis->pCamera_->vecPos = {0.0f, 50.0f, 200.0f};
    // Slot 0 shares the camera's side and gets 2, slot 1 is across the net and gets 3, and slot 2
    // is not entered and gets 2.
    pm().sm_down_all();
    EXPECT_EQ(2, level[0]);
    EXPECT_EQ(3, level[1]);
    EXPECT_EQ(2, level[2]);
    pm().sm_down_receiver_side();
    EXPECT_EQ(0, level[0]);
    EXPECT_EQ(3, level[1]);
    pm().sm_reset_all();
    EXPECT_EQ(0, level[1]);
    EXPECT_EQ(2, level[3]);
    // The camera behind the other end.
    g_pTennis->pCamera_->vecPos.z = -200.0f;
    // The players have not moved, but slot 1 is now on the camera's side and gets 2 where it had
    // 3.
    pm().sm_down(1);
    EXPECT_EQ(2, level[1]);
    KScene::Scene::terminate();
}

TEST_F(PlayerTest, OffCourtAPlayerScansAndCountsButNeverActs) {
    setUpMatch(0, 2);
    pm().setMove_ok();
    player& p = pl(0);
    p.bPut = 0;
    // Gives the player somewhere to walk, so standing still is a result of being off court and not
    // of having no goal.
    p.vMoveDest = p.vPos + _sVector3d{10.0f, 0.0f, 0.0f};
    const _sVector3d at = p.vPos;
    p.exec();
    EXPECT_EQ(at.x, p.vPos.x);
    // The frame count goes on although the player does nothing.
    EXPECT_EQ(1, p.slFrame);
    // Its key scan ran: without a lever the destination is its place.
    EXPECT_EQ(at.x, p.vMoveDest.x);
}

TEST_F(PlayerTest, MovingAPersonBetweenSlots) {
    setUpMatch(1, 2);
    pl(1).slPlayer = 1;
    pl(1).slChara = 9;
    pl(1).card_data.ulCard_flag = 1;
    pl(1).slAc_mode = 2;
    // To the same slot only the arcade mode is reset.
    pm().move_player_data(1, 1);
    EXPECT_EQ(9, pl(1).slChara);
    EXPECT_EQ(1, pl(1).slPlayer);
    EXPECT_EQ(0, pl(1).slAc_mode);
    pm().move_player_data(1, 0);
    // The person takes the number of the new slot, 0, and not the 1 it had before, while the
    // character and the card come along.
    EXPECT_EQ(0, pl(0).slPlayer);
    EXPECT_EQ(9, pl(0).slChara);
    EXPECT_EQ(1u, pl(0).card_data.ulCard_flag);
    // The source returns to nobody and, as slot 1, stays entered.
    EXPECT_EQ(4, pl(1).slPlayer);
    EXPECT_EQ(0, pl(1).slChara);
    EXPECT_EQ(1, pl(1).bEntry);
}

TEST_F(PlayerTest, PerSlotCallsMaskTheirSlot) {
    setUpMatch(0, 2);
    // 5 & 3 is 1, so this reaches slot 1. -3 & 3 is 1 as well, so the call below turns the same
    // player off.
    pm().setPut_on(5);
    EXPECT_EQ(1, pl(1).bPut);
    EXPECT_EQ(g_pTennis->pOfficialManager_->getPlayerChairPos(1), g_pTennis->pOfficialManager_->getPlayerChairPos(5));
    pm().setPut_off(-3);
    EXPECT_EQ(0, pl(1).bPut);
}

}  // namespace
