/*
 * Runs the character selection for both sides, with or without a card. Each frame exec polls the
 * card manager, puts each playing side on a path (free choice, question about using the card,
 * question about updating it) and advances it by one step; handOver then picks the next screen
 * once the deciding sides are done. aulPath_ and aulStep_ together are a side's state and
 * aslSince_ is its frame clock. Card work is requested as cues that are queued, polled until
 * finished and then dropped. The cursor position is kept in usrMenuLoop, from which initCursorPos
 * reads it back.
 */
#include "game/screen/menu/MenuCharLoop.h"

#include <algorithm>
#include <cstring>

#include "game/core/Fade.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/data/Card.h"
#include "game/data/CardManager.h"
#include "game/effect/VkUtil.h"
#include "game/player/Player.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

using M = cardManager;

namespace {

// The cue values below are those of side 0. cueOf shifts them left by the side, so each cue owns
// two neighbouring bits: 16 and 32 for the watch, 64 and 128 for using the card. A new cue must
// leave the bit above it free.
constexpr uint32_t kCUE_WATCH = 16;
constexpr uint32_t kCUE_USE_CARD = 64;
constexpr uint32_t kCUE_USE_UPDATED = 256;
constexpr uint32_t kCUE_UPDATE = 1024;
constexpr uint32_t kCUE_GIVE_BACK = 4096;
constexpr uint32_t kSHOT = 0x400;
constexpr uint32_t kLEFT_HELD = 0x4;
constexpr uint32_t kRIGHT_HELD = 0x8;
constexpr long kTOP_ARCADE = 3;
constexpr long kCAMERA_SELECT = 18;
constexpr int32_t kMESSAGE_USE_CARD = 17;
constexpr int32_t kMESSAGE_UPDATE = 18;
constexpr unsigned long kROW = 0;
constexpr unsigned long kROW_COUNTRY = 18;

// Effect branches, side 0 / side 1.
constexpr int kDOUBLES = 2;
constexpr int kPORTRAIT[2] = {10, 12};
constexpr int kDECIDED_PORTRAIT[2] = {11, 13};
constexpr int kNO_CARD_PANEL[2] = {22, 23};
constexpr int kCARD_PANEL[2] = {24, 25};
constexpr int kPANEL_FRAME[2] = {40, 44};
constexpr int kPANEL_FRAME2[2] = {41, 45};
constexpr int kMODEL[2] = {42, 46};
constexpr int kDETAIL[2] = {43, 47};
constexpr int kONE_PLAYER = 60;
constexpr int kCURSOR[2] = {201, 202};
constexpr int kSHARED_CURSOR = 203;
constexpr int kCURSOR_FRAME[2] = {205, 206};
constexpr int kSHARED_FRAME = 207;
constexpr int kPHOTO[2] = {50, 51};
constexpr int kWAIT_MASTER0 = 50;
// Module lists.
constexpr int kLIST_CLEARED = 0;
constexpr int kLIST_FROM_CARD = 1;
constexpr int kLIST_NARROW = 2;
constexpr int kLIST_CURSOR = 3;
constexpr int kLIST_PLAIN = 5;
constexpr int kLIST_DECIDED = 7;
constexpr int kLIST_READING = 9;
// Offset for cursor lists that put the cursor on a cell directly: cell 3 gives list 14. A cursor
// moved by the lever takes the icon number as its list instead.
constexpr int kPLACED = 11;

// The character texts of the cursor, side 0 / side 1.
constexpr unsigned long kCHARA_TEXTS[2][6] = {{1, 2, 7, 8, 9, 10}, {12, 13, 14, 15, 16, 17}};
constexpr unsigned long kCOUNTRY_BLANKS[6] = {21, 23, 24, 25, 26, 30};
constexpr unsigned long kNAME[2] = {19, 33};
constexpr unsigned long kSTYLE[2] = {20, 34};
constexpr unsigned long kRANKING[2] = {22, 35};
constexpr unsigned long kVERSUS[2][3] = {{27, 28, 29}, {36, 37, 38}};
constexpr unsigned long kPLAYS_LEFT[2] = {31, 39};
constexpr unsigned long kMEDALS[2][3] = {{41, 42, 43}, {44, 45, 46}};

// These wrappers ignore a null handle, so the display code below can run without checking whether
// the effect or the menu is there.
void list(KScene::VkHandle* h, int branch, int value) {
    if (h != nullptr) h->setCurrentMomentumId(branch, -1, value);
}
void model(KScene::VkHandle* h, int branch, int value) {
    if (h != nullptr) h->changeCurrentModel(branch, -1, value);
}
void texture(KScene::VkHandle* h, int branch, int value) {
    if (h != nullptr) h->changeCurrentTexture(branch, -1, value);
}
void start(KScene::VkHandle* h, int branch) {
    if (h != nullptr) h->startBranch(branch);
}
void end(KScene::VkHandle* h, int branch) {
    if (h != nullptr) h->finishBranch(branch);
}
void play(KScene::VkHandle* h) {
    if (h != nullptr) h->play();
}

// Anything but 1 counts as side 0, which keeps the two-entry arrays within bounds.
long side01(long s) { return s == 1 ? 1 : 0; }
cardManager* cards() { return g_pTennis != nullptr ? g_pTennis->pCardManager_ : nullptr; }
card* cardOf(long s) { return g_pTennis != nullptr ? g_pTennis->pCard_[side01(s)] : nullptr; }
vs* sides() { return g_pTennis != nullptr ? g_pTennis->pVs_ : nullptr; }
// Without a card manager a side looks like an idle slot; presenceOf likewise answers 0 without a
// card object.
int32_t stateOf(long s) { return cards() != nullptr ? cards()->get_mode(side01(s)) : M::kCRWSM_STANDBY; }
int32_t presenceOf(long s) { return cardOf(s) != nullptr ? cardOf(s)->cardsInUse : 0; }
bool playing(long s) { return sides() != nullptr && sides()->isGameplaying(s); }
long masterSide() {
    const long m = sides() != nullptr ? sides()->getGame_master() : 0;
    return m == 1 ? 1 : 0;
}
// Both states mean that the slot is being unlocked, so the question paths go to their give-back
// steps instead of asking.
bool cardPulled(long s) {
    const int32_t st = stateOf(s);
    return st == M::kCRWSM_READ_UNLOCK_MESSAGE_WAIT || st == M::kCRWSM_UNLOCK_WAIT;
}
uint32_t cueOf(uint32_t cue, long s) { return cue << side01(s); }
bool finished(uint32_t cue) { return cards() != nullptr && cards()->isFinishedCue(cue); }
void drop(uint32_t cue) {
    if (cards() != nullptr) cards()->reset_one_card_cue(cue);
}
CCardYesNoWindowManager* question() { return cards() != nullptr ? cards()->messageWindow() : nullptr; }
const pad* padOf(long s) {
    return g_pTennis != nullptr && g_pTennis->pPad_ != nullptr ? g_pTennis->pPad_[side01(s)] : nullptr;
}
sound* se() { return g_pTennis != nullptr ? g_pTennis->pSound_ : nullptr; }
void nameVoice(const player* p) {
    if (se() != nullptr && p != nullptr) se()->playVoice_player_name(p->slChara);
}
int32_t clampCell(long cell) { return static_cast<int32_t>(std::clamp<long>(cell, 0, usrMenuCharLoop::kCELLS - 1)); }

}  // namespace

usrMenuLoop* usrMenuCharLoop::menu() const { return usrMenuLoop::get(); }

player* usrMenuCharLoop::playerOf(long plno) const {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr || plno < 0 || plno >= tennis::kPlayers) return nullptr;
    return g_pTennis->pPlayer_[plno];
}

// ---------------------------------------------------------------- life cycle

