// The kit's calls as the game makes them, handed to the implementation
// installed (device/kit/Kit.h).
#include <atomic>

#include "device/kit/Kit.h"

namespace {

std::atomic<const device::KitCalls*> gSource{nullptr};

}  // namespace

namespace device {

void setKitSource(const KitCalls* calls) { gSource.store(calls, std::memory_order_release); }

const KitCalls& activeKit() {
    const KitCalls* source = gSource.load(std::memory_order_acquire);
    return source != nullptr ? *source : realKit();
}

}  // namespace device

#define DEVICE_KIT_FORWARD(ret, name, params, args) \
    ret name params { return device::activeKit().name args; }
DEVICE_KIT_CALLS(DEVICE_KIT_FORWARD)
#undef DEVICE_KIT_FORWARD
