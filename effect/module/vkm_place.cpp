/*
 * Turns a leaf's index and count within its emission into a stored placement, then puts that
 * placement on the leaf's matrix. Constructors take the parameters and finish with Seal;
 * ExecCalling1st works out the angle, offset, location or pose; ExecCallingNow applies it, except
 * for the table of locations, where Exec does. ExecCalling1st therefore has to run first, since
 * the later calls use only what it stored. The polygon is the longest path: it finds an edge,
 * builds a normal, and converts two quaternions into binary angles.
 */
#include "effect/module/vkm_place.h"

#include <cmath>
#include <new>

#include "effect/core/iz_collision.h"
#include "effect/core/iz_vector.h"
#include "src/scene/Random.h"

namespace {

// A full turn is 65536 units, so 16384 units give about 1.5708 radians.
constexpr float kRadiansPerUnit = 9.58738e-5f;
constexpr float kUnitsPerRadian = 10430.378f;

float dot(const KfVector& a, const KfVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
KfVector cross(const KfVector& a, const KfVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// The output starts as a copy of v, so whatever IzVectorUnit does not write keeps the input's
// value.
KfVector unit(const KfVector& v) {
    KfVector out = v;
    IzVectorUnit(&out, &v);
    return out;
}

// Without a leaf status the count is 0, which the fan, line and polygon treat like a lone leaf.
uint16_t emitCount(const _vkkMomBase& m) { return m.leafStatus != nullptr ? m.leafStatus->emitCount : 0; }
uint16_t emitIndex(const _vkkMomBase& m) { return m.leafStatus != nullptr ? m.leafStatus->emitIndex : 0; }

}  // namespace

// ---- fan ---------------------------------------------------------------------------------------------

_vkmPlaceFanShaped::_vkmPlaceFanShaped(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l) {
    // On failure m_param keeps its zeros, so the distance is 0.
    if (const _vkmPlaceFanParam* p = IsFailed() ? nullptr : Param<_vkmPlaceFanParam>()) m_param = *p;
    Seal();
}

void _vkmPlaceFanShaped::ExecCalling1st(IzMatrix*, float) {
    const uint32_t n = emitCount(*this);
    if (n < 2) {
        angle = 0;
        return;
    }
    // 32-bit arithmetic that wraps: the data may hold any angles.
    const bool full = m_param.start == m_param.end;
    // Equal ends mean a whole circle, divided by n so the last leaf does not land on the first:
    // four leaves stand 16384 apart. Otherwise n - 1 puts the outer leaves on start and end.
    const uint32_t span = full ? 65536u : static_cast<uint32_t>(m_param.end) - static_cast<uint32_t>(m_param.start);
    const int32_t divisor = static_cast<int32_t>(full ? n : n - 1);
    // The signed cast before the division keeps a backward fan working: start 16384, end 0, three
    // leaves, index 1 gives -16384 / 2 = -8192, so the angle is 8192.
    const int32_t scaled = static_cast<int32_t>(span * emitIndex(*this));
    angle = VkmAddWrap(m_param.start, scaled / divisor);
}

void _vkmPlaceFanShaped::ExecCallingNow(IzMatrix* m, float r) {
    const float d = m_param.distance * r;
    // With turn set, the matrix itself is rotated and then moved along its axis, so the leaf's
    // orientation changes too. Otherwise only its position moves. An axis outside 0 to 2 leaves
    // the matrix alone in both cases.
    if (m_param.turn != 0) {
        switch (m_param.axis) {
        case 0:
            IzMatrixRotateX(m, angle);
            IzMatrixTranslateZ(m, d);
            break;
        case 1:
            IzMatrixRotateY(m, angle);
            IzMatrixTranslateZ(m, d);
            break;
        case 2:
            IzMatrixRotateZ(m, angle);
            IzMatrixTranslateX(m, d);
            break;
        default:
            break;
        }
        return;
    }
    const float a = static_cast<float>(angle) * kRadiansPerUnit;
    // For axis 0, an angle of 16384 gives s = d and c near 0, an offset of about (0, d, 0).
    const float s = std::sin(a) * d, c = std::cos(a) * d;
    KfVector v;
    switch (m_param.axis) {
    case 0:
        v = {0.0f, s, c, 0.0f};
        break;
    case 1:
        v = {s, 0.0f, c, 0.0f};
        break;
    case 2:
        v = {c, s, 0.0f, 0.0f};
        break;
    default:
        return;
    }
    IzMatrixTranslate(m, &v);
}

// ---- line --------------------------------------------------------------------------------------------

_vkmPlaceLineShaped::_vkmPlaceLineShaped(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l) {
    if (const _vkmPlaceLineParam* p = IsFailed() ? nullptr : Param<_vkmPlaceLineParam>()) m_param = *p;
    Seal();
}

void _vkmPlaceLineShaped::ExecCalling1st(IzMatrix*, float) {
    const uint32_t n = emitCount(*this);
    // A lone leaf gets no offset at all, not the start point; this also keeps n - 1 from being 0
    // below.
    if (n < 2) {
        offset = {};
        return;
    }
    // Both ends are occupied: with five leaves, index 2 gives t = 2 / 4 = 0.5, the midpoint.
    const float t = static_cast<float>(emitIndex(*this)) / static_cast<float>(n - 1);
    offset = VkmLerp(VkmVec(m_param.start), VkmVec(m_param.end), t);
}

// ---- select location ---------------------------------------------------------------------------------

_vkmPlaceSelectLocation::_vkmPlaceSelectLocation(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l) {
    IzMatrixUnit(&location);
    if (!IsFailed()) {
        const IzRecord<_vkmPlaceSelectParam> p = ParamRecord<_vkmPlaceSelectParam>();
        if (p) {
            m_mode = p->mode;
            m_table = p.follow<_vkmGoalList>(p->table);
        }
        // An empty table has to fail here because choose takes its index modulo the count.
        if (!m_table || m_table->count == 0) SetFailed();
    }
    Seal();
}

void _vkmPlaceSelectLocation::choose() {
    const uint32_t count = m_table->count;
    switch (m_mode) {
    // Leaves take the entries in turn and start over: index 4 in a table of three picks entry 1.
    case 0:
        chosen = emitIndex(*this) % count;
        break;
    case 1:
    case 2:
        chosen = VkmEasyRandom(*this, m_mode == 2) % count;
        break;
    case 3:
    case 4:
        chosen = _sRandom::getRandMT_U32() % count;
        break;
    default:
        chosen = 0;
        break;
    }
    const _vkmPlaceLocation* loc = ParamListItem<_vkmPlaceLocation>(m_table, count, m_table->entries, chosen);
    // An entry that cannot be read fails the module and leaves the previous location matrix in
    // place.
    if (loc == nullptr) {
        SetFailed();
        return;
    }
    // Starting from identity keeps a repeated choice in mode 4 from piling up on the previous one.
    IzMatrixUnit(&location);
    IzMatrixTranslateXYZ(&location, loc->position[0], loc->position[1], loc->position[2]);
    IzMatrixRotateXYZ(&location, VkmBinaryAngle(loc->rotation[0]), VkmBinaryAngle(loc->rotation[1]),
                      VkmBinaryAngle(loc->rotation[2]));
    IzMatrixScaleXYZ(&location, loc->scale[0], loc->scale[1], loc->scale[2]);
}

void _vkmPlaceSelectLocation::ExecCalling1st(IzMatrix*, float) {
    choose();
    VkmSetApplied(*this);
}

void _vkmPlaceSelectLocation::ExecCallingNow(IzMatrix*, float r) {
    // The module's very first call only marks it; the mark stays.
    if (!m_called) {
        m_called = true;
        return;
    }
    // Only mode 4 picks again after the first tick, and not while r is 0; the other modes keep
    // their first choice.
    if (m_mode == 4 && r != 0.0f) choose();
}

void _vkmPlaceSelectLocation::Exec(IzMatrix* m, float) {
    // Both tests matter: ExecCalling1st sets the applied mark even when choose has just failed.
    if (!IsFailed() && VkmApplied(*this)) IzMatrixMul(m, m, &location);
}

// ---- polygon -----------------------------------------------------------------------------------------

const KfVector _vkmPlacePolygonShaped::VectorOrigin = {0.0f, 0.0f, 0.0f, 0.0f};
const KfVector _vkmPlacePolygonShaped::VectorAxisX = {1.0f, 0.0f, 0.0f, 0.0f};
// The direction _Establishment turns onto the normal, and the substitute when no usable normal
// comes out.
const KfVector _vkmPlacePolygonShaped::VectorAxisY = {0.0f, 1.0f, 0.0f, 0.0f};
const KfVector _vkmPlacePolygonShaped::VectorAxisZ = {0.0f, 0.0f, 1.0f, 0.0f};

_vkmPlacePolygonShaped::_vkmPlacePolygonShaped(_vkkTrunkStatus* t, _vkkBranchStatus* b, _vkkLeafStatus* l)
    : _vkmMomBase(t, b, l) {
    // A missing table is not a failure here: ExecCalling1st returns early and the placement stays
    // zero.
    if (!IsFailed()) {
        const IzRecord<_vkmPlacePolygonParam> p = ParamRecord<_vkmPlacePolygonParam>();
        if (p) {
            m_param = *p;
            m_table = p.follow<_vkmGoalList>(p->table);
        }
    }
    Seal();
}

bool _vkmPlacePolygonShaped::findEdge(uint32_t index, uint32_t n, int32_t* k, float* s) const {
    // A closed shape repeats its first vertex at the end, so this count already includes the
    // closing edge.
    const int32_t edges = workingCount - 1;
    auto length = [&](int32_t e) {
        const Vertex& a = working[e];
        const Vertex& b = working[e + 1];
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    if (m_param.spread == 0) {
        float total = 0.0f;
        for (int32_t e = 0; e < edges; ++e) total += length(e);
        // A closed outline divides by n, since its end is its start; an open one by n - 1, so the
        // last leaf reaches the end.
        const uint32_t divisor = m_param.closed != 0 ? n : n - 1;
        float rest = static_cast<float>(index) * total / static_cast<float>(divisor);
        for (int32_t e = 0; e < edges; ++e) {
            const float after = rest - length(e);
            // The walk uses up the distance edge by edge. With edges of 4 and 6 and five open
            // leaves, index 2 starts at 5, has 1 left after the first edge, and stops 1 into the
            // second. The tolerance gives a point on a joint to the earlier edge.
            if (after <= 0.0001f || e == edges - 1) {
                // Rounding can leave a sliver past the last edge: it ends there.
                *k = e;
                *s = rest;
                return true;
            }
            rest = after;
        }
        return false;
    }
    // By counts: the first edge whose running sum passes the index. Such an
    // edge always has a positive count; an index past every count falls on
    // no edge.
    int64_t sum = 0;
    // An edge uses the count of its starting vertex. With counts 2 and 3, index 3 passes the first
    // edge and lands on the second at (3 - 2) / 3 of its length. The 64-bit sum keeps large counts
    // from overflowing.
    for (int32_t e = 0; e < edges; ++e) {
        const int64_t before = sum;
        sum += working[e].count;
        if (sum > static_cast<int64_t>(index)) {
            *k = e;
            *s = length(e) * static_cast<float>(static_cast<int64_t>(index) - before) /
                 static_cast<float>(working[e].count);
            return true;
        }
    }
    return false;
}

void _vkmPlacePolygonShaped::ExecCalling1st(IzMatrix*, float) {
    const uint32_t n = emitCount(*this);
    if (n < 2 || !m_table) return;
    const int32_t v = static_cast<int32_t>(m_table->count);
    const bool closed = m_param.closed != 0;
    // A closed shape needs three vertices and an open one two; with fewer, the placement stays as
    // it was.
    if (v < (closed ? 3 : 2)) return;
    // Every entry must lie in the block before anything is allocated for it.
    if (VkkGetListNum(m_table, m_table->count, m_table->entries) != m_table->count) {
        SetFailed();
        return;
    }
    // The extra slot holds the repeated first vertex: a triangle needs four slots for its three
    // edges.
    const int32_t count = closed ? v + 1 : v;
    working.reset(new (std::nothrow) Vertex[static_cast<uint32_t>(count)]);
    workingCount = working ? count : 0;
    if (!working) {
        SetFailed();
        return;
    }
    for (int32_t i = 0; i < v; ++i) {
        const _vkmPlaceVertex* r =
            ParamListItem<_vkmPlaceVertex>(m_table, m_table->count, m_table->entries, static_cast<uint32_t>(i));
        if (r == nullptr) return;
        working[i] = {r->position[0], r->position[1], r->position[2], 0.0f, r->count, r->turn};
    }
    if (closed) working[v] = working[0];

    int32_t k = 0;
    float s = 0.0f;
    if (!findEdge(emitIndex(*this), n, &k, &s)) return;
    const Vertex& a = working[k];
    const Vertex& b = working[k + 1];
    KfVector d = unit({b.x - a.x, b.y - a.y, b.z - a.z, 0.0f});
    // A leaf never sits exactly on a vertex.
    if (s < 0.0001f) s = 0.1f;
    position = {a.x + d.x * s, a.y + d.y * s, a.z + d.z * s, 0.0f};

    // Up axes past 5 name no reference: +Y.
    static constexpr KfVector kReference[6] = {
        {10000.0f, 0.0f, 0.0f, 0.0f}, {-10000.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 10000.0f, 0.0f, 0.0f},
        {0.0f, -10000.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10000.0f, 0.0f}, {0.0f, 0.0f, -10000.0f, 0.0f}};
    const KfVector& reference = kReference[m_param.up < 6 ? m_param.up : 2];
    // The reference is added to the position, so this is only nearly d x up. At (5, 0, 0) with d
    // along +Z and up 2, side is about (-10, 0.005, 0).
    side = VkmScaled(unit(cross(d, VkmSum(position, reference))), 10.0f);
    IzCollisionGetPlaneNormal2(&normal, &VectorOrigin, &side, &d);
    normal.w = 0.0f;
    if (dot(normal, normal) <= 1.1920929e-7f) normal = VectorAxisY;
    else normal = unit(normal);
    // The length of 10 does not affect the orientation, because _TwoVectors_to_Quaternion makes
    // its inputs unit length.
    normal = VkmScaled(normal, 10.0f);

    const int32_t turn = a.turn;
    // The edge's starting vertex decides the facing: 1 follows the edge, 2 and 3 turn a quarter to
    // opposite sides, and other values leave the leaf unrotated.
    if (turn != 1 && turn != 2 && turn != 3) {
        orientation = {};
        return;
    }
    if (turn != 1) {
        // Rodrigues' rotation of d a quarter turn about the normal's axis.
        const KfVector axis = unit(normal);
        const float angle = static_cast<float>(turn == 2 ? 16384 : -16384) * kRadiansPerUnit;
        const float c = std::cos(angle), sn = std::sin(angle), t = 1.0f - c;
        const float x = axis.x, y = axis.y, z = axis.z;
        const float f[16] = {t * x * x + c,      t * x * y - sn * z, t * x * z + sn * y, 0.0f,
                             t * x * y + sn * z, t * y * y + c,      t * y * z - sn * x, 0.0f,
                             t * x * z - sn * y, t * y * z + sn * x, t * z * z + c,      0.0f,
                             0.0f,               0.0f,               0.0f,               1.0f};
        IzMatrix rotation;
        IzMatrixSet(&rotation, f);
        // The copy keeps the call from reading d while writing it.
        const KfVector in = d;
        IzMatrixCalcVector(&d, &rotation, &in);
    }
    orientation = _Establishment(normal, d);
}

void _vkmPlacePolygonShaped::ExecCallingNow(IzMatrix* m, float) {
    // Translation and rotation do not commute, so swapping these calls would move the leaf
    // elsewhere.
    IzMatrixTranslate(m, &position);
    IzMatrixRotate(m, &orientation);
}

IzQuaternion _vkmPlacePolygonShaped::_TwoVectors_to_Quaternion(const KfVector& from, const KfVector& to,
                                                               const KfVector* hint) {
    const KfVector a = unit(from), b = unit(to);
    const float c = dot(a, b);
    if (c >= -0.999f) {
        // s is twice the cosine of half the angle, which avoids an arc cosine. At a right angle c
        // = 0, s = 1.414 and w = 0.707. Near opposite vectors s approaches 0 and the divisions
        // would blow up, hence the limit.
        const float s = std::sqrt(2.0f * (c + 1.0f));
        const KfVector v = cross(a, b);
        return {v.x / s, v.y / s, v.z / s, s / 2.0f};
    }
    // Nearly opposite: a half turn about an axis across them.
    KfVector axis;
    // The hint is used as the axis without checking that it lies across a. Without one, a vector
    // close to X takes Y, because its cross product with X would nearly vanish.
    if (hint != nullptr) axis = *hint;
    else if (std::fabs(dot(a, VectorAxisX)) > 0.999f) axis = VectorAxisY;
    else axis = cross(a, VectorAxisX);
    axis = unit(axis);
    const float half = 3.14159265f / 2.0f;
    const float sn = std::sin(half);
    return {axis.x * sn, axis.y * sn, axis.z * sn, std::cos(half)};
}

IzRotation _vkmPlacePolygonShaped::_Establishment(const KfVector& normal, const KfVector& d) {
    // q1 brings Y onto the normal, and x1 records where X ends up. q2 then turns x1 onto normal x
    // d, the place for X when Z follows d, since Y x Z = X. With normal +Y and d +Z both rotations
    // are identity and the angles are 0.
    const IzQuaternion q1 = _TwoVectors_to_Quaternion(VectorAxisY, normal, nullptr);
    IzMatrix m1;
    q1.get(&m1);
    KfVector x1 = VectorAxisX;
    IzMatrixCalcVector(&x1, &m1, &VectorAxisX);
    const IzQuaternion q2 = _TwoVectors_to_Quaternion(x1, cross(normal, d), &d);
    // Hamilton product q2 q1: q1 first, then q2.
    const IzQuaternion q = {q2.w * q1.x + q2.x * q1.w + q2.y * q1.z - q2.z * q1.y,
                            q2.w * q1.y - q2.x * q1.z + q2.y * q1.w + q2.z * q1.x,
                            q2.w * q1.z + q2.x * q1.y - q2.y * q1.x + q2.z * q1.w,
                            q2.w * q1.w - q2.x * q1.x - q2.y * q1.y - q2.z * q1.z};
    IzMatrix m;
    q.get(&m);
    // The angles are read from the transpose: the quaternion's matrix acts
    // on column vectors, and the rotation the angles rebuild (z, then y,
    // then x) must put the leaf's axes where the quaternion does.
    IzMatrixTranspose(&m);
    const float c = std::sqrt(m[0] * m[0] + m[1] * m[1]);
    float x, y, z;
    // When c is near 0 the middle angle is close to a quarter turn and the outer two act about the
    // same line, so z is fixed at 0 and x carries the whole turn.
    if (c > 1.9073486e-6f) {
        x = std::atan2(m[6], m[10]);
        y = std::atan2(-m[2], c);
        z = std::atan2(m[1], m[0]);
    } else {
        x = std::atan2(-m[9], m[5]);
        y = std::atan2(-m[2], c);
        z = 0.0f;
    }
    // The arc tangents stay within half a turn, so the results stay within about 32768 units
    // either way.
    return {VkmTruncate(x * kUnitsPerRadian), VkmTruncate(y * kUnitsPerRadian), VkmTruncate(z * kUnitsPerRadian)};
}