void usrMenuCharLoop::init() {
    tennis* t = g_pTennis;
    cardManager* cm = cards();
    if (cm != nullptr) {
        cm->set_character_select_init();
        if (auto* q = cm->messageWindow()) {
            q->init();
            q->set_message_mode(0, 0);
            q->set_message_mode(1, 0);
        }
        if (auto* a = cm->accessWindow()) a->init();
        if (auto* w = cm->writeErrorWindow()) w->init();
        // Remembers that this screen opened the windows; finish closes them only while this is
        // set.
        ucWindows_ = 1;
    }
    tennis::resetFramerate_mode();
    if (t != nullptr) {
        t->setSM_clearMode(0, 0, 0);
        if (t->pFade_ != nullptr) {
            t->pFade_->stopCapture_screen();
            t->pFade_->stopFade();
        }
    }
    // Must be known before initVelkoraSettings, whose calls to selectChar depend on it to choose
    // between one shared cursor and two.
    ucBoth_ = sides() != nullptr && sides()->isBoth_seq() ? 1 : 0;
    for (long s = 0; s < 2; ++s) {
        // A negative delay means that no decided icon is settling; a decision sets it to 0 and
        // settleIcon counts from there.
        aslIcon_delay_[s] = -1;
        aslResult_[s] = 0;
        aulPath_[s] = kPATH_NO_CARD;
        aulStep_[s] = 0;
        aucDecided_[s] = aucUse_card_[s] = aucAnswered_[s] = 0;
        aslYesno_[s] = kYES;
        aslSince_[s] = 0;
        // The screen restarted for a versus request: a side that decided
        // stays decided, and its card counts the play again.
        const player* p = playerOf(vs::getPlno(s));
        if (p != nullptr && p->isDecided_chartype()) {
            aucDecided_[s] = aucUse_card_[s] = 1;
            if (cm != nullptr) cm->ask_decrement(static_cast<int32_t>(s));
            aslIcon_delay_[s] = 0;
            aulPath_[s] = kPATH_DONE;
            // The clock starts at the full waiting time, so decidersDecided does not make a side
            // that decided earlier wait again.
            aslSince_[s] = kHAND_OVER;
        }
    }
    if (sound* snd = se()) {
        snd->resetVol();
        snd->setBgm_menu();
        snd->startBgm(0);
    }
    slTimer_ = kTIMER;
    initVelkoraSettings();
    ucWait_shown_ = 0;
    if (t != nullptr && t->pCamera_ != nullptr) {
        t->pCamera_->resetDofParam();
        t->pCamera_->slMode = kCAMERA_SELECT;
        t->pCamera_->reset();
    }
    slExplanation_ = 0;
    if (usrMenuLoop* m = menu()) m->ucWindow_slide_ = 0;
    if (t != nullptr) t->startZrelk_collect();
}

void usrMenuCharLoop::finish() {
    vk_util::destroyVelkoraData(1, &pHandle_, &pResource_);
    texts_.release();
    // The windows once, as this screen opened them: a later screen may have
    // opened them again by the time the menu deletes this one.
    if (ucWindows_ == 0) return;
    ucWindows_ = 0;
    if (cardManager* cm = cards()) {
        if (auto* q = cm->messageWindow()) q->finish();
        if (auto* a = cm->accessWindow()) a->finish();
        if (auto* w = cm->writeErrorWindow()) w->finish();
    }
}

// The order counts: the effect is entered first because everything after it draws on pHandle_, the
// cursor cells are worked out before the sides are drawn, and the card panels come last, on top of
// the card-less display.
void usrMenuCharLoop::initVelkoraSettings() {
    tennis* t = g_pTennis;
    usrMenuLoop* m = menu();
    if (t != nullptr && t->pField_ != nullptr) t->pField_->setGlare(false);
    vk_util::entryVelkoraData(kEFFECT_ENTRY, 1, &pHandle_, &pResource_);
    play(pHandle_);
    for (int b : {kCARD_PANEL[0], kCARD_PANEL[1], kSHARED_CURSOR, kSHARED_FRAME}) end(pHandle_, b);
    if (t != nullptr && t->getGameType() == 2) model(pHandle_, kDOUBLES, 1);

    const bool country = tennis::slCountry_ != 0;
    ulTextRow_ = country ? kROW_COUNTRY : kROW;
    texts_.setup(ulTextRow_, pHandle_);
    // With a country setting these texts are bound to entry 0 of their own variant.
    if (country)
        for (unsigned long v : kCOUNTRY_BLANKS) texts_.bind(v, v, 0);
    texts_.bind(kEXPLANATION_VARIANT, kEXPLANATION_VARIANT, 0);

    initCursorPos();
    if (m != nullptr) {
        KScene::VkHandle* back = m->pHandle_[usrMenuLoop::kMENU_BACK];
        play(back);
        for (int b = 30; b <= 33; ++b) end(back, b);
        play(m->pTimer_);
        list(m->pTimer_, 20, 1);
        play(m->pHandle_[usrMenuLoop::kCHARA_BACK]);
        play(m->pHandle_[usrMenuLoop::kALL_BACK]);
        if (KScene::VkHandle* top = m->pHandle_[usrMenuLoop::kCARD_TOP]) top->running = top->visible = false;
        m->ucTop_effect_played_ = 0;
    }
    ucDouble_cursor_ = 0;
    for (long s = 0; s < 2; ++s) {
        // A side whose cursor is hidden remembers its present icon, the place
        // returnCharacterCursorAndData goes back to.
        if (m != nullptr && m->ucCursor_shown_[s] == 0) m->slShown_icon_[s] = aucIcon_[s];
        aslQuestion_delay_[s] = 0;
        aucUpdate_asked_[s] = 0;
    }
    initVelkoraSettingsNoUsingCard();

    for (long s = 0; s < 2; ++s) {
        const card* c = cardOf(s);
        player* p = playerOf(vs::getPlno(s));
        // When the screen is entered again with a card already in, the card panel is shown at
        // once. Left out are a side without a card, one whose card is being unlocked, and one with
        // a single new card that has no name yet, since there is no finished record to show.
        if (!playing(s) || m == nullptr || m->ucCursor_shown_[s] == 0 || c == nullptr || p == nullptr) continue;
        const bool owesName = c->cardsInUse == 1 && c->isNew[0] != 0 && cards() != nullptr && !cards()->isNameentry_flag(s);
        if (owesName || c->cardsInUse == 0 || cardPulled(s)) continue;
        std::memcpy(vk_util::str_player_name_[s], p->card_data.acName, vk_util::kNAME_SIZE);
        // The copy fills the whole buffer, so the last byte is overwritten to guarantee a
        // terminator.
        vk_util::str_player_name_[s][vk_util::kNAME_SIZE - 1] = '\0';
        setPlayerCardData(s, true, true);
    }
}

// The remembered cursor gives the cell, but a side that has already decided is put on its chosen
// character instead.
void usrMenuCharLoop::initCursorPos() {
    usrMenuLoop* m = menu();
    for (long s = 0; s < 2; ++s) {
        setCursorPosToId(s);
        const player* p = playerOf(vs::getPlno(s));
        if (p != nullptr && p->isDecided_chartype()) {
            setCharacterId(clampCell(p->slChara), s);
            // The reverse of cell = column + 2 * row: cell 7 gives column 1 and row 3.
            if (m != nullptr) m->cursorPos_[s] = {static_cast<float>(aucCell_[s] & 1), static_cast<float>(aucCell_[s] / 2)};
        }
    }
}

// Takes one side off the screen. The card panel is not in the list because initVelkoraSettings has
// already ended it by the time this is called.
void usrMenuCharLoop::endSideBranches(long s) {
    for (int b : {kCURSOR[s], kCURSOR_FRAME[s], kPORTRAIT[s], kDECIDED_PORTRAIT[s], kPANEL_FRAME[s], kPANEL_FRAME2[s],
                  kMODEL[s], kDETAIL[s], kNO_CARD_PANEL[s]})
        end(pHandle_, b);
}

