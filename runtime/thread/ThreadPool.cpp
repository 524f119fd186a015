/*
 * Passes requests from submitters to worker threads through a linked list guarded by the queue's
 * monitor. A worker loops over dequeue, the request's function and finish, moving a request from
 * the pending count to the busy count and then out of both. When both reach zero, finish sets the
 * done event that waitDone blocks on. Shutting down raises the terminating flag under the same
 * lock, wakes the workers, joins them and then lowers the flag so that a later start can use the
 * queue.
 */
#include "runtime/thread/ThreadPool.h"

namespace quorin {

ThreadPoolRequestQueue::ThreadPoolRequestQueue()
    : busy_(0), pending_(0), terminating_(false), done_(false), last_(&head_) {}

ThreadPoolRequestQueue::~ThreadPoolRequestQueue() = default;

void ThreadPoolRequestQueue::enqueue(ThreadPoolRequest* request) {
    CriticalLock lock(monitor_.getCriticalSection());
    request->next = nullptr;
    last_->next = request;
    last_ = request;
    ++pending_;
    done_.reset();
    monitor_.notifyAll();
}

ThreadPoolRequest* ThreadPoolRequestQueue::dequeue() {
    CriticalLock lock(monitor_.getCriticalSection());
    if (terminating_) return nullptr;
    // A request wakes all idle workers: with three idle and one request, one takes it and two find
    // pending_ at 0 and wait again.
    while (pending_ == 0) {
        monitor_.wait(-1);
        if (terminating_) return nullptr;
    }
    ThreadPoolRequest* request = head_.next;
    head_.next = request->next;
    if (--pending_ == 0) {
        head_.next = nullptr;
        // The tail returns to the sentinel, so the next enqueue links at head_ and not to a
        // request its owner may have freed.
        last_ = &head_;
    }
    // Raised in the same hold that lowers pending_, so waitDone cannot see both at zero while a
    // request is in hand.
    ++busy_;
    return request;
}

void ThreadPoolRequestQueue::finish() {
    CriticalLock lock(monitor_.getCriticalSection());
    --busy_;
    if (busy_ == 0 && pending_ == 0) done_.set();
    monitor_.notifyAll();
}

WorkerThread::WorkerThread(ThreadPoolRequestQueue* queue) : queue_(queue), cancel_(false) {}

// The loop reads this object's members until the thread has ended.
WorkerThread::~WorkerThread() { stop(); }

void WorkerThread::procThread() {
    while (isValid()) {
        ThreadPoolRequest* request = queue_->dequeue();
        if (request == nullptr) break;
        if (request->function != nullptr) {
            request->function(request->parameter, this);
            cancel_.reset();
        }
        queue_->finish();
    }
    CriticalLock lock(queue_->monitor_.getCriticalSection());
    queue_->monitor_.notifyAll();
}

ThreadPool::ThreadPool() : count_(0), workers_(nullptr) {}

ThreadPool::~ThreadPool() { terminate(); }

bool ThreadPool::initialize(int32_t n) {
    terminate();
    if (n <= 0) return false;

    WorkerThread** workers = new WorkerThread*[static_cast<uint32_t>(n)];
    if (workers == nullptr) return false;

    for (int32_t i = 0; i < n; ++i) {
        WorkerThread* worker = new WorkerThread(&queue_);
        workers[i] = worker;
        if (worker != nullptr && worker->create()) continue;

        {
            CriticalLock lock(queue_.monitor_.getCriticalSection());
            queue_.terminating_ = true;
            queue_.monitor_.notifyAll();
        }
        for (int32_t j = 0; j <= i; ++j) {
            if (workers[j] == nullptr) continue;
            workers[j]->stop();
            delete workers[j];
        }
        delete[] workers;
        CriticalLock lock(queue_.monitor_.getCriticalSection());
        queue_.terminating_ = false;
        return false;
    }

    workers_ = workers;
    count_ = n;
    return true;
}

void ThreadPool::terminate() {
    if (workers_ == nullptr || count_ <= 0) return;
    {
        // An idle worker blocks on the queue's monitor, which a stop does not wake, so flag and
        // notification come first; the lock is then released because the workers need it to leave
        // dequeue.
        CriticalLock lock(queue_.monitor_.getCriticalSection());
        queue_.terminating_ = true;
        queue_.monitor_.notifyAll();
    }
    for (int32_t i = 0; i < count_; ++i) {
        workers_[i]->stop();
        delete workers_[i];
    }
    delete[] workers_;
    workers_ = nullptr;
    count_ = 0;
    CriticalLock lock(queue_.monitor_.getCriticalSection());
    queue_.terminating_ = false;
}

void ThreadPool::cancel() {
    CriticalLock lock(queue_.monitor_.getCriticalSection());
    queue_.head_.next = nullptr;
    queue_.last_ = &queue_.head_;
    queue_.pending_ = 0;
    for (int32_t i = 0; i < count_; ++i) workers_[i]->getCancelEvent().set();
}

bool ThreadPool::waitDone(int32_t ms) {
    {
        CriticalLock lock(queue_.monitor_.getCriticalSection());
        if (queue_.busy_ == 0 && queue_.pending_ == 0) {
            queue_.done_.reset();
            return true;
        }
    }
    // Waited for without the lock, which a worker needs in finish to set the event.
    bool done = queue_.done_.wait(ms);
    CriticalLock lock(queue_.monitor_.getCriticalSection());
    queue_.done_.reset();
    return done;
}

}  // namespace quorin
