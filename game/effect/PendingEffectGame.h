// What the effect helpers ask of the rest of the game until the pads and the
// versus sides land: each pad's trigger and repeat words and which sides
// play. The game root sets the game camera's engine camera.
#pragma once

#include <cstdint>

class _sCamera;

struct PendingEffectGame {
    static constexpr int kPADS = 4;
    static inline uint32_t padTrigger[kPADS] = {};
    static inline uint32_t padRepeat[kPADS] = {};
    static inline bool gamePlaying[2] = {};
    static inline _sCamera* camera = nullptr;
};
