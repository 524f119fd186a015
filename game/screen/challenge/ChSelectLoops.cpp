/*
 * Runs the introduction and the mission select as countdowns that the player can cut short with
 * the decide button. Entering the select on a later day takes the newly computed levels into the
 * judge's working copy at once, while the board still shows the old ones and swaps them at set
 * timer values. The game master's own record follows when the change countdown ends. The cursor
 * cell and the level held for it then become the judge's mission, and the load screen is
 * requested. Both boards belong to the challenge parent, so leaving only hides them.
 */
#include "game/screen/challenge/ChSelectLoops.h"

#include "game/core/Fade.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/effect/VkUtil.h"
#include "game/player/Player.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/challenge/ChLoop.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

using H = KScene::VkHandle;

constexpr uint32_t kDECIDE = 0x400;
// Each direction accepts either of two pad bits, so a test against the mask is true for one or
// both.
constexpr uint32_t kUP = 0x1 | 0x10;
constexpr uint32_t kDOWN = 0x2 | 0x20;
constexpr uint32_t kLEFT = 0x4 | 0x40;
constexpr uint32_t kRIGHT = 0x8 | 0x80;

usrChLoop* parent() { return g_pTennis != nullptr ? dynamic_cast<usrChLoop*>(g_pTennis->pLoop_[4]) : nullptr; }
ch_match* judge() { return g_pTennis != nullptr ? g_pTennis->pChMatch_ : nullptr; }
H* menu(int i) {
    const usrChLoop* p = parent();
    return p != nullptr ? p->getMenu(i) : nullptr;
}
void momentum(H* h, int branch, int list, int sub = -1) {
    if (h != nullptr) h->setCurrentMomentumId(branch, sub, list);
}
void model(H* h, int branch, long value, int sub = -1) { vk_util::changeCurrentModel(h, branch, sub, static_cast<int>(value)); }
void playSe(unsigned long sheet, unsigned long cue) {
    if (g_pTennis != nullptr && g_pTennis->pSound_ != nullptr) g_pTennis->pSound_->playSe(sheet, cue);
}
void switchChild(long id) {
    const usrChLoop* p = parent();
    if (p != nullptr && p->getManager() != nullptr) p->getManager()->setMode(id);
}
// Stops and hides the handle without destroying it, so the next visit can play it again.
void hide(H* h) {
    if (h == nullptr) return;
    h->running = false;
    h->visible = false;
}
void startScreen() {
    tennis::resetFramerate_mode();
    if (g_pTennis != nullptr && g_pTennis->pFade_ != nullptr) g_pTennis->pFade_->stopCapture_screen();
}

player* slotPlayer(long slot) {
    tennis* t = g_pTennis;
    if (t == nullptr || t->pPlayer_ == nullptr || slot < 0 || slot >= tennis::kPlayers) return nullptr;
    return t->pPlayer_[slot];
}
player* master() { return g_pTennis != nullptr && g_pTennis->pVs_ != nullptr ? slotPlayer(g_pTennis->pVs_->getGame_master_plno()) : nullptr; }
// The game master's own challenge record, null without one.
ch_base* masterRecord() {
    player* p = master();
    return p != nullptr ? static_cast<ch_base*>(p->pCh_base) : nullptr;
}
bool cardPlayer() {
    const player* p = master();
    return p != nullptr && p->isUse_card();
}
// A missing pad reads as no button pressed, which leaves the timers to make the decision.
uint32_t pressed(const pad* p) { return p != nullptr ? p->getTrigger() : 0; }
// Adds key repeat for a held lever. It serves the cursor only; the decision uses the trigger
// alone, so a held button cannot confirm by repeating.
uint32_t pressedOrRepeated(const pad* p) { return p != nullptr ? p->getTrigger() | p->getRepeat() : 0; }

}  // namespace

// ---- the introduction ----

