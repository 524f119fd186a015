/*
 * Runs the camera step, then sets the next mode on the top manager or, when slot 4 holds the
 * challenge loop, on its child manager.
 */
#include "game/screen/challenge/PendingChLoops.h"

#include "game/core/Tennis.h"
#include "game/screen/challenge/ChLoop.h"

void pendingChHandOver(long next, bool top) {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    t->procCamera();
    if (top) {
        if (t->pLoopManager_ != nullptr) t->pLoopManager_->setMode(next);
    } else if (const auto* parent = dynamic_cast<const usrChLoop*>(t->pLoop_[4]); parent != nullptr && parent->getManager() != nullptr) {
        parent->getManager()->setMode(next);
    }
}
