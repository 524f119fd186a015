/*
 * Plays the end of a challenge mission as timelines of fixed frames: exec draws the frame numbered
 * by slFrame_, adds one and leaves once a limit is passed. Opening a result screen has the judge
 * work out the next day in the game master's own record, while the judge's working copy stays on
 * the day just played and supplies the scores and grades. Leaving copies the record over the
 * working copy, so the day read after that picks the mission select or the game over. The game
 * over waits for the card eject before it returns to attract mode.
 */
#include "game/screen/challenge/ChResultLoops.h"

#include <algorithm>

#include "game/ball/BallManager.h"
#include "game/core/Credit.h"
#include "game/core/Fade.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/data/Card.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/effect/VkUtil.h"
#include "game/hud/GameInfo.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/ScreenCard.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/arcade/AcLoop.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/challenge/ChLoop.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

using H = KScene::VkHandle;

constexpr long kTOP_ATTRACT = 1;
constexpr uint32_t kDECIDE = 0x400;
constexpr long kFADE = 30;

// The dynamic_cast gives null when slot 4 holds another kind of loop, so the helpers built on this
// one skip their work.
usrChLoop* parent() { return g_pTennis != nullptr ? dynamic_cast<usrChLoop*>(g_pTennis->pLoop_[4]) : nullptr; }
ch_match* judge() { return g_pTennis != nullptr ? g_pTennis->pChMatch_ : nullptr; }
H* board() {
    const usrChLoop* p = parent();
    return p != nullptr ? p->pResult_ : nullptr;
}
void start(int branch) {
    if (H* h = board()) h->startBranch(branch);
}
void end(int branch) {
    if (H* h = board()) h->finishBranch(branch);
}
void momentum(int branch, int list) {
    if (H* h = board()) h->setCurrentMomentumId(branch, -1, list);
}
void model(int branch, long value) { vk_util::changeCurrentModel(board(), branch, -1, static_cast<int>(value)); }
// A number variant of the result board.
void setVariant(int i, long value) {
    usrChLoop* p = parent();
    if (p == nullptr || i < 0 || i >= usrChLoop::kRESULT_VARIANTS) return;
    // The board value has 32 bits, so a larger number is held at the int32 limits instead of
    // wrapping to the wrong sign.
    p->aResult_[i].value.s = static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}
void extraNumber(unsigned long i, long value) {
    if (const usrChLoop* p = parent()) p->resultText_.setNumber(i, value);
}
void playSe(unsigned long sheet, unsigned long cue) {
    if (g_pTennis != nullptr && g_pTennis->pSound_ != nullptr) g_pTennis->pSound_->playSe(sheet, cue);
}
void switchChild(long id) {
    const usrChLoop* p = parent();
    if (p != nullptr && p->getManager() != nullptr) p->getManager()->setMode(id);
}
player* slotPlayer(long slot) {
    tennis* t = g_pTennis;
    if (t == nullptr || t->pPlayer_ == nullptr || slot < 0 || slot >= tennis::kPlayers) return nullptr;
    return t->pPlayer_[slot];
}
player* master() { return g_pTennis != nullptr && g_pTennis->pVs_ != nullptr ? slotPlayer(g_pTennis->pVs_->getGame_master_plno()) : nullptr; }
bool cardPlayer() {
    const player* p = master();
    return p != nullptr && p->isUse_card();
}
// These days index the five-entry arrays of the record. Day 5 means a finished play and must not
// reach them.
bool validDay(long d) { return d >= 0 && d <= ch_match::kDAY_FINAL; }
usrAcLoop* arcade() { return g_pTennis != nullptr ? dynamic_cast<usrAcLoop*>(g_pTennis->pLoop_[3]) : nullptr; }
// Closes the window that openYesNo starts. Both work on the one the card manager returns from
// writeErrorWindow, so an init that opens it needs a finish that closes it.
void closeYesNo() {
    cardManager* c = g_pTennis != nullptr ? g_pTennis->pCardManager_ : nullptr;
    if (CCardYesNoWindowManager* w = c != nullptr ? c->writeErrorWindow() : nullptr) w->finish();
}
void openYesNo() {
    cardManager* c = g_pTennis != nullptr ? g_pTennis->pCardManager_ : nullptr;
    if (CCardYesNoWindowManager* w = c != nullptr ? c->writeErrorWindow() : nullptr) w->init();
}

}  // namespace

