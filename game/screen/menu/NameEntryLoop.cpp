/*
 * Runs name entry for both sides on one shared count-down. init gives each side a role, and exec
 * lets only entering, unfinished sides work the keyboard, handing nameEntry the timer, the
 * finished flags and the frame counters. The loop leaves once each entering side is finished and
 * its counter has reached kLEAVE_AFTER; with no entering side that is the first frame. The costume
 * previews depend on the roles, so they are set up after them, and exec then loads them frame by
 * frame while the names are typed.
 */
#include "game/screen/menu/NameEntryLoop.h"

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/data/Backup.h"
#include "game/data/Card.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/effect/VkUtil.h"
#include "game/model/GearModel.h"
#include "game/player/Player.h"
#include "game/screen/menu/CostumeModel.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/screen/menu/NameEntry.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

// The previews: four colour slots of the wear's colours 2 to 5, placed left
// and right, the wear presentation loop with its face, 45 frames apart.
constexpr unsigned char kCOLORS = 4;
constexpr unsigned char kFIRST_COLOR = 2;
constexpr float kPREVIEW_X[2] = {-6.0f, 15.3f};
constexpr float kPREVIEW_Y = -11.8f;
constexpr float kPREVIEW_Z = -50.0f;
constexpr long kPREVIEW_MOTION = 625;
constexpr float kPREVIEW_START = 45.0f;
constexpr long kPREVIEW_MORPH = 94;
constexpr long kLEFT_HANDED = 2;

// Goes from side to player slot through vs::getPlno. A slot outside 0 to slPlayerNum_ - 1 gives
// null, as does a missing player table, so callers must test the result.
player* playerOf(int side) {
    const tennis* t = g_pTennis;
    const long slot = vs::getPlno(side);
    if (t == nullptr || t->pPlayer_ == nullptr || slot < 0 || slot >= t->slPlayerNum_) return nullptr;
    return t->pPlayer_[slot];
}

// Indexed by side, not by player slot as in playerOf. A side without a card counts as not new and
// so gets no keyboard.
bool isNewCard(int side) {
    const tennis* t = g_pTennis;
    return t != nullptr && t->pCard_[side] != nullptr && t->pCard_[side]->isNew_current_card();
}

}  // namespace

// finish leaves the pointer null, so this frees the keyboard only when finish has not run since
// the last init.
usrNameEntryLoop::~usrNameEntryLoop() { delete pNameEntry_; }

void usrNameEntryLoop::init() {
    tennis* t = g_pTennis;
    const vs* sides = t != nullptr ? t->pVs_ : nullptr;
    for (int s = 0; s < kSIDES; ++s) {
        aslFrames_[s] = 0;
        aucFinished_[s] = 0;
        const player* p = playerOf(s);
        // Without a vs object both sides are out, and exec then leaves at once.
        if (sides == nullptr || !sides->isGameplaying(s)) {
            aslRole_[s] = kROLE_OUT;
            aucFinished_[s] = 1;
        } else if ((p != nullptr && p->isName_entry_finish()) || !isNewCard(s)) {
            aslRole_[s] = kROLE_NONE;
            aucFinished_[s] = 1;
        } else {
            aslRole_[s] = kROLE_ENTER;
        }
    }
    if (t != nullptr) {
        t->setSM_clearMode(128, 128, 192);
        if (t->pSound_ != nullptr) {
            t->pSound_->setBgm_menu();
            t->pSound_->startBgm(0);
        }
    }
    // The roles must be settled by now, because nameEntry takes them in its init.
    if (pNameEntry_ == nullptr) pNameEntry_ = new nameEntry();
    pNameEntry_->entry();
    pNameEntry_->init(aslRole_);

    cardManager* cards = t != nullptr ? t->pCardManager_ : nullptr;
    if (CCardYesNoWindowManager* w = cards != nullptr ? cards->messageWindow() : nullptr) w->init();
    usrMenuLoop* menu = usrMenuLoop::get();
    if (menu != nullptr) {
        if (KScene::VkHandle* top = menu->pHandle_[usrMenuLoop::kCARD_TOP]) {
            top->play();
            top->setCurrentMomentumId(0, -1, 0);
        }
        menu->ucTop_effect_played_ = 1;
    }
    slTimer_ = kTIMER;
    setUpPreviews();
    if (menu != nullptr) menu->ucWindow_slide_ = 0;
    if (CCardYesNoWindowManager* w = cards != nullptr ? cards->writeErrorWindow() : nullptr) w->init();
}

