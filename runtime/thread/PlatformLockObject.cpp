/*
 * Wraps a POSIX mutex made recursive at construction, so a thread that holds it can lock again
 * without deadlock.
 */
#include "runtime/thread/PlatformLockObject.h"

namespace quorin {
namespace platform {

LockObject::LockObject() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attr);
    // The mutex keeps no tie to its attributes, so they can go at once.
    pthread_mutexattr_destroy(&attr);
}

LockObject::~LockObject() { pthread_mutex_destroy(&mutex_); }

int LockObject::lock() { return pthread_mutex_lock(&mutex_); }

bool LockObject::tryLock() { return pthread_mutex_trylock(&mutex_) == 0; }

int LockObject::unlock() { return pthread_mutex_unlock(&mutex_); }

}  // namespace platform
}  // namespace quorin
