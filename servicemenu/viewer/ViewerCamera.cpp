/*
 * Turns mouse movement into moves of an engine camera's eye and target. Each frame procMain picks
 * one action from the held buttons, and dolly, orbit or setTranslation changes the points only.
 * procMain then renews the direction and the view matrix, and takes the move back if the view
 * comes too close to the up vector. Pan and orbit read their axes from the view matrix, so it must
 * be current when they start.
 */
#include "servicemenu/viewer/ViewerCamera.h"

#include <cmath>

#include "src/scene/Camera.h"
#include "src/system/Interface.h"
#include "src/system/System.h"

using _sSerial::_sVector3d;

namespace {

// v turned by angle radians about the unit axis (right-handed).
_sVector3d rotated(const _sVector3d& v, const _sVector3d& axis, float angle) {
    // Rodrigues' formula, which keeps the length only for a unit axis. For example, (0, 0, 40)
    // turned 0.15 about +y gives about (5.98, 0, 39.55).
    float c = std::cos(angle), s = std::sin(angle);
    return v * c + axis.cross(v) * s + axis * (axis.dot(v) * (1.0f - c));
}

bool held(unsigned long bits) { return _sInterface::checkStsAll(_sInterface::PORT_1, bits); }

}  // namespace

float _sViewerCamera::getWindowAspect() {
    return _sSystem::ulWindowSizeY != 0
               ? static_cast<float>(_sSystem::ulWindowSizeX) / static_cast<float>(_sSystem::ulWindowSizeY)
               : 1.0f;
}

_sVector3d _sViewerCamera::normalize(const _sVector3d& v) {
    float length = v.getLength();
    return length > 0.0f ? v * (1.0f / length) : v;
}

_sViewerCamera::_sViewerCamera() : _sViewerCamera(1.0f, 1000.0f, 40.0f) {}

// The aspect is read once here and reused by reset, so a later window resize does not reach the
// projection by itself.
_sViewerCamera::_sViewerCamera(float near, float far, float fovDegrees)
    : fNear(near), fFar(far), fFov(fovDegrees), fAspect(getWindowAspect()) {
    pCamera = new _sCamera();
    // Both pointers name one object; the destructor deletes it through pCameraOwned, so pCamera
    // must not be deleted as well.
    pCameraOwned = pCamera;
}

_sViewerCamera::~_sViewerCamera() { delete pCameraOwned; }

void _sViewerCamera::reset() {
    if (pCamera == nullptr) return;
    pCamera->vEye = {0.0f, 0.0f, fDistance};
    pCamera->vTarget = _sVector3d::zero;
    pCamera->vUp = _sVector3d::unitPY;
    pCamera->vDirection = _sVector3d::unitNZ;
    pCamera->setLookAt();
    pCamera->setPerspective(fFov * kDegree, fAspect, fNear, fFar);
}

void _sViewerCamera::updateDirection() { pCamera->vDirection = normalize(pCamera->vTarget - pCamera->vEye); }

void _sViewerCamera::setTranslation(long dx, long dy, float scale) {
    if (pCamera == nullptr) return;
    // Rows 0 and 1 of the view matrix are the view's horizontal and vertical axes.
    const float (*m)[4] = pCamera->mtxView.m;
    _sVector3d horizontal{m[0][0], m[0][1], m[0][2]};
    _sVector3d vertical{m[1][0], m[1][1], m[1][2]};
    // Ten counts of dx at scale 0.06 move both points by -0.6 horizontally. The view matrix is not
    // rebuilt here, so the caller must do it.
    _sVector3d move = horizontal * (-static_cast<float>(dx) * scale) + vertical * (static_cast<float>(dy) * scale);
    pCamera->vEye = pCamera->vEye + move;
    pCamera->vTarget = pCamera->vTarget + move;
}

bool _sViewerCamera::dolly(float amount) {
    _sVector3d toTarget = pCamera->vTarget - pCamera->vEye;
    _sVector3d direction = normalize(toTarget);
    _sVector3d eye = pCamera->vEye + direction * amount;
    _sVector3d left = pCamera->vTarget - eye;
    // The dot product catches a step past the target, the length one that stops too near. From
    // distance 40, a step of 39.6 leaves 0.4 and is taken; 40.8 is dropped whole, not shortened.
    // With eye and target equal the direction is zero, so every step is refused.
    if (left.dot(direction) <= 0.0f || left.getLength() < kNearestToTarget) return false;
    pCamera->vEye = eye;
    return true;
}

void _sViewerCamera::orbit(long dx, long dy) {
    const float (*m)[4] = pCamera->mtxView.m;
    _sVector3d horizontal = normalize({m[0][0], m[0][1], m[0][2]});
    _sVector3d up = normalize(pCamera->vUp);
    _sVector3d offset = pCamera->vEye - pCamera->vTarget;
    // The vertical turn comes first, while the offset is still perpendicular to the old horizontal
    // axis; turning about up first would break that.
    offset = rotated(offset, horizontal, static_cast<float>(dy) * kOrbitScale);
    offset = rotated(offset, up, static_cast<float>(dx) * kOrbitScale);
    pCamera->vEye = pCamera->vTarget + offset;
}

void _sViewerCamera::procMain() {
    if (pCamera == nullptr || !held(kModifier)) return;
    long dx = _sInterface::getMouseVecX();
    long dy = _sInterface::getMouseVecY();
    const _sVector3d eye = pCamera->vEye;
    const _sVector3d target = pCamera->vTarget;

    // The pair is tested before either button alone, or holding both would pan.
    if (held(kButtonA | kButtonB)) {
        dolly(static_cast<float>(dx + dy) * kDollyFineScale);
    } else if (held(kButtonC)) {
        dolly(static_cast<float>(dx + dy) * kDollyScale);
    } else if (held(kButtonA)) {
        setTranslation(dx, dy, kPanScale);
    } else if (held(kButtonB)) {
        orbit(dx, dy);
    }

    updateDirection();
    pCamera->setLookAt();
    // Looking along the up vector leaves the view undefined: keep the last one.
    if (std::fabs(pCamera->vDirection.dot(normalize(pCamera->vUp))) > kUpLimit) {
        pCamera->vEye = eye;
        pCamera->vTarget = target;
        updateDirection();
        pCamera->setLookAt();
    }
}
