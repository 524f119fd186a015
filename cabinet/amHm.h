// The main board's hardware monitor: voltages, fans and temperatures read
// from the kernel's sensors tree.
#pragma once

#include <cstdint>

extern const char* amHmVersion;
extern int32_t amHmDebugLevel;

// The sensor chip's id in the tree.
extern int32_t amHmChipId;

constexpr uint32_t AM_HM_VOLTAGES = 5;       // channels 0..4
constexpr uint32_t AM_HM_FANS = 4;           // channels 0..3 (sensors 1005..1008)
constexpr uint32_t AM_HM_TEMPERATURES = 3;   // channels 0..2 (sensors 1009..1011)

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
