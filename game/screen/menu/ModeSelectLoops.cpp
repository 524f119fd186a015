/*
 * Runs the menu's question screens as small per-frame state machines. The two effect-driven
 * selects share modeSelectScreen: open loads the effect, then each exec reads the lever, draws and
 * reads the decision, in that order. slTimer_ counts down until a decision and then stands still,
 * while slCounter_ restarts at a cursor move or decision and times what follows. The choice is
 * written to the player, the backup counters and the game type, and the screen leaves through
 * menuChild or topMode. The course choice keeps its own timer and cursor, and the text menu builds
 * on usrOptionPage.
 */
#include "game/screen/menu/ModeSelectLoops.h"

#include "game/ai/AiLearn.h"
#include "game/core/Fade.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/effect/VkUtil.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/menu/MenuLoop.h"
#include "game/sound/Sound.h"
#include "sceneframe/Fix.h"
#include "sceneframe/VkManager.h"

namespace {

using H = KScene::VkHandle;

constexpr uint32_t kDECIDE = 0x400;
// Two pad bits stand for each direction, and either is enough; a test with kUP | kDOWN (0x33)
// catches all four.
constexpr uint32_t kUP = 0x1 | 0x10;
constexpr uint32_t kDOWN = 0x2 | 0x20;
constexpr long kTOP_ARCADE = 3;
constexpr long kTOP_CHALLENGE = 4;
constexpr unsigned long kROW_COUNTRY = 26;

// Branches of item 0 and of item 1 on the panel and on the item handle.
constexpr int kPANEL_BRANCH[2] = {10, 12};
// Branches 10 and 12 are missing from kAPPEARING, so open does not finish them as it does the
// other four.
constexpr int kITEM_BRANCHES[2][3] = {{10, 11, 14}, {12, 13, 15}};
// The item handle's branches that appear once the timer allows a choice.
constexpr int kAPPEARING[4] = {11, 13, 14, 15};

// The null checks in these helpers let a screen go on without its effect: cursor, timer and
// decision still work.
void momentum(H* h, int branch, int list) {
    if (h != nullptr) h->setCurrentMomentumId(branch, -1, list);
}
void hide(H* h) {
    if (h == nullptr) return;
    h->running = false;
    h->visible = false;
}
void play(H* h) {
    if (h != nullptr) h->play();
}
// Gives null for a slot outside 0 to kPlayers - 1 as well as for an empty one, so callers test the
// result before use.
player* slotPlayer(long slot) {
    tennis* t = g_pTennis;
    if (t == nullptr || t->pPlayer_ == nullptr || slot < 0 || slot >= tennis::kPlayers) return nullptr;
    return t->pPlayer_[slot];
}
cardManager* cards() { return g_pTennis != nullptr ? g_pTennis->pCardManager_ : nullptr; }
CCardYesNoWindowManager* yesNo() {
    cardManager* c = cards();
    return c != nullptr ? c->writeErrorWindow() : nullptr;
}
// Does nothing when the menu loop or its manager does not exist.
void menuChild(long id) {
    const usrMenuLoop* m = usrMenuLoop::get();
    if (m != nullptr && m->getManager() != nullptr) m->getManager()->setMode(id);
}
void topMode(long mode) {
    if (g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr) g_pTennis->pLoopManager_->setMode(mode);
}
void menuMusic() {
    if (g_pTennis == nullptr || g_pTennis->pSound_ == nullptr) return;
    g_pTennis->pSound_->setBgm_menu();
    g_pTennis->pSound_->startBgm(0);
}
// The item-get handle of trunk 0, the medal and gear panels and the
// character select's background, which the items would cover.
void hideMenuPanels() {
    usrMenuLoop* m = usrMenuLoop::get();
    if (m == nullptr) return;
    hide(m->pItemGet_);
    for (int side = 0; side < 2; ++side) {
        hide(m->pMedalPanel_[side]);
        hide(m->pGearPanel_[side]);
    }
    hide(m->pHandle_[usrMenuLoop::kCHARA_BACK]);
}
// With repeat the pad's repeat bits are added, which lets a held lever go on moving the cursor.
// Decisions ask for the trigger bits alone.
uint32_t padWord(long port, bool repeat) {
    const pad* p = screen::padOfPort(port);
    if (p == nullptr) return 0;
    return repeat ? p->getTrigger() | p->getRepeat() : p->getTrigger();
}

}  // namespace

