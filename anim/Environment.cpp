#include "anim/Environment.h"

#include "src/system/System.h"

namespace vrl {

int Environment::_updateMode = 0;
uint16_t Environment::_framePerSecond = 0;
float Environment::_invSlerpEpsilon = 0.0f;

void Environment::dependOnTime(uint16_t rate) {
    if (rate == 0) {
        // A display that does not wait for the vertical blank runs at 60.
        const uint32_t interval = _sSystem::ulIntervalCount;
        rate = static_cast<uint16_t>(interval != 0 ? 60u / interval : 60u);
    }
    _framePerSecond = rate;
    _updateMode = 1;
}

}  // namespace vrl
