// The game program on the test's X display, on an emulated cabinet in a
// temporary state directory: its shutdown screen read from the overlay's
// text dump, its end from the exit status and the boot loader's marker.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Display.h"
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
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    Window start(const std::string& conf = "jvs.boards = 1") {
        std::ofstream(state_ + "/cabinet.conf") << conf << "\n";
        std::ofstream(state_ + "/control", std::ios::trunc).flush();
        EXPECT_TRUE(x_.start(COURTSIDE_EXE, {"f0"}, {{"CABINET_EMU", state_}, {"COURTSIDE_FIX_DUMP", dump_}}));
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

    X11Program x_;
    std::string dir_, state_, dump_;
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

}  // namespace
