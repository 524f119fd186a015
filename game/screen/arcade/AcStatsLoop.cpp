/*
 * Shows the result of a finished match and decides where the game goes next. init() gathers the
 * card results, starts music and camera, and fills three boards; exec() then advances a frame
 * counter that draw() turns into the step-by-step display of prize, rank and total. Arcade types
 * run that sequence, while a versus result can instead offer the winner a choice of course.
 * Leaving waits for the cards, the versus state and the choice, and a skip press first jumps the
 * display forward before it really leaves. leave() picks the next mode, and finish() releases the
 * boards and the countdown shared with the arcade parent.
 */
#include "game/screen/arcade/AcStatsLoop.h"

#include <algorithm>

#include "game/ball/BallManager.h"
#include "game/core/Credit.h"
#include "game/core/Fade.h"
#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/core/Vs.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/data/Backup.h"
#include "game/data/Card.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/effect/VkUtil.h"
#include "game/hud/GameInfo.h"
#include "game/hud/Hud.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/ScreenCard.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/arcade/AcLoop.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"

namespace {

using H = KScene::VkHandle;

constexpr long kTOP_CHALLENGE = 4;
// The prize has nine digits, on branches 13 to 21 of the lower board with the units on 13.
constexpr int kDIGITS = 9;
constexpr long kPRIZE_ROWS = 6;
constexpr uint32_t kLEVER_UP = 0x1;
constexpr uint32_t kLEVER_DOWN = 0x2;
constexpr uint32_t kPUSH = 0x400;

const char* const kSTAGE_NAMES[kPRIZE_ROWS] = {"1ST STAGE", "2ND STAGE", "3RD STAGE",
                                               "4TH STAGE", "5TH STAGE", "6TH STAGE"};
// Indexed by rank, from 0 for the lowest to 6 for the highest; rankLetter() clamps to this range.
const char* const kRANK_LETTERS[7] = {"E", "D", "C", "B", "A", "S", "SS"};

tennis* root() { return g_pTennis; }

// Returns null for a bad slot as well as for an empty one, so callers can pass a slot without
// checking it first.
player* slotPlayer(long slot) {
    tennis* t = root();
    if (t == nullptr || t->pPlayer_ == nullptr || slot < 0 || slot >= tennis::kPlayers) return nullptr;
    return t->pPlayer_[slot];
}
long gameType() { return root() != nullptr ? root()->getGameType() : 0; }
bool arcadePlay() { return gameType() == 0 || gameType() == 2; }
bool versusPlay() { return gameType() == 1 || gameType() == 3; }
// Two players are assumed without a root, which selects the singles layout.
long playersOnCourt() { return root() != nullptr ? root()->slPlayerNum_ : 2; }
long round() { return root() != nullptr && root()->pMatch_ != nullptr ? root()->pMatch_->getRound() : 0; }
bool eventMode() { return root() != nullptr && root()->pBackup_ != nullptr && root()->pBackup_->isEvent(); }
bool won(long slot) { return root() != nullptr && root()->pMatch_ != nullptr && root()->pMatch_->isWinner(slot); }
usrAcLoop* parent() { return root() != nullptr ? dynamic_cast<usrAcLoop*>(root()->pLoop_[3]) : nullptr; }
sound* se() { return root() != nullptr ? root()->pSound_ : nullptr; }
camera* cam() { return root() != nullptr ? root()->pCamera_ : nullptr; }
playerManager* players() { return root() != nullptr ? root()->pPlayerManager_ : nullptr; }
cardManager* cards() { return root() != nullptr ? root()->pCardManager_ : nullptr; }
long masterSlot() { return root() != nullptr && root()->pVs_ != nullptr ? root()->pVs_->getGame_master_plno() : 0; }

// These small helpers accept a null board, so the display code can run even if an effect was not
// created.
void finishBranch(H* h, int branch) {
    if (h != nullptr) h->finishBranch(branch);
}
void startBranch(H* h, int branch) {
    if (h != nullptr) h->startBranch(branch);
}
void list(H* h, int branch, long value) {
    if (h != nullptr) h->setCurrentMomentumId(branch, -1, static_cast<int>(value));
}
void play(H* h) {
    if (h != nullptr) h->play();
}
void cue(unsigned long sheet, unsigned long number, bool newVoice = false) {
    if (sound* s = se()) s->playSe(sheet, number, newVoice);
}
// Digit k of a prize, from the units; a negative prize shows zeros.
long digit(long value, int k) {
    // Dividing by ten k times drops the lower digits: for 12345 and k = 2 the value goes 1234,
    // 123, and the result is 3.
    long v = std::max(value, 0L);
    for (int i = 0; i < k; ++i) v /= 10;
    return v % 10;
}
// The game master's player has cleared the game and ranks in.
bool masterRanksIn() {
    const player* p = slotPlayer(masterSlot());
    return p != nullptr && p->isGame_clear() && p->isRankin();
}

}  // namespace

// The arrays are initialised here because init() calls releaseEffects() on them before it enters
// any effect.
usrAcStatsLoop::usrAcStatsLoop() { vk_util::initVelkoraData(kBOARDS, apBoard_, apResource_); }

// Only what the screen owns: the root may be half gone when the arcade
// parent deletes its children.
usrAcStatsLoop::~usrAcStatsLoop() { releaseEffects(); }

