/*
 * Runs programs by absolute path and reads or replaces files, behind a runner that an installed
 * source can stand in for. run spawns, drains the child's output through a pipe and reaps it in
 * one call; launch returns the process id at once and leaves the reaping to collect; start hands
 * the program to an intermediate child and keeps no id. Waits retry when a signal interrupts them,
 * and a child ended by a signal counts as -1. runner asks the source on each call and falls back
 * to the real runner on null.
 */
#include "device/shell/Runner.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>

extern char** environ;

namespace device {
namespace {

// The leading slash means that no directory search or working directory decides which program
// runs.
bool usable(const char* const* argv) { return argv && argv[0] && argv[0][0] == '/'; }

// The real system's launches, collects and file writes.
struct RealSystem {
    static int32_t launch(const char* const* argv) {
        if (!usable(argv)) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        int err = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The process id itself is the id for collect; until that call reaps it, a finished child
        // stays as a zombie.
        return err == 0 && pid > 0 ? static_cast<int32_t>(pid) : -1;
    }

    static int32_t collect(int32_t id) {
        if (id <= 0) return -1;
        int status = 0;
        // Reaping uses the id up: a second collect finds no such child and gives -1.
        while (waitpid(static_cast<pid_t>(id), &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static int32_t writeFile(const char* path, const char* data, uint32_t size) {
        if (!path || path[0] != '/' || (!data && size)) return -1;
        // The temporary name lies in the same directory, hence normally on the same file system,
        // which rename needs to swap the file in one step.
        std::string fresh = std::string(path) + ".new";
        // O_TRUNC clears a leftover from an interrupted write, and O_NOFOLLOW refuses a symbolic
        // link at the temporary name.
        int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return -1;
        uint32_t done = 0;
        // write may take fewer bytes than asked, so the loop goes on from done.
        while (done < size) {
            ssize_t n = ::write(fd, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<uint32_t>(n);
        }
        // The data is forced to disk before the rename, so the new name does not come to stand for
        // contents still unwritten.
        bool whole = done == size && ::fsync(fd) == 0;
        // A failing close also counts as a failed write and leaves the old file in place.
        if (::close(fd) != 0) whole = false;
        if (!whole || ::rename(fresh.c_str(), path) != 0) {
            ::unlink(fresh.c_str());
            return -1;
        }
        return 0;
    }
};

class RealRunner final : public CommandRunner {
public:
    int32_t run(const char* const* argv, char* output, uint32_t capacity) override {
        if (output && capacity) output[0] = 0;
        if (!usable(argv)) return -1;
        int pipeFd[2];
        // Both ends close on exec; the dup2 copy on descriptor 1 does not carry that flag and so
        // reaches the program.
        if (pipe2(pipeFd, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        int err = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFd[1]);
        if (err != 0) {
            ::close(pipeFd[0]);
            return -1;
        }
        uint32_t got = 0;
        char scratch[512];
        // Reading goes on after output is full, into scratch, since a child blocked on a full pipe
        // would not exit and the wait below would hang. With capacity 8, seven bytes are kept, the
        // rest is dropped, and output[7] gets the terminator.
        for (;;) {
            char* dest = scratch;
            size_t room = sizeof(scratch);
            if (output && capacity > 0 && got < capacity - 1) {
                dest = output + got;
                room = capacity - 1 - got;
            }
            ssize_t n = ::read(pipeFd[0], dest, room);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (dest != scratch) got += static_cast<uint32_t>(n);
        }
        ::close(pipeFd[0]);
        if (output && capacity) output[got] = 0;
        int status = 0;
        // Waiting comes after the pipe has reached its end, so a long output cannot block the
        // child meanwhile.
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int32_t start(const char* const* argv) override {
        if (!usable(argv)) return -1;
        // Detached through an intermediate child, so nothing is left to reap.
        pid_t child = fork();
        if (child < 0) return -1;
        if (child == 0) {
            // A new session takes the program away from the caller's controlling terminal.
            setsid();
            pid_t grandchild = fork();
            if (grandchild == 0) {
                int nul = ::open("/dev/null", O_RDWR);
                if (nul >= 0) {
                    dup2(nul, 0);
                    dup2(nul, 1);
                    dup2(nul, 2);
                }
                execv(argv[0], const_cast<char* const*>(argv));
                // _exit skips the exit handlers and stdio buffers copied from the parent. This
                // status goes unseen by start, which answers 0 once the second fork succeeds, even
                // if execv then fails.
                _exit(127);
            }
            _exit(grandchild < 0 ? 1 : 0);
        }
        int status = 0;
        // This wait is short, as the child exits right after its fork; the orphaned grandchild is
        // then reaped by the process that adopts it.
        while (waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
    }

    bool exists(const char* path) override {
        struct stat st;
        return path && ::stat(path, &st) == 0;
    }

    int32_t readFile(const char* path, char* buffer, uint32_t capacity) override {
        if (!buffer || capacity == 0) return -1;
        // Emptied before the path is tested, so a failed read still leaves a terminated string.
        buffer[0] = 0;
        if (!path) return -1;
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
        uint32_t got = 0;
        while (got < capacity - 1) {
            ssize_t n = ::read(fd, buffer + got, capacity - 1 - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<uint32_t>(n);
        }
        ::close(fd);
        buffer[got] = 0;
        return static_cast<int32_t>(got);
    }

    int32_t launch(const char* const* argv) override { return RealSystem::launch(argv); }
    int32_t collect(int32_t id) override { return RealSystem::collect(id); }
    int32_t writeFile(const char* path, const char* data, uint32_t size) override {
        return RealSystem::writeFile(path, data, size);
    }
};

RealRunner g_real;

std::atomic<RunnerSource> g_source{nullptr};

}  // namespace

int32_t CommandRunner::launch(const char* const*) { return -1; }
int32_t CommandRunner::collect(int32_t) { return -1; }
int32_t CommandRunner::writeFile(const char*, const char*, uint32_t) { return -1; }

CommandRunner& realRunner() { return g_real; }

CommandRunner& runner() {
    if (RunnerSource source = g_source.load(std::memory_order_acquire))
        if (CommandRunner* r = source()) return *r;
    return g_real;
}

void setRunnerSource(RunnerSource source) { g_source.store(source, std::memory_order_release); }

}  // namespace device
