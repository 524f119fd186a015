// The worker pool: a fixed set of worker threads that run requests from one
// first-in first-out queue. Requests belong to their submitters; the pool
// never allocates or frees one.
#pragma once

#include <cstdint>

#include "runtime/object/NonCopyable.h"
#include "runtime/thread/Event.h"
#include "runtime/thread/LockObject.h"
#include "runtime/thread/Thread.h"

namespace quorin {

class WorkerThread;

struct ThreadPoolRequest {
    // Runs on a worker with no pool lock held; may be null (the request is
    // then taken and counted but runs nothing).
    void (*function)(void* parameter, WorkerThread* worker) = nullptr;
    void* parameter = nullptr;
    ThreadPoolRequest* next = nullptr;
};

class ThreadPoolRequestQueue : public pelorin::NonCopyable {
public:
    ThreadPoolRequestQueue();
    ~ThreadPoolRequestQueue();

    // Appends the request and wakes the idle workers. A request must not be
    // queued again while it is queued.
    void enqueue(ThreadPoolRequest* request);
    // For workers: blocks until a request is pending, takes the first and
    // counts the caller busy, in one hold of the lock. Null when the pool is
    // terminating.
    ThreadPoolRequest* dequeue();

private:
    friend class WorkerThread;
    friend class ThreadPool;

    // A worker has finished the request it took.
    void finish();

    LockObject monitor_;
    int32_t busy_;
    int32_t pending_;
    bool terminating_;
    Event done_;
    ThreadPoolRequest head_;
    ThreadPoolRequest* last_;
};

class WorkerThread : public Thread {
public:
    explicit WorkerThread(ThreadPoolRequestQueue* queue);
    ~WorkerThread() override;

    void procThread() override;

    // Set by ThreadPool::cancel; a request polls it to give up early.
    Event& getCancelEvent() { return cancel_; }

private:
    ThreadPoolRequestQueue* queue_;
    Event cancel_;
};

class ThreadPool : public pelorin::NonCopyable {
public:
    ThreadPool();
    ~ThreadPool();

    // Starts n workers, after ending those of an earlier start. False when
    // n is not positive, or when the workers could not all be started (none
    // is left running then).
    bool initialize(int32_t n);
    // Stops and deletes every worker; queued requests stay for a later
    // initialize.
    void terminate();
    // Drops every pending request (they are not run; their owners keep
    // them) and sets every worker's cancel event. Does not wait.
    void cancel();
    // True at once when nothing is busy or pending; otherwise waits up to ms
    // milliseconds (-1: no limit) for the pool to run dry.
    bool waitDone(int32_t ms);

    ThreadPoolRequestQueue* getRequestQueue() { return &queue_; }
    int32_t getWorkerCount() const { return count_; }

private:
    int32_t count_;
    WorkerThread** workers_;
    ThreadPoolRequestQueue queue_;
};

}  // namespace quorin
