// vrl::Environment: the library-wide stepping settings of the animations,
// and vrl::SkeletonFilter, a caller's table of per-bone translation offsets.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

namespace vrl {

class Environment {
public:
    // Animations step by the time since their last step instead of by one
    // frame per update: rate frames a second, or for 0 the display's rate
    // (60 / refreshes a frame; 60 when the display does not wait).
    static void dependOnTime(uint16_t rate);

    // 0: one step of the speed per update; 1: steps follow the clock.
    static int _updateMode;
    static uint16_t _framePerSecond;
    // 0.0: blends take the shorter arc. Otherwise, where the two arcs end
    // far apart (the square of their results' dot product below this), the
    // arc nearer the node's current rotation.
    static float _invSlerpEpsilon;
};

// Translation offsets by bone index (the node's id), added to evaluated
// translations. Owned by the caller, who keeps it alive while it is set.
struct SkeletonFilter {
    const _sSerial::_sVector3d* _pOffset = nullptr;
    uint32_t _offsetNumber = 0;

    // Zero for a bone past the table.
    _sSerial::_sVector3d getOffset(uint32_t bone) const {
        return bone < _offsetNumber && _pOffset != nullptr ? _pOffset[bone] : _sSerial::_sVector3d::zero;
    }
};

}  // namespace vrl
