/*
 * Finds Linux joystick devices, drains their events and turns the resulting state into button bits
 * and stick values for the input records. JoystickEnumerate fills jsNameList, which JoystickOpen
 * indexes by ulDevNo, so it has to run first. After that getPadStatus takes one sample:
 * JoystickUpdate folds the waiting events into the g_JS entry, hat movements passing through
 * handleHat, and the entry is then translated for _sInterface. State persists between samples, so
 * a control without new events keeps its last value.
 */
#include "src/system/Joystick.h"

#include <cstdio>
#include <cstring>

#include "src/scene/Debug.h"
#include "src/system/Interface.h"

int32_t g_nJS = 0;
char jsNameList[kJoystickMax][64] = {};
_tagJOYSTICK g_JS[kJoystickMax] = {};

namespace {

JoystickDeviceAccess* g_access = &device::kernelJoysticks();

constexpr uint32_t kEventSize = 8;
constexpr uint32_t kReadSize = 256;
// A device that never runs dry must not hold the frame: this many reads
// (2048 events) at most per sample.
constexpr uint32_t kReadsPerUpdate = 64;

// Indexed by x + 3 * y, each state 0 to 2; values combine up 1, right 2, down 4 and left 8. x = 2,
// y = 0 gives index 2, value 3: up and right.
const uint8_t kHatTable[9] = {9, 1, 3, 8, 0, 2, 12, 4, 6};

char g_nameBuffer[128];

}  // namespace

// Open descriptors are read and closed through whichever access is current, so swap only while no
// joystick is open.
void JoystickSetDeviceAccess(JoystickDeviceAccess* access) {
    g_access = access != nullptr ? access : &device::kernelJoysticks();
}

int32_t JoystickEnumerate() {
    uint64_t listed[kJoystickMax] = {};
    int32_t count = 0;
    for (int32_t n = 0; n < static_cast<int32_t>(kJoystickMax); ++n) {
        char path[64];
        std::snprintf(path, sizeof path, "/dev/input/js%d", n);
        uint64_t rdev = 0;
        // The first path that stat refuses ends the search, so devices numbered after a gap are
        // not found.
        if (g_access->stat(path, &rdev) != 0) break;
        bool seen = false;
        for (int32_t k = 0; k < count; ++k) seen = seen || listed[k] == rdev;
        if (seen) continue;
        // The open is only a probe. A refusing device takes no slot: if js0 fails and js1 opens,
        // js1 lands in slot 0.
        int32_t fd = g_access->open(path);
        if (fd < 0) continue;
        g_access->close(fd);
        std::memcpy(jsNameList[count], path, sizeof path);
        listed[count] = rdev;
        ++count;
    }
    return count;
}

const char* JoystickGetName(const char* path) {
    std::memset(g_nameBuffer, 0, sizeof g_nameBuffer);
    int32_t fd = g_access->open(path);
    int32_t got = -1;
    if (fd >= 0) {
        got = g_access->getName(fd, g_nameBuffer, sizeof g_nameBuffer);
        g_access->close(fd);
    }
    // Covers both a failed open and a missing name.
    if (got <= 0) std::snprintf(g_nameBuffer, sizeof g_nameBuffer, "%s", path);
    // The driver's answer need not be terminated.
    g_nameBuffer[sizeof g_nameBuffer - 1] = '\0';
    return g_nameBuffer;
}

bool JoystickOpen(_tagJOYSTICK* js) {
    if (js == nullptr || js->ulDevNo >= kJoystickMax) return false;
    const char* path = jsNameList[js->ulDevNo];
    int32_t fd = g_access->open(path);
    if (fd < 0) {
        _sDebug::putConsole("[JoyStick] unable to open '%s'.", path);
        return false;
    }
    js->fd = -1;
    for (auto& axes : js->ulHatAxis) axes[0] = axes[1] = 0;
    js->fd = fd;
    g_access->setNonBlocking(fd);

    uint8_t axes = 0, buttons = 0;
    // Two axes, and below two buttons, stand in when the driver does not answer.
    js->slAxes = g_access->getAxes(fd, &axes) < 0 ? 2 : axes;
    js->slButtons = g_access->getButtons(fd, &buttons) < 0 ? 2 : buttons;
    js->slHats = 0;

    const char* name = JoystickGetName(path);
    _sDebug::putConsole("[JoyStick] inner_name : %s", name);
    if (std::strncmp(name, "Analog", 6) == 0 && std::strstr(name, "-hat") != nullptr) {
        int axisCount = 0, hatCount = 0;
        // The button count is skipped by %*d, so success is 2 conversions. "Analog 4-axis 4-button
        // 1-hat" gives 4 axes and 1 hat; event axes 4 and 5 then belong to hat 0.
        if (std::sscanf(name, "Analog %d-axis %*d-button %d-hat", &axisCount, &hatCount) == 2) {
            // The name is the driver's text: keep its counts within what the
            // event numbers (one byte) and the hat table can reach.
            js->slAxes = axisCount < 0 ? 0 : (axisCount > 255 ? 255 : axisCount);
            js->slHats = hatCount < 0 ? 0 : (hatCount > static_cast<int>(kJoystickHats) ? kJoystickHats : hatCount);
        }
    }
    _sDebug::putConsole("[JoyStick] %d: %d-axis, %d-hats, %d-buttons.", js->ulDevNo, js->slAxes, js->slHats,
                        js->slButtons);
    return true;
}

