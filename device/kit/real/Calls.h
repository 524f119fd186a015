// The real kit's definitions of the kit's calls (its table in Setup.cpp),
// and what its parts ask of each other.
#pragma once

#include "device/kit/KitCalls.h"

namespace device::kit::real {

DEVICE_KIT_CALLS(DEVICE_KIT_DECLARE)

// Every stream, cue and movie stopped (the kit's shutdown).
void stopAllStreams();
void stopAllCues();
void stopAllMovies();
// The main step's parts.
void stepCues();
void stepMovies();

}  // namespace device::kit::real
