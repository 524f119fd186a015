// quorin::Thread: one POSIX thread with start, stop and wait operations.
// The body is a stored function (run once) or the virtual procThread.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "runtime/object/NonCopyable.h"
#include "runtime/thread/CriticalSection.h"
#include "runtime/thread/Event.h"
#include "runtime/thread/LockObject.h"
#include "runtime/thread/ThreadID.h"

namespace quorin {

class Thread : public pelorin::NonCopyable {
public:
    static constexpr uint32_t kDefaultStackSize = 1048576;
    static constexpr uint32_t kMinimumStackSize = 16384;

    Thread();
    // Stops the thread. A derived class that overrides procThread must call
    // stop in its own destructor, before its members go.
    virtual ~Thread();

    // The body when no function is stored; empty here.
    virtual void procThread();
    // Starts a new run (stopping a live one first); true once the new thread
    // has begun, false when the system refused to create it.
    virtual bool create();
    virtual bool create(void (*function)());
    // The body of the next run.
    virtual void setFunction(void (*function)());
    // Asks the thread to stop and waits for it to end. False when it was
    // never started or is already reaped, and when called from the thread
    // itself (the stop request then stands). Of stops made at once, one
    // reaps the thread; every one returns after the thread has ended.
    virtual bool stop();
    // True until the thread of the current run has begun.
    virtual bool isExecute() const;
    // True once the body of the current run has returned.
    virtual bool isFinished() const;
    // True while no stop is requested; a body polls it.
    virtual bool isValid() const;
    // Requests a stop and wakes the thread where it waits on its monitor.
    // Does not wait.
    virtual void invalidate();
    virtual pthread_t getHandle() const;
    virtual _tagTHREAD_ID getID() const;
    // The thread's own monitor; the caller holds its lock (getLockObject).
    virtual bool wait(int32_t ms);
    virtual void notify();
    virtual void notifyAll();
    // Waits up to ms milliseconds (-1: no limit) for a stop request; true
    // when one came (at once when it already had).
    virtual bool sleep(int32_t ms);

    // Resets the four events and the joinable flag.
    void initializeEvent();

    LockObject& getLockObject() { return monitor_; }
    // 0 is 1 MiB; a smaller nonzero size is raised to 16 KiB when a run
    // starts, and the size used is kept.
    void setStackSize(uint32_t bytes) { stackSize_.store(bytes, std::memory_order_relaxed); }
    uint32_t getStackSize() const { return stackSize_.load(std::memory_order_relaxed); }

private:
    static void* entry(void* self);

    std::atomic<pthread_t> handle_;
    AtomicThreadID id_;
    Event stopRequest_;
    Event run_;
    Event started_;
    Event finished_;
    CriticalSection section_;
    // Held by a stop for its whole course, taken before the section.
    CriticalSection reap_;
    LockObject monitor_;
    std::atomic<void (*)()> function_;
    bool joinable_;
    std::atomic<uint32_t> stackSize_;
};

}  // namespace quorin