// Shared by the destructor, finish() and the start of init(), so it also runs on boards that are
// not in use.
void usrAcStatsLoop::releaseEffects() {
    vk_util::destroyVelkoraData(kBOARDS, apBoard_, apResource_);
    upperText_.release();
    lowerText_.release();
}

// ---- tables ----

long usrAcStatsLoop::calcMaxServeRate(const tnsScoreData& d) {
    // Guards the division when the player has not served. Otherwise the result is a whole
    // percentage, cut off and not rounded: 1 of 3 gives 33.
    if (d.slServe <= 0) return 0;
    return static_cast<long>(static_cast<float>(d.slMax_serve) / static_cast<float>(d.slServe) * 100.0f);
}

// Ranks outside 0 to 6 take the nearest letter, so -1 reads as E and 9 as SS.
const char* usrAcStatsLoop::rankLetter(long rank) { return kRANK_LETTERS[std::clamp(rank, 0L, 6L)]; }

// Maps a character to its photo model. Characters 12 to 14 do not use their own number, and 14 has
// photo 13 in game type 0 only, sharing 12 with character 13 elsewhere.
long usrAcStatsLoop::photoOf(long character, long type) {
    switch (character) {
        case 12: return 0;
        case 13: return 12;
        case 14: return type == 0 ? 13 : 12;
        default: return character;
    }
}

// The pictures are in another order than the stages: stage 3 uses picture 1. A stage out of range,
// such as the -1 passed when there is no field, uses picture 8.
long usrAcStatsLoop::stagePicture(long stage) {
    static const long kPICTURES[8] = {5, 6, 7, 1, 3, 4, 2, 0};
    return stage >= 0 && stage < 8 ? kPICTURES[stage] : 8;
}

// Gives the title row for a round counted from 0. In game type 0, rounds 0 to 5 give 1 to 6 and
// round 6 stays at 6; versus type 1 uses 6 throughout; the rest start at 7, with rounds 3 and 4
// both giving 10.
long usrAcStatsLoop::roundTitle(long type, long r) {
    if (type == 0) return r == 6 ? 6 : r + 1;
    if (type == 1) return 6;
    return r == 4 ? 10 : r + 7;
}

// The prize boards show a single player: slot 0 if its slPlayer is 0, otherwise slot 1.
long usrAcStatsLoop::shownSlot() const {
    const player* first = slotPlayer(0);
    return first != nullptr && first->slPlayer == 0 ? 0 : 1;
}

// Points into the player itself, so the scores are read live and the pointer is good only as long
// as the player is.
const tnsScoreData* usrAcStatsLoop::scoreOf(long slot) const {
    const player* p = slotPlayer(slot);
    return p != nullptr ? &p->score : nullptr;
}

// Kinds 0 and 1 have their own texture and any other kind uses texture 2, including the 4 passed
// for a missing player.
void usrAcStatsLoop::setPlayerIcon(long kind, unsigned char branch) {
    vk_util::changeCurrentTexture(apBoard_[kUPPER], branch, -1, kind == 0 ? 0 : kind == 1 ? 1 : 2);
}

void usrAcStatsLoop::setPlayerPhoto(long character, unsigned char branch) {
    vk_util::changeCurrentModel(apBoard_[kUPPER], branch, -1, static_cast<int>(photoOf(character, gameType())));
}

// ---- init ----

