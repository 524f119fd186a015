// Up to four joysticks through the Linux joystick interface, read without
// waiting once per input sample. The device paths and requests go through
// a seam (JoystickDeviceAccess), so that tests can stand in for the kernel.
// Main thread only.
#pragma once

#include <cstdint>

constexpr uint32_t kJoystickMax = 4;
constexpr uint32_t kJoystickAxes = 16;
constexpr uint32_t kJoystickHats = 16;
constexpr uint32_t kJoystickButtons = 16;

struct _tagJOYSTICK {
    uint32_t ulDevNo;                       // index into jsNameList
    int32_t slAxes;
    int16_t ssAxis[kJoystickAxes];
    int32_t slHats;
    uint8_t ucHat[kJoystickHats];           // 0x1 up, 0x2 right, 0x4 down, 0x8 left
    int32_t slButtons;
    uint8_t ucButton[kJoystickButtons];
    int32_t fd;                             // -1 when not open
    uint32_t ulHatAxis[kJoystickHats][2];   // x, y: 0 negative, 1 centre, 2 positive
};

extern int32_t g_nJS;
extern char jsNameList[kJoystickMax][64];
extern _tagJOYSTICK g_JS[kJoystickMax];

// What the joystick code asks of the system. The real one is the kernel's.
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

// Null puts the kernel's back.
void JoystickSetDeviceAccess(JoystickDeviceAccess* access);

int32_t JoystickEnumerate();
bool JoystickOpen(_tagJOYSTICK* joystick);
void JoystickUpdate(_tagJOYSTICK* joystick);
void JoystickClose(_tagJOYSTICK* joystick);
// The driver's name for the device at path, else the path (a static buffer).
const char* JoystickGetName(const char* path);
void handleHat(_tagJOYSTICK* joystick, unsigned long hat, unsigned long axis, long value);
// One sample of joystick j into the input record of device kind j + 1.
void getPadStatus(unsigned long j);
