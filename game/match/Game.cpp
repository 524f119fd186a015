/*
 * Runs a match by calling, in a set order, the managers held by the root object g_pTennis. The
 * methods here keep little state of their own: a frame counter per class and, for the loader, a
 * mask of finished stages. gameload::init applies the match settings and starts four loaders, and
 * gameload::exec is polled until it returns true. game::init then resets the managers,
 * game::restart readies a point, and game::exec updates and draws one frame. Manager pointers are
 * tested for null before use, so a root with only some of them set still runs.
 */
#include "game/match/Game.h"

#include "game/ai/AiLearn.h"
#include "game/ball/BallManager.h"
#include "game/cloth/ClothManager.h"
#include "game/core/Impact.h"
#include "game/core/MtrLoop.h"
#include "game/core/Vs.h"
#include "game/core/Tennis.h"
#include "game/core/VkCardInfo.h"
#include "game/court/Field.h"
#include "game/court/FieldLoad.h"
#include "game/court/Audience2DLoad.h"
#include "game/court/Audience2DManager.h"
#include "game/court/Camera.h"
#include "game/court/CourtOfficialLoad.h"
#include "game/court/CourtOfficialManager.h"
#include "game/player/MotionLoad.h"
#include "game/player/PlayerLoad.h"
#include "game/data/Card.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/effect/VkUtil.h"
#include "game/hud/GameInfo.h"
#include "game/hud/Hud.h"
#include "game/match/Match.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/challenge/ChMatch.h"

namespace {

// Callers test the result for null and give up quietly, so these methods may be called before the
// root exists.
tennis* root() { return g_pTennis; }

// A missing root or loop manager counts as not being in the mode, so callers need no null tests of
// their own.
bool inMode(long mode) {
    return g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr && g_pTennis->pLoopManager_->checkMode(mode);
}

}  // namespace

// ---- game ----

game::~game() { finish(); }

// Fixes the number of players before the managers set themselves up. Types 0 and 1 play with 2,
// type 4 keeps a count from 1 to 4 and otherwise takes 2, and the remaining types play with 4. For
// type 4 a stored 3 stays 3, while 0 or 5 becomes 2.
void game::setting() {
    tennis* t = root();
    if (t == nullptr) return;
    const long type = t->getGameType();
    if (type == 0 || type == 1)
        t->slPlayerNum_ = 2;
    else if (type == 4)
        t->slPlayerNum_ = t->slPlayerNum_ >= 1 && t->slPlayerNum_ <= 4 ? t->slPlayerNum_ : 2;
    else
        t->slPlayerNum_ = 4;
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setting();
    t->slBallNum_ = 1;
    if (t->pBallManager_ != nullptr) t->pBallManager_->setting();
    // init must come first: it clears the score and picks the formation from which ready reads the
    // server. ready also writes that server into ball 0, so both follow the ball manager's
    // setting.
    if (t->pMatch_ != nullptr) {
        t->pMatch_->init();
        t->pMatch_->ready();
    }
    slFrame_ = 0;
}

// Brings the managers to the start of a match. The match is initialised here even if setting has
// already done so, which puts the score back to zero, but no point is readied; that is left to
// restart.
void game::init() {
    tennis* t = root();
    if (t == nullptr) return;
    t->setSM_clearMode_for_game();
    if (t->pMatch_ != nullptr) t->pMatch_->init();
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->init();
    if (t->pBallManager_ != nullptr) t->pBallManager_->init();
    if (t->pField_ != nullptr) t->pField_->init();
    if (t->pHud_ != nullptr) t->pHud_->initGame();
    if (t->pAudience_ != nullptr) t->pAudience_->init();
    if (t->pClothManager_ != nullptr) t->pClothManager_->init();
    if (t->pAiLearn_ != nullptr) t->pAiLearn_->initPerMatch();
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->initPerStage();

    slFrame_ = 0;
    // The mode is overwritten before the reset, so a debug camera mode, which restart would
    // respect, does not survive the start of a match.
    if (t->pCamera_ != nullptr) {
        t->pCamera_->slMode = camera::kMODE_GAME;
        t->pCamera_->reset();
    }

    // The value stays -1 outside mode 1 or when the loop is not a usrAdvLoop, and the crowd is
    // then made. Only the demos numbered 2 and 4 go without it.
    long advdemo = -1;
    if (inMode(1) && t->pLoop_[1] != nullptr)
        if (const auto* adv = dynamic_cast<const usrAdvLoop*>(t->pLoop_[1])) advdemo = adv->getAdvdemo();
    if (t->pAudience_ != nullptr && advdemo != 2 && advdemo != 4) t->pAudience_->make(true, 0);

    if (t->pPlayerManager_ != nullptr) {
        t->pPlayerManager_->cloth_stop_all();
        t->pPlayerManager_->hair_stop_all();
        t->pPlayerManager_->sm_down_all();
    }

    // The card windows name each side that plays with a card.
    CCardSlotWindowManager* windows = t->pCardManager_ != nullptr ? t->pCardManager_->slotWindow() : nullptr;
    // A side gets a window only if its card is in use and the window manager is active. Without a
    // card manager, windows is null and the loop opens nothing.
    for (int32_t side = 0; side < 2; ++side) {
        if (t->pCard_[side] != nullptr && t->pCard_[side]->isUsedCard() && windows != nullptr && windows->isActive()) {
            windows->window_open(side);
            windows->set_player_name(side, vk_util::str_player_name_[side]);
        }
    }
}

