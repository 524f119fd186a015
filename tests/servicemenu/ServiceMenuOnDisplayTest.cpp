// The service menu program started as a process on the test's X display, on
// an emulated cabinet in a temporary state directory: its screen read from
// the overlay's text dump and from a capture of its window, its panel driven
// through the cabinet's control file, its end read from the exit status, the
// outputs file and the boot loader's marker.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cabinet/amLib.h"
#include "cabinet/bcLib.h"
#include "emu/board/Cabinet.h"
#include "emu/shell/Shell.h"
#include "game/data/Backup.h"
#include "src/system/ArcadeBackup.h"
#include "src/system/ArcadeManager.h"
#include "tests/support/Display.h"
#include "tests/support/FrameCount.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/X11Window.h"

namespace {

using testsupport::ProgramExit;
using testsupport::X11Program;

const char* const kTitle = " qv client.";
// Generous: an ASan build beside a full parallel test run on two cores is slow.
constexpr int kWaitMs = 60000;

// The root menu as the overlay gets it with the arrow on a row (5 to 12).
std::vector<std::string> rootCells(int arrow) {
    const char* const lines[] = {"INPUT TEST",  "OUTPUT TEST", "GAME ASSIGNMENT",   "CARD TEST",
                                 "CLOSE SETTING", "BOOKKEEPING", "BACKUP DATA CLEAR", "EXIT"};
    std::vector<std::string> out = {"10 3 7 GAME TEST MENU"};
    for (int row = 5; row <= 12; ++row)
        out.push_back("10 " + std::to_string(row) + " 7 " + (row == arrow ? "-> " : "   ") + lines[row - 5]);
    out.push_back("10 14 7 SELECT WITH SERVICE BUTTON");
    out.push_back("10 15 7   AND PRESS TEST BUTTON");
    return out;
}

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class ServiceMenuOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        COURTSIDE_REQUIRE_DISPLAY();
        ASSERT_TRUE(x_.ok());
        dir_ = testsupport::makeTempDir("servicemenu-e2e");
        ASSERT_FALSE(dir_.empty());
        state_ = dir_ + "/state";
        dump_ = dir_ + "/fix.txt";
        // The boot loader's folder, which the cabinet's start-up leaves.
        std::filesystem::create_directories(state_ + "/tmp/vornboot");
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    Window start(const std::string& conf = "") {
        std::ofstream(state_ + "/cabinet.conf") << conf;
        std::ofstream(state_ + "/control", std::ios::trunc).flush();
        EXPECT_TRUE(x_.start(SERVICEMENU_EXE, {}, {{"CABINET_EMU", state_}, {"COURTSIDE_FIX_DUMP", dump_}}));
        Window w = x_.waitForWindow(kTitle);
        EXPECT_NE(w, 0u);
        return w;
    }
    void control(const std::string& line) { std::ofstream(state_ + "/control", std::ios::app) << line << "\n"; }