// ---- shared by the two result screens ----

long chResultScreen::countUp(long value, long f, long from) {
    // The clamp keeps the number at 0 before `from` and at the full value after the last step, so
    // callers can go on calling it every frame. With value 50000 and from 30, frame 45 gives 15/30
    // and shows 25000, and frame 60 onwards shows 50000.
    const float s = std::clamp(static_cast<float>(f - from) / static_cast<float>(kCOUNT_FRAMES), 0.0f, 1.0f);
    return static_cast<long>(static_cast<float>(value) * s);
}

long chResultScreen::day() {
    const ch_match* j = judge();
    return j != nullptr ? j->getCh_base().slDay : 0;
}

long chResultScreen::dayScore(long i) {
    const ch_match* j = judge();
    return j != nullptr && validDay(i) ? j->getCh_base().aslScore[i] : 0;
}

long chResultScreen::sumScores(long last) {
    long sum = 0;
    // The upper bound keeps day 5 from being summed, and a negative `last` gives 0 because the
    // loop never runs.
    for (long i = 0; i <= std::min(last, ch_match::kDAY_FINAL); ++i) sum += dayScore(i);
    return sum;
}

void chResultScreen::countInto(int variant, long value, long from, long coinLast) const {
    const long shown = countUp(value, slFrame_, from);
    setVariant(variant, shown);
    // A start at 30 with coinLast 59 is silent on frame 30, where the count still shows 0, and can
    // sound on the even frames 32 to 58. A score of 0 makes no sound at all.
    if (slFrame_ <= coinLast && slFrame_ % 2 == 0 && shown != 0) sound::playSe_prize_coin();
}

void chResultScreen::soundOnce() const {
    usrAcLoop* a = arcade();
    // The frame test alone limits the sound to one per visit. The arcade loop's flag can suppress
    // it as well, which is why both inits clear that flag after opening.
    if (slFrame_ != 3 || (a != nullptr && a->ucSound_ != 0)) return;
    playSe(7, 22);
    if (a != nullptr) a->ucSound_ = 1;
}

void chResultScreen::open(bool glare) {
    tennis* t = g_pTennis;
    slFrame_ = 0;
    if (t == nullptr) return;
    player* m = master();
    // Writes the next day into the player's record only. The judge's copy must keep the old day
    // until leave, since day(), dayScore() and the grades of this screen are read from it.
    if (ch_match* j = judge(); j != nullptr && m != nullptr) j->calcNext_day(m->pCh_base);
    if (m != nullptr) m->resetChallenge_cleared();
    if (glare && t->pField_ != nullptr) t->pField_->setGlare(true);
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setPut_nobody();
    if (t->pBallManager_ != nullptr) {
        t->pBallManager_->set_model_game_shadow();
        t->pBallManager_->setDisp(false);
    }
    if (sound* s = t->pSound_) {
        s->stopSeAll();
        const ch_match* j = judge();
        s->setBgm(0, j != nullptr && j->isMission_success() ? kTRACK_CLEARED : kTRACK_FAILED);
        s->resetVol();
        s->startBgm(0);
    }
    if (t->pAudience_ != nullptr) t->pAudience_->playKansei(2);
    if (camera* c = t->pCamera_) {
        // The current mode has to be saved before the next line replaces it.
        c->slMode_save = c->slMode;
        c->slMode = camera::kMODE_STATS;
        c->slSceneAnim_no = 144 + (t->pField_ != nullptr ? t->pField_->stage : 0);
        c->reset();
    }
    if (t->pAudience_ != nullptr) t->pAudience_->make(true, 0);
    if (usrChLoop* p = parent()) {
        p->initChallengeResultVkData();
        if (p->pResult_ != nullptr) p->pResult_->play();
    }
}

