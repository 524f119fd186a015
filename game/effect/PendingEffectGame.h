// What the effect helpers ask of the rest of the game until the versus sides
// land: which sides play. The game root sets the game camera's engine
// camera.
#pragma once

#include <cstdint>

class _sCamera;

struct PendingEffectGame {
    static inline bool gamePlaying[2] = {};
    static inline _sCamera* camera = nullptr;
};
