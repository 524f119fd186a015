/*
 * Each tick samples both edge points into one history, fits a spline per edge and lays the vertex
 * pairs along them from the newest age backwards. ExecCalling1st has to allocate the ribbon and
 * the base alphas before _SetInit fills them. ExecCallingNow then moves the vertices in
 * _UpdateVertex and rewrites their alpha in _FadeOut. bandCounter is the clock they share: it
 * gives the age of a sample, the stage of the ribbon and the amount of fade.
 */
#include "effect/module/vkm_blur_belt.h"

#include <cmath>

#include "effect/core/iz_vector.h"
#include "effect/draw/hy_object3d.h"
#include "effect/module/vkm_motion.h"

namespace {

// Whole frames of a float, kept in a range whose products cannot overflow.
int64_t wholeFrames(float v) {
    // The negated test also catches NaN, which becomes 0. Held to 1e9, the result times a 32-bit
    // step stays near 2.1e18, inside int64_t.
    if (!(v > -1.0e9f)) return v != v ? 0 : -1000000000;
    if (v > 1.0e9f) return 1000000000;
    return static_cast<int64_t>(v);
}

}  // namespace

_vkmBlurBelt::_vkmBlurBelt(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmSampledRibbon(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmBlurBeltParam>();
    Seal();
}

void _vkmBlurBelt::ExecCalling1st(IzMatrix*, float) {
    const _vkmBlurBeltParam& p = *m_param;
    // One fade step serves both edges, so the larger alpha sets it. Alpha 1.0 over 10 frames gives
    // 25.5, cut to 25 before VkmRaiseFadeStep sees it.
    const float alpha = p.edge[0].alpha > p.edge[1].alpha ? p.edge[0].alpha : p.edge[1].alpha;
    fadeStep = VkmRaiseFadeStep(VkmTruncate(alpha * 255.0f / p.ribbon.fadeFrames), p.ribbon.fadeFrames);
    if (!SetUpRibbon(p.ribbon, p.screenUv, 2, true)) return;
    baseAlpha = VkmNewArray<int32_t>(vertexCount);
    if (baseAlpha == nullptr) {
        FailSetUp();
        return;
    }
    // A leaf without texture draws with none selected.
    texture = static_cast<HyTexture*>(leafStatus->GetTexturePtr());
    // Has to come last, as it writes through both the vertices and baseAlpha.
    _SetInit();
}

// Runs at set-up and again from ExecCallingNow while the ribbon time is within 0.0001 of the
// start, so a restarted belt begins with no valid samples.
void _vkmBlurBelt::_SetInit() {
    const _vkmBlurBeltParam& p = *m_param;
    newest = 0;
    bandCounter = p.ribbon.start;
    history.ClearValid();
    for (int32_t i = 0; i < pairCount; ++i) {
        HyTextureVertex* pair = &vertices[2 * i];
        for (int k = 0; k < 2; ++k) {
            const _vkmBlurBeltEdge& e = p.edge[k];
            // Alpha drops by alphaDecrease with each pair away from the head. With alpha 1.0 and a
            // decrease of 0.1, pair 3 gets 0.7 * 255, cut to 178, and pair 11 would fall below
            // zero and gets 0.
            const int32_t a = VkmTruncate((e.alpha - static_cast<float>(i) * p.ribbon.alphaDecrease) * 255.0f);
            baseAlpha[2 * i + k] = a < 0 ? 0 : a;
            pair[k].x = pair[k].y = pair[k].z = 0.0f;
            pair[k].color = VkmPackColor(e.color[0], e.color[1], e.color[2], 0.0f);
            // Only the vertex byte is capped at 255. baseAlpha keeps a larger value, such as 306
            // for alpha 1.2, and _FadeOut subtracts from that.
            const int32_t a8 = baseAlpha[2 * i + k];
            VkmSetAlpha(&pair[k].color, a8 > 255 ? 255u : static_cast<uint32_t>(a8));
        }
        VkmResetUv(pair, i, pairCount, p.ribbon.uvMode);
    }
}

void _vkmBlurBelt::ExecCallingNow(IzMatrix* m, float dt) {
    if (!ready()) return;
    if (branchStatus->coordObject == nullptr) return;
    const _vkmBlurBeltParam& p = *m_param;
    const float now = VkmRibbonTime(*this, p.ribbon);
    if (now < p.ribbon.start) return;
    if (now <= p.ribbon.start + 0.0001f) _SetInit();
    // Taken before the clock moves, so that nextSlot can tell whether this tick reached the next
    // whole frame.
    counterFloor = std::floor(bandCounter);
    bandCounter += dt;
    const VkmRibbonStage stage = VkmRibbonStageOf(p.ribbon, bandCounter);
    if (stage != kVKM_RIBBON_ENDED) _UpdateVertex(dt, m);
    if (stage == kVKM_RIBBON_FADE) _FadeOut();
}

void _vkmBlurBelt::_GetNodeWorldPos2(KfVector* a, KfVector* b, const IzMatrix* matrix) const {
    const _vkmBlurBeltParam& p = *m_param;
    IzMatrix parent = _GetUseMatrix(matrix);
    KfVector offset = VkmVec(p.edge[0].offset);
    GetNodeWorldOffPos(branchStatus->coordObject, &parent, p.edge[0].node, &offset, a);
    // Without a node of its own, edge B rides on node A.
    const int32_t nodeB = p.edge[1].node >= 0 ? p.edge[1].node : p.edge[0].node;
    // Edge B keeps its own offset even on node A, and that offset is then what separates the two
    // points.
    offset = VkmVec(p.edge[1].offset);
    GetNodeWorldOffPos(branchStatus->coordObject, &parent, nodeB, &offset, b);
}

// Rounds the age up to a slot, so age 2.25 asks for slot 3, but settles for the first invalid slot
// before it. The valid slots therefore run on from slot 0 without gaps.
int32_t _vkmBlurBelt::nextSlot(float age, float* step) {
    const int32_t n = history.capacity;
    const float up = std::ceil(age);
    // The range is tested before the cast, and a negative or NaN age ends up as 0.
    int32_t index = up >= static_cast<float>(n) ? n : (up > 0.0f ? static_cast<int32_t>(up) : 0);
    for (int32_t k = 1; k < index; ++k) {
        if (history.valid[k] == 0) {
            index = k;
            break;
        }
    }
    if (index < n) {
        *step = age / static_cast<float>(pairCount);
        return index;
    }
    // From 12.5 a tick of 0.25 gives 12.75, only 0.75 above the floor, so nothing shifts. The next
    // one reaches 13.0 and shifts. In between, the last slot is reused.
    if (bandCounter - counterFloor >= 1.0f) history.Shift();
    *step = static_cast<float>(n - 1) / static_cast<float>(pairCount);
    return n - 1;
}

void _vkmBlurBelt::_UpdateVertex(float dt, const IzMatrix* matrix) {
    KfVector edges[2] = {};
    _GetNodeWorldPos2(&edges[0], &edges[1], matrix);
    // One sample makes no curve, so the first call after a reset only stores slot 0 at age 0.
    if (history.valid[0] == 0) {
        history.Store(0, edges, 0.0f);
        history.valid[0] = 1;
        return;
    }
    float age = bandCounter - m_param->ribbon.start;
    // A tick of almost no time would repeat the age of the previous sample, so it is stored one
    // frame ahead. Its slot is not marked valid below.
    if (dt < 0.0001f) age += 1.0f;
    float step = 0.0f;
    const int32_t index = nextSlot(age, &step);
    history.Store(index, edges, age);
    if (dt > 0.0001f) history.valid[index] = 1;
    newest = index;
    if (history.valid[1] == 0) return;
    history.Fit(&curve[0], 0, index + 1);
    history.Fit(&curve[1], 1, index + 1);
    placePairs(age, step);
}

// Pair 0 sits at the newest age and later pairs step back in time. At age 4 with 8 pairs the step
// is 0.5 and pair 7 lies at 0.5.
void _vkmBlurBelt::placePairs(float age, float step) {
    const _vkmBlurBeltParam& p = *m_param;
    const float* rect = leafStatus->uvRect;
    const KfVector camera = VkmCameraPosition();
    float t = age;
    for (int32_t i = 0; i < pairCount; ++i) {
        KfVector point[2] = {};
        curve[0].GetPosition(&point[0], t);
        curve[1].GetPosition(&point[1], t);
        KfVector d = VkmSub(point[1], point[0]);
        // The direction runs from A to B for both edges, so a positive amount pushes B outwards
        // but A towards B.
        IzVectorUnit(&d, nullptr);
        HyTextureVertex* pair = &vertices[2 * i];
        for (int k = 0; k < 2; ++k) _RevisionVertex(p.edge[k].profile, &point[k], d, i, p.edge[k].amount);
        if (p.ribbon.uvMode == 1) {
            float u = rect[0] + static_cast<float>(i) * (rect[2] - rect[0]) / static_cast<float>(pairCount - 1);
            if (u > rect[2]) u = rect[2];
            pair[0].u = pair[1].u = u;
            pair[0].v = rect[1];
            pair[1].v = rect[3];
        } else if (p.ribbon.uvMode == 2) {
            for (int k = 0; k < 2; ++k) _CalculateFBUV(point[k], &pair[k].u, &pair[k].v);
            KfVector e = {pair[1].u - pair[0].u, pair[1].v - pair[0].v, 0.0f, 0.0f};
            IzVectorUnit(&e, nullptr);
            for (int k = 0; k < 2; ++k) {
                pair[k].u += e.x * p.edge[k].uvOffset;
                pair[k].v += e.y * p.edge[k].uvOffset;
            }
        }
        // The pull towards the camera comes after the UVs, which therefore belong to the point
        // before it was moved.
        _ApproachToPoint(&point[0], &point[1], camera);
        for (int k = 0; k < 2; ++k) {
            pair[k].x = point[k].x;
            pair[k].y = point[k].y;
            pair[k].z = point[k].z;
        }
        t = t - step > 0.0f ? t - step : 0.0f;
    }
}

void _vkmBlurBelt::_RevisionVertex(int32_t profile, KfVector* point, const KfVector& direction, int32_t i,
                                   float amount) const {
    float f;
    if (profile == 1) {
        f = static_cast<float>(i) / static_cast<float>(pairCount) * amount;
    } else if (profile == 2) {
        // With 16 pairs and amount 1, pair 8 gets the full 1.0, pair 9 gets 6/16 * 2 = 0.75 and
        // pair 15 gets 0.
        const int32_t k = i <= pairCount / 2 ? i : pairCount - i - 1;
        f = static_cast<float>(k) / static_cast<float>(pairCount) * 2.0f * amount;
    } else {
        return;
    }
    *point = VkmSum(*point, VkmScaled(direction, f));
}

void _vkmBlurBelt::_CalculateFBUV(const KfVector& point, float* u, float* v) const {
    screen.Calculate(texture, point, u, v);
}

void _vkmBlurBelt::_ApproachToPoint(KfVector* a, KfVector* b, const KfVector& camera) const {
    VkmApproachToPoint(a, camera, m_param->approach);
    VkmApproachToPoint(b, camera, m_param->approach);
}

void _vkmBlurBelt::_FadeOut() {
    // The fade is worked out afresh from baseAlpha each tick, so no error builds up. At 3.7 frames
    // past followEnd and step 25, 75 is taken off.
    const int64_t faded = wholeFrames(bandCounter - m_param->ribbon.followEnd) * fadeStep;
    for (int32_t v = 0; v < vertexCount; ++v) VkmSetAlpha(&vertices[v].color, VkmFadeByteOf(baseAlpha[v] - faded));
}

void _vkmBlurBelt::DrawCallingNow(IzMatrix*, float) {
    if (IsDebug() == 0) {
        DrawStrip();
        return;
    }
    if (ready() && history.valid[1] != 0 && VkmRibbonStageOf(m_param->ribbon, bandCounter) != kVKM_RIBBON_ENDED)
        _DrawLine();
}
