// The intermediate and advanced arcade singles players, and what the
// singles tactics share: they stand on a line through where the ball meets
// the adversary, answer each adversary swing once from the area its shot can
// reach, and aim at the six points their own shot can reach.
#include <cmath>
#include <cstdlib>

#include "game/ai/AiCourt.h"
#include "game/ai/AiLearn.h"
#include "game/ai/AiScore.h"
#include "game/ai/AiTactSingles.h"
#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/core/MtrMath.h"
#include "game/core/Tennis.h"
#include "game/court/Camera.h"
#include "game/match/Match.h"
#include "game/player/Player.h"

using _sSerial::_sVector3d;
using namespace aicourt;

namespace {

constexpr uint32_t kBALL_SERVE_FLIGHT = 0x20;
constexpr uint32_t kSW_RUNNING = 0x4000000;
constexpr float kCORNER_X = 0.95f * kHALF_WIDTH;     // 39.0925
constexpr float kCORNER_Z = 1.1f * kSERVICE_LINE;    // 70.4
// Sizes the local buffers for the learners' searches and is also the limit passed to them, so a
// search is never offered more room than there is.
constexpr long kLEARNED = 256;

}  // namespace

// ---- shared ----

namespace aitact {

const ball* theBall() { return g_pTennis != nullptr ? g_pTennis->pFirstBall_ : nullptr; }
const match* theMatch() { return g_pTennis != nullptr ? g_pTennis->pMatch_ : nullptr; }
ai_learn* learners() { return g_pTennis != nullptr ? g_pTennis->pAiLearn_ : nullptr; }

// The second line runs along x, so z supplies only the depth; its own x does not affect the
// crossing. Callers can therefore pass a player's position or a move target directly.
_sVector3d cross(const _sVector3d& q, const _sVector3d& d, const _sVector3d& z) {
    return mtrMath::getLineCrossPos(q, d, z, ai_tactics::vX_);
}

bool serveInFlight() {
    const ball* b = theBall();
    return b != nullptr && (b->ulState_ & kBALL_SERVE_FLIGHT) != 0;
}

float cameraSide() {
    const camera* c = g_pTennis != nullptr ? g_pTennis->pCamera_ : nullptr;
    return signOf(c != nullptr ? c->vecPos.z : 0.0f);
}

bool startSwingBy(ai_tactics& t, long l1, long l2, long l3) {
    const bool k0 = t.isSwingable(0);
    const bool k1 = t.isSwingable(1);
    // With both kinds usable the swing starts at once. With only one, it waits until the impact is
    // near enough.
    if (k0 && k1) return true;
    if (!k0 && !k1) return false;
    const long c0 = t.pSearchNum[0];
    if (c0 <= 3) return t.pSearchBuff[1].slImpactFrames <= l1;
    // With limits 29, 29 and 59, a search number of 4 for kind 0 starts the swing from 59 frames
    // before impact, but only if kind 1's number is 3. A higher number waits for 29 frames, and
    // one up to 3 watches kind 1's impact instead.
    if (c0 == 4) return t.pSearchBuff[0].slImpactFrames <= l3 && t.pSearchNum[1] == 3;
    return t.pSearchBuff[0].slImpactFrames <= l2;
}

void aimAtSnipeAreas(ai_tactics& t, bool secondForm) {
    if (t.pAI == nullptr || t.pPlayer == nullptr) return;
    for (long i = 0; i < 2; ++i) {
        tnsSwingSearch& R = t.pSearchBuff[i];
        if (R.slSwing == -1) continue;
        _sVector3d area[6];
        t.simulateSnipeArea(t.pPlayer, i, area, true);
        for (long k = 0; k < 6; ++k) {
            // Works on a copy, because the second form still needs the raw point beside the
            // adjusted one.
            _sVector3d aim = area[k];
            // When this returns true the point is entered under -2 or -1 in place of its index 0
            // to 5.
            const bool safe = t.calcSafetyTarget(t.pPlayer, aim, &R, secondForm ? area : nullptr);
            if (secondForm)
                t.pAI->setScore(aim, area[k], i, safe ? -2 : k);
            else
                t.pAI->setScore(aim, i, 1.0f, 0.0f, safe ? -1 : k);
        }
    }
}

_sVector3d ballAtAdversary(const ai_tactics& t) {
    const ball* b = theBall();
    if (b == nullptr || t.pAdvPos == nullptr) return {};
    const float z = t.pAdvPos->z;
    // A negative time means the flight never gets to that depth, so this must be tested before the
    // position there is used.
    if (b->getLocusTimeZLine(z) < 0) return b->getEnd_pos();
    return b->getLocusPosZLine(z)->pos;
}

_sVector3d bisector(const _sVector3d& p, const _sVector3d& b) {
    const float sx = signOf(p.x);
    // Puts both corners across the net from p.
    const float sz = p.z > 0.0f ? -1.0f : 1.0f;
    const _sVector3d k1{sx * kCORNER_X, 0.0f, sz * kCORNER_Z};
    const _sVector3d k2{-sx * kCORNER_X, 0.0f, sz * kCORNER_Z};
    // Each corner line is followed to depth b and the two x values are averaged. From p at x 20, z
    // -100 to a base depth of 100, the lines arrive at about 42.4 and -49.4, so the middle is
    // about -3.5. From x 0 they cancel out to 0.
    return (cross(p, k1 - p, b) + cross(p, k2 - p, b)) * 0.5f;
}

void alternateWhileSwinging(ai_tactics& t) {
    if (t.pPlayer == nullptr || t.pAI == nullptr) return;
    const tnsSwingData* sw = t.pPlayer->swingSearch.pSwingData;
    if ((t.pPlayer->ulFlag & player_ai::kPL_SWINGING) != 0 && sw != nullptr && (sw->ulFlag & player_ai::kSW_ALTERNATE) != 0)
        t.pAI->setCommand(player_ai::kCMD_ALTERNATE, 0);
}

}  // namespace aitact

