#include "game/match/Game.h"

#include "game/ai/PendingAi.h"
#include "game/ball/BallManager.h"
#include "game/cloth/PendingCloth.h"
#include "game/core/MtrLoop.h"
#include "game/core/Vs.h"
#include "game/core/Tennis.h"
#include "game/court/PendingCourt.h"
#include "game/data/Card.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/match/Match.h"
#include "game/match/PendingGameCalls.h"
#include "game/match/Replay.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/PendingScreens.h"

namespace {

tennis* root() { return g_pTennis; }

bool inMode(long mode) {
    return g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr && g_pTennis->pLoopManager_->checkMode(mode);
}

}  // namespace

// ---- game ----

game::~game() { finish(); }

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
    if (t->pMatch_ != nullptr) {
        t->pMatch_->init();
        t->pMatch_->ready();
    }
    slFrame_ = 0;
}

void game::init() {
    tennis* t = root();
    if (t == nullptr) return;
    t->setSM_clearMode_for_game();
    if (t->pMatch_ != nullptr) t->pMatch_->init();
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->init();
    if (t->pBallManager_ != nullptr) t->pBallManager_->init();
    gameCalls::call("field::init");
    gameCalls::call("hud::initGame");
    if (t->pAudience_ != nullptr) t->pAudience_->init();
    if (t->pClothManager_ != nullptr) t->pClothManager_->init();
    if (t->pAiLearn_ != nullptr) t->pAiLearn_->initPerMatch();
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->initPerStage();

    slFrame_ = 0;
    if (t->pCamera_ != nullptr) {
        t->pCamera_->mode = 1;
        t->pCamera_->reset();
    }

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
    for (int32_t side = 0; side < 2; ++side)
        if (t->pCard_[side] != nullptr && t->pCard_[side]->isUsedCard() && windows != nullptr && windows->isActive())
            windows->window_open(side);
}

void game::exec() {
    tennis* t = root();
    if (t == nullptr) return;
    const bool frozen = t->pVs_ != nullptr && t->pVs_->isReq_vs_game() && !t->pVs_->isVs_stop();
    const bool slow = t->pReplay_ != nullptr && t->pReplay_->isSlow();
    if (frozen || slow) {
        if (slow) {
            t->pReplay_->execSlow();
            if (t->pClothManager_ != nullptr) t->pClothManager_->exec();
            gameCalls::call("vk_gameefx::exec");
            if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->execMotion();
        }
    } else {
        if (t->pMatch_ != nullptr) t->pMatch_->execCountTimer();
        if (t->pBallManager_ != nullptr) t->pBallManager_->exec();
        if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->exec();
        if (t->pBallManager_ != nullptr) t->pBallManager_->checkBallEvent();
        gameCalls::call("field::exec");
        gameCalls::call("hud::exec");
        if (t->pAudience_ != nullptr) t->pAudience_->exec();
        if (t->pClothManager_ != nullptr) t->pClothManager_->exec();
        gameCalls::call("vk_gameefx::exec");
        if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->exec();
    }

    t->procCamera();
    gameCalls::call("field::draw");
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->draw();
    if (t->pBallManager_ != nullptr) t->pBallManager_->draw();
    gameCalls::call("hud::draw");
    if (t->pAudience_ != nullptr) t->pAudience_->draw();
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->draw();
    if (t->pAiLearn_ != nullptr) t->pAiLearn_->debug_draw();
    ++slFrame_;
}

void game::restart(bool full) {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pMatch_ != nullptr) t->pMatch_->ready();
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->ready();
    if (t->pBallManager_ != nullptr) t->pBallManager_->resetPos();
    if (t->pReplay_ != nullptr) t->pReplay_->resetReplay_point();
    if (t->pClothManager_ != nullptr) t->pClothManager_->reset(-1);
    if (inMode(4)) {
        if (t->pChMatch_ != nullptr) t->pChMatch_->ready();
        gameCalls::call("hud::init_drawChallenge");
    }
    if (t->pAiLearn_ != nullptr) t->pAiLearn_->initPerPoint();
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->initPerPoint();
    if (t->pCamera_ != nullptr && t->pCamera_->mode != 19 && full) {
        t->pCamera_->reset();
        if (t->pAudience_ != nullptr) t->pAudience_->make(true, 0);
    }
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->setGame_env();
    slFrame_ = 0;
}

