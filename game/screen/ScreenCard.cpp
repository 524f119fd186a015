/*
 * Passes write requests to the card manager, holding a refused one until a later exec gets it
 * accepted, and sends the completing cue once the write has finished. It also opens and closes the
 * card windows. The managers are looked up anew on each call and may be absent.
 */
#include "game/screen/ScreenCard.h"

#include "game/core/Tennis.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/player/PlayerManager.h"

namespace screen {

namespace {

cardManager* cards() { return g_pTennis != nullptr ? g_pTennis->pCardManager_ : nullptr; }

}  // namespace

bool CardWrite::tryWrite() {
    cardManager* c = cards();
    return c != nullptr && c->set_card_cue(kCUE_WRITE) != 0;
}

// A missing card manager counts as a refusal, so the request stays pending.
void CardWrite::request() { pending_ = !tryWrite(); }

void CardWrite::retry() {
    if (pending_ && tryWrite()) pending_ = false;
}

void CardWrite::exec() {
    retry();
    cardManager* c = cards();
    const playerManager* players = g_pTennis != nullptr ? g_pTennis->pPlayerManager_ : nullptr;
    // While the request is pending its cue was not accepted, so a finished state would not belong
    // to this write.
    if (c == nullptr || players == nullptr || pending_) return;
    if (players->isCard_writing() && c->isFinishedCue(kCUE_WRITE)) c->set_card_cue(kCUE_COMPLETE);
}

void openCardWindows(bool cardPictures) {
    cardManager* c = cards();
    if (c == nullptr) return;
    CCardResultWindowManager* result = c->resultWindow();
    if (result != nullptr) result->init();
    c->set_NoLifeContinue_flag();
    // A side's window is opened only after init has run on the manager.
    if (result != nullptr && cardPictures)
        for (int32_t side = 0; side < 2; ++side)
            if (c->isEjectDisplay(side)) result->window_open_card(side);
    if (CCardYesNoWindowManager* yesNo = c->writeErrorWindow()) yesNo->init();
}

void closeCardWindows() {
    cardManager* c = cards();
    if (c == nullptr) return;
    if (CCardResultWindowManager* result = c->resultWindow()) result->finish();
    if (CCardYesNoWindowManager* yesNo = c->writeErrorWindow()) yesNo->finish();
}

}  // namespace screen
