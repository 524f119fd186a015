/*
 * Moves a camera with three springs and turns their state into a view. Each exec derives the
 * viewing direction needed to keep the target goal at its place on screen, makes that the rotation
 * spring's goal, steps all three springs and writes the result to the bound camera, if there is
 * one. The springs share one pattern: calcForce returns an acceleration, which changes the
 * velocity, which then changes the value. Callers set constants and goals before exec; the
 * rotation goal is the exception, as exec replaces it.
 */
#include "sceneframe/CameraPhysics.h"

#include <cmath>

#include "sceneframe/Mat3.h"
#include "sceneframe/Scene.h"
#include "src/scene/Camera.h"
#include "src/system/System.h"

namespace KScene {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// The smallest normal float, added to divisors so that a zero distance gives zero instead of 0/0.
constexpr float kTiny = 1.1754944e-38f;
constexpr float kOneDegree = 0.017453292f;

_sSerial::_sVector3d transform(const _sSerial::_sMatrix34& m, const _sSerial::_sVector3d& v) {
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z + m.m[0][3],
            m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z + m.m[1][3],
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z + m.m[2][3]};
}

float clampElevation(float e) {
    const float m = CameraPhysics::RotationInterporator::MAX_ELEVATION;
    return e > m ? m : (e < -m ? -m : e);
}

}  // namespace

// Slightly below pi/2 (1.5707963), so the cosine of the elevation stays positive and the view
// never lines up with the vertical up vector.
const float CameraPhysics::RotationInterporator::MAX_ELEVATION = 1.5704823f;

float CameraPhysics::wrapAngle(float a) {
    const float s = a + kPi;
    // For a = 4, s is 7.1416, floor gives 1 and the result is -2.2832. Floor rather than
    // truncation makes negative angles work too: -4 becomes 2.2832.
    return s - std::floor(s / kTwoPi) * kTwoPi - kPi;
}

// Position spring.

_sSerial::_sVector3d CameraPhysics::Interporator3D::calcForce(float dt) const {
    const _sSerial::_sVector3d d = value - goal;
    const float q = d.getLengthSq();
    const float r = q / (std::sqrt(q) + kTiny);
    // Inside the dead zone the acceleration is zero, so the velocity carries on undamped. Written
    // as a negated test, it also catches NaN, and with a dead zone of zero or more it keeps r
    // above zero for the divisions below.
    if (!(r > deadZone)) return {};
    // The pull grows with the distance beyond the dead zone, not with the whole distance:
    // stiffness 10, dead zone 1 and an offset of 3 along x give a force of -20.
    const _sSerial::_sVector3d f = d * (-stiffness * (r - deadZone) / r);
    const float alpha = dt * stiffness * (deadZone / r - 1.0f);
    const float beta = -alpha * deadZone / (r * r * r);
    const float fv[3] = {f.x, f.y, f.z};
    const float vv[3] = {velocity.x, velocity.y, velocity.z};
    Mat3 a;
    Vec3 h;
    float* hv[3] = {&h.x, &h.y, &h.z};
    for (int i = 0; i < 3; ++i) {
        float jv = 0.0f;
        for (int j = 0; j < 3; ++j) {
            const float jij = (i == j ? alpha : 0.0f) + beta * fv[i] * fv[j];
            jv += jij * vv[j];
            a.at(i, j) = (i == j ? 1.0f - dt * damping : 0.0f) - dt * jij;
        }
        *hv[i] = fv[i] - damping * vv[i] + jv;
    }
    Vec3 acc;
    a.solve(acc, h);
    return {acc.x, acc.y, acc.z};
}

void CameraPhysics::Interporator3D::exec(float dt) {
    const _sSerial::_sVector3d a = calcForce(dt);
    // The velocity is updated first and the value moves by the new velocity, so swapping these two
    // lines would change how the spring behaves.
    velocity = velocity + a * dt;
    value = value + velocity * dt;
}

// Direction spring.

