/*
 * Fits an oriented box and its sphere around a point set and answers simple queries on the result.
 * The fit projects the points on three axes, which come either from the caller or from the
 * eigenvectors that PCA finds for the same points. Corners and the origin test then work from
 * axes, center and halfSize alone. The corner order set here is the one kFaceCorners in the header
 * indexes, so the two tables must change together.
 */
#include "sceneframe/Obb.h"

#include <cmath>

#include "sceneframe/Matrix.h"

namespace KScene {

using _sSerial::_sVector3d;

namespace {
constexpr float kFloatMax = 3.4028235e38f;
// Signs along axes 0, 1, 2 for each corner.
constexpr float kCornerSigns[8][3] = {{-1, -1, -1}, {1, 1, 1},  {-1, -1, 1}, {1, 1, -1},
                                      {-1, 1, -1},  {1, -1, 1}, {-1, 1, 1},  {1, -1, -1}};
}  // namespace

Obb::Obb(const _sVector3d* axesIn, const _sVector3d* points, int count) {
    axes[0] = axesIn[0];
    axes[1] = axesIn[1];
    axes[2] = axesIn[2];
    _sVector3d lo{kFloatMax, kFloatMax, kFloatMax};
    _sVector3d hi{-kFloatMax, -kFloatMax, -kFloatMax};
    for (int i = 0; i < count; ++i) {
        const _sVector3d q{axes[0].dot(points[i]), axes[1].dot(points[i]), axes[2].dot(points[i])};
        lo = {std::fmin(lo.x, q.x), std::fmin(lo.y, q.y), std::fmin(lo.z, q.z)};
        hi = {std::fmax(hi.x, q.x), std::fmax(hi.y, q.y), std::fmax(hi.z, q.z)};
    }
    // The midpoint is in box coordinates; summing axis times coordinate takes it back to the
    // parent space, which works only for perpendicular unit axes. Projections from 2 to 6 on axis
    // 0 give l.x = 4 and halfSize.x = 2.
    const _sVector3d l = (lo + hi) * 0.5f;
    center = axes[0] * l.x + axes[1] * l.y + axes[2] * l.z;
    halfSize = (hi - lo) * 0.5f;
    float r2 = 0.0f;
    // The farthest point sets the radius, not the farthest corner, so corners may lie outside the
    // sphere.
    for (int i = 0; i < count; ++i) r2 = std::fmax(r2, (points[i] - center).getLengthSq());
    radius = std::sqrt(r2);
}

Obb::Obb(const _sVector3d* points, int count) {
    _sVector3d principal[3];
    PCA::getEigenVector(principal, points, count);
    *this = Obb(principal, points, count);
}

void Obb::getVertex(_sVector3d* corners) const {
    for (int k = 0; k < 8; ++k) {
        corners[k] = center + axes[0] * (kCornerSigns[k][0] * halfSize.x) + axes[1] * (kCornerSigns[k][1] * halfSize.y) +
                     axes[2] * (kCornerSigns[k][2] * halfSize.z);
    }
}

bool Obb::includesOrigin() const {
    return std::fabs(axes[0].dot(center)) <= halfSize.x && std::fabs(axes[1].dot(center)) <= halfSize.y &&
           std::fabs(axes[2].dot(center)) <= halfSize.z;
}

void PCA::getEigenVector(_sVector3d* axesOut, const _sVector3d* points, int count) {
    _sVector3d mean;
    for (int i = 0; i < count; ++i) mean = mean + points[i];
    if (count > 0) mean = mean * (1.0f / static_cast<float>(count));

    SqMatN scatter(3);
    for (int i = 0; i < count; ++i) {
        const _sVector3d d = points[i] - mean;
        const float v[3] = {d.x, d.y, d.z};
        for (int r = 0; r < 3; ++r) {
            // Only the upper triangle is summed, and copyUpperToLower mirrors it before the solver
            // runs. The sums are not divided by count, since scaling a matrix leaves its
            // eigenvectors unchanged.
            scatter.at(r, r) += v[r] * v[r];
            for (int c = r + 1; c < 3; ++c) scatter.at(r, c) += v[r] * v[c];
        }
    }
    scatter.copyUpperToLower();

    float values[3];
    float columns[3][3];
    VecN vectors[3] = {VecN(3, columns[0]), VecN(3, columns[1]), VecN(3, columns[2])};
    if (!scatter.eigen(values, vectors, 10)) {
        axesOut[0] = _sVector3d::unitPX;
        axesOut[1] = _sVector3d::unitPY;
        axesOut[2] = _sVector3d::unitPZ;
        return;
    }
    for (int i = 0; i < 3; ++i) axesOut[i] = {columns[i][0], columns[i][1], columns[i][2]};
}

}  // namespace KScene
