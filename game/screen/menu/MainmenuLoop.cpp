/*
 * Draws a four-line text menu and carries out the chosen line. exec moves the cursor until a shot
 * press decides, then keeps drawing until the inherited isLeaving allows act to run. act sets the
 * game type where the line has one, switches the mode and prepares the players for the game
 * master's slot.
 */
#include "game/screen/menu/MainmenuLoop.h"

#include "game/ai/AiLearn.h"
#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/player/PlayerManager.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/sound/Sound.h"
#include "sceneframe/Fix.h"

namespace {

constexpr long kTOP_OPTION = 7;

}  // namespace

const char* const usrMainmenuLoop::astrItem_[kLINES] = {"ARCADE", "VERSUS", "WATCH", "OPTION"};

void usrMainmenuLoop::init() {
    resetMenu();
    tennis* t = g_pTennis;
    tennis::resetFramerate_mode();
    if (t == nullptr) return;
    t->setSM_clearMode(128, 128, 192);
    if (t->pFade_ != nullptr) {
        t->pFade_->stopCapture_screen();
        t->pFade_->stopFade();
    }
    if (t->pSound_ != nullptr) {
        t->pSound_->setBgm_menu();
        t->pSound_->startBgm(0);
    }
}

void usrMainmenuLoop::exec() {
    if (g_pTennis != nullptr) g_pTennis->procCamera();
    if (bDecided_ == 0) {
        const int32_t input = firstInput();
        if (input == kINPUT_UP || input == kINPUT_DOWN) {
            slCursor_ = wrapStep(slCursor_, input == kINPUT_UP ? -1 : 1, kLINES);
            slBlink_ = 0;
            sound::playSe_cursor();
        }
    }
    draw();
    // Not the press that opened the menu.
    if (bDecided_ == 0 && slFrames_ > 0 && (masterTrigger() & 0x400) != 0) {
        decide();
        return;
    }
    if (isLeaving()) act();
    countFrame();
}

// Taken again every frame until the switch is carried out.
void usrMainmenuLoop::act() {
    tennis* t = g_pTennis;
    usrMenuLoop* parent = usrMenuLoop::get();
    if (t == nullptr) return;
    mtrLoopManager* menu = parent != nullptr ? parent->getManager() : nullptr;
    switch (slCursor_) {
    // ARCADE and WATCH open the same character selection and differ only in the game type, 0 or 4,
    // which is set before the switch.
    case 0:
        t->setGameType(0);
        if (menu != nullptr) menu->setMode(usrMenuLoop::kCHARSELECT);
        break;
    case 1:
        t->setGameType(1);
        if (menu != nullptr) menu->setMode(usrMenuLoop::kVSPOSITION);
        break;
    case 2:
        // Watching starts no play-time stopwatch.
        t->setGameType(4);
        if (menu != nullptr) menu->setMode(usrMenuLoop::kCHARSELECT);
        break;
    default:
        // OPTION is a mode of the top manager, not a child of the menu, and it leaves the game
        // type as it was.
        if (t->pLoopManager_ != nullptr) t->pLoopManager_->setMode(kTOP_OPTION);
        break;
    }
    // Reached from all four lines, OPTION included. Without a vs object slot 0 is taken. The reset
    // has to come before set_player, or it would follow the registration of the master's slot.
    const long slot = t->pVs_ != nullptr ? t->pVs_->getGame_master_plno() : 0;
    if (t->pPlayerManager_ != nullptr) {
        t->pPlayerManager_->reset();
        t->pPlayerManager_->set_player(slot);
    }
    if (t->pAiLearn_ != nullptr) t->pAiLearn_->initPerCredit(slot);
}

void usrMainmenuLoop::draw() {
    KScene::Fix::put(35, 15, 7, "[MAIN MENU]");
    for (int32_t i = 0; i < kLINES; ++i) KScene::Fix::put(40, 17 + i, 7, "%s", astrItem_[i]);
    drawCursor(38, 17 + slCursor_);
}
