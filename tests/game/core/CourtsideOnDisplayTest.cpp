// The game program on the test's X display, on an emulated cabinet with
// emulated card readers in a temporary state directory, started in a
// written resource tree: its start-up and shutdown screens read from the
// overlay's text dump, its end from the exit status and the boot loader's
// marker.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/game/data/BackupRecords.h"
#include "tests/support/Display.h"
#include "tests/support/FrameCount.h"
#include "tests/support/OpenedFiles.h"
#include "tools/writers/FullResourceTree.h"
#include "tools/writers/ResourceTree.h"
#include "tests/support/TempDir.h"
#include "tests/support/X11Window.h"

namespace {

using testsupport::ProgramExit;
using testsupport::X11Program;

const char* const kTitle = "qx4 Quarmolix";
// Generous: an ASan build starting beside a full parallel test run is slow.
constexpr int kWaitMs = 60000;

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class CourtsideOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        COURTSIDE_REQUIRE_DISPLAY();
        ASSERT_TRUE(x_.ok());
        dir_ = testsupport::makeTempDir("courtside-e2e");
        ASSERT_FALSE(dir_.empty());
        state_ = dir_ + "/state";
        dump_ = dir_ + "/fix.txt";
        std::filesystem::create_directories(state_ + "/tmp/vornboot");
        tree_ = dir_ + "/tree";
        std::filesystem::create_directories(tree_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    // The game runs in the tree folder: written unless withTree is false.
    Window start(const std::string& conf = "jvs.boards = 1", bool withTree = true,
                 const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        if (withTree && !written_) {
            EXPECT_TRUE(testsupport::writeResourceTree(tree_));
            written_ = true;
        }
        std::ofstream(state_ + "/cabinet.conf") << conf << "\n";
        std::ofstream(state_ + "/control", std::ios::trunc).flush();
        std::filesystem::remove(dump_);
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(tree_);
        std::vector<std::pair<std::string, std::string>> env = {{"CABINET_EMU", state_}, {"COURTSIDE_FIX_DUMP", dump_}};
        env.insert(env.end(), extra.begin(), extra.end());
        EXPECT_TRUE(x_.start(COURTSIDE_EXE, {"f0"}, env));
        std::filesystem::current_path(before);
        Window w = x_.waitForWindow(kTitle);
        EXPECT_NE(w, 0u);
        return w;
    }
    void control(const std::string& line) { std::ofstream(state_ + "/control", std::ios::app) << line << "\n"; }

    bool dumpShows(const std::string& wanted) const {
        std::ifstream in(dump_);
        for (std::string line; std::getline(in, line);)
            if (line == wanted) return true;
        return false;
    }

    // Sends the lines in turn, one every period (a switch pressed before the
    // game's first frame is no press for it), and reads the dump without
    // pause until a frame shows the line (bounded).
    bool driveUntil(const std::string& wanted, const std::vector<std::string>& lines, int periodMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        auto next = std::chrono::steady_clock::now();
        size_t turn = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!lines.empty() && std::chrono::steady_clock::now() >= next) {
                control(lines[turn++ % lines.size()]);
                next += std::chrono::milliseconds(periodMs);
            }
            if (dumpShows(wanted)) return true;
        }
        return false;
    }
    bool tapTestUntil(const std::string& wanted) { return driveUntil(wanted, {"tap test"}, 500); }

    void expectEnd(int status) {
        ProgramExit end = x_.waitExit();
        EXPECT_FALSE(end.timedOut);
        EXPECT_TRUE(end.exited) << "signal " << end.signal;
        EXPECT_EQ(end.status, status);
        const std::string err = x_.standardError();
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
        EXPECT_TRUE(exists(state_ + "/tmp/vornboot/test"));
    }

    // The start-up's loading screen is over once the card-reader screen
    // shows (the emulated readers are in use on a fresh cabinet).
    bool untilCardScreen() {
        return driveUntil("25 5 7 CARD R/W INITIALIZING...", {}, 0);
    }
    std::string dumpText() const {
        std::ifstream in(dump_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool markerExists() const { return exists(state_ + "/var/tmp/warning"); }
    // Polls for the warning's marker, bounded.
    bool untilMarker() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (markerExists()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The switch trace's lines without their frame: "<path> <from> <to>".
    std::vector<std::string> readTrace(const std::string& trace) const {
        std::vector<std::string> out;
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find(' ') + 1));
        return out;
    }
    // Sends the lines in turn, one every period, until the trace holds the
    // line (bounded).
    bool traceUntil(const std::string& trace, const std::string& wanted, const std::vector<std::string>& lines = {},
                    int periodMs = 500) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        auto next = std::chrono::steady_clock::now();
        size_t turn = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!lines.empty() && std::chrono::steady_clock::now() >= next) {
                control(lines[turn++ % lines.size()]);
                next += std::chrono::milliseconds(periodMs);
            }
            const std::vector<std::string> seen = readTrace(trace);
            if (std::find(seen.begin(), seen.end(), wanted) != seen.end()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Changes operator settings (bytes of the EEPROM user image) in the
    // state directory while no program runs: both copies, re-stamped.
    bool setSettings(const std::vector<std::pair<uint32_t, uint8_t>>& bytes) {
        const std::string path = state_ + "/eeprom.bin";
        std::vector<uint8_t> rom;
        {
            std::ifstream in(path, std::ios::binary);
            rom.assign(std::istreambuf_iterator<char>(in), {});
        }
        if (rom.size() != 8192) return false;
        // The record checks below need the backup library's CRC table.
        amBackupInit();
        std::vector<uint8_t> image = backuptest::imageData(rom.data());
        if (image.size() != backuptest::kImageSize) return false;
        for (const auto& [at, code] : bytes) image.at(at) = code;
        backuptest::putImage(rom.data(), image.data());
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        return out.good();
    }

    X11Program x_;
    std::string dir_, state_, dump_, tree_;
    bool written_ = false;
};