    // Waits, bounded, for a frame whose overlay dump satisfies done.
    template <class Done>
    bool waitForScreen(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            lines_ = readLines(dump_);
            if (done(lines_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // A frame that shows the line in both its renders: the one before the
    // tick and the one after it.
    bool waitForLine(const std::string& line) {
        return waitForScreen([&](const std::vector<std::string>& lines) {
            return std::count(lines.begin(), lines.end(), line) == 2;
        });
    }
    // The root menu alone, the same before and after the frame's tick.
    bool waitForRoot(int arrow = 12) {
        std::vector<std::string> cells = rootCells(arrow);
        std::vector<std::string> both(cells);
        both.insert(both.end(), cells.begin(), cells.end());
        return waitForScreen([&](const std::vector<std::string>& lines) { return lines == both; });
    }

    // A tap, then a frame that shows the line in both renders.
    bool tapUntil(const std::string& tap, const std::string& line) {
        control(tap);
        return waitForLine(line);
    }
    bool tapUntilRoot(const std::string& tap, int arrow) {
        control(tap);
        return waitForRoot(arrow);
    }
    // From the root menu with the arrow on a row, into the page of that row.
    bool openPage(int from, int row, const std::string& title) {
        for (int at = from; at != row;) {
            at = at == 12 ? 5 : at + 1;
            if (!tapUntilRoot("tap 1 DOWN", at)) return false;
        }
        return tapUntil("tap test", title);
    }

    // The value of key= in the outputs file.
    std::string output(const std::string& key) {
        std::ifstream in(state_ + "/outputs");
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        return std::string();
    }

    // An orderly end: status 0, no sanitizer report, the marker made.
    void expectCleanEnd() {
        ProgramExit end = x_.waitExit();
        EXPECT_FALSE(end.timedOut);
        EXPECT_TRUE(end.exited) << "signal " << end.signal;
        EXPECT_EQ(end.status, 0);
        const std::string err = x_.standardError();
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err.substr(err.find("Sanitizer") - 200);
        EXPECT_EQ(err.find("runtime error"), std::string::npos);
        EXPECT_TRUE(exists(state_ + "/tmp/vornboot/test"));
    }

    // Started again after an end, on the same state directory.
    X11Program x_;
    std::string dir_, state_, dump_;
    std::vector<std::string> lines_;
};

TEST_F(ServiceMenuOnDisplay, TheRootMenuMovesWithThePanelAndExitEndsTheProgram) {
    ASSERT_NE(start(), 0u);
    ASSERT_TRUE(waitForRoot()) << testing::PrintToString(lines_);

    control("tap 1 DOWN");
    ASSERT_TRUE(waitForRoot(5)) << testing::PrintToString(lines_);
    control("tap 1 UP");
    ASSERT_TRUE(waitForRoot(12)) << testing::PrintToString(lines_);

    control("tap test");
    expectCleanEnd();
    EXPECT_EQ(output("board1.outputs"), "00");
}

TEST_F(ServiceMenuOnDisplay, WithTwoBoardsTheSecondBoardsPanelMovesTheArrowUp) {
    ASSERT_NE(start("jvs.boards = 2\n"), 0u);
    ASSERT_TRUE(waitForRoot());
    control("@2 tap 1 UP");
    ASSERT_TRUE(waitForRoot(11)) << testing::PrintToString(lines_);
    control("tap test");
    // The page opens on NO; SHOT1 on the second board decides it.
    ASSERT_TRUE(waitForLine("15 5 7 BACKUP DATA CLEAR")) << testing::PrintToString(lines_);
    EXPECT_TRUE(waitForLine("12 8 7 ->"));
    control("@2 tap 1 PUSH1");
    ASSERT_TRUE(waitForRoot(11)) << testing::PrintToString(lines_);
    control("tap 1 DOWN");
    ASSERT_TRUE(waitForRoot(12));
    control("tap test");
    expectCleanEnd();
    EXPECT_EQ(output("board1.outputs"), "00");
    EXPECT_EQ(output("board2.outputs"), "00");
}

TEST_F(ServiceMenuOnDisplay, TheWindowsCloseMessageEndsTheProgramWithTheMarker) {
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForRoot());
    x_.sendDelete(w);
    expectCleanEnd();
}

// Every timer of the menu counts frames, so the frame is held at 60 a second
// even where the display's buffer swap returns at once (the virtual server's
// software OpenGL ignores the swap interval).
TEST_F(ServiceMenuOnDisplay, FramesComeSixtyASecond) {
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForRoot());
    // The frame is judged over its first half second before it is held;
    // the root menu can be up sooner than that.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Never more than 5 % over. The exact rate is the renderer's test: a
    // Debug ASan build beside a loaded machine may draw fewer than 60.
    const int frames = testsupport::countDumpFrames(dump_, std::chrono::seconds(3));
    EXPECT_LE(frames, 189);
    EXPECT_GT(frames, 0);
    x_.sendDelete(w);
    expectCleanEnd();
}

// Judged by statistics, since the font's pixels are the overlay's business:
// the background is the menu's clear colour wherever no text stands, and
// white glyph pixels fill the title's and the EXIT line's cells.
TEST_F(ServiceMenuOnDisplay, ScreenshotOfTheRootMenu) {
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForRoot());
    // A few frames more: the root is on screen, swapped and finished.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    testsupport::WindowImage shot = testsupport::captureWindow(x_.display(), w);
    ASSERT_TRUE(shot.ok());
    std::filesystem::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(shot.savePpm(std::string(SCREENSHOT_DIR) + "/servicemenu_root_menu.ppm"));
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);

    auto background = [](uint32_t p) {
        int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        return r <= 2 && g <= 2 && b >= 0x4C - 2 && b <= 0x4C + 2;
    };
    auto white = [](uint32_t p) { return (p >> 16 & 0xFF) >= 0xF0 && (p >> 8 & 0xFF) >= 0xF0 && (p & 0xFF) >= 0xF0; };
    // A cell's pixels: the grid starts 8 pixels in from the corner.
    auto cellX = [](int column) { return 8 + column * 8; };
    auto cellY = [](int row) { return 8 + row * 16; };
    auto countIn = [&](int x0, int y0, int x1, int y1, auto pred) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += pred(shot.at(x, y)) ? 1 : 0;
        return n;
    };

    // Text-free: left of the text column, the title's spacing row, and all
    // below row 16.
    const struct {
        const char* what;
        int x0, y0, x1, y1;
    } empty[] = {
        {"left of column 10", 0, 0, cellX(10), 480},
        {"the spacing row under the title", cellX(10), cellY(4), 640, cellY(5)},
        {"below row 16", 0, cellY(16), 640, 480},
        {"right of the longest line", cellX(10 + 27), 0, 640, cellY(16)},
    };
    for (const auto& e : empty) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ(countIn(e.x0, e.y0, e.x1, e.y1, background), (e.x1 - e.x0) * (e.y1 - e.y0));
    }
    const struct {
        const char* what;
        int row, columns;
    } texts[] = {{"GAME TEST MENU", 3, 14}, {"-> EXIT", 12, 7}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.what);
        int glyphs = countIn(cellX(10), cellY(t.row), cellX(10 + t.columns), cellY(t.row + 1), white);
        // Each non-blank character lights a good part of its cell.
        EXPECT_GT(glyphs, t.columns * 8);
        EXPECT_LT(glyphs, t.columns * 8 * 16);
    }
    x_.sendDelete(w);
    expectCleanEnd();
}

