/*
 * Answers the joystick interface with direct system calls, through one stateless object shared by
 * all callers. A caller owns the descriptor it opens and passes it back for each query, read and
 * the final close.
 */
#include "device/input/JoystickDeviceAccess.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace device {
namespace {

class KernelJoysticks final : public JoystickDeviceAccess {
public:
    int32_t stat(const char* path, uint64_t* rdev) override {
        struct stat st;
        if (::stat(path, &st) != 0) return -1;
        *rdev = static_cast<uint64_t>(st.st_rdev);
        return 0;
    }
    int32_t open(const char* path) override { return ::open(path, O_RDONLY); }
    void close(int32_t fd) override { ::close(fd); }
    void setNonBlocking(int32_t fd) override {
        // The current flags are fetched first so that O_NONBLOCK is added to them rather than
        // replacing them; if that fails, the descriptor keeps its mode.
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    int32_t getAxes(int32_t fd, uint8_t* value) override { return ::ioctl(fd, JSIOCGAXES, value); }
    int32_t getButtons(int32_t fd, uint8_t* value) override { return ::ioctl(fd, JSIOCGBUTTONS, value); }
    int32_t getName(int32_t fd, char* name, uint32_t length) override {
        // The buffer length is encoded in the request number itself, so it must match the real
        // size of name.
        return ::ioctl(fd, JSIOCGNAME(length), name);
    }
    int32_t read(int32_t fd, void* buffer, uint32_t length) override {
        return static_cast<int32_t>(::read(fd, buffer, length));
    }
};

KernelJoysticks g_kernel;

}  // namespace

JoystickDeviceAccess& kernelJoysticks() { return g_kernel; }

}  // namespace device
