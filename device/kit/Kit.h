// Which implementation of the kit answers its calls: the real one (sound out
// through SDL, streams and movies decoded by FFmpeg) unless a test installed
// another, such as the recording stand-in of emu/kit. The file layer
// (AdxFile.h's ADXF_ calls) is the same for every implementation.
#pragma once

#include "device/kit/KitCalls.h"

namespace device {

// One pointer per call of the kit.
struct KitCalls {
#define DEVICE_KIT_MEMBER(ret, name, params, args) ret(*name) params;
    DEVICE_KIT_CALLS(DEVICE_KIT_MEMBER)
#undef DEVICE_KIT_MEMBER
};

// The real kit's calls.
const KitCalls& realKit();
// Installs calls to answer in place of the real kit; null goes back to it.
// Switch only while no kit object is alive.
void setKitSource(const KitCalls* calls);
// The calls that answer now.
const KitCalls& activeKit();

}  // namespace device
