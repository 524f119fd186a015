// The in-game test mode on the headless root: entered as child 7 of the
// option mode, driven by the emulated cabinet's switches (the development
// keyboard's Leave key set in the generic input's port word), read back from
// the overlay's lines. A tap is seen in the second frame after it; a page
// switch asked for in that frame is shown in the third.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/screen/option/OptionLoop.h"
#include "game/screen/option/TestmodeLoop.h"
#include "game/screen/option/TestmodePages.h"
#include "src/system/Interface.h"
#include "tests/support/HeadlessTennis.h"

namespace {

using testsupport::HeadlessTennis;

// Fixture that starts a headless game for every test and enters the test mode before the test body
// runs. Input goes in through switch commands or the port word, then frames are run, then the
// overlay's lines are read, so a check made before the frames sees the old picture.
class Testmode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_.start());
        enter();
    }
    void TearDown() override {
        // The port word is reached through a static call and is not a part of this fixture, so a
        // key left set could be seen by the next test.
        keyboard(0);
        game_.stop();
    }

    // The option mode, then its child 7.
    void enter() {
        g_pTennis->pLoopManager_->setMode(7);
        // Setting a mode is a request that the next frame carries out. The option loop therefore
        // has to exist, one frame later, before its own manager can be asked for child 7.
        game_.frame();
        ASSERT_NE(option(), nullptr);
        option()->getManager()->setMode(7);
        game_.frame();
        ASSERT_TRUE(shows(30, 5, "GAME TEST MODE"));
    }
    // Gives null when the game's loop 5 is some other loop or absent, which enter() checks before
    // it uses the result.
    static usrOptionLoop* option() { return dynamic_cast<usrOptionLoop*>(g_pTennis->pLoop_[5]); }
    // Looked up on every call, so that it can be used again after a test has stopped and restarted
    // the game.
    static backup& data() { return *g_pTennis->pBackup_; }

    // Taps of switches in one frame ("1 DOWN", "test"), then three frames.
    void tap(std::initializer_list<const char*> switches) {
        // The switches are all tapped before a frame runs, so the page sees them together. Two
        // calls of tap() would be seen one after the other.
        for (const char* s : switches) ASSERT_EQ(game_.control(std::string("tap ") + s), nullptr) << s;
        game_.frames(3);
    }
    void tap(const char* s) { tap({s}); }
    void taps(const char* s, int n) {
        for (int i = 0; i < n; ++i) tap(s);
    }
    void decide() { tap("1 PUSH1"); }
    // Taps SHOT1 and steps to the frame that sees it.
    void decideFrame() {
        ASSERT_EQ(game_.control("tap 1 PUSH1"), nullptr);
        // Two frames and not the three of tap(): tests that count frames start from the one in
        // which the page acts on the press.
        game_.frames(2);
    }
    static void keyboard(uint32_t trigger) { _sInterface::getPortInfo(_sInterface::PORT_1)->ulTrigger = trigger; }
    // The development keyboard's BackSpace for a frame, then a frame.
    void leaveKey() {
        // The key is present for exactly one frame. It is cleared before the second, in which the
        // menu comes up, so the menu does not get it as well.
        keyboard(usrTestmodePageLoop::kLEAVE_KEY);
        game_.frame();
        keyboard(0);
        game_.frame();
    }
    // The root's own shutdown on TEST is held off, so that the pages' use
    // of TEST is seen.
    static void holdShutdown() { g_pTennis->bInterlude_ = true; }

    // The white text at a cell of the last frame, "" when there is none.
    std::string text(int column, int row) const {
        // An overlay line is column, row, colour and text, parted by spaces. The prefix is
        // compared from the start of the line, so column 5 does not match 25, and text in another
        // colour at the same cell is not found.
        std::string prefix = std::to_string(column) + " " + std::to_string(row) + " 7 ";
        for (const std::string& l : game_.lines())
            if (l.compare(0, prefix.size(), prefix) == 0) return l.substr(prefix.size());
        // An empty cell and a cell with empty text read the same, so comparing with "" is how
        // tests check that nothing is drawn there.
        return "";
    }
    bool shows(int column, int row, const std::string& t) const { return text(column, row) == t; }
    // The row of the cursor mark at the column, -1 when it is not there.
    int markRow(int column) const {
        // Goes from the top down and returns the first row with a mark in white.
        for (int row = 0; row < 30; ++row)
            if (shows(column, row, "->")) return row;
        return -1;
    }
    bool onMenu() const { return shows(30, 5, "GAME TEST MODE"); }
    // From the menu, the page of the row (1 INPUT TEST .. 7 BACKUP DATA CLEAR).
    void openPage(int row) {
        // Menu row n is drawn at screen row n + 6, so OUTPUT TEST, row 2, is at 8. Eight taps are
        // enough for a full round of the seven pages and EXIT. The count also ends the loop if the
        // mark is missing.
        for (int i = 0; i < 8 && markRow(27) != row + 6; ++i) tap("1 DOWN");
        ASSERT_EQ(markRow(27), row + 6);
        decide();
    }
    // Reading also clears the record, so a result covers the time since the last call. Tests call
    // it once and drop the value to start from zero.
    size_t eepromWrites() {
        size_t n = game_.cabinet().eeprom().transactions().size();
        game_.cabinet().eeprom().clearTransactions();
        return n;
    }

    HeadlessTennis game_;
};