// ---- the game test pages ----------------------------------------------------------

// Game settings written by the game's own data object are what the
// assignment page shows, and a change made there survives a restart.
class GamePagesOnDisplay : public ServiceMenuOnDisplay {
protected:
    // The game's data on the cabinet of the state directory, as the game
    // leaves them.
    void writeAsTheGame(void (*set)(backup&)) {
        emu::Cabinet cabinet;
        ASSERT_TRUE(cabinet.open(state_.c_str())) << cabinet.openError();
        emu::Cabinet::activate(&cabinet);
        emu::Shell shell(cabinet);
        emu::Shell::activate(&shell);
        arcade::_sArcadeManager::initialize();
        {
            backup game(backup::kPROGRAM_GAME);
            game.init();
            set(game);
            EXPECT_EQ(game.updateBackup_eeprom_data(), 0);
        }
        arcade::_sArcadeBackup::terminate();
        arcade::_sArcadeManager::terminate();
        amLibExit();
        bcLibExit();
        emu::Shell::activate(nullptr);
        emu::Cabinet::activate(nullptr);
        cabinet.close();
    }
    // The assignment page's line of a row as the overlay gets it.
    static std::string line(int row, const std::string& text) { return "5 " + std::to_string(row) + " 7 " + text; }
    // From the root menu with the arrow on EXIT into the card read test.
    bool openReadTest() {
        return openPage(12, 8, "10 3 7 CARD TEST") && tapUntil("tap 1 UP", "10 8 7 -> CARD DATA RESTORE MODE") &&
               tapUntil("tap 1 UP", "10 6 7 -> WRITE TEST") && tapUntil("tap 1 UP", "10 5 7 -> READ TEST") &&
               tapUntil("tap test", "10 2 7 READ TEST");
    }
    // Out of the assignment page with the cursor on a line, then EXIT.
    void leaveAndEnd(int ups) {
        for (int i = 0; i < ups; ++i) control("tap 1 UP\nwait 3");
        ASSERT_TRUE(waitForLine("2 22 7 ->")) << testing::PrintToString(lines_);
        control("tap test");
        ASSERT_TRUE(waitForRoot(7)) << testing::PrintToString(lines_);
        for (int row = 8; row <= 12; ++row) ASSERT_TRUE(tapUntilRoot("tap 1 DOWN", row));
        control("tap test");
        expectCleanEnd();
    }
};

TEST_F(GamePagesOnDisplay, SettingsTheGameWroteAreShownUnchanged) {
    writeAsTheGame([](backup& game) {
        game.setDifficulty(3);
        game.setEvent(true);
        game.setTiebreak(1);
        game.setDeuce(2);
    });
    ASSERT_NE(start(), 0u);
    ASSERT_TRUE(waitForRoot());
    ASSERT_TRUE(openPage(12, 7, "15 5 7 GAME ASSIGNMENT")) << testing::PrintToString(lines_);
    for (const std::string& l :
         {line(8, "EVENT MODE        [  ON ]"), line(14, "DIFFICULTY        [ VERY HARD ]"),
          line(18, "TIE BREAK (VS)    [ ON ]"), line(20, "DEUCE             [ 14TIMES ]")})
        EXPECT_EQ(std::count(lines_.begin(), lines_.end(), l), 2) << l << testing::PrintToString(lines_);
    ASSERT_TRUE(waitForLine("2 22 7 ->"));
    leaveAndEnd(0);
}

