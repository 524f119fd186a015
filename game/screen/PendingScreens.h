// PLACEHOLDER: the game modes and screens as far as the game root object
// creates and calls them, until they land. The top loops do nothing; the
// debug drawing counts its frames.
#pragma once

#include "game/core/MtrLoop.h"

class ch_match {};
class errorStrCheckLoad {};

class debug_prim {
public:
    static void init() { frames = 0; }
    static void draw() { ++frames; }
    static void finish() {}
    static inline long frames = 0;
};

class usrIdleLoop : public mtrLoop {
public:
    void init() override {}
    void exec() override {}
    void finish() override {}
};

// ---- added for the fades (pads and fades issue): the attract scene now
// running, 0 movie .. 4 player introduction; 1 after construction. Tests set
// it until the attract screens land.
class usrAdvLoop : public usrIdleLoop {
public:
    long getAdvdemo() const { return slAdvdemo_; }
    long slAdvdemo_ = 1;
};
// ---- end of the fades' block
class usrMenuLoop : public usrIdleLoop {};
class usrAcLoop : public usrIdleLoop {};
class usrChLoop : public usrIdleLoop {};
class usrOptionLoop : public usrIdleLoop {};
