/*
 * Drives two screens in turn on a frame counter: initials typed on a keyboard object, then a paged
 * table of names and scores read from the backup data. Both animate effect handles by starting or
 * finishing numbered branches and by choosing a momentum list for them. They share the parent's
 * backdrop: name entry makes it, and the board reuses it if the parent's flag and handle are set,
 * else makes its own. Scores are written before the switch to the board. On leaving, each exec
 * sets ucLeft_ and then does nothing until the next init clears it.
 */
#include "game/screen/arcade/AcRankingLoops.h"

#include <algorithm>

#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/effect/VkUtil.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/arcade/AcLoop.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/screen/menu/NameEntry.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

using H = KScene::VkHandle;

tennis* root() { return g_pTennis; }
// Slot 3 may hold another kind of loop, for which the dynamic_cast gives null, so callers must
// test the result.
usrAcLoop* parent() { return root() != nullptr ? dynamic_cast<usrAcLoop*>(root()->pLoop_[3]) : nullptr; }
// Turns a missing root, a missing player table or a slot out of range into null, so callers can
// pass a slot number unchecked. The result still needs a test.
player* slotPlayer(long slot) {
    tennis* t = root();
    if (t == nullptr || t->pPlayer_ == nullptr || slot < 0 || slot >= tennis::kPlayers) return nullptr;
    return t->pPlayer_[slot];
}
void momentum(H* h, int branch, long list) {
    if (h != nullptr) h->setCurrentMomentumId(branch, -1, static_cast<int>(list));
}
// The finish comes first so that a branch still active from the previous page is started over.
void restart(H* h, int branch) {
    if (h == nullptr) return;
    h->finishBranch(branch);
    h->startBranch(branch);
}
CCardYesNoWindowManager* yesNoWindow() {
    tennis* t = root();
    return t != nullptr && t->pCardManager_ != nullptr ? t->pCardManager_->writeErrorWindow() : nullptr;
}
// Both ranking screens start the same way: silence, the normal frame rate,
// no capture, the ranking music and the effect camera.
void startRankingScene(long bgm) {
    tennis* t = root();
    if (t == nullptr) return;
    // The stop must precede the new track; the other way round it would silence the ranking music
    // as well.
    if (t->pSound_ != nullptr) t->pSound_->stopSoundAll();
    tennis::resetFramerate_mode();
    if (t->pFade_ != nullptr) t->pFade_->stopCapture_screen();
    if (t->pSound_ != nullptr) {
        t->pSound_->setBgm(0, bgm);
        t->pSound_->startBgm(0);
    }
    if (camera* c = t->pCamera_) {
        // The first reset runs under the old mode, the second after the switch to kMODE_VK, so the
        // camera is set up again for the new mode.
        c->reset();
        c->slMode = camera::kMODE_VK;
        c->reset();
    }
}
// The parent's ranking backdrop made, played and one branch finished.
void makeBackdrop(usrAcLoop& p, int effect, int branch) {
    // The old handle and resource go first, since the entry fills the same two pointers. The
    // branch finished below is the one the calling screen leaves out: 22 for name entry, 21 for
    // the board.
    vk_util::destroyVelkoraData(1, &p.pRanking_, &p.pRankingResource_);
    vk_util::entryVelkoraData(effect, 1, &p.pRanking_, &p.pRankingResource_);
    if (p.pRanking_ != nullptr) {
        p.pRanking_->play();
        p.pRanking_->finishBranch(branch);
    }
    // Set even when no handle was made, which is why the board tests the handle as well as this
    // flag.
    p.ucRanking_ = 1;
}
bool skipAllowed(long f) {
    const playerManager* pm = root() != nullptr ? root()->pPlayerManager_ : nullptr;
    // The wait is strict: if the maximum were 60, the button would first count at frame 61.
    return pm != nullptr && f > pm->getCnt_skip_max() && pm->check_skip_button(0);
}

}  // namespace

// ---- the name entry ----

usrAcNameentryLoop::~usrAcNameentryLoop() {
    // Covers a loop destroyed without finish(); after finish() the pointer is null and the delete
    // does nothing.
    delete pKeyboard_;
    pKeyboard_ = nullptr;
}

// The timer sits in a slot owned by the parent, so it would outlive this loop if not released
// here.
void usrAcNameentryLoop::releaseTimer() {
    if (usrAcLoop* p = parent()) vk_util::destroyVelkoraData(1, &p->pShared_, &p->pSharedResource_);
}

