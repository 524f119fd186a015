// The three weakest arcade singles opponents (beginner, elementary and high
// elementary): a strength that rises while the computer loses points and
// falls while it wins them, simple base positions and little intent.
#include <algorithm>
#include <cmath>

#include "game/ai/AiCourt.h"
#include "game/ai/AiScore.h"
#include "game/ai/AiTactSingles.h"
#include "game/ai/PlayerAi.h"
#include "game/ball/Ball.h"
#include "game/match/Match.h"
#include "game/player/Player.h"

using _sSerial::_sVector3d;
using namespace aicourt;
using aitact::theBall;
using aitact::theMatch;

namespace {

// The flight counter: 1 after the serve, 2 after the return, ...
long flights() {
    const ball* b = theBall();
    return b != nullptr ? b->slShot_num_ : 0;
}

// Long rallies weaken the per-point change.
float rallyRate() { return std::max(1.0f - static_cast<float>(flights() - 1) / 15.0f, 0.5f); }

// Own games minus the other side's in the current set.
float gamesAhead(const player& p) {
    const match* m = theMatch();
    if (m == nullptr) return 0.0f;
    // The low bit of the slot is the side, so slots 0 and 2 share one side's games and 1 and 3 the
    // other's.
    const long own = p.slPlno & 1;
    return static_cast<float>(m->getGames_now(own) - m->getGames_now(1 - own));
}

// The slot that won the point just played; -1 before any point.
long lastWinner() {
    const match* m = theMatch();
    const long w = m != nullptr ? m->getLast_point_player() : -1;
    return w >= 0 && w <= 3 ? w : -1;
}

bool onCameraHalf(const _sVector3d* pos) { return pos != nullptr && signOf(pos->z) == aitact::cameraSide(); }

// Where the ball meets the adversary's depth.
_sVector3d atAdversary(const ai_tactics& t) {
    const ball* b = theBall();
    if (b == nullptr || t.pAdvPos == nullptr) return {};
    return b->getLocusPosZLine(t.pAdvPos->z)->pos;
}

// Sets the three values together so that weakness stays 1 minus strength; initPerPoint later lets
// fStrength and fStrength_eff differ.
void setStrength(ai_tactics& t, float s) {
    t.fStrength = s;
    t.fStrength_eff = s;
    t.fWeakness = 1.0f - s;
}

}  // namespace

// ---- beginner ----

void ai_tact_ac_primer::initDetail() {
    // Parameter 2 gives 0.5; from parameter 5 on the cap of 1 holds.
    setStrength(*this, std::min(static_cast<float>(slParam) * 0.2f + 0.1f, 1.0f));
    if (pAI == nullptr) return;
    pAI->setBanRunningShot();
    pAI->setBanRisingShot();
    pAI->setBanDriveVolley();
}

// Clears terms 0 to 3 and 5, while terms 4 and 6 keep what they came in with.
void ai_tact_ac_primer::calcBaseScore(AIScore& s) {
    s.afTerm[0] = s.afTerm[1] = s.afTerm[2] = s.afTerm[3] = s.afTerm[5] = 0.0f;
}

