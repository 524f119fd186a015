/*
 * Checks how ThreadPool hands queued requests to its workers and what initialize, waitDone, cancel
 * and terminate do to running and pending ones. A Job wraps a request so that a test can give its
 * work as a lambda, and enqueue puts that request on the pool's queue. Flags hold workers inside a
 * body, which fixes what is running and what is pending before the pool is told to do something.
 * Results that bodies write are read after waitDone, terminate or a flag has shown that the body
 * got that far.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

#include "runtime/thread/ThreadPool.h"
#include "tests/runtime/thread/Sync.h"

using quorin::ThreadPool;
using quorin::ThreadPoolRequest;
using quorin::WorkerThread;
using quorintest::Flag;
using quorintest::kWaitMs;
using quorintest::OrderLog;
using quorintest::Watchdog;

namespace {

// A request whose work is a test-given body.
struct Job {
    // The request carries this as its parameter, and the function casts it back to reach body. A
    // Job must therefore stay at its address, uncopied, and outlive the run of its request.
    Job() {
        request.function = [](void* p, WorkerThread* worker) {
            auto* job = static_cast<Job*>(p);
            job->body(worker);
        };
        request.parameter = this;
    }
    ThreadPoolRequest request;
    std::function<void(WorkerThread*)> body;
};

void enqueue(ThreadPool& pool, Job& job) { pool.getRequestQueue()->enqueue(&job.request); }

TEST(ThreadPool, InitializeNeedsAtLeastOneWorker) {
    ThreadPool pool;
    EXPECT_FALSE(pool.initialize(0));
    EXPECT_FALSE(pool.initialize(-1));
    EXPECT_EQ(pool.getWorkerCount(), 0);
    EXPECT_TRUE(pool.initialize(2));
    EXPECT_EQ(pool.getWorkerCount(), 2);
    // A second initialize replaces the workers instead of adding to them: the count becomes 3, not
    // 2 + 3 = 5.
    EXPECT_TRUE(pool.initialize(3));
    EXPECT_EQ(pool.getWorkerCount(), 3);
    pool.terminate();
    EXPECT_EQ(pool.getWorkerCount(), 0);
}

TEST(ThreadPool, OneWorkerRunsRequestsInQueueOrder) {
    ThreadPool pool;
    ASSERT_TRUE(pool.initialize(1));
    Flag gate;
    OrderLog log;
    Job jobs[6];
    for (int i = 0; i < 6; ++i) {
        jobs[i].body = [&, i](WorkerThread*) {
            if (i == 0) {
                // Request 0 holds the only worker until all the others are queued, so the log
                // shows the queue's order and not the timing of the enqueue calls.
                EXPECT_TRUE(gate.wait());
            }
            log.add(i);
        };
    }
    ThreadPoolRequest empty;  // no function: taken and counted, runs nothing
    enqueue(pool, jobs[0]);
    for (int i = 1; i < 6; ++i) {
        // The empty request sits between 2 and 3; the log must run on past it without a gap.
        if (i == 3) pool.getRequestQueue()->enqueue(&empty);
        enqueue(pool, jobs[i]);
    }
    gate.set();
    // The jobs, log and gate are destroyed before the pool, so the requests have to be finished
    // here, before the test ends.
    EXPECT_TRUE(pool.waitDone(kWaitMs));
    EXPECT_EQ(log.get(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(ThreadPool, TenRequestsOnThreeWorkersStartInOrderThreeAtATime) {
    ThreadPool pool;
    ASSERT_TRUE(pool.initialize(3));
    OrderLog started;
    Flag release[10];
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    Job jobs[10];
    for (int i = 0; i < 10; ++i) {
        jobs[i].body = [&, i](WorkerThread*) {
            int now = ++running;
            int seen = most.load();
            // Raises most to now unless another worker has already recorded as much. A failed
            // exchange reloads seen: with now 3 and seen 1, a worker storing 2 meanwhile makes the
            // loop retry against 2, while one storing 3 ends it.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            started.add(i);
            EXPECT_TRUE(release[i].wait());
            --running;
        };
    }
    for (Job& job : jobs) enqueue(pool, job);

    // Every worker is held by its request, so nothing else can start until
    // one is released, and then exactly the next in the queue does.
    ASSERT_TRUE(started.waitFor(3));
    std::vector<int> first = started.get();
    // Three workers take the first three requests side by side, so only the set 0, 1, 2 is
    // certain, not the order in which they log.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 7; ++i) {
        release[i].set();
        // Releasing request i frees one worker for request i + 3. For i = 0 the log grows to 4
        // entries ending in 3; for i = 6 it reaches 10 entries ending in 9, with 7, 8 and 9 still
        // held.
        ASSERT_TRUE(started.waitFor(static_cast<size_t>(i) + 4));
        std::vector<int> log = started.get();
        ASSERT_EQ(log.size(), static_cast<size_t>(i) + 4);
        EXPECT_EQ(log.back(), i + 3);
    }
    for (int i = 7; i < 10; ++i) release[i].set();
    EXPECT_TRUE(pool.waitDone(kWaitMs));
    EXPECT_EQ(most.load(), 3);
    EXPECT_EQ(started.get().size(), 10u);
}

TEST(ThreadPool, WaitDoneTimesOutWhileARequestRuns) {
    ThreadPool pool;
    ASSERT_TRUE(pool.initialize(3));
    Watchdog guard("waitDone(-1)");
    // With nothing queued or running there is nothing to wait for, so even a wait without a time
    // limit has to return true.
    EXPECT_TRUE(pool.waitDone(-1));

    Flag running;
    Flag gate;
    Job job;
    job.body = [&](WorkerThread*) {
        running.set();
        EXPECT_TRUE(gate.wait());
    };
    enqueue(pool, job);
    ASSERT_TRUE(running.wait());
    // The queue is empty by now, since the worker has taken the request. False shows that a
    // running request also counts as not done.
    EXPECT_FALSE(pool.waitDone(0));
    EXPECT_FALSE(pool.waitDone(20));
    gate.set();
    EXPECT_TRUE(pool.waitDone(-1));
    EXPECT_TRUE(pool.waitDone(0));
}

TEST(ThreadPool, RequestsMayQueueFurtherRequests) {
    ThreadPool pool;
    ASSERT_TRUE(pool.initialize(2));
    std::atomic<bool> innerRan{false};
    Job inner;
    inner.body = [&](WorkerThread*) { innerRan = true; };
    Job outer;
    // The inner request is queued before the outer one returns, so there is no moment between them
    // at which the pool is done, and waitDone covers both.
    outer.body = [&](WorkerThread*) { enqueue(pool, inner); };
    enqueue(pool, outer);
    EXPECT_TRUE(pool.waitDone(kWaitMs));
    EXPECT_TRUE(innerRan.load());
}

TEST(ThreadPool, CancelDropsPendingRequestsAndSignalsTheRunningOne) {
    ThreadPool pool;
    ASSERT_TRUE(pool.initialize(1));
    Flag running;
    bool sawCancel = false;
    Job busy;
    busy.body = [&](WorkerThread* worker) {
        running.set();
        // True means the event was signalled; false would mean the wait ran out.
        sawCancel = worker->getCancelEvent().wait(kWaitMs);
    };
    std::atomic<int> droppedRuns{0};
    Job dropped[5];
    for (Job& job : dropped) job.body = [&](WorkerThread*) { ++droppedRuns; };

    enqueue(pool, busy);
    ASSERT_TRUE(running.wait());
    // The only worker is inside busy, so all five of these are still pending when cancel is
    // called.
    for (Job& job : dropped) enqueue(pool, job);
    pool.cancel();
    EXPECT_TRUE(pool.waitDone(kWaitMs));
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(droppedRuns.load(), 0);

    // The worker cleared its cancel event when the request returned.
    bool cancelSeen = true;
    Job after;
    // cancelSeen starts as true, so the check below also fails if this body never runs.
    after.body = [&](WorkerThread* worker) { cancelSeen = worker->getCancelEvent().isSignal(); };
    enqueue(pool, after);
    EXPECT_TRUE(pool.waitDone(kWaitMs));
    EXPECT_FALSE(cancelSeen);
    EXPECT_EQ(droppedRuns.load(), 0);
}

TEST(ThreadPool, AnIdleWorkerKeepsTheCancelForItsNextRequest) {
    ThreadPool pool;
    ASSERT_TRUE(pool.initialize(2));
    Flag running;
    Flag gate;
    Job busy;
    busy.body = [&](WorkerThread* worker) {
        running.set();
        EXPECT_TRUE(worker->getCancelEvent().wait(kWaitMs));
        EXPECT_TRUE(gate.wait());  // keeps this worker busy: the next request goes to the other
    };
    enqueue(pool, busy);
    ASSERT_TRUE(running.wait());
    // One worker is inside busy and the other is idle. The cancel has to reach both, and the idle
    // one has no finished request to clear its event.
    pool.cancel();

    bool cancelSeen = false;
    Flag ran;
    Job next;
    next.body = [&](WorkerThread* worker) {
        cancelSeen = worker->getCancelEvent().isSignal();
        ran.set();
    };
    enqueue(pool, next);
    // Waiting for this before the gate opens proves that the request ran on the other worker, as
    // the busy one is still held.
    ASSERT_TRUE(ran.wait());
    gate.set();
    EXPECT_TRUE(pool.waitDone(kWaitMs));
    EXPECT_TRUE(cancelSeen);
}

TEST(ThreadPool, TerminateLeavesPendingRequestsForALaterInitialize) {
    ThreadPool pool;
    ASSERT_TRUE(pool.initialize(1));
    Flag running;
    bool stopSeen = false;
    Job current;
    current.body = [&](WorkerThread* worker) {
        running.set();
        stopSeen = worker->sleep(kWaitMs);  // ends when terminate stops the worker
    };
    OrderLog log;
    Job pending[3];
    for (int i = 0; i < 3; ++i) pending[i].body = [&, i](WorkerThread*) { log.add(i); };

    enqueue(pool, current);
    ASSERT_TRUE(running.wait());
    // The queue is given the addresses of these requests, so the jobs have to live on from
    // terminate until the second initialize has run them.
    for (Job& job : pending) enqueue(pool, job);
    pool.terminate();
    EXPECT_TRUE(stopSeen);
    EXPECT_EQ(pool.getWorkerCount(), 0);
    // The worker's current request has ended by now, yet it must not have gone on to the next one
    // in the queue.
    EXPECT_TRUE(log.get().empty());

    ASSERT_TRUE(pool.initialize(1));
    EXPECT_TRUE(pool.waitDone(kWaitMs));
    EXPECT_EQ(log.get(), (std::vector<int>{0, 1, 2}));
}

TEST(ThreadPool, TerminateWithSeveralBusyWorkersLeavesEveryPendingRequest) {
    ThreadPool pool;
    ASSERT_TRUE(pool.initialize(3));
    OrderLog running;
    std::atomic<int> stopsSeen{0};
    Job current[3];
    for (int i = 0; i < 3; ++i) {
        current[i].body = [&, i](WorkerThread* worker) {
            running.add(i);
            if (worker->sleep(kWaitMs)) ++stopsSeen;  // ends when terminate stops this worker
        };
    }
    OrderLog log;
    Job pending[5];
    for (int i = 0; i < 5; ++i) pending[i].body = [&, i](WorkerThread*) { log.add(i); };

    for (Job& job : current) enqueue(pool, job);
    // All three workers must be inside a body first; a free one could take a pending request
    // before terminate is called.
    ASSERT_TRUE(running.waitFor(3));
    for (Job& job : pending) enqueue(pool, job);
    // Workers stopped later in the row finish their requests after earlier
    // ones have ended; none of them may take a pending request meanwhile.
    pool.terminate();
    // Counts only sleeps that a stop ended, so 3 means that no worker just slept out its time and
    // that terminate waited for all three bodies.
    EXPECT_EQ(stopsSeen.load(), 3);
    EXPECT_EQ(pool.getWorkerCount(), 0);
    EXPECT_TRUE(log.get().empty());

    // A single worker this time, so that the log can be compared with the queue's order.
    ASSERT_TRUE(pool.initialize(1));
    EXPECT_TRUE(pool.waitDone(kWaitMs));
    EXPECT_EQ(log.get(), (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
