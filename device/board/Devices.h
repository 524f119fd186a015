// The seams through which the cabinet library and the engine reach the
// cabinet's hardware. Each device family has one interface with a real
// implementation here (the kernel's interfaces); the emulated cabinet
// (emu/board) implements them too and installs itself as the device source.
#pragma once

#include <cstdint>
#include <ctime>

namespace device {

// The base board's driver node "/dev/qbb" and its proc entry "/proc/qbb".
class BaseBoardNode {
public:
    virtual ~BaseBoardNode() = default;
    // A descriptor (0 or more), or -1.
    virtual int32_t open(const char* path, int32_t flags) = 0;
    virtual int32_t close(int32_t fd) = 0;
    // arg is a pointer to the request's block, or the value itself.
    virtual int32_t ioctl(int32_t fd, uint32_t request, uintptr_t arg) = 0;
    virtual int32_t read(int32_t fd, void* buffer, uint32_t length) = 0;
    virtual int32_t write(int32_t fd, const void* buffer, uint32_t length) = 0;
    // 1 readable, 0 nothing within ms milliseconds, -1 failure.
    virtual int32_t waitReadable(int32_t fd, int32_t ms) = 0;
};

// Raw I/O ports. Access is granted per port range, never wholesale.
class PortAccess {
public:
    virtual ~PortAccess() = default;
    // 0, or -1 when the kernel refuses.
    virtual int32_t permit(uint16_t from, uint16_t count, bool on) = 0;
    virtual uint32_t inl(uint16_t port) = 0;
    virtual void outl(uint32_t value, uint16_t port) = 0;
    virtual void outb(uint8_t value, uint16_t port) = 0;
};

// PCI configuration and identity files under "/proc/bus/pci".
class PciFiles {
public:
    virtual ~PciFiles() = default;
    // Bytes read from the start of the file, or -1 when it does not open.
    virtual int32_t read(const char* path, void* buffer, uint32_t length) = 0;
};

// The kernel's sensors tree of the hardware monitor: sysctl names under
// devices (7), sensors (2). The C library here has no sysctl, so the real
// side reports the tree as missing.
class Sensors {
public:
    virtual ~Sensors() = default;
    // 0 with at most *length bytes of the value written to buffer and
    // *length set to their count; -1 when the name does not exist.
    virtual int32_t sysctl(const int32_t* name, uint32_t nameLength, void* buffer, uint32_t* length) = 0;
};

// The cabinet's clock: microseconds for the waits on the hardware, and the
// wall time (seconds since the epoch and their local calendar time).
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t nowUs() = 0;
    virtual void sleepMs(uint32_t ms) = 0;
    virtual int64_t epochSeconds() = 0;
    // The local calendar time of a second since the epoch; false when it
    // cannot be told.
    virtual bool localTime(int64_t seconds, std::tm* out) = 0;
};

// The first I2C bus "/dev/i2c/0" through the kernel's i2c-dev node: the
// adapter's functionality, the device address, SMBus transactions and the
// block-device buffer flush request.
class I2cBus {
public:
    virtual ~I2cBus() = default;
    // A descriptor (above 0), or -1.
    virtual int32_t open(const char* path, int32_t flags) = 0;
    virtual int32_t close(int32_t fd) = 0;
    // arg is a pointer to the request's block, or the value itself; -1 on
    // failure with errno set.
    virtual int32_t ioctl(int32_t fd, uint32_t request, uintptr_t arg) = 0;
};

// Where the cabinet's temporary folders "/tmp" and "/var/tmp" lie on this
// host: the folders themselves on the cabinet, folders of the state
// directory under emulation, so that tests side by side never share a path.
class TempFolders {
public:
    virtual ~TempFolders() = default;
    // The host folder for "/tmp" or "/var/tmp"; null for any other name.
    virtual const char* hostFolder(const char* folder) = 0;
};

struct Devices {
    BaseBoardNode* node;
    PortAccess* ports;
    PciFiles* pci;
    Clock* clock;
    Sensors* sensors;
    I2cBus* i2c;
    TempFolders* temp;
};

// The devices of the installed source when it has them, else the real ones.
Devices devices();
// The real devices, whatever is installed.
Devices realDevices();

// Where devices() looks first: a source fills *out and returns true while it
// stands in for the hardware, false to leave the real devices in place. Null
// (the start) means the real devices always.
using DeviceSource = bool (*)(Devices* out);
void setDeviceSource(DeviceSource source);

}  // namespace device
