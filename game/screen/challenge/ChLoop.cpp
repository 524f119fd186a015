/*
 * Drives the challenge mode: one manager with a child loop per screen, plus the menu, globe, timer
 * and result effects. init builds the children, picks the opening screen and loads the menu
 * effects; exec runs the manager and then the challenger interrupt. The display helpers write
 * digits and highlights by switching models and momentum lists on numbered branches of those
 * effects. finish leaves the interrupt's effect alone and may run more than once, since both init
 * and the destructor call it.
 */
#include "game/screen/challenge/ChLoop.h"

#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/effect/VkUtil.h"
#include "game/hud/GameInfo.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/arcade/AcLoop.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/screen/challenge/ChResultLoops.h"
#include "game/screen/challenge/ChSelectLoops.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

using H = KScene::VkHandle;

constexpr int kMENU_EFFECT = 100;
constexpr int kGLOBE_EFFECT = 102;
constexpr int kTIMER_EFFECT = 10;
constexpr int kRESULT_EFFECT = 104;
constexpr unsigned long kROW_INTRO = 20;
constexpr unsigned long kROW_RESULT_EXTRA = 6;
// The board shows at most seven digits.
constexpr long kTOTAL_SHOWN_MAX = 9999999;

// Takes the list before the sub index, the reverse of setCurrentMomentumId, so that sub can
// default to -1. A null handle is ignored, which spares the callers a check for effects that did
// not load.
void momentum(H* h, int branch, int list, int sub = -1) {
    if (h != nullptr) h->setCurrentMomentumId(branch, sub, list);
}
void model(H* h, int branch, long value, int sub = -1) { vk_util::changeCurrentModel(h, branch, sub, static_cast<int>(value)); }
void hide(H* h) {
    if (h == nullptr) return;
    h->running = false;
    h->visible = false;
}

// Texts of the result board's variants; null where a number stands.
constexpr const char* kRESULT_TEXT[usrChLoop::kRESULT_VARIANTS] = {
    "1ST CHALLENGE", nullptr, "2ND CHALLENGE", nullptr, "3RD CHALLENGE", nullptr, "4TH CHALLENGE", nullptr,
    "FINAL CHALLENGE", nullptr, nullptr, "$", "TIME BONUS", nullptr, "YOUR HIGHEST SCORE", nullptr,
};

}  // namespace

// A factory, when set, answers for every id. Otherwise ids between mission select and the result
// go to the arcade with 2 taken off, and an unknown id gives null.
mtrLoop* usrChLoop::createChild(long id) {
    if (childFactory_ != nullptr) return childFactory_(id);
    switch (id) {
        case kINTRO: return new usrChIntroLoop();
        case kMS_SELECT: return new usrChMsSelectLoop();
        case kRESULT: return new usrChResultLoop();
        case kTOTAL_RESULT: return new usrChTotalResultLoop();
        case kGAMEOVER: return new usrChGameoverLoop();
        default:
            // The match flow is the arcade's, two ids up.
            return id > kMS_SELECT && id < kRESULT ? usrAcLoop::createChild(id - 2) : nullptr;
    }
}

// The mode's finish leaves the announcement to the interrupt; an object
// deleted in the middle of one frees it here.
usrChLoop::~usrChLoop() {
    finish();
    vk_util::destroy(pChallenger_);
}