using aitact::cross;

namespace {

// Reads the adversary's reserved swing: its snipe area, swing record, frames
// to impact and impact point.
long readAdversarySwing(ai_tactics& t) {
    // Dereferences the adversary without a test, so adversaryReserved must have passed first.
    player& A = *t.pAdversary;
    const long kA = (A.ulFlag & player_ai::kPL_SWING_B) != 0 ? 1 : 0;
    t.simulateSnipeArea(&A, kA, t.avAdvSnipe, false);
    t.pAdvSwingData = A.getCurrentSwingData();
    // Keeps the frame count as it was at this reading. The adversary's own counter runs on, and
    // checkBaseTactics compares both to recognise a slow ball.
    t.fAdvImpactFrames = static_cast<float>(A.swingSearch.slImpactFrames);
    t.vWork = A.swingSearch.vBall;
    return kA;
}

bool adversaryReserved(const ai_tactics& t) {
    return t.pAI != nullptr && t.pAdversary != nullptr && t.pPos != nullptr &&
           (t.pAdversary->ulFlag & player_ai::kPL_CONTACT) != 0;
}

}  // namespace

// ---- intermediate ----

const char* const ai_tact_ac_intermediate::kSEARCH_NAMES[6] = {"NON = 0", "AIRSHOT", "TOO_SLOW",
                                                               "INSTABILITY", "HIT", "HIT_TIMEOUT"};

void ai_tact_ac_intermediate::initDetail() {
    fStrength = fStrength_eff = 0.2f * static_cast<float>(slParam);
    fWeakness = 1.0f - 0.2f * static_cast<float>(slParam);
}

