/*
 * Runs the frames between loading a match and the first ball of each point. The set-up screen
 * resets the game and effects on its first frame, then asks for either the entrance or the point
 * start. The entrance places the players, picks a kind from game type and round, creates plate,
 * caption and boss effects for it, and plays until the camera animation, a frame limit or a skip
 * ends it. The point start restarts the game and counts down to play, with a longer countdown for
 * a heat-up point. All three reach their managers through the global root and test most pointers
 * first, and they hand over by setting the screen mode.
 */
#include "game/screen/arcade/AcStartLoops.h"

#include <string>

#include "game/ball/Ball.h"
#include "game/ball/BallManager.h"
#include "game/cloth/ClothManager.h"
#include "game/core/Fade.h"
#include "game/core/Impact.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/Field.h"
#include "game/effect/StartupFileList.h"
#include "game/effect/VkUtil.h"
#include "game/hud/GameInfo.h"
#include "game/hud/Hud.h"
#include "game/match/Game.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/challenge/ChLoop.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/screen/ScreenParent.h"
#include "game/screen/arcade/AcLoop.h"
#include "game/sound/Sound.h"
#include "sceneframe/Loader.h"
#include "sceneframe/VkManager.h"

namespace {

using H = KScene::VkHandle;

tennis* root() { return g_pTennis; }
// Slot 3 of the root's loops holds the arcade parent and slot 4 the challenge parent; a missing
// root or a loop of another type gives null, so callers test the result.
usrAcLoop* arcade() { return g_pTennis != nullptr ? dynamic_cast<usrAcLoop*>(g_pTennis->pLoop_[3]) : nullptr; }
usrChLoop* challenge() { return g_pTennis != nullptr ? dynamic_cast<usrChLoop*>(g_pTennis->pLoop_[4]) : nullptr; }
long round() { return g_pTennis != nullptr && g_pTennis->pMatch_ != nullptr ? g_pTennis->pMatch_->getRound() : 0; }
long stage() { return g_pTennis != nullptr && g_pTennis->pField_ != nullptr ? g_pTennis->pField_->stage : 0; }
// A missing root counts as singles; only a player number of 4 makes this false.
bool singles() { return g_pTennis == nullptr || g_pTennis->slPlayerNum_ != 4; }

// The slot is range-checked because it indexes the player array directly; a null result means no
// master player can be found.
player* masterPlayer() {
    tennis* t = root();
    if (t == nullptr || t->pPlayer_ == nullptr || t->pVs_ == nullptr) return nullptr;
    const long slot = t->pVs_->getGame_master_plno();
    return slot >= 0 && slot < tennis::kPlayers ? t->pPlayer_[slot] : nullptr;
}
bool masterContinuedPreBoss() {
    const player* p = masterPlayer();
    return p != nullptr && p->isContinued_pre_boss();
}

// The crowd of play: the reduced crowd where the stage shows it, else all.
void makePlayCrowd(tennis* t, bool reset, unsigned long shown) {
    if (t->pAudience_ == nullptr) return;
    const bool display = t->pPlayerManager_ != nullptr && t->pPlayerManager_->isAudience_disp();
    // The -1 turns into an unsigned value with all bits set.
    t->pAudience_->make(reset, display ? shown : static_cast<unsigned long>(-1));
}

// The mode is stored before reset() so that the reset runs with the new mode. Code that needs the
// old mode must save it beforehand, as the entrance does with slMode_save.
void resetCamera(tennis* t, int mode) {
    if (t->pCamera_ == nullptr) return;
    t->pCamera_->slMode = mode;
    t->pCamera_->reset();
}

void destroy(H*& h, KScene::VkResource*& r) { vk_util::destroyVelkoraData(1, &h, &r); }

}  // namespace

// ---- match set-up ----

void usrAcGameinitLoop::init() {
    tennis* t = root();
    if (t != nullptr) {
        if (t->pGame_ != nullptr) t->pGame_->init();
        // While the new-challenger music is flagged, sounds are left running here, and exec()
        // likewise leaves the music alone.
        if (t->pSound_ != nullptr && !t->pSound_->isBgm_new_challenger()) t->pSound_->stopSoundAll();
        if (screen::isRankingScene()) {
            if (t->pGameEfx_ != nullptr) t->pGameEfx_->init();
            if (usrAdvLoop* a = usrAdvLoop::root()) a->refreshTitleCredit();
        }
        if (screen::inTopMode(4)) {
            if (t->pGameEfx_ != nullptr) t->pGameEfx_->init();
            if (t->pGameInfo_ != nullptr) t->pGameInfo_->init();
            if (usrChLoop* c = challenge()) c->releaseMenu();
        }
        // Cleared in whichever mode the match is set up, as long as the challenge loop exists.
        if (usrChLoop* c = challenge()) c->ucBg_started_ = 0;
    }
    slCounter_ = 0;
}