void usrChIntroLoop::init() {
    tennis* t = g_pTennis;
    ucDecided_ = 0;
    slCounter_ = 0;
    slSide_ = t != nullptr && t->pVs_ != nullptr ? static_cast<int32_t>(t->pVs_->getGame_master()) : 0;
    if (t != nullptr) t->setSM_clearMode(128, 128, 192);
    startScreen();
    if (t != nullptr && t->pSound_ != nullptr) {
        t->pSound_->setBgm(0, 63);
        t->pSound_->startBgm(0);
        t->pSound_->playSe(6, 0);
    }
    if (H* board = menu(usrChLoop::kINTRO_BOARD)) board->play();
    if (usrChLoop* p = parent()) {
        p->startChallengeBackGround();
        // Tells the mission select that the background is already running, so it does not start it
        // a second time.
        p->ucBg_started_ = 1;
    }
    if (tennis::slCountry_ != 0) model(menu(usrChLoop::kINTRO_BOARD), 2, 1);
    slTimer_ = kTIME;
    if (ch_base* r = masterRecord()) r->ucIntro = 1;
    // The flag goes into both the player's record and the judge's copy, so copying one over the
    // other later does not lose it.
    if (ch_match* j = judge()) j->getCh_base().ucIntro = 1;
}

void usrChIntroLoop::exec() {
    if (g_pTennis != nullptr) g_pTennis->procCamera();
    draw();
    H* board = menu(usrChLoop::kINTRO_BOARD);
    if (ucDecided_ == 0) {
        // The button is ignored until the timer has fallen to kINPUT. At 0 the decision is made
        // without any input, so the screen cannot stay forever.
        if ((slTimer_ <= kINPUT && (pressed(screen::padOfPort(slSide_)) & kDECIDE) != 0) || slTimer_ < 1) {
            ucDecided_ = 1;
            // draw adds one to this counter every frame, so clearing it here makes it count the
            // frames since the decision.
            slCounter_ = 0;
            momentum(board, 6, 2);
            sound::playSe_ok();
            return;
        }
        if (slTimer_ > 0) --slTimer_;
        return;
    }
    if (slCounter_ == 30)
        for (int b : {1, 2, 51}) momentum(board, b, 10);
    // The board gets its closing lists at frame 30 and the switch follows at 61, which leaves 30
    // frames for them to play.
    if (slCounter_ > 60) switchChild(usrChLoop::kMS_SELECT);
}

void usrChIntroLoop::finish() {
    const usrChLoop* p = parent();
    // The menu handles may not exist yet, so they are asked for only after the created check.
    if (p != nullptr && p->isMenuCreated()) hide(p->getMenu(usrChLoop::kINTRO_BOARD));
}

void usrChIntroLoop::draw() { ++slCounter_; }

// ---- the mission select ----

int usrChMsSelectLoop::prizeOf(long category, long level) {
    // Both indices are held inside the table, so category 7 with level -1 reads the prize of
    // category 3, level 0.
    const long c = category < 0 ? 0 : (category >= kCH_CATEGORY_NUM ? kCH_CATEGORY_NUM - 1 : category);
    const long l = level < 0 ? 0 : (level >= kCH_LEVEL_NUM ? kCH_LEVEL_NUM - 1 : level);
    return g_aaCh_ms_data[c][l][kMS_PRIZE];
}

int usrChMsSelectLoop::exchangeFontTextId(int category) {
    // The text order differs from the category order: categories 0, 1, 2 and 3 use texts 2, 3, 1
    // and 0. Any other value also gets 0.
    switch (category) {
        case 0: return 2;
        case 1: return 3;
        case 2: return 1;
        default: return 0;
    }
}

void usrChMsSelectLoop::makeSelectable_mission(long* levels) const {
    const ch_match* j = judge();
    // Reads the levels in force, so init must call this after it has taken over the new ones.
    // Level 2 stands in when there is no judge.
    for (int c = 0; c < kCH_CATEGORY_NUM; ++c) levels[c] = j != nullptr ? j->getCh_base().aslCategory_level[c] : 2;
}

