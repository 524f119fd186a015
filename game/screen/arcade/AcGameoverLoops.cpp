/*
 * Runs the closing screens between a match or ending and the attract mode. Each init goes through
 * begin, which resets the frame counter, collects the card results and starts the plate; each exec
 * then draws those results and asks mayLeave whether the cards are out and enough frames have
 * passed. When it agrees, leave switches the top mode, while the match, replay memory and plate
 * are released separately in finish. The screens differ in their music, plate, camera handling and
 * whether a button may shorten the wait.
 */
#include "game/screen/arcade/AcGameoverLoops.h"

#include "game/core/Credit.h"
#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/effect/VkUtil.h"
#include "game/hud/Hud.h"
#include "game/match/Game.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/ScreenCard.h"
#include "game/screen/arcade/AcLoop.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

constexpr int kPLATE = 88;
constexpr long kTOP_ATTRACT = 1;

void setSceneMode(bool on) {
    if (g_pTennis != nullptr && g_pTennis->pHud_ != nullptr) g_pTennis->pHud_->sceneMode = on;
}

}  // namespace

// ---- shared ----

acGameoverScreen::~acGameoverScreen() { vk_util::destroyVelkoraData(1, &pPlate_, &pPlateResource_); }

// The counter and old results are cleared before the null test, so a screen without a game object
// still starts from zero. The previous plate is destroyed before its pointers are filled again,
// because a repeated init would otherwise lose the old handle. The plate can stay null when no
// resource or manager exists, so callers must test it.
void acGameoverScreen::begin(int effect, int trunk) {
    tennis* t = g_pTennis;
    slFrame_ = 0;
    results_.clear();
    if (t == nullptr) return;
    if (t->pPlayer_ != nullptr)
        for (long slot = 0; slot < tennis::kPlayers; ++slot) {
            player* p = t->pPlayer_[slot];
            // Only entered players with a number from 0 to 3 and a card in use contribute results;
            // the slot itself is mapped through vs::getPlayer.
            if (p == nullptr || p->bEntry == 0 || p->slPlayer < 0 || p->slPlayer > 3 || !p->isUse_card()) continue;
            results_.read(vs::getPlayer(slot), *p);
        }
    vk_util::destroyVelkoraData(1, &pPlate_, &pPlateResource_);
    vk_util::createResource(effect, &pPlateResource_);
    KScene::VkManager* m = KScene::VkManager::instance_.load(std::memory_order_acquire);
    if (pPlateResource_ != nullptr && m != nullptr) pPlate_ = m->createHandle(pPlateResource_, trunk);
    if (pPlate_ != nullptr) pPlate_->play();
    setSceneMode(true);
    screen::openCardWindows(false);
}

void acGameoverScreen::draw_card() {
    // Cleared ahead of the early return, so getShown reports 0 during an event instead of messages
    // from an earlier frame.
    for (auto& side : slShown_)
        for (int32_t& line : side) line = 0;
    const tennis* t = g_pTennis;
    if (t == nullptr || (t->pBackup_ != nullptr && t->pBackup_->isEvent())) return;
    for (int32_t side = 0; side < 2; ++side) {
        results_.show(side);
        results_.messages(side, slShown_[side]);
    }
}

// Dereferences the game object unchecked, so callers test g_pTennis first. Without a card manager
// only the time rules count.
bool acGameoverScreen::mayLeave(long minimum, bool skip) {
    tennis* t = g_pTennis;
    cardManager* cards = t->pCardManager_;
    if (cards != nullptr) {
        cards->exec_jvs_output();
        cards->set_card_cue(kCUE_EJECT);
    }
    // The cards come before both time rules: neither the minimum nor the skip button ends the
    // screen while the eject cue is unfinished.
    if (cards != nullptr && (!cards->isNext() || !cards->isFinishedCue(kCUE_EJECT))) return false;
    // The comparison is strict and exec raises the counter last, so with a minimum of 300 the
    // first frame that passes is 301, the 302nd exec after init.
    if (slFrame_ > minimum) return true;
    const playerManager* pm = t->pPlayerManager_;
    return skip && pm != nullptr && pm->check_skip_button(0) && slFrame_ > pm->getCnt_skip_max();
}

