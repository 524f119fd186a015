// What the HUD and the boards reach of the root's other objects, beside the
// match's own way (MatchPeers.h). Each answer holds without a root.
#pragma once

#include "game/court/Camera.h"
#include "game/match/Match.h"
#include "game/match/MatchPeers.h"
#include "game/sound/Sound.h"

class hud;
class vk_game_info;

namespace hudPeers {

inline match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }
inline field* court() { return g_pTennis != nullptr ? g_pTennis->pField_ : nullptr; }
inline camera* director() { return g_pTennis != nullptr ? g_pTennis->pCamera_ : nullptr; }
inline hud* theHud() { return g_pTennis != nullptr ? g_pTennis->pHud_ : nullptr; }
inline vk_game_info* boards() { return g_pTennis != nullptr ? g_pTennis->pGameInfo_ : nullptr; }
inline void playSe(unsigned long sheet, unsigned long cue) {
    if (g_pTennis != nullptr && g_pTennis->pSound_ != nullptr) g_pTennis->pSound_->playSe(sheet, cue);
}
inline bool isDoubles() { return matchPeers::playersOnCourt() > 2; }
// The players on court: 2 in singles, 4 in doubles.
inline long onCourt() { return isDoubles() ? 4 : 2; }
// The game master's player, or null.
inline player* gameMaster() {
    vs* v = matchPeers::versus();
    if (v == nullptr || !v->isThere_game_master()) return nullptr;
    return matchPeers::playerAt(v->getGame_master_plno());
}

}  // namespace hudPeers
