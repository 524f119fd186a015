// PLACEHOLDER: the menu screens not built yet. Each, on its first frame,
// takes the tournament course for a game master who has none yet and goes
// to the arcade mode. The issue that builds a screen replaces its line here
// by the screen's own class, and deletes this file and PendingMenuLoops.cpp
// when no line is left.
#pragma once

#include "game/core/MtrLoop.h"

void pendingMenuHandOver();

// The menu child of that id.
template <long id>
class pendingMenuLoop : public mtrLoop {
public:
    void init() override {}
    void exec() override {
        if (getCounter() == 0) pendingMenuHandOver();
    }
    void finish() override {}
};

using usrGearcolorLoop = pendingMenuLoop<5>;
using usrItemMedalLoop = pendingMenuLoop<6>;
using usrItemGearLoop = pendingMenuLoop<7>;
using usrItemPlaystyleLoop = pendingMenuLoop<8>;
