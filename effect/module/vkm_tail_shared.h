// What the ribbon modules share (tails, belts, and the trails that sample
// a moving head): array sizes taken from data with a sound cap, owned arrays
// that a second set-up replaces, vertex colours and alpha bytes, the fade
// rate raised until the fade reaches zero, the camera, the move towards it,
// node positions in the parent that the branch's coordinate mode picks,
// screen-position UVs, and the world-space strip draw.
#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "effect/core/iz_interpolation.h"
#include "effect/core/iz_matrix.h"
#include "effect/core/kf_vector.h"
#include "effect/draw/hy_prim_low.h"
#include "effect/module/vkm_shared.h"

class HyTexture;

// Largest history, segment or chain size taken from data.
inline constexpr int32_t kVkmMaxRibbonSize = 65535;

// value + extra as a size in [least, kVkmMaxRibbonSize]; 0 outside it.
int32_t VkmRibbonSize(int32_t value, int32_t extra, int32_t least);

// n elements, or null when they cannot be had.
template <class T>
std::unique_ptr<T[]> VkmNewArray(int32_t n) {
    return std::unique_ptr<T[]>(n > 0 ? new (std::nothrow) T[static_cast<size_t>(n)]() : nullptr);
}

// The fields a sampled ribbon's block (a tail or a belt) starts with.
struct _vkmRibbonParam {
    static constexpr uint32_t kSize = 0x24;
    uint32_t timeSource;  // nonzero: the coordinate object's motion frame
    float start;          // nothing before it; reset just at it
    float followEnd;      // below 0: follows for ever
    float fadeFrames;
    int32_t history;   // samples minus one
    int32_t segments;  // vertex pairs minus one
    float alphaDecrease;
    int32_t uvMode;  // 0 fixed, 1 the leaf's rectangle, 2 screen position
    int32_t blend;
};
static_assert(sizeof(_vkmRibbonParam) == _vkmRibbonParam::kSize);

// What a ribbon does at its counter: nothing (ended), follow, or follow and
// fade.
enum VkmRibbonStage { kVKM_RIBBON_ENDED, kVKM_RIBBON_FOLLOW, kVKM_RIBBON_FADE };
VkmRibbonStage VkmRibbonStageOf(const _vkmRibbonParam& p, float counter);
// The ribbon's time: the followed object's motion frame when the block asks
// for it and there is one, else the module's own counter.
float VkmRibbonTime(const _vkkMomBase& m, const _vkmRibbonParam& p);
// Samples N and pairs P of the block (at least 2 each); false when either
// is outside the sizes.
bool VkmRibbonSizes(const _vkmRibbonParam& p, int32_t* samples, int32_t* pairs);

// x 255, truncated, clamped to 0..255.
uint32_t VkmColorByte(float c);
// 0xAARRGGBB of four channels (0 to 1).
_sSerial::_sColor8 VkmPackColor(float r, float g, float b, float a);
// The fade's alpha byte of alpha x 255 (truncated) or of an integer
// alpha: negative 0, above 254 255.
uint32_t VkmFadeByte(float scaled);
uint32_t VkmFadeByteOf(int64_t a);
inline void VkmSetAlpha(_sSerial::_sColor8* c, uint32_t a) { c->argb = (c->argb & 0x00FFFFFFu) | a << 24; }

// The fade rate (alpha per frame) raised by 1/255 while rate x frames < 1,
// and the integer fade step (1/255 per frame) raised by 1 while
// step x frames < 255. Frames of 0 or below raise nothing; a rate that the
// steps cannot bring up in reasonable time jumps to the first that does.
float VkmRaiseFadeRate(float rate, float frames);
int32_t VkmRaiseFadeStep(int32_t step, float frames);


// The current environment's camera eye and target; the origin without one.
KfVector VkmCameraPosition();
KfVector VkmCameraTarget();
// The current camera's view matrix; the unit without one.
IzMatrix VkmCameraView();
// point moves by distance towards camera.
void VkmApproachToPoint(KfVector* point, const KfVector& camera, float distance);

