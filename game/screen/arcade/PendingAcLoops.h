// PLACEHOLDER: the arcade screens not built yet. Each takes the plainest
// exit of its row in the arcade flow after one frame; the loading screen
// loads the match (gameload) and goes on once it is loaded. The issue that
// builds a screen replaces its line here by the screen's own class.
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

class usrAcLoadLoop : public mtrLoop {
public:
    void init() override;
    void exec() override;
    void finish() override {}
};

using usrAcReplayLoop = pendingAcLoop<8>;         // Winlose
using usrAcWinloseLoop = pendingAcLoop<3>;        // Start
using usrAcChangeendLoop = pendingAcLoop<3>;      // Start
using usrAcGamesetmatchLoop = pendingAcLoop<11>;  // Stats
using usrAcGameoverLoop = pendingAcLoop<1, true>; // the attract mode
using usrAcTobecontinuedLoop = pendingAcLoop<1, true>;
using usrAcEndingGameoverLoop = pendingAcLoop<1, true>;
