// The game test pages of the root menu on the emulated cabinet: each page
// menu pushed alone on a menu stack with the recording draw engine, its
// switches set in the JVS layer's port words the way the JVS layer leaves
// them after a frame, the settings in the game data's EEPROM image and SRAM.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/board/QbbDriver.h"
#include "servicemenu/card/CardManager.h"
#include "servicemenu/pages/Qx4TestPages.h"
#include "servicemenu/tcl/TclTest.h"
#include "src/system/ArcadeManager.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/InterfaceJvsManager.h"
#include "tests/game/data/BackupFixture.h"
#include "tests/support/JvsPortsSaved.h"
#include "tests/support/TclRecorder.h"

namespace {

using J = _sInterfaceJvs;

// Switch bits of a JVS port word. TEST and SERVICE exist twice, as panel bits and as base board
// bits, and the pages do not treat the two alike everywhere, so the tests name them apart.
constexpr uint32_t kUP = 0x20000000, kDOWN = 0x10000000, kSHOT1 = 0x02000000, kSHOT2 = 0x01000000;
constexpr uint32_t kTEST = 0x1, kSERVICE = 0x40000000;
constexpr uint32_t kBOARD_TEST = 0x2, kBOARD_SERVICE = 0x4;
constexpr unsigned long kWhite = 0xffffffff, kGrey = 0x808080ff;

// Runs a page without the program around it. The tests write the port words by hand, step the
// stack with OnTick and read the recorded draw. The pages reach the settings through g_pBackup,
// which points at backup_ for the length of a test.
class Qx4Pages : public backuptest::BackupFixture {
protected:
    void SetUp() override {
        BackupFixture::SetUp();
        // Saved before the lines below overwrite the static port list and switch words, so that
        // TearDown can put them back for other tests.
        jvsPorts_.save();
        // Maps each port to the device of the same index, which is what lets hold and trigger
        // write devList[0] and devList[1] directly.
        for (uint32_t i = 0; i < J::kPorts; ++i) J::ulPortList[i] = i;
        release();
        backup_ = start(backup::kPROGRAM_SERVICE_MENU);
        g_pBackup = backup_.get();
        // The lock flags are static and would otherwise carry over from an earlier test.
        for (int s = 0; s < 2; ++s) cardManager::m_isJVSOutput_[s] = cardManager::m_isJVSLock_[s] = 0;
    }
    void TearDown() override {
        release();
        while (test_.OnTick(0) > 0) test_.DeleteMenu();
        // The stack holds plain pointers to these pages, so they are destroyed only after the loop
        // above has emptied it.
        pages_.clear();
        for (int s = 0; s < 2; ++s) cardManager::m_isJVSOutput_[s] = cardManager::m_isJVSLock_[s] = 0;
        // Cleared before the object goes, so the global never points at a destroyed backup.
        g_pBackup = nullptr;
        backup_.reset();
        jvsPorts_.restore();
        BackupFixture::TearDown();
    }

    // Port 1 is device 0, port 2 device 1.
    static void hold(uint32_t port1, uint32_t port2 = 0) {
        // Sets the level of both ports: hold(x) also lets go of whatever was held on port 2. The
        // trigger words stay as they are.
        J::devList[0].ulStatus = port1;
        J::devList[1].ulStatus = port2;
    }
    // Sets the edge of both ports by hand. Nothing in the fixture ends it after a frame, so it
    // stays on for every tick and draw until release or the next trigger.
    static void trigger(uint32_t port1, uint32_t port2 = 0) {
        J::devList[0].ulTrigger = port1;
        J::devList[1].ulTrigger = port2;
    }
    static void release() {
        // Clears the repeat words too, so a test that drives the repeat by hand leaves nothing
        // behind.
        for (auto& d : J::devList) d.ulStatus = d.ulTrigger = d.ulRepeat = 0;
    }
    // A frame: one tick and the two draws.
    int frame() {
        // The depth is the tick's result, taken before the draws; 0 means the stack is empty. Two
        // draws follow each tick, so a page that acts on triggers while drawing sees the same push
        // twice.
        int depth = test_.OnTick(0);
        render();
        render();
        return depth;
    }
    // A press (switch on for a frame) and a released frame; the depth after.
    int press(uint32_t port1, uint32_t port2 = 0) {
        // Two ticks and four draws in all, which matters to tests that count frames. The result is
        // the depth of the released frame, so a page that leaves on the push already shows as 0.
        hold(port1, port2);
        trigger(port1, port2);
        frame();
        release();
        return frame();
    }
    void enter(TCL_MENU* page) {
        ASSERT_EQ(test_.AddMenu(page), 0);
        // The first frame runs the tick that enters the page, so its screen can be read right
        // after this.
        frame();
    }
    void render() {
        // The recorder gathers texts until it is cleared; clearing first leaves exactly one draw
        // to look at.
        draw_.clear();
        test_.OnRender(TCL_LOCATOR(10, 3));
    }
    // Draws again before looking, so the text is current, but the call counts as one more draw for
    // a page that counts them. Gives an empty string both for an empty text and for a cell with
    // nothing drawn.
    std::string text(int column, int row) {
        render();
        const testsupport::DrawnText* t = draw_.at(column, row);
        return t ? t->text : std::string();
    }
    // The row the arrow stands on, -1 without one.
    int arrowRow(int column) {
        // Also one more draw, as in text. It looks for an arrow drawn as a text of its own, so a
        // row that joins arrow and label does not match.
        render();
        for (const auto& t : draw_.texts)
            if (t.text == "->" && t.column == column) return t.row;
        return -1;
    }
    // EEPROM bus transactions since the last call.
    size_t eepromWrites() {
        // Reading the count also clears it, so a bare call serves to drop the traffic so far, such
        // as that of entering a page.
        size_t n = cabinet_.eeprom().transactions().size();
        cabinet_.eeprom().clearTransactions();
        return n;
    }

