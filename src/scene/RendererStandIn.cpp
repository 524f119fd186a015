#include "src/scene/RendererStandIn.h"

#include <cmath>

#include "src/serial/ShapeHeader.h"

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;
using _sSerial::_sVector4d;

void _sModel::initialize(_sSerial::_sShapeHeader* sh) {
    pShapeHeader = sh;
    ulModelFlags |= kFLAG_AVAILABLE;
    pName = nullptr;
    if (sh == nullptr) return;
    if (sh->flag & _sSerial::_sShapeHeader::kFLAG_FOG_OFF) ulModelFlags |= kFLAG_NO_FOG;
    const char* name = sh->name.getPtr(0);
    if (name != nullptr && name[0] != '\0') pName = name;
}

void _sModel::setTransparency(float t) {
    const float scaled = t * 255.0f;
    const uint32_t alpha = scaled >= 255.0f ? 255u : scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
    filterColor.argb = (filterColor.argb & 0x00FFFFFFu) | alpha << 24;
}

float _sModel::getTransparency() const { return static_cast<float>(filterColor.getA()) * 0.003921568859f; }

void _sModel::setFilterColor(_sSerial::_sColor8 c) {
    filterColor.argb = (filterColor.argb & 0xFF000000u) | (c.argb & 0x00FFFFFFu);
}

void _sCamera::setLookAt() { mtxView.setLookAt(vEye, vTarget, vUp); }

void _sCamera::setPerspective(float fovy, float aspect, float near, float far) {
    fNear = near;
    fFar = far;
    fFovy = fovy;
    fAspect = aspect;
    const float f = 1.0f / std::tan(fovy * 0.5f);
    mtxProj = _sSerial::_sMatrix44::zero;
    mtxProj.m[0][0] = f / aspect;
    mtxProj.m[1][1] = f;
    mtxProj.m[2][2] = (far + near) / (near - far);
    mtxProj.m[2][3] = 2.0f * far * near / (near - far);
    mtxProj.m[3][2] = -1.0f;
}

void _sCamera::updateViewFrustum() {
    const float f = 1.0f / std::tan(fFovy * 0.5f);
    const float s1 = std::sqrt(1.0f + f * f);
    const float s2 = std::sqrt(fAspect * fAspect + f * f);
    const _sVector4d view[6] = {
        {0.0f, 0.0f, -1.0f, -fNear},          {0.0f, 0.0f, 1.0f, fFar},
        {f / s2, 0.0f, -fAspect / s2, 0.0f},  {-f / s2, 0.0f, -fAspect / s2, 0.0f},
        {0.0f, f / s1, -1.0f / s1, 0.0f},     {0.0f, -f / s1, -1.0f / s1, 0.0f},
    };
    const _sMatrix34 r = mtxView.getInverse33();
    for (int i = 0; i < 6; ++i) {
        const _sVector3d n{r.m[0][0] * view[i].x + r.m[0][1] * view[i].y + r.m[0][2] * view[i].z,
                           r.m[1][0] * view[i].x + r.m[1][1] * view[i].y + r.m[1][2] * view[i].z,
                           r.m[2][0] * view[i].x + r.m[2][1] * view[i].y + r.m[2][2] * view[i].z};
        vPlane[i] = {n.x, n.y, n.z, view[i].w - n.dot(vEye)};
    }
}

bool _sCamera::isVisible(const _sVector4d* sphere) const {
    for (const _sVector4d& p : vPlane)
        if (p.x * sphere->x + p.y * sphere->y + p.z * sphere->z + p.w <= -sphere->w) return false;
    return true;
}

void _sSceneManager::addModel(_sModel* model) {
    model->ulModelFlags |= _sModel::kFLAG_QUEUED;
    queue.push_back(model);
}