// ---- the root and the menu -----------------------------------------------------

TEST_F(Testmode, TheMenuShowsItsRowsAndBothSwitchWordsInYellow) {
    const std::vector<std::string> rows = {"INPUT TEST",    "OUTPUT TEST", "GAME ASSIGNMENT",  "CARD TEST",
                                           "CLOSE SETTING", "BOOKKEEPING", "BACKUP DATA CLEAR"};
    // The seven pages fill screen rows 7 to 13. Row 14 is a gap with no entry, which is why EXIT
    // at 15 is one step from row 13.
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(shows(30, 7 + int(i), rows[i])) << rows[i];
    EXPECT_TRUE(shows(30, 15, "EXIT"));
    EXPECT_TRUE(shows(25, 25, "SELECT WITH SERVICE BUTTON"));
    EXPECT_TRUE(shows(25, 26, "   AND PRESS TEST BUTTON"));
    EXPECT_EQ(markRow(27), 7) << "entered on INPUT TEST";
    EXPECT_TRUE(game_.shows("0 29 4 All     : 00000000"));
    EXPECT_TRUE(game_.shows("45 29 4 All     : 00000000"));

    game_.control("press 1 START");
    game_.control("press 2 UP");
    game_.frames(2);
    // START is the top bit of port 0's word and UP is 20000000 in port 1's. Either switch shows in
    // its own port's word alone.
    EXPECT_TRUE(game_.shows("0 29 4 All     : 80000000"));
    EXPECT_TRUE(game_.shows("45 29 4 All     : 20000000"));
    EXPECT_EQ(markRow(27), 7) << "UP on port 2 does not move the cursor";
}

TEST_F(Testmode, TheMenuWrapsAndUpWinsOverNext) {
    tap("1 UP");
    EXPECT_EQ(markRow(27), 15) << "up from INPUT TEST to EXIT";
    tap("1 DOWN");
    EXPECT_EQ(markRow(27), 7) << "next from EXIT to INPUT TEST";
    tap({"1 UP", "1 DOWN"});
    EXPECT_EQ(markRow(27), 15) << "up and next in one frame move up";
    struct Case {
        const char* next;
        int row;
    } cases[] = {{"1 SERVICE", 7}, {"2 SERVICE", 8}, {"2 DOWN", 9}, {"1 DOWN", 10}};
    // The mark is on EXIT at 15 when the loop begins. Four different switches then each move it
    // one step: 7, 8, 9, 10.
    for (const Case& c : cases) {
        tap(c.next);
        EXPECT_EQ(markRow(27), c.row) << c.next;
    }
    // The base board's service push switch.
    game_.control("dip 2 on");
    game_.frames(3);
    game_.control("dip 2 off");
    game_.frames(2);
    // The switch was on for three frames and still moved the mark by one, from 10 to 11.
    EXPECT_EQ(markRow(27), 11);
}

TEST_F(Testmode, HeldUpRepeatsAfterThirtyFramesThenEveryFour) {
    game_.control("press 1 UP");
    // The press is seen in the second frame and moves from 7 to 15. The next 28 frames change
    // nothing, frame 31 brings the first repeat and frame 35 the second.
    game_.frames(2);
    EXPECT_EQ(markRow(27), 15);
    game_.frames(28);
    EXPECT_EQ(markRow(27), 15);
    game_.frame();
    // A single step from 15 goes to 13, across the empty row 14.
    EXPECT_EQ(markRow(27), 13) << "the first repeat, 30 frames after the press";
    game_.frames(3);
    EXPECT_EQ(markRow(27), 13);
    game_.frame();
    EXPECT_EQ(markRow(27), 12) << "then every 4";
    game_.control("release 1 UP");
}

