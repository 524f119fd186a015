// The billboard tail (id 122): a ribbon trailing a moving head point that
// always turns its flat side to the camera. Every tick the head goes into a
// short history; centre points are laid along a spline (or straight lines)
// through it, widened across the view into vertex pairs and drawn as one
// world-space strip with the leaf's texture. Width tapers and alpha falls
// from head to tail; after the follow period the ribbon fades out.
#pragma once

#include <memory>

#include "effect/core/iz_interpolation.h"
#include "effect/module/vkm_tail_shared.h"

struct _vkmBillboardTailParam {
    static constexpr uint32_t kSize = 0x68;
    _vkmRibbonParam ribbon;
    int32_t node;  // below 0: the leaf's position
    float headWidth;
    float tailWidth;
    int32_t sideMode;  // 1: a side per pair, untwisted
    int32_t interpolation;  // 0: spline
    float offset[3];
    float color[3];
    float alpha;
    float approach;
    float screenUv[4];  // u left, u right, v top, v bottom
};
static_assert(sizeof(_vkmBillboardTailParam) == _vkmBillboardTailParam::kSize);

class _vkmBillboardTail : public _vkmSampledRibbon, public VkmFactory<_vkmBillboardTail, 122> {
public:
    _vkmBillboardTail(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);

    void ExecCalling1st(IzMatrix* m, float r) override;
    void ExecCallingNow(IzMatrix* m, float r) override;
    void DrawCallingNow(IzMatrix*, float) override { DrawStrip(); }

    void _SetInit() override;
    void _UpdateVertex(float dt, const IzMatrix* matrix);
    void _FadeOut();
    void _GetNodeWorldPos(KfVector* out, const IzMatrix* matrix) const;
    void _CalculateFBUV(const KfVector& point, float* u, float* v) const;
    void _ApproachToPoint(KfVector* point, const KfVector& camera) const;
    void _GetLinearPosition(KfVector* out, int32_t i) const;

    float tailCounter = 0.0f;
    float fadeRate = 0.0f;
    float halfWidth = 0.0f;
    float taperStep = 0.0f;
    bool spline = false;
    std::unique_ptr<float[]> baseAlpha;
    std::unique_ptr<KfVector[]> centres;
    IzInterpolationKBSpline curve;

private:
    void placePairs(const KfVector& camera);

    const _vkmBillboardTailParam* m_param = nullptr;
};
