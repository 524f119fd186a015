// quorin::Event: a state-keeping event (set until reset) or a pulse event
// (a set only wakes a thread that is waiting at that moment).
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstdint>

#include "runtime/object/NonCopyable.h"
#include "runtime/thread/CriticalSection.h"

namespace quorin {

// now + ms as an absolute time with the nanoseconds below one second.
timespec deadlineAfter(const timespec& now, int32_t ms);

class Event : public pelorin::NonCopyable {
public:
    explicit Event(bool pulse = false);
    virtual ~Event();

    // State-keeping: becomes signalled and wakes the waiting threads.
    // Pulse: wakes one thread that is waiting now, and keeps nothing.
    void set();
    void reset();
    // Always false for a pulse event.
    bool isSignal() const;
    // True at once when signalled; otherwise blocks until a set or until ms
    // milliseconds have passed (-1: no limit). False only for the time-out.
    // Never changes the signalled state.
    bool wait(int32_t ms);

private:
    friend struct EventProbe;  // tests: provokes spurious wake-ups

    pthread_cond_t cond_;
    bool signalled_;
    bool pulse_;
    mutable CriticalSection section_;
    // A condition variable may wake without cause; these tell a real set from
    // such a wake-up. Every set of a state-keeping event moves the generation
    // on; a pulse leaves one wake-up per set for the threads that wait.
    uint32_t generation_;
    int32_t waiters_;
    int32_t pulses_;
};

}  // namespace quorin
