// Counts a program's frames from outside: with COURTSIDE_FIX_DUMP set, the
// engine renames a fresh dump over the file once a frame, and every rename
// is one inotify event on the file's folder (events queue; none is lost to
// a slow reader).
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <string>

namespace testsupport {

// The frames delivered within the span; -1 when the folder cannot be watched.
inline int countDumpFrames(const std::string& dumpPath, std::chrono::milliseconds span) {
    const size_t slash = dumpPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : dumpPath.substr(0, slash);
    const std::string name = slash == std::string::npos ? dumpPath : dumpPath.substr(slash + 1);
    int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) return -1;
    if (inotify_add_watch(fd, folder.c_str(), IN_MOVED_TO) < 0) {
        close(fd);
        return -1;
    }
    int frames = 0;
    const auto end = std::chrono::steady_clock::now() + span;
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        for (;;) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len != 0 && name == e->name) ++frames;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }
    close(fd);
    return frames;
}

}  // namespace testsupport
