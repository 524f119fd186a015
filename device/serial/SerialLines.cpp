/*
 * Passes the serial line calls to the kernel's terminal functions and decides which set of lines
 * callers get. serialLines asks the installed source on each call and falls back to the kernel
 * object when there is no source or it answers null. The source pointer is the one piece of shared
 * state here, held in an atomic.
 */
#include "device/serial/SerialLines.h"

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <atomic>

namespace device {
namespace {

// select with no wait; 1 when fd is ready for the asked direction.
int32_t readyNow(int32_t fd, bool forWrite) {
    // FD_SET on a descriptor outside 0 to FD_SETSIZE - 1 would touch memory beyond the set, so
    // those fail first.
    if (fd < 0 || fd >= FD_SETSIZE) return -1;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval zero{0, 0};
    int r = ::select(fd + 1, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr, &zero);
    if (r < 0) return -1;
    return r > 0 && FD_ISSET(fd, &set) ? 1 : 0;
}

class KernelLines final : public SerialLines {
public:
    // O_CLOEXEC keeps the line from leaking into programs this process executes.
    int32_t open(const char* path, int32_t flags) override { return ::open(path, flags | O_CLOEXEC); }
    int32_t close(int32_t fd) override { return ::close(fd); }
    int32_t getAttributes(int32_t fd, termios* settings) override { return ::tcgetattr(fd, settings) == 0 ? 0 : -1; }
    int32_t setAttributes(int32_t fd, int32_t when, const termios* settings) override {
        return ::tcsetattr(fd, when, settings) == 0 ? 0 : -1;
    }
    int32_t flush(int32_t fd, int32_t queue) override { return ::tcflush(fd, queue) == 0 ? 0 : -1; }
    int32_t writableNow(int32_t fd) override { return readyNow(fd, true); }
    int32_t readableNow(int32_t fd) override { return readyNow(fd, false); }
    int32_t read(int32_t fd, void* buffer, uint32_t length) override {
        return static_cast<int32_t>(::read(fd, buffer, length));
    }
    int32_t write(int32_t fd, const void* buffer, uint32_t length) override {
        return static_cast<int32_t>(::write(fd, buffer, length));
    }
};

KernelLines g_kernelLines;
std::atomic<SerialSource> g_source{nullptr};

}  // namespace

SerialLines& realSerialLines() { return g_kernelLines; }

SerialLines& serialLines() {
    // The acquire pairs with the release in setSerialSource, so whatever the installer prepared
    // beforehand is visible to the source.
    if (SerialSource source = g_source.load(std::memory_order_acquire))
        if (SerialLines* lines = source()) return *lines;
    return g_kernelLines;
}

void setSerialSource(SerialSource source) { g_source.store(source, std::memory_order_release); }

}  // namespace device
