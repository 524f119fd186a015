/*
 * Passes data between a leaf's matrix and the current camera: one module turns or moves the
 * matrix, the others write position, target or roll to the camera. The camera is looked up again
 * on every call and not kept between ticks, so each use needs its own null test. Modes are read
 * once, in the constructors before Seal. The position module's nonzero mode also depends on the
 * eye that ExecCalling1st captured.
 */
#include "effect/module/vkm_camera.h"

#include <cmath>

#include "effect/core/iz_vector.h"
#include "effect/draw/hy_resource.h"

namespace {

// Angles count 65536 units to a full turn, so this is 65536 / (2 * pi), and 32768 is half a turn.
constexpr float kUnitsPerRadian = 10430.378f;

KfVector sub(const KfVector& a, const KfVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
KfVector unit(const KfVector& v) {
    KfVector out = v;
    IzVectorUnit(&out, &v);
    return out;
}
KfVector translationOf(const IzMatrix* m) {
    KfVector t;
    IzMatrixGetTranslate(&t, m);
    return t;
}
KfVector eyeOf(const HyCamera& camera) {
    KfVector v;
    camera.GetPosition(&v);
    return v;
}
// v in the frame of m, as a direction.
KfVector local(const IzMatrix* m, const KfVector& v) {
    // The inverse brings a world direction into the matrix's own axes, where the turns below are
    // worked out.
    IzMatrix inverse;
    IzMatrixInvert(&inverse, m);
    KfVector out = v;
    IzMatrixCalcVector(&out, &inverse, &v);
    return out;
}

// Called from the initialiser lists of the derived classes, when only the base is built, so it may
// use nothing beyond the base. A failed module reads as mode 0.
uint32_t modeOf(_vkkMomBase& m) {
    const _vkmCameraModeParam* p = m.IsFailed() ? nullptr : m.Param<_vkmCameraModeParam>();
    return p != nullptr ? p->mode : 0;
}

}  // namespace

HyCamera* VkmCurrentCamera() {
    HyCamera* camera = g_pEnv != nullptr ? g_pEnv->GetCurrentCamera() : nullptr;
    return camera != nullptr && camera->camera != nullptr ? camera : nullptr;
}

// ---- turn camera -------------------------------------------------------------------------------------

_vkmTurnCamera::_vkmTurnCamera(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmMomBase(t, b, l) {
    if (const _vkmTurnCameraParam* p = IsFailed() ? nullptr : Param<_vkmTurnCameraParam>()) m_param = *p;
    Seal();
}

bool _vkmTurnCamera::_RotationArc(IzMatrix* out, const KfVector& from, const KfVector& to) {
    IzMatrixUnit(out);
    // Builds a quaternion without trigonometry: s is twice the cosine of the half angle, and the
    // cross product over s is the axis times its sine. From +Z to +X the dot product is 0, s is
    // 1.414, and y and w are both 0.707.
    const float s = std::sqrt(2.0f * (1.0f + from.x * to.x + from.y * to.y + from.z * to.z));
    // Near opposite directions s goes to 0 and the divisions below would blow up. The negated test
    // also refuses a NaN, which rounding below zero under the root would give.
    if (!(s >= 0.01f)) return false;
    const float x = (from.y * to.z - from.z * to.y) / s;
    const float y = (from.z * to.x - from.x * to.z) / s;
    const float z = (from.x * to.y - from.y * to.x) / s;
    const float w = s / 2.0f;
    const float f[16] = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z), 2.0f * (x * z + w * y), 0.0f,
                         2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x), 0.0f,
                         2.0f * (x * z - w * y), 2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f,
                         0.0f, 0.0f, 0.0f, 1.0f};
    IzMatrixSet(out, f);
    return true;
}

void _vkmTurnCamera::_TurnRotateOnly(IzMatrix* m, const KfVector& camera) const {
    static const KfVector kLocalZ = {0.0f, 0.0f, 1.0f, 0.0f};
    const KfVector to = unit(local(m, sub(camera, translationOf(m))));
    IzMatrix r;
    // With the camera straight behind, a half turn about Y takes +Z to -Z. It can be applied
    // directly because _RotationArc resets r to unit before it refuses.
    if (!_RotationArc(&r, kLocalZ, to)) IzMatrixRotateY(&r, 32768);
    IzMatrixMul(m, m, &r);
}