void usrChMsSelectLoop::init() {
    tennis* t = g_pTennis;
    slChange_count_ = 0;
    slStart_delay_ = kSTART_DELAY;
    ucChanged_ = 0;
    slCursor_x_ = 0;
    slCursor_y_ = 0;
    if (ch_match* j = judge()) {
        ch_base& w = j->getCh_base();
        if (w.slDay != 0) {
            for (int c = 0; c < kCH_CATEGORY_NUM; ++c) {
                // The old level is kept before the loop below overwrites it, because the board
                // opens with the old prizes and only later changes to the new ones. A category at
                // level 3 with a new level of 5 keeps 3 here and is marked as changed.
                aslMs_level_old_[c] = w.aslCategory_level[c];
                abMs_level_new_[c] = w.aslCategory_level_new[c] != w.aslCategory_level[c] ? 1 : 0;
                if (abMs_level_new_[c] != 0) ucChanged_ = 1;
            }
            slChange_count_ = kCHANGE_TIME;
            // Only the working copy is updated here. The player's own record still has its old
            // levels until draw commits them.
            for (int c = 0; c < kCH_CATEGORY_NUM; ++c) w.aslCategory_level[c] = w.aslCategory_level_new[c];
        } else {
            // The first day shows level 2 everywhere, whatever an earlier
            // play left in the old levels.
            for (int c = 0; c < kCH_CATEGORY_NUM; ++c) {
                w.aslCategory_level[c] = w.aslCategory_level_new[c] = 2;
                aslMs_level_old_[c] = 2;
                // These marks have no effect on the first day: ucChanged_ stays 0, and both
                // change2D and the commit in draw test it first.
                abMs_level_new_[c] = 1;
            }
        }
    }
    slSince_decision_ = 0;
    ucDecided_ = 0;
    slSlot_ = t != nullptr && t->pVs_ != nullptr ? static_cast<int32_t>(t->pVs_->getGame_master_plno()) : 0;
    makeSelectable_mission(aslSelectable_);

    camera* cam = t != nullptr ? t->pCamera_ : nullptr;
    if (cam != nullptr) cam->slMode = 0;
    startScreen();
    if (t != nullptr && t->pSound_ != nullptr) {
        t->pSound_->setBgm_ch_menu();
        t->pSound_->startBgm(0);
        // With changed levels this sound waits until the change countdown in draw has ended.
        if (ucChanged_ == 0) t->pSound_->playSe(6, 1);
    }
    slTimer_ = kTIME;
    if (t != nullptr && t->pField_ != nullptr) t->pField_->setGlare(false);
    if (cam != nullptr) {
        cam->reset();
        cam->slMode = 18;
    }
    // Needs the old levels, the change flag and the day to be settled, since it decides from them
    // what the board shows first.
    initVelkoraSettings();
    sound::playSe_window_open();
}

void usrChMsSelectLoop::initVelkoraSettings() {
    usrChLoop* p = parent();
    // The handles are created on the first visit only; finish merely hides them, so later missions
    // use the same ones.
    if (p != nullptr && !p->isMenuCreated()) p->entryChallengeMenuVkHandle();
    H* board = menu(usrChLoop::kSELECT_BOARD);
    if (board != nullptr) board->play();
    if (p != nullptr && p->ucBg_started_ == 0) p->startChallengeBackGround();
    H* timer = p != nullptr ? p->pTimer_ : nullptr;
    if (timer != nullptr) timer->play();
    momentum(timer, 20, 1);

    const ch_match* j = judge();
    const long day = j != nullptr ? j->getCh_base().slDay : 0;
    model(board, 2, day < 0 ? 0 : (day > 5 ? 5 : day));
    const bool country = tennis::slCountry_ != 0;
    if (country) {
        model(board, 3, 1);
        momentum(board, 2, 1);
    }
    if (p != nullptr) {
        const long total = j != nullptr ? j->getCh_base().slTotal : 0;
        // Chooses one of three steps by total: 99999 gives 1, 100000 to 249999 give 2, and 250000
        // or more gives 3.
        p->showMissionSelectTotalPrize(total, total < 100000 ? 1 : (total > 249999 ? 3 : 2));
        const screen::VariantRow& text = p->getBoardText();
        if (country) {
            text.bind(0, 4, 0);
            text.bind(11, 5, 0);
        }
        // Must follow the country block, which binds the same row 11 to 0; a card player's binding
        // is the one that has to remain.
        if (cardPlayer()) text.bind(11, 5, 1);
    }
    // Draws the old levels even when new ones are in force, so that change2D has something to
    // replace.
    for (int c = 0; c < kCH_CATEGORY_NUM; ++c) initMaxPrizeAndAveragePrize(aslMs_level_old_[c], c);
    if (j != nullptr && j->getCh_base().slDay != 0 && ucChanged_ != 0)
        slInput_limit_ = kLIMIT_CHANGED;
    else
        initSelectedMissionData(aslMs_level_old_[0], false);
    // -1 keeps the short animation count in exec switched off until a decision sets it to 0.
    slFrame_ = -1;
}

