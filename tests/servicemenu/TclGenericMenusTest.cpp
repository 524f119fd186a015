// The framework's generic game test menu and its menus on the emulated
// cabinet: the game-setting record in the EEPROM, the backup record, the
// LEDs in the emulated outputs file and JVS node fixtures.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/amCredit.h"
#include "cabinet/amDipsw.h"
#include "cabinet/amLib.h"
#include "servicemenu/pages/TclGameTestMenu.h"
#include "tests/servicemenu/JvsNodes.h"
#include "tests/servicemenu/PageFixture.h"

namespace {

constexpr uint32_t kUserData = 0x1000;   // the game-setting record's primary copy
// Covers the primary copy and the same length after it, so a comparison of these bytes notices a
// write to either copy.
constexpr uint32_t kUserDataBoth = 2 * TCL_USER_DATA::kSIZE;

// Puts credit and backup records in their initial state on top of the page fixture, and adds
// helpers that find lines by their text and follow the menu stack.
class GenericMenus : public pagetest::PageFixture {
protected:
    void SetUp() override {
        PageFixture::SetUp();
        // Both records are initialised before the credit library opens on the configuration held
        // in credit_.
        amSysData_InitCredit(&credit_);
        amSysData_InitBackup(&backup_);
        ASSERT_EQ(amCreditInit(&credit_.m_Config, nullptr, nullptr), 0);
    }
    void TearDown() override {
        // Closed before the base fixture is taken down, the reverse of the order in SetUp.
        amCreditExit();
        PageFixture::TearDown();
    }
    // The rendered texts, in order.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& row : rows()) out.push_back(row.first);
        return out;
    }
    // Up until the arrow stands on caption.
    void cursorTo(const std::string& caption) {
        // Going up wraps from the first line to the last, so any selectable line can be reached
        // from any other. The bound turns a caption that is not there into a failure instead of an
        // endless loop. The match is on the start of the line, so a value after the caption does
        // not matter.
        for (int i = 0; i < TCL_MENU::kITEM_MAX; ++i) {
            for (const std::string& t : texts())
                if (t.rfind("->" + caption, 0) == 0) return;
            press(kTCL_KEY_UP);
        }
        // FAIL returns from this helper only; the test that called it carries on.
        FAIL() << "no line " << caption;
    }
    // This is a real tick and not a plain read: a menu change asked for on the tick before is
    // carried out by it, and the result is the number of menus then on the stack.
    int depth() { return static_cast<int>(test_.OnTick(0)); }
    // A decide press and the ticks after it; what they printed, in order.
    std::string decideThen(int ticks) {
        // The text of the press comes first, so the expected string also checks the order in which
        // the menus report.
        std::string printed = press(kTCL_KEY_DECIDE);
        for (int i = 0; i < ticks; ++i) printed += tick(0);
        return printed;
    }
};

// ---- the menu --------------------------------------------------------------------

