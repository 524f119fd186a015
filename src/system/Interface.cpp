/*
 * Samples joysticks, keyboard and mouse once per execute call and answers queries from the stored
 * result. Each device has a record in devList; a port is an entry of ulPortList naming a device,
 * and the queries go from port bits to that record through getPortInfo. Raw keyboard input is read
 * from global tables indexed by X11 keysym and button, then createButton turns raw bits and axis
 * values into status, trigger, release, repeat and scaled sticks. initialize must come first,
 * since it fills in the button maps and ranges that sampling depends on.
 */
#include "src/system/Interface.h"

#include <cstring>

#include "src/scene/Debug.h"
#include "src/system/Joystick.h"
#include "src/system/System.h"
#include "src/system/WinProc.h"

// Indexed by the low 16 bits of a keysym; nonzero counts as held.
unsigned char g_ucX11KeyTrgList[65536] = {};
unsigned char g_ucX11ButtonTrgList[5] = {};
int32_t g_slMouseSX = 0;
int32_t g_slMouseSY = 0;
int32_t g_slMouseDX = 0;
int32_t g_slMouseDY = 0;
// The wheel value of the latest sample, which execute copies from g_slWheelCurrentVec.
int32_t g_slWheelVec = 0;
int32_t g_slWheelCurrentVec = 0;
bool g_isUse_Keyboard = true;
bool g_isUse_Mouse = true;
bool g_isUse_Joystick = true;

_sInterface::__sDevInfo _sInterface::devList[_sInterface::DEVICE_MAX];
// Holds a device number for each port, not a pointer, so it can be out of range; getDevInfo deals
// with that.
uint32_t _sInterface::ulPortList[_sInterface::kPorts];

namespace {

// The direction bit to drop while both of an axis are held.
uint32_t ulPriKeyUD = 0;
uint32_t ulPriKeyLR = 0;

void resetRecord(_sInterface::__sDevInfo& d) {
    std::memset(&d, 0, sizeof d);
    // Logical button i starts on raw bit i; without this the cleared map would leave every button
    // dead.
    for (uint32_t i = 0; i < _sInterface::kButtons; ++i) d.ulButtonMap[i] = 1u << i;
    d.ulAnalogMargin = 2048;
    d.ulAnalogDeadZone = 6144;
    // A held button fires on its first sample, then at hold counts 30, 34, 38 and so on.
    d.ulRepeatStart = 30;
    d.ulRepeatInterval = 4;
}

const _sInterface::__sDevInfo& portRecord(_sInterface::PORT_NUMBER port) {
    return *_sInterface::getPortInfo(port);
}

bool key(uint32_t keysym) { return g_ucX11KeyTrgList[keysym & 0xFFFF] != 0; }

// Reads the pointer through Xlib, relative to the engine's window.
class WindowPointer final : public PointerAccess {
public:
    bool ready() override { return g_pDisplay != nullptr && g_hWin != 0; }
    bool query(int32_t* x, int32_t* y) override {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, wx = 0, wy = 0;
        unsigned int buttons = 0;
        // The display is locked around the call because Xlib connections may be shared between
        // threads; it must be unlocked before either return.
        XLockDisplay(g_pDisplay);
        Bool on = XQueryPointer(g_pDisplay, g_hWin, &root, &child, &rootX, &rootY, &wx, &wy, &buttons);
        XUnlockDisplay(g_pDisplay);
        // False means the pointer is on another screen; x and y are then left untouched.
        if (!on) return false;
        *x = wx;
        *y = wy;
        return true;
    }
};

PointerAccess* g_pointer = &xPointer();

}  // namespace

PointerAccess& xPointer() {
    // Built on the first call, so the initializer of g_pointer can use it during static start-up.
    static WindowPointer pointer;
    return pointer;
}

// Null restores the X pointer. Only the address is kept, so the object must live as long as it is
// in use.
void MouseSetPointerAccess(PointerAccess* access) { g_pointer = access != nullptr ? access : &xPointer(); }

