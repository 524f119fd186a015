// The DIP and push switches and the LED over the emulated GPIO registers,
// and the hardware monitor over the emulated sensors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cabinet/amDipsw.h"
#include "cabinet/amHm.h"
#include "cabinet/amLib.h"
#include "tests/cabinet/EmuFixture.h"

using cabinettest::EmuFixture;

namespace {

// Puts the emulated cabinet's registers and sensors into a known state, calls the switch, LED and
// monitor functions, and compares their results with what the emulated side holds. Switch tests
// need amLibInit before amDipswInit, because the switch module takes its I/O bases from the
// library. In these tests a closed module answers -1, a bad argument or channel -2 and a sensor
// that cannot be read -3. The switch module's state is global, so the fixture closes it after each
// test, before the emulated cabinet is taken down.
class Switches : public EmuFixture {
protected:
    void TearDown() override {
        amDipswExit();
        EmuFixture::TearDown();
    }
    emu::PortBus& ports() { return cabinet_.ports(); }
    emu::Gpio& gpio() { return cabinet_.gpio(); }
};

TEST_F(Switches, TheSwitchByteIsTheInvertedLevelOfItsLines) {
    ASSERT_EQ(amLibInit(), 0);
    ASSERT_EQ(amDipswInit(), 0);
    struct Case {
        uint8_t closed;
        uint32_t lowLines;   // the switch lines of GPIO level 2 that read low
    };
    const Case cases[] = {
        {0x00, 0},
        {0x80, 1u << 11},   // GPIO 43
        {0x01, 1u << 2},    // GPIO 34
        {0x06, 1u << 3 | 1u << 4},
        {0x38, 1u << 7 | 1u << 8 | 1u << 9},
        {0xFF, 0x00000F9Cu},
    };
    for (const Case& c : cases) {
        gpio().setSwitches(c.closed);
        // No case closes 0xAA, so a call that returns 0 without storing anything is caught.
        uint8_t got = 0xAA;
        EXPECT_EQ(amDipswGetData(&got), 0);
        EXPECT_EQ(got, c.closed);
        // Checks the emulated register itself, so that an inversion missing on both sides cannot
        // cancel out.
        EXPECT_EQ(~ports().value(emu::Gpio::kLevel2) & 0x00000F9Cu, c.lowLines) << std::hex << int(c.closed);
    }
    EXPECT_EQ(amDipswGetData(nullptr), -2);
    EXPECT_EQ(ports().violations(), 0u);
}

TEST_F(Switches, OpenSwitchesTheLinesToGpioAndCloseGivesOnlyThoseBack) {
    const uint16_t useSelect = emu::Gpio::kUseSelect, useSelect2 = emu::Gpio::kUseSelect2, third = emu::Gpio::kThird;
    ports().setValue(useSelect, 0x12000001u);
    ports().setValue(useSelect2, 0x00010000u);
    // Bit 2 lies inside the 0xF9C mask and is set before the open, so a close that merely clears
    // the mask differs from one that restores the saved bits.
    ports().setValue(third, 0x00000004u);
    ASSERT_EQ(amLibInit(), 0);
    ASSERT_EQ(amDipswInit(), 0);
    EXPECT_EQ(ports().value(useSelect), 0x12180001u);
    EXPECT_EQ(ports().value(useSelect2), 0x00010F9Cu);
    EXPECT_EQ(ports().value(third), 0x00000F9Cu);
    // The context holds the whole register as it was before the open; close takes only the masked
    // bits from it.
    EXPECT_EQ(amDipswContext.useSelect, 0x12000001u);

    // Bits outside the masks that change while open keep their new value.
    ports().setValue(useSelect, 0x12180003u);
    ports().setValue(third, 0x40000F9Cu);
    EXPECT_EQ(amDipswExit(), 0);
    // Bits 19 and 20 return to their saved 0, while bit 1, set during the session, stays:
    // 0x12180003 becomes 0x12000003.
    EXPECT_EQ(ports().value(useSelect), 0x12000003u);
    EXPECT_EQ(ports().value(useSelect2), 0x00010000u);
    EXPECT_EQ(ports().value(third), 0x40000004u);
    EXPECT_EQ(ports().violations(), 0u);
}

TEST_F(Switches, TheLedPullsItsLinesLow) {
    ASSERT_EQ(amLibInit(), 0);
    ASSERT_EQ(amDipswInit(), 0);
    // The 0x5 sits outside the LED lines and has to survive each write.
    ports().setValue(emu::Gpio::kLevel, 0x00180000u | 0x5);
    struct Case {
        uint8_t value;
        uint32_t lines;   // bits 19 and 20 of GPIO level
    };
    const Case cases[] = {{3, 0}, {0, 0x00180000u}, {2, 0x00080000u}, {1, 0x00100000u}, {0xFC, 0x00180000u}};
    for (const Case& c : cases) {
        EXPECT_EQ(amDipswSetLed(c.value), 0);
        EXPECT_EQ(ports().value(emu::Gpio::kLevel), c.lines | 0x5) << int(c.value);
        EXPECT_EQ(gpio().led(), c.value & 3);
    }
}

TEST_F(Switches, AfterCloseTheModuleRefusesAndTouchesNoPort) {
    EXPECT_EQ(amDipswInit(), -1);   // the library does not know the I/O bases
    uint8_t data;
    EXPECT_EQ(amDipswGetData(&data), -1);
    ASSERT_EQ(amLibInit(), 0);
    ASSERT_EQ(amDipswInit(), 0);
    EXPECT_EQ(amDipswExit(), 0);
    EXPECT_EQ(amDipswExit(), -1);
    EXPECT_EQ(amDipswGetData(&data), -1);
    EXPECT_EQ(amDipswSetLed(1), -1);
    amLibExit();
    EXPECT_EQ(amDipswGetData(&data), -1);
    EXPECT_EQ(amDipswSetLed(3), -1);
    EXPECT_EQ(ports().violations(), 0u);
    // Either refused amDipswSetLed call would have lit something, so 0 shows that neither reached
    // the port.
    EXPECT_EQ(gpio().led(), 0);
}

TEST_F(Switches, WithoutTheBridgeConfigurationThereAreNoSwitches) {
    cabinet_.pci().removeFile(emu::PciSpace::kLpcBridge);
    // The library itself still starts without the bridge; only the switch module depends on it.
    ASSERT_EQ(amLibInit(), 0);
    EXPECT_EQ(amDipswInit(), -1);
    uint8_t data;
    EXPECT_EQ(amDipswGetData(&data), -1);
}

class Monitor : public EmuFixture {
protected:
    emu::HardwareMonitor& sensors() { return cabinet_.monitor(); }
};

// Channels run on from voltages (0-4) to fans (5-8) to temperatures (9-11), while the emulated
// sensors count from 0 within each kind. Fan channel 8 is thus fan 3, set to 2030. Voltages are
// scaled by 1000 and temperatures by 100: 1444 reads as 1.444 and 3050 as 30.5.
TEST_F(Monitor, ChannelsAreNumberedAcrossTheReaders) {
    ASSERT_EQ(amHmInit(), 0);
    EXPECT_EQ(amHmChipId, emu::HardwareMonitor::kChipId);
    // A different value on every sensor, so that a channel read from the
    // wrong sensor shows.
    for (uint32_t i = 0; i < emu::HardwareMonitor::kVoltages; ++i) sensors().setVoltage(i, 1000 + 111 * int32_t(i));
    for (uint32_t i = 0; i < emu::HardwareMonitor::kFans; ++i) sensors().setFan(i, 2000 + 10 * int32_t(i));
    for (uint32_t i = 0; i < emu::HardwareMonitor::kTemperatures; ++i)
        sensors().setTemperature(i, 3000 + 25 * int32_t(i));
    enum Reader { VOLTAGE, FAN, TEMPERATURE };
    struct Case {
        Reader reader;
        uint32_t channel;
        int32_t result;
        float value;
    };
    const Case cases[] = {
        {VOLTAGE, 0, 0, 1.0f},       {VOLTAGE, 4, 0, 1.444f},     {VOLTAGE, 5, -2, 0},
        {FAN, 4, -2, 0},             {FAN, 5, 0, 2000},           {FAN, 8, 0, 2030},
        {FAN, 9, -2, 0},             {TEMPERATURE, 8, -2, 0},     {TEMPERATURE, 9, 0, 30.0f},
        {TEMPERATURE, 11, 0, 30.5f}, {TEMPERATURE, 12, -2, 0},
    };
    // Fans deliver an integer and the other readers a float. The fan value is passed on only after
    // success, so the check for an untouched destination works for all three.
    auto read = [](Reader r, uint32_t channel, float& value) {
        if (r != FAN) return r == VOLTAGE ? amHmReadVoltage(channel, &value) : amHmReadTemperature(channel, &value);
        int32_t rpm = -1;
        int32_t result = amHmReadFan(channel, &rpm);
        if (result == 0) value = static_cast<float>(rpm);
        return result;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("reader " + std::to_string(c.reader) + " channel " + std::to_string(c.channel));
        float value = -1;
        ASSERT_EQ(read(c.reader, c.channel, value), c.result);
        if (c.result != 0) {
            EXPECT_EQ(value, -1) << "a refused channel leaves the destination alone";
            continue;
        }
        EXPECT_FLOAT_EQ(value, c.value);
        // The channel's sensor is 1000 + channel: with it silent, the read fails.
        sensors().setSensorFails(1000 + int32_t(c.channel), true);
        EXPECT_EQ(read(c.reader, c.channel, value), -3);
        // Revived before the next case, so that a failure can come only from the sensor of the
        // channel under test.
        sensors().setSensorFails(1000 + int32_t(c.channel), false);
    }
}

TEST_F(Monitor, BadArgumentsAndSilentSensors) {
    ASSERT_EQ(amHmInit(), 0);
    // Channels out of range are refused before the tree is asked, even
    // when there is none.
    sensors().setAvailable(false);
    float v = -1;
    int32_t rpm = -1;
    EXPECT_EQ(amHmReadFan(4, &rpm), -2);
    EXPECT_EQ(amHmReadVoltage(5, &v), -2);
    EXPECT_EQ(amHmReadTemperature(3, &v), -2);
    EXPECT_EQ(amHmReadVoltage(0, nullptr), -2);
    // Channel 5 is a valid fan, so this call gets past the argument check and fails on the missing
    // tree instead.
    EXPECT_EQ(amHmReadFan(5, &rpm), -3);
    EXPECT_EQ(rpm, -1);
    sensors().setAvailable(true);
    sensors().setSensorFails(1009, true);
    EXPECT_EQ(amHmReadTemperature(9, &v), -3);
    EXPECT_EQ(v, -1);
    // One silent sensor does not affect its neighbour.
    EXPECT_EQ(amHmReadTemperature(10, &v), 0);

    uint8_t raw[12];
    uint32_t length = sizeof(raw);
    EXPECT_EQ(readSensor(1002, raw, &length), 0);
    EXPECT_EQ(length, 12u);
    // The length is the buffer's capacity on entry and the number of bytes delivered on return. A
    // buffer shorter than the 12-byte record gets a shortened copy and still counts as success.
    length = 4;
    EXPECT_EQ(readSensor(1002, raw, &length), 0);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(readSensor(999, raw, &length), -3);   // no such sensor
}

TEST_F(Monitor, NoSensorsTreeNoMonitor) {
    sensors().setAvailable(false);
    EXPECT_EQ(amHmInit(), -3);
    // Off the emulated cabinet the C library has no sysctl at all.
    emu::Cabinet::activate(nullptr);
    EXPECT_EQ(amHmInit(), -3);
    // Makes the emulated cabinet current again before the exit call and the fixture's teardown.
    emu::Cabinet::activate(&cabinet_);
    amHmExit();
}

}  // namespace
