// Test scaffolding from the standard library, so that the primitives under
// test never synchronise their own tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "tests/support/Wait.h"

namespace quorintest {

using testsupport::Flag;
using testsupport::kWaitMs;
using testsupport::waitUntil;
using testsupport::Watchdog;

// Numbers logged by several threads, in the order they came.
class OrderLog {
public:
    void add(int n) {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(n);
        cv_.notify_all();
    }
    // Blocks until at least count numbers are logged; false when they were
    // not within kWaitMs.
    [[nodiscard]] bool waitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return log_.size() >= count; });
    }
    std::vector<int> get() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<int> log_;
};

}  // namespace quorintest