void usrAcGameinitLoop::exec() {
    tennis* t = root();
    if (t != nullptr) t->procCamera();
    // The mode is requested on the first frame only; later frames, if there are any before the
    // change takes effect, just keep the camera moving.
    if (slCounter_ == 0) {
        // The ranking scene and top mode 4 have no entrance and go straight to the point start.
        // The match music therefore has to start here for them; on the other path handOver()
        // starts it.
        const bool toStart = screen::isRankingScene() || screen::inTopMode(4);
        screen::setMode(toStart ? usrAcLoop::kSTART : usrAcLoop::kENTRANCE);
        if (toStart && t != nullptr && t->pSound_ != nullptr && !t->pSound_->isBgm_new_challenger()) {
            t->pSound_->stopBgmAll();
            t->pSound_->setBgm_game();
        }
    }
    ++slCounter_;
}

// ---- entrance ----

long usrAcEntranceLoop::entranceKind() {
    // Outside top mode 3, or when the master continued before the boss, the plain stage intro is
    // used. Rounds count from 0, so r is one higher: in game type 0, round 4 gives kind 1 and
    // rounds 5 and up kind 3; in type 2, round 2 gives kind 2 and rounds 3 and up kind 4.
    tennis* t = root();
    if (t == nullptr || !screen::inTopMode(3) || masterContinuedPreBoss()) return 0;
    const long r = round() + 1;
    const long type = t->getGameType();
    if (type == 0) return r == 5 ? 1 : r >= 6 ? 3 : 0;
    if (type == 2) return r == 3 ? 2 : r >= 4 ? 4 : 0;
    return 0;
}

// Goes by stage 6 and game type 0 in top mode 3; the round is not looked at. A true result also
// proves that the root exists, which change2Ddata() relies on.
bool usrAcEntranceLoop::isSinglesFinalStage() const {
    return stage() == 6 && g_pTennis != nullptr && g_pTennis->getGameType() == 0 && screen::inTopMode(3);
}

void usrAcEntranceLoop::init() {
    tennis* t = root();
    slCounter_ = 0;
    bStarted_ = false;
    if (t == nullptr) return;
    if (t->pField_ != nullptr) {
        // Without a loader the light and shine data are null with size 0, and set2DLight() is
        // still called.
        KScene::Loader* files = KScene::Loader::instance_;
        const void* light = files != nullptr ? files->getData(g_startup_file_list[7]) : nullptr;
        const void* shine = files != nullptr ? files->getData(g_startup_file_list[8]) : nullptr;
        const int lightSize = files != nullptr ? static_cast<int>(files->getSize(g_startup_file_list[7])) : 0;
        const int shineSize = files != nullptr ? static_cast<int>(files->getSize(g_startup_file_list[8])) : 0;
        t->pField_->set2DLight({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f}, light, lightSize, shine,
                               shineSize);
    }
    if (t->pGame_ != nullptr) t->pGame_->restart(false);
    if (t->pPlayer_ != nullptr)
        for (int i = 0; i < tennis::kPlayers; ++i)
            if (player* p = t->pPlayer_[i]; p != nullptr && p->bEntry != 0) {
                // Players are centred in x and drawn in towards z = 0: a z of 1000 becomes 20. The
                // division works on the current z, so running it twice without placing the players
                // again would shrink it by 2500.
                p->vPos.x = 0.0f;
                p->vPos.z /= 50.0f;
            }
    if (t->pField_ != nullptr) t->pField_->setGlare(true);
    if (t->pBallManager_ != nullptr) {
        t->pBallManager_->setDisp(true);
        t->pBallManager_->set_model_game_shadow();
    }
    // The first ball is stopped, loses its locus flag and is moved far out along z for the scene.
    if (ball* b = t->pFirstBall_) {
        b->stopMotion();
        b->ulState_ &= ~ball::kST_LOCUS;
        b->vPos_.z = 10000.0f;
    }

    // The kind must be settled before the camera, the player motions and the effects, since all of
    // them are chosen by it.
    slKind_ = entranceKind();
    if (t->pCamera_ != nullptr) {
        // Kinds 1 to 4 take their entry from the opening table, for example kind 3 gives 208. Kind
        // 0 takes the stage's own intro, so stage 3 gives 152 + 3 = 155.
        t->pCamera_->slSceneAnim_no = slKind_ != 0 ? kOPENING_ENTRY[slKind_] : kSTAGE_INTRO_ENTRY + stage();
        // Saved before resetCamera() overwrites slMode.
        t->pCamera_->slMode_save = t->pCamera_->slMode;
        resetCamera(t, camera::kMODE_ENTRANCE);
    }
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setEntranceMotion(slKind_);
    if (t->pCamera_ != nullptr) t->pCamera_->setLook_down();

    if (t->pAudience_ != nullptr) t->pAudience_->make(true, 0);
    if (t->pMatch_ != nullptr) t->pMatch_->setStatus_demo();
    tennis::resetFramerate_mode();
    if (t->pAudience_ != nullptr) t->pAudience_->playKansei(2);

    initVelkoraSettings();
    // The plate handle is created by initVelkoraSettings(), so this call has to follow it. Kinds 1
    // to 4 show their opening first, and exec() plays the plate at frame 240.
    if (slKind_ == 0) playStageData();
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->setStatus(0);
    if (masterContinuedPreBoss() && t->pField_ != nullptr) t->pField_->setEnableDrawEntrance(false);
}

