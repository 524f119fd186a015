// Target scoring: every candidate shot a tactics proposes is limited to what
// the brain's tuning allows, filtered by chance by its swing class and
// direction, scored with the tactics' weighted terms and some noise, and
// kept when it beats the best so far.
#include <cmath>
#include <cstdlib>

#include "game/ai/AiTactics.h"
#include "game/ai/PlayerAi.h"
#include "game/core/Tennis.h"
#include "game/player/Player.h"

using _sSerial::_sVector3d;

namespace {

// Both short setScore overloads pack their arguments into an AIScore and hand it to the third,
// which moves the target inside the limits in afChara, may drop it by chance, and has the tactics
// fill afTerm. The weighted sum then competes with the member score, the shared best shot that
// stays unchanged when a candidate is dropped or loses. scoreRecord supplies the swing search
// result that the filter and calcScoreSituation both read.
constexpr float kHALF_WIDTH = 41.15f;
constexpr float kBASELINE = 118.85f;
constexpr float kSERVICE_LINE = 64.0f;
constexpr float kCOURT_LENGTH = 237.7f;

float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Swing class of a swing record's flag word: 3 a shot the filter never
// drops, 2, 4 (none of the shot families), 0 or 1.
int swingClass(uint32_t f) {
    // The order of the tests decides: 0x800020 carries a bit of the last test too, but returns 2.
    // A zero word, also used when a record has no swing data, gives 4.
    if (f & 0x1000000u) return 3;
    if (f & 0xC00000u) return 2;
    if ((f & 0x6380000u) == 0) return 4;
    if (f & 0x60u) return 0;
    return 1;
}

}  // namespace

const tnsSwingSearch* player_ai::scoreRecord(long swing) const {
    if (pTactics == nullptr || pTactics->pSearchBuff == nullptr) return nullptr;
    // Two records serve all swing kinds by parity, so kinds 0 and 2 share the first.
    const tnsSwingSearch& r = pTactics->pSearchBuff[std::labs(swing) % 2];
    return r.slSwing != -1 ? &r : nullptr;
}

void player_ai::setScore(const _sVector3d& target, long swing, float rate, float add, long kind) {
    AIScore s{};
    s.vTarget = target;
    s.slSwing = static_cast<int32_t>(swing);
    s.fRate = rate;
    s.fAdd = add;
    s.slTargetKind = static_cast<int32_t>(kind);
    setScore(s);
}

void player_ai::setScore(const _sVector3d& target, const _sVector3d& target2, long swing, long kind) {
    AIScore s{};
    s.vTarget = target;
    s.vTarget2 = target2;
    s.slSwing = static_cast<int32_t>(swing);
    s.slTargetKind = static_cast<int32_t>(kind);
    setScore(s);
}

