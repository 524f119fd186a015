// PLACEHOLDER: the challenge screens not built yet (the mission result, the
// total result and the game over). Each takes the plainest exit of its row
// after one frame. The issue that builds a screen replaces its line here by
// the screen's own class.
#pragma once

#include "game/core/MtrLoop.h"

// Goes to the challenge child `next`, or with `top` set to that top mode.
void pendingChHandOver(long next, bool top);

template <long next, bool top = false>
class pendingChLoop : public mtrLoop {
public:
    void init() override {}
    void exec() override {
        if (getCounter() == 0) pendingChHandOver(next, top);
    }
    void finish() override {}
};

using usrChResultLoop = pendingChLoop<1>;         // mission select
using usrChTotalResultLoop = pendingChLoop<1>;    // mission select
using usrChGameoverLoop = pendingChLoop<1, true>; // the attract mode