TEST_F(GenericMenus, TheGameTestMenuListsBookkeepingAndBackupClearOnlyWithTheBaseBoard) {
    struct Case {
        bool board;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {true,
         {"GAME TEST MENU", "  GAME ASSIGNMENTS", "  INPUT TEST", "  OUTPUT TEST", "  CLOSE SETTING", "  BOOKKEEPING",
          "  BACKUP CLEAR", "->EXIT", "SELECT WITH SERVICE AND PRESS TEST"}},
        {false,
         {"GAME TEST MENU", "  GAME ASSIGNMENTS", "  INPUT TEST", "  OUTPUT TEST", "  CLOSE SETTING", "->EXIT",
          "SELECT WITH SERVICE AND PRESS TEST"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board ? "base board" : "no base board");
        // Set before the menu is built and entered, so that the list is made for this board state.
        board().setPresent(c.board);
        TCL_GAME_TEST_MENU menu;
        enter(&menu);
        EXPECT_EQ(texts(), c.rows);
        // Asks the stack to drop this pass's menu before the next pass enters another.
        test_.DeleteMenuPost();
    }
}

TEST_F(GenericMenus, TheGameTestMenuTracesTheReturnFromAMenu) {
    TCL_GAME_TEST_MENU menu;
    enter(&menu);
    cursorTo("OUTPUT TEST");
    EXPECT_EQ(press(kTCL_KEY_DECIDE), "TCL_OUTPUT_TEST_MENU::OnEnter\n");
    cursorTo("EXIT");
    // The menu that leaves reports first, then the one below it learns of the return through
    // OnCoExit. The extra ticks give the stack time to get there.
    EXPECT_EQ(decideThen(3), "TCL_OUTPUT_TEST_MENU::OnExit\nTCL_GAME_TEST_MENU::OnCoExit\n");
}

// ---- game assignments ------------------------------------------------------------

TEST_F(GenericMenus, AssignmentsWriteOnlyAValueThatDiffersFromTheEntry) {
    // difficultySteps is the number of decide presses on the difficulty line, and saved tells
    // whether leaving must write the record.
    struct Case {
        const char* name;
        int difficultySteps;
        bool saved;
        const char* shown;
    };
    // Five steps go once round the difficulties, back to NORMAL, so keys were pressed but the
    // value equals the one at entry. The saving case has to stay last: after it the record holds
    // 2, and a further pass would no longer start from the default 0.
    const Case cases[] = {
        {"unchanged", 0, false, "GAME DIFFICULTY        NORMAL"},
        {"stepped back to NORMAL", 5, false, "GAME DIFFICULTY        NORMAL"},
        {"stepped to VERY HARD", 2, true, "GAME DIFFICULTY        VERY HARD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCL_GAME_ASSIGNMENTS_MENU menu;
        // Taken before the menu is entered, so a write on entry would be noticed as well.
        std::vector<uint8_t> before = stored(kUserData, kUserDataBoth);
        enter(&menu);
        EXPECT_EQ(menu.GetUserData().ucDifficulty, 0) << "an unreadable record starts from its defaults";
        cursorTo("GAME DIFFICULTY");
        for (int i = 0; i < c.difficultySteps; ++i) press(kTCL_KEY_DECIDE);
        EXPECT_TRUE(shown(c.shown));
        EXPECT_TRUE(shown("ADVERTISE SOUND        ON"));
        cursorTo("EXIT");
        std::string printed = decideThen(1);
        EXPECT_EQ(printed, c.saved ? "TCL_GAME_ASSIGNMENTS_MENU::OnExit save setting\n" : "");
        if (c.saved) {
            // A fresh object loads the record, so the values come from the EEPROM and not from the
            // menu's own copy.
            TCL_USER_DATA back;
            ASSERT_EQ(back.Load(), 0);
            EXPECT_EQ(back.ucDifficulty, 2);
            // 0 is the value shown as ON above.
            EXPECT_EQ(back.ucAdvertiseSound, 0);
        } else {
            EXPECT_EQ(stored(kUserData, kUserDataBoth), before) << "nothing written";
        }
    }
}

// ---- backup clear ----------------------------------------------------------------

class BackupClear : public GenericMenus {
protected:
    // Fills the counters and the credit with values other than zero first, so that the zeros read
    // back later can come only from the clear.
    void SetUp() override {
        GenericMenus::SetUp();
        amCreditAddCoin(0, 3);
        amCreditBookAddCoin(0, 3, 3);
        backup_.m_Bookkeeping.counter[0] = 7;
        backup_.m_CreditData[0].credit = 3;
        enter(&menu_);
    }
    // The item changes its caption as it works, so it is looked up by the words of each of its
    // states. The title BACKUP CLEAR contains none of them and is not picked up by mistake.
    std::string item() {
        for (const std::string& t : texts())
            if (t.find("YES") != std::string::npos || t.find("CLEARED") != std::string::npos ||
                t.find("FAILED") != std::string::npos)
                return t;
        return "<none>";
    }
    // The guide is the last line drawn. The menu must be on the stack, since back() needs at least
    // one line.
    std::string guide() { return texts().back(); }

    // A member, so that the same object can be entered a second time and show that its state
    // starts afresh.
    TCL_BACKUP_CLEAR_MENU menu_;
};

TEST_F(BackupClear, ClearsAtOnceThenHoldsForItsTicksThenLeaves) {
    EXPECT_TRUE(shown("->NO (CANCEL)"));
    cursorTo("YES (CLEAR)");
    // Ticks are sent directly from here on, because the hold is counted tick by tick and a helper
    // could add ticks of its own.
    test_.OnTick(kTCL_KEY_DECIDE);
    // The tabs mark the caption as blinking for as long as the hold lasts.
    EXPECT_EQ(item(), "->\tCLEARED\t");
    AM_SYSDATAwH_BACKUP back{};
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecord_Backup, &back), 0) << "stored at once";
    EXPECT_EQ(back.m_Bookkeeping.counter[0], 0u);
    EXPECT_EQ(back.m_CreditData[0].credit, 0u);
    // The guide still has its old text on the tick of the clear and changes on the next one.
    EXPECT_EQ(guide(), "SELECT WITH SERVICE AND PRESS TEST");

    // Ticks 1 to 179 after the clear: decides and cursor moves are ignored.
    for (long t = 1; t < TCL_BACKUP_CLEAR_ITEM::kHOLD_TICKS; ++t) {
        // Alternating the keys makes each a new press on its tick. A single key held down would
        // test just its first tick.
        unsigned long keys = t % 2 ? kTCL_KEY_DECIDE : kTCL_KEY_DOWN;
        // A depth of 1 means the menu is still there; fatal, so that one early exit does not fail
        // on every remaining tick.
        ASSERT_EQ(test_.OnTick(keys), 1) << "tick " << t;
        if (t == 1) {
            EXPECT_EQ(guide(), "PRESS TEST TO EXIT");
        }
    }
    EXPECT_EQ(item(), "->\tCLEARED\t");
    // The tick that ends the hold: the caption stays but stops blinking. Sending no key also
    // releases the decide of tick 179, so the next decide counts as a new press.
    test_.OnTick(0);
    EXPECT_EQ(item(), "->CLEARED");
    test_.OnTick(kTCL_KEY_DECIDE);
    // The decide asks to leave and the following tick takes the menu off the stack, which leaves
    // it empty.
    EXPECT_EQ(test_.OnTick(0), 0) << "the decide after the hold leaves";

    // Entering again brings back the YES caption, the first guide text and the cursor on NO.
    enter(&menu_);
    tick(0);   // the arrow follows the cursor from the next tick
    EXPECT_EQ(texts(), (std::vector<std::string>{"BACKUP CLEAR", "  YES (CLEAR)", "->NO (CANCEL)",
                                                 "SELECT WITH SERVICE AND PRESS TEST"}));
}