void ai_tact_ac_primer::initPerPoint() {
    const match* m = theMatch();
    const long winner = lastWinner();
    if (m == nullptr || pPlayer == nullptr || winner < 0) return;
    // At 0-0 in sets, games and points there is nothing to adapt to, so the starting strength from
    // initDetail stays.
    bool first = true;
    for (long side = 0; side < 2; ++side)
        if (m->getSets(side) != 0 || m->getGames_now(side) != 0 || m->getPoints(side) != 0) first = false;
    if (first) return;
    const float g = gamesAhead(*pPlayer);
    // g is the lead in games. A won point at level games costs 0.3, with a lead of 2 it costs 0.5,
    // and when 3 behind the floor leaves 0.1. A lost point at level games adds 0.2, when 3 behind
    // 0.5, and with a lead of 2 only 0.1.
    const float d = (winner & 1) == (pPlayer->slPlno & 1) ? std::min(-0.3f - 0.1f * g, -0.1f)
                                                          : std::max(0.2f - 0.1f * g, 0.1f);
    fStrength += d * rallyRate();
    // The cap is 0.7 for parameter 1 and 1.0 for parameter 3. Higher parameters push it past 1,
    // which is why the limit of 1 follows.
    fStrength = std::min(fStrength, static_cast<float>(slParam - 1) * 0.15f + 0.7f);
    fStrength = std::max(fStrength, 0.0f);
    fStrength = std::min(fStrength, 1.0f);
    // Squaring a value in 0..1 can only lower it: 0.5 plays as 0.25 on the camera's half.
    // fStrength itself is kept unsquared for the next point's change.
    fStrength_eff = onCameraHalf(pPos) ? fStrength * fStrength : fStrength;
    fWeakness = 1.0f - fStrength_eff;
}

void ai_tact_ac_primer::updateCharaData() {
    if (pAI == nullptr) return;
    float* P = pAI->afChara;
    // The extra 0.1 means the entries are raised even at full strength. The amounts are added to
    // what afChara holds at the call.
    const float k = fWeakness + 0.1f;
    for (int i : {69, 70, 71, 73, 74}) P[i] += k;
    P[80] += 2.0f * k;
}

void ai_tact_ac_primer::desideBaseTactics() {
    if (pAI == nullptr || pPos == nullptr) return;
    const long n = flights();
    slBaseTactics = n > 10 ? static_cast<int32_t>(getBaseTactics(pPos->z, false)) : 1;
    const _sVector3d X = atAdversary(*this);
    // Starts from the side opposite to where the ball meets the adversary, then switches sides on
    // about one draw in three.
    float x = -signOf(X.x) * kHALF_WIDTH;
    if ((pAI->random.genrand_int32() & 0xFFu) % 3u == 0) x = -x;
    // Weakness and a long rally push the base position outward: weakness 0.5 on flight 1 gives 0.9
    // of kHALF_WIDTH, and from flight 2 on the full width.
    const float m = std::min(fWeakness * static_cast<float>(n) + 0.4f, 1.0f);
    pAI->setMove({x * m, 0.0f, getBasePosZ(nullptr)});
}

void ai_tact_ac_primer::desideChasePos() {
    const ball* b = theBall();
    if (b == nullptr || pAI == nullptr) return;
    // Where the ball comes down through height 15 after its bounce.
    const tnsBallLocus* L = b->getLandmark(8);
    pAI->setMove(L != nullptr ? L->pos : getBall2BoundPos());
}

void ai_tact_ac_primer::desideAim() {
    if (pAI == nullptr || pAdvPos == nullptr) return;
    const _sVector3d A = *pAdvPos;
    const float s = signOf(A.x);
    // v grows with the rally and strength: 0 on the first flight, 0.5 on flight 11 at strength 1.
    // The lower limit covers a flight count of 0, which would make it negative.
    const float v = std::max(static_cast<float>(flights() - 1) / 20.0f * (0.5f * fStrength_eff + 0.5f), 0.0f);
    const float w = kHALF_WIDTH * v;
    const float az = std::fabs(A.z);
    if (az < 59.425f) {
        // For an adversary at x 20 and v 0, kind 2 aims at x 16 and kind 1 at x 1. As v grows, w
        // moves both outward on the adversary's own side, the second one twice as fast.
        const float x = 0.8f * A.x + w * s;
        pAI->setScore({x, A.y, (0.2f + 0.3f * v) * kBASELINE}, 2, 1.0f, 0.0f, -1);
        pAI->setScore({x + w * s - 15.0f * s, A.y, (0.7f + 0.3f * v) * kBASELINE}, 1, 1.0f, 0.0f, -1);
    } else if (az < 83.195f) {
        pAI->setScore({A.x + s * (w - 15.0f), A.y, (0.7f + 0.3f * v) * kBASELINE}, 1, 1.0f, 0.0f, -1);
    } else {
        // Against a deep adversary the shot goes past it toward the other side by at least 25:
        // from x 20 with v 0 to x -5.
        pAI->setScore({A.x - s * (25.0f + w), A.y, (0.75f + 0.2f * v) * kBASELINE}, 1, 1.0f, 0.0f, -1);
    }
}

