// Tools for tests of the game's screens on the headless root
// (HeadlessTennis.h):
// - CameraRecorder: the camera director with every reset recorded (mode,
//   saved mode, animation entry), put in place of the root's;
// - FakeScreen: a screen that logs its init, exec, finish and deletion into
//   a ScreenLog and may run a step of the test's in its exec;
// - SwitchTrace: every loop switch of every manager (frame, manager path,
//   old id, new id) through the managers' test observer;
// - finishCardCues: runs the card manager's cues to their end, as the
//   readers would answer them.
//
//     testsupport::SwitchTrace trace;
//     game.frames(10);
//     EXPECT_EQ(5, trace.lastTo("/3"));
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/core/MtrLoop.h"
#include "game/court/Camera.h"

namespace testsupport {

class CameraRecorder : public camera {
public:
    struct Reset {
        long mode = 0;
        long saved = 0;
        long entry = -1;
        bool operator==(const Reset&) const = default;
    };
    // Put in place of the root's director until the recorder goes.
    CameraRecorder();
    ~CameraRecorder() override;
    void reset() override;

    std::vector<Reset> resets;

private:
    camera* root_ = nullptr;
};

class ScreenLog {
public:
    void add(long id, const char* what) { lines.push_back(std::to_string(id) + " " + what); }
    long count(const std::string& line) const;
    std::vector<std::string> lines;
};

class FakeScreen : public mtrLoop {
public:
    FakeScreen(long id, ScreenLog* log) : id_(id), log_(log) {}
    ~FakeScreen() override {
        if (log_ != nullptr) log_->add(id_, "deleted");
    }
    void init() override {
        if (log_ != nullptr) log_->add(id_, "init");
    }
    void exec() override {
        if (log_ != nullptr) log_->add(id_, "exec");
        if (step) step(*this);
    }
    void finish() override {
        if (log_ != nullptr) log_->add(id_, "finish");
    }
    std::function<void(FakeScreen&)> step;

private:
    long id_;
    ScreenLog* log_;
};

class SwitchTrace {
public:
    struct Switch {
        long frame = 0;
        std::string path;
        long from = -1;
        long to = -1;
    };
    SwitchTrace();
    ~SwitchTrace();
    SwitchTrace(const SwitchTrace&) = delete;
    SwitchTrace& operator=(const SwitchTrace&) = delete;

    const std::vector<Switch>& switches() const;
    // The ids a manager switched to, in order.
    std::vector<long> to(const std::string& path) const;
    // The last id a manager switched to; -1 none.
    long lastTo(const std::string& path) const;
    void clear();
};

// Steps the card manager's cues until none runs (at most limit steps);
// false when some still runs.
bool finishCardCues(int limit = 64);

}  // namespace testsupport