void usrAcNameentryLoop::init() {
    ucLeft_ = 0;
    slFrame_ = 0;
    startRankingScene(kBGM);
    if (usrAcLoop* p = parent()) {
        makeBackdrop(*p, kBACKDROP_EFFECT, 22);
        // The shared slot is emptied before the timer is loaded into the same pointers.
        releaseTimer();
        vk_util::entryVelkoraData(kTIMER_EFFECT, 1, &p->pShared_, &p->pSharedResource_);
        if (p->pShared_ != nullptr) p->pShared_->play();
        momentum(p->pShared_, 20, 1);
    }
    const tennis* t = root();
    const vs* sides = t != nullptr ? t->pVs_ : nullptr;
    for (int side = 0; side < kSIDES; ++side) {
        const player* pl = slotPlayer(vs::getPlno(side));
        // A side that is not playing is settled before its card counts. A playing side without a
        // player object is treated as having no card and enters initials.
        if (sides == nullptr || !sides->isGameplaying(side))
            aslState_[side] = kNOT_PLAYING;
        else
            aslState_[side] = pl != nullptr && pl->isUse_card() ? kHAS_CARD : kENTERS;
        // Only kENTERS starts as not done, so exec waits for no other side.
        aucDone_[side] = aslState_[side] != kENTERS ? 1 : 0;
        aslCounter_[side] = 0;
    }
    if (pKeyboard_ == nullptr) pKeyboard_ = new nameEntry();
    pKeyboard_->entry();
    if (CCardYesNoWindowManager* w = yesNoWindow()) w->init();
    slFrame_ = 0;
    if (usrMenuLoop* menu = usrMenuLoop::get()) menu->ucWindow_slide_ = 0;
}

void usrAcNameentryLoop::exec() {
    tennis* t = root();
    if (t == nullptr || ucLeft_ != 0) return;
    // The keyboard object exists from init(), but it gets the side states only at frame 48, once
    // the screen has been running for a while.
    if (slFrame_ == kKEYBOARD_FRAME && pKeyboard_ != nullptr) pKeyboard_->init(aslState_);
    t->procCamera();
    for (int side = 0; side < kSIDES && pKeyboard_ != nullptr; ++side) {
        if (aslState_[side] != kENTERS) continue;
        pKeyboard_->warningMsgCheck(side);
        // A done side, or one with a warning other than -1, takes no input this frame; its warning
        // check above has still run.
        if (aucDone_[side] != 0 || pKeyboard_->aslWarning[side] != -1) continue;
        pKeyboard_->checkLeverInput(side, aslCounter_);
        pKeyboard_->decideInputChar(side);
        pKeyboard_->cancelBackSpace(side);
        pKeyboard_->decideNameEntry(side, slFrame_, aucDone_, aslCounter_);
    }
    draw();
    // Each entering side must be done and have a counter of at least 61. If no side enters, the
    // flag stays true and the first exec goes straight to the board.
    bool over = true;
    for (int side = 0; side < kSIDES; ++side)
        if (aslState_[side] == kENTERS && (aucDone_[side] == 0 || aslCounter_[side] < kDONE_WAIT)) over = false;
    if (over) {
        ucLeft_ = 1;
        if (usrAcLoop* p = parent()) momentum(p->pRanking_, 21, 1);
        // Scores are written before the mode changes, because the next screen lists the stored
        // table.
        if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->writeScore();
        screen::setMode(usrAcLoop::kRANKING);
        return;
    }
    ++slFrame_;
    for (int32_t& c : aslCounter_) ++c;
}

void usrAcNameentryLoop::draw() {
    // The digits are touched once every 60 frames: frame 0 shows 60 as tens 6 and units 0, frame
    // 60 shows 59, and from frame 3600 on both are 0.
    if (slFrame_ % 60 != 0) return;
    const usrAcLoop* p = parent();
    if (p == nullptr) return;
    const long seconds = secondsLeft(slFrame_);
    momentum(p->pShared_, 1, seconds % 10);
    momentum(p->pShared_, 10, seconds / 10);
}

// Frees the keyboard and the timer but leaves the backdrop in the parent, where the board picks it
// up.
void usrAcNameentryLoop::finish() {
    delete pKeyboard_;
    pKeyboard_ = nullptr;
    releaseTimer();
    if (CCardYesNoWindowManager* w = yesNoWindow()) w->finish();
}

// ---- the ranking board ----

long usrAcRankingLoop::placeOf(long position) { return std::clamp<long>(position + 1, 1, kPLACES); }

// Counts pages from the bottom of the table: place 20 gives 0 / 5 = page 0, place 15 gives 5 / 5 =
// page 1, place 1 gives 19 / 5 = page 3.
long usrAcRankingLoop::pageOf(long place) { return (kPLACES - std::clamp<long>(place, 1, kPLACES)) / kROWS; }

usrAcRankingLoop::~usrAcRankingLoop() { releaseBoard(); }

