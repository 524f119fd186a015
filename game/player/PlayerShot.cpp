// The shot target: where on the other half the next shot is aimed. The lever
// glides it toward goal points each frame; the swing's record and the
// player's place decide how fast, and a lever pulled back long enough
// during a slice opens a drop shot.
#include <algorithm>

#include "game/player/PlayerStrokes.h"

using _sSerial::_sVector3d;
using strokes::signOf;

namespace {

// The swing under way's record; null outside a swing.
const tnsSwingData* currentSwing(const player& p) {
    return p.getSwingData(p.swingSearch.slTable, p.swingSearch.slSwing);
}
bool isForehand(const tnsSwingData& s) { return s.avImpactOfs[0].x < 0.0f; }

constexpr uint32_t kSWING_VOLLEY = 0x400000;
constexpr uint32_t kSWING_RISING = 0x2000000;
constexpr uint32_t kSWING_DROP_OK = 0x200000;

}  // namespace

float player::calcNeutralTarget_center_z() const {
    const float other = -signOf(vPos.z);
    const float depth = (ulFlag & kFLAG_DROP) ? strokes::tuning().fLob_z : 1.25f * strokes::court().service;
    return other * depth;
}

void player::setTarget_swing(bool reset) {
    vTarget.x = setTarget_swing_x(reset);
    if (ulFlag & kFLAG_DROP) setTarget_swing_x_drop(reset);
    vTarget.z = setTarget_swing_z(reset);
    if (ulFlag & kFLAG_LOB) setTarget_swing_z_lob(reset);
}

void player::setTarget_swing_x_drop(bool reset) {
    if (reset)
        vTarget.x = setTarget_swing_x(true);
    else
        vTarget.x *= strokes::tuning().fDrop_rate_x;
}

void player::setTarget_swing_z_lob(bool reset) {
    const float lob = strokes::tuning().fLob_z;
    if (reset)
        vTarget.z = -signOf(vPos.z) * lob;
    else if (std::fabs(vTarget.z) < lob)
        vTarget.z = signOf(vTarget.z) * lob;
}

bool player::isRolling(const _sVector3d& lever) const {
    if (!strokes::tuning().bRolling_always && !strokes::receiverReceived()) return false;
    const tnsSwingData* s = currentSwing(*this);
    if (s == nullptr) return false;
    const float half = strokes::court().singles / 2.0f;
    if (std::fabs(vPos.x) <= half) return false;
    const float z = signOf(vPos.z), x = signOf(vPos.x), l = signOf(lever.x);
    if (isForehand(*s)) return z != x && z != l;
    return z == x && x == l;
}