void player_ai::setScore(AIScore& s) {
    const float* P = afChara;
    _sVector3d& t = s.vTarget;
    // Width and depth limits.
    if (std::fabs(t.x) / kHALF_WIDTH > P[53]) t.x = signOf(t.x) * P[53] * kHALF_WIDTH;
    {
        const float r = std::fabs(t.z) / kBASELINE - 0.7f;
        // The band is centred on 0.7 of the baseline and pushes short targets deeper too. With
        // P[54] = 0.5 it spans 0.35 to 1.05, so z = 20 becomes about 41.6.
        if (std::fabs(r) > 0.7f * P[54]) t.z = signOf(t.z) * (signOf(r) * 0.7f * P[54] + 0.7f) * kBASELINE;
    }

    // Filter by swing class and direction class.
    const tnsSwingSearch* R = scoreRecord(s.slSwing);
    if (R != nullptr && pPlayer != nullptr) {
        const int c = swingClass(R->pSwingData != nullptr ? R->pSwingData->ulFlag : 0u);
        int j;
        const float pz = pPlayer->vPos_old.z;
        if (std::fabs(R->vImpact.x - t.x) < 16.46f) {
            j = 2;
        } else {
            // e is exactly 1 or -1: the side of the player on which the ball is met, mirrored by
            // court half. Depth then splits each side.
            const float e = -signOf(pz) * signOf(R->vImpact.x - pPlayer->vPos_old.x);
            if (e >= 1.0f)
                j = std::fabs(t.z) >= kSERVICE_LINE ? 1 : 0;
            else
                j = std::fabs(t.z) < kSERVICE_LINE ? 4 : 3;
        }
        if (c <= 2) {
            // Nine weights per class, four for swing kinds and five for directions: class 2 starts
            // at 44 and ends at 52, just before the width limit P[53].
            const float* B = &P[26 + 9 * c];
            // Only swing kinds 0..3 have a weight in the block.
            const long k = s.slSwing >= 0 && s.slSwing < 4 ? s.slSwing : -1;
            if (k < 0 || B[k] == 0.0f || random.genrand_f32() > B[k]) return;
            if (B[4 + j] == 0.0f || random.genrand_f32() > B[4 + j]) return;
        }
    }

    // Randomised limits.
    {
        const float w = P[53] + random.genrand_f32() * 0.1f * P[53];
        if (std::fabs(t.x) / kHALF_WIDTH > w) t.x = signOf(t.x) * w * kHALF_WIDTH;
    }
    {
        float d = P[54] + random.genrand_f32() * 0.1f * P[54];
        const float r = std::fabs(t.z) / kBASELINE - 0.6f;
        if (r < 0.0f) d *= 0.5f;
        // The short side gets half the room. With P[54] = 0.9 and a draw of 0, targets nearer than
        // 0.15 of the baseline move out to about 17.8.
        if (std::fabs(r) > d) t.z = signOf(t.z) * (signOf(r) * d + 0.6f) * kBASELINE;
    }
    if (P[53] < 1.0f || P[54] < 0.6f) s.slTargetKind = -1;

    for (float& term : s.afTerm) term = 0.0f;
    if (pTactics != nullptr) pTactics->calcBaseScore(s);
    const float sit = calcScoreSituation(s);

    // Maps a situation of 0 to 0.7 and 1 to 1.4, scaling terms 1, 3 and 5 only.
    const float m = (sit + 1.0f) * 0.7f;
    const float v = P[59] < 1.0f ? P[59] : 1.0f;
    float total = s.afTerm[0] + m * P[55] * s.afTerm[1] + P[56] * s.afTerm[2] + m * P[57] * s.afTerm[3] -
                  m * P[58] * s.afTerm[5] - s.afTerm[6];

    const uint32_t g = random.genrand_int32();
    const float sgn = static_cast<float>((g & 0xFFu) % 2u) * 2.0f - 1.0f;
    // At v = 1 this noise vanishes; at 0.6 it reaches up to 20 percent either way.
    total = total * (1.0f + sgn * 0.5f * random.genrand_f32() * (1.0f - v));
    total = total + random.genrand_f32() * 0.01f;

    // The draw scales only the comparison, by 0.7 to 1.3, while the unscaled total is stored. A
    // total of 10 can therefore replace a held 12 when the factor exceeds 1.2.
    if (total * (random.genrand_f32() * 0.6f + 0.7f) > score.fTotal) {
        score = s;
        score.fTotal = total;
    }
}

float player_ai::calcScoreSituation(const AIScore& s) {
    const tnsSwingSearch* R = scoreRecord(s.slSwing);
    if (R == nullptr || pAdversary == nullptr) return 0.0f;
    const _sVector3d& I = R->vImpact;
    const _sVector3d& A = pAdversary->vPos_old;
    // Positive when the adversary is farther sideways from the impact than the centre line is. An
    // impact at x = 0 with the adversary at 41.15 and equal depth gives 0.75.
    return ((std::fabs(I.x - A.x) - std::fabs(I.x)) / kHALF_WIDTH) * (0.75f + 0.25f * std::fabs(I.x) / kHALF_WIDTH) *
           (1.0f - 0.25f * std::fabs(I.z - A.z) / kCOURT_LENGTH);
}