// Needs slKind_ to be set already, because the caption and the boss effect depend on it. The
// ranking scene keeps its game info untouched.
void usrAcEntranceLoop::initVelkoraSettings() {
    tennis* t = root();
    if (t == nullptr) return;
    const bool ranking = screen::isRankingScene();
    if (screen::inTopMode(3) || screen::inTopMode(1)) {
        if (t->pGameEfx_ != nullptr) t->pGameEfx_->init();
        if (!ranking) {
            if (t->pGameInfo_ != nullptr) t->pGameInfo_->init();
            if (usrAcLoop* a = arcade()) a->finishVelkoraSettings();
        }
        if (usrAdvLoop* a = usrAdvLoop::root()) a->refreshTitleCredit();
    }
    if (!ranking && t->pGameInfo_ != nullptr) t->pGameInfo_->clearGameInfo();
    // Stays on for the whole entrance; finish() switches it off again.
    if (t->pHud_ != nullptr) t->pHud_->sceneMode = true;

    // Old handles are destroyed before new ones are entered, so entering the scene again does not
    // lose track of earlier effects.
    destroy(pPlate_, pPlateResource_);
    destroy(pWhiteOut_, pWhiteOutResource_);
    destroy(pCaption_, pCaptionResource_);
    vk_util::entryVelkoraData(kINTRO_PLATE, 1, &pPlate_, &pPlateResource_);
    // Created for the singles final stage alone; elsewhere the handle stays out of use, hence the
    // null test before it is played.
    if (isSinglesFinalStage()) vk_util::entryVelkoraData(kWHITE_OUT, 1, &pWhiteOut_, &pWhiteOutResource_);
    vk_util::entryVelkoraData(kLIVE_CAPTION, 1, &pCaption_, &pCaptionResource_);
    // For the other kinds exec() plays the caption at frame 240. No game type test is needed
    // there, as a kind other than 0 comes from game types 0 and 2 only.
    if (pCaption_ != nullptr && t->getGameType() != 4 && slKind_ == 0) pCaption_->play();
    if (slKind_ == 3 || slKind_ == 4) {
        destroy(pBoss_, pBossResource_);
        vk_util::entryVelkoraData(kBOSS_INTRO, 1, &pBoss_, &pBossResource_);
        bossText_.setup(kROW_BOSS, pBoss_);
    }
}

