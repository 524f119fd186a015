// Bounds for the waits of tests: a regression that never wakes a thread
// fails its test after kWaitMs instead of hanging the run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace testsupport {

constexpr int32_t kWaitMs = 10000;

// A one-way latch.
class Flag {
public:
    void set() {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
        cv_.notify_all();
    }
    // False when the flag was not set within kWaitMs.
    [[nodiscard]] bool wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return set_; });
    }
    bool isSet() {
        std::lock_guard<std::mutex> lock(mutex_);
        return set_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool set_ = false;
};

// Yields until done() is true; false when kWaitMs passed first.
template <class Done>
[[nodiscard]] bool waitUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// For a wait without limit that is itself under test: when the guard is
// still alive kWaitMs after it was made, that wait never ended, and the
// process stops with the guard's text rather than hang.
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : what_(what), thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (cv_.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return done_; })) return;
              std::fprintf(stderr, "%s: still blocked after %d ms\n", what_, static_cast<int>(kWaitMs));
              std::abort();
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    const char* what_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;  // last: starts once the members above exist
};

}  // namespace testsupport
