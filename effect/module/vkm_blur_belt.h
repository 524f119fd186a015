// The blur belt (id 120): a band swept between two moving edge points, as
// a swung blade leaves behind. Both edges are nodes of the branch's
// coordinate object with offsets; each is sampled into a short history with
// a spline through it, and the band between the two splines is drawn as one
// world-space strip. Each edge has its colour, alpha, stretch profile and,
// in screen-UV mode, a sideways offset into the picture behind it.
#pragma once

#include <memory>

#include "effect/core/iz_interpolation.h"
#include "effect/module/vkm_tail_shared.h"

struct _vkmBlurBeltEdge {
    int32_t node;
    float offset[3];
    float color[3];
    float alpha;
    int32_t profile;  // 1 linear, 2 peaked, else none
    float amount;
    float uvOffset;
};

struct _vkmBlurBeltParam {
    static constexpr uint32_t kSize = 0x90;
    _vkmRibbonParam ribbon;
    _vkmBlurBeltEdge edge[2];  // A (even vertices), B (odd); B's node below 0: A's
    float approach;
    float screenUv[4];  // u left, u right, v top, v bottom
};
static_assert(sizeof(_vkmBlurBeltParam) == _vkmBlurBeltParam::kSize);

class _vkmBlurBelt : public _vkmSampledRibbon, public VkmFactory<_vkmBlurBelt, 120> {
public:
    _vkmBlurBelt(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);

    void ExecCalling1st(IzMatrix* m, float r) override;
    void ExecCallingNow(IzMatrix* m, float r) override;
    void DrawCallingNow(IzMatrix* m, float r) override;

    void _SetInit() override;
    void _UpdateVertex(float dt, const IzMatrix* matrix);
    void _FadeOut();
    void _GetNodeWorldPos2(KfVector* a, KfVector* b, const IzMatrix* matrix) const;
    IzMatrix _GetUseMatrix(const IzMatrix* matrix) const { return VkmUseMatrix(*this, matrix); }
    void _RevisionVertex(int32_t profile, KfVector* point, const KfVector& direction, int32_t i, float amount) const;
    void _CalculateFBUV(const KfVector& point, float* u, float* v) const;
    void _ApproachToPoint(KfVector* a, KfVector* b, const KfVector& camera) const;
    void _DrawLine() {}

    std::unique_ptr<int32_t[]> baseAlpha;  // per vertex, 0 to 255 scale
    IzInterpolationKBSpline curve[2];
    int32_t fadeStep = 0;
    float bandCounter = 0.0f;
    float counterFloor = 0.0f;

private:
    // The slot a new sample goes to, and the step along the history.
    int32_t nextSlot(float age, float* step);
    void placePairs(float age, float step);

    const _vkmBlurBeltParam* m_param = nullptr;
};
