// What the effect helpers ask of the rest of the game until the camera
// director lands: the game camera's engine camera, which the root sets.
#pragma once

class _sCamera;

struct PendingEffectGame {
    static inline _sCamera* camera = nullptr;
};
