/*
 * Checks an event that one thread sets to release others waiting on it. There are two kinds: one
 * keeps its state after a set, the other, constructed with true, wakes one waiter and keeps
 * nothing. A wait takes milliseconds, where 0 only looks at the state and -1 sets no limit. Most
 * tests with threads watch the event's own waiter count before they act, so that a set or wake-up
 * finds its waiter in place.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/thread/Event.h"
#include "tests/runtime/thread/Sync.h"

namespace quorin {

// Reaches inside an event to see its waiters and to wake them without a set,
// as a condition variable may do on its own.
struct EventProbe {
    static int32_t waiters(Event& e) {
        // Takes the event's own lock, so the count is not read in the middle of a change.
        CriticalLock lock(e.section_);
        return e.waiters_;
    }
    static void wakeWithoutSet(Event& e) {
        CriticalLock lock(e.section_);
        pthread_cond_broadcast(&e.cond_);
    }
    // The result must not be dropped by accident: false means the waiters never arrived and what
    // follows would test something else.
    [[nodiscard]] static bool waitForWaiters(Event& e, int32_t n) {
        return testsupport::waitUntil([&] { return waiters(e) >= n; });
    }
};

}  // namespace quorin

using quorin::Event;
using quorin::EventProbe;
using quorintest::kWaitMs;
using quorintest::Watchdog;

namespace {

TEST(EventDeadline, AddsMillisecondsAndKeepsNanosecondsBelowOneSecond) {
    struct Case {
        timespec now;
        int32_t ms;
        timespec expected;
    };
    // In the first case the nanoseconds add up to 1998999000, so one second is carried and
    // 998999000 stay. Exactly one second must carry too, as 1.5 s plus 1500 ms gives 3 s and 0,
    // because a timed wait rejects nanoseconds of a full second. INT32_MAX ms are 2147483 s and
    // 647 ms.
    const Case cases[] = {
        {{5, 999999000}, 999, {6, 998999000}},
        {{5, 0}, 1000, {6, 0}},
        {{0, 999999999}, 1, {1, 999999}},
        {{1, 500000000}, 1500, {3, 0}},
        {{7, 123}, 0, {7, 123}},
        {{0, 0}, INT32_MAX, {2147483, 647000000}},
    };
    for (const Case& c : cases) {
        timespec t = quorin::deadlineAfter(c.now, c.ms);
        EXPECT_EQ(t.tv_sec, c.expected.tv_sec) << c.ms;
        EXPECT_EQ(t.tv_nsec, c.expected.tv_nsec) << c.ms;
    }
}

TEST(Event, ZeroWaitReportsTheStateWithoutWaiting) {
    Event e(false);
    EXPECT_FALSE(e.isSignal());
    EXPECT_FALSE(e.wait(0));
    e.set();
    // A successful wait does not use up the state of this kind of event, so isSignal still answers
    // true.
    EXPECT_TRUE(e.wait(0));
    EXPECT_TRUE(e.isSignal());
    e.reset();
    EXPECT_FALSE(e.wait(0));
    EXPECT_FALSE(e.isSignal());
}

TEST(Event, UnlimitedWaitOnASetEventReturnsAtOnceAndKeepsItSet) {
    // Needed because a fault in an unlimited wait would show as a hang and not as a failed check.
    Watchdog guard("Event::wait(-1)");
    Event e(false);
    e.set();
    EXPECT_TRUE(e.wait(-1));
    EXPECT_TRUE(e.wait(-1));
    EXPECT_TRUE(e.isSignal());
}

TEST(Event, TimedWaitWithoutASetEndsFalse) {
    for (bool pulse : {false, true}) {
        Event e(pulse);
        EXPECT_FALSE(e.wait(20)) << pulse;
        EXPECT_FALSE(e.isSignal()) << pulse;
    }
}

TEST(Event, PulseWithoutAWaiterLeavesNothing) {
    Event e(true);
    // Nobody is waiting, so this set is lost; it is not saved up for the next wait.
    e.set();
    EXPECT_FALSE(e.isSignal());
    EXPECT_FALSE(e.wait(0));
    EXPECT_FALSE(e.wait(20));
}

TEST(Event, SetWakesAWaitingThread) {
    Watchdog guard("Event::wait(-1)");
    for (bool pulse : {false, true}) {
        Event e(pulse);
        bool result = false;
        std::thread waiter([&] { result = e.wait(-1); });
        // The set must not come before the wait: a pulse would be lost and the unlimited wait
        // would never end.
        ASSERT_TRUE(EventProbe::waitForWaiters(e, 1));
        e.set();
        waiter.join();
        EXPECT_TRUE(result) << pulse;
        EXPECT_EQ(e.isSignal(), !pulse);
    }
}

TEST(Event, SetOfAStateKeepingEventReleasesEveryWaiter) {
    Event e(false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    // The wait is limited, so a waiter that is missed ends with false and lowers the count instead
    // of blocking the join.
    for (int i = 0; i < 3; ++i) waiters.emplace_back([&] { woken += e.wait(kWaitMs) ? 1 : 0; });
    ASSERT_TRUE(EventProbe::waitForWaiters(e, 3));
    e.set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), 3);
}

TEST(Event, EachPulseWakesOneWaiter) {
    Event e(true);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) waiters.emplace_back([&] { woken += e.wait(kWaitMs) ? 1 : 0; });
    ASSERT_TRUE(EventProbe::waitForWaiters(e, 2));
    e.set();
    // Waits for the first thread to report before looking at the rest, so exactly one waiter
    // should remain for the second pulse.
    ASSERT_TRUE(quorintest::waitUntil([&] { return woken.load() >= 1; }));
    EXPECT_EQ(EventProbe::waiters(e), 1);
    EXPECT_EQ(woken.load(), 1);
    e.set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), 2);
}

TEST(Event, WakeUpWithoutASetDoesNotEndTheWait) {
    for (bool pulse : {false, true}) {
        Event e(pulse);
        // Starts as true, so only a wait that really reports a timeout can make the check pass.
        bool result = true;
        // Long enough that a loaded machine still sees the waiter in place
        // before the wake-ups; if it has already timed out, the wake-ups
        // reach nobody and the result must still be a timeout.
        std::thread waiter([&] { result = e.wait(300); });
        (void)EventProbe::waitForWaiters(e, 1);
        // wait has to look for a real set after each wake-up and go back to waiting when there was
        // none.
        for (int i = 0; i < 3; ++i) EventProbe::wakeWithoutSet(e);
        waiter.join();
        EXPECT_FALSE(result) << pulse;
    }
}

TEST(Event, SetAndResetWhileAThreadWaitsStillReleasesIt) {
    Event e(false);
    bool result = false;
    std::thread waiter([&] { result = e.wait(kWaitMs); });
    ASSERT_TRUE(EventProbe::waitForWaiters(e, 1));
    e.set();
    // Follows so closely that the waiter may not have run yet and then finds the state cleared.
    // The wait must therefore notice that a set took place, not just look at the current state.
    e.reset();
    waiter.join();
    EXPECT_TRUE(result);
    EXPECT_FALSE(e.isSignal());
}

}  // namespace