void _sInterface::initialize() {
    for (__sDevInfo& d : devList) resetRecord(d);
    for (uint32_t i = 0; i < kPorts; ++i) ulPortList[i] = i + 1;
    initializeHardware();
    // Takes a first sample, so queries have values at once; a key already held triggers here.
    execute();
}

void _sInterface::terminate() { terminateHardware(); }

void _sInterface::initializeHardware() {
    // Port i starts on device i, which replaces the numbering initialize stored just before.
    for (uint32_t i = 0; i < kPorts; ++i) ulPortList[i] = i;
    if (g_pDisplay != nullptr) {
        XLockDisplay(g_pDisplay);
        XAutoRepeatOn(g_pDisplay);
        XUnlockDisplay(g_pDisplay);
    }
    g_nJS = JoystickEnumerate();
    for (int32_t j = 0; j < g_nJS; ++j) {
        std::memset(&g_JS[j], 0, sizeof g_JS[j]);
        // The cleared value 0 would be a valid file descriptor, so -1 marks the pad as not open.
        g_JS[j].fd = -1;
        g_JS[j].ulDevNo = static_cast<uint32_t>(j);
        // A pad that fails to open is only logged, and the others are still tried.
        if (!JoystickOpen(&g_JS[j])) {
            _sDebug::putConsole("[_sInterface::initializeHardware] : pad[%d] open failed.", j);
        }
    }
}

void _sInterface::terminateHardware() {
    for (int32_t j = 0; j < g_nJS && j < static_cast<int32_t>(kJoystickMax); ++j) JoystickClose(&g_JS[j]);
}

void _sInterface::execute() {
    if (g_isUse_Joystick) {
        for (int32_t j = 0; j < g_nJS && j < static_cast<int32_t>(kJoystickMax); ++j) {
            getPadStatus(static_cast<unsigned long>(j));
        }
    }
    if (g_isUse_Keyboard) getKeyboardStatus();
    if (g_isUse_Mouse) {
        // Without a live window the position stays where it was and only the movement and wheel
        // values drop to 0.
        if ((_sSystem::ulFlags.load() & _sSystem::FLAG_WINDOW_ALIVE) && g_pointer->ready()) {
            int32_t x = g_slMouseSX, y = g_slMouseSY;
            // The pointer on another screen has no position relative to the
            // window: it stands still.
            if (!g_pointer->query(&x, &y)) {
                // Both are put back because a failing query may have written one of them; the
                // movement then comes out as 0.
                x = g_slMouseSX;
                y = g_slMouseSY;
            }
            // Must come before the stored position is replaced: from 100 to 104 gives a movement
            // of 4.
            g_slMouseDX = x - g_slMouseSX;
            g_slMouseDY = y - g_slMouseSY;
            g_slMouseSX = x;
            g_slMouseSY = y;
            g_slWheelVec = g_slWheelCurrentVec;
        } else {
            g_slMouseDX = 0;
            g_slMouseDY = 0;
            g_slWheelVec = 0;
        }
    }
}

void _sInterface::selectDevice(PORT_NUMBER port, DEVICE_KIND kind) {
    for (uint32_t i = 0; i < kPorts; ++i) {
        // port is a bit mask, so several ports can change at once: 5 sets entries 0 and 2.
        if (port & (1u << i)) ulPortList[i] = kind;
    }
}

void _sInterface::selectButton(DEVICE_KIND kind, unsigned long buttons, unsigned long mask) {
    __sDevInfo* d = getDevInfo(kind);
    for (uint32_t i = 0; i < kButtons; ++i) {
        // buttons names logical buttons, mask the raw bits that press them. With buttons 0x3 and
        // mask 0x10, raw bit 4 presses both button 0 and button 1; a mask of 0 disables them.
        if (buttons & (1ul << i)) d->ulButtonMap[i] = static_cast<uint32_t>(mask);
    }
}

