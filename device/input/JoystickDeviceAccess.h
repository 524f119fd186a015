// The joysticks' seam: what the engine's joystick code asks of the system
// about the Linux joystick nodes. The real one is the kernel's.
#pragma once

#include <cstdint>

namespace device {

class JoystickDeviceAccess {
public:
    virtual ~JoystickDeviceAccess() = default;
    // 0 with the node's device number, -1 when it does not exist.
    virtual int32_t stat(const char* path, uint64_t* rdev) = 0;
    // A read-only descriptor, or -1.
    virtual int32_t open(const char* path) = 0;
    virtual void close(int32_t fd) = 0;
    virtual void setNonBlocking(int32_t fd) = 0;
    // JSIOCGAXES and JSIOCGBUTTONS give one byte in *value; the result is
    // the request's (negative on failure).
    virtual int32_t getAxes(int32_t fd, uint8_t* value) = 0;
    virtual int32_t getButtons(int32_t fd, uint8_t* value) = 0;
    // JSIOCGNAME(length): bytes written to name, or a negative failure.
    virtual int32_t getName(int32_t fd, char* name, uint32_t length) = 0;
    // Bytes read, 0 or negative when nothing is pending.
    virtual int32_t read(int32_t fd, void* buffer, uint32_t length) = 0;
};

// The kernel's joystick nodes.
JoystickDeviceAccess& kernelJoysticks();

}  // namespace device
