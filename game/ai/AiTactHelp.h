// What the tactics classes share: the draws from the brain's generator, the
// line crossing in the court plane, the root's ball and match, and the
// opponent whose contact comes first. Internal to game_ai.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/ai/AiCourt.h"
#include "game/ai/AiTactics.h"
#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/core/MtrMath.h"
#include "game/core/Tennis.h"
#include "game/match/Match.h"
#include "game/player/Player.h"

namespace aitact {

using _sSerial::_sVector3d;
using aicourt::signOf;

// Ball state bits the tactics test.
constexpr uint32_t kBALL_WAIT_SERVE = 0x10;
constexpr uint32_t kBALL_SERVE_FLIGHT = 0x20;
// Player state bits.
constexpr uint32_t kPL_SWINGING = 0x08;
constexpr uint32_t kPL_SWING_B = 0x20;
constexpr uint32_t kPL_CONTACT = 0x100;
// Swing record flags.
constexpr uint32_t kSW_RETREAT = 0x1000000;
constexpr uint32_t kSW_VOLLEY = 0x400000;
constexpr uint32_t kSW_RUNNING = 0x4000000;

inline const ball* theBall() { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }
inline const match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }
inline uint32_t ballState() {
    const ball* b = theBall();
    return b != nullptr ? b->ulState_ : 0u;
}

// A byte draw (0..255) and a float draw (0..1) from the brain's generator.
inline long r8(player_ai& ai) { return static_cast<long>(ai.random.genrand_int32() & 0xFFu); }
inline float rnd(player_ai& ai) { return ai.random.genrand_f32(); }

// The crossing of the lines p + t d and q + u e in the court plane.
inline _sVector3d cross(const _sVector3d& p, const _sVector3d& d, const _sVector3d& q, const _sVector3d& e) {
    return mtrMath::getLineCrossPos(p, d, q, e);
}

inline float distXZ(const _sVector3d& a, const _sVector3d& b) { return aicourt::lengthXZ(a - b); }
inline float clampAbs(float v, float m) { return v > m ? m : (v < -m ? -m : v); }

// The direction normalised in the court plane; zero stays zero.
inline _sVector3d unitXZ(const _sVector3d& v) {
    const float l = aicourt::lengthXZ(v);
    return l > 0.0f ? _sVector3d{v.x / l, 0.0f, v.z / l} : _sVector3d{};
}

// The brain of a computer player; null for a person or no player.
inline player_ai* brainOf(player* p) { return p != nullptr && p->slPlayer == 4 ? static_cast<player_ai*>(p->pAi) : nullptr; }

// Of the two opponents whose contact is expected, the one nearest its
// impact (a tie: the adversary); null when neither.
inline player* firstContact(player* adv, player* advPartner) {
    player* best = nullptr;
    for (player* p : {adv, advPartner}) {
        if (p == nullptr || (p->ulFlag & kPL_CONTACT) == 0) continue;
        if (best == nullptr || p->swingSearch.slImpactFrames < best->swingSearch.slImpactFrames) best = p;
    }
    return best;
}

// The swing record that p's swing animation plays; null without one.
inline const tnsSwingData* swingAnimData(player* p) {
    if (p == nullptr) return nullptr;
    const player::tnsAnimBuffer* a = p->getSwingAnim();
    return a != nullptr ? a->pSwingData : nullptr;
}

}  // namespace aitact

namespace aitact {

// The own player is nearer the net than the partner.
inline bool nearerNet(const ai_tactics& t) {
    return t.pPos != nullptr && t.pPartnerPos != nullptr && std::fabs(t.pPartnerPos->z) > std::fabs(t.pPos->z);
}

// The strength of the lower doubles classes and the partner from the class
// parameter.
inline void strengthFromParam(ai_tactics& t) {
    t.fStrength = t.fStrength_eff = static_cast<float>(t.slParam) * 0.2f;
    t.fWeakness = 1.0f - t.fStrength;
}

}  // namespace aitact
