// The HUD and the boards on the headless root's match: points are played
// through the match's own judgement, frames are the HUD's update and draw,
// and what the players would see is read from the board's text slots, the
// stadium board and the commands the effect handles keep while no effect
// data is loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/hud/GameInfo.h"
#include "game/hud/Hud.h"
#include "game/lang/LanguageLoad.h"
#include "game/match/Game.h"
#include "game/lang/LanguageReplaceManager.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/challenge/ChMatch.h"
#include "sceneframe/VkManager.h"
#include "src/system/System.h"
#include "tests/support/ChallengeChild.h"
#include "tests/game/effect/EffectManagerOn.h"
#include "tests/game/match/MatchFixture.h"
#include "tools/writers/LanguageTableWriter.h"

namespace {

using effecttest::calls;
using effecttest::has;
using H = KScene::VkHandle;
using testsupport::MatchRules;

// The stadium boards as the HUD sends them, in place of the root's court.
class BoardRecorder : public field {
public:
    // The four names are side 0's two players, then side 1's two. Points arrive as text padded to
    // two characters, such as " 0", and games as digit characters; a server of -1 means no score
    // has been sent yet.
    struct Score {
        int server = -1;
        std::string names[4];
        std::string points[2];
        char games[2] = {0, 0};
    };
    void setSpeed(int s) override {
        speed = s;
        // The call counts are kept apart from the values so that a test can tell a resend of the
        // same value, or no call at all, from a change.
        ++speedCalls;
    }
    void setTimer(int minutes, int seconds) override {
        timer[0] = minutes;
        timer[1] = seconds;
        ++timerCalls;
    }
    void setScore(int serverFlag, const std::string& name0, const std::string& name1, const std::string& name2,
                  const std::string& name3, const std::string& pointsA, const std::string& pointsB, char gamesA,
                  char gamesB) override {
        score = Score{serverFlag, {name0, name1, name2, name3}, {pointsA, pointsB}, {gamesA, gamesB}};
        ++scoreCalls;
    }
    int speed = -1;
    int timer[2] = {-1, -1};
    Score score;
    long speedCalls = 0;
    long timerCalls = 0;
    long scoreCalls = 0;
};

// The using declarations put the match helpers in the public part, because the edge cases below
// are lambdas that take the fixture by reference and are not members of it.
class HudOnMatch : public testsupport::MatchTest {
public:
    using MatchTest::m;
    using MatchTest::pl;
    using MatchTest::point;
    using MatchTest::start;

protected:
    void SetUp() override {
        MatchTest::SetUp();
        court_ = std::make_unique<BoardRecorder>();
        // The recorder takes over the stage number so that code asking the court for its stage
        // gets the same answer as before the swap.
        court_->stage = g_pTennis->pField_ != nullptr ? g_pTennis->pField_->stage : -1;
        rootCourt_ = g_pTennis->pField_;
        g_pTennis->pField_ = court_.get();
        effects_ = std::make_unique<effecttest::EffectManagerOn>();
        // The "GameInfo" row with its 27 string slots, so that the boards
        // bind real variants.
        testsupport::LanguageTable t("GameInfo");
        // Each slot needs a text, since a row without variants would bind an empty array and the
        // boards would have nothing to write into.
        for (uint32_t i = 0; i < vk_game_info::kSLOTS; ++i) t.text(i, "-");
        const std::string bytes = t.bytes();
        ASSERT_TRUE(CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(),
                                                    g_pTennis->pLanguageReplaceManager_->row(vk_game_info::kROW_GAME_INFO),
                                                    false));
        // The boards' names come from the roster: the tests write their own.
        std::memcpy(roster_, player::aPlayerData, sizeof roster_);
        for (tnsPlayerData& r : player::aPlayerData) std::memset(r.name, 0, sizeof r.name);
    }
    void TearDown() override {
        // The root gets its own court back before it is torn down, because the recorder belongs to
        // this fixture. The test for a null root covers a set-up that stopped early.
        if (g_pTennis != nullptr && g_pTennis->pField_ == court_.get()) g_pTennis->pField_ = rootCourt_;
        MatchTest::TearDown();
        // The effect manager outlives the root, whose boards hold handles made by it.
        effects_.reset();
        std::memcpy(player::aPlayerData, roster_, sizeof roster_);
    }
    tnsPlayerData roster_[player::kROSTER];

public:
    // The match, its players (side 0 near with pad 0, side 1 far with the
    // computer), the boards started and enabled and the HUD's game begun.
    void begin(const MatchRules& rules) {
        start(rules);
        for (long s = 0; s < 4; ++s) {
            // The low bit of a slot is its side: slots 0 and 2 stand near at z -100, slots 1 and 3
            // far at z 100. Slot 2 gets the other x so that it does not stand on top of slot 0.
            pl(s).vPos = {s == 2 ? -20.0f : 20.0f, 0.0f, (s & 1) == 0 ? -100.0f : 100.0f};
            pl(s).slChara = s;
            // Near slots are played from their own pad number; 4 marks the computer, which the
            // messages print as COM.
            pl(s).slPlayer = (s & 1) == 0 ? static_cast<int>(s) : 4;
        }
        g_pTennis->pCamera_->slMode = camera::kMODE_GAME;
        gi().init();
        gi().initGameInfo();
        gi().setEnable(true);
        // This comes last because it sends the names to the stadium board, and those depend on the
        // characters assigned above.
        h().initGame();
    }
    // Points are apart by more than the event age, so each shows alone.
    void playPoints(const std::string& slots) {
        // Each character is the digit of the side that wins the next point, so "0001" plays three
        // points for side 0 and then one for side 1.
        for (char c : slots) {
            point(c - '0');
            frame();
            frame(hud::kEVENT_AGE + 1);
        }
    }
    // Update comes before draw in each frame: exec ages the events and draw shows what is left, so
    // the counts passed here are ages as well.
    void frame(long n = 1) {
        for (long i = 0; i < n; ++i) {
            h().exec();
            h().draw();
        }
    }
    hud& h() { return *g_pTennis->pHud_; }
    vk_game_info& gi() { return *g_pTennis->pGameInfo_; }
    BoardRecorder& court() { return *court_; }
    std::string message() { return gi().text(1); }
    // Point slots by side: side 0 stands near, so it is the board's first side.
    std::string pointsOf(int side) { return gi().text(side == 0 ? 2 : 3); }
    const H* center() { return gi().board(vk_game_info::kCENTER); }
    // The side serving now, as a slot digit.
    char server() { return static_cast<char>('0' + (m().getServer() & 1)); }
    // The side is the low bit of the server's slot, and flipping it gives the other side. Cases
    // use these two digits because either side may serve first.
    char receiver() { return static_cast<char>('0' + ((m().getServer() & 1) ^ 1)); }

private:
    std::unique_ptr<effecttest::EffectManagerOn> effects_;
    std::unique_ptr<BoardRecorder> court_;
    field* rootCourt_ = nullptr;
};

