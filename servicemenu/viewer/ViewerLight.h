// _sViewerLight: the viewer's one light, registered in the engine's light
// table and switched on while the viewer lives. Mode 0 circles it about the
// origin with the frame count, 1 holds it, 2 puts it at the camera.
#pragma once

#include <cstdint>

class _sLight;
class _sViewer;
class _sViewerCamera;

class _sViewerLight {
public:
    enum MODE : int32_t { MODE_ROTATE = 0, MODE_STOP = 1, MODE_CAMERA = 2 };
    static constexpr uint32_t kRotatePeriod = 512;   // frames
    static constexpr float kRotateRadius = 100.0f;

    _sViewerLight();
    // Leaves the light table before the light goes.
    ~_sViewerLight();
    _sViewerLight(const _sViewerLight&) = delete;
    _sViewerLight& operator=(const _sViewerLight&) = delete;

    void procMain();
    void procRotate();
    // Follows the viewer's camera: its eye and its view direction.
    void procCamera();

    _sLight* getLight() const { return pLight; }
    void setViewer(_sViewer* viewer) { pViewer = viewer; }
    MODE getMode() const { return mode; }
    void setMode(MODE m) { mode = m; }
    // "rotate", "stop", "camera"; "" for anything else.
    const char* getModeName() const;

private:
    _sLight* pLight = nullptr;
    _sViewer* pViewer = nullptr;
    MODE mode = MODE_ROTATE;
};
