/*
 * Exercises the monitor LockObject: which waiters a notify wakes, when a wait times out, and how
 * the list of wait items grows and shrinks. Waiter takes a real thread through one wait, while
 * LockObjectProbe lists items with no thread behind them. The list is read and changed under the
 * monitor's lock, and a waiter's result is read only after join.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/thread/LockObject.h"
#include "tests/runtime/thread/Sync.h"

namespace quorin {

// Lists wait items without a waiting thread, for the list's own bookkeeping.
struct LockObjectProbe {
    // A failed ASSERT returns from this function only; the calling test goes on, and its later
    // counts show the missing item.
    static void add(LockObject& m, _tagTHREAD_ID id) {
        CriticalLock lock(m.getCriticalSection());
        ASSERT_NE(m.addWaitItem(id), nullptr);
    }
};

}  // namespace quorin

using quorin::_tagTHREAD_ID;
using quorin::LockObject;
using quorin::LockObjectProbe;
using quorintest::Flag;
using quorintest::kWaitMs;
using quorintest::Watchdog;

namespace {

int32_t waitCount(LockObject& m) {
    m.enter();
    int32_t n = m.getWaitCount();
    m.leave();
    return n;
}

// A thread that waits on the monitor once. The arrival flag is set under the
// monitor's lock just before the wait, so once the caller has taken the lock
// after it, the waiter's item is listed.
struct Waiter {
    // Returning only once the item is listed makes construction order the listing order, which the
    // tests with two waiters rely on. The thread captures this, so a Waiter must stay at its
    // address until joined.
    Waiter(LockObject& m, int32_t ms) {
        thread = std::thread([this, &m, ms] {
            m.enter();
            arrived.set();
            result = m.wait(ms);
            m.leave();
        });
        EXPECT_TRUE(arrived.wait());
        m.enter();
        m.leave();
    }
    void join() { thread.join(); }

    Flag arrived;
    bool result = false;
    std::thread thread;
};

TEST(Monitor, NotifyWithNoWaiterIsNotKept) {
    LockObject m;
    m.enter();
    m.notify();
    m.notifyAll();
    EXPECT_EQ(m.getWaitCount(), 0);
    // A kept notify would end this wait with true. It has to time out instead and come back with
    // the lock held again.
    EXPECT_FALSE(m.wait(20));
    EXPECT_EQ(m.getWaitCount(), 0);
    EXPECT_TRUE(m.getCriticalSection().isLockedByThisThread());
    m.leave();
}

TEST(Monitor, NotifyAllWakesEveryWaiter) {
    Watchdog guard("monitor wait(-1)");
    LockObject m;
    std::vector<Waiter*> waiters;
    for (int i = 0; i < 3; ++i) waiters.push_back(new Waiter(m, -1));
    EXPECT_EQ(waitCount(m), 3);
    m.enter();
    m.notifyAll();
    m.leave();
    for (Waiter* w : waiters) {
        w->join();
        EXPECT_TRUE(w->result);
        delete w;
    }
    EXPECT_EQ(waitCount(m), 0);
}

TEST(Monitor, AWokenWaiterRemovesOnlyItsOwnItem) {
    LockObject m;
    Waiter first(m, kWaitMs);
    Waiter second(m, kWaitMs);
    m.enter();
    m.notify();
    m.leave();
    first.join();
    EXPECT_TRUE(first.result);
    EXPECT_EQ(waitCount(m), 1);
    m.enter();
    m.notify();
    m.leave();
    second.join();
    EXPECT_TRUE(second.result);
    EXPECT_EQ(waitCount(m), 0);
}

TEST(Monitor, NotifiesInOneHoldAllGoToTheLongestWaiter) {
    LockObject m;
    Waiter first(m, kWaitMs);
    Waiter second(m, 30);
    m.enter();
    m.notify();
    // The first waiter cannot remove its item before the lock is left, so it takes this notify as
    // well. The second waiter gets none and ends false after its 30 ms.
    m.notify();
    m.leave();
    first.join();
    second.join();
    EXPECT_TRUE(first.result);
    EXPECT_FALSE(second.result);
    EXPECT_EQ(waitCount(m), 0);
}

TEST(Monitor, ItemsByThreadID) {
    _tagTHREAD_ID self = quorin::getCurrentThreadID();
    _tagTHREAD_ID other{};
    std::thread([&] { other = quorin::getCurrentThreadID(); }).join();

    LockObject m;
    LockObjectProbe::add(m, self);
    LockObjectProbe::add(m, other);
    LockObjectProbe::add(m, self);
    EXPECT_EQ(waitCount(m), 3);
    m.enter();
    // The list is self, other, self, so this removes both ends and leaves the middle item: 3 - 2 =
    // 1.
    m.deleteWaitItemsByThreadID(self);
    EXPECT_EQ(m.getWaitCount(), 1);
    m.leave();
    // The last-item pointer followed the removal: appending works.
    LockObjectProbe::add(m, self);
    EXPECT_EQ(waitCount(m), 2);
    m.enter();
    m.deleteWaitItemsByThreadID(other);
    m.deleteWaitItemsByThreadID(self);
    EXPECT_EQ(m.getWaitCount(), 0);
    m.leave();
    // The list was emptied just before, so this append has to start it anew.
    LockObjectProbe::add(m, other);
    EXPECT_EQ(waitCount(m), 1);
}

TEST(Monitor, NotifyByThreadIDWakesOnlyThatThread) {
    LockObject m;
    Waiter first(m, 30);
    Waiter second(m, kWaitMs);
    m.enter();
    // The second waiter is picked by its ID although the first has waited longer; the first runs
    // out its 30 ms.
    m.notifyWaitItemsByThreadID(quorin::_tagTHREAD_ID{second.thread.native_handle(), true});
    m.leave();
    second.join();
    first.join();
    EXPECT_TRUE(second.result);
    EXPECT_FALSE(first.result);
}

TEST(Monitor, DestroyedWithItemsStillListedFreesThem) {
    // The leak checker of the test build fails the test if they are not.
    auto* m = new LockObject;
    for (int i = 0; i < 3; ++i) LockObjectProbe::add(*m, quorin::getCurrentThreadID());
    EXPECT_EQ(waitCount(*m), 3);
    delete m;
}

}  // namespace
