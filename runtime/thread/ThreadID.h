// Thread identity records: the POSIX handle and whether it names a thread.
#pragma once

#include <pthread.h>

#include <atomic>

namespace quorin {

struct _tagTHREAD_ID {
    pthread_t handle;
    bool valid;
};

// The calling thread, marked valid.
_tagTHREAD_ID getCurrentThreadID();

// Compares the handles only, as pthread_equal does; the valid flags are not
// looked at. A named function rather than operator== so that code with its
// own comparison of these records meets no ambiguity.
bool isEqualThreadID(const _tagTHREAD_ID& a, const _tagTHREAD_ID& b);

// A thread id that other threads may read without a lock. The handle is
// stored before the valid flag is published, so a reader that sees the flag
// set also sees the handle that goes with it.
class AtomicThreadID {
public:
    AtomicThreadID() : handle_(pthread_t()), valid_(false) {}
    AtomicThreadID(const AtomicThreadID&) = delete;
    AtomicThreadID& operator=(const AtomicThreadID&) = delete;

    _tagTHREAD_ID load() const {
        _tagTHREAD_ID id;
        id.valid = valid_.load(std::memory_order_acquire);
        id.handle = handle_.load(std::memory_order_acquire);
        return id;
    }
    void store(const _tagTHREAD_ID& id) {
        handle_.store(id.handle, std::memory_order_release);
        valid_.store(id.valid, std::memory_order_release);
    }
    // Marks the id not valid; the handle value stays.
    void invalidate() { valid_.store(false, std::memory_order_release); }
    // True when the id is valid and names the calling thread.
    bool isCurrentThread() const {
        _tagTHREAD_ID id = load();
        return id.valid && pthread_equal(id.handle, pthread_self()) != 0;
    }

private:
    std::atomic<pthread_t> handle_;
    std::atomic<bool> valid_;
};

}  // namespace quorin
