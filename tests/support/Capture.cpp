/*
 * Captures output by pointing a descriptor at an unlinked temporary file and reading that file
 * back, either within the running process or around a forked child. Diagnosis reports take another
 * path: the installed handler appends them to one list under a mutex. That list belongs to the
 * process, so a new DiagnosisCapture also empties what an earlier one recorded.
 */
#include "tests/support/Capture.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace testsupport {
namespace {

std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    return out;
}

// The name is removed at once, so the file lives only while a descriptor is open on it.
int makeTempFile() {
    char name[] = "/tmp/courtside-capture-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) unlink(name);
    return fd;
}

std::mutex gReportsLock;
std::vector<std::pair<kiv::ErrorLevel, std::string>> gReports;

void recordReport(kiv::ErrorLevel level, const char* text) {
    std::lock_guard<std::mutex> guard(gReportsLock);
    gReports.emplace_back(level, text);
}

}  // namespace

StdoutCapture::StdoutCapture(int fd) : fd_(fd) {
    // Text still buffered goes to the old target here; otherwise it would surface in the capture.
    fflush(stdout);
    fflush(stderr);
    file_ = makeTempFile();
    saved_ = dup(fd_);
    dup2(file_, fd_);
}

StdoutCapture::~StdoutCapture() { stop(); }

std::string StdoutCapture::stop() {
    // After the first call file_ is -1, so a second one, such as the destructor's, returns an
    // empty string.
    if (file_ < 0) return {};
    fflush(stdout);
    fflush(stderr);
    dup2(saved_, fd_);
    close(saved_);
    std::string out = readAll(file_);
    close(file_);
    file_ = saved_ = -1;
    return out;
}

DiagnosisCapture::DiagnosisCapture() : previous_(kiv::Platform::setDiagnosisHandler(recordReport)) {
    clear();
}

DiagnosisCapture::~DiagnosisCapture() { kiv::Platform::setDiagnosisHandler(previous_); }

const std::vector<std::pair<kiv::ErrorLevel, std::string>>& DiagnosisCapture::reports() const {
    return gReports;
}

std::vector<std::string> DiagnosisCapture::texts(kiv::ErrorLevel level) const {
    std::lock_guard<std::mutex> guard(gReportsLock);
    std::vector<std::string> out;
    for (const auto& r : gReports)
        if (r.first == level) out.push_back(r.second);
    return out;
}

void DiagnosisCapture::clear() {
    std::lock_guard<std::mutex> guard(gReportsLock);
    gReports.clear();
}

ChildResult runInChild(void (*body)(void*), void* arg) {
    ChildResult result;
    // fork copies the stdio buffers, so unflushed text would be printed by the child as well.
    fflush(stdout);
    fflush(stderr);
    int file = makeTempFile();
    pid_t pid = fork();
    if (pid == 0) {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        dup2(file, 1);
        body(arg);
        fflush(stdout);
        // _exit skips the atexit handlers and static destructors inherited from the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.output = readAll(file);
    close(file);
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signalled = true;
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace testsupport
