/*
 * Polls the global tennis object for a start request or a coin, hands over to the top menu and
 * tears the match down; where an object is missing, that counts as no input or no work.
 */
#include "game/screen/attract/AdvShared.h"

#include "game/core/Credit.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/match/Game.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace adv {

namespace {

constexpr long kTOP_MENU = 2;

}  // namespace

bool startRequested() { return g_pTennis != nullptr && g_pTennis->pVs_ != nullptr && g_pTennis->pVs_->isReq_start_game(); }

// Without the tennis object nothing happens, not even the sound; a missing manager or pVs_ is
// skipped and the sound still plays.
void startGame(bool okSound) {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    if (t->pLoopManager_ != nullptr) t->pLoopManager_->setMode(kTOP_MENU);
    if (t->pVs_ != nullptr) t->pVs_->setStart_game();
    if (okSound)
        sound::playSe_ok();
    else
        sound::playSe_gamestart();
}

bool startRequest() {
    if (!startRequested()) return false;
    startGame(false);
    return true;
}

bool coin() { return g_pTennis != nullptr && g_pTennis->pCredit_ != nullptr && g_pTennis->pCredit_->getSound() != 0; }

void endMatch() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    if (t->pGame_ != nullptr) t->pGame_->finish();
    if (t->pGameLoad_ != nullptr) t->pGameLoad_->finish();
}

void hide(KScene::VkHandle* h) {
    if (h == nullptr) return;
    h->running = false;
    h->visible = false;
}

}  // namespace adv