void usrChLoop::init() {
    // Entered again without leaving: the old children go first.
    if (pChildren_ != nullptr) finish();
    pManager_ = new mtrLoopManager();
    pChildren_ = new mtrLoop*[kCHILDREN];
    for (long id = 0; id < kCHILDREN; ++id) {
        pChildren_[id] = createChild(id);
        pManager_->set(pChildren_[id], id, nullptr);
    }
    tennis* t = g_pTennis;
    if (t != nullptr && t->pChMatch_ != nullptr) t->pChMatch_->init();
    // The intro is skipped only when the game master's player has ucIntro set. With an object
    // missing or the slot out of range this stays false and the intro is shown.
    bool seen = false;
    if (t != nullptr && t->pVs_ != nullptr && t->pPlayer_ != nullptr) {
        const long slot = t->pVs_->getGame_master_plno();
        if (slot >= 0 && slot < tennis::kPlayers && t->pPlayer_[slot] != nullptr)
            seen = t->pPlayer_[slot]->pCh_base->ucIntro != 0;
    }
    pManager_->setMode(seen ? kMS_SELECT : kINTRO);
    if (t != nullptr && t->pMatch_ != nullptr) t->pMatch_->setRound(0);
    entryChallengeMenuVkHandle();
    ucBg_started_ = 0;
    slInterrupt_ = 0;
}

// The interrupt is stepped after the current child, and also when there is no manager.
void usrChLoop::exec() {
    if (pManager_ != nullptr) pManager_->exec();
    execInterrupt();
}

void usrChLoop::finish() {
    // The manager is made with the children; one lent by a test is only let go.
    if (pChildren_ != nullptr) {
        // The children go before the manager they are registered with. An entry may be null, which
        // delete accepts.
        for (long id = 0; id < kCHILDREN; ++id) delete pChildren_[id];
        delete[] pChildren_;
        pChildren_ = nullptr;
        delete pManager_;
    }
    pManager_ = nullptr;
    releaseMenuVkHandle();
    vk_util::destroyVelkoraData(1, &pResult_, &pResultResource_);
    resultText_.release();
}

void usrChLoop::releaseMenu() { releaseMenuVkHandle(); }

void usrChLoop::releaseMenuVkHandle() {
    vk_util::destroy(kMENU_HANDLES, pMenu_);
    // The menu handles are already destroyed by the line above, so a null handle is passed and
    // only their shared resource is left to release.
    H* none = nullptr;
    vk_util::destroyVelkoraData(1, &none, &pMenuResource_);
    vk_util::destroyVelkoraData(1, &pGlobe_, &pGlobeResource_);
    vk_util::destroyVelkoraData(1, &pTimer_, &pTimerResource_);
    boardText_.release();
    missionText_.release();
    introText_.release();
    ucMenu_created_ = 0;
}

void usrChLoop::execInterrupt() {
    using I = screen::ChallengerInterrupt;
    if (I::step(slInterrupt_, pChallenger_) == I::kHANDED_OVER && g_pTennis->pPlayerManager_ != nullptr)
        g_pTennis->pPlayerManager_->setNext_day_for_cleared();
}

// ---- the shared effects ----

void usrChLoop::entryChallengeMenuVkHandle() {
    // Made again: the old set goes first.
    releaseMenuVkHandle();
    // All the menu handles are made from one resource, with i as the index into it, so on release
    // the handles go first and the resource after them.
    KScene::VkManager* effects = KScene::VkManager::instance_.load();
    if (KScene::VkResource* r = vk_util::createResource(kMENU_EFFECT, &pMenuResource_); r != nullptr && effects != nullptr)
        for (int i = 0; i < kMENU_HANDLES; ++i) pMenu_[i] = effects->createHandle(r, i);
    vk_util::entryVelkoraData(kGLOBE_EFFECT, 1, &pGlobe_, &pGlobeResource_);
    vk_util::entryVelkoraData(kTIMER_EFFECT, 1, &pTimer_, &pTimerResource_);
    // A nonzero country picks text rows 21 and 22 in place of 11 and 12, and also binds the first
    // five intro texts.
    const bool country = tennis::slCountry_ != 0;
    ulRowA_ = country ? 21 : 11;
    ulRowB_ = country ? 22 : 12;
    boardText_.setup(ulRowA_, pMenu_[kSELECT_BOARD]);
    missionText_.setup(ulRowB_, pMenu_[kMISSION_PANEL]);
    introText_.setup(kROW_INTRO, pMenu_[kINTRO_BOARD]);
    if (country)
        for (unsigned long j = 0; j <= 4; ++j) introText_.bind(j, j, 1);
    ucMenu_created_ = 1;
}

