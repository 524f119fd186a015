/*
 * Shifts a leaf's texture coordinates by an offset that depends on the camera direction, a running
 * counter, a sine or values sent from outside. The three scrolling modules work the offset out in
 * ExecCallingNow and leave it in u and v, from where the shared Exec passes it to VkmShiftUv. The
 * setting module has no such stage: it gathers sent values in p and shifts directly from
 * ExecCallingNow.
 */
#include "effect/module/vkm_uv.h"

#include <cmath>

#include "effect/draw/hy_env.h"
#include "effect/draw/hy_object3d.h"
#include "effect/draw/hy_resource.h"
#include "effect/runtime/vkk_leaf.h"

// A quad reads all four offsets, an object only the first two, so callers pass an array of four
// whatever the leaf is.
void VkmShiftUv(_vkkLeafStatus* leaf, int32_t uvSet, const float* offsets) {
    if (leaf->objectType == _vkkLeaf::kOBJECT_QUAD) {
        for (int i = 0; i < 4; ++i) leaf->uvRect[i] += offsets[i];
    } else if (leaf->object != nullptr) {
        float u = 0.0f, v = 0.0f;
        // UV sets past 1 are not the object's: nothing moves.
        if (leaf->object->GetUvOffset(uvSet, &u, &v) != 0) leaf->object->SetUvOffset(uvSet, u + offsets[0], v + offsets[1]);
    }
}

void _vkmUvScrollBase::Exec(IzMatrix*, float) {
    if (!VkmApplied(*this) || IsFailed()) return;
    // The pair is repeated so that both corners of a quad's rectangle move together and its size
    // stays the same.
    const float offsets[4] = {u, v, u, v};
    VkmShiftUv(leafStatus, m_uvSet, offsets);
}

// ---- 300 --------------------------------------------------------------------------------------------

_vkmUvScrollByCameraDirection::_vkmUvScrollByCameraDirection(_vkkTrunkStatus* t, _vkkBranchStatus* b,
                                                             _vkkLeafStatus* l)
    : _vkmUvScrollBase(t, b, l) {
    if (!IsFailed()) m_param = ParamRecord<_vkmUvCameraParam>();
    if (m_param) {
        m_uvSet = m_param->uvSet;
        m_yaw = m_param.follow<_vkmPointerList>(m_param->yawKeys);
        m_pitch = m_param.follow<_vkmPointerList>(m_param->pitchKeys);
    }
    // This also catches a missing record, since both lists then stay unset.
    if (VkmListCount(m_yaw) == 0 || VkmListCount(m_pitch) == 0) SetFailed();
    Seal();
}

void _vkmUvScrollByCameraDirection::ExecCalling1st(IzMatrix*, float) {
    // The fourth component is 0 because this is a direction, not a point.
    direction = {m_param->direction[0], m_param->direction[1], m_param->direction[2], 0.0f};
    VkmSetApplied(*this);
}

float _vkmUvScrollByCameraDirection::walk(const IzRecord<_vkmPointerList>& keys, float angle) {
    const float a = std::fabs(angle);
    const uint32_t count = VkmListCount(keys);
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* k = ParamListItem<_vkmUvAngleKey>(keys, keys->count, keys->entries, i);
        if (k == nullptr) return 0.0f;
        if (k->from <= a && a <= k->to) {
            float offset = sum + (a - k->from) * k->rate;
            // Negative angles mirror positive ones: -50 gives -0.4 in the example above, which the
            // wrap below turns into 0.6.
            if (angle < 0.0f) offset = -offset;
            // One turn at most is corrected, so a raw 2.5 leaves as 1.5, and exactly 1 stays 1.
            if (offset < 0.0f) offset += 1.0f;
            else if (offset > 1.0f) offset -= 1.0f;
            return offset;
        }
        sum += (k->to - k->from) * k->rate;
    }
    return 0.0f;
}

