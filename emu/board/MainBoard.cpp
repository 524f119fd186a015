/*
 * Models two register-level devices of the main board for the emulated process. Gpio keeps the
 * switch state under its own mutex and folds it into the level-2 register just before a read, and
 * decodes the LED from each write to the level register. A press not yet read outlives its release
 * until one read has taken it, which needs the closed, unseen and releasing masks to change
 * together. HardwareMonitor answers numeric sysctl names from tables that its setters change under
 * a separate mutex.
 */
#include "emu/board/MainBoard.h"

#include <errno.h>

#include <cstring>

#include "emu/board/Cabinet.h"

namespace emu {

// ---- GPIO ---------------------------------------------------------------------

namespace {

// Indexed by switch bit. These lines must stay the same set as kSwitchLines (0xF9C), because
// beforeRead clears that mask before it ORs the lines in; a line outside it would stay high once
// set.
constexpr uint32_t kLines[8] = {2, 3, 4, 7, 8, 9, 10, 11};

}  // namespace

uint32_t Gpio::lineOf(uint32_t bit) { return bit < 8 ? kLines[bit] : 0; }

// Both inputs and LED are active low, so setting their bits means open and dark, which matches
// closed_ and led_ starting at 0.
Gpio::Gpio(PortBus& ports) : ports_(ports) {
    ports_.setValue(kLevel, ports_.value(kLevel) | kLedLines);
    ports_.setValue(kLevel2, ports_.value(kLevel2) | kSwitchLines);
}

// Replaces the whole state at once and drops pending presses, so a later releaseSeen opens a
// switch immediately.
void Gpio::setSwitches(uint8_t closed) {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = closed;
    unseen_ = 0;
    releasing_ = 0;
}

void Gpio::setSwitch(uint32_t bit, bool closed) {
    if (bit >= 8) return;
    std::lock_guard<std::mutex> lock(mutex_);
    uint8_t m = static_cast<uint8_t>(1u << bit);
    closed_ = closed ? closed_ | m : closed_ & static_cast<uint8_t>(~m);
    unseen_ = closed ? unseen_ | m : unseen_ & static_cast<uint8_t>(~m);
    // A new press cancels a release still waiting from the previous one; otherwise the next read
    // would open a switch that is held.
    releasing_ &= static_cast<uint8_t>(~m);
}

void Gpio::releaseSeen(uint32_t bit) {
    if (bit >= 8) return;
    std::lock_guard<std::mutex> lock(mutex_);
    uint8_t m = static_cast<uint8_t>(1u << bit);
    if (unseen_ & m)
        releasing_ |= m;
    else
        closed_ &= static_cast<uint8_t>(~m);
}

uint8_t Gpio::switches() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

uint8_t Gpio::led() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return led_;
}

void Gpio::setHooks(std::function<void()> beforeSwitchRead, std::function<void()> ledChanged) {
    std::lock_guard<std::mutex> lock(mutex_);
    beforeSwitchRead_ = std::move(beforeSwitchRead);
    ledChanged_ = std::move(ledChanged);
}

void Gpio::beforeRead(uint16_t port) {
    if (port != kLevel2) return;
    std::function<void()> before;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        before = beforeSwitchRead_;
    }
    // Runs unlocked on a copy, since a hook that calls setSwitch would otherwise deadlock on the
    // non-recursive mutex.
    if (before) before();
    uint8_t closed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The snapshot comes before the releases are applied: this read still shows the switch
        // closed, the next one open.
        closed = closed_;
        closed_ &= static_cast<uint8_t>(~releasing_);
        unseen_ = 0;
        releasing_ = 0;
    }
    uint32_t lines = 0;
    for (uint32_t k = 0; k < 8; ++k)
        if (!(closed & (1u << k))) lines |= 1u << kLines[k];
    ports_.setValue(kLevel2, (ports_.value(kLevel2) & ~kSwitchLines) | lines);
}

void Gpio::afterWrite(uint16_t port, uint32_t value) {
    if (port != kLevel) return;
    // A value with bit 19 clear and bit 20 set gives 1: only the first segment is lit.
    uint8_t lit = static_cast<uint8_t>((value & (1u << 19) ? 0 : 1) | (value & (1u << 20) ? 0 : 2));
    std::function<void()> changed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (lit == led_) return;
        led_ = lit;
        changed = ledChanged_;
    }
    if (changed) changed();
}

