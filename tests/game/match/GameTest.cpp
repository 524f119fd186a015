// The match update and its loader on the headless root: players on court by
// game type, what a frame runs while frozen or in slow motion (read at the
// real HUD and impact effects), the restart of a point, and the loader's
// stages without a stage to load.
#include <string>
#include <vector>

#include "game/ai/AiLearn.h"
#include "game/ball/Ball.h"
#include "game/ball/BallManager.h"
#include "game/cloth/ClothManager.h"
#include "game/core/Impact.h"
#include "game/core/Tennis.h"
#include "game/core/Vs.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/court/Camera.h"
#include "game/court/Audience2DManager.h"
#include "game/court/CourtOfficial.h"
#include "game/court/CourtOfficialLoad.h"
#include "game/court/CourtOfficialManager.h"
#include "game/court/MotionPlayer.h"
#include "game/player/PlayerLoad.h"
#include "game/hud/GameInfo.h"
#include "game/hud/Hud.h"
#include "game/match/Game.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/PendingScreens.h"
#include "game/screen/attract/AdvLoop.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using testsupport::MatchTest;

class GameTest : public MatchTest {
protected:
    game& g() { return *g_pTennis->pGame_; }
    gameload& load() { return *g_pTennis->pGameLoad_; }
    tennis& root() { return *g_pTennis; }
};

TEST_F(GameTest, PlayersOnCourtByGameType) {
    struct Case {
        long type;
        long before;
        long players;
    };
    const Case cases[] = {
        {4, 3, 3}, {4, 0, 2}, {4, 5, 2}, {4, 1, 1}, {2, 2, 4}, {3, 2, 4}, {0, 4, 2}, {1, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " with " + std::to_string(c.before));
        root().slGameType_ = c.type;
        root().slPlayerNum_ = c.before;
        root().slBallNum_ = 0;
        g().setting();
        EXPECT_EQ(c.players, root().slPlayerNum_);
        for (long i = 0; i < tennis::kPlayers; ++i) EXPECT_EQ(i < c.players ? 1 : 0, pl(i).bEntry) << i;
        EXPECT_EQ(1, root().slBallNum_);
        EXPECT_EQ(1, root().pBall_[0].ucActive_);
        EXPECT_EQ(0, root().pBall_[1].ucActive_);
        EXPECT_EQ(0, g().getFrame());
    }
}

// What ran in one frame.
struct Ran {
    long timer;
    long ballFrames;
    long playerExecs;
    long officialExecs;
    float officialMotions;
    long clothExecs;
    long cameraSteps;
    long playerDraws;
    long audienceExecs;
    long audienceLevel;
    long eventAge;
    uint32_t footprintFrame;
};