void usrChLoop::startChallengeBackGround() {
    for (H* h : {pMenu_[kBACK_0], pMenu_[kBACK_1], pGlobe_})
        if (h != nullptr) h->play();
    momentum(pMenu_[kBACK_1], 1, 1);
}

// The display changes only on multiples of 60 frames; in between, the last digits stand. 1500
// frames give 25: list 5 on branch 1 and list 2 on branch 10. The tens stay a single digit below
// 6000 frames.
void usrChLoop::setTimer(unsigned long frames) {
    if (frames % 60 != 0) return;
    momentum(pTimer_, 1, static_cast<int>((frames / 60) % 10));
    momentum(pTimer_, 10, static_cast<int>(frames / 600));
}

// The tier is the list of the digits and, less one, the model of branches 50 and 44, so it is
// expected to count from 1.
void usrChLoop::showMissionSelectTotalPrize(long total, unsigned char tier) {
    H* h = pMenu_[kSELECT_BOARD];
    const int t = tier;
    momentum(h, 39, t, 0);
    if (total > 999999) momentum(h, 40, 1, 1);
    model(h, 50, t - 1, 0);
    // A negative total shows as 0, and a larger one stops at seven digits, which is what branches
    // 41 to 49 hold beside the two separators.
    long rest = total < 0 ? 0 : (total > kTOTAL_SHOWN_MAX ? kTOTAL_SHOWN_MAX : total);
    int slot = 0;
    // Digits go out lowest first, and the end test follows the writing, so a total of 0 still
    // shows one 0. Branches 44 and 48 are the separators: 12345 puts 5, 4, 3 on 41 to 43, then 2
    // and 1 on 45 and 46. A separator appears only when a digit follows it.
    for (int digit = 0;; ++digit) {
        if (digit == 3) {
            model(h, 44, t - 1, 0);
            momentum(h, 44, 1, 0);
            ++slot;
        } else if (digit == 6) {
            momentum(h, 48, 1, 0);
            ++slot;
        }
        model(h, 41 + slot, rest % 10, 0);
        momentum(h, 41 + slot, t, 0);
        ++slot;
        rest /= 10;
        if (rest == 0) break;
    }
}

void usrChLoop::setMissionMaxPrizeNotSelected(int position, int prize) { setMissionMaxPrize(position, prize, 0); }

// The highlighted digit set: every model ten up.
void usrChLoop::setMissionMaxPrizeSelected(int position, int prize) { setMissionMaxPrize(position, prize, 10); }

// Shows the thousands of the prize in up to three digits. The upper two are first put on list 0,
// so that a shorter prize does not keep digits of a longer one. Position 2, prize 25000 and raise
// 10 give model 15 on branch 63 and model 12 on branch 73, while branch 83 stays on list 0.
void usrChLoop::setMissionMaxPrize(int position, int prize, int raise) {
    H* h = pMenu_[kSELECT_BOARD];
    model(h, position + 61, (prize / 1000) % 10 + raise, 0);
    momentum(h, position + 71, 0, 1);
    momentum(h, position + 81, 0, 2);
    if (prize >= 10000) {
        model(h, position + 71, (prize / 10000) % 10 + raise, 1);
        momentum(h, position + 71, 1, 1);
    }
    if (prize >= 100000) {
        model(h, position + 81, (prize / 100000) % 10 + raise, 2);
        momentum(h, position + 81, 1, 2);
    }
}

// Categories count along the rows and board positions along the columns, so 1 and 2 change places.
// An unknown category falls to position 0.
int usrChLoop::exchangeMissionDataPos(int category) {
    switch (category) {
        case 1: return 2;
        case 2: return 1;
        case 3: return 3;
        default: return 0;
    }
}

