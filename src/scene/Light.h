// _sLight: a camera with a slot in the renderer's light table, a kind, an
// on/off state and three colours. Switching a light on attaches it to the
// one global selection (LightInfo, at most four lights, the directional
// ones first), which every model copies when it is queued.
//
// The table has 256 slots: an id outside it, or a full table, registers
// nothing. Only kinds 1 and 2 have a place in the selection.
#pragma once

#include <cstdint>

#include "src/scene/Camera.h"
#include "src/serial/Math.h"

class _sLight : public _sCamera {
public:
    static constexpr uint32_t kKIND_DIRECTIONAL = 1;
    static constexpr uint32_t kKIND_SECOND = 2;
    static constexpr uint32_t kSelectionMax = 4;

    // The selection: byte 1 the attached lights, byte 2 the directional ones
    // among them, bytes 4 to 7 their slots (directional first, each group in
    // the order attached). Bytes 0 and 3 are not read.
    struct LightInfo {
        uint8_t ucReserved0 = 0;
        uint8_t ucLightNumber = 0;
        uint8_t ucDirectionalNumber = 0;
        uint8_t ucReserved3 = 0;
        uint8_t ucLightID[kSelectionMax] = {};

        bool operator==(const LightInfo&) const = default;
    };
    static_assert(sizeof(LightInfo) == 8);

    static LightInfo lightInfo;

    // Id 0 takes the lowest free slot from 1; an explicit id replaces what
    // was there. A full table or an id outside it leaves the light
    // unregistered (id 0).
    void initialize(unsigned long kind, unsigned long id);
    // Off, out of the table, kind, id and state 0.
    void terminate();
    void enable(bool on);
    bool isEnable() const { return bEnable; }
    void attach();
    void detach();

    // Null for an empty slot or one outside the table.
    static _sLight* get(unsigned long id);
    // Slots outside the table are left alone.
    static void entry(unsigned long id, _sLight* light);
    static void erase(unsigned long id);

    uint32_t ulLightID = 0;
    uint32_t ulLightKind = 0;
    bool bEnable = false;
    _sSerial::_sVector4d vAmbient;
    _sSerial::_sVector4d vDiffuse;
    _sSerial::_sVector4d vSpecular;
};
