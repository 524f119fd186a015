// quorin::platform::LockObject: one recursive POSIX mutex.
#pragma once

#include <pthread.h>

namespace quorin {
namespace platform {

class LockObject {
public:
    LockObject();
    ~LockObject();
    LockObject(const LockObject&) = delete;
    LockObject& operator=(const LockObject&) = delete;

    // Blocks until the calling thread holds the mutex (once more, when it
    // already does); the mutex library's result.
    int lock();
    // True when the mutex was taken; never blocks.
    bool tryLock();
    // Releases one level; the mutex library's result.
    int unlock();

    // For condition variables that share this mutex.
    pthread_mutex_t* getMutex() { return &mutex_; }

private:
    pthread_mutex_t mutex_;
};

}  // namespace platform
}  // namespace quorin