// ---- hardware monitor ---------------------------------------------------------

HardwareMonitor::HardwareMonitor() {
    // A healthy board: core, 3.3 V, 5 V, 12 V and standby 5 V; CPU and
    // case fans; CPU, board and chipset temperatures.
    const int32_t v[kVoltages] = {1392, 3312, 5026, 12096, 4998};
    const int32_t f[kFans] = {2596, 1874, 0, 0};
    const int32_t t[kTemperatures] = {4150, 3600, 4825};
    std::memcpy(volts_, v, sizeof(v));
    std::memcpy(fans_, f, sizeof(f));
    std::memcpy(temps_, t, sizeof(t));
}

int32_t HardwareMonitor::sysctl(const int32_t* name, uint32_t nameLength, void* buffer, uint32_t* length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!available_ || !name || !length || nameLength < 3 || name[0] != 7 || name[1] != 2) {
        errno = ENOTDIR;
        return -1;
    }
    int32_t values[3] = {0, 0, 0};
    uint32_t count = 0;
    uint8_t chipList[36] = {};
    const void* data = values;
    if (nameLength == 3 && name[2] == 1) {
        // One chip: its id and its name.
        int32_t id = kChipId;
        std::memcpy(chipList, &id, 4);
        // Copies the 17 characters without a terminator; the zeroed array supplies it.
        std::memcpy(chipList + 4, "w83627hf-isa-0290", 17);
        data = chipList;
        count = sizeof(chipList);
    } else if (nameLength == 4 && name[2] == kChipId) {
        int32_t s = name[3] - kFirstSensor;
        // The range test must come before the shift, which is only defined for s from 0 to 31.
        if (s < 0 || s >= static_cast<int32_t>(kVoltages + kFans + kTemperatures) || (failing_ & (1u << s))) {
            errno = ENOENT;
            return -1;
        }
        if (s < static_cast<int32_t>(kVoltages)) {
            int32_t mv = volts_[s];
            // The limits lie a tenth either side of the reading and move with it: 5026 gives 4524
            // and 5528.
            values[0] = mv - mv / 10;
            values[1] = mv + mv / 10;
            values[2] = mv;
            count = 12;
        } else if (s < static_cast<int32_t>(kVoltages + kFans)) {
            values[0] = 1000;
            values[1] = fans_[s - kVoltages];
            count = 8;
        } else {
            values[0] = 6000;
            values[1] = 5500;
            values[2] = temps_[s - kVoltages - kFans];
            count = 12;
        }
    } else {
        errno = ENOTDIR;
        return -1;
    }
    // A short buffer gets the leading bytes and still succeeds, with the copied size in length; 8
    // bytes of a voltage hold the limits but not the reading.
    uint32_t n = *length < count ? *length : count;
    if (n && !buffer) {
        errno = EFAULT;
        return -1;
    }
    if (n) std::memcpy(buffer, data, n);
    *length = n;
    return 0;
}

void HardwareMonitor::setAvailable(bool available) {
    std::lock_guard<std::mutex> lock(mutex_);
    available_ = available;
}

void HardwareMonitor::setSensorFails(int32_t sensor, bool fails) {
    int32_t s = sensor - kFirstSensor;
    // Keeps the shift within the 32-bit mask.
    if (s < 0 || s >= 32) return;
    std::lock_guard<std::mutex> lock(mutex_);
    failing_ = fails ? failing_ | (1u << s) : failing_ & ~(1u << s);
}

void HardwareMonitor::setVoltage(uint32_t channel, int32_t millivolts) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (channel < kVoltages) volts_[channel] = millivolts;
}

void HardwareMonitor::setFan(uint32_t channel, int32_t rpm) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (channel < kFans) fans_[channel] = rpm;
}

void HardwareMonitor::setTemperature(uint32_t channel, int32_t hundredths) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (channel < kTemperatures) temps_[channel] = hundredths;
}

}  // namespace emu
