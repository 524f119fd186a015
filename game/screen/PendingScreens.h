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

class usrAdvLoop : public usrIdleLoop {};
class usrMenuLoop : public usrIdleLoop {};
class usrAcLoop : public usrIdleLoop {};
class usrChLoop : public usrIdleLoop {};
class usrOptionLoop : public usrIdleLoop {};
