/*
 * Plays the scenes between points and at the end of a match: the replay, the reactions, the change
 * of ends or positions, and game set and match. Each init stores the camera mode and sets the
 * scene up; exec steps the game and counts frames until the scene ends or is skipped, then picks
 * the next mode and restores the camera; finish drops the effect. A versus hold delays that exit.
 * The replay leads to the reactions or the match end, the reactions to the next point, a change
 * scene or a mission result. Camera saving uses one slot, so each save needs its restore before
 * the next.
 */
#include "game/screen/arcade/AcSceneLoops.h"

#include "game/ball/Ball.h"
#include "game/ball/BallManager.h"
#include "game/cloth/ClothManager.h"
#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/data/CardManager.h"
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
#include "game/screen/challenge/ChMatch.h"
#include "game/sound/Sound.h"
#include "sceneframe/VkManager.h"
#include "src/scene/Random.h"

namespace {

using H = KScene::VkHandle;
using R = KScene::VkResource;

tennis* root() { return g_pTennis; }
bool challengeMode() { return screen::inTopMode(4); }
bool attractMode() { return screen::inTopMode(1); }

// The mode test comes first, so outside the challenge mode the result is false whatever the
// challenge match holds.
bool missionFinished() {
    const tennis* t = root();
    return challengeMode() && t != nullptr && t->pChMatch_ != nullptr && t->pChMatch_->isFinished();
}

// One handle of the effect's trunk over a resource of its own.
void create(int effect, int trunk, H*& h, R*& r) {
    // Releases what the pointers held before refilling them, so a scene can be entered again
    // without finish(). The handle ends up null if the resource or the manager is missing, and
    // callers must allow for that.
    vk_util::destroyVelkoraData(1, &h, &r);
    vk_util::createResource(effect, &r);
    KScene::VkManager* m = KScene::VkManager::instance_.load(std::memory_order_acquire);
    h = r != nullptr && m != nullptr ? m->createHandle(r, trunk) : nullptr;
    if (h != nullptr) h->play();
}

void release(H*& h, R*& r) { vk_util::destroyVelkoraData(1, &h, &r); }

// There is a single saved mode: a second save before restoreCamera() would store the scene's own
// mode and lose the game's. The reset must follow the mode change to apply to the new mode.
void saveCamera(tennis* t, int mode) {
    camera* cam = t->pCamera_;
    if (cam == nullptr) return;
    cam->slMode_save = cam->slMode;
    cam->slMode = mode;
    cam->reset();
}

void restoreCamera(tennis* t) {
    if (camera* cam = t->pCamera_) cam->slMode = cam->slMode_save;
}

void setSceneMode(bool on) {
    if (g_pTennis != nullptr && g_pTennis->pHud_ != nullptr) g_pTennis->pHud_->sceneMode = on;
}

void makeCrowd(tennis* t) {
    if (t->pAudience_ != nullptr) t->pAudience_->make(true, 0);
}

void cheer(tennis* t, long kind) {
    if (t->pAudience_ != nullptr) t->pAudience_->playKansei(kind);
}

void stopCheers(tennis* t) {
    if (t->pAudience_ != nullptr) t->pAudience_->stopKansei();
}

void fade30(tennis* t) {
    if (t->pFade_ != nullptr) t->pFade_->setFade(30);
}

void officials(tennis* t, long status) {
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->setStatus(status);
}

// The point winner's skip after the skip wait, never while a card write
// is pending and its completion cue has not finished.
bool winnerSkips(const tennis* t, long counter) {
    const playerManager* pm = t->pPlayerManager_;
    if (pm == nullptr || !pm->check_skip_button_winner() || counter <= pm->getCnt_skip_max()) return false;
    // While a card write is pending, a missing card manager also blocks the skip, since nothing
    // can report the cue as finished.
    const cardManager* cards = t->pCardManager_;
    return !pm->isCard_writing() ||
           (cards != nullptr && cards->isFinishedCue(screen::CardWrite::kCUE_COMPLETE));
}

// The players, hair and cloth set for a scene shot.
void sceneEnvironment(tennis* t) {
    if (t->pClothManager_ != nullptr) t->pClothManager_->reset(-1);
    if (playerManager* pm = t->pPlayerManager_) {
        pm->hair_reset_all();
        pm->sm_reset_all();
        pm->setAll_env();
    }
}

}  // namespace

// ---- replay ----

usrAcReplayLoop::~usrAcReplayLoop() { release(pCaption_, pCaptionResource_); }