void ai_tact_ac_intermediate::desideBaseTactics() {
    if (pAI == nullptr || pPos == nullptr) return;
    const _sVector3d B{0.0f, 0.0f, getBasePosZ(nullptr)};
    const _sVector3d p = aitact::ballAtAdversary(*this);
    // On the line from the ball to the centre of the own service line.
    const _sVector3d centre{0.0f, 0.0f, signOf(pPos->z) * kSERVICE_LINE};
    // With the ball at x 20, z -100, the own service line at 64 and a base depth of 110, the line
    // arrives at x of about -5.6: the player covers the side opposite the ball.
    pAI->setMove(cross(p, centre - p, B));
    // Arms checkBaseTactics to read the next adversary swing. Without the reset the one-time
    // answer there would not run again.
    bAdvShotNoted = false;
}

void ai_tact_ac_intermediate::checkBaseTactics() {
    if (!adversaryReserved(*this)) return;
    player& A = *pAdversary;
    const float s = signOf(pPos->z);
    const float tA = static_cast<float>(A.swingSearch.slImpactFrames);
    const _sVector3d H = A.swingSearch.vBall;
    if (!bAdvShotNoted) {
        const long kA = readAdversarySwing(*this);
        // Snipe points 1 and 4 give the two directions of the adversary's shot. Both lines are
        // followed to the player's present depth, and the middle becomes the new x.
        const _sVector3d C1 = cross(H, avAdvSnipe[1] - H, *pPos);
        const _sVector3d C2 = cross(H, avAdvSnipe[4] - H, *pPos);
        _sVector3d T{0.5f * C2.x + 0.5f * C1.x, pAI->vMove.y, pAI->vMove.z};
        // A short ball: closer in.
        if (pAdvSwingData != nullptr && pAdvSwingData->fLearn <= 3.0f) {
            // An fLearn of 1.5 brings the player in by 32, from 100 to 68. The next line stops it
            // at 32 from the net, and also catches a step that would carry it over the net.
            T.z -= signOf(T.z) * kSERVICE_LINE * (1.0f - pAdvSwingData->fLearn / 3.0f);
            if (signOf(T.z) != s || std::fabs(T.z) < 32.0f) T.z = s * 32.0f;
        }
        if (kA == 1) {
            // Applied after the short-ball step, so both add up: 68 becomes 47.6, again with 32 as
            // the limit.
            T.z *= 0.7f;
            if (std::fabs(T.z) < 32.0f) T.z = s * 32.0f;
        }
        // The rate needed is 1 when entry 25 is 0 and 0.5 when it is 1. Coming after the two
        // limits, the approach depth of 12.8 stands although it is inside 32.
        if (getApproachRateDefence() >= (1.0f - pAI->afChara[25]) * 0.5f + 0.5f) {
            slBaseSub = 1;
            slBaseTactics = 3;
            T.z = s * 0.2f * kSERVICE_LINE;
        }
        if (std::fabs(T.x) > 0.75f * kHALF_WIDTH) T.x = signOf(T.x) * 0.75f * kHALF_WIDTH;
        pAI->setMove(T);
        bAdvShotNoted = true;
    }
    // A late guess against a slow ball: one side or the other.
    if (static_cast<long>(tA) == 20 && fAdvImpactFrames > 75.0f) {
        // Reached at 20 frames to impact, and only if the first reading was above 75, so this move
        // replaces the middle position chosen earlier.
        _sVector3d T = pAI->vMove;
        const _sVector3d C1 = cross(H, avAdvSnipe[1] - H, *pPos);
        const _sVector3d C2 = cross(H, avAdvSnipe[4] - H, *pPos);
        // The offset is 0 at 0.4 of the baseline depth and grows to 0.3 of the impact point's x on
        // the baseline.
        const float o = (std::fabs(pPos->z) / kBASELINE - 0.4f) * vWork.x * 0.5f;
        const float a = std::fabs(C1.x - pPos->x + o), b = std::fabs(C2.x - pPos->x + o);
        // Both sides at the same distance: an even chance.
        const float q = a + b > 0.0f ? a / (a + b) : 0.5f;
        const float r = pAI->random.genrand_f32();
        T.x = q > r ? C1.x : C2.x;
        if (std::fabs(T.x) > 0.85f * kHALF_WIDTH) T.x = signOf(T.x) * 0.85f * kHALF_WIDTH;
        pAI->setMove(T);
    }
}