_sSerial::_sVector2d CameraPhysics::RotationInterporator::calcForce(float dt) const {
    // Wrapping the azimuth difference makes the spring turn the short way: from 3.0 to a goal of
    // -3.0 the difference is 6.0, wrapped to -0.2832, so the camera moves forward across pi
    // instead of almost a full turn back.
    const _sSerial::_sVector2d d{value.x - goal.x, wrapAngle(value.y - goal.y)};
    const float r = std::sqrt(d.getLengthSq());
    if (!(r > deadZone)) return {};
    const _sSerial::_sVector2d f = d * (-stiffness * (r - deadZone) / r);
    const float alpha = dt * stiffness * (deadZone / r - 1.0f);
    const float beta = -alpha * deadZone / (r * r * r);
    const float j00 = alpha + beta * f.x * f.x, j01 = beta * f.x * f.y, j11 = alpha + beta * f.y * f.y;
    const float h0 = f.x - damping * velocity.x + j00 * velocity.x + j01 * velocity.y;
    const float h1 = f.y - damping * velocity.y + j01 * velocity.x + j11 * velocity.y;
    const float a00 = 1.0f - dt * damping - dt * j00, a01 = -dt * j01, a11 = 1.0f - dt * damping - dt * j11;
    // The system is symmetric and two by two, so it is solved directly with determinants.
    const float det = a00 * a11 - a01 * a01;
    return {(h0 * a11 - a01 * h1) / det, (a00 * h1 - a01 * h0) / det};
}

void CameraPhysics::RotationInterporator::exec(float dt) {
    const _sSerial::_sVector2d a = calcForce(dt);
    velocity = velocity + a * dt;
    value = value + velocity * dt;
    // Both angles are brought back into range after the step; the velocity is left alone, even
    // when the elevation hits its limit.
    value.y = wrapAngle(value.y);
    value.x = clampElevation(value.x);
}

void CameraPhysics::RotationInterporator::setGoal(const _sSerial::_sVector2d& v) {
    goal = {clampElevation(v.x), wrapAngle(v.y)};
}

void CameraPhysics::RotationInterporator::setValue(const _sSerial::_sVector2d& v) {
    value = {clampElevation(v.x), wrapAngle(v.y)};
}

// Field-of-view spring.

float CameraPhysics::Interporator1D::calcForce(float dt) const {
    const float d = value - goal;
    const float r = std::fabs(d);
    if (r < deadZone) return 0.0f;
    // r = L = 0 gives a zero force and a finite step: the 0/0 of the force
    // only arises with r = 0 and L != 0, which the test above excludes.
    const float f = r > 0.0f ? -stiffness * (r - deadZone) / r * d : 0.0f;
    const float s = 1.0f / (r + kTiny);
    // For a nonzero d the two dead-zone terms cancel, since d * d equals r * r, which leaves about
    // -stiffness * dt.
    const float j = stiffness * dt * ((deadZone * s - 1.0f) - deadZone * s * s * s * d * d);
    return (velocity * j + f - damping * velocity) / ((1.0f - damping * dt) - j * dt);
}

void CameraPhysics::Interporator1D::exec(float dt) {
    const float a = calcForce(dt);
    velocity += a * dt;
    value += velocity * dt;
}

// The camera.

CameraPhysics::CameraPhysics() : lastFrameTime_(_sSystem::getFrameTime()) {}

CameraPhysics::~CameraPhysics() { delete[] predictionBuffer_; }

void CameraPhysics::init() {
    targetGoal = {};
    boundCamera = nullptr;
    dofStrength = 0.0f;
    dofFar = 0.0f;
    screenOffsetX = 0.0f;
    screenOffsetY = 0.0f;
    // The ring and the prediction length are dropped along with the spring constants, so a caller
    // that wants prediction must set both again after init.
    delete[] predictionBuffer_;
    predictionBuffer_ = nullptr;
    prediction_ = 0.0f;
    capacity_ = 0;
    count_ = 0;
    writeIndex_ = 0;
    positionSpring.init();
    rotationSpring.init();
    fovSpring.init();
}

void CameraPhysics::setTargetGoal(const _sSerial::_sVector3d& v) {
    targetGoal = v;
    if (predictionBuffer_ == nullptr) return;
    predictionBuffer_[writeIndex_] = v;
    // Once the ring is full, writeIndex_ points at the oldest goal, which the next call
    // overwrites.
    writeIndex_ = writeIndex_ + 1 >= capacity_ ? 0 : writeIndex_ + 1;
    if (count_ < capacity_) ++count_;
}

void CameraPhysics::createPredictionBuffer(int n) {
    delete[] predictionBuffer_;
    predictionBuffer_ = n > 0 ? new _sSerial::_sVector3d[n] : nullptr;
    capacity_ = n > 0 ? n : 0;
    count_ = 0;
    writeIndex_ = 0;
}

