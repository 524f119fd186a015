// The impact point of a starting swing: the search planned the hand's place
// at the impact with the motions' predicted drift; the motions as they now
// blend carry the root elsewhere. The part of that gap that points against
// the IK's own offset moves the IK's reference; the rest becomes a root
// shift the swing adds while it blends in.
#include <cmath>

#include "game/player/PlayerStrokes.h"

using _sSerial::_sVector3d;
using strokes::signOf;
using strokes::turn;

namespace {

// The part of the gap d the IK offset l absorbs: only against it, and no
// more than all of it.
float absorbed(float d, float l) {
    if (signOf(d) == signOf(l)) return 0.0f;
    return std::fabs(d) <= std::fabs(l) ? d : -l;
}

// Rounds of the blend's spreading beyond which a blend step counts as none.
constexpr long kMAX_SPREAD_ROUNDS = 4096;

}  // namespace

void player::calcImpactpPoint(tnsAnimBuffer& buf) {
    const tnsSwingData* swing = buf.pSwingData;
    if (swing == nullptr) return;
    const float hand = pPlayerData->slHand < 0 ? -1.0f : 1.0f;
    const tnsSwingIKInfo* ik = getSwingIKInfo(swing);
    const long entry = swingSearch.slEntry >= 0 && swingSearch.slEntry < 3 ? swingSearch.slEntry : 0;

    const _sVector3d A = getMoveElementsAfterBlend();
    const _sVector3d B = getMoveElementsAfterBlend(buf.fBlendSpeed);
    const _sVector3d P = ik != nullptr ? _sVector3d{ik->avIKHand[entry].x * hand, ik->avIKHand[entry].y,
                                                    ik->avIKHand[entry].z}
                                       : _sVector3d{};
    const _sVector3d C =
        calcMoveElementsBlend(buf.pAnimation, buf.fFrame, static_cast<float>(swing->slImpactFrame), buf.fSpeed,
                              buf.fBlendSpeed);
    const _sVector3d Y = P + A, X = C + B;
    const _sVector3d D{Y.x - X.x, 0.0f, Y.z - X.z};
    // The IK offset in the player's own axes.
    const _sVector3d L = turn(-vRot.y, vIKTarget - vIKBase);
    const _sVector3d G{absorbed(D.x, L.x), 0.0f, absorbed(D.z, L.z)};
    vIKBase.x += G.x;
    vIKBase.z += G.z;
    const _sVector3d R{D.x - G.x, 0.0f, D.z - G.z};
    vImpactOffset = vPos + turn(vRot.y, B + R);

    // Spread the rest over the blend with the triangular weights the root
    // step adds it with; without a blend step nothing is spread.
    buf.vSwingShift = _sVector3d{};
    const float step = buf.fBlendSpeed;
    if (!(step > 0.0f) || !std::isfinite(step)) return;
    float S = 0.0f, t = 0.0f;
    long rounds = 0;
    do {
        S += 1.0f - 2.0f * std::fabs(0.5f - t);
        t += step;
    } while (t < 1.0f && ++rounds < kMAX_SPREAD_ROUNDS);
    if (t < 1.0f || !(S > 0.0f)) return;
    buf.vSwingShift = _sVector3d{R.x / S, 0.0f, R.z / S};
}