// ---- shared by the two effect-driven selects ----

modeSelectScreen::~modeSelectScreen() {
    // Covers a screen deleted without finish. It releases the effect but leaves the yes/no window
    // alone.
    vk_util::destroy(pPanel_);
    vk_util::destroy(pItem_);
    H* none = nullptr;
    vk_util::destroyVelkoraData(1, &none, &pResource_);
}

// Anything left from an earlier opening is released first, handles before their resource, so a
// screen can be entered again without finish. When the resource or the effect manager is missing,
// no handles are created and the count-down runs all the same.
void modeSelectScreen::open(int itemTrunk) {
    slCursor_ = 0;
    ucDecided_ = 0;
    slCounter_ = 0;
    vk_util::destroy(pPanel_);
    vk_util::destroy(pItem_);
    H* none = nullptr;
    vk_util::destroyVelkoraData(1, &none, &pResource_);
    KScene::VkManager* effects = KScene::VkManager::instance_.load();
    if (KScene::VkResource* r = vk_util::createResource(kEFFECT, &pResource_); r != nullptr && effects != nullptr) {
        pPanel_ = effects->createHandle(r, 0);
        pItem_ = effects->createHandle(r, itemTrunk);
    }
    play(pPanel_);
    play(pItem_);
    // These branches stay finished until draw starts them at kAPPEAR, 31 counts after the start
    // (1800 - 1769).
    if (pItem_ != nullptr)
        for (int b : kAPPEARING) pItem_->finishBranch(b);
    text_.release();
    // The extra text row is used just for a nonzero country; the release above also drops a row
    // from an earlier opening.
    if (tennis::slCountry_ != 0) {
        text_.setup(kROW_COUNTRY, pPanel_);
        text_.bind(1, 1, 1);
    }
    ucHighlight_ = 1;
    slTimer_ = kTIME;
    // Cleared so that this screen's exec can play the window sound at its own kWINDOW_SOUND.
    if (usrMenuLoop* m = usrMenuLoop::get()) m->ucWindow_slide_ = 0;
    if (CCardYesNoWindowManager* w = yesNo()) w->init();
}

// Panel and item handle must show the same state, so one call sets four branches: item 1 with
// state 2 puts list 2 on panel branch 12 and on item branches 12, 13 and 15. Other item numbers
// are ignored.
void modeSelectScreen::setItemStatus(int item, int state) const {
    if (item < 0 || item > 1) return;
    momentum(pPanel_, kPANEL_BRANCH[item], state);
    for (int b : kITEM_BRANCHES[item]) momentum(pItem_, b, state);
}

void modeSelectScreen::showHighlight() const {
    setItemStatus(slCursor_, kHIGHLIGHTED);
    // 1 - slCursor_ names the other item because the cursor is 0 or 1; a third item would break
    // this here and in the decision code.
    setItemStatus(1 - slCursor_, kPLAIN);
}

bool modeSelectScreen::pressed(uint32_t bits) const { return (padWord(slSide_, false) & bits) != 0; }

void modeSelectScreen::readLever() {
    // The lever is read from timer 1759 down, ten counts after the items appear, and no longer
    // once a decision is taken.
    if (ucDecided_ != 0 || slTimer_ > kLEVER) return;
    const uint32_t lever = padWord(slSide_, true);
    if ((lever & (kUP | kDOWN)) == 0) return;
    // With two items up and down both toggle.
    slCursor_ = 1 - slCursor_;
    slCounter_ = 0;
    // Flips together with the cursor: 1 on item 0, 0 on item 1.
    ucHighlight_ = ucHighlight_ != 0 ? 0 : 1;
    showHighlight();
    sound::playSe_cursor_mode();
}

bool modeSelectScreen::readDecision() {
    // Above 1769 nothing is accepted. From 1769 to 1 a press is needed, and at 0 the cursor's item
    // is taken without one. The lever opens only at 1759, so a press between 1769 and 1760 takes
    // item 0.
    if (ucDecided_ != 0 || slTimer_ > kAPPEAR || (!pressed(kDECIDE) && slTimer_ > 0)) return false;
    ucDecided_ = 1;
    // From here the counter measures the time since the decision, which draw (kSETTLE) and exec
    // (kSWITCH) compare against.
    slCounter_ = 0;
    setItemStatus(slCursor_, kCHOSEN);
    setItemStatus(1 - slCursor_, kNOT_CHOSEN);
    sound::playSe_ok();
    return true;
}