void _vkmUvScrollByCameraDirection::ExecCallingNow(IzMatrix*, float) {
    const HyCamera* camera = g_pEnv != nullptr ? g_pEnv->GetCurrentCamera() : nullptr;
    if (camera == nullptr || camera->camera == nullptr) {
        // Without a camera the UVs are left alone.
        u = v = 0.0f;
        return;
    }
    // The direction from the camera's frame into the world: the view's
    // transpose.
    IzMatrix view;
    // Only rows 0 to 2 are copied over this; the rest keeps its unit values.
    IzMatrixUnit(&view);
    const auto& m = camera->camera->mtxView.m;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) view.m[row][col] = m[row][col];
    IzMatrixTranspose(&view);
    KfVector world;
    IzMatrixCalcVector(&world, &view, &direction);
    IzRotation rot;
    _vkkVectorToRotation(&rot, world.x, world.y, world.z);
    const auto degrees = [](int32_t angle) {
        // A full turn is 65536 units. Angles are brought into half a turn either way first, so
        // 49152 becomes -16384, which is -90 degrees, and walk sees the sign.
        if (angle > 32768) angle -= 65536;
        else if (angle < -32768) angle += 65536;
        return static_cast<float>(angle) * 0.0054931640625f;
    };
    u = walk(m_yaw, degrees(rot.y));
    v = walk(m_pitch, degrees(rot.x));
}

// ---- 301, 302 ---------------------------------------------------------------------------------------

_vkmUvScrollNormal::_vkmUvScrollNormal(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmUvScrollBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmUvScrollParam>();
    if (m_param != nullptr) m_uvSet = m_param->uvSet;
    Seal();
}

// The offset follows from the counter alone and nothing accumulates here: speed -0.03 at counter
// 90 gives -2.7, so -0.7.
void _vkmUvScrollNormal::ExecCallingNow(IzMatrix*, float) {
    const float t = GetGTCounter(static_cast<int>(m_param->sel));
    // The remainder keeps the sign of the product: within (-1, 1).
    u = std::fmod(t * m_param->speed[0], 1.0f);
    v = std::fmod(t * m_param->speed[1], 1.0f);
}

_vkmUvScrollSin::_vkmUvScrollSin(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmUvScrollBase(t, b, l) {
    // This record has no UV set, so m_uvSet keeps its 0.
    if (!IsFailed()) m_param = Param<_vkmUvSinParam>();
    Seal();
}

void _vkmUvScrollSin::ExecCalling1st(IzMatrix*, float) {
    // The bounds are regrouped from per axis to per end: a holds the first bound of u and v, b the
    // second.
    const float a[3] = {m_param->u[0], m_param->v[0], 0.0f};
    const float b[3] = {m_param->u[1], m_param->v[1], 0.0f};
    sine.Set(m_param->period, a, b, m_param->phase);
    VkmSetApplied(*this);
}

void _vkmUvScrollSin::ExecCallingNow(IzMatrix*, float) {
    const KfVector at = sine.At(GetGTCounter(static_cast<int>(m_param->sel)));
    u = at.x;
    v = at.y;
}

// ---- 303 --------------------------------------------------------------------------------------------

_vkmUvSet::_vkmUvSet(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l) : _vkmMomBase(t, b, l) {
    if (!IsFailed()) m_param = Param<_vkmUvSetParam>();
    Seal();
}

void _vkmUvSet::ExecCallingNow(IzMatrix*, float) {
    // With p = (0.1, 0.2, 0.3, 0.4) and corners 0 the rectangle moves by (0.1, 0.2) at both
    // corners; otherwise the second corner moves by (0.3, 0.4) and the size can change.
    const float corners[4] = {p[0], p[1], m_param->corners != 0 ? p[2] : p[0], m_param->corners != 0 ? p[3] : p[1]};
    VkmShiftUv(leafStatus, m_param->uvSet, corners);
}

void _vkmUvSet::SetExternControlParam(unsigned long id, float value) {
    // Values for the same id add up until ClearExternControlParam; ids from 4 up are ignored.
    if (id < 4) p[id] += value;
}

void _vkmUvSet::ClearExternControlParam() {
    for (float& x : p) x = 0.0f;
}