void usrAcStatsLoop::init() {
    tennis* t = root();
    slFrame_ = 0;
    result_.clear();
    if (t == nullptr) return;
    if (t->pGameInfo_ != nullptr) t->pGameInfo_->finish();
    match* m = t->pMatch_;
    const long type = gameType();
    const long r = round();
    // Card results are read for players who lost; in the last rounds the winners are read too,
    // since no further match follows for them.
    const bool lastRounds = (type == 0 && (r == 5 || r == 6)) || (type == 2 && (r == 3 || r == 4));
    for (long slot = 0; slot < tennis::kPlayers; ++slot) {
        player* p = slotPlayer(slot);
        if (p == nullptr || p->bEntry == 0 || !p->isUse_card()) continue;
        if (won(slot) && !lastRounds) continue;
        result_.read(vs::getPlayer(slot), *p);
    }

    playerManager* pm = players();
    if (pm != nullptr) pm->setPut_nobody();
    if (t->pBallManager_ != nullptr) t->pBallManager_->setDisp(false);
    if (t->pField_ != nullptr) t->pField_->setGlare(true);
    if (sound* s = se()) {
        s->stopSeAll();
        s->setBgm(0, kBGM);
        s->resetVol();
        s->startBgm(0);
    }
    if (t->pAudience_ != nullptr) t->pAudience_->playKansei(2);
    if (pm != nullptr) pm->setResultMotion();

    if (camera* c = cam()) {
        // The mode of play is saved here so that leave() can restore it when it moves on.
        c->slMode_save = c->slMode;
        c->slMode = camera::kMODE_STATS;
        // The result camera animations start at 144, one per stage: stage 2 uses 146.
        c->slSceneAnim_no = 144 + (t->pField_ != nullptr ? t->pField_->stage : 0);
        c->reset();
    }
    if (t->pAudience_ != nullptr) t->pAudience_->make(true, 0);

    slWinner_ = m != nullptr ? m->getWinner() : 0;
    const player* winner = slotPlayer(slWinner_);
    // The course choice is offered after a match of game type 1, unless the winner has already
    // decided or an event is on. The rest of the screen reads ucChoice_ for this.
    ucChoice_ = type == 1 && winner != nullptr && !winner->isDecided_ac_mode() && !eventMode() ? 1 : 0;
    slSelection_ = 0;
    slSince_ = 0;
    ucDecided_ = 0;
    ucCursor_ = 0;

    releaseEffects();
    vk_util::entryVelkoraData(kBOARD_EFFECT, kBOARDS, apBoard_, apResource_);
    // The prize board is created but not played yet; exec() starts it at frame 390, or skip2D()
    // does so earlier.
    play(apBoard_[kUPPER]);
    play(apBoard_[kLOWER]);
    // The text rows must be bound to the boards before initVelkoraSettings() writes names and
    // numbers into them.
    initFontSettings();
    initVelkoraSettings();

    if (t->pHud_ != nullptr) t->pHud_->sceneMode = true;
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->setStatus(9);

    // -1 means that no wipe is running; from 0 on, exec() counts its frames.
    slWipe_ = -1;
    if (m != nullptr && m->isFinal_round()) {
        ucFinal_ = 1;
        // In a final round the wipe is timed to start about 60 frames before the camera animation
        // ends: with a last frame of 900, slWipeFrame_ is 840.
        slWipeFrame_ = static_cast<long>(cam() != nullptr ? cam()->getLastFrame() : 0.0f) - 60;
    } else {
        ucFinal_ = 0;
        slWipeFrame_ = 0;
    }
    slFrame_ = 0;

    cardManager* c = cards();
    // Everything after this point concerns the cards, so without a card manager the set-up is
    // complete here.
    if (c == nullptr) return;
    CCardResultWindowManager* resultWindow = c->resultWindow();
    CCardSlotWindowManager* slots = c->slotWindow();
    if (resultWindow != nullptr) resultWindow->init();
    c->set_NoLifeContinue_flag();
    if (CCardYesNoWindowManager* yesNo = c->writeErrorWindow()) yesNo->init();
    if (slots != nullptr) slots->init();
    c->ac_stats_exec();
    // A side counts only if it has a card object with at least one card in use.
    auto inUse = [t](int32_t side) { return t->pCard_[side] != nullptr && t->pCard_[side]->cardsInUse != 0; };
    for (int32_t side = 0; side < 2; ++side)
        if (inUse(side) && slots != nullptr) slots->window_slot_usecard(side, c->isLockCard(side));
    // Lets the cue at frame 3 of exec() sound once for this visit.
    if (usrAcLoop* p = parent()) p->ucSound_ = 0;
    for (int32_t side = 0; side < 2; ++side) {
        if (!inUse(side) || slots == nullptr) continue;
        // A slot window left active is closed and its message mode cleared before it is set up
        // again for the card in use.
        if (slots->isActive()) {
            slots->window_close(side);
            slots->set_message_mode(side, 0);
        }
        slots->window_slot_usecard(side, c->isLockCard(side));
    }
    for (int32_t side = 0; side < 2; ++side)
        if (c->isEjectDisplay(side) && resultWindow != nullptr) resultWindow->window_open_card(side);
}

void usrAcStatsLoop::initFontSettings() {
    // Both text rows must use the same row number, which depends on the country setting.
    ulRow_ = tennis::slCountry_ != 0 ? kROW_EXPORT : kROW;
    upperText_.setup(ulRow_, apBoard_[kUPPER]);
    lowerText_.setup(ulRow_, apBoard_[kLOWER]);
    // The first 18 entries are six rows of three: stage name, prize and rank letter. Entry 7, for
    // example, is row 2 and its prize, since 7 / 3 = 2 with remainder 1. Entries 18 to 20 hold the
    // total, the total rank and the dollar sign.
    for (int i = 0; i < kPRIZE_VARIANTS; ++i) {
        _sFontDef::Variant& v = aPrize_[i];
        if (i < 18) {
            const int row = i / 3;
            if (i % 3 == 0) {
                v.type = _sFontDef::kTYPE_STRING;
                v.value.str = kSTAGE_NAMES[row];
            } else if (i % 3 == 1) {
                v.type = _sFontDef::kTYPE_SIGNED_INTEGER;
                v.value.s = 0;
            } else {
                v.type = _sFontDef::kTYPE_STRING;
                v.value.str = "D";
            }
        }
    }
    aPrize_[18].type = _sFontDef::kTYPE_SIGNED_INTEGER;
    aPrize_[18].value.s = 0;
    aPrize_[19].type = _sFontDef::kTYPE_STRING;
    aPrize_[19].value.str = "D";
    aPrize_[20].type = _sFontDef::kTYPE_STRING;
    aPrize_[20].value.str = "$";
    // Handed over once. initTotalResultParts(), draw() and skip2D() later change aPrize_ in place
    // without calling this again, so the array has to keep its address and layout.
    if (apBoard_[kPRIZE] != nullptr) apBoard_[kPRIZE]->setTextData("Result_Prize", aPrize_.data(), kPRIZE_VARIANTS);
}

void usrAcStatsLoop::initVelkoraSettings() {
    initResultUpperParts();
    initResultBottomParts();
    initTotalResultParts();
}

