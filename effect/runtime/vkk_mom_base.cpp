/*
 * Runs a module's hooks according to where its own time lies relative to the window in its record.
 * _serverExec tests the window and stores the result in callState, and _serverDraw reads that
 * stored bit, so exec has to come before draw in a tick. Neither moves the time; _advanceTime does
 * that afterwards, which lets both work from the same moment. The other methods give modules
 * counters, time rates, colour blending and translation, and the free functions supply waves,
 * repeatable variation, clamping and angle conversion.
 */
#include "effect/runtime/vkk_mom_base.h"

#include <cmath>

#include "effect/runtime/vkk_data_instance.h"

// In the initialisers trunkStatus means the parameter, not the member. That matters because
// dataInst is declared, and so initialised, before the member trunkStatus has a value.
_vkkMomBase::_vkkMomBase(_vkkTrunkStatus* trunkStatus, _vkkBranchStatus* branchStatus, _vkkLeafStatus* leafStatus)
    : dataInst(trunkStatus != nullptr ? trunkStatus->dataInst : nullptr),
      trunkStatus(trunkStatus),
      branchStatus(branchStatus),
      leafStatus(leafStatus) {
    status &= kSTATUS_LOW_MASK;
    if (dataInst != nullptr) {
        // Both records come from the data instance's cursor, so the caller must have the module's
        // record and its leaf control selected before constructing it.
        momParam = dataInst->GetCurrentMomData();
        leafControl = dataInst->GetCurrentLeafData();
    }
    if (!momParam || trunkStatus == nullptr || branchStatus == nullptr || leafStatus == nullptr) {
        SetFailed();
        return;
    }
    param = momParam->param;
}

void _vkkMomBase::initializeState(float t) {
    // Clearing every call bit lets the first and finished hooks run again, and also drops the
    // send-param mark.
    callState = 0;
    // A trunk-timed module starts one base step behind t; the others start at 0 whatever t is.
    time = (recordFlags() & kMOM_TRUNK_TIME) != 0 && trunkStatus != nullptr ? t - trunkStatus->baseRate : 0.0f;
    status &= kSTATUS_LOW_MASK;
}

float _vkkMomBase::_calcTimeRate() const {
    if (trunkStatus == nullptr) return 0.0f;
    // Trunk-timed modules return here, so neither execRate nor the leaf's local rate affects them.
    // For the rest, an execRate of 2 with a local rate of 0.5 gives 1.
    if ((recordFlags() & kMOM_TRUNK_TIME) != 0) return trunkStatus->baseRate;
    float rate = trunkStatus->execRate;
    if (leafStatus != nullptr && (leafStatus->flags & _vkkLeafStatus::kFLAG_LOCAL_TIME_RATE) != 0)
        rate *= leafStatus->localTimeRate;
    return rate;
}

int _vkkMomBase::_isInCallingTime() {
    // Both ends belong to the window, and a negative end means it never closes. With start 10 and
    // end 20, times 10 and 20 are inside; with end -1, so is every time from 10 on.
    const bool inside = momParam && time >= momParam->start && (momParam->end < 0.0f || time <= momParam->end);
    if (inside) callState |= kCALL_IN_WINDOW;
    else callState &= ~kCALL_IN_WINDOW;
    return inside ? 1 : 0;
}

void _vkkMomBase::_serverExec(IzMatrix* m, float rate) {
    if (IsFailed()) return;
    const bool keep = (recordFlags() & kMOM_KEEP_CALLING) != 0;
    // With start 2, end 3 and a rate of 1 from time 0, time 2 runs 1st, Now and Exec, time 3 runs
    // Now and Exec, and time 4 runs Finished, followed by After and Exec if the module keeps
    // calling.
    if (_isInCallingTime()) {
        if ((callState & kCALL_EXEC_1ST) == 0) {
            ExecCalling1st(m, rate);
            callState |= kCALL_EXEC_1ST;
        }
        ExecCallingNow(m, rate);
    } else if ((callState & kCALL_EXEC_1ST) != 0) {
        if ((callState & kCALL_EXEC_FINISHED) == 0) {
            ExecCallingFinished(m, rate);
            callState |= kCALL_EXEC_FINISHED;
        }
        if (keep) ExecCallingAfter(m, rate);
    }
    // Keep-calling modules get Exec on every tick, even before their window opens, whereas After
    // waits for Finished.
    if ((callState & kCALL_IN_WINDOW) != 0 || keep) Exec(m, rate);
}