void usrMenuCharLoop::initVelkoraSettingsNoUsingCard() {
    usrMenuLoop* m = menu();
    if (m == nullptr) return;
    for (long s = 0; s < 2; ++s) {
        const card* c = cardOf(s);
        const player* p = playerOf(vs::getPlno(s));
        const int32_t st = stateOf(s);
        const int32_t presence = presenceOf(s);
        const bool decided = p != nullptr && p->isDecided_chartype();
        // Turns the cursor on for a decided side, for an idle slot without a card and for a card
        // that has been read. In other states, such as a card still being read, the earlier value
        // stays.
        if (decided || (presence == 0 && (st == M::kCRWSM_STANDBY || st == M::kCRWSM_STANDBY2)) ||
            (presence != 0 && st == M::kCRWSM_READ_DONE))
            m->ucCursor_shown_[s] = 1;
        const bool owesName = presence == 1 && c != nullptr && c->isNew[0] != 0 && cards() != nullptr &&
                              !cards()->isNameentry_flag(s);
        // Overrides the result above for a new card without a name: its cursor shows only when the
        // card has been read and the side has not decided.
        if (owesName) m->ucCursor_shown_[s] = !decided && st == M::kCRWSM_READ_DONE ? 1 : 0;
    }
    vk_util::checkEntryPlayer();
    const uint8_t who = vk_util::entry_player_;
    // Values 0 and 1 name the only side entered and 2 means both; for another value neither side
    // is drawn here.
    if (who == 0 || who == 1) {
        const long s = who;
        selectChar(s, aucIcon_[s], true, true);
        list(pHandle_, aucIcon_[s], kLIST_FROM_CARD);
        changeCharacterDataNotUsingCard(s);
        endSideBranches(1 - s);
        if (s == 0) list(pHandle_, kONE_PLAYER, kLIST_NARROW);
    } else if (who == 2) {
        for (long s = 0; s < 2; ++s) {
            selectChar(s, aucIcon_[s], true, true);
            list(pHandle_, aucIcon_[s], kLIST_FROM_CARD);
            changeCharacterDataNotUsingCard(s);
        }
        // selectChar draws a side whether or not its cursor is shown, so both sides are drawn
        // first and those without a cursor are taken off again. The shared cursor comes after
        // that, when it is clear that both remain.
        for (long s = 0; s < 2; ++s) {
            if (m->ucCursor_shown_[s] != 0) continue;
            list(pHandle_, aucIcon_[s], kLIST_CLEARED);
            endSideBranches(s);
            changeCharaBackGroundPhoto(s, 0, false);
        }
        if (aucCell_[0] == aucCell_[1] && m->ucCursor_shown_[0] != 0 && m->ucCursor_shown_[1] != 0)
            setCursorDouble(aucIcon_[0]);
        end(pHandle_, kONE_PLAYER);
    }
    if (!tennis::bWide_)
        for (long s = 0; s < 2; ++s)
            if (playing(s)) list(pHandle_, kPORTRAIT[s], kLIST_NARROW);
}

// ---------------------------------------------------------------- frame

void usrMenuCharLoop::exec() {
    tennis* t = g_pTennis;
    usrMenuLoop* m = menu();
    cardManager* cm = cards();
    // A card arrived while the side chose freely: its cursor waits for it.
    for (long s = 0; s < 2; ++s) {
        const int32_t st = stateOf(s);
        // While a card is being read the side loses its cursor and the icon it stood on is
        // remembered. Clearing ucCursor_shown_ also keeps this block from running again on the
        // next frame.
        if ((st == M::kCRWSM_READ_INIT || st == M::kCRWSM_READ_EXEC || st == M::kCRWSM_READ_JUDGE) && m != nullptr &&
            m->ucCursor_shown_[s] != 0) {
            list(pHandle_, kPORTRAIT[s], kLIST_READING);
            list(pHandle_, kPANEL_FRAME[s], kLIST_READING);
            end(pHandle_, kCURSOR[s]);
            end(pHandle_, kCURSOR_FRAME[s]);
            changeCharaBackGroundPhoto(s, 0, false);
            setPassingCharacterIconStatus(s, aucIcon_[s]);
            m->ucCursor_shown_[s] = 0;
            m->slShown_icon_[s] = aucIcon_[s];
        }
    }
    if (m != nullptr) {
        m->setTimer(static_cast<unsigned long>(slTimer_));
        // The timer stands still once the deciding sides are done, so an equality test alone could
        // play the sound on many frames; the flag limits it to one.
        if (slTimer_ == kWINDOW_OPEN && m->ucWindow_slide_ == 0) {
            sound::playSe_window_open();
            m->ucWindow_slide_ = 1;
        }
    }
    if (t != nullptr) t->procCamera();
    // Fetched once before the paths run, so that the paths and handOver work from the same answers
    // within a frame.
    for (long s = 0; s < 2; ++s) aslResult_[s] = cm != nullptr ? cm->get_result_status(static_cast<int32_t>(s)) : 0;
    ucNext_ = cm != nullptr && cm->isNext() ? 1 : 0;
    if (cm != nullptr) cm->exec_jvs_output();

    for (long s = 0; s < 2; ++s) {
        if (!playing(s)) continue;
        // The watch cue has done its work once it finished.
        if (finished(cueOf(kCUE_WATCH, s))) drop(cueOf(kCUE_WATCH, s));
        const bool next = cm != nullptr && cm->isNextSlot(static_cast<int32_t>(s));
        const card* c = cardOf(s);
        // Path, step, question delay and clock change together; a step left over from the old path
        // would start the new one in its middle. The path test keeps a running question from
        // restarting, and aucUse_card_ keeps an accepted card from being asked about again.
        if (aslResult_[s] == kRESULT_REGISTERED && next && aulPath_[s] != kPATH_ASK_USE_CARD && aucUse_card_[s] == 0) {
            aulPath_[s] = kPATH_ASK_USE_CARD;
            aulStep_[s] = 0;
            aslQuestion_delay_[s] = 0;
            // The update question has the same guards, but it also needs a card whose transfer[0]
            // is still 0.
            aslSince_[s] = 0;
        } else if (aslResult_[s] == kRESULT_UPDATE && next && aulPath_[s] != kPATH_ASK_UPDATE && aucAnswered_[s] == 0 &&
                   c != nullptr && c->transfer[0] == 0) {
            aulPath_[s] = kPATH_ASK_UPDATE;
            aulStep_[s] = 0;
            aslQuestion_delay_[s] = 0;
            aslSince_[s] = 0;
        }
        runPath(s);
        settleIcon(s);
    }
    draw();
    handOver();
}

// kPATH_DONE has no case of its own: a side there does nothing more until handOver leaves the
// screen.
void usrMenuCharLoop::runPath(long s) {
    switch (aulPath_[s]) {
    case kPATH_NO_CARD: exec_no_card(s); break;
    case kPATH_ASK_USE_CARD: exec_ask_use_card(s); break;
    case kPATH_ASK_UPDATE: exec_ask_update(s); break;
    case kPATH_CARD_ERROR:
    case kPATH_CARD_ERROR2: exec_card_error(s); break;
    default: break;
    }
}

// Counts the frames since a decision and switches the lists on exactly one of them. The counter
// runs on past kICON_SETTLE, so the lists are not set twice. If both sides share the cell, the
// shared cursor gets the decided list as well.
void usrMenuCharLoop::settleIcon(long s) {
    if (aslIcon_delay_[s] < 0) return;
    if (++aslIcon_delay_[s] != kICON_SETTLE) return;
    list(pHandle_, kCURSOR[s], kLIST_DECIDED);
    list(pHandle_, aucIcon_[s], kLIST_DECIDED);
    const usrMenuLoop* m = menu();
    const long other = 1 - s;
    if (ucBoth_ != 0 && aucCell_[0] == aucCell_[1] && m != nullptr && m->ucCursor_shown_[other] != 0) {
        list(pHandle_, kSHARED_CURSOR, kLIST_DECIDED);
        list(pHandle_, aucIcon_[0], kLIST_DECIDED);
    }
}

// Advances the clocks of the playing sides after the paths have run, so a clock a path has just
// cleared reads 1 in handOver. The explanation text rotates only if at least one of the two card
// reader settings is 0.
void usrMenuCharLoop::draw() {
    for (long s = 0; s < 2; ++s)
        if (playing(s)) ++aslSince_[s];
    const backup* store = g_pTennis != nullptr ? g_pTennis->pBackup_ : nullptr;
    if (store != nullptr && (store->getCard_rw_1p_use() == 0 || store->getCard_rw_2p_use() == 0)) changeExplanationText();
}