TEST_F(BackupClear, AStoreThatFailsShowsFailed) {
    // Without a record to write to, the store of the backup fails while the rest of the menu works
    // as before.
    data_->m_BackupInfo.m_pRecord = nullptr;
    cursorTo("YES (CLEAR)");
    press(kTCL_KEY_DECIDE);
    EXPECT_EQ(item(), "->\tFAILED\t");
    // The full hold is run after the press, so the blinking has ended however many ticks the press
    // itself took.
    for (long t = 0; t < TCL_BACKUP_CLEAR_ITEM::kHOLD_TICKS; ++t) test_.OnTick(0);
    EXPECT_EQ(item(), "->FAILED");
}

// ---- bookkeeping -----------------------------------------------------------------

TEST_F(GenericMenus, BookkeepingShowsTheCreditPageThenTheSecondPage) {
    TCL_BOOKKEEPING_MENU menu;
    enter(&menu);
    tick(0);
    EXPECT_TRUE(shown("BOOKKEEPING 1/2"));
    press(kTCL_KEY_DECIDE);
    // The page turned by the decide is drawn from the next tick on.
    tick(0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"BOOKKEEPING 2/2", "\tUNDER CONSTRUCTION\t", "PRESS TEST TO EXIT"}));
    press(kTCL_KEY_DECIDE);
    tick(0);
    EXPECT_EQ(depth(), 0) << "the last page ends the menu";
}

// ---- close setting ---------------------------------------------------------------