    // A page menu that lives until the stack is emptied.
    template <class P>
    P* make() {
        // The vector may move its pointers as it grows, but the pages themselves stay where they
        // are, so the returned pointer holds until pages_ is cleared.
        pages_.push_back(std::make_unique<P>());
        return static_cast<P*>(pages_.back().get());
    }

    std::unique_ptr<backup> backup_;
    testsupport::RecordingDraw draw_;
    std::vector<std::unique_ptr<TCL_MENU>> pages_;
    // Declared after pages_, so it is destroyed before the pages it points to.
    TCL_TEST test_;

private:
    testsupport::JvsPortsSaved jvsPorts_;
};

// ---- INPUT TEST --------------------------------------------------------------------

TEST_F(Qx4Pages, InputTestShowsEachPanelsSwitchesAndTheBaseBoardRows) {
    // Column 28 belongs to panel 1 and column 33 to panel 2. Rows 14 and 15 have a single cell at
    // column 31 for TEST and SERVICE, which is why TEST on panel 2 shows in the same place as the
    // base board's.
    struct Case {
        const char* name;
        uint32_t port1, port2;
        std::vector<std::pair<std::pair<int, int>, std::string>> cells;   // (column, row) text
    };
    const Case cases[] = {
        {"UP on panel 2", 0, kUP, {{{28, 6}, "OFF"}, {{33, 6}, " ON"}, {{28, 7}, "OFF"}, {{33, 7}, "OFF"}}},
        {"START and card switch on panel 1", 0x80000000 | 0x00400000, 0,
         {{{28, 12}, " ON"}, {{28, 13}, " ON"}, {{33, 12}, "OFF"}, {{28, 6}, "OFF"}}},
        {"base board TEST only", kBOARD_TEST, 0, {{{31, 14}, " ON"}, {{31, 15}, "OFF"}}},
        {"base board SERVICE only", kBOARD_SERVICE, 0, {{{31, 14}, "OFF"}, {{31, 15}, " ON"}}},
        {"panel 2 TEST", 0, kTEST, {{{31, 14}, " ON"}, {{31, 15}, "OFF"}}},
        {"nothing", 0, 0, {{{31, 14}, "OFF"}, {{31, 15}, "OFF"}, {{28, 10}, "OFF"}}},
    };
    auto* page = make<qx4_input_test>();
    enter(page);
    EXPECT_EQ(text(10, 3), "INPUT TEST");
    EXPECT_EQ(text(10, 13), "CARD INSERTED SW");
    EXPECT_EQ(text(10, 20), "PRESS TEST AND SERVICE BUTTON TO EXIT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the levels are set, without triggers: the cells follow the held switches, and the
        // page stays on the stack.
        hold(c.port1, c.port2);
        EXPECT_EQ(frame(), 1);
        for (const auto& cell : c.cells) EXPECT_EQ(text(cell.first.first, cell.first.second), cell.second);
        release();
    }
}

TEST_F(Qx4Pages, InputTestLeavesOnlyOnTestAndServiceTogether) {
    // What is held and what was pressed in this very frame, for each port. The page leaves when
    // one of the two buttons is pressed while the other is held, and the two may come from
    // different ports.
    struct Step {
        uint32_t held1, trig1, held2, trig2;
    };
    struct Case {
        const char* name;
        Step step;
        bool leaves;
    };
    const Case cases[] = {
        {"TEST alone", {kTEST, kTEST, 0, 0}, false},
        {"SERVICE alone", {kSERVICE, kSERVICE, 0, 0}, false},
        {"base board TEST alone", {kBOARD_TEST, kBOARD_TEST, 0, 0}, false},
        {"TEST held, SERVICE pressed", {kTEST | kSERVICE, kSERVICE, 0, 0}, true},
        {"SERVICE held, TEST pressed", {kTEST | kSERVICE, kTEST, 0, 0}, true},
        {"base board SERVICE held, panel 2 TEST pressed", {kBOARD_SERVICE, 0, kTEST, kTEST}, true},
        {"base board TEST held, base board SERVICE pressed", {kBOARD_TEST | kBOARD_SERVICE, kBOARD_SERVICE, 0, 0},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* page = make<qx4_input_test>();
        enter(page);
        hold(c.step.held1, c.step.held2);
        trigger(c.step.trig1, c.step.trig2);
        test_.OnTick(0);
        release();
        // The tick with the switches on only makes the decision; the depth is read on the next
        // tick, which gives 0 if the page has left.
        EXPECT_EQ(test_.OnTick(0), c.leaves ? 0 : 1);
        while (test_.OnTick(0) > 0) test_.DeleteMenu();
    }
}

// ---- OUTPUT TEST -------------------------------------------------------------------

TEST_F(Qx4Pages, OutputTestFlipsALockOncePerPushAndLeavesWithBothOff31TicksAfterExit) {
    auto* page = make<qx4_output_test>();
    enter(page);
    EXPECT_EQ(arrowRow(10), 18) << "the first visit starts on EXIT";
    // EXIT is the last line, so DOWN wraps to the first lock on row 10.
    press(kDOWN);
    EXPECT_EQ(arrowRow(10), 10);
    EXPECT_EQ(text(29, 10), "OFF");

    // One push over a frame's two draws, and the guard's frames after it.
    press(kTEST);
    EXPECT_EQ(text(29, 10), " ON");
    EXPECT_EQ(cardManager::m_isJVSOutput_[0], 1);
    EXPECT_EQ(cardManager::m_isJVSLock_[0], 1);
    EXPECT_EQ(cardManager::m_isJVSLock_[1], 0);
    // Four frames are eight draws, enough to run out the guard that follows a flip. Without them
    // the next push could be swallowed.
    for (int i = 0; i < 4; ++i) frame();
    press(0, kSHOT1);
    EXPECT_EQ(text(29, 10), "OFF") << "SHOT1 on panel 2 flips it back";
    EXPECT_EQ(cardManager::m_isJVSLock_[0], 0);
    for (int i = 0; i < 4; ++i) frame();

    press(0, kDOWN);
    EXPECT_EQ(arrowRow(10), 11);
    // The base board's TEST decides on this page as well as TEST and SHOT1 on the panels.
    press(kBOARD_TEST);
    EXPECT_EQ(text(29, 11), " ON");
    EXPECT_EQ(cardManager::m_isJVSLock_[1], 1);

    // EXIT with a lock on: 31 ticks with the cursor frozen, then both off.
    press(kSERVICE);
    EXPECT_EQ(arrowRow(10), 18);
    // The decide on EXIT is stepped by hand rather than with press, so that the count below starts
    // with the first frame after it.
    hold(kTEST);
    trigger(kTEST);
    EXPECT_EQ(frame(), 1);
    release();
    int ticks = 0;
    while (frame() == 1 && ticks < 100) {
        ++ticks;
        if (ticks == 10) {
            press(kUP);
            // The press inside the loop ran two frames of its own. Adding them keeps ticks equal
            // to the frames since the decide; the limit of 100 ends the loop if the page never
            // leaves.
            ticks += 2;
            EXPECT_EQ(arrowRow(10), 18) << "frozen while leaving";
        }
    }
    EXPECT_EQ(ticks, 31);
    // The 2P lock was still on when EXIT was chosen, so it is the leaving that turned it off.
    EXPECT_EQ(cardManager::m_isJVSOutput_[0], 0);
    EXPECT_EQ(cardManager::m_isJVSOutput_[1], 0);

    // The cursor is kept for the next visit.
    enter(page);
    EXPECT_EQ(arrowRow(10), 18);
    EXPECT_EQ(text(29, 11), "OFF");
}

TEST_F(Qx4Pages, OutputTestGuardKeepsATriggerSeenByBothDrawsFromFlippingTwice) {
    auto* page = make<qx4_output_test>();
    enter(page);
    // From EXIT on row 18 UP goes to 11, then to 10.
    press(kUP);
    press(kUP);
    ASSERT_EQ(arrowRow(10), 10);
    // The trigger is left on over all the draws below, as if every one of them saw the push. The
    // tick itself does not draw, so the first render is the one that flips.
    trigger(kSHOT1);
    test_.OnTick(0);
    for (int i = 0; i < 7; ++i) render();
    EXPECT_EQ(cardManager::m_isJVSOutput_[0], 1) << "the flip's draw and six more hold off a second flip";
    // Seven draws have passed: one flip and six held off. The next one is free to flip again and
    // turns the output back to 0.
    trigger(kSHOT1);
    render();
    release();
    EXPECT_EQ(cardManager::m_isJVSOutput_[0], 0) << "the eighth flips";
}

// ---- GAME ASSIGNMENT ---------------------------------------------------------------

TEST_F(Qx4Pages, GameAssignmentCyclesEachSettingThroughItsTexts) {
    struct Case {
        // A new page starts on EXIT, and the first DOWN wraps to row 7. Lines without a setting
        // are passed over, so seven downs reach row 14, not 13.
        int downs;   // from EXIT
        int row;
        std::vector<std::string> shown;   // before and after each decide
    };
    // With doubles off the doubles match count on row 17 is skipped, and the cases for rows 18 and
    // 19 would land one line too far.
    backup_->setDoubles(true);
    const Case cases[] = {
        {1, 7, {"ADVERTISE SOUND   [ OFF ]", "ADVERTISE SOUND   [  ON ]", "ADVERTISE SOUND   [ OFF ]"}},
        {3, 9,
         {"CARD R/W 1P USE   [ ON ]", "CARD R/W 1P USE   [ OFF ]", "CARD R/W 1P USE   [ OUT OF SERVICE ]",
          "CARD R/W 1P USE   [ ON ]"}},
        {7, 14,
         {"DIFFICULTY        [ NORMAL ]", "DIFFICULTY        [ HARD ]", "DIFFICULTY        [ VERY HARD ]",
          "DIFFICULTY        [ EASY ]", "DIFFICULTY        [ NORMAL ]"}},
        {11, 18, {"TIE BREAK (VS)    [ OFF ]", "TIE BREAK (VS)    [ ON ]", "TIE BREAK (VS)    [ ONLY ]",
                  "TIE BREAK (VS)    [ OFF ]"}},
        {12, 19, {"SERVER (VS)       [ RANDOM ]", "SERVER (VS)       [ CHALLENGER ]", "SERVER (VS)       [ RANDOM ]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto* page = make<qx4_game_assignment>();
        enter(page);
        for (int i = 0; i < c.downs; ++i) press(kDOWN);
        ASSERT_EQ(arrowRow(2), c.row);
        // Start from the case's first text.
        for (int i = 0; i < 8 && text(5, c.row) != c.shown[0]; ++i) press(kSHOT1);
        for (size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(text(5, c.row), c.shown[i]) << i;
            // There is one decide for each text, so a setting ends one step beyond its last text.
            // TIE BREAK thus stops at ON, not ONLY, and row 16 stays selectable for the case after
            // it.
            press(kSHOT1);
        }
        // Takes the page off so the next case starts with a new one alone on the stack; the tick
        // lets the removal take effect.
        test_.DeleteMenu();
        test_.OnTick(0);
    }
    auto* page = make<qx4_game_assignment>();
    enter(page);
    // Six UPs from EXIT pass 20, 19, 18, 17 and 16 and stop at 15. Both match count lines above
    // are selectable here, as doubles is on and TIE BREAK is at ON.
    press(kUP);
    press(kUP);
    press(kUP);
    press(kUP);
    press(kUP);
    press(kUP);
    ASSERT_EQ(arrowRow(2), 15);
    std::vector<int> counts;
    for (int i = 0; i < 7; ++i) {
        counts.push_back(backup_->getMatch_cpu());
        press(0, kTEST);
    }
    // The count runs from 1 to 6 and wraps: 5 % 6 + 1 = 6, then 6 % 6 + 1 = 1. Seven samples give
    // six steps, so the wrap is met wherever the count started.
    for (size_t i = 1; i < counts.size(); ++i) EXPECT_EQ(counts[i], counts[i - 1] % 6 + 1);
}

TEST_F(Qx4Pages, GameAssignmentSkipsAndGreysTheMatchCountsTheRulesTurnOff) {
    auto* page = make<qx4_game_assignment>();
    enter(page);
    EXPECT_EQ(arrowRow(2), 22) << "the first visit starts on EXIT";
    press(kDOWN);
    EXPECT_EQ(arrowRow(2), 7);
    press(kUP);
    press(kUP);
    EXPECT_EQ(arrowRow(2), 20) << "UP from ADVERTISE SOUND wraps to EXIT, then DEUCE";

    struct Case {
        // Doubles off turns off row 17 and tie break 2 turns off row 16. With both, DOWN from 15
        // goes straight to 18 and UP comes straight back.
        bool doubles;
        int tiebreak;
        int fromRow, downTo, upBack;
        bool vsGrey, dblGrey;
    };
    const Case cases[] = {
        {false, 0, 16, 18, 16, false, true},   // MATCH COUNT (VS) down to TIE BREAK
        {false, 2, 15, 18, 15, true, true},    // CPU down to TIE BREAK and back
        {true, 2, 15, 17, 15, true, false},    // only VS skipped
        {true, 0, 15, 16, 15, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.doubles) + " " + std::to_string(c.tiebreak));
        backup_->setDoubles(c.doubles);
        backup_->setTiebreak(c.tiebreak);
        // One page serves all cases, so the cursor is wherever the last case left it. Walking down
        // wraps at the end and finds the row; 20 presses are more than a full round.
        for (int i = 0; i < 20 && arrowRow(2) != c.fromRow; ++i) press(kDOWN);
        ASSERT_EQ(arrowRow(2), c.fromRow);
        press(0, kDOWN);
        EXPECT_EQ(arrowRow(2), c.downTo);
        press(kUP);
        EXPECT_EQ(arrowRow(2), c.upBack);
        // Draws once more so that draw_ holds this state. A line that is turned off is still
        // drawn, in grey and with a dash for its value, so at() has a text to return for both
        // rows.
        render();
        EXPECT_EQ(draw_.at(5, 16)->colour, c.vsGrey ? kGrey : kWhite);
        EXPECT_EQ(draw_.at(5, 17)->colour, c.dblGrey ? kGrey : kWhite);
        if (c.vsGrey) {
            EXPECT_EQ(draw_.at(5, 16)->text, "MATCH COUNT (VS)  [ - ]");
        }
        if (c.dblGrey) {
            EXPECT_EQ(draw_.at(5, 17)->text, "MATCH COUNT (DBL) [ - ]");
        }
    }
}

TEST_F(Qx4Pages, GameAssignmentWritesTheImageOnceOnLeavingAndOnlyAfterAChange) {
    std::vector<uint8_t> before = backuptest::imageData(rom());
    ASSERT_FALSE(before.empty());
    {
        auto* page = make<qx4_game_assignment>();
        enter(page);
        // Drops the bus traffic from the start and from entering, so that the next count covers
        // the leaving alone.
        eepromWrites();
        EXPECT_EQ(press(kBOARD_TEST), 0);
        EXPECT_EQ(eepromWrites(), 0u) << "no decide, no write";
        EXPECT_EQ(backuptest::imageData(rom()), before);
    }
    // A reference write's bus traffic.
    backup_->updateBackup_eeprom_data();
    // One save takes many bus transactions, and their number is measured here rather than written
    // down. Finding the same number after EXIT shows that two decides led to one save.
    size_t oneWrite = eepromWrites();
    ASSERT_GT(oneWrite, 0u);

    auto* page = make<qx4_game_assignment>();
    enter(page);
    for (int i = 0; i < 7; ++i) press(kDOWN);
    ASSERT_EQ(arrowRow(2), 14);
    int difficulty = backup_->getDifficulty();
    press(kTEST);
    press(kTEST);
    // There are four difficulties, so two decides move the value by two around the ring: 1 becomes
    // 3, and 3 becomes 1.
    EXPECT_EQ(backup_->getDifficulty(), (difficulty + 2) % 4);
    EXPECT_EQ(eepromWrites(), 0u) << "the settings wait for EXIT";
    // UP goes back one line, so the first DOWN returns to 14; the other seven pass 15, 16, 17, 18,
    // 19 and 20 and reach EXIT on 22. That takes both match count lines being selectable.
    press(kUP);
    for (int i = 0; i < 8; ++i) press(kDOWN);
    ASSERT_EQ(arrowRow(2), 22);
    EXPECT_EQ(press(kSHOT1), 0);
    EXPECT_EQ(eepromWrites(), oneWrite);

    // A second object loads its settings from the stored image, so it shows what was written and
    // not what backup_ holds in memory.
    auto again = std::make_unique<backup>(backup::kPROGRAM_GAME);
    again->init();
    EXPECT_EQ(again->getDifficulty(), (difficulty + 2) % 4) << "the stored image holds the change";
}

// ---- CLOSE SETTING -----------------------------------------------------------------

TEST_F(Qx4Pages, CloseSettingStepsTypesAndTimesAndKeepsTheDayTimes) {
    // The schedule types are 0 for OFF, 1 for EVERY DAY and 2 for WEEK, and a decide steps through
    // them in that order.
    backup_->setClose_setting_everyday(0);
    auto* page = make<qx4_close_setting>();
    enter(page);
    EXPECT_EQ(arrowRow(2), 17) << "the schedule's EXIT line first";
    EXPECT_EQ(text(10, 7), "SCHEDULE TYPE    OFF");
    EXPECT_EQ(text(15, 8), "");
    press(kDOWN);
    EXPECT_EQ(arrowRow(2), 7);
    press(kTEST);
    EXPECT_EQ(text(10, 7), "SCHEDULE TYPE    EVERY DAY");
    EXPECT_EQ(text(15, 8), "CLOSE");

    // Every day at 29:00: one decide wraps it to 19:00.
    backup_->setClose_setting_time(40, 0);
    press(kDOWN);
    EXPECT_EQ(arrowRow(2), 9);
    EXPECT_EQ(text(15, 9), "29:00");
    press(kSHOT1);
    EXPECT_EQ(text(15, 9), "19:00");
    EXPECT_EQ(backup_->getClose_setting_time(0), 0);

    // Holding SHOT1 steps at the JVS layer's repeat.
    hold(kSHOT1);
    for (int i = 0; i < 3; ++i) {
        // Steps come from the repeat word and not from the held level: three frames with repeat on
        // give 19:15, 19:30 and 19:45, and the frames between them add nothing. Each repeat steps
        // once though its frame is drawn twice.
        J::devList[0].ulRepeat = kSHOT1;
        frame();
        J::devList[0].ulRepeat = 0;
        frame();
    }
    release();
    EXPECT_EQ(text(15, 9), "19:45");

    // WEEK: the seven day lines; then OFF keeps them for the next WEEK.
    press(kUP);
    press(kTEST);
    EXPECT_EQ(text(10, 7), "SCHEDULE TYPE    WEEK");
    // In WEEK every day has its own line from row 9 on, so three downs from row 7 reach row 11.
    press(kDOWN);
    press(kDOWN);
    press(kDOWN);
    EXPECT_EQ(arrowRow(2), 11);
    // Changes Tuesday's time, and the line is then kept to be compared after the schedule has been
    // OFF.
    press(kTEST);
    std::string tuesday = text(5, 11);
    EXPECT_EQ(tuesday.substr(0, 4), "TUE ");
    press(kUP);
    press(kUP);
    press(kUP);
    press(kTEST);
    EXPECT_EQ(text(10, 7), "SCHEDULE TYPE    OFF");
    EXPECT_EQ(arrowRow(2), 7);
    EXPECT_EQ(text(5, 11), "");
    // With the schedule OFF there are no time lines to stop at, and DOWN goes from the type
    // straight to EXIT.
    press(kDOWN);
    EXPECT_EQ(arrowRow(2), 17);
    press(kUP);
    // Two decides go from OFF over EVERY DAY back to WEEK.
    press(kTEST);
    press(kTEST);
    EXPECT_EQ(text(5, 11), tuesday);

    // EXIT writes the image.
    cabinet_.eeprom().clearTransactions();
    // The cursor is on the first line, so UP wraps to EXIT.
    press(kUP);
    ASSERT_EQ(arrowRow(2), 17);
    EXPECT_EQ(press(kTEST), 0);
    EXPECT_GT(eepromWrites(), 0u);
    auto again = std::make_unique<backup>(backup::kPROGRAM_GAME);
    again->init();
    EXPECT_EQ(again->getClose_setting_everyday(), 2);
}

TEST_F(Qx4Pages, CloseSettingLeftWithoutAChangeWritesNothing) {
    auto* page = make<qx4_close_setting>();
    enter(page);
    // The cursor starts on EXIT, so the TEST below leaves at once; entering traffic is dropped
    // first.
    eepromWrites();
    EXPECT_EQ(press(kTEST), 0);
    EXPECT_EQ(eepromWrites(), 0u);
}

// ---- BACKUP DATA CLEAR -------------------------------------------------------------

TEST_F(Qx4Pages, BackupDataClearClearsOnYesAndLeavesOnTheNextDecide) {
    backup_->setTotal_coin(77);
    // Writes the 77 to the SRAM as well, so that a clear which reached only memory would be caught
    // by the second backup object below.
    backup_->updateBackup_sram_data_all();
    {
        auto* page = make<qx4_backup_data_clear>();
        enter(page);
        EXPECT_EQ(arrowRow(12), 8) << "NO first";
        EXPECT_EQ(press(kTEST), 0);
        EXPECT_EQ(backup_->getTotal_coin(), 77u) << "NO clears nothing";
    }
    auto* page = make<qx4_backup_data_clear>();
    enter(page);
    EXPECT_EQ(arrowRow(12), 8) << "a visit left with NO starts on NO";
    press(kUP);
    EXPECT_EQ(arrowRow(12), 7);
    // The depth stays 1: the page does not leave after a clear but shows the result in place of
    // the NO line and waits for one more decide.
    EXPECT_EQ(press(kSHOT1), 1);
    EXPECT_EQ(text(15, 8), "COMPLETED");
    EXPECT_EQ(text(10, 25), "PRESS TEST BUTTON TO EXIT");
    EXPECT_EQ(text(10, 26), "");
    EXPECT_EQ(backup_->getTotal_coin(), 0u);
    // Loads its counters anew, so the 0 comes from the SRAM and not from backup_.
    auto again = std::make_unique<backup>(backup::kPROGRAM_GAME);
    again->init();
    EXPECT_EQ(again->getTotal_coin(), 0u) << "the cleared image reached the SRAM";
    press(kDOWN);
    EXPECT_EQ(arrowRow(12), 7) << "frozen once done";
    EXPECT_EQ(press(kTEST), 0);
    // Pushing the same page again after a clear resets it: the arrow is back on NO and the result
    // text is gone.
    enter(page);
    EXPECT_EQ(arrowRow(12), 8);
    EXPECT_EQ(text(15, 8), "NO  (CANCEL)");
}

TEST_F(Qx4Pages, BackupDataClearShowsFailedWhenTheSramWriteFails) {
    auto* page = make<qx4_backup_data_clear>();
    enter(page);
    // YES and NO are the only two lines, so DOWN from NO wraps to YES.
    press(kDOWN);
    // Only the SRAM write request fails, and only during this press; it works again before the
    // page is read and left.
    board().failRequest(qbb::kIoctlSramWrite, true);
    press(kTEST);
    board().failRequest(qbb::kIoctlSramWrite, false);
    EXPECT_EQ(text(15, 8), "FAILED");
    EXPECT_EQ(press(kTEST), 0);
}


// ---- BOOKKEEPING -------------------------------------------------------------------

namespace bookkeeping {

// Offsets of the counters in the bookkeeping image.
constexpr uint32_t kGAMES = 676, kCARD1 = 680, kCARD2 = 684, kTOTAL_TIME = 696, kPLAY_TIME = 700;
// Each counter is a 4-byte word, so zone n lies at kZONE0 + 4 * n. The 1P play time line of the
// second screen shows kAI_TIME, while kSIDE1_TIME and kSIDE2_TIME go into the average.
constexpr uint32_t kSIDE1_TIME = 704, kSIDE2_TIME = 708, kAI_TIME = 712, kZONE0 = 732, kVS_COUNT = 812;
constexpr uint32_t kSELECT0 = 820;

}  // namespace bookkeeping

// The first screen reads the cabinet's static bookkeeping and node count, not the game's backup.
// Both are saved here and put back before the base fixture is taken down, as the tests overwrite
// them.
class Bookkeeping : public Qx4Pages {
protected:
    void SetUp() override {
        Qx4Pages::SetUp();
        saved_ = arcade::_sArcadeManager::_arcadeContext.backup.m_Bookkeeping;
        nodes_ = _sInterfaceJvsManager::_nDetectNodes;
    }
    void TearDown() override {
        arcade::_sArcadeManager::_arcadeContext.backup.m_Bookkeeping = saved_;
        _sInterfaceJvsManager::_nDetectNodes = nodes_;
        Qx4Pages::TearDown();
    }
    // The cabinet's coin and credit counters, which the page copies each tick.
    static void cabinetCounters(std::vector<uint32_t> counters) {
        auto& book = arcade::_sArcadeManager::_arcadeContext.backup.m_Bookkeeping;
        // Sets at most the eight counters; places beyond the end of a shorter list keep their
        // value.
        for (size_t i = 0; i < counters.size() && i < 8; ++i) book.counter[i] = counters[i];
    }
    // Cells of a screen, from column 15 (5 for the characters).
    std::vector<std::string> lines(int column, int first, int last) {
        std::vector<std::string> out;
        // Draws once for each row. A row with nothing on it gives an empty string, so the result
        // has last - first + 1 entries.
        for (int row = first; row <= last; ++row) out.push_back(text(column, row));
        return out;
    }

    AM_CREDIT_BOOKKEEPING saved_{};
    int32_t nodes_ = 0;
};

TEST_F(Bookkeeping, CoinScreenShowsTwoOrFourChutesAndEveryOverflowForm) {
    struct Case {
        const char* name;
        int32_t nodes;
        std::vector<uint32_t> counters;   // chutes 1-4, total coins, credit, service, total credit
        std::vector<std::string> rows;    // rows 3 to 11
    };
    // The top value of a counter means that it has overflowed, and any total that includes it
    // shows OVERFLOW too.
    const uint32_t X = 0xFFFFFFFF;
    // The stored totals are 0, so the totals shown must be sums. One board counts two chutes: 5 +
    // 7 = 12, leaving out the two 100s; two boards give 5 + 7 + 1 + 2 = 15. Sums that pass 32 bits
    // must not wrap: 0xFFFFFFF0 + 0x10 would come out as 0, and 3000000000 + 2000000000 is also
    // too large.
    const Case cases[] = {
        {"one board", 1, {5, 7, 100, 100, 0, 12, 3, 0},
         {"COIN1             5", "COIN2             7", "", "", "TOTAL COINS       12", "",
          "COIN    CREDIT    12", "SERVICE CREDIT    3", "TOTAL   CREDIT    15"}},
        {"two boards", 2, {5, 7, 1, 2, 0, 0, 0, 0},
         {"COIN1             5", "COIN2             7", "COIN3             1", "COIN4             2",
          "TOTAL COINS       15", "", "COIN    CREDIT    0", "SERVICE CREDIT    0", "TOTAL   CREDIT    0"}},
        {"an overflowed chute", 1, {X, 1, 0, 0, 0, 3000000000u, 2000000000u, 0},
         {"COIN1             OVERFLOW", "COIN2             1", "", "", "TOTAL COINS       OVERFLOW", "",
          "COIN    CREDIT    3000000000", "SERVICE CREDIT    2000000000", "TOTAL   CREDIT    OVERFLOW"}},
        {"a sum past the top", 1, {0xFFFFFFF0u, 0x10, 0, 0, 0, X, 0, 0},
         {"COIN1             4294967280", "COIN2             16", "", "", "TOTAL COINS       OVERFLOW", "",
          "COIN    CREDIT    OVERFLOW", "SERVICE CREDIT    0", "TOTAL   CREDIT    OVERFLOW"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the page is entered, since the number of boards decides whether two or four
        // chutes are shown.
        _sInterfaceJvsManager::_nDetectNodes = c.nodes;
        cabinetCounters(c.counters);
        auto* page = make<qx4_bookkeeping>();
        enter(page);
        EXPECT_EQ(text(15, 1), "BOOKKEEPING (1/5)");
        EXPECT_EQ(lines(15, 3, 11), c.rows);
        EXPECT_EQ(text(10, 27), "PRESS TEST BUTTON TO CONTINUE");
        test_.DeleteMenu();
        test_.OnTick(0);
    }
}

TEST_F(Bookkeeping, GamesScreenShowsTimesRatesAndTheAverage) {
    using namespace bookkeeping;
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> counters;
        std::vector<std::pair<int, std::string>> rows;
    };
    // One of each unit, 90061 seconds, so that a wrong divisor for any unit shows in the text.
    const uint32_t kDHMS = 86400 + 3600 + 60 + 1;
    // Percentages are cut, not rounded: 2 card players in 3 games give 66.6%. 45031 s is 12 h 30 m
    // 31 s, half of 90061. The average takes both sides: 100 + 21 = 121 s for one game is 2m 1s,
    // and 602 s over three games is 200 s, or 3m20s.
    const Case cases[] = {
        {"no games",
         {},
         {{3, "NUMBER OF GAMES                  0"},
          {9, "CARD PLAYER                   0.0%"},
          {11, "TOTAL TIME             0d 0h 0m 0s"},
          {18, "PLAY TIME RATE                0.0%"},
          {23, "AVERAGE  PLAY TIME     0d 0h 0m 0s"}}},
        {"1d 1h 1m 1s and 59 s",
         {{kTOTAL_TIME, kDHMS}, {kPLAY_TIME, 45031}, {kAI_TIME, 59}, {kGAMES, 3}, {kCARD1, 1}, {kCARD2, 1}},
         {{11, "TOTAL TIME             1d 1h 1m 1s"},
          {13, "TOTAL PLAY TIME        0d12h30m31s"},
          {14, "   1P PLAY TIME        0d 0h 0m59s"},
          {9, "CARD PLAYER                  66.6%"},
          {18, "PLAY TIME RATE               50.0%"},
          {19, "  1P TIME RATE                0.0%"}}},
        {"one game: the two sides' sum",
         {{kGAMES, 1}, {kSIDE1_TIME, 100}, {kSIDE2_TIME, 21}},
         {{23, "AVERAGE  PLAY TIME     0d 0h 2m 1s"}}},
        {"three games: halves first",
         {{kGAMES, 3}, {kSIDE1_TIME, 301}, {kSIDE2_TIME, 301}},
         {{23, "AVERAGE  PLAY TIME     0d 0h 3m20s"}}},
        {"overflowed counters",
         {{kGAMES, 0xFFFFFFFF}, {kTOTAL_TIME, 0xFFFFFFFF}, {kSIDE1_TIME, 0xFFFFFFFF}, {kAI_TIME, 0xFFFFFFFF}},
         {{3, "NUMBER OF GAMES           OVERFLOW"},
          {11, "TOTAL TIME          OVERFLOW"},
          {14, "   1P PLAY TIME     OVERFLOW"},
          {19, "  1P TIME RATE              100.0%"},
          {23, "AVERAGE  PLAY TIME  OVERFLOW"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one SRAM image, so every counter used here is zeroed first; a case then
        // lists only what differs from 0.
        for (uint32_t offset : {kGAMES, kCARD1, kCARD2, kTOTAL_TIME, kPLAY_TIME, kSIDE1_TIME, kSIDE2_TIME, kAI_TIME})
            backup_->writeLong_sram(offset, 0);
        for (const auto& [offset, value] : c.counters) backup_->writeLong_sram(offset, value);
        auto* page = make<qx4_bookkeeping>();
        enter(page);
        // The first decide turns from the coin screen to the games screen.
        press(kTEST);
        EXPECT_EQ(text(15, 1), "BOOKKEEPING (2/5)");
        for (const auto& [row, line] : c.rows) EXPECT_EQ(text(15, row), line) << row;
        test_.DeleteMenu();
        test_.OnTick(0);
    }
}

TEST_F(Bookkeeping, FiveDecidesLeaveAndTheNextVisitStartsOnTheFirstScreen) {
    using namespace bookkeeping;
    // Gives the later screens a value to show. Zones are listed from row 4 down, so zone 17, the
    // one set to the top value, is on row 21.
    backup_->writeLong_sram(kZONE0, 9);
    backup_->writeLong_sram(kZONE0 + 4 * 17, 0xFFFFFFFF);
    backup_->writeLong_sram(kVS_COUNT, 4);
    backup_->writeLong_sram(kSELECT0, 2);
    auto* page = make<qx4_bookkeeping>();
    enter(page);
    const struct {
        const char* header;
        int column, row;
        const char* line;
    } screens[] = {
        {"BOOKKEEPING (1/5)", 15, 7, "TOTAL COINS       0"},
        {"BOOKKEEPING (2/5)", 15, 3, "NUMBER OF GAMES                  0"},
        {"BOOKKEEPING (3/5)", 15, 4, "      -  3'59        9"},
        {"BOOKKEEPING (4/5)", 15, 8, "VS  MODE PLAY COUNT         4"},
        {"BOOKKEEPING (5/5)", 5, 5, "VANTRELL   (SUI)        2        0        0"},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.header);
        EXPECT_EQ(text(15, 1), s.header);
        EXPECT_EQ(text(s.column, s.row), s.line);
        if (std::string(s.header) == "BOOKKEEPING (3/5)") {
            EXPECT_EQ(text(15, 5), " 4'00 -  4'59        0");
            EXPECT_EQ(text(15, 21), "20'00 -       OVERFLOW");
        }
        if (std::string(s.header) == "BOOKKEEPING (5/5)") {
            EXPECT_EQ(text(5, 16), "BREMOULIN  (FRA)        0        0        0");
            EXPECT_EQ(text(10, 27), "PRESS TEST BUTTON TO EXIT");
        }
        // The first four decides turn the page and keep it on the stack; the fifth leaves, and the
        // depth is 0.
        int depth = press(kTEST);
        EXPECT_EQ(depth, std::string(s.header) == "BOOKKEEPING (5/5)" ? 0 : 1);
    }
    // The same object is pushed again, so it must go back to the first screen by itself.
    enter(page);
    EXPECT_EQ(text(15, 1), "BOOKKEEPING (1/5)");
}

}  // namespace

// ---- CARD TEST ---------------------------------------------------------------------

namespace {

TEST_F(Qx4Pages, CardTestMenuOpensOnExitAndAPageLeaves31TicksAfterItsDecide) {
    // The pages run here without a card manager, so this shows the menus and their exit, not card
    // reading.
    ASSERT_EQ(ref_pCardManager, nullptr);
    auto* menu = make<qx4_card_common>();
    enter(menu);
    render();
    // Compares the complete list of drawn cells, so an extra or missing line fails as well as a
    // wrong one.
    EXPECT_EQ(draw_.cells(), (std::vector<std::string>{"10,3:CARD TEST", "10,5:   READ TEST", "10,6:   WRITE TEST",
                                                        "10,7: ", "10,8:   CARD DATA RESTORE MODE", "10,9: ",
                                                        "10,10:-> EXIT", "10,11: ",
                                                        "10,24:SELECT WITH SERVICE BUTTON",
                                                        "10,25:  AND PRESS TEST BUTTON"}));
    struct Case {
        int ups;   // from EXIT
        const char* title;
        int row;   // of its link
    } cases[] = {{1, "CARD DATA RESTORE MODE", 8}, {2, "WRITE TEST", 6}, {3, "READ TEST", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        for (int i = 0; i < c.ups; ++i) {
            // The menu takes its keys from the OnTick argument, whereas the pages below it read
            // the port words, hence the two ways of pressing in this test.
            test_.OnTick(kTCL_KEY_UP);
            test_.OnTick(0);
        }
        test_.OnTick(kTCL_KEY_DECIDE);
        // The linked page now lies on top of the menu, so the depth is 2; falling back to 1 is how
        // the loop below notices the leaving.
        EXPECT_EQ(test_.OnTick(0), 2);
        EXPECT_EQ(text(10, 2), c.title);
        EXPECT_EQ(text(10, 24), "->");
        EXPECT_EQ(text(13, 24), "EXIT");
        EXPECT_EQ(text(10, 26), "PRESS TEST TO EXIT");
        press(kDOWN);
        // The decide is stepped by hand, so its own frame is not counted among the 31.
        hold(0, kSHOT1);
        trigger(0, kSHOT1);
        EXPECT_EQ(frame(), 2);
        release();
        int ticks = 0;
        while (frame() == 2 && ticks < 100) ++ticks;
        EXPECT_EQ(ticks, 31);
        EXPECT_EQ(text(10, c.row), std::string("-> ") + c.title) << "back on the card test menu";
        // The menu keeps its cursor on the link just used. Going down as many times as it went up
        // returns to EXIT, where the next case starts counting.
        for (int i = 0; i < c.ups; ++i) {
            test_.OnTick(kTCL_KEY_DOWN);
            test_.OnTick(0);
        }
    }
    test_.OnTick(kTCL_KEY_DECIDE);
    EXPECT_EQ(test_.OnTick(0), 0) << "EXIT leaves the card test menu";
}

TEST_F(Qx4Pages, ASecondDecideWhileLeavingStartsTheWaitOver) {
    auto* page = make<qx4_card_read>();
    enter(page);
    press(kTEST);
    // Twenty frames of the wait pass, on top of the released frame in the press above; the page
    // must still be there.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(frame(), 1);
    press(kBOARD_TEST);
    EXPECT_EQ(press(kTEST), 1) << "the base board's TEST is not a decide while leaving; TEST is";
    int ticks = 0;
    while (frame() == 1 && ticks < 100) ++ticks;
    // The released frame of the last press was the first of the new 31, so 30 are left. Without a
    // restart 25 frames would already have been used and only 6 would remain.
    EXPECT_EQ(ticks, 30);
}

}  // namespace