void usrAcStatsLoop::initResultUpperParts() {
    tennis* t = root();
    H* upper = apBoard_[kUPPER];
    for (long slot = 0; slot < 2; ++slot) {
        const tnsScoreData* d = scoreOf(slot);
        if (d == nullptr) continue;
        // Each slot has three numbers in a row: 6 to 8 for slot 0 and 9 to 11 for slot 1.
        const unsigned long base = 6 + 3 * static_cast<unsigned long>(slot);
        upperText_.setNumber(base, d->slSmash_point);
        upperText_.setNumber(base + 1, d->slError);
        upperText_.setNumber(base + 2, calcMaxServeRate(*d));
    }
    const match* m = t != nullptr ? t->pMatch_ : nullptr;
    const long time = m != nullptr ? static_cast<long>(m->getGame_time()) : 0;
    // The game time is split by 3600 and then by 60: 5400 shows as 1 and 30.
    upperText_.setNumber(15, time / 3600);
    upperText_.setNumber(16, (time % 3600) / 60);
    vk_util::changeCurrentModel(upper, 12, -1,
                                static_cast<int>(stagePicture(t != nullptr && t->pField_ != nullptr ? t->pField_->stage : -1)));
    upperText_.bindRow(0, 7, 0, static_cast<unsigned long>(roundTitle(gameType(), round())));
    for (long side = 0; side < 2; ++side)
        vk_util::changeCurrentModel(upper, static_cast<int>(55 + side), -1,
                                    static_cast<int>(std::min(m != nullptr ? m->getGames(side) : 0L, 7L)));
    // The two card name branches start hidden; in singles they are started again below for players
    // who use a card.
    finishBranch(upper, 59);
    finishBranch(upper, 60);
    auto chara = [](long slot) {
        const player* p = slotPlayer(slot);
        return p != nullptr ? static_cast<long>(p->slChara) : 0L;
    };
    // With four players the singles branches are finished and four photos and names are shown. The
    // first two slots come from getPlno() and the other two are always slots 1 and 3.
    if (playersOnCourt() == 4) {
        vk_util::changeCurrentModel(upper, 17, -1, 1);
        for (int b : {3, 4, 5, 6, 51, 52}) finishBranch(upper, b);
        const long shown[4] = {vs::getPlno(0), vs::getPlno(1), 1, 3};
        const unsigned long names[4] = {1, 2, 20, 21};
        for (int i = 0; i < 4; ++i) {
            setPlayerPhoto(chara(shown[i]), static_cast<unsigned char>(8 + i));
            upperText_.setText(names[i], vk_game_info::getPlayerNameWithInitial(chara(shown[i])));
        }
        return;
    }
    // The doubles branches are removed here, leaving one photo, icon and name for each of the two
    // slots.
    for (int b : {7, 8, 9, 10, 11, 53, 58}) finishBranch(upper, b);
    for (long slot = 0; slot < 2; ++slot) {
        const player* p = slotPlayer(slot);
        setPlayerPhoto(chara(slot), static_cast<unsigned char>(3 + slot));
        setPlayerIcon(p != nullptr ? p->slPlayer : 4, static_cast<unsigned char>(5 + slot));
        upperText_.setText(1 + static_cast<unsigned long>(slot), vk_game_info::getPlayerNameWithInitial(chara(slot)));
        if (p != nullptr && p->isUse_card()) {
            startBranch(upper, static_cast<int>(59 + slot));
            upperText_.copy(25 + static_cast<unsigned long>(slot), slot == 0 ? vk_util::pStr_name_1p_ : vk_util::pStr_name_2p_);
        }
    }
}

void usrAcStatsLoop::initResultBottomParts() {
    H* lower = apBoard_[kLOWER];
    finishBranch(lower, 27);
    // In arcade play the lower board shows the prize, so the choice branches go. Branch 23 is also
    // finished, and draw() starts it again when the rank appears.
    if (arcadePlay()) {
        for (int b = 3; b <= 11; ++b) finishBranch(lower, b);
        for (int b = 23; b <= 26; ++b) finishBranch(lower, b);
        return;
    }
    usrAcLoop* p = parent();
    if (versusPlay() && ucChoice_ != 0 && p != nullptr) {
        // The countdown handle belongs to the arcade parent, so any effect it still holds is
        // destroyed before a new one replaces it; finish() destroys this one.
        vk_util::destroyVelkoraData(1, &p->pShared_, &p->pSharedResource_);
        vk_util::entryVelkoraData(kCOUNTDOWN_EFFECT, 1, &p->pShared_, &p->pSharedResource_);
        H* countdown = p->pShared_;
        play(countdown);
        list(countdown, 20, 1);
        if (tennis::slCountry_ != 0) lowerText_.bind(17, 1, 1);
        for (int b = 12; b <= 21; ++b) finishBranch(lower, b);
        finishBranch(lower, 23);
        // Only the winner's side keeps its options: branches 3 to 5 for slot 0 and 6 to 8 for slot
        // 1. The second option, 5 or 8, gets momentum 2 as the one not selected, matching
        // slSelection_ = 0.
        if (slWinner_ == 0) {
            for (int b = 6; b <= 8; ++b) finishBranch(lower, b);
            list(lower, 5, 2);
            list(countdown, 20, 3);
        } else {
            for (int b = 3; b <= 5; ++b) finishBranch(lower, b);
            list(lower, 8, 2);
            list(countdown, 20, 4);
        }
        return;
    }
    // Without a choice the lower board is cleared of branches 2 to 26 and shows branch 27 alone,
    // while both boards switch to their short form on branch 0.
    for (int b = 2; b <= 26; ++b) finishBranch(lower, b);
    startBranch(lower, 27);
    list(apBoard_[kUPPER], 0, 2);
    list(lower, 0, 2);
}