bool ai_tact_ac_intermediate::isStartSwing() { return aitact::startSwingBy(*this, 29, 29, 59); }

void ai_tact_ac_intermediate::desideAim() { aitact::aimAtSnipeAreas(*this, false); }

void ai_tact_ac_intermediate::checkAim() {
    if (pAI == nullptr || pPlayer == nullptr || pAdvPos == nullptr) return;
    // Acts only when the impact is exactly 3 frames away, so the decision falls on a single frame
    // count.
    if ((pPlayer->ulFlag & player_ai::kPL_CONTACT) == 0 || pPlayer->swingSearch.slImpactFrames != 3) return;
    const _sVector3d aim = pAI->vTarget;
    const _sVector3d I = pPlayer->swingSearch.vBall;
    const _sVector3d Q = *pAdvPos;
    if (std::fabs(Q.z) < 44.8f && std::fabs(aim.z) > 96.0f) {
        // C is where the shot passes the adversary's depth. Key swing 2 is set when a deep shot
        // would pass a net player closer than 80.
        const _sVector3d C = cross(I, aim - I, Q);
        if (lengthXZ(C - Q) < 80.0f) pAI->setKeySwing(2);
    }
}

void ai_tact_ac_intermediate::calcBaseScore(AIScore& S) {
    if (pAI == nullptr || pAdversary == nullptr || pAdvPos == nullptr) return;
    const long i = S.slSwing;
    const tnsSwingSearch& R = pSearchBuff[std::labs(i) % 2];
    // Leaves the terms untouched when no swing was found for this kind.
    if (R.slSwing == -1) return;
    const _sVector3d H = R.vBall;
    const _sVector3d T = S.vTarget;
    float* term = S.afTerm;
    float pw, mX, mZ;
    simulateShotMiss(i, pw, mX, mZ);
    const float t = static_cast<float>(R.slImpactFrames);
    player& A = *pAdversary;
    // Frames until the adversary is free again: end frame 45 at frame 20 and speed 1.5 gives 20.
    // It stays 0 when it is not swinging, and a speed of 0 is excluded before the division.
    float fA = 0.0f;
    if ((A.ulFlag & player_ai::kPL_SWINGING) != 0) {
        const player::tnsAnimBuffer* anim = A.getSwingAnim();
        if (anim != nullptr && anim->pSwingData != nullptr && anim->fSpeed != 0.0f)
            fA = (static_cast<float>(anim->pSwingData->slEndFrame) + 5.0f - anim->fFrame) / anim->fSpeed;
    }
    const tnsSwingData* swA = A.swingSearch.slSwing >= 0 ? A.swingSearch.pSwingData : nullptr;
    const bool special = R.pSwingData != nullptr && (R.pSwingData->ulFlag & player_ai::kSW_VOLLEY) != 0 && R.bBounced == 0;
    _sVector3d Q, Q2;
    pAI->simulateAdvensaryPosition(H, Q, Q2, t, fA);
    long rk = R.pSwingData != nullptr ? R.pSwingData->slRank : 0;
    // The rank table ends at 7; deeper ranks score as rank 7.
    rk = rk < 0 ? 0 : (rk > 7 ? 7 : rk);

    const ball* b = aitact::theBall();
    if (aitact::serveInFlight() && b != nullptr && std::fabs(entryAt(*b, 0).pos.x) > 20.575f && std::fabs(H.x) > 37.035f) {
        // A wide serve: the return's cell decides.
        static const float kWIDE[9] = {0.0f, 0.0f, 5.0f, 3.0f, 0.0f, 2.0f, 5.0f, 3.0f, 1.0f};
        // Row and column add up to the table index. With the ball at x 40, a target at x 30, z 100
        // is cell 2 and scores 5, while x -30, z 100 is cell 0 and scores nothing.
        const long row = std::fabs(T.z) > 89.1375f ? 0 : (std::fabs(T.z) <= 47.54f ? 6 : 3);
        const long column = std::fabs(T.x) < 16.46f ? 1 : (signOf(T.x) == signOf(H.x) ? 2 : 0);
        if (i == 0 || i == 1) term[0] += kWIDE[row + column];
        // The wide serve is settled by the table alone; none of the terms below are added.
        return;
    }
    if (i == 0) {
        // Rewards a long shot while the adversary is still busy. With t 30 and fA 25 the limit of
        // 21 is passed; a target 61.725 from its predicted x then earns 1 plus 25/50, or 1.5.
        if (fA > 0.7f * t && (T - H).getLength() > kBASELINE)
            term[0] += std::fabs(T.x - Q.x) / 61.725f + fA / (t + 20.0f);
        if (rk <= 1 && std::fabs(T.x - Q.x) > 61.725f) term[0] += 1.0f;
        static const float kRANK[8] = {1.0f, 1.0f, 0.5f, 0.1f, 0.0f, -1.0f, -2.0f, -3.0f};
        // Sets the term instead of adding to it. Rank 5 with the ball at height 10 gives -1 + 0.5
        // = -0.5.
        if (std::fabs(T.z) > 79.36f || std::fabs(T.x - H.x) > 61.725f) term[1] = kRANK[rk] + H.y / 20.0f;
    }
    // The adversary caught on the wrong foot.
    if (fA < 0.1f * t && t > 30.0f) {
        // The adversary stands on the target's side but is predicted to run more than 28.8
        // sideways from there, so the shot goes behind it.
        const float ax = pAdvPos->x;
        if (signOf(ax) == signOf(T.x) && std::fabs(ax) > 10.2875f && std::fabs(ax - Q.x) > 28.805f)
            term[3] += std::fabs(T.x) / kHALF_WIDTH + std::fabs(T.x - Q.x) / kHALF_WIDTH;
    }
    if (special) {
        if (i == 0 && (std::fabs(T.z) > 79.36f || std::fabs(T.x - H.x) > kHALF_WIDTH)) term[2] += 1.0f;
        if (i == 1 && std::fabs(T.z) < 83.2f && std::fabs(T.x - H.x) > 49.38f) term[2] += 1.0f;
    }
    // The adversary is expected inside its service line on the side away from the ball, and the
    // target also lies across from the ball.
    if (std::fabs(Q.z) < kSERVICE_LINE && signOf(H.x) != signOf(Q.x) && signOf(H.x) != signOf(T.x)) {
        term[5] += 0.5f;
        if (special) term[5] += 0.5f;
    }
    // Without a current adversary swing this is false, so the bonuses below need a known swing of
    // rank 2 or lower.
    const bool weakAdversary = swA != nullptr && swA->slRank <= 2;
    if (aitact::serveInFlight() && i == 0 && weakAdversary) term[6] += std::fabs(T.z) / kBASELINE * 1.2f;
    if (special && weakAdversary) {
        if (i == 0) term[6] += std::fabs(T.z) / kBASELINE * 1.5f;
        if (i == 1) term[6] += std::fabs(T.z) / kBASELINE * 1.2f;
    }
    term[6] += 0.1f * mX;
    term[6] += 0.1f * mZ;
}