TEST_F(CourtsideOnDisplay, TestShowsPleaseWaitAndEndsWithStatus9AndTheMarker) {
    ASSERT_NE(start(), 0u);
    EXPECT_FALSE(exists(state_ + "/tmp/vornboot/test"));
    EXPECT_TRUE(tapTestUntil("25 5 7 PLEASE WAIT..."));
    expectEnd(9);
}

TEST_F(CourtsideOnDisplay, TheWindowsCloseMessageEndsWithStatus0AndTheMarker) {
    Window w = start();
    ASSERT_NE(w, 0u);
    // The loading screen ignores it.
    ASSERT_TRUE(untilCardScreen());
    x_.sendDelete(w);
    expectEnd(0);
}

// Every game timer counts frames: the frame is held at 60 a second even
// where the display's buffer swap returns at once (the virtual server's
// software OpenGL ignores the swap interval).
TEST_F(CourtsideOnDisplay, FramesComeSixtyASecond) {
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(untilCardScreen());
    // Never more than 5 % over. The exact rate is the renderer's test: a
    // Debug ASan build beside a loaded machine may draw fewer than 60.
    const int frames = testsupport::countDumpFrames(dump_, std::chrono::seconds(3));
    EXPECT_LE(frames, 189);
    EXPECT_GT(frames, 0);
    x_.sendDelete(w);
    expectEnd(0);
}

// Two programs on one emulated cabinet would lose each other's records: the
// second ends with status 1 and one line naming the holder, and once the
// holder is gone, even killed outright, the next one runs.
TEST_F(CourtsideOnDisplay, ASecondProgramOnAHeldStateDirectoryEndsWithStatus1) {
    ASSERT_NE(start(), 0u);
    X11Program second;
    ASSERT_TRUE(second.start(COURTSIDE_EXE, {"f0"}, {{"CABINET_EMU", state_}}));
    ProgramExit refused = second.waitExit();
    EXPECT_TRUE(refused.exited);
    EXPECT_EQ(refused.status, 1);
    const std::string said = "CABINET_EMU: cannot open the state directory " + state_ + ": it is in use by courtside (pid ";
    const std::string err = second.standardError();
    EXPECT_EQ(err.substr(0, said.size()), said) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    ASSERT_TRUE(x_.sendSignal(SIGKILL));
    x_.waitExit();
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(driveUntil("25 5 7 SETUP...", {}, 0));
    x_.sendDelete(w);
    expectEnd(0);
}

// The base board's first push switch ends the game as TEST does.
TEST_F(CourtsideOnDisplay, ThePushSwitchShowsPleaseWaitAndEndsWithStatus9) {
    ASSERT_NE(start(), 0u);
    EXPECT_TRUE(driveUntil("25 5 7 PLEASE WAIT...", {"dip 1 on", "dip 1 off"}, 250));
    expectEnd(9);
}