// Fills the intro plate for the current round and stage by finishing the branches that do not
// apply and setting the momentum or model of the rest. The local helpers accept a missing plate,
// so the routine runs through without one.
void usrAcEntranceLoop::playStageData() {
    tennis* t = root();
    if (t == nullptr) return;
    H* h = pPlate_;
    const long type = t->getGameType();
    if (h != nullptr && type != 4) h->play();
    long n = round();
    bool final = false;
    auto finish = [h](int b) {
        if (h != nullptr) h->finishBranch(b);
    };
    auto momentum = [h](int b, long v) {
        if (h != nullptr) h->setCurrentMomentumId(b, -1, static_cast<int>(v));
    };
    // Shows a numbered round: the model on branch 5 takes the number itself and the momentum on
    // branch 6 one more. Round 2 thus gives model 2 and momentum 3.
    auto numbered = [&](long shown) {
        finish(7);
        vk_util::changeCurrentModel(h, 5, -1, static_cast<int>(shown));
        momentum(6, shown + 1);
    };
    if (type == 0) {
        if (n == 6) {
            final = true;
            finish(5);
            finish(6);
        } else {
            // Round 4 of game type 0 uses number 5 rather than 4, giving model 5 and momentum 6.
            // The doubles branch below does the same for its round 2.
            numbered(n == 4 ? 5 : n);
        }
        momentum(8, 1);
    } else if (type == 1) {
        finish(5);
        finish(6);
        momentum(8, 1);
    } else {
        if (n == 4) {
            final = true;
            finish(5);
            finish(6);
        } else {
            numbered(n == 2 ? 5 : n);
        }
        momentum(8, 2);
    }
    // The mark counts from 1 and the model on branch 4 from 0: stage 3 gives mark 4 and model 3,
    // while a final round gives mark 8 and model 7 whatever the stage.
    const long mark = final ? 8 : stage() + 1;
    momentum(2, mark);
    momentum(3, mark);
    momentum(9, mark);
    vk_util::changeCurrentModel(h, 4, -1, static_cast<int>(mark - 1));
}

// Called once per exec() frame and driven by exact frame numbers, so each step fires once as long
// as slCounter_ rises by one per call.
void usrAcEntranceLoop::change2Ddata() {
    if (isSinglesFinalStage()) {
        if (slCounter_ == 180 && pWhiteOut_ != nullptr) pWhiteOut_->play();
        // The entrance drawing stops on the frame at which a special entrance changes over to the
        // stage intro.
        if (slCounter_ == kSTAGE_INTRO_FRAME && g_pTennis->pField_ != nullptr)
            g_pTennis->pField_->setEnableDrawEntrance(false);
    }
    // The boss texts start at frame 60 and belong to kinds 3 and 4; these are the kinds for which
    // pBoss_ was created.
    if (slCounter_ != 60 || (slKind_ != 3 && slKind_ != 4)) return;
    H* h = pBoss_;
    if (h != nullptr) {
        h->play();
        h->finishBranch(20);
        if (slKind_ == 3) h->finishBranch(31);
    }
    vk_util::changeCurrentModel(h, 11, -1, 12);
    tennis* t = root();
    if (slKind_ == 3 && t != nullptr && t->pVs_ != nullptr && t->pPlayer_ != nullptr) {
        // The opponent is in slot 1 when the game master is 0, otherwise in slot 0. Character 14
        // gets its own name text here.
        const long opponent = t->pVs_->getGame_master() == 0 ? 1 : 0;
        if (t->pPlayer_[opponent] != nullptr && t->pPlayer_[opponent]->slChara == 14) bossText_.setText(2, "DUKE");
    }
    bossText_.setNumber(4, t != nullptr && t->pMatch_ != nullptr ? t->pMatch_->getKing_level() : 0);
}

