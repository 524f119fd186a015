/*
 * Plays a point from the rally to the choice of the screen that follows. The first loop runs the
 * game until the match reports the judge status, the second settles scores and card data once a
 * match or mission is over, and the third lets the play run on while the boards slide away and
 * then picks the next screen. All three work on the objects of the g_pTennis root, step the game
 * each frame and put off their screen change during a versus hold. The replay is recorded in the
 * first two loops only.
 */
#include "game/screen/arcade/AcPointLoops.h"

#include "game/ball/Ball.h"
#include "game/ball/BallManager.h"
#include "game/core/Fade.h"
#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/Field.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/hud/GameInfo.h"
#include "game/hud/Hud.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/PlayerManager.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/screen/ScreenCard.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/arcade/AcLoop.h"
#include "game/sound/Sound.h"
#include "sceneframe/Scene.h"
#include "sceneframe/VkManager.h"

namespace {

tennis* root() { return g_pTennis; }

bool challengeMode() { return screen::inTopMode(4); }

// False outside the challenge mode, even when a judge object exists, so arcade code can call it
// freely.
bool missionFinished() {
    const tennis* t = root();
    return challengeMode() && t != nullptr && t->pChMatch_ != nullptr && t->pChMatch_->isFinished();
}

}  // namespace

// ---- rally ----

void usrAcGameLoop::init() {
    tennis* t = root();
    slCounter_ = 0;
    if (t == nullptr) return;
    match* m = t->pMatch_;
    if (m != nullptr) m->checkEvent(0);
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setMove_ok();
    if (t->pBallManager_ != nullptr) t->pBallManager_->setDisp(true);
    if (t->pSound_ != nullptr) t->pSound_->startBgm(0);
    long margin = 0;
    // Without a match, or in the ranking scene, the kind is 0 and checkHeatup() is not called.
    const long kind = m == nullptr || screen::isRankingScene() ? 0 : m->checkHeatup(margin);
    camera* cam = t->pCamera_;
    // Only a camera still in the ready mode is put back to its saved mode and reset. The audience
    // is rebuilt in the same step, with 1 when it is displayed and otherwise with -1 converted to
    // the largest unsigned long.
    if (m != nullptr && m->isHeatup(kind) && cam != nullptr && cam->slMode == camera::kMODE_READY) {
        cam->slMode = cam->slMode_save;
        cam->reset();
        if (t->pAudience_ != nullptr) {
            const bool display = t->pPlayerManager_ != nullptr && t->pPlayerManager_->isAudience_disp();
            t->pAudience_->make(false, display ? 1 : static_cast<unsigned long>(-1));
        }
        if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setGame_env();
    }
}

void usrAcGameLoop::exec() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pGame_ != nullptr) t->pGame_->exec();
    // Recorded after the game's step, so the replay takes in the frame just played. The last ball
    // position is stored below, after this record and before the screen changes.
    if (t->pReplay_ != nullptr) t->pReplay_->rec();
    if (t->pMatch_ != nullptr && t->pMatch_->isStatus_judge() && !screen::isVersusHold()) {
        if (t->pReplay_ != nullptr) t->pReplay_->setLast_ball_pos();
        // There is no return here: the game time, card and mission counters below still count the
        // frame in which the rally ends.
        screen::setMode(usrAcLoop::kJUDGE);
    }
    if (t->pMatch_ != nullptr) t->pMatch_->addGame_time();
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->addCard_update();
    if (challengeMode() && t->pChMatch_ != nullptr) t->pChMatch_->execCounter();
    if (t->pField_ != nullptr) t->pField_->setGlare(false);
    if (KScene::Scene::instance_ != nullptr) KScene::Scene::instance_->pendingFrameValues().dof = KScene::DofParam(0, 0, 0);
    ++slCounter_;
}

// ---- end of the point ----

void usrAcJudgeLoop::init() {
    tennis* t = root();
    slCounter_ = 0;
    if (t == nullptr) return;
    playerManager* pm = t->pPlayerManager_;
    const match* m = t->pMatch_;
    // Results are calculated only when the match or the mission is over; after an ordinary point
    // this block is skipped. The challenge judge calculates its own score, while the arcade
    // calculates the players' scores and card data.
    if ((m != nullptr && m->isMatch()) || missionFinished()) {
        if (challengeMode()) {
            if (t->pChMatch_ != nullptr) t->pChMatch_->calcResult_score();
        } else if (pm != nullptr) {
            pm->calcScore();
            pm->calcCard_data();
        }
        // The write is requested after the calculations above, so the card data are up to date by
        // then. It needs the end of play or the closing time without a challenge.
        if (pm != nullptr && (pm->isPlay_end() || pm->isClose_setting_time_without_challenge())) {
            pm->setCard_write();
            screen::CardWrite::request();
        }
    }
    if (pm != nullptr) pm->setPlay_end_continue();
    if (t->pFirstBall_ != nullptr && t->pFirstBall_->isMotionPlaying() && t->pBallManager_ != nullptr)
        t->pBallManager_->setDisp(false);
    if (pm != nullptr) {
        pm->calcEmotion_level();
        pm->setEmoMotion(false);
    }
    screen::openCardWindows();
}

void usrAcJudgeLoop::exec() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pGame_ != nullptr) t->pGame_->exec();
    if (t->pReplay_ != nullptr) t->pReplay_->rec();
    screen::CardWrite::exec();
    // There is no minimum time here: the first frame without a versus hold already asks for the
    // pass screen, after the game, the replay and the card write have had their turn.
    if (!screen::isVersusHold()) screen::setMode(usrAcLoop::kPASS);
    ++slCounter_;
}

