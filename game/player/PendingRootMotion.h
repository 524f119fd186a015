// PLACEHOLDER: the root travel of the players' motions, until root motion
// lands: the swing search and the impact point read it here. One value for
// every player; tests set them.
#pragma once

#include "src/serial/Math.h"

class player;
namespace vrl {
class Animation;
}

struct pendingRootMotion {
    static inline _sSerial::_sVector3d drift{};
    static inline _sSerial::_sVector3d olderTravel{};
    static inline _sSerial::_sVector3d swingTravel{};

    // The ten-frame drift of the motions as planned this frame
    // (getMoveElementsAfterBlend()).
    static _sSerial::_sVector3d afterBlend(const player&) { return drift; }
    // The older buffers' travel while the newest blends in with this step
    // (getMoveElementsAfterBlend(step)).
    static _sSerial::_sVector3d afterBlend(const player&, float) { return olderTravel; }
    // A blending-in motion's own root travel between two frames
    // (calcMoveElementsBlend).
    static _sSerial::_sVector3d blend(const player&, vrl::Animation*, float, float, float, float) {
        return swingTravel;
    }
    static void reset() { drift = olderTravel = swingTravel = _sSerial::_sVector3d{}; }
};

// PLACEHOLDER: the swing speed adjustment (calcSwingSpeedAdjust and
// restoreSwingSpeedAdjust) until it lands: the swing plays at its searched
// speed.
struct pendingSwingSpeedAdjust {
    static void calc(player&, float) {}
    static void restore(player&) {}
};