// Must run once per frame, decided or not, because it also advances slCounter_.
void modeSelectScreen::draw() {
    // A negative timer would turn into a huge unsigned value, so it is held at 0.
    if (usrMenuLoop* m = usrMenuLoop::get()) m->setTimer(static_cast<unsigned long>(slTimer_ < 0 ? 0 : slTimer_));
    // The items appear once; a decision taken in this very frame keeps its
    // states.
    if (slTimer_ == kAPPEAR && ucDecided_ == 0) {
        // The timer stops at the value where the decision fell. After a decision at exactly 1769
        // this block would otherwise run in each later frame and overwrite the chosen states.
        if (pItem_ != nullptr)
            for (int b : kAPPEARING) pItem_->startBranch(b);
        if (tennis::slCountry_ != 0) {
            vk_util::changeCurrentModel(pItem_, 14, -1, 1);
            vk_util::changeCurrentModel(pItem_, 15, -1, 1);
        }
        setItemStatus(0, kHIGHLIGHTED);
        setItemStatus(1, kPLAIN);
        ucHighlight_ = 1;
    }
    if (ucDecided_ != 0 && slCounter_ == kSETTLE) {
        // The equality test makes this step happen once per decision, since the counter passes 30
        // a single time on its way to kSWITCH.
        momentum(pPanel_, 0, 12);
        momentum(pPanel_, 4, 12);
        setItemStatus(slCursor_, kCHOSEN_SETTLED);
        setItemStatus(1 - slCursor_, kNOT_CHOSEN_SETTLED);
    }
    ++slCounter_;
}

// Unlike the destructor this also releases the texts and closes the yes/no window that open
// started.
void modeSelectScreen::finish() {
    vk_util::destroy(pPanel_);
    vk_util::destroy(pItem_);
    H* none = nullptr;
    vk_util::destroyVelkoraData(1, &none, &pResource_);
    text_.release();
    if (CCardYesNoWindowManager* w = yesNo()) w->finish();
}

// ---- tournament or challenge ----

void usrAcselectLoop::init() {
    tennis* t = g_pTennis;
    // The first slot while no side is master (the menu entered directly).
    const vs* sides = t != nullptr ? t->pVs_ : nullptr;
    // The master's slot serves as the pad port for the lever and the decision, and as the player
    // slot the choice is written to.
    slSide_ = sides != nullptr && sides->isThere_game_master() ? static_cast<int32_t>(sides->getGame_master_plno()) : 0;
    if (t != nullptr && t->pCamera_ != nullptr) t->pCamera_->slMode = 0;
    menuMusic();
    open(1);
    hideMenuPanels();
}

// setStart_vs comes first on both paths. setVs_forced is called just where the player is not
// asked, because usrVsselectLoop sets the game type from the answer.
void usrAcselectLoop::toVersus() {
    tennis* t = g_pTennis;
    if (t == nullptr || t->pVs_ == nullptr) return;
    t->pVs_->setStart_vs();
    if (t->pBackup_ != nullptr && t->pBackup_->isDoubles()) {
        menuChild(usrMenuLoop::kVSSELECT);
    } else {
        t->pVs_->setVs_forced();
        menuChild(usrMenuLoop::kCHARSELECT);
    }
}

void usrAcselectLoop::exec() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    usrMenuLoop* m = usrMenuLoop::get();
    // Seven counts after opening (1800 - 1793). The flag lives in the menu loop, so a sound
    // already noted there by another screen is not played twice.
    if (slTimer_ == kWINDOW_SOUND && m != nullptr && m->ucWindow_slide_ == 0) {
        sound::playSe_window_open();
        m->ucWindow_slide_ = 1;
    }
    t->procCamera();
    readLever();
    // Drawn before the decision is read, so a decision's counter starts at 0 and first advances in
    // the next frame.
    draw();
    // A versus request wins, even over a decision counting down.
    if (t->pVs_ != nullptr && t->pVs_->isReq_vs_game()) {
        toVersus();
        return;
    }
    if (readDecision()) {
        // readDecision returns true once, so the mode and the play counts are written a single
        // time, well before the switch. The player's own count rises for challenge alone, the
        // backup counts either mode.
        if (player* p = slotPlayer(slSide_)) {
            p->setAc_mode(slCursor_);
            if (slCursor_ == 1) p->addChallenge_play_num();
        }
        if (backup* b = t->pBackup_) {
            if (slCursor_ == 1)
                b->addChallenge_mode_play_count_buf(slSide_);
            else
                b->addTournament_mode_play_count_buf(slSide_);
        }
        return;
    }
    // The chosen item stays on show until the counter reaches 61, with the settled states set
    // halfway at 30.
    if (ucDecided_ != 0 && slCounter_ > kSWITCH) {
        topMode(slCursor_ == 1 ? kTOP_CHALLENGE : kTOP_ARCADE);
        return;
    }
    // Stops with the decision, which freezes the count-down on the screen.
    if (ucDecided_ == 0 && slTimer_ > 0) --slTimer_;
}