TEST_F(Testmode, EveryPageComesBackToItsOwnRowOfTheMenu) {
    struct Case {
        int row;
        const char* title;
        bool leaveKey;   // else a decide on the page's EXIT, where it starts
    } cases[] = {
        {1, "INPUT TEST", true},    {2, "OUTPUT TEST", false}, {3, "GAME ASSIGNMENT", true},
        {4, "CARD TEST", true},     {5, "CLOSE SETTING", false}, {6, "BOOKKEEPING", true},
        {7, "BACKUP DATA CLEAR", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        openPage(c.row);
        // BOOKKEEPING has its title higher up and with a page number, so it is checked apart from
        // the other titles.
        ASSERT_TRUE(shows(30, c.row == 6 ? 2 : 5, c.row == 6 ? "BOOKKEEPING (1/5)" : c.title));
        EXPECT_TRUE(game_.shows("0 29 4 All     : 00000000")) << "the switch words on every page";
        if (c.leaveKey) {
            leaveKey();
        } else {
            // On the pages without a Leave key it is pressed all the same, to show that the page
            // stays, and then a decide on the preselected EXIT leaves.
            leaveKey();
            EXPECT_FALSE(onMenu()) << "no Leave key on this page";
            decide();
        }
        ASSERT_TRUE(onMenu());
        // The menu remembers the page it opened. The next openPage() goes on from that row.
        EXPECT_EQ(markRow(27), c.row + 6);
    }
}

TEST_F(Testmode, ExitGoesBackToTheOptionMenuAndTheNextEntryStartsOnInputTest) {
    // One down and two up move the mark from 7 to 8, back to 7 and over the top to 15, so the menu
    // is left from another row than the one it opens on.
    tap("1 DOWN");
    tap("1 UP");
    tap("1 UP");
    ASSERT_EQ(markRow(27), 15);
    decide();
    EXPECT_TRUE(option()->getManager()->checkMode(0));
    EXPECT_TRUE(game_.shows("35 15 7 [OPTION]"));
    // TESTMODE, two rows up from the option menu's first, then the option
    // page's 31 frames.
    tap("1 UP");
    tap("1 UP");
    decide();
    game_.frames(31);
    ASSERT_TRUE(onMenu());
    // The mark was on EXIT when the mode was left, so 7 shows that a new entry does not keep the
    // old row.
    EXPECT_EQ(markRow(27), 7);
}

// ---- INPUT TEST ----------------------------------------------------------------

TEST_F(Testmode, InputTestShowsEachPanelsHeldSwitches) {
    openPage(1);
    const std::vector<std::string> labels = {"UP", "DOWN", "RIGHT", "LEFT", "SHOT1", "SHOT2", "START", "TEST",
                                             "SERVICE"};
    // Label j is drawn at row 8 + j, and the ON or OFF texts use the same rows: SHOT2, index 5, is
    // at 13.
    for (size_t j = 0; j < labels.size(); ++j) EXPECT_TRUE(shows(25, 8 + int(j), labels[j])) << labels[j];
    EXPECT_TRUE(shows(25, 7, "PLAYER"));
    EXPECT_TRUE(shows(35, 7, "1P"));
    EXPECT_TRUE(shows(40, 7, "2P"));
    EXPECT_TRUE(shows(25, 25, "PRESS TEST AND SERVICE BUTTON TO EXIT"));

    struct Case {
        const char* press;
        int row, column;
    } cases[] = {{"2 UP", 8, 40}, {"1 RIGHT", 10, 35}, {"1 LEFT", 11, 35}, {"2 PUSH2", 13, 40}, {"1 START", 14, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        game_.control(std::string("press ") + c.press);
        game_.frames(2);
        // All 18 cells are checked for every switch, so a press that lit a second cell or the
        // other panel's column would fail too.
        for (int row = 8; row <= 16; ++row)
            for (int column : {35, 40})
                EXPECT_EQ(text(column, row), row == c.row && column == c.column ? " ON" : "OFF") << row << " " << column;
        // Released and run for two frames, otherwise this switch would still read ON in the next
        // case.
        game_.control(std::string("release ") + c.press);
        game_.frames(2);
    }
}

TEST_F(Testmode, InputTestIsLeftByTestWithServiceInEitherOrderOrTogether) {
    // Must come before the first TEST, which would otherwise end the game and leave no page to
    // look at.
    holdShutdown();
    openPage(1);
    // The two taps come one after the other and do not overlap, so neither finds the other switch
    // down and the page stays.
    tap("test");
    EXPECT_FALSE(onMenu()) << "TEST alone";
    tap("1 SERVICE");
    EXPECT_FALSE(onMenu()) << "SERVICE alone";
    game_.control("press 1 SERVICE");
    game_.frames(2);
    EXPECT_EQ(text(35, 16), " ON");
    EXPECT_EQ(text(40, 16), "OFF");
    // A held SERVICE with a fresh TEST leaves the page. The cases below turn the order round and
    // then send both in one frame.
    tap("test");
    EXPECT_TRUE(onMenu()) << "SERVICE held, then TEST";
    game_.control("release 1 SERVICE");

    openPage(1);
    game_.control("press test");
    game_.frames(2);
    EXPECT_EQ(text(35, 15), " ON");
    EXPECT_EQ(text(40, 15), " ON") << "the node's TEST is in both ports' words";
    tap("2 SERVICE");
    EXPECT_TRUE(onMenu()) << "TEST held, then SERVICE on panel 2";
    game_.control("release test");

    openPage(1);
    tap({"test", "1 SERVICE"});
    EXPECT_TRUE(onMenu()) << "both in one frame";

    // The base board's push switches: SERVICE held, then TEST.
    openPage(1);
    game_.control("dip 2 on");
    game_.frames(3);
    EXPECT_FALSE(onMenu());
    // Switch 1 of the base board is TEST and switch 2 is SERVICE. Switch 2 is still on here, so
    // this completes the pair.
    game_.control("dip 1 on");
    game_.frames(3);
    EXPECT_TRUE(onMenu());
    game_.control("dip set 0");
}

// In the running game TEST ends the game for the service menu before any
// page sees it, as everywhere else.
TEST_F(Testmode, TestStillEndsTheGame) {
    openPage(1);
    tap("test");
    // The frames of the tap may already have destroyed the game, so the pointer is tested before
    // it is used. A game that is still there must be on its way to ending.
    EXPECT_TRUE(g_pTennis == nullptr || g_pTennis->isPreTerminate());
}

// ---- OUTPUT TEST ---------------------------------------------------------------

TEST_F(Testmode, OutputTestRowsDriveNothingAndExitLeaves) {
    openPage(2);
    EXPECT_TRUE(shows(25, 7, "1P SIDE CHECK"));
    EXPECT_TRUE(shows(25, 8, "2P SIDE CHECK"));
    EXPECT_TRUE(shows(25, 9, "CLEAR CHECK"));
    EXPECT_TRUE(shows(25, 11, "EXIT"));
    EXPECT_EQ(markRow(17), 11);
    tap("1 DOWN");
    EXPECT_EQ(markRow(17), 7) << "EXIT wraps to the first row";
    // Decides on each of the three checks in turn. The page must stay, and both card locks must
    // still be 0 after every decide.
    for (int row = 7; row <= 9; ++row) {
        EXPECT_EQ(markRow(17), row);
        decide();
        EXPECT_FALSE(onMenu());
        EXPECT_EQ(cardManager::m_isJVSLock_[0], 0);
        EXPECT_EQ(cardManager::m_isJVSLock_[1], 0);
        tap("1 DOWN");
    }
    EXPECT_EQ(markRow(17), 11);
    tap("1 UP");
    tap("1 UP");
    tap("1 UP");
    // The four taps go from EXIT at 11 to 9, 8, 7 and round to 11 again; row 10 is a gap.
    tap("1 UP");
    EXPECT_EQ(markRow(17), 11) << "up from the first row to EXIT";
    decide();
    EXPECT_TRUE(onMenu());
}

// ---- CARD TEST -----------------------------------------------------------------

class CardTest : public Testmode {
protected:
    // Frames from the decide's frame until the text is shown; -1 past 400.
    int framesUntil(int column, int row, const std::string& t) {
        // A frame is run before the text is looked for, so the smallest result is 1. A text that
        // does not appear gives -1, which fails the comparison with 61 in the calling test.
        for (int n = 1; n <= 400; ++n) {
            game_.frame();
            if (shows(column, row, t)) return n;
        }
        return -1;
    }
};

TEST_F(CardTest, ReadWriteTestStepsEverySixtyOneFramesAndHoldsTheKeys) {
    openPage(4);
    EXPECT_EQ(markRow(17), 18) << "on EXIT";
    EXPECT_TRUE(shows(30, 7, "CARD 1P : SW OFF : LOCK OFF"));
    EXPECT_TRUE(shows(30, 8, "        :INSERT CARD"));
    EXPECT_TRUE(shows(30, 13, "CARD 2P : SW OFF : LOCK OFF"));
    EXPECT_TRUE(shows(30, 14, "        :INSERT CARD"));
    const std::pair<int, const char*> fixed[] = {{9, "READ/WRITE TEST"}, {10, "LOCK ON/OFF"}, {15, "READ/WRITE TEST"},
                                                 {16, "LOCK ON/OFF"},    {18, "EXIT"}};
    for (const auto& [row, t] : fixed) EXPECT_TRUE(shows(30, row, t)) << row;
    // The order met going up from EXIT: side 2's two rows first, then side 1's. It ends on side
    // 1's read and write test, which the decide below starts.
    const int rows[] = {16, 15, 10, 9};
    for (int row : rows) {
        tap("1 UP");
        EXPECT_EQ(markRow(17), row);
    }

    decideFrame();
    game_.frame();
    EXPECT_TRUE(shows(30, 8, "        :NOW ACCESS"));
    // Keys during the sequence do nothing.
    tap("1 DOWN");
    tap("1 UP");
    tap("1 PUSH1");
    EXPECT_EQ(markRow(17), 9);
    // Frames already used since the decide: one before the first check and three for each of the
    // three ignored taps. The loop below must therefore find the text after 51 more to make 61.
    int spent = 1 + 9;
    EXPECT_EQ(framesUntil(30, 8, "        :READ SUCCESS") + spent, 61);
    // Counted from the frame in which READ SUCCESS appeared, so this step and the next need no
    // correction.
    EXPECT_EQ(framesUntil(30, 8, "        :WRITE TEST"), 61);
    EXPECT_EQ(framesUntil(30, 8, "        :WRITE SUCCESS"), 61);
    EXPECT_TRUE(shows(30, 14, "        :INSERT CARD")) << "the other side is untouched";
    tap("1 DOWN");
    EXPECT_EQ(markRow(17), 10) << "free once the test has ended";
    EXPECT_TRUE(shows(30, 8, "        :WRITE SUCCESS")) << "the side keeps its last text";
}

TEST_F(CardTest, TwoLockTestsSwitchTheLockOnAndOffSixtyOneFramesAfterEachDecide) {
    openPage(4);
    tap("1 UP");
    EXPECT_EQ(markRow(17), 16) << "2P LOCK ON/OFF";
    // The same row is decided twice: the first round switches the shown lock from OFF to ON, the
    // second switches it back.
    for (const char* lock : {" ON", "OFF"}) {
        SCOPED_TRACE(lock);
        decideFrame();
        game_.frames(60);
        // One frame before the change the line must still show the earlier state. Together with
        // the check after the next frame this fixes the delay at exactly 61.
        EXPECT_NE(text(30, 13), std::string("CARD 2P : SW OFF : LOCK ") + lock) << "60 frames after";
        game_.frame();
        EXPECT_EQ(text(30, 13), std::string("CARD 2P : SW OFF : LOCK ") + lock) << "61 frames after";
        // The decide was made on side 2's row, so side 1's line must read as before.
        EXPECT_EQ(text(30, 7), "CARD 1P : SW OFF : LOCK OFF");
        game_.frames(2);
    }
    EXPECT_EQ(cardManager::m_isJVSLock_[1], 0) << "no reader's lock is touched";
    tap("1 DOWN");
    decide();
    EXPECT_TRUE(onMenu()) << "EXIT";
}

// ---- BACKUP DATA CLEAR ---------------------------------------------------------

TEST_F(Testmode, BackupDataClearTogglesAndItsYesClearsNothing) {
    // Offset 676 holds the number of plays. A value other than zero is needed to see whether YES
    // clears it.
    data().writeLong_sram(676, 12);
    openPage(7);
    EXPECT_TRUE(shows(30, 7, "YES (CLEAR)"));
    EXPECT_TRUE(shows(30, 8, "NO  (CANCEL)"));
    EXPECT_EQ(markRow(27), 8) << "on NO";
    // With two rows, up and down both switch to the other one. The odd number of moves leaves the
    // mark on YES for the decide below.
    const std::pair<const char*, int> moves[] = {{"1 UP", 7}, {"1 UP", 8}, {"1 DOWN", 7}, {"1 DOWN", 8}, {"1 DOWN", 7}};
    for (const auto& [key, row] : moves) {
        tap(key);
        EXPECT_EQ(markRow(27), row) << key;
    }
    // Drops whatever was written up to here, so that the count after the decide belongs to the
    // decide.
    eepromWrites();
    decide();
    EXPECT_FALSE(onMenu()) << "YES stays";
    EXPECT_EQ(data().getNum_of_play(), 12u) << "and clears nothing";
    EXPECT_EQ(eepromWrites(), 0u);
    tap("1 DOWN");
    decide();
    EXPECT_TRUE(onMenu()) << "NO leaves";
    openPage(7);
    EXPECT_EQ(markRow(27), 8) << "every visit starts on NO";
}

// ---- GAME ASSIGNMENT -----------------------------------------------------------

TEST_F(Testmode, GameAssignmentStepsEachSetting) {
    // The starting values sit at or near the end of their ranges, so that one or two decides show
    // the wrap: difficulty goes from 3 to 0 and a match count from 6 to 1.
    data().setDifficulty(3);
    data().setMatch_cpu(6);
    data().setMatch_vs(6);
    data().setMatch_doubles(5);
    data().setDeuce(7);
    data().setDoubles(true);
    data().setEvent(false);
    openPage(3);
    EXPECT_EQ(markRow(17), 18) << "on EXIT";
    EXPECT_TRUE(shows(20, 18, "EXIT"));
    EXPECT_EQ(text(20, 12), "") << "row 12 stays empty";
    // The cursor counts from 0 at screen row 7, so setting 8 is at row 15. Number 5 is left out of
    // the table because it is the empty row 12.
    struct Case {
        int cursor;
        std::vector<std::string> shown;   // before and after each decide
    } cases[] = {
        {0, {"DOUBLES           [  ON ]", "DOUBLES           [ OFF ]", "DOUBLES           [  ON ]"}},
        {1, {"DIFFICULTY        [ VERY HARD ]", "DIFFICULTY        [ EASY ]", "DIFFICULTY        [ NORMAL ]"}},
        {2, {"MATCH COUNT (CPU) [ 6 ]", "MATCH COUNT (CPU) [ 1 ]", "MATCH COUNT (CPU) [ 2 ]"}},
        {3, {"MATCH COUNT (VS)  [ 6 ]", "MATCH COUNT (VS)  [ 1 ]"}},
        {4, {"MATCH COUNT (DBL) [ 5 ]", "MATCH COUNT (DBL) [ 6 ]", "MATCH COUNT (DBL) [ 1 ]"}},
        {6, {"DEAUCE            [ OFF ]", "DEAUCE            [ 4TIMES ]", "DEAUCE            [ 9TIMES ]"}},
        {7, {"EVENT MODE        [ OFF ]", "EVENT MODE        [  ON ]"}},
        {8,
         {"CARD R/W 1P USE   [ ON ]", "CARD R/W 1P USE   [ OFF ]", "CARD R/W 1P USE   [ OUT OF SERVICE ]",
          "CARD R/W 1P USE   [ ON ]"}},
        {9, {"CARD R/W 2P USE   [ ON ]", "CARD R/W 2P USE   [ OFF ]", "CARD R/W 2P USE   [ OUT OF SERVICE ]"}},
    };
    // The page opens on EXIT, and one step down wraps to cursor 0.
    tap("1 DOWN");
    int cursor = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        // Taps by the distance from the previous case. From 4 to 6 that is two, as the cursor
        // stops on the empty row in between.
        taps("1 DOWN", c.cursor - cursor);
        cursor = c.cursor;
        ASSERT_EQ(markRow(17), c.cursor + 7);
        for (size_t i = 0; i < c.shown.size(); ++i) {
            // The first text is the state before any decide; each later one is checked after one
            // more decide.
            if (i > 0) decide();
            EXPECT_EQ(text(20, c.cursor + 7), c.shown[i]);
        }
    }
    // The empty row: the cursor rests there and a decide changes nothing.
    taps("1 UP", 4);
    // Four steps up from cursor 9 reach cursor 5, the empty row.
    ASSERT_EQ(markRow(17), 12);
    // The whole overlay is copied, so a change on any row would be noticed, not just one at the
    // cursor.
    std::vector<std::string> before = game_.lines();
    decide();
    EXPECT_EQ(game_.lines(), before);
}

TEST_F(Testmode, GameAssignmentStoresTheImageWhenLeftAfterAChangeAndOnlyThen) {
    openPage(3);
    eepromWrites();
    decide();
    EXPECT_TRUE(onMenu()) << "EXIT";
    EXPECT_EQ(eepromWrites(), 0u) << "nothing changed, nothing stored";

    openPage(3);
    int32_t difficulty = data().getDifficulty();
    // From EXIT the first step wraps to DOUBLES and the second reaches DIFFICULTY.
    taps("1 DOWN", 2);
    decide();
    decide();
    // Difficulty has four values and wraps: a start of 3 goes to 0 and then 1, which is (3 + 2) %
    // 4. The new value can be read at once, although it is not in the EEPROM yet.
    EXPECT_EQ(data().getDifficulty(), (difficulty + 2) % 4);
    EXPECT_EQ(eepromWrites(), 0u) << "stored when the page is left";
    leaveKey();
    ASSERT_TRUE(onMenu());
    EXPECT_GT(eepromWrites(), 0u);

    // The cabinet switched off and on: the setting is still there.
    game_.stop();
    ASSERT_TRUE(game_.start());
    EXPECT_EQ(data().getDifficulty(), (difficulty + 2) % 4);
}

// TEST ends the game with the page still shown: the change is stored as the
// game's loops go.
TEST_F(Testmode, GameAssignmentStoresAPendingChangeWhenTheGameEnds) {
    openPage(3);
    taps("1 DOWN", 2);
    int32_t difficulty = data().getDifficulty();
    decide();
    ASSERT_EQ(data().getDifficulty(), (difficulty + 1) % 4);
    // Sent directly and not through tap(), because the frames until the end are to be run and
    // counted by the call below.
    ASSERT_EQ(game_.control("tap test"), nullptr);
    ASSERT_GT(game_.framesUntilEnded(), 0);
    // The stored image is looked for after a full stop and start, so the value has to come from
    // storage and not from the game that ended.
    game_.stop();
    ASSERT_TRUE(game_.start());
    EXPECT_EQ(data().getDifficulty(), (difficulty + 1) % 4);
}

// ---- CLOSE SETTING -------------------------------------------------------------

TEST_F(Testmode, CloseSettingRowsFollowTheScheduleType) {
    data().setClose_setting_everyday(0);
    openPage(5);
    EXPECT_TRUE(shows(30, 5, "CLOSE SETTING"));
    EXPECT_TRUE(shows(25, 7, "SCHEDULE TYPE    OFF"));
    // With the type OFF there is no CLOSE heading.
    EXPECT_EQ(text(30, 8), "");
    EXPECT_EQ(markRow(17), 17) << "on EXIT";
    tap("1 DOWN");
    EXPECT_EQ(markRow(17), 7) << "EXIT wraps to the type";
    tap("1 UP");
    EXPECT_EQ(markRow(17), 17);
    tap("1 DOWN");
    data().setClose_setting_everyday(1);
    // Times are codes of 15 minutes counted from 19:00, so 40 is ten hours later, 29:00. The code
    // is set with the type on every day, and the type is then put back so that the decide itself
    // makes the step from OFF.
    data().setClose_setting_time(40, 0);
    data().setClose_setting_everyday(0);
    decide();
    EXPECT_TRUE(shows(25, 7, "SCHEDULE TYPE    EVERY DAY"));
    EXPECT_TRUE(shows(30, 8, "CLOSE"));
    EXPECT_TRUE(shows(30, 9, "29:00"));
    tap("1 DOWN");
    EXPECT_EQ(markRow(17), 9);
    decide();
    // Code 40 is the last, so a decide goes round to code 0. The next one gives code 1, 19:15.
    EXPECT_TRUE(shows(30, 9, "19:00")) << "29:00 steps to 19:00";
    decide();
    EXPECT_TRUE(shows(30, 9, "19:15"));
    tap("1 DOWN");
    // EXIT stays at screen row 17 for every type, while its place in the cursor's order changes
    // with the number of time rows above it.
    EXPECT_EQ(markRow(17), 17) << "EXIT of every day is row 2";
    tap("1 DOWN");
    tap("1 UP");
    EXPECT_EQ(markRow(17), 17);

    // WEEK: seven day rows with their own times.
    tap("1 DOWN");
    decide();
    EXPECT_TRUE(shows(25, 7, "SCHEDULE TYPE    WEEK"));
    // Four codes make an hour, so the days get full hours from 19:00 on: SAT, day 6, has code 24
    // and reads 25:00.
    for (int32_t day = 0; day < 7; ++day) data().setClose_setting_time(day * 4, day);
    // The codes were written behind the page's back, so a frame is needed to draw them.
    game_.frame();
    const char* days[] = {"SUN 19:00", "MON 20:00", "TUE 21:00", "WED 22:00", "THU 23:00", "FRI 24:00", "SAT 25:00"};
    for (int day = 0; day < 7; ++day) EXPECT_TRUE(shows(20, 9 + day, days[day])) << days[day];
    // From the type at row 7 the first step lands on SUN at 9, the second on MON at 10.
    taps("1 DOWN", 2);
    EXPECT_EQ(markRow(17), 10) << "MON";
    decide();
    EXPECT_TRUE(shows(20, 10, "MON 20:15"));
    // MON had code 4, 20:00, and the decide made it 5.
    EXPECT_EQ(data().getClose_setting_time(1), 5);
    tap("1 UP");
    tap("1 UP");
    tap("1 UP");
    EXPECT_EQ(markRow(17), 17) << "up from the type to EXIT, row 8 of the week";

    // WEEK to OFF: the cursor stays on the type, the times stay stored.
    tap("1 DOWN");
    decide();
    EXPECT_TRUE(shows(25, 7, "SCHEDULE TYPE    OFF"));
    EXPECT_EQ(markRow(17), 7);
    tap("1 DOWN");
    EXPECT_EQ(markRow(17), 17);
    // The type is set back to the week before the days' codes are read. MON still has the 5 from
    // its decide and SAT the 24 from the loop, so passing through OFF lost neither.
    data().setClose_setting_everyday(2);
    EXPECT_EQ(data().getClose_setting_time(1), 5);
    EXPECT_EQ(data().getClose_setting_time(6), 24);
}

TEST_F(Testmode, ACloseCodePastTheLastReadsAs2900AndStepsTo1900) {
    data().setClose_setting_everyday(1);
    // 50 is beyond the last code, 40. The page shows it as the last time, and the decide treats it
    // like 40 and stores 0.
    data().setClose_setting_time(50, 0);
    openPage(5);
    EXPECT_TRUE(shows(30, 9, "29:00"));
    taps("1 DOWN", 2);
    ASSERT_EQ(markRow(17), 9);
    decide();
    EXPECT_TRUE(shows(30, 9, "19:00"));
    EXPECT_EQ(data().getClose_setting_time(0), 0);
}

TEST_F(Testmode, CloseSettingStoresTheImageWhenLeftAfterAChange) {
    data().setClose_setting_everyday(1);
    data().setClose_setting_time(4, 0);
    openPage(5);
    eepromWrites();
    // From EXIT over the type to the time row, whose decide changes code 4 to 5.
    taps("1 DOWN", 2);
    decide();
    // The change is held until EXIT is decided on below.
    EXPECT_EQ(eepromWrites(), 0u);
    tap("1 DOWN");
    decide();
    ASSERT_TRUE(onMenu());
    EXPECT_GT(eepromWrites(), 0u);
    game_.stop();
    ASSERT_TRUE(game_.start());
    EXPECT_EQ(data().getClose_setting_everyday(), 1);
    EXPECT_EQ(data().getClose_setting_time(0), 5);
}

// ---- BOOKKEEPING ---------------------------------------------------------------

TEST_F(Testmode, BookkeepingShowsFivePagesOfCounters) {
    backup& b = data();
    // The sum is 4294967299, more than 32 bits can hold. The page must show 4294967295, the
    // largest value, and not the 3 that a wrap would leave.
    const uint32_t coins[] = {3, 0x80000000, 0x7FFFFFFF, 1};
    for (uint32_t n = 0; n < 4; ++n) b.writeLong_sram(4 + 4 * n, coins[n]);
    b.writeLong_sram(24, 7);
    b.writeLong_sram(28, 2);
    // With a total time of zero the play time rate has nothing to divide by and must read 0.0%,
    // although the play time is not zero.
    b.writeLong_sram(696, 0);     // total time
    // 90061 seconds are 86400 + 3600 + 60 + 1, so each part of the time line shows a 1.
    b.writeLong_sram(700, 90061);  // total play time
    b.writeLong_sram(728, 59);    // shortest
    b.writeLong_sram(732, 4);     // zone 0
    // The histogram has 18 zones, and zone n is drawn at row 5 + n. The first and the last are
    // filled to check both ends.
    b.writeLong_sram(732 + 4 * 17, 9);
    b.writeLong_sram(804, 11);
    b.writeLong_sram(820 + 4 * 11, 6);
    // The high bit is set, so the count reads 2415919104 only when it is printed as unsigned.
    // Entry 8 belongs to row 6 + 8 = 14.
    b.writeLong_sram(916 + 4 * 8, 0x90000000);
    openPage(6);

    struct Line {
        int column, row;
        const char* text;
    };
    const std::vector<std::vector<Line>> pages = {
        {{30, 2, "BOOKKEEPING (1/5)"},
         {30, 4, "COIN1             3"},
         {30, 5, "COIN2             2147483648"},
         {30, 7, "COIN4             1"},
         {30, 8, "TOTAL COINS       4294967295"},
         {30, 10, "COIN    CREDIT    7"},
         {30, 11, "SERVICE CREDIT    2"},
         {30, 12, "TOTAL   CREDIT    9"},
         {25, 26, "PRESS TEST BUTTON TO CONTINUE"}},
        {{30, 2, "BOOKKEEPING (2/5)"},
         {30, 4, "NUMBER OF GAMES                  0"},
         {30, 10, "CARD PLAYER                   0.0%"},
         {30, 12, "TOTAL TIME             0d 0h 0m 0s"},
         {30, 14, "TOTAL PLAY TIME        1d 1h 1m 1s"},
         {30, 16, "   2P PLAY TIME        0d 0h 0m 0s"},
         {30, 18, "PLAY TIME RATE                0.0%"},
         {30, 19, "  1P TIME RATE                0.0%"},
         {30, 20, "  2P TIME RATE                0.0%"},
         {30, 22, "AVERATE  PLAY TIME     0d 0h 0m 0s"},
         {30, 24, "SHORTEST PLAY TIME     0d 0h 0m59s"}},
        {{30, 2, "BOOKKEEPING (3/5)"},
         {30, 4, "[TIME HISTGRAM]"},
         {30, 5, "      -  3'59        4"},
         {30, 6, " 4'00 -  4'59        0"},
         {30, 21, "19'00 - 19'59        0"},
         {30, 22, "20'00 -              9"}},
        {{30, 2, "BOOKKEEPING (4/5)"},
         {30, 4, "[CPU GAME DATA]"},
         {20, 5, "TOURNAMENT MODE PLAY COUNT        11"},
         {20, 6, "CHALLENGE  MODE PLAY COUNT         0"}},
        {{30, 2, "BOOKKEEPING (5/5)"},
         {30, 4, "[CHARACTER DATA]"},
         {30, 5, "         SELECT   VS WIN  VS LOSE"},
         {20, 6, "VANTRELL   (CHE)        0        0        0"},
         {20, 14, "OBREL      (HRY)        0        0 2415919104"},
         {20, 17, "BREMOULIN  (FRA)        6        0        0"},
         {25, 26, "PRESS TEST BUTTON TO EXIT"}},
    };
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        for (const Line& l : pages[p]) EXPECT_EQ(text(l.column, l.row), l.text) << l.column << " " << l.row;
        // One decide turns one page, and the fifth, made on the last page, returns to the menu.
        decide();
    }
    EXPECT_TRUE(onMenu()) << "a decide on the last page leaves";
    openPage(6);
    EXPECT_TRUE(shows(30, 2, "BOOKKEEPING (1/5)")) << "every visit starts on the first page";
}

