/*
 * Builds a camera's view and projection matrices and tests spheres against its frustum. The
 * projection setters replace the whole matrix and record near, far and the kind. updateViewFrustum
 * derives world-space planes from the stored values, and isVisible reads just those planes. After
 * a change of eye, view, angle or distances, the order is therefore setLookAt or the projection
 * setter, updateViewFrustum, then isVisible.
 */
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
    // The angle is in radians. With near 1 and far 1000 the depth terms are about -1.002 and
    // -2.002, which take the near distance to -1 and the far one to 1 after the divide.
    const float f = 1.0f / std::tan(fovy * 0.5f);
    mtxProj = _sSerial::_sMatrix44::zero;
    mtxProj.m[0][0] = f / aspect;
    mtxProj.m[1][1] = f;
    mtxProj.m[2][2] = (far + near) / (near - far);
    mtxProj.m[2][3] = 2.0f * far * near / (near - far);
    mtxProj.m[3][2] = -1.0f;
}

void _sCamera::setPerspectiveOffsetCenter(float fovy, float aspect, float near, float far, float offsetX,
                                          float offsetY) {
    fNear = near;
    fFar = far;
    fOffsetX = offsetX;
    fOffsetY = offsetY;
    fFovy = fovy;
    fAspect = aspect;
    projKind = kPROJ_PERSPECTIVE;
    const float f = 1.0f / std::tan(fovy * 0.5f);
    // Half the height and width of the window on the near plane. An offsetX of 0.5 shifts the
    // bounds to -0.5 and 1.5 half widths, so m[2][0] becomes 0.5.
    const float hh = near / f;
    const float hw = hh * aspect;
    const float l = -hw + hw * offsetX;
    const float r = hw + hw * offsetX;
    const float b = -hh + hh * offsetY;
    const float t = hh + hh * offsetY;
    mtxProj = _sSerial::_sMatrix44::zero;
    mtxProj.m[0][0] = 2.0f * near / (r - l);
    mtxProj.m[1][1] = 2.0f * near / (b - t);
    mtxProj.m[2][0] = (r + l) / (r - l);
    mtxProj.m[2][1] = (b + t) / (b - t);
    mtxProj.m[2][2] = -(far + near) / (far - near);
    mtxProj.m[2][3] = -1.0f;
    mtxProj.m[3][2] = -2.0f * far * near / (far - near);
}

// Top comes before bottom here but after it in setOrtho; swapping them negates m[1][1].
void _sCamera::setFrustum(float top, float bottom, float left, float right, float near, float far) {
    fNear = near;
    fFar = far;
    projKind = kPROJ_PERSPECTIVE;
    mtxProj = _sSerial::_sMatrix44::zero;
    mtxProj.m[0][0] = 2.0f * near / (right - left);
    mtxProj.m[1][1] = 2.0f * near / (top - bottom);
    mtxProj.m[2][0] = (right + left) / (right - left);
    mtxProj.m[2][1] = (top + bottom) / (top - bottom);
    mtxProj.m[2][2] = -(far + near) / (far - near);
    mtxProj.m[2][3] = -1.0f;
    mtxProj.m[3][2] = -2.0f * far * near / (far - near);
}

void _sCamera::setOrtho(float bottom, float top, float left, float right, float near, float far) {
    fNear = near;
    fFar = far;
    projKind = kPROJ_ORTHO;
    mtxProj = _sSerial::_sMatrix44::zero;
    mtxProj.m[0][0] = 2.0f / (right - left);
    // With left 0 and right 640 this is -1, so x runs from -1 at 0 to 1 at 640. Equal bounds would
    // divide by zero.
    mtxProj.m[0][3] = -(right + left) / (right - left);
    mtxProj.m[1][1] = 2.0f / (top - bottom);
    mtxProj.m[1][3] = -(top + bottom) / (top - bottom);
    mtxProj.m[2][2] = -2.0f / (far - near);
    mtxProj.m[2][3] = -(far + near) / (far - near);
    mtxProj.m[3][3] = 1.0f;
}

void _sCamera::updateViewFrustum() {
    const float f = 1.0f / std::tan(fFovy * 0.5f);
    // s1 and s2 bring the slanted normals to length 1, so that isVisible can compare plane
    // distances with a radius.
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
        // Moves the plane from the eye to the world origin. With the eye at (0, 0, 40) looking
        // along -z and near 1, w is -1 + 40 = 39, which keeps points with z below 39. vEye must
        // match the view matrix.
        vPlane[i] = {n.x, n.y, n.z, view[i].w - n.dot(vEye)};
    }
}

bool _sCamera::isVisible(const _sVector4d* sphere) const {
    // A sphere outside near a corner can still pass, as no single plane has it wholly behind.
    // Before the first updateViewFrustum the planes are zero, and any sphere with a positive
    // radius passes.
    for (const _sVector4d& p : vPlane)
        if (p.x * sphere->x + p.y * sphere->y + p.z * sphere->z + p.w <= -sphere->w) return false;
    return true;
}
