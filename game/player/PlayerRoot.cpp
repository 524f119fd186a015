// Root motion: the players' animations carry their own travel in the root
// bone "bobobone". Each frame the travel since the last sample is taken out
// of the playing buffers (blended with their weights) and moves the court
// position; the pose is then drawn at that position without the root's
// horizontal travel. The same sampling predicts how far the motions will
// still carry the player, for the swing search and the impact point.
#include <cmath>
#include <cstring>
#include <type_traits>

#include "anim/Animation.h"
#include "anim/Animator.h"
#include "game/match/MatchPeers.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"

using _sSerial::_sVector3d;

namespace {

// Per-frame limits of a run's travel in x and z when no manager is there.
constexpr float kMOVE_A = 0.9f;
constexpr float kMOVE_B = 0.95f;

void runLimits(float& a, float& b) {
    const playerManager* pm = matchPeers::players();
    a = pm != nullptr ? pm->tuning.fMove_a : kMOVE_A;
    b = pm != nullptr ? pm->tuning.fMove_b : kMOVE_B;
}

// The IK's root-motion stretch of a swing: the applied stretch factor while
// its channel is on.
float ikRootStretch(const player& p) { return p.abIKChannel[player::kIK_SCALE] ? p.ikApplied.fScale : 1.0f; }

// Buffers 0..top put aside while a prediction plays them forward.
struct SavedBuffers {
    static_assert(std::is_trivially_copyable_v<player::tnsAnimBuffer>);
    explicit SavedBuffers(player& p) : p_(p) { std::memcpy(saved_, p.animBuffer, sizeof saved_); }
    ~SavedBuffers() { std::memcpy(p_.animBuffer, saved_, sizeof saved_); }
    SavedBuffers(const SavedBuffers&) = delete;
    SavedBuffers& operator=(const SavedBuffers&) = delete;
    player& p_;
    player::tnsAnimBuffer saved_[player::kANIM_BUFFERS];
};

}  // namespace

vrl::TransformAnimator* player::rootBinding(vrl::Animation* a) {
    return a != nullptr ? a->getAnimator(l_strWaistBone, 0) : nullptr;
}

_sVector3d player::rootTranslation(vrl::Animation* a, float frame) {
    _sVector3d v{};
    if (vrl::TransformAnimator* t = rootBinding(a)) t->_pSceneNodeProperty->calcTranslation(v, frame, false);
    return v;
}

float player::handedness() const { return pPlayerData != nullptr && pPlayerData->slHand < 0 ? -1.0f : 1.0f; }

void player::calcMoveElements() {
    if (slMoveMode == -1 || slAnimTop < 0 || animBuffer[0].pAnimation == nullptr) return;
    _sVector3d d{};
    if (animBuffer[slAnimTop].scKind == kKIND_SWING) {
        d = calcMoveElementsSwingBlend();
    } else {
        for (long i = 0; i <= slAnimTop; ++i) {
            const _sVector3d e = getMoveElements(&animBuffer[i]);
            d = i == 0 ? d + e : d + (e - d) * animBuffer[i].fBlend;
        }
    }
    movePlayer(d);
}

_sVector3d player::getMoveElementsNew(tnsAnimBuffer* buf) {
    _sVector3d d{};
    vrl::Animation* a = buf->pAnimation;
    if (buf->fMoveFrame > buf->fFrame) {
        // Wrapped since the last sample: the end part, then from frame 0.
        d = d + (rootTranslation(a, getTotalFrame(buf)) - buf->vMoveBase);
        buf->vMoveBase = rootTranslation(a, 0.0f);
    }
    const _sVector3d c = rootTranslation(a, buf->fFrame);
    d.x += c.x - buf->vMoveBase.x;
    d.z += c.z - buf->vMoveBase.z;
    d.y = c.y;
    buf->vMoveBase = c;
    buf->fMoveFrame = buf->fFrame;
    d.x *= handedness();
    return d;
}

_sVector3d player::getMoveElements(tnsAnimBuffer* buf) {
    _sVector3d d = getMoveElementsNew(buf);
    if (buf->scKind == kKIND_SWING) d.x *= ikRootStretch(*this);
    if (buf->scKind == kKIND_STANCE) {
        float a, b;
        runLimits(a, b);
        if (std::fabs(d.x) > a) d.x = d.x < 0.0f ? -a : a;
        if (std::fabs(d.z) > b) d.z = d.z < 0.0f ? -b : b;
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        const float most = (a + b) * 0.5f;
        if (len > most) d = d * (most / len);
    }
    return d;
}