// The name becomes part of the gtest test name, so it must be unique and hold just letters, digits
// and underscores.
struct EdgeCase {
    const char* name;
    MatchRules rules;
    std::function<void(HudOnMatch&)> run;
};

// Each case runs on a match of its own, begun under its rules before the lambda is called.
// Messages come from the judgement's events, so the frame counts in the cases decide which one is
// visible.
const EdgeCase kEdgeCases[] = {
    {"DoubleFaultWithAPointShowsTheFaultThenTheScore", {.type = 0, .games = 6, .deuce = 6},
     [](HudOnMatch& t) {
         const int serverSide = static_cast<int>(t.m().getServer() & 1);
         t.m().ready();
         t.m().serve();
         t.m().checkBallEvent(match::kBALL_DOUBLE_FAULT);
         // One judgement raises both the fault and the point. The HUD has to queue them, showing
         // the fault first and the score after it.
         ASSERT_TRUE(t.h().eventBits & (1u << match::kEVENT_POINT));
         t.frame();
         EXPECT_EQ("DOUBLE FAULT", t.message());
         EXPECT_STREQ("DOUBLE FAULT", t.gi().variants()[1].value.str);
         EXPECT_TRUE(has(calls(t.center(), H::kStartBranch), {4, 0, 0}));
         // With the frame above this makes 30 frames of the fault message; the 31st switches to
         // the point.
         t.frame(29);
         EXPECT_EQ("DOUBLE FAULT", t.message());
         t.frame();
         // The point goes to the receiver: if side 0 serves, the computer on side 1 wins it,
         // otherwise 1P does.
         EXPECT_EQ(serverSide == 0 ? "POINT COM" : "POINT 1P", t.message());
         EXPECT_EQ("0", t.pointsOf(serverSide));
         EXPECT_EQ("15", t.pointsOf(serverSide ^ 1));
         // The centre numbers: the server's 0 -> 0, the receiver's 0 -> 15.
         EXPECT_STREQ("15", t.gi().text(25));
         EXPECT_EQ(2, t.h().boardSide);
     }},
    {"LetBeforeTheFirstServeThenFirstService", {.type = 0, .games = 6, .deuce = 6},
     [](HudOnMatch& t) {
         t.m().ready();
         t.m().serve();
         t.m().checkBallEvent(match::kBALL_LET);
         t.frame();
         EXPECT_EQ("LET", t.message());
         // A let is shown for 30 frames too, and then the service about to be played is announced.
         // No fault has been made, so that is still the first.
         t.frame(30);
         EXPECT_EQ("1ST SERVICE", t.message());
     }},
    {"LetAfterAFaultThenSecondService", {.type = 0, .games = 6, .deuce = 6},
     [](HudOnMatch& t) {
         t.m().ready();
         t.m().serve();
         t.m().checkBallEvent(match::kBALL_FAULT);
         t.frame();
         EXPECT_EQ("FAULT", t.message());
         // The fault has to age out first, so that the let that follows is shown alone. After it
         // the second service is announced, because a let does not cancel the earlier fault.
         t.frame(hud::kEVENT_AGE + 1);
         t.m().ready();
         t.m().serve();
         t.m().checkBallEvent(match::kBALL_LET);
         t.frame(31);
         EXPECT_EQ("2ND SERVICE", t.message());
     }},
    {"ThirdDeuceIsCounted", {.type = 0, .games = 6, .deuce = 6},
     [](HudOnMatch& t) {
         // Three points each make 3-3, the first deuce, which carries no number. Each "01" after
         // it is an advantage and its loss, so the counter goes to 2 and then 3.
         t.playPoints("000111");
         EXPECT_EQ("DEUCE", t.message());
         EXPECT_EQ("40", t.pointsOf(0));
         EXPECT_EQ("40", t.pointsOf(1));
         t.playPoints("01");
         EXPECT_EQ("DEUCE 2", t.message());
         t.playPoints("01");
         EXPECT_EQ("DEUCE 3", t.message());
         EXPECT_EQ(3, t.h().deuceCount);
     }},
    {"DeuceEventWithDeucePlayOffShowsNoAdvantage", {.type = 0, .games = 6, .deuce = 7},
     [](HudOnMatch& t) {
         // The event is set by hand with no points played, so the wording comes from the deuce
         // rule alone and not from the score.
         t.h().setEvent(match::kEVENT_DEUCE);
         t.frame();
         EXPECT_EQ("NO ADVANTAGE", t.message());
     }},
    {"ThreeAllWithDeucePlayOffShowsNoAdvantage", {.type = 0, .games = 6, .deuce = 7},
     [](HudOnMatch& t) {
         // The same 3-3 that reads DEUCE under the other rule reads NO ADVANTAGE here, since the
         // next point decides the game.
         t.playPoints(std::string(3, t.server()) + std::string(3, t.receiver()));
         EXPECT_EQ("NO ADVANTAGE", t.message());
         EXPECT_EQ("40", t.pointsOf(0));
         EXPECT_EQ("40", t.pointsOf(1));
     }},
    {"EventsOlderThanTheAgeAreDropped", {.type = 0, .games = 6, .deuce = 6},
     [](HudOnMatch& t) {
         t.h().setEvent(match::kEVENT_FAULT);
         // The updates run one past the age limit with no draw between them, so the event expires
         // before it was ever shown. Neither its text nor its branch may then appear.
         for (long i = 0; i <= hud::kEVENT_AGE; ++i) t.h().exec();
         t.h().draw();
         EXPECT_EQ("", t.message());
         EXPECT_FALSE(t.h().eventShown);
         EXPECT_FALSE(has(calls(t.center(), H::kStartBranch), {4, 0, 0}));
     }},
    {"SpeedMeterRampsOverFifteenFramesTheStadiumAtOnce", {.type = 0, .games = 6, .deuce = 6},
     [](HudOnMatch& t) {
         t.h().speedValue = 100;
         // The count is what starts the display and it runs down one per frame. A raw value of 100
         // is shown as 112; the stadium gets that in the first frame, while the HUD's number
         // climbs from 0 and reaches it in the 16th.
         t.h().speedCount = hud::kSPEED_COUNT;
         t.frame();
         EXPECT_STREQ("0", t.gi().text(4));
         EXPECT_EQ(112, t.court().speed);
         t.frame(14);
         EXPECT_STRNE("112", t.gi().text(4));
         t.frame();
         EXPECT_STREQ("112", t.gi().text(4));
         t.frame(hud::kSPEED_COUNT);
         // A count of -1 means that no speed is on show, and the meter's branch is finished by
         // then.
         EXPECT_EQ(-1, t.h().speedCount);
         EXPECT_TRUE(has(calls(t.center(), H::kFinishBranch), {1, 0, 0}));
         // No speed overflows the stadium's number or the slot.
         t.h().speedValue = 0xFFFFFFFFu;
         t.h().speedCount = hud::kSPEED_COUNT;
         t.frame(20);
         // The largest raw value is held at 99999 on both displays, and 20 frames are enough to
         // get past the ramp.
         EXPECT_EQ(99999, t.court().speed);
         EXPECT_STREQ("99999", t.gi().text(4));
     }},
    {"StadiumAdvantageAndLevel", {.type = 0, .games = 6, .deuce = 6},
     [](HudOnMatch& t) {
         // These eight points lead to 4-4, so the next one gives side 0 the advantage and the one
         // after levels again. The stadium pads the A to two characters and keeps 40 for the other
         // side, where the HUD's own board leaves that side empty.
         t.playPoints("00011101");
         t.playPoints("0");
         EXPECT_EQ(" A", t.court().score.points[0]);
         EXPECT_EQ("40", t.court().score.points[1]);
         t.playPoints("1");
         EXPECT_EQ("40", t.court().score.points[0]);
         EXPECT_EQ("40", t.court().score.points[1]);
     }},
    {"StadiumNamesSinglesLeaveTheSecondAndFourthEmpty", {.type = 0, .games = 6, .deuce = 6},
     [](HudOnMatch& t) {
         std::strcpy(player::aPlayerData[0].name, "Anna Maria Berg (SUI)");
         // The board names are worked out in advance and stored, so a changed roster needs this
         // call before initGame sends them out.
         hud::makeScoreBoardNames();
         t.h().initGame();
         // Given names shrink to initials, the surname is put in capitals and the country code is
         // set at the right edge: 9 characters, 6 spaces and 3 letters make 18.
         EXPECT_EQ("A.M. BERG      SUI", t.court().score.names[0]);
         EXPECT_EQ("", t.court().score.names[1]);
         EXPECT_EQ(hud::score_board_name_[1], t.court().score.names[2]);
         EXPECT_EQ("", t.court().score.names[3]);
         EXPECT_EQ(" 0", t.court().score.points[0]);
         EXPECT_EQ('0', t.court().score.games[1]);
     }},
    {"CharacterFifteenIsABugCharAndBlankOnTheStadium", {.type = 0, .games = 6, .deuce = 6},
     [](HudOnMatch& t) {
         // Number 15 is one past the last named character, 14. The stadium gets a full width of
         // spaces, which wipes the old name, while the name lookups return a fixed text, also for
         // -1.
         t.pl(1).slChara = 15;
         t.h().initGame();
         EXPECT_EQ(std::string(hud::kNAME_LENGTH, ' '), t.court().score.names[2]);
         EXPECT_STREQ("Bug Char", vk_game_info::getPlayerName(15));
         EXPECT_STREQ("Bug Char", vk_game_info::getPlayerNameWithInitial(-1));
         t.gi().initGameInfo();
         EXPECT_STREQ("Bug Char", t.gi().text(14));
         EXPECT_STREQ("Duke", vk_game_info::getPlayerName(14));
         EXPECT_EQ("KING              ", std::string(hud::boardName(13)));
     }},
    {"MatchPointCountsTheLead", {.type = 0, .games = 1, .deuce = 6},
     [](HudOnMatch& t) {
         // With one game to the match, 3-1 leaves side 0 two chances, so the message carries a 2.
         // At 3-2 a single chance is left and the number is dropped.
         t.playPoints("0001");
         EXPECT_EQ("MATCH POINT 2", t.message());
         t.playPoints("1");
         EXPECT_EQ("MATCH POINT", t.message());
     }},
    {"BreakPointCountsTheLead", {.type = 0, .games = 6, .deuce = 6},
     [](HudOnMatch& t) {
         // The receiver leads 3-1 on the other side's serve, which is two chances to break.
         t.playPoints(std::string(1, t.server()) + std::string(3, t.receiver()));
         EXPECT_EQ("BREAK POINT 2", t.message());
     }},
    {"AdvantageNamesTheLeadersPlayer", {.type = 0, .games = 6, .deuce = 6},
     [](HudOnMatch& t) {
         // The server's side leads 4-3, played by 1P; the other side is the computer.
         const int lead = t.server() - '0';
         t.pl(lead).slPlayer = 0;
         t.pl(lead ^ 1).slPlayer = 4;
         t.playPoints("000111");
         t.playPoints(std::string(1, t.server()));
         EXPECT_EQ("ADV 1P", t.message());
         EXPECT_EQ("A", t.pointsOf(lead));
         EXPECT_EQ("", t.pointsOf(lead ^ 1));
     }},
    {"StraightWinsLines", {.type = 0, .games = 6, .deuce = 6},
     [](HudOnMatch& t) {
         // One win has its own wording and higher counts use the plural line. A count of 0 shows
         // no text and finishes the plate's branch instead.
         t.pl(0).card_data.ulVs_straightwin = 1;
         t.gi().showStraightWins();
         EXPECT_STREQ("1 WIN!", t.gi().text(0));
         t.pl(0).card_data.ulVs_straightwin = 5;
         t.gi().showStraightWins();
         EXPECT_STREQ("5 STRAIGHT WINS!", t.gi().text(0));
         t.pl(0).card_data.ulVs_straightwin = 0;
         t.gi().showStraightWins();
         EXPECT_TRUE(has(calls(t.gi().board(vk_game_info::kLEFT_PLATE), H::kFinishBranch), {8, 0, 0}));
     }},
    {"RestTimeInSecondsAndHundredths", {.type = 0, .games = 6, .deuce = 6, .master = 0, .mode = 4},
     [](HudOnMatch& t) {
         // Time is counted in frames, 60 to the second: 3661 is 61 seconds and 1 frame, and 1 *
         // 100 / 60 cuts down to 01 hundredths, so the digits are 061 and 01.
         t.gi().showRestTime(3661);
         const int* d = t.gi().restDigits();
         EXPECT_EQ((std::vector<int>{0, 6, 1, 0, 1}), std::vector<int>(d, d + 5));
         const H* count = t.gi().challengeBoard(vk_game_info::kCH_TIME_COUNT);
         ASSERT_NE(nullptr, count);
         // Each digit is sent to an animation part of its own, numbered from 1, with the digit as
         // the last argument.
         for (int i = 0; i < 5; ++i) EXPECT_TRUE(has(calls(count, H::kSetCurrentMomentumId), {1 + i, -1, d[i]}));
         t.gi().showTimeBonus(3661);
         EXPECT_STREQ("061.01", t.gi().timeBonus());
         // Out of range both ways stays three digits.
         t.gi().showTimeBonus(-5);
         EXPECT_STREQ("000.00", t.gi().timeBonus());
         t.gi().showTimeBonus(1000L * 3600);
         // Too long a time is held at 999 seconds and 59 frames, and 59 * 100 / 60 is 98. A
         // negative one is held at zero.
         EXPECT_STREQ("999.98", t.gi().timeBonus());
     }},
};