// The counter is cleared before the root test, so the skip wait starts from zero on each entry.
void usrAcReplayLoop::init() {
    tennis* t = root();
    slCounter_ = 0;
    if (t == nullptr) return;
    if (t->pReplay_ != nullptr) t->pReplay_->start();
    saveCamera(t, camera::kMODE_REPLAY);
    makeCrowd(t);
    if (t->pField_ != nullptr) t->pField_->setGlare(true);
    if (t->pFirstBall_ != nullptr) t->pFirstBall_->set_model_game_shadow();
    sceneEnvironment(t);
    setSceneMode(true);
    // The centre board is closed for the replay; the reactions start it again when the point was a
    // replay point.
    if (t->pGameInfo_ != nullptr) t->pGameInfo_->finishCenterInfoBoard();
    create(kCAPTION, 1, pCaption_, pCaptionResource_);
    screen::openCardWindows();
}

void usrAcReplayLoop::exec() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pFirstBall_ != nullptr) t->pFirstBall_->set_model_game_shadow();
    if (t->pGame_ != nullptr) t->pGame_->exec();
    replay* r = t->pReplay_;
    // From the replay's second frame on the players react as in the pause.
    if (r != nullptr && r->isPlaying() && r->getFrames_played() > 0 && t->pPlayerManager_ != nullptr)
        t->pPlayerManager_->setEmoMotion_for_pass();
    // Without a replay object the scene counts as ended at once. That also means r is not null
    // wherever ended is still false, which the restore() below relies on.
    bool ended = r == nullptr || r->exec();
    screen::CardWrite::exec();
    if (!ended && winnerSkips(t, slCounter_)) {
        // A skip cuts the playback short, so the replay is told to restore before the scene is
        // left.
        r->restore();
        ended = true;
    }
    // While the versus hold lasts, the scene stays up and this test is repeated each frame, even
    // if the replay has ended.
    if (ended && !screen::isVersusHold()) {
        match* m = t->pMatch_;
        // The attract demo is tested first, so it goes on to the reactions even when event 12 is
        // set.
        if (attractMode()) {
            screen::setMode(usrAcLoop::kWINLOSE);
        } else if ((m != nullptr && m->isEvent(12)) || (missionFinished() && screen::challengeDay() > 3)) {
            if (m != nullptr) m->checkEvent(12);
            const long type = t->getGameType();
            // Game types 1 and 3 show game set and match whoever won, and so does the challenge
            // mode. For other types it takes a win by the game master; with no match or no versus
            // data, masterWon is false and the statistics follow.
            const bool versus = type == 1 || type == 3;
            const bool masterWon = m != nullptr && t->pVs_ != nullptr && m->isWinner(t->pVs_->getGame_master_plno());
            if (challengeMode() || versus || masterWon) {
                screen::setMode(usrAcLoop::kGAMESETMATCH);
            } else {
                // A lost match against the computer: straight to the statistics.
                if (t->pSound_ != nullptr) t->pSound_->stopSoundAll();
                screen::setMode(usrAcLoop::kSTATS);
            }
        } else {
            screen::setMode(usrAcLoop::kWINLOSE);
        }
        restoreCamera(t);
        fade30(t);
        if (t->pSound_ != nullptr) t->pSound_->fadeoutBgm_replay();
    }
    ++slCounter_;
}

// Undoes what init() opened, except for the camera mode, which exec() restores when it chooses the
// next screen.
void usrAcReplayLoop::finish() {
    setSceneMode(false);
    release(pCaption_, pCaptionResource_);
    screen::closeCardWindows();
}

// ---- reactions ----

usrAcWinloseLoop::~usrAcWinloseLoop() { release(pCaption_, pCaptionResource_); }

