/*
 * Runs the arcade mode as twenty child screens under one mtrLoopManager. init() builds them all,
 * prepares the match for the game type and selects the loading screen. After that exec() runs the
 * manager, then the card-write retry, then the new-challenger interrupt. The children work with
 * effects and flags kept in this object, so finish() deletes the children and the manager before
 * it frees the shared effects.
 */
#include "game/screen/arcade/AcLoop.h"

#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/effect/VkUtil.h"
#include "game/match/Match.h"
#include "game/player/PlayerManager.h"
#include "game/screen/ScreenCard.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/arcade/AcGameoverLoops.h"
#include "game/screen/arcade/AcLoadLoop.h"
#include "game/screen/arcade/AcPointLoops.h"
#include "game/screen/arcade/AcSceneLoops.h"
#include "game/screen/arcade/AcStartLoops.h"
#include "game/screen/arcade/AcStatsLoop.h"
#include "game/screen/arcade/AcContinueLoop.h"
#include "game/screen/arcade/AcEndingLoop.h"
#include "game/screen/arcade/AcRankingLoops.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {


}  // namespace

// A factory that is set replaces the whole switch, including its null result for unknown ids. The
// caller owns the returned loop; init() stores it in pChildren_ and finish() deletes it.
mtrLoop* usrAcLoop::createChild(long id) {
    if (childFactory_ != nullptr) return childFactory_(id);
    switch (id) {
        case kLOAD: return new usrAcLoadLoop();
        case kGAMEINIT: return new usrAcGameinitLoop();
        case kENTRANCE: return new usrAcEntranceLoop();
        case kSTART: return new usrAcStartLoop();
        case kGAME: return new usrAcGameLoop();
        case kJUDGE: return new usrAcJudgeLoop();
        case kPASS: return new usrAcPassLoop();
        case kREPLAY: return new usrAcReplayLoop();
        case kWINLOSE: return new usrAcWinloseLoop();
        case kCHANGEEND: return new usrAcChangeendLoop();
        case kGAMESETMATCH: return new usrAcGamesetmatchLoop();
        case kSTATS: return new usrAcStatsLoop();
        case kCONTINUE: return new usrAcContinueLoop();
        case kGAMEOVER: return new usrAcGameoverLoop();
        case kENDING: return new usrAcEndingLoop();
        case kSTAFFROLL: return new usrAcStaffrollLoop();
        case kNAMEENTRY: return new usrAcNameentryLoop();
        case kRANKING: return new usrAcRankingLoop();
        case kTOBECONTINUED: return new usrAcTobecontinuedLoop();
        case kENDING_GAMEOVER: return new usrAcEndingGameoverLoop();
        default: return nullptr;
    }
}

void usrAcLoop::init() {
    // Entered again without leaving: the old children go first.
    if (pManager_ != nullptr) finish();
    pManager_ = new mtrLoopManager();
    pChildren_ = new mtrLoop*[kCHILDREN];
    for (long id = 0; id < kCHILDREN; ++id) {
        pChildren_[id] = createChild(id);
        // The index in pChildren_ and the manager's id are the same number, so getChild() and
        // setMode() mean the same screen.
        pManager_->set(pChildren_[id], id, nullptr);
    }

    tennis* t = g_pTennis;
    match* m = t != nullptr ? t->pMatch_ : nullptr;
    if (m != nullptr) {
        const long type = t->getGameType();
        // Type 1 sets the versus stage before the versus matching. Type 2 enters the game master's
        // player number in the tournament, or 0 without a vs object, and counts the doubles play
        // before matching. Other types only need the matching.
        if (type == 1) {
            m->setVs_stage();
            m->setVs_matching();
        } else if (type == 2) {
            m->setTournament(t->pVs_ != nullptr ? t->pVs_->getGame_master_plno() : 0);
            if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->addDoubles_num();
            m->setMatching();
        } else {
            m->setMatching();
        }
    }
    pManager_->setMode(kLOAD);
    slInterrupt_ = 0;
    ucSound_ = 0;
    ucRanking_ = 0;
    ucChallengerByLoad_ = 0;
    screen::CardWrite::reset();
}

void usrAcLoop::exec() {
    if (pManager_ != nullptr) pManager_->exec();
    screen::CardWrite::retry();
    execInterrupt();
}

// The destructor calls this too, so it can run a second time on the same object. The null check
// and the cleared pointers keep the children and the manager from being deleted twice.
void usrAcLoop::finish() {
    if (pChildren_ != nullptr) {
        for (long id = 0; id < kCHILDREN; ++id) delete pChildren_[id];
        delete[] pChildren_;
        pChildren_ = nullptr;
    }
    delete pManager_;
    pManager_ = nullptr;
    // Everything the children shared: leaving the mode frees the road map
    // too, whatever the game type has become, and the finish reads nothing
    // of the root's modes, which may be gone when the root is deleted.
    releaseLoadPanels();
    vk_util::destroyVelkoraData(1, &pRanking_, &pRankingResource_);
    vk_util::destroyVelkoraData(1, &pTournament_, &pTournamentResource_);
    vk_util::destroyVelkoraData(1, &pShared_, &pSharedResource_);
    vk_util::destroy(pChallenger_);
    ucChallengerByLoad_ = 0;
}

void usrAcLoop::execInterrupt() {
    using I = screen::ChallengerInterrupt;
    // Taken before step() so that the test for 1 below uses the counter as this frame found it.
    const long before = slInterrupt_;
    const I::Step step = I::step(slInterrupt_, pChallenger_);
    if (step == I::kNONE) return;
    tennis* t = g_pTennis;
    // A challenger who joined during the loading hears it once more.
    if (before == 1 && ucChallengerByLoad_ != 0) {
        if (pChallenger_ != nullptr) pChallenger_->play();
        if (t->pSound_ != nullptr) t->pSound_->setBgm_new_challenger();
    }
    // A split screen is undone only at the capture step, not when the interrupt begins.
    if (step == I::kCAPTURED && t->pCamera_ != nullptr && t->pCamera_->isSplit_screen()) t->pCamera_->resetSplit_screen();
    // At the hand-over the loading flag is dropped, so a later interrupt does not repeat the
    // announcement on its account.
    if (step == I::kHANDED_OVER) {
        ucChallengerByLoad_ = 0;
        if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setNext_round_for_cleared();
    }
}
