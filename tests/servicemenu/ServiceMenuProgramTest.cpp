// The service menu program stepped frame by frame on an emulated cabinet:
// the root menu's screen, the key word from the panels and the base board,
// the exit with the card slots' outputs off and the marker, and the settings
// left alone by a walk through every page.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "servicemenu/card/CardManager.h"
#include "servicemenu/shell/Qx4TestMain.h"
#include "servicemenu/shell/TclSystem.h"
#include "servicemenu/tcl/TclTest.h"
#include "src/system/System.h"
#include "tests/support/ServiceMenuHarness.h"

namespace {

using testsupport::ServiceMenuHarness;

// Rows where the root menu's arrow can stand: its seven page lines fill rows 5 to 11 and EXIT is
// on 12, so page i, counted from 0, is at kInputTestRow + i. One step down from 12 wraps to 5.
constexpr int kExitRow = 12;
constexpr int kInputTestRow = 5;
// Frames enough for a tap to reach the switch words and be ticked.
constexpr int kSettle = 6;

// stat answers for a file and a folder alike, so the same check serves for the marker and for the
// folder it lies in. A failing stat of whatever cause reads as absent.
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The state directory's marker.
std::string marker(const ServiceMenuHarness& menu) { return menu.stateDir() + "/tmp/vornboot/test"; }

// Taps and frames until the taps have been seen.
void tap(ServiceMenuHarness& menu, const std::string& line) {
    // A failed ASSERT returns from this helper only: the frames are then not stepped, but the
    // calling test goes on.
    ASSERT_EQ(menu.control(line), nullptr) << line;
    menu.frames(kSettle);
}

TEST(ServiceMenuProgram, TheRootMenuStandsAtItsCellsWithTheArrowOnExit) {
    ServiceMenuHarness menu;
    ASSERT_TRUE(menu.start());
    menu.frame();
    const std::vector<std::pair<int, std::string>> rows = {
        {3, "GAME TEST MENU"},        {5, "   INPUT TEST"},    {6, "   OUTPUT TEST"},
        {7, "   GAME ASSIGNMENT"},    {8, "   CARD TEST"},     {9, "   CLOSE SETTING"},
        {10, "   BOOKKEEPING"},       {11, "   BACKUP DATA CLEAR"}, {12, "-> EXIT"},
        {14, "SELECT WITH SERVICE BUTTON"}, {15, "  AND PRESS TEST BUTTON"},
    };
    for (const auto& [row, text] : rows) EXPECT_EQ(menu.text(10, row), text) << "row " << row;
    // The table above would not notice an extra text. This pass over everything drawn does, if it
    // stands in another column, on the blank rows 4 and 13, or below row 15.
    for (const auto& t : menu.draw().texts) {
        EXPECT_EQ(t.column, 10) << t.text;
        EXPECT_NE(t.row, 4);
        EXPECT_NE(t.row, 13);
        EXPECT_LE(t.row, 15) << t.text;
        EXPECT_EQ(t.colour, 0xffffffffUL) << t.text;
    }
    EXPECT_EQ(g_TclLocator.column, TclSystem::kCOLUMN);
}

TEST(ServiceMenuProgram, TheKeyWordMovesAndDecidesAsThePanelsAndTheBaseBoardSay) {
    struct Case {
        const char* name;
        const char* conf;
        std::vector<std::string> lines;
        int row;   // where the arrow stands afterwards
    };
    // Each case starts with the arrow on EXIT, row 12. One step down wraps to 5, one step up gives
    // 11, and two steps down give 5 and then 6. A case that expects kExitRow shows that its input
    // was ignored.
    const Case cases[] = {
        {"DOWN on panel 1 wraps to the first line", "", {"tap 1 DOWN"}, kInputTestRow},
        {"UP on panel 1", "", {"tap 1 UP"}, 11},
        {"UP on panel 2, the board's second player", "", {"tap 2 UP"}, 11},
        {"SERVICE is next", "", {"tap 1 SERVICE"}, kInputTestRow},
        {"SHOT2 on panel 2 is next", "", {"tap 2 PUSH2"}, kInputTestRow},
        {"DOWN twice", "", {"tap 1 DOWN", "tap 2 DOWN"}, 6},
        {"with two boards, board 2's first player is panel 2", "jvs.boards = 2", {"@2 tap 1 UP"}, 11},
        {"with two boards, board 1's second player is not read", "jvs.boards = 2", {"tap 2 UP"}, kExitRow},
        {"the third and fourth buttons do nothing", "", {"tap 1 PUSH3", "tap 2 PUSH4"}, kExitRow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case, so that neither the arrow nor the board setting carries
        // over from the one before.
        ServiceMenuHarness menu(c.conf);
        ASSERT_TRUE(menu.start());
        menu.frames(2);
        for (const std::string& line : c.lines) tap(menu, line);
        EXPECT_EQ(menu.arrowRow(), c.row);
        EXPECT_FALSE(menu.ended());
    }
}

TEST(ServiceMenuProgram, AHeldBaseBoardSwitchIsOnePress) {
    ServiceMenuHarness menu;
    ASSERT_TRUE(menu.start());
    menu.frames(2);
    // The base board's second push switch is SERVICE: held for two seconds.
    ASSERT_EQ(menu.control("dip 2 on"), nullptr);
    // Repeated steps would show here: one step takes the arrow from 12 to 5, and a second would
    // put it on 6 or further.
    menu.frames(120);
    EXPECT_EQ(menu.arrowRow(), kInputTestRow);
    ASSERT_EQ(menu.control("dip 2 off"), nullptr);
    menu.frames(kSettle);
    tap(menu, "dip 2 on");
    EXPECT_EQ(menu.arrowRow(), 6) << "a new push moves again";
    tap(menu, "dip 2 off");

    // TEST held decides once: CARD TEST opens on its EXIT line, where a
    // second decide would take it back to the root.
    tap(menu, "tap 1 DOWN");
    // The second of two steps from row 6, by way of 7 to CARD TEST on 8.
    tap(menu, "tap 1 DOWN");
    ASSERT_EQ(menu.arrowRow(), 8);
    ASSERT_EQ(menu.control("dip 1 on"), nullptr);
    menu.frames(120);
    EXPECT_EQ(menu.text(10, 3), "CARD TEST");
    EXPECT_EQ(menu.arrowRow(), 10);
    EXPECT_FALSE(menu.ended());
}

// The arrow starts on EXIT, so a decide taken from the held switch would end the program at once.
// That it still runs after 60 frames, with title and arrow unchanged, shows that none was taken.
TEST(ServiceMenuProgram, TestHeldAtTheStartDecidesNothing) {
    for (const char* held : {"dip 1 on", "press test"}) {
        SCOPED_TRACE(held);
        ServiceMenuHarness menu;
        ASSERT_TRUE(menu.start({held}));
        menu.frames(60);
        EXPECT_FALSE(menu.ended());
        EXPECT_EQ(menu.text(10, 3), "GAME TEST MENU");
        EXPECT_EQ(menu.arrowRow(), kExitRow);
    }
}

TEST(ServiceMenuProgram, ExitEndsTheProgramInTheFourthFrameWithTheLocksOffAndTheMarkerMade) {
    struct Case {
        const char* name;
        const char* conf;
    };
    for (const Case& c : {Case{"one board", ""}, Case{"two boards", "jvs.boards = 2"}}) {
        SCOPED_TRACE(c.name);
        ServiceMenuHarness menu(c.conf);
        ASSERT_TRUE(menu.start());
        menu.frames(2);
        ASSERT_EQ(menu.control("tap test"), nullptr);
        // Number of the first frame after which the key word carries the decide bit, or -1 until
        // then. The ASSERT after the loop catches a decide that was never seen.
        int decided = -1;
        int frame = 0;
        // The frame limit keeps a program that does not end from hanging the test; it then fails
        // on the checks below.
        while (!menu.ended() && frame < ServiceMenuHarness::kFrameLimit) {
            menu.frame();
            ++frame;
            if (decided < 0 && !menu.ended() && (TclSystem::keyWord() & kTCL_KEY_DECIDE)) decided = frame;
            // Outputs are checked from the frame after the decide up to and including the one that
            // ends the program. Boards are numbered from 1.
            if (decided >= 0 && frame > decided) {
                for (uint32_t b = 1; b <= menu.cabinet().jvs().boards(); ++b) {
                    std::vector<uint8_t> out = menu.cabinet().jvs().outputs(b);
                    ASSERT_FALSE(out.empty());
                    EXPECT_EQ(out[0], 0) << "board " << b << " frame " << frame;
                }
            }
        }
        ASSERT_GE(decided, 0);
        EXPECT_TRUE(menu.ended());
        // A decide first seen in frame 3, for example, has to end the program in frame 7.
        EXPECT_EQ(frame - decided, 4);
        EXPECT_EQ(g_pTestmode, nullptr);
        EXPECT_EQ(ref_pCardManager, nullptr);
        EXPECT_EQ(g_pTclTest, nullptr);
        EXPECT_EQ(g_pBackup, nullptr);
        EXPECT_TRUE(exists(marker(menu)));
    }
}

TEST(ServiceMenuProgram, WithoutTheBootLoadersFolderTheEndLeavesNoMarker) {
    ServiceMenuHarness menu;
    ASSERT_TRUE(menu.start());
    // This has to follow start, which needs the state directory set up. rmdir removes only an
    // empty folder, so its success also shows that no marker was there before the exit.
    ASSERT_EQ(rmdir((menu.stateDir() + "/tmp/vornboot").c_str()), 0);
    tap(menu, "tap test");
    EXPECT_GT(menu.framesUntilEnded(), 0);
    EXPECT_FALSE(exists(marker(menu)));
    // The exit must not make the folder anew either.
    EXPECT_FALSE(exists(menu.stateDir() + "/tmp/vornboot"));
}

TEST(ServiceMenuProgram, TheQuitRequestEndsTheProgramAtTheFramesStartWithTheMarker) {
    ServiceMenuHarness menu;
    ASSERT_TRUE(menu.start());
    menu.frames(2);
    // Set between two frames and with OR, so the other flags stay as they are. The very next frame
    // call has to report the end.
    _sSystem::ulFlags |= _sSystem::FLAG_QUIT;
    EXPECT_FALSE(menu.frame());
    EXPECT_EQ(g_pTestmode, nullptr);
    EXPECT_TRUE(exists(marker(menu)));
}

TEST(ServiceMenuProgram, WithoutACardManagerOnlyTheEmptyStackEndsTheProgram) {
    ServiceMenuHarness menu;
    ASSERT_TRUE(menu.start());
    // The manager is reachable through the test mode's member and through the global. Both are
    // cleared after the delete, as either would otherwise point to freed memory during the next
    // frames.
    delete g_pTestmode->m_pCardManager;
    g_pTestmode->m_pCardManager = nullptr;
    ref_pCardManager = nullptr;
    menu.frames(30);
    EXPECT_FALSE(menu.ended());
    tap(menu, "tap 1 DOWN");
    EXPECT_EQ(menu.arrowRow(), kInputTestRow);
    // Back from row 5 to EXIT on 12, so that the test switch decides on EXIT and not on INPUT
    // TEST.
    tap(menu, "tap 1 UP");
    ASSERT_EQ(menu.control("tap test"), nullptr);
    EXPECT_GT(menu.framesUntilEnded(), 0);
    EXPECT_TRUE(exists(marker(menu)));
}

// Each page entered from the root and left by its own way out.
TEST(ServiceMenuProgram, VisitingEveryRootLineLeavesTheEepromAsItWas) {
    ServiceMenuHarness menu;
    ASSERT_TRUE(menu.start());
    menu.frames(kSettle);
    // A copy of the bytes, not a pointer to them, since the comparison at the end needs the
    // contents from before the visits.
    const std::vector<uint8_t> before(menu.cabinet().eeprom().bytes(), menu.cabinet().eeprom().bytes() + 8192);
    const char* const pages[] = {"INPUT TEST", "OUTPUT TEST", "GAME ASSIGNMENT", "CARD TEST",
                                 "CLOSE SETTING", "BOOKKEEPING", "BACKUP DATA CLEAR"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(pages[i]);
        // The first step wraps from EXIT to row 5. After that the root has kept its cursor, so
        // each step reaches the next page: for i = 3 the arrow goes from 7 to 8, CARD TEST.
        tap(menu, "tap 1 DOWN");
        ASSERT_EQ(menu.arrowRow(), kInputTestRow + i);
        tap(menu, "tap test");
        ASSERT_NE(menu.text(10, 3), "GAME TEST MENU");
        if (i == 0) {
            // TEST held, SERVICE pushed.
            ASSERT_EQ(menu.control("press test"), nullptr);
            // TEST has to be seen as held before SERVICE is pushed, or the two would not count as
            // the way out.
            menu.frames(kSettle);
            tap(menu, "tap 1 SERVICE");
            ASSERT_EQ(menu.control("release test"), nullptr);
        }
        // Every other page leaves by decides on its way out; none is a change.
        for (int n = 0; n < 8 && menu.text(10, 3) != "GAME TEST MENU"; ++n) {
            tap(menu, "tap test");
            menu.frames(40);
        }
        ASSERT_EQ(menu.text(10, 3), "GAME TEST MENU");
        EXPECT_EQ(menu.arrowRow(), kInputTestRow + i) << "the root keeps its cursor";
    }
    const std::vector<uint8_t> after(menu.cabinet().eeprom().bytes(), menu.cabinet().eeprom().bytes() + 8192);
    EXPECT_TRUE(before == after);
    EXPECT_FALSE(menu.ended());
}

}  // namespace
