/*
 * Turns the master pad's words into one input code a frame and keeps the cursor and leaving
 * countdown for the option pages. Both run on the blink counter: decide restarts it and drawCursor
 * advances it, so a page that stops drawing never leaves.
 */
#include "game/screen/option/OptionPage.h"

#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/sound/Sound.h"
#include "sceneframe/Fix.h"

namespace {

// Each direction accepts either of two bits.
constexpr uint32_t kUP = 0x1 | 0x10;
constexpr uint32_t kDOWN = 0x2 | 0x20;
constexpr uint32_t kLEFT = 0x4 | 0x40;
constexpr uint32_t kRIGHT = 0x8 | 0x80;
constexpr uint32_t kPUSH = 0x400;

const pad* masterPad() {
    if (g_pTennis == nullptr || g_pTennis->pPad_ == nullptr) return nullptr;
    long side = g_pTennis->pVs_ != nullptr ? g_pTennis->pVs_->getGame_master() : -1;
    // Also catches the -1 used when there is no versus object.
    if (side < 0 || side >= tennis::kPads) side = 0;
    return g_pTennis->pPad_[side];
}

}  // namespace

uint32_t usrOptionPage::masterTrigger() {
    const pad* p = masterPad();
    return p != nullptr ? p->getTrigger() : 0;
}

uint32_t usrOptionPage::masterMoves() {
    const pad* p = masterPad();
    // Repeats count for directions only; a held push does not fire again.
    return p != nullptr ? p->getTrigger() | p->getRepeat() : 0;
}

int32_t usrOptionPage::firstInput() {
    const uint32_t moves = masterMoves();
    if (moves & kUP) return kINPUT_UP;
    if (moves & kDOWN) return kINPUT_DOWN;
    if (moves & kLEFT) return kINPUT_LEFT;
    if (moves & kRIGHT) return kINPUT_RIGHT;
    if (masterTrigger() & kPUSH) return kINPUT_PUSH;
    return kINPUT_NONE;
}

// Up together with a push gives 5 here but 1 from firstInput.
int32_t usrOptionPage::decodeInput() {
    const uint32_t moves = masterMoves();
    int32_t code = kINPUT_NONE;
    if (moves & kUP) code = kINPUT_UP;
    if (moves & kDOWN) code = kINPUT_DOWN;
    if (moves & kLEFT) code = kINPUT_LEFT;
    if (moves & kRIGHT) code = kINPUT_RIGHT;
    if (masterTrigger() & kPUSH) code = kINPUT_PUSH;
    return code;
}

void usrOptionPage::resetMenu(int32_t cursor) {
    slCursor_ = cursor;
    bDecided_ = 0;
    slFrames_ = 0;
    slBlink_ = 0;
    slInput_ = kINPUT_NONE;
}

void usrOptionPage::decide(bool withSound) {
    bDecided_ = 1;
    slBlink_ = 0;
    if (withSound) sound::playSe_ok();
}

void usrOptionPage::drawCursor(int column, int row) {
    // Undecided, the cursor shows for counts 0 to 7 and hides for 8 to 15; decided, it changes
    // every 4 counts.
    const int32_t mask = bDecided_ != 0 ? 4 : 8;
    if ((slBlink_ & mask) == 0) KScene::Fix::put(column, row, ">>");
    ++slBlink_;
}

void usrOptionPage::requestPage(long id) const {
    if (pPages_ != nullptr) pPages_->setMode(id);
}

int32_t wrapStep(int32_t value, int32_t step, int32_t count) {
    if (count <= 0) return 0;
    // The remainder keeps the sign of the dividend: with count 8, 0 - 1 gives -1, which becomes 7.
    const int32_t v = (value + step) % count;
    return v < 0 ? v + count : v;
}
