/*
 * Lets each side that has a new play style keep its current one or take the offered one. init
 * gives every side a state, counts those with nothing to choose as decided and fills the panels;
 * exec then runs once a frame, reads the levers through execSide and reaches decide when
 * item::decides reports a decision. A decision restarts that side's counter in aslFrames_, and
 * these counters time first the closing of the panels and then handOver. The styles on display are
 * effect ids, while the player object deals in the card's own style numbers, so the two must not
 * be mixed.
 */
#include "game/screen/menu/ItemPlaystyleLoop.h"

#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/effect/VkUtil.h"
#include "game/player/Player.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

using H = KScene::VkHandle;

// Gauge lists a, b, c, d.
enum { kA, kB, kC, kD };

using item::finishBranch;
using item::momentum;
using item::startBranch;

using item::continues;

// The choice branch: 155 with a country setting.
int choiceBranch() { return tennis::slCountry_ != 0 ? 155 : 151; }

}  // namespace

// Twenty rows that the table takes in twice, so ids 1 to 20 and 21 to 40 have equal gauges: id 3
// and id 23 both read {4, 10, 5, 5}. The last six rows belong to ids 41 to 46.
#define STYLE_ROWS_0_TO_19                                                                                       \
    {5, 8, 6, 6}, {4, 9, 6, 6}, {4, 10, 5, 5}, {3, 10, 6, 5}, {6, 5, 6, 8}, {6, 5, 6, 8}, {6, 4, 6, 9},             \
        {5, 4, 5, 10}, {6, 3, 5, 10}, {8, 6, 5, 6}, {8, 6, 5, 6}, {8, 6, 5, 6}, {9, 6, 4, 6}, {10, 5, 4, 5},        \
        {10, 5, 3, 6}, {6, 6, 8, 5}, {6, 6, 8, 5}, {6, 6, 9, 4}, {5, 5, 10, 4}, {5, 6, 10, 3}

// A row dropped from this list would still compile: the later ids would shift up by one and the
// last row would read as zeros.
const int32_t g_change_playstyle_param[kPLAYSTYLE_IDS][4] = {
    STYLE_ROWS_0_TO_19,
    STYLE_ROWS_0_TO_19,
    {6, 6, 8, 5},
    {5, 8, 6, 6},
    {5, 8, 6, 6},
    {8, 6, 5, 6},
    {8, 6, 5, 6},
    {6, 5, 6, 8},
};

#undef STYLE_ROWS_0_TO_19

const int32_t* usrItemPlaystyleLoop::gauges(long id) {
    return g_change_playstyle_param[id >= 1 && id <= kPLAYSTYLE_IDS ? id - 1 : 0];
}

int usrItemPlaystyleLoop::modelOf(long id) { return id >= 1 && id <= kPLAYSTYLE_IDS ? static_cast<int>(id - 1) : 0; }

// Folds ids 21 to 40 onto 1 to 20, then exchanges two blocks: 5 to 9 become 11 to 15, and 10 to 15
// become 5 to 10. Thus 27 turns into 7 and then 13, while 43 returns early as 23. An id of 0 stays
// 0.
long usrItemPlaystyleLoop::translateVkIdToTxtId(long id) {
    if (id > 20) {
        id -= 20;
        if (id > 20) return id;
    }
    if (id >= 5 && id <= 9) return id + 6;
    if (id >= 10 && id <= 15) return id - 5;
    return id;
}

H* usrItemPlaystyleLoop::panel(long side) const {
    usrMenuLoop* m = item::menu();
    return m != nullptr && side >= 0 && side < item::kSIDES ? m->pPlaystylePanel_[side] : nullptr;
}

void usrItemPlaystyleLoop::init() {
    ucBoth_ = item::bothPlaying() ? 1 : 0;
    for (long side = 0; side < item::kSIDES; ++side) {
        aslChoice_[side] = kKEEP;
        aucDecided_[side] = 0;
        aslFrames_[side] = 0;
        aslState_[side] = item::sideState(side, item::isPlaying(side) && item::hasPlaystyle(item::playerOf(side)));
        // A side with nothing to choose starts out decided, so the flags handed to
        // item::waitPlease and item::done do not show it as still choosing.
        if (aslState_[side] != item::kCHOOSES) aucDecided_[side] = 1;
    }
    item::startMusic();
    initVelkoraSettings();
    slCount_ = kCOUNT_DOWN;
    item::initWindows();
}

