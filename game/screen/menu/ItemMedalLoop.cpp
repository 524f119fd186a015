/*
 * Shows each side the medals it has won, one after another, as a 3D medal with a 2D panel. Each
 * playing side steps through its own states in execSide: fetch a medal, show it until a button or
 * the end of the count decides it, wait, then fetch again until none is left. The count-down is
 * shared by both sides, and ucMedalDecided_ parts the opening, timed by that count, from later
 * medals, timed by a side's own frames. When the sides that matter have run out of medals, exec
 * plays the closing effects and hands over to the next screen.
 */
#include "game/screen/menu/ItemMedalLoop.h"

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/effect/VkUtil.h"
#include "game/player/Player.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

using H = KScene::VkHandle;

constexpr unsigned long kSHEET_SYSTEM = 9;
constexpr unsigned long kCUE_MEDAL = 13;

using item::finishBranch;
using item::momentum;
using item::startBranch;

// The 3D medal's branch of a grade: 11 gold, 12 silver, 13 bronze.
int gradeBranch(long grade) { return grade == usrItemMedalLoop::kGOLD ? 11 : grade == usrItemMedalLoop::kSILVER ? 12 : 13; }
// Lists go by ten a grade: gold 0, silver 10, bronze 20.
int gradeList(long grade) { return grade == usrItemMedalLoop::kGOLD ? 0 : grade == usrItemMedalLoop::kSILVER ? 10 : 20; }
// Each medal handle holds a light branch for either side, 31 for side 0 and 32 for side 1; the one
// not belonging to the side gets finished.
int lightBranch(long side) { return side == 1 ? 32 : 31; }

void closeMedalPanels() {
    if (usrMenuLoop* m = item::menu()) m->endMedalInfo2D();
}

}  // namespace

// How many medals each group has. medalNumber adds these up to number medals across groups, so
// changing an entry shifts the number of every medal in the groups after it.
const uint8_t usrItemMedalLoop::medal_type_max_table[kGROUPS] = {14, 30, 11, 30, 5, 24, 17, 19, 18, 30, 20, 5, 13};

usrItemMedalLoop::~usrItemMedalLoop() { item::releaseSideHandles(apMedal_, pMedalResource_); }

H* usrItemMedalLoop::panel(long side) const {
    usrMenuLoop* m = item::menu();
    return m != nullptr && side >= 0 && side < item::kSIDES ? m->pMedalPanel_[side] : nullptr;
}

void usrItemMedalLoop::init() {
    item::set2DLight(item::kLIGHT_MEDAL);
    item::startMusic();
    ucBoth_ = item::bothPlaying() ? 1 : 0;
    ucMedalDecided_ = 0;
    for (long side = 0; side < item::kSIDES; ++side) {
        // A side without a medal starts out as finished and decided, so neither allShown nor the
        // count-down waits for it.
        const bool medal = item::isPlaying(side) && item::hasMedal(item::playerOf(side));
        aucDecided_[side] = medal ? 0 : 1;
        aucShowing_[side] = medal ? 1 : 0;
        aucPanelShown_[side] = 0;
        aslMedalState_[side] = medal ? kFETCH : kNO_MORE;
        aslState_[side] = item::sideState(side, medal);
        aslFrames_[side] = aslShownFrames_[side] = 0;
        aslGroup_[side] = aslGrade_[side] = aslIndex_[side] = 0;
        aulBit_[side] = 0;
    }
    // Both sides' medal handles share one resource, and they are released together with it in
    // finish or the destructor.
    vk_util::entrySameVelkoraData(kMEDALS, item::kSIDES, apMedal_, &pMedalResource_);
    usrMenuLoop* m = item::menu();
    if (m != nullptr) {
        m->ucMedal_ = 1;
        if (m->pItemGet_ != nullptr) m->pItemGet_->play();
    }
    if (g_pTennis != nullptr && g_pTennis->pSound_ != nullptr) g_pTennis->pSound_->playSe(kSHEET_SYSTEM, kCUE_MEDAL);
    vk_util::checkEntryPlayer();
    slCount_ = kCOUNT_DOWN;
    item::initWindows();
}