// ---- elementary ----

void ai_tact_ac_elementary::initDetail() {
    setStrength(*this, std::min(static_cast<float>(slParam) * 0.2f, 1.0f));
    if (pAI != nullptr) pAI->setBanRisingShot();
}

void ai_tact_ac_elementary::initPerPoint() {
    ai_tactics::initPerPoint();
    if (pAI == nullptr || pPlayer == nullptr || pAI->pointCount <= 0) return;
    const float g = gamesAhead(*pPlayer);
    const long winner = lastWinner();
    const bool won = winner >= 0 && (winner & 1) == (pPlayer->slPlno & 1);
    // The steps are a tenth of the beginner's: 0.03 down or 0.02 up at level games, and never less
    // than 0.01.
    const float d = won ? std::min(-0.03f - 0.01f * g, -0.01f) : std::max(0.02f - 0.01f * g, 0.01f);
    fStrength = std::clamp(fStrength + d * rallyRate(), 0.0f, 1.0f);
    fStrength_eff = onCameraHalf(pPos) ? fStrength * 0.9f : fStrength;
    fWeakness = 1.0f - fStrength_eff;
    // A long match makes the computer steadily stronger, for this point.
    const match* m = theMatch();
    const long games = m != nullptr ? m->getSetting_games() : 0;
    // With 2 games set the limit is 16 points. At point 20 and effective strength 0.5, e is 2, so
    // entry 12 loses 2, entry 80 gains 2, and entries 53 and 54 gain 0.1.
    if (pAI->pointCount > 8 * games) {
        const float e = static_cast<float>(pAI->pointCount - 8 * games) * fStrength_eff;
        float* P = pAI->afChara;
        P[12] -= e;
        P[80] += e;
        P[53] += 0.05f * e;
        P[54] += 0.05f * e;
    }
}

void ai_tact_ac_elementary::updateCharaData() {
    if (pAI == nullptr) return;
    float* P = pAI->afChara;
    P[55] += 0.05f * fStrength_eff;
    const float k = 2.0f * (fWeakness + 0.1f);
    P[60] += k;
    P[80] += k;
    P[53] += 0.02f * fStrength_eff;
    P[54] += 0.01f * fStrength_eff;
    pAI->addCharaData();
}

void ai_tact_ac_elementary::calcBaseScore(AIScore& s) {
    s.afTerm[0] = s.afTerm[1] = s.afTerm[2] = s.afTerm[3] = s.afTerm[5] = 0.0f;
    if (pPlayer == nullptr || pPos == nullptr) return;
    // The remainder maps the swing kind onto the two search records, so kind 2 reads record 0.
    const tnsSwingSearch& R = pSearchBuff[std::labs(static_cast<long>(s.slSwing)) % 2];
    // Power builds up per frame until impact: a first value of 0.4 with 0.01 per frame gives 0.7
    // after 30 frames.
    const float power = std::min(
        pPlayer->calcSwing_power_first() + pPlayer->calcSwing_power_add(&R) * static_cast<float>(R.slImpactFrames), 1.0f);
    // e is a sideways direction, taken from the player's end of the court and turned over for a
    // swing with either 0x60 flag and again for a left-hander.
    float e = signOf(pPos->z);
    if (R.pSwingData != nullptr && (R.pSwingData->ulFlag & 0x60u) != 0) e = -e;
    if (pPlayer->bLefty) e = -e;
    // This changes the candidate itself, so it must come before c is taken. With e +1, the ball at
    // x 10 and the target at 30, the target becomes 15 and e -1; c is then +1, which scores at
    // full power but not below it.
    if (signOf(R.vBall.x) == e) {
        s.vTarget.x *= 0.5f;
        e = -e;
    }
    const float c = signOf(s.vTarget.x - R.vBall.x);
    if (power > 0.95f) {
        if (c != e) s.afTerm[0] = power;
    } else if (c == e) {
        s.afTerm[0] = 0.5f;
    }
}