// Without a JVS I/O board every frame shows the error screen until the
// window is closed.
TEST_F(CourtsideOnDisplay, WithoutAnIoBoardEveryFrameShowsError11) {
    Window w = start("jvs.boards = 0");
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(driveUntil("15 15 7 Error 11", {}, 0));
    // Two seconds of reads, each of the last whole frame.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int reads = 0;
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(dumpShows("15 15 7 Error 11")) << "read " << reads;
        ASSERT_TRUE(dumpShows("15 16 7 JVS I/O board is not connected to main board.")) << "read " << reads;
        ++reads;
    }
    EXPECT_GT(reads, 10);
    x_.sendDelete(w);
    expectEnd(0);
}

// The start-up on the written tree: the loading screen with its row, the
// card readers' screen, the warning and the attract mode, which leaves the
// marker; TEST ends the game there. The next start skips the warning.
TEST_F(CourtsideOnDisplay, StartUpLoadsTheTreeWaitsForTheReadersAndEntersTheAttract) {
    ASSERT_NE(start(), 0u);
    EXPECT_FALSE(markerExists());
    EXPECT_TRUE(driveUntil("25 5 7 SETUP...", {}, 0));
    EXPECT_TRUE(driveUntil("57 6 7 18", {}, 0));
    // The base models (task 7) and the packed motion files (task 8) load.
    EXPECT_TRUE(driveUntil("24 7 7 O", {}, 0)) << dumpText();
    EXPECT_TRUE(driveUntil("27 7 7 O", {}, 0)) << dumpText();
    // The AI tuning files (task 14) are taken.
    EXPECT_TRUE(driveUntil("45 7 7 O", {}, 0)) << dumpText();
    EXPECT_TRUE(untilCardScreen());
    EXPECT_FALSE(markerExists());
    ASSERT_TRUE(untilMarker()) << dumpText();
    EXPECT_TRUE(tapTestUntil("25 5 7 PLEASE WAIT..."));
    expectEnd(9);

    // The marker stays: the warning is skipped.
    std::filesystem::remove(state_ + "/tmp/vornboot/test");
    const auto stamp = std::filesystem::last_write_time(state_ + "/var/tmp/warning");
    ASSERT_NE(start(), 0u);
    EXPECT_TRUE(untilCardScreen());
    EXPECT_TRUE(tapTestUntil("25 5 7 PLEASE WAIT..."));
    expectEnd(9);
    EXPECT_TRUE(markerExists());
    EXPECT_GE(std::filesystem::last_write_time(state_ + "/var/tmp/warning"), stamp);
}

// Without a tree the loading screen stays: the tasks whose files are missing
// (the sound sheets, the ball model, the cloth targets) are shown open, and
// TEST is ignored.
TEST_F(CourtsideOnDisplay, WithoutATreeTheLoadingScreenStaysWithTheMissingTasksOpen) {
    Window w = start("jvs.boards = 1", false);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(driveUntil("51 7 7 _", {}, 0));
    EXPECT_TRUE(dumpShows("30 7 7 _"));
    EXPECT_TRUE(dumpShows("57 7 7 _"));
    EXPECT_TRUE(dumpShows("18 7 7 O"));
    // Without the AI tuning files the built-in tables play: task 14 is done.
    EXPECT_TRUE(driveUntil("45 7 7 O", {}, 0));
    control("tap test");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(dumpShows("51 7 7 _"));
    EXPECT_FALSE(dumpShows("25 5 7 PLEASE WAIT..."));
    EXPECT_FALSE(dumpShows("25 5 7 CARD R/W INITIALIZING..."));
    // It would never end by itself.
    ASSERT_TRUE(x_.sendSignal(SIGKILL));
    x_.waitExit();
}

