// Least KScene::Material and KScene::MainShaderInstance until materials and
// the main shader join: a material's two base keys, and an instance the
// shapes own.
#pragma once

namespace KScene {

class Material {
public:
    unsigned vertexKey = 0;
    unsigned pixelKey = 0;
};

class MainShaderInstance {
public:
    virtual ~MainShaderInstance() = default;
};

}  // namespace KScene
