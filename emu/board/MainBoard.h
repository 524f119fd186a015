// The main board's own devices: the DIP and push switches and the two-bit LED
// on the chipset's GPIO lines, and the hardware monitor's sensors.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "device/board/Devices.h"

namespace emu {

class PortBus;

// Called by the port bus around accesses to ports the process holds.
class PortHook {
public:
    virtual ~PortHook() = default;
    virtual void beforeRead(uint16_t port) = 0;
    virtual void afterWrite(uint16_t port, uint32_t value) = 0;
};

// The GPIO registers' behaviour. The switches sit on GPIO level 2, lines
// 2, 3, 4, 7, 8, 9, 10 and 11 for switches 1 to 8, active low: a closed switch
// pulls its line to 0. The LED's two segments sit on GPIO level lines 19 and
// 20, lit while the line is low. The other bits of both registers are plain
// register bits.
class Gpio final : public PortHook {
public:
    static constexpr uint16_t kGpioBase = 0x480;     // as the LPC bridge reports it
    static constexpr uint16_t kSecondBase = 0x400;
    static constexpr uint16_t kUseSelect = kGpioBase + 0x00;
    static constexpr uint16_t kLevel = kGpioBase + 0x0C;
    static constexpr uint16_t kUseSelect2 = kGpioBase + 0x30;
    static constexpr uint16_t kLevel2 = kGpioBase + 0x38;
    static constexpr uint16_t kThird = kSecondBase + 0x34;
    static constexpr uint32_t kLedLines = 0x00180000u;
    static constexpr uint32_t kSwitchLines = 0x00000F9Cu;

    // Sets the registers to their power-on state: every switch open, the LED
    // dark.
    explicit Gpio(PortBus& ports);

    // The switch byte as the cabinet library reads it: bit k set while
    // switch k + 1 is closed. Bits 0 and 1 are the base board's push switches.
    void setSwitches(uint8_t closed);
    void setSwitch(uint32_t bit, bool closed);
    // Opens a switch, but one closed since the last read of the switch
    // register stays closed for that read, so that a quick press is seen.
    void releaseSeen(uint32_t bit);
    uint8_t switches() const;
    // Bit 0 while the first segment is lit, bit 1 the second.
    uint8_t led() const;

    // beforeSwitchRead runs before the switch register is read (to take in
    // new input); ledChanged after a write that changed the LED. Neither is
    // called with a lock of the GPIO held.
    void setHooks(std::function<void()> beforeSwitchRead, std::function<void()> ledChanged);

    void beforeRead(uint16_t port) override;
    void afterWrite(uint16_t port, uint32_t value) override;

    // The level-2 line of each switch bit.
    static uint32_t lineOf(uint32_t bit);

private:
    PortBus& ports_;
    mutable std::mutex mutex_;
    uint8_t closed_ = 0;
    uint8_t unseen_ = 0;      // closed since the last read
    uint8_t releasing_ = 0;   // to open after the next read
    uint8_t led_ = 0;
    std::function<void()> beforeSwitchRead_;
    std::function<void()> ledChanged_;
};

// The hardware monitor's sensor chip. Names: (7, 2, 1) lists the chips, the
// first 32-bit value of the answer being the chip's id; (7, 2, id, sensor)
// reads one sensor: 1000..1004 voltages (minimum, maximum, value in mV),
// 1005..1008 fans (minimum, value in rpm), 1009..1011 temperatures (limit,
// hysteresis, value in 1/100 degree).
class HardwareMonitor final : public device::Sensors {
public:
    static constexpr int32_t kChipId = 0x0290;
    static constexpr int32_t kFirstSensor = 1000;
    static constexpr uint32_t kVoltages = 5;
    static constexpr uint32_t kFans = 4;
    static constexpr uint32_t kTemperatures = 3;

    HardwareMonitor();

    int32_t sysctl(const int32_t* name, uint32_t nameLength, void* buffer, uint32_t* length) override;

    // The whole tree missing, as on a kernel without it.
    void setAvailable(bool available);
    // One sensor that does not answer.
    void setSensorFails(int32_t sensor, bool fails);
    void setVoltage(uint32_t channel, int32_t millivolts);
    void setFan(uint32_t channel, int32_t rpm);
    void setTemperature(uint32_t channel, int32_t hundredths);

private:
    mutable std::mutex mutex_;
    bool available_ = true;
    uint32_t failing_ = 0;   // bit per sensor
    int32_t volts_[kVoltages];
    int32_t fans_[kFans];
    int32_t temps_[kTemperatures];
};

}  // namespace emu
