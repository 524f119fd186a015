/*
 * Evaluates a property at a frame and writes the result into a node's local matrix or a camera.
 * The evaluating update gathers translation, rotation and scale and hands them to the update that
 * builds the matrix. For a blend, the caller starts from the plain calc methods, sends the pose as
 * a running value through the versions with a rate, and passes it to the matrix update last.
 */
#include "anim/Animator.h"

namespace vrl {

using _sSerial::_sMatrix34;
using _sSerial::_sMatrix44;
using _sSerial::_sQuaternion;
using _sSerial::_sVector3d;

namespace {

// v + (running - v) * (1 - rate).
_sVector3d toward(const _sVector3d& running, const _sVector3d& v, float rate) {
    // Rate 0 leaves running and rate 1 gives v: from 10 toward 20 at 0.25 this is 20 + (10 - 20) *
    // 0.75 = 12.5.
    return v + (running - v) * (1.0f - rate);
}

}  // namespace

void TransformAnimator::update(float frame) { update(frame, false, nullptr); }

void TransformAnimator::update(float frame, bool mirror, const SkeletonFilter* filter) {
    _sVector3d t, s;
    _sQuaternion q;
    calcTranslation(t, frame, mirror, filter);
    calcQuaternion(q, frame, mirror);
    _pSceneNodeProperty->calcScale(s, frame);
    update(t, q, s, mirror);
}

void TransformAnimator::update(const _sVector3d& translation, const _sQuaternion& rotation, const _sVector3d& scale,
                               bool) {
    _sMatrix44 r;
    rotation.get(&r);
    const float k[3] = {scale.x, scale.y, scale.z};
    const float t[3] = {translation.x, translation.y, translation.z};
    _sMatrix34 m;
    for (int row = 0; row < 3; ++row) {
        // Scaling whole columns of the rotation applies the scale along the node's own axes,
        // before the rotation.
        for (int col = 0; col < 3; ++col) m.m[row][col] = r.m[row][col] * k[col];
        m.m[row][3] = t[row];
    }
    _pSceneNode->setLocalMatrix(&m);
}

void TransformAnimator::calcQuaternion(_sQuaternion& out, float frame, bool mirror) const {
    _sQuaternion q;
    _pSceneNodeProperty->calcQuaternion(q, frame, mirror);
    // q times the half turn about y.
    if (mirror && _pSceneNode->getParent() == nullptr) q = {-q.z, q.w, q.x, -q.y};
    // q and -q are the same rotation; mirroring negates w, so the sign is settled here, after the
    // half turn.
    if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
    out = q;
}

void TransformAnimator::calcTranslation(_sVector3d& out, float frame, bool mirror,
                                        const SkeletonFilter* filter) const {
    if (filter != nullptr) {
        _pSceneNodeProperty->calcTranslation(out, frame, filter, _pSceneNode->ulNodeID, mirror);
    } else {
        _pSceneNodeProperty->calcTranslation(out, frame, mirror);
    }
}

void TransformAnimator::calcTranslation(_sVector3d& running, float frame, float rate, bool mirror,
                                        const SkeletonFilter* filter) const {
    _sVector3d t;
    calcTranslation(t, frame, mirror, filter);
    running = toward(running, t, rate);
}

void TransformAnimator::calcScale(_sVector3d& running, float frame, float rate) const {
    _sVector3d s;
    _pSceneNodeProperty->calcScale(s, frame);
    running = toward(running, s, rate);
}

void TransformAnimator::calcQuaternion(_sQuaternion& running, float frame, float rate, bool mirror) const {
    _sQuaternion q;
    calcQuaternion(q, frame, mirror);
    // running is both input and output, so the starting rotation is copied before it is
    // overwritten.
    const _sQuaternion start = running;
    if (Environment::_invSlerpEpsilon == 0.0f) {
        running.setSlerp(q, start, rate);
        return;
    }
    _sQuaternion reference;
    // The blend sets the matrix only after its last entry, so mtxL still holds the pose set before
    // it.
    reference.set(_pSceneNode->mtxL);
    SceneElementProperty::slerp(running, q, start, rate, &reference);
}

void CameraAnimator::update(float frame) {
    const CameraProperty& p = *_pCameraProperty;
    const _sVector3d eye = p.calcVector(0, frame, p._position);
    const _sVector3d up = p.calcVector(3, frame, p._upVector);
    const _sVector3d target = p.calcVector(6, frame, p._target);
    // calcVector checks _bHasAnim itself but calcChannel does not, hence the test here.
    const float fov = p._bHasAnim ? p.calcChannel(9, frame, p._fovY) : p._fovY;
    _sCamera& camera = *_pCamera;
    camera.vEye = eye;
    camera.vTarget = target;
    camera.vUp = up;
    const _sVector3d view = target - eye;
    const float length = view.getLength();
    // Dividing by a zero length would fill the direction with invalid numbers.
    if (length > 0.0f) camera.vDirection = {view.x / length, view.y / length, view.z / length};
    camera.setPerspective(fov, camera.fAspect, camera.fNear, camera.fFar);
    camera.setLookAt();
}

}  // namespace vrl
