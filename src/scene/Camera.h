// _sCamera: a view (eye, target, up and the view matrix), a projection, the
// near and far distances and the frustum planes. A scene pass draws through
// the camera attached to it; node trees cull their models against it.
//
// Elements are m[row][column]. setFrustum and setPerspectiveOffsetCenter put
// the -1 and the depth term in the transposed places compared with
// setPerspective; their callers use the matrices in that form.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

class _sCamera {
public:
    using PROJ_KIND = uint32_t;
    static constexpr PROJ_KIND kPROJ_PERSPECTIVE = 0;
    static constexpr PROJ_KIND kPROJ_ORTHO = 1;

    virtual ~_sCamera() = default;

    // mtxView from vEye, vTarget and vUp.
    void setLookAt();
    void setPerspective(float fovy, float aspect, float near, float far);
    // Offsets are fractions of the half extents; the vertical axis is
    // flipped (m[1][1] negative).
    void setPerspectiveOffsetCenter(float fovy, float aspect, float near, float far, float offsetX, float offsetY);
    // Vertical bounds before horizontal ones. Neither touches fovy or aspect.
    void setFrustum(float top, float bottom, float left, float right, float near, float far);
    void setOrtho(float bottom, float top, float left, float right, float near, float far);
    // The six world-space planes from fFovy, fAspect, fNear, fFar and the
    // view, whatever the projection is.
    void updateViewFrustum();
    // False when the sphere lies wholly behind a plane (touching included).
    bool isVisible(const _sSerial::_sVector4d* sphere) const;

    _sSerial::_sMatrix34 mtxView = _sSerial::_sMatrix34::unit;
    _sSerial::_sMatrix44 mtxProj = _sSerial::_sMatrix44::unit;
    PROJ_KIND projKind = kPROJ_PERSPECTIVE;
    _sSerial::_sVector3d vEye = _sSerial::_sVector3d::zero;
    _sSerial::_sVector3d vTarget = _sSerial::_sVector3d::zero;
    _sSerial::_sVector3d vUp = _sSerial::_sVector3d::zero;
    // Lights read it; the camera animator writes it.
    _sSerial::_sVector3d vDirection = _sSerial::_sVector3d::zero;
    float fNear = 0.0f;
    float fFar = 0.0f;
    float fOffsetX = 0.0f;
    float fOffsetY = 0.0f;
    _sSerial::_sVector4d vPlane[6] = {};
    float fFovy = -1.0f;
    float fAspect = -1.0f;
};