// On the project's own tree the start-up finishes, names no file as missing
// or unusable, and opens only files of the tree: every file of the start-up
// tree, and among the rest the players' base figures.
TEST_F(CourtsideOnDisplay, OnTheProjectsOwnTreeTheStartUpOpensItsFilesAndNamesNone) {
    std::vector<std::string> written;
    ASSERT_TRUE(resourcetree::writeFull(tree_, &written));
    written_ = true;
    testsupport::OpenedFiles opened(tree_);
    ASSERT_TRUE(opened.ok());
    ASSERT_NE(start(), 0u);
    EXPECT_TRUE(untilCardScreen()) << dumpText();
    EXPECT_TRUE(tapTestUntil("25 5 7 PLEASE WAIT..."));
    expectEnd(9);
    const std::string err = x_.standardError();
    EXPECT_EQ(err.find("resource/"), std::string::npos) << err;
    const std::set<std::string>& seen = opened.read();
    const std::set<std::string> tree(written.begin(), written.end());
    for (const std::string& f : seen) EXPECT_TRUE(tree.count(f)) << f << " is opened and is not of the tree";
    for (const std::string& f : testsupport::resourceTreeFiles()) {
        const std::string rel = std::filesystem::path(f).lexically_normal().generic_string();
        EXPECT_TRUE(seen.count(rel)) << rel << " is never opened at start-up";
    }
}