// Plays one frame in one of three ways: a normal update, a slow replay that moves only the replay,
// cloth, effects and officials' motion, or a freeze that updates none of the managers. The camera
// step and the drawing follow in all three, so the picture stays up during a freeze.
void game::exec() {
    tennis* t = root();
    if (t == nullptr) return;
    // A pending versus request holds play until the versus object reports its stop. If a slow
    // replay runs at the same time, the slow branch below still advances.
    const bool frozen = t->pVs_ != nullptr && t->pVs_->isReq_vs_game() && !t->pVs_->isVs_stop();
    const bool slow = t->pReplay_ != nullptr && t->pReplay_->isSlow();
    if (frozen || slow) {
        if (slow) {
            t->pReplay_->execSlow();
            if (t->pClothManager_ != nullptr) t->pClothManager_->exec();
            if (t->pGameEfx_ != nullptr) t->pGameEfx_->exec();
            if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->execMotion();
        }
    } else {
        // This must run first: it clears the previous frame's fault, let, out and similar events.
        // Placed after the judging, it would wipe events raised in the same frame.
        if (t->pMatch_ != nullptr) t->pMatch_->execCountTimer();
        if (t->pBallManager_ != nullptr) t->pBallManager_->exec();
        if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->exec();
        // Ball events are checked once both the ball and the players have moved, and before the
        // HUD updates.
        if (t->pBallManager_ != nullptr) t->pBallManager_->checkBallEvent();
        if (t->pField_ != nullptr) t->pField_->exec();
        if (t->pHud_ != nullptr) t->pHud_->exec();
        if (t->pAudience_ != nullptr) t->pAudience_->exec();
        if (t->pClothManager_ != nullptr) t->pClothManager_->exec();
        if (t->pGameEfx_ != nullptr) t->pGameEfx_->exec();
        if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->exec();
    }

    t->procCamera();
    if (t->pField_ != nullptr) t->pField_->draw();
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->draw();
    if (t->pBallManager_ != nullptr) t->pBallManager_->draw();
    if (t->pHud_ != nullptr) t->pHud_->draw();
    if (t->pAudience_ != nullptr) t->pAudience_->draw();
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->draw();
    if (t->pAiLearn_ != nullptr) t->pAiLearn_->debug_draw();
    // Frozen and slow frames are counted too, so getFrame measures frames shown, not frames of
    // play.
    ++slFrame_;
}

// Readies the next point without touching the games or sets. With full false, the camera and the
// crowd are left as they are.
void game::restart(bool full) {
    tennis* t = root();
    if (t == nullptr) return;
    // The match goes first because ready applies a pending change of ends and settles the server;
    // the managers readied after it then find the new formation.
    if (t->pMatch_ != nullptr) t->pMatch_->ready();
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->ready();
    if (t->pBallManager_ != nullptr) t->pBallManager_->resetPos();
    if (t->pReplay_ != nullptr) t->pReplay_->resetReplay_point();
    if (t->pClothManager_ != nullptr) t->pClothManager_->reset(-1);
    if (inMode(4)) {
        if (t->pChMatch_ != nullptr) t->pChMatch_->ready();
        if (t->pHud_ != nullptr) t->pHud_->init_drawChallenge();
    }
    if (t->pAiLearn_ != nullptr) t->pAiLearn_->initPerPoint();
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->initPerPoint();
    // In the second debug mode the camera is left alone, and the crowd is not made again either,
    // even when full is true.
    if (t->pCamera_ != nullptr && t->pCamera_->slMode != camera::kMODE_DEBUG2 && full) {
        t->pCamera_->reset();
        if (t->pAudience_ != nullptr) t->pAudience_->make(true, 0);
    }
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setGame_env();
    slFrame_ = 0;
}

