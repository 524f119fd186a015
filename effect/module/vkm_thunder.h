// The thunder module (600): a lightning bolt. A KB spline through jittered
// control points (anchored to the leaf, the world, or a node of the
// followed object) is sampled into a polyline whose points get their own
// jitter, width and ramped colour, and is drawn as camera-facing textured
// strips, one per section, on textured-quad leaves.
#pragma once

#include <cstdint>
#include <memory>

#include "effect/core/iz_interpolation.h"
#include "effect/draw/hy_prim_low.h"
#include "effect/module/vkm_shared.h"

struct _vkmThunderParam {
    static constexpr uint32_t kSize = 0x34;
    uint32_t segments;  // n: n + 1 points
    float distance;     // toward the camera
    uint32_t sections;
    int32_t textureLength;
    uint32_t blend;
    uint32_t colorBlend;
    uint32_t width;  // entries
    uint32_t startStyle;
    uint32_t middleStyle;
    uint32_t endStyle;
    uint32_t timing;
    uint32_t ramp;
    uint32_t points;  // table
};
struct _vkmThunderWidth {
    static constexpr uint32_t kSize = 0x08;
    float half;
    float range;
};
struct _vkmThunderStyle {
    static constexpr uint32_t kSize = 0x2C;
    float jitter[3];
    float color[8];  // red, red range, green, green range, ...
};
struct _vkmThunderTiming {
    static constexpr uint32_t kSize = 0x08;
    float pointInterval;
    float jitterInterval;
};
struct _vkmThunderRamp {
    static constexpr uint32_t kSize = 0x08;
    uint32_t head;
    uint32_t tail;
};
struct _vkmThunderPoint {
    static constexpr uint32_t kSize = 0x38;
    float time;
    int32_t anchor;  // 0 leaf, 1 world, 2 leaf offset, -1 node
    int32_t node;
    float x, xRange, y, yRange, z, zRange;
    float shape[5];
};

class _vkmThunder : public _vkmMomBase, public VkmFactory<_vkmThunder, 600> {
public:
    static constexpr uint32_t kBUILT = 0x1;
    static constexpr uint32_t kRANDOM_START = 0x2;
    static constexpr uint32_t kRANDOM_MIDDLE = 0x4;
    static constexpr uint32_t kRANDOM_END = 0x8;
    static constexpr uint32_t kRANDOM_WIDTH = 0x10;
    static constexpr uint32_t kPERIODIC_POINTS = 0x20;
    static constexpr uint32_t kPERIODIC_JITTER = 0x40;

    struct ColorGroup {
        HyColorReal current{};
        HyColorReal base{};
        HyColorReal range{};
    };
    struct Point {
        KfVector position{};
        KfVector jitter{};
        KfVector centre{};
        const _vkmThunderStyle* style = nullptr;
        float width = 0.0f;
        HyColorReal color{};
        int32_t ramp = 0;  // -1 head, 1 tail
    };

    _vkmThunder(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix* m, float r) override;
    void ExecCallingNow(IzMatrix* m, float r) override;
    void ExecCallingAfter(IzMatrix* m, float r) override;
    void DrawCallingNow(IzMatrix* m, float r) override;

    // Each range channel cut to base and to 1 - base.
    static void _ClipColorTolerance(HyColorReal* range, const HyColorReal& base);

    uint32_t pointCount = 0;
    uint32_t controlCount = 0;
    uint32_t sections = 0;
    uint32_t perSection = 0;
    float textureLength = 0.0f;
    float width = 0.0f;
    float widthRange = 0.0f;
    ColorGroup groups[3];  // start, middle, end
    float head = 0.0f;
    float tail = 0.0f;
    float pointTimer = 0.0f;
    float jitterTimer = 0.0f;
    bool towardCamera = false;
    KfVector midpoint{};
    KfVector offset{};
    IzMatrix inverse{};
    IzInterpolationKBSpline spline;
    std::unique_ptr<IzInterpolationKBSpline::Key[]> keys;
    std::unique_ptr<KfVector[]> centres;
    std::unique_ptr<Point[]> points;
    std::unique_ptr<HyTextureVertex[]> vertices;

private:
    void _release();
    bool _RefreshCenterPos(const IzMatrix* m, bool newRandom);
    void _RefreshPolyLine();
    bool _Refresh();

    const _vkmThunderParam* m_param = nullptr;
    IzRecord<_vkmThunderParam> m_record;
    const _vkmThunderStyle* m_styles[3] = {nullptr, nullptr, nullptr};
    const _vkmThunderTiming* m_timing = nullptr;
    const _vkmThunderRamp* m_ramp = nullptr;
    std::unique_ptr<const _vkmThunderPoint*[]> m_controls;
};