TEST_F(Testmode, BookkeepingRatesAndAverages) {
    backup& b = data();
    // Rates are cut, not rounded: 2 card plays in 3 games give 66.6%. The average is whole
    // seconds, so 333 over 3 is 111, or 1m51s, and 90061 over 10 is 9006, or 2h30m 6s. The case of
    // zeros covers the divisions by nothing.
    struct Case {
        uint32_t games, card1, card2, total, play, ai, vs;
        const char* cardRate;
        const char* playRate;
        const char* aiRate;
        const char* average;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, "  0.0%", "  0.0%", "  0.0%", "   0d 0h 0m 0s"},
        {3, 1, 1, 1000, 333, 1, 1000, " 66.6%", " 33.3%", "  0.1%", "   0d 0h 1m51s"},
        // The card plays summed without a 32-bit wrap (else 1.6 per cent).
        {10, 0xFFFFFFF0, 0x20, 90061, 90061, 0, 0, "214748352.0%", "100.0%", "  0.0%", "   0d 2h30m 6s"},
    };
    openPage(6);
    // Turns to page 2/5, which then stays open for all cases.
    decide();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.games);
        b.writeLong_sram(676, c.games);
        b.writeLong_sram(680, c.card1);
        b.writeLong_sram(684, c.card2);
        b.writeLong_sram(696, c.total);
        b.writeLong_sram(700, c.play);
        b.writeLong_sram(712, c.ai);
        b.writeLong_sram(716, c.vs);
        // The page reads the counters anew when it draws, so one frame after the writes is enough
        // and it need not be reopened.
        game_.frame();
        EXPECT_EQ(text(30, 10), std::string("CARD PLAYER                 ") + c.cardRate);
        EXPECT_EQ(text(30, 18), std::string("PLAY TIME RATE              ") + c.playRate);
        EXPECT_EQ(text(30, 19), std::string("  1P TIME RATE              ") + c.aiRate);
        EXPECT_EQ(text(30, 22), std::string("AVERATE  PLAY TIME  ") + c.average);
    }
    // The Leave key works from the second page as well, without going through the remaining ones.
    leaveKey();
    EXPECT_TRUE(onMenu());
}

}  // namespace