void _vkkMomBase::_serverDraw(IzMatrix* m, float rate) {
    if (IsFailed()) return;
    const bool keep = (recordFlags() & kMOM_KEEP_CALLING) != 0;
    // The draw side has its own 1st and finished bits. A module first drawn late in its window
    // still gets DrawCalling1st, and one not drawn inside it gets no DrawCallingFinished.
    if ((callState & kCALL_IN_WINDOW) != 0) {
        if ((callState & kCALL_DRAW_1ST) == 0) {
            DrawCalling1st(m, rate);
            callState |= kCALL_DRAW_1ST;
        }
        DrawCallingNow(m, rate);
    } else if ((callState & kCALL_DRAW_1ST) != 0) {
        if ((callState & kCALL_DRAW_FINISHED) == 0) {
            DrawCallingFinished(m, rate);
            callState |= kCALL_DRAW_FINISHED;
        }
        if (keep) DrawCallingAfter(m, rate);
    }
    if ((callState & kCALL_IN_WINDOW) != 0 || keep) Draw(m, rate);
}

void _vkkMomBase::_setMomentumControlId(long controlId, long a, long b) {
    if (!IsFailed() && momParam && momParam->control == controlId) ControlCallback(a, b);
}

int _vkkMomBase::_isKeepAffection() const { return (recordFlags() & kMOM_KEEP_AFFECTION) != 0 ? 1 : 0; }

float _vkkMomBase::GetMyCounter() const {
    const float start = momParam ? momParam->start : 0.0f;
    // A negative start counts as 0: time 12 gives 2 for start 10, but 12 for start -5.
    return time - (start > 0.0f ? start : 0.0f);
}

float _vkkMomBase::GetBranchCounter() const { return branchStatus != nullptr ? branchStatus->counter : 0.0f; }

float _vkkMomBase::GetLeafGTCounter() const {
    // This counter and GetMomGTCounter derive from the branch counter, not from the module's time.
    // At branch counter 50, with leaf start 20 and module start 5, they give 30 and 25. Negative
    // starts are not cut to 0 here.
    return GetBranchCounter() - (leafControl ? leafControl->start : 0.0f);
}

float _vkkMomBase::GetMomGTCounter() const { return GetLeafGTCounter() - (momParam ? momParam->start : 0.0f); }

float _vkkMomBase::GetGTCounter(int selector) const {
    // The order must match _GT_COUNTER, because the selector is used directly as the index.
    static constexpr float (_vkkMomBase::*kCounters[4])() const = {
        &_vkkMomBase::GetMyCounter, &_vkkMomBase::GetBranchCounter, &_vkkMomBase::GetLeafGTCounter,
        &_vkkMomBase::GetMomGTCounter};
    // The selector comes from effect data.
    if (selector < 0 || selector > 3) return 0.0f;
    return (this->*kCounters[selector])();
}

void _vkkMomBase::DetachCoordinate() {
    if (leafStatus != nullptr) leafStatus->flags |= _vkkLeafStatus::kFLAG_DETACHED;
}

void _vkkMomBase::SetLocalTimeRate(float r) {
    if (leafStatus == nullptr) return;
    // The rate lives in the leaf's status record, so it reaches every module sharing that record
    // that is not trunk-timed, until ResetLocalTimeRate clears the flag.
    leafStatus->localTimeRate = r;
    leafStatus->flags |= _vkkLeafStatus::kFLAG_LOCAL_TIME_RATE;
}

void _vkkMomBase::ResetLocalTimeRate() {
    if (leafStatus != nullptr) leafStatus->flags &= ~_vkkLeafStatus::kFLAG_LOCAL_TIME_RATE;
}

int _vkkMomBase::IsDebug() const {
    return trunkStatus != nullptr && trunkStatus->debugMode != 0 && (recordFlags() & kMOM_DEBUG) != 0 ? 1 : 0;
}

void _vkkMomBase::SetColor(HyColorReal* out, int mode, const HyColorReal* src, const HyColorReal* base) {
    if (out == nullptr || src == nullptr) return;
    // The base is copied before out is written, so out can serve as its own base. Results are not
    // clamped; _vkkColorRealClip and its companion do that.
    const HyColorReal b = base != nullptr ? *base : *out;
    switch (mode) {
    case COLOR_MUL:
        *out = {src->r * b.r, src->g * b.g, src->b * b.b, src->a * b.a};
        break;
    case COLOR_ADD:
        *out = {src->r + b.r, src->g + b.g, src->b + b.b, src->a + b.a};
        break;
    // Subtraction takes the source away from the base: base 0.75 and source 0.25 give 0.5.
    case COLOR_SUB:
        *out = {b.r - src->r, b.g - src->g, b.b - src->b, b.a - src->a};
        break;
    default:
        break;
    }
}