// ---- advanced ----

void ai_tact_ac_advanced::desideBaseTactics() {
    if (pAI == nullptr || pPos == nullptr) return;
    const _sVector3d B{0.0f, 0.0f, getBasePosZ(nullptr)};
    // Uses the middle of two corner lines, where the intermediate player follows one line through
    // the centre of the service line.
    pAI->setMove(aitact::bisector(aitact::ballAtAdversary(*this), B));
    bAdvShotNoted = false;
    aitact::alternateWhileSwinging(*this);
}

void ai_tact_ac_advanced::checkBaseTactics() {
    // Answers a swing once only; desideBaseTactics clears the mark.
    if (!adversaryReserved(*this) || bAdvShotNoted) return;
    player& A = *pAdversary;
    readAdversarySwing(*this);
    const _sVector3d H = A.swingSearch.vBall;
    _sVector3d T = pAI->vMove;
    // The crossings are taken at the depth of the current move, not at the player's own position.
    // Only x changes, and the chosen depth is kept.
    const _sVector3d C1 = cross(H, avAdvSnipe[1] - H, T);
    const _sVector3d C2 = cross(H, avAdvSnipe[4] - H, T);
    T.x = 0.5f * C1.x + 0.5f * C2.x;
    // Toward where this adversary has aimed before.
    ai_learn* l = aitact::learners();
    ai_learn_snipe* snipe = l != nullptr ? l->getSnipe(&A) : nullptr;
    if (snipe != nullptr) {
        _sVector3d pos[kLEARNED];
        float w[kLEARNED];
        const long n = snipe->search(pos, w, kLEARNED);
        if (n > 0) {
            // Forms the weighted mean of the learned points. The test for n above keeps an empty
            // sum from reaching the division by W.
            float W = 0.0f;
            _sVector3d M{};
            for (long j = 0; j < n; ++j) {
                W += w[j];
                M = M + pos[j] * w[j];
            }
            M = M * (1.0f / W);
            const _sVector3d C3 = cross(H, M - H, T);
            // Learned aims shift the position but do not decide it: a middle of 10 and a learned
            // crossing of -20 give 1.
            T.x = 0.7f * T.x + 0.3f * C3.x;
        }
    }
    pAI->setMove(T);
    bAdvShotNoted = true;
}

