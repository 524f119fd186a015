/*
 * Evaluates curves through control values, from scratch or step by step. The free functions
 * compute one scalar at a given t; the two steppers turn start and step into a value and two
 * differences, which Next only has to add. The spline copies its keys in Create and computes their
 * tangents there, so m_uClosed must be set before Create. GetPosition then finds the segment of a
 * time, eases the position in it and blends two keys with two tangents.
 */
#include "effect/core/iz_interpolation.h"

#include <cmath>
#include <new>

float IzInterpolationBezier3(const float* p, float t) {
    const float s = 1.0f - t;
    return p[0] * s * s + p[1] * (t + t) * s + p[2] * t * t;
}

float IzInterpolationBezier4(const float* p, float t) {
    const float s = 1.0f - t;
    return p[0] * s * s * s + 3.0f * p[1] * t * s * s + 3.0f * p[2] * t * t * s + p[3] * t * t * t;
}

float IzInterpolationHermite(const float* p, float t) {
    return p[0] * (t - 1.0f) * (t - 1.0f) * (1.0f + 2.0f * t) + p[1] * t * t * (3.0f - 2.0f * t) +
           p[2] * (1.0f - t) * (1.0f - t) * t + p[3] * (t - 1.0f) * t * t;
}

float IzInterpolationNeville3(const float* p, float t) {
    // a is the line through p0 and p1 at t, b the line through p1 and p2. At t = 0 the last step
    // scales b - a by -1 and leaves a = p0; at t = 2 it leaves b = p2.
    const float a = p[1] + (t - 1.0f) * (p[1] - p[0]);
    const float b = p[2] + (t - 2.0f) * (p[2] - p[1]);
    return b + (b - a) * (t - 2.0f) * 0.5f;
}

namespace {

// The weights of the three control values for B(a), B(a + b) - B(a) and the
// constant second difference.
struct Weights {
    float c0[3], c1[3], c2[3];
};

// c1 is B(a + b) - B(a) multiplied out, c2 is 2 b b (p0 - 2 p1 + p2). For the values 0, 1, 4 with
// start 0 and step 0.5 the state becomes 0, 1.5, 1, and Next returns 0, 1.5, 4.
Weights stepWeights(float a, float b) {
    Weights w;
    w.c0[0] = (1.0f - a) * (1.0f - a);
    w.c0[1] = 2.0f * a - 2.0f * a * a;
    w.c0[2] = a * a;
    w.c1[0] = 2.0f * a * b + b * b - 2.0f * b;
    w.c1[1] = -4.0f * a * b - 2.0f * b * b + 2.0f * b;
    w.c1[2] = 2.0f * a * b + b * b;
    w.c2[0] = 2.0f * b * b;
    w.c2[1] = -4.0f * b * b;
    w.c2[2] = 2.0f * b * b;
    return w;
}

float weigh(const float* c, float p0, float p1, float p2) { return p0 * c[0] + p1 * c[1] + p2 * c[2]; }

}  // namespace

void IzInterpolationBezierAD3::Create(const float* p, float start, float step) {
    const Weights w = stepWeights(start, step);
    m_fValue = weigh(w.c0, p[0], p[1], p[2]);
    m_fDelta1 = weigh(w.c1, p[0], p[1], p[2]);
    m_fDelta2 = weigh(w.c2, p[0], p[1], p[2]);
}

float IzInterpolationBezierAD3::Next() {
    const float value = m_fValue;
    // The difference is added before it grows, as it belongs to the step just ahead. Nothing stops
    // the walk at t = 1.
    m_fValue += m_fDelta1;
    m_fDelta1 += m_fDelta2;
    return value;
}

void IzInterpolationBezierAD3Point::Create(const KfVector* points, float start, float step) {
    const Weights w = stepWeights(start, step);
    const KfVector& a = points[0];
    const KfVector& b = points[1];
    const KfVector& c = points[2];
    m_value = {weigh(w.c0, a.x, b.x, c.x), weigh(w.c0, a.y, b.y, c.y), weigh(w.c0, a.z, b.z, c.z), 0.0f};
    m_delta1 = {weigh(w.c1, a.x, b.x, c.x), weigh(w.c1, a.y, b.y, c.y), weigh(w.c1, a.z, b.z, c.z), 0.0f};
    m_delta2 = {weigh(w.c2, a.x, b.x, c.x), weigh(w.c2, a.y, b.y, c.y), weigh(w.c2, a.z, b.z, c.z), 0.0f};
}

const KfVector* IzInterpolationBezierAD3Point::Next() {
    // m_value moves on at once, so the result is kept apart; the next call overwrites what the
    // returned pointer shows.
    m_point = m_value;
    m_value.x += m_delta1.x;
    m_value.y += m_delta1.y;
    m_value.z += m_delta1.z;
    m_delta1.x += m_delta2.x;
    m_delta1.y += m_delta2.y;
    m_delta1.z += m_delta2.z;
    return &m_point;
}