TEST(CloseTime, StepsByAQuarterHourAndWrapsPastTheMaximum) {
    // Start time, number of increments and the time expected after them.
    struct Case {
        int hour, minute, steps, wantHour, wantMinute;
    };
    // Hours run on past 23, so 23:45 is followed by 24:00 and the range goes from 19:00 to 29:00.
    // That is 40 quarter hours and 41 different values, which is why 41 steps return to the start,
    // and why one step from 29:00 gives 19:00.
    const Case cases[] = {
        {29, 0, 1, 19, 0}, {23, 45, 1, 24, 0}, {28, 45, 1, 29, 0}, {19, 0, 41, 19, 0}, {23, 45, 41, 23, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + " x" + std::to_string(c.steps));
        TCL_CLOSE_TIME time;
        // After the caption come the initial time 23:45, the minimum 19:00, the maximum 29:00 and
        // the step of 15 minutes.
        TCL_CLOSE_TIME_SETTING_ITEM item("SUN    ", 23, 45, 19, 0, 29, 0, 15);
        item.SetCloseTimePointer(&time);
        // The item works on time through the pointer, so a value set after the pointer was handed
        // over is the one that is stepped.
        time.SetTime(c.hour, c.minute);
        for (int i = 0; i < c.steps; ++i) item.IncrementValue();
        EXPECT_EQ(time.m_hour, c.wantHour);
        EXPECT_EQ(time.m_minute, c.wantMinute);
    }
    TCL_CLOSE_TIME_SETTING_ITEM unwatched("SUN    ", 23, 45, 19, 0, 29, 0, 15);
    // With no time object the caption has blanks in place of the time.
    EXPECT_STREQ(unwatched.GetCaption(), "  SUN          ");
}

TEST_F(GenericMenus, CloseSettingFreshRecordChangesAndSaves) {
    TCL_CLOSE_SETTING_MENU menu;
    // The reference for the first exit, taken while the record is still unreadable.
    std::vector<uint8_t> before = stored(kUserData, kUserDataBoth);
    enter(&menu);
    // With the type OFF the heading and the every-day time are each drawn as a single blank, and
    // the seven days take no line at all.
    EXPECT_EQ(texts(), (std::vector<std::string>{"CLOSE SETTING", "  SCHEDULE TYPE        OFF       ", " ", " ",
                                                 "->EXIT", "SELECT WITH SERVICE AND PRESS TEST"}));
    // Every time starts at 23:45 when there is no readable record.
    for (int i = 0; i < TCL_CLOSE_SETTING_MENU::kTIMES; ++i) {
        EXPECT_EQ(menu.GetCloseTime(i).m_hour, 23);
        EXPECT_EQ(menu.GetCloseTime(i).m_minute, 45);
    }
    // Left unchanged: nothing written.
    press(kTCL_KEY_DECIDE);
    tick(0);
    EXPECT_EQ(stored(kUserData, kUserDataBoth), before);

    // The type alone: EVERY DAY shows the every-day time, then WEEK the seven days.
    enter(&menu);
    cursorTo("SCHEDULE TYPE");
    press(kTCL_KEY_DECIDE);
    EXPECT_TRUE(shown("          CLOSE"));
    EXPECT_TRUE(shown("         23:45"));
    EXPECT_FALSE(shown("SUN"));
    // The second press goes from EVERY DAY to WEEK: the day lines appear and the every-day time is
    // blank again.
    press(kTCL_KEY_DECIDE);
    EXPECT_TRUE(shown("  SAT     23:45"));
    EXPECT_FALSE(shown("         23:45"));
    cursorTo("EXIT");
    EXPECT_EQ(decideThen(1), "TCL_CLOSE_SETTING_MENU::OnExit save setting\n");
    TCL_USER_DATA back;
    ASSERT_EQ(back.Load(), 0);
    // The type is stored as its place in the list: two presses from OFF give 2, WEEK.
    EXPECT_EQ(back.ucCloseType, 2);
    EXPECT_EQ(back.ucCloseTime[0], TCL_USER_DATA::EncodeTime(23, 45));

    // Sunday 41 times round to where it started: still saved, the flag is set.
    enter(&menu);
    cursorTo("SUN");
    press(kTCL_KEY_DECIDE);
    EXPECT_TRUE(shown("->SUN     24:00"));
    // The first press gave 24:00; 40 more complete the 41 values and end at 23:45 again. Unlike
    // the game assignments, this menu does not compare values when it leaves.
    press(kTCL_KEY_DECIDE, 40);
    EXPECT_TRUE(shown("->SUN     23:45"));
    cursorTo("EXIT");
    EXPECT_EQ(decideThen(1), "TCL_CLOSE_SETTING_MENU::OnExit save setting\n");
}

