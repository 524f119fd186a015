// The device layer hands out the real devices until an installed source
// stands in for them, and only while it says so.
#include "device/board/Devices.h"

#include <gtest/gtest.h>

namespace {

class FixedClock final : public device::Clock {
public:
    uint64_t nowUs() override { return 42; }
    void sleepMs(uint32_t) override {}
};

FixedClock g_clock;
bool g_standIn = false;

bool source(device::Devices* out) {
    if (!g_standIn) return false;
    *out = device::Devices{};
    out->clock = &g_clock;
    return true;
}

TEST(Devices, AnInstalledSourceStandsInWhileItSaysSo) {
    const device::Devices real = device::realDevices();
    struct Case {
        bool installed;
        bool standIn;
        bool emulated;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        device::setDeviceSource(c.installed ? &source : nullptr);
        g_standIn = c.standIn;
        device::Devices d = device::devices();
        EXPECT_EQ(d.clock == &g_clock, c.emulated) << c.installed << c.standIn;
        EXPECT_EQ(d.node == real.node && d.ports == real.ports && d.pci == real.pci && d.sensors == real.sensors &&
                      d.i2c == real.i2c && d.temp == real.temp && d.clock == real.clock,
                  !c.emulated)
            << c.installed << c.standIn;
    }
    device::setDeviceSource(nullptr);
    // The real devices do not change with what is installed.
    EXPECT_EQ(device::realDevices().node, real.node);
    EXPECT_EQ(device::realDevices().clock, real.clock);
}

}  // namespace
