// Keyboard, mouse and joystick input: one device record per device, ports
// that read a device, and the query set (held, trigger, release, repeat)
// every program asks its input questions through. Main thread only; the
// game thread queries between samples (the frame hand-off orders them).
#pragma once

#include <cstdint>

#include "src/system/InputQuery.h"

// Tables the window's event pump writes: one byte per keysym 0..0xFFFF and
// per mouse button 1..5, 1 while down.
extern unsigned char g_ucX11KeyTrgList[65536];
extern unsigned char g_ucX11ButtonTrgList[5];

// Pointer position at the last sample, movement since the sample before,
// wheel movement of this sample and its accumulator (nothing writes it).
extern int32_t g_slMouseSX;
extern int32_t g_slMouseSY;
extern int32_t g_slMouseDX;
extern int32_t g_slMouseDY;
extern int32_t g_slWheelVec;
extern int32_t g_slWheelCurrentVec;

// Use switches; main switches all three off.
extern bool g_isUse_Keyboard;
extern bool g_isUse_Mouse;
extern bool g_isUse_Joystick;

// The mouse's seam: where the pointer stands in the game window, asked once
// per input sample. The real one asks the X server about the engine's
// window; tests set their own.
class PointerAccess {
public:
    virtual ~PointerAccess() = default;
    // False while there is no window to ask: no movement this sample.
    virtual bool ready() = 0;
    // The pointer's position in the window; false while it is on another
    // screen.
    virtual bool query(int32_t* x, int32_t* y) = 0;
};

// The X server's pointer over the engine's window.
PointerAccess& xPointer();
// Null puts the X server's back.
void MouseSetPointerAccess(PointerAccess* access);

class _sInterface {
public:
    enum DEVICE_KIND : uint32_t {
        DEVICE_KEYBOARD = 0,
        DEVICE_JOYSTICK0 = 1,
        DEVICE_JOYSTICK1 = 2,
        DEVICE_JOYSTICK2 = 3,
        DEVICE_JOYSTICK3 = 4,
        DEVICE_MAX = 5,
    };
    // A bit mask; the lowest of bits 0..4 names the port.
    enum PORT_NUMBER : uint32_t {
        PORT_0 = 0x1,
        PORT_1 = 0x2,
        PORT_2 = 0x4,
        PORT_3 = 0x8,
        PORT_4 = 0x10,
    };
    static constexpr uint32_t kPorts = 5;
    static constexpr uint32_t kButtons = 32;

    struct __sDevInfo {
        uint32_t ulStatus;
        uint32_t ulTrigger;
        uint32_t ulRelease;
        uint32_t ulRepeat;
        int16_t ssStickAX;
        int16_t ssStickAY;
        int16_t ssStickBX;
        int16_t ssStickBY;
        uint16_t usAnalogL;
        uint16_t usAnalogR;
        uint32_t ulButtonMap[kButtons];   // logical button i: any of these raw bits
        uint32_t ulRepeatStart;           // samples
        uint32_t ulRepeatInterval;        // samples
        uint32_t ulHoldCount[kButtons];
        uint32_t ulAnalogMargin;          // saturation margin
        uint32_t ulAnalogDeadZone;
    };

    static __sDevInfo devList[DEVICE_MAX];
    static uint32_t ulPortList[kPorts];

    static void initialize();
    static void terminate();
    static void execute();
    static void initializeHardware();
    static void terminateHardware();

    static void selectDevice(PORT_NUMBER port, DEVICE_KIND kind);
    static void selectButton(DEVICE_KIND kind, unsigned long buttons, unsigned long mask);
    static void setAnalogValue(DEVICE_KIND kind, unsigned short margin, unsigned short deadZone);
    static void setKeyRepeat(DEVICE_KIND kind, unsigned long start, unsigned long interval);
    static __sDevInfo* getDevInfo(DEVICE_KIND kind);
    static __sDevInfo* getPortInfo(PORT_NUMBER port);
    static unsigned long getPortStatus();
    static PORT_NUMBER convertFromNumIndex(unsigned long index);
    // The index of the lowest of bits 0..4 of the mask; 0 when none.
    static unsigned long convertFromNumIndex(PORT_NUMBER port);

    INPUT_QUERY_DECLARATIONS

    static int16_t getStickAX(PORT_NUMBER port);
    static int16_t getStickAY(PORT_NUMBER port);
    static int16_t getStickBX(PORT_NUMBER port);
    static int16_t getStickBY(PORT_NUMBER port);
    static uint16_t getAnalogL(PORT_NUMBER port);
    static uint16_t getAnalogR(PORT_NUMBER port);

    // Whether the key is down now (neither is edge-triggered).
    static bool checkKeyboardSts(unsigned long keysym);
    static bool checkKeyboardTrg(unsigned long keysym);
    static int32_t getMousePosX();
    static int32_t getMousePosY();
    static int32_t getMouseVecX();
    static int32_t getMouseVecY();
    static int32_t getMouseWheelVec();

    // One sample's raw word into the record: map, hold counters, repeat,
    // edges, stick and analog scaling.
    static void createButton(__sDevInfo* info, unsigned long raw);
    static void getKeyboardStatus();

    // Stick and analog scaling with a record's margin and dead zone.
    static int16_t scaleStick(int32_t value, uint32_t margin, uint32_t deadZone);
    static uint16_t scaleAnalog(uint32_t value, uint32_t margin, uint32_t deadZone);
};
