// KScene::Light: the scene's light set in two copies. The game writes the
// pending copy in its update phase; the draw phase copies it into the draw
// copy, which the main thread reads while it renders (main lights for every
// model, sub lights for the planar shadow). The frame hand-off keeps the two
// apart, so no lock is taken.
#pragma once

#include <vector>

#include "sceneframe/MainLight.h"
#include "src/serial/Math.h"

namespace _sSerial {
class _sTexture;
}

namespace KScene {

class Light {
public:
    Light() = default;

    // Game thread, draw phase: pending to draw copy, resized to match.
    void executeInDrawPhase();

    // The draw copy's main light of a model's light id: entry 0 for an id
    // outside the list, a default light when the list is empty.
    const MainLight& getMainLight(int index) const;
    // The environment maps of that light: the game's texture object's
    // engine texture once it exists, else the record's own (maybe null).
    _sSerial::_sTexture* getDiffuseEnv(int index) const;
    _sSerial::_sTexture* getSpecularEnv(int index) const;

    // Draw copy.
    std::vector<MainLight> mainLights = std::vector<MainLight>(1);
    std::vector<_sSerial::_sVector3d> subLightPositions;
    float subLightColor[3] = {1.0f, 1.0f, 1.0f};
    float subLightIntensity = 100.0f;

    // Pending copy, written by the game.
    std::vector<MainLight> pendingMainLights = std::vector<MainLight>(1);
    std::vector<_sSerial::_sVector3d> pendingSubLightPositions;
    float pendingSubLightColor[3] = {1.0f, 1.0f, 1.0f};
    float pendingSubLightIntensity = 100.0f;
};

}  // namespace KScene
