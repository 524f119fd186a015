#include "runtime/thread/Event.h"

#include <errno.h>

namespace quorin {

timespec deadlineAfter(const timespec& now, int32_t ms) {
    timespec t = now;
    t.tv_sec += ms / 1000;
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

Event::Event(bool pulse)
    : signalled_(false), pulse_(pulse), generation_(0), waiters_(0), pulses_(0) {
    // Deadlines run on the monotonic clock, so that setting the wall clock
    // neither stretches nor cuts a wait.
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&cond_, &attr);
    pthread_condattr_destroy(&attr);
}

Event::~Event() { pthread_cond_destroy(&cond_); }

void Event::set() {
    CriticalLock lock(section_);
    if (!pulse_) {
        signalled_ = true;
        ++generation_;
        // Waits never clear the state, so every waiter may go.
        pthread_cond_broadcast(&cond_);
    } else if (pulses_ < waiters_) {
        ++pulses_;
        pthread_cond_signal(&cond_);
    }
}

void Event::reset() {
    CriticalLock lock(section_);
    signalled_ = false;
}

bool Event::isSignal() const {
    CriticalLock lock(section_);
    return !pulse_ && signalled_;
}

bool Event::wait(int32_t ms) {
    CriticalLock lock(section_);
    if (!pulse_ && signalled_) return true;
    if (ms < -1) ms = 0;
    if (ms == 0) return false;

    timespec deadline{};
    if (ms != -1) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        deadline = deadlineAfter(now, ms);
    }
    const uint32_t generation = generation_;
    // True when a set has come for this waiter; takes a pulse's wake-up.
    auto released = [&] {
        if (!pulse_) return signalled_ || generation_ != generation;
        if (pulses_ == 0) return false;
        --pulses_;
        return true;
    };
    ++waiters_;
    bool result = false;
    for (;;) {
        if (released()) {
            result = true;
            break;
        }
        int rc = section_.waitCondition(&cond_, ms != -1 ? &deadline : nullptr);
        // Any wake-up other than a set goes round again; only the deadline
        // (or a broken condition variable) ends the wait without one.
        if (rc != 0 && rc != EINTR) {
            result = released();
            break;
        }
    }
    --waiters_;
    return result;
}

}  // namespace quorin
