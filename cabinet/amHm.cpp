/*
 * Reads voltages, fan speeds and temperatures through sysctl names. amHmInit stores the chip id
 * that readSensor puts into each later name, so it has to succeed before the readers are used.
 * Each reader checks its channel range, then fetches 32-bit values through readValues and converts
 * or picks one.
 */
#include "cabinet/amHm.h"

#include <cstring>

#include "device/board/Devices.h"

const char* amHmVersion = "\namHm Ver.0.10 Build:" __DATE__ " " __TIME__ "\n";
int32_t amHmDebugLevel = 0;
int32_t amHmChipId = 0;

namespace {

constexpr int32_t kDevices = 7;
constexpr int32_t kSensors = 2;
constexpr int32_t kChipList = 1;
constexpr int32_t kFirstSensor = 1000;

// Reads count 32-bit values of a channel's sensor; false unless all of them
// came.
bool readValues(uint32_t channel, int32_t* values, uint32_t count) {
    uint32_t length = count * 4;
    // length returns as the size delivered, so a short answer fails too; channel 9 asks for sensor
    // 1009.
    if (readSensor(kFirstSensor + static_cast<int32_t>(channel), values, &length) != 0 || length < count * 4)
        return false;
    return true;
}

}  // namespace

int32_t amHmInit() {
    int32_t name[3] = {kDevices, kSensors, kChipList};
    int32_t chips[1024];
    uint32_t length = sizeof(chips);
    device::Sensors* sensors = device::devices().sensors;
    // Only the first listed id is kept, so four bytes are enough.
    if (!sensors || sensors->sysctl(name, 3, chips, &length) != 0 || length < 4) return -3;
    amHmChipId = chips[0];
    return 0;
}

void amHmExit() {}

int32_t readSensor(int32_t sensor, void* destination, uint32_t* length) {
    int32_t name[4] = {kDevices, kSensors, amHmChipId, sensor};
    device::Sensors* sensors = device::devices().sensors;
    if (!sensors || sensors->sysctl(name, 4, destination, length) != 0) return -3;
    return 0;
}

int32_t amHmReadVoltage(uint32_t channel, float* volts) {
    if (channel >= AM_HM_FIRST_FAN || !volts) return -2;
    // The last value is used, in thousandths: 3300 gives 3.3 volts.
    int32_t v[3];
    if (!readValues(channel, v, 3)) return -3;
    *volts = static_cast<float>(v[2] / 1000.0);
    return 0;
}

int32_t amHmReadFan(uint32_t channel, int32_t* rpm) {
    if (channel < AM_HM_FIRST_FAN || channel >= AM_HM_FIRST_TEMPERATURE || !rpm) return -2;
    // Two values suffice: the second is the speed, unscaled.
    int32_t v[2];
    if (!readValues(channel, v, 2)) return -3;
    *rpm = v[1];
    return 0;
}

int32_t amHmReadTemperature(uint32_t channel, float* degrees) {
    if (channel < AM_HM_FIRST_TEMPERATURE || channel >= AM_HM_CHANNELS || !degrees) return -2;
    // Hundredths here: 4550 gives 45.5 degrees.
    int32_t v[3];
    if (!readValues(channel, v, 3)) return -3;
    *degrees = static_cast<float>(v[2] / 100.0);
    return 0;
}