// ---- Kochanek-Bartels spline ----

namespace {

using Key = IzInterpolationKBSpline::Key;

struct V3 {
    float x, y, z;
};

V3 position(const Key& k) { return {k.x, k.y, k.z}; }
V3 operator-(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(float k, const V3& v) { return {k * v.x, k * v.y, k * v.z}; }
// v x num / den, each component multiplied before it is divided.
V3 scaled(const V3& v, float num, float den) { return {v.x * num / den, v.y * num / den, v.z * num / den}; }

void setIn(Key& k, const V3& v) {
    k.inX = v.x;
    k.inY = v.y;
    k.inZ = v.z;
}

void setOut(Key& k, const V3& v) {
    k.outX = v.x;
    k.outY = v.y;
    k.outZ = v.z;
}

// Tangents of key cur between prev and next; times that run backwards wrap
// by the last key's time (closed splines).
void compDeriv(const Key& prev, Key& cur, const Key& next, float lastTime) {
    float t0 = prev.time, t1 = cur.time, t2 = next.time;
    // In a closed spline with keys at 0, 10, 20 and 30, key 0 follows the key at 20, so its times
    // become 20, 30, 40. The last key, with the key at 10 after it, gets the same three.
    if (t0 > t1) {
        t1 += lastTime;
        t2 += lastTime;
    } else if (t1 > t2) {
        t2 += lastTime;
    }
    const float T = cur.tension, C = cur.continuity, B = cur.bias;
    const V3 dIn = position(cur) - position(prev);
    const V3 dOut = position(next) - position(cur);
    const float span = t2 - t0;
    // With tension, continuity and bias 0 both sums are next - prev, and evenly spaced keys take
    // half of it on each side. prev and next must differ in time, since the span divides.
    const V3 in = (1.0f - T) * (1.0f - C) * (1.0f + B) * dIn + (1.0f - T) * (1.0f + C) * (1.0f - B) * dOut;
    const V3 out = (1.0f - T) * (1.0f + C) * (1.0f + B) * dIn + (1.0f - T) * (1.0f - C) * (1.0f - B) * dOut;
    setIn(cur, scaled(in, t1 - t0, span));
    setOut(cur, scaled(out, t2 - t1, span));
}

// The end tangent of an open spline: d1 from the end key to its neighbour,
// d2 from the end key to the key after that (signs as the caller takes them).
V3 endTangent(float tension, float r, const V3& d1, const V3& d2) {
    // The terms reduce to 1.5 d1 - r d2. Evenly spaced keys have r = 0.25, so on a straight line,
    // where d2 = 2 d1, tension 0 gives d1 itself.
    return (1.0f - tension) * ((0.25f - r) * d2 + 1.5f * (d1 - 0.5f * d2) + 0.5f * d2);
}

}  // namespace

IzInterpolationKBSpline::~IzInterpolationKBSpline() { delete[] m_pKeys; }

void IzInterpolationKBSpline::Initialize() {
    m_pKeys = nullptr;
    m_iKeyNum = 0;
    m_iLastIndex = 0;
    m_uClosed = 0;
    m_uRepeat = 0;
    m_iState = 0;
}

int IzInterpolationKBSpline::Create(const Key* keys, int32_t n) {
    // Tangents and positions need two keys at least. The copy is made
    // before the old keys go, so a spline may be rebuilt from its own.
    Key* copy = keys != nullptr && n >= 2 ? new (std::nothrow) Key[n] : nullptr;
    if (copy != nullptr)
        for (int32_t i = 0; i < n; ++i) copy[i] = keys[i];
    delete[] m_pKeys;
    m_pKeys = copy;
    m_iKeyNum = 0;
    m_iLastIndex = 0;
    m_iState = 0;
    if (copy == nullptr) return 0;
    m_iKeyNum = n;
    m_iLastIndex = n - 1;
    m_iState = 1;
    calcPositionDerivs();
    return 1;
}

void IzInterpolationKBSpline::calcPositionDerivs() {
    Key* k = m_pKeys;
    const int32_t L = m_iLastIndex;
    const float lastTime = k[L].time;
    // The formulas below need a third key. Here both tangents are the chord, which at tension 0
    // makes the path a straight line.
    if (m_iKeyNum == 2) {
        const V3 d = position(k[1]) - position(k[0]);
        setOut(k[0], (1.0f - k[0].tension) * d);
        setIn(k[1], (1.0f - k[1].tension) * d);
        return;
    }
    for (int32_t i = 1; i < L; ++i) compDeriv(k[i - 1], k[i], k[i + 1], lastTime);
    if (m_uClosed != 0) {
        compDeriv(k[L - 1], k[0], k[1], lastTime);
        compDeriv(k[L - 1], k[L], k[1], lastTime);
        return;
    }
    // The first key's in tangent and the last key's out tangent stay as copied: GetPosition reads
    // only the out tangent of a segment's start and the in tangent of its end.
    const float rFirst = (k[1].time - k[0].time) / (2.0f * (k[2].time - k[0].time));
    setOut(k[0], endTangent(k[0].tension, rFirst, position(k[1]) - position(k[0]), position(k[2]) - position(k[0])));
    const float rLast = (k[L].time - k[L - 1].time) / (2.0f * (k[L].time - k[L - 2].time));
    setIn(k[L],
          endTangent(k[L].tension, rLast, position(k[L]) - position(k[L - 1]), position(k[L]) - position(k[L - 2])));
}

void IzInterpolationKBSpline::SetKey(Key* key, float time, float x, float y, float z, float tension, float continuity,
                                     float bias, float easeIn, float easeOut) {
    key->time = time;
    key->word04 = 0;
    key->x = x;
    key->y = y;
    key->z = z;
    key->inX = key->inY = key->inZ = 0.0f;
    key->outX = key->outY = key->outZ = 0.0f;
    key->tension = tension;
    key->continuity = continuity;
    key->bias = bias;
    key->easeIn = easeIn;
    key->easeOut = easeOut;
}

float IzInterpolationKBSpline::Ease(float u, float a, float b) {
    const float sum = a + b;
    if (sum == 0.0f) return u;
    // Eases that overlap are shrunk to fill the segment exactly: 0.9 and 0.6 become 0.6 and 0.4.
    if (sum > 1.0f) {
        a /= sum;
        b /= sum;
    }
    // This factor makes the pieces meet. For a = b = 0.25 it is 2/3: the first two both give 1/6
    // at u = 0.25, the last two 5/6 at u = 0.75.
    const float k = 1.0f / (2.0f - a - b);
    if (u < a) return k * u * u / a;
    // Without an ease-in (b = 0) the middle piece runs to u = 1 itself: the
    // last piece would divide by b there.
    if (u < 1.0f - b || b == 0.0f) return k * (2.0f * u - a);
    return 1.0f - k / b * (1.0f - u) * (1.0f - u);
}

void IzInterpolationKBSpline::GetPosition(float* x, float* y, float* z, float t) const {
    if (m_iState != 1 || m_pKeys == nullptr || m_iKeyNum < 2) return;
    const Key* k = m_pKeys;
    const int32_t L = m_iLastIndex;
    if (t < 0.0f) t = 0.0f;
    // Stopping short of the end keeps fmodf from folding the last time onto the first key: with
    // keys from 0 to 30, both 30 and 35 become 29.9999.
    if (t >= k[L].time) t = k[L].time - 9.99999975e-05f;
    if (m_uClosed != 0 || m_uRepeat != 0) t = fmodf(t, k[L].time - k[0].time) + k[0].time;
    const Key* a = nullptr;
    const Key* b = nullptr;
    if (t < k[0].time) {
        a = &k[0];
    } else if (t > k[L].time) {
        a = &k[L];
    } else {
        for (int32_t i = 0; i < L; ++i) {
            // Keys must ascend. A time on a key takes the segment ending there, so with keys at 0,
            // 10, 10, 20 the segment without length is never chosen and cannot divide by zero.
            if (t <= k[i + 1].time) {
                a = &k[i];
                b = &k[i + 1];
                break;
            }
        }
        // A time that is no number finds no segment.
        if (a == nullptr) a = &k[L];
    }
    if (b == nullptr) {
        *x = a->x;
        *y = a->y;
        *z = a->z;
        return;
    }
    const float u = (t - a->time) / (b->time - a->time);
    const float s = Ease(u, a->easeOut, b->easeIn);
    // Each product left to right, as the basis is written: (3 s) s is not
    // always 3 (s s) in floats.
    const float h1 = 2.0f * s * s * s - 3.0f * s * s + 1.0f;
    // h1 and h2 add up to 1, while h3 and h4 vanish at both keys. At s = 0.5 the four are 0.5,
    // 0.5, 0.125 and -0.125.
    const float h2 = -2.0f * s * s * s + 3.0f * s * s;
    const float h3 = s * s * s - 2.0f * s * s + s;
    const float h4 = s * s * s - s * s;
    *x = h1 * a->x + h2 * b->x + h3 * a->outX + h4 * b->inX;
    *y = h1 * a->y + h2 * b->y + h3 * a->outY + h4 * b->inY;
    *z = h1 * a->z + h2 * b->z + h3 * a->outZ + h4 * b->inZ;
}

void IzInterpolationKBSpline::GetPosition(KfVector* v, float t) const { GetPosition(&v->x, &v->y, &v->z, t); }
