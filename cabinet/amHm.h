// The main board's hardware monitor: voltages, fans and temperatures read
// from the kernel's sensors tree.
#pragma once

#include <cstdint>

extern const char* amHmVersion;
extern int32_t amHmDebugLevel;

// The sensor chip's id in the tree.
extern int32_t amHmChipId;

// The channels are numbered across the three readers, and channel c is
// sensor 1000 + c.
constexpr uint32_t AM_HM_FIRST_VOLTAGE = 0;       // voltages: channels 0..4
constexpr uint32_t AM_HM_FIRST_FAN = 5;           // fans: channels 5..8
constexpr uint32_t AM_HM_FIRST_TEMPERATURE = 9;   // temperatures: channels 9..11
constexpr uint32_t AM_HM_CHANNELS = 12;

// 0, or -3 when the kernel has no sensors tree.
int32_t amHmInit();
void amHmExit();
// Reads sensor id into destination; length in and out. 0, or -3.
int32_t readSensor(int32_t sensor, void* destination, uint32_t* length);
// 0; -2 for a bad channel or null destination; -3 when the sensor does not
// answer (the destination is then unchanged).
int32_t amHmReadVoltage(uint32_t channel, float* volts);
int32_t amHmReadFan(uint32_t channel, int32_t* rpm);
int32_t amHmReadTemperature(uint32_t channel, float* degrees);
