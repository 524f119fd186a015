// KScene::Bone: the renderer's record of one skeleton bone that carries a
// shape header: the render flags taken from the bone's user parameters, the
// header's bounding sphere, the bone's shadow-map bias and one shape per
// engine shape. Flag 0x200 marks a
// silhouette: drawn only in the shadow and depth passes, never normally.
#pragma once

#include <memory>

#include "sceneframe/Deformable.h"
#include "sceneframe/Shape.h"

namespace _sSerial {
class _sShapeHeader;
}

namespace KScene {

class Scene;

class Bone {
public:
    enum : unsigned {
        SELF_SHADOW_CASTER = 0x1,
        PLANAR_SHADOW_CASTER = 0x4,
        DOF_MODEL = 0x8,
        RECEIVE_PLANAR_SHADOW = 0x20,
        RECEIVE_SELF_SHADOW = 0x40,
        SILHOUETTE = 0x200,
        BACKGROUND = 0x400,
        HAIR = 0x800,
    };

    Bone(const _sSerial::_sShapeHeader* header, unsigned int flags, Scene* scene, float bias,
         const DeformableParam* param);
    Bone(const Bone&) = delete;
    Bone& operator=(const Bone&) = delete;

    bool isSilhouette() const { return (flags_ & SILHOUETTE) != 0; }
    unsigned flags() const { return flags_; }
    float shadowMapBias() const { return bias_; }
    const DeformableParam& deformableParam() const { return param_; }
    int shapeCount() const { return shapeCount_; }
    Shape* getShape(int n) { return n >= 0 && n < shapeCount_ ? &shapes_[n] : nullptr; }
    const Shape* getShape(int n) const { return n >= 0 && n < shapeCount_ ? &shapes_[n] : nullptr; }
    // Centre (x, y, z) and radius.
    const float* boundingSphere() const { return sphere_; }

private:
    unsigned flags_;
    // An array's elements go in reverse order.
    std::unique_ptr<Shape[]> shapes_;
    int shapeCount_ = 0;
    float sphere_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float bias_;
    DeformableParam param_;
};

}  // namespace KScene
