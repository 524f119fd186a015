// The game program on the test's X display, on an emulated cabinet, started
// on an option page's path: the test mode (the option mode's child 7), its
// pages driven by the cabinet's control lines, and the player model test
// (child 6) on the project's full tree, read from the overlay's text dump.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Ahead of the X headers, whose macros clash with the writers' names.
#include "tools/writers/FullResourceTree.h"

#include "tests/support/Display.h"
#include "tests/support/TempDir.h"
#include "tests/support/X11Window.h"
#include "tools/writers/ResourceTree.h"

namespace {

using testsupport::ProgramExit;
using testsupport::X11Program;

const char* const kTitle = "qx4 Quarmolix";
// Generous: an ASan build starting beside a full parallel test run is slow.
constexpr int kWaitMs = 60000;

class OptionOnDisplay : public ::testing::Test {
protected:
    // The start path and the tree the program runs in.
    OptionOnDisplay(const char* path, bool full) : path_(path), full_(full) {}
    void SetUp() override {
        COURTSIDE_REQUIRE_DISPLAY();
        ASSERT_TRUE(x_.ok());
        dir_ = testsupport::makeTempDir("testmode-e2e");
        ASSERT_FALSE(dir_.empty());
        state_ = dir_ + "/state";
        dump_ = dir_ + "/fix.txt";
        tree_ = dir_ + "/tree";
        std::filesystem::create_directories(state_ + "/tmp/vornboot");
        std::filesystem::create_directories(tree_);
        ASSERT_TRUE(full_ ? resourcetree::writeFull(tree_) : testsupport::writeResourceTree(tree_));
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    void start() {
        std::ofstream(state_ + "/cabinet.conf") << "jvs.boards = 1\n";
        std::ofstream(state_ + "/control", std::ios::trunc).flush();
        std::filesystem::remove(dump_);
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(tree_);
        ASSERT_TRUE(x_.start(COURTSIDE_EXE, {"f0"},
                             {{"CABINET_EMU", state_}, {"COURTSIDE_FIX_DUMP", dump_}, {"COURTSIDE_START_PATH", path_}}));
        std::filesystem::current_path(before);
        ASSERT_NE(x_.waitForWindow(kTitle), 0u);
    }
    void control(const std::string& line) { std::ofstream(state_ + "/control", std::ios::app) << line << "\n"; }
    bool dumpShows(const std::string& wanted) const {
        std::ifstream in(dump_);
        for (std::string line; std::getline(in, line);)
            if (line == wanted) return true;
        return false;
    }
    std::string dumpText() const {
        std::ifstream in(dump_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Reads the dump without pause until a frame shows the line (bounded).
    bool until(const std::string& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < deadline)
            if (dumpShows(wanted)) return true;
        return false;
    }
    // One tap, then the frame that shows its effect.
    bool tap(const std::string& sw, const std::string& then) {
        control("tap " + sw);
        return until(then);
    }
    void expectEnd(int status) {
        ProgramExit end = x_.waitExit();
        EXPECT_FALSE(end.timedOut);
        EXPECT_TRUE(end.exited) << "signal " << end.signal;
        EXPECT_EQ(end.status, status);
        const std::string err = x_.standardError();
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
    }
    // From the menu's first row to GAME ASSIGNMENT, on its EXIT.
    void openGameAssignment() {
        ASSERT_TRUE(until("27 7 7 ->")) << dumpText();
        ASSERT_TRUE(tap("1 DOWN", "27 8 7 ->")) << dumpText();
        ASSERT_TRUE(tap("1 DOWN", "27 9 7 ->")) << dumpText();
        ASSERT_TRUE(tap("1 PUSH1", "30 5 7 GAME ASSIGNMENT")) << dumpText();
        ASSERT_TRUE(until("17 18 7 ->")) << dumpText();
    }

    X11Program x_;
    std::string dir_, state_, dump_, tree_;
    const char* path_;
    bool full_;
};

class TestmodeOnDisplay : public OptionOnDisplay {
protected:
    TestmodeOnDisplay() : OptionOnDisplay("7/7", false) {}
};

class ModelTestOnDisplay : public OptionOnDisplay {
protected:
    ModelTestOnDisplay() : OptionOnDisplay("7/6", true) {}
};

TEST_F(TestmodeOnDisplay, ADifficultyChangedOnTheGameAssignmentIsKeptOverARestart) {
    start();
    ASSERT_TRUE(until("30 5 7 GAME TEST MODE")) << dumpText();
    EXPECT_TRUE(dumpShows("0 29 4 All     : 00000000"));
    openGameAssignment();
    ASSERT_TRUE(dumpShows("20 8 7 DIFFICULTY        [ NORMAL ]")) << dumpText();
    ASSERT_TRUE(tap("1 DOWN", "17 7 7 ->"));
    ASSERT_TRUE(tap("1 DOWN", "17 8 7 ->"));
    ASSERT_TRUE(tap("1 PUSH1", "20 8 7 DIFFICULTY        [ HARD ]")) << dumpText();
    // Back up over the first row to EXIT, which stores the image.
    ASSERT_TRUE(tap("1 UP", "17 7 7 ->"));
    ASSERT_TRUE(tap("1 UP", "17 18 7 ->"));
    ASSERT_TRUE(tap("1 PUSH1", "30 5 7 GAME TEST MODE"));
    EXPECT_TRUE(until("27 9 7 ->")) << "the menu comes back on the page's row";
    // TEST ends the game for the service menu.
    control("tap test");
    expectEnd(9);

    start();
    ASSERT_TRUE(until("30 5 7 GAME TEST MODE")) << dumpText();
    openGameAssignment();
    EXPECT_TRUE(dumpShows("20 8 7 DIFFICULTY        [ HARD ]")) << dumpText();
    control("tap test");
    expectEnd(9);
}

TEST_F(ModelTestOnDisplay, TheViewerLoadsItsCourtAndModelThenShowsItsMenu) {
    start();
    ASSERT_TRUE(until("40 15 7 INITIALIZE ... ")) << dumpText();
    // Loaded: the seven rows at column 5 from row 21, the cursor on the first.
    ASSERT_TRUE(until("5 21 2 PLAYER     #00 VANTRELL")) << dumpText();
    EXPECT_TRUE(until("1 21 2 >>")) << dumpText();
    EXPECT_TRUE(until("5 22 7 UNI_TYPE   #00 ORG_D1")) << dumpText();
    ASSERT_TRUE(tap("1 DOWN", "1 22 2 >>")) << dumpText();
    control("tap test");
    expectEnd(9);
}

}  // namespace
