// The learning tactics (id 15).
#include "game/ai/AiTactLearn.h"

#include <cmath>

#include "game/ai/AiTactHelp.h"

using namespace aitact;
using aicourt::kHALF_WIDTH;

ai_tact_learn::ai_tact_learn(player_ai* ai) {
    if (ai != nullptr) setAI(ai);
}

// Gives a verdict only once the flight cursor is past 15, and allows 0.5 beyond the court's width.
// Without a match, kHALF_WIDTH stands in for that width.
bool ai_tact_learn::judgeBallOut() {
    const ball* b = theBall();
    const match* m = theMatch();
    if (pAI == nullptr || b == nullptr || !pAI->isOffensive()) return false;
    if (b->fCursor_ <= 15.0f) return false;
    const tnsBallLocus* first = b->getLocusPosBoundPer(1.0f);
    if (first == nullptr) return false;
    const float width = m != nullptr ? m->getCourtWidth() : kHALF_WIDTH;
    return std::fabs(first->pos.x) > width + 0.5f || std::fabs(first->pos.z) > 119.35f;
}

void ai_tact_learn::desideBaseTactics() {
    if (pAI == nullptr) return;
    // At count 42,000 r is 7, so slot 0 plays level 2 and the other slot level 1. Two brains go
    // through all pairs only while their counts run together.
    const long r = (pAI->slExecCount / kLEVEL_FRAMES) % 25;
    const bool slot0 = pPlayer != nullptr && pPlayer->slPlno == 0;
    slBaseTactics = static_cast<int32_t>(slot0 ? r % 5 : r / 5);
    // The draw gives -2 to 2, so x is 0, 24.69 or 49.38 to either side; the outer ones lie beyond
    // kHALF_WIDTH.
    fBaseX = static_cast<float>(r8(*pAI) % 5 - 2) * kHALF_WIDTH * 0.6f;
}

void ai_tact_learn::checkBaseTactics() {
    if (pAI != nullptr) pAI->setMove({fBaseX, 0.0f, getBasePosZ(nullptr)});
}

void ai_tact_learn::desideChasePos() {
    const ball* b = theBall();
    if (pAI == nullptr || pPos == nullptr || b == nullptr) return;
    const _sVector3d B = getBall2BoundPos();
    // Caps the depth: a point farther from the net than B gives way to B.
    auto nearer = [&](_sVector3d P) { return std::fabs(P.z) > std::fabs(B.z) ? B : P; };
    if ((b->ulState_ & kBALL_SERVE_FLIGHT) != 0) {
        // The return of serve: 1.5 short of the serve's line, no reach test.
        _sVector3d P = nearer(b->getLocusPosZLine(pPos->z)->pos);
        P.x += P.x >= pPos->x ? -1.5f : 1.5f;
        pAI->setMove(P);
        return;
    }
    _sVector3d P = nearer(b->getLocusPosZLine(getBasePosZ(nullptr))->pos);
    if (P.y < 7.5f) {
        const tnsBallLocus* bounce = b->getLandmark(4);
        if (bounce != nullptr && std::fabs(bounce->pos.z) > std::fabs(P.z)) {
            // Reaches the base line before bouncing: where it falls through
            // height 15, when that is more ahead than aside.
            const tnsBallLocus* R = b->getLandmark(3);
            if (R != nullptr) {
                const _sVector3d d = R->pos - *pPos;
                // The run must be at least twice as long in z as in x: 10 aside and 25 ahead
                // passes, 15 aside and 25 ahead does not.
                if (2.0f * std::fabs(d.x) <= std::fabs(d.z)) P = R->pos;
            }
        } else {
            const tnsBallLocus* S = b->getLandmark(5);
            const tnsBallLocus* T = b->getLandmark(8);
            if (S != nullptr && std::fabs(S->pos.z) > std::fabs(P.z) && isCatchable(S->pos))
                P = S->pos;
            else if (T != nullptr)
                P = T->pos;
        }
    }
    // The landmarks above may have set P without a reach test, so the test comes last. B itself is
    // taken untested.
    pAI->setMove(isCatchable(P) ? P : B);
}

void ai_tact_learn::checkChasePos() {
    if (pAI != nullptr && !isCatchable(pAI->vMove)) pAI->setMove(getBall2BoundPos());
}

bool ai_tact_learn::isStartSwing() {
    const ball* b = theBall();
    if (b == nullptr || b->fCursor_ < 3.0f) return false;
    // A serve struck at full power: only the slice can meet it.
    if ((b->ulState_ & kBALL_SERVE_FLIGHT) != 0 && pAdversary != nullptr && pAdversary->fServe_power >= 1.0f)
        return isSwingable(1);
    // Both tests run before the results are combined; a direct || would skip kind 1 whenever kind
    // 0 succeeds.
    const bool a = isSwingable(0);
    const bool c = isSwingable(1);
    return a || c;
}

void ai_tact_learn::desideAim() {
    if (pAI == nullptr || pPlayer == nullptr) return;
    // Frames until the adversary has finished its swing, plus 10: end frame 40 at frame 22 gives
    // 28. It stays 0 when no swing is playing.
    float remain = 0.0f;
    if (pAdversary != nullptr && (pAdversary->ulFlag & kPL_SWINGING) != 0) {
        const player::tnsAnimBuffer* anim = pAdversary->getSwingAnim();
        if (anim != nullptr && anim->pSwingData != nullptr)
            remain = static_cast<float>(anim->pSwingData->slEndFrame) + 10.0f - anim->fFrame;
    }
    for (long j = 0; j < 3; ++j) {
        const tnsSwingSearch& R = pSearchBuff[j];
        // Kind 2 is scored even without a found swing; its p is then 0, so any remaining adversary
        // swing earns the distance bonus.
        if (j < 2 && R.slSwing == -1) continue;
        const float p = R.slSwing >= 0 ? static_cast<float>(R.slImpactFrames) : 0.0f;
        for (int n = 0; n < 4; ++n) {
            const _sVector3d t{pPlayer->setTarget_swing_x(true), 0.0f, pPlayer->setTarget_swing_z(true)};
            float score = 0.1f * rnd(*pAI);
            if (remain > 0.7f * p && pAdvPos != nullptr) {
                // The bonus grows to 1 at a distance of 41.15, so it outweighs the random part of
                // at most 0.1 once the target is over 4.1 away.
                const float far = distXZ(*pAdvPos, t) / kHALF_WIDTH;
                score += far < 1.0f ? far : 1.0f;
            }
            pAI->setScore(t, j, score, 0.0f, -1);
        }
    }
}
