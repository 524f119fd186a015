// The screen-loop manager: when a switch runs, what a restart does, which of
// two loops of one mode is found, and that an unknown mode changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/MtrLoop.h"

namespace {

std::vector<std::string> g_log;

class Recording : public mtrLoop {
public:
    explicit Recording(std::string name) : name_(std::move(name)) {}
    void init() override {
        g_log.push_back(name_ + ".init" + (initCheck() ? "*" : ""));
        if (restartInInit > 0) {
            --restartInInit;
            loop();
        }
    }
    void exec() override {
        g_log.push_back(name_ + ".exec" + std::to_string(getCounter()));
        if (manager != nullptr && switchTo >= 0) {
            manager->setMode(switchTo);
            switchTo = -1;
            seenAfterRequest = manager->checkMode(getMode());
        }
    }
    void finish() override { g_log.push_back(name_ + ".finish"); }

    mtrLoopManager* manager = nullptr;
    long switchTo = -1;
    int restartInInit = 0;
    bool seenAfterRequest = false;

private:
    std::string name_;
};

class MtrLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        manager_.set(&a_, 1, nullptr);
        manager_.set(&b_, 2, nullptr);
        manager_.set(&c_, 2, nullptr);
        a_.manager = b_.manager = &manager_;
    }
    void TearDown() override { g_log.clear(); }
    std::vector<std::string> step() {
        g_log.clear();
        manager_.exec();
        return g_log;
    }
    using Log = std::vector<std::string>;
    mtrLoopManager manager_;
    Recording a_{"a"}, b_{"b"}, c_{"c"};
};

TEST_F(MtrLoopTest, NothingRunsBeforeTheFirstSwitch) {
    EXPECT_EQ(step(), Log{});
    EXPECT_FALSE(manager_.checkMode(1));
}

TEST_F(MtrLoopTest, ASwitchRequestedInExecRunsFinishInitExecInTheNextCall) {
    manager_.setMode(1);
    EXPECT_EQ(step(), (Log{"a.init*", "a.exec0"}));
    EXPECT_EQ(step(), (Log{"a.exec1"}));
    a_.switchTo = 2;
    EXPECT_EQ(step(), (Log{"a.exec2"}));
    // The old mode holds for the rest of that frame.
    EXPECT_TRUE(a_.seenAfterRequest);
    EXPECT_TRUE(manager_.checkMode(1));
    EXPECT_FALSE(manager_.checkMode(2));
    // The first of the two loops of mode 2, its first exec at counter 0.
    EXPECT_EQ(step(), (Log{"a.finish", "b.init*", "b.exec0"}));
    EXPECT_TRUE(manager_.checkMode(2));
    EXPECT_EQ(b_.getCounter(), 1);
}

TEST_F(MtrLoopTest, LoopInInitDuringASwitchRunsInitAgainInsteadOfExecNextFrame) {
    a_.restartInInit = 1;
    manager_.setMode(1);
    EXPECT_EQ(step(), (Log{"a.init*"}));
    // Again: not a switch, the counter goes on and initCheck stays false.
    EXPECT_EQ(step(), (Log{"a.init"}));
    EXPECT_EQ(step(), (Log{"a.exec2"}));
}

TEST_F(MtrLoopTest, SameModeRestartsCompletelyAndTheLastOfSeveralRequestsWins) {
    manager_.setMode(1);
    step();
    step();
    manager_.setMode(1);
    EXPECT_EQ(step(), (Log{"a.finish", "a.init*", "a.exec0"}));
    manager_.setMode(2);
    manager_.setMode(1);
    EXPECT_EQ(step(), (Log{"a.finish", "a.init*", "a.exec0"}));
}

TEST_F(MtrLoopTest, AnUnknownModeIsIgnored) {
    manager_.setMode(1);
    step();
    manager_.setMode(9);
    EXPECT_EQ(step(), (Log{"a.exec1"}));
    EXPECT_TRUE(manager_.checkMode(1));
    // A request before the unknown one still stands.
    manager_.setMode(2);
    manager_.setMode(9);
    EXPECT_EQ(step(), (Log{"a.finish", "b.init*", "b.exec0"}));
}

}  // namespace
