#include "game/screen/arcade/PendingAcLoops.h"

#include "game/core/Tennis.h"
#include "game/match/Game.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/arcade/AcLoop.h"

void pendingAcHandOver(long next, bool top) {
    tennis* t = g_pTennis;
    if (t != nullptr) t->procCamera();
    if (!top)
        screen::setMode(next);
    else if (t != nullptr && t->pLoopManager_ != nullptr)
        t->pLoopManager_->setMode(next);
}

void usrAcLoadLoop::init() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    if (auto* parent = dynamic_cast<usrAcLoop*>(t->pLoop_[3]); parent != nullptr && screen::inTopMode(3)) {
        parent->entryVelkoraSettings();
        parent->initVelkoraSettings();
    }
    if (t->pGameLoad_ != nullptr) t->pGameLoad_->init();
}

void usrAcLoadLoop::exec() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    t->procCamera();
    if (t->pGameLoad_ == nullptr || t->pGameLoad_->exec()) screen::setMode(usrAcLoop::kGAMEINIT);
}