// ---- versus or doubles ----

void usrVsselectLoop::init() {
    tennis* t = g_pTennis;
    // The joining side, not the game master, holds the lever here.
    slSide_ = t != nullptr && t->pVs_ != nullptr ? static_cast<int32_t>(t->pVs_->getVs_player()) : 0;
    if (t != nullptr) {
        t->setSM_clearMode(128, 128, 192);
        if (t->pFade_ != nullptr) t->pFade_->stopCapture_screen();
        if (t->pField_ != nullptr) t->pField_->setGlare(false);
        if (camera* c = t->pCamera_) {
            c->slMode = 18;
            c->reset();
        }
    }
    menuMusic();
    open(2);
    if (usrMenuLoop* m = usrMenuLoop::get()) {
        // chooseFirstChild can make this the first screen of the mode, so the backgrounds and the
        // count-down are started here.
        play(m->pHandle_[usrMenuLoop::kMENU_BACK]);
        play(m->pHandle_[usrMenuLoop::kALL_BACK]);
        play(m->pTimer_);
        momentum(m->pTimer_, 20, 1);
        hideMenuPanels();
        hide(m->pHandle_[usrMenuLoop::kCARD_TOP]);
        m->ucTop_effect_played_ = 0;
    }
}

// The joining side's play: the game type of the choice, the game master's
// record moved to its slot under that type, the challenger's player.
void usrVsselectLoop::start() const {
    // Relies on exec, which has already returned when g_pTennis is null.
    tennis* t = g_pTennis;
    vs* sides = t->pVs_;
    if (sides == nullptr) return;
    // Has to be read before setGameType: the same call further down gives the master's slot under
    // the new type, and the move needs both the old and the new one.
    const long before = sides->getGame_master_plno();
    if (slCursor_ == 0) {
        t->setGameType(1);
        if (t->pBackup_ != nullptr) t->pBackup_->addVs_mode_play_count_buf();
    } else {
        t->setGameType(2);
        if (player* p = slotPlayer(slSide_)) p->setAc_mode(0);
        if (t->pBackup_ != nullptr) t->pBackup_->addDoubles_mode_play_count_buf();
    }
    const long challenger = sides->getVs_player_plno();
    if (playerManager* pm = t->pPlayerManager_) {
        // The master's record is moved before the challenger is set up, so a slot that passes from
        // one to the other has been copied out first.
        pm->move_player_data(before, sides->getGame_master_plno());
        pm->set_player(challenger);
    }
    if (t->pAiLearn_ != nullptr) t->pAiLearn_->initPerCredit(challenger);
    menuChild(usrMenuLoop::kCHARSELECT);
}

void usrVsselectLoop::exec() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    usrMenuLoop* m = usrMenuLoop::get();
    // Here the sound falls three counts after opening (1800 - 1797), and the volume is reset and
    // the menu music started again with it.
    if (slTimer_ == kWINDOW_SOUND && m != nullptr && m->ucWindow_slide_ == 0) {
        sound::playSe_window_open();
        if (t->pSound_ != nullptr) t->pSound_->resetVol();
        menuMusic();
        m->ucWindow_slide_ = 1;
    }
    t->procCamera();
    readLever();
    draw();
    // Nothing is recorded at this point; game type and play counts wait for start.
    if (readDecision()) return;
    if (ucDecided_ != 0) {
        cardManager* c = cards();
        // Besides the 60 frames the card unit's cue has to be finished. The counter goes on rising
        // meanwhile, so the test with > passes in the first frame the cue is done. Without a card
        // manager time alone decides.
        if (slCounter_ > kSWITCH && (c == nullptr || c->isFinishedCue_unit_slot())) start();
        return;
    }
    if (slTimer_ > 0) --slTimer_;
}

