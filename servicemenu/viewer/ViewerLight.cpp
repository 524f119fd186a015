/*
 * Keeps one engine light and places it each frame according to the mode. procMain lets procRotate
 * or procCamera write the eye and direction, then calls setLookAt on the light. Camera mode needs
 * setViewer to have been called; without a viewer or camera the light stays where it was.
 */
#include "servicemenu/viewer/ViewerLight.h"

#include <cmath>
#include <numbers>

#include "servicemenu/viewer/Viewer.h"
#include "servicemenu/viewer/ViewerCamera.h"
#include "src/scene/Camera.h"
#include "src/scene/Light.h"
#include "src/system/System.h"

using _sSerial::_sVector3d;

_sViewerLight::_sViewerLight() {
    pLight = new _sLight();
    if (pLight == nullptr) return;
    pLight->initialize(1, 0);
    pLight->enable(true);
    pLight->vEye = {0.0f, 1000.0f, 0.0f};
    pLight->vDirection = _sVector3d::unitPY;
    pLight->vAmbient = {0.8f, 0.8f, 0.8f, 1.0f};
    pLight->vDiffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    pLight->vSpecular = {1.0f, 1.0f, 1.0f, 1.0f};
    pLight->setLookAt();
    pLight->setPerspective(40.0f * _sViewerCamera::kDegree, _sViewerCamera::getWindowAspect(), 1.0f, 2500.0f);
}

_sViewerLight::~_sViewerLight() {
    if (pLight == nullptr) return;
    // A deleted light left in the table would be read by the next drawing.
    pLight->terminate();
    delete pLight;
}

const char* _sViewerLight::getModeName() const {
    switch (mode) {
        case MODE_ROTATE: return "rotate";
        case MODE_STOP: return "stop";
        case MODE_CAMERA: return "camera";
    }
    return "";
}

void _sViewerLight::procMain() {
    if (pLight == nullptr) return;
    if (mode == MODE_ROTATE) {
        procRotate();
    } else if (mode == MODE_CAMERA) {
        procCamera();
    }
    // Runs in stop mode too, so values written through getLight also get this call.
    pLight->setLookAt();
}

void _sViewerLight::procRotate() {
    // The modulo comes before the conversion to float, so a large count loses no precision. The
    // angle follows the engine's count, so on return from another mode the light jumps to the
    // current place.
    float angle = static_cast<float>(_sSystem::ulCount.load() % kRotatePeriod) * 2.0f * std::numbers::pi_v<float> /
                  static_cast<float>(kRotatePeriod);
    float s = kRotateRadius * std::sin(angle);
    // Count 0 gives (0, 0, 100) and count 128 about (100, 100, 0), 141 from the origin: the path
    // is an ellipse. The eye never reaches the origin, so the direction always has length 1.
    pLight->vEye = {s, s, kRotateRadius * std::cos(angle)};
    pLight->vDirection = _sViewerCamera::normalize(-pLight->vEye);
}

void _sViewerLight::procCamera() {
    if (pViewer == nullptr || pViewer->getCamera() == nullptr) return;
    _sCamera* camera = pViewer->getCamera()->getCamera();
    if (camera == nullptr) return;
    pLight->vEye = camera->vEye;
    pLight->vDirection = _sViewerCamera::normalize(camera->vTarget - camera->vEye);
}
