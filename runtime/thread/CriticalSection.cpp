/*
 * Counts a thread's nested holds on a recursive mutex and records who holds it, so ownership can
 * be asked without locking. Level and owner are written only while the mutex is held. The guard
 * counts its own levels, so an early leave is not repeated by its destructor.
 */
#include "runtime/thread/CriticalSection.h"

namespace quorin {

CriticalSection::CriticalSection() : level_(0) {}

CriticalSection::~CriticalSection() = default;

void CriticalSection::enter() {
    mutex_.lock();
    level_.store(level_.load(std::memory_order_acquire) + 1, std::memory_order_release);
    owner_.store(getCurrentThreadID());
}

void CriticalSection::leave() {
    // Someone else's level must not be taken away by a stray leave.
    if (!owner_.isCurrentThread()) return;
    int32_t level = level_.load(std::memory_order_acquire) - 1;
    level_.store(level, std::memory_order_release);
    // Cleared before the unlock, because afterwards another thread may already have stored its own
    // id.
    if (level == 0) owner_.invalidate();
    mutex_.unlock();
}

bool CriticalSection::isLockedByThisThread() const { return owner_.isCurrentThread(); }

int CriticalSection::waitCondition(pthread_cond_t* cond, const timespec* deadline) {
    int32_t level = level_.load(std::memory_order_acquire);
    // An entering thread must count from 0: with 1 left here, its single leave would stop at 1 and
    // keep it as owner.
    level_.store(0, std::memory_order_release);
    owner_.invalidate();
    int result = deadline != nullptr ? pthread_cond_timedwait(cond, mutex_.getMutex(), deadline)
                                     : pthread_cond_wait(cond, mutex_.getMutex());
    level_.store(level, std::memory_order_release);
    owner_.store(getCurrentThreadID());
    return result;
}

CriticalLock::CriticalLock(CriticalSection* section) : section_(section), levels_(0) { enter(); }

CriticalLock::~CriticalLock() {
    while (levels_ > 0) leave();
}

void CriticalLock::enter() {
    section_->enter();
    ++levels_;
}

void CriticalLock::leave() {
    if (levels_ <= 0) return;
    --levels_;
    section_->leave();
}

}  // namespace quorin
