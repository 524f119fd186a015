// quorin::CriticalSection: a recursive lock that knows its owner, and
// quorin::CriticalLock, a scoped guard that may hold several levels of one.
#pragma once

#include <time.h>

#include <atomic>
#include <cstdint>

#include "runtime/object/NonCopyable.h"
#include "runtime/thread/PlatformLockObject.h"
#include "runtime/thread/ThreadID.h"

namespace quorin {

class Event;

class CriticalSection : public pelorin::NonCopyable {
public:
    CriticalSection();
    virtual ~CriticalSection();

    // Each enter needs its own leave.
    void enter();
    // Releases one level. A thread that does not hold the section changes
    // nothing.
    void leave();
    // Reads the owner without taking the lock: only a true answer about the
    // calling thread itself is reliable, and that one always is.
    bool isLockedByThisThread() const;

private:
    friend class Event;

    // Waits on cond with the section's mutex, which the caller holds exactly
    // once. Owner and level are handed back while the mutex is released, so
    // other threads entering meanwhile keep a count of their own. A null
    // deadline waits without limit; the condition library's result.
    int waitCondition(pthread_cond_t* cond, const timespec* deadline);

    platform::LockObject mutex_;
    AtomicThreadID owner_;
    std::atomic<int32_t> level_;
};

class CriticalLock {
public:
    // Enters the section once.
    explicit CriticalLock(CriticalSection* section);
    explicit CriticalLock(CriticalSection& section) : CriticalLock(&section) {}
    // Leaves the section as often as the guard holds it.
    ~CriticalLock();
    CriticalLock(const CriticalLock&) = delete;
    CriticalLock& operator=(const CriticalLock&) = delete;

    void enter();
    // Leaves once when the guard holds a level; otherwise does nothing.
    void leave();

private:
    CriticalSection* section_;
    int32_t levels_;
};

}  // namespace quorin
