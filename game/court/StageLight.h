// The court's one way into the scene light: the pending main lights and the
// pending sub lights of the renderer's light set. Everything the court and
// the stage's scene file write to the light goes through here.
#pragma once

#include <vector>

#include "sceneframe/MainLight.h"
#include "src/serial/Math.h"

namespace stagelight {

// The pending main lights; null while there is no renderer.
std::vector<KScene::MainLight>* mainLights();

struct SubLights {
    std::vector<_sSerial::_sVector3d> positions;
    _sSerial::_sVector3d colour{1.0f, 1.0f, 1.0f};
    float intensity = 100.0f;
};
// The pending sub lights (positions, colour, intensity).
void setSubLights(const SubLights& lights);
SubLights subLights();

}  // namespace stagelight