void usrAcWinloseLoop::init() {
    tennis* t = root();
    slCounter_ = 0;
    // Stays 0 if there is no root, so finish() then has no board to erase.
    ucBoard_ = 0;
    if (t == nullptr) return;
    if (t->pField_ != nullptr) t->pField_->setGlare(true);
    if (ball* b = t->pFirstBall_) b->set_model_game_shadow();
    if (t->pBallManager_ != nullptr) {
        t->pBallManager_->setDisp(true);
        t->pBallManager_->set_model_game_shadow();
    }
    if (ball* b = t->pFirstBall_) {
        // The ball is stopped and moved far out along z, with its kST_LOCUS bit cleared, so that
        // it does not lie in the scene.
        b->stopMotion();
        b->vPos_.z = 10000.0f;
        b->ulState_ &= ~ball::kST_LOCUS;
    }
    if (playerManager* pm = t->pPlayerManager_) {
        pm->setEmoMotion(true);
        pm->startEmoMotion();
    }
    saveCamera(t, camera::kMODE_WINLOSE);
    makeCrowd(t);
    if (t->pMatch_ != nullptr) t->pMatch_->setStatus_demo();
    cheer(t, 1);
    // The extra audience voice is for a heated match only and is left out in the ranking scene.
    // The margin that checkHeatup() fills in is not used here.
    if (!screen::isRankingScene() && t->pMatch_ != nullptr && t->pSound_ != nullptr) {
        long margin = 0;
        if (t->pMatch_->isHeatup(t->pMatch_->checkHeatup(margin))) t->pSound_->playVoice_audience(2);
    }
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setPut_for_camera();

    const bool challenge = challengeMode();
    vk_game_info* boards = t->pGameInfo_;
    // The replay scene closed the centre board, so after a replay point it is opened again here.
    // If a fresh board was opened, the HUD's shown event goes back to -1. Challenge missions go
    // without this board.
    if (!challenge && boards != nullptr && t->pReplay_ != nullptr && t->pReplay_->isReplay_point()) {
        if (boards->openFreshBoard() && t->pHud_ != nullptr) t->pHud_->shownEvent = -1;
        boards->startCenterInfoBoard();
        if (boards->isChampionship()) boards->checkChampionshipPoint();
    }
    if (!challenge) create(kCAPTION, 0, pCaption_, pCaptionResource_);
    officials(t, 3);
    setSceneMode(true);
    // Set in the challenge mode too; draw() and finish() test the mode themselves before they
    // erase.
    ucBoard_ = 1;
    screen::openCardWindows();
}

// Erases the board on the one frame equal to kERASE. Clearing the flag keeps finish() from erasing
// it twice; if the scene is left earlier, the flag is still set and finish() does it.
void usrAcWinloseLoop::draw() {
    if (slCounter_ != kERASE || ucBoard_ == 0 || challengeMode()) return;
    if (g_pTennis != nullptr && g_pTennis->pGameInfo_ != nullptr) g_pTennis->pGameInfo_->eraseCenterInfoBoard();
    ucBoard_ = 0;
}

void usrAcWinloseLoop::exec() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pGame_ != nullptr) t->pGame_->exec();
    screen::CardWrite::exec();
    draw();
    const bool challenge = challengeMode();
    // The winner can cut the scene short except in the challenge mode, where it runs until the
    // counter passes kLENGTH.
    const bool over = slCounter_ > kLENGTH || (!challenge && winnerSkips(t, slCounter_));
    if (over && !screen::isVersusHold()) {
        match* m = t->pMatch_;
        if (attractMode()) {
            screen::setMode(usrAcLoop::kSTART);
        } else if (challenge) {
            // A finished mission leaves the shared screens: day 3 gives the parent's mode 13, day
            // 4 gives 14. After a replay on day 4 or later, this point is not reached, as the
            // replay has already gone to game set and match. An unfinished mission goes on to the
            // next serve, or to the change scene for type 66 with event 10.
            if (missionFinished()) {
                // The challenge parent's own screens: 13 the mission result,
                // 14 the total result.
                if (mtrLoopManager* parent = screen::findParent().manager)
                    parent->setMode(screen::challengeDay() < 4 ? 13 : 14);
            } else if (t->pChMatch_ != nullptr && t->pChMatch_->getType() == 66 && m != nullptr && m->checkEvent(10)) {
                screen::setMode(usrAcLoop::kCHANGEEND);
            } else {
                screen::setMode(usrAcLoop::kSTART);
            }
            // Runs for each challenge outcome, whether the mission goes on or ends.
            if (t->pHud_ != nullptr) t->pHud_->resetResult();
        } else if (m != nullptr && (m->isTiebreak_changeend() || m->checkEvent(10))) {
            screen::setMode(usrAcLoop::kCHANGEEND);
        } else {
            screen::setMode(usrAcLoop::kSTART);
        }
        restoreCamera(t);
        stopCheers(t);
        fade30(t);
    }
    ++slCounter_;
}

// Handles the early exit as well: a board that draw() has not yet erased is erased here.
void usrAcWinloseLoop::finish() {
    if (ucBoard_ != 0 && !challengeMode() && g_pTennis != nullptr && g_pTennis->pGameInfo_ != nullptr)
        g_pTennis->pGameInfo_->eraseCenterInfoBoard();
    ucBoard_ = 0;
    setSceneMode(false);
    release(pCaption_, pCaptionResource_);
    screen::closeCardWindows();
}

