// Fuzz target: a joystick's driver name and event stream. The first byte
// picks the axis count the driver reports; a name in the input (up to a
// zero byte) stands for the driver's name; the rest arrives as reads of
// arbitrary sizes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "src/system/Interface.h"
#include "src/system/Joystick.h"
#include "tests/src/system/JoystickFake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    inputtest::FakeJoysticks fake;
    JoystickSetDeviceAccess(&fake);
    g_isUse_Keyboard = false;
    g_isUse_Mouse = false;
    g_isUse_Joystick = true;
    size_t at = 0;
    inputtest::FakeNode& node = fake.node(0);
    node.axes = size > 0 ? data[at++] : 2;
    while (at < size && data[at] != 0 && node.name.size() < 200) node.name.push_back(static_cast<char>(data[at++]));
    if (at < size) ++at;
    while (at < size) {
        size_t chunk = 1 + data[at++] % 64;
        if (chunk > size - at) chunk = size - at;
        node.reads.emplace_back(data + at, data + at + chunk);
        at += chunk;
    }
    _sInterface::initialize();
    for (int i = 0; i < 4; ++i) _sInterface::execute();
    _sInterface::terminate();
    JoystickSetDeviceAccess(nullptr);
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    auto ev = [](uint8_t type, uint8_t number, int16_t value) {
        std::string e(8, '\0');
        std::memcpy(&e[4], &value, 2);
        e[6] = static_cast<char>(type);
        e[7] = static_cast<char>(number);
        return e;
    };
    std::string a = std::string("\x06") + "Analog 4-axis 4-button 1-hat" + '\0';
    a += '\x17' + ev(2, 4, -1) + ev(2, 5, 1) + ev(1, 3, 1);
    seeds->push_back(a);
    std::string b = std::string("\x02") + '\0' + '\x0f' + ev(0x82, 0, 20000) + ev(0x81, 15, 1);
    seeds->push_back(b);
}