void usrAcStatsLoop::initTotalResultParts() {
    if (!arcadePlay()) return;
    H* prizeBoard = apBoard_[kPRIZE];
    const bool two = playersOnCourt() == 2;
    const bool four = playersOnCourt() == 4;
    long s = round();
    // The last round shares a row with the one before it, so singles end on row 5 and doubles on
    // row 3.
    if (two && s == 6) s = 5;
    if (four && s == 4) s = 3;
    // Six rows on the board.
    s = std::clamp(s, 0L, kPRIZE_ROWS - 1);
    finishBranch(prizeBoard, 4);
    finishBranch(prizeBoard, 5);
    // Hides the rows not reached yet. With s = 2 branches 11, 10 and 9 are finished and three rows
    // stay; with s = 5 the loop does nothing.
    for (long b = 11; b >= 7 + s; --b) finishBranch(prizeBoard, static_cast<int>(b));
    // The total and its rank are held back here and started by draw() or skip2D(); branches 4 and
    // 5 wait in the same way for a player who ranks in.
    finishBranch(prizeBoard, 12);
    finishBranch(prizeBoard, 13);
    const tnsScoreData* d = scoreOf(shownSlot());
    for (long i = 0; i <= s && d != nullptr; ++i) {
        // The shared last row takes its figures from the last round: row 5 reads entry 6 in
        // singles, and row 3 reads entry 4 in doubles.
        long j = i;
        if (two && i == 5) j = 6;
        if (four && i == 3) j = 4;
        aPrize_[3 * i + 1].type = _sFontDef::kTYPE_SIGNED_INTEGER;
        aPrize_[3 * i + 1].value.s = d->aslScore_round[j];
        aPrize_[3 * i + 2].type = _sFontDef::kTYPE_STRING;
        aPrize_[3 * i + 2].value.str = rankLetter(d->aslRank_round[j]);
    }
    list(prizeBoard, 2, s + 1);
}

// ---- the board sequence ----

void usrAcStatsLoop::draw() {
    // Works from slFrame_ alone, with most steps tied to an exact frame. A jump in the counter
    // therefore misses the steps in between, and skip2D() has to set their end state itself.
    const long f = slFrame_;
    if (arcadePlay()) {
        H* lower = apBoard_[kLOWER];
        H* prizeBoard = apBoard_[kPRIZE];
        const tnsScoreData* d = scoreOf(shownSlot());
        const long stagePrize = d != nullptr ? d->slScore : 0;
        const long stageRank = d != nullptr ? d->slRank : 0;
        const long total = d != nullptr ? d->slTotal : 0;
        const long totalRank = d != nullptr ? d->slTotal_rank : 0;
        // The digits start rolling one after another, ten frames apart from the units up: frame 50
        // starts branch 15.
        if (f >= 30 && f <= 110 && f % 10 == 0) list(lower, static_cast<int>(13 + (f - 30) / 10), 11);
        if (f == 30) cue(0, 20);
        if (f >= 110 && f <= 190 && f % 10 == 0) cue(0, 18, true);
        // Each digit settles 30 frames after it began to roll. At frame 80, k is 2 and branch 15
        // takes the hundreds.
        if (f >= 60 && f <= 140 && f % 10 == 0) {
            const int k = static_cast<int>((f - 60) / 10);
            list(lower, 13 + k, digit(stagePrize, k));
        }
        if (f == kRANK_FRAME) {
            startBranch(lower, 23);
            // The rank models run the other way from the rank numbers: rank 6 uses model 0 and
            // rank 0 uses model 6.
            vk_util::changeCurrentModel(lower, 23, -1, static_cast<int>(6 - stageRank));
            if (sound* s = se()) s->playVoice_rank(stageRank);
            cue(7, 12);
        }
        if (f == kTOTAL_FRAME) startBranch(prizeBoard, 12);
        if (f >= kTOTAL_FRAME) {
            // The total counts up over 30 frames and then holds. Fifteen frames in, the part is
            // 0.5, so a total of 10000 shows 5000.
            const float part = std::min(std::max(static_cast<float>(f - kTOTAL_FRAME) / 30.0f, 0.0f), 1.0f);
            aPrize_[18].value.s = static_cast<int32_t>(static_cast<float>(total) * part);
            if (f % 2 == 0 && f < kTOTAL_FRAME + 30) sound::playSe_prize_coin();
        }
        if (f == kTOTAL_RANK_FRAME) {
            startBranch(prizeBoard, 13);
            aPrize_[19].value.str = rankLetter(std::min(totalRank, 6L));
            if (sound* s = se()) s->playVoice_rank(totalRank);
            cue(7, 12);
        }
        // The rank-in parts appear only if the game master's player cleared the game and ranks in.
        if (f == kRANKIN_FRAME && masterRanksIn()) {
            startBranch(prizeBoard, 4);
            startBranch(prizeBoard, 5);
        }
    }
    draw_ac_select();
    draw_card();
}

