// Least KScene::DeformableParam until hair deformables join: the six
// simulation values a hair bone carries.
#pragma once

namespace KScene {

struct DeformableParam {
    float stretch = 0.04f;
    float bend = 0.07f;
    float damp = 0.1f;
    float gravity = -0.003f;
    float resetDistance = 10.0f;
    float interpolation = 0.75f;
};

}  // namespace KScene

namespace KScene {

// Least hair set-up: shapes own one once hair joins.
class Deformable {
public:
    virtual ~Deformable() = default;
};

class DeformableInstance {
public:
    virtual ~DeformableInstance() = default;
};

class Morphing {
public:
    virtual ~Morphing() = default;
};

}  // namespace KScene
