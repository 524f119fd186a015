/*
 * Plays a scene animation as fourteen numbered channels, 0 to 9 for the camera and 10 to 13 for
 * glare and depth of field. The constructor finds a curve or a constant for the channels the
 * database describes; update samples the curve, or takes the constant where there is none. The
 * results go to the camera given to play and to the renderer hub's pending values, which the next
 * draw phase hands to the render.
 */
#include "sceneframe/SceneAnim.h"

#include <cstring>

#include "sceneframe/Framework.h"
#include "sceneframe/Scene.h"
#include "src/scene/Camera.h"

namespace KScene {

namespace {

// The custom parameters a scene animation reads, by channel from 10.
constexpr const char* kParameterNames[] = {"_GlareScale", "_GlareBias", "_DofStrength", "_DofFar"};

}  // namespace

SceneAnim::SceneAnim(const void* data, int size) {
    if (data == nullptr || size <= 0) {
        return;
    }
    Framework::startSceneDatabaseRegistration();
    database_ = vrl::AnimDatabase::createFromMemory(static_cast<const unsigned char*>(data),
                                                    static_cast<uint32_t>(size), 0);
    Framework::finishSceneDatabaseRegistration();
    if (database_ == nullptr) {
        return;
    }
    if (database_->_pSceneProperty != nullptr) {
        frameNumber_ = static_cast<float>(database_->_pSceneProperty->_frameNumber);
    }
    if (database_->_cameraPropertyVector.count > 0 && database_->_cameraPropertyVector.data[0] != nullptr) {
        hasCamera_ = true;
        cameraProperty_ = database_->_cameraPropertyVector.data[0];
        // Without camera animation these curves stay null and update uses the constants below.
        if (cameraProperty_->_bHasAnim) {
            for (int i = 0; i < 10; ++i) {
                curves_[i] = cameraProperty_->getCurve(i);
            }
        }
        // The order fixes the channels: eye 0 to 2, up vector 3 to 5, target 6 to 8. update relies
        // on the same numbers.
        const _sSerial::_sVector3d* v[] = {&cameraProperty_->_position, &cameraProperty_->_upVector,
                                          &cameraProperty_->_target};
        for (int i = 0; i < 3; ++i) {
            constants_[i * 3] = v[i]->x;
            constants_[i * 3 + 1] = v[i]->y;
            constants_[i * 3 + 2] = v[i]->z;
        }
        constants_[9] = cameraProperty_->_fovY;
    }
    const auto& sets = database_->_customParameterSetVector;
    for (int32_t s = 0; s < sets.count; ++s) {
        if (sets.data[s] == nullptr) continue;
        const auto& parameters = sets.data[s]->_customParameterVector;
        for (int32_t j = 0; j < parameters.count; ++j) {
            const vrl::CustomParameter* p = parameters.data[j];
            if (p == nullptr) continue;
            for (int k = 0; k < 4; ++k) {
                if (std::strcmp(p->getName(), kParameterNames[k]) != 0) continue;
                // _DofFar has k = 3 and so channel 13. One name of a pair is enough to set its
                // flag; the other channel then stays 0. A name met again replaces both curve and
                // constant.
                const int channel = 10 + k;
                (k < 2 ? hasGlare_ : hasDof_) = true;
                curves_[channel] = p->getCurve(0);
                constants_[channel] = p->_defaultValue;
            }
        }
    }
}

SceneAnim::~SceneAnim() {
    if (database_ != nullptr) {
        Framework::startSceneDatabaseRegistration();
        database_->destroy();
        Framework::finishSceneDatabaseRegistration();
    }
}

void SceneAnim::play(_sCamera* camera, bool loop, float start) {
    camera_ = camera;
    loop_ = loop;
    frame_ = start;
}

void SceneAnim::update(float dt) {
    // With 60 frames, a frame of 60.5 restarts at exactly 0 when looping, the excess dropped;
    // otherwise it is held at 59.
    if (!(frame_ < frameNumber_)) {
        frame_ = loop_ ? 0.0f : frameNumber_ - 1.0f;
    }
    float v[kCHANNEL_NUMBER];
    for (int i = 0; i < kCHANNEL_NUMBER; ++i) {
        v[i] = curves_[i] != nullptr ? curves_[i]->calcValue(frame_) : constants_[i];
    }
    if (camera_ != nullptr && hasCamera_) {
        camera_->vEye = {v[0], v[1], v[2]};
        camera_->vTarget = {v[6], v[7], v[8]};
        camera_->vUp = {v[3], v[4], v[5]};
        camera_->setLookAt();
        camera_->setPerspective(v[9], camera_->fAspect, camera_->fNear, camera_->fFar);
        if (hasDof_) {
            // The focus distance is measured from eye to target, so depth of field is written only
            // along with a camera.
            const float focus = (camera_->vEye - camera_->vTarget).getLength();
            if (Scene::instance_ != nullptr)
                Scene::instance_->pendingFrameValues().dof = DofParam(v[13], v[12] * 150.0f, focus);
        }
    }
    if (hasGlare_) {
        if (Scene::instance_ != nullptr) Scene::instance_->pendingFrameValues().glare = GlareParam(v[10], v[11]);
    }
    frame_ += dt;
}

}  // namespace KScene