// Jumps to the end of the current display stage and returns true if it moved, so the caller keeps
// the screen open. False means nothing is left to skip, or that this is not arcade play, and the
// caller may go on to leave or wipe.
bool usrAcStatsLoop::skip2D() {
    const long f = slFrame_;
    if (!arcadePlay() || f >= kSKIP_END) return false;
    H* upper = apBoard_[kUPPER];
    H* lower = apBoard_[kLOWER];
    H* prizeBoard = apBoard_[kPRIZE];
    const tnsScoreData* d = scoreOf(shownSlot());
    if (f < kSKIP_DIGITS) {
        // Before the rank frame the digits may still be rolling, so all nine are set directly. The
        // values 20 to 29 are used here in place of the 0 to 9 of the normal run: a 7 becomes 27.
        if (f < kRANK_FRAME)
            for (int k = 0; k < kDIGITS; ++k) list(lower, 13 + k, 20 + digit(d != nullptr ? d->slScore : 0, k));
        // Finished and started again so that the rank branch is in a known state whether or not
        // draw() had already shown it.
        finishBranch(lower, 23);
        startBranch(lower, 23);
        vk_util::changeCurrentModel(lower, 23, -1, static_cast<int>(6 - (d != nullptr ? d->slRank : 0)));
        list(lower, 23, 1);
        slFrame_ = kSKIP_DIGITS;
        return true;
    }
    // Frame 390 is where exec() would start the prize board. The jump passes over it, so hiding
    // the lower board, starting the prize board and its sound are all done here.
    if (f < 390) {
        list(upper, 1, 3);
        if (lower != nullptr) {
            lower->running = false;
            lower->visible = false;
        }
        play(prizeBoard);
        list(prizeBoard, 1, 1);
        cue(9, 16);
        slFrame_ = kTOTAL_FRAME;
        return true;
    }
    // The prize board is already up, so only its final state is set: full total, its rank letter
    // and, if earned, the rank-in parts.
    if (f < kRANKIN_FRAME) {
        startBranch(prizeBoard, 12);
        aPrize_[18].value.s = d != nullptr ? d->slTotal : 0;
        startBranch(prizeBoard, 13);
        list(prizeBoard, 13, 1);
        aPrize_[19].value.str = rankLetter(d != nullptr ? d->slTotal_rank : 0);
        if (masterRanksIn()) {
            startBranch(prizeBoard, 4);
            startBranch(prizeBoard, 5);
            list(prizeBoard, 4, 2);
            list(prizeBoard, 5, 2);
        }
        slFrame_ = kSKIP_TOTAL;
        return true;
    }
    return false;
}

// ---- the course choice ----

void usrAcStatsLoop::exec_ac_select() {
    if (ucChoice_ == 0) return;
    const long f = slFrame_;
    usrAcLoop* p = parent();
    if (f % 60 == 0 && p != nullptr) {
        // The countdown runs from 10 to 0 in steps of 60 frames and then stays at 0. At frame 0 it
        // shows tens 1 and units 0; at frame 120 it shows 8.
        const long n = std::max((600 - f) / 60, 0L);
        list(p->pShared_, 1, n % 10);
        list(p->pShared_, 10, n / 10);
    }
    // Input is ignored for the first frames and again once a decision has been made, so the result
    // below is recorded once.
    if (ucDecided_ != 0 || f < kCHOICE_WAIT) return;
    const pad* pd = screen::padOfPort(slWinner_);
    // Reads the winner's pad alone. The repeat bits let a held lever go on moving the cursor.
    const uint32_t lever = pd != nullptr ? pd->getTrigger() | pd->getRepeat() : 0;
    if ((lever & (kLEVER_UP | kLEVER_DOWN)) != 0) {
        // Two options: up and down both move to the other one.
        slSelection_ = 1 - slSelection_;
        slSince_ = 0;
        setSelectCursor2D();
        sound::playSe_cursor_mode();
    }
    const bool push = pd != nullptr && (pd->getTrigger() & kPUSH) != 0;
    // If the winner does not press, the end of the camera animation confirms the option under the
    // cursor.
    const bool cameraEnded = cam() != nullptr && cam()->isVreelFinished();
    if (!push && !cameraEnded) return;
    ucDecided_ = 1;
    slSince_ = 0;
    tennis* t = root();
    player* winner = slotPlayer(slWinner_);
    // setAc_mode() runs with game type 0 in force. The type must be back at 1 afterwards, since
    // leave() still tells a versus result by it.
    if (t != nullptr) t->setGameType(0);
    if (winner != nullptr) winner->setAc_mode(slSelection_);
    if (t != nullptr) t->setGameType(1);
    // The chosen option's branch is the first one for that side plus the selection: slot 1 with
    // selection 1 gives branch 8.
    list(apBoard_[kLOWER], static_cast<int>((slWinner_ == 0 ? 4 : 7) + slSelection_), 3);
    backup* store = t != nullptr ? t->pBackup_ : nullptr;
    const int32_t side = static_cast<int32_t>(vs::getPlayer(slWinner_));
    // The play is counted for the chosen course; the second course is also counted on the player.
    if (slSelection_ == 0) {
        if (store != nullptr) store->addTournament_mode_play_count_buf(side);
    } else {
        if (store != nullptr) store->addChallenge_mode_play_count_buf(side);
        if (winner != nullptr) winner->addChallenge_play_num();
    }
    sound::playSe_ok();
}

