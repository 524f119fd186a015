// PLACEHOLDER: the least scene object a ball is drawn through until the
// scene framework's KScene::SceneObj lands; it takes the same calls and only
// keeps what it was given (nothing is drawn). Replace the alias with
// KScene::SceneObj then.
#pragma once

#include "src/serial/Math.h"

class _sSceneManager;

namespace KScene {
class SceneDatabase;
}

class PendingSceneObj {
public:
    PendingSceneObj(_sSceneManager* manager, KScene::SceneDatabase* database, int skeleton, bool perBone, int, int,
                    int)
        : manager(manager), database(database), skeleton(skeleton), perBone(perBone) {}
    static void destroy(PendingSceneObj*& p) {
        delete p;
        p = nullptr;
    }

    void setLightId(int id) { lightId = id; }
    void setWorldMatrix(const _sSerial::_sMatrix34* m) { world = *m; }
    void enableForcedAlpha(bool on) { forcedAlpha = on; }
    void setTransparency(float a) { transparency = a; }
    void update(float) { ++updates; }
    void addScene() { ++added; }

    _sSceneManager* manager;
    KScene::SceneDatabase* database;
    int skeleton;
    bool perBone;
    int lightId = 0;
    _sSerial::_sMatrix34 world = _sSerial::_sMatrix34::unit;
    bool forcedAlpha = false;
    float transparency = 1.0f;
    long updates = 0;
    long added = 0;
};

using ballSceneObj = PendingSceneObj;
