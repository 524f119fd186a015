// The engine's value types: constants, products (bit for bit, aliasing),
// the eight inverses with their singularity rule, the general 4x4 inverse,
// look-at, slerp, the quaternion's matrix and the stream forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "src/scene/Math.h"
#include "src/serial/Math.h"
#include "tests/src/serial/SerialTestSupport.h"

using namespace _sSerial;
using serialtest::Bytes;

namespace {

// The helpers below compare whole objects with memcmp and walk them as float arrays, which needs
// types without padding: 12 floats are 48 bytes, 16 are 64.
static_assert(sizeof(_sMatrix34) == 48 && sizeof(_sMatrix44) == 64 && sizeof(_sColor8) == 4);
static_assert(sizeof(_sVector3d) == 12 && sizeof(_sQuaternion) == 16);

uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Bit-for-bit equality, so that -0 and NaN payloads count too.
template <class M>
::testing::AssertionResult sameBits(const M& a, const M& b) {
    // The loop after this merely finds the first differing element for the message. It compares
    // bits as well, since == would call 0 and -0 equal and a NaN different from itself.
    if (std::memcmp(&a, &b, sizeof(M)) == 0) return ::testing::AssertionSuccess();
    const float* fa = reinterpret_cast<const float*>(&a);
    const float* fb = reinterpret_cast<const float*>(&b);
    for (size_t i = 0; i < sizeof(M) / 4; ++i)
        if (bitsOf(fa[i]) != bitsOf(fb[i]))
            return ::testing::AssertionFailure() << "element " << i << ": " << fa[i] << " vs " << fb[i];
    return ::testing::AssertionFailure();
}

template <class M>
::testing::AssertionResult near(const M& a, const M& b, float tol) {
    const float* fa = reinterpret_cast<const float*>(&a);
    const float* fb = reinterpret_cast<const float*>(&b);
    // Written as not within the tolerance, instead of beyond it, so that a NaN difference fails:
    // every comparison with NaN is false.
    for (size_t i = 0; i < sizeof(M) / 4; ++i)
        if (!(std::fabs(fa[i] - fb[i]) <= tol))
            return ::testing::AssertionFailure() << "element " << i << ": " << fa[i] << " vs " << fb[i];
    return ::testing::AssertionSuccess();
}

// Takes the elements row by row, translation in the fourth column. The list is copied without a
// check of its length, so it needs exactly 12 values.
_sMatrix34 rows34(std::initializer_list<float> v) {
    _sMatrix34 m;
    std::copy(v.begin(), v.end(), &m.m[0][0]);
    return m;
}

_sMatrix44 rows44(std::initializer_list<float> v) {
    _sMatrix44 m;
    std::copy(v.begin(), v.end(), &m.m[0][0]);
    return m;
}

// The default last row {0, 0, 0, 1} makes an affine 3x4 matrix the equal 4x4 one, so the 4x4
// references can serve for both sizes.
_sMatrix44 extend(const _sMatrix34& a, std::initializer_list<float> row3 = {0, 0, 0, 1}) {
    _sMatrix44 m;
    std::memcpy(m.m, a.m, sizeof(a.m));
    std::copy(row3.begin(), row3.end(), m.m[3]);
    return m;
}

// The product as the engine sums it: (a0*b0 + a1*b1) + (a2*b2 + a3*b3).
_sMatrix44 referenceProduct(const _sMatrix44& a, const _sMatrix44& b) {
    // The brackets are part of what is tested: float addition is not associative, and adding the
    // four terms from left to right could change the last bits.
    _sMatrix44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                (a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j]) + (a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j]);
    return r;
}