TEST_F(GameTest, AFrameWhileFrozenOrSlow) {
    struct Case {
        const char* name;
        bool request;
        bool stop;
        bool slow;
        bool plays;
    };
    const Case cases[] = {
        {"play", false, false, false, true},
        {"versus requested", true, false, false, false},
        {"versus requested, game stopped", true, true, false, true},
        {"slow replay", false, false, true, false},
        {"slow replay while versus requested", true, false, true, false},
    };
    start({.type = 0, .players = 2});
    g().setting();
    root().pField_->stage = 0;
    g().init();
    g().restart(true);
    root().pGameInfo_->setEnable(true);
    hud& h = *root().pHud_;
    vk_gameefx& efx = *root().pGameEfx_;
    tag_tex_fp_efx_data print;
    print.total = 1000;
    efx.addFootPrint(print);
    // The chair umpire's mode frames count its steps, a bare motion player
    // its motion steps.
    courtOfficial& chair = *root().pOfficialManager_->slot(0);
    chair.motion = new ma_motion();
    chair.motion->slPlayNum = 1;
    chair.motion->animBuff[0].fSpeed = 1.0f;
    chair.motion->animBuff[0].fLastFrame = 1.0e6f;
    replay& r = *root().pReplay_;
    r.alloc_mem();
    for (int f = 0; f < 16; ++f) r.rec();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pending versus request: side 1 asks while side 0 (the master)
        // is past idle; the master stopping in versus ends the freeze.
        vs& sides = *root().pVs_;
        sides.init();
        if (c.request) {
            sides.reqStart_game(0);
            sides.reqStart_game(1);
        }
        if (c.stop) sides.setVs_stop(0);
        ASSERT_EQ(sides.isReq_vs_game(), c.request);
        ASSERT_EQ(c.request && !sides.isVs_stop(), c.request && !c.stop);
        if (c.slow) {
            r.start();
            r.startSlow();
            r.exec();
            ASSERT_TRUE(r.isSlow());
        }
        // Every cloth on with a restart pending: a step serves the restart.
        hClothManager& cloth = *root().pClothManager_;
        cloth.setEnable(true, -1);
        cloth.reset(-1);
        auto clothSteps = [&] { return cloth.cloths.empty() || cloth.cloths[0]->resetRequest ? 0L : 1L; };
        auto now = [&] {
            return Ran{m().getJudge_timer(),
                       root().pBallManager_->getFrame(),
                       root().pPlayerManager_->slFrame,
                       static_cast<long>(chair.modeFrame),
                       chair.motion->animBuff[0].fFrame,
                       clothSteps(),
                       root().pCamera_->slFrame,
                       root().pPlayer_[0]->draws,
                       root().pAudience_->cheerFrame,
                       static_cast<long>(root().pAudience_->crowdLevel),
                       h.eventAge,
                       efx.getFootPrints().front().frame};
        };
        // A fault judged before the frame: its message shows in any frame.
        h.setEvent(match::kEVENT_FAULT);
        h.eventShown = false;
        // The crowd's draw moves level 1 on by one step on stage 1.
        root().pField_->stage = 1;
        root().pAudience_->crowdLevel = 1;
        const Ran before = now();
        const long frame = g().getFrame();
        g().exec();
        const Ran after = now();
        const long step = c.plays ? 1 : 0;
        EXPECT_EQ(before.timer - step, after.timer);
        EXPECT_EQ(before.ballFrames + step, after.ballFrames);
        EXPECT_EQ(before.playerExecs + step, after.playerExecs);
        EXPECT_EQ(before.officialExecs + step, after.officialExecs);
        // A played frame steps the motions too; the slow replay at its speed.
        if (c.plays || c.slow)
            EXPECT_GT(after.officialMotions, before.officialMotions);
        else
            EXPECT_EQ(before.officialMotions, after.officialMotions);
        EXPECT_EQ(before.clothExecs + (c.plays || c.slow ? 1 : 0), after.clothExecs);
        // The camera and every draw run in every frame.
        EXPECT_EQ(before.cameraSteps + 1, after.cameraSteps);
        EXPECT_EQ(before.playerDraws + 1, after.playerDraws);
        EXPECT_EQ(before.audienceExecs + step, after.audienceExecs);
        EXPECT_EQ(2, after.audienceLevel);
        EXPECT_TRUE(h.eventShown);
        EXPECT_EQ(match::kEVENT_FAULT, h.shownEvent);
        EXPECT_STREQ("FAULT", root().pGameInfo_->text(1));
        // The HUD's events age in play only; the court marks also in a
        // slow replay.
        EXPECT_EQ(step, after.eventAge);
        EXPECT_EQ(before.footprintFrame + (c.plays || c.slow ? 1 : 0), after.footprintFrame);
        if (c.plays || c.slow) {
            EXPECT_EQ(root().pFirstBall_->vPos_.x, efx.getStrip().getNewestPoint().x);
            EXPECT_EQ(root().pFirstBall_->vPos_.z, efx.getStrip().getNewestPoint().z);
        }
        EXPECT_EQ(frame + 1, g().getFrame());
        if (c.slow) r.restore();
    }
}

TEST_F(GameTest, RestartLeavesCameraAndCrowdUnlessFull) {
    struct Case {
        const char* name;
        int mode;
        bool full;
        bool reset;
    };
    const Case cases[] = {
        {"full restart", 1, true, true},
        {"restart(false)", 1, false, false},
        {"free camera", 19, true, false},
    };
    start({.type = 0, .players = 2});
    g().setting();
    g().init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g().exec();
        for (const auto& cloth : root().pClothManager_->cloths) cloth->resetRequest = false;
        root().pCamera_->slMode = c.mode;
        // A reset starts the mode's frame count again.
        root().pCamera_->slFrame = 7;
        // make(true, 0) rebuilds the crowd at level 0.
        root().pAudience_->crowdLevel = 5;
        root().pPlayer_[0]->slFrame = 99;
        root().pReplay_->setReplay_smash();
        g().restart(c.full);
        EXPECT_EQ(c.reset ? 0 : 7, root().pCamera_->slFrame);
        EXPECT_EQ(c.reset ? 0u : 5u, root().pAudience_->crowdLevel);
        // The rest of the point's start runs anyway.
        EXPECT_EQ(0, root().pPlayer_[0]->slFrame);
        EXPECT_FALSE(root().pReplay_->isSmash());
        for (const auto& cloth : root().pClothManager_->cloths) EXPECT_TRUE(cloth->resetRequest);
        EXPECT_EQ(0, g().getFrame());
    }
}

