// What the shot target, the swing search and the impact point share: the
// root's peers with their answers when one is missing (a tool or a test),
// the court's lines and the half-court and yaw helpers. Private to the
// players' stroke sources.
#pragma once

#include <cmath>

#include "game/ball/Ball.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"

namespace strokes {

inline const tnsPlayerTuning& tuning() {
    static const tnsPlayerTuning defaults{};
    return g_pTennis != nullptr && g_pTennis->pPlayerManager_ != nullptr ? g_pTennis->pPlayerManager_->tuning
                                                                         : defaults;
}
inline float frameScale() { return g_pTennis != nullptr ? g_pTennis->fSpeedScale_ : 1.0f; }
inline const match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }
inline ball* ball0() { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }

// The court's lines: the match's, or the standard court without one.
struct Court {
    float singles = 41.15f;
    float width = 41.15f;  // the sideline of the game in play
    float baseline = 118.85f;
    float service = 64.0f;
};
inline Court court() {
    Court c;
    if (const match* m = theMatch()) {
        c.singles = m->getCourt_singles_x();
        c.width = m->getCourtWidth();
        c.baseline = m->getCourt_z();
        c.service = m->getCourt_service_line();
    }
    return c;
}
inline bool receiverReceived() {
    const match* m = theMatch();
    return m != nullptr && m->isReceiver_received();
}

// -1 below zero, else +1: zero counts as positive (the own half of a player
// standing on the net line is the +z half).
inline float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }
inline bool onHalf(float z, float side) { return signOf(z) == side; }

// v turned by the yaw a (yaw 0 faces +z), as the player's rotation does.
inline _sSerial::_sVector3d turn(float a, const _sSerial::_sVector3d& v) {
    const float c = std::cos(a), s = std::sin(a);
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

}  // namespace strokes
