/*
 * Keeps a loading screen running while the match data loads, then hands over to the game init
 * mode. init picks the kind of load, starts the loader and prepares the arcade parent's effects;
 * exec advances the loader each frame, and draw triggers effects and sounds at fixed frame
 * numbers. Once loaded, a challenge waits for confirmation in execChallenge, while the other kinds
 * wait for their own minimum time. A versus hold abandons the load instead.
 */
#include "game/screen/arcade/AcLoadLoop.h"

#include "game/core/Fade.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/effect/VkUtil.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/screen/challenge/ChLoop.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/challenge/ChLoop.h"
#include "game/screen/arcade/AcLoop.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

// Null without a game object or when the slot holds another loop type, so callers must test the
// result.
usrAcLoop* arcade() { return g_pTennis != nullptr ? dynamic_cast<usrAcLoop*>(g_pTennis->pLoop_[3]) : nullptr; }
usrChLoop* challenge() { return g_pTennis != nullptr ? dynamic_cast<usrChLoop*>(g_pTennis->pLoop_[4]) : nullptr; }

constexpr uint32_t kDECIDE = 0x400;

}  // namespace

// The challenge mode is tested first and wins over any game type. In game type 0, round 6 gives
// kBOSS, while any other round or a missing match gives kSINGLES.
long usrAcLoadLoop::loadKind() {
    const tennis* t = g_pTennis;
    if (screen::inTopMode(4)) return kCHALLENGE;
    if (t == nullptr) return kSINGLES;
    switch (t->getGameType()) {
        case 1: return kVERSUS;
        case 2: return kDOUBLES;
        case 0: return t->pMatch_ != nullptr && t->pMatch_->getRound() == 6 ? kBOSS : kSINGLES;
        default: return kSINGLES;  // versus doubles loads as a singles match
    }
}

void usrAcLoadLoop::init() {
    tennis* t = g_pTennis;
    slKind_ = loadKind();
    ucPanel_ = ucConfirmed_ = ucAbandoned_ = 0;
    slWait_ = slLeave_ = 0;
    slFrame_ = 0;
    slMaster_ = 0;
    if (t == nullptr) return;
    t->setSM_clearMode(255, 255, 255);
    const bool singlesAgainstComputer = t->getGameType() == 0 && screen::inTopMode(3);
    // Stage 6 opens with the stage's entrance passage.
    if (singlesAgainstComputer && t->pField_ != nullptr && t->pField_->stage == 6 && t->pFieldLoad_ != nullptr)
        t->pFieldLoad_->bEntrance_ = true;
    t->setScene_param();
    if (t->pReplay_ != nullptr) t->pReplay_->alloc_mem();
    if (t->pGameLoad_ != nullptr) t->pGameLoad_->init();
    tennis::resetFramerate_mode();
    if (t->pFade_ != nullptr) t->pFade_->stopCapture_screen();
    if (t->pSound_ != nullptr) t->pSound_->setBgm_loading();

    usrAcLoop* parent = arcade();
    if (parent != nullptr) {
        parent->entryVelkoraSettings();
        // A game type 0 match outside the challenge starts with the tournament table; for
        // kSINGLES, draw calls initVelkoraSettings later, at kPANELS_FRAME.
        if (t->getGameType() != 0 || screen::inTopMode(4))
            parent->initVelkoraSettings();
        else
            parent->initTournamentTable(slKind_ == kBOSS);
        parent->ucSound_ = 0;
    }
    if (t->pVs_ != nullptr) slMaster_ = t->pVs_->getGame_master_plno();
}

void usrAcLoadLoop::exec() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    usrAcLoop* parent = arcade();
    if (slFrame_ == kSOUND_FRAME) {
        if (screen::inTopMode(4))
            sound::playSe_window_slide();
        else if (t->pSound_ != nullptr)
            t->pSound_->playSe(9, t->getGameType() == 0 ? 31 : 21);
        if (parent != nullptr) parent->ucSound_ = 1;
    }
    bool loaded = false;
    // The result is not remembered between frames, so the loader must still report true on the
    // later frame when the minimum time has passed. After an abandoned load it is not called
    // again.
    if (ucAbandoned_ == 0 && t->pGameLoad_ != nullptr) loaded = t->pGameLoad_->exec();
    t->procCamera();
    draw();
    if (t->pFade_ != nullptr) t->pFade_->execCapture();

    if (screen::isVersusHold()) {
        // The arcade parent hands over to the menu mode: nothing more loads.
        if (ucAbandoned_ == 0 && t->pGameLoad_ != nullptr) t->pGameLoad_->finish();
        // Marks the loader as finished, so further frames of the hold neither finish it a second
        // time nor advance it.
        ucAbandoned_ = 1;
        return;
    }
    if (loaded) {
        if (slKind_ == kCHALLENGE) {
            execChallenge();
        } else if (slFrame_ > kMINIMUM[slKind_]) {
            // The challenger effect that draw entered on the parent is destroyed before the mode
            // changes, and its ownership flag is cleared with it.
            if (slKind_ == kBOSS && parent != nullptr) {
                vk_util::destroy(parent->pChallenger_);
                parent->ucChallengerByLoad_ = 0;
            }
            screen::setMode(usrAcLoop::kGAMEINIT);
            if (t->pFade_ != nullptr) t->pFade_->setCapture_screen();
        }
        // Reached on every loaded frame, even before the minimum time is over, replacing the white
        // clear mode set in init.
        t->setSM_clearMode_for_game();
    }
    ++slFrame_;
}