void game::restartPlusVk(bool full) {
    restart(full);
    gameCalls::call("vk_game_info::enable");
    gameCalls::call(inMode(4) ? "vk_game_info::initChallengeGameInfo" : "vk_game_info::initGameInfo");
}

void game::release_for_next() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->release_for_next();
    if (t->pClothManager_ != nullptr) t->pClothManager_->finish();
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->release_for_next();
    gameCalls::call("vk_gameefx::clearBallMarks");
}

void game::finish() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pReplay_ != nullptr) t->pReplay_->free_mem();
    if (t->pPlayerManager_ != nullptr) t->pPlayerManager_->finish();
    if (t->pBallManager_ != nullptr) t->pBallManager_->finish();
    if (t->pField_ != nullptr) gameCalls::call("field::finish");
    gameCalls::call("hud::finishGame");
    if (t->pAudience_ != nullptr) t->pAudience_->finish();
    if (t->pClothManager_ != nullptr) t->pClothManager_->finish();
    gameCalls::call("vk_gameefx::finish");
    gameCalls::call("vk_game_info::finish");
    if (t->pOfficialManager_ != nullptr) t->pOfficialManager_->finish();
    if (t->pCamera_ != nullptr) t->pCamera_->resetDofParam();
}

// ---- gameload ----

void gameload::init() {
    tennis* t = root();
    if (t == nullptr) return;
    if (t->pMatch_ != nullptr) t->pMatch_->resetFirstServer();
    if (t->pGame_ != nullptr) t->pGame_->setting();
    if (!(inMode(1) && tennis::slCountry_ == 2)) gameCalls::call("vk_card_info::restartCredit");
    t->startZrelk_collect();
    slDone_ = 0;
    gameCalls::fieldloadInit();
    if (t->pPlayerLoad_ != nullptr) t->pPlayerLoad_->init();
    if (t->pAudienceLoad_ != nullptr) t->pAudienceLoad_->init();
    if (t->pOfficialLoad_ != nullptr) t->pOfficialLoad_->init();
    slFrame_ = 0;
}

bool gameload::exec() {
    tennis* t = root();
    if ((slDone_ & kDONE_FIELD) == 0 && gameCalls::fieldloadExec()) slDone_ |= kDONE_FIELD;
    if ((slDone_ & kDONE_PLAYER) == 0 && t != nullptr && t->pPlayerLoad_ != nullptr && t->pPlayerLoad_->exec())
        slDone_ |= kDONE_PLAYER;
    if ((slDone_ & kDONE_AUDIENCE) == 0 && t != nullptr && t->pAudienceLoad_ != nullptr && t->pAudienceLoad_->exec())
        slDone_ |= kDONE_AUDIENCE;
    if ((slDone_ & kDONE_OFFICIAL) == 0 && t != nullptr && t->pOfficialLoad_ != nullptr && t->pOfficialLoad_->exec())
        slDone_ |= kDONE_OFFICIAL;
    ++slFrame_;
    return slDone_ == kDONE_ALL;
}

void gameload::finish() {
    tennis* t = root();
    gameCalls::call("vk_gameefx::clearEfx");
    gameCalls::call("fieldload::finish");
    if (t == nullptr) return;
    if (t->pPlayerLoad_ != nullptr) t->pPlayerLoad_->finish();
    if (t->pAudienceLoad_ != nullptr) t->pAudienceLoad_->finish();
    if (t->pOfficialLoad_ != nullptr) t->pOfficialLoad_->finish();
}
