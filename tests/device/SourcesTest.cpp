// The device layer hands out the real devices and runner until an installed
// source stands in for them, and only while the source says so.
#include <gtest/gtest.h>

#include "device/board/Devices.h"
#include "device/shell/Runner.h"

namespace {

// Puts two replaceable lookups, one for the devices and one for the command runner, through the
// same four cases. Each test installs or clears a source function, sets this shared flag, and then
// asks the device layer what it hands out. The sources read the flag when they are called, so it
// has to be set before the lookup. Both tests clear their source at the end, because an installed
// one would outlast the test.
bool g_standIn = false;

struct Case {
    bool installed;
    bool standIn;
    bool replaced;
};
// A replacement needs both conditions. The flag alone does nothing in the first row, and the last
// row follows the replaced one to show that the real objects come back.
constexpr Case kCases[] = {{false, true, false}, {true, false, false}, {true, true, true}, {false, false, false}};

class FixedClock final : public device::Clock {
public:
    uint64_t nowUs() override { return 42; }
    void sleepMs(uint32_t) override {}
    int64_t epochSeconds() override { return 0; }
    bool localTime(int64_t, std::tm*) override { return false; }
};

FixedClock g_clock;

bool deviceSource(device::Devices* out) {
    // Declining leaves the output untouched, so the caller must go by the return value.
    if (!g_standIn) return false;
    *out = device::Devices{};
    out->clock = &g_clock;
    return true;
}

TEST(Sources, AnInstalledDeviceSourceStandsInWhileItSaysSo) {
    const device::Devices real = device::realDevices();
    for (const Case& c : kCases) {
        device::setDeviceSource(c.installed ? &deviceSource : nullptr);
        g_standIn = c.standIn;
        device::Devices d = device::devices();
        EXPECT_EQ(d.clock == &g_clock, c.replaced) << c.installed << c.standIn;
        // When not replaced, all seven pointers must match the real ones. When replaced, the clock
        // alone makes the comparison false.
        EXPECT_EQ(d.node == real.node && d.ports == real.ports && d.pci == real.pci && d.sensors == real.sensors &&
                      d.i2c == real.i2c && d.temp == real.temp && d.clock == real.clock,
                  !c.replaced)
            << c.installed << c.standIn;
    }
    device::setDeviceSource(nullptr);
    // The real devices do not change with what is installed.
    EXPECT_EQ(device::realDevices().node, real.node);
    EXPECT_EQ(device::realDevices().clock, real.clock);
}

class Answering final : public device::CommandRunner {
public:
    int32_t run(const char* const*, char* output, uint32_t capacity) override {
        if (output && capacity) output[0] = 0;
        // 7 is a status that /bin/false does not give, so the result tells which runner answered.
        return 7;
    }
    int32_t start(const char* const*) override { return 0; }
    bool exists(const char*) override { return true; }
    int32_t readFile(const char*, char* buffer, uint32_t capacity) override {
        if (buffer && capacity) buffer[0] = 0;
        return 0;
    }
};

Answering g_answering;

// Here a null pointer declines, where the device source returns false.
device::CommandRunner* runnerSource() { return g_standIn ? &g_answering : nullptr; }

TEST(Sources, AnInstalledRunnerSourceStandsInWhileItHandsOutARunner) {
    for (const Case& c : kCases) {
        device::setRunnerSource(c.installed ? &runnerSource : nullptr);
        g_standIn = c.standIn;
        const char* argv[] = {"/bin/false", nullptr};
        EXPECT_EQ(&device::runner() == &g_answering, c.replaced) << c.installed << c.standIn;
        EXPECT_EQ(device::runner().run(argv, nullptr, 0), c.replaced ? 7 : 1) << c.installed << c.standIn;
    }
    device::setRunnerSource(nullptr);
}

}  // namespace