void usrMenuCharLoop::changeExplanationText() {
    // Binds the next of three texts every kEXPLANATION_EVERY frames, starting on the first frame,
    // when the difference is 0. A timer at rest could meet the remainder test on every frame and
    // race through the texts, so a timer at 0 and decided sides are ruled out.
    if ((kTIMER - slTimer_) % kEXPLANATION_EVERY != 0 || slTimer_ == 0 || decidersDecided(0)) return;
    texts_.bind(kEXPLANATION_VARIANT, kEXPLANATION_VARIANT, static_cast<unsigned long>(slExplanation_));
    slExplanation_ = (slExplanation_ + 1) % 3;
}

// The deciders (the game master alone, or both sides) decided at least
// frames ago.
bool usrMenuCharLoop::decidersDecided(int32_t frames) const {
    auto done = [&](long s) { return aucDecided_[s] != 0 && aslSince_[s] >= frames; };
    return ucBoth_ != 0 ? done(0) && done(1) : done(masterSide());
}

bool usrMenuCharLoop::shotTriggered(long s) const {
    const pad* p = padOf(s);
    return p != nullptr && (p->getTrigger() & kSHOT) != 0;
}

// ---------------------------------------------------------------- hand-over

void usrMenuCharLoop::handOver() {
    tennis* t = g_pTennis;
    usrMenuLoop* m = menu();
    vs* v = sides();
    cardManager* cm = cards();
    if (t == nullptr || m == nullptr || v == nullptr || m->getManager() == nullptr) return;
    mtrLoopManager* children = m->getManager();
    const backup* store = t->pBackup_;
    // A pending versus request comes before every ordinary way out. It leads to the versus
    // selection when the doubles setting is on, and otherwise restarts this screen, whose init
    // keeps decided sides decided.
    if (v->isReq_vs_game()) {
        if (!isNextVersusSequence()) return;
        v->setStart_vs();
        if (store != nullptr && store->isDoubles()) {
            children->setMode(usrMenuLoop::kVSSELECT);
        } else {
            v->setVs_forced();
            children->setMode(usrMenuLoop::kCHARSELECT);
        }
        return;
    }
    // The timer runs only while a deciding side is still open, and it stops at 0. The paths take 0
    // as a press of the shot button, so each open choice gets closed with what is under the
    // cursor.
    const bool deciding = ucBoth_ != 0 ? aucDecided_[0] == 0 || aucDecided_[1] == 0 : aucDecided_[masterSide()] == 0;
    if (ucNext_ == 0 || !decidersDecided(kHAND_OVER)) {
        if (deciding && slTimer_ > 0) --slTimer_;
        return;
    }
    player* p0 = playerOf(vs::getPlno(0));
    player* p1 = playerOf(vs::getPlno(1));
    player* pm = playerOf(v->getGame_master_plno());
    auto owesName = [&](long s) { return aslResult_[s] == kRESULT_NEW && cm != nullptr && !cm->isNameentry_flag(s); };
    // A new card without a name goes to the name entry before anything else. Its play is counted
    // and its player marked as using a card here, since this way out returns before the later
    // checks.
    if (owesName(0) || owesName(1)) {
        for (long s = 0; s < 2; ++s) {
            if (aslResult_[s] != kRESULT_NEW) continue;
            if (t->pBackup_ != nullptr) {
                t->pBackup_->addNew_card_buf(static_cast<int32_t>(s));
                t->pBackup_->addCard_play_buf(static_cast<int32_t>(s));
            }
            if (player* p = s == 0 ? p0 : p1) p->setUse_card();
        }
        children->setMode(usrMenuLoop::kNAMEENTRY);
        return;
    }
    // A player who has finished the name entry but not the gear colour is sent there next, so the
    // two screens follow each other through repeated visits to handOver.
    auto owesColour = [](const player* p) { return p != nullptr && p->isName_entry_finish() && !p->isGear_color_finish(); };
    if ((ucBoth_ != 0 && (owesColour(p0) || owesColour(p1))) || (ucBoth_ == 0 && (owesColour(pm) || owesColour(p1)))) {
        children->setMode(usrMenuLoop::kGEARCOLOR);
        return;
    }
    const bool event = store != nullptr && store->isEvent();
    // The ways out of the card screens wait for the card unit to finish its cues. The item screens
    // below are opened without that wait.
    const bool unitDone = cm == nullptr || cm->isFinishedCue_unit_slot();
    auto withCard = [&](long s) { return aucUse_card_[s] != 0 || aucAnswered_[s] != 0; };
    auto medal = [](player* p) { return p != nullptr && p->isNew_medal_card(); };
    auto gear = [](player* p) { return p != nullptr && (p->isNew_gear_card() || p->isRenew_gear_card()); };
    auto style = [](player* p) { return p != nullptr && p->isNew_playstyle(); };
    if (ucBoth_ == 0) {
        // The first kind of news found picks the screen, in the order medal, gear, play style. A
        // side that neither used a card nor answered yes has nothing to show, and event mode skips
        // these screens.
        if (withCard(masterSide()) && !event) {
            if (medal(pm)) return children->setMode(usrMenuLoop::kITEM_MEDAL);
            if (gear(pm)) return children->setMode(usrMenuLoop::kITEM_GEAR);
            if (style(pm)) return children->setMode(usrMenuLoop::kITEM_PLAYSTYLE);
        }
        if (unitDone) children->setMode(usrMenuLoop::kACSELECT);
        return;
    }
    // With both sides choosing, one side with a card is enough to go on to the item screens, and
    // news on either side opens them. Otherwise the top manager goes straight to the arcade mode,
    // with no arcade selection in between.
    if ((!withCard(0) && !withCard(1)) || event) {
        if (unitDone && t->pLoopManager_ != nullptr) t->pLoopManager_->setMode(kTOP_ARCADE);
        return;
    }
    if (medal(p0) || medal(p1)) return children->setMode(usrMenuLoop::kITEM_MEDAL);
    if (gear(p0) || gear(p1)) return children->setMode(usrMenuLoop::kITEM_GEAR);
    if (style(p0) || style(p1)) return children->setMode(usrMenuLoop::kITEM_PLAYSTYLE);
    if (unitDone && t->pLoopManager_ != nullptr) t->pLoopManager_->setMode(kTOP_ARCADE);
}

// Called every frame while a versus request is pending. It shows the wait picture on the first
// call and returns true as soon as both sides have answered no without deciding, or one side is
// found ready.
bool usrMenuCharLoop::isNextVersusSequence() {
    usrMenuLoop* m = menu();
    cardManager* cm = cards();
    KScene::VkHandle* wait = m != nullptr ? m->pHandle_[usrMenuLoop::kWAIT_PLEASE] : nullptr;
    if (ucWait_shown_ == 0) {
        play(wait);
        if (masterSide() == 0 && sides() != nullptr && sides()->isThere_game_master()) list(wait, kWAIT_MASTER0, 20);
        ucWait_shown_ = 1;
    }
    bool ready = aucDecided_[0] == 0 && aucDecided_[1] == 0 && aslYesno_[0] == kNO && aslYesno_[1] == kNO;
    for (long s = 0; s < 2 && !ready && cm != nullptr; ++s) {
        if (aslYesno_[s] == kNO) {
            ready = true;
            break;
        }
        const uint32_t running = cm->get_unit_cue(static_cast<int32_t>(s));
        const long plno = vs::getPlno(s);
        // A cue still held by the card unit is settled here at once, because the paths that wait
        // for it end when this screen is left or restarted.
        if (running == cueOf(kCUE_USE_CARD, s)) decidedUnitSlotCue_ask_use_card(s, plno);
        else if (running == cueOf(kCUE_USE_UPDATED, s)) decidedUnitSlotCue_ask_update(s, plno);
        ready = (aucDecided_[s] != 0 && cm->isFinishedCue_unit_slot()) || running == cueOf(kCUE_USE_CARD, s) ||
                running == cueOf(kCUE_USE_UPDATED, s) || running == cueOf(kCUE_WATCH, s) ||
                stateOf(s) == M::kCRWSM_READ_DONE;
    }
    if (ready && wait != nullptr) wait->running = wait->visible = false;
    return ready;
}

