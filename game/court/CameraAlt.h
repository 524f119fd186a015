// What one frame of the alternate in-play camera (mode 3) worked out, for
// those who check its geometry: the box around the players and the ball
// (x across, height, z along the court), their extents on the rendered
// view, the lengths and the aim.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

class camera;

struct cameraAltFrame {
    _sSerial::_sVector3d lo{};
    _sSerial::_sVector3d hi{};
    int32_t top = 0, bottom = 0, right = 0, left = 0;
    // Base length, goal length and the chosen distance.
    float L0 = 0.0f, Lg = 0.0f, Dg = 0.0f;
    // The placement's depth and height, and the goal target.
    float Zc = 0.0f, Yc = 0.0f;
    _sSerial::_sVector3d aim{};
};

// One frame of mode 3 on the director, as gameRoutineAlt runs it; the
// frame's workings in *out when asked for.
void cameraAltStep(camera& c, cameraAltFrame* out);
