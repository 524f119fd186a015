// The challenge missions' opponents (ids 11 to 13).
#include "game/ai/AiTactChallenge.h"

#include <cmath>
#include <cstdlib>

#include "game/ai/AiScore.h"
#include "game/ai/AiTactHelp.h"

using namespace aitact;
using aicourt::kBASELINE;
using aicourt::kHALF_WIDTH;

// ---- ch_basic and ch_weak ----

void ai_tact_ch_basic::desideAim() {
    if (pAI == nullptr) return;
    player_ai& ai = *pAI;
    for (long j = 0; j < 2; ++j) {
        if (pSearchBuff[j].slSwing < 0) continue;
        for (int n = 0; n < 6; ++n) {
            // The remainder 0 or 1 becomes -1 or +1. Each draw has its own statement, so the
            // random sequence is used up in a fixed order: side, width, depth band, depth.
            const float sx = static_cast<float>(2 * static_cast<long>(ai.random.genrand_int32() % 2u) - 1);
            const float r1 = rnd(ai);
            const float sz = static_cast<float>(2 * static_cast<long>(ai.random.genrand_int32() % 2u) - 1);
            const float r2 = rnd(ai);
            // Near a side line, and deep (0.8 to 0.9) or short (0.3 to 0.4).
            const _sVector3d t{sx * (0.8f + 0.09999996f * r1) * kHALF_WIDTH, 0.0f,
                               (0.6f + sz * (0.2f + 0.1f * r2)) * kBASELINE};
            // The six candidates get the same arguments, so nothing here favours one corner; -1
            // marks a target that is not one of the numbered snipe points.
            ai.setScore(t, j, 1.0f, 0.0f, -1);
        }
    }
}

void ai_tact_ch_weak::desideBaseTactics() {
    if (pAI == nullptr || pPos == nullptr) return;
    // The two low bits give 0 to 3, so k is -1, 0, 1 or 2: 0.4 of the half width on the present
    // side, the centre, 0.4 on the other side or 0.8 on the other side. The cast before the
    // subtraction keeps -1 from wrapping.
    const float k = static_cast<float>(static_cast<long>(pAI->random.genrand_int32() & 3u) - 1);
    const float x = -signOf(pPos->x) * k * kHALF_WIDTH * 0.4f;
    const float d = 0.8f + 0.3f * rnd(*pAI);
    pAI->setMove({x, 0.0f, getBasePosZ(nullptr) * d});
}

// ---- ch_game ----

namespace {

// Frames until the swing animation of a is over (its end frame plus extra);
// 0 while a does not swing.
float swingRemain(player* a, float extra, bool bySpeed) {
    if (a == nullptr || (a->ulFlag & kPL_SWINGING) == 0) return 0.0f;
    const player::tnsAnimBuffer* anim = a->getSwingAnim();
    if (anim == nullptr || anim->pSwingData == nullptr) return 0.0f;
    // An animation ending at frame 40 with 5 extra and now at 25 has 20 frames left, or 10 at
    // speed 2. Past the end the result goes negative, as nothing holds it at 0.
    const float r = static_cast<float>(anim->pSwingData->slEndFrame) + extra - anim->fFrame;
    if (!bySpeed) return r;
    // A stopped animation counts as no time left instead of dividing by zero.
    return anim->fSpeed > 0.0f ? r / anim->fSpeed : 0.0f;
}

}  // namespace

void ai_tact_ch_game::initDetail() {
    fStrength = static_cast<float>(slParam) * 0.2f;
    fStrength_eff = fStrength;
    fWeakness = 1.0f - fStrength;
}

void ai_tact_ch_game::initPerPoint() {
    slBaseTactics = 1;
    slBaseSub = 0;
}

void ai_tact_ch_game::desideBaseTactics() {
    const ball* b = theBall();
    if (pAI != nullptr && pPos != nullptr && pAdvPos != nullptr && b != nullptr) {
        // Where the ball's path crosses the adversary's depth is taken as the coming hit point.
        const _sVector3d X = b->getLocusPosZLine(pAdvPos->z)->pos;
        const _sVector3d D{0.2f * X.x, 0.0f, signOf(pPos->z) * kBASELINE};
        const float zb = getBasePosZ(nullptr);
        // Finds x at the base depth on the line from the hit point to a spot on the own baseline
        // at a fifth of its x; a hit at x 40 aims that line at x 8. Equal depths would divide by
        // zero, so the spot's own x is used then.
        const float x = X.z != D.z ? D.x + (zb - D.z) * (X.x - D.x) / (X.z - D.z) : D.x;
        pAI->setMove({x, 0.0f, zb});
    }
    // Cleared even when no position could be worked out, so that the next shot is read in
    // checkBaseTactics.
    bAdvShotNoted = false;
}

