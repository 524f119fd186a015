/*
 * Works out what a particle shows and does on a tick: packed colour, size, texture cell, motion,
 * screen angle and orientation. The colour, scale and pattern objects are filled first by Load or
 * Set; their const methods then take a particle's own time or cell as an argument, so one object
 * can serve a whole pool. The free functions keep no state, though the camera pair reads the
 * current camera through g_pEnv.
 */
#include "effect/module/vkm_particle_rules.h"

#include <cmath>

#include "effect/core/iz_convert.h"
#include "effect/draw/hy_env.h"
#include "effect/draw/hy_resource.h"

namespace {

constexpr float kEpsilon = 1.1920929e-07f;
// Radians in one angle unit: a full turn is 65536 units, a quarter turn 16384.
constexpr float kAngleToRadians = 9.5873802e-05f;

float dot(const KfVector& a, const KfVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Item i of a list of count entries, for a list already checked.
template <class S>
const S* item(_vkkMomBase& m, const IzRecord<_vkmGoalList>& list, uint32_t i) {
    return m.ParamListItem<S>(list, list->count, list->entries, i);
}

bool listUsable(const IzRecord<_vkmGoalList>& list, uint32_t least) {
    return list && list->count >= least && VkmCountUsable(list->count);
}

}  // namespace

// Alpha ends up in the top byte. Fractions are dropped, so 0.5 becomes 127, and values above 1
// wrap instead of saturating: 1.5 gives 382, which the mask cuts to 126.
uint32_t VkmPackColor(const float* rgba) {
    uint32_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = static_cast<uint32_t>(IzTruncate(rgba[i] * 255.0f)) & 0xFFu;
    return c[3] << 24 | c[0] << 16 | c[1] << 8 | c[2];
}

// ---- colour keys ------------------------------------------------------------------------------------

bool VkmColorKeys::Load(_vkkMomBase& m, const IzRecord<_vkmGoalList>& list) {
    m_keys.clear();
    m_cycle = 0.0f;
    if (!listUsable(list, 1)) return false;
    for (uint32_t i = 0; i < list->count; ++i) {
        const _vkmColorKey* k = item<_vkmColorKey>(m, list, i);
        if (k == nullptr || k->duration < 0.0f) {
            m_keys.clear();
            return false;
        }
        m_keys.push_back(*k);
        // Key 0's duration counts here although At blends over the later ones only: durations 10,
        // 20, 30 make a cycle of 60, with blends over 0 to 20 and 20 to 50, then the last colour
        // held.
        m_cycle += k->duration;
    }
    m_first = VkmPackColor(m_keys[0].rgba);
    return true;
}

float VkmColorKeys::Advance(float time, float step, bool loop) const {
    float t = time + step;
    if (loop && m_cycle > 0.0001f) {
        if (t >= m_cycle) t -= m_cycle;
        // Bounded for any step: what the repeated drop would reach.
        if (t >= m_cycle) t = std::fmod(t, m_cycle);
    } else if (t >= m_cycle) {
        t = m_cycle;
    }
    return t;
}

uint32_t VkmColorKeys::At(float t) const {
    if (m_keys.empty()) return 0;
    if (m_keys.size() == 1 || m_cycle <= 0.0001f) return m_first;
    for (size_t i = 0; i + 1 < m_keys.size(); ++i) {
        const float d = m_keys[i + 1].duration;
        // With t at 0 or above, a key of duration 0 fails this test, so the division is skipped
        // and the colour jumps to that key.
        if (t < d) {
            const float f = t / d;
            float rgba[4];
            for (int c = 0; c < 4; ++c)
                rgba[c] = m_keys[i].rgba[c] + (m_keys[i + 1].rgba[c] - m_keys[i].rgba[c]) * f;
            return VkmPackColor(rgba);
        }
        t -= d;
    }
    return VkmPackColor(m_keys.back().rgba);
}

// ---- scale curve ------------------------------------------------------------------------------------

bool VkmScaleCurve::Load(_vkkMomBase& m, const IzRecord<_vkmGoalList>& list) {
    // At takes a null spline to mean the two-key straight line, so one left from an earlier Load
    // must go first.
    m_spline.reset();
    m_cycle = 0.0f;
    if (!listUsable(list, 2)) return false;
    const uint32_t n = list->count;
    std::vector<_vkmScaleKey> keys;
    for (uint32_t i = 0; i < n; ++i) {
        const _vkmScaleKey* k = item<_vkmScaleKey>(m, list, i);
        if (k == nullptr) return false;
        keys.push_back(*k);
    }
    if (n == 2) {
        m_cycle = keys[0].duration + keys[1].duration;
        m_first[0] = keys[0].x;
        m_first[1] = keys[0].y;
        m_slope[0] = (keys[1].x - keys[0].x) / keys[1].duration;
        m_slope[1] = (keys[1].y - keys[0].y) / keys[1].duration;
        return true;
    }
    std::vector<IzInterpolationKBSpline::Key> spline(n);
    float time = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        // A key's own duration is added before it is placed: 5, 10, 10 put the keys at 5, 15 and
        // 25.
        time += keys[i].duration;
        const float* s = keys[i].shape;
        IzInterpolationKBSpline::SetKey(&spline[i], time, keys[i].x, keys[i].y, 0.0f, s[0], s[1], s[2], s[3], s[4]);
    }
    m_cycle = time;
    m_spline.reset(new (std::nothrow) IzInterpolationKBSpline());
    if (m_spline == nullptr || m_spline->Create(spline.data(), static_cast<int32_t>(n)) == 0) {
        m_spline.reset();
        return false;
    }
    return true;
}

