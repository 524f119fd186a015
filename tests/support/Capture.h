// Test helpers: capture what a piece of code prints to standard output, and
// record the reports that reach the diagnosis handler.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "runtime/platform/Platform.h"

namespace testsupport {

// Redirects file descriptor 1 (or the one given, such as 2 for standard
// error) into a temporary file until stop().
class StdoutCapture {
public:
    explicit StdoutCapture(int fd = 1);
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Ends the capture and returns everything written since construction.
    std::string stop();

private:
    int fd_ = 1;
    int saved_ = -1;
    int file_ = -1;
};

// Installs a handler that records every report; restores the previous
// handler when destroyed.
class DiagnosisCapture {
public:
    DiagnosisCapture();
    ~DiagnosisCapture();
    DiagnosisCapture(const DiagnosisCapture&) = delete;
    DiagnosisCapture& operator=(const DiagnosisCapture&) = delete;

    const std::vector<std::pair<kiv::ErrorLevel, std::string>>& reports() const;
    // The texts of the reports at the given level, in order.
    std::vector<std::string> texts(kiv::ErrorLevel level) const;
    void clear();

private:
    kiv::DiagnosisHandler previous_;
};

// What a forked child printed to standard output, and how it ended.
struct ChildResult {
    std::string output;
    bool exited = false;
    int exitCode = -1;
    bool signalled = false;
    int signal = 0;
};

// Runs body in a forked child with standard output captured and no core
// file; the child exits 0 when body returns.
ChildResult runInChild(void (*body)(void*), void* arg = nullptr);

template <class F>
ChildResult runInChild(F&& f) {
    return runInChild([](void* p) { (*static_cast<F*>(p))(); }, &f);
}

}  // namespace testsupport
