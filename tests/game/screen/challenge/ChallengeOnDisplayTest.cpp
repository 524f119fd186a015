// The game program on the test's X display, on an emulated cabinet, started
// on the challenge mode's path: the introduction on its clear colour, left
// alone until it hands over to the mission select, read from the switch
// trace and a screenshot of the window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Display.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowCapture.h"
#include "tests/support/X11Window.h"
#include "tools/writers/ResourceTree.h"

namespace {

using testsupport::ProgramExit;
using testsupport::X11Program;

const char* const kTitle = "qx4 Quarmolix";
// Generous: an ASan build starting beside a full parallel test run is slow.
constexpr int kWaitMs = 90000;

class ChallengeOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        COURTSIDE_REQUIRE_DISPLAY();
        ASSERT_TRUE(x_.ok());
        dir_ = testsupport::makeTempDir("challenge-e2e");
        ASSERT_FALSE(dir_.empty());
        state_ = dir_ + "/state";
        trace_ = dir_ + "/switches.txt";
        tree_ = dir_ + "/tree";
        std::filesystem::create_directories(state_ + "/tmp/vornboot");
        std::filesystem::create_directories(tree_);
        ASSERT_TRUE(testsupport::writeResourceTree(tree_));
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    Window start(const std::string& path) {
        std::ofstream(state_ + "/cabinet.conf") << "jvs.boards = 1\n";
        std::ofstream(state_ + "/control", std::ios::trunc).flush();
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(tree_);
        const bool started = x_.start(COURTSIDE_EXE, {"f0"},
                                      {{"CABINET_EMU", state_}, {"COURTSIDE_START_PATH", path}, {"COURTSIDE_SWITCH_TRACE", trace_}});
        std::filesystem::current_path(before);
        return started ? x_.waitForWindow(kTitle) : 0;
    }
    // The trace's switches without their frames; and the frame of one.
    std::vector<std::string> switches(std::vector<long>* frames = nullptr) const {
        std::vector<std::string> out;
        std::ifstream in(trace_);
        for (std::string line; std::getline(in, line);) {
            const size_t blank = line.find(' ');
            out.push_back(line.substr(blank + 1));
            if (frames != nullptr) frames->push_back(std::stol(line.substr(0, blank)));
        }
        return out;
    }
    bool until(const std::string& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto lines = switches();
            if (std::find(lines.begin(), lines.end(), wanted) != lines.end()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string all() const {
        std::string out;
        for (const std::string& l : switches()) out += l + "\n";
        return out;
    }
    void control(const std::string& line) { std::ofstream(state_ + "/control", std::ios::app) << line << "\n"; }

    X11Program x_;
    std::string dir_, state_, trace_, tree_;
};

TEST_F(ChallengeOnDisplay, TheIntroductionShowsItsClearColourAndLeavesAloneForTheMissionSelect) {
    const Window window = start("4");
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(until("/4 -1 0")) << all();
    // The introduction's clear colour fills the window.
    bool blue = false;
    for (int n = 0; n < 100 && !blue; ++n) {
        const testsupport::WindowImage shot = testsupport::captureWindow(x_.display(), window);
        blue = shot.ok() && testsupport::coloursNear(shot.at(shot.width / 2, shot.height / 2), 0x8080C0u, 4);
        if (!blue) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(blue);
    ASSERT_TRUE(until("/4 0 1")) << all();
    std::vector<long> frames;
    const std::vector<std::string> lines = switches(&frames);
    const auto intro = std::find(lines.begin(), lines.end(), "/4 -1 0");
    const auto select = std::find(lines.begin(), lines.end(), "/4 0 1");
    ASSERT_NE(intro, lines.end());
    EXPECT_NE(std::find(lines.begin(), intro, "/ 0 4"), intro) << all();
    // 600 frames of the timer, the decision's 60 and the hand-over.
    EXPECT_EQ(662, frames[select - lines.begin()] - frames[intro - lines.begin()]);
    control("tap test");
    ProgramExit end = x_.waitExit();
    EXPECT_FALSE(end.timedOut);
    EXPECT_TRUE(end.exited) << "signal " << end.signal;
    EXPECT_EQ(9, end.status);
    const std::string err = x_.standardError();
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
}

}  // namespace