void chResultScreen::leave() {
    tennis* t = g_pTennis;
    ch_match* j = judge();
    player* m = master();
    if (j != nullptr) {
        // Record to working copy, the opposite of what the name of the first argument might
        // suggest. From here on day() returns the next day, so the test below must come after this
        // copy.
        if (m != nullptr) ch_match::copyCh_base(m->pCh_base, &j->getCh_base());
        // This clears the judge's current and best run counts; the number of successful points is
        // a separate field and stays.
        j->resetSuccess_num();
    }
    // Day 5 is reached only after the final. The other branch frees the match, its loaded data and
    // the replay memory because another mission will be loaded, while this one keeps the match for
    // the game over, which restarts it.
    if (day() == ch_match::kDAY_MAX) {
        if (t->pGame_ != nullptr) t->pGame_->exec();
        draw();
        switchChild(usrChLoop::kGAMEOVER);
        if (t->pFade_ != nullptr) t->pFade_->setFade(kFADE);
    } else {
        if (t->pGame_ != nullptr) t->pGame_->release_for_next();
        if (t->pGameLoad_ != nullptr) t->pGameLoad_->finish();
        if (t->pReplay_ != nullptr) t->pReplay_->free_mem();
        switchChild(usrChLoop::kMS_SELECT);
        t->procCamera();
    }
    if (t->pAudience_ != nullptr) t->pAudience_->stopKansei();
    ++slFrame_;
}

void chResultScreen::release() {
    if (usrChLoop* p = parent()) {
        vk_util::destroyVelkoraData(1, &p->pResult_, &p->pResultResource_);
        p->resultText_.release();
    }
    closeYesNo();
}

// ---- the mission result ----

void usrChResultLoop::init() {
    open(true);
    const long d = day();
    const bool valid = validDay(d);
    for (int b : {23, 24, 25, 17, 18, 19}) end(b);
    // The rows of the day just played and later; every day row for a day
    // the record cannot hold.
    for (long i = 0; i <= (valid ? 4 - d : 4); ++i) {
        // Ends the two branches of each day not yet finished. On day 1, i runs from 0 to 3 and
        // ends 8 down to 5 and 14 down to 11, which leaves 4 and 10 showing day 0. draw starts
        // branches 5 and 11 later.
        end(static_cast<int>(8 - i));
        end(static_cast<int>(14 - i));
    }
    end(15);
    if (tennis::slCountry_ != 0) momentum(20, 2);
    const ch_match* j = judge();
    if (valid && j != nullptr)
        for (long i = 0; i < d; ++i) {
            // Scores use the odd variants: day 0 is 1, day 1 is 3, and the final is 9. draw uses
            // the same formula for the day just played.
            setVariant(static_cast<int>(2 * i + 1), dayScore(i));
            model(static_cast<int>(i + 4), j->getCh_base().aslGrade[i]);
        }
    momentum(2, static_cast<int>(d + 1));
    const long left = j != nullptr ? j->calcTotal_rest_time() - j->getRest_time() : 0;
    extraNumber(4, left / 60);
    // The remaining frames become hundredths of a second. With 754 frames, the line above shows 12
    // and the 34 left over give 3400 / 60 = 56.
    extraNumber(6, ((left % 60) * 100) / 60);
    slFrame_ = 0;
    if (usrAcLoop* a = arcade()) a->ucSound_ = 0;

    tennis* t = g_pTennis;
    cardManager* c = t != nullptr ? t->pCardManager_ : nullptr;
    if (c == nullptr) return;
    CCardSlotWindowManager* slots = c->slotWindow();
    for (int32_t side = 0; side < 2; ++side) {
        // Only a side with a card in use gets a slot window. One still active is closed and its
        // message mode set back to 0 before it is opened for the card.
        if (t->pCard_[side] == nullptr || t->pCard_[side]->cardsInUse == 0 || slots == nullptr) continue;
        if (slots->isActive()) {
            slots->window_close(side);
            slots->set_message_mode(side, 0);
        }
        slots->window_slot_usecard(side, c->isLockCard(side));
    }
    openYesNo();
}

