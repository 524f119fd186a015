/*
 * Turns the recent path of a moving point into a camera-facing strip of vertex pairs. Set-up sizes
 * the arrays and calls _SetInit, which empties the history and writes the starting colours. From
 * the start time on, each tick stores the head position, samples centre points back along the
 * history, and has placePairs widen them into vertices. Drawing then uses the shared vertex array
 * as the last tick left it. The history, newest and tailCounter carry state between ticks, so a
 * restart must go through _SetInit.
 */
#include "effect/module/vkm_billboard_tail.h"

#include <cmath>
#include <utility>

#include "effect/draw/hy_object3d.h"
#include "effect/module/vkm_motion.h"

_vkmBillboardTail::_vkmBillboardTail(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmSampledRibbon(t, b, l) {
    // m_param stays null after a failed base set-up, so nothing may read it before that check.
    if (!IsFailed()) m_param = Param<_vkmBillboardTailParam>();
    Seal();
}

void _vkmBillboardTail::ExecCalling1st(IzMatrix*, float) {
    const _vkmBillboardTailParam& p = *m_param;
    fadeRate = VkmRaiseFadeRate(p.alpha / p.ribbon.fadeFrames, p.ribbon.fadeFrames);
    spline = p.interpolation == 0;
    // pairCount sizes the arrays below, so the ribbon set-up has to succeed first.
    if (!SetUpRibbon(p.ribbon, p.screenUv, 1, spline)) return;
    baseAlpha = VkmNewArray<float>(pairCount);
    centres = VkmNewArray<KfVector>(pairCount);
    texture = static_cast<HyTexture*>(leafStatus->GetTexturePtr());
    if (baseAlpha == nullptr || centres == nullptr || texture == nullptr) {
        FailSetUp();
        return;
    }
    halfWidth = 0.5f * p.headWidth;
    // The 2 is there because the step applies to half widths: widths 10 and 2 over 5 pairs give a
    // step of 1 per pair.
    taperStep = (p.headWidth - p.tailWidth) / (2.0f * static_cast<float>(pairCount - 1));
    _SetInit();
}

void _vkmBillboardTail::_SetInit() {
    const _vkmBillboardTailParam& p = *m_param;
    newest = 0;
    tailCounter = p.ribbon.start;
    history.ClearValid();
    for (int32_t i = 0; i < pairCount; ++i) {
        // With alpha 1 and a decrease of 0.25, the pairs start at 1, 0.75, 0.5, 0.25, then 0 for
        // the rest.
        const float a = p.alpha - static_cast<float>(i) * p.ribbon.alphaDecrease;
        baseAlpha[i] = a < 0.0f ? 0.0f : a;
        HyTextureVertex* pair = &vertices[2 * i];
        for (int k = 0; k < 2; ++k) {
            // All vertices share one point, so the strip has no area until placePairs first runs.
            pair[k].x = pair[k].y = pair[k].z = 0.0f;
            pair[k].color = VkmPackColor(p.color[0], p.color[1], p.color[2], baseAlpha[i]);
        }
        VkmResetUv(pair, i, pairCount, p.ribbon.uvMode);
    }
}

void _vkmBillboardTail::ExecCallingNow(IzMatrix* m, float dt) {
    if (!ready()) return;
    const _vkmBillboardTailParam& p = *m_param;
    const float now = VkmRibbonTime(*this, p.ribbon);
    if (now < p.ribbon.start) return;
    // A replay from the start time clears the old trail here; otherwise the ribbon would stretch
    // from where it last ended.
    if (now <= p.ribbon.start + 0.0001f) _SetInit();
    const VkmRibbonStage stage = VkmRibbonStageOf(p.ribbon, tailCounter);
    if (stage != kVKM_RIBBON_ENDED) _UpdateVertex(dt, m);
    // Must follow _UpdateVertex only in stage order: the fade rewrites alpha alone, while the
    // positions keep following the head.
    if (stage == kVKM_RIBBON_FADE) _FadeOut();
    tailCounter += dt;
}

void _vkmBillboardTail::_GetNodeWorldPos(KfVector* out, const IzMatrix* matrix) const {
    HyObject3D* object = branchStatus->coordObject;
    // Leaves out untouched without an object, so the caller fills in a fallback position first.
    if (object == nullptr) return;
    IzMatrix parent = VkmUseMatrix(*this, matrix);
    KfVector offset = VkmVec(m_param->offset);
    GetNodeWorldOffPos(object, &parent, m_param->node, &offset, out);
}

void _vkmBillboardTail::_UpdateVertex(float dt, const IzMatrix* matrix) {
    const _vkmBillboardTailParam& p = *m_param;
    KfVector head;
    IzMatrixGetTranslate(&head, matrix);
    if (branchStatus->coordObject != nullptr && p.node >= 0) _GetNodeWorldPos(&head, matrix);
    // The first sample after a reset only seeds slot 0 at age 0; a ribbon needs two points.
    if (history.valid[0] == 0) {
        history.Store(0, &head, 0.0f);
        history.valid[0] = 1;
        return;
    }
    const int32_t n = history.capacity;
    const float age = tailCounter - p.ribbon.start;
    int32_t index = newest;
    // A paused tick (dt near 0) overwrites the newest slot instead of adding one, so standing
    // still does not use up the history.
    if (dt > 0.0001f && history.valid[index] != 0) ++index;
    if (index > 0 && history.valid[index - 1] == 0) --index;
    float step;
    if (index < n) {
        // Spreads the filled slots over the pairs: index 8 with 16 pairs steps back 0.5 per pair.
        step = static_cast<float>(index) / static_cast<float>(pairCount);
    } else {
        // A full history drops its oldest sample, and the head then takes the last slot.
        if (std::fabs(dt) > 0.0001f) history.Shift();
        index = n - 1;
        step = static_cast<float>(n - 1) / static_cast<float>(pairCount);
    }
    history.Store(index, &head, age);
    history.valid[index] = 1;
    // Set before the centres are laid, because _GetLinearPosition measures back from newest.
    newest = index;
    if (history.valid[1] == 0) return;
    if (spline) history.Fit(&curve, 0, index + 1);

    const KfVector camera = VkmCameraPosition();
    float t = age;
    for (int32_t i = 0; i < pairCount; ++i) {
        KfVector& c = centres[i];
        if (spline) curve.GetPosition(&c, t);
        else if (i == 0) c = history.positions[0][index];
        else _GetLinearPosition(&c, i);
        _ApproachToPoint(&c, camera);
        t = t - step > 0.0f ? t - step : 0.0f;
    }
    placePairs(camera);
}

void _vkmBillboardTail::_GetLinearPosition(KfVector* out, int32_t i) const {
    const KfVector* s = history.positions[0].get();
    const float last = static_cast<float>(newest);
    // With newest 8 and 16 pairs, pair 3 gives x = 6.5, halfway between slots 6 and 7.
    const float x = last - static_cast<float>(i) * last / static_cast<float>(pairCount);
    if (!(x > 0.0f)) {
        *out = s[0];
        return;
    }
    // x stays below the newest slot; the bound also holds against rounding.
    const int32_t k = x < last ? static_cast<int32_t>(std::floor(x)) : newest;
    if (k >= newest) {
        *out = s[newest];
        return;
    }
    const float f = x - static_cast<float>(k);
    *out = VkmLerp(s[k], s[k + 1], f);
}

void _vkmBillboardTail::_ApproachToPoint(KfVector* point, const KfVector& camera) const {
    VkmApproachToPoint(point, camera, m_param->approach);
}

void _vkmBillboardTail::_CalculateFBUV(const KfVector& point, float* u, float* v) const {
    screen.Calculate(texture, point, u, v);
}

void _vkmBillboardTail::placePairs(const KfVector& camera) {
    const _vkmBillboardTailParam& p = *m_param;
    const float* rect = leafStatus->uvRect;
    float w = halfWidth;
    KfVector side{};
    for (int32_t i = 0; i < pairCount; ++i) {
        const KfVector& c = centres[i];
        if (i == 0 || p.sideMode == 1) {
            // The last pair has no successor, so it uses the segment before it, keeping the
            // head-ward direction. Crossing with the view line makes the side perpendicular to
            // both.
            const KfVector d = i + 1 < pairCount ? VkmSub(c, centres[i + 1]) : VkmSub(centres[i - 1], c);
            side = VkmUnitOrUp(VkmCross(d, VkmSub(c, camera)));
        }
        w -= taperStep;
        const KfVector s = VkmScaled(side, w);
        KfVector even = VkmSub(c, s);
        KfVector odd = VkmSum(c, s);
        if (p.sideMode == 1 && i > 0) {
            // The previous pair was already placed in this pass, so the loop must run from head to
            // tail.
            const HyTextureVertex& prev = vertices[2 * (i - 1)];
            const KfVector before = {prev.x, prev.y, prev.z, 0.0f};
            const KfVector toMinus = VkmSub(even, before);
            const KfVector toPlus = VkmSub(odd, before);
            // The nearer point keeps the even side, so the ribbon does not
            // twist.
            if (VkmDot(toPlus, toPlus) <= VkmDot(toMinus, toMinus)) std::swap(even, odd);
        }
        HyTextureVertex* pair = &vertices[2 * i];
        pair[0].x = even.x;
        pair[0].y = even.y;
        pair[0].z = even.z;
        pair[1].x = odd.x;
        pair[1].y = odd.y;
        pair[1].z = odd.z;
        // Other modes keep the coordinates that _SetInit wrote.
        if (p.ribbon.uvMode == 1) {
            const float along = static_cast<float>(i) * (rect[2] - rect[0]);
            pair[0].u = pair[1].u = rect[0] + along / static_cast<float>(pairCount);
            pair[0].v = rect[1];
            pair[1].v = rect[3];
        } else if (p.ribbon.uvMode == 2) {
            // Each vertex samples the screen under its own position.
            _CalculateFBUV(even, &pair[0].u, &pair[0].v);
            _CalculateFBUV(odd, &pair[1].u, &pair[1].v);
        }
    }
}

void _vkmBillboardTail::_FadeOut() {
    const _vkmBillboardTailParam& p = *m_param;
    // The same amount comes off every pair, so the fainter tail vanishes first: at rate 0.05, 10
    // frames remove 0.5, leaving 0.3 of a base alpha of 0.8.
    const float faded = (tailCounter - p.ribbon.followEnd) * fadeRate;
    for (int32_t i = 0; i < pairCount; ++i) {
        const uint32_t a = VkmFadeByte((baseAlpha[i] - faded) * 255.0f);
        VkmSetAlpha(&vertices[2 * i].color, a);
        VkmSetAlpha(&vertices[2 * i + 1].color, a);
    }
}
