/*
 * Checks the dense and sparse matrix classes, with single floats and with 3x3 blocks as elements,
 * against numbers worked by hand and against Eigen in double precision. The larger matrices are
 * made in Eigen, narrowed to float by load or setBlock, and the products and solutions are
 * compared within a tolerance. The solvers return zero or more on success and -1 on failure, so
 * the tests look at that result as well as at the values. The block tests also fix the memory
 * layout on which the products depend.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "sceneframe/Matrix.h"
#include "tests/support/SparseSystem.h"

namespace {

using KScene::Block33;
using KScene::MatN;
using KScene::MatV3;
using KScene::SqMatN;
using KScene::SqMatV3;
using KScene::SynMatSparseV3;
using KScene::VecN;
using KScene::VecV3;

// A random symmetric positive definite matrix (diagonally dominant).
Eigen::MatrixXd randomSpd(int n, std::mt19937& rng) {
    // The entries lie between -1 and 1, which the diagonal below counts on.
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Eigen::MatrixXd a(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) a(i, j) = a(j, i) = u(rng);
    // The other n - 1 entries of a row add up to at most n - 1 in size, while the diagonal is at
    // least n. For n = 4 that is 3 against 4, so the matrix is positive definite whatever the
    // random numbers are.
    for (int i = 0; i < n; ++i) a(i, i) = std::fabs(a(i, i)) + n;
    return a;
}

// Narrows to float. The size comes from m, so a must have at least as many rows and columns.
void load(SqMatN& m, const Eigen::MatrixXd& a) {
    for (int i = 0; i < m.rows; ++i)
        for (int j = 0; j < m.cols; ++j) m.at(i, j) = static_cast<float>(a(i, j));
}

TEST(Eigen, TwoByTwoTakesOneRotation) {
    SqMatN a(2);
    a.at(0, 0) = 2;
    a.at(0, 1) = 1;
    a.at(1, 0) = 1;
    a.at(1, 1) = 2;
    float values[2];
    VecN v[2] = {VecN(2), VecN(2)};
    // A turn by 45 degrees makes this matrix diagonal. values[i] belongs to v[i]: (1, -1) / √2 is
    // kept to a factor of 1, and (1, 1) / √2 is stretched by 3.
    ASSERT_TRUE(a.eigen(values, v, 10));
    EXPECT_FLOAT_EQ(values[0], 1.0f);
    EXPECT_FLOAT_EQ(values[1], 3.0f);
    EXPECT_FLOAT_EQ(v[0][0], 0.7071068f);
    EXPECT_FLOAT_EQ(v[0][1], -0.7071068f);
    EXPECT_FLOAT_EQ(v[1][0], 0.7071068f);
    EXPECT_FLOAT_EQ(v[1][1], 0.7071068f);
    // The same matrix with one rotation allowed has not yet seen the check.
    EXPECT_FALSE(a.eigen(values, v, 1));
    // The one rotation has already given the right values, so false means that the result was not
    // confirmed within the limit, not that it is wrong. It also shows that eigen leaves the matrix
    // itself unchanged.
    EXPECT_FLOAT_EQ(values[1], 3.0f);
}

TEST(Eigen, DiagonalAndLimitZero) {
    SqMatN a(3);
    a.at(0, 0) = 5;
    a.at(1, 1) = -2;
    a.at(2, 2) = 7;
    float values[3];
    VecN v[3] = {VecN(3), VecN(3), VecN(3)};
    EXPECT_TRUE(a.eigen(values, v, 10));
    // A diagonal matrix needs no rotation, so the vectors stay the unit vectors and the values
    // keep the order of the diagonal, unsorted.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(v[i][k], i == k ? 1.0f : 0.0f);
    EXPECT_EQ(values[1], -2.0f);

    a.at(0, 1) = a.at(1, 0) = 1.5f;
    // Even with no rotation allowed the outputs are written: the plain diagonal and the unit
    // vectors, as if the 1.5 were not there.
    EXPECT_FALSE(a.eigen(values, v, 0));
    EXPECT_EQ(values[0], 5.0f);
    EXPECT_EQ(values[1], -2.0f);
    EXPECT_EQ(values[2], 7.0f);
    EXPECT_EQ(v[0][0], 1.0f);
    EXPECT_EQ(v[0][1], 0.0f);
}

TEST(Eigen, MatchesSelfAdjointSolver) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    for (int n : {3, 4, 6}) {
        for (int trial = 0; trial < 10; ++trial) {
            Eigen::MatrixXd e(n, n);
            for (int i = 0; i < n; ++i)
                for (int j = i; j < n; ++j) e(i, j) = e(j, i) = u(rng);
            SqMatN a(n);
            load(a, e);
            std::vector<float> values(n);
            std::vector<VecN> v;
            // Reserved, so that the vectors are built in place and not moved while the list grows.
            v.reserve(n);
            for (int i = 0; i < n; ++i) v.emplace_back(n);
            ASSERT_TRUE(a.eigen(values.data(), v.data(), 500)) << n;
            Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> ref(e);
            // Eigen returns its values in rising order, and eigen does not promise any. A copy is
            // sorted, because values must keep its pairing with v for checkEigen.
            std::vector<float> sorted = values;
            std::sort(sorted.begin(), sorted.end());
            // The error of the rotations grows with the size of the entries, so the tolerance
            // follows their sum. For 6x6 the mean size is 1.5, which makes about 54 and a
            // tolerance near 5e-4.
            const double scale = e.cwiseAbs().sum();
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(sorted[i], ref.eigenvalues()(i), 1e-5 * scale);
                EXPECT_LT(a.checkEigen(values[i], v[i]), 1e-5f * static_cast<float>(scale));
                for (int j = 0; j < n; ++j) {
                    // The dot product of two vectors: 1 for a vector with itself, 0 for two
                    // different ones.
                    float d = 0;
                    for (int k = 0; k < n; ++k) d += v[i][k] * v[j][k];
                    EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 1e-5f);
                }
            }
        }
    }
}

TEST(Eigen, NanStopsAtTheLimit) {
    SqMatN a(3);
    a.unit();
    // A comparison with NaN is false, so no test for convergence can be trusted to end the loop.
    // The limit has to, and the result must then be false.
    a.at(0, 1) = a.at(1, 0) = std::numeric_limits<float>::quiet_NaN();
    float values[3];
    VecN v[3] = {VecN(3), VecN(3), VecN(3)};
    EXPECT_FALSE(a.eigen(values, v, 50));
}

TEST(DenseMatrix, UnitAndProducts) {
    MatN m(2, 3);
    m.unit();
    // Rows are stored one after another, so row 1, column 1 of a 2x3 matrix is element 1 * 3 + 1 =
    // 4. The third column has no diagonal element and stays 0.
    const float expectUnit[6] = {1, 0, 0, 0, 1, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(m.data[k], expectUnit[k]);

    const float values[6] = {1, 2, 3, 4, 5, 6};
    std::copy(values, values + 6, m.data);
    VecN x(3), y(2);
    x[0] = 1;
    x[1] = -1;
    x[2] = 2;
    m.mulVec(y, x);
    // Row 0 gives 1 - 2 + 6 = 5 and row 1 gives 4 - 5 + 12 = 11. Whole numbers this small are
    // exact in float, so plain equality holds.
    EXPECT_EQ(y[0], 5.0f);
    EXPECT_EQ(y[1], 11.0f);
    // maddVec adds to y, 11 + 11 = 22, and the two msubVec calls take both products off again.
    m.maddVec(y, x);
    EXPECT_EQ(y[1], 22.0f);
    m.msubVec(y, x);
    m.msubVec(y, x);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[1], 0.0f);
    m.print();

    SqMatN s(3);
    s.at(0, 1) = 4;
    s.at(1, 2) = 5;
    s.at(2, 0) = 9;
    // The upper half wins: the 9 at (2, 0) is replaced by the 0 at (0, 2).
    s.copyUpperToLower();
    EXPECT_EQ(s.at(1, 0), 4.0f);
    EXPECT_EQ(s.at(2, 1), 5.0f);
    EXPECT_EQ(s.at(2, 0), 0.0f);
}

TEST(DenseSolve, GaussSeidelAndConjugateGradient) {
    SqMatN id(3);
    id.unit();
    VecN b(3), x(3);
    b[0] = 1;
    b[1] = 2;
    b[2] = 3;
    EXPECT_EQ(id.solve(x, b, 10), 0);
    EXPECT_EQ(x[0], 1.0f);
    EXPECT_EQ(x[2], 3.0f);
    // x already holds the solution, yet a limit of 0 still counts as failure.
    EXPECT_EQ(id.solve(x, b, 0), -1);

    std::mt19937 rng(3);
    for (int n : {4, 12, 30}) {
        const Eigen::MatrixXd e = randomSpd(n, rng);
        const Eigen::VectorXd rhs = Eigen::VectorXd::Random(n);
        const Eigen::VectorXd ref = e.ldlt().solve(rhs);
        SqMatN a(n);
        load(a, e);
        // Each solver gets its own vector, so the second does not start from the answer of the
        // first.
        VecN bb(n), xg(n), xc(n);
        for (int i = 0; i < n; ++i) bb[i] = static_cast<float>(rhs(i));
        const int sweeps = a.solve(xg, bb, 200);
        const int iterations = a.solveCG(xc, bb, 200);
        EXPECT_GE(sweeps, 0) << n;
        EXPECT_GE(iterations, 0) << n;
        // In exact arithmetic conjugate gradient ends within n steps; the 5 more leave room for
        // float rounding.
        EXPECT_LE(iterations, n + 5) << n;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(xg[i], ref(i), 1e-4);
            EXPECT_NEAR(xc[i], ref(i), 1e-4);
        }
    }
}

TEST(DenseSolve, ZeroDiagonalAndNanFail) {
    SqMatN a(2);
    // The system has the solution (1, 1), but its diagonal is zero, and both solvers must say -1
    // for that. What they leave in x is not checked.
    a.at(0, 1) = a.at(1, 0) = 1;
    VecN b(2), x(2);
    b[0] = 1;
    b[1] = 1;
    EXPECT_EQ(a.solve(x, b, 20), -1);
    VecN x2(2);
    EXPECT_EQ(a.solveCG(x2, b, 20), -1);
    VecN x3(2);
    EXPECT_EQ(a.solveCG(x3, b, 0), -1);
}

using testsupport::setBlock;

TEST(Blocks, ColumnLayoutAndTranspose) {
    Block33 b;
    // Each element holds its index plus 1, so a sum shows which elements went into it. Every
    // fourth element, and the whole last column, is padding.
    for (int k = 0; k < 16; ++k) b.e[k] = static_cast<float>(k + 1);
    KScene::Vec3Entry x{1, 10, 100, 0};
    KScene::Vec3Entry y{0, 0, 0, 0};
    b.madd(y, x);
    // With x = (1, 10, 100) each row of the block is spread over the digits: 1 * 1 + 5 * 10 + 9 *
    // 100.
    EXPECT_EQ(y.x, 1 + 50 + 900);    // b0, b4, b8
    EXPECT_EQ(y.y, 2 + 60 + 1000);   // b1, b5, b9
    EXPECT_EQ(y.z, 3 + 70 + 1100);   // b2, b6, b10
    KScene::Vec3Entry t{0, 0, 0, 0};
    b.maddT(t, x);
    // The transposed product runs down a column instead: 1 * 1 + 2 * 10 + 3 * 100.
    EXPECT_EQ(t.x, 1 + 20 + 300);
    EXPECT_EQ(t.z, 9 + 100 + 1100);
    // The padding, 4, 8, 12 and 13 to 16, is left out of the sum.
    EXPECT_EQ(b.absSum(), 1 + 2 + 3 + 5 + 6 + 7 + 9 + 10 + 11);
    // A block is 16 floats, or 64 bytes, so its alignment equals its size and blocks in an array
    // stay aligned.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&b) % 64, 0u);
}

TEST(Blocks, DenseBlockMatrixAndSolve) {
    std::mt19937 rng(11);
    const int n = 5;
    const Eigen::MatrixXd e = randomSpd(3 * n, rng);
    SqMatV3 m(n);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(m.data) % 64, 0u);
    // Only blocks on and above the diagonal are filled; the lower ones come from the copy below.
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) setBlock(m.block(i, j), e.block<3, 3>(3 * i, 3 * j));
    m.copyUpperToLower();
    // Block (i, j) must be block (j, i) transposed, not just copied. Element 4 * c + r is row r of
    // column c.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) EXPECT_EQ(m.block(i, j).e[4 * c + r], static_cast<float>(e(3 * i + r, 3 * j + c)));

    VecV3 x(n), y(n), b(n);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(x.data) % 16, 0u);
    Eigen::VectorXd ex(3 * n);
    for (int i = 0; i < n; ++i) {
        x[i] = {float(i), float(-i), 1.0f, 0.0f};
        ex.segment<3>(3 * i) << i, -i, 1;
        // Filled with 9, so mulVec fails the check if it adds to y instead of replacing it.
        y[i] = {9, 9, 9, 9};
    }
    m.mulVec(y, x);
    const Eigen::VectorXd ey = e * ex;
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(y[i].x, ey(3 * i), 1e-4);
        EXPECT_NEAR(y[i].z, ey(3 * i + 2), 1e-4);
    }

    // A copy, doubled and taken back.
    SqMatV3 twice(m);
    twice += m;
    twice -= m;
    // m + m - m is m again without rounding, so this takes off exactly what mulVec put into y.
    twice.msubVec(y, x);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(y[i].y, 0.0f, 1e-4);

    const Eigen::VectorXd rhs = Eigen::VectorXd::LinSpaced(3 * n, -1.0, 1.0);
    for (int i = 0; i < n; ++i) b[i] = {float(rhs(3 * i)), float(rhs(3 * i + 1)), float(rhs(3 * i + 2)), 0};
    VecV3 sol(n);
    EXPECT_GE(m.solveCG(sol, b, 100), 0);
    const Eigen::VectorXd ref = e.ldlt().solve(rhs);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(sol[i].x, ref(3 * i), 1e-4);
        EXPECT_NEAR(sol[i].z, ref(3 * i + 2), 1e-4);
    }

    MatV3 u(2, 3);
    u.unit();
    // Elements 0, 5 and 10 are the diagonal of a block. In a 2x3 matrix of blocks the third column
    // gets no unit block.
    EXPECT_EQ(u.block(0, 0).e[5], 1.0f);
    EXPECT_EQ(u.block(1, 1).e[10], 1.0f);
    EXPECT_EQ(u.block(0, 1).e[0], 0.0f);
    EXPECT_EQ(u.block(1, 2).e[0], 0.0f);
    u.print();
}

TEST(Sparse, StructureFromPairs) {
    std::vector<std::pair<int, int>> pairs = {{2, 1}, {1, 2}, {0, 0}, {0, 1}};
    // The constructor rewrites the caller's list: the smaller index goes first, doubles are
    // merged, diagonal pairs go and the rest is sorted. {2, 1} and {1, 2} become one pair and {0,
    // 0} vanishes.
    SynMatSparseV3 m(3, pairs);
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}));
    EXPECT_EQ(m.pairCount, 2);
    EXPECT_EQ(m.blockCount, 3);
    // The blocks beside the diagonal follow the three diagonal ones in the same array.
    EXPECT_EQ(m.offBlocks, m.blocks + 3);
    // Row 1 touches columns 0 and 2, in rising order. lower counts those before the diagonal, here
    // just column 0.
    ASSERT_EQ(m.rowInfo[1].count, 2);
    EXPECT_EQ(m.rowInfo[1].lower, 1);
    EXPECT_EQ(m.rowInfo[1].first[0].column, 0);
    EXPECT_EQ(m.rowInfo[1].first[1].column, 2);
    EXPECT_EQ(m.rowInfo[0].first, m.neighbours);
    // Both orders give the same stored block, which is kept for the upper half. For (1, 0) the
    // caller must read it as transposed.
    EXPECT_EQ(m.get(1, 0), m.offBlocks + 0);
    EXPECT_EQ(m.get(0, 1), m.offBlocks + 0);
    EXPECT_EQ(m.get(2, 1), m.offBlocks + 1);
    // No block is stored for this pair, so its elements are zero; a row outside the matrix gives
    // null as well.
    EXPECT_EQ(m.get(0, 2), nullptr);
    EXPECT_EQ(m.get(2, 2), m.blocks + 2);
    EXPECT_EQ(m.get(3, 0), nullptr);

    std::vector<std::pair<int, int>> onlyDiagonal = {{1, 1}, {0, 0}};
    SynMatSparseV3 d(2, onlyDiagonal);
    EXPECT_EQ(d.pairCount, 0);
    EXPECT_TRUE(onlyDiagonal.empty());
    EXPECT_EQ(d.get(0, 1), nullptr);

    // With two rows, {0, 5} and {-1, 1} point outside and are dropped, while {1, 0} is turned
    // round and kept.
    std::vector<std::pair<int, int>> outside = {{0, 5}, {-1, 1}, {1, 0}};
    SynMatSparseV3 o(2, outside);
    EXPECT_EQ(o.pairCount, 1);

    SynMatSparseV3 empty;
    EXPECT_EQ(empty.blocks, nullptr);
    EXPECT_EQ(empty.isSpecial(), 0);
}

TEST(Sparse, IsSpecialCountsStoredElementsOnly) {
    std::vector<std::pair<int, int>> pairs = {{0, 1}};
    SynMatSparseV3 m(2, pairs);
    m.unit();
    EXPECT_EQ(m.isSpecial(), 0);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = std::numeric_limits<float>::denorm_min();
    m.blocks[0].e[3] = nan;  // carries nothing
    m.blocks[0].e[15] = inf;
    EXPECT_EQ(m.isSpecial(), 0);
    // Only three elements count: this infinity, the NaN and the denormal. The smallest normal
    // number and minus zero are ordinary values.
    m.blocks[1].e[9] = -inf;
    m.offBlocks[0].e[0] = nan;
    m.offBlocks[0].e[10] = denormal;
    m.offBlocks[0].e[6] = std::numeric_limits<float>::min();  // smallest normal
    m.offBlocks[0].e[5] = -0.0f;
    EXPECT_EQ(m.isSpecial(), 3);
}

using testsupport::SparseSystem;

TEST(Sparse, ProductsMatchTheDenseCopy) {
    const int n = 40;
    SparseSystem s(n, 5);
    VecV3 x(n), y(n);
    Eigen::VectorXd ex(3 * n);
    for (int i = 0; i < n; ++i) {
        x[i] = {std::sin(float(i)), std::cos(float(i)), 0.5f, 0};
        ex.segment<3>(3 * i) << x[i].x, x[i].y, x[i].z;
    }
    s.matrix->mulVec(y, x);
    Eigen::VectorXd ey = s.reference * ex;
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(y[i].x, ey(3 * i), 1e-3);
        EXPECT_NEAR(y[i].y, ey(3 * i + 1), 1e-3);
        EXPECT_NEAR(y[i].z, ey(3 * i + 2), 1e-3);
    }
    s.matrix->maddVec(y, x);
    // After maddVec y holds the product twice, so it takes two subtractions to come back to zero.
    s.matrix->msubVec(y, x);
    s.matrix->msubVec(y, x);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(y[i].x, 0.0f, 1e-3);

    // A copied structure points into its own arrays and multiplies alike.
    SynMatSparseV3 c;
    c.copyStructure(*s.matrix);
    // += adds to what is there, so the copy has to start from zero.
    c.zero();
    c += *s.matrix;
    for (int i = 0; i < c.blockCount; ++i) {
        const auto* e = c.rowInfo[i].first;
        // A pair has one entry in each of its two rows, hence 2 * pairCount. A row without
        // neighbours may have a null pointer.
        EXPECT_TRUE(e == nullptr || (e >= c.neighbours && e < c.neighbours + 2 * c.pairCount));
        for (int k = 0; k < c.rowInfo[i].count; ++k)
            EXPECT_TRUE(e[k].block >= c.offBlocks && e[k].block < c.offBlocks + c.pairCount);
    }
    VecV3 y2(n);
    c.mulVec(y2, x);
    s.matrix->mulVec(y, x);
    // The same values in the same order give the same rounding, so the results must be equal to
    // the last bit.
    for (int i = 0; i < n; ++i) EXPECT_EQ(y2[i].z, y[i].z);
    c -= *s.matrix;
    c.mulVec(y2, x);
    EXPECT_EQ(y2[3].x, 0.0f);
    c.unit();
    c.mulVec(y2, x);
    EXPECT_EQ(y2[7].y, x[7].y);
    c.print();
}

TEST(Sparse, ConjugateGradientOnAThousandBlocks) {
    const int n = 1000;
    SparseSystem s(n, 21);
    VecV3 b(n), x(n);
    Eigen::VectorXd eb(3 * n);
    for (int i = 0; i < n; ++i) {
        b[i] = {float(i % 7) - 3.0f, 1.0f, float(i % 3), 0};
        eb.segment<3>(3 * i) << b[i].x, b[i].y, b[i].z;
    }
    // 3000 unknowns with a limit of 300: the solver has to converge long before the n steps that
    // theory allows.
    const int iterations = s.matrix->solveCG(x, b, 300);
    ASSERT_GE(iterations, 0);
    // Lower | Upper makes Eigen use the whole stored matrix, not one half of it.
    Eigen::ConjugateGradient<Eigen::SparseMatrix<double>, Eigen::Lower | Eigen::Upper> cg(s.reference);
    const Eigen::VectorXd ref = cg.solve(eb);
    // Only the largest error is checked, so a bad solution gives one failure instead of thousands.
    double worst = 0;
    for (int i = 0; i < n; ++i) {
        worst = std::max(worst, std::fabs(x[i].x - ref(3 * i)));
        worst = std::max(worst, std::fabs(x[i].y - ref(3 * i + 1)));
        worst = std::max(worst, std::fabs(x[i].z - ref(3 * i + 2)));
    }
    EXPECT_LT(worst, 1e-4);
}

TEST(Sparse, SingularDiagonalBlockFails) {
    std::vector<std::pair<int, int>> pairs = {{0, 1}};
    SynMatSparseV3 m(2, pairs);
    m.unit();
    // Row 1 then reads 0 * x = 1, which has no solution, and the zero block has no inverse. The
    // solver must return -1 and not divide by it.
    m.blocks[1].zero();
    VecV3 b(2), x(2);
    b[1] = {1, 1, 1, 0};
    EXPECT_EQ(m.solveCG(x, b, 20), -1);
    EXPECT_EQ(m.solveCG(x, b, 0), -1);
}

}  // namespace