TEST_F(GamePagesOnDisplay, ADifficultyChangedOnThePageIsKeptOverARestart) {
    writeAsTheGame([](backup& game) { game.setDifficulty(1); });
    ASSERT_NE(start(), 0u);
    ASSERT_TRUE(waitForRoot());
    ASSERT_TRUE(openPage(12, 7, "15 5 7 GAME ASSIGNMENT"));
    ASSERT_TRUE(waitForLine(line(14, "DIFFICULTY        [ NORMAL ]")));
    // Seven lines down from EXIT; SHOT1 changes it.
    for (int i = 0; i < 7; ++i) control("tap 1 DOWN\nwait 3");
    ASSERT_TRUE(waitForLine("2 14 7 ->")) << testing::PrintToString(lines_);
    ASSERT_TRUE(tapUntil("tap 1 PUSH1", line(14, "DIFFICULTY        [ HARD ]")));
    leaveAndEnd(7);

    ASSERT_NE(start(), 0u);
    ASSERT_TRUE(waitForRoot());
    ASSERT_TRUE(openPage(12, 7, "15 5 7 GAME ASSIGNMENT"));
    EXPECT_TRUE(waitForLine(line(14, "DIFFICULTY        [ HARD ]"))) << testing::PrintToString(lines_);
    leaveAndEnd(0);
}

// The card read test with a card of this game put into reader 1 and taken
// out again: both counts are 1, and the 1P slot's lock bit was set meanwhile.
TEST_F(GamePagesOnDisplay, ReadTestWithAGameCardInReader1) {
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForRoot());
    ASSERT_TRUE(openReadTest()) << testing::PrintToString(lines_);

    control("card 1 new alice");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (output("board1.outputs") != "40" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(output("board1.outputs"), "40") << "the 1P slot locked while its card is read";
    while (output("board1.outputs") != "00" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(output("board1.outputs"), "00");
    control("card 1 remove");
    EXPECT_TRUE(waitForLine("14 11 7 DETECTED CARD(S) : [1]  DETECTED 1 CARD.")) << testing::PrintToString(lines_);
    EXPECT_TRUE(waitForLine("14 12 7 READ CARD(S)     : [1]  READ DATA FROM 1 CARD."));
    x_.sendDelete(w);
    expectCleanEnd();
}

// A stop signal while a card is locked in its slot (the reader falls silent
// during the search, so the lock holds): the lock goes off before the
// program ends by the signal.
TEST_F(GamePagesOnDisplay, AStopSignalSwitchesALockedSlotOff) {
    ASSERT_NE(start(), 0u);
    ASSERT_TRUE(waitForRoot());
    ASSERT_TRUE(openReadTest()) << testing::PrintToString(lines_);

    control("card 1 new alice");
    ASSERT_TRUE(waitForScreen([&](const std::vector<std::string>&) { return output("board1.outputs") == "40"; }));
    control("card 1 silent on");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(output("board1.outputs"), "40");
    ASSERT_TRUE(x_.sendSignal(SIGTERM));
    ProgramExit end = x_.waitExit();
    EXPECT_TRUE(end.signalled);
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_EQ(output("board1.outputs"), "00");
}

// The card test's checking time counts frames; it keeps to the clock on the
// wall: 10 seconds after it read 1, it reads 11 (less only where the machine
// cannot draw 60 frames a second), never more.
TEST_F(GamePagesOnDisplay, TheCheckingTimeKeepsToTheWallClock) {
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(waitForRoot());
    ASSERT_TRUE(openReadTest()) << testing::PrintToString(lines_);

    // The card stays in: the side keeps checking until it is taken out.
    control("card 1 new alice");
    auto shows = [&](int seconds) {
        const std::string line = "14 10 7 CHECKING TIME : " + std::to_string(seconds) + " [SEC]";
        return [line](const std::vector<std::string>& lines) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
    };
    ASSERT_TRUE(waitForScreen(shows(1))) << testing::PrintToString(lines_);
    const auto one = std::chrono::steady_clock::now();
    // Half a second either side of the count's change: within 5 %.
    std::this_thread::sleep_until(one + std::chrono::milliseconds(10500));
    lines_ = readLines(dump_);
    const std::string prefix = "14 10 7 CHECKING TIME : ";
    int seconds = -1;
    for (const std::string& l : lines_)
        if (l.rfind(prefix, 0) == 0) seconds = std::atoi(l.c_str() + prefix.size());
    EXPECT_LE(seconds, 11) << testing::PrintToString(lines_);
    EXPECT_GE(seconds, 2) << testing::PrintToString(lines_);
    control("card 1 remove");
    x_.sendDelete(w);
    expectCleanEnd();
}

}  // namespace
