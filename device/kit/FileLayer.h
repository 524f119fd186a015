// The file layer's own side: its part of the kit's main step, and the
// controls the stand-in kit hands to tests.
#pragma once

#include <cstdint>

namespace device::kit {

// Carries out the reads due: each main step of every kit implementation
// calls it once.
void stepFiles();
// Main steps a read takes from ADXF_ReadNw to its completion (1, the next
// main step, unless set); values below 1 are taken as 1.
void setReadLatency(int32_t mainSteps);
// The next count reads to complete end in ADXF_STAT_ERROR without writing
// to their buffers.
void failReads(int32_t count);
int32_t openHandleCount();
// stepFiles calls so far.
int64_t fileStepCount();

}  // namespace device::kit
