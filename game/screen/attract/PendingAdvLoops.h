// PLACEHOLDER: the attract scenes not built yet (load screens, demo match,
// how to play, ranking board, player introduction). Each goes back to the
// maker logo after one frame. The issue that builds a scene replaces its
// line here by the screen's own class, and deletes this file when nothing
// is left.
#pragma once

#include "game/core/MtrLoop.h"
#include "game/screen/attract/AdvLoop.h"

// Stands for the attract child `id`.
template <long id>
class pendingAdvLoop : public mtrLoop {
public:
    void init() override {}
    void exec() override {
        if (getCounter() == 0) usrAdvLoop::setChild(usrAdvLoop::kVORNLOGO);
    }
    void finish() override {}
};

using usrAdvDemoplayLoadLoop = pendingAdvLoop<usrAdvLoop::kDEMOPLAY_LOAD>;
using usrAdvDemoplayLoop = pendingAdvLoop<usrAdvLoop::kDEMOPLAY>;
using usrAdvHowtoplayLoadLoop = pendingAdvLoop<usrAdvLoop::kHOWTOPLAY_LOAD>;
using usrAdvHowtoplayLoop = pendingAdvLoop<usrAdvLoop::kHOWTOPLAY>;
using usrAdvRankingLoadLoop = pendingAdvLoop<usrAdvLoop::kRANKING_LOAD>;
using usrAdvRankingLoop = pendingAdvLoop<usrAdvLoop::kRANKING>;
using usrAdvPlayerintroLoadLoop = pendingAdvLoop<usrAdvLoop::kPLAYERINTRO_LOAD>;
using usrAdvPlayerintroLoop = pendingAdvLoop<usrAdvLoop::kPLAYERINTRO>;