// The affine inverse one element at a time: determinant summed in its order,
// the adjugate times 1/det above the threshold, else the identity; -R't.
_sMatrix34 referenceInverse(const _sMatrix34& src) {
    const auto& a = src.m;
    const float det = a[0][0] * a[1][1] * a[2][2] + a[0][1] * a[1][2] * a[2][0] + a[0][2] * a[1][0] * a[2][1] -
                      a[0][0] * a[1][2] * a[2][1] - a[0][1] * a[1][0] * a[2][2] - a[0][2] * a[1][1] * a[2][0];
    // Starting from the identity is what gives the fallback its block when the test below fails.
    _sMatrix34 r = _sMatrix34::unit;
    // A negative determinant, one exactly at the threshold and NaN all fail this comparison. A
    // mirrored matrix with determinant -1 is therefore treated as singular too.
    if (det > 1.1920929e-7f) {
        const float k = 1.0f / det;
        r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * k;
        r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
        r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
        r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * k;
        r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
        r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
        r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * k;
        r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
        r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
    }
    // Runs in both cases, on the block chosen above. With the identity block it comes down to the
    // negated translation.
    for (auto& row : r.m) row[3] = -row[0] * a[0][3] - row[1] * a[1][3] - row[2] * a[2][3];
    return r;
}

// The general inverse as listed: LU with scaled partial pivoting (rows stay,
// perm orders them), then forward and back substitution per column.
_sMatrix44 referenceInverse44(const _sMatrix44& src) {
    // Everything is worked out in this copy, and the early returns hand it back in the state it
    // has reached.
    _sMatrix44 w = src;
    int perm[4];
    float scale[4];
    float d = 1.0f;
    // Each row is weighed by its largest magnitude, so that a row of large numbers does not win
    // the pivot by size alone: {5, 6, 7, 8} gets the scale 1/8. A row of zeros would divide by 0,
    // so the source is returned untouched.
    for (int i = 0; i < 4; ++i) {
        perm[i] = i;
        float big = 0.0f;
        for (float v : w.m[i]) big = std::max(big, std::fabs(v));
        if (big == 0.0f) return w;
        scale[i] = 1.0f / big;
    }
    for (int k = 0; k < 4; ++k) {
        float best = -1.0f;
        int pos = k;
        // The comparison is strict, so on a tie the earlier row keeps the pivot, and the engine
        // has to choose alike for the bits to agree. Since best starts at -1, a column of zeros
        // still selects row k.
        for (int r = k; r < 4; ++r) {
            if (std::fabs(w.m[perm[r]][k]) * scale[perm[r]] > best) {
                best = std::fabs(w.m[perm[r]][k]) * scale[perm[r]];
                pos = r;
            }
        }
        // The rows themselves stay where they are and just their order changes, so from here on w
        // has to be read through perm.
        if (pos != k) {
            std::swap(perm[pos], perm[k]);
            d = -d;
        }
        const float p = w.m[perm[k]][k];
        d *= p;
        // By now earlier columns may hold multipliers, so what is returned for a vanished pivot is
        // a partly reduced matrix and not the source. A zero second column, for example, ends here
        // at k = 1 with the first column already divided.
        if (p == 0.0f) return w;
        for (int r = k + 1; r < 4; ++r) {
            // The multiplier is stored in the place of the element it eliminates. In the end w
            // holds the lower factor below the diagonal, its unit diagonal implied, and the upper
            // factor on and above it.
            w.m[perm[r]][k] /= p;
            for (int c = k + 1; c < 4; ++c) w.m[perm[r]][c] -= w.m[perm[r]][k] * w.m[perm[k]][c];
        }
    }
    _sMatrix44 r;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            // Column j of the identity with its rows in pivot order: the 1 goes to the row i whose
            // source row is j. The subtraction then solves for the lower factor, whose diagonal of
            // ones needs no division.
            r.m[i][j] = perm[i] == j ? 1.0f : 0.0f;
            for (int c = 0; c < i; ++c) r.m[i][j] -= w.m[perm[i]][c] * r.m[c][j];
        }
        // From the last row upwards, since a row needs the results below it. The divisors are the
        // pivots, which the loop above has found not to be 0.
        for (int i = 3; i >= 0; --i) {
            for (int c = i + 1; c < 4; ++c) r.m[i][j] -= w.m[perm[i]][c] * r.m[c][j];
            r.m[i][j] /= w.m[perm[i]][i];
        }
    }
    return r;
}