void _sInterface::setAnalogValue(DEVICE_KIND kind, unsigned short margin, unsigned short deadZone) {
    __sDevInfo* d = getDevInfo(kind);
    d->ulAnalogMargin = margin;
    d->ulAnalogDeadZone = deadZone;
}

// Both values count samples, not time, so the real delay follows how often execute runs.
void _sInterface::setKeyRepeat(DEVICE_KIND kind, unsigned long start, unsigned long interval) {
    __sDevInfo* d = getDevInfo(kind);
    d->ulRepeatStart = static_cast<uint32_t>(start);
    d->ulRepeatInterval = static_cast<uint32_t>(interval);
}

_sInterface::__sDevInfo* _sInterface::getDevInfo(DEVICE_KIND kind) {
    // An unknown device falls back to record 0, so the result is never null and callers use it
    // untested.
    return kind < DEVICE_MAX ? &devList[kind] : &devList[0];
}

_sInterface::__sDevInfo* _sInterface::getPortInfo(PORT_NUMBER port) {
    for (uint32_t i = 0; i < kPorts; ++i) {
        // The lowest set bit wins: port 6 reads entry 1. With none of the port bits set, record 0
        // answers.
        if (port & (1u << i)) return getDevInfo(static_cast<DEVICE_KIND>(ulPortList[i]));
    }
    return &devList[0];
}

unsigned long _sInterface::getPortStatus() {
    unsigned long present = 0;
    for (uint32_t j = 0; j < kPorts; ++j) {
        uint32_t kind = ulPortList[j];
        // The keyboard counts as present at all times, other devices when their number is not
        // above the pad count: with two pads, 2 is present and 3 is not.
        if (kind == DEVICE_KEYBOARD || (kind < DEVICE_MAX && static_cast<int32_t>(kind) <= g_nJS)) {
            present |= 1ul << j;
        }
    }
    return present;
}

_sInterface::PORT_NUMBER _sInterface::convertFromNumIndex(unsigned long index) {
    uint32_t port = 1;
    // Doubles once per step, so index 3 gives 8. From index 32 on the bit is shifted out and the
    // port is 0.
    for (unsigned long i = 0; i < index; ++i) port += port;
    return static_cast<PORT_NUMBER>(port);
}

unsigned long _sInterface::convertFromNumIndex(PORT_NUMBER port) {
    for (uint32_t i = 0; i < kPorts; ++i) {
        if (port & (1u << i)) return i;
    }
    // A port without any valid bit gives the same answer as the first port.
    return 0;
}

// The generated queries read the record without a null test, relying on getPortInfo to always
// return one.
INPUT_QUERY_DEFINITIONS(_sInterface)

int16_t _sInterface::getStickAX(PORT_NUMBER p) { return portRecord(p).ssStickAX; }
int16_t _sInterface::getStickAY(PORT_NUMBER p) { return portRecord(p).ssStickAY; }
int16_t _sInterface::getStickBX(PORT_NUMBER p) { return portRecord(p).ssStickBX; }
int16_t _sInterface::getStickBY(PORT_NUMBER p) { return portRecord(p).ssStickBY; }
uint16_t _sInterface::getAnalogL(PORT_NUMBER p) { return portRecord(p).usAnalogL; }
uint16_t _sInterface::getAnalogR(PORT_NUMBER p) { return portRecord(p).usAnalogR; }

// The range is tested first because key masks to 16 bits and would take 0x1005A for 0x5A.
bool _sInterface::checkKeyboardSts(unsigned long keysym) { return keysym <= 0xFFFF && key(static_cast<uint32_t>(keysym)); }
bool _sInterface::checkKeyboardTrg(unsigned long keysym) { return keysym <= 0xFFFF && key(static_cast<uint32_t>(keysym)); }
int32_t _sInterface::getMousePosX() { return g_slMouseSX; }
int32_t _sInterface::getMousePosY() { return g_slMouseSY; }
int32_t _sInterface::getMouseVecX() { return g_slMouseDX; }
int32_t _sInterface::getMouseVecY() { return g_slMouseDY; }
int32_t _sInterface::getMouseWheelVec() { return g_slWheelVec; }

