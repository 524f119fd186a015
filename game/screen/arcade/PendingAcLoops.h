// PLACEHOLDER: the arcade screens not built yet. Each takes the plainest
// exit of its row in the arcade flow after one frame. The issue that builds
// a screen replaces its line here by the screen's own class.
#pragma once

#include "game/core/MtrLoop.h"

// Goes to the arcade child `next`, or with `top` set to that top mode.
template <long next, bool top = false>
class pendingAcLoop : public mtrLoop {
public:
    void init() override {}
    void exec() override;
    void finish() override {}
};

void pendingAcHandOver(long next, bool top);

template <long next, bool top>
void pendingAcLoop<next, top>::exec() {
    if (getCounter() == 0) pendingAcHandOver(next, top);
}

// The ending's trophy calls already have their stand-in of that name.
using pendingAcEndingLoop = pendingAcLoop<19>;    // EndingGameover
using usrAcStaffrollLoop = pendingAcLoop<17>;     // Ranking
using usrAcNameentryLoop = pendingAcLoop<17>;     // Ranking
using usrAcRankingLoop = pendingAcLoop<19>;       // EndingGameover