// Without this gtest would print the parameter as raw bytes. It is found by argument lookup, so it
// has to stay in the same namespace as the type.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class HudEdgeCase : public HudOnMatch, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(HudEdgeCase, Shows) {
    begin(GetParam().rules);
    // A failed assertion inside the lambda returns from the lambda alone, so nothing that depends
    // on it should be added after this call.
    GetParam().run(*this);
}

INSTANTIATE_TEST_SUITE_P(Hud, HudEdgeCase, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using testsupport::MatchRules;

// The command list stores plain integers, and a frame number is kept there as the bit pattern of a
// float. Copying the bytes gets the value back, where a cast would convert the integer. The row
// must not be empty.
float frameOf(const std::vector<int>& row) {
    float f;
    std::memcpy(&f, &row[0], sizeof f);
    return f;
}

// A director whose view 1 keeps unit view and projection matrices: its
// frames leave the view alone.
class UnitDirector : public camera {
public:
    // With both matrices at unit the projection drops out, so the tests can place a player at
    // chosen screen units.
    UnitDirector() {
        pCamera->mtxView = _sSerial::_sMatrix34::unit;
        pCamera->mtxProj = _sSerial::_sMatrix44::unit;
    }
    void procMain() override {}
};

// Screen units straight from world x and y: unit camera, wide screen.
class HudScreen : public HudOnMatch {
protected:
    void SetUp() override {
        HudOnMatch::SetUp();
        wide_ = tennis::bWide_;
        tennis::bWide_ = true;
        rootDirector_ = g_pTennis->pCamera_;
        // From here on begin sets the mode on this camera and not on the root's. It is a member of
        // the fixture, so TearDown must give the root its own back first.
        g_pTennis->pCamera_ = &unit_;
    }
    void TearDown() override {
        if (g_pTennis != nullptr && g_pTennis->pCamera_ == &unit_) g_pTennis->pCamera_ = rootDirector_;
        tennis::bWide_ = wide_;
        HudOnMatch::TearDown();
    }
    UnitDirector unit_;
    camera* rootDirector_ = nullptr;
    // The divisors undo the scaling to the wide screen: a world x of 1 lands at 480 units and a y
    // of 1 at 360. So -320 becomes -0.667 and is read back as -320. The z is kept, which leaves
    // the player on its own side of the court.
    void atScreen(long slot, float x, float y) { pl(slot).vPos = {x / 480.0f, y / 360.0f, pl(slot).vPos.z}; }
    bool wide_ = false;
};

TEST_F(HudScreen, ServeGaugeSitsBesideTheServerAndShowsMaxOnce) {
    begin({.type = 0, .games = 6, .deuce = 6});
    const H* gauge = gi().gauge(0);
    const H* max = gi().gauge(1);
    ASSERT_NE(nullptr, gauge);
    ASSERT_NE(nullptr, max);
    atScreen(0, -320.0f, 180.0f);
    pl(0).cServe_seq = 1;
    pl(0).fServe_power = 0.5f;
    frame();
    EXPECT_TRUE(gauge->visible && max->visible);
    EXPECT_TRUE(has(calls(max, H::kFinishBranch), {9, 0, 0}));
    // Upper left of the screen: 50 to the right.
    EXPECT_FLOAT_EQ(-270.0f, gauge->pendingPlacement().m[0][3]);
    EXPECT_FLOAT_EQ(180.0f, max->pendingPlacement().m[1][3]);
    // Power from 0 to 1 maps to frames 0 to 100, so 0.5 gives frame 50. The last command is taken
    // because earlier ones stay in the list.
    EXPECT_FLOAT_EQ(50.0f, frameOf(calls(gauge, H::kSetFrame).back()));

    pl(0).fServe_power = 1.0f;
    frame(2);
    // This and the finish count below are totals over the handle's whole list, so a branch command
    // added or repeated earlier in the test changes them too.
    EXPECT_EQ(2u, calls(max, H::kStartBranch).size());
    pl(0).fServe_power = 0.9f;
    frame();
    EXPECT_EQ(4u, calls(max, H::kFinishBranch).size());

    // A serve state of 4 is no serve: the gauge goes, and comes back lower
    // right for the next server.
    pl(0).cServe_seq = 4;
    frame();
    EXPECT_FALSE(gauge->visible || gauge->running || h().gaugeShown);
    atScreen(1, 320.0f, -180.0f);
    pl(1).cServe_seq = 2;
    frame();
    // In this corner the offset is 60 to the left and 70 up: 320 - 60 is 260, and -180 + 70 is
    // -110.
    EXPECT_FLOAT_EQ(260.0f, gauge->pendingPlacement().m[0][3]);
    EXPECT_FLOAT_EQ(-110.0f, gauge->pendingPlacement().m[1][3]);
}

TEST_F(HudScreen, InfoPlateFadesByDistanceAndFullyInItsCorner) {
    begin({.type = 0, .games = 6, .deuce = 6});
    const H* left = gi().board(vk_game_info::kLEFT_PLATE);
    const H* right = gi().board(vk_game_info::kRIGHT_PLATE);
    // The far player is parked at the bottom centre, away from both plates, so what happens below
    // comes from slot 0 alone.
    atScreen(1, 0.0f, -300.0f);
    // Centre 183 units right of the left plate's point: 100 - 13 / 1.3.
    atScreen(0, -182.0f, 80.0f);
    frame();
    EXPECT_FLOAT_EQ(90.0f, h().plateValue[0]);
    EXPECT_FLOAT_EQ(90.0f, frameOf(calls(left, H::kSetFrame).back()));
    const size_t frames = calls(left, H::kSetFrame).size();
    frame();
    // A plate frame is sent when the value changes. The player has not moved, so the second frame
    // adds no command.
    EXPECT_EQ(frames, calls(left, H::kSetFrame).size());
    atScreen(0, -300.0f, 300.0f);
    frame();
    // In the plate's own corner the value is the full 100 whatever the distance, and far away it
    // falls to 0.
    EXPECT_FLOAT_EQ(100.0f, h().plateValue[0]);
    atScreen(0, 0.0f, -300.0f);
    frame();
    EXPECT_FLOAT_EQ(0.0f, frameOf(calls(left, H::kSetFrame).back()));
    EXPECT_TRUE(calls(right, H::kSetFrame).empty());
}

TEST_F(HudOnMatch, TieBreakBoardsCountAndTheDisplayErasesAfterSixtyFrames) {
    begin({.type = 1, .games = 6, .deuce = 6, .tiebreak = 2, .master = 0, .challenger = 1});
    ASSERT_TRUE(m().isTiebreak());
    EXPECT_EQ("TIE BREAK", message());
    // A tagged player keeps the tie-break display up.
    pl(0).tag = true;
    pl(0).tag_state = 1;
    EXPECT_EQ(vk_game_info::kTIEBREAK_DISPLAY, gi().getTieBreakCounter());
    // A board side is set by hand so that the reset to -1 at the end of the display can be seen.
    h().boardSide = 1;
    // The display lasts 60 frames: after 59 the closing command is still missing, and the next
    // frame sends it and stops the counter at -1.
    frame(59);
    EXPECT_FALSE(has(calls(center(), H::kSetCurrentMomentumId), {3, -1, 2}));
    frame();
    EXPECT_TRUE(has(calls(center(), H::kSetCurrentMomentumId), {3, -1, 2}));
    EXPECT_EQ(-1, h().boardSide);
    EXPECT_EQ(-1, gi().getTieBreakCounter());

    point(0);
    frame();
    // Tie-break points are plain counts, so one point reads 1 and not 15; the stadium gets the
    // same number padded to two characters.
    EXPECT_EQ("1", pointsOf(0));
    EXPECT_EQ("0", pointsOf(1));
    EXPECT_EQ(" 1", court().score.points[0]);
    EXPECT_EQ(" 0", court().score.points[1]);
    // The board closes with the side it shows, ten frames before its end.
    EXPECT_EQ(vk_game_info::kBOARD_COUNTDOWN - 1, h().boardCountdown);
    // Nothing closes in the first ten frames after the point. The eleventh sends the command, with
    // the side on show as its last argument.
    frame(9);
    EXPECT_FALSE(has(calls(center(), H::kSetCurrentMomentumId), {14, -1, 1}));
    frame();
    EXPECT_EQ(1, h().boardSide);
    EXPECT_TRUE(has(calls(center(), H::kSetCurrentMomentumId), {14, -1, 1}));
}

TEST_F(HudOnMatch, StadiumClockEverySixtiethFrameFromTheGameMaster) {
    begin({.type = 0, .games = 6, .deuce = 6});
    // The frame count is shared by the whole process, so it is saved here and put back at the end.
    const uint32_t saved = _sSystem::ulCount.load();
    _sSystem::ulCount = 121;
    h().exec();
    EXPECT_EQ(0, court().timerCalls);
    // 121 is no multiple of 60 and sends nothing, while 120 is. With no game master the clock is
    // taken from this count, so 120 frames read 0 minutes 2 seconds.
    _sSystem::ulCount = 120;
    h().exec();
    EXPECT_EQ(0, court().timer[0]);
    EXPECT_EQ(2, court().timer[1]);
    sides().master = 0;
    // The cabinet's play-time count is 3661 past the stage's start.
    pl(0).slPlay_time_base = static_cast<int32_t>(g_pTennis->pBackup_->getPlay_time(0)) - 3661;
    h().exec();
    EXPECT_EQ(1, court().timer[0]);
    EXPECT_EQ(1, court().timer[1]);
    _sSystem::ulCount = saved;
}

TEST_F(HudOnMatch, ChallengeStatisticsMoveTheRestTimeToTheTotal) {
    ch_match& ch = *g_pTennis->pChMatch_;
    // A mission of 1800 frames with 600 carried from the last one.
    ch.setMs(1, 6);
    begin({.type = 0, .games = 6, .deuce = 6, .master = 0, .mode = 4});
    ch.getCh_base().slRest_time = 600;
    // The total is the mission's 1800 frames plus the 600 carried over. The carried part is what
    // the bonus shows, 600 / 60 = 10 seconds.
    ASSERT_EQ(2400, ch.calcTotal_rest_time());
    gi().initChallengeGameInfo();
    EXPECT_STREQ("010.00", gi().timeBonus());
    testsupport::ChallengeChild child;
    child.set(5);
    frame(46);
    // Counter 45: half way from 1800 to 2400 frames.
    const int* d = gi().restDigits();
    // Half of the 600 frames have moved by now: 1800 + 300 is 2100 frames or 35.00 seconds, and
    // the bonus is down to 300 frames or 5.00.
    EXPECT_EQ((std::vector<int>{0, 3, 5, 0, 0}), std::vector<int>(d, d + 5));
    EXPECT_STREQ("005.00", gi().timeBonus());
    frame(15);
    EXPECT_TRUE(has(calls(gi().challengeBoard(vk_game_info::kCH_TIME_COUNT), H::kSetCurrentMomentumId), {9, -1, 2}));
    // After 61 frames the whole bonus has moved, and 2400 frames read 40.00. The pointer fetched
    // earlier still serves, because it points at the live digits.
    EXPECT_EQ((std::vector<int>{0, 4, 0, 0, 0}), std::vector<int>(d, d + 5));
}

// ---- the HUD and the boards in the match update's frames ----

// The match, its players and the boards made as the set-up screen makes
// them, then the match update's own set-up.
void setUpMatch(HudOnMatch& t, const MatchRules& rules) {
    t.start(rules);
    for (long s = 0; s < 4; ++s) {
        t.pl(s).vPos = {s == 2 ? -20.0f : 20.0f, 0.0f, (s & 1) == 0 ? -100.0f : 100.0f};
        t.pl(s).slChara = s;
        t.pl(s).slPlayer = (s & 1) == 0 ? static_cast<int>(s) : 4;
    }
    // Unlike begin, this only makes the boards. Enabling them and starting the HUD's game is left
    // to the match update, since that is what the tests below check.
    t.gi().init();
    g_pTennis->pGame_->setting();
    g_pTennis->pGame_->init();
}

TEST_F(HudOnMatch, TheMatchUpdateStartsRunsAndEndsTheHudAndTheBoards) {
    game& g = *g_pTennis->pGame_;
    // The counter is cleared first so that the single score expected below belongs to the match's
    // own set-up.
    court().scoreCalls = 0;
    setUpMatch(*this, {.type = 0, .games = 6, .deuce = 6});
    // The stadium board's starting state.
    EXPECT_EQ(1, h().active);
    ASSERT_EQ(1, court().scoreCalls);
    EXPECT_EQ(static_cast<int>(m().getServer() & 1), court().score.server);
    EXPECT_EQ(hud::slotBoardName(0), court().score.names[0]);
    // Slots 0 and 2 are partners on side 0, so slot 2 fills the second name, not the third.
    EXPECT_EQ(hud::slotBoardName(2), court().score.names[1]);
    EXPECT_EQ(" 0", court().score.points[0]);
    EXPECT_EQ(" 0", court().score.points[1]);
    EXPECT_EQ('0', court().score.games[0]);
    EXPECT_EQ('0', court().score.games[1]);
    EXPECT_EQ(0, court().speed);

    // The point's start enables and starts the boards.
    EXPECT_FALSE(gi().isEnable());
    // The set-up leaves the boards made but disabled; it is the start of a point that enables and
    // starts them.
    g.restartPlusVk(true);
    EXPECT_TRUE(gi().isEnable());
    ASSERT_NE(center(), nullptr);
    EXPECT_TRUE(center()->isStarted());

    // A fault judged in a frame is shown in it and is one frame old after.
    m().serve();
    ball& b = *g_pTennis->pFirstBall_;
    // The whole predicted path is flagged, so the judgement meets a fault at whichever point it
    // reads in this frame. The flags are cleared straight afterwards to keep later frames from
    // judging it again.
    for (tnsBallLocus& l : b.locus_) l.flag = match::kBALL_FAULT;
    g.exec();
    for (tnsBallLocus& l : b.locus_) l.flag = 0;
    EXPECT_TRUE(m().isEvent(match::kEVENT_FAULT));
    EXPECT_EQ(1, h().eventAge);
    EXPECT_EQ("FAULT", message());

    // The stadium clock on the engine's 60th frames, in play only.
    const uint32_t saved = _sSystem::ulCount.load();
    const long timers = court().timerCalls;
    _sSystem::ulCount = 119;
    g.exec();
    EXPECT_EQ(timers, court().timerCalls);
    _sSystem::ulCount = 120;
    g.exec();
    EXPECT_EQ(timers + 1, court().timerCalls);
    sides().init();
    sides().reqStart_game(0);
    sides().reqStart_game(1);
    // Two requests with no stop make the match wait for versus play. That state freezes the
    // update, so the assertion confirms it before the frozen checks rely on it.
    ASSERT_TRUE(sides().isReq_vs_game() && !sides().isVs_stop());
    // 180 is a multiple of 60 and would normally send the clock. Neither the clock nor the event's
    // age may move while the match is frozen.
    _sSystem::ulCount = 180;
    const long age = h().eventAge;
    g.exec();
    EXPECT_EQ(timers + 1, court().timerCalls) << "frozen";
    EXPECT_EQ(age, h().eventAge) << "frozen";
    _sSystem::ulCount = saved;

    g.finish();
    EXPECT_EQ(0, h().active);
    EXPECT_FALSE(gi().isEnable());
    // Finishing drops the boards and the gauges, so their getters return null and the handle
    // pointers taken earlier must not be used again.
    EXPECT_EQ(center(), nullptr);
    EXPECT_EQ(gi().gauge(0), nullptr);
}

TEST_F(HudOnMatch, ChallengePlayStartsTheChallengeBoards) {
    setUpMatch(*this, {.type = 0, .games = 6, .deuce = 6, .master = 0, .mode = 4});
    // The point's start also resets the challenge's statistics and results.
    h().challenge.statCounter = 5;
    // These values are left over on purpose, so that the reset to -1 and false can be seen.
    h().challengeResultShown = h().shotResultShown = true;
    g_pTennis->pGame_->restartPlusVk(true);
    EXPECT_EQ(-1, h().challenge.statCounter);
    EXPECT_FALSE(h().challengeResultShown);
    EXPECT_FALSE(h().shotResultShown);
    EXPECT_TRUE(gi().isEnable());
    ASSERT_NE(gi().challengeBoard(vk_game_info::kCH_INFO_BOARD), nullptr);
    EXPECT_TRUE(gi().challengeBoard(vk_game_info::kCH_INFO_BOARD)->isStarted());
    // Challenge play makes its own set of boards in place of the normal ones, so code that runs in
    // both modes has to expect a null centre board here.
    EXPECT_EQ(gi().board(vk_game_info::kCENTER), nullptr);
}

}  // namespace
