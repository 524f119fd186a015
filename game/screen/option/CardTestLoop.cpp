/*
 * Blanks a card through a state machine that takes at most one step a frame. The usual path runs
 * from the lock wait through a search, whose result supplies the ids, to a write of zeros and the
 * unlock wait, then back to STANDBY for the next card. A failed job or a search that finds nothing
 * goes straight to the unlock wait. The reader is stepped before the state is looked at, also
 * while the page is leaving.
 */
#include "game/screen/option/CardTestLoop.h"

#include "game/core/Tennis.h"
#include "sceneframe/Fix.h"

// Indexed by slState_ in draw, so the order must match the enum.
const char* const usrCardTestLoop::astrState_[kEXEC_STATES] = {
    "kEXEC_STANDBY",   "kEXEC_LOCK_WAIT",  "kEXEC_READ_INIT",  "kEXEC_READ_EXEC",   "kEXEC_READ_DONE",
    "kEXEC_WRITE_INIT", "kEXEC_WRITE_EXEC", "kEXEC_WRITE_DONE", "kEXEC_UNLOCK_WAIT",
};

void usrCardTestLoop::init() {
    resetMenu();
    resetLock();
}

void usrCardTestLoop::finish() {
    slState_ = 0;
    slInput_ = kINPUT_NONE;
    slPort_ = 0;
}

void usrCardTestLoop::exec() {
    if (g_pTennis != nullptr) g_pTennis->procCamera();
    stepReader();
    if (bDecided_ != 0) {
        // STANDBY is not stepped while leaving: a card put in now stays
        // unlocked.
        if (isLeaving()) requestPage(0);
    } else {
        slInput_ = decodeInput();
        if (slInput_ != kINPUT_NONE) slBlink_ = 0;
        // One line: up and down keep the cursor on EXIT.
        if (slInput_ == kINPUT_PUSH && slCursor_ == 0 && slState_ == kEXEC_STANDBY) decide(false);
        else step();
    }
    // Needed while leaving too: drawCursor advances the blink counter that isLeaving tests.
    draw();
    countFrame();
}

void usrCardTestLoop::step() {
    switch (slState_) {
    case kEXEC_STANDBY:
        if (lockCardIn()) slState_ = kEXEC_LOCK_WAIT;
        break;
    case kEXEC_LOCK_WAIT:
        if (lockWaited(true)) slState_ = kEXEC_READ_INIT;
        break;
    case kEXEC_READ_INIT:
        if (readerPresent() && requestSearch()) slState_ = kEXEC_READ_EXEC;
        break;
    case kEXEC_READ_EXEC: onJob(searchResponse(), kEXEC_READ_DONE, kEXEC_UNLOCK_WAIT); break;
    case kEXEC_READ_DONE:
        // Without a found card there is no id to address a write to.
        if (result_.count == 0) release(kEXEC_UNLOCK_WAIT);
        else slState_ = kEXEC_WRITE_INIT;
        break;
    case kEXEC_WRITE_INIT:
        if (!readerPresent()) break;
        // Built anew on each try, so a request the reader did not take is simply repeated next
        // frame.
        prepareWrite();
        if (requestWrite()) slState_ = kEXEC_WRITE_EXEC;
        break;
    case kEXEC_WRITE_EXEC: onJob(writeResponse(), kEXEC_WRITE_DONE, kEXEC_UNLOCK_WAIT); break;
    case kEXEC_WRITE_DONE: release(kEXEC_UNLOCK_WAIT); break;
    case kEXEC_UNLOCK_WAIT:
        // The switch must open before STANDBY can lock again, so a card left in place is not
        // blanked over and over.
        if (lockWaited(false)) slState_ = kEXEC_STANDBY;
        break;
    default: slState_ = kEXEC_STANDBY; break;
    }
}

void usrCardTestLoop::draw() {
    KScene::Fix::put(20, 3, "[ CLEAN CARD DATA : ONLY PORT0 ]");
    KScene::Fix::put(25, 18, "EXIT");
    drawStatus(astrState_[slState_]);
    drawCursor(23, 18 + slCursor_);
}
