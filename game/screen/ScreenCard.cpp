#include "game/screen/ScreenCard.h"

#include "game/core/Tennis.h"
#include "game/data/CardManager.h"
#include "game/player/PlayerManager.h"

namespace screen {

namespace {

cardManager* cards() { return g_pTennis != nullptr ? g_pTennis->pCardManager_ : nullptr; }

}  // namespace

bool CardWrite::tryWrite() {
    cardManager* c = cards();
    return c != nullptr && c->set_card_cue(kCUE_WRITE) != 0;
}

void CardWrite::request() { pending_ = !tryWrite(); }

void CardWrite::exec() {
    if (pending_ && tryWrite()) pending_ = false;
    cardManager* c = cards();
    const playerManager* players = g_pTennis != nullptr ? g_pTennis->pPlayerManager_ : nullptr;
    if (c == nullptr || players == nullptr || pending_) return;
    if (players->isCard_writing() && c->isFinishedCue(kCUE_WRITE)) c->set_card_cue(kCUE_COMPLETE);
}

}  // namespace screen