void usrItemMedalLoop::exec() {
    if (slCount_ == kSOUND_FRAME && ucMedalDecided_ == 0 && !item::windowSlid()) item::windowSlide();
    if (usrMenuLoop* m = item::menu()) item::join(aslState_, m->pMedalPanel_);
    // A side that is not playing keeps the values from init, which already mark it as finished.
    for (long side = 0; side < item::kSIDES; ++side)
        if (item::isPlaying(side)) execSide(side);
    if (g_pTennis != nullptr) g_pTennis->procCamera();
    draw();
    // draw has just advanced aslFrames_, so a side whose last fetch found nothing on this frame
    // already stands at 1 here, the frame on which the 3D closing begins.
    if (allShown()) {
        checkFinish3DMedal();
        checkFinish2DMedalInfo();
        // Requires each concerned side to be past kEXIT_AFTER on its own, so a side that ran out
        // early cannot end the screen before the other's closing time is over.
        bool over = true;
        for (long side = 0; side < item::kSIDES; ++side)
            if (concerned(side) && aslFrames_[side] <= kEXIT_AFTER) over = false;
        if (over && item::done(aslState_, aucDecided_, aslFrames_, kEXIT_AFTER, true)) {
            item::handOver(item::kMEDAL, ucBoth_ != 0, closeMedalPanels);
            return;
        }
    }
    bool undecided = false;
    // Time runs only while a concerned side has a medal to decide; the shown-frame counts of both
    // sides advance under the same condition.
    for (long side = 0; side < item::kSIDES; ++side) undecided |= concerned(side) && aucDecided_[side] == 0;
    item::countDown(slCount_, undecided);
    if (undecided)
        for (int32_t& f : aslShownFrames_) ++f;
}

void usrItemMedalLoop::execSide(long side) {
    player* p = item::playerOf(side);
    switch (aslMedalState_[side]) {
    case kFETCH:
        // Either loads the next medal and gives it a full count-down, or retires the side. The
        // count is shared, so a new medal on one side also renews the time of the other.
        if (p != nullptr && p->isNew_medal()) {
            p->get_new_medal(aslGroup_[side], aulBit_[side], aslGrade_[side], aslIndex_[side]);
            aslMedalState_[side] = kSHOWN;
            aucDecided_[side] = 0;
            aslFrames_[side] = aslShownFrames_[side] = 0;
            aucShowing_[side] = 1;
            slCount_ = kCOUNT_DOWN;
            checkGetMedalInfo(side);
            // The first medal is left for draw to start at kSTART_FRAME. Once some medal has been
            // decided that moment is past, so later ones are started here at once.
            if (ucMedalDecided_ != 0) restartMedalByPlayer(side);
        } else {
            const bool wasShowing = aucShowing_[side] != 0;
            aucDecided_[side] = 1;
            aslMedalState_[side] = kNO_MORE;
            aucShowing_[side] = 0;
            aslFrames_[side] = aslShownFrames_[side] = 0;
            // Clears this side's medal away only when both sides entered and the other still has
            // one to decide. If nobody is left deciding, the normal closing takes care of it.
            if (vk_util::entry_player_ == 2 && aucDecided_[1 - side] == 0 && ucMedalDecided_ != 0 && wasShowing)
                stopMedalInfo(side);
        }
        break;
    case kSHOWN:
        if (aucDecided_[side] != 0) {
            // The decided medal stays up for kNEXT_AFTER frames before the next fetch. The decided
            // flag is cleared with the state change, so the side counts as undecided until that
            // fetch settles it.
            if (aslFrames_[side] >= kNEXT_AFTER) {
                aslMedalState_[side] = kFETCH;
                aucDecided_[side] = 0;
                aslFrames_[side] = aslShownFrames_[side] = 0;
            }
        } else if (slCount_ < (ucMedalDecided_ != 0 ? kDECIDE_BELOW_NEXT : kDECIDE_BELOW) &&
                   ((item::trigger(side) & item::kDECIDE) != 0 || slCount_ == 0)) {
            // Reached by the button or by the count running out at 0, so a medal is recorded even
            // without input. The button counts only below a threshold, which differs between the
            // first medal and later ones.
            if (p != nullptr) p->set_medal(aslGroup_[side], aulBit_[side]);
            aucDecided_[side] = 1;
            aslFrames_[side] = 0;
            ucMedalDecided_ = 1;
            sound::playSe_ok();
        }
        break;
    default:
        aucDecided_[side] = 1;
        break;
    }
}

// With both sides playing each one matters; otherwise only the master side does, and the other
// cannot hold up the screen.
bool usrItemMedalLoop::concerned(long side) const {
    return ucBoth_ != 0 ? true : side == item::masterSide();
}

bool usrItemMedalLoop::allShown() const {
    for (long side = 0; side < item::kSIDES; ++side)
        if (concerned(side) && (aslMedalState_[side] != kNO_MORE || aucDecided_[side] == 0)) return false;
    return true;
}

// An entry value of 2 stands for both sides; otherwise the value is the number of the one side
// that entered.
bool usrItemMedalLoop::entered(long side) const {
    const uint8_t e = vk_util::entry_player_;
    return e == 2 || e == side;
}