void usrAcEntranceLoop::exec() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pGame_ != nullptr) t->pGame_->exec();
    const bool special = slKind_ >= 1 && slKind_ <= 4;
    const long c = slCounter_;
    // The call comes ten frames into the stage intro: at frame 10 normally, and at 250 for the
    // special kinds, whose intro starts at 240.
    if (c == (special ? 250 : 10) && t->getGameType() != 4 && t->pSound_ != nullptr) t->pSound_->playSe(9, 20);
    // The look-down is repeated on frames 0 and 1; the captured screen is released on frame 1,
    // after the new scene has had a frame to run.
    if (!bStarted_) {
        if (t->pCamera_ != nullptr) t->pCamera_->setLook_down();
        if (c >= 1) {
            bStarted_ = true;
            tennis::resetFramerate_mode();
            if (t->pFade_ != nullptr) t->pFade_->stopCapture_screen();
        }
    }
    // Picks the entrance music once, at frame 2. Stage 7 wins over the round; otherwise singles
    // round 4 plays 66 with a special opening or 71 without, and doubles round 2 plays 71. A track
    // left at -1 starts nothing.
    if (c == 2 && t->pSound_ != nullptr) {
        long track = -1;
        if (stage() == 7) {
            track = 69;
            t->pSound_->setVol_game_all();
        } else if (singles() && round() == 4) {
            track = special ? 66 : 71;
        } else if (!singles() && round() == 2) {
            track = 71;
        }
        if (track >= 0) {
            t->pSound_->setBgm(2, track);
            t->pSound_->setVol_entrance();
            t->pSound_->startBgm(2);
        }
    }
    change2Ddata();

    // A plain intro lasts as long as its camera animation and ends at once without a camera. A
    // special one has two parts, the opening and then from frame 240 the stage intro, and ends by
    // frame count at 481.
    bool done;
    if (!special) {
        done = t->pCamera_ == nullptr || t->pCamera_->isVreelFinished();
    } else {
        done = c >= kSPECIAL_FRAMES;
        if (c == kSTAGE_INTRO_FRAME) {
            if (t->pCamera_ != nullptr) {
                t->pCamera_->slSceneAnim_no = kSTAGE_INTRO_ENTRY + stage();
                resetCamera(t, camera::kMODE_ENTRANCE);
            }
            if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setEntranceMotion(0);
            playStageData();
            if (pCaption_ != nullptr) pCaption_->play();
        }
    }
    if (!done) {
        const playerManager* pm = t->pPlayerManager_;
        // A skip needs the button and more frames than the skip limit; without a player manager
        // the scene cannot be skipped.
        if (pm == nullptr || !pm->check_skip_button(1) || c <= pm->getCnt_skip_max()) {
            ++slCounter_;
            return;
        }
    }
    // handOver() may refuse while a versus hold is on. The counter still rises, so a finished
    // scene tries again on the next frame.
    handOver();
    ++slCounter_;
}

void usrAcEntranceLoop::handOver() {
    tennis* t = root();
    const bool attractMode = screen::inTopMode(1);
    if (!attractMode && screen::isVersusHold()) return;
    screen::setMode(usrAcLoop::kSTART);
    if (!attractMode && t->pFade_ != nullptr) t->pFade_->setFade(30);
    if (sound* se = t->pSound_) {
        const long r = round();
        // In these rounds only BGM 0 is stopped, so an entrance track started as BGM 2 is not cut
        // off; for kind 0 it fades out slowly instead. In the other rounds all music stops before
        // the match music is set.
        const bool late = singles() ? r == 4 || r == 6 : r == 2 || r == 4;
        if (late) {
            se->stopBgm(0);
            if (slKind_ == 0) se->setFade_out_long_bgm(2);
        } else {
            se->stopBgmAll();
        }
        se->setBgm_game();
    }
    if (t->pAudience_ != nullptr) t->pAudience_->stopKansei();
    if (t->pBallManager_ != nullptr) t->pBallManager_->setDisp(true);
}

// Reached from both finish() and the destructor, so it has to cope with effects that were already
// released or were never created.
void usrAcEntranceLoop::releaseEffects() {
    destroy(pPlate_, pPlateResource_);
    destroy(pWhiteOut_, pWhiteOutResource_);
    destroy(pBoss_, pBossResource_);
    bossText_.release();
    destroy(pCaption_, pCaptionResource_);
}

void usrAcEntranceLoop::finish() {
    releaseEffects();
    if (g_pTennis != nullptr && g_pTennis->pHud_ != nullptr) g_pTennis->pHud_->sceneMode = false;
}

// ---- point start ----

