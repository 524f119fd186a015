/*
 * Publishes the light set the game has prepared and answers the renderer's lookups in it. A
 * pending change is seen only after executeInDrawPhase has run, since the lookups read the
 * published copy alone. Both environment lookups go through getMainLight and so share its
 * fallbacks for a bad id or an empty list.
 */
#include "sceneframe/Light.h"

#include "sceneframe/SortGroup.h"
#include "sceneframe/Texture.h"

namespace KScene {

// Resizing can move the lists, so a reference from getMainLight must not be held across this call.
void Light::executeInDrawPhase() {
    mainLights.resize(pendingMainLights.size());
    for (std::size_t i = 0; i < pendingMainLights.size(); ++i) mainLights[i] = pendingMainLights[i];
    subLightPositions.resize(pendingSubLightPositions.size());
    for (std::size_t i = 0; i < pendingSubLightPositions.size(); ++i) subLightPositions[i] = pendingSubLightPositions[i];
    for (int k = 0; k < 3; ++k) subLightColor[k] = pendingSubLightColor[k];
    subLightIntensity = pendingSubLightIntensity;
}

const MainLight& Light::getMainLight(int index) const {
    static const MainLight kDefault{};
    const int at = mainLightIndex(index, static_cast<int>(mainLights.size()));
    return at >= 0 ? mainLights[static_cast<std::size_t>(at)] : kDefault;
}

namespace {

_sSerial::_sTexture* environment(const Texture* object, _sSerial::_sTexture* own) {
    _sSerial::_sTexture* engine = object != nullptr ? object->getQv() : nullptr;
    return engine != nullptr ? engine : own;
}

}  // namespace

_sSerial::_sTexture* Light::getDiffuseEnv(int index) const {
    const MainLight& light = getMainLight(index);
    return environment(light.diffuseEnvironment, light.diffuseEngineTexture);
}

_sSerial::_sTexture* Light::getSpecularEnv(int index) const {
    const MainLight& light = getMainLight(index);
    return environment(light.specularEnvironment, light.specularEngineTexture);
}

}  // namespace KScene