void usrAcJudgeLoop::finish() { screen::closeCardWindows(); }

// ---- after the point ----

usrAcPassLoop::Next usrAcPassLoop::next() {
    const tennis* t = root();
    const match* m = t != nullptr ? t->pMatch_ : nullptr;
    const bool secondServe = m != nullptr && ((m->isFault() && !m->isDouble_fault()) || m->isLet());
    const bool challenge = challengeMode();
    const ch_match* judge = t != nullptr ? t->pChMatch_ : nullptr;
    const bool finished = missionFinished();
    if (secondServe && !(challenge && finished)) return kNEXT_START;
    const bool success = judge != nullptr && judge->isSuccess();
    if (challenge) {
        if (finished) return success ? kNEXT_WINLOSE : kNEXT_RESULT;
        return success ? kNEXT_WINLOSE : kNEXT_START;
    }
    if (screen::isRankingScene()) return kNEXT_START;
    if (t != nullptr && t->pReplay_ != nullptr && t->pReplay_->isReplay_point()) return kNEXT_REPLAY;
    return kNEXT_WINLOSE;
}

void usrAcPassLoop::init() {
    tennis* t = root();
    slCounter_ = 0;
    if (t == nullptr) return;
    hud* h = t->pHud_;
    if (h != nullptr) h->sceneMode = true;
    if (!screen::isRankingScene() && t->pGameInfo_ != nullptr) {
        if (h != nullptr && h->speedCount > 0) t->pGameInfo_->finishSpeedMeter();
        t->pGameInfo_->finishPointBoard();
        t->pGameInfo_->finishStageBoard();
    }
    // The meter is closed above only while its count is still running, but the count is set to -1
    // in every case, the ranking scene included.
    if (h != nullptr) h->speedCount = -1;
    screen::openCardWindows();
}

void usrAcPassLoop::exec() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pGame_ != nullptr) t->pGame_->exec();
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setEmoMotion_for_pass();
    // Worked out anew every frame, so the screen chosen at the end follows the state of that last
    // frame, not the state at the start of the pass.
    const Next follow = next();
    const long c = slCounter_;
    const bool challenge = challengeMode();
    // The counter passes 1 once per pass, so the wipe and the replay music start a single time.
    if (follow == kNEXT_REPLAY && c == 1) {
        if (t->pVkCardInfo_ != nullptr) t->pVkCardInfo_->changeWipeResource(1.0f);
        if (t->pSound_ != nullptr) t->pSound_->playBgm_replay();
    }
    if (hud* h = t->pHud_) {
        // Each value moves on by one step a frame and stops at kSLIDE_END, so a board whose slide
        // is done keeps getting its last frame. The first value drives the left plate or the
        // challenge board, the second the right plate, which the challenge does not have.
        for (float& v : h->plateValue) {
            v += kSLIDE_STEP;
            if (v == kSLIDE_END - 1.0f) v = kSLIDE_END;
            if (v > kSLIDE_END) v = kSLIDE_END;
        }
        const vk_game_info* boards = t->pGameInfo_;
        if (boards != nullptr && h->plateValue[0] <= kSLIDE_END) {
            KScene::VkHandle* point = challenge ? boards->challengeBoard(vk_game_info::kCH_INFO_BOARD)
                                                : boards->board(vk_game_info::kLEFT_PLATE);
            if (point != nullptr) point->setFrame(h->plateValue[0]);
            if (!challenge)
                if (KScene::VkHandle* stageBoard = boards->board(vk_game_info::kRIGHT_PLATE))
                    stageBoard->setFrame(h->plateValue[1]);
        }
    }
    screen::CardWrite::exec();
    const match* m = t->pMatch_;
    const bool firstFault = m != nullptr && m->isFault() && !m->isDouble_fault();
    if (c == 30 && !firstFault && t->pAudience_ != nullptr) t->pAudience_->playKansei(0);
    // The counter starts at 0 and must exceed the length, so the arcade leaves at count 61 and the
    // challenge at 31 at the earliest. A versus hold stretches this.
    const long length = challenge ? 30 : 60;
    if (c > length && !screen::isVersusHold()) {
        switch (follow) {
            case kNEXT_START:
                screen::setMode(usrAcLoop::kSTART);
                if (t->pFade_ != nullptr) t->pFade_->setFade(30);
                break;
            case kNEXT_WINLOSE:
                screen::setMode(usrAcLoop::kWINLOSE);
                if (t->pFade_ != nullptr) t->pFade_->setFade(30);
                break;
            case kNEXT_RESULT:
                if (t->pMatch_ != nullptr) t->pMatch_->checkEvent(12);
                // The challenge parent's own screens: 14 the total result,
                // 13 the mission result.
                if (mtrLoopManager* parent = screen::findParent().manager)
                    parent->setMode(screen::challengeDay() > 3 ? 14 : 13);
                if (t->pHud_ != nullptr) t->pHud_->resetResult();
                if (t->pFade_ != nullptr) t->pFade_->setFade(30);
                break;
            case kNEXT_REPLAY:
                screen::setMode(usrAcLoop::kREPLAY);
                break;
        }
        if (t->pAudience_ != nullptr) t->pAudience_->stopKansei();
    }
    ++slCounter_;
}

// Pairs with init(): the card windows opened there are closed and the HUD's scene mode is switched
// off again.
void usrAcPassLoop::finish() {
    screen::closeCardWindows();
    if (g_pTennis != nullptr && g_pTennis->pHud_ != nullptr) g_pTennis->pHud_->sceneMode = false;
}
