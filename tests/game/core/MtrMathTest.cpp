// The game's maths and random draws, on the seeded engine generator.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>

#include "game/core/MtrMath.h"
#include "game/core/RandGen.h"
#include "src/scene/Camera.h"
#include "src/scene/Random.h"
#include "src/scene/Tree.h"

using _sSerial::_sVector2d;
using _sSerial::_sVector3d;

namespace {

class MtrMathTest : public ::testing::Test {
protected:
    void SetUp() override { _sRandom::initRandMT(5489); }
    void TearDown() override { _sRandom::initRandMT(5489); }
};

uint64_t total(const RandGen& g) {
    uint64_t s = 0;
    for (uint32_t w : g.getWeights()) s += w;
    return s;
}

TEST_F(MtrMathTest, Rad2vecGivesHeadingOnTheCourtPlane) {
    const _sVector3d a = mtrMath::rad2vec(0.0f);
    EXPECT_FLOAT_EQ(a.x, 0.0f);
    EXPECT_FLOAT_EQ(a.y, 0.0f);
    EXPECT_FLOAT_EQ(a.z, 1.0f);
    const _sVector3d b = mtrMath::rad2vec(std::numbers::pi_v<float> / 2);
    EXPECT_FLOAT_EQ(b.x, 1.0f);
    EXPECT_NEAR(b.z, 0.0f, 1e-6f);
}

TEST_F(MtrMathTest, DistanceIgnoresHeight) {
    _sVector3d a{1.0f, 50.0f, 1.0f};
    _sVector3d b{4.0f, -7.0f, 5.0f};
    EXPECT_FLOAT_EQ(mtrMath::getDistanceXZ(a, b), 5.0f);
}

TEST_F(MtrMathTest, LineCrossingTable) {
    struct Row {
        _sVector3d p1, d1, p2, d2, want;
    } rows[] = {
        // x = 1 and z = 2, either order of the vertical line.
        {{1, 9, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 0}, {1, 0, 2}},
        {{0, 0, 2}, {1, 0, 0}, {1, 9, 0}, {0, 0, 1}, {1, 0, 2}},
        // Two slanted lines z = x and z = -x + 4 cross at (2, 2).
        {{0, 0, 0}, {1, 0, 1}, {0, 0, 4}, {1, 0, -1}, {2, 0, 2}},
        // Same direction, or the same point: the first point, its y kept.
        {{3, 5, 4}, {1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {3, 5, 4}},
        {{3, 5, 4}, {1, 0, 0}, {3, 0, 4}, {0, 0, 1}, {3, 5, 4}},
    };
    for (const Row& r : rows) {
        const _sVector3d got = mtrMath::getLineCrossPos(r.p1, r.d1, r.p2, r.d2);
        EXPECT_NEAR(got.x, r.want.x, 1e-5f);
        EXPECT_FLOAT_EQ(got.y, r.want.y);
        EXPECT_NEAR(got.z, r.want.z, 1e-5f);
    }
}

TEST_F(MtrMathTest, EllipseCrossings) {
    const _sVector2d c{10.0f, 20.0f};
    _sVector2d out[2];
    // The horizontal line through the centre meets the ends of the x axis.
    ASSERT_TRUE(mtrMath::getLineCrossPosEllipse(c, 4.0f, 2.0f, {0.0f, 20.0f}, {1.0f, 0.0f}, out));
    EXPECT_NEAR(out[0].x, 14.0f, 1e-5f);
    EXPECT_NEAR(out[1].x, 6.0f, 1e-5f);
    EXPECT_NEAR(out[0].y, 20.0f, 1e-5f);
    // Every crossing of a slanted line lies on the ellipse.
    ASSERT_TRUE(mtrMath::getLineCrossPosEllipse(c, 4.0f, 2.0f, {10.0f, 21.0f}, {1.0f, 0.5f}, out));
    for (const _sVector2d& p : out) {
        const float e = (p.x - c.x) * (p.x - c.x) / 16.0f + (p.y - c.y) * (p.y - c.y) / 4.0f;
        EXPECT_NEAR(e, 1.0f, 1e-4f);
    }
    // A line above the ellipse misses it.
    EXPECT_FALSE(mtrMath::getLineCrossPosEllipse(c, 4.0f, 2.0f, {0.0f, 23.0f}, {1.0f, 0.0f}, out));
    // A vertical line crosses at its own x, above and below.
    ASSERT_TRUE(mtrMath::getLineCrossPosEllipse(c, 4.0f, 2.0f, {10.0f, 0.0f}, {0.0f, 1.0f}, out));
    EXPECT_FLOAT_EQ(out[0].x, 10.0f);
    EXPECT_FLOAT_EQ(out[0].y, 22.0f);
    EXPECT_FLOAT_EQ(out[1].y, 18.0f);
    EXPECT_FALSE(mtrMath::getLineCrossPosEllipse(c, 4.0f, 2.0f, {15.0f, 0.0f}, {0.0f, 1.0f}, out));
}

TEST_F(MtrMathTest, ScreenCheckProjectsAndSurvivesTheEyePlane) {
    _sCamera cam;
    cam.mtxProj.m[0][0] = 2.0f;
    cam.mtxProj.m[1][1] = 3.0f;
    float x = 0.0f, y = 0.0f;
    // The view is the unit matrix: w = z = -2.
    mtrMath::vecToScr_check({1.0f, -1.0f, -2.0f}, &x, &y, &cam);
    EXPECT_FLOAT_EQ(x, 1.0f * 2.0f * 0.5f * 320.0f);
    EXPECT_FLOAT_EQ(y, -1.0f * 3.0f * 0.5f * 240.0f);
    mtrMath::vecToScr_check({1.0f, 1.0f, 0.0f}, &x, &y, &cam);
    EXPECT_TRUE(std::isfinite(x));
    EXPECT_TRUE(std::isfinite(y));
    EXPECT_LT(x, -1e9f);
    EXPECT_LT(y, -1e9f);
}

TEST_F(MtrMathTest, ScreenWithoutPassOneIsTheCentre) {
    float x = 7.0f, y = 7.0f;
    mtrMath::vecToScr({1.0f, 2.0f, 3.0f}, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST_F(MtrMathTest, SelectDrawsDistinctThenTheFirst) {
    long src[2] = {5, 7};
    for (int round = 0; round < 8; ++round) {
        long out[4] = {99, 99, 99, 99};
        mtrMath::selectNum_array(src, 2, 3, out);
        EXPECT_TRUE((out[0] == 5 && out[1] == 7) || (out[0] == 7 && out[1] == 5));
        EXPECT_EQ(out[2], 5);
        EXPECT_EQ(out[3], 99);  // only count results are written
    }
}

TEST_F(MtrMathTest, SelectKeepsItsPoolAt256) {
    // 300 distinct values: a first draw comes from the first 256 only, and
    // each later one from the first 256 not yet drawn.
    long src[300];
    std::iota(src, src + 300, 0L);
    for (int round = 0; round < 64; ++round) {
        long out[3];
        mtrMath::selectNum_array(src, 300, 3, out);
        EXPECT_LT(out[0], 256);
        EXPECT_LT(out[1], 257);
        EXPECT_LT(out[2], 258);
    }
    long none[1] = {42};
    long res[2] = {0, 0};
    mtrMath::selectNum_array(none, 0, 2, res);
    EXPECT_EQ(res[0], -1);
    EXPECT_EQ(res[1], -1);
}

TEST_F(MtrMathTest, RandGenSpreadsTheDrawnWeight) {
    RandGen fresh(3);
    for (uint32_t w : fresh.getWeights()) EXPECT_EQ(w, 0x55555555u);
    // Find a seed whose first draw is index 1.
    unsigned long seed = 1;
    for (;; ++seed) {
        _sRandom::initRandMT(seed);
        const uint32_t r = _sRandom::getRandMT_U32();
        if (r >= 0x55555555u && r < 0xAAAAAAAAu) break;
    }
    _sRandom::initRandMT(seed);
    RandGen g(3);
    EXPECT_EQ(g.get(), 1);
    const auto w = g.getWeights();
    EXPECT_EQ(w[0], 0x7FFFFFFFu);
    EXPECT_EQ(w[1], 0u);
    EXPECT_EQ(w[2], 0x80000000u);
}

TEST_F(MtrMathTest, RandGenNeverRepeatsAndKeepsItsTotal) {
    RandGen seven(7);
    EXPECT_EQ(total(seven), 0xFFFFFFFFu);
    EXPECT_EQ(seven.getWeights()[0], 0xFFFFFFFFu / 7 + 0xFFFFFFFFu % 7);
    int last = -1;
    int seen[7] = {};
    for (int i = 0; i < 2000; ++i) {
        const int k = seven.get();
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 7);
        EXPECT_NE(k, last);
        last = k;
        ++seen[k];
        ASSERT_EQ(total(seven), 0xFFFFFFFFu);
    }
    for (int s : seen) EXPECT_GT(s, 0);
}

TEST_F(MtrMathTest, RandGenBelowTwoAnswersZero) {
    for (int n : {-3, 0, 1}) {
        RandGen g(n);
        EXPECT_EQ(g.get(), 0);
        EXPECT_EQ(g.get(), 0);
    }
}

TEST_F(MtrMathTest, SummarizeComposesTheTreePlacement) {
    _sTree tree;
    const float h = std::numbers::pi_v<float> / 2;
    moveobj::summarize(&tree, {1.0f, 2.0f, 3.0f}, {0.0f, h, 0.0f}, {2.0f, 3.0f, 4.0f});
    const auto& m = tree.mtxBase.m;
    // Ry(90) turns x to -z and z to x; the scale stretches the columns.
    const float want[3][4] = {{0, 0, 4, 1}, {0, 3, 0, 2}, {-2, 0, 0, 3}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[r][c], want[r][c], 1e-5f) << r << "," << c;
    // Rx then Rz: rotation order y, x, z applied right to left.
    moveobj::summarize(&tree, {}, {h, 0.0f, h}, {1.0f, 1.0f, 1.0f});
    // Rx(90) Rz(90): x -> y -> z.
    EXPECT_NEAR(m[2][0], 1.0f, 1e-5f);
    EXPECT_NEAR(m[0][1], -1.0f, 1e-5f);
    EXPECT_NEAR(m[1][2], -1.0f, 1e-5f);
}

}  // namespace
