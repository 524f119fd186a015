// KScene::Bone: the renderer's record of one skeleton bone that carries a
// shape header: the render flags taken from the bone's user parameters, the
// header's bounding sphere and the bone's shadow-map bias. Flag 0x200 marks a
// silhouette: drawn only in the shadow and depth passes, never normally.
#pragma once

#include "sceneframe/PendingDeformable.h"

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
    // Centre (x, y, z) and radius.
    const float* boundingSphere() const { return sphere_; }

private:
    unsigned flags_;
    float sphere_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float bias_;
    DeformableParam param_;
};

}  // namespace KScene