// ---------------------------------------------------------------- paths

bool usrMenuCharLoop::queue(uint32_t cue) { return cards() == nullptr || cards()->set_card_cue(cue) != 0; }

void usrMenuCharLoop::exec_no_card(long s) {
    usrMenuLoop* m = menu();
    cardManager* cm = cards();
    if (aulStep_[s] == 0) {
        aslSince_[s] = 0;
        // Refused while the side's earlier watch still runs (the screen
        // restarted for a versus request): that watch serves.
        queue(cueOf(kCUE_WATCH, s));
        aulStep_[s] = 1;
        return;
    }
    if (aulStep_[s] != 1 || cm == nullptr) return;
    const int32_t st = stateOf(s);
    // The lever works only below kINPUT_FROM on the timer, and only while the slot is idle,
    // unlocked or done reading, so the cursor cannot move in the middle of card work.
    const bool lockOff = !cm->isLockCard(static_cast<int32_t>(s));
    if (aucDecided_[s] == 0 && slTimer_ < kINPUT_FROM) {
        const long direction = vk_util::checkLeverDirection(s);
        if (direction != 0 && (st == M::kCRWSM_STANDBY || (st == M::kCRWSM_STANDBY2 && lockOff) || st == M::kCRWSM_READ_DONE)) {
            selectCharacterNoUsingCard(direction, s);
            sound::playSe_cursor();
        }
    }
    // Deciding without a card needs a slot that is ready for its next job and one of three cases:
    // standby with no card, the second standby with no lock on or requested, or a new card that
    // has been read. Elsewhere a press is ignored, even at timer 0.
    const bool possible =
        cm->isNextSlot(static_cast<int32_t>(s)) &&
        ((presenceOf(s) == 0 && st == M::kCRWSM_STANDBY) ||
         (st == M::kCRWSM_STANDBY2 && (lockOff || !cm->isLockRequested(static_cast<int32_t>(s)))) ||
         (aslResult_[s] == kRESULT_NEW && st == M::kCRWSM_READ_DONE));
    if (possible) {
        if (aucDecided_[s] == 0 && slTimer_ < kINPUT_FROM && (shotTriggered(s) || slTimer_ == 0)) {
            // Stores the character under the cursor in slChara, which nameVoice reads a few lines
            // below, so it has to come first.
            decideUsePlayer(s);
            if (player* p = playerOf(vs::getPlno(s))) {
                p->reset_card_data();
                p->decide_chartype();
                nameVoice(p);
                p->setPlayerData();
                p->resetServe_pos_x();
            }
            aslIcon_delay_[s] = 0;
            aucDecided_[s] = 1;
            aslSince_[s] = 0;
            sound::playSe_ok();
        }
    } else if (slTimer_ == 0 && st == M::kCRWSM_NEW_CARD_MESSAGE_WAIT_YESNO) {
        // The card manager's own question about a new card, answered by its cursor.
        const bool yes = cm->get_newcard_yesno(static_cast<int32_t>(s)) == 1;
        if (yes) sound::playSe_ok();
        if (auto* q = question()) q->select_yesno(static_cast<int32_t>(s), yes, true);
        cm->answer_new_card(static_cast<int32_t>(s), yes);
    }
    // The card was taken out while the cursor was hidden. The side returns to the icon it had
    // before, and if that puts both cursors on one cell they are merged.
    if (cardReleased(s) && m != nullptr) {
        refreshCursorPos(s);
        returnCharacterCursorAndData(s);
        m->ucCursor_shown_[s] = 1;
        if (ucBoth_ != 0 && aucCell_[0] == aucCell_[1] && m->ucCursor_shown_[0] != 0 && m->ucCursor_shown_[1] != 0)
            setCursorDouble(aucIcon_[0]);
    }
}

bool usrMenuCharLoop::cardReleased(long s) const {
    const usrMenuLoop* m = menu();
    return m != nullptr && m->ucCursor_shown_[s] == 0 && presenceOf(s) == 0 &&
           (stateOf(s) == M::kCRWSM_STANDBY || stateOf(s) == M::kCRWSM_STANDBY2);
}

// Moves the yes/no cursor and returns -1 until the answer is given, then kYES or kNO. The held
// lever makes a sound only when the answer changes but clears the clock on every frame. At timer 0
// the present answer counts, and as both questions start on yes, a side that does nothing accepts.
int32_t usrMenuCharLoop::askInput(long s) {
    const pad* p = padOf(s);
    const uint32_t held = p != nullptr ? p->getHold() : 0;
    auto* q = question();
    if (held & kLEFT_HELD) {
        if (aslYesno_[s] != kYES) {
            aslYesno_[s] = kYES;
            sound::playSe_cursor2();
            if (q != nullptr) {
                q->select_yesno(static_cast<int32_t>(s), true, false);
                q->select_yesno_line(static_cast<int32_t>(s), CCardYesNoWindowManager::kLINE_1);
            }
        }
        aslSince_[s] = 0;
    } else if (held & kRIGHT_HELD) {
        if (aslYesno_[s] != kNO) {
            aslYesno_[s] = kNO;
            sound::playSe_cursor2();
            if (q != nullptr) {
                q->select_yesno(static_cast<int32_t>(s), false, false);
                q->select_yesno_line(static_cast<int32_t>(s), CCardYesNoWindowManager::kLINE_2);
            }
        }
        aslSince_[s] = 0;
    }
    if (slTimer_ >= kINPUT_FROM || !(shotTriggered(s) || slTimer_ == 0)) return -1;
    if (q != nullptr) q->select_yesno(static_cast<int32_t>(s), aslYesno_[s] == kYES, true);
    aslSince_[s] = 0;
    sound::playSe_ok();
    return aslYesno_[s];
}

// Opens with the cursor on yes; callers set aslYesno_ to kYES in the same step so that window and
// answer agree.
void usrMenuCharLoop::openQuestion(long s, int32_t message) {
    auto* q = question();
    if (q == nullptr) return;
    const int32_t side = static_cast<int32_t>(s);
    q->window_open(side, true);
    q->yesno_open(side, true);
    q->select_yesno(side, true, false);
    q->set_message_mode(side, message);
}

void usrMenuCharLoop::closeQuestion(long s) {
    auto* q = question();
    if (q == nullptr) return;
    q->yesno_close(static_cast<int32_t>(s));
    q->window_close(static_cast<int32_t>(s));
}

