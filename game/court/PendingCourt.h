// PLACEHOLDER: the camera director, the officials and the crowd as far as
// the game root object creates and calls them, until the court presentation
// lands. The director holds two still cameras and counts its steps.
#pragma once

#include "src/scene/Camera.h"

class camera {
public:
    virtual ~camera() = default;
    virtual void procMain() { ++steps; }
    virtual _sCamera* getCamera() { return &first_; }
    _sCamera* getCamera2() { return &second_; }
    bool isSplit_screen() const { return split; }

    int mode = 0;
    bool split = false;
    long steps = 0;

private:
    _sCamera first_;
    _sCamera second_;
};

class courtOfficialManager {};
class courtOfficialLoad {
public:
    void initLoadMotion() {}
    bool execLoadMotion() { return true; }
};
class CAudience2DManager {};
class CAudience2DLoad {};
