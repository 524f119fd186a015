// What the effect library's tests on the X display share: a camera of one
// world unit a pixel, y up, looking down -z from z = 10 at a window of
// size x size pixels, and a window pixel read back. Include it last: GL
// after gtest (X11 macros).
#pragma once

#include <GL/gl.h>

#include "src/scene/Camera.h"

namespace drawgl {

struct Pixel {
    int r, g, b;
};

inline void lookDown(_sCamera& camera, int size) {
    const float half = static_cast<float>(size) / 2.0f;
    camera.vEye = {0.0f, 0.0f, 10.0f};
    camera.vTarget = {0.0f, 0.0f, 0.0f};
    camera.vUp = {0.0f, 1.0f, 0.0f};
    camera.setLookAt();
    camera.setOrtho(-half, half, -half, half, 1.0f, 100.0f);
}

// Window pixel (x, y), y from the top, of the frame just drawn.
inline Pixel pixel(int x, int y, int size) {
    unsigned char p[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, size - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

}  // namespace drawgl