// Momentum 1 marks the selected option and 2 the other. ucCursor_ flips on each call, and so must
// be called once per change of slSelection_ to stay in step with it.
void usrAcStatsLoop::setSelectCursor2D() {
    H* lower = apBoard_[kLOWER];
    const int a = slWinner_ == 0 ? 4 : 7;
    const int b = a + 1;
    if (ucCursor_ != 0) {
        list(lower, a, 1);
        list(lower, b, 2);
        ucCursor_ = 0;
    } else {
        list(lower, a, 2);
        list(lower, b, 1);
        ucCursor_ = 1;
    }
}

void usrAcStatsLoop::draw_ac_select() {
    // The only place where slSince_ advances: it counts drawn frames since the last move or the
    // decision, and leaveTest() uses it to hold the screen after a decision.
    if (ucChoice_ != 0) ++slSince_;
}

void usrAcStatsLoop::draw_card() {
    if (eventMode() || !versusPlay()) return;
    // Card results are shown for the losing side only, in versus play outside events.
    for (long side = 0; side < 2; ++side)
        if (!won(vs::getPlno(side))) result_.show(side);
}

// ---- exec ----

bool usrAcStatsLoop::leaveTest(bool& cardsAndChoice) {
    // Two answers come from here: the return value says whether the screen may end now, and
    // cardsAndChoice whether nothing blocks it any longer. exec() needs the second one to start a
    // final round's wipe early.
    tennis* t = root();
    const long f = slFrame_;
    cardManager* c = cards();
    playerManager* pm = players();
    // While a card is being written, its complete cue must have finished as well; exec() queues
    // that cue once the write cue is done.
    const bool cardsDone = c == nullptr || (c->isNext() && (pm == nullptr || !pm->isCard_writing() ||
                                                             c->isFinishedCue(screen::CardWrite::kCUE_COMPLETE)));
    const vs* sides = t != nullptr ? t->pVs_ : nullptr;
    const bool noVersus = sides == nullptr || !sides->isReq_vs_game() || sides->isVs_stop();
    // With a choice on offer, the decision must be made and then shown for a while.
    const bool choiceDone = ucChoice_ == 0 || (ucDecided_ != 0 && slSince_ > kDECIDED_WAIT);
    cardsAndChoice = cardsDone && noVersus && choiceDone;
    if (!cardsAndChoice) return false;
    // Once nothing blocks, the end of the camera animation is enough in any game type. A skip
    // press can come sooner, but not for an arcade final round, which has to play its wipe first.
    if (cam() != nullptr && cam()->isVreelFinished()) return true;
    if (pm != nullptr && arcadePlay() && ucFinal_ == 0 && pm->check_skip_button(2) && f > pm->getCnt_skip_max()) return true;
    if (pm != nullptr && versusPlay() && pm->check_skip_button(2) &&
        f > pm->getCnt_skip_vsend_max(result_.ranking, result_.medal, result_.style))
        return true;
    return ucFinal_ != 0 && slWipe_ > kWIPE_LENGTH;
}

void usrAcStatsLoop::exec() {
    tennis* t = root();
    if (t == nullptr) return;
    // The choice is handled before leaveTest(), so a decision made on this frame already counts
    // there.
    exec_ac_select();
    cardManager* c = cards();
    if (c != nullptr) {
        c->exec_jvs_output();
        if (c->isFinishedCue(screen::CardWrite::kCUE_WRITE)) c->set_card_cue(screen::CardWrite::kCUE_COMPLETE);
    }
    usrAcLoop* p = parent();
    if (slFrame_ == 3 && p != nullptr && p->ucSound_ == 0) {
        cue(9, 16);
        p->ucSound_ = 1;
    }
    if (arcadePlay()) {
        // Both boards change to their next state at frame 300, which clears the way for the prize
        // board at 390.
        if (slFrame_ == 300) {
            list(apBoard_[kUPPER], 1, 2);
            list(apBoard_[kLOWER], 1, 2);
        }
        if (slFrame_ == 390) {
            play(apBoard_[kPRIZE]);
            cue(9, 16);
        }
    }
    bool cardsAndChoice = false;
    if (leaveTest(cardsAndChoice)) {
        // A request to leave is spent on the display first while there is something to skip. That
        // path returns without raising slFrame_, so the next call starts from the frame that
        // skip2D() set.
        if (skip2D()) {
            if (t->pGame_ != nullptr) t->pGame_->exec();
            draw();
            if (t->pFade_ != nullptr) t->pFade_->execCapture();
            return;
        }
        leave();
        return;
    }
    if (t->pGame_ != nullptr) t->pGame_->exec();
    draw();
    if (t->pFade_ != nullptr) t->pFade_->execCapture();

    if (slWipe_ >= 0) {
        ++slWipe_;
    } else if (ucFinal_ != 0) {
        playerManager* pm = players();
        const bool early = cardsAndChoice && slFrame_ < slWipeFrame_ && pm != nullptr && pm->check_skip_button(2) &&
                           slFrame_ > pm->getCnt_skip_max();
        // The wipe starts at its set frame, or earlier on a skip press once nothing blocks
        // leaving. Here too a skip first moves the display on, and the wipe waits for a later
        // frame.
        if (slFrame_ == slWipeFrame_ - 1 || early) {
            if (skip2D()) return;
            if (t->pVkCardInfo_ != nullptr) t->pVkCardInfo_->changeWipeResource(1.0f);
            slWipe_ = 0;
        }
    }
    ++slFrame_;
}

