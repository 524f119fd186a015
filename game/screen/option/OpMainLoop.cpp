/*
 * Runs the option menu and turns the chosen line into a page or mode change. Moves act at once,
 * while a push only marks the line as decided; the change follows in leave once the blink counter,
 * advanced by draw, has run far enough. The frame count keeps a push from acting on the page's
 * first frame.
 */
#include "game/screen/option/OpMainLoop.h"

#include "game/core/Tennis.h"
#include "game/sound/Sound.h"
#include "sceneframe/Fix.h"

namespace {

// The page the option menu's line opens; EXIT leaves for the menu mode.
constexpr long kTESTMODE_LINE = 6;
constexpr long kTESTMODE_PAGE = 7;
constexpr long kEXIT_LINE = 7;
constexpr long kMENU_MODE = 2;
constexpr int32_t kMENU_TRACK = 30;

}  // namespace

// The order is tied to leave, which derives the page from the line number.
const char* const usrOpMainLoop::astrItem_[kLINES] = {
    "SOUND_SETTING", "CARD_TEST", "CARD_EDIT", "AUDIENCE_TEST", "VK_TEST", "PLAYER_MODEL_TEST", "TESTMODE", "EXIT",
};

void usrOpMainLoop::init() {
    resetMenu();
    // The menu is reset before this test, so it works without sound too.
    if (g_pTennis == nullptr || g_pTennis->pSound_ == nullptr) return;
    g_pTennis->pSound_->stopSoundAll();
    g_pTennis->pSound_->setBgm(0, kMENU_TRACK);
    g_pTennis->pSound_->startBgm(0);
}

void usrOpMainLoop::exec() {
    if (g_pTennis != nullptr) g_pTennis->procCamera();
    if (bDecided_ != 0) {
        if (isLeaving()) leave();
    } else {
        const int32_t input = firstInput();
        switch (input) {
        case kINPUT_UP:
        case kINPUT_DOWN:
            slCursor_ = wrapStep(slCursor_, input == kINPUT_UP ? -1 : 1, kLINES);
            slBlink_ = 0;
            sound::playSe_cursor();
            break;
        case kINPUT_PUSH:
            // Not the push that opened the page.
            if (slFrames_ > 0) decide();
            break;
        default: break;
        }
    }
    draw();
    countFrame();
}

void usrOpMainLoop::leave() {
    if (slCursor_ == kEXIT_LINE) {
        if (g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr) g_pTennis->pLoopManager_->setMode(kMENU_MODE);
    } else if (slCursor_ == kTESTMODE_LINE) {
        requestPage(kTESTMODE_PAGE);
    } else {
        if (g_pTennis != nullptr) g_pTennis->setGameType(0);
        requestPage(slCursor_ + 1);
    }
}

void usrOpMainLoop::draw() {
    KScene::Fix::put(35, 15, "[OPTION]");
    for (int32_t i = 0; i < kLINES; ++i) KScene::Fix::put(40, 17 + i, "%s", astrItem_[i]);
    drawCursor(38, 17 + slCursor_);
}