// ---- between games ----

usrAcChangeendLoop::~usrAcChangeendLoop() { release(pCaption_, pCaptionResource_); }

void usrAcChangeendLoop::init() {
    tennis* t = root();
    slCounter_ = 0;
    if (t == nullptr) return;
    if (t->pField_ != nullptr) t->pField_->setGlare(true);
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setPut_all();
    if (t->pBallManager_ != nullptr) t->pBallManager_->setDisp(false);
    if (t->pSound_ != nullptr) {
        t->pSound_->setBgm(0, kTRACK);
        t->pSound_->startBgm(0);
    }
    cheer(t, 2);
    sceneEnvironment(t);
    // The caption must exist before the choice below, because doChangeCourt() changes a model on
    // it.
    create(kCAPTION, 0, pCaption_, pCaptionResource_);

    const match* m = t->pMatch_;
    const long games = m != nullptr ? m->getGames(0) + m->getGames(1) : 0;
    const long points = m != nullptr ? m->getPoints(0) + m->getPoints(1) : 0;
    // In a tiebreak with points already played, the players change ends whatever the game count:
    // at 6-6 the sum is 12, which is even, but 4-2 in points still leads to a change.
    if (m != nullptr && m->isTiebreak() && points > 0) {
        doChangeCourt();
    } else {
        // Outside that case an odd sum changes ends: 2-1 is 3 games and does, 2-2 is 4 and does
        // not. A tiebreak with no points yet is judged here too, so 6-6 only swaps positions.
        if (games % 2 != 0) {
            doChangeCourt();
        } else {
            if (t->pCamera_ != nullptr) {
                const long stage = t->pField_ != nullptr ? t->pField_->stage : 0;
                // After exactly two games the stage's own camera scene plays; other even sums take
                // a random one from the shared entries, numbered from kSHARED_ENTRY up to kSHARED
                // - 1 above it.
                t->pCamera_->slSceneAnim_no = static_cast<int32_t>(
                    games == 2 ? kPOSITION_ENTRY + stage : kSHARED_ENTRY + _sRandom::getRandMT_U32() % kSHARED);
            }
            if (t->pGameInfo_ != nullptr) t->pGameInfo_->toggleServerSide();
            if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setPositionChangeMotion();
            officials(t, 4);
        }
        // Skipped while a tiebreak is under way, since its points carry on after the change of
        // ends.
        if (t->pGameInfo_ != nullptr) t->pGameInfo_->resetPointScore();
    }
    // The scene number has to be chosen by now, because saveCamera() resets the camera in its new
    // mode.
    saveCamera(t, camera::kMODE_CHANGEEND);
    setSceneMode(true);
    makeCrowd(t);
}

void usrAcChangeendLoop::doChangeCourt() {
    tennis* t = root();
    if (t == nullptr) return;
    vk_util::changeCurrentModel(pCaption_, 20, -1, 1);
    long r = static_cast<long>(_sRandom::getRandMT_U32() % kCHANGE_PICKS);
    // Avoids playing the same scene twice running: a repeated pick moves to the next one, and the
    // last wraps round to 0. slLast_ is not cleared by init(), so this holds from one change to
    // the next.
    if (r == slLast_) r = (r + 1) % kCHANGE_PICKS;
    slLast_ = r;
    if (t->pCamera_ != nullptr) {
        const long stage = t->pField_ != nullptr ? t->pField_->stage : 0;
        // Picks below kSHARED use the shared scenes; the rest use the single scene of the current
        // stage.
        t->pCamera_->slSceneAnim_no = static_cast<int32_t>(r < kSHARED ? kSHARED_ENTRY + r : kCHANGE_ENTRY + stage);
    }
    // The boards follow the players to the other end.
    if (t->pGameInfo_ != nullptr) t->pGameInfo_->flipEnds();
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setChangeendMotion();
    officials(t, 5);
}

