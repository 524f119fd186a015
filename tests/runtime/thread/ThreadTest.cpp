/*
 * Checks the life of a Thread: create starts a run, stop asks it to end, waits for it and reaps
 * it, and a later create can start another. BodyThread runs a lambda as procThread, while
 * countingFunction stands for a body given as a plain function and reports through globals. Most
 * bodies write to locals of the test, which are read after stop or after a flag. The tests also
 * cover sleeping, the thread's monitor, the stack size and competing stops.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/thread/Thread.h"
#include "tests/runtime/thread/Sync.h"

using quorin::Thread;
using quorintest::Flag;
using quorintest::kWaitMs;

namespace {

// A body given as a plain function reports through these.
std::atomic<int> gFunctionRuns{0};
// Optional: the function sets it only when a test has pointed it at a flag of its own.
Flag* gFunctionRan = nullptr;

void countingFunction() {
    ++gFunctionRuns;
    if (gFunctionRan != nullptr) gFunctionRan->set();
}

// Runs a test-given body as procThread.
template <class Body>
class BodyThread : public Thread {
public:
    explicit BodyThread(Body body) : body_(body) {}
    // The run must end here, while body_ and the procThread override still exist. The base
    // destructor runs after both are gone.
    ~BodyThread() override { stop(); }
    void procThread() override {
        // Counts runs of procThread only, which tells them apart from runs that were given a
        // function.
        ++runs;
        body_(*this);
    }
    std::atomic<int> runs{0};

private:
    Body body_;
};

// Deduces the lambda's type, which cannot be written out. The caller owns the thread and deletes
// it.
template <class Body>
BodyThread<Body>* makeThread(Body body) {
    return new BodyThread<Body>(body);
}

TEST(Thread, NeverStartedThreadCannotBeStopped) {
    Thread t;
    EXPECT_FALSE(t.getID().valid);
    EXPECT_FALSE(t.isFinished());
    EXPECT_FALSE(t.stop());
}

TEST(Thread, StopWakesASleepingBodyAndReapsIt) {
    bool slept = false;
    auto* t = makeThread([&](Thread& self) { slept = self.sleep(1000); });
    ASSERT_TRUE(t->create());
    // The body is in its sleep of up to a second, so isExecute is false even during a live run;
    // the ID is what turns valid.
    EXPECT_FALSE(t->isExecute());
    EXPECT_TRUE(t->getID().valid);
    EXPECT_TRUE(pthread_equal(t->getID().handle, t->getHandle()));
    EXPECT_TRUE(t->stop());
    EXPECT_TRUE(slept);
    EXPECT_TRUE(t->isFinished());
    EXPECT_FALSE(t->isValid());
    EXPECT_FALSE(t->getID().valid);
    // The run was reaped by the first stop, so there is nothing left for this one and it returns
    // false.
    EXPECT_FALSE(t->stop());
    delete t;
}

TEST(Thread, ConcurrentStopsReturnOnlyOnceTheBodyHasEnded) {
    // The body lingers after its stop request until some stop has returned
    // (or a few thousand yields have passed), so a stop that returns before
    // the body ends finds it still running.
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> ended{false};
        std::atomic<int> returned{0};
        auto* t = makeThread([&](Thread& self) {
            self.sleep(kWaitMs);
            for (int i = 0; i < 2000 && returned.load() == 0; ++i) std::this_thread::yield();
            ended = true;
        });
        ASSERT_TRUE(t->create());
        Flag go;
        bool result[2] = {};
        bool endedAtReturn[2] = {};
        std::vector<std::thread> stoppers;
        for (int s = 0; s < 2; ++s) {
            stoppers.emplace_back([&, s] {
                // Both threads wait here, so that their stops start as close together as possible.
                EXPECT_TRUE(go.wait());
                result[s] = t->stop();
                // Sampled before returned is raised. The other way round, the body could see the
                // count, leave its loop and set ended in between, hiding a stop that returned too
                // early.
                endedAtReturn[s] = ended.load();
                ++returned;
            });
        }
        go.set();
        for (auto& s : stoppers) s.join();
        EXPECT_TRUE(endedAtReturn[0]);
        EXPECT_TRUE(endedAtReturn[1]);
        EXPECT_NE(result[0], result[1]);  // one of them reaped it
        EXPECT_FALSE(t->getID().valid);
        delete t;
    }
}

TEST(Thread, SleepWithoutStopEndsFalse) {
    Flag slept;
    // Starts as true, so the check for false also proves that the body stored its result.
    bool result = true;
    auto* t = makeThread([&](Thread& self) {
        result = self.sleep(20);
        slept.set();
    });
    ASSERT_TRUE(t->create());
    // Without this the stop could cut the sleep short, and sleep would return true.
    ASSERT_TRUE(slept.wait());
    EXPECT_TRUE(t->stop());
    EXPECT_FALSE(result);
    delete t;
}

TEST(Thread, StopAfterTheBodyReturnedStillReapsIt) {
    Flag returned;
    auto* t = makeThread([&](Thread&) { returned.set(); });
    ASSERT_TRUE(t->create());
    ASSERT_TRUE(returned.wait());
    // The body needs no more waking, but the run has not been reaped yet, so the first stop still
    // returns true.
    EXPECT_TRUE(t->stop());
    EXPECT_TRUE(t->isFinished());
    EXPECT_FALSE(t->stop());
    delete t;
}

TEST(Thread, StopFromInsideTheBodyIsRefusedWithoutBlocking) {
    bool selfStop = true;
    bool validAfter = true;
    auto* t = makeThread([&](Thread& self) {
        selfStop = self.stop();
        // The refused stop still has an effect: isValid is false right after it, whether or not
        // the outer stop has begun.
        validAfter = self.isValid();
    });
    ASSERT_TRUE(t->create());
    EXPECT_TRUE(t->stop());
    EXPECT_FALSE(selfStop);
    EXPECT_FALSE(validAfter);
    delete t;
}

TEST(Thread, StopWakesTheBodyWaitingOnItsMonitor) {
    Flag waiting;
    bool woken = false;
    auto* t = makeThread([&](Thread& self) {
        // The lock is taken before the flag is set and given up only by the wait. The test can
        // therefore get it only once the body is waiting.
        self.getLockObject().enter();
        waiting.set();
        while (self.isValid()) woken = self.wait(kWaitMs);
        self.getLockObject().leave();
    });
    ASSERT_TRUE(t->create());
    ASSERT_TRUE(waiting.wait());
    // Once the lock is ours the body is inside its wait.
    t->getLockObject().enter();
    t->getLockObject().leave();
    EXPECT_TRUE(t->stop());
    // Holds the result of the last wait: true because the stop woke it, where a timeout would have
    // left false.
    EXPECT_TRUE(woken);
    delete t;
}

TEST(Thread, NotifyWakesTheBodyWaitingOnItsMonitor) {
    Flag waiting;
    bool woken = false;
    auto* t = makeThread([&](Thread& self) {
        self.getLockObject().enter();
        waiting.set();
        woken = self.wait(kWaitMs);
        self.getLockObject().leave();
    });
    ASSERT_TRUE(t->create());
    ASSERT_TRUE(waiting.wait());
    t->getLockObject().enter();
    // Sent under the lock, which the body frees only by waiting; a notify sent before the wait
    // would be lost.
    t->notify();
    t->getLockObject().leave();
    t->stop();
    EXPECT_TRUE(woken);
    delete t;
}

TEST(Thread, StackSizeIsRaisedToTheMinimumAndDefaultsToOneMebibyte) {
    struct Case {
        uint32_t requested;
        uint32_t used;
    };
    // 4096 is below the minimum and becomes 16384, 0 selects the default of 1048576, and 16384 and
    // 262144 are used as they are.
    for (Case c : {Case{4096, 16384}, Case{0, 1048576}, Case{16384, 16384}, Case{262144, 262144}}) {
        size_t actual = 0;
        auto* t = makeThread([&](Thread&) {
            pthread_attr_t attr;
            // Asks the running thread for its real stack size. If the call fails, actual stays 0
            // and the check after the stop fails.
            if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                pthread_attr_getstacksize(&attr, &actual);
                pthread_attr_destroy(&attr);
            }
        });
        t->setStackSize(c.requested);
        ASSERT_TRUE(t->create()) << c.requested;
        EXPECT_EQ(t->getStackSize(), c.used) << c.requested;
        t->stop();
        // The system may give more than was asked for, so only a smaller stack is an error.
        EXPECT_GE(actual, c.used) << c.requested;
        delete t;
    }
}

TEST(Thread, FunctionRunsOnceAndIsThenCleared) {
    gFunctionRuns = 0;
    auto* t = makeThread([](Thread&) {});
    ASSERT_TRUE(t->create(countingFunction));
    EXPECT_TRUE(t->stop());
    EXPECT_TRUE(t->isFinished());
    EXPECT_EQ(gFunctionRuns.load(), 1);
    // The given function took the place of procThread for this run.
    EXPECT_EQ(t->runs.load(), 0);

    // Created without a function, the second run falls back to procThread: the function's count
    // stays at 1 and runs goes to 1.
    ASSERT_TRUE(t->create());
    EXPECT_TRUE(t->stop());
    EXPECT_EQ(gFunctionRuns.load(), 1);
    EXPECT_EQ(t->runs.load(), 1);
    delete t;
}

TEST(Thread, SetFunctionGivesTheNextRunsBody) {
    gFunctionRuns = 0;
    Thread t;
    t.setFunction(countingFunction);
    EXPECT_EQ(gFunctionRuns.load(), 0);
    ASSERT_TRUE(t.create());
    EXPECT_TRUE(t.stop());
    EXPECT_EQ(gFunctionRuns.load(), 1);
}

TEST(Thread, CreateWithAFunctionWhileARunIsLive) {
    // The live run ends first; the new run gets the function even though the
    // ending run had the same one.
    Flag running;
    gFunctionRuns = 0;
    gFunctionRan = &running;
    Thread t;
    ASSERT_TRUE(t.create(countingFunction));
    ASSERT_TRUE(running.wait());
    ASSERT_TRUE(t.create(countingFunction));
    EXPECT_TRUE(t.stop());
    // One call from each run: 1 + 1 = 2.
    EXPECT_EQ(gFunctionRuns.load(), 2);
    // The flag is a local of this test, so later runs of the function must not reach it.
    gFunctionRan = nullptr;
}

TEST(Thread, CreateStopsALiveRunFirst) {
    std::atomic<int> stoppedSleeps{0};
    auto* t = makeThread([&](Thread& self) {
        if (self.sleep(kWaitMs)) ++stoppedSleeps;
    });
    ASSERT_TRUE(t->create());
    ASSERT_TRUE(t->create());
    // Already 1 when create returns, so the first body ended before the second run was started.
    // The stop below ends the second sleep and makes it 2.
    EXPECT_EQ(stoppedSleeps.load(), 1);
    EXPECT_TRUE(t->isValid());
    EXPECT_FALSE(t->isFinished());
    EXPECT_TRUE(t->stop());
    EXPECT_EQ(stoppedSleeps.load(), 2);
    EXPECT_EQ(t->runs.load(), 2);
    delete t;
}

}  // namespace