void usrChMsSelectLoop::initMaxPrizeAndAveragePrize(int level, int category) {
    usrChLoop* p = parent();
    if (p == nullptr) return;
    const int l = level < 0 ? 0 : (level >= kCH_LEVEL_NUM ? kCH_LEVEL_NUM - 1 : level);
    const int prize = prizeOf(category, l);
    // Prize, average and text are placed by board position, which is mapped from the category and
    // need not equal it.
    const int position = usrChLoop::exchangeMissionDataPos(category);
    p->setMissionMaxPrizeNotSelected(position, prize);
    const backup* b = g_pTennis != nullptr ? g_pTennis->pBackup_ : nullptr;
    unsigned long shown = b != nullptr ? b->getChallenge_mission_result_average(category, l, static_cast<uint32_t>(prize)) : 0;
    H* board = p->getMenu(usrChLoop::kSELECT_BOARD);
    if (const player* m = master(); m != nullptr && m->isUse_card()) {
        momentum(board, 16 + category, 1);
        // A card player sees a personal figure in place of the cabinet's average. The stored
        // number is a percentage: a prize of 5000 at 80 shows 4000. The multiplication comes
        // first, so the integer division drops only the fraction of the result.
        shown = static_cast<unsigned long>(prize) * m->getChallenge_mission_result_multi(category, l) / 100;
    }
    if (tennis::slCountry_ != 0) momentum(board, 16 + category, 2);
    const screen::VariantRow& text = p->getBoardText();
    text.setNumber(14 + position, static_cast<long>(shown));
    text.bind(5 + position, static_cast<unsigned long>(exchangeFontTextId(category)), static_cast<unsigned long>(l));
}

void usrChMsSelectLoop::initSelectedMissionData(int level, bool changed) {
    usrChLoop* p = parent();
    if (p == nullptr) return;
    H* board = p->getMenu(usrChLoop::kSELECT_BOARD);
    model(board, 21, 1, 0);
    // Category 0 is fixed here because the cursor starts in cell 0, 0; later moves are passed on
    // by setMissionSelectCursor.
    p->setMissionMaxPrizeSelected(0, prizeOf(0, level));
    momentum(board, 201, changed ? 2 : 1);
    momentum(board, 203, changed ? 2 : 1);
    momentum(board, 204, 1, 1);
    momentum(board, 21, 1);
}

void usrChMsSelectLoop::change2D() {
    if (ucChanged_ == 0) return;
    H* board = menu(usrChLoop::kSELECT_BOARD);
    // Each step needs the timer to pass its exact value once. The timer stands still during the
    // start delay, so its starting value must not equal one of these cases, or that step would
    // repeat every frame.
    switch (slTimer_) {
        case 1770:
            for (int c = 0; c < kCH_CATEGORY_NUM; ++c) {
                if (abMs_level_new_[c] == 0) continue;
                const int p = usrChLoop::exchangeMissionDataPos(c);
                momentum(board, p + 11, 2);
                momentum(board, p + 16, 3);
            }
            break;
        case 1760: playSe(9, 32); break;
        case 1745:
            // Swaps in the new level's prize and text, but only for the categories that changed;
            // the others already show the right data.
            for (int c = 0; c < kCH_CATEGORY_NUM; ++c)
                if (abMs_level_new_[c] != 0) initMaxPrizeAndAveragePrize(static_cast<int>(aslSelectable_[c]), c);
            playSe(9, 33);
            break;
        case 1730: initSelectedMissionData(static_cast<int>(aslSelectable_[0]), true); break;
        default: break;
    }
}