void usrMenuCharLoop::exec_ask_use_card(long s) {
    const long plno = vs::getPlno(s);
    player* p = playerOf(plno);
    // Step 0 shows the card and the question, 1 takes the answer, 2 queues the cue, 3 waits for
    // it, 4 is the end, and from 5 on giveBack returns the card. A yes goes 1, 2, 3, while a no or
    // an unlocking slot goes to 5.
    switch (aulStep_[s]) {
    case 0:
        if (cardPulled(s)) {
            aulStep_[s] = 5;
            break;
        }
        aslSince_[s] = 0;
        aslYesno_[s] = kYES;
        // The record is loaded and the window opened only on the first frame of the delay; the
        // other frames just count up to kQUESTION_DELAY, during which no answer is taken.
        if (aslQuestion_delay_[s] == 0) {
            // Each of these calls feeds the next: the record gives the name, and both are needed
            // by the panel.
            setRealCardData(s, plno);
            setRealPlayerName(s, plno);
            const usrMenuLoop* m = menu();
            setPlayerCardData(s, m != nullptr && m->ucCursor_shown_[s] != 0, true);
            openQuestion(s, kMESSAGE_USE_CARD);
        }
        if (++aslQuestion_delay_[s] >= kQUESTION_DELAY) aulStep_[s] = 1;
        break;
    case 1: {
        if (aucAnswered_[s] != 0) break;
        const int32_t answer = askInput(s);
        if (answer == kNO) {
            aucUse_card_[s] = 0;
            aucAnswered_[s] = 0;
            returnCharacterCursorAndData(s);
            aulStep_[s] = 5;
        } else if (answer == kYES) {
            decideUsePlayer(s);
            aslIcon_delay_[s] = 0;
            if (p != nullptr) p->decide_chartype();
            nameVoice(p);
            aulStep_[s] = 2;
            aucUse_card_[s] = 1;
            aucAnswered_[s] = 1;
        }
        break;
    }
    case 2:
        closeQuestion(s);
        // A refused cue keeps the side on this step. Once it is accepted,
        // requestUnitSlotCue_ask_use_card either finishes the side at once or sends it to step 3.
        if (!queue(cueOf(kCUE_USE_CARD, s))) break;
        requestUnitSlotCue_ask_use_card(s, plno);
        break;
    case 3:
        // Waits for both the cue and a minimum time. The clock was last cleared by askInput when
        // the answer was given. The cue is dropped only after its result has been used.
        if (aslSince_[s] >= kCUE_WAIT && finished(cueOf(kCUE_USE_CARD, s))) {
            decidedUnitSlotCue_ask_use_card(s, plno);
            drop(cueOf(kCUE_USE_CARD, s));
        }
        break;
    case 4:
        aulPath_[s] = kPATH_DONE;
        aucDecided_[s] = 1;
        break;
    default: giveBack(s, 5); break;
    }
}

// The card handed back after no or a pulled card, from step first on.
void usrMenuCharLoop::giveBack(long s, uint32_t first) {
    // The step numbers depend on the caller: 5 and 6 for the use question, 9 and 10 for the update
    // question. The first step repeats until the slot is ready and the cue is accepted; the second
    // waits for it to finish. The side then goes back to free choice at step 0, which queues a new
    // watch.
    const uint32_t step = aulStep_[s];
    if (step == first) {
        closeQuestion(s);
        if (cards() != nullptr && cards()->isNextSlot(static_cast<int32_t>(s)) && queue(cueOf(kCUE_GIVE_BACK, s)))
            aulStep_[s] = first + 1;
    } else if (step == first + 1) {
        if (!finished(cueOf(kCUE_GIVE_BACK, s))) return;
        drop(cueOf(kCUE_GIVE_BACK, s));
        aulPath_[s] = kPATH_NO_CARD;
        aulStep_[s] = 0;
        aslSince_[s] = 0;
    } else if (step == first + 2) {
        aulPath_[s] = kPATH_NO_CARD;
        aulStep_[s] = 0;
        aslSince_[s] = 0;
    }
}

void usrMenuCharLoop::exec_ask_update(long s) {
    const long plno = vs::getPlno(s);
    player* p = playerOf(plno);
    const card* c = cardOf(s);
    const bool flagA = c != nullptr && c->transfer[0] != 0;
    const bool flagB = c != nullptr && c->transfer[1] != 0;
    // Step 0 decides whether to ask, 1 takes the answer, 4 queues the update, 5 waits for it, 6
    // queues the use of the updated card, 7 waits for that, 8 is the end and from 9 on giveBack
    // returns the card.
    switch (aulStep_[s]) {
    case 0: {
        const int32_t st = stateOf(s);
        if (cardPulled(s)) {
            aulStep_[s] = 9;
        } else if (flagA) {
            closeQuestion(s);
            aslSince_[s] = 0;
            aslYesno_[s] = kYES;
            aucAnswered_[s] = 1;
            aulStep_[s] = 6;
        } else if (!flagB || st == M::kCRWSM_READ_DONE || st == M::kCRWSM_READ_MESSAGE_WAIT) {
            aslSince_[s] = 0;
            aslYesno_[s] = kYES;
            setRealCardData(s, plno);
            setRealPlayerName(s, plno);
            // The record is taken already, but the question stays closed and the step unchanged
            // until the reader's message is over.
            if (st == M::kCRWSM_READ_MESSAGE_WAIT) break;
            const usrMenuLoop* m = menu();
            setPlayerCardData(s, m != nullptr && m->ucCursor_shown_[s] != 0, true);
            aucUpdate_asked_[s] = 1;
            aulStep_[s] = 1;
            openQuestion(s, kMESSAGE_UPDATE);
        } else if (aucAnswered_[s] != 0) {
            closeQuestion(s);
            if (!queue(cueOf(kCUE_UPDATE, s))) break;
            aulStep_[s] = 5;
            aucAnswered_[s] = 1;
            aslYesno_[s] = kYES;
        }
        break;
    }
    case 1: {
        if (aucAnswered_[s] != 0) break;
        const int32_t answer = askInput(s);
        if (answer == kNO) {
            returnCharacterCursorAndData(s);
            aucAnswered_[s] = 0;
            aulStep_[s] = 9;
        } else if (answer == kYES) {
            aucAnswered_[s] = 1;
            aulStep_[s] = 4;
            if (p != nullptr) p->setUsed_card();
            // Records the character under the cursor for now; step 5 replaces it with the one on
            // the updated card.
            decideUsePlayer(s);
            aslIcon_delay_[s] = 0;
        }
        break;
    }
    case 4:
        closeQuestion(s);
        if (cards() != nullptr && cards()->isNextSlot(static_cast<int32_t>(s)) && queue(cueOf(kCUE_UPDATE, s)))
            aulStep_[s] = 5;
        break;
    case 5:
        if (!finished(cueOf(kCUE_UPDATE, s))) break;
        // The card may have gone while the update ran, so its presence is checked before use. If
        // it is there, the record is read again and the cursor and slChara follow it.
        if (presenceOf(s) != 0) {
            setRealCardData(s, plno);
            setReal_ulFlag(plno);
            setCharacterId(cardCell(s), s);
            if (p != nullptr) {
                p->slChara = aucCell_[s];
                p->decide_chartype();
            }
            nameVoice(p);
            aulStep_[s] = 6;
            aucAnswered_[s] = aucUse_card_[s] = 1;
            aslSince_[s] = 0;
        } else {
            cardGone(s);
        }
        // Dropped in both cases; the result has been used by now, whether the card was there or
        // not.
        drop(cueOf(kCUE_UPDATE, s));
        break;
    case 6:
        if (!queue(cueOf(kCUE_USE_UPDATED, s))) break;
        requestUnitSlotCue_ask_update(s, plno);
        break;
    case 7:
        if (aslSince_[s] < kCUE_WAIT || !finished(cueOf(kCUE_USE_UPDATED, s))) break;
        if (presenceOf(s) == 0) {
            cardGone(s);
        } else if (flagA) {
            decidedUnitSlotCue_ask_update(s, plno);
        } else {
            aucDecided_[s] = aucUse_card_[s] = aucAnswered_[s] = 0;
            aslYesno_[s] = kNO;
            aulPath_[s] = kPATH_NO_CARD;
            aulStep_[s] = 0;
        }
        drop(cueOf(kCUE_USE_UPDATED, s));
        break;
    case 8:
        aulPath_[s] = kPATH_DONE;
        aucDecided_[s] = 1;
        break;
    default: giveBack(s, 9); break;
    }
}

// The card left during the update: the side chooses again without it.
void usrMenuCharLoop::cardGone(long s) {
    // Must run while aucIcon_ still names the icon being left, because the next call moves the
    // side back to its remembered one.
    setPassingCharacterIconStatus(s, aucIcon_[s]);
    returnCharacterCursorAndData(s);
    if (player* p = playerOf(vs::getPlno(s))) p->resetUse_card();
    aucDecided_[s] = 0;
    // Step 9 lets exec_ask_update carry on with giveBack. The answer no set below also stops this
    // side from holding up isNextVersusSequence.
    aulStep_[s] = 9;
    aucUse_card_[s] = aucAnswered_[s] = 0;
    aslYesno_[s] = kNO;
}