void _vkkMomBase::CalcTranslateVectorMain(IzMatrix* m, int type, const KfVector* v, long) {
    if (m == nullptr || v == nullptr) return;
    KfVector t;
    IzMatrixGetTranslate(&t, m);
    switch (type) {
    case TRANS_MUL:
        // This case returns at once, since the shared write at the end would put the old
        // translation in t back.
        IzMatrixTranslate(m, v);
        return;
    case TRANS_ADD:
        t = {t.x + v->x, t.y + v->y, t.z + v->z, 0.0f};
        break;
    case TRANS_SET:
        t = {v->x, v->y, v->z, 0.0f};
        break;
    case TRANS_CAMERA_ADD:
    case TRANS_CAMERA_SET: {
        const HyCamera* camera = g_pEnv != nullptr ? g_pEnv->GetCurrentCamera() : nullptr;
        // Without a camera m keeps its translation, even for the set type.
        if (camera == nullptr || camera->camera == nullptr) return;
        // The camera's rotation is the transpose of its view's: column i of
        // the view's 3x3 is row i of R.
        const auto& view = camera->camera->mtxView.m;
        // Turns v from camera axes into world axes; the camera's position plays no part. For
        // example, v = (0, 0, 1) gives (view[2][0], view[2][1], view[2][2]).
        KfVector r{};
        r.x = view[0][0] * v->x + view[1][0] * v->y + view[2][0] * v->z;
        r.y = view[0][1] * v->x + view[1][1] * v->y + view[2][1] * v->z;
        r.z = view[0][2] * v->x + view[1][2] * v->y + view[2][2] * v->z;
        t = type == TRANS_CAMERA_ADD ? KfVector{t.x + r.x, t.y + r.y, t.z + r.z, 0.0f} : r;
        break;
    }
    default:
        return;
    }
    IzMatrixSetTranslate(m, &t);
}

// ---- free helpers ----------------------------------------------------------------------------------

namespace {

// A permutation of 0 to 255, for variation that repeats from play to play.
constexpr uint8_t kEasyRnd[256] = {
    6,   128, 80,  27,  174, 56,  0,   132, 28,  150, 163, 182, 148, 23,  60,  73,  //
    196, 53,  92,  160, 50,  91,  112, 185, 78,  238, 147, 33,  219, 223, 124, 133, //
    10,  129, 119, 225, 218, 213, 215, 76,  2,   61,  105, 211, 9,   101, 239, 127, //
    26,  116, 206, 170, 104, 79,  88,  86,  240, 237, 74,  151, 115, 4,   207, 44,  //
    146, 178, 126, 210, 35,  34,  172, 90,  183, 253, 252, 13,  103, 161, 110, 212, //
    43,  192, 15,  248, 5,   135, 106, 169, 95,  46,  66,  49,  195, 177, 131, 190, //
    140, 221, 227, 217, 68,  226, 173, 159, 154, 14,  77,  52,  38,  82,  245, 11,  //
    137, 62,  220, 166, 214, 45,  130, 156, 71,  93,  242, 58,  158, 254, 141, 100, //
    83,  21,  222, 108, 55,  181, 153, 16,  228, 18,  96,  201, 187, 189, 134, 144, //
    186, 57,  203, 29,  114, 123, 193, 37,  244, 122, 251, 109, 236, 30,  229, 8,   //
    117, 199, 145, 136, 209, 99,  247, 235, 22,  164, 20,  224, 138, 87,  249, 198, //
    69,  118, 149, 155, 102, 188, 39,  75,  31,  143, 12,  165, 51,  42,  67,  184, //
    7,   63,  113, 208, 204, 191, 233, 17,  205, 94,  3,   24,  142, 250, 36,  89,  //
    125, 41,  81,  255, 231, 241, 70,  64,  176, 84,  157, 167, 25,  139, 234, 65,  //
    59,  200, 1,   168, 120, 216, 48,  72,  243, 98,  54,  197, 111, 47,  179, 121, //
    246, 162, 202, 175, 152, 40,  180, 19,  230, 107, 85,  171, 194, 97,  232, 32,  //
};

// Being 8 bits wide, the indices wrap from 255 to 0 and cannot leave the table. All callers share
// them, so the values one caller gets depend on the calls made before it.
uint8_t g_rndIntegerIndex = 0;
uint8_t g_rndFloatIndex = 0;

}  // namespace

