/*
 * Builds, runs and tears down the menu mode. init makes the child manager and the screens, picks
 * the first screen, then creates the effects and the texts bound to them; exec only passes the
 * frame on to the manager, and finish releases what init made. The child screens find this object
 * through get and work directly on its public handles and flags, so those must outlive a switch
 * between children. The count-down and panel helpers act on the same handles and accept null ones.
 */
#include "game/screen/menu/MenuLoop.h"

#include "game/ai/AiLearn.h"
#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/core/Vs.h"
#include "game/data/Backup.h"
#include "game/effect/VkUtil.h"
#include "game/player/PlayerManager.h"
#include "game/screen/menu/CostumeModel.h"
#include "game/screen/menu/GearcolorLoop.h"
#include "game/screen/menu/ItemGearLoop.h"
#include "game/screen/menu/ItemMedalLoop.h"
#include "game/screen/menu/ItemPlaystyleLoop.h"
#include "game/screen/menu/MainmenuLoop.h"
#include "game/screen/menu/MenuCharLoop.h"
#include "game/screen/menu/ModeSelectLoops.h"
#include "game/screen/menu/NameEntryLoop.h"
#include "sceneframe/VkManager.h"

namespace {

constexpr int kITEM_GET_TRUNK_MEDAL = 1;
constexpr int kITEM_GET_TRUNK_GEAR = 2;
constexpr int kITEM_GET_TRUNK_PLAYSTYLE = 3;
// The count-down's digit branches and the frames of one second.
constexpr int kTIMER_UNITS = 1;
constexpr int kTIMER_TENS = 10;
constexpr unsigned long kSECOND = 60;

// Gives null when the resource was not created or no effect manager exists, so a failed load
// leaves null handles for the users to check.
KScene::VkHandle* handleOf(KScene::VkResource* r, int trunk) {
    KScene::VkManager* m = KScene::VkManager::instance_.load(std::memory_order_acquire);
    return r != nullptr && m != nullptr ? m->createHandle(r, trunk) : nullptr;
}

}  // namespace

// A set factory replaces the whole switch, the default case included. The caller owns the result:
// init stores it in pChildren_ and finish deletes it.
mtrLoop* usrMenuLoop::createChild(long id) {
    if (childFactory_ != nullptr) return childFactory_(id);
    switch (id) {
        case kMAINMENU: return new usrMainmenuLoop();
        case kVSSELECT: return new usrVsselectLoop();
        case kVSPOSITION: return new usrVspositionLoop();
        case kCHARSELECT: return new usrMenuCharLoop();
        case kNAMEENTRY: return new usrNameEntryLoop();
        case kGEARCOLOR: return new usrGearcolorLoop();
        case kITEM_MEDAL: return new usrItemMedalLoop();
        case kITEM_GEAR: return new usrItemGearLoop();
        case kITEM_PLAYSTYLE: return new usrItemPlaystyleLoop();
        case kACSELECT: return new usrAcselectLoop();
        case kSOLOSELECT: return new usrSoloselectLoop();
        default: return nullptr;
    }
}

usrMenuLoop* usrMenuLoop::get() {
    // The cast also gives null when slot 2 holds a loop of another type.
    return g_pTennis != nullptr ? dynamic_cast<usrMenuLoop*>(g_pTennis->pLoop_[2]) : nullptr;
}

usrMenuLoop::usrMenuLoop() { resetShared(); }

// Run by the constructor and again by init. ucWindow_slide_ is not part of it, so init clears that
// flag itself.
void usrMenuLoop::resetShared() {
    ucTop_effect_played_ = 0;
    ucMedal_ = 0;
    cursorPos_[0] = {0.0f, 0.0f};
    cursorPos_[1] = {0.0f, 0.0f};
    for (int s = 0; s < 2; ++s) {
        ucCursor_shown_[s] = 1;
        slShown_icon_[s] = kFIRST_ICON[s];
        aucContinue_[s] = 0;
    }
}

void usrMenuLoop::init() {
    // Entered again without leaving: the old children go first.
    if (pManager_ != nullptr) finish();
    pManager_ = new mtrLoopManager();
    pChildren_ = new mtrLoop*[kCHILDREN];
    for (long id = 0; id < kCHILDREN; ++id) {
        // The same id indexes pChildren_ and the manager, so getChild(id) and setMode(id) mean the
        // same screen.
        pChildren_[id] = createChild(id);
        pManager_->set(pChildren_[id], id, nullptr);
    }
    tennis* t = g_pTennis;
    tennis::resetFramerate_mode();
    if (t != nullptr && t->pFade_ != nullptr) {
        t->pFade_->stopCapture_screen();
        t->pFade_->stopFade();
    }
    chooseFirstChild();
    createEffects();

    const bool country = tennis::slCountry_ != 0;
    ulMedalTextRow_ = country ? kMEDAL_ROW_COUNTRY : kMEDAL_ROW;
    ulPlaystyleTextRow_ = country ? kPLAYSTYLE_ROW_COUNTRY : kPLAYSTYLE_ROW;
    // The texts are set up on the panel handles, so createEffects has to run before this loop.
    for (int s = 0; s < 2; ++s) {
        medalText_[s].setup(ulMedalTextRow_, pMedalPanel_[s]);
        playstyleText_[s].setup(ulPlaystyleTextRow_, pPlaystylePanel_[s]);
    }

    pModelManager_ = new costume_model_manager();
    resetShared();
    // resetShared puts both cursors at column 0; side 1 is moved to column 1 here and must
    // therefore come after it.
    cursorPos_[1] = {1.0f, 0.0f};
    ucWindow_slide_ = 0;
    if (t != nullptr && t->pVkCardInfo_ != nullptr) t->pVkCardInfo_->restartCredit();
}