bool ai_tact_ac_advanced::isStartSwing() { return aitact::startSwingBy(*this, 29, 29, 59); }

void ai_tact_ac_advanced::desideAim() { aitact::aimAtSnipeAreas(*this, true); }

void ai_tact_ac_advanced::checkAim() {
    if (pAI == nullptr || pPlayer == nullptr || pAdversary == nullptr || pAdvPos == nullptr) return;
    if ((pPlayer->ulFlag & player_ai::kPL_CONTACT) == 0 || pPlayer->swingSearch.slImpactFrames != 3) return;
    const tnsSwingData* sw = pPlayer->swingSearch.pSwingData;
    if (sw != nullptr && (sw->ulFlag & player_ai::kSW_NO_COMMAND) != 0) return;
    const _sVector3d aim = pAI->vTarget;
    const _sVector3d I = pPlayer->swingSearch.vBall;
    // Looks ahead by 30 times the adversary's movement. A prediction that changes sides is held at
    // the net by the next line.
    _sVector3d Q = *pAdvPos + pAdversary->vMove * 30.0f;
    if (signOf(Q.z) != signOf(pAdvPos->z)) Q.z = 0.0f;
    if (std::fabs(Q.z) < 25.6f && std::fabs(aim.z) > 0.7f * kBASELINE) {
        const _sVector3d C = cross(I, aim - I, Q);
        // C lies at the depth of Q, so comparing x is enough here.
        if (std::fabs(C.x - Q.x) < 80.0f) pAI->setKeySwing(2);
    }
}