// Runs before each build, in finish() and in the destructor, so it is also called when there is no
// board to release.
void usrAcRankingLoop::releaseBoard() {
    vk_util::destroyVelkoraData(1, &pBoard_, &pBoardResource_);
    text_.release();
}

void usrAcRankingLoop::init() {
    ucLeft_ = 0;
    startRankingScene(kBGM);
    initVelkoraSettings();
    slFrame_ = 0;
}

void usrAcRankingLoop::initVelkoraSettings() {
    if (usrAcLoop* p = parent()) {
        // A backdrop kept from name entry had branch 22 finished when it was made, so that branch
        // starts now. A backdrop made here has 21 finished instead.
        if (p->ucRanking_ != 0 && p->pRanking_ != nullptr)
            p->pRanking_->startBranch(22);
        else
            makeBackdrop(*p, kBACKDROP_EFFECT, 21);
    }
    const tennis* t = root();
    ucDoubles_ = t != nullptr && t->getGameType() == 2 ? 1 : 0;
    releaseBoard();
    vk_util::createResource(kBOARD_EFFECT, &pBoardResource_);
    KScene::VkManager* effects = KScene::VkManager::instance_.load();
    // The doubles flag doubles as the trunk number: 0 for singles, 1 for doubles.
    pBoard_ = effects != nullptr && pBoardResource_ != nullptr ? effects->createHandle(pBoardResource_, ucDoubles_) : nullptr;
    // The texts attach to the new handle, so this must follow its creation. Of the 15 entries, 0
    // to 9 are for names and 10 to 14 for scores.
    text_.setup(kROW, pBoard_);
    for (auto& n : acName_) n[0] = '\0';
    const long master = t != nullptr && t->pVs_ != nullptr ? t->pVs_->getGame_master_plno() : 0;
    const player* pl = slotPlayer(master);
    // A master outside the table (in doubles the partner alone may rank in)
    // is shown at the nearest place of the board.
    slPlace_ = placeOf(pl != nullptr ? pl->score.slTournament_rank : kPLACES - 1);
    // A stored position of 7 is place 8, so the page is (20 - 8) / 5 = 2 and the last frame 1086.
    // Without a player the place is 20, on page 0.
    slPage_ = pageOf(slPlace_);
    slLast_ = kLAST_FRAME[slPage_];
}

void usrAcRankingLoop::exec() {
    tennis* t = root();
    if (t == nullptr || ucLeft_ != 0) return;
    t->procCamera();
    // Frame slLast_ itself is still shown: on page 0, frame 714 runs and frame 715 leaves.
    if (slFrame_ > slLast_ || skipAllowed(slFrame_)) {
        ucLeft_ = 1;
        screen::setMode(usrAcLoop::kENDING_GAMEOVER);
        return;
    }
    show2DRanking();
    ++slFrame_;
}

void usrAcRankingLoop::show2DRanking() {
    // Each later page first shows its rows at these frames: they leave 30
    // frames before, the page ends 66 frames after the last page's rows.
    static constexpr long kPAGE_FRAME[kPAGES] = {60, 246, 432, 618};
    static constexpr long kLEAVE_BEFORE = 30;
    static constexpr long kFINISH_AFTER = 624;
    const long f = slFrame_;
    if (f == kPAGE_FRAME[0]) {
        if (pBoard_ != nullptr) pBoard_->play();
        // The rows keep their branches here because play() has just started the board; later pages
        // pass false to restart them.
        entryRankingData(16, 3, true);
        // On page 0 the arrow is needed at once, with places 16 to 20 as rows 1 to 5. Otherwise
        // its four branches are finished until the player's page comes up.
        if (slPage_ == 0) {
            momentum(pBoard_, 30, slPlace_ - 15);
            momentum(pBoard_, 40, slPlace_ - 15);
        } else if (pBoard_ != nullptr) {
            for (int b : {30, 31, 40, 41}) pBoard_->finishBranch(b);
        }
    }
    for (long page = 1; page <= slPage_; ++page) {
        // The place just above this page's rows: page 1 gives 20 - 10 = 10, so it lists from place
        // 11 with block 2; page 3 gives 0 and lists from place 1 with block 0.
        const int base = static_cast<int>(kPLACES - kROWS * (page + 1));
        if (f == kPAGE_FRAME[page] - kLEAVE_BEFORE) escapeRanking2D();
        if (f != kPAGE_FRAME[page]) continue;
        if (page == slPage_) startRankingArrow(base);
        entryRankingData(base + 1, static_cast<int>(3 - page), false);
    }
    // The closing movement starts 30 frames before the last frame: 60 + 624 = 684 against 714 on
    // page 0, 618 + 624 = 1242 against 1272 on page 3.
    if (f == kPAGE_FRAME[slPage_] + kFINISH_AFTER) finishRanking2D(static_cast<int>(kPLACES - kROWS * (slPage_ + 1)));
}