// The coordinate mode of the branch record the data instance selects (0
// without one).
uint32_t VkmCoordMode(const _vkkMomBase& m);
// The parent of node positions by that mode: 1 the trunk's placement, 2 the
// leaf's matrix, else the unit.
IzMatrix VkmUseMatrix(const _vkkMomBase& m, const IzMatrix* leafMatrix);

// Screen-position UVs: the screen size and a UV rectangle over it.
struct VkmScreenUv {
    float width = 0.0f;
    float height = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    float uSpan = 0.0f;
    float vSpan = 0.0f;

    // rect: u at the left and right edge, v at the top and bottom edge.
    void Set(const float* rect);
    // The point on screen, mapped through the rectangle and the texture.
    void Calculate(const HyTexture* texture, const KfVector& point, float* u, float* v) const;
};

// UVs of a reset ribbon: mode 0 u = i / segments along it (the last pair
// exactly 1), else u = 0; v 0 on the even and 1 on the odd vertex.
void VkmResetUv(HyTextureVertex* pair, int32_t i, int32_t pairs, int32_t uvMode);

// One strip of world-space vertices with the texture (surface 0) and the
// blend code, the top attribute's blend code put back afterwards. With
// pushAttribute a level of its own is pushed and popped around it.
void VkmDrawWorldStrip(HyTexture* texture, int32_t blend, const HyTextureVertex* vertices, uint32_t count,
                       bool pushAttribute);

// The sampled history of one or two moving points: positions, their ages,
// valid flags and the spline keys, filled from slot 0, the oldest first.
struct VkmSampleHistory {
    static constexpr int kMaxTracks = 2;
    int32_t capacity = 0;
    int32_t tracks = 0;
    std::unique_ptr<KfVector[]> positions[kMaxTracks];
    std::unique_ptr<IzInterpolationKBSpline::Key[]> keys[kMaxTracks];
    std::unique_ptr<float[]> times;
    std::unique_ptr<int32_t[]> valid;

    // n slots of `tracks` points (1 or 2); keys only with withKeys. False
    // when the arrays cannot be had.
    bool Allocate(int32_t n, int32_t tracks, bool withKeys);
    void ClearValid();
    // Slot i := one point per track at time t, with its key.
    void Store(int32_t i, const KfVector* points, float t);
    // Slots 1 .. capacity - 1 move down by one.
    void Shift();
    // Rebuilds spline `track` from the first n keys.
    void Fit(IzInterpolationKBSpline* spline, int32_t track, int32_t n) const;
};

// The base of the ribbons that sample a moving point into a history (the
// billboard tail, the blur belt): their strip, history and screen UVs, the
// set-up of those, the reset after the window and the draw.
class _vkmSampledRibbon : public _vkmMomBase {
public:
    // The module draws.
    _vkmSampledRibbon(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l);
    // Unless the record keeps the effect, the ribbon resets every tick.
    void ExecCallingAfter(IzMatrix* m, float r) override;
    virtual void _SetInit() = 0;

    std::unique_ptr<HyTextureVertex[]> vertices;
    HyTexture* texture = nullptr;
    VkmSampleHistory history;
    int32_t vertexCount = 0;
    int32_t pairCount = 0;
    int32_t newest = 0;
    int32_t surface = 0;
    int32_t blendMode = 3;
    VkmScreenUv screen;

protected:
    bool ready() const { return !IsFailed() && vertices != nullptr; }
    // The set-up's strip and history of `tracks` points (keys when asked)
    // for the block, its blend and its screen rectangle. False, the module
    // failed, when the sizes are unusable or the arrays cannot be had; a
    // repeated set-up replaces the earlier arrays.
    bool SetUpRibbon(const _vkmRibbonParam& p, const float* screenUv, int32_t tracks, bool keys);
    // Fails the set-up: nothing is built or drawn until it runs again.
    void FailSetUp();
    // The strip in world space once two samples are in.
    void DrawStrip();
};