void game::restartPlusVk(bool full) {
    restart(full);
    tennis* t = root();
    // restart returns early on a null root, so the root is tested again here. Without boards the
    // point is still restarted.
    vk_game_info* boards = t != nullptr ? t->pGameInfo_ : nullptr;
    if (boards == nullptr) return;
    // hud::drawEvent waits for the boards to be enabled.
    boards->setEnable(true);
    if (inMode(4))
        boards->initChallengeGameInfo();
    else
        boards->initGameInfo();
}

// Lighter than finish: only players, cloth, officials and ball marks are let go. The ball, field,
// HUD and crowd managers are not called, so they carry over to the next match.
void game::release_for_next() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->release_for_next();
    if (t->pClothManager_ != nullptr) t->pClothManager_->finish();
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->release_for_next();
    if (t->pGameEfx_ != nullptr) t->pGameEfx_->clearBallMarks();
}

// The destructor calls this as well, so after an explicit finish it runs a second time and calls
// the managers still set on the root again. The match is not touched here, so its result can still
// be read.
void game::finish() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pReplay_ != nullptr) t->pReplay_->free_mem();
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->finish();
    if (t->pBallManager_ != nullptr) t->pBallManager_->finish();
    if (t->pField_ != nullptr) t->pField_->finish();
    if (t->pHud_ != nullptr) t->pHud_->finishGame();
    if (t->pAudience_ != nullptr) t->pAudience_->finish();
    if (t->pClothManager_ != nullptr) t->pClothManager_->finish();
    if (t->pGameEfx_ != nullptr) t->pGameEfx_->finish();
    if (t->pGameInfo_ != nullptr) t->pGameInfo_->finish();
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->finish();
    if (t->pCamera_ != nullptr) t->pCamera_->resetDofParam();
}

// ---- gameload ----

void gameload::init() {
    // The first-server mark is cleared before setting, because setting reaches match::init, which
    // decides the first server.
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pMatch_ != nullptr) t->pMatch_->resetFirstServer();
    if (t->pGame_ != nullptr) t->pGame_->setting();
    // Credit is restarted except in mode 1 when the country value is 2.
    if (t->pVkCardInfo_ != nullptr && !(inMode(1) && tennis::slCountry_ == 2)) t->pVkCardInfo_->restartCredit();
    t->startZrelk_collect();
    // Clearing the mask makes exec poll all four loaders again, so a second load does not finish
    // on the first one's bits.
    slDone_ = 0;
    if (t->pFieldLoad_ != nullptr) t->pFieldLoad_->init();
    if (t->pPlayerLoad_ != nullptr) t->pPlayerLoad_->init();
    if (t->pAudienceLoad_ != nullptr) t->pAudienceLoad_->init();
    if (t->pOfficialLoad_ != nullptr) t->pOfficialLoad_->init();
    slFrame_ = 0;
}

// Polls each unfinished loader once per call and sets its bit when it reports true; a finished
// loader is not called again. With field and players done the mask is 0x3, and the result stays
// false until it reaches 0xF. All four loaders must therefore exist for loading to end.
bool gameload::exec() {
    tennis* t = root();
    if ((slDone_ & kDONE_FIELD) == 0 && t != nullptr && t->pFieldLoad_ != nullptr && t->pFieldLoad_->exec())
        slDone_ |= kDONE_FIELD;
    if ((slDone_ & kDONE_PLAYER) == 0 && t != nullptr && t->pPlayerLoad_ != nullptr && t->pPlayerLoad_->exec())
        slDone_ |= kDONE_PLAYER;
    if ((slDone_ & kDONE_AUDIENCE) == 0 && t != nullptr && t->pAudienceLoad_ != nullptr && t->pAudienceLoad_->exec())
        slDone_ |= kDONE_AUDIENCE;
    if ((slDone_ & kDONE_OFFICIAL) == 0 && t != nullptr && t->pOfficialLoad_ != nullptr && t->pOfficialLoad_->exec())
        slDone_ |= kDONE_OFFICIAL;
    ++slFrame_;
    return slDone_ == kDONE_ALL;
}

// Ends the loaders but leaves the mask alone, so getDone keeps its value until the next init.
void gameload::finish() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pGameEfx_ != nullptr) t->pGameEfx_->clearEfx();
    if (t->pFieldLoad_ != nullptr) t->pFieldLoad_->finish();
    if (t->pPlayerLoad_ != nullptr) t->pPlayerLoad_->finish();
    if (t->pAudienceLoad_ != nullptr) t->pAudienceLoad_->finish();
    if (t->pOfficialLoad_ != nullptr) t->pOfficialLoad_->finish();
}