// Needs aslState_ from init, since sides that do not choose are skipped. ucFresh_ ends up set when
// at least one panel opens anew instead of carrying on from the item screen before; exec plays the
// slide sound only then.
void usrItemPlaystyleLoop::initVelkoraSettings() {
    for (long side = 0; side < item::kSIDES; ++side) aslCurrent_[side] = aslOffered_[side] = 0;
    if (usrMenuLoop* m = item::menu())
        for (long side = 0; side < item::kSIDES; ++side) {
            item::stopAndHide(m->pMedalPanel_[side]);
            item::stopAndHide(m->pGearPanel_[side]);
        }
    ucFresh_ = 0;
    const bool country = tennis::slCountry_ != 0;
    for (long side = 0; side < item::kSIDES; ++side) {
        H* h = panel(side);
        if (aslState_[side] != item::kCHOOSES || h == nullptr) continue;
        h->play();
        if (country)
            for (int b : {14, 15}) momentum(h, b, 1);
        for (int b : {90, 152, 153, 154}) finishBranch(h, b);
        const bool continuing = continues(side);
        if (continuing)
            startBranch(h, 90);
        else
            ucFresh_ = 1;
        // Side 1 enters with list 20 on branch 1, or 2 when it continues. Side 0 enters with 10
        // and leaves the branch alone when it continues. The closing lists are one above the entry
        // lists, 21 and 11.
        if (side == 1) {
            momentum(h, 1, continuing ? 2 : 20);
            for (int b : {49, 50}) momentum(h, b, 20);
            vk_util::changeCurrentModel(h, 30, -1, 1);
        } else if (!continuing) {
            momentum(h, 1, 10);
        }
        item::showOtherSide(h, side, aslState_);
        // Only one of the two choice branches may run. It starts on list 1, before any lever
        // input; execSide later sets 3 for accept and 2 for keep.
        if (country) {
            finishBranch(h, 151);
            momentum(h, 155, 1);
        } else {
            finishBranch(h, 155);
            momentum(h, 151, 1);
        }
        showChallengeNewPlaystyle(side);
    }
}

void usrItemPlaystyleLoop::showChallengeNewPlaystyle(long side) {
    H* h = panel(side);
    const player* p = item::playerOf(side);
    if (p == nullptr) return;
    // The branches that stress one of the two styles stay off until the lever is first used.
    for (int b : {51, 52, 61, 62, 81, 91}) finishBranch(h, b);
    // A player without a card has no stored style, so the character number plus one stands in for
    // it: character 3 gives style number 4.
    const long current = p->isUse_card() ? p->getPlaystyle() : p->slChara + 1;
    aslCurrent_[side] = vk_util::getPlaystyleVkId(static_cast<int>(current));
    const int32_t* now = gauges(aslCurrent_[side]);
    momentum(h, 31, now[kB]);
    momentum(h, 32, now[kC]);
    momentum(h, 101, now[kA]);
    momentum(h, 102, now[kD]);
    int32_t offered = vk_util::getPlaystyleVkId(static_cast<int>(p->get_new_playstyle()));
    // An offer equal to the current style would show the same thing twice, so the display moves to
    // the next id: 12 becomes 13, and 46 becomes 0, which gauges and modelOf read as their first
    // entry. aslOffered_ serves the display alone; decide asks the player for the pending number.
    if (offered == aslCurrent_[side]) offered = aslCurrent_[side] + 1 > kPLAYSTYLE_IDS ? 0 : aslCurrent_[side] + 1;
    aslOffered_[side] = offered;
    vk_util::changeCurrentModel(h, 29, 1, modelOf(offered));
    const int32_t* next = gauges(offered);
    momentum(h, 41, next[kB]);
    momentum(h, 42, next[kC]);
    momentum(h, 111, next[kA]);
    momentum(h, 112, next[kD]);
    if (usrMenuLoop* m = item::menu()) {
        const unsigned long variant = tennis::slCountry_ != 0 ? kNAME_VARIANT_COUNTRY : kNAME_VARIANT;
        m->playstyleText_[side].bindRow(variant, m->ulPlaystyleTextRow_,
                                        static_cast<unsigned long>(translateVkIdToTxtId(offered)), 0);
    }
}

void usrItemPlaystyleLoop::exec() {
    if (usrMenuLoop* m = item::menu()) m->setTimer(static_cast<unsigned long>(slCount_));
    if (slCount_ == kSOUND_FRAME && ucFresh_ != 0 && !item::windowSlid()) sound::playSe_window_slide();
    if (g_pTennis != nullptr) g_pTennis->procCamera();
    if (usrMenuLoop* m = item::menu()) item::join(aslState_, m->pPlaystylePanel_);
    for (long side = 0; side < item::kSIDES; ++side) execSide(side);
    draw();
    bool allDecided = true;
    for (long side = 0; side < item::kSIDES; ++side)
        allDecided &= aslState_[side] != item::kCHOOSES || aucDecided_[side] != 0;
    // The panels close together, so the closing check waits until no choosing side is left open.
    if (allDecided) checkFinish2DPlaystyleInfo();
    if (item::done(aslState_, aucDecided_, aslFrames_, kEXIT_AFTER, true)) {
        handOver();
        return;
    }
    item::countDown(slCount_, !allDecided);
}

