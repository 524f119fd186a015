// What the card and score bookkeeping reads of the rest of the game: the
// root's match, backup, challenge judge, players, game type and loop mode, the shared draws and the
// cabinet's calendar time. Each answers plainly when the root or the object
// is missing, so the bookkeeping runs on a bare player too.
#pragma once

#include <cstdint>

#include "device/board/Devices.h"
#include "game/core/MtrLoop.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/screen/challenge/ChMatch.h"
#include "src/scene/Random.h"

namespace playercard {

inline match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }
inline backup* theBackup() { return g_pTennis != nullptr ? g_pTennis->pBackup_ : nullptr; }
inline ch_match* theJudge() { return g_pTennis != nullptr ? g_pTennis->pChMatch_ : nullptr; }
inline long gameType() { return g_pTennis != nullptr ? g_pTennis->getGameType() : 0; }
inline bool challengeMode() {
    return g_pTennis != nullptr && g_pTennis->pLoopManager_ != nullptr && g_pTennis->pLoopManager_->checkMode(4);
}
inline bool eventRunning() {
    const backup* b = theBackup();
    return b != nullptr && b->isEvent();
}
inline uint32_t randomDraw() { return _sRandom::getRandMT_U32(); }
// Seconds since 1970 on the cabinet's clock; 0 without one.
inline int64_t calendarNow() {
    device::Clock* clock = device::devices().clock;
    return clock != nullptr ? clock->epochSeconds() : 0;
}
// The root's player in a slot; null without a root.
inline player* slotPlayer(long slot) {
    if (g_pTennis == nullptr || g_pTennis->pPlayer_ == nullptr) return nullptr;
    return g_pTennis->pPlayer_[slot & 3];
}
// Each entered player in slot order.
template <class Each>
void eachEntry(Each each) {
    for (long i = 0; i < 4; ++i)
        if (player* p = slotPlayer(i); p != nullptr && p->bEntry != 0) each(*p);
}
// Adds and stops at the top instead of wrapping.
inline uint32_t addSaturated(uint32_t a, uint32_t b) { return a > UINT32_MAX - b ? UINT32_MAX : a + b; }

}  // namespace playercard