void ai_tact_ch_game::checkBaseTactics() {
    player* A = pAdversary;
    if (pAI == nullptr || pPos == nullptr || A == nullptr || (A->ulFlag & kPL_CONTACT) == 0) return;
    const float s = signOf(pPos->z);
    const long tA = A->swingSearch.slImpactFrames;
    if (!bAdvShotNoted) {
        const long kA = (A->ulFlag & kPL_SWING_B) != 0 ? 1 : 0;
        simulateSnipeArea(A, kA, avAdvSnipe, false);
        fAdvImpactFrames = static_cast<float>(tA);
        // No swing animation: no record, and the short-ball step is skipped.
        pAdvSwingData = swingAnimData(A);
        vWork = A->swingSearch.vBall;
        _sVector3d T = pAI->vMove;
        T.x = (avAdvSnipe[4].x + avAdvSnipe[1].x) * 0.5f;
        // A ball more than 25 from the adversary means it is stretching, and the waiting place
        // shifts 15 toward that side.
        if (distXZ(A->vPos, vWork) > 25.0f) T.x += 15.0f * signOf(vWork.x - A->vPos.x);
        if (pAdvSwingData != nullptr && pAdvSwingData->fLearn <= 3.0f) {
            const float f = pAdvSwingData->fLearn;
            // The step in shrinks as fLearn grows: 64 at 0, 32 at 1.5 and none at 3. The next line
            // keeps the result at least 32 from the net on the own side.
            T.z = T.z - signOf(T.z) * 64.0f * (1.0f - f / 3.0f);
            if (signOf(T.z) != s || std::fabs(T.z) < 32.0f) T.z = s * 32.0f;
        }
        if (kA == 1) {
            T.z = 0.7f * T.z;
            // The floor is applied again because the 0.7 above can bring a depth of 40 down to 28.
            if (std::fabs(T.z) < 32.0f) T.z = s * 32.0f;
        }
        pAI->setMove(T);
        bAdvShotNoted = true;
    }
    // The late side guess: the farther side point is the likelier.
    if (tA == 25 && fAdvImpactFrames > 45.0f) {
        _sVector3d T = pAI->vMove;
        const float a = std::fabs(avAdvSnipe[1].x - pPos->x);
        const float b = std::fabs(avAdvSnipe[4].x - pPos->x);
        // The distances to the two side points set the odds: 60 to point 1 and 20 to point 4 give
        // point 1 a chance of 0.75. When both are 0 the odds are even. This uses the points stored
        // when the shot was first read.
        const float share = a + b > 0.0f ? a / (a + b) : 0.5f;
        T.x = share > rnd(*pAI) ? 0.7f * avAdvSnipe[1].x : 0.7f * avAdvSnipe[4].x;
        pAI->setMove(T);
    }
}

bool ai_tact_ch_game::isStartSwing() {
    const bool a = isSwingable(0);
    // Both kinds are examined before deciding, so the search numbers and buffers read below do not
    // depend on a short-circuited test.
    const bool b = isSwingable(1);
    if (a && b) return true;
    if (!a && !b) return false;
    const long code = pSearchNum[0];
    // With one kind available, the swing is held back in the hope of a choice until 29 frames
    // before impact. Code 4 may start from 59 frames, but only when the second search number is 3.
    if (code <= 3) return pSearchBuff[1].slImpactFrames <= 29;
    if (code == 4) return pSearchBuff[0].slImpactFrames <= 59 && pSearchNum[1] == 3;
    return pSearchBuff[0].slImpactFrames <= 29;
}

void ai_tact_ch_game::desideAim() {
    if (pAI == nullptr || pPlayer == nullptr) return;
    for (long j = 0; j < 2; ++j) {
        if (pSearchBuff[j].slSwing < 0) continue;
        _sVector3d out[6];
        // Filled beforehand, so a point that the simulation leaves alone still holds the player's
        // present target.
        for (_sVector3d& o : out) o = pPlayer->vTarget;
        simulateSnipeArea(pPlayer, j, out, true);
        for (long i = 0; i < 6; ++i) pAI->setScore(out[i], j, 1.0f, 0.0f, i);
    }
}