// Called only on loaded frames, so its counters start after loading. For both, 0 means stopped:
// slWait_ runs from the first call and slLeave_ from the confirmation. The first call opens the
// panel, and ucConfirmed_ keeps the confirmation from being taken twice.
void usrAcLoadLoop::execChallenge() {
    tennis* t = g_pTennis;
    usrChLoop* parent = challenge();
    KScene::VkHandle* panel = parent != nullptr ? parent->getMissionPanel() : nullptr;
    if (ucPanel_ == 0) {
        ucPanel_ = 1;
        vk_util::changeCurrentModel(panel, 5, -1, 0);
        if (panel != nullptr) panel->setCurrentMomentumId(6, -1, 0);
        slWait_ = 1;
        if (t->pSound_ != nullptr) t->pSound_->playSe(9, 10);
    }
    if (ucConfirmed_ == 0) {
        const player* master = t->pPlayer_ != nullptr && slMaster_ >= 0 && slMaster_ < tennis::kPlayers
                                   ? t->pPlayer_[slMaster_]
                                   : nullptr;
        const pad* p = master != nullptr ? screen::padOfPort(master->cPort) : nullptr;
        // Waiting too long confirms just like the button, so a missing master or pad cannot hold
        // the screen. The first call tests slWait_ at 1, so the automatic confirmation falls on
        // call kCONFIRM_WAIT + 1.
        if ((p != nullptr && (p->getTrigger() & kDECIDE) != 0) || slWait_ > kCONFIRM_WAIT) {
            if (panel != nullptr) panel->setCurrentMomentumId(6, -1, 2);
            sound::playSe_ok();
            slLeave_ = 1;
            ucConfirmed_ = 1;
        }
        if (t->pVs_ != nullptr && t->pVs_->isReq_vs_game()) {
            // Skips the closing delay: the increment below lifts slLeave_ to kLEAVE + 1, which
            // passes the test in this same call. A normal confirmation starts at 1 and has to
            // count up.
            slLeave_ = kLEAVE;
            ucConfirmed_ = 1;
        }
    }
    if (slWait_ > 0) ++slWait_;
    if (slLeave_ > 0) ++slLeave_;
    if (slLeave_ > kLEAVE) {
        screen::setMode(usrAcLoop::kGAMEINIT);
        if (t->pFade_ != nullptr) t->pFade_->setCapture_screen();
    }
}

// Acts on exact frame numbers, so it relies on exec calling it once per frame before raising
// slFrame_.
void usrAcLoadLoop::draw() {
    tennis* t = g_pTennis;
    usrAcLoop* parent = arcade();
    if (t == nullptr || parent == nullptr) return;
    if (slKind_ == kSINGLES && slFrame_ == kPANELS_FRAME) {
        parent->initVelkoraSettings();
        if (t->pSound_ != nullptr) t->pSound_->playSe(9, 21);
    }
    // An existing challenger effect is left alone, and the new challenger music is then not
    // started either.
    if (slKind_ == kBOSS && slFrame_ == kANNOUNCE_FRAME && parent->pChallenger_ == nullptr) {
        parent->pChallenger_ = vk_util::entry(124);
        parent->ucChallengerByLoad_ = 1;
        if (parent->pChallenger_ != nullptr) parent->pChallenger_->play();
        if (t->pSound_ != nullptr) t->pSound_->setBgm_new_challenger();
    }
    const vs* sides = t->pVs_;
    if (screen::inTopMode(3) && sides != nullptr && sides->isBoth_seq() && t->slPlayerNum_ == 2) {
        // The background's last argument follows the first server: 2 when getFirst_server gives 0,
        // otherwise 3.
        if (slFrame_ == 30 && parent->pBackground_ != nullptr && t->pMatch_ != nullptr)
            parent->pBackground_->setCurrentMomentumId(3, -1, t->pMatch_->getFirst_server() == 0 ? 2 : 3);
        // A pending versus request silences the sounds at frames 5 and 90, but not the background
        // change at frame 30.
        if (!sides->isReq_vs_game() && t->pSound_ != nullptr) {
            if (slFrame_ == 5) t->pSound_->playSe(9, 18);
            if (slFrame_ == 90) t->pSound_->playSe(9, 19);
        }
    }
}
