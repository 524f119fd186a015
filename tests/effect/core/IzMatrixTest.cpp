// The effect library's matrices: builders that post-multiply over all four
// rows, the two rotation orders, products with any aliasing, the affine
// inverse's singular and mirrored cases, and the accessors and point
// transforms. References are computed in double precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "effect/core/iz_matrix.h"

namespace {

using D16 = std::array<double, 16>;

// Widening float to double is exact, so a reference built from toD(m) starts from the very values
// the code under test reads.
D16 toD(const IzMatrix& m) {
    D16 d;
    for (int i = 0; i < 16; ++i) d[i] = m[i];
    return d;
}

// Rounds each element to float. Tests that need an exact reference take toD of the result again,
// so this rounding falls on both sides of the comparison.
IzMatrix fromD(const D16& d) {
    IzMatrix m;
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(d[i]);
    return m;
}

// Row-major a x b for column vectors: element 4 * i + j is row i of a times column j of b. The
// zeroed r matters because the inner loop accumulates into it.
D16 mul(const D16& a, const D16& b) {
    D16 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return r;
}

D16 unit() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The offset sits in elements 3, 7 and 11, the last column, so mul(translation, scaling) scales a
// point first and then moves it.
D16 translation(double x, double y, double z) { return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1}; }
D16 scaling(double x, double y, double z) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }

// A full turn is 65536 units, so 16384 is a quarter turn. The product is formed in float and
// widened afterwards, so the reference angle carries float rounding before cos and sin see it.
double radians(int32_t a) { return static_cast<float>(a) * 9.58738019e-05f; }

