// Standard error sent to a file for a scope, read while it grows: tests wait
// on the lines a background thread writes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace testsupport {

class StderrLog {
public:
    explicit StderrLog(std::string path) : path_(std::move(path)) {
        fflush(stderr);
        saved_ = dup(2);
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        dup2(fd, 2);
        ::close(fd);
    }
    ~StderrLog() {
        fflush(stderr);
        dup2(saved_, 2);
        ::close(saved_);
    }
    StderrLog(const StderrLog&) = delete;
    StderrLog& operator=(const StderrLog&) = delete;

    std::string text() const {
        fflush(stderr);
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Waits (at most limit) until the text holds count lines; the text.
    std::string waitLines(int count, std::chrono::seconds limit = std::chrono::seconds(20)) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::string t = text();
        while (lines(t) < count && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            t = text();
        }
        return t;
    }
    static int lines(const std::string& t) {
        int n = 0;
        for (char c : t) n += c == '\n';
        return n;
    }

private:
    std::string path_;
    int saved_ = -1;
};

}  // namespace testsupport
