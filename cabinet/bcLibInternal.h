// What the channel modules share among themselves.
#pragma once

#include <pthread.h>

#include "device/board/Devices.h"

namespace bcinternal {

// The devices the channel started on; the current ones before that.
device::Devices devices();
void capture(const device::Devices& devices);
void release();

uint64_t nowUs();
void sleepMs(uint32_t ms);
bool expired(uint64_t startUs, uint32_t limitMs);

extern pthread_mutex_t s_sem;
extern pthread_mutex_t s_semSram;
extern pthread_mutex_t s_semShm;

// Copies the return words the wait flags ask for from an answer.
void copyReturns(const uint32_t* answer, uint32_t* out, uint32_t flags);

}  // namespace bcinternal
