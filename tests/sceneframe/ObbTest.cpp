/*
 * Checks oriented boxes and the principal axes computed from point sets, with plain arithmetic and
 * no window. Boxes are fitted along axes a test supplies, filled in by hand to check corners,
 * faces and the origin test, or built from points alone. The PCA tests take axes from
 * getEigenVector and then build a box from points. Small sets have expected values worked out by
 * hand, while the random cloud is judged against Eigen.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "sceneframe/Obb.h"

namespace {

using _sSerial::_sVector3d;
using KScene::Obb;
using KScene::PCA;

const _sVector3d kIdentity[3] = {_sVector3d::unitPX, _sVector3d::unitPY, _sVector3d::unitPZ};

void expectNear(const _sVector3d& a, const _sVector3d& b, float tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Obb, FitAlongGivenAxes) {
    const _sVector3d points[] = {{0, 0, 0}, {2, 4, 6}};
    // The centre is the middle of the extents: 0 to 2, 0 to 4 and 0 to 6 give 1, 2, 3 for centre
    // and half sizes alike, and the radius is sqrt(1 + 4 + 9).
    const Obb b(kIdentity, points, 2);
    EXPECT_EQ(b.center, (_sVector3d{1, 2, 3}));
    EXPECT_EQ(b.halfSize, (_sVector3d{1, 2, 3}));
    EXPECT_FLOAT_EQ(b.radius, std::sqrt(14.0f));

    // Along axes turned 45 degrees about z.
    const float h = 0.70710678f;
    const _sVector3d turned[3] = {{h, h, 0}, {-h, h, 0}, {0, 0, 1}};
    // On the turned axes the first pair lands at plus and minus sqrt(2) on axis 0, the second at
    // plus and minus sqrt(2) on axis 1 and plus and minus 1 on axis 2. The farthest point is
    // sqrt(3) from the centre but a box corner sqrt(5), so the radius is measured to points, not
    // corners.
    const _sVector3d diamond[] = {{1, 1, 0}, {-1, -1, 0}, {-1, 1, 1}, {1, -1, -1}};
    const Obb t(turned, diamond, 4);
    expectNear(t.center, {0, 0, 0}, 1e-6f);
    expectNear(t.halfSize, {std::sqrt(2.0f), std::sqrt(2.0f), 1}, 1e-5f);
    EXPECT_FLOAT_EQ(t.radius, std::sqrt(3.0f));

    // Without points: centre 0, half sizes minus infinity, radius 0.
    const Obb none(kIdentity, points, 0);
    EXPECT_EQ(none.center, _sVector3d::zero);
    EXPECT_TRUE(std::isinf(none.halfSize.x) && none.halfSize.x < 0);
    EXPECT_EQ(none.radius, 0.0f);
}

TEST(Obb, CornerAndFaceTables) {
    Obb b;
    for (int a = 0; a < 3; ++a) b.axes[a] = kIdentity[a];
    // Three different half sizes expose swapped axes. The centre is left as constructed, and the
    // expected corners hold only if that is zero.
    b.halfSize = {1, 2, 4};
    _sVector3d corners[8];
    b.getVertex(corners);
    EXPECT_EQ(corners[5], (_sVector3d{1, -2, 4}));
    const int signs[8][3] = {{-1, -1, -1}, {1, 1, 1},  {-1, -1, 1}, {1, 1, -1},
                             {-1, 1, -1},  {1, -1, 1}, {-1, 1, 1},  {1, -1, -1}};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(corners[k], (_sVector3d{signs[k][0] * 1.0f, signs[k][1] * 2.0f, signs[k][2] * 4.0f})) << k;

    KScene::Polygon<8> faces[6];
    b.getPolygon(faces);
    // Face f lies on side +axis (f / 2 ... ) as the table says, and goes
    // round: consecutive corners share an edge (differ in one sign).
    const int axis[6] = {2, 2, 0, 0, 1, 1};
    const int side[6] = {1, -1, 1, -1, 1, -1};
    for (int f = 0; f < 6; ++f) {
        ASSERT_EQ(faces[f].count, 4);
        for (int k = 0; k < 4; ++k) {
            const int c = Obb::kFaceCorners[f][k];
            const int n = Obb::kFaceCorners[f][(k + 1) % 4];
            EXPECT_EQ(faces[f].vertices[k], corners[c]);
            EXPECT_EQ(signs[c][axis[f]], side[f]) << f;
            int differ = 0;
            // A diagonal step would change two signs. The index n wraps, so the last corner is
            // also checked against the first.
            for (int a = 0; a < 3; ++a) differ += signs[c][a] != signs[n][a];
            EXPECT_EQ(differ, 1) << f << " " << k;
        }
    }
}

TEST(Obb, IncludesOrigin) {
    Obb b;
    for (int a = 0; a < 3; ++a) b.axes[a] = kIdentity[a];
    b.center = {0, 0, -5};
    // Spans -9.9 to -0.1 on z and just misses the origin; a half size of 5 touches it, and
    // touching counts as inside.
    b.halfSize = {1, 1, 4.9f};
    EXPECT_FALSE(b.includesOrigin());
    b.halfSize = {1, 1, 5};
    EXPECT_TRUE(b.includesOrigin());
    // Comparisons with NaN are false, so a check that merely looks for a distance above the half
    // size would accept this box.
    b.center = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    EXPECT_FALSE(b.includesOrigin());
}

TEST(Pca, SeparateSpreadsGiveTheIdentity) {
    // The squares sum to 2, 8 and 18 with no cross terms, so the axes come back exact and in x, y,
    // z order, not sorted by spread.
    const _sVector3d points[] = {{1, 0, 0}, {-1, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 3}, {0, 0, -3}};
    _sVector3d axes[3];
    PCA::getEigenVector(axes, points, 6);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(axes[a], kIdentity[a]);
    const Obb b(points, 6);
    EXPECT_EQ(b.halfSize, (_sVector3d{1, 2, 3}));
}

TEST(Pca, FindsTheAxesOfATurnedCloud) {
    // Spreads 4, 2 and 0.5 along a rotation's columns.
    const Eigen::Matrix3f r = (Eigen::AngleAxisf(0.6f, Eigen::Vector3f(1, 2, 3).normalized())).toRotationMatrix();
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<_sVector3d> points;
    for (int k = 0; k < 400; ++k) {
        const Eigen::Vector3f local(4 * u(rng), 2 * u(rng), 0.5f * u(rng));
        // The offset moves the cloud off the origin, so axes computed without subtracting the mean
        // would fail the match below.
        const Eigen::Vector3f p = r * local + Eigen::Vector3f(10, -3, 2);
        points.push_back({p.x(), p.y(), p.z()});
    }
    _sVector3d axes[3];
    PCA::getEigenVector(axes, points.data(), static_cast<int>(points.size()));

    // Against Eigen's decomposition of the same scatter: each axis is one
    // of its eigenvectors, up to sign.
    Eigen::Vector3d mean = Eigen::Vector3d::Zero();
    for (const auto& p : points) mean += Eigen::Vector3d(p.x, p.y, p.z);
    mean /= static_cast<double>(points.size());
    Eigen::Matrix3d scatter = Eigen::Matrix3d::Zero();
    for (const auto& p : points) {
        const Eigen::Vector3d d = Eigen::Vector3d(p.x, p.y, p.z) - mean;
        // Not divided by the point count, since scaling a matrix leaves its eigenvectors
        // unchanged.
        scatter += d * d.transpose();
    }
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> ref(scatter);
    bool used[3] = {};
    for (const _sVector3d& a : axes) {
        EXPECT_NEAR(a.getLengthSq(), 1.0f, 1e-4f);
        int match = -1;
        for (int k = 0; k < 3; ++k) {
            const Eigen::Vector3d e = ref.eigenvectors().col(k);
            // For unit vectors a dot product near 1 or -1 means the same line. The used flags then
            // stop two axes from claiming one eigenvector.
            if (std::fabs(std::fabs(e.dot(Eigen::Vector3d(a.x, a.y, a.z))) - 1.0) < 1e-3) match = k;
        }
        ASSERT_GE(match, 0);
        EXPECT_FALSE(used[match]);
        used[match] = true;
    }
    // The box along them holds every point, and its radius reaches the
    // farthest.
    const Obb b(points.data(), static_cast<int>(points.size()));
    float far = 0;
    for (const auto& p : points) {
        const _sVector3d d = p - b.center;
        EXPECT_LE(std::fabs(b.axes[0].dot(d)), b.halfSize.x + 1e-4f);
        EXPECT_LE(std::fabs(b.axes[1].dot(d)), b.halfSize.y + 1e-4f);
        EXPECT_LE(std::fabs(b.axes[2].dot(d)), b.halfSize.z + 1e-4f);
        far = std::max(far, d.getLength());
    }
    EXPECT_FLOAT_EQ(b.radius, far);
    // The thin side is found: one half size near 0.5.
    const float smallest = std::min({b.halfSize.x, b.halfSize.y, b.halfSize.z});
    EXPECT_NEAR(smallest, 0.5f, 0.05f);
}

// One point, coinciding points, no points and a NaN coordinate offer no usable spread, so the axes
// must be exactly the identity.
TEST(Pca, DegenerateSetsGiveUsableBoxes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    _sVector3d axes[3];
    struct Case {
        std::vector<_sVector3d> points;
    } cases[] = {
        {{{3, 4, 5}}},
        {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
        {{}},
        {{{nan, 0, 0}, {1, 2, 3}}},
    };
    for (const Case& c : cases) {
        PCA::getEigenVector(axes, c.points.data(), static_cast<int>(c.points.size()));
        for (int a = 0; a < 3; ++a) EXPECT_EQ(axes[a], kIdentity[a]);
    }
    const _sVector3d one[] = {{3, 4, 5}};
    const Obb b(one, 1);
    EXPECT_EQ(b.center, one[0]);
    EXPECT_EQ(b.halfSize, _sVector3d::zero);
    EXPECT_EQ(b.radius, 0.0f);
}

}  // namespace
