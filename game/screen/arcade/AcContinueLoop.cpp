/*
 * Runs the continue screen in two phases divided by ucDecided_. In the first, exec lowers slCount_
 * until a start press is accepted or the count runs out; either one sets ucDecided_ and puts
 * slFrame_ back to 0. In the second, exec hands over to the game over or waits for the card cue
 * and then restarts the match. init must run first, as it sets the count, the flags and the
 * effect; finish and the destructor both free the effect.
 */
#include "game/screen/arcade/AcContinueLoop.h"

#include "game/ball/BallManager.h"
#include "game/core/Credit.h"
#include "game/core/Fade.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/effect/VkUtil.h"
#include "game/hud/Hud.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/arcade/AcLoop.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

tennis* root() { return g_pTennis; }

player* slotPlayer(long slot) {
    tennis* t = root();
    if (t == nullptr || t->pPlayer_ == nullptr || slot < 0 || slot >= tennis::kPlayers) return nullptr;
    return t->pPlayer_[slot];
}
long masterSlot() { return root() != nullptr && root()->pVs_ != nullptr ? root()->pVs_->getGame_master_plno() : 0; }
// The slot recorded as the master's partner (itself in singles).
long partnerSlot() {
    const player* p = slotPlayer(masterSlot());
    return p != nullptr ? p->slPartner : masterSlot();
}
bool doubles() { return root() != nullptr && root()->getGameType() == 2; }
// A computer's port (4) has no pad: it presses nothing.
uint32_t trigger(long port) {
    const pad* p = screen::padOfPort(port);
    return p != nullptr ? p->getTrigger() : 0;
}
// The credit sound of a side serves as the sign of a coin: 1 and 2 count, other values do not.
bool coinFor(const credit* c, long side) {
    if (c == nullptr) return false;
    const long sound = c->getSound_player(side);
    return sound == 1 || sound == 2;
}
void momentum(KScene::VkHandle* h, int branch, long list) {
    if (h != nullptr) h->setCurrentMomentumId(branch, -1, static_cast<int>(list));
}

}  // namespace

// Only what the screen owns: the root may be half gone when the arcade
// parent deletes its children.
usrAcContinueLoop::~usrAcContinueLoop() { releaseEffect(); }

void usrAcContinueLoop::releaseEffect() { vk_util::destroyVelkoraData(1, &pEffect_, &pResource_); }

void usrAcContinueLoop::init() {
    // Game over is the outcome unless takeContinue clears this flag.
    ucGameover_ = 1;
    ucDecided_ = 0;
    slFrame_ = 0;
    slCount_ = kSTART_COUNT;
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pGame_ != nullptr) t->pGame_->restart(false);
    for (long slot = 0; slot < tennis::kPlayers; ++slot) {
        player* p = slotPlayer(slot);
        if (p == nullptr || p->bEntry == 0) continue;
        p->vPos.x = kPLACE_X;
        // The x is the same for all entered players, but z is only halved and keeps its sign, so
        // 800 becomes 400 and -800 becomes -400.
        p->vPos.z *= 0.5f;
    }
    playerManager* pm = t->pPlayerManager_;
    if (pm != nullptr) pm->setContinueMotion(false);
    if (t->pMatch_ != nullptr) t->pMatch_->setStatus_demo();
    if (pm != nullptr) pm->setPut_all();
    if (t->pBallManager_ != nullptr) t->pBallManager_->setDisp(false);

    if (camera* c = t->pCamera_) {
        // The old mode is saved before it is overwritten, and reset runs with the new mode in
        // place.
        c->slMode_save = c->slMode;
        c->slMode = camera::kMODE_CONTINUE;
        c->reset();
    }
    if (t->pAudience_ != nullptr) t->pAudience_->make(true, 0);
    if (t->pField_ != nullptr) t->pField_->setGlare(true);

    const long master = masterSlot();
    if (pm != nullptr) {
        pm->cloth_start(master);
        pm->hair_start(master);
        pm->sm_reset(master);
        if (doubles()) pm->setPut_on_only2(master);
        pm->cloth_stop_all();
    }
    if (sound* s = t->pSound_) {
        s->stopSoundAll();
        s->resetVol();
        s->setBgm(0, kBGM);
        s->startBgm(0);
    }
    if (t->pAudience_ != nullptr) t->pAudience_->playKansei(5);
    // Read once and kept, so that the start test in exec and the steps in takeContinue agree on
    // whether one side or two continue.
    ucBoth_ = t->pVs_ != nullptr && t->pVs_->isBoth_seq_continue() ? 1 : 0;

    // An effect left from an earlier init is freed before the pointers are filled again.
    releaseEffect();
    vk_util::entryVelkoraData(kEFFECT, 1, &pEffect_, &pResource_);
    if (pEffect_ != nullptr) pEffect_->play();
    if (t->pHud_ != nullptr) t->pHud_->sceneMode = true;
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->setStatus(10);
    if (t->pCredit_ != nullptr) t->pCredit_->setContinue_seq();
    if (t->pCardManager_ != nullptr)
        if (CCardYesNoWindowManager* yesNo = t->pCardManager_->writeErrorWindow()) yesNo->init();
    slCount_ = kSTART_COUNT;
}

