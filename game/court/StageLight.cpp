/*
 * Copies sub light values between a plain struct and the pending fields of the scene's light, and
 * hands out the pending main light list itself. Each path starts from Scene::instance_: without a
 * scene a write is dropped and a read returns the struct's defaults.
 */
#include "game/court/StageLight.h"

#include "sceneframe/Light.h"
#include "sceneframe/Scene.h"

namespace stagelight {

// The caller gets the live list, not a copy, so edits and resizes land directly in the scene
// light.
std::vector<KScene::MainLight>* mainLights() {
    if (KScene::Scene::instance_ == nullptr) return nullptr;
    return &KScene::Scene::instance_->light().pendingMainLights;
}

void setSubLights(const SubLights& lights) {
    if (KScene::Scene::instance_ == nullptr) return;
    KScene::Light& light = KScene::Scene::instance_->light();
    light.pendingSubLightPositions.assign(lights.positions.begin(), lights.positions.end());
    light.pendingSubLightColor[0] = lights.colour.x;
    light.pendingSubLightColor[1] = lights.colour.y;
    light.pendingSubLightColor[2] = lights.colour.z;
    light.pendingSubLightIntensity = lights.intensity;
}

SubLights subLights() {
    SubLights s;
    if (KScene::Scene::instance_ == nullptr) return s;
    const KScene::Light& light = KScene::Scene::instance_->light();
    s.positions.assign(light.pendingSubLightPositions.begin(), light.pendingSubLightPositions.end());
    s.colour = {light.pendingSubLightColor[0], light.pendingSubLightColor[1], light.pendingSubLightColor[2]};
    s.intensity = light.pendingSubLightIntensity;
    return s;
}

}  // namespace stagelight
