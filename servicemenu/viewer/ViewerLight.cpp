#include "servicemenu/viewer/ViewerLight.h"

#include <cmath>
#include <numbers>

#include "servicemenu/viewer/PendingRenderer.h"
#include "servicemenu/viewer/Viewer.h"
#include "servicemenu/viewer/ViewerCamera.h"
#include "src/scene/Camera.h"
#include "src/system/System.h"

using _sSerial::_sVector3d;

namespace {

_sVector3d normalised(const _sVector3d& v) {
    float length = v.getLength();
    return length > 0.0f ? v * (1.0f / length) : v;
}

}  // namespace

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
    float aspect = _sSystem::ulWindowSizeY != 0
                       ? static_cast<float>(_sSystem::ulWindowSizeX) / static_cast<float>(_sSystem::ulWindowSizeY)
                       : 1.0f;
    pLight->setPerspective(40.0f * _sViewerCamera::kDegree, aspect, 1.0f, 2500.0f);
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
    pLight->setLookAt();
}

void _sViewerLight::procRotate() {
    float angle = static_cast<float>(_sSystem::ulCount.load() % kRotatePeriod) * 2.0f * std::numbers::pi_v<float> /
                  static_cast<float>(kRotatePeriod);
    float s = kRotateRadius * std::sin(angle);
    pLight->vEye = {s, s, kRotateRadius * std::cos(angle)};
    pLight->vDirection = normalised(-pLight->vEye);
}

void _sViewerLight::procCamera() {
    if (pViewer == nullptr || pViewer->getCamera() == nullptr) return;
    _sCamera* camera = pViewer->getCamera()->getCamera();
    if (camera == nullptr) return;
    pLight->vEye = camera->vEye;
    pLight->vDirection = normalised(camera->vTarget - camera->vEye);
}