// A waiting versus request goes to the versus select when doubles are on, otherwise it is forced
// to versus and goes to the character select. Without a request a new single game starts: game
// type 0, and a player set in the game master's slot. usrAcselectLoop::toVersus makes the same
// versus choice, so a change to one concerns the other.
void usrMenuLoop::chooseFirstChild() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    vs* sides = t->pVs_;
    if (sides != nullptr && sides->isReq_vs_game()) {
        sides->setStart_vs();
        if (t->pBackup_ != nullptr && t->pBackup_->isDoubles()) {
            pManager_->setMode(kVSSELECT);
            return;
        }
        sides->setVs_forced();
        pManager_->setMode(kCHARSELECT);
        return;
    }
    t->setGameType(0);
    // Slot 0 is used when there is no versus object.
    const long slot = sides != nullptr ? sides->getGame_master_plno() : 0;
    if (t->pPlayerManager_ != nullptr) {
        t->pPlayerManager_->reset();
        t->pPlayerManager_->set_player(slot);
    }
    if (t->pAiLearn_ != nullptr) t->pAiLearn_->initPerCredit(slot);
    pManager_->setMode(kCHARSELECT);
}

// One item-get resource feeds seven handles: trunk 0 once, and trunks 1 to 3 once for each side,
// so that each side's panels can be played and hidden apart.
void usrMenuLoop::createEffects() {
    vk_util::entryVelkoraData(kSHARED_ENTRY, kSHARED, pHandle_, pResource_);
    vk_util::createResource(kITEM_GET_ENTRY, &pItemGetResource_);
    pItemGet_ = handleOf(pItemGetResource_, 0);
    for (int s = 0; s < 2; ++s) {
        pMedalPanel_[s] = handleOf(pItemGetResource_, kITEM_GET_TRUNK_MEDAL);
        pGearPanel_[s] = handleOf(pItemGetResource_, kITEM_GET_TRUNK_GEAR);
        pPlaystylePanel_[s] = handleOf(pItemGetResource_, kITEM_GET_TRUNK_PLAYSTYLE);
    }
    vk_util::entryVelkoraData(kTIMER_ENTRY, 1, &pTimer_, &pTimerResource_);
}

void usrMenuLoop::exec() {
    if (pManager_ != nullptr) pManager_->exec();
}

// Also called by the destructor, and by init on a second entry. The child array and both managers
// are set to null after deletion, so a repeated call skips them.
void usrMenuLoop::finish() {
    if (pChildren_ != nullptr) {
        // Deleting a null entry, which createChild gives for an unknown id, does nothing.
        for (long id = 0; id < kCHILDREN; ++id) delete pChildren_[id];
        delete[] pChildren_;
        pChildren_ = nullptr;
    }
    delete pManager_;
    pManager_ = nullptr;
    delete pModelManager_;
    pModelManager_ = nullptr;
    // The handles before the resource they play.
    vk_util::destroyVelkoraData(kSHARED, pHandle_, pResource_);
    vk_util::destroy(pItemGet_);
    for (int s = 0; s < 2; ++s) {
        vk_util::destroy(pMedalPanel_[s]);
        vk_util::destroy(pGearPanel_[s]);
        vk_util::destroy(pPlaystylePanel_[s]);
    }
    // The item-get handles are already destroyed above, so a null handle is passed and just the
    // resource is left to release.
    KScene::VkHandle* none = nullptr;
    vk_util::destroyVelkoraData(1, &none, &pItemGetResource_);
    vk_util::destroyVelkoraData(1, &pTimer_, &pTimerResource_);
    for (int s = 0; s < 2; ++s) {
        medalText_[s].release();
        playstyleText_[s].release();
    }
}

// The id comes from the running child itself; -1 also covers a manager that has no active child.
long usrMenuLoop::getChildMode() const {
    const mtrLoop* running = pManager_ != nullptr ? pManager_->active() : nullptr;
    return running != nullptr ? running->getMode() : -1;
}

void usrMenuLoop::setTimer(unsigned long frames) {
    // Frames between full seconds leave the digits as they are: 1800 shows 30, 1799 to 1741 keep
    // it, and 1740 shows 29.
    if (frames % kSECOND != 0 || pTimer_ == nullptr) return;
    const unsigned long seconds = frames / kSECOND;
    pTimer_->setCurrentMomentumId(kTIMER_UNITS, -1, static_cast<int>(seconds % 10));
    // The tens are not limited to one digit: 6000 frames would ask for list 10, so callers should
    // stay below 100 seconds.
    pTimer_->setCurrentMomentumId(kTIMER_TENS, -1, static_cast<int>(seconds / 10));
}

void usrMenuLoop::hide(KScene::VkHandle* h) {
    if (h == nullptr) return;
    h->running = false;
    h->visible = false;
}

void usrMenuLoop::endMedalInfo2D() {
    for (int s = 0; s < 2; ++s) {
        hide(pMedalPanel_[s]);
        aucContinue_[s] = 0;
    }
}

// aucContinue_ is one pair for both kinds of panel, so ending the gear panels also clears flags
// set for the medal panels, and the other way round.
void usrMenuLoop::endGearInfo2D() {
    for (int s = 0; s < 2; ++s) {
        hide(pGearPanel_[s]);
        aucContinue_[s] = 0;
    }
}
