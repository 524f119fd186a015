/*
 * Turns a ribbon's data block into arrays, keeps a history of sampled points and draws the
 * finished vertices as a strip, with the fade, colour, camera and UV arithmetic this needs.
 * SetUpRibbon comes first: it sizes and allocates the vertices and the history, and on failure
 * drops the vertices so that ready() holds back later resets and draws. Store and Shift move
 * samples but leave the valid flags alone, and DrawStrip waits for the second flag. The camera
 * helpers read the global environment on each call and fall back to neutral values.
 */
#include "effect/module/vkm_tail_shared.h"

#include <cmath>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "effect/runtime/vkk_data_instance.h"
#include "src/scene/Camera.h"
#include "src/scene/MatrixStack.h"

// The sum is taken in 64 bits so that a huge value from data cannot overflow before the range
// test. With extra 1, 65534 gives 65535, while 65535 gives 0.
int32_t VkmRibbonSize(int32_t value, int32_t extra, int32_t least) {
    const int64_t n = static_cast<int64_t>(value) + extra;
    return n >= least && n <= kVkmMaxRibbonSize ? static_cast<int32_t>(n) : 0;
}

VkmRibbonStage VkmRibbonStageOf(const _vkmRibbonParam& p, float counter) {
    // Both limits are inclusive: with followEnd 30 and fadeFrames 10, counter 30 still follows, 40
    // still fades and 40.5 has ended.
    if (counter <= p.followEnd || p.followEnd < 0.0f) return kVKM_RIBBON_FOLLOW;
    return counter <= p.followEnd + p.fadeFrames ? kVKM_RIBBON_FADE : kVKM_RIBBON_ENDED;
}

float VkmRibbonTime(const _vkkMomBase& m, const _vkmRibbonParam& p) {
    const HyObject3D* object = m.branchStatus != nullptr ? m.branchStatus->coordObject : nullptr;
    return p.timeSource != 0 && object != nullptr ? object->motionFrame : m.GetMyCounter();
}

// Both outputs are written even when the result is false; SetUpRibbon computes its vertex count
// before it looks at the result.
bool VkmRibbonSizes(const _vkmRibbonParam& p, int32_t* samples, int32_t* pairs) {
    *samples = VkmRibbonSize(p.history, 1, 2);
    *pairs = VkmRibbonSize(p.segments, 1, 2);
    return *samples != 0 && *pairs != 0;
}

// Clamps where VkmAlphaByte wraps: 2.0 becomes 510 and then 255 here, but 254 there.
uint32_t VkmColorByte(float c) {
    const int32_t v = VkmTruncate(c * 255.0f);
    return v < 0 ? 0u : (v > 255 ? 255u : static_cast<uint32_t>(v));
}

_sSerial::_sColor8 VkmPackColor(float r, float g, float b, float a) {
    return {VkmColorByte(a) << 24 | VkmColorByte(r) << 16 | VkmColorByte(g) << 8 | VkmColorByte(b)};
}

// NaN fails both comparisons and gives 0, so the cast only sees values between 0 and 255.
uint32_t VkmFadeByte(float scaled) {
    if (scaled >= 255.0f) return 255u;
    return scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
}

uint32_t VkmFadeByteOf(int64_t a) { return a < 0 ? 0u : (a > 254 ? 255u : static_cast<uint32_t>(a)); }

namespace {

// Raises that a sound fade needs stay far below this (about 255 for a
// fade of a frame or more).
constexpr int kMaxRaises = 4096;

}  // namespace

// For rate 0 over 10 frames, 26 raises give about 0.102, the first step at which the product
// reaches 1.
float VkmRaiseFadeRate(float rate, float frames) {
    if (!(frames > 0.0f)) return rate;
    for (int i = 0; i < kMaxRaises && rate * frames < 1.0f; ++i) rate += 0.003921569f;
    // The raises add at most about 16, so a fade much shorter than a frame gets here. The next
    // float above 1 / frames keeps rounding from leaving the product just under 1.
    if (rate * frames < 1.0f) rate = std::nextafter(1.0f / frames, INFINITY);
    return rate;
}

// Step 0 over 10 frames becomes 26, because 25 x 10 is still below 255.
int32_t VkmRaiseFadeStep(int32_t step, float frames) {
    if (!(frames > 0.0f)) return step;
    for (int i = 0; i < kMaxRaises && static_cast<float>(step) * frames < 255.0f && step < INT32_MAX; ++i) ++step;
    if (static_cast<float>(step) * frames < 255.0f) {
        const float direct = std::ceil(255.0f / frames);
        // 2147483520 is the largest float below 2^31; anything from there up takes INT32_MAX
        // instead of a cast that could overflow.
        step = direct < 2147483520.0f ? static_cast<int32_t>(direct) : INT32_MAX;
    }
    return step;
}

