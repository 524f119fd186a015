// Curves, plane normals and unit vectors: the scalar formulas, the two
// forward-difference steppers, the Kochanek-Bartels spline (tangents, time
// clamps and wraps, ease, refused creates) and IzVectorUnit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "effect/core/iz_collision.h"
#include "effect/core/iz_interpolation.h"
#include "effect/core/iz_vector.h"

namespace {

using Key = IzInterpolationKBSpline::Key;

TEST(IzCollision, PlaneNormals) {
    const KfVector tri[3] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    KfVector n{9, 9, 9, 4};
    IzCollisionGetPlaneNormal(&n, tri);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 1.0f);
    EXPECT_EQ(n.w, 4.0f);
    // Not normalised, and b - a comes first.
    const KfVector a{1, 2, 3, 0}, b{3, 2, 3, 0}, c{1, 2, 6, 0};
    IzCollisionGetPlaneNormal2(&n, &a, &b, &c);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, -6.0f);
    EXPECT_EQ(n.z, 0.0f);
    EXPECT_EQ(n.w, 4.0f);
}

TEST(IzInterpolation, ScalarFormulas) {
    struct Case {
        const char* name;
        float (*f)(const float*, float);
        std::vector<float> p;
        float t;
        float want;
    };
    const std::vector<Case> cases = {
        {"Bezier3 start", IzInterpolationBezier3, {2, 5, -1}, 0.0f, 2.0f},
        {"Bezier3 end", IzInterpolationBezier3, {2, 5, -1}, 1.0f, -1.0f},
        {"Bezier3 middle", IzInterpolationBezier3, {2, 5, -1}, 0.5f, 2.75f},
        {"Bezier4 start", IzInterpolationBezier4, {2, 5, -1, 4}, 0.0f, 2.0f},
        {"Bezier4 end", IzInterpolationBezier4, {2, 5, -1, 4}, 1.0f, 4.0f},
        {"Bezier4 middle", IzInterpolationBezier4, {2, 5, -1, 4}, 0.5f, 2.25f},
        {"Hermite start", IzInterpolationHermite, {2, 5, 3, -1}, 0.0f, 2.0f},
        {"Hermite end", IzInterpolationHermite, {2, 5, 3, -1}, 1.0f, 5.0f},
        {"Hermite middle", IzInterpolationHermite, {2, 5, 3, -1}, 0.5f, 4.0f},
        {"Neville through 0", IzInterpolationNeville3, {0, 1, 4}, 0.0f, 0.0f},
        {"Neville through 2", IzInterpolationNeville3, {0, 1, 4}, 2.0f, 4.0f},
        {"Neville beyond: t t at 3", IzInterpolationNeville3, {0, 1, 4}, 3.0f, 9.0f},
        {"Neville before: t t at -1", IzInterpolationNeville3, {0, 1, 4}, -1.0f, 1.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.f(c.p.data(), c.t), c.want) << c.name;
}

TEST(IzInterpolation, Steppers) {
    const float p[3] = {0, 1, 0};
    IzInterpolationBezierAD3 s(p, 0.0f, 0.5f);
    const float want[] = {0.0f, 0.5f, 0.0f, -1.5f, -4.0f};
    for (float w : want) EXPECT_EQ(s.Next(), w);

    // Anywhere on the curve, from any start: B(start + k step).
    const float q[3] = {3.0f, -2.0f, 7.5f};
    s.Create(q, 0.2f, 0.05f);
    for (int k = 0; k < 30; ++k)
        EXPECT_NEAR(s.Next(), IzInterpolationBezier3(q, 0.2f + 0.05f * k), 1e-4) << k;

    const KfVector points[3] = {{0, 3, -1, 0}, {1, -2, 4, 0}, {0, 7.5f, 2, 0}};
    IzInterpolationBezierAD3Point sp(points, 0.0f, 0.5f);
    const KfVector* first = sp.Next();
    EXPECT_EQ(first, &sp.m_point);
    EXPECT_EQ(first->x, 0.0f);
    EXPECT_EQ(first->y, 3.0f);
    EXPECT_EQ(first->z, -1.0f);
    EXPECT_EQ(sp.Next()->x, 0.5f);
    EXPECT_EQ(sp.Next()->x, 0.0f);
    EXPECT_EQ(sp.Next()->x, -1.5f);
    sp.Create(points, 0.3f, 0.1f);
    for (int k = 0; k < 10; ++k) {
        const KfVector* v = sp.Next();
        const float t = 0.3f + 0.1f * k;
        const float ys[3] = {3, -2, 7.5f}, zs[3] = {-1, 4, 2};
        EXPECT_NEAR(v->y, IzInterpolationBezier3(ys, t), 1e-4);
        EXPECT_NEAR(v->z, IzInterpolationBezier3(zs, t), 1e-4);
    }
}

std::vector<Key> keys(const std::vector<std::array<float, 4>>& timeAndPosition, float tension = 0.0f) {
    std::vector<Key> out(timeAndPosition.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const auto& k = timeAndPosition[i];
        IzInterpolationKBSpline::SetKey(&out[i], k[0], k[1], k[2], k[3], tension, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    return out;
}

KfVector at(const IzInterpolationKBSpline& s, float t) {
    KfVector v{0, 0, 0, 42};
    s.GetPosition(&v, t);
    return v;
}

bool same(const KfVector& a, const KfVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

TEST(IzInterpolation, SplineTimeClampsAndWraps) {
    const auto k = keys({{0, 0, 0, 0}, {10, 5, 1, -2}, {20, 0, 4, 3}});
    IzInterpolationKBSpline s(k.data(), 3);
    ASSERT_EQ(s.GetState(), 1);
    const float almostEnd = 20.0f - 9.99999975e-05f;
    EXPECT_TRUE(same(at(s, 25.0f), at(s, almostEnd)));
    EXPECT_TRUE(same(at(s, 20.0f), at(s, almostEnd)));
    EXPECT_FALSE(same(at(s, almostEnd), at(s, 19.99f)));
    EXPECT_TRUE(same(at(s, -3.0f), at(s, 0.0f)));
    EXPECT_TRUE(same(at(s, 0.0f), KfVector{0, 0, 0, 42}));
    // Through the keys.
    EXPECT_TRUE(same(at(s, 10.0f), KfVector{5, 1, -2, 42}));
    EXPECT_NEAR(at(s, almostEnd).y, 4.0f, 1e-3);

    const KfVector before15 = at(s, 15.0f);
    s.m_uRepeat = 1;
    EXPECT_TRUE(same(at(s, 15.0f), before15));
    EXPECT_TRUE(same(at(s, 20.0f), at(s, almostEnd)));
    s.m_uRepeat = 0;

    // With the first key late, a repeating spline wraps early times into
    // its span while an open one holds the first key.
    const auto late = keys({{5, 0, 0, 0}, {10, 5, 1, -2}, {20, 0, 4, 3}});
    IzInterpolationKBSpline l(late.data(), 3);
    EXPECT_TRUE(same(at(l, 3.0f), KfVector{0, 0, 0, 42}));
    const KfVector eight = at(l, 8.0f);
    l.m_uRepeat = 1;
    EXPECT_TRUE(same(at(l, 3.0f), eight));
    l.m_uRepeat = 0;
    l.m_uClosed = 1;
    EXPECT_TRUE(same(at(l, 3.0f), eight));
}

TEST(IzInterpolation, SplineTangents) {
    // Catmull-Rom on even times: an interior tangent is half the chord of
    // its neighbours, in and out alike.
    const auto k = keys({{0, 0, 0, 0}, {10, 4, 2, 0}, {20, 6, 0, 2}, {30, 12, 2, 2}});
    IzInterpolationKBSpline s(k.data(), 4);
    const Key& k1 = s.m_pKeys[1];
    EXPECT_FLOAT_EQ(k1.inX, 3.0f);
    EXPECT_FLOAT_EQ(k1.outX, 3.0f);
    EXPECT_FLOAT_EQ(k1.inY, 0.0f);
    EXPECT_FLOAT_EQ(k1.inZ, 1.0f);
    // Uneven times share the tangent by the interval lengths.
    const auto u = keys({{0, 0, 0, 0}, {10, 4, 0, 0}, {40, 8, 0, 0}});
    IzInterpolationKBSpline us(u.data(), 3);
    EXPECT_FLOAT_EQ(us.m_pKeys[1].inX, 8.0f * 10.0f / 40.0f);
    EXPECT_FLOAT_EQ(us.m_pKeys[1].outX, 8.0f * 30.0f / 40.0f);
    // Open ends: r = 10 / 80 here, D1 = 4, D2 = 8.
    EXPECT_FLOAT_EQ(us.m_pKeys[0].outX, (0.25f - 0.125f) * 8 + 1.5f * (4 - 4) + 0.5f * 8);
    // Last: r = 30 / 80, E1 = 4, E2 = 8.
    EXPECT_FLOAT_EQ(us.m_pKeys[2].inX, (0.25f - 0.375f) * 8 + 1.5f * (4 - 4) + 0.5f * 8);
    // Tension scales the tangents; continuity and bias tilt them.
    const auto taut = keys({{0, 0, 0, 0}, {10, 4, 0, 0}, {20, 8, 0, 0}}, 0.5f);
    IzInterpolationKBSpline ts(taut.data(), 3);
    EXPECT_FLOAT_EQ(ts.m_pKeys[1].inX, 0.5f * 4.0f);
    auto tilted = u;
    tilted[1].continuity = 0.5f;
    tilted[1].bias = -0.5f;
    IzInterpolationKBSpline tl(tilted.data(), 3);
    // in = (0.5 * 0.5 * 4 + 1.5 * 1.5 * 4) * 10 / 40; out = (1.5 * 0.5 * 4 + 0.5 * 1.5 * 4) * 30 / 40.
    EXPECT_FLOAT_EQ(tl.m_pKeys[1].inX, 10.0f * 10 / 40);
    EXPECT_FLOAT_EQ(tl.m_pKeys[1].outX, 6.0f * 30 / 40);

    // Two keys: the chord, less the tension.
    auto two = keys({{0, 1, 1, 1}, {4, 3, 5, 1}});
    two[1].tension = 0.25f;
    IzInterpolationKBSpline s2(two.data(), 2);
    EXPECT_EQ(s2.m_pKeys[0].outY, 4.0f);
    EXPECT_EQ(s2.m_pKeys[1].inY, 3.0f);
    EXPECT_TRUE(same(at(s2, 0.0f), KfVector{1, 1, 1, 42}));
    EXPECT_NEAR(at(s2, 2.0f).x, 2.0f, 0.1f);

    // Closed: the ends take their neighbours across the seam (key L - 1 and
    // key 1), the time of the last key added where times run back.
    auto ring = keys({{0, 0, 0, 0}, {10, 4, 0, 0}, {20, 4, 4, 0}, {30, 0, 0, 0}});
    IzInterpolationKBSpline closed;
    closed.m_uClosed = 1;
    ASSERT_EQ(closed.Create(ring.data(), 4), 1);
    // Key 0: prev = key 2 (t 20), next = key 1 (t 10 + 30 = 40); t1 = 30.
    // d_in = (0,0) - (4,4), d_out = (4,0) - (0,0).
    EXPECT_FLOAT_EQ(closed.m_pKeys[0].inX, (-4 + 4) * 10.0f / 20);
    EXPECT_FLOAT_EQ(closed.m_pKeys[0].inY, (-4 + 0) * 10.0f / 20);
    EXPECT_FLOAT_EQ(closed.m_pKeys[0].outY, (-4 + 0) * 10.0f / 20);
    EXPECT_FLOAT_EQ(closed.m_pKeys[3].inY, closed.m_pKeys[0].inY);
    EXPECT_FLOAT_EQ(closed.m_pKeys[3].outX, closed.m_pKeys[0].outX);
}

// The Hermite basis is evaluated as written, each product left to right:
// (3 s) s and 3 (s s) differ in the last bit for some s.
TEST(IzInterpolation, SplineBasisProductsRunLeftToRight) {
    auto two = keys({{0, 0, 0, 0}, {1, 1, 0, 0}});
    IzInterpolationKBSpline s(two.data(), 2);
    ASSERT_EQ(s.GetState(), 1);
    // No tangents: x is the basis h2 alone, since h1, h3 and h4 meet zeros.
    for (int i = 0; i < 2; ++i) s.m_pKeys[i].inX = s.m_pKeys[i].outX = 0.0f;
    int orderShows = 0;
    for (int i = 1; i < 1000; ++i) {
        const float u = static_cast<float>(i) / 1000.0f;
        const float asWritten = -2.0f * u * u * u + 3.0f * u * u;
        const float squaredFirst = -2.0f * (u * u * u) + 3.0f * (u * u);
        if (asWritten != squaredFirst) ++orderShows;
        ASSERT_EQ(at(s, u).x, asWritten) << u;
    }
    EXPECT_GT(orderShows, 0) << "no time here tells the two orders apart";
}

TEST(IzInterpolation, SplineCreateNeedsTwoKeys) {
    IzInterpolationKBSpline s;
    EXPECT_EQ(s.GetState(), 0);
    KfVector v{1, 2, 3, 4};
    s.GetPosition(&v, 1.0f);
    EXPECT_TRUE(same(v, KfVector{1, 2, 3, 4})) << "no keys, no position";

    // One key on the heap, so any read past it is caught.
    auto one = std::make_unique<Key[]>(1);
    IzInterpolationKBSpline::SetKey(&one[0], 0, 1, 1, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(s.Create(one.get(), 1), 0);
    EXPECT_EQ(s.GetState(), 0);
    s.GetPosition(&v, 0.0f);
    EXPECT_TRUE(same(v, KfVector{1, 2, 3, 4}));
    EXPECT_EQ(s.Create(nullptr, 3), 0);
    EXPECT_EQ(s.Create(one.get(), 0), 0);
    EXPECT_EQ(s.Create(one.get(), -5), 0);

    auto two = std::make_unique<Key[]>(2);
    IzInterpolationKBSpline::SetKey(&two[0], 0, 0, 0, 0, 0, 0, 0, 0, 0);
    IzInterpolationKBSpline::SetKey(&two[1], 1, 2, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(s.Create(two.get(), 2), 1);
    EXPECT_EQ(s.m_iKeyNum, 2);
    EXPECT_EQ(s.m_iLastIndex, 1);
    for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 7.0f}) s.GetPosition(&v, t);
    // Rebuilt from its own keys, then refused: the keys go.
    ASSERT_EQ(s.Create(s.m_pKeys, 2), 1);
    EXPECT_EQ(s.Create(one.get(), 1), 0);
    EXPECT_EQ(s.m_pKeys, nullptr);
    EXPECT_EQ(s.GetState(), 0);

    // A NaN time finds no segment and still reads only the keys.
    ASSERT_EQ(s.Create(two.get(), 2), 1);
    s.GetPosition(&v, std::nanf(""));
}

TEST(IzInterpolation, SetKeyFillsAndClears) {
    Key k;
    std::memset(&k, 0xFF, sizeof k);
    IzInterpolationKBSpline::SetKey(&k, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(k.time, 1.0f);
    EXPECT_EQ(k.word04, 0u);
    EXPECT_EQ(k.z, 4.0f);
    EXPECT_EQ(k.inX + k.inY + k.inZ + k.outX + k.outY + k.outZ, 0.0f);
    EXPECT_EQ(k.tension, 5.0f);
    EXPECT_EQ(k.bias, 7.0f);
    EXPECT_EQ(k.easeIn, 8.0f);
    EXPECT_EQ(k.easeOut, 9.0f);
}

TEST(IzInterpolation, Ease) {
    using S = IzInterpolationKBSpline;
    for (float u : {0.0f, 0.3f, 0.7f, 1.0f}) {
        EXPECT_EQ(S::Ease(u, 0, 0), u);
        EXPECT_EQ(S::Ease(u, 1, 1), S::Ease(u, 0.5f, 0.5f)) << "sums above 1 are scaled to 1";
    }
    EXPECT_EQ(S::Ease(0.5f, 0.5f, 0.5f), 0.5f);
    // The pieces meet at u = a and u = 1 - b, from 0 to 1.
    for (auto [a, b] : {std::pair{0.2f, 0.3f}, {0.5f, 0.0f}, {0.0f, 0.4f}, {0.6f, 0.2f}}) {
        SCOPED_TRACE(testing::Message() << a << " " << b);
        EXPECT_EQ(S::Ease(0.0f, a, b), 0.0f);
        EXPECT_NEAR(S::Ease(1.0f, a, b), 1.0f, 1e-6);
        if (a > 0) {
            EXPECT_NEAR(S::Ease(a - 1e-4f, a, b), S::Ease(a, a, b), 1e-3);
        }
        EXPECT_NEAR(S::Ease(1.0f - b - 1e-4f, a, b), S::Ease(1.0f - b, a, b), 1e-3);
    }
    // Without an ease-in at the segment's end the last piece is never taken:
    // u = 1 gives 1, not 0 / 0.
    EXPECT_EQ(S::Ease(1.0f, 0.5f, 0.0f), 1.0f);

    // And so a spline passes through a key that eases out of its segment's
    // start only.
    auto k = keys({{0, 0, 0, 0}, {10, 5, 1, -2}, {20, 0, 4, 3}});
    k[0].easeOut = 0.5f;
    IzInterpolationKBSpline s(k.data(), 3);
    EXPECT_TRUE(same(at(s, 10.0f), KfVector{5, 1, -2, 42}));
}

TEST(IzVector, Unit) {
    struct Case {
        KfVector in;
        KfVector out;  // starting at (9, 9, 9, 5)
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 7}, {1, 0, 0, 5}},
        {{3, 0, 4, 7}, {0.6f, 0, 0.8f, 0}},
        {{1e-4f, 0, 0, 7}, {1, 0, 0, 5}},
        {{0, -2, 0, 7}, {0, -1, 0, 0}},
    };
    for (const auto& c : cases) {
        KfVector out{9, 9, 9, 5};
        IzVectorUnit(&out, &c.in);
        EXPECT_FLOAT_EQ(out.x, c.out.x);
        EXPECT_FLOAT_EQ(out.y, c.out.y);
        EXPECT_FLOAT_EQ(out.z, c.out.z);
        EXPECT_EQ(out.w, c.out.w);
        // In place, w stays whatever the length.
        KfVector self = c.in;
        IzVectorUnit(&self);
        EXPECT_FLOAT_EQ(self.x, c.out.x);
        EXPECT_FLOAT_EQ(self.z, c.out.z);
        EXPECT_EQ(self.w, 7.0f);
    }
}

}  // namespace