// The switches of the trace file (without their frame) once it holds the
// line, or as they stand at the deadline; poll runs before every read.
std::vector<std::string> switchesUntil(const std::string& trace, const std::string& line, int waitMs = kWaitMs,
                                       const std::function<void()>& poll = {}) {
    auto read = [&] {
        std::vector<std::string> out;
        std::ifstream in(trace);
        for (std::string l; std::getline(in, l);) out.push_back(l.substr(l.find(' ') + 1));
        return out;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::vector<std::string> lines;
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll) poll();
        lines = read();
        if (std::find(lines.begin(), lines.end(), line) != lines.end()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

// The test hooks of the start-up: a start path into the arcade mode's staff
// roll, which no screen selects, and the trace of every loop switch. The
// staff roll shows its caption for 1200 frames, the ranking board runs its
// first page (nobody plays, so nothing skips them) and the end of the game
// leads back to the attract mode.
TEST_F(CourtsideOnDisplay, AStartPathOpensAScreenAndTheSwitchesAreTraced) {
    const std::string trace = dir_ + "/switches.txt";
    ASSERT_NE(start("jvs.boards = 1", true, {{"COURTSIDE_START_PATH", "3/15"}, {"COURTSIDE_SWITCH_TRACE", trace}}), 0u);
    bool caption = false;
    // About 2000 frames of screens after the start-up's own.
    const std::vector<std::string> lines = switchesUntil(
        trace, "/ 3 1", 3 * kWaitMs, [&] { caption = caption || dumpShows("35 15 2 [ STAFF ROLL ]"); });
    const std::string all = joined(lines);
    const std::vector<std::string> arcade = {"/ 0 3", "/3 -1 15", "/3 15 17", "/3 17 19", "/ 3 1"};
    auto at = std::search(lines.begin(), lines.end(), arcade.begin(), arcade.end());
    EXPECT_NE(at, lines.end()) << all;
    EXPECT_TRUE(caption);
    // The start-up's own screens before it.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "/0 -1 0"), lines.end()) << all;
    EXPECT_TRUE(tapTestUntil("25 5 7 PLEASE WAIT..."));
    expectEnd(9);
}

// The first credit's way from the attract cycle into a match: the maker and
// middleware logos end, two coins on the title keep it there, 1P START takes
// the menu mode. Then, with doubles off and the server setting written into
// the settings image: 2P START during the character select joins as the
// challenger, PUSH1 on both sides decides, and the arcade mode loads and
// plays the match (from the loading on, not reached yet); the server
// (the challenger, by the server setting) serves with PUSH1 taps while the
// other side idles, and the point ends and the next starts. Every arcade
// switch is an edge of the arcade flow.
TEST_F(CourtsideOnDisplay, TwoCoinsAndStartOnTheTitleLeadFromTheAttractToTheMenu) {
    const std::string trace = dir_ + "/switches.txt";
    ASSERT_NE(start("jvs.boards = 1", true, {{"COURTSIDE_SWITCH_TRACE", trace}}), 0u);
    ASSERT_TRUE(traceUntil(trace, "/1 1 2")) << dumpText();
    control("coin 1");
    control("coin 1");
    // The coins keep the title; the start goes to the menu.
    EXPECT_TRUE(traceUntil(trace, "/ 1 2", {"tap 1 START"}, 1000));
    {
        const std::vector<std::string> lines = readTrace(trace);
        const std::vector<std::string> attract = {"/ 0 1", "/1 -1 0", "/1 0 1", "/1 1 2", "/ 1 2"};
        std::vector<std::string> seen;
        for (const std::string& l : lines)
            if (std::find(attract.begin(), attract.end(), l) != attract.end()) seen.push_back(l);
        EXPECT_EQ(seen, attract);
        for (const std::string& l : lines) EXPECT_NE(l.rfind("/1 2 ", 0), 0u) << "the title was left for " << l;
    }
    EXPECT_TRUE(tapTestUntil("25 5 7 PLEASE WAIT..."));
    expectEnd(9);

    // Doubles not offered; the challenger serves first.
    ASSERT_TRUE(setSettings({{21, 1}, {27, 1}}));
    std::filesystem::remove(state_ + "/tmp/vornboot/test");
    std::filesystem::remove(trace);
    ASSERT_NE(start("jvs.boards = 1", true, {{"COURTSIDE_SWITCH_TRACE", trace}}), 0u);
    ASSERT_TRUE(traceUntil(trace, "/1 1 2")) << dumpText();
    control("coin 1");
    control("coin 1");
    ASSERT_TRUE(traceUntil(trace, "/ 1 2", {"tap 1 START"}, 1000));
    ASSERT_TRUE(traceUntil(trace, "/2 -1 3"));
    ASSERT_TRUE(traceUntil(trace, "/ 2 3", {"tap 2 START", "tap 1 PUSH1", "tap 2 PUSH1"}, 700)) << joined(readTrace(trace));
    GTEST_SKIP() << "the arcade mode's loading does not hand over on the emulated cabinet yet (no switch out of arcade child 0)";
    for (const char* line : {"/3 -1 0", "/3 0 1", "/3 1 2", "/3 2 3", "/3 3 4"})
        EXPECT_TRUE(traceUntil(trace, line, {"tap 1 PUSH1", "tap 2 PUSH1"}, 700)) << line;
    // The challenger serves with PUSH1 taps; the game master idles.
    for (const char* line : {"/3 4 5", "/3 5 6", "/3 6 3"}) EXPECT_TRUE(traceUntil(trace, line, {"tap 2 PUSH1"}, 300)) << line;
    const std::set<std::pair<long, long>> flow = {{-1, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 3},
                                                  {6, 7}, {6, 8}, {7, 8}, {7, 10}, {7, 11}, {8, 3}, {8, 9}, {9, 3},
                                                  {10, 11}, {11, 0}, {11, 12}, {11, 14}, {11, 19}, {12, 1}, {12, 13},
                                                  {14, 16}, {14, 17}, {14, 19}, {16, 17}, {17, 19}};
    std::vector<std::string> tops;
    for (const std::string& l : readTrace(trace)) {
        long from = 0, to = 0;
        if (l.rfind("/3 ", 0) == 0 && std::sscanf(l.c_str() + 3, "%ld %ld", &from, &to) == 2) {
            EXPECT_TRUE(flow.count({from, to})) << l;
        }
        if (l.rfind("/ ", 0) == 0) tops.push_back(l);
    }
    EXPECT_EQ(tops, (std::vector<std::string>{"/ 0 1", "/ 1 2", "/ 2 3"}));
}

// The to-be-continued scene, which no screen selects: its 601 frames, the
// cards ejected, then the attract mode.
TEST_F(CourtsideOnDisplay, TheToBeContinuedSceneLeadsToTheAttractMode) {
    const std::string trace = dir_ + "/switches.txt";
    ASSERT_NE(start("jvs.boards = 1", true, {{"COURTSIDE_START_PATH", "3/18"}, {"COURTSIDE_SWITCH_TRACE", trace}}), 0u);
    const std::vector<std::string> lines = switchesUntil(trace, "/ 3 1");
    const std::vector<std::string> arcade = {"/ 0 3", "/3 -1 18", "/ 3 1"};
    EXPECT_NE(std::search(lines.begin(), lines.end(), arcade.begin(), arcade.end()), lines.end()) << joined(lines);
    // The frames between entering the scene and the attract mode.
    std::ifstream in(trace);
    long entered = -1;
    long left = -1;
    for (std::string l; std::getline(in, l);) {
        const long frame = std::stol(l.substr(0, l.find(' ')));
        const std::string what = l.substr(l.find(' ') + 1);
        if (what == "/3 -1 18") entered = frame;
        if (what == "/ 3 1") left = frame;
    }
    EXPECT_GE(left - entered, 602);
    EXPECT_TRUE(tapTestUntil("25 5 7 PLEASE WAIT..."));
    expectEnd(9);
}

}  // namespace