void ai_tact_ac_elementary::desideBaseTactics() {
    if (pAI == nullptr || pPos == nullptr) return;
    slBaseTactics = static_cast<int32_t>(getBaseTactics(pPos->z, false));
    const _sVector3d X = atAdversary(*this);
    // Unlike the beginner, stands on the side where the ball meets the adversary, and switches on
    // one draw in four. At weakness 1 on flight 4, x is 0.6 of 32.92.
    float x = signOf(X.x) * kHALF_WIDTH * 0.8f;
    if ((pAI->random.genrand_int32() & 0xFFu) % 4u == 0) x = -x;
    const float m = std::min(0.05f * fWeakness * static_cast<float>(flights()) + 0.4f, 1.0f);
    pAI->setMove({x * m, 0.0f, getBasePosZ(nullptr)});
}

void ai_tact_ac_elementary::desideChasePos() {
    const ball* b = theBall();
    if (b == nullptr || pAI == nullptr || pPos == nullptr) return;
    // Entry 25 sets how readily the player approaches: the rate needed is 0.5 when the entry is 0
    // and 0.25 when it is 1. The run itself still goes to the ball's crossing of the current
    // depth; sub-state and level only record the approach.
    if (getApproachRate() >= (1.0f - pAI->afChara[25]) * 0.25f + 0.25f) {
        slBaseSub = 1;
        slBaseTactics = 3;
    }
    pAI->setMove(b->getLocusPosZLine(pPos->z)->pos);
}

bool ai_tact_ac_elementary::isStartSwing() {
    // Both kinds must be usable before a swing starts, and both are tested even if the first
    // fails.
    const bool k0 = isSwingable(0);
    const bool k1 = isSwingable(1);
    return k0 && k1;
}

void ai_tact_ac_elementary::desideAim() {
    if (pAI == nullptr || pPlayer == nullptr) return;
    for (long j = 0; j < 2; ++j) {
        if (pSearchBuff[j].slSwing == -1) continue;
        _sVector3d out[6];
        simulateSnipeArea(pPlayer, j, out, true);
        // All six points enter with the same 1.0, so this method itself prefers none of them.
        for (long i = 0; i < 6; ++i) pAI->setScore(out[i], j, 1.0f, 0.0f, i);
    }
}

// ---- high elementary ----

void ai_tact_ac_high_elementary::calcBaseScore(AIScore& s) {
    s.afTerm[0] = s.afTerm[1] = s.afTerm[2] = s.afTerm[3] = s.afTerm[5] = 0.0f;
}

void ai_tact_ac_high_elementary::desideBaseTactics() {
    if (pAI == nullptr || pPos == nullptr) return;
    const _sVector3d X = atAdversary(*this);
    // A point on the own baseline opposite a fifth of the ball's x.
    const _sVector3d A{-0.2f * X.x, 0.0f, signOf(pPos->z) * kBASELINE};
    const float zb = getBasePosZ(nullptr);
    const float dz = X.z - A.z;
    // Finds x on the line from A to the ball at the base depth. With the ball at x 20, A is at x
    // -4; a base depth a quarter of the way toward the ball gives x 2. A line without depth has no
    // such crossing, so A.x is used.
    const float x = dz != 0.0f ? A.x + (zb - A.z) * (X.x - A.x) / dz : A.x;
    pAI->setMove({x, 0.0f, zb});
}