// Works on the count before exec lowers it: a coin raises it, a button drops it, and the shown
// number follows. It also runs after the decision, when only the number and its sound are held
// back.
void usrAcContinueLoop::doContinueCntDwn(int masterSide, int partnerSide, int masterPort, int partnerPort) {
    const tennis* t = root();
    const credit* c = t != nullptr ? t->pCredit_ : nullptr;
    const bool pair = doubles();
    // In doubles a coin on the partner's side counts too. A coin during the lead-in also sets 600
    // and so cuts the lead-in short.
    if (coinFor(c, masterSide) || (pair && coinFor(c, partnerSide))) {
        slCount_ = kTEN_SECONDS;
        momentum(pEffect_, 16, 1);
    }
    // From 419 a press leaves 360, from 360 it leaves 300; at 420 it is ignored. At 60 it leaves
    // 0, which exec takes as run out in the same frame.
    if (slCount_ >= kHURRY_LOW && slCount_ <= kHURRY_HIGH) {
        uint32_t pressed = trigger(masterPort);
        // The two ports are joined, so both players pressing in one frame hurry the count once.
        if (pair) pressed |= trigger(partnerPort);
        if ((pressed & kPAD_HURRY) != 0) slCount_ = hurried(slCount_);
    }
    if (ucDecided_ != 0) return;
    for (long s = 1; s <= 10; ++s) {
        // The number changes only on whole seconds: 540 shows list 2 and 0 shows list 11, list 1
        // being the one a coin sets at 600. A hurry lands on a multiple of 60 and therefore does
        // not jump over a change.
        if (slCount_ != kTEN_SECONDS - 60 * s) continue;
        momentum(pEffect_, 16, s + 1);
        if (t != nullptr && t->pSound_ != nullptr) t->pSound_->playSe(7, 9);
    }
}

void usrAcContinueLoop::draw() {
    // A decision sets this to 0 and the next exec calls draw before it reads it, so the second
    // phase starts at 1.
    ++slFrame_;
    draw_card();
}

void usrAcContinueLoop::exec() {
    tennis* t = root();
    if (t == nullptr) return;
    cardManager* cards = t->pCardManager_;
    const long master = masterSlot();
    const long partner = partnerSlot();
    const player* mp = slotPlayer(master);
    const player* pp = slotPlayer(partner);
    const long masterSide = vs::getPlayer(master);
    const long partnerSide = vs::getPlayer(partner);
    // A missing player gets port -1, for which padOfPort answers null, and so counts as pressing
    // nothing.
    const long masterPort = mp != nullptr ? mp->cPort : -1;
    const long partnerPort = pp != nullptr ? pp->cPort : -1;
    if (cards != nullptr) cards->exec_jvs_output();
    // Without a card manager the screen counts as ready, so that play without one is not held up.
    ucCardReady_ = cards == nullptr || cards->isNext() ? 1 : 0;
    doContinueCntDwn(static_cast<int>(masterSide), static_cast<int>(partnerSide), static_cast<int>(masterPort),
                     static_cast<int>(partnerPort));
    if (t->pGame_ != nullptr) t->pGame_->exec();
    draw();

    credit* c = t->pCredit_;
    if (ucDecided_ == 0) {
        bool wish = false;
        // When both sides continue, a start from either port is enough, but getContinue_ok must
        // answer 1 for both sides.
        if (ucBoth_ != 0) {
            wish = ((trigger(masterPort) | trigger(partnerPort)) & kPAD_START) != 0 && c != nullptr &&
                   c->getContinue_ok(masterSide, true) == 1 && c->getContinue_ok(partnerSide, true) == 1;
        } else {
            wish = (trigger(masterPort) & kPAD_START) != 0 && c != nullptr && c->getContinue_ok(masterSide, false) == 1;
        }
        // The run-out is tested before the wish, so a start pressed in the frame that reaches 0
        // comes too late.
        if (slCount_ <= 0) {
            ucGameover_ = 1;
            ucDecided_ = 1;
            slFrame_ = 0;
            sound::playSe_ok();
            if (sound* s = t->pSound_) {
                s->stopVoice_audience();
                s->playVoice_audience(1);
            }
            if (t->pAudience_ != nullptr) t->pAudience_->stopKansei();
        } else if (slCount_ < kTEN_SECONDS && wish && ucCardReady_ != 0) {
            // Start is taken only below 600 and with the card side ready; until then the press is
            // dropped and the count goes on down.
            takeContinue(masterSide, partnerSide);
        } else {
            --slCount_;
        }
        return;
    }
    if (slFrame_ < 1) return;
    if (ucGameover_ != 0) {
        screen::setMode(usrAcLoop::kGAMEOVER);
        if (c != nullptr) c->setGameover_seq();
        return;
    }
    // Asked for in every frame of the wait, so a cue that was refused gets another try.
    if (cards != nullptr) cards->set_card_cue(kCUE_CONTINUE);
    if (t->pFade_ != nullptr) t->pFade_->execCapture();
    // Frame 121 after the decision is the earliest restart; a slow card write holds it longer.
    if (slFrame_ > kRESTART_WAIT && ucCardReady_ != 0 && (cards == nullptr || cards->isFinishedCue(kCUE_CONTINUE))) {
        if (cards != nullptr) cards->reset_card_cue();
        if (t->pVs_ != nullptr) t->pVs_->restart();
        screen::setMode(usrAcLoop::kGAMEINIT);
        if (t->pFade_ != nullptr) t->pFade_->setCapture_screen();
    }
}

