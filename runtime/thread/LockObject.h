// quorin::LockObject: a monitor. Callers hold its lock around wait, notify
// and notifyAll; each waiting thread has a wait item with an event of its
// own, so a notification sent before the waiter blocks is kept.
#pragma once

#include <cstdint>

#include "runtime/object/NonCopyable.h"
#include "runtime/thread/CriticalSection.h"
#include "runtime/thread/Event.h"
#include "runtime/thread/ThreadID.h"

namespace quorin {

class LockObject : public pelorin::NonCopyable {
public:
    LockObject();
    virtual ~LockObject();

    // The monitor's lock.
    void enter() { section_.enter(); }
    void leave() { section_.leave(); }
    CriticalSection& getCriticalSection() { return section_; }

    // The caller holds the lock exactly once. Waits up to ms milliseconds
    // (-1: no limit) for a notification; false on time-out.
    bool wait(int32_t ms);
    // Wakes the thread that has waited longest. Its item stays listed until
    // that thread has re-entered the lock, so further notifies in the same
    // hold of the lock go to it too.
    void notify();
    void notifyAll();

    void deleteWaitItemsByThreadID(_tagTHREAD_ID id);
    void notifyWaitItemsByThreadID(_tagTHREAD_ID id);

    // Items listed now; the caller holds the lock.
    int32_t getWaitCount() const { return count_; }

private:
    friend struct LockObjectProbe;  // tests: lists items without a waiter

    struct WaitItem {
        Event event;
        _tagTHREAD_ID id;
        WaitItem* next;
    };

    // Appends an item for the thread; null when there is no memory.
    WaitItem* addWaitItem(_tagTHREAD_ID id);

    CriticalSection section_;
    WaitItem head_;
    WaitItem* last_;
    int32_t count_;
};

}  // namespace quorin