void usrItemMedalLoop::draw() {
    for (int32_t& f : aslFrames_) ++f;
    if (usrMenuLoop* m = item::menu()) m->setTimer(static_cast<unsigned long>(slCount_));
    // Until a medal is decided, both sides follow the shared count. The hold motion is sent at
    // exactly kDECIDE_BELOW, one count before the button is accepted.
    if (ucMedalDecided_ == 0) {
        if (slCount_ == kSTART_FRAME) startMedalByPlayer();
        if (slCount_ == kDECIDE_BELOW)
            for (long side = 0; side < item::kSIDES; ++side) continueMedalByKind(side);
    } else {
        // Later medals may appear at different times on the two sides, so each goes by its own
        // count, 30 frames after its fetch.
        for (long side = 0; side < item::kSIDES; ++side)
            if (aslShownFrames_[side] == 30) continueMedalByKind(side);
    }
}

// Numbers run from 1 across the groups in table order, with the bit counting from 0. Group 2, bit
// 3 gives 1 + 3 + 14 + 30 = 48. Summing stops at the end of the table if the group is too large.
long usrItemMedalLoop::medalNumber(long group, unsigned long bit) {
    long n = 1 + static_cast<long>(bit);
    for (long g = 0; g < group && g < kGROUPS; ++g) n += medal_type_max_table[g];
    return n;
}

// Binds the side's name text to the row of its medal number, so the group and bit must have been
// fetched before. A set country selects the other name variant.
void usrItemMedalLoop::checkGetMedalInfo(long side) {
    usrMenuLoop* m = item::menu();
    if (m == nullptr || side < 0 || side >= item::kSIDES) return;
    const unsigned long variant = tennis::slCountry_ != 0 ? kNAME_VARIANT_COUNTRY : kNAME_VARIANT;
    const long number = medalNumber(aslGroup_[side], aulBit_[side]);
    m->medalText_[side].bindRow(variant, m->ulMedalTextRow_, static_cast<unsigned long>(number), 0);
}

void usrItemMedalLoop::medalMusic(long grade) const {
    sound* s = g_pTennis != nullptr ? g_pTennis->pSound_ : nullptr;
    if (s == nullptr) return;
    if (grade == kGOLD)
        s->setBgm_gold_medal();
    else if (grade == kSILVER)
        s->setBgm_silver_medal();
    else
        s->setBgm_blonze_medal();
}

void usrItemMedalLoop::startMedalByPlayer() {
    const bool wide = tennis::bWide_;
    // Only one tune can play, so the highest grade number among the started sides picks it. If no
    // side starts, this stays at -1 and the music is left alone.
    long highest = -1;
    for (long side = 0; side < item::kSIDES; ++side) {
        if (aslState_[side] != item::kCHOOSES) continue;
        H* p = panel(side);
        if (p != nullptr) p->play();
        if (tennis::slCountry_ != 0) momentum(p, 20, 2);
        startMedalByKind(side);
        startMedalLight(side);
        if (wide) momentum(apMedal_[side], 1, 11);
        if (side == 1) {
            for (int b : {1, 49, 50}) momentum(p, b, 20);
            vk_util::changeCurrentModel(p, 30, -1, 1);
            // Side 1 has its own placement lists, 20 or 21 on a wide screen. This follows the
            // general wide setting above, so it is the last word for that side.
            momentum(apMedal_[side], 1, wide ? 21 : 20);
        }
        item::showOtherSide(p, side, aslState_);
        // Lets the 2D closing treat this side; a panel that was never opened is skipped there.
        aucPanelShown_[side] = 1;
        if (aslGrade_[side] > highest) highest = aslGrade_[side];
    }
    if (highest >= 0) medalMusic(highest);
}

// Only the 3D medal, its light and the music start over; the panel is already open. The tune
// follows this side's grade, whatever the other side is showing.
void usrItemMedalLoop::restartMedalByPlayer(long side) {
    restartMedalByKind(side);
    restartMedalLight(side);
    const bool wide = tennis::bWide_;
    if (wide) momentum(apMedal_[side], 1, 11);
    if (side == 1) momentum(apMedal_[side], 1, wide ? 21 : 20);
    medalMusic(aslGrade_[side]);
}

// Plays the whole handle and then finishes the two grade branches that are not wanted, leaving the
// one that matches the medal.
void usrItemMedalLoop::startMedalByKind(long side) {
    H* h = apMedal_[side];
    if (h != nullptr) h->play();
    const int keep = gradeBranch(aslGrade_[side]);
    for (int b : {11, 12, 13})
        if (b != keep) finishBranch(h, b);
}

void usrItemMedalLoop::startMedalLight(long side) {
    H* h = apMedal_[side];
    const long grade = aslGrade_[side];
    // The grade gives the tens and the side the units: silver on side 1 is list 11.
    momentum(h, 21, gradeList(grade) + (side == 1 ? 1 : 0));
    momentum(h, lightBranch(side), grade == kGOLD ? 0 : grade == kSILVER ? 1 : 2);
    finishBranch(h, lightBranch(1 - side));
}

