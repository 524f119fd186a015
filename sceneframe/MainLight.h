// KScene::MainLight: one entry of the scene light's list: the direction and
// colours of the main light and the environment maps drawn with it.
#pragma once

namespace _sSerial {
class _sTexture;
}

namespace KScene {

class Texture;

struct MainLight {
    float direction[3] = {1.0f, 1.0f, 1.0f};
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float ambient[3] = {0.0f, 0.0f, 0.0f};
    _sSerial::_sTexture* diffuseEngineTexture = nullptr;
    _sSerial::_sTexture* specularEngineTexture = nullptr;
    Texture* diffuseEnvironment = nullptr;
    Texture* specularEnvironment = nullptr;
};

}  // namespace KScene
