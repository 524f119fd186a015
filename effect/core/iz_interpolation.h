// Curves over control values: scalar Bezier, Hermite and Neville formulas,
// two forward-difference steppers along a quadratic Bezier, and a
// Kochanek-Bartels spline through timed 3D keys. Single precision throughout.
#pragma once

#include <cstdint>

#include "effect/core/iz_base.h"
#include "effect/core/kf_vector.h"

// p0 s s + p1 (t + t) s + p2 t t, s = 1 - t.
float IzInterpolationBezier3(const float* p, float t);
// p0 s s s + 3 p1 t s s + 3 p2 t t s + p3 t t t.
float IzInterpolationBezier4(const float* p, float t);
// p = (start, end, start tangent, end tangent).
float IzInterpolationHermite(const float* p, float t);
// The parabola through (0, p0), (1, p1), (2, p2).
float IzInterpolationNeville3(const float* p, float t);

// Walks the quadratic Bezier of three values from start in steps of step,
// two additions a step.
class IzInterpolationBezierAD3 {
public:
    IzInterpolationBezierAD3() = default;
    IzInterpolationBezierAD3(const float* p, float start, float step) { Create(p, start, step); }
    void Create(const float* p, float start, float step);
    // The current value; then advances one step.
    float Next();

    float m_fValue = 0.0f;
    float m_fDelta1 = 0.0f;
    float m_fDelta2 = 0.0f;
};

// The same over the x, y and z of three control points.
class IzInterpolationBezierAD3Point {
public:
    IzInterpolationBezierAD3Point() = default;
    IzInterpolationBezierAD3Point(const KfVector* points, float start, float step) { Create(points, start, step); }
    void Create(const KfVector* points, float start, float step);
    // The current point (x, y, z); then advances one step.
    const KfVector* Next();

    KfVector m_value{};
    KfVector m_delta1{};
    KfVector m_delta2{};
    KfVector m_point{};
};

class IzInterpolationKBSpline : public IzBase {
public:
    // 22 words; tangents are computed by Create.
    struct Key {
        static constexpr uint32_t kSize = 0x58;
        float time;
        uint32_t word04;
        float x, y, z;
        uint32_t word14;
        float inX, inY, inZ;
        uint32_t word24;
        float outX, outY, outZ;
        uint32_t word34[4];
        float tension;
        float continuity;
        float bias;
        float easeIn;
        float easeOut;
    };

    IzInterpolationKBSpline() { Initialize(); }
    IzInterpolationKBSpline(const Key* keys, int32_t n) {
        Initialize();
        Create(keys, n);
    }
    ~IzInterpolationKBSpline() override;
    IzInterpolationKBSpline(const IzInterpolationKBSpline&) = delete;
    IzInterpolationKBSpline& operator=(const IzInterpolationKBSpline&) = delete;

    // Empties the spline; the key array is dropped, not freed.
    void Initialize();
    // Replaces the keys with a copy of n keys and computes their tangents: 1,
    // or 0 (state 0, no keys) when the copy cannot be had or fewer than two
    // keys are given.
    int Create(const Key* keys, int32_t n);
    int32_t GetState() const { return m_iState; }

    static void SetKey(Key* key, float time, float x, float y, float z, float tension, float continuity, float bias,
                       float easeIn, float easeOut);

    // The point at time t; v.w stays. A spline without keys gives nothing.
    void GetPosition(float* x, float* y, float* z, float t) const;
    void GetPosition(KfVector* v, float t) const;

    // The eased parameter of a segment: u unchanged when a + b is 0.
    static float Ease(float u, float a, float b);

    Key* m_pKeys;
    int32_t m_iKeyNum;
    int32_t m_iLastIndex;
    uint32_t m_uClosed;  // tangents across the ends, and time wraps
    uint32_t m_uRepeat;  // time wraps
    int32_t m_iState;    // 0 no keys, 1 keys set

private:
    void calcPositionDerivs();
};
static_assert(sizeof(IzInterpolationKBSpline::Key) == IzInterpolationKBSpline::Key::kSize);
