// The screen-loop manager: when a switch runs, what a restart does, which of
// two loops of one mode is found, and that an unknown mode changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/MtrLoop.h"

namespace {

// Shared by all recording loops, so that the order of calls between different loops can be checked
// as well.
std::vector<std::string> g_log;

// A loop that logs its calls. An init during a switch is marked with a star, taken from
// initCheck(), and each exec carries the counter it saw.
class Recording : public mtrLoop {
public:
    explicit Recording(std::string name) : name_(std::move(name)) {}
    void init() override {
        g_log.push_back(name_ + ".init" + (initCheck() ? "*" : ""));
        if (restartInInit > 0) {
            // Counted down before the restart, so the repeated init() does not ask for yet another
            // one.
            --restartInInit;
            loop();
        }
    }
    void exec() override {
        g_log.push_back(name_ + ".exec" + std::to_string(getCounter()));
        if (manager != nullptr && switchTo >= 0) {
            manager->setMode(switchTo);
            switchTo = -1;
            // Asked right after the request and in the same exec(), to show that the running mode
            // does not change until the manager's next exec().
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
        // Shares mode 2 with the loop before it. The manager finds the one registered first, so no
        // line of this loop may ever show up in the log.
        manager_.set(&c_, 2, nullptr);
        a_.manager = b_.manager = &manager_;
    }
    void TearDown() override { g_log.clear(); }
    // Runs one frame and returns only what that frame logged.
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
    // setMode() only notes the request. The switch itself, with init and the first exec, happens
    // inside the manager's next exec().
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
    // The counter goes up after exec, so it is already 1 although the loop logged exec0.
    EXPECT_EQ(b_.getCounter(), 1);
}

TEST_F(MtrLoopTest, LoopInInitDuringASwitchRunsInitAgainInsteadOfExecNextFrame) {
    a_.restartInInit = 1;
    manager_.setMode(1);
    EXPECT_EQ(step(), (Log{"a.init*"}));
    // Again: not a switch, the counter goes on and initCheck stays false.
    EXPECT_EQ(step(), (Log{"a.init"}));
    // Both init rounds counted as frames 0 and 1, so the first exec sees counter 2.
    EXPECT_EQ(step(), (Log{"a.exec2"}));
}

TEST_F(MtrLoopTest, SameModeRestartsCompletelyAndTheLastOfSeveralRequestsWins) {
    manager_.setMode(1);
    step();
    step();
    // Asking for the running mode is not ignored: it finishes the loop and starts it again from
    // counter 0.
    manager_.setMode(1);
    EXPECT_EQ(step(), (Log{"a.finish", "a.init*", "a.exec0"}));
    // Only one request is kept. The second overwrites the first, so the loop of mode 2 is neither
    // started nor finished.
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
    // The unknown mode must not clear the request for mode 2 that is still waiting.
    manager_.setMode(9);
    EXPECT_EQ(step(), (Log{"a.finish", "b.init*", "b.exec0"}));
}

// ---- the test hooks: the switch observer and the start path ----

struct Seen {
    long frame;
    std::string path;
    long from;
    long to;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_seen;
// Copies the path into a string, so the record does not depend on how long the manager's pointer
// stays valid.
void observe(long frame, const char* path, long from, long to) { g_seen.push_back({frame, path, from, to}); }

// A mode parent: its own manager with children 0 and 15, child 0 first.
class Parent : public mtrLoop {
public:
    // Nested managers give the paths their second level. init() only requests child 0; the switch
    // happens in exec(), within the same frame as the parent's own switch.
    Parent() {
        children_.set(&zero_, 0, nullptr);
        children_.set(&fifteen_, 15, nullptr);
    }
    void init() override { children_.setMode(0); }
    void exec() override { children_.exec(); }
    void finish() override {}
    mtrLoopManager children_;
    Recording zero_{"zero"}, fifteen_{"fifteen"};
};

class LoopHooks : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        top_.set(&idle_, 1, nullptr);
        top_.set(&parent_, 3, nullptr);
        mtrLoopManager::setSwitchObserver(observe);
    }
    // The observer and the start path are static and would carry over into the next test if they
    // were not reset.
    void TearDown() override {
        mtrLoopManager::setSwitchObserver(nullptr);
        mtrLoopManager::setStartPath(nullptr);
        g_seen.clear();
        g_log.clear();
    }
    mtrLoopManager top_;
    Recording idle_{"idle"};
    Parent parent_;
};

TEST_F(LoopHooks, TheObserverSeesEverySwitchWithItsManagersPath) {
    top_.setMode(1);
    top_.exec();
    top_.setMode(3);
    top_.exec();
    parent_.children_.setMode(15);
    top_.exec();
    ASSERT_EQ(4u, g_seen.size());
    // Frames are compared relative to the first switch seen, since the number at which the count
    // begins is not fixed here.
    const long f = g_seen[0].frame;
    EXPECT_EQ((Seen{f, "/", -1, 1}), g_seen[0]);
    EXPECT_EQ((Seen{f + 1, "/", 1, 3}), g_seen[1]);
    // The child's switch has the same frame as its parent's, because it runs inside the parent's
    // exec(). The -1 means that no mode was running before.
    EXPECT_EQ((Seen{f + 1, "/3", -1, 0}), g_seen[2]);
    EXPECT_EQ((Seen{f + 2, "/3", 0, 15}), g_seen[3]);
}

TEST_F(LoopHooks, TheStartPathTakesEachManagersFirstSwitchOnce) {
    // The 3 is what getStartTop() returns, and the 15 takes the place of the child 0 that the
    // parent's init() asks for.
    ASSERT_TRUE(mtrLoopManager::setStartPath("3/15"));
    EXPECT_EQ(3, mtrLoopManager::getStartTop());
    // The top mode is the start-up's to take; below it the path's child.
    top_.setMode(3);
    top_.exec();
    EXPECT_TRUE(parent_.children_.checkMode(15));
    // The path replaces one switch only, so this ordinary request for child 0 goes through.
    parent_.children_.setMode(0);
    top_.exec();
    EXPECT_TRUE(parent_.children_.checkMode(0));
    // Entered again: the path was taken.
    top_.setMode(1);
    top_.exec();
    top_.setMode(3);
    top_.exec();
    EXPECT_TRUE(parent_.children_.checkMode(0));
}

TEST_F(LoopHooks, APathOffTheRunningModesOrWithAnUnknownIdChangesNothing) {
    ASSERT_TRUE(mtrLoopManager::setStartPath("2/15"));
    top_.setMode(3);
    top_.exec();
    EXPECT_TRUE(parent_.children_.checkMode(0));
    // The top part matches this time but the children have no mode 9, so the requested child 0
    // stands.
    ASSERT_TRUE(mtrLoopManager::setStartPath("3/9"));
    top_.setMode(1);
    top_.exec();
    top_.setMode(3);
    top_.exec();
    EXPECT_TRUE(parent_.children_.checkMode(0));
}

TEST(StartPath, OnlyDigitsAndSlashes) {
    // A path has one to four parts of one to four digits each: 1/5/3/2 and 0009 pass, while a
    // fifth part or a fifth digit is refused, as are empty parts and a trailing newline.
    for (const char* good : {"1", "3/15", "2/0", "7", "1/5/3/2", "0009"}) EXPECT_TRUE(mtrLoopManager::setStartPath(good)) << good;
    for (const char* bad : {"", "/", "3/", "/3", "3//15", "a", "3/x", "-1", "3 15", "1/2/3/4/5", "12345", "3/15\n"})
        EXPECT_FALSE(mtrLoopManager::setStartPath(bad)) << bad;
    // Null is refused like a bad path; TearDown() above uses it to clear the path.
    EXPECT_FALSE(mtrLoopManager::setStartPath(nullptr));
    // A refused path leaves none.
    EXPECT_EQ(-1, mtrLoopManager::getStartTop());
}

}  // namespace
