/*
 * Steps the camera first, then switches mode; a top switch is dropped when the game or its loop
 * manager is absent.
 */
#include "game/screen/arcade/PendingAcLoops.h"

#include "game/core/Tennis.h"
#include "game/screen/ScreenParent.h"

void pendingAcHandOver(long next, bool top) {
    tennis* t = g_pTennis;
    if (t != nullptr) t->procCamera();
    if (!top)
        screen::setMode(next);
    else if (t != nullptr && t->pLoopManager_ != nullptr)
        t->pLoopManager_->setMode(next);
}
