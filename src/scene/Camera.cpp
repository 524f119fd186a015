#include "src/scene/Camera.h"

#include <cmath>

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;
using _sSerial::_sVector4d;

void _sCamera::setLookAt() { mtxView.setLookAt(vEye, vTarget, vUp); }

void _sCamera::setPerspective(float fovy, float aspect, float near, float far) {
    fNear = near;
    fFar = far;
    fFovy = fovy;
    fAspect = aspect;
    projKind = kPROJ_PERSPECTIVE;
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
