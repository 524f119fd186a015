/*
 * Checks a recursive platform lock, a section that also knows whether the calling thread holds it,
 * and the scoped guard over that section. Helper threads look on from outside and are joined
 * before their answers are read, so plain variables can carry the results. Levels have to balance:
 * a section is free again once its holder has left as often as it entered.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "runtime/thread/CriticalSection.h"
#include "runtime/thread/PlatformLockObject.h"

using quorin::CriticalLock;
using quorin::CriticalSection;

namespace {

// seen starts as true, so a false result can only be the other thread's answer.
bool lockedSeenFromOtherThread(const CriticalSection& cs) {
    bool seen = true;
    std::thread t([&] { seen = cs.isLockedByThisThread(); });
    t.join();
    return seen;
}

TEST(PlatformLockObject, RecursiveForItsHolderAndRefusedToOthers) {
    quorin::platform::LockObject mutex;
    EXPECT_EQ(mutex.lock(), 0);
    EXPECT_TRUE(mutex.tryLock());
    bool otherTook = true;
    std::thread([&] { otherTook = mutex.tryLock(); }).join();
    EXPECT_FALSE(otherTook);
    EXPECT_EQ(mutex.unlock(), 0);
    EXPECT_EQ(mutex.unlock(), 0);
    std::thread([&] {
        otherTook = mutex.tryLock();
        // Unlocked by the thread that took it, since the lock belongs to its holder.
        if (otherTook) mutex.unlock();
    }).join();
    EXPECT_TRUE(otherTook);
}

TEST(CriticalSection, OwnerAndLevels) {
    CriticalSection cs;
    EXPECT_FALSE(cs.isLockedByThisThread());
    for (int i = 0; i < 3; ++i) cs.enter();
    EXPECT_TRUE(cs.isLockedByThisThread());
    EXPECT_FALSE(lockedSeenFromOtherThread(cs));
    cs.leave();
    cs.leave();
    // Three enters and two leaves keep one level, which is enough to stay the owner and keep
    // others out.
    EXPECT_TRUE(cs.isLockedByThisThread());
    EXPECT_FALSE(lockedSeenFromOtherThread(cs));
    cs.leave();
    EXPECT_FALSE(cs.isLockedByThisThread());

    // Free again: another thread takes it and is its owner there.
    bool ownerThere = false;
    std::thread([&] {
        cs.enter();
        ownerThere = cs.isLockedByThisThread();
        cs.leave();
    }).join();
    EXPECT_TRUE(ownerThere);
    EXPECT_FALSE(cs.isLockedByThisThread());
}

TEST(CriticalSection, LeaveByAThreadThatDoesNotHoldItChangesNothing) {
    CriticalSection cs;
    cs.enter();
    // The holder is at level 1. If this foreign leave counted, the level would fall to 0 and the
    // section would open to others while its holder still relied on it.
    std::thread([&] { cs.leave(); }).join();
    EXPECT_TRUE(cs.isLockedByThisThread());
    cs.leave();
    EXPECT_FALSE(cs.isLockedByThisThread());
}

TEST(CriticalSection, ExcludesOtherThreads) {
    CriticalSection cs;
    int counter = 0;  // deliberately plain: the section is all that guards it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                CriticalLock lock(cs);
                // The guard now holds two levels and must return both at the end of each pass, or
                // the other threads would wait forever.
                lock.enter();  // nested level, still one owner
                ++counter;
            }
        });
    }
    for (auto& t : threads) t.join();
    // Four threads of 5000 passes; a lost update would leave the sum below 20000.
    EXPECT_EQ(counter, 20000);
    EXPECT_FALSE(cs.isLockedByThisThread());
}

TEST(CriticalLock, ReleasesExactlyTheLevelsItHolds) {
    struct Case {
        int enters;  // including the constructor's
        int leaves;
    };
    // With 3 enters and 1 leave the destructor has two levels left to return. With 2 enters and 5
    // leaves the last three must do nothing, or they would use up the caller's own level.
    for (Case c : {Case{1, 0}, Case{3, 0}, Case{3, 1}, Case{3, 3}, Case{2, 5}}) {
        CriticalSection cs;
        cs.enter();  // one level of the caller's own, which the guard must not touch
        {
            CriticalLock lock(&cs);
            // Starts at 1 because the constructor has already entered once.
            for (int i = 1; i < c.enters; ++i) lock.enter();
            for (int i = 0; i < c.leaves; ++i) lock.leave();
            EXPECT_TRUE(cs.isLockedByThisThread()) << c.enters << "/" << c.leaves;
        }
        EXPECT_TRUE(cs.isLockedByThisThread()) << c.enters << "/" << c.leaves;
        cs.leave();
        EXPECT_FALSE(cs.isLockedByThisThread()) << c.enters << "/" << c.leaves;
        EXPECT_FALSE(lockedSeenFromOtherThread(cs));
    }
}

}  // namespace