// The match's per-match data goes before the next loading or mode.
void usrAcStatsLoop::release() {
    tennis* t = root();
    // Brings back the players and balls that init() hid, then frees the game, its loaded data and
    // the replay memory.
    if (players() != nullptr) players()->setPut_all();
    if (t->pBallManager_ != nullptr) t->pBallManager_->setDisp(true);
    if (t->pGame_ != nullptr) t->pGame_->release_for_next();
    if (t->pGameLoad_ != nullptr) t->pGameLoad_->finish();
    if (t->pReplay_ != nullptr) t->pReplay_->free_mem();
}

void usrAcStatsLoop::leave() {
    tennis* t = root();
    playerManager* pm = players();
    match* m = t->pMatch_;
    if (t->pAudience_ != nullptr) t->pAudience_->stopKansei();
    if (cardManager* c = cards()) c->reset_card_cue();
    if (pm != nullptr && pm->isClose_setting_time_without_challenge() && pm->isCard_writing()) pm->resetUse_card();

    // Type and round are read once, up front: setNext_round() and setGameType() further down
    // change them, and the later tests need the values of the match just played.
    const long type = gameType();
    const long r = round();
    const bool event = eventMode();
    const bool boss = m != nullptr && m->isBoss();
    const player* winner = slotPlayer(slWinner_);
    // The game master lost an arcade match before the last round, so a continue is offered. The
    // match data is kept, as release() is not called, and the round does not advance.
    if (type != 1 && !won(masterSlot()) && !(type == 0 && r == 6) && !(type == 2 && r == 4)) {
        if (t->pGame_ != nullptr) t->pGame_->exec();
        if (pm != nullptr) pm->setPut_all();
        if (t->pBallManager_ != nullptr) t->pBallManager_->setDisp(true);
        if (t->pFade_ != nullptr) t->pFade_->setFade(30);
        screen::setMode(usrAcLoop::kCONTINUE);
        if (sound* s = se()) s->stopSe_dollar();
        return;
    }
    // The winner chose the second course, so control passes to the challenge mode at the top level
    // and not to another arcade screen.
    if (winner != nullptr && winner->getAc_mode() == 1 && !(type == 1 && event)) {
        if (t->pLoopManager_ != nullptr) t->pLoopManager_->setMode(kTOP_CHALLENGE);
        release();
        if (t->pFade_ != nullptr) t->pFade_->setCapture_screen();
    } else if ((type == 0 && (r == 6 || (r == 4 && !boss))) || (type == 2 && (r == 4 || (r == 2 && !boss)))) {
        screen::setMode(usrAcLoop::kENDING);
        if (t->pGame_ != nullptr) t->pGame_->exec();
        if (pm != nullptr) pm->setPut_all();
        if (t->pBallManager_ != nullptr) t->pBallManager_->setDisp(true);
    } else if (!(event && type == 1)) {
        screen::setMode(usrAcLoop::kLOAD);
        release();
        if (type != 1) {
            if (m != nullptr) m->setNext_round();
            if (pm != nullptr) pm->resetRound_cleared();
        }
        if (t->pFade_ != nullptr) t->pFade_->setCapture_screen();
    } else {
        screen::setMode(usrAcLoop::kENDING_GAMEOVER);
        release();
    }
    if (camera* c = cam()) c->slMode = c->slMode_save;
    // Losers are signed off first and their player is reset; then the winner becomes game master
    // and the game type changes to 0, so play continues as a singles arcade game.
    if (type == 1 && !event && t->pVs_ != nullptr) {
        vs* sides = t->pVs_;
        for (long slot = 0; slot < 2; ++slot) {
            if (won(slot)) continue;
            sides->setGameover(vs::getPlayer(slot));
            if (player* p = slotPlayer(slot)) p->init_base(slot);
        }
        for (long slot = 0; slot < 2; ++slot) {
            if (!won(slot)) continue;
            sides->changeGame_master(vs::getPlayer(slot));
            t->setGameType(0);
            if (m != nullptr) m->setMatching();
        }
    }
    if (sound* s = se()) s->stopSe_dollar();
}

void usrAcStatsLoop::finish() {
    releaseEffects();
    tennis* t = root();
    // The countdown is released even when the root is gone or no choice was shown; the parent
    // check keeps this from touching a missing arcade loop.
    if (usrAcLoop* p = parent()) vk_util::destroyVelkoraData(1, &p->pShared_, &p->pSharedResource_);
    if (t == nullptr) return;
    if (t->pHud_ != nullptr) t->pHud_->sceneMode = false;
    if (cardManager* c = cards()) {
        if (CCardResultWindowManager* w = c->resultWindow()) w->finish();
        c->reset_ResultEjectDisplay_flag();
        if (CCardYesNoWindowManager* yesNo = c->writeErrorWindow()) yesNo->finish();
    }
}
