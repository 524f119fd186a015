// KScene::SceneAnim: a scene animation from an animation database in memory:
// the camera's eye, up vector, target and field of view, and the glare and
// depth-of-field parameters, sampled each update and written to an engine
// camera and the renderer's pending frame values.
#pragma once

#include "anim/AnimCurve.h"
#include "anim/AnimDatabase.h"
#include "anim/SceneElementProperty.h"

class _sCamera;

namespace KScene {

class SceneAnim {
public:
    static constexpr int kCHANNEL_NUMBER = 14;

    SceneAnim(const void* data, int size);
    ~SceneAnim();
    SceneAnim(const SceneAnim&) = delete;
    SceneAnim& operator=(const SceneAnim&) = delete;

    bool isValid() const { return hasCamera_ || hasGlare_ || hasDof_; }
    bool hasCameraAnimation() const { return hasCamera_; }
    bool hasGlareAnimation() const { return hasGlare_; }
    bool hasDofAnimation() const { return hasDof_; }

    void play(_sCamera* camera, bool loop, float start);
    // Advances by dt frames after writing the current frame's values.
    void update(float dt);

    float getCurrentFrame() const { return frame_; }
    float getFrameNumber() const { return frameNumber_; }

private:
    vrl::AnimDatabase* database_ = nullptr;
    vrl::CameraProperty* cameraProperty_ = nullptr;
    const vrl::AnimCurve* curves_[kCHANNEL_NUMBER] = {};
    float constants_[kCHANNEL_NUMBER] = {};
    _sCamera* camera_ = nullptr;
    float frame_ = 0.0f;
    float frameNumber_ = 0.0f;
    bool loop_ = false;
    bool hasCamera_ = false;
    bool hasGlare_ = false;
    bool hasDof_ = false;
};

}  // namespace KScene