namespace {

const _sCamera* currentEngineCamera() {
    const HyCamera* camera = g_pEnv != nullptr ? g_pEnv->GetCurrentCamera() : nullptr;
    return camera != nullptr ? camera->camera : nullptr;
}

}  // namespace

KfVector VkmCameraPosition() {
    const _sCamera* c = currentEngineCamera();
    return c != nullptr ? KfVector{c->vEye.x, c->vEye.y, c->vEye.z, 0.0f} : KfVector{};
}

KfVector VkmCameraTarget() {
    const _sCamera* c = currentEngineCamera();
    return c != nullptr ? KfVector{c->vTarget.x, c->vTarget.y, c->vTarget.z, 0.0f} : KfVector{};
}

IzMatrix VkmCameraView() {
    IzMatrix view;
    IzMatrixUnit(&view);
    // Only three rows are copied; the fourth stays that of the unit matrix.
    if (const _sCamera* c = currentEngineCamera())
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column) view.m[row][column] = c->mtxView.m[row][column];
    return view;
}

// The distance is not limited by the gap to the camera, so a large one carries the point past it.
// The point's w is left as it was.
void VkmApproachToPoint(KfVector* point, const KfVector& camera, float distance) {
    const KfVector d = VkmUnitOrUp(VkmSub(camera, *point));
    point->x += d.x * distance;
    point->y += d.y * distance;
    point->z += d.z * distance;
}

uint32_t VkmCoordMode(const _vkkMomBase& m) {
    const VkkBranchData branch = m.dataInst != nullptr ? m.dataInst->GetCurrentBranchData() : VkkBranchData();
    return branch ? branch->coordMode : 0;
}

IzMatrix VkmUseMatrix(const _vkkMomBase& m, const IzMatrix* leafMatrix) {
    IzMatrix parent;
    IzMatrixUnit(&parent);
    const uint32_t mode = VkmCoordMode(m);
    // A mode whose matrix is absent falls through to the unit parent, the same as an unknown mode.
    if (mode == 1 && m.trunkStatus != nullptr) parent = m.trunkStatus->coordMatrix;
    else if (mode == 2 && leafMatrix != nullptr) parent = *leafMatrix;
    return parent;
}

void VkmScreenUv::Set(const float* rect) {
    HyScreen::GetSize(&width, &height);
    left = rect[0];
    top = rect[2];
    uSpan = rect[1] - rect[0];
    vSpan = rect[3] - rect[2];
}

// Set must have run first, since width and height start at 0 and are divisors here. With left 0,
// uSpan 1 and width 1280, x = 640 maps to 0.5 before the texture's own adjustment.
void VkmScreenUv::Calculate(const HyTexture* texture, const KfVector& point, float* u, float* v) const {
    const IzMatrix view = VkmCameraView();
    float x = 0.0f, y = 0.0f;
    HyScreen::CalculateProjection(&view, &point, &x, &y);
    _vkkGetFrameBufferUVParam(texture, u, v, left + x * uSpan / width, top + y * vSpan / height);
}

void VkmResetUv(HyTextureVertex* pair, int32_t i, int32_t pairs, int32_t uvMode) {
    float u = 0.0f;
    // Five pairs get 0, 0.25, 0.5, 0.75 and 1. Testing for the last pair first also avoids
    // dividing by zero when there is a single pair.
    if (uvMode == 0) u = i == pairs - 1 ? 1.0f : static_cast<float>(i) / static_cast<float>(pairs - 1);
    pair[0].u = pair[1].u = u;
    pair[0].v = 0.0f;
    pair[1].v = 1.0f;
}

void VkmDrawWorldStrip(HyTexture* texture, int32_t blend, const HyTextureVertex* vertices, uint32_t count,
                       bool pushAttribute) {
    if (g_pEnv == nullptr) return;
    // When a requested push fails, nothing is drawn and nothing popped, so the caller's attribute
    // level stays untouched.
    const bool pushed = pushAttribute && g_pEnv->PushAttribute() != nullptr;
    if (!pushAttribute || pushed) {
        HyAttribute* top = g_pEnv->GetAttribute();
        const int8_t saved = top->blendCode;
        top->blendCode = static_cast<int8_t>(blend & 0xFF);
        g_pEnv->SetTexture(texture, 0);
        // A full matrix stack pushes nothing; drawing then would lose the
        // caller's matrix.
        const uint32_t depth = _sMatrixStack::mtx_stack_count;
        HyMatrixPush();
        if (_sMatrixStack::mtx_stack_count != depth) {
            HyMatrixUnit();
            HyPolygon3DDrawStrip(vertices, count, 1);
            HyMatrixPop();
        }
        top->blendCode = saved;
    }
    if (pushed) g_pEnv->PopAttribute();
}