// A positive angle turns +y towards +z here, +z towards +x in ry and +x towards +y in rz. The
// minus sign therefore sits on the other side of the diagonal in ry.
D16 rx(int32_t a) {
    const double c = std::cos(radians(a)), s = std::sin(radians(a));
    return {1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1};
}
D16 ry(int32_t a) {
    const double c = std::cos(radians(a)), s = std::sin(radians(a));
    return {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
}
D16 rz(int32_t a) {
    const double c = std::cos(radians(a)), s = std::sin(radians(a));
    return {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The allowance grows with the expected value: at the default, 2e-5 around 0 but 1.7e-4 around
// 7.5. A tolerance of 0 demands equal values, and a NaN left in got fails at any tolerance.
void expectNear(const IzMatrix& got, const D16& want, double tolerance = 2e-5) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance * (1.0 + std::fabs(want[i]))) << "element " << i;
}

// Compares bits, not values: 0.0 and -0.0 count as different, and NaNs with the same bits count as
// equal.
bool same(const IzMatrix& a, const IzMatrix& b) { return std::memcmp(&a, &b, sizeof(IzMatrix)) == 0; }

// A matrix with nothing special in it, bottom row included.
const D16 kGeneral = {0.9, -0.3, 0.2, 4.0, 0.25, 1.1, -0.4, -2.0, -0.1, 0.35, 0.8, 7.5, 0.05, -0.02, 0.03, 1.2};

// NaN survives additions and multiplications, so a function that reads its old destination instead
// of the source gives itself away in the result.
IzMatrix garbage() {
    IzMatrix m;
    for (int i = 0; i < 16; ++i) m[i] = std::numeric_limits<float>::quiet_NaN();
    return m;
}

// One row of the builder table. apply takes the destination and then the source, where a null
// source means the destination is also the input.
struct Builder {
    const char* name;
    std::function<void(IzMatrix*, const IzMatrix*)> apply;
    D16 factor;  // the builder post-multiplies by this
};

TEST(IzMatrix, BuildersPostMultiplyOverAllRows) {
    const KfVector v{1.5f, -2.0f, 3.0f, 99.0f};
    const IzRotation r{1000, -2000, 3000};
    // The w of 99 in v has no place in the expected factors, so a builder that used it would fail.
    // The two [&] lambdas refer to v and r, which must outlive the table. The 81920 unit angle is
    // a full turn plus 16384 and has to land on the quarter turn's matrix.
    const std::vector<Builder> builders = {
        {"TranslateXYZ", [](IzMatrix* m, const IzMatrix* s) { IzMatrixTranslateXYZ(m, 1.5f, -2.0f, 3.0f, s); },
         translation(1.5, -2, 3)},
        {"Translate", [&](IzMatrix* m, const IzMatrix* s) { IzMatrixTranslate(m, &v, s); }, translation(1.5, -2, 3)},
        {"TranslateX", [](IzMatrix* m, const IzMatrix* s) { IzMatrixTranslateX(m, 2.5f, s); }, translation(2.5, 0, 0)},
        {"TranslateY", [](IzMatrix* m, const IzMatrix* s) { IzMatrixTranslateY(m, 2.5f, s); }, translation(0, 2.5, 0)},
        {"TranslateZ", [](IzMatrix* m, const IzMatrix* s) { IzMatrixTranslateZ(m, 2.5f, s); }, translation(0, 0, 2.5)},
        {"RotateX", [](IzMatrix* m, const IzMatrix* s) { IzMatrixRotateX(m, 5000, s); }, rx(5000)},
        {"RotateY", [](IzMatrix* m, const IzMatrix* s) { IzMatrixRotateY(m, 5000, s); }, ry(5000)},
        {"RotateZ", [](IzMatrix* m, const IzMatrix* s) { IzMatrixRotateZ(m, 5000, s); }, rz(5000)},
        {"RotateXYZ", [](IzMatrix* m, const IzMatrix* s) { IzMatrixRotateXYZ(m, 1000, -2000, 3000, s); },
         mul(mul(rz(3000), ry(-2000)), rx(1000))},
        {"Rotate", [&](IzMatrix* m, const IzMatrix* s) { IzMatrixRotate(m, &r, s); },
         mul(mul(rz(3000), ry(-2000)), rx(1000))},
        {"RotateZXY", [](IzMatrix* m, const IzMatrix* s) { IzMatrixRotateZXY(m, 1000, -2000, 3000, s); },
         mul(mul(rx(1000), ry(-2000)), rz(3000))},
        {"angles are not wrapped", [](IzMatrix* m, const IzMatrix* s) { IzMatrixRotateZ(m, 65536 + 16384, s); },
         rz(16384)},
        {"ScaleXYZ", [](IzMatrix* m, const IzMatrix* s) { IzMatrixScaleXYZ(m, 1.5f, -2.0f, 3.0f, s); },
         scaling(1.5, -2, 3)},
        {"Scale", [&](IzMatrix* m, const IzMatrix* s) { IzMatrixScale(m, &v, s); }, scaling(1.5, -2, 3)},
        {"ScaleX", [](IzMatrix* m, const IzMatrix* s) { IzMatrixScaleX(m, 2.5f, s); }, scaling(2.5, 1, 1)},
        {"ScaleY", [](IzMatrix* m, const IzMatrix* s) { IzMatrixScaleY(m, 2.5f, s); }, scaling(1, 2.5, 1)},
        {"ScaleZ", [](IzMatrix* m, const IzMatrix* s) { IzMatrixScaleZ(m, 2.5f, s); }, scaling(1, 1, 2.5)},
    };
    const IzMatrix general = fromD(kGeneral);
    for (const auto& b : builders) {
        SCOPED_TRACE(b.name);
        // The factor stands on the right, so it acts on a point before general does. With a bottom
        // row other than 0 0 0 1 in general, a builder that skipped row 3 would miss this
        // reference.
        const D16 want = mul(toD(general), b.factor);
        IzMatrix inPlace = general;
        b.apply(&inPlace, nullptr);
        expectNear(inPlace, want, 1e-4);
        // With a source, the destination's contents do not matter.
        IzMatrix dst = garbage();
        b.apply(&dst, &general);
        EXPECT_TRUE(same(dst, inPlace));
        // Source and destination are the same object here. A builder that stored an element before
        // it had finished reading that row would differ from the in-place result, and the
        // comparison is bit for bit.
        IzMatrix self = general;
        b.apply(&self, &self);
        EXPECT_TRUE(same(self, inPlace));
    }
}

TEST(IzMatrix, QuarterTurnAboutZ) {
    IzMatrix m;
    IzMatrixUnit(&m);
    IzMatrixRotateZ(&m, 16384);
    // The float nearest to a quarter turn has a cosine that is tiny but not 0, hence a tolerance
    // instead of equality.
    expectNear(m, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-6);
    KfVector p{1.0f, 0.0f, 0.0f, 5.0f};
    // Without a third argument the point is both input and output. The x axis goes to the y axis,
    // and w keeps its 5.
    IzMatrixCalcPoint(&p, &m);
    EXPECT_NEAR(p.x, 0.0f, 1e-6);
    EXPECT_NEAR(p.y, 1.0f, 1e-6);
    EXPECT_NEAR(p.z, 0.0f, 1e-6);
    EXPECT_EQ(p.w, 5.0f);
}

TEST(IzMatrix, RotationOrders) {
    // ordersAgree holds when a single angle is nonzero: two of the three factors are then the
    // unit, and both orders reduce to the same rotation.
    struct Angles {
        int32_t x, y, z;
        bool ordersAgree;
    };
    const std::vector<Angles> cases = {
        {3000, 5000, 0, false}, {3000, 0, 7000, false}, {0, 5000, 7000, false}, {3000, 5000, 7000, false},
        {3000, 0, 0, true},     {0, 5000, 0, true},     {0, 0, 7000, true},
    };
    const IzMatrix general = fromD(kGeneral);
    for (const auto& a : cases) {
        SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
        IzMatrix xyz, rotate, zxy;
        const IzRotation r{a.x, a.y, a.z};
        IzMatrixRotateXYZ(&xyz, a.x, a.y, a.z, &general);
        IzMatrixRotate(&rotate, &r, &general);
        IzMatrixRotateZXY(&zxy, a.x, a.y, a.z, &general);
        EXPECT_TRUE(same(xyz, rotate));
        double difference = 0;
        // The largest gap over the 16 elements decides. The bounds 1e-6 and 0.01 lie far apart, so
        // rounding cannot pass for a different order, nor a different order for rounding.
        for (int i = 0; i < 16; ++i) difference = std::max(difference, double(std::fabs(xyz[i] - zxy[i])));
        if (a.ordersAgree) EXPECT_LT(difference, 1e-6);
        else EXPECT_GT(difference, 0.01);
    }
    // A point turns about x first under IzMatrixRotate: (0, 1, 0) by a
    // quarter turn about x goes to (0, 0, 1), then about z stays.
    IzMatrix m;
    IzMatrixUnit(&m);
    IzMatrixRotateXYZ(&m, 16384, 0, 16384);
    KfVector p{0.0f, 1.0f, 0.0f, 0.0f};
    IzMatrixCalcPoint(&p, &m);
    EXPECT_NEAR(p.x, 0.0f, 1e-6);
    EXPECT_NEAR(p.y, 0.0f, 1e-6);
    EXPECT_NEAR(p.z, 1.0f, 1e-6);
    // The builders multiply onto what m already holds, so it has to go back to the unit before the
    // second order is tried.
    IzMatrixUnit(&m);
    IzMatrixRotateZXY(&m, 16384, 0, 16384);
    // The point was transformed in place above and has to be set again.
    p = {0.0f, 1.0f, 0.0f, 0.0f};
    IzMatrixCalcPoint(&p, &m);  // about z to (-1, 0, 0), then x leaves it
    EXPECT_NEAR(p.x, -1.0f, 1e-6);
    EXPECT_NEAR(p.y, 0.0f, 1e-6);
    EXPECT_NEAR(p.z, 0.0f, 1e-6);
}

TEST(IzMatrix, ProductsWithAnyAliasing) {
    const IzMatrix a = fromD(kGeneral);
    IzMatrix b;
    // b is a rotation, then a translation, then a scale, each multiplied on the right, so a x b
    // and b x a differ and a swapped product shows.
    IzMatrixUnit(&b);
    IzMatrixRotateXYZ(&b, 4000, 9000, -3000);
    IzMatrixTranslateXYZ(&b, 1, 2, 3);
    IzMatrixScaleXYZ(&b, 2, 0.5f, 1);
    const D16 ab = mul(toD(a), toD(b)), ba = mul(toD(b), toD(a)), aa = mul(toD(a), toD(a));

    IzMatrix m = b;
    IzMatrixMul(&m, &a, nullptr);
    expectNear(m, ba);  // m x a, never a x m
    IzMatrix garbageOut = garbage();
    IzMatrixMul(&garbageOut, &a, &b);
    expectNear(garbageOut, ab);
    // From here the destination is also an operand: the left one, the right one, then both.
    // Writing a result element before its row or column has been read for the last time would
    // spoil later sums.
    IzMatrix left = a;
    IzMatrixMul(&left, &left, &b);
    expectNear(left, ab);
    IzMatrix right = b;
    IzMatrixMul(&right, &a, &right);
    expectNear(right, ab);
    IzMatrix both = a;
    IzMatrixMul(&both, &both, &both);
    expectNear(both, aa);
    // With a null third argument the destination is the left operand, and it is passed as the
    // right one too, so this asks for a x a.
    IzMatrix square = a;
    IzMatrixMul(&square, &square, nullptr);
    expectNear(square, aa);
}

TEST(IzMatrix, AffineInverse) {
    // unit3x3 marks sources whose determinant is negative or too small to invert. In these cases
    // the inverse keeps a unit 3x3 and just negates the translation.
    struct Case {
        const char* name;
        D16 source;
        bool unit3x3;  // the 3x3 falls back to the unit
    };
    IzMatrix rigid;
    IzMatrixUnit(&rigid);
    IzMatrixTranslateXYZ(&rigid, 3, -4, 5);
    IzMatrixRotateXYZ(&rigid, 2000, 7000, -12000);
    IzMatrixScaleXYZ(&rigid, 2, 3, 0.5f);
    D16 bottomRow = toD(rigid);
    // None of these values may reach the inverse. The expected result is that of the same matrix
    // with 0 0 0 1 as its last row.
    bottomRow[12] = 7, bottomRow[13] = -1, bottomRow[14] = 2, bottomRow[15] = 0;
    // The last two cases bracket the limit: 0.004 cubed is 6.4e-8 and falls back, 0.005 cubed is
    // 1.25e-7 and is inverted. The mirrored cases have determinants -1 and -8, so the sign counts
    // and not just the size.
    const std::vector<Case> cases = {
        {"rotation, scale and translation", toD(rigid), false},
        {"its bottom row is ignored", bottomRow, false},
        {"uniform scale 0", mul(translation(3, -4, 5), scaling(0, 0, 0)), true},
        {"mirrored", mul(translation(3, -4, 5), scaling(-1, 1, 1)), true},
        {"mirrored rotation", mul(mul(translation(3, -4, 5), rz(3000)), scaling(2, -2, 2)), true},
        {"determinant just below the limit", mul(translation(3, -4, 5), scaling(0.004, 0.004, 0.004)), true},
        {"determinant just above it", mul(translation(3, -4, 5), scaling(0.005, 0.005, 0.005)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IzMatrix source = fromD(c.source);
        IzMatrix inv = garbage();
        IzMatrixInvert(&inv, &source);
        // Row 3 is compared exactly, since the inverse writes it as constants whatever the source
        // or the old destination held.
        EXPECT_EQ(inv[12], 0.0f);
        EXPECT_EQ(inv[13], 0.0f);
        EXPECT_EQ(inv[14], 0.0f);
        EXPECT_EQ(inv[15], 1.0f);
        D16 affine = c.source;
        affine[12] = affine[13] = affine[14] = 0, affine[15] = 1;
        if (c.unit3x3) {
            // Each fallback source has the translation (3, -4, 5), and through a unit 3x3 its
            // negation is exact, so the tolerance is 0.
            expectNear(inv, translation(-3, 4, -5), 0);
        } else {
            // Multiplying back avoids a second inverse as reference. For scale 0.005 the inverse
            // holds about 200 on the diagonal and -600, 800, -1000 as translation, and the product
            // must still cancel to the unit.
            expectNear(fromD(mul(toD(inv), affine)), unit(), 1e-4);
        }
        IzMatrix self = source;
        IzMatrixInvert(&self);
        EXPECT_TRUE(same(self, inv)) << "in place";
    }
}

TEST(IzMatrix, TransposeAndCopies) {
    const IzMatrix a = fromD(kGeneral);
    IzMatrix t = garbage();
    IzMatrixTranspose(&t, &a);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(t[4 * r + c], a[4 * c + r]);
    // In place, each pair across the diagonal has to be swapped; a plain copy loop would overwrite
    // one half before reading it.
    IzMatrix self = a;
    IzMatrixTranspose(&self);
    EXPECT_TRUE(same(self, t));

    float f[16];
    for (int i = 0; i < 16; ++i) f[i] = static_cast<float>(i) + 0.5f;
    IzMatrix m;
    IzMatrixSet(&m, f);
    // Row 1, column 2 is element 4 * 1 + 2 = 6, so 6.5. Filling by columns would put element 9,
    // that is 9.5, there.
    EXPECT_EQ(m.m[1][2], 6.5f) << "row by row";
    IzMatrix copy = garbage();
    IzMatrixCopy(&copy, &m);
    EXPECT_TRUE(same(copy, m));
    IzMatrixCopy(&copy, &copy);
    EXPECT_TRUE(same(copy, m));
    IzMatrixUnit(&copy);
    // The comparison is on bits, so the zeros must be positive ones.
    EXPECT_TRUE(same(copy, fromD(unit())));
    IzMatrixInit(&m);
    EXPECT_TRUE(same(m, copy));
}

// Elements 0..15 as their own values, so a test sees which ones moved.
IzMatrix numbered() {
    IzMatrix m;
    // Starting at 100 keeps the untouched elements apart from the small values the tests write.
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(100 + i);
    return m;
}

// Elements missing from the list must still hold 100 + i, so an empty list means the matrix was
// not touched at all.
void expectElements(const IzMatrix& m, const std::vector<std::pair<int, float>>& changed) {
    for (int i = 0; i < 16; ++i) {
        float want = static_cast<float>(100 + i);
        for (const auto& [at, v] : changed)
            if (at == i) want = v;
        EXPECT_EQ(m[i], want) << "element " << i;
    }
}

TEST(IzMatrix, PartsOfAMatrix) {
    const KfVector v{1.0f, 2.0f, 3.0f, 4.0f};
    IzMatrix m = numbered();
    KfVector out{9, 9, 9, 9};
    // Reads elements 3, 7 and 11 and sets w to 0, replacing the 9 put there before.
    IzMatrixGetTranslate(&out, &m);
    EXPECT_EQ(out.x, 103.0f);
    EXPECT_EQ(out.y, 107.0f);
    EXPECT_EQ(out.z, 111.0f);
    EXPECT_EQ(out.w, 0.0f);
    IzMatrixSetTranslate(&m, &v);
    // The vector's w of 4 must not turn up: element 15 keeps its 115.
    expectElements(m, {{3, 1}, {7, 2}, {11, 3}});
    IzMatrix other = numbered();
    // Given a matrix as source, it takes just the translation from it. Both matrices agree
    // everywhere else, so they end up equal.
    IzMatrixSetTranslate(&other, &m);
    EXPECT_TRUE(same(other, m));

    m = numbered();
    // Resets the 3x3 and also row 3, while the translation in 3, 7 and 11 stays.
    IzMatrixUnitRotate(&m);
    expectElements(m, {{0, 1}, {1, 0}, {2, 0}, {4, 0}, {5, 1}, {6, 0}, {8, 0}, {9, 0}, {10, 1},
                       {12, 0}, {13, 0}, {14, 0}, {15, 1}});
    const IzMatrix source = numbered();
    other = garbage();
    // The destination starts as NaN, so the translation has to come from the source in this form.
    IzMatrixUnitRotate(&other, &source);
    EXPECT_TRUE(same(other, m));
    m = numbered();
    IzMatrixUnitTranslate(&m);
    expectElements(m, {{3, 0}, {7, 0}, {11, 0}});

    IzMatrix upper = garbage();
    for (int i = 12; i < 16; ++i) upper[i] = 100.0f + static_cast<float>(i);
    IzMatrix shifted = numbered();
    // The copy takes in the translation column as well: elements 3, 7 and 11 arrive as 103, 107
    // and 111.
    IzMatrixGetRotate(&upper, &shifted);
    EXPECT_TRUE(same(upper, numbered())) << "rows 0 to 2 copied, row 3 kept";

    // Runs one step past each end of the valid range 0 to 2. Outside it, getters leave the vector
    // alone and setters leave the matrix alone.
    for (int n = -1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const bool valid = n >= 0 && n < 3;
        KfVector col{9, 9, 9, 9}, row{9, 9, 9, 9};
        IzMatrixGetRotateColumn(&col, &source, n);
        IzMatrixGetRotateRow(&row, &source, n);
        if (valid) {
            // For n = 1 the column is elements 1, 5 and 9, so 101, 105 and 109, and the row starts
            // at element 4, so 104.
            EXPECT_EQ(col.x, 100.0f + n);
            EXPECT_EQ(col.y, 104.0f + n);
            EXPECT_EQ(col.z, 108.0f + n);
            EXPECT_EQ(col.w, 0.0f);
            EXPECT_EQ(row.x, 100.0f + 4 * n);
            EXPECT_EQ(row.z, 102.0f + 4 * n);
            EXPECT_EQ(row.w, 0.0f);
        } else {
            // Four untouched nines add up to 36.
            EXPECT_EQ(col.x + col.y + col.z + col.w, 36.0f);
            EXPECT_EQ(row.x + row.y + row.z + row.w, 36.0f);
        }
        IzMatrix c = numbered(), r = numbered();
        IzMatrixSetRotateColumn(&c, n, &v);
        IzMatrixSetRotateRow(&r, n, &v);
        if (valid) {
            // Three elements change in each case. The vector's w is not stored, so row 3 of the
            // column case and the translation of the row case stay.
            expectElements(c, {{n, 1}, {4 + n, 2}, {8 + n, 3}});
            expectElements(r, {{4 * n, 1}, {4 * n + 1, 2}, {4 * n + 2, 3}});
        } else {
            expectElements(c, {});
            expectElements(r, {});
        }
    }
}

TEST(IzMatrix, PointsAndVectors) {
    IzMatrix m;
    IzMatrixUnit(&m);
    IzMatrixTranslateXYZ(&m, 10, 20, 30);
    IzMatrixScaleXYZ(&m, 2, 3, 4);
    // The matrix scales first and then translates, so (1, 1, 1) becomes (2 + 10, 3 + 20, 4 + 30).
    // The w values 7, 8 and 9 differ from the -5 in the outputs, so a copied w would show.
    const KfVector in[3] = {{1, 1, 1, 7}, {0, 0, 0, 8}, {-1, 2, 0.5f, 9}};
    KfVector out[4];
    for (auto& o : out) o = {-1, -1, -1, -5};

    IzMatrixCalcPoint(&out[0], &m, &in[0]);
    EXPECT_EQ(out[0].x, 12.0f);
    EXPECT_EQ(out[0].y, 23.0f);
    EXPECT_EQ(out[0].z, 34.0f);
    EXPECT_EQ(out[0].w, -5.0f) << "w stays";
    // Vectors take the 3x3 alone: the same input gives x = 2 and not 12.
    IzMatrixCalcVector(&out[1], &m, &in[0]);
    EXPECT_EQ(out[1].x, 2.0f);
    EXPECT_EQ(out[1].z, 4.0f);
    EXPECT_EQ(out[1].w, -5.0f);

    // Counts of 0 or below write nothing.
    for (auto& o : out) o = {-1, -1, -1, -5};
    IzMatrixCalcPoints(out, &m, 0, in);
    IzMatrixCalcPoints(out, &m, -1, in);
    IzMatrixCalcVectors(out, &m, 0, in);
    for (const auto& o : out) EXPECT_EQ(o.x, -1.0f);

    IzMatrixCalcPoints(out, &m, 3, in);
    // From (-1, 2, 0.5): -2 + 10, 6 + 20 and 2 + 30. The fourth output is a sentinel behind the
    // three requested.
    EXPECT_EQ(out[2].x, 8.0f);
    EXPECT_EQ(out[2].y, 26.0f);
    EXPECT_EQ(out[2].z, 32.0f);
    EXPECT_EQ(out[2].w, -5.0f);
    EXPECT_EQ(out[3].x, -1.0f) << "only n elements";

    // In place: the input null.
    KfVector inPlace[3] = {in[0], in[1], in[2]};
    IzMatrixCalcPoints(inPlace, &m, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(inPlace[i].x, out[i].x);
        EXPECT_EQ(inPlace[i].z, out[i].z);
        // Input and output are the same array here, so the w that stays is the input's own.
        EXPECT_EQ(inPlace[i].w, in[i].w);
    }
    KfVector vectors[3] = {in[0], in[1], in[2]};
    IzMatrixCalcVectors(vectors, &m, 3);
    EXPECT_EQ(vectors[2].x, -2.0f);
    EXPECT_EQ(vectors[2].y, 6.0f);
    EXPECT_EQ(vectors[2].z, 2.0f);
    KfVector one = in[2];
    IzMatrixCalcVector(&one, &m);
    EXPECT_EQ(one.y, 6.0f);
}

}  // namespace
