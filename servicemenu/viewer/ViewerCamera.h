// _sViewerCamera: the viewer's orbit camera over an engine camera, driven by
// the mouse and the buttons of the engine input's port 1.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

class _sCamera;
class _sViewer;

class _sViewerCamera {
public:
    // Buttons of port 1 and the factors of the mouse movement.
    static constexpr unsigned long kModifier = 0x80;
    static constexpr unsigned long kButtonA = 0x80000000;   // pan; with B, the fine dolly
    static constexpr unsigned long kButtonB = 0x20000000;   // orbit
    static constexpr unsigned long kButtonC = 0x40000000;   // dolly
    static constexpr float kPanScale = 0.06f;
    static constexpr float kOrbitScale = 0.015f;
    static constexpr float kDollyFineScale = 0.48f;
    static constexpr float kDollyScale = 1.2f;
    static constexpr float kNearestToTarget = 0.1f;
    static constexpr float kUpLimit = 0.99f;
    static constexpr float kDistance = 40.0f;
    static constexpr float kDegree = 0.017453292f;

    _sViewerCamera();
    _sViewerCamera(float near, float far, float fovDegrees);
    virtual ~_sViewerCamera();
    _sViewerCamera(const _sViewerCamera&) = delete;
    _sViewerCamera& operator=(const _sViewerCamera&) = delete;

    virtual _sCamera* getCamera() { return pCamera; }
    // One frame of the orbit control; nothing moves without the modifier.
    virtual void procMain();
    // Eye (0, 0, distance) on the origin, up +y, and the projection.
    virtual void reset();

    // Moves eye and target together: -dx along the view's horizontal axis,
    // dy along its vertical one, each times the scale.
    void setTranslation(long dx, long dy, float scale);

    // The window's width over its height (1 without a height).
    static float getWindowAspect();
    // The vector at length 1; the zero vector stays.
    static _sSerial::_sVector3d normalize(const _sSerial::_sVector3d& v);

    void setViewer(_sViewer* viewer) { pViewer = viewer; }
    _sViewer* getViewer() const { return pViewer; }
    float getDistance() const { return fDistance; }
    float getNear() const { return fNear; }
    float getFar() const { return fFar; }
    float getFov() const { return fFov; }
    float getAspect() const { return fAspect; }

private:
    // Moves the eye along the view direction; false, and nothing moved, when
    // it would come nearer than kNearestToTarget to the target or pass it.
    bool dolly(float amount);
    void orbit(long dx, long dy);
    // The view direction from eye to target, normalised, into vDirection.
    void updateDirection();

    _sCamera* pCamera = nullptr;
    _sViewer* pViewer = nullptr;
    _sCamera* pCameraOwned = nullptr;
    float fDistance = kDistance;
    float fNear = 1.0f;
    float fFar = 1000.0f;
    float fFov = 40.0f;
    float fAspect = 1.0f;
};
