/*
 * Carries out the device interfaces with plain system calls and decides which set of devices a
 * caller gets. Each interface has one static object without fields, and realDevices() bundles
 * their addresses. devices() asks the installed source first on every call and falls back to that
 * bundle. A newly set source therefore affects later devices() calls, while a Devices copy already
 * taken keeps its pointers.
 */
#include "device/board/Devices.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define DEVICE_HAVE_PORTS 1
#else
// Without x86 port instructions, permit fails, reads give all ones and writes are dropped.
#define DEVICE_HAVE_PORTS 0
#endif

namespace device {
namespace {

class RealNode final : public BaseBoardNode {
public:
    int32_t open(const char* path, int32_t flags) override { return ::open(path, flags | O_CLOEXEC); }
    int32_t close(int32_t fd) override { return ::close(fd); }
    // The request is unsigned before it is widened, so codes with the top bit set, such as
    // 0xC020BC06, are not sign-extended.
    int32_t ioctl(int32_t fd, uint32_t request, uintptr_t arg) override {
        return ::ioctl(fd, static_cast<unsigned long>(request), arg);
    }
    int32_t read(int32_t fd, void* buffer, uint32_t length) override {
        return static_cast<int32_t>(::read(fd, buffer, length));
    }
    int32_t write(int32_t fd, const void* buffer, uint32_t length) override {
        return static_cast<int32_t>(::write(fd, buffer, length));
    }
    // poll also returns 1 for an error or hang-up alone, hence the check of POLLIN, which turns
    // those into -1. A wait interrupted by a signal is -1 too, and a negative ms waits without
    // limit.
    int32_t waitReadable(int32_t fd, int32_t ms) override {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, ms);
        if (r < 0) return -1;
        if (r == 0) return 0;
        return (p.revents & POLLIN) ? 1 : -1;
    }
};

class RealPorts final : public PortAccess {
public:
    // Must succeed before the port calls below, since an x86 port instruction without permission
    // faults. ioperm grants access to the calling thread, so permit belongs on the thread that
    // does the I/O.
    int32_t permit(uint16_t from, uint16_t count, bool on) override {
#if DEVICE_HAVE_PORTS
        return ::ioperm(from, count, on ? 1 : 0) == 0 ? 0 : -1;
#else
        (void)from, (void)count, (void)on;
        return -1;
#endif
    }
    uint32_t inl(uint16_t port) override {
#if DEVICE_HAVE_PORTS
        return ::inl(port);
#else
        (void)port;
        return 0xFFFFFFFFu;
#endif
    }
    void outl(uint32_t value, uint16_t port) override {
#if DEVICE_HAVE_PORTS
        ::outl(value, port);
#else
        (void)value, (void)port;
#endif
    }
    void outb(uint8_t value, uint16_t port) override {
#if DEVICE_HAVE_PORTS
        ::outb(value, port);
#else
        (void)value, (void)port;
#endif
    }
};

class RealPci final : public PciFiles {
public:
    // Repeats short reads until length bytes or the end of the file, so a 64-byte file asked for
    // 256 returns 64. A read error gives -1 even when some bytes have already reached the buffer.
    int32_t read(const char* path, void* buffer, uint32_t length) override {
        int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
        uint32_t got = 0;
        while (got < length) {
            ssize_t n = ::read(fd, static_cast<char*>(buffer) + got, length - got);
            if (n < 0) {
                ::close(fd);
                return -1;
            }
            if (n == 0) break;
            got += static_cast<uint32_t>(n);
        }
        ::close(fd);
        return static_cast<int32_t>(got);
    }
};

class RealClock final : public Clock {
public:
    // Monotonic, so setting the wall clock cannot stretch or cut a wait. Its values are for
    // differences only and don't compare with epochSeconds().
    uint64_t nowUs() override {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
    }
    // 1500 ms becomes 1 s and 500000000 ns, keeping the nanoseconds below one second as nanosleep
    // requires. When a signal interrupts it, nanosleep stores the time left in ts, so the loop
    // sleeps just the remainder.
    void sleepMs(uint32_t ms) override {
        timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
    int64_t epochSeconds() override { return static_cast<int64_t>(::time(nullptr)); }
    bool localTime(int64_t seconds, std::tm* out) override {
        time_t t = static_cast<time_t>(seconds);
        return out && localtime_r(&t, out) != nullptr;
    }
};

class RealSensors final : public Sensors {
public:
    // Fails without touching buffer or *length, so callers must check the result before using
    // either.
    int32_t sysctl(const int32_t* name, uint32_t nameLength, void* buffer, uint32_t* length) override {
        (void)name, (void)nameLength, (void)buffer, (void)length;
        errno = ENOTDIR;
        return -1;
    }
};

class RealI2c final : public I2cBus {
public:
    int32_t open(const char* path, int32_t flags) override { return ::open(path, flags | O_CLOEXEC); }
    int32_t close(int32_t fd) override { return ::close(fd); }
    int32_t ioctl(int32_t fd, uint32_t request, uintptr_t arg) override {
        return ::ioctl(fd, static_cast<unsigned long>(request), arg);
    }
};

class RealTempFolders final : public TempFolders {
public:
    // Matches the two names exactly; "/tmp/" or a path below it gives null. The results are
    // literals and need no freeing.
    const char* hostFolder(const char* folder) override {
        if (!folder) return nullptr;
        if (std::strcmp(folder, "/tmp") == 0) return "/tmp";
        if (std::strcmp(folder, "/var/tmp") == 0) return "/var/tmp";
        return nullptr;
    }
};

RealNode g_realNode;
RealI2c g_realI2c;
RealTempFolders g_realTemp;
RealPorts g_realPorts;
RealPci g_realPci;
RealClock g_realClock;
RealSensors g_realSensors;

std::atomic<DeviceSource> g_source{nullptr};

}  // namespace

Devices realDevices() {
    return Devices{&g_realNode, &g_realPorts, &g_realPci, &g_realClock, &g_realSensors, &g_realI2c, &g_realTemp};
}

// d starts uninitialised, so a source that returns true must have set all seven pointers. If it
// returns false, whatever it wrote is discarded.
Devices devices() {
    Devices d;
    if (DeviceSource source = g_source.load(std::memory_order_acquire); source != nullptr && source(&d)) return d;
    return realDevices();
}

// The release store pairs with the acquire load in devices(): what the installing thread wrote
// beforehand is visible to a thread that then calls the source.
void setDeviceSource(DeviceSource source) { g_source.store(source, std::memory_order_release); }

}  // namespace device