void usrNameEntryLoop::setUpPreviews() {
    usrMenuLoop* menu = usrMenuLoop::get();
    costume_model_manager* models = menu != nullptr ? menu->getModelManager() : nullptr;
    if (models == nullptr) return;
    models->init(kSIDES);
    for (int s = 0; s < kSIDES; ++s) {
        const player* p = playerOf(s);
        if (p == nullptr) continue;
        // A side that skips the keyboard still needs its preview when its new card has no gear
        // colour chosen yet, since that select comes next.
        const bool owesColor = aslRole_[s] == kROLE_NONE && isNewCard(s) && !p->isGear_color_finish();
        if (aslRole_[s] != kROLE_ENTER && !owesColor) continue;
        const long chara = p->slChara;
        if (!change_wear::isMaked(chara) || models->pModel == nullptr || s >= models->ucNum) continue;
        costume_model& m = models->pModel[s];
        m.set(chara, static_cast<unsigned char>(2 * player_model::getModelType(chara, 0, 0)), kCOLORS);
        for (long slot = 0; slot < kCOLORS; ++slot)
            m.setColorBuffer(slot, static_cast<unsigned char>(kFIRST_COLOR + slot));
        m.bMirror = chara == kLEFT_HANDED ? 1 : 0;
        m.vPos = {kPREVIEW_X[s], kPREVIEW_Y, kPREVIEW_Z};
        m.bMorph = 1;
        // The start frame is 45 times the side, so side 0 begins at frame 0 and side 1 at frame 45
        // of the same motion.
        m.setAnimationDirect(kPREVIEW_MOTION, kPREVIEW_START * static_cast<float>(s), 1.0f, kPREVIEW_MORPH);
    }
}

void usrNameEntryLoop::exec() {
    tennis* t = g_pTennis;
    usrMenuLoop* menu = usrMenuLoop::get();
    // The timer drops at the end of a frame, so 4797 is seen on the fourth frame while a side is
    // entering. The flag keeps the sound from repeating if the timer stands still at that value.
    if (slTimer_ == kTIMER_SOUND && menu != nullptr && menu->ucWindow_slide_ == 0) {
        sound::playSe_window_slide();
        menu->ucWindow_slide_ = 1;
    }
    if (menu != nullptr) {
        if (costume_model_manager* models = menu->getModelManager()) models->execLoad();
        menu->setTimer(static_cast<unsigned long>(slTimer_));
    }
    if (t != nullptr) t->procCamera();

    vs* sides = t != nullptr ? t->pVs_ : nullptr;
    for (int s = 0; s < kSIDES; ++s) {
        // A side that joins for a versus game gets no keyboard. Changing its role also makes this
        // branch run once for it.
        if (aslRole_[s] == kROLE_OUT && sides != nullptr && sides->isReq_vs_game(s)) {
            aslRole_[s] = kROLE_NONE;
            if (pNameEntry_ != nullptr) pNameEntry_->showWaitPlease(1 - s);
        }
        if (aslRole_[s] != kROLE_ENTER || pNameEntry_ == nullptr) continue;
        pNameEntry_->warningMsgCheck(s);
        // A warning on show holds back that side's input, so warningMsgCheck has to come before
        // this test.
        if (aucFinished_[s] != 0 || pNameEntry_->aslWarning[s] > 0) continue;
        pNameEntry_->checkLeverInput(s, aslFrames_);
        pNameEntry_->decideInputChar(s);
        pNameEntry_->cancelBackSpace(s);
        pNameEntry_->decideNameEntry(s, slTimer_, aucFinished_, aslFrames_);
    }
    // draw advances the counters, so it must run once a frame and before the test below: a counter
    // at 30 becomes 31 here and lets the loop leave in this frame.
    draw();

    bool done = true;
    bool entering = false;
    for (int s = 0; s < kSIDES; ++s) {
        if (aslRole_[s] != kROLE_ENTER) continue;
        if (aucFinished_[s] == 0) entering = true;
        if (aucFinished_[s] == 0 || aslFrames_[s] < kLEAVE_AFTER) done = false;
    }
    if (!done) {
        // The timer stops at 0, and also stands still once each entering side has finished and
        // only the leaving delay is left.
        if (entering && slTimer_ > 0) --slTimer_;
        return;
    }
    mtrLoopManager* children = menu != nullptr ? menu->getManager() : nullptr;
    if (children == nullptr) return;
    if (sides != nullptr && sides->isReq_vs_game()) {
        sides->setStart_vs();
        // sides is not null here, so t is not null either. Doubles go to the versus select with
        // the previews kept; otherwise the models are released before the character select.
        if (t->pBackup_ != nullptr && t->pBackup_->isDoubles()) {
            children->setMode(kCHILD_VS_SELECT);
        } else {
            if (costume_model_manager* models = menu->getModelManager()) models->finish();
            sides->setVs_forced();
            children->setMode(kCHILD_CHARACTER);
        }
    } else {
        children->setMode(kCHILD_GEAR_COLOR);
    }
}

void usrNameEntryLoop::draw() {
    for (int32_t& f : aslFrames_) ++f;
}

// nameEntry is closed before it is deleted, and the null pointer makes the next init build a new
// one. The previews are left alone, as the gear colour select still needs them.
void usrNameEntryLoop::finish() {
    if (pNameEntry_ != nullptr) pNameEntry_->finish();
    delete pNameEntry_;
    pNameEntry_ = nullptr;
    if (usrMenuLoop* menu = usrMenuLoop::get()) {
        if (KScene::VkHandle* wait = menu->pHandle_[usrMenuLoop::kWAIT_PLEASE]) {
            wait->running = false;
            wait->visible = false;
        }
    }
    cardManager* cards = g_pTennis != nullptr ? g_pTennis->pCardManager_ : nullptr;
    if (cards == nullptr) return;
    if (CCardYesNoWindowManager* w = cards->messageWindow()) w->finish();
    if (CCardYesNoWindowManager* w = cards->writeErrorWindow()) w->finish();
}