// The lever is read as held, not as newly pressed. Lists and sound therefore change only when the
// choice really changes, while the side's frame counter restarts on every frame the lever is held.
// Left wins if both directions are set.
void usrItemPlaystyleLoop::execSide(long side) {
    if (aslState_[side] != item::kCHOOSES || aucDecided_[side] != 0) return;
    H* h = panel(side);
    const uint32_t held = item::held(side);
    if (held & item::kLEFT) {
        if (aslChoice_[side] == kKEEP) {
            const int32_t* next = gauges(aslOffered_[side]);
            momentum(h, choiceBranch(), 3);
            finishBranch(h, 51);
            finishBranch(h, 52);
            startBranch(h, 61);
            momentum(h, 61, next[kB]);
            startBranch(h, 62);
            momentum(h, 62, next[kC]);
            finishBranch(h, 81);
            startBranch(h, 91);
            sound::playSe_cursor_select();
        }
        aslChoice_[side] = kACCEPT;
        aslFrames_[side] = 0;
    } else if (held & item::kRIGHT) {
        if (aslChoice_[side] == kACCEPT) {
            const int32_t* now = gauges(aslCurrent_[side]);
            momentum(h, choiceBranch(), 2);
            finishBranch(h, 61);
            finishBranch(h, 62);
            startBranch(h, 51);
            momentum(h, 51, now[kB]);
            startBranch(h, 52);
            momentum(h, 52, now[kC]);
            finishBranch(h, 91);
            startBranch(h, 81);
            sound::playSe_cursor_select();
        }
        aslChoice_[side] = kKEEP;
        aslFrames_[side] = 0;
    }
    // Tested after the lever, so a choice changed in this same frame is the one that gets decided.
    if (item::decides(side, slCount_, kDECIDE_FROM)) decide(side);
}

void usrItemPlaystyleLoop::decide(long side) {
    aucDecided_[side] = 1;
    aslFrames_[side] = 0;
    // The side's own flag must be set before this call, which is handed the flags of both sides.
    item::waitPlease(side, aslState_, aucDecided_);
    H* h = panel(side);
    const int branch = tennis::slCountry_ != 0 ? 154 : 152;
    startBranch(h, branch);
    if (aslChoice_[side] == kKEEP) momentum(h, branch, 1);
    if (player* p = item::playerOf(side)) {
        // The card's pending style number, not its effect id.
        const auto pending = static_cast<signed char>(p->get_new_playstyle());
        // The pending number goes to set_playstyle in both cases, with the flag telling acceptance
        // from refusal. Only acceptance also runs setup_playstyle.
        if (aslChoice_[side] == kACCEPT) {
            p->set_playstyle(pending, true);
            p->setup_playstyle();
        } else {
            p->set_playstyle(pending, false);
        }
    }
    sound::playSe_ok();
}

void usrItemPlaystyleLoop::draw() {
    // Runs after execSide, so a counter that decide has just set to 0 already stands at 1 at the
    // end of that frame.
    for (int32_t& f : aslFrames_) ++f;
}

void usrItemPlaystyleLoop::checkFinish2DPlaystyleInfo() {
    // Compared for equality, so that the closing lists start on the one matching frame instead of
    // being restarted on each later one.
    if (item::closeFrames(aslFrames_) != kCLOSE_FRAME) return;
    for (long side = 0; side < item::kSIDES; ++side)
        if (item::handles(side, aslState_)) checkEndEffect2DPlaystyleInfo(side);
}

void usrItemPlaystyleLoop::checkEndEffect2DPlaystyleInfo(long side) {
    momentum(panel(side), 1, side == 1 ? 21 : 11);
    if (usrMenuLoop* m = item::menu()) m->aucContinue_[side] = 0;
}

// A versus hand-over comes first. Otherwise a game type other than 0 goes straight to the arcade
// mode, and type 0 does so only if the game master has already decided the arcade mode; if not,
// the menu moves on to its arcade selection. A slot outside the player table counts as no master.
void usrItemPlaystyleLoop::handOver() {
    if (item::handOverVersus()) return;
    if (g_pTennis != nullptr && g_pTennis->getGameType() != 0) {
        item::setTop(item::kTOP_ARCADE);
        return;
    }
    const tennis* t = g_pTennis;
    const long slot = t != nullptr && t->pVs_ != nullptr ? t->pVs_->getGame_master_plno() : 0;
    const player* master = t != nullptr && t->pPlayer_ != nullptr && slot >= 0 && slot < tennis::kPlayers
                               ? t->pPlayer_[slot]
                               : nullptr;
    if (master != nullptr && master->isDecided_ac_mode())
        item::setTop(item::kTOP_ARCADE);
    else
        item::setChild(item::kARCADE_SELECT);
}

void usrItemPlaystyleLoop::finish() {
    for (long side = 0; side < item::kSIDES; ++side) item::stopAndHide(panel(side));
    item::stopWaitPlease();
    item::finishWindows();
}