void usrChResultLoop::draw() {
    const long d = day();
    if (!validDay(d)) return;
    const ch_match* j = judge();
    const long f = slFrame_;
    // Branches start on an exact frame so that they start once, while the counts run from their
    // frame to the end and hold the final number. This works only while slFrame_ rises by one per
    // draw.
    if (f == 30) start(static_cast<int>(d + 10));
    if (f >= 30) countInto(static_cast<int>(2 * d + 1), dayScore(d), 30, 59);
    if (f == 90) {
        start(static_cast<int>(d + 4));
        model(static_cast<int>(d + 4), j != nullptr ? j->getGrade() : 0);
        if (usrChLoop* p = parent()) p->soundRankingSE();
    }
    if (f == 120) start(15);
    // The running total includes today, because the working copy still holds the day just played.
    // It counts from frame 120 and stands at its full value from 150.
    if (f >= 121) countInto(10, sumScores(d), 120, 149);
}

void usrChResultLoop::exec() {
    soundOnce();
    // The screen stays for at least 422 frames, longer while the versus hold lasts. leave does its
    // own frame step, so the normal drawing and increment are skipped.
    if (slFrame_ > kLEAVE && !screen::isVersusHold()) {
        leave();
        return;
    }
    if (g_pTennis != nullptr && g_pTennis->pGame_ != nullptr) g_pTennis->pGame_->exec();
    draw();
    ++slFrame_;
}

void usrChResultLoop::finish() {
    release();
    if (g_pTennis != nullptr && g_pTennis->pGameInfo_ != nullptr) g_pTennis->pGameInfo_->finish();
}

// ---- the total result ----

void usrChTotalResultLoop::init() {
    open(false);
    const long d = day();
    momentum(22, 2);
    for (int b : {25, 9, 17, 18, 19, 20, 8, 14, 15}) end(b);
    const ch_match* j = judge();
    if (j != nullptr)
        for (long i = 0; i < std::min(d, ch_match::kDAY_FINAL); ++i) {
            // Only days 0 to 3 are filled in at once; the final's score and grade are left for
            // draw to reveal.
            setVariant(static_cast<int>(2 * i + 1), dayScore(i));
            model(static_cast<int>(i + 4), j->getCh_base().aslGrade[i]);
        }
    momentum(2, 5);
    // Without a card there is no earlier best to compare with, so the branch for it is ended
    // instead of showing 0.
    if (cardPlayer())
        setVariant(15, j != nullptr ? j->getCh_base().slTotal_best : 0);
    else
        end(24);
    slFrame_ = 0;
    if (usrAcLoop* a = arcade()) a->ucSound_ = 0;
    openYesNo();
}

void usrChTotalResultLoop::draw() {
    const ch_match* j = judge();
    const long f = slFrame_;
    const long d = day();
    // The bonus is 64 bits wide and is added to the total below, so it is limited to 0..INT32_MAX
    // before it is narrowed.
    const long bonus = j != nullptr ? static_cast<long>(std::clamp<int64_t>(j->calcTimebonus(), 0, INT32_MAX)) : 0;
    if (f == 30) start(14);
    if (f >= 30) countInto(9, dayScore(d), 30, 59);
    if (f == 90) {
        start(8);
        if (validDay(d)) model(static_cast<int>(d + 4), j != nullptr ? j->getGrade() : 0);
        if (usrChLoop* p = parent()) p->soundRankingSE();
    }
    // The number is complete at frame 150, but coinLast lets the coin sound go on until frame 178
    // if the bonus is not 0.
    if (f >= 121) countInto(13, bonus, 120, 179);
    if (f == 180) start(15);
    // Adds all five days and the whole bonus, whatever the bonus count shows at that moment.
    if (f >= 181) countInto(10, sumScores(ch_match::kDAY_FINAL) + bonus, 180, 209);
    if (f == 240) {
        for (int b : {9, 17, 18}) start(b);
        if (tennis::slCountry_ != 0) {
            momentum(17, 2);
            momentum(19, 2);
            model(18, 1);
        }
        if (cardPlayer() && j != nullptr && j->isNew_record_total_point()) start(25);
    }
    if (f == 270) {
        start(19);
        // The stored place starts at 0, so 0 is shown as 1. Without a judge the board also shows
        // 1.
        extraNumber(1, j != nullptr ? static_cast<long>(j->getCh_base().slRank) + 1 : 1);
        playSe(9, 5);
    }
    if (f == 360) playSe(6, 8);
}

