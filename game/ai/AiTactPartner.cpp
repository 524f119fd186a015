// The computer partner of a person in doubles (id 14).
#include "game/ai/AiTactPartner.h"

#include <cmath>

#include "game/ai/AiTactHelp.h"

using namespace aitact;
using aicourt::kBASELINE;
using aicourt::kHALF_WIDTH;
using aicourt::kSERVICE_LINE;

void ai_tact_partner::initDetail() { strengthFromParam(*this); }

void ai_tact_partner::initPerPoint() {
    // Just inside the service line.
    slBaseTactics = 3;
    slBaseSub = 0;
    slSideX = pPos != nullptr ? static_cast<int32_t>(signOf(pPos->x)) : 1;
}

void ai_tact_partner::desideBaseTactics() {
    if (pAI == nullptr || pPos == nullptr) return;
    // Ends a sub-state left at 1 and returns to level 3 before the base depth is asked for.
    if (slBaseSub == 1) {
        slBaseTactics = 3;
        slBaseSub = 0;
    }
    // The person stands in the partner's half, farther out: take the other.
    if (pPartnerPos != nullptr && signOf(pPartnerPos->x) == static_cast<float>(slSideX) &&
        std::fabs(pPartnerPos->x) > std::fabs(pPos->x))
        slSideX = -slSideX;
    pAI->setMove({static_cast<float>(slSideX) * kHALF_X, 0.0f, getBasePosZ(nullptr)});
}

// Crosses over however near the centre the person stands, whereas desideBaseTactics also wants the
// person farther out. Only x changes; the depth of the current move is kept. After the flip the
// test fails until the person changes halves again.
void ai_tact_partner::checkBaseTactics() {
    if (pAI == nullptr || pPartnerPos == nullptr) return;
    if (signOf(pPartnerPos->x) != static_cast<float>(slSideX)) return;
    slSideX = -slSideX;
    const _sVector3d M = pAI->vMove;
    pAI->setMove({static_cast<float>(slSideX) * kHALF_X, M.y, M.z});
}

void ai_tact_partner::desideServeAim() {
    if (pAI == nullptr || pPos == nullptr) return;
    pAI->slServeKind = 1;
    // a is -1 or 0. With 0 the serve goes to half of kHALF_WIDTH; with -1 it goes to 0.25 of it at
    // strength 0 and 0.05 at strength 1, so strength brings it closer to the centre line.
    const float a = static_cast<float>(pAI->random.genrand_int32() & 1u) - 1.0f;
    const float x = -signOf(pPos->x) * kHALF_WIDTH * (a * (0.4f * fStrength_eff + 0.5f) * 0.5f + 0.5f);
    const float z = -signOf(pPos->z) * kSERVICE_LINE * (0.3f * fStrength_eff + 0.7f);
    pAI->setTarget({x, 0.0f, z}, -1);
    pAI->fServePower = 0.5f * rnd(*pAI) * fStrength_eff + 0.5f;
}

bool ai_tact_partner::isStartSwing() { return isSwingable(0); }

void ai_tact_partner::desideAim() {
    const ball* b = theBall();
    if (pAI == nullptr || pPos == nullptr || b == nullptr) return;
    const _sVector3d p = b->getLocusPosZLine(pPos->z)->pos;
    // Two draws in three go cross-court. The side is judged by where the ball crosses the player's
    // own depth, not by where the player stands.
    const long c = r8(*pAI) % 3;
    // Cross-court at 0.8 of the half-length, or down the line to the baseline.
    const _sVector3d target = c < 2 ? _sVector3d{-signOf(p.x) * kHALF_WIDTH, 0.0f, 0.8f * kBASELINE}
                                    : _sVector3d{signOf(p.x) * kHALF_WIDTH, 0.0f, kBASELINE};
    pAI->setScore(target, 0, 1.0f, 0.0f, -1);
}