// The layout follows the player count, while the trunk and the leaving rows follow ucDoubles_,
// taken from the game type; the two have to agree.
void usrAcRankingLoop::entryRankingData(int first, int block, bool keep) {
    const tennis* t = root();
    if (t != nullptr && t->slPlayerNum_ == 2)
        entryRankingDataSingles(first, block, keep);
    else
        entryRankingDataDoubles(first, block, keep);
}

void usrAcRankingLoop::entryRankingDataSingles(int first, int block, bool keep) {
    const backup* b = root() != nullptr ? root()->pBackup_ : nullptr;
    for (int i = 0; i < kROWS; ++i) {
        uint8_t character = 0;
        char* n = acName_[i];
        n[0] = '\0';
        // The table is indexed from 0 and places from 1: first 16 with i 0 reads entry 15. The
        // name was emptied above, so without backup data the row is blank with score 0.
        const uint32_t score = b != nullptr ? b->getTournament_singles(static_cast<uint32_t>(first + i - 1), &character, n) : 0;
        n[kNAME_SIZE - 1] = '\0';
        text_.setText(static_cast<unsigned long>(i), n);
        text_.setNumber(static_cast<unsigned long>(i + 10), static_cast<long>(score));
        if (!keep) restart(pBoard_, i + 1);
        if (pBoard_ != nullptr) {
            pBoard_->changeCurrentModel(i + 1, 0, character);
            pBoard_->changeCurrentModel(i + 1, 1, block);
        }
        momentum(pBoard_, i + 11, 0);
    }
}

void usrAcRankingLoop::entryRankingDataDoubles(int first, int block, bool keep) {
    const backup* b = root() != nullptr ? root()->pBackup_ : nullptr;
    for (int i = 0; i < kROWS; ++i) {
        uint8_t character[2] = {};
        // Each row takes two neighbouring name buffers, so row 4 uses 8 and 9, which fills all
        // ten.
        char* names[2] = {acName_[2 * i], acName_[2 * i + 1]};
        names[0][0] = names[1][0] = '\0';
        const uint32_t score =
            b != nullptr ? b->getTournament_doubles(static_cast<uint32_t>(first + i - 1), &character[0], &character[1],
                                                    names[0], names[1])
                         : 0;
        for (int k = 0; k < 2; ++k) {
            names[k][kNAME_SIZE - 1] = '\0';
            text_.setText(static_cast<unsigned long>(2 * i + k), names[k]);
        }
        text_.setNumber(static_cast<unsigned long>(i + 10), static_cast<long>(score));
        if (!keep) {
            restart(pBoard_, i + 1);
            restart(pBoard_, i + 11);
        }
        // In doubles the block sits on branches 1 to 5 and the two characters on 11 to 15; singles
        // keeps both on 1 to 5.
        if (pBoard_ != nullptr) {
            pBoard_->changeCurrentModel(i + 1, 1, block);
            pBoard_->changeCurrentModel(i + 11, 0, character[0]);
            pBoard_->changeCurrentModel(i + 11, 1, character[1]);
        }
        // Puts the row back on list 0 after escapeRanking2D() set list 1 for the previous page.
        momentum(pBoard_, i + 11, 0);
    }
}

// Sends out the branches that carry the characters: 1 to 5 in singles, 11 to 15 in doubles.
void usrAcRankingLoop::escapeRanking2D() {
    const int first = ucDoubles_ == 0 ? 1 : 11;
    for (int k = 0; k < kROWS; ++k) momentum(pBoard_, first + k, 1);
}

// The branches must be started again, since show2DRanking() finished them on the first page. For
// place 8, base is 5 and the arrow goes to row 3.
void usrAcRankingLoop::startRankingArrow(int base) {
    if (pBoard_ != nullptr)
        for (int b : {30, 31, 40, 41}) pBoard_->startBranch(b);
    momentum(pBoard_, 30, slPlace_ - base);
    momentum(pBoard_, 40, slPlace_ - base);
}

void usrAcRankingLoop::finishRanking2D(int base) {
    escapeRanking2D();
    momentum(pBoard_, 10, 1);
    momentum(pBoard_, 31, 1);
    // Adding 10 to the row selects the leaving list for the same row: row 3 entered with list 3
    // and leaves with list 13.
    momentum(pBoard_, 40, slPlace_ - base + 10);
    if (usrAcLoop* p = parent()) {
        momentum(p->pRanking_, 20, 1);
        momentum(p->pRanking_, 22, 1);
    }
}

void usrAcRankingLoop::finish() { releaseBoard(); }