// Cuts margin off the outer end and the dead zone out of the centre, then stretches the rest to
// full scale. With margin 2048 and dead zone 6144, top is 30719 and range 24575; an input of 20000
// becomes 13856 and results in 18474.
int16_t _sInterface::scaleStick(int32_t v, uint32_t margin, uint32_t deadZone) {
    int32_t top = 32767 - static_cast<int32_t>(margin);
    int32_t range = top - static_cast<int32_t>(deadZone);
    // Settings that leave no live range read as centred rather than divide
    // by zero or flip the sign.
    if (top <= 0 || range <= 0) return 0;
    if (v > top) v = top;
    // The negative side is held to the same size, so -32768 cannot lead to a result outside 16
    // bits.
    if (v < -top) v = -top;
    int32_t d = static_cast<int32_t>(deadZone);
    if (v < d && v > -d) {
        v = 0;
    } else {
        // Subtracting the dead zone makes the output start from 0 at its edge instead of jumping.
        v += v > 0 ? -d : d;
    }
    return static_cast<int16_t>(static_cast<float>(v) * 32767.0f / static_cast<float>(range));
}

uint16_t _sInterface::scaleAnalog(uint32_t v, uint32_t margin, uint32_t deadZone) {
    // 64-bit arithmetic keeps large margins from wrapping round to a positive range. The defaults
    // give top 63487 and range 57343, so 20000 results in 15835.
    int64_t top = 65535 - static_cast<int64_t>(margin);
    int64_t range = top - static_cast<int64_t>(deadZone);
    if (top <= 0 || range <= 0) return 0;
    int64_t x = v;
    if (x > top) x = top;
    x = x < static_cast<int64_t>(deadZone) ? 0 : x - static_cast<int64_t>(deadZone);
    return static_cast<uint16_t>(static_cast<float>(x) * 65535.0f / static_cast<float>(range));
}

// Scales the axis fields in place, so the caller must store fresh raw values before each call; a
// second call on the same values would scale them twice.
void _sInterface::createButton(__sDevInfo* d, unsigned long raw) {
    if (d == nullptr) return;
    // Compares against the status of the previous sample, so it must run just once per sample for
    // triggers and releases to be right.
    input_query::sampleButtons(*d, raw);
    d->ssStickAX = scaleStick(d->ssStickAX, d->ulAnalogMargin, d->ulAnalogDeadZone);
    d->ssStickAY = scaleStick(d->ssStickAY, d->ulAnalogMargin, d->ulAnalogDeadZone);
    d->ssStickBX = scaleStick(d->ssStickBX, d->ulAnalogMargin, d->ulAnalogDeadZone);
    d->ssStickBY = scaleStick(d->ssStickBY, d->ulAnalogMargin, d->ulAnalogDeadZone);
    d->usAnalogL = scaleAnalog(d->usAnalogL, d->ulAnalogMargin, d->ulAnalogDeadZone);
    d->usAnalogR = scaleAnalog(d->usAnalogR, d->ulAnalogMargin, d->ulAnalogDeadZone);
}