void CameraPhysics::calcDirection(_sSerial::_sVector3d& out) const {
    const float e = rotationSpring.value.x, a = rotationSpring.value.y;
    // Zero elevation and azimuth look along +z. For directions that are not vertical,
    // vectorToAngle is the inverse.
    out = {std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e)};
}

void CameraPhysics::calcTarget(_sSerial::_sVector3d& out) const {
    _sSerial::_sVector3d dir;
    calcDirection(dir);
    // The target lies along the sprung direction at the goal's distance, so it trails the goal in
    // angle but not in depth.
    out = positionSpring.value + dir * (targetGoal - positionSpring.value).getLength();
}

void CameraPhysics::vectorToAngle(float& elevation, float& azimuth, const _sSerial::_sVector3d& v) {
    // A vector with no horizontal part has no azimuth; it gives zero for both angles, which is the
    // +z direction.
    if (v.x == 0.0f && v.z == 0.0f) {
        elevation = 0.0f;
        azimuth = 0.0f;
        return;
    }
    elevation = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
    azimuth = std::atan2(v.x, v.z);
}

float CameraPhysics::calcDt(unsigned int t) {
    return static_cast<float>(_sSystem::getFrameTime() - t) * 0.0001f;
}

void CameraPhysics::exec(float dt) {
    if (dt < 0.0f) dt = calcDt(lastFrameTime_);
    // Refreshed even when the caller supplies dt, so a later negative dt covers only the time
    // since this step.
    lastFrameTime_ = _sSystem::getFrameTime();

    const _sSerial::_sVector3d eye = positionSpring.value;
    const float dist = (targetGoal - eye).getLength();
    // Half the height of the view at the goal's distance. With a 90 degree field of view and a
    // distance of 10, h is 10, and a screenOffsetY of 0.2 shifts the point by 2 units; the x
    // offset uses the same scale.
    const float h = std::tan(fovSpring.value * 0.5f) * dist;
    if (Scene::instance_ != nullptr) Scene::instance_->pendingFrameValues().dof = DofParam(dofFar, dofStrength, dist);

    _sSerial::_sVector3d t;
    calcTarget(t);
    _sSerial::_sMatrix34 view;
    view.setLookAt(eye, t, {0.0f, 1.0f, 0.0f});
    // The goal is shifted in view space, where x and y follow the screen, and then taken back to
    // world space.
    _sSerial::_sVector3d p = transform(view, targetGoal);
    p.x -= h * screenOffsetX;
    p.y -= h * screenOffsetY;
    _sSerial::_sVector3d g = transform(view.getInverse(), p);

    if (prediction_ > 0.0f && count_ > 2) {
        // Adding capacity_ keeps the indices from going negative: a full ring of 4 with
        // writeIndex_ at 1 has its newest goal at 0 and its oldest at 1.
        const _sSerial::_sVector3d& newest = predictionBuffer_[(writeIndex_ - 1 + capacity_) % capacity_];
        const _sSerial::_sVector3d& oldest = predictionBuffer_[(writeIndex_ - count_ + capacity_) % capacity_];
        // The average movement per stored step, times the prediction length. Five goals spanning 8
        // units have four steps, so a prediction of 3 leads by 6 units.
        g = g + (newest - oldest) * (prediction_ / static_cast<float>(count_ - 1));
    }

    float elevation, azimuth;
    vectorToAngle(elevation, azimuth, g - eye);
    // Set before the springs step, so the rotation spring chases this frame's direction, measured
    // from the eye before it moves.
    rotationSpring.setGoal({elevation, azimuth});

    positionSpring.exec(dt);
    rotationSpring.exec(dt);
    fovSpring.exec(dt);

    if (boundCamera != nullptr) {
        boundCamera->vEye = positionSpring.value;
        calcTarget(boundCamera->vTarget);
        boundCamera->setLookAt();
        // The floor of one degree is written back to the spring, so the spring continues from the
        // clamped value; it applies only with a bound camera.
        if (fovSpring.value < kOneDegree) fovSpring.value = kOneDegree;
        boundCamera->setPerspective(fovSpring.value, boundCamera->fAspect, boundCamera->fNear, boundCamera->fFar);
    }
}

}  // namespace KScene