// Everything is first set to the unselected state and then one mission is raised, so no earlier
// cursor remains. With x or y above 1 the board is left without a selection.
void usrChLoop::setMissionSelectCursor(unsigned char x, unsigned char y) {
    H* h = pMenu_[kSELECT_BOARD];
    for (int b = 21; b <= 25; ++b) {
        model(h, b, 0, 0);
        momentum(h, b, 0, 0);
    }
    const ch_match* judge = g_pTennis != nullptr ? g_pTennis->pChMatch_ : nullptr;
    if (judge == nullptr) return;
    const ch_base& w = judge->getCh_base();
    for (int c = 0; c < kCH_CATEGORY_NUM; ++c)
        setMissionMaxPrizeNotSelected(exchangeMissionDataPos(c), usrChMsSelectLoop::prizeOf(c, w.aslCategory_level[c]));
    if (x > 1 || y > 1) return;
    // For example, x = 1 and y = 0 give category 1 and position 2: branch 23 is switched on, and
    // branches 201 and 203 take list 4.
    const int c = x + 2 * y;
    const int p = exchangeMissionDataPos(c);
    setMissionMaxPrizeSelected(p, usrChMsSelectLoop::prizeOf(c, w.aslCategory_level[c]));
    model(h, 21 + p, 1, 0);
    momentum(h, 21 + p, 1, 0);
    momentum(h, 201, p + 2);
    momentum(h, 203, p + 2);
}

void usrChLoop::soundRankingSE() {
    tennis* t = g_pTennis;
    if (t == nullptr || t->pSound_ == nullptr) return;
    static constexpr unsigned long kGRADE_CUE[4] = {7, 2, 4, 5};
    // Without a judge the grade is -1. A grade outside 0 to 3 gets no cue of its own, but the
    // common cue after it still plays.
    const long grade = t->pChMatch_ != nullptr ? t->pChMatch_->getGrade() : -1;
    if (grade >= 0 && grade <= 3) t->pSound_->playSe(6, kGRADE_CUE[grade]);
    t->pSound_->playSe(7, 12);
}

// The boards, icons and gauges are reached through pGameInfo_, so they are only stopped and hidden
// here, not destroyed.
void usrChLoop::clearChallengeGameVkData() {
    const vk_game_info* boards = g_pTennis != nullptr ? g_pTennis->pGameInfo_ : nullptr;
    if (boards == nullptr) return;
    for (int i = 0; i < vk_game_info::kCH_HANDLES; ++i) hide(boards->challengeBoard(i));
    for (int i = 0; i < 2; ++i) {
        hide(boards->icon(i));
        hide(boards->gauge(i));
    }
}

// An earlier result effect is released before its pointers are overwritten, so the call may be
// repeated.
void usrChLoop::initChallengeResultVkData() {
    clearChallengeGameVkData();
    vk_util::destroyVelkoraData(1, &pResult_, &pResultResource_);
    vk_util::entryVelkoraData(kRESULT_EFFECT, 1, &pResult_, &pResultResource_);
    // The text table also decides the types: a null entry becomes a signed integer starting at 0,
    // such as index 1 after the first title. The array is filled before setTextData hands it to
    // the effect.
    for (int i = 0; i < kRESULT_VARIANTS; ++i) {
        _sFontDef::Variant& v = aResult_[i];
        if (kRESULT_TEXT[i] != nullptr) {
            v.type = _sFontDef::kTYPE_STRING;
            v.value.str = kRESULT_TEXT[i];
        } else {
            v.type = _sFontDef::kTYPE_SIGNED_INTEGER;
            v.value.s = 0;
        }
    }
    if (pResult_ != nullptr) pResult_->setTextData("Result_Prize", aResult_, kRESULT_VARIANTS);
    resultText_.setup(kROW_RESULT_EXTRA, pResult_);
}
