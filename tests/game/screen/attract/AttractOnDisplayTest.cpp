// The attract cycle of the game program on the test's X display, unpaced,
// on an emulated cabinet, in the project's own tree with a short attract
// movie: the order of the attract children read from the switch trace, the
// match screens inside their scene's manager, and a coin during the demo
// match back to the title.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "game/core/Movie.h"
#include "tests/support/Display.h"
#include "tests/support/MovieWriter.h"
#include "tests/support/TempDir.h"
// Before the X11 headers, whose macros its names would meet.
#include "tools/writers/FullResourceTree.h"
#include "tests/support/X11Window.h"

namespace {

using testsupport::ProgramExit;
using testsupport::X11Program;

const char* const kTitle = "qx4 Quarmolix";
// The whole cycle of an ASan build on the CI machine, bounded.
constexpr int kCycleMs = 180000;
constexpr int kWaitMs = 60000;

class AttractOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        COURTSIDE_REQUIRE_DISPLAY();
        ASSERT_TRUE(x_.ok());
        dir_ = testsupport::makeTempDir("courtside-attract");
        ASSERT_FALSE(dir_.empty());
        state_ = dir_ + "/state";
        dump_ = dir_ + "/fix.txt";
        trace_ = dir_ + "/switches.txt";
        tree_ = dir_ + "/tree";
        std::filesystem::create_directories(state_ + "/tmp/vornboot");
        std::filesystem::create_directories(tree_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    // The tree, a movie of 30 frames for every country and screen mode, the
    // program.
    void start() {
        ASSERT_TRUE(resourcetree::writeFull(tree_));
        const auto movie = moviefile::plain(64, 48, 30);
        std::filesystem::create_directories(tree_ + "/resource/movie");
        for (const char* f : {movie::kFILE_JAPAN, movie::kFILE_JAPAN_WIDE, movie::kFILE_OTHER, movie::kFILE_OTHER_WIDE})
            ASSERT_TRUE(moviefile::save(tree_ + "/" + f, movie)) << f;
        std::ofstream(state_ + "/cabinet.conf") << "jvs.boards = 1\n";
        std::ofstream(state_ + "/control", std::ios::trunc).flush();
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(tree_);
        ASSERT_TRUE(x_.start(COURTSIDE_EXE, {"f0", "sy1"},
                             {{"CABINET_EMU", state_}, {"COURTSIDE_FIX_DUMP", dump_}, {"COURTSIDE_SWITCH_TRACE", trace_}}));
        std::filesystem::current_path(before);
        ASSERT_NE(x_.waitForWindow(kTitle), 0u);
    }
    void control(const std::string& line) { std::ofstream(state_ + "/control", std::ios::app) << line << "\n"; }

    // The trace's lines without their frame: "<path> <old> <new>".
    std::vector<std::string> switches() const {
        std::vector<std::string> out;
        std::ifstream in(trace_);
        for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find(' ') + 1));
        return out;
    }
    // The ids the attract manager switched to, in order.
    std::vector<long> attract() const {
        std::vector<long> out;
        for (const std::string& s : switches())
            if (s.rfind("/1 ", 0) == 0) out.push_back(std::stol(s.substr(s.rfind(' ') + 1)));
        return out;
    }
    // Polls the trace until the attract ids hold the sequence (bounded).
    bool until(const std::vector<long>& wanted, int ms) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::vector<long> ids = attract();
            if (std::search(ids.begin(), ids.end(), wanted.begin(), wanted.end()) != ids.end()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string all() const {
        std::string out;
        for (const std::string& s : switches()) out += s + "\n";
        return out;
    }
    bool dumpShows(const std::string& wanted) const {
        std::ifstream in(dump_);
        for (std::string line; std::getline(in, line);)
            if (line == wanted) return true;
        return false;
    }
    // The TEST button until the game's shutdown screen, then the end.
    void stop() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        auto next = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline && !dumpShows("25 5 7 PLEASE WAIT...")) {
            if (std::chrono::steady_clock::now() >= next) {
                control("tap test");
                next += std::chrono::milliseconds(500);
            }
        }
        ProgramExit end = x_.waitExit();
        EXPECT_FALSE(end.timedOut);
        EXPECT_TRUE(end.exited) << "signal " << end.signal;
        EXPECT_EQ(9, end.status);
        const std::string err = x_.standardError();
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
    }

    X11Program x_;
    std::string dir_, state_, dump_, trace_, tree_;
};

// Logo, middleware logo, title, the movie, then the demo match, each back on
// the maker logo; the match screens switch only inside the demo's manager
// (the whole cycle takes about three minutes here: the harness checks the
// order of every scene).
TEST_F(AttractOnDisplay, TheCycleRunsTheMovieAndTheDemoMatch) {
    start();
    if (HasFatalFailure()) return;
    const std::vector<long> demo = {0, 1, 2, 12, 0, 1, 2, 4, 5, 0};
    ASSERT_TRUE(until(demo, kCycleMs)) << all();
    for (const std::string& s : switches()) {
        if (s.rfind("/1/", 0) != 0) continue;
        const std::string path = s.substr(0, s.find(' '));
        EXPECT_TRUE(path == "/1/5" || path == "/1/9") << s;
        const long to = std::stol(s.substr(s.rfind(' ') + 1));
        EXPECT_GE(to, 0) << s;
        EXPECT_LE(to, 7) << s;
    }
    stop();
}

TEST_F(AttractOnDisplay, ACoinDuringTheDemoMatchReturnsToTheTitle) {
    start();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until({4, 5}, kCycleMs)) << all();
    control("coin 1");
    EXPECT_TRUE(until({4, 5, 2}, kWaitMs)) << all();
    stop();
}

}  // namespace