void usrChMsSelectLoop::exec() {
    if (g_pTennis != nullptr) g_pTennis->procCamera();
    const pad* input = screen::padOfPort(slSlot_);
    usrChLoop* p = parent();
    if (ucDecided_ == 0 && slTimer_ < slInput_limit_) {
        // Each axis has just two cells, so either direction flips it and the cursor wraps around.
        // Up and down pressed together still count as one flip.
        const uint32_t lever = pressedOrRepeated(input);
        // Row first, then column; both may switch in one frame.
        for (int32_t* axis : {(lever & (kUP | kDOWN)) != 0 ? &slCursor_y_ : nullptr,
                              (lever & (kLEFT | kRIGHT)) != 0 ? &slCursor_x_ : nullptr}) {
            if (axis == nullptr) continue;
            *axis = 1 - *axis;
            slSince_decision_ = 0;
            if (p != nullptr)
                p->setMissionSelectCursor(static_cast<unsigned char>(slCursor_x_), static_cast<unsigned char>(slCursor_y_));
            sound::playSe_cursor();
        }
    }
    change2D();
    draw();
    H* board = menu(usrChLoop::kSELECT_BOARD);
    // Runs only after a decision. The count starts at 0 there, so these lists are set once, on the
    // fifth frame after it.
    if (slFrame_ >= 0 && ++slFrame_ == 5) {
        momentum(board, 203, 9);
        momentum(board, 204, 9, 1);
    }
    // The delay holds back both the decision and the timer, while the cursor and the drawing above
    // already run.
    if (slStart_delay_ > 0) {
        --slStart_delay_;
        return;
    }
    // The decision comes from the button or from the timer running out, in which case the cell
    // under the cursor is taken.
    if (ucDecided_ == 0 && slTimer_ < slInput_limit_ && ((pressed(input) & kDECIDE) != 0 || slTimer_ < 1)) {
        ucDecided_ = 1;
        slSince_decision_ = 0;
        slFrame_ = 0;
        momentum(board, 201, 9);
        momentum(board, 202, 9, 0);
        sound::playSe_ok();
        return;
    }
    if (ucDecided_ != 0) {
        if (slSince_decision_ > 30) {
            // The category is the cursor's cell, whatever the statics were given.
            const int c = (slCursor_x_ != 0 ? 1 : 0) + 2 * (slCursor_y_ != 0 ? 1 : 0);
            // The cell number is column plus twice the row: column 1, row 1 gives category 3. The
            // judge gets the mission before the load screen is requested.
            if (ch_match* j = judge()) j->setMs(c, aslSelectable_[c]);
            switchChild(usrChLoop::kLOAD);
        }
        return;
    }
    if (slTimer_ > 0) --slTimer_;
}

void usrChMsSelectLoop::draw() {
    if (usrChLoop* p = parent()) p->setTimer(static_cast<unsigned long>(slTimer_ < 0 ? 0 : slTimer_));
    // Testing for a positive count before the decrement makes this run once and stops the count at
    // 0. The screen has to last until then, because this is where the player's record receives its
    // new levels.
    if (ucChanged_ != 0 && slChange_count_ > 0 && --slChange_count_ == 0) {
        if (ch_base* r = masterRecord())
            for (int c = 0; c < kCH_CATEGORY_NUM; ++c) r->aslCategory_level[c] = r->aslCategory_level_new[c];
        playSe(6, 1);
    }
    ++slSince_decision_;
}

void usrChMsSelectLoop::finish() {
    const usrChLoop* p = parent();
    if (p == nullptr || !p->isMenuCreated()) return;
    hide(p->getMenu(usrChLoop::kSELECT_BOARD));
    // The timer gets its closing list instead of being hidden, and the next visit plays it again.
    momentum(p->pTimer_, 20, 2);
}