TEST_F(GameTest, InitSetsTheMatchUp) {
    start({.type = 0, .players = 2});
    g().setting();
    root().pField_->stage = 0;
    root().pCamera_->slMode = camera::kMODE_VK;
    root().pCamera_->slFrame = 7;
    root().pAudience_->crowdLevel = 5;
    g().init();
    // In play and set up: the in-play camera's base view.
    EXPECT_EQ(camera::kMODE_GAME, root().pCamera_->slMode);
    EXPECT_EQ(0, root().pCamera_->slFrame);
    EXPECT_FLOAT_EQ(79.0f, root().pCamera_->vecPos.y);
    EXPECT_EQ(0u, root().pAudience_->crowdLevel);
    EXPECT_FALSE(root().pOfficialManager_->idle);
    EXPECT_NE(nullptr, root().pOfficialManager_->slot(0));
    // A cloth for every player on court, all stopped, and hair stopped.
    ASSERT_EQ(2, root().pClothManager_->clothCount);
    for (const auto& cloth : root().pClothManager_->cloths) EXPECT_FALSE(cloth->isEnable);
    EXPECT_EQ(0, root().pPlayer_[0]->bHairDeform);
    EXPECT_EQ(1, root().pHud_->active);

    // The how-to-play scene of the attract mode has no crowd.
    setMode(1);
    static_cast<usrAdvLoop*>(root().pLoop_[1])->slAdvdemo_ = 2;
    root().pAudience_->crowdLevel = 5;
    g().init();
    EXPECT_EQ(5u, root().pAudience_->crowdLevel);
}

// Without a stage the court's stage never completes; the other stages
// finish in their own time and are never stepped again (the players' with
// nobody entered: one frame a slot; the officials' with no stage models to
// read: its optional steps only).
TEST_F(GameTest, LoaderStagesStepUntilDone) {
    root().pField_->stage = -1;
    load().init();
    for (int i = 0; i < 4; ++i) root().pPlayer_[i]->bEntry = 0;
    EXPECT_EQ(0, load().getDone());
    EXPECT_EQ(8, root().getZrelk_collect());
    // The crowd's models load in the background, in their own time.
    const int32_t expected[] = {0, 0, 0x8, 0xA, 0xA};
    for (int f = 0; f < 5; ++f) {
        EXPECT_FALSE(load().exec()) << f;
        EXPECT_EQ(expected[f], load().getDone() & ~gameload::kDONE_AUDIENCE) << f;
    }
    EXPECT_EQ(4, root().pPlayerLoad_->getStep());
    EXPECT_EQ(5, root().pOfficialLoad_->getStep());
    EXPECT_EQ(5, load().getFrame());
    load().finish();
    EXPECT_EQ(4, root().pPlayerLoad_->getStep());
    EXPECT_EQ(0, root().pPlayerLoad_->getIndex());
    EXPECT_EQ(nullptr, root().pFieldLoad_->pStageDb_);
}

TEST_F(GameTest, AnErrorAbandonsTheLoad) {
    load().init();
    load().exec();
    EXPECT_NE(4, root().pPlayerLoad_->getStep());
    EXPECT_NE(2, root().pOfficialLoad_->getStep());
    root().setError(tennis::kERROR_NO_JVS);
    EXPECT_EQ(2, root().pOfficialLoad_->getStep());
    EXPECT_EQ(4, root().pPlayerLoad_->getStep());
    EXPECT_EQ(0, root().pPlayerLoad_->getIndex());
}

TEST_F(GameTest, FinishAndReleaseForNext) {
    start({.type = 0, .players = 2});
    g().setting();
    root().pField_->stage = 0;
    g().init();
    ASSERT_NE(nullptr, root().pOfficialManager_->slot(0));
    root().pReplay_->alloc_mem();
    root().pGameEfx_->addBallMark(_sSerial::_sMatrix34::unit, 1.0f);
    g().release_for_next();
    EXPECT_TRUE(root().pGameEfx_->getBallMarks().empty());
    EXPECT_EQ(1, root().pPlayer_[0]->bEntry);
    EXPECT_EQ(nullptr, root().pOfficialManager_->slot(0));
    EXPECT_TRUE(root().pReplay_->isAlloc());
    g().finish();
    EXPECT_FALSE(root().pReplay_->isAlloc());
    EXPECT_EQ(0, root().pPlayer_[0]->bEntry);
    EXPECT_EQ(0, root().pHud_->active);
}

// The root deletes the court, the HUD, the boards and the effects before
// the match update, whose destructor then finishes without them.
TEST_F(GameTest, TheRootsEndFinishesTheMatchUpdateLast) {
    start({.type = 0, .players = 2});
    g().setting();
    g().init();
    g().restartPlusVk(true);
    game_.stop();
    EXPECT_EQ(nullptr, g_pTennis);
}

}  // namespace