void player::moveTarget(_sVector3d& T, const _sVector3d& L) {
    if (cServe_seq != 0) return;
    const tnsPlayerTuning& tu = strokes::tuning();
    const strokes::Court court = strokes::court();
    const float fs = strokes::frameScale();
    const float side = signOf(vPos.z), other = -side;
    const bool swinging = (ulFlag & kFLAG_SWING) != 0;
    const tnsSwingData* swing = swinging ? currentSwing(*this) : nullptr;
    const bool forehand = swing == nullptr || isForehand(*swing);
    const bool along = forehand == (signOf(L.x) == side);

    // 2. lateral speed
    float sx = 0.03f;
    if (swinging) {
        const tnsPlayerData& r = *pPlayerData;
        float aim;
        if (swing != nullptr && (swing->ulFlag & kSWING_VOLLEY))
            aim = forehand ? r.fAimX_volley_fore : r.fAimX_volley_back;
        else if (forehand)
            aim = along ? r.fAimX_fore_along : r.fAimX_fore_across;
        else
            aim = along ? r.fAimX_back_along : r.fAimX_back_across;
        sx = aim * 0.01f + 0.035f;
    }

    // 3. lever preset: in the first frames of a swing the lever places x
    bool preset = false;
    if (swinging && --slTarget_preset > 0 && L.x != 0.0f) {
        const float W = court.singles, ax = std::fabs(vPos.x);
        const float a = std::min(ax, W - tu.fAim_side_margin);
        float c = W / 2.0f;
        if (ax > W / 2.0f) c -= std::min(ax - W / 2.0f, W / 4.0f);
        const float s = signOf(L.x);
        if (isRolling(L))
            T.x = s * a;
        else if (s == signOf(vPos.x))
            T.x = s * W / 2.0f;
        else
            T.x = s * c;
        preset = true;
    }

    // 4. speed modifiers
    if (swinging) {
        if (ulFlag & kFLAG_SHOT_B)
            sx *= 1.5f;
        else if (signOf(vSwing_pos.x - vPos.x) == signOf(T.x - vPos.x) && signOf(T.x - vPos.x) == signOf(L.x))
            sx *= 0.8f;
        sx *= along ? tu.fAimRateX_along : tu.fAimRateX_across;
        if (swing != nullptr && (swing->ulFlag & kSWING_RISING)) sx *= tu.fAimRateX_rising;
    }

    // 5. goal x
    const float reach = 0.95f * court.width;
    float tx;
    if (L.x == 0.0f)
        tx = std::clamp(setTarget_neutral_x(), -reach, reach);
    else
        tx = court.width * L.x * 0.95f;

    // 6. depth speed
    float sz = pPlayerData->fAimZ * 0.01f + 0.0125f;
    if (swinging) sz *= tu.fAimRateZ_swing;

    // 7. goal z
    const float f = L.z * -side;
    float tz;
    if (f > 0.0f) {
        tz = 0.95f * court.baseline * other;
        slPull_frame = 0;
        ulFlag &= ~kFLAG_DROP;
    } else if (f == 0.0f) {
        tz = setTarget_neutral_z();
        slPull_frame = 0;
        ulFlag &= ~kFLAG_DROP;
    } else {
        if ((!swinging && !isFast_tr()) || (ulFlag & kFLAG_LOB)) {
            slPull_frame = 0;
            ulFlag &= ~kFLAG_DROP;
        } else {
            ++slPull_frame;
        }
        tz = -vPos.z / 3.0f;
        if (std::fabs(tz) < 20.0f) tz = other * 20.0f;
        const float least = court.service - 10.0f;
        if ((ulFlag & kFLAG_SHOT_B) && !(ulFlag & kFLAG_DROP) && std::fabs(tz) < least) tz = other * least;
    }

    // 8. a far goal speeds the glide up
    if (tu.bAimBoost == 1 && reach > 0.0f) {
        const float r = std::fabs((tx - T.x) / reach);
        const float g = r < 0.2f ? 5.0f * r : 1.0f - 1.25f * (r - 0.2f);
        sx *= std::max(1.0f, 1.0f + g);
        sx *= tu.fAimRateX_auto;
    }

    // 9. coupled step: a diagonal lever slows each axis by the other's step
    const float dx = (tx - T.x) * sx * fs;
    const float dz = (tz - T.z) * sz * fs;
    if (!preset) T.x += L.z == 0.0f ? dx : dx / (1.0f + 0.4f * std::fabs(dz));
    T.z += L.x == 0.0f ? dz : dz / (1.0f + 0.4f * std::fabs(dx));

    // 10. drop shot
    if (fs > 0.0f && static_cast<float>(slPull_frame) > (tu.fDrop_pull_frame - pPlayerData->fDrop_quick * 15.0f) / fs &&
        swinging && (ulFlag & kFLAG_SHOT_B) && swing != nullptr && (swing->ulFlag & kSWING_DROP_OK)) {
        T.z = other * 20.0f;
        if (!(ulFlag & kFLAG_DROP)) T.x *= tu.fDrop_rate_x;
        ulFlag |= kFLAG_DROP;
    }

    // 11. a lob never lands as short as a drop shot
    if ((ulFlag & kFLAG_LOB) && T.z == other * 20.0f) {
        slPull_frame = 0;
        T.z = other * 40.0f;
    }
}