TEST_F(GenericMenus, CloseSettingKeepsAStoredTimeAndHidesEveryTimeForAnUnknownType) {
    TCL_USER_DATA d;
    d.Init();
    // A type outside the list. Its caption falls back to the last entry, WEEK, while the lines are
    // chosen by the stored value, so no time is shown for it.
    d.ucCloseType = 9;
    // A stored 0 is a proper time, the 19:00 at the start of the range, and must not be replaced
    // by the default 23:45.
    d.ucCloseTimeEveryday = 0;
    ASSERT_EQ(d.Save(), 0);
    TCL_CLOSE_SETTING_MENU menu;
    enter(&menu);
    EXPECT_EQ(menu.GetCloseTime(0).m_hour, 19);
    EXPECT_EQ(menu.GetCloseTime(0).m_minute, 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"CLOSE SETTING", "  SCHEDULE TYPE        WEEK     ", " ", " ",
                                                 "->EXIT", "SELECT WITH SERVICE AND PRESS TEST"}));
}

// ---- input and output ------------------------------------------------------------

class InputTest : public GenericMenus {
protected:
    // Node 1 with players of 13 switches; its input answer holds the
    // system byte and two bytes for each player the request asked for.
    void node(int count, uint8_t players, uint8_t asked, const std::vector<uint8_t>& switches) {
        const uint8_t versions[3] = {0x13, 0x20, 0x10};
        _AM_JVS_NODE_INFO info = jvsnodes::record("NODE;IO", versions, {{0x01, players, 13, 0}});
        std::vector<uint8_t> body{0x01, 0x01};
        body.insert(body.end(), switches.begin(), switches.end());
        // asked can be smaller than players, which gives an answer that lacks the data of the last
        // player.
        jvsnodes::inputs(&in_, asked, 2, 0, 0, 0, body);
        jvsnodes::place(&data_->m_JvsContext, 1, info, &in_);
        // Set apart from the record itself, so a count of 0 can be tested with a node still in
        // place.
        data_->m_JvsContext.m_NodeCount = uint32_t(count);
    }
    // A member because the node context is given its address and the menus read it after node()
    // has returned.
    jvsnodes::Inputs in_{};
};

