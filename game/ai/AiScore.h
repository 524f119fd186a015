// AIScore: one candidate shot of a computer player, and the best one a brain
// keeps while it chases: target, lever kind, swing kind and its score terms.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

struct AIScore {
    _sSerial::_sVector3d vTarget;
    _sSerial::_sVector3d vTarget2;
    // Lever kind for player_ai::setTarget: 0..5 a fixed direction, -1 steer.
    int32_t slTargetKind;
    // The button: 0 A, 1 B, 2 C.
    int32_t slSwing;
    // -1 in an empty best shot.
    float fTotal;
    float afTerm[7];
    float fRate;
    float fAdd;
};
static_assert(sizeof(AIScore) == 72);