void usrChTotalResultLoop::exec() {
    soundOnce();
    tennis* t = g_pTennis;
    cardManager* c = t != nullptr ? t->pCardManager_ : nullptr;
    if (c != nullptr) c->exec_jvs_output();
    // Also asks again for a write the card manager refused at the end of
    // the final: the challenge parent does not.
    screen::CardWrite::exec();
    const bool writing = t != nullptr && t->pPlayerManager_ != nullptr && t->pPlayerManager_->isCard_writing();
    // A write counts as done when there is no card manager, when no player is writing, or when the
    // completion cue has finished.
    const bool written = c == nullptr || !writing || c->isFinishedCue(screen::CardWrite::kCUE_COMPLETE);
    const bool cardsReady = c == nullptr || c->isNext();
    // The frame limit is only a minimum here: a card still busy or a write still pending keeps the
    // screen open however long it takes.
    if (cardsReady && written && !screen::CardWrite::isPending() && slFrame_ > kLEAVE && !screen::isVersusHold()) {
        // The completion cue is cleared before leaving, since the game over sets a cue of its own
        // on the same manager.
        if (c != nullptr) c->reset_card_cue();
        leave();
        return;
    }
    if (t != nullptr && t->pGame_ != nullptr) t->pGame_->exec();
    draw();
    ++slFrame_;
}

void usrChTotalResultLoop::finish() { release(); }

// ---- the game over ----

usrChGameoverLoop::~usrChGameoverLoop() { vk_util::destroyVelkoraData(1, &pPlate_, &pPlateResource_); }

void usrChGameoverLoop::init() {
    tennis* t = g_pTennis;
    slFrame_ = 0;
    result_.clear();
    if (t == nullptr) return;
    const vs* sides = t->pVs_;
    slMaster_ = sides != nullptr ? static_cast<int32_t>(sides->getGame_master()) : 0;
    slMaster_plno_ = sides != nullptr ? static_cast<int32_t>(sides->getGame_master_plno()) : 0;
    for (long side = 0; side < 2; ++side) {
        const long slot = vs::getPlno(side);
        player* p = slotPlayer(slot);
        // Only entered players with a card have a result to read; draw_card shows the results
        // later.
        if (p == nullptr || p->bEntry == 0 || !p->isUse_card()) continue;
        result_.read(vs::getPlayer(slot), *p);
    }
    if (t->pGame_ != nullptr) t->pGame_->restart(false);
    for (long slot = 0; slot < tennis::kPlayers; ++slot) {
        player* p = slotPlayer(slot);
        if (p == nullptr || p->bEntry == 0) continue;
        p->vPos.x = kPLACE_X;
        // Scales the depth instead of setting it, so this must run once after the restart: a z of
        // 8 becomes 4, and a second pass would make it 2.
        p->vPos.z *= 0.5f;
    }
    playerManager* pm = t->pPlayerManager_;
    if (pm != nullptr) pm->setEndingMotion();
    if (t->pMatch_ != nullptr) t->pMatch_->setStatus_demo();
    if (pm != nullptr) pm->setPut_nobody();
    if (t->pBallManager_ != nullptr) t->pBallManager_->setDisp(false);
    if (t->pAudience_ != nullptr) t->pAudience_->make(true, 0);
    if (t->pField_ != nullptr) t->pField_->setGlare(true);
    if (sound* s = t->pSound_) {
        s->stopSoundAll();
        s->resetVol();
        s->setBgm_gameover();
    }
    // Releases a plate left from an earlier visit before its pointers are overwritten. On the
    // first visit both are still null.
    vk_util::destroyVelkoraData(1, &pPlate_, &pPlateResource_);
    KScene::VkManager* effects = KScene::VkManager::instance_.load();
    if (KScene::VkResource* r = vk_util::createResource(kPLATE, &pPlateResource_); r != nullptr && effects != nullptr)
        pPlate_ = effects->createHandle(r, 1);
    slFrame_ = 0;
    if (cardManager* c = t->pCardManager_) {
        if (CCardResultWindowManager* w = c->resultWindow()) w->init();
        c->set_NoLifeContinue_flag();
    }
    openYesNo();
    if (t->pCredit_ != nullptr) t->pCredit_->setGameover_seq();
}