TEST_F(InputTest, WithoutATwoPlayerNodeAPlainTestLeaves) {
    struct Case {
        int count;
        uint8_t players;
        const char* caption;
    };
    // The first case has a two-player record but a count of 0, so the count decides and the
    // missing node is reported. The second has a node with too few players.
    const Case cases[] = {{0, 2, "NO JVS NODE"}, {1, 1, "NO 2PLAYER"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        node(c.count, c.players, 1, {0x00, 0x00, 0x00});
        TCL_INPUT_TEST_MENU menu;
        EXPECT_EQ(enter(&menu), "TCL_INPUT_TEST_MENU::OnEnter\n");
        EXPECT_EQ(texts(), (std::vector<std::string>{"INPUT TEST", c.caption, "PRESS TEST TO EXIT"}));
        // TEST alone is enough here; the combination with SERVICE is asked for when the switches
        // are on show.
        press(kTCL_KEY_DECIDE);
        EXPECT_EQ(depth(), 0);
    }
}

TEST_F(InputTest, TwoPlayersFollowTheirSwitchesAndOnlyTestWithServiceLeaves) {
    // System TEST; player 1 UP and START; player 2 DOWN, JUMP and SERVICE.
    node(1, 2, 2, {0x80, 0xA0, 0x00, 0x51, 0x00});
    TCL_INPUT_TEST_MENU menu;
    enter(&menu);
    // START and UP of player 1 are the bits 0x80 and 0x20 of 0xA0. SERVICE and TEST have one
    // shared column, and player 2's switch alone turns SERVICE on.
    EXPECT_EQ(texts(), (std::vector<std::string>{"INPUT TEST", "PLAYER      1P      2P ", "UP          ON      OFF",
                                                 "DOWN        OFF     ON ", "RIGHT       OFF     OFF",
                                                 "LEFT        OFF     OFF", "ATTACK      OFF     OFF",
                                                 "JUMP        OFF     ON ", "START       ON      OFF",
                                                 "SERVICE         ON     ", "TEST            ON     ",
                                                 "PRESS TEST AND SERVICE TO EXIT"}));
    // The lines follow the node's switches but leaving follows the keys given to the tick. The
    // node reports TEST and SERVICE as on the whole time, and that does not end the menu.
    press(kTCL_KEY_DECIDE);
    EXPECT_EQ(depth(), 1) << "TEST alone";
    press(kTCL_KEY_SERVICE);
    EXPECT_EQ(depth(), 1) << "SERVICE alone";
    // SERVICE goes down one tick ahead, so that the decide on the next tick is a new press made
    // while SERVICE is already held.
    tick(kTCL_KEY_SERVICE);
    tick(kTCL_KEY_SERVICE | kTCL_KEY_DECIDE);
    EXPECT_EQ(depth(), 0) << "TEST pressed while SERVICE is held";
}

TEST_F(InputTest, APlayerWhoseSwitchesCannotBeParsedShowsOff) {
    // The request asked for one player: player 2 has no data.
    node(1, 2, 1, {0x00, 0x20, 0x00});
    TCL_INPUT_TEST_MENU menu;
    enter(&menu);
    // Player 1 is still read normally; the missing data affects player 2's column alone.
    EXPECT_TRUE(shown("UP          ON      OFF"));
    EXPECT_TRUE(shown("TEST            OFF    "));
    uint8_t push = 0x01;   // the base board's TEST push switch
    data_->m_SwitchData.m_pSwitches = &push;
    // No tick lies between setting the switch and this check. The system byte is 0, so the ON
    // comes from the base board's switch alone: either source is enough.
    EXPECT_TRUE(shown("TEST            ON     "));
    // push is a local, so the pointer is cleared before the fixture's teardown runs.
    data_->m_SwitchData.m_pSwitches = nullptr;
}

// Reads name=value lines, split at the first '='. Lines without one are skipped, a repeated name
// keeps its last value, and a missing file gives an empty map, so a lookup yields an empty text
// and the comparison fails.
std::map<std::string, std::string> outputsFile(const std::string& dir) {
    std::map<std::string, std::string> out;
    std::ifstream in(dir + "/outputs");
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

TEST_F(GenericMenus, OutputLedTwoGoesOnAndOffAndBothAreOffOnEntryAndExit) {
    ASSERT_EQ(amLibInit(), 0);
    ASSERT_EQ(amDipswInit(), 0);
    // Lights both LEDs beforehand, so that the 0 after entering shows that the menu turned them
    // off.
    ASSERT_EQ(amDipswSetLed(3), 0);
    TCL_OUTPUT_TEST_MENU menu;
    EXPECT_EQ(enter(&menu), "TCL_OUTPUT_TEST_MENU::OnEnter\n");
    EXPECT_EQ(outputsFile(stateDir_)["led"], "0");
    cursorTo("SECURTY BOARD LED2");
    press(kTCL_KEY_DECIDE);
    // LED2 is bit 0x02, which the outputs file holds as the number 2.
    EXPECT_EQ(menu.GetLed(), 0x02);
    EXPECT_EQ(outputsFile(stateDir_)["led"], "2");
    EXPECT_TRUE(shown("->SECURTY BOARD LED2     ON "));
    EXPECT_TRUE(shown("  SECURTY BOARD LED1     OFF"));
    press(kTCL_KEY_DECIDE);
    EXPECT_EQ(outputsFile(stateDir_)["led"], "0");
    // Turned on once more, so that the exit has a lit LED to turn off.
    press(kTCL_KEY_DECIDE);
    EXPECT_EQ(outputsFile(stateDir_)["led"], "2");
    cursorTo("EXIT");
    EXPECT_EQ(press(kTCL_KEY_DECIDE), "TCL_OUTPUT_TEST_MENU::OnExit\n");
    EXPECT_EQ(outputsFile(stateDir_)["led"], "0");
    amDipswExit();
}

}  // namespace