void _vkmTurnCamera::_TurnSameUpVec(IzMatrix* m, const HyCamera& camera) const {
    const auto& view = camera.camera->mtxView.m;
    // Row 1 of the view matrix is the camera's up axis in world space. With up along Y and the
    // camera along +Z, the cross product below gives X. The three unit columns replace the
    // rotation the matrix had.
    const KfVector up = unit({view[1][0], view[1][1], view[1][2], 0.0f});
    const KfVector z = unit(sub(eyeOf(camera), translationOf(m)));
    const KfVector x = unit({up.y * z.z - up.z * z.y, up.z * z.x - up.x * z.z, up.x * z.y - up.y * z.x, 0.0f});
    IzMatrixSetRotateColumn(m, 0, &x);
    IzMatrixSetRotateColumn(m, 1, &up);
    IzMatrixSetRotateColumn(m, 2, &z);
}

// Turns about one local axis only. Axes 0 and 1 bring local +Z round to the camera, axis 2 brings
// +X. For axis 1, a camera at (1, 0, 1) needs about 8192 units, an eighth of a turn. Other axis
// values leave the matrix alone.
void _vkmTurnCamera::_TurnFixAxis(IzMatrix* m, const KfVector& camera) const {
    const KfVector v = local(m, sub(camera, translationOf(m)));
    switch (m_param.axis) {
    case 0:
        IzMatrixRotateX(m, VkmTruncate(-std::atan2(v.y, v.z) * kUnitsPerRadian));
        break;
    case 1:
        IzMatrixRotateY(m, VkmTruncate(std::atan2(v.x, v.z) * kUnitsPerRadian));
        break;
    case 2:
        IzMatrixRotateZ(m, VkmTruncate(std::atan2(v.y, v.x) * kUnitsPerRadian));
        break;
    default:
        break;
    }
}

void _vkmTurnCamera::ExecCallingNow(IzMatrix* m, float) {
    const HyCamera* camera = VkmCurrentCamera();
    if (camera == nullptr || m_param.mode > 2) return;
    const KfVector eye = eyeOf(*camera);
    const KfVector p = translationOf(m);
    if (m_param.mode == 0) _TurnRotateOnly(m, eye);
    else if (m_param.mode == 1) _TurnSameUpVec(m, *camera);
    else _TurnFixAxis(m, eye);
    if (m_param.distance != 0.0f) {
        // Measured from the place read before the turn. With the eye 10 away, distance 2 leaves 8,
        // and a distance of 12 ends 2 beyond the eye.
        const KfVector moved = VkmSum(p, VkmScaled(unit(sub(eye, p)), m_param.distance));
        IzMatrixSetTranslate(m, &moved);
    }
}

// ---- position, target, roll --------------------------------------------------------------------------

_vkmCameraPosition::_vkmCameraPosition(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l), m_mode(modeOf(*this)) {
    Seal();
}

void _vkmCameraPosition::ExecCalling1st(IzMatrix*, float) {
    const HyCamera* camera = VkmCurrentCamera();
    if (camera != nullptr && m_mode != 0) captured = eyeOf(*camera);
}

void _vkmCameraPosition::ExecCallingNow(IzMatrix* m, float) {
    HyCamera* camera = VkmCurrentCamera();
    if (camera == nullptr) return;
    // In the nonzero mode the leaf's matrix carries the captured eye, so a unit matrix puts the
    // camera back where it was captured.
    if (m_mode == 0) last = translationOf(m);
    else IzMatrixCalcPoint(&last, m, &captured);
    camera->SetPosition(&last);
}

_vkmCameraTarget::_vkmCameraTarget(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l), m_mode(modeOf(*this)) {
    Seal();
}

void _vkmCameraTarget::ExecCallingNow(IzMatrix* m, float) {
    HyCamera* camera = VkmCurrentCamera();
    if (camera == nullptr) return;
    if (m_mode == 0) {
        last = translationOf(m);
    } else {
        KfVector target;
        // Unlike the position module, this transforms the target the camera holds now, not one
        // captured at the start.
        camera->GetTarget(&target);
        IzMatrixCalcPoint(&last, m, &target);
    }
    camera->SetTarget(&last);
}

_vkmCameraRoll::_vkmCameraRoll(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l), m_mode(modeOf(*this)) {
    Seal();
}

void _vkmCameraRoll::ExecCallingNow(IzMatrix*, float) {
    HyCamera* camera = VkmCurrentCamera();
    if (camera == nullptr) return;
    int32_t angle = VkmBinaryAngle(roll);
    if (m_mode != 0) angle = VkmAddWrap(angle, camera->GetRoll());
    camera->SetRoll(angle);
}
