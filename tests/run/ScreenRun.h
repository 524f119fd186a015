// The game's root headless on the run's tree (RunTree.h) with every screen of
// its own: the start-up screens, the attract, arcade and challenge parents,
// the emulated card readers (no card in them), the effect manager
// without a renderer, the database workers loading the
// stages and players; the switches of every manager traced.
#pragma once

#include <memory>
#include <string>

#include "tests/support/RootWithReaders.h"
#include "tests/support/ScreenHarness.h"

namespace effecttest {
struct EffectManagerOn;
}

namespace runtest {

class ScreenRun {
public:
    ScreenRun();
    ~ScreenRun();
    ScreenRun(const ScreenRun&) = delete;
    ScreenRun& operator=(const ScreenRun&) = delete;

    // False when the tree is missing or the root did not start.
    bool start();
    void stop();
    // One frame of the game and of what the program's main loop runs beside
    // it (the effect manager, the movie's poll, the database frame).
    bool frame();
    void frames(int n);
    long frameCount() const { return frames_; }
    const char* control(const std::string& line) { return root_.game.control(line); }

    // The top mode, and the child a mode parent switched to last.
    long top() const;
    long child(long mode) const;

    testsupport::HeadlessTennis& game() { return root_.game; }
    testsupport::SwitchTrace& trace() { return *trace_; }

private:
    std::unique_ptr<effecttest::EffectManagerOn> effects_;
    testsupport::RootWithReaders root_;
    std::unique_ptr<testsupport::SwitchTrace> trace_;
    std::string before_;
    bool started_ = false;
    long frames_ = 0;
};

}  // namespace runtest