bool VkmSampleHistory::Allocate(int32_t n, int32_t count, bool withKeys) {
    // Capacity stays 0 until every array exists, which turns ClearValid, Store and Shift into
    // no-ops after a failed allocation.
    capacity = 0;
    tracks = count < 1 ? 1 : (count > kMaxTracks ? kMaxTracks : count);
    bool ok = true;
    for (int k = 0; k < kMaxTracks; ++k) {
        positions[k] = k < tracks ? VkmNewArray<KfVector>(n) : nullptr;
        keys[k] = k < tracks && withKeys ? VkmNewArray<IzInterpolationKBSpline::Key>(n) : nullptr;
        ok = ok && (k >= tracks || (positions[k] != nullptr && (!withKeys || keys[k] != nullptr)));
    }
    times = VkmNewArray<float>(n);
    valid = VkmNewArray<int32_t>(n);
    if (!ok || times == nullptr || valid == nullptr) return false;
    capacity = n;
    return true;
}

void VkmSampleHistory::ClearValid() {
    for (int32_t i = 0; i < capacity; ++i) valid[i] = 0;
}

void VkmSampleHistory::Store(int32_t i, const KfVector* points, float t) {
    if (i < 0 || i >= capacity) return;
    times[i] = t;
    for (int k = 0; k < tracks; ++k) {
        positions[k][i] = {points[k].x, points[k].y, points[k].z, 0.0f};
        if (keys[k] != nullptr)
            IzInterpolationKBSpline::SetKey(&keys[k][i], t, points[k].x, points[k].y, points[k].z, 0.0f, 0.0f, 0.0f,
                                            0.0f, 0.0f);
    }
}

// The last slot keeps its old sample, so the two newest are equal until Store overwrites it. The
// valid flags do not move.
void VkmSampleHistory::Shift() {
    for (int32_t i = 0; i + 1 < capacity; ++i) {
        times[i] = times[i + 1];
        for (int k = 0; k < tracks; ++k) {
            positions[k][i] = positions[k][i + 1];
            if (keys[k] != nullptr) keys[k][i] = keys[k][i + 1];
        }
    }
}

void VkmSampleHistory::Fit(IzInterpolationKBSpline* spline, int32_t track, int32_t n) const {
    if (track >= 0 && track < tracks && keys[track] != nullptr && n <= capacity) spline->Create(keys[track].get(), n);
}

_vkmSampledRibbon::_vkmSampledRibbon(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l) {
    callState |= kCALL_DRAWS;
}

void _vkmSampledRibbon::ExecCallingAfter(IzMatrix*, float) {
    if (ready() && _isKeepAffection() == 0) _SetInit();
}

bool _vkmSampledRibbon::SetUpRibbon(const _vkmRibbonParam& p, const float* screenUv, int32_t tracks, bool keys) {
    int32_t samples = 0;
    const bool sized = VkmRibbonSizes(p, &samples, &pairCount);
    vertexCount = 2 * pairCount;
    blendMode = p.blend;
    vertices = VkmNewArray<HyTextureVertex>(vertexCount);
    // The order matters: unusable sizes stop before the history is touched. A pair count of 0 also
    // ends here, as VkmNewArray gives null for no elements.
    if (!sized || vertices == nullptr || !history.Allocate(samples, tracks, keys)) {
        FailSetUp();
        return false;
    }
    screen.Set(screenUv);
    return true;
}

void _vkmSampledRibbon::FailSetUp() {
    vertices.reset();
    SetFailed();
}

void _vkmSampledRibbon::DrawStrip() {
    // Slots fill from 0, so a set flag in slot 1 means two samples. Index 1 exists because set-up
    // demands at least two samples, and ready() is tested first because without a set-up there is
    // no array.
    if (!ready() || history.valid[1] == 0) return;
    VkmDrawWorldStrip(texture, blendMode, vertices.get(), static_cast<uint32_t>(vertexCount), true);
}
