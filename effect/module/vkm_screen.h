// The screen modules: the field of view of the current camera from a sent
// angle (550), and a textured quad drawn in screen space with four animated
// corners, corner colours and scrolling texture coordinates (611).
#pragma once

#include <memory>

#include "effect/draw/hy_prim_low.h"
#include "effect/module/vkm_shared.h"

struct _vkmTexScreenParam {
    static constexpr uint32_t kSize = 0x4C;
    int32_t anchor;
    int32_t sortOffset;
    uint32_t blend;
    uint32_t alphaTest;
    int32_t textureMode;
    float scroll[2];
    int32_t scrollStart;
    int32_t scrollEnd;
    float depth;
    float rect[4];  // ua, va, ub, vb
    uint32_t corners[4];
    uint32_t subColor;
};
struct _vkmTexScreenCorner {
    static constexpr uint32_t kSize = 0x40;
    float startOffset[2];
    float goalOffset[2];
    int32_t offsetStart;
    int32_t offsetEnd;
    float startColor[4];  // a, r, g, b
    float goalColor[4];
    int32_t colorStart;
    int32_t colorEnd;
};

class _vkmScreenPerspective : public _vkmMomBase, public VkmFactory<_vkmScreenPerspective, 550> {
public:
    using _vkmMomBase::_vkmMomBase;
    void ExecCallingNow(IzMatrix*, float) override;
    void SetExternControlParam(unsigned long id, float value) override;
    void ClearExternControlParam() override;

    // Degrees, summed over this tick's senders.
    float fov = 0.0f;
    bool sent = false;
};

class _vkmTexScreen : public _vkmMomBase, public VkmFactory<_vkmTexScreen, 611> {
public:
    // One animated quantity of a corner: its offset (two channels) or its
    // colour (a, r, g, b).
    struct _ElementCtrl {
        int32_t active = 0;
        float start[4] = {};
        float goal[4] = {};
        float current[4] = {};
        float delta[4] = {};
        int32_t startFrame = 0;
        int32_t endFrame = 0;
        int32_t duration = 0;
        float remaining = 0.0f;
        float lastStep = 0.0f;

        void _InitElement();
        // The value reached lags one call behind the frame: the first call
        // inside the range still gives the start.
        void _CalcCurElemnt(long frame, float step);
    };

    _vkmTexScreen(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    void ExecCalling1st(IzMatrix* m, float) override;
    void ExecCallingNow(IzMatrix* m, float r) override;
    void DrawCallingNow(IzMatrix*, float) override;

    HyTexture* texture = nullptr;
    std::unique_ptr<HyTextureVertex[]> vertices;
    std::unique_ptr<_ElementCtrl[]> offsets;
    std::unique_ptr<_ElementCtrl[]> colors;
    _vkmTexScreenParam param{};

private:
    void _refreshPolygon(const IzMatrix* m, bool scroll);
};