// ---- the developer menus' course choice ----

void usrSoloselectLoop::init() {
    menuMusic();
    slTimer_ = kTIME;
    slCursor_ = 0;
    ucDecided_ = 0;
    slCounter_ = 0;
    if (CCardYesNoWindowManager* w = yesNo()) w->init();
}

void usrSoloselectLoop::exec() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    t->procCamera();
    // Reads port 0 whichever side is master, and from the first frame on, without the delay of the
    // effect-driven selects.
    if (ucDecided_ == 0 && (padWord(0, true) & (kUP | kDOWN)) != 0) {
        slCursor_ = 1 - slCursor_;
        slCounter_ = 0;
        sound::playSe_cursor();
    }
    // Shows nothing; it is the call that advances slCounter_, which the leave test below depends
    // on.
    draw();
    if (ucDecided_ == 0 && slTimer_ <= kDECIDE && ((padWord(0, false) & kDECIDE) != 0 || slTimer_ <= 0)) {
        ucDecided_ = 1;
        slCounter_ = 0;
        if (player* p = slotPlayer(t->pVs_ != nullptr ? t->pVs_->getGame_master_plno() : 0)) p->setAc_mode(slCursor_);
        sound::playSe_ok();
        return;
    }
    // Both choices leave to the same top mode after 30 frames; they differ just in the mode stored
    // in the player.
    if (ucDecided_ != 0 && slCounter_ > kLEAVE) topMode(kTOP_ARCADE);
    if (ucDecided_ == 0 && slTimer_ > 0) --slTimer_;
}

void usrSoloselectLoop::finish() {
    if (CCardYesNoWindowManager* w = yesNo()) w->finish();
}

// ---- the versus position ----

const char* const usrVspositionLoop::astrItem_[kLINES] = {"SINGLES", "VS SINGLES", "DOUBLES", "VS DOUBLES"};

void usrVspositionLoop::init() {
    resetMenu(1);
    if (g_pTennis != nullptr && g_pTennis->pSound_ != nullptr) {
        g_pTennis->pSound_->setBgm(0, 29);
        g_pTennis->pSound_->startBgm(0);
    }
}

void usrVspositionLoop::exec() {
    if (g_pTennis != nullptr) g_pTennis->procCamera();
    if (bDecided_ == 0) {
        const uint32_t lever = padWord(0, true);
        if ((lever & (kUP | kDOWN)) != 0) {
            // Up wins when both directions are set in the same frame.
            slCursor_ = wrapStep(slCursor_, (lever & kUP) != 0 ? -1 : 1, kLINES);
            slBlink_ = 0;
            sound::playSe_cursor();
        }
    }
    draw();
    // Not the press that opened the menu.
    if (bDecided_ == 0 && slFrames_ > 0 && (padWord(0, false) & kDECIDE) != 0) {
        decide();
        return;
    }
    if (isLeaving()) act();
    countFrame();
}

// Taken again every frame until the switch is carried out.
void usrVspositionLoop::act() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    // The row number is used directly as the game type, and usrVsselectLoop sets 1 and 2 for the
    // same two types. Reordering astrItem_ would change what a line starts.
    t->setGameType(slCursor_);
    // The versus types give every player on court a pad of its own.
    const long ports = slCursor_ == 1 ? 2 : slCursor_ == 3 ? 4 : 0;
    // Type 3 gives slots 0 to 3 the ports 0 to 3, type 1 gives slots 0 and 1 theirs. For types 0
    // and 2 the loop does not run and the ports stay as they were.
    for (long slot = 0; slot < ports; ++slot)
        if (player* p = slotPlayer(slot)) p->cPort = static_cast<int8_t>(slot);
    menuChild(usrMenuLoop::kCHARSELECT);
}

void usrVspositionLoop::draw() {
    KScene::Fix::put(35, 15, 7, "[SELECT VS POSITION]");
    for (int32_t i = 0; i < kLINES; ++i) KScene::Fix::put(40, 17 + i, 7, "%s", astrItem_[i]);
    // Uses the same base row 17 as the lines above, two columns to their left; moving the list
    // means changing both.
    drawCursor(38, 17 + slCursor_);
}