void usrAcChangeendLoop::exec() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pGame_ != nullptr) t->pGame_->exec();
    const playerManager* pm = t->pPlayerManager_;
    // The scene lasts as long as its camera animation; with no camera it counts as finished and
    // ends at once.
    const bool animated = t->pCamera_ == nullptr || t->pCamera_->isVreelFinished();
    // The skip has its own wait here and uses the general button check, not the point winner's as
    // in the other scenes.
    const bool skipped = pm != nullptr && pm->check_skip_button(0) && slCounter_ > pm->getCnt_skip_changeend_max();
    if ((animated || skipped) && !screen::isVersusHold()) {
        screen::setMode(usrAcLoop::kSTART);
        restoreCamera(t);
        if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->resetEmotion_level();
        if (sound* s = t->pSound_) {
            // The change music from init() is stopped before the game's music is set and its
            // volume brought back.
            s->stopBgmAll();
            s->setBgm_game();
            s->setVol_game_all();
        }
        stopCheers(t);
        fade30(t);
    }
    ++slCounter_;
}

// No card windows are closed, because init() opened none.
void usrAcChangeendLoop::finish() {
    release(pCaption_, pCaptionResource_);
    setSceneMode(false);
}

// ---- game set and match ----

usrAcGamesetmatchLoop::~usrAcGamesetmatchLoop() { release(pPlate_, pPlateResource_); }

void usrAcGamesetmatchLoop::init() {
    tennis* t = root();
    slCounter_ = 0;
    if (t == nullptr) return;
    if (t->pGameInfo_ != nullptr) t->pGameInfo_->finish();
    if (t->pField_ != nullptr) t->pField_->setGlare(true);
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setGamesetmatchMotion();
    saveCamera(t, camera::kMODE_MATCH);
    makeCrowd(t);
    if (sound* s = t->pSound_) {
        // Everything is stopped first, then the match music is chosen and the volume reset, so
        // that the track starts at the right level.
        s->stopSoundAll();
        s->setBgm_match();
        s->resetVol();
        s->startBgm(2);
    }
    if (t->pFirstBall_ != nullptr) t->pFirstBall_->set_model_game_shadow();
    if (t->pBallManager_ != nullptr) t->pBallManager_->setDisp(false);
    if (t->pMatch_ != nullptr) t->pMatch_->setStatus_demo();
    cheer(t, 3);
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setPut_for_camera();

    create(kPLATE, 0, pPlate_, pPlateResource_);
    const long winner = t->pMatch_ != nullptr ? t->pMatch_->getWinner() : 0;
    // The winner's number is checked against the player table; a number out of range or an empty
    // slot gives controller 4, which counts as the computer below.
    const player* p = t->pPlayer_ != nullptr && winner >= 0 && winner < tennis::kPlayers ? t->pPlayer_[winner] : nullptr;
    const long controller = p != nullptr ? p->slPlayer : 4;
    H* h = pPlate_;
    auto finish = [h](int branch) {
        if (h != nullptr) h->finishBranch(branch);
    };
    const bool computer = controller < 0 || controller > 3;
    // Branches 21 to 23 hold the plate variants, and those not wanted are finished. Unless four
    // play, a human win keeps 23. With four, controller 0 keeps 21 and controller 1 keeps 22.
    if (t->slPlayerNum_ != 4) {
        if (!computer) {
            finish(21);
            finish(22);
        }
    } else if (controller == 0) {
        finish(22);
        finish(23);
    } else if (controller == 1) {
        finish(21);
        finish(23);
    }
    // A computer's win shows no plate: neither stepped nor drawn.
    if (computer && h != nullptr) {
        h->running = false;
        h->visible = false;
    }
    officials(t, 8);
    setSceneMode(true);
    screen::openCardWindows();
}

void usrAcGamesetmatchLoop::exec() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pGame_ != nullptr) t->pGame_->exec();
    screen::CardWrite::exec();
    // The winner may skip in the challenge mode too, unlike in the reactions.
    const bool over = slCounter_ > kLENGTH || winnerSkips(t, slCounter_);
    if (over && !screen::isVersusHold()) {
        // The challenge goes back to its parent's result screens by the same day rule as the
        // reactions: below day 4 mode 13, else 14. Other modes go on to the statistics.
        if (challengeMode()) {
            if (mtrLoopManager* parent = screen::findParent().manager)
                parent->setMode(screen::challengeDay() < 4 ? 13 : 14);
        } else {
            screen::setMode(usrAcLoop::kSTATS);
        }
        restoreCamera(t);
        stopCheers(t);
        fade30(t);
    }
    ++slCounter_;
}

// The camera and the crowd were already dealt with in exec(), so only the plate, the HUD's scene
// mode and the card windows remain.
void usrAcGamesetmatchLoop::finish() {
    release(pPlate_, pPlateResource_);
    setSceneMode(false);
    screen::closeCardWindows();
}
