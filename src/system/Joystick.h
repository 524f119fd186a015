// Up to four joysticks through the Linux joystick interface, read without
// waiting once per input sample. The device paths and requests go through
// the device layer's seam (JoystickDeviceAccess), so that tests can stand in
// for the kernel. Main thread only.
#pragma once

#include <cstdint>

#include "device/input/JoystickDeviceAccess.h"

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

using device::JoystickDeviceAccess;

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