void usrMenuCharLoop::exec_card_error(long s) {
    switch (aulStep_[s]) {
    case 0:
        if (cards() != nullptr && cards()->isNextSlot(static_cast<int32_t>(s)) && queue(cueOf(kCUE_GIVE_BACK, s)))
            aulStep_[s] = 1;
        break;
    case 1:
        if (!finished(cueOf(kCUE_GIVE_BACK, s))) break;
        drop(cueOf(kCUE_GIVE_BACK, s));
        aulStep_[s] = 2;
        break;
    case 4:
        aulPath_[s] = kPATH_NO_CARD;
        aulStep_[s] = 0;
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- card record

bool usrMenuCharLoop::hasCardNews(long plno) const {
    // True when at least one item screen has something to show for this card, the same conditions
    // by which handOver picks those screens.
    player* p = playerOf(plno);
    return p != nullptr && (p->isNew_medal_card() || p->isNew_gear_card() || p->isRenew_gear_card() || p->isNew_playstyle());
}

void usrMenuCharLoop::requestUnitSlotCue_ask_use_card(long s, long plno) {
    // With news waiting the side is finished at once, without waiting for the cue it has just
    // queued, since item screens follow. Without news step 3 waits for the cue to finish.
    if (!hasCardNews(plno)) {
        aulStep_[s] = 3;
        return;
    }
    finishUseCard(s, plno);
    aucUse_card_[s] = aucAnswered_[s] = 1;
}

void usrMenuCharLoop::decidedUnitSlotCue_ask_use_card(long s, long plno) {
    finishUseCard(s, plno);
    aucUse_card_[s] = aucAnswered_[s] = 1;
}

// The common end of accepting a card, reached from the path itself or early from
// isNextVersusSequence. It brings name and player data up to date, counts the play, marks the card
// as in use and closes the path.
void usrMenuCharLoop::finishUseCard(long s, long plno) {
    setRealPlayerName(s, plno);
    if (player* p = playerOf(plno)) {
        p->decide_chartype();
        p->setPlayerData();
        p->resetServe_pos_x();
    }
    if (g_pTennis != nullptr && g_pTennis->pBackup_ != nullptr) g_pTennis->pBackup_->addCard_play_buf(static_cast<int32_t>(s));
    setReal_ulFlag(plno);
    aucDecided_[s] = 1;
    aulPath_[s] = kPATH_DONE;
    aulStep_[s] = 4;
}

void usrMenuCharLoop::requestUnitSlotCue_ask_update(long s, long plno) {
    if (!hasCardNews(plno)) {
        aulStep_[s] = 7;
        return;
    }
    finishUpdate(s, plno);
    aucUse_card_[s] = aucAnswered_[s] = 1;
}

void usrMenuCharLoop::decidedUnitSlotCue_ask_update(long s, long plno) { finishUpdate(s, plno); }

// Like finishUseCard, but the character is taken from the card first, so that the player is set up
// with the one on the updated record. It also counts the update.
void usrMenuCharLoop::finishUpdate(long s, long plno) {
    setReal_ulFlag(plno);
    setCharacterId(cardCell(s), s);
    if (player* p = playerOf(plno)) {
        p->slChara = aucCell_[s];
        p->decide_chartype();
        p->setPlayerData();
        p->resetServe_pos_x();
        p->addEtc_update();
    }
    if (g_pTennis != nullptr && g_pTennis->pBackup_ != nullptr) g_pTennis->pBackup_->addCard_play_buf(static_cast<int32_t>(s));
    aucDecided_[s] = 1;
    aulPath_[s] = kPATH_DONE;
    aulStep_[s] = 8;
}

// The record keeps the card's raw character: the cursor shows it through
// the record's range check, capped at the grid's last cell.
int32_t usrMenuCharLoop::cardCell(long s) const {
    const player* p = playerOf(vs::getPlno(s));
    return p != nullptr ? std::min(p->card_data.chara(), kCELLS - 1) : 0;
}

// The record becomes the card's record in use too: the card manager writes
// that one back with every card job, and it must not write a blank record
// over the card's.
void usrMenuCharLoop::setRealCardData(long s, long plno) {
    card* c = cardOf(s);
    player* p = playerOf(plno);
    if (c == nullptr || p == nullptr) return;
    // The current card number matters only when two cards are in use, and a value other than 1
    // falls back to the first slot. Two cards with current number 1 give slotData[1]; a single
    // card gives slotData[0].
    const int32_t slot = c->cardsInUse == 2 ? c->get_current_card_no() : 0;
    c->data = c->slotData[slot == 1 ? 1 : 0];
    p->card_data = c->data;
}

void usrMenuCharLoop::setRealPlayerName(long s, long plno) {
    const player* p = playerOf(plno);
    // Without a card the name shown so far stays as it is.
    if (p == nullptr || presenceOf(s) == 0) return;
    char* name = vk_util::str_player_name_[side01(s)];
    // At most 31 characters and the terminator.
    std::memcpy(name, p->card_data.acName, vk_util::kNAME_SIZE - 1);
    name[vk_util::kNAME_SIZE - 1] = '\0';
    _sFontDef::Variant& v = side01(s) == 0 ? g_str_name_1p_ : g_str_name_2p_;
    v.type = _sFontDef::kTYPE_STRING;
    v.value.str = name;
}

void usrMenuCharLoop::setReal_ulFlag(long plno) {
    if (player* p = playerOf(plno)) p->card_data.ulCard_flag |= player::kCARD_USE;
}

// ---------------------------------------------------------------- display

void usrMenuCharLoop::setCharacterId(int32_t cell, long s) {
    // Cell and icon are set together here and must not drift apart. The cell is the character
    // number, while the icon, offset by kFIRST_ICON, serves both as an effect branch and as a text
    // entry.
    aucCell_[s] = static_cast<uint8_t>(clampCell(cell));
    aucIcon_[s] = static_cast<uint8_t>(aucCell_[s] + kFIRST_ICON);
}

void usrMenuCharLoop::setCursorPosToId(long s) {
    const usrMenuLoop* m = menu();
    if (m == nullptr) return;
    // The grid has two columns and six rows. The stored position is clamped to it before use, so
    // column 1 and row 3 give cell 1 + 2 * 3 = 7.
    const long column = std::clamp(static_cast<long>(m->cursorPos_[s].x), 0L, 1L);
    const long row = std::clamp(static_cast<long>(m->cursorPos_[s].y), 0L, 5L);
    setCharacterId(static_cast<int32_t>(column + 2 * row), s);
}

void usrMenuCharLoop::setLeverInput(long direction, long s) {
    usrMenuLoop* m = menu();
    if (m == nullptr) return;
    long column = std::clamp(static_cast<long>(m->cursorPos_[s].x), 0L, 1L);
    long row = std::clamp(static_cast<long>(m->cursorPos_[s].y), 0L, 5L);
    // Rows wrap at both ends, and with two columns left and right are the same flip. From column
    // 1, row 0, direction 1 leads to row 5 and cell 1 + 2 * 5 = 11.
    switch (direction) {
    case 1: row = row == 0 ? 5 : row - 1; break;
    case 2: row = row == 5 ? 0 : row + 1; break;
    case 3:
    case 4: column = 1 - column; break;
    default: break;
    }
    m->cursorPos_[s] = {static_cast<float>(column), static_cast<float>(row)};
    setCharacterId(static_cast<int32_t>(column + 2 * row), s);
}

void usrMenuCharLoop::selectCharacterNoUsingCard(long direction, long s) {
    // Saved before the move, because setLeverInput overwrites aucIcon_ and selectChar needs the
    // icon that was left.
    const int32_t old = aucIcon_[s];
    setLeverInput(direction, s);
    selectChar(s, old, false, false);
    model(pHandle_, kDETAIL[s], aucCell_[s]);
    changeCharacterDataNotUsingCard(s);
}

void usrMenuCharLoop::changeCharacterDataNotUsingCard(long s) {
    for (unsigned long v : kCHARA_TEXTS[s]) texts_.bind(v, v, aucIcon_[s]);
}

// Redraws a side's choice after aucIcon_ and aucCell_ have been set. oldIcon is the icon being
// left, fromCard clears it outright instead of handing it to the other side, and placed selects
// the cursor list that puts the cursor on the cell directly.
void usrMenuCharLoop::selectChar(long s, int32_t oldIcon, bool fromCard, bool placed) {
    const usrMenuLoop* m = menu();
    const int32_t icon = aucIcon_[s];
    const int32_t cell = aucCell_[s];
    const int cursorList = placed ? cell + kPLACED : icon;
    const bool together = ucBoth_ != 0 && aucCell_[0] == aucCell_[1] && m != nullptr && m->ucCursor_shown_[0] != 0 &&
                          m->ucCursor_shown_[1] != 0;
    if (together) {
        setCursorDouble(icon);
        list(pHandle_, kCURSOR[s], cursorList);
    } else {
        // Leaving a shared cell: the shared cursor ends and both sides' frames are started again
        // below, as setCursorDouble had ended them.
        if (ucDouble_cursor_ != 0) {
            end(pHandle_, kSHARED_CURSOR);
            end(pHandle_, kSHARED_FRAME);
            ucDouble_cursor_ = 0;
        }
        start(pHandle_, kCURSOR_FRAME[s]);
        if (ucBoth_ != 0) start(pHandle_, kCURSOR_FRAME[1 - s]);
        list(pHandle_, kCURSOR[s], cursorList);
        list(pHandle_, kCURSOR_FRAME[s], 0);
    }
    // The old icon is handled before the new one. If both are the same, the later call wins and
    // the icon stays marked; the other way round it would be cleared.
    if (fromCard) list(pHandle_, oldIcon, kLIST_CLEARED);
    else setPassingCharacterIconStatus(s, oldIcon);
    list(pHandle_, icon, fromCard ? kLIST_FROM_CARD : kLIST_CURSOR);
    texture(pHandle_, kPORTRAIT[s], cell);
    if (!tennis::bWide_) list(pHandle_, kPORTRAIT[s], kLIST_NARROW);
    // Photo 0 is the one set for a side without a shown cursor, so the characters' photos start at
    // 1.
    changeCharaBackGroundPhoto(s, cell + 1, fromCard);
    model(pHandle_, kMODEL[s], cell);
    if (s == 1) list(pHandle_, kMODEL[1], icon);
}

// Unmarks an icon that side s has left, unless the other side stands on it. In that case the icon
// keeps the other side's mark, and that side's own cursor is set again, decided or still choosing.
void usrMenuCharLoop::setPassingCharacterIconStatus(long s, int32_t icon) {
    const long other = 1 - s;
    if (ucBoth_ == 0 || aucIcon_[other] != icon) {
        list(pHandle_, icon, kLIST_PLAIN);
    } else if (aucDecided_[other] != 0) {
        list(pHandle_, icon, kLIST_DECIDED);
        list(pHandle_, kCURSOR[other], kLIST_DECIDED);
    } else {
        list(pHandle_, icon, kLIST_CURSOR);
        list(pHandle_, kCURSOR[other], icon);
    }
}

void usrMenuCharLoop::decideUsePlayer(long s) {
    texture(pHandle_, kDECIDED_PORTRAIT[s], aucCell_[s]);
    list(pHandle_, kDECIDED_PORTRAIT[s], kLIST_DECIDED);
    if (player* p = playerOf(vs::getPlno(s))) p->slChara = aucCell_[s];
}

void usrMenuCharLoop::returnCharacterCursorAndData(long s) {
    usrMenuLoop* m = menu();
    if (m == nullptr) return;
    const int32_t old = aucIcon_[s];
    // slShown_icon_ holds the icon from before the card was shown; taking kFIRST_ICON off turns it
    // back into a cell.
    setCharacterId(m->slShown_icon_[s] - kFIRST_ICON, s);
    m->cursorPos_[s] = {static_cast<float>(aucCell_[s] & 1), static_cast<float>(aucCell_[s] / 2)};
    selectChar(s, old, false, true);
    end(pHandle_, kCARD_PANEL[s]);
    model(pHandle_, kDETAIL[s], aucCell_[s]);
    start(pHandle_, kNO_CARD_PANEL[s]);
    model(pHandle_, kPANEL_FRAME[s], 0);
    m->ucCursor_shown_[s] = 1;
}

// Swaps the plain panel for the card's, fills it from the record and moves the cursor to the
// card's character. The name comes from str_player_name_, which the caller must have filled
// beforehand.
void usrMenuCharLoop::setPlayerCardData(long s, bool fromCard, bool placed) {
    usrMenuLoop* m = menu();
    const player* p = playerOf(vs::getPlno(s));
    end(pHandle_, kDETAIL[s]);
    end(pHandle_, kNO_CARD_PANEL[s]);
    model(pHandle_, kPANEL_FRAME[s], 1);
    start(pHandle_, kCARD_PANEL[s]);
    if (p != nullptr) {
        texts_.setText(kNAME[s], vk_util::str_player_name_[side01(s)]);
        texts_.setText(kSTYLE[s], vk_util::getPlaystyleStr(static_cast<unsigned long>(p->getPlaystyle_card())));
        texts_.setNumber(kRANKING[s], p->getWorld_ranking_card());
        texts_.setNumber(kVERSUS[s][0], p->getVs_num_card());
        texts_.setNumber(kVERSUS[s][1], p->getVs_win_num_card());
        texts_.setNumber(kVERSUS[s][2], p->getVs_lose_num_card());
        texts_.setNumber(kMEDALS[s][0], p->getGold_medal_num());
        texts_.setNumber(kMEDALS[s][1], p->getSilver_medal_num());
        texts_.setNumber(kMEDALS[s][2], p->getBronze_medal_num());
    }
    if (const card* c = cardOf(s)) texts_.setNumber(kPLAYS_LEFT[s], c->life[c->get_current_card_no() == 1 ? 1 : 0]);
    const int32_t old = aucIcon_[s];
    // Remembers the freely chosen icon before setCharacterId replaces it, so that a refused card
    // can bring the cursor back. With fromCard set, the icon remembered earlier is kept.
    if (!fromCard && m != nullptr) m->slShown_icon_[s] = aucIcon_[s];
    setCharacterId(cardCell(s), s);
    if (m != nullptr) {
        m->cursorPos_[s] = {static_cast<float>(aucCell_[s] & 1), static_cast<float>(aucCell_[s] / 2)};
        m->ucCursor_shown_[s] = 1;
    }
    setPassingCharacterIconStatus(s, old);
    refreshCursorPos(s);
    selectChar(s, m != nullptr ? m->slShown_icon_[s] : old, fromCard, placed);
}

void usrMenuCharLoop::refreshCursorPos(long s) {
    // Starts the branches again because exec ends them when a card arrives.
    start(pHandle_, kCURSOR[s]);
    start(pHandle_, kCURSOR_FRAME[s]);
    list(pHandle_, kCURSOR[s], aucCell_[s] + kPLACED);
}

// Used when both cursors stand on one cell: a shared cursor and frame replace the two separate
// frames. The flag tells selectChar to undo this once the sides part.
void usrMenuCharLoop::setCursorDouble(int32_t icon) {
    start(pHandle_, kSHARED_CURSOR);
    start(pHandle_, kSHARED_FRAME);
    for (int b : {kSHARED_CURSOR, kCURSOR[0], kCURSOR[1]}) list(pHandle_, b, icon);
    end(pHandle_, kCURSOR_FRAME[0]);
    end(pHandle_, kCURSOR_FRAME[1]);
    ucDouble_cursor_ = 1;
}

void usrMenuCharLoop::changeCharaBackGroundPhoto(long s, int photo, bool keep) {
    const usrMenuLoop* m = menu();
    KScene::VkHandle* back = m != nullptr ? m->pHandle_[usrMenuLoop::kCHARA_BACK] : nullptr;
    model(back, kPHOTO[s], photo);
    // With keep set only the photo changes and the running list is left alone; otherwise the list
    // starts anew.
    if (!keep) list(back, kPHOTO[s], kLIST_FROM_CARD);
}
