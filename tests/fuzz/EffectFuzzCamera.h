// For the effect module fuzz targets: a drawing environment of no pass that
// shows a camera, made once and kept for the process.
#pragma once

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_resource.h"
#include "src/scene/Camera.h"

namespace effectfuzz {

inline HyEnv* cameraEnv() {
    static _sCamera engineCamera;
    static HyEnv* env = [] {
        auto* e = new HyEnv();
        engineCamera.vEye = {0.0f, 1.0f, 10.0f};
        engineCamera.vDirection = {0.0f, 0.0f, -1.0f};
        e->SetCamera(new HyCamera(&engineCamera));
        return e;
    }();
    return env;
}

}  // namespace effectfuzz