void JoystickClose(_tagJOYSTICK* js) {
    if (js == nullptr || js->fd < 0) return;
    g_access->close(js->fd);
    // Makes a second close or a later update do nothing.
    js->fd = -1;
}

void handleHat(_tagJOYSTICK* js, unsigned long hat, unsigned long axis, long value) {
    if (js == nullptr || hat >= kJoystickHats || axis > 1) return;
    uint32_t state = value < 0 ? 0 : (value == 0 ? 1 : 2);
    if (js->ulHatAxis[hat][axis] == state) return;
    js->ulHatAxis[hat][axis] = state;
    uint32_t index = js->ulHatAxis[hat][0] + 3 * js->ulHatAxis[hat][1];
    // A hat axis never seen reads 0 (negative): only stored states index the table.
    js->ucHat[hat] = index < 9 ? kHatTable[index] : 0;
}

void JoystickUpdate(_tagJOYSTICK* js) {
    if (js == nullptr || js->fd < 0) return;
    uint8_t buffer[kReadSize];
    for (uint32_t reads = 0; reads < kReadsPerUpdate; ++reads) {
        int32_t got = g_access->read(js->fd, buffer, sizeof buffer);
        // An empty queue and a read error end the sample alike.
        if (got <= 0) break;
        uint32_t n = static_cast<uint32_t>(got) < sizeof buffer ? static_cast<uint32_t>(got) : sizeof buffer;
        for (uint32_t at = 0; at + kEventSize <= n; at += kEventSize) {
            const uint8_t* e = buffer + at;
            int16_t value;
            std::memcpy(&value, e + 4, sizeof value);
            // Bit 0x80 marks the driver's initial-state events; masked off, they set the starting
            // values like ordinary ones.
            uint8_t type = static_cast<uint8_t>(e[6] & ~0x80);
            uint8_t number = e[7];
            if (type == 1) {
                if (number < kJoystickButtons) js->ucButton[number] = static_cast<uint8_t>(value & 0xFF);
            } else if (type == 2) {
                if (number < js->slAxes && number < kJoystickAxes) js->ssAxis[number] = value;
                // Hat axes are numbered after the plain ones, in x, y pairs. With 4 axes, number 5
                // gives 1: hat 0, y. Number 1 wraps to 253, hat 126, which the slHats test
                // refuses.
                uint8_t hatAxis = static_cast<uint8_t>(number - js->slAxes);
                uint32_t hat = hatAxis / 2u;
                if (static_cast<int32_t>(hat) < js->slHats) handleHat(js, hat, hatAxis & 1u, value);
            }
        }
    }
}

void getPadStatus(unsigned long j) {
    if (j >= kJoystickMax) return;
    _tagJOYSTICK* js = &g_JS[j];
    JoystickUpdate(js);

    uint32_t raw = 0;
    // The record orders the directions up 1, down 2, left 4, right 8, unlike ucHat, so diagonals
    // are remapped too: 6 (right and down) becomes 0xA.
    switch (js->ucHat[0]) {
    case 1: raw = 0x1; break;
    case 4: raw = 0x2; break;
    case 8: raw = 0x4; break;
    case 2: raw = 0x8; break;
    case 3: raw = 0x9; break;
    case 6: raw = 0xA; break;
    case 9: raw = 0x5; break;
    case 12: raw = 0x6; break;
    default: break;
    }
    static const uint32_t kButtonBits[12] = {0x200000, 0x40000,    0x80000,    0x100000,  0x400,     0x800,
                                             0x20000000, 0x40000000, 0x20,       0x10,      0x1000000, 0x2000000};
    for (uint32_t b = 0; b < 12; ++b) {
        if (js->ucButton[b]) raw |= kButtonBits[b];
    }
    _sInterface::__sDevInfo* d = _sInterface::getDevInfo(static_cast<_sInterface::DEVICE_KIND>(j + 1));
    int32_t x = js->ssAxis[0];
    // The driver's y is negative upwards; the record's is positive upwards.
    int32_t y = -static_cast<int32_t>(js->ssAxis[1]);
    if (y > 32767) y = 32767;   // -(-32768)
    d->ssStickAX = static_cast<int16_t>(x);
    d->ssStickAY = static_cast<int16_t>(y);
    // Past about half travel the stick also counts as a direction, in bits apart from the hat's. A
    // driver y of -20000 becomes 20000 and sets 0x40, up.
    if (x >= 16385) raw |= 0x200;
    if (x <= -16385) raw |= 0x100;
    if (y >= 16385) raw |= 0x40;
    if (y <= -16385) raw |= 0x80;
    _sInterface::createButton(d, raw);
}