// Closes the books of the finished play and opens those of the next. The old play's record and
// time are stored before execContinue takes the credit, and the new time starts only after that.
// The root is not tested here because exec has done so.
void usrAcContinueLoop::takeContinue(long masterSide, long partnerSide) {
    tennis* t = root();
    backup* store = t->pBackup_;
    credit* c = t->pCredit_;
    const bool both = ucBoth_ != 0;
    // Each step is done for the master's side and, if both continue, for the partner's, before the
    // next step begins.
    auto eachSide = [&](auto&& step) {
        step(masterSide);
        if (both) step(partnerSide);
    };
    if (store != nullptr) eachSide([&](long side) { store->updateBackup_player_buf(static_cast<int32_t>(side)); });
    if (c != nullptr) c->resetContinue_seq();
    if (store != nullptr) {
        store->updateBackup_player_common_every_buf();
        eachSide([&](long side) { store->setPlay_time(static_cast<int32_t>(side)); });
        // Comes after the buffer and time updates so that they are in place when the data is
        // saved.
        store->updateBackup_sram_data_all_with_player();
    }
    if (c != nullptr) eachSide([&](long side) { c->execContinue(side); });
    if (store != nullptr) eachSide([&](long side) { store->startPlay_time(static_cast<int32_t>(side)); });
    for (long slot = 0; slot < tennis::kPlayers; ++slot) {
        player* p = slotPlayer(slot);
        if (p == nullptr || p->bEntry == 0) continue;
        // All entered players pass through here, not only those of the continuing side. One with
        // slPlayer 4 still has its card steps done if it uses a card, but no card play is booked
        // for it and it is not marked as continued.
        const bool human = p->slPlayer != 4;
        if (p->isUse_card()) {
            p->resetDecrement_card_rest_num();
            p->addPlay_num();
            p->subWorld_ranking_for_start();
            p->clearFlag_for_continue();
            if (human && store != nullptr) store->addCard_play_buf(static_cast<int32_t>(vs::getPlayer(slot)));
        }
        if (human) p->setContinued();
    }
    ucGameover_ = 0;
    if (t->pAudience_ != nullptr) t->pAudience_->playKansei(6);
    if (sound* s = t->pSound_) {
        s->stopVoice_audience();
        s->playVoice_audience(3);
    }
    if (playerManager* pm = t->pPlayerManager_) {
        pm->setContinueMotion(true);
        pm->cloth_start_all();
    }
    if (camera* cam = t->pCamera_) {
        cam->slMode = camera::kMODE_CONTINUE_DECIDED;
        cam->reset();
    }
    // Opens the second phase; the wait of 120 frames is counted from here.
    ucDecided_ = 1;
    slFrame_ = 0;
    if (pEffect_ != nullptr) {
        // The effect is only stopped and hidden. It must stay allocated, since a coin after the
        // decision still reaches it through doContinueCntDwn.
        pEffect_->running = false;
        pEffect_->visible = false;
    }
    sound::playSe_ok();
}

void usrAcContinueLoop::finish() {
    // Done before the root is tested, so the effect is freed even when the root is gone.
    releaseEffect();
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pCardManager_ != nullptr)
        if (CCardYesNoWindowManager* yesNo = t->pCardManager_->writeErrorWindow()) yesNo->finish();
    if (t->pHud_ != nullptr) t->pHud_->sceneMode = false;
}