KfVector VkmScaleCurve::At(float t) const {
    if (m_spline == nullptr) return {m_first[0] + m_slope[0] * t, m_first[1] + m_slope[1] * t, 0.0f, 0.0f};
    KfVector v = {0.0f, 0.0f, 0.0f, 0.0f};
    m_spline->GetPosition(&v, t);
    return v;
}

// A looping curve restarts at 0 and loses the overshoot, while VkmScaleTimePreRoll carries it
// over: cycle 30, time 29 and step 3 give 0 here and 2 there.
float VkmScaleTimeDraw(float time, float step, float cycle, bool loop) {
    const float t = time + step;
    return t > cycle ? (loop ? 0.0f : cycle) : t;
}

float VkmScaleTimePreRoll(float time, float step, float cycle, bool loop) {
    const float t = time + step;
    if (t < cycle) return t;
    return loop ? t - cycle : cycle;
}

// ---- pattern animation ------------------------------------------------------------------------------

bool VkmPattern::Set(int32_t d, int32_t f, int32_t l, int32_t direction, bool again) {
    if (d <= 0) return false;
    const int64_t n = int64_t{d} * d;
    if (n > INT32_MAX || f < 0 || f >= n || l < 0 || l >= n) return false;
    divisions = d;
    count = static_cast<int32_t>(n);
    first = f;
    last = l;
    repeat = again;
    cell = 1.0f / static_cast<float>(d);
    // Modes 0 and 1 step forward, 2 and 3 backward; 1 and 2 cross the edge of the sheet. With 16
    // cells, forward from 12 to 3 is mode 1 (12 to 15, then 0 to 3). A direction other than 0 or 1
    // gives -1: Next stays put and Random returns 0.
    mode = direction == 0 || direction == 1 ? (l <= f ? 1 : 0) + (direction == 1 ? 2 : 0) : -1;
    return true;
}

int32_t VkmPattern::Next(int32_t k) const {
    switch (mode) {
    case 0: {
        const int32_t n = k + 1;
        if (n > last || n >= count) return repeat ? first : k;
        return n;
    }
    case 1: {
        int32_t n = k + 1;
        if (n >= count) n = 0;
        if (n == last + 1) return repeat ? first : last;
        return n;
    }
    case 2: {
        int32_t n = k - 1;
        if (n < 0) n = count - 1;
        if (n == last - 1) return repeat ? first : last;
        return n;
    }
    case 3: {
        const int32_t n = k - 1;
        if (n < last) return repeat ? first : k;
        return n;
    }
    default:
        return k;
    }
}

int32_t VkmPattern::Random(uint32_t u) const {
    int64_t base, modulus;
    switch (mode) {
    case 0:
        base = first, modulus = int64_t{last} - first + 1;
        break;
    case 1:
        base = first, modulus = int64_t{count} - first + last + 1;
        break;
    case 2:
        base = last, modulus = int64_t{count} - last + first + 1;
        break;
    case 3:
        base = last, modulus = int64_t{first} - last + 1;
        break;
    default:
        return 0;
    }
    if (modulus <= 0) return 0;
    int64_t k = base + static_cast<int64_t>(u % static_cast<uint64_t>(modulus));
    // Folds a run that crosses the edge: in mode 2 with first 2, last 13 and 16 cells, the draw
    // covers 13 to 18, and 16 to 18 become 0 to 2.
    if ((mode == 1 || mode == 2) && k >= count) k -= count;
    return static_cast<int32_t>(k);
}

void VkmPattern::Rect(int32_t k, float* uv) const {
    // Keeps the divisors below from being 0. Cells run row by row: with 4 divisions, cell 6 is
    // column 2, row 1, so its corner is 0.5, 0.25.
    const int32_t d = divisions > 0 ? divisions : 1;
    uv[0] = static_cast<float>(k % d) * cell;
    uv[1] = static_cast<float>(k / d) * cell;
    uv[2] = uv[0] + cell;
    uv[3] = uv[1] + cell;
}

// ---- motion -----------------------------------------------------------------------------------------

bool VkmParticleDies(VkmParticle* p, int32_t death, float step) {
    const KfVector& v = p->velocity;
    bool dead = false;
    switch (death) {
    case 0:
        // Life is counted down in place, so a second call in one tick would age the particle
        // twice.
        p->deathValue -= step;
        dead = !(p->deathValue > 0.0f);
        break;
    case 1:
        dead = std::sqrt(dot(v, v)) >= p->deathValue;
        break;
    case 2:
        dead = std::sqrt(dot(v, v)) <= p->deathValue;
        break;
    default:
        break;
    }
    if (dead) p->dead = 1;
    return dead;
}

