// The debug free camera (modes 17, 19 and above 20): an orbit around
// pCamera's target that a pad, or the buttons and the mouse, steer. The
// input moves the target and the heading, elevation and distance; the
// placement puts the eye on the orbit. vecPos and vecTar keep what the
// set-up gave them: nothing listens to a debug view.
#include <algorithm>
#include <cmath>

#include "game/court/Camera.h"
#include "src/system/Interface.h"

using _sSerial::_sVector3d;

namespace {

using Port = _sInterface::PORT_NUMBER;

// Rates per stick unit and frame, per trigger unit, per mouse unit.
constexpr float kRotate = 1.0416667e-5f;
constexpr float kPan = 0.0005f;
constexpr float kZoomStep = 2.048f;
constexpr float kTriggerZoom = 0.0005f;
constexpr float kShortest = 0.1f;
// 88 degrees: the orbit never reaches the poles, where its up would flip.
constexpr float kElevation = 1.5358897f;
constexpr float kMouseRotate = 0.01f;
constexpr float kMousePan = 0.06f;
constexpr float kMouseZoomFine = 0.48f;
constexpr float kMouseZoom = 1.2f;

// The pads' buttons.
constexpr uint32_t kPadZoomIn = 0x800;
constexpr uint32_t kPadZoomOut = 0x400;
constexpr uint32_t kXboxZoomIn = 0x2000000;
constexpr uint32_t kXboxZoomOut = 0x1000000;
// The buttons-and-mouse controller: a modifier, and three buttons that
// count only while it is held.
constexpr uint32_t kModifier = 0x800;
constexpr uint32_t kButtonA = 0x20000000;
constexpr uint32_t kButtonB = 0x80000000;
constexpr uint32_t kButtonC = 0x40000000;

// Stick and trigger values with their low bits dropped; a small negative
// value keeps -1, so a resting stick that reads below 0 drifts.
int32_t s7(int16_t s) { return static_cast<int32_t>(s) >> 7; }
int32_t trigger(Port p) {
    return (static_cast<int32_t>(_sInterface::getAnalogR(p)) - static_cast<int32_t>(_sInterface::getAnalogL(p))) >> 8;
}

_sVector3d rightAxis(const _sCamera* c) {
    const auto& m = c->mtxView.m;
    return {m[0][0], m[0][1], m[0][2]};
}
_sVector3d upAxis(const _sCamera* c) {
    const auto& m = c->mtxView.m;
    return {m[1][0], m[1][1], m[1][2]};
}

void clampElevation(float& pitch) { pitch = std::clamp(pitch, -kElevation, kElevation); }

// Elevation, pan, zoom buttons and trigger zoom of a pad.
void padAction(camera& c, Port p, uint32_t zoomIn, uint32_t zoomOut) {
    c.fPitch -= static_cast<float>(s7(_sInterface::getStickAY(p))) * kRotate;
    clampElevation(c.fPitch);

    _sCamera* cam = c.pCamera;
    cam->vTarget = cam->vTarget + rightAxis(cam) * (static_cast<float>(s7(_sInterface::getStickBX(p))) * kPan);
    cam->vTarget = cam->vTarget + upAxis(cam) * (static_cast<float>(s7(_sInterface::getStickBY(p))) * kPan);

    if (_sInterface::checkStsOn(p, zoomIn)) c.fLength -= kZoomStep;
    if (_sInterface::checkStsOn(p, zoomOut)) c.fLength += kZoomStep;

    c.fLength -= static_cast<float>(trigger(p)) * kTriggerZoom;
    c.fLength = std::max(c.fLength, kShortest);
}

// The heading of the port-1 pads: unbounded, never wrapped.
void padHeading(camera& c, Port p) { c.fYaw -= static_cast<float>(s7(_sInterface::getStickAX(p))) * kRotate; }

}  // namespace

void camera::PXAction() { padAction(*this, _sInterface::PORT_1, kPadZoomIn, kPadZoomOut); }

void camera::XBOXAction() {
    padHeading(*this, _sInterface::PORT_0);
    padAction(*this, _sInterface::PORT_0, kXboxZoomIn, kXboxZoomOut);
}

void camera::DOLPHINAction() {
    padHeading(*this, _sInterface::PORT_0);
    padAction(*this, _sInterface::PORT_0, kPadZoomIn, kPadZoomOut);
}

void camera::DXPCAction() {
    const Port p = _sInterface::PORT_0;
    if (!_sInterface::checkStsOn(p, kModifier)) return;
    const bool a = _sInterface::checkStsOn(p, kButtonA);
    const bool b = _sInterface::checkStsOn(p, kButtonB);
    const bool cButton = _sInterface::checkStsOn(p, kButtonC);
    const float mx = static_cast<float>(_sInterface::getMouseVecX());
    const float my = static_cast<float>(_sInterface::getMouseVecY());

    if (a && b) {
        fLength = std::max(fLength - (mx + my) * kMouseZoomFine, kShortest);
    } else if (cButton) {
        fLength = std::max(fLength - (mx + my) * kMouseZoom, kShortest);
    } else if (b) {
        pCamera->vTarget = pCamera->vTarget + rightAxis(pCamera) * (-mx * kMousePan);
        pCamera->vTarget = pCamera->vTarget + upAxis(pCamera) * (my * kMousePan);
    } else if (a) {
        fYaw -= mx * kMouseRotate;
        fPitch += my * kMouseRotate;
        clampElevation(fPitch);
    }
}

void camera::calcParameter() {
    const float Y = fYaw, P = fPitch, L = fLength;
    const _sVector3d d{-L * std::sin(Y) * std::cos(P), -L * std::sin(P), -L * std::cos(Y) * std::cos(P)};
    pCamera->vEye = pCamera->vTarget - d;
    const float l = std::sqrt(d.getLengthSq());
    pCamera->vDirection = d * (1.0f / (l + 1.1754944e-38f));
}
