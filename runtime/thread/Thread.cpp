#include "runtime/thread/Thread.h"

#include <sched.h>

namespace quorin {

Thread::Thread()
    : handle_(pthread_t()),
      stopRequest_(false),
      run_(false),
      started_(false),
      finished_(false),
      function_(nullptr),
      joinable_(false),
      stackSize_(0) {}

Thread::~Thread() { Thread::stop(); }

void Thread::procThread() {}

void Thread::initializeEvent() {
    stopRequest_.reset();
    run_.reset();
    started_.reset();
    finished_.reset();
    joinable_ = false;
}

bool Thread::create() {
    if (id_.load().valid) stop();

    CriticalLock lock(section_);
    initializeEvent();
    joinable_ = true;

    uint32_t stackSize = getStackSize();
    if (stackSize == 0) stackSize = kDefaultStackSize;
    if (stackSize < kMinimumStackSize) stackSize = kMinimumStackSize;
    setStackSize(stackSize);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    sched_param param{};
    param.sched_priority = 0;
    pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
    pthread_attr_setschedparam(&attr, &param);
    pthread_t handle;
    bool created = pthread_attr_setstacksize(&attr, stackSize) == 0 &&
                   pthread_create(&handle, &attr, &Thread::entry, this) == 0;
    pthread_attr_destroy(&attr);
    if (!created) {
        joinable_ = false;
        return false;
    }

    handle_.store(handle, std::memory_order_release);
    id_.store(_tagTHREAD_ID{handle, true});
    started_.wait(-1);
    return true;
}

bool Thread::create(void (*function)()) {
    // A live run is ended before the function is stored: its thread clears
    // the function it ran when it ends, and it needs the section for that
    // end, so the section is not held across the stop either.
    if (id_.load().valid) stop();
    {
        CriticalLock lock(section_);
        function_.store(function, std::memory_order_release);
    }
    return create();
}

void Thread::setFunction(void (*function)()) {
    CriticalLock lock(section_);
    function_.store(function, std::memory_order_release);
}

void* Thread::entry(void* self) {
    Thread* thread = static_cast<Thread*>(self);
    // Taken before create returns, so a setFunction right after it is kept
    // for the next run instead of replacing this one's body.
    void (*function)() = thread->function_.load(std::memory_order_acquire);
    thread->id_.store(getCurrentThreadID());
    thread->run_.set();
    thread->started_.set();
    if (function != nullptr) {
        function();
        // Cleared only when nobody stored another function meanwhile.
        thread->function_.compare_exchange_strong(function, nullptr, std::memory_order_acq_rel);
    } else {
        thread->procThread();
    }
    thread->finished_.set();
    thread->invalidate();
    return nullptr;
}

bool Thread::stop() {
    // From the thread itself: it cannot wait for its own reap below.
    _tagTHREAD_ID self = id_.load();
    if (self.valid && pthread_equal(self.handle, pthread_self())) {
        invalidate();
        return false;
    }
    // Stops run one after the other, so a stop that finds the run claimed by
    // another still returns only once that one has reaped it.
    CriticalLock reaping(reap_);
    CriticalLock lock(section_);
    invalidate();
    _tagTHREAD_ID id = id_.load();
    if (!id.valid) return false;
    if (pthread_equal(id.handle, pthread_self())) return false;
    if (joinable_) {
        // Claimed before the section is released, so two stops never join
        // the same thread. The ending thread's invalidate needs the section.
        joinable_ = false;
        pthread_t handle = handle_.load(std::memory_order_acquire);
        lock.leave();
        pthread_join(handle, nullptr);
        lock.enter();
    }
    id_.invalidate();
    return true;
}

bool Thread::isExecute() const { return !run_.isSignal(); }

bool Thread::isFinished() const { return finished_.isSignal(); }

bool Thread::isValid() const { return !stopRequest_.isSignal(); }

void Thread::invalidate() {
    CriticalLock lock(section_);
    CriticalLock monitor(monitor_.getCriticalSection());
    _tagTHREAD_ID id = id_.load();
    if (id.valid) monitor_.notifyWaitItemsByThreadID(id);
    stopRequest_.set();
}

pthread_t Thread::getHandle() const { return handle_.load(std::memory_order_acquire); }

_tagTHREAD_ID Thread::getID() const { return id_.load(); }

bool Thread::wait(int32_t ms) { return monitor_.wait(ms); }

void Thread::notify() { monitor_.notify(); }

void Thread::notifyAll() { monitor_.notifyAll(); }

bool Thread::sleep(int32_t ms) { return stopRequest_.wait(ms); }

}  // namespace quorin
