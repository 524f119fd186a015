#include "game/court/StageLight.h"

#include <type_traits>

#include "sceneframe/PendingLight.h"
#include "sceneframe/Scene.h"

namespace stagelight {

namespace {

// Used while the light set keeps no sub lights of its own.
SubLights& kept() {
    static SubLights lights;
    return lights;
}

template <class L>
std::vector<KScene::MainLight>& pendingMains(L& light) {
    if constexpr (requires { light.pendingMainLights; })
        return light.pendingMainLights;
    else
        return light.pending();
}

template <class C>
void putColour(C& to, const _sSerial::_sVector3d& c) {
    if constexpr (std::is_array_v<C>) {
        to[0] = c.x;
        to[1] = c.y;
        to[2] = c.z;
    } else {
        to.x = c.x;
        to.y = c.y;
        to.z = c.z;
    }
}

template <class C>
_sSerial::_sVector3d getColour(const C& c) {
    if constexpr (std::is_array_v<C>)
        return {c[0], c[1], c[2]};
    else
        return {c.x, c.y, c.z};
}

template <class L>
void putSubs(L& light, const SubLights& s) {
    if constexpr (requires { light.pendingSubLightPositions; }) {
        light.pendingSubLightPositions.assign(s.positions.begin(), s.positions.end());
        putColour(light.pendingSubLightColor, s.colour);
        light.pendingSubLightIntensity = s.intensity;
    } else {
        kept() = s;
    }
}

template <class L>
SubLights getSubs(L& light) {
    if constexpr (requires { light.pendingSubLightPositions; }) {
        SubLights s;
        s.positions.assign(light.pendingSubLightPositions.begin(), light.pendingSubLightPositions.end());
        s.colour = getColour(light.pendingSubLightColor);
        s.intensity = light.pendingSubLightIntensity;
        return s;
    } else {
        return kept();
    }
}

}  // namespace

std::vector<KScene::MainLight>* mainLights() {
    if (KScene::Scene::instance_ == nullptr) return nullptr;
    return &pendingMains(KScene::Scene::instance_->light());
}

void setSubLights(const SubLights& lights) {
    if (KScene::Scene::instance_ != nullptr) putSubs(KScene::Scene::instance_->light(), lights);
}

SubLights subLights() {
    return KScene::Scene::instance_ != nullptr ? getSubs(KScene::Scene::instance_->light()) : SubLights{};
}

}  // namespace stagelight