void acGameoverScreen::leave(bool rating) {
    tennis* t = g_pTennis;
    if (t->pCardManager_ != nullptr) t->pCardManager_->reset_card_cue();
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setGameover();
    // The rating request is placed on the attract loop before the mode switch below; the cast
    // yields null if that slot holds another loop type.
    if (rating && tennis::getCountry() == 2)
        if (auto* attract = dynamic_cast<usrAdvLoop*>(t->pLoop_[kTOP_ATTRACT])) attract->setStart_rating();
    if (t->pLoopManager_ != nullptr) t->pLoopManager_->setMode(kTOP_ATTRACT);
}

void acGameoverScreen::finish() {
    tennis* t = g_pTennis;
    if (t != nullptr) {
        if (t->pGame_ != nullptr) t->pGame_->finish();
        if (t->pGameLoad_ != nullptr) t->pGameLoad_->finish();
        if (t->pReplay_ != nullptr) t->pReplay_->free_mem();
        if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setGameover();
    }
    vk_util::destroyVelkoraData(1, &pPlate_, &pPlateResource_);
    setSceneMode(false);
    screen::closeCardWindows();
}

// ---- game over after a refused continue ----

void usrAcGameoverLoop::init() {
    tennis* t = g_pTennis;
    begin(kPLATE, 1);
    if (t == nullptr) return;
    if (camera* cam = t->pCamera_) {
        cam->slMode = camera::kMODE_GAMEOVER;
        cam->reset();
    }
    if (t->pSound_ != nullptr) {
        t->pSound_->stopBgmAll();
        t->pSound_->setBgm_gameover();
    }
    if (t->pCredit_ != nullptr) t->pCredit_->setGameover_seq();
}

void usrAcGameoverLoop::exec() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    if (mayLeave(kMINIMUM, true)) {
        leave(true);
    } else {
        // The match keeps running behind the screen only while it stays; on the leaving frame
        // neither the match nor the card messages are processed.
        if (t->pGame_ != nullptr) t->pGame_->exec();
        draw();
    }
    ++slFrame_;
}

// ---- end of the run ----

void usrAcEndingGameoverLoop::init() {
    tennis* t = g_pTennis;
    if (t != nullptr) {
        tennis::resetFramerate_mode();
        if (t->pFade_ != nullptr) t->pFade_->stopCapture_screen();
        t->setSM_clearMode(255, 255, 255);
        if (auto* parent = dynamic_cast<usrAcLoop*>(t->pLoop_[3])) parent->ucRanking_ = 0;
    }
    begin(kPLATE, 1);
    if (t == nullptr) return;
    if (pPlate_ != nullptr) pPlate_->setCurrentMomentumId(1, -1, 1);
    if (t->pSound_ != nullptr) {
        t->pSound_->stopSoundAll();
        t->pSound_->setBgm_gameover();
    }
    if (t->pCredit_ != nullptr) t->pCredit_->setGameover_seq();
}

void usrAcEndingGameoverLoop::exec() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    t->procCamera();
    draw();
    // Tested after drawing, so unlike the refused continue, the leaving frame still shows the card
    // messages.
    if (mayLeave(kMINIMUM, true)) leave(true);
    ++slFrame_;
}

// ---- to be continued ----

void usrAcTobecontinuedLoop::init() {
    tennis* t = g_pTennis;
    if (t != nullptr) {
        tennis::resetFramerate_mode();
        if (t->pFade_ != nullptr) t->pFade_->stopCapture_screen();
    }
    // Inside this class kPLATE is the member constant 128, which hides the 88 at the top of the
    // file.
    begin(kPLATE, 0);
    if (t == nullptr) return;
    if (pPlate_ != nullptr) pPlate_->step = 2.0f;
    if (t->pSound_ != nullptr) {
        t->pSound_->stopSoundAll();
        t->pSound_->setBgm(0, kTRACK);
        t->pSound_->startBgm(0);
    }
}

void usrAcTobecontinuedLoop::exec() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    t->procCamera();
    draw();
    if (slFrame_ == kTURN && pPlate_ != nullptr) pPlate_->setCurrentMomentumId(1, -1, 2);
    // Skip is off here, so the button cannot shorten the 600 frames.
    if (mayLeave(kMINIMUM, false)) {
        leave(false);
        if (t->pVs_ != nullptr) t->pVs_->reset(t->pVs_->getGame_master());
    }
    ++slFrame_;
}