void usrChGameoverLoop::exec() {
    tennis* t = g_pTennis;
    if (t == nullptr) return;
    cardManager* c = t->pCardManager_;
    if (c != nullptr) {
        c->exec_jvs_output();
        c->set_card_cue(kCUE_EJECT);
    }
    // Without a card manager there is nothing to eject. Otherwise the 300-frame limit below does
    // not apply until the eject cue has finished, so the cards are out before the screen can end.
    const bool ejected = c == nullptr || (c->isNext() && c->isFinishedCue(kCUE_EJECT));
    if (ejected && slFrame_ > kMINIMUM) {
        const pad* input = screen::padOfPort(slMaster_plno_);
        if ((input != nullptr && (input->getTrigger() & kDECIDE) != 0) || slFrame_ > kMAXIMUM) {
            if (c != nullptr) c->reset_card_cue();
            // Takes the side of the game master, while the pad above is looked up by player slot;
            // the two saved numbers are not interchangeable.
            if (t->pVs_ != nullptr) t->pVs_->setGameover(slMaster_);
            if (tennis::getCountry() == 2)
                if (auto* attract = dynamic_cast<usrAdvLoop*>(t->pLoop_[kTOP_ATTRACT])) attract->setStart_rating();
            if (t->pLoopManager_ != nullptr) t->pLoopManager_->setMode(kTOP_ATTRACT);
            ++slFrame_;
            return;
        }
    }
    if (t->pGame_ != nullptr) t->pGame_->exec();
    draw();
    ++slFrame_;
}

void usrChGameoverLoop::draw() {
    // An exact frame test, so the plate animation starts once. The handle is null when its
    // resource or the effect manager was not available.
    if (slFrame_ == kPLATE_FRAME && pPlate_ != nullptr) pPlate_->play();
    draw_card();
}

void usrChGameoverLoop::draw_card() {
    const tennis* t = g_pTennis;
    // In event mode no card results are shown, though exec still ejects the cards.
    if (t != nullptr && t->pBackup_ != nullptr && t->pBackup_->isEvent()) return;
    for (long side = 0; side < 2; ++side) result_.show(side);
}

void usrChGameoverLoop::finish() {
    tennis* t = g_pTennis;
    if (t != nullptr) {
        if (t->pGame_ != nullptr) t->pGame_->finish();
        if (t->pGameLoad_ != nullptr) t->pGameLoad_->finish();
        if (t->pReplay_ != nullptr) t->pReplay_->free_mem();
        if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setGameover();
    }
    vk_util::destroyVelkoraData(1, &pPlate_, &pPlateResource_);
    cardManager* c = t != nullptr ? t->pCardManager_ : nullptr;
    if (c != nullptr) {
        // Counterpart of the result window's init; the window belongs to the card manager and
        // outlives this screen.
        if (CCardResultWindowManager* w = c->resultWindow()) w->finish();
        c->reset_ResultEjectDisplay_flag();
    }
    closeYesNo();
}