// Drops the last row, so that a 3x4 result can be compared with a 4x4 reference.
_sMatrix34 top(const _sMatrix44& m) {
    _sMatrix34 r;
    std::memcpy(r.m, m.m, sizeof(r.m));
    return r;
}

// The seed is fixed, so every run draws the same numbers and the case number in a failure message
// leads back to the same matrices. A test that makes its own object starts the sequence afresh.
struct RandomFloats {
    std::mt19937 gen{12345};
    std::uniform_real_distribution<float> dist{-3.0f, 3.0f};
    float operator()() { return dist(gen); }
    _sMatrix34 m34() {
        _sMatrix34 m;
        for (auto& row : m.m)
            for (float& f : row) f = (*this)();
        return m;
    }
    _sMatrix44 m44() {
        _sMatrix44 m;
        for (auto& row : m.m)
            for (float& f : row) f = (*this)();
        return m;
    }
};

}  // namespace

TEST(MathTypes, SharedConstants) {
    EXPECT_EQ(_sColor8::zero.argb, 0x00000000u);
    EXPECT_EQ(_sColor8::one.argb, 0xFFFFFFFFu);
    EXPECT_EQ(_sColor8::white.argb, 0xFFFFFFFFu);
    EXPECT_EQ(_sColor8::half.argb, 0x80808080u);
    EXPECT_EQ(_sColor8::black.argb, 0xFF000000u);
    EXPECT_EQ(_sColor8::red.argb, 0xFFFF0000u);
    EXPECT_EQ(_sColor8::green.argb, 0xFF00FF00u);
    EXPECT_EQ(_sColor8::blue.argb, 0xFF0000FFu);
    EXPECT_EQ(_sColor8::yellow.argb, 0xFFFFFF00u);
    EXPECT_EQ(_sColor8::skyblue.argb, 0xFF00FFFFu);
    EXPECT_EQ(_sColor8::purple.argb, 0xFFFF00FFu);

    // Two to the power -23, the same value as the threshold in the inverses, 1.1920929e-7.
    EXPECT_EQ(_sQuaternion::fEpsilon, std::ldexp(1.0f, -23));
    EXPECT_EQ(_sQuaternion::unit, (_sQuaternion{0, 0, 0, 1}));
    EXPECT_EQ(_sMath::PI, 3.1415927f);

    EXPECT_EQ(_sVector2d::half, (_sVector2d{0.5f, 0.5f}));
    EXPECT_EQ(_sVector2d::unitNY, (_sVector2d{0, -1}));
    EXPECT_EQ(_sVector3d::one, (_sVector3d{1, 1, 1}));
    EXPECT_EQ(_sVector3d::unitPY, (_sVector3d{0, 1, 0}));
    EXPECT_EQ(_sVector3d::unitNZ, (_sVector3d{0, 0, -1}));
    EXPECT_EQ(_sVector4d::unitNX, (_sVector4d{-1, 0, 0, 0}));
    EXPECT_EQ(_sVector4d::unitPW, (_sVector4d{0, 0, 0, 1}));
    EXPECT_EQ(_sVector4d::unitNW, (_sVector4d{0, 0, 0, -1}));

    EXPECT_EQ(_sMatrix34::unit, rows34({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(_sMatrix34::zero, rows34({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(_sMatrix44::unit, extend(_sMatrix34::unit));
    EXPECT_EQ(_sMatrix44::zero, extend(_sMatrix34::zero, {0, 0, 0, 0}));
}

TEST(MathTypes, ProductsApplyTheRightOperandFirst) {
    // Translate by (1, 0, 0) after scaling by 2: the point (1, 0, 0) goes to (3, 0, 0).
    const _sMatrix34 move = rows34({1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0});
    const _sMatrix34 scale = rows34({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0});
    const _sMatrix34 both = move * scale;
    EXPECT_EQ(both, rows34({2, 0, 0, 1, 0, 2, 0, 0, 0, 0, 2, 0}));
    // The other way round the translation is scaled too.
    EXPECT_EQ(scale * move, rows34({2, 0, 0, 2, 0, 2, 0, 0, 0, 0, 2, 0}));
}

TEST(MathTypes, ProductsSumInTheirOrderBitForBit) {
    RandomFloats rnd;
    for (int i = 0; i < 500; ++i) {
        const _sMatrix34 a = rnd.m34(), b = rnd.m34();
        const _sMatrix44 p = rnd.m44(), q = rnd.m44();
        // The 3x4 products have to match the full 4x4 sum in every bit, with the terms of the
        // implied last row counted in.
        const _sMatrix44 want34 = referenceProduct(extend(a), extend(b));

        _sMatrix34 r34;
        r34.setMul(a, b);
        ASSERT_TRUE(sameBits(r34, top(want34))) << "case " << i;
        ASSERT_TRUE(sameBits(a * b, top(want34)));

        _sMatrix44 r;
        r.setMul(a, b);
        // All 16 floats are compared, so a product of two 3x4 matrices written into a 4x4 one has
        // to fill in the last row {0, 0, 0, 1} too.
        ASSERT_TRUE(sameBits(r, want34));
        r.setMul(p, b);
        ASSERT_TRUE(sameBits(r, referenceProduct(p, extend(b))));
        r.setMul(p, q);
        ASSERT_TRUE(sameBits(r, referenceProduct(p, q)));
        ASSERT_TRUE(sameBits(p * q, referenceProduct(p, q)));
    }
}

namespace {

// The expected value is computed into a separate object first. The result then overwrites the left
// operand, the right one, and both at once; a product that stored elements while still reading its
// operands would use new values in place of old ones.
template <class M>
void expectSetMulMayAlias(const M& a, const M& b) {
    M want;
    want.setMul(a, b);
    M r = a;
    EXPECT_TRUE(sameBits(r.setMul(r, b), want));
    r = b;
    EXPECT_TRUE(sameBits(r.setMul(a, r), want));
    r = a;
    EXPECT_TRUE(sameBits(r.setMul(r, r), a * a));
}

}  // namespace

TEST(MathTypes, SetMulMayWriteIntoEitherOperand) {
    RandomFloats rnd;
    const _sMatrix34 a = rnd.m34(), b = rnd.m34();
    const _sMatrix44 p = rnd.m44(), q = rnd.m44();
    expectSetMulMayAlias(a, b);
    expectSetMulMayAlias(p, q);
    // The template takes two operands of one type, so the 4x4 by 3x4 form is checked here on its
    // own.
    _sMatrix44 s = p;
    EXPECT_TRUE(sameBits(s.setMul(s, b), referenceProduct(p, extend(b))));
}

namespace {

struct InverseCase {
    const char* name;
    _sMatrix34 source;
    // Singular: the identity block and -t; else a true inverse.
    bool singular;
};

// A rotation of 30 degrees about z, scaled by 2, moved to (4, -5, 6).
const _sMatrix34 kRegular = rows34({1.7320508f, -1.0f, 0, 4, 1.0f, 1.7320508f, 0, -5, 0, 0, 2, 6});

}  // namespace

TEST(MathTypes, InversesShareOneSingularityRule) {
    const float eps = 1.1920929e-7f;
    const float nan = std::nanf("");
    // The determinant decides, not whether an inverse exists. The mirror has -1. The scale of
    // 0.004 has 0.004 cubed, 6.4e-8, which is below the threshold although the matrix could be
    // inverted. The last case has (3 + 1) * 2 = 8.
    const InverseCase cases[] = {
        {"mirror", rows34({-1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}), true},
        {"det exactly the threshold", rows34({eps, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}), true},
        {"det just above", rows34({std::nextafter(eps, 1.0f), 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}), false},
        {"uniform scale 0.004", rows34({0.004f, 0, 0, 1, 0, 0.004f, 0, 2, 0, 0, 0.004f, 3}), true},
        {"zero", rows34({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}), true},
        {"NaN", rows34({nan, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}), true},
        {"rotation, scale and move", kRegular, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const _sMatrix34& m = c.source;
        _sMatrix34 r;
        r.setInverse(m);
        if (c.singular) {
            const auto& t = m.m;
            EXPECT_TRUE(sameBits(r, rows34({1, 0, 0, -t[0][3], 0, 1, 0, -t[1][3], 0, 0, 1, -t[2][3]})));
        } else {
            EXPECT_TRUE(near(m * r, _sMatrix34::unit, 1e-5f));
            EXPECT_TRUE(near(r * m, _sMatrix34::unit, 1e-5f));
        }
        // Every affine form gives the same bits.
        _sMatrix34 inPlace = m;
        EXPECT_TRUE(sameBits(inPlace.setInverse(), r));
        EXPECT_TRUE(sameBits(m.getInverse(), r));
        const _sMatrix44 with44 = extend(m, {7, 8, 9, 10});  // row 3 is ignored
        _sMatrix44 r44;
        // The result's last row is {0, 0, 0, 1}: the 7, 8, 9, 10 of the source are neither used
        // nor copied.
        EXPECT_TRUE(sameBits(r44.setInverse(with44), extend(r)));
        _sMatrix44 inPlace44 = with44;
        EXPECT_TRUE(sameBits(inPlace44.setInverse(), extend(r)));

        // The 3x3 forms: the same block, no translation.
        _sMatrix34 block = r;
        for (auto& row : block.m) row[3] = 0.0f;
        EXPECT_TRUE(sameBits(m.getInverse33(), block));
        // r44 still holds the full inverse from above, so this also shows that the old translation
        // is overwritten with zeros.
        EXPECT_TRUE(sameBits(r44.setInverse33(with44), extend(block)));
    }
}

TEST(MathTypes, InversesFollowTheirFormulasBitForBit) {
    RandomFloats rnd;
    std::uniform_int_distribution<int> pick(0, 3);
    for (int i = 0; i < 2000; ++i) {
        _sMatrix34 a = rnd.m34();
        // There are three rows but pick gives 0 to 3, hence the remainder. About half of all
        // random blocks have a negative determinant, so the identity fallback is compared here as
        // often as the real inverse.
        if (i % 4 == 0) a.m[pick(rnd.gen) % 3][pick(rnd.gen)] = 0.0f;
        ASSERT_TRUE(sameBits(a.getInverse(), referenceInverse(a))) << "case " << i;

        // Zeros and repeated values make pivots tie and vanish.
        _sMatrix44 m = rnd.m44();
        if (i % 3 == 0) m.m[pick(rnd.gen)][pick(rnd.gen)] = 0.0f;
        if (i % 5 == 0) m.m[pick(rnd.gen)][0] = m.m[pick(rnd.gen)][0];
        // A zero column makes the second pivot vanish whatever the other elements are, so the
        // early return and the partly reduced matrix it gives are compared as well.
        if (i % 7 == 0)
            for (auto& row : m.m) row[1] = 0.0f;
        _sMatrix44 r;
        ASSERT_TRUE(sameBits(r.setInverse44(m), referenceInverse44(m))) << "case " << i;
    }
}

TEST(MathTypes, GeneralInverseOfFourByFour) {
    _sMatrix44 r;
    EXPECT_TRUE(sameBits(r.setInverse44(_sMatrix44::unit), _sMatrix44::unit));

    // A perspective projection and its inverse.
    const float f = 1.0f / std::tan(0.5f), aspect = 4.0f / 3.0f, n = 1.0f, fa = 1000.0f;
    const _sMatrix44 proj =
        rows44({f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (fa + n) / (n - fa), 2 * fa * n / (n - fa), 0, 0, -1, 0});
    // Worked out by hand. With A and B for the third row's last two elements, the lower right
    // block {A, B; -1, 0} has the inverse {0, -1; 1/B, A/B}. For near 1 and far 1000 that is 1/B =
    // -0.4995 and A/B = 0.5005.
    const _sMatrix44 want = rows44({aspect / f, 0, 0, 0, 0, 1 / f, 0, 0, 0, 0, 0, -1, 0, 0, (n - fa) / (2 * fa * n),
                                    (fa + n) / (2 * fa * n)});
    EXPECT_TRUE(near(r.setInverse44(proj), want, 1e-6f));

    // A permutation needs the pivot search; its inverse is its transpose, exactly.
    const _sMatrix44 perm = rows44({0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0});
    EXPECT_TRUE(sameBits(r.setInverse44(perm), rows44({0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0})));

    // General matrices, also inverted in place.
    RandomFloats rnd;
    for (int i = 0; i < 50; ++i) {
        const _sMatrix44 m = rnd.m44();
        _sMatrix44 inv;
        inv.setInverse44(m);
        // Looser than the other tolerances, because some random matrices are close to singular and
        // their inverses magnify the rounding.
        EXPECT_TRUE(near(m * inv, _sMatrix44::unit, 2e-4f)) << "case " << i;
        _sMatrix44 self = m;
        EXPECT_TRUE(sameBits(self.setInverse44(self), inv));
    }

    // A row of zeros: the source comes back unchanged, in place too.
    const _sMatrix44 flat = rows44({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3});
    EXPECT_TRUE(sameBits(r.setInverse44(flat), flat));
    _sMatrix44 self = flat;
    EXPECT_TRUE(sameBits(self.setInverse44(self), flat));
}

TEST(MathTypes, LookAt) {
    _sMatrix34 v;
    v.setLookAt({0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    // The view already looks along -z with y up, so the rotation is the identity and just the
    // eye's distance of 5 is taken off z.
    EXPECT_EQ(v, rows34({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -5}));

    const _sVector3d eye{3, 4, -2}, target{-1, 0.5f, 6};
    _sMatrix34 withUp, zeroUp;
    withUp.setLookAt(eye, target, _sVector3d::unitPY);
    // A zero up vector stands for the world's +y: the bits are the same as with unitPY.
    zeroUp.setLookAt(eye, target, _sVector3d::zero);
    EXPECT_TRUE(sameBits(withUp, zeroUp));
    _sMatrix44 v44;
    EXPECT_TRUE(sameBits(v44.setLookAt(eye, target, _sVector3d::zero), extend(withUp)));

    // The eye lands on the origin and the target straight ahead on -z.
    auto apply = [&](const _sVector3d& p) {
        // Transforms a point, so the fourth column is added in full.
        const auto& m = withUp.m;
        return _sVector3d{m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                          m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                          m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    };
    const _sVector3d e = apply(eye), t = apply(target);
    EXPECT_NEAR(e.getLength(), 0.0f, 1e-5f);
    EXPECT_NEAR(t.x, 0.0f, 1e-5f);
    EXPECT_NEAR(t.y, 0.0f, 1e-5f);
    // The difference is (4, 3.5, -8), so the target should be about 9.605 in front of the eye, at
    // negative z.
    EXPECT_NEAR(t.z, -(eye - target).getLength(), 1e-5f);
    // Up stays up: the world's up axis has no x in view space.
    EXPECT_NEAR(withUp.m[0][1], 0.0f, 1e-7f);
    EXPECT_GT(withUp.m[1][1], 0.0f);
}

TEST(MathTypes, SlerpTakesTheEndFirst) {
    // A quaternion holds the sine and cosine of half the angle, so 90 degrees need those of 45,
    // both the square root of one half.
    const float h = std::sqrt(0.5f);
    const _sQuaternion start = _sQuaternion::unit, end{0, 0, h, h};  // 90 degrees about z
    _sQuaternion q;
    // At 0 the result is the second argument and at 1 the first, to the bit. Callers who pass the
    // start first get the blend running backwards.
    EXPECT_TRUE(sameBits(q.setSlerp(end, start, 0.0f), start));
    EXPECT_TRUE(sameBits(q.setSlerp(end, start, 1.0f), end));
    // A quarter of the way from start: 22.5 degrees, not 67.5.
    q.setSlerp(end, start, 0.25f);
    // The half angle of 22.5 degrees is 11.25 degrees, or 0.19634954 radians.
    EXPECT_NEAR(q.z, std::sin(0.19634954f), 1e-6f);
    EXPECT_NEAR(q.w, std::cos(0.19634954f), 1e-6f);

    // A negative dot product: the shorter arc, towards -end.
    const _sQuaternion far{0, 0, -h, -h};
    // The negated quaternion is the same rotation as end. Its dot product with start is -h, so the
    // blend goes to its negative, and the result at 1 is end and not the argument that was passed.
    EXPECT_TRUE(sameBits(q.setSlerp(far, start, 1.0f), _sQuaternion{0, 0, h, h}));

    // Equal rotations blend linearly, with no division by sin 0.
    const _sQuaternion a{0.5f, -0.5f, 0.5f, 0.5f};
    q.setSlerp(a, a, 0.3f);
    // Written as the same products and sums as the linear blend, since the comparison is by bits.
    // The result may differ from a in the last place.
    const float k0 = 1.0f - 0.3f, k1 = 0.3f;
    EXPECT_TRUE(sameBits(q, _sQuaternion{k0 * a.x + k1 * a.x, k0 * a.y + k1 * a.y, k0 * a.z + k1 * a.z,
                                         k0 * a.w + k1 * a.w}));
}

TEST(MathTypes, QuaternionMatrixIsNotNormalised) {
    const float h = std::sqrt(0.5f);
    _sMatrix44 m = _sMatrix44::zero;
    // The matrix was all zeros before, so the 1 expected in the lower right corner has to come
    // from get.
    _sQuaternion{0, 0, h, h}.get(&m);
    EXPECT_TRUE(near(m, rows44({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 1e-6f));
    // The length is 2 and is not divided out: the second and third diagonal elements are 1 - 2 * 2
    // * 2 = -7, where a unit quaternion about x would give -1.
    _sQuaternion{2, 0, 0, 0}.get(&m);
    EXPECT_TRUE(sameBits(m, rows44({1, 0, 0, 0, 0, -7, 0, 0, 0, 0, -7, 0, 0, 0, 0, 1})));
}

namespace {

template <class T>
Bytes encode(const T& value, bool bigEndian) {
    auto op = serialtest::makeOperator(bigEndian);
    *op << value;
    EXPECT_FALSE(op->failed());
    return serialtest::outputOf(*op);
}

}  // namespace

TEST(MathTypes, StreamFormsInBothByteOrders) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        // The colour goes out as the bytes A, R, G, B in both byte orders, unlike the floats
        // below, whose bytes are turned round.
        EXPECT_EQ(encode(_sColor8::red, big), (Bytes{0xFF, 0x00, 0x00, 0xFF}));
        serialtest::Reader in(Bytes{0xFF, 0x00, 0x00, 0xFF}, big);
        _sColor8 c;
        *in >> c;
        EXPECT_EQ(c.argb, 0xFFFF0000u);

        // 16 floats row by row, nothing around them: 1.0 at m[0][1], -2.0 at m[3][3].
        _sMatrix44 m = _sMatrix44::zero;
        m.m[0][1] = 1.0f;
        m.m[3][3] = -2.0f;
        const Bytes b = encode(m, big);
        ASSERT_EQ(b.size(), 64u);
        const Bytes one = big ? Bytes{0x3F, 0x80, 0, 0} : Bytes{0, 0, 0x80, 0x3F};
        const Bytes minusTwo = big ? Bytes{0xC0, 0, 0, 0} : Bytes{0, 0, 0, 0xC0};
        // Element [0][1] is float number 1, at bytes 4 to 7, and [3][3] is number 15, at bytes 60
        // to 63.
        EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 8), one);
        EXPECT_EQ(Bytes(b.begin() + 60, b.end()), minusTwo);
        // The two values have three bytes that are not 0, namely 3F, 80 and C0, which leaves 61 of
        // the 64. A stray byte anywhere else would change the count.
        EXPECT_EQ(std::count(b.begin(), b.end(), 0), 61);
        serialtest::Reader back(b, big);
        _sMatrix44 read;
        *back >> read;
        EXPECT_FALSE(back->failed());
        EXPECT_EQ(read, m);
    }
}