void _sInterface::getKeyboardStatus() {
    // Without a live window the record keeps its last state, held buttons included.
    if (!(_sSystem::ulFlags.load() & _sSystem::FLAG_WINDOW_ALIVE)) return;
    __sDevInfo* d = &devList[DEVICE_KEYBOARD];

    struct Entry {
        uint32_t bit;
        uint32_t key1;
        uint32_t key2;   // 0: none
    };
    // Either key of an entry sets its bit. Bits 0 and 1 are opposite directions, as are bits 2 and
    // 3; bits 29 to 31 stay free for the mouse buttons below.
    static const Entry kTable[] = {
        {0x1, 0xFF97, 0xFF52},       {0x2, 0xFF99, 0xFF54},       {0x4, 0xFF96, 0xFF51},
        {0x8, 0xFF98, 0xFF53},       {0x10, 0xFF1B, 0},           {0x20, 0xFF0D, 0},
        {0x40, 0x20, 0},             {0x80, 0xFFE3, 0xFFE4},      {0x100, 0xFFE1, 0xFFE2},
        {0x200, 0xFF09, 0},          {0x400, 0xFF08, 0},          {0x800, 0xFFE9, 0xFFEA},
        {0x1000, 0xFF63, 0},         {0x2000, 0xFFFF, 0},         {0x4000, 0xFF55, 0},
        {0x8000, 0xFF56, 0},         {0x10000, 0xFF50, 0},        {0x20000, 0xFF57, 0},
        {0x40000, 0x5A, 0},          {0x80000, 0x58, 0},          {0x100000, 0x43, 0},
        {0x200000, 0x56, 0},         {0x400000, 0x42, 0},         {0x800000, 0x51, 0},
        {0x1000000, 0xFFBE, 0},      {0x2000000, 0xFFBF, 0},      {0x4000000, 0xFFC0, 0},
        {0x8000000, 0xFFC1, 0},      {0x10000000, 0xFFC2, 0},
    };
    uint32_t raw = 0;
    for (const Entry& e : kTable) {
        if (key(e.key1) || (e.key2 != 0 && key(e.key2))) raw |= e.bit;
    }
    if (g_ucX11ButtonTrgList[0]) raw |= 0x20000000;
    // Table entry 2 goes to bit 30 and entry 1 to bit 31, so the bits do not follow the table's
    // order.
    if (g_ucX11ButtonTrgList[2]) raw |= 0x40000000;
    if (g_ucX11ButtonTrgList[1]) raw |= 0x80000000;

    // The direction triggered last keeps its axis.
    if (d->ulTrigger & 0x1) {
        // ulTrigger is still that of the previous sample here, since createButton runs last. The
        // value stored is the opposite direction, the one to remove.
        ulPriKeyUD = 2;
    } else if (d->ulTrigger & 0x2) {
        ulPriKeyUD = 1;
    }
    if (d->ulTrigger & 0x4) {
        ulPriKeyLR = 8;
    } else if (d->ulTrigger & 0x8) {
        ulPriKeyLR = 4;
    }
    // If bit 0 triggered first, ulPriKeyUD is 2 and raw 0x3 becomes 0x1. Under the default map bit
    // 1 cannot trigger while bit 0 is held. Before any direction has triggered the mask is 0 and
    // both bits stay.
    if ((raw & 0x3) == 0x3) raw &= ~ulPriKeyUD;
    if ((raw & 0xC) == 0xC) raw &= ~ulPriKeyLR;

    // Cleared each time because the fields still hold the scaled values of the last sample.
    d->ssStickAX = 0;
    d->ssStickAY = 0;
    if (key(0xFF51)) d->ssStickAX = -32767;
    // The stick ignores the priority above: with both keys held the later assignment wins, here
    // the positive one.
    if (key(0xFF53)) d->ssStickAX = 32767;
    if (key(0xFF54)) d->ssStickAY = -32767;
    if (key(0xFF52)) d->ssStickAY = 32767;
    d->ssStickBX = 0;
    d->ssStickBY = 0;
    if (key(0xFF96)) d->ssStickBX = -32767;
    if (key(0xFF98)) d->ssStickBX = 32767;
    if (key(0xFF99)) d->ssStickBY = -32767;
    if (key(0xFF97)) d->ssStickBY = 32767;

    // Comes last because it needs the raw stick values and replaces the triggers read above. A
    // full 32767 is held to top, loses the dead zone and is stretched back to 32767 under the
    // default settings.
    createButton(d, raw);
}