void ai_tact_ac_advanced::calcBaseScore(AIScore& S) {
    if (pAI == nullptr || pAdversary == nullptr || pAdvPos == nullptr) return;
    const long i = S.slSwing;
    const tnsSwingSearch& R = pSearchBuff[std::labs(i) % 2];
    if (R.slSwing == -1) return;
    float* term = S.afTerm;
    const long k = S.slTargetKind;
    const _sVector3d G = S.vTarget2;
    const _sVector3d H = R.vBall;
    player& A = *pAdversary;
    float pw, mX, mZ;
    simulateShotMiss(i, pw, mX, mZ);
    // From here on pw counts only through this test of the simulated power against 0.5.
    const bool strong = simulateShotPower(i, pw, nullptr) > 0.5f;
    const float t = static_cast<float>(R.slImpactFrames);
    const float f = static_cast<float>(pAI->getFreezeTime(&A));
    _sVector3d Apos = *pAdvPos;
    const float reach = pAI->simulateMoveableArea(static_cast<long>(t), Apos, &A);
    _sVector3d L, L2;
    pAI->simulateAdvensaryPosition(H, L, L2, t, f);
    // Where this adversary has run to before against such a shot.
    ai_learn* l = aitact::learners();
    if (ai_learn_move* move = l != nullptr ? l->getMove(&A) : nullptr) {
        _sVector3d pos[kLEARNED];
        float w[kLEARNED];
        float total = 0.0f;
        const long n = move->search(&R, pos, w, total, kLEARNED);
        if (n > 0) {
            // The walk treats w as running sums up to total, unlike the separate weights in
            // checkBaseTactics. With sums 2, 5 and 9 and r 4 it stops at index 1. If no sum
            // exceeds r, index 0 is used.
            const float r = pAI->random.genrand_f32() * total;
            long j = 0;
            while (j < n && !(w[j] > r)) ++j;
            L = pos[j < n ? j : 0];
        }
    }
    const bool near = std::fabs(L.z) < 57.6f;
    const float dz = std::fabs(G.z - H.z);
    const float dx = std::fabs(G.x - H.x);
    // A shot straight across counts as wide.
    const bool wide = dz > 0.0f ? dx / dz > 0.4f : dx > 0.0f;
    // A running shot whose racket meets the ball outside the court.
    if (R.pSwingData != nullptr && (R.pSwingData->ulFlag & kSW_RUNNING) != 0 && std::fabs(R.vRacketPos.x) > kHALF_WIDTH) {
        // Ends the scoring for this candidate, so no other term of this method joins the 100.
        term[6] += 100.0f;
        return;
    }
    if (aitact::serveInFlight()) {
        ai_learn_serve* serve = l != nullptr ? l->getServe(&A) : nullptr;
        _sVector3d pos[16];
        const long m = serve != nullptr ? serve->search(pos, 16) : 0;
        if (m > 0) {
            // Picks one learned serve-related position at random; m above 0 also keeps the
            // remainder from dividing by zero. The bonus follows when the shot passes that
            // position's depth within 24.69 of it, for whichever swing kind is being scored.
            const long j = static_cast<long>((pAI->random.genrand_int32() & 0xFFu) % static_cast<uint32_t>(m));
            const _sVector3d Q = pos[j];
            const _sVector3d C = cross(H, G - H, Q);
            if (std::fabs(C.x - Q.x) < 24.69f) term[6] += 2.0f;
        }
    }
    // The adversary can cover less than half of kHALF_WIDTH before impact, so getting the ball out
    // of its range comes first.
    if (reach < 20.575f) {
        if (i != 0) return;
        if (k == 0 || k == 3 || wide) {
            const _sVector3d C = cross(H, G - H, Apos);
            const float d1 = lengthXZ(C - Apos), d2 = lengthXZ(G - Apos);
            // Normally measures where the shot passes the adversary's depth, but falls back to the
            // target when that is more than twice as far: d1 50 and d2 20 give 20. With a reach of
            // 5, any d above 15 scores.
            const float d = d1 <= 2.0f * d2 ? d1 : d2;
            if (d > reach + 10.0f) term[0] += d / kHALF_WIDTH + 1.0f;
            // Returns even when the distance was too small, so such a shot gets none of the depth
            // bonuses below. Middle points that are not wide go on to them.
            return;
        }
    }
    if (i != 0) return;
    // Of the six snipe points, 0 and 3 count as deep and 2 and 5 as short; 1 and 4 get none of
    // these bonuses.
    const bool deep = k == 0 || k == 3;
    const bool shortShot = k == 2 || k == 5;
    if (deep) term[1] += 1.0f;
    if (shortShot && wide) term[2] += 1.0f;
    // Adds to the line above, so a strong, wide, short shot against an adversary expected within
    // 57.6 of the net earns 2.
    if (near && strong && shortShot) term[2] += 1.0f;
}