// One full wave takes `period` time units, and phase counts 65536ths of a turn. With period 60,
// phase 0 and time 15, 983040 / 60 is 16384, a quarter turn, so the result is amplitude + offset.
float _vkkSinValue(uint32_t period, int32_t phase, float amplitude, float offset, float time) {
    // The product wraps as a 32-bit unsigned value; a negative or huge time
    // is brought into range first rather than converted out of range.
    const double scaled = static_cast<double>(time) * 65536.0;
    const uint32_t product =
        std::isfinite(scaled) && std::fabs(scaled) < 9.0e18 ? static_cast<uint32_t>(static_cast<int64_t>(scaled)) : 0u;
    // A period of 0 from data would divide by zero: the phase alone then.
    const uint32_t quotient = period != 0 ? product / period : 0u;
    const int32_t a = static_cast<int32_t>(quotient + static_cast<uint32_t>(phase)) % 65536;
    return std::sin(static_cast<float>(a) * 9.58738019e-05f) * amplitude + offset;
}

int _vkkGetEasyRndInteger(uint32_t i) { return kEasyRnd[i & 0xFF]; }

// The factor is 1/256, so results run from 0 to 255/256 and never reach 1.
float _vkkGetEasyRndFloat(uint32_t i) { return static_cast<float>(kEasyRnd[i & 0xFF]) * 0.00390625f; }

int _vkkGetEasyRndIntegerAuto() { return kEasyRnd[++g_rndIntegerIndex]; }

float _vkkGetEasyRndFloatAuto() { return static_cast<float>(kEasyRnd[++g_rndFloatIndex]) * 0.00390625f; }

float _vkkClampF32(float v, float min, float max, int mode) {
    if (mode == VKK_CLAMP_CLAMP) {
        if (min > v) return min;
        if (v > max) return max;
        return v;
    }
    if (mode == VKK_CLAMP_WRAP) {
        // In the range 0 to 10, 12 leaves remainder 2 and becomes 2, while -3 leaves -3 and
        // becomes 7. Exactly 10 stays 10, but 20 becomes 0. The caller must keep max above min,
        // since fmod by zero gives NaN.
        const float r = std::fmod(v - min, max - min);
        if (min > v) return max + r;
        if (v > max) return min + r;
        return v;
    }
    return v;
}

namespace {

float clip(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

}  // namespace

// Negative channels survive down to -1, so -0.5 stays here but becomes 0 in
// _vkkColorRealClipUnderZero.
void _vkkColorRealClip(HyColorReal* c) {
    if (c == nullptr) return;
    *c = {clip(c->r, -1.0f, 1.0f), clip(c->g, -1.0f, 1.0f), clip(c->b, -1.0f, 1.0f), clip(c->a, -1.0f, 1.0f)};
}

void _vkkColorRealClipUnderZero(HyColorReal* c) {
    if (c == nullptr) return;
    *c = {clip(c->r, 0.0f, 1.0f), clip(c->g, 0.0f, 1.0f), clip(c->b, 0.0f, 1.0f), clip(c->a, 0.0f, 1.0f)};
}

void _vkkVectorToRotation(IzRotation* rot, float x, float y, float z) {
    if (rot == nullptr) return;
    // Angles are integers with 65536 to the full turn, so a vector along +x gets a y angle of
    // about 16384. The vector's length does not matter, and a zero vector gives no rotation.
    constexpr float kUnitsPerRadian = 10430.3779296875f;
    rot->y = static_cast<int32_t>(std::atan2(x, z) * kUnitsPerRadian);
    rot->x = -static_cast<int32_t>(std::atan2(y, std::sqrt(x * x + z * z)) * kUnitsPerRadian);
    rot->z = 0;
}

void _vkkGetFrameBufferUVParam(const HyTexture* texture, float* u, float* v, float w, float h) {
    if (texture == nullptr || texture->database == nullptr || u == nullptr || v == nullptr) return;
    const _sSerial::_sTexture* image = texture->database->getTexture(0);
    if (image == nullptr) return;
    // With an aspect of 1, a w of 640 on an image 1280 wide gives u = 0.5.
    float ax = 1.0f, ay = 1.0f;
    HyScreen::GetAspect2D(&ax, &ay);
    *u = w / static_cast<float>(image->width) * ax;
    *v = h / static_cast<float>(image->height) * ay;
}

void _vkkGetNodeWorldPos(HyObject3D*, int, KfVector* out) {
    // The answer is the origin for every object and node; the fourth component of out is left as
    // it was.
    if (out != nullptr) out->x = out->y = out->z = 0.0f;
}
