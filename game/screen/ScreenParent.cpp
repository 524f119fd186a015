/*
 * Answers questions about the running mode by looking at the global root on each call, with no
 * state of its own. A screen names its successor by arcade id; setMode asks findParent for the
 * manager and offset of the current mode and passes on the shifted id. A missing root, loop or
 * manager gives null, false or zero, or makes the call do nothing. The challenger interrupt keeps
 * its frame count and effect handle with the caller, who must pass the same two every frame.
 */
#include "game/screen/ScreenParent.h"

#include "game/core/MtrLoop.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Fade.h"
#include "game/core/Vs.h"
#include "game/effect/VkUtil.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/arcade/AcLoop.h"
#include "game/screen/challenge/ChLoop.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace screen {

namespace {

constexpr int kTOP_ATTRACT = 1;
constexpr int kTOP_ARCADE = 3;
constexpr int kTOP_CHALLENGE = 4;

}  // namespace

bool inTopMode(long mode) {
    const tennis* t = g_pTennis;
    return t != nullptr && t->pLoopManager_ != nullptr && t->pLoopManager_->checkMode(mode);
}

bool isRankingScene() {
    if (!inTopMode(1) || g_pTennis == nullptr) return false;
    const auto* attract = dynamic_cast<const usrAdvLoop*>(g_pTennis->pLoop_[kTOP_ATTRACT]);
    return attract != nullptr && attract->getAdvdemo() == 3;
}

bool isVersusHold() {
    const vs* sides = g_pTennis != nullptr ? g_pTennis->pVs_ : nullptr;
    return sides != nullptr && sides->isReq_vs_game() && !sides->isVs_stop();
}

Parent findParent() {
    Parent p;
    const tennis* t = g_pTennis;
    if (t == nullptr) return p;
    if (inTopMode(1)) {
        // When the cast fails the manager stays null although the offset is still set, so a caller
        // must test the manager and not the offset.
        if (const auto* attract = dynamic_cast<const usrAdvLoop*>(t->pLoop_[kTOP_ATTRACT]))
            p.manager = attract->getSceneManager();
        p.offset = -1;
    } else if (inTopMode(4)) {
        if (const auto* challenge = dynamic_cast<const usrChLoop*>(t->pLoop_[kTOP_CHALLENGE]))
            p.manager = challenge->getManager();
        p.offset = 2;
    } else if (auto* arcade = dynamic_cast<usrAcLoop*>(t->pLoop_[kTOP_ARCADE])) {
        // Arcade is the fallback for any other top mode, and the offset keeps its default of 0.
        p.manager = arcade->getManager();
    }
    return p;
}

void setMode(long arcadeId) {
    const Parent p = findParent();
    // Arcade id 12 goes out as 11 in the attract mode and as 14 in the challenge mode.
    if (p.manager != nullptr) p.manager->setMode(arcadeId + p.offset);
}

bool inChallengeChild(long id) {
    const tennis* t = g_pTennis;
    const auto* challenge = t != nullptr ? dynamic_cast<const usrChLoop*>(t->pLoop_[kTOP_CHALLENGE]) : nullptr;
    const mtrLoopManager* m = challenge != nullptr ? challenge->getManager() : nullptr;
    return m != nullptr && m->checkMode(id);
}

long challengeDay() {
    const ch_match* judge = g_pTennis != nullptr ? g_pTennis->pChMatch_ : nullptr;
    return judge != nullptr ? judge->getCh_base().slDay : 0;
}

const pad* padOfPort(long port) {
    const tennis* t = g_pTennis;
    if (t == nullptr || t->pPad_ == nullptr || port < 0 || port >= tennis::kPads) return nullptr;
    return t->pPad_[port];
}

ChallengerInterrupt::Step ChallengerInterrupt::step(long& frames, KScene::VkHandle*& announcement) {
    constexpr int kEFFECT = 124;
    constexpr long kTOP_MENU = 2;
    tennis* t = g_pTennis;
    vs* sides = t != nullptr ? t->pVs_ : nullptr;
    // Leaving here touches neither the count nor the handle, so an interrupt already begun goes on
    // from the same frame once the conditions hold again.
    if (sides == nullptr || !sides->isReq_vs_game() || sides->isVs_stop() || sides->isContinue(sides->getGame_master()))
        return kNONE;
    // Started once: without its effect the music would restart every frame.
    if (announcement == nullptr && frames == 0) {
        announcement = vk_util::entry(kEFFECT);
        if (announcement != nullptr) announcement->play();
        if (t->pSound_ != nullptr) t->pSound_->setBgm_new_challenger();
    }
    // The fade looks at the count before this frame and the capture at the count after it. The
    // call that finds 149 does the tenth fade step, raises the count to 150 and takes the capture
    // as well.
    const long before = frames++;
    if (before >= kCAPTURE_FADE && before < kCAPTURE && t->pFade_ != nullptr) t->pFade_->execCapture();
    if (frames == kCAPTURE) {
        if (t->pFade_ != nullptr) t->pFade_->setCapture_screen();
        return kCAPTURED;
    }
    if (frames >= kHAND_OVER) {
        vk_util::destroy(announcement);
        if (t->pLoopManager_ != nullptr) t->pLoopManager_->setMode(kTOP_MENU);
        // The start test asks for a count of 0, so the next request can begin again only after
        // this reset.
        frames = 0;
        return kHANDED_OVER;
    }
    return kRUNNING;
}

}  // namespace screen
