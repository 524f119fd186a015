// The match's way to the root's other objects: the players, the settings,
// the game type and mode, the challenge judge, the versus sides, the court,
// the sound and ball 0. Each answer holds when a peer is missing (no root in
// a tool or a test): a spare player or ball, no settings, no mode, no sound.
#pragma once

#include "game/ai/AiLearn.h"
#include "game/ball/Ball.h"
#include "game/core/MtrLoop.h"
#include "game/core/Vs.h"
#include "game/core/Tennis.h"
#include "game/court/Field.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "game/screen/PendingScreens.h"
#include "game/screen/attract/AdvLoop.h"
#include "game/screen/challenge/ChMatch.h"

namespace matchPeers {

// Slots are taken & 3, so outside values never index past the four players.
inline player* playerAt(long slot) {
    static player spare;
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr) return &spare;
    player* p = g_pTennis->pPlayer_[slot & 3];
    return p != nullptr ? p : &spare;
}
// Ball 0 as the match judges it: bounce count, smash flag, last hitter and
// the serve-flight bit of its state.
inline ball& ball0() {
    static ball spare;
    return g_pTennis != nullptr && g_pTennis->pFirstBall_ != nullptr ? *g_pTennis->pFirstBall_ : spare;
}
inline sound* soundOf() { return g_pTennis != nullptr ? g_pTennis->pSound_ : nullptr; }
inline backup* backupOf() { return g_pTennis != nullptr ? g_pTennis->pBackup_ : nullptr; }
inline long gameType() { return g_pTennis != nullptr ? g_pTennis->getGameType() : 0; }
inline long playersOnCourt() { return g_pTennis != nullptr ? g_pTennis->slPlayerNum_ : 2; }
inline bool isTopMode(long mode) {
    return g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr && g_pTennis->pLoopManager_->checkMode(mode);
}
inline bool isAttractPlay() { return isTopMode(1); }
inline bool isChallengePlay() { return isTopMode(4); }
inline ch_match* challenge() { return g_pTennis != nullptr ? g_pTennis->pChMatch_ : nullptr; }
inline playerManager* players() { return g_pTennis != nullptr ? g_pTennis->pPlayerManager_ : nullptr; }
inline ai_learn* learners() { return g_pTennis != nullptr ? g_pTennis->pAiLearn_ : nullptr; }
inline vs* versus() { return g_pTennis != nullptr ? g_pTennis->pVs_ : nullptr; }
inline replay* theReplay() { return g_pTennis != nullptr ? g_pTennis->pReplay_ : nullptr; }
inline long stageNumber() {
    return g_pTennis != nullptr && g_pTennis->pField_ != nullptr ? g_pTennis->pField_->stage : -1;
}
inline void setStage(long stage) {
    if (g_pTennis != nullptr && g_pTennis->pField_ != nullptr) g_pTennis->pField_->stage = static_cast<int>(stage);
}

}  // namespace matchPeers
