/*
 * Settles the course of an undecided game master, then switches the top loop manager to mode 3.
 */
#include "game/screen/menu/PendingMenuLoops.h"

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/player/Player.h"

void pendingMenuHandOver() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    t->procCamera();
    const vs* sides = t->pVs_;
    if (sides != nullptr && sides->isThere_game_master() && t->pPlayer_ != nullptr) {
        const long slot = sides->getGame_master_plno();
        player* p = slot >= 0 && slot < tennis::kPlayers ? t->pPlayer_[slot] : nullptr;
        // A course already decided is kept; the switch below happens even when no game master is
        // found.
        if (p != nullptr && !p->isDecided_ac_mode()) p->setAc_mode(0);
    }
    if (t->pLoopManager_ != nullptr) t->pLoopManager_->setMode(3);
}