void usrAcStartLoop::init() {
    tennis* t = root();
    slHeatup_ = 0;
    slCount_ = kNORMAL;
    if (t == nullptr) return;
    match* m = t->pMatch_;
    // A first serve's fault or a let: the second serve follows.
    const bool again = m != nullptr && ((m->isFault() && !m->isDouble_fault()) || m->isLet());
    const bool ranking = screen::isRankingScene();
    // The replay buffer starts afresh for the point; exec() records into it from the first frame
    // of the countdown.
    if (t->pReplay_ != nullptr) t->pReplay_->reset();
    if (screen::inTopMode(4) && t->pChMatch_ != nullptr) t->pChMatch_->resetCounter();
    tennis::resetFramerate_mode();
    if (t->pFade_ != nullptr) t->pFade_->stopCapture_screen();
    if (t->pField_ != nullptr) t->pField_->setGlare(false);
    if (t->pBallManager_ != nullptr) t->pBallManager_->setDisp(true);

    long margin = 0;
    if (ranking) {
        if (t->pGame_ != nullptr) t->pGame_->restart(false);
        if (t->pField_ != nullptr) t->pField_->setSpeed(0);
    } else if (t->pGame_ != nullptr) {
        // The full restart is kept for the first serve of a heat-up point; a repeated serve and an
        // ordinary point take restartPlusVk().
        const bool heatup = m != nullptr && m->isHeatup(m->checkHeatup(margin));
        if (heatup && !again)
            t->pGame_->restart(false);
        else
            t->pGame_->restartPlusVk(false);
    }
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setMove_stop();
    if (m != nullptr) m->setEvent(0);
    // Kept for the whole countdown: exec() uses it for the crowd sound and to forbid skipping. The
    // ranking scene has no heat-up and stores 0.
    slHeatup_ = ranking || m == nullptr ? 0 : m->checkHeatup(margin);

    // A heat-up point is presented once, for 150 frames with the ready camera. After a fault or
    // let the same point goes through the short normal start instead.
    if (m != nullptr && m->isHeatup(slHeatup_) && !again) {
        m->setStatus_demo();
        if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setHeatupMotion();
        if (t->pCamera_ != nullptr) {
            // exec() goes back to this saved mode when the presentation ends, so it is set to the
            // game camera explicitly and not copied from the current mode.
            t->pCamera_->slMode_save = camera::kMODE_GAME;
            resetCamera(t, kCAMERA_READY);
        }
        makePlayCrowd(t, true, 0);
        if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setPut_for_heatup();
        const long type = t->getGameType();
        if ((type == 1 || type == 3) && t->pSound_ != nullptr) t->pSound_->setBgm_heatup();
        slCount_ = kPRESENTATION;
    } else {
        resetCamera(t, camera::kMODE_GAME);
        makePlayCrowd(t, false, 1);
        slCount_ = kNORMAL;
        if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setGame_env();
    }
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->setStatus(1);
}

void usrAcStartLoop::exec() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pGame_ != nullptr) t->pGame_->exec();
    if (t->pReplay_ != nullptr) t->pReplay_->rec();
    if (t->pVs_ != nullptr && t->pVs_->isReq_vs_game()) {
        // The count goes on falling during a versus request, but play cannot start. Once the
        // request ends with the count at or below 0, the point starts on that frame.
        --slCount_;
        return;
    }
    const long n = slCount_;
    // 149 is the second frame of a presentation, which starts at 150.
    if ((slHeatup_ == 5 || slHeatup_ == 6) && n == 149 && t->pAudience_ != nullptr) t->pAudience_->playKansei(4);
    // Closes the presentation in two steps: at 30 the fade starts and the crowd falls silent, and
    // from 29 the players, camera and crowd are put into their playing state.
    if (t->pCamera_ != nullptr && t->pCamera_->slMode == kCAMERA_READY) {
        if (n == 30) {
            if (t->pFade_ != nullptr) t->pFade_->setFade(30);
            if (t->pAudience_ != nullptr) t->pAudience_->stopKansei();
            if (t->pSound_ != nullptr) t->pSound_->stopVoice_audience();
            if (t->pClothManager_ != nullptr) t->pClothManager_->reset(-1);
        }
        // Tested as a range because a versus request can swallow the exact frame. Restoring the
        // camera mode takes slMode off the ready camera, which keeps the block from running again.
        if (n <= 29) {
            if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->ready();
            if (t->pMatch_ != nullptr) t->pMatch_->setStatus_ready();
            resetCamera(t, t->pCamera_->slMode_save);
            makePlayCrowd(t, false, 1);
            if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setGame_env();
        }
    }
    const playerManager* pm = t->pPlayerManager_;
    const bool heatupPoint = t->pMatch_ != nullptr && t->pMatch_->isHeatup(slHeatup_);
    // Skipping needs a normal point and a count that has fallen far enough: with a skip limit of
    // 10 it works from 20 downwards. Heat-up points play out in full.
    const bool skip = pm != nullptr && pm->check_skip_button_winner() && !heatupPoint &&
                      n <= kNORMAL - pm->getCnt_skip_max();
    if (n <= 0 || skip) {
        // The rest time is added just before play begins, in top mode 4 only.
        if (screen::inTopMode(4) && t->pChMatch_ != nullptr) t->pChMatch_->addTotal_rest_time();
        screen::setMode(usrAcLoop::kGAME);
    }
    --slCount_;
}
