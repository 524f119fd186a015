// PLACEHOLDER. The least of the renderer and overlay operations the viewer
// calls that are not built yet: the light (_sLight), the scene pass's
// registration, clear mode and list opening, the primitive work buffer and
// the overlay's start and formatted put. The wrappers in viewer_pending
// stand for the member calls of the same names; when the real ones land,
// the viewer calls them and this file and PendingRenderer.cpp go.
#pragma once

#include <cstdint>

#include "src/scene/Camera.h"
#include "src/scene/SceneManager.h"
#include "src/serial/Math.h"
#include "src/system/EngineStandIn.h"

class _sLight : public _sCamera {
public:
    // id 0: the lowest free slot from 1.
    void initialize(unsigned long kind, unsigned long id);
    void terminate();
    void enable(bool on) { bEnable = on; }
    static _sLight* get(unsigned long id);

    uint32_t ulLightID = 0;
    uint32_t ulLightKind = 0;
    bool bEnable = false;
    _sSerial::_sVector4d vAmbient;
    _sSerial::_sVector4d vDiffuse;
    _sSerial::_sVector4d vSpecular;
};

namespace viewer_pending {

void initialize(_sSceneManager& pass, uint32_t slot);
void setViewportClearMode(_sSceneManager& pass, bool colour, bool depth, const _sSerial::_sColor8& clearColour);
void beginPacketList(_sSceneManager& pass);
void initializeWorkBuffer(unsigned long bytes, unsigned long count);
void terminateWorkBuffer();
void fixInitialize(bool font, const char* folder);
void fixPut(long column, long row, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));

}  // namespace viewer_pending