_sVector3d player::calcMoveElementsSwingBlend() {
    _sVector3d d{};
    for (long i = 0; i < slAnimTop; ++i) {
        const _sVector3d e = getMoveElements(&animBuffer[i]);
        d = i == 0 ? d + e : d + (e - d) * animBuffer[i].fBlend;
    }
    tnsAnimBuffer& top = animBuffer[slAnimTop];
    const _sVector3d e = getMoveElements(&top);
    // Buffer 0 always counts in full.
    const float w = slAnimTop == 0 ? 1.0f : top.fBlend;
    d = slAnimTop == 0 ? e : d * (1.0f - w) + e * w;
    // The impact point's correction: rising to full at half blend and back.
    if ((ulFlag & kFLAG_CONTACT) != 0 && w < 1.0f) d = d + top.vSwingShift * (1.0f - 2.0f * std::fabs(0.5f - w));
    return d;
}

_sVector3d player::getMoveElementsAfterBlend() {
    if (slDriftFrame == slFrame) return vDriftCache;
    _sVector3d p{};
    if (slAnimTop >= 0 && animBuffer[0].pAnimation != nullptr) {
        SavedBuffers keep(*this);
        float t = 0.0f;
        long s = 0;
        do {
            _sVector3d e{};
            for (long i = s; i <= slAnimTop; ++i) {
                tnsAnimBuffer& b = animBuffer[i];
                const _sVector3d g = getMoveElements(&b);
                if (i == s) {
                    e = e + g;
                } else {
                    e = e * (1.0f - b.fBlend) + g * b.fBlend;
                    if (b.fBlend >= 1.0f) s = i;
                }
                addFrame(b);
            }
            p = p + e * (1.0f - t);
            t += 0.1f;
        } while (t < 1.0f);
    }
    vDriftCache = {p.x, 0.0f, p.z};
    slDriftFrame = slFrame;
    return vDriftCache;
}

_sVector3d player::getMoveElementsAfterBlend(float step) {
    _sVector3d p{};
    // The rounds last while the newest blends in; without a step it never
    // does, and nothing is predicted.
    if (!(step > 0.0f) || slAnimTop < 1 || animBuffer[0].pAnimation == nullptr) return p;
    SavedBuffers keep(*this);
    float t = 0.0f;
    long s = 0;
    do {
        _sVector3d e{};
        for (long i = s; i < slAnimTop; ++i) {
            tnsAnimBuffer& b = animBuffer[i];
            const _sVector3d g = getMoveElements(&b);
            if (i == s) {
                e = e + g;
            } else {
                e = e * (1.0f - b.fBlend) + g * b.fBlend;
                if (b.fBlend >= 1.0f) s = i;
            }
            addFrame(b);
        }
        p = p + e * (1.0f - t);
        t += step;
    } while (t < 1.0f);
    return {p.x, 0.0f, p.z};
}

_sVector3d player::calcMoveElementsBlend(vrl::Animation* anim, float from, float to, float step, float weightStep) {
    _sVector3d d{};
    // Frames that never advance would never reach the end.
    if (rootBinding(anim) == nullptr || !(step > 0.0f)) return d;
    float w = 0.0f;
    float f = from;
    _sVector3d previous = rootTranslation(anim, from);
    for (;;) {
        const _sVector3d c = rootTranslation(anim, f);
        d = d + (c - previous) * w;
        previous = c;
        f += step;
        if (f > to) break;
        w += weightStep;
        if (w >= 1.0f) break;
    }
    // Fully blended in: the rest of the way counts whole.
    if (f - step < to) d = d + (rootTranslation(anim, to) - previous);
    return {d.x * handedness(), 0.0f, d.z};
}

_sVector3d player::getMoveElements(vrl::Animation* anim, float a, float b) {
    const _sVector3d from = rootTranslation(anim, a);
    const _sVector3d to = rootTranslation(anim, b);
    return {(to.x - from.x) * handedness(), 0.0f, to.z - from.z};
}