void ai_tact_ch_game::checkAim() {
    if (pAI == nullptr || pPlayer == nullptr || pAdvPos == nullptr) return;
    if ((pPlayer->ulFlag & kPL_CONTACT) == 0 || pPlayer->swingSearch.slImpactFrames != 3) return;
    const _sVector3d T = pAI->vTarget;
    const _sVector3d H = pPlayer->swingSearch.vBall;
    const _sVector3d a = *pAdvPos;
    // Needs both an adversary within 44.8 of the net and an aim deeper than 96. The comparisons
    // are negated, so a NaN ends the method as well.
    if (!(std::fabs(a.z) < 44.8f) || !(std::fabs(T.z) > 96.0f)) return;
    // A deep shot that passes the adversary at the net: lob it instead.
    const _sVector3d C = cross(H, T - H, a, vX_);
    if (distXZ(C, a) < 80.0f) pAI->setKeySwing(2);
}

void ai_tact_ch_game::calcBaseScore(AIScore& sc) {
    const tnsSwingSearch& R = pSearchBuff[std::labs(sc.slSwing) % 2];
    if (R.slSwing < 0 || pAI == nullptr) return;
    player* A = pAdversary;
    const float F = static_cast<float>(R.slImpactFrames);
    const _sVector3d T = sc.vTarget;
    const _sVector3d H = R.vBall;
    float* term = sc.afTerm;
    // A volley counts here only when the ball has not bounced.
    const bool vol = R.pSwingData != nullptr && (R.pSwingData->ulFlag & kSW_VOLLEY) != 0 && R.bBounced == 0;
    const float rem = swingRemain(A, 5.0f, true);
    // Without a swing of the adversary's there is no record, and no rank.
    const tnsSwingData* sd = A != nullptr && A->swingSearch.slSwing >= 0
                                 ? A->getSwingData(A->swingSearch.slTable, A->swingSearch.slSwing)
                                 : nullptr;
    _sVector3d Q{}, vel{};
    pAI->simulateAdvensaryPosition(H, Q, vel, F, rem);
    const float dx = std::fabs(T.x - H.x);
    if (sc.slSwing == 0) {
        // The adversary will still be busy with its swing for much of the approach, so distance
        // from its predicted place pays. With 61.725 between them, 30 frames of swing left and
        // impact in 10, the bonus is 1 + 30 / 30 = 2.
        if (0.7f * F < rem && distXZ(T, H) > kBASELINE) term[0] += std::fabs(T.x - Q.x) / 61.725f + rem / (F + 20.0f);
        if (std::fabs(T.z) > 79.36f || dx > 61.725f)
            term[1] = static_cast<float>(R.pSwingData != nullptr ? R.pSwingData->slRank : 0) + H.y / 20.0f;
    }
    if (0.1f * F > rem && F > 30.0f && A != nullptr) {
        const float ax = A->vPos.x;
        // With plenty of time and its swing nearly over, the adversary is predicted to leave its
        // side by more than 28.805. A target on the side it leaves goes behind it.
        if (signOf(ax) == signOf(T.x) && std::fabs(ax) > 10.2875f && std::fabs(ax - Q.x) > 28.805f)
            term[3] += std::fabs(T.x) / kHALF_WIDTH + std::fabs(T.x - Q.x) / kHALF_WIDTH;
    }
    if (vol) {
        if (sc.slSwing == 0 && (std::fabs(T.z) > 79.36f || dx > kHALF_WIDTH)) term[2] += 1.0f;
        if (sc.slSwing == 1 && std::fabs(T.z) < 83.2f && dx > 49.38f) term[2] += 1.0f;
    }
    if (sc.slSwing == 0 && sd != nullptr && sd->slRank <= 2) {
        // Depth is the risk: 1.2 at the baseline, 0.6 halfway. It is entered once for a return of
        // serve and once for a volley, so a volleyed return carries it twice.
        const float risk = std::fabs(T.z) / kBASELINE * 1.2f;
        if ((ballState() & kBALL_SERVE_FLIGHT) != 0) term[6] += risk;
        if (vol) term[6] += risk;
    }
}