void VkmParticleMove(VkmParticle* p, float step) {
    // Velocity goes first, so the new value already moves the particle: from rest, acceleration 2
    // and step 0.5 give velocity 1 and a move of 0.5.
    p->velocity.x += p->acceleration.x * step;
    p->velocity.y += p->acceleration.y * step;
    p->velocity.z += p->acceleration.z * step;
    p->position.x += p->velocity.x * step;
    p->position.y += p->velocity.y * step;
    p->position.z += p->velocity.z * step;
}

void VkmCameraPoints(KfVector* position, KfVector* target) {
    *position = *target = {0.0f, 0.0f, 0.0f, 0.0f};
    HyCamera* camera = g_pEnv != nullptr ? g_pEnv->GetCurrentCamera() : nullptr;
    if (camera == nullptr || camera->camera == nullptr) return;
    static_cast<const HyCamera*>(camera)->GetPosition(position);
    static_cast<const HyCamera*>(camera)->GetTarget(target);
}

void VkmScreenAxes(KfVector* axis1, KfVector* axis2) {
    KfVector eye, target;
    VkmCameraPoints(&eye, &target);
    const KfVector d = {target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f};
    // Level and at right angles to the view. It is zero when looking straight up or down or
    // without a camera, which VkmUnitOrUp has to absorb.
    const KfVector a1 = {-d.z, 0.0f, d.x, 0.0f};
    *axis1 = VkmUnitOrUp(a1);
    *axis2 = VkmUnitOrUp(VkmCross(a1, d));
}

int32_t VkmVector2Angle(const KfVector& v, const KfVector& axis1, const KfVector& axis2, bool banded) {
    const float p = dot(v, axis1), q = dot(v, axis2);
    float pn = 0.0f, qn = 1.0f;
    const float l2 = p * p + q * q;
    if (l2 > kEpsilon) {
        const float l = std::sqrt(l2);
        pn = p / l;
        qn = q / l;
    }
    // The sign flip folds the result into half a turn: unless p is 0, v and its opposite get the
    // same angle, that of a line rather than a heading.
    float c = p > 0.0f ? -qn : qn;
    if (!banded) {
        c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
        return IzTruncate(std::acos(c) / kAngleToRadians);
    }
    static constexpr struct {
        float above;
        float k[2];  // p q <= 0, p q > 0
    } kBands[] = {{0.9f, {-16384.0f, -16384.0f}}, {0.8f, {-21500.0f, -15000.0f}}, {0.6f, {-27000.0f, -14200.0f}},
                  {0.4f, {-23500.0f, -15000.0f}}, {0.2f, {-20000.0f, -15600.0f}}};
    const float a = std::fabs(c);
    float k = -16384.0f;
    for (const auto& band : kBands)
        if (a > band.above) {
            // Each band replaces acos with a straight line, and the first limit exceeded wins. For
            // c = 0.7 the slope -27000 gives about 8100, where acos gives about 8296. At 0.2 or
            // below the default slope stays.
            k = band.k[pn * qn > 0.0f ? 1 : 0];
            break;
        }
    return IzTruncate((c - 1.0f) * k);
}

KfVector VkmCreateQuaternion(const KfVector& a, const KfVector& b) {
    const KfVector axis = VkmCross(a, b);
    const float d = dot(a, b);
    int32_t n = 0;
    // An arc cosine built from atan, so a and b must be of unit length. From d = 1 up the root
    // would be 0 or NaN, hence n stays 0.
    if (d < 1.0f) n = 16383 + IzTruncate(std::atan(-d / std::sqrt(1.0f - d * d)) / kAngleToRadians);
    const float theta = static_cast<float>(n / 2) * kAngleToRadians;
    const float len = std::sqrt(dot(axis, axis));
    // Parallel and opposite vectors alike leave no axis to turn about, and both give the identity.
    if (!(len > 0.0f)) return {0.0f, 0.0f, 0.0f, 1.0f};
    const float s = std::sin(theta) / len;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(theta)};
}

void VkmQuaternionMatrix(IzMatrix* m, const KfVector& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Fills the elements outside the 3 by 3 block; q must be of unit length, as its norm is not
    // divided out.
    IzMatrixUnit(m);
    m->m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m->m[0][1] = 2.0f * (x * y - w * z);
    m->m[0][2] = 2.0f * (x * z + w * y);
    m->m[1][0] = 2.0f * (x * y + w * z);
    m->m[1][1] = 1.0f - 2.0f * (z * z + x * x);
    m->m[1][2] = 2.0f * (y * z - w * x);
    m->m[2][0] = 2.0f * (x * z - w * y);
    m->m[2][1] = 2.0f * (y * z + w * x);
    m->m[2][2] = 1.0f - 2.0f * (x * x + y * y);
}

uint32_t VkmLeafResourceCount(const _vkkLeafStatus* leaf) {
    if (leaf == nullptr || !leaf->leafControl) return 0;
    const _vkdResourceList* list = &leaf->leafControl->resources[0];
    // The resource is compared by address only: unless it is the leaf control's first list, the
    // count is 0.
    return leaf->resource == static_cast<const void*>(list) ? list->num : 0;
}