void usrItemMedalLoop::restartMedalByKind(long side) {
    startMedalByKind(side);
    // Within a grade's ten lists, offset 1 restarts the medal, 2 continues it and 4 finishes it.
    // For silver on branch 12 these are 11, 12 and 14.
    momentum(apMedal_[side], gradeBranch(aslGrade_[side]), gradeList(aslGrade_[side]) + 1);
}

void usrItemMedalLoop::restartMedalLight(long side) {
    startMedalLight(side);
    momentum(apMedal_[side], 21, gradeList(aslGrade_[side]) + (side == 1 ? 1 : 0));
}

void usrItemMedalLoop::continueMedalByKind(long side) {
    momentum(apMedal_[side], gradeBranch(aslGrade_[side]), gradeList(aslGrade_[side]) + 2);
}

void usrItemMedalLoop::finishMedalByKind(long side) {
    H* h = apMedal_[side];
    const long grade = aslGrade_[side];
    momentum(h, gradeBranch(grade), gradeList(grade) + 4);
    startBranch(h, lightBranch(side));
    // Gold uses the light branch as started; silver moves it to list 1 and bronze to list 2.
    if (grade != kGOLD) momentum(h, lightBranch(side), grade == kSILVER ? 1 : 2);
    finishBranch(h, 21);
}

void usrItemMedalLoop::deleteMedalByKind(long side) { finishBranch(apMedal_[side], gradeBranch(aslGrade_[side])); }

void usrItemMedalLoop::finishMedalByPlayer() {
    for (long side = 0; side < item::kSIDES; ++side)
        if (entered(side)) finishMedalByKind(side);
}

void usrItemMedalLoop::deleteMedalByPlayer() {
    for (long side = 0; side < item::kSIDES; ++side)
        if (entered(side)) deleteMedalByKind(side);
}

// Hides this side's medal and starts branch 50 on the other side's panel. On side 1 that branch
// needs list 20, the same list the panel was opened with.
void usrItemMedalLoop::stopMedalInfo(long side) {
    item::stopAndHide(apMedal_[side]);
    H* other = panel(1 - side);
    startBranch(other, 50);
    if (1 - side == 1) momentum(other, 50, 20);
}

void usrItemMedalLoop::checkFinish3DMedal() {
    const int32_t frame = item::closeFrames(aslFrames_);
    // Closing has two steps: the finishing motion starts on frame 1, and the grade branches are
    // taken away on frame 19.
    if (frame == 1) finishMedalByPlayer();
    if (frame == 19) deleteMedalByPlayer();
}

void usrItemMedalLoop::checkFinish2DMedalInfo() {
    const int32_t frame = item::closeFrames(aslFrames_);
    for (long side = 0; side < item::kSIDES; ++side) {
        if (aucPanelShown_[side] == 0) continue;
        const long plno = vs::getPlno(side);
        if (frame == kCLOSE_FRAME) checkEndEffect2DMedalInfo(plno, side);
        if (frame == kSWITCH_FRAME) checkContinueEffect2DMedalInfo(plno, side);
    }
}

void usrItemMedalLoop::checkEndEffect2DMedalInfo(long, long side) {
    usrMenuLoop* m = item::menu();
    player* p = item::playerOf(side);
    if (m == nullptr) return;
    // With neither gear nor a playstyle to come, the panel closes. Clearing its shown flag also
    // keeps the later switch step from touching it.
    if (!item::hasGear(p) && !item::hasPlaystyle(p)) {
        H* h = panel(side);
        momentum(h, 20, tennis::slCountry_ != 0 ? 3 : 1);
        momentum(h, 1, side == 1 ? 21 : 11);
        m->aucContinue_[side] = 0;
        aucPanelShown_[side] = 0;
    } else {
        m->aucContinue_[side] = 1;
    }
}

void usrItemMedalLoop::checkContinueEffect2DMedalInfo(long, long side) {
    usrMenuLoop* m = item::menu();
    // aucContinue_ was written by the end effect, so kCLOSE_FRAME has to be reached before
    // kSWITCH_FRAME.
    if (m == nullptr || m->aucContinue_[side] == 0) return;
    H* h = panel(side);
    // Gear takes precedence: a side with both gear and a playstyle waiting gets list 1, and list 2
    // is for a playstyle alone.
    momentum(h, 10, item::hasGear(item::playerOf(side)) ? 1 : 2);
    momentum(h, 20, tennis::slCountry_ != 0 ? 3 : 1);
}

void usrItemMedalLoop::finish() {
    item::releaseSideHandles(apMedal_, pMedalResource_);
    item::finishWindows();
}
