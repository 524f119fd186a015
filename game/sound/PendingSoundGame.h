// PLACEHOLDER: what the sound and the umpire calls read of the camera
// director and the screens, until those land. The sound object owns one;
// tests fill it. Each block names what replaces it.
#pragma once

#include "src/scene/Camera.h"
#include "src/serial/Math.h"

struct PendingSoundGame {
    // camera: the director's current eye, target and mode word,
    // camera::vecGameUpVec and camera::setupCamera.
    _sSerial::_sVector3d cameraEye{0.0f, 60.0f, 300.0f};
    _sSerial::_sVector3d cameraTarget{0.0f, 0.0f, 0.0f};
    long cameraMode = 18;
    _sSerial::_sVector3d upVec{0.0f, 1.0f, 0.0f};
    void setupCamera(_sCamera* c) const {
        c->setLookAt();
        c->setPerspective(0.6f, 640.0f / 480.0f, 1.0f, 10000.0f);
    }

    // The opponent is the other side's first slot, the partner the slot two
    // along (doubles).
    static long opponentSlot(long plno) { return (plno + 1) & 1; }
    static long partnerSlot(long plno) { return (plno + 2) & 3; }

    // usrAdvLoop::getAdvdemo: the attract scene now running.
    long advdemo = 0;
    // courtOfficialManager: whether the stage has a net umpire.
    bool netUmpire = true;
    // ch_match::playVoice_challenge: its calls are counted.
    long challengeVoices = 0;
};
