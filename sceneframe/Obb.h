// An oriented box with a bounding sphere: filled by hand, fitted along given
// axes, or fitted along the principal axes of a point set.
#pragma once

#include "sceneframe/Frustum.h"
#include "src/serial/Math.h"

namespace KScene {

class Obb {
public:
    Obb() = default;
    // Fits along the three given unit axes. Without points the box is
    // unusable (centre 0, half sizes minus infinity, radius 0).
    Obb(const _sSerial::_sVector3d* axesIn, const _sSerial::_sVector3d* points, int count);
    // Fits along the points' principal axes.
    Obb(const _sSerial::_sVector3d* points, int count);

    // The eight corners, signs along axes 0, 1, 2:
    // --- +++ --+ ++- -+- +-+ -++ +--.
    void getVertex(_sSerial::_sVector3d* corners) const;
    // Appends each face's four corners, going round it, to polygon i; faces
    // +2, -2, +0, -0, +1, -1. The caller passes six empty polygons.
    template <int N>
    void getPolygon(Polygon<N>* faces) const;
    // The origin inside or on the box.
    bool includesOrigin() const;

    // Unit axes in the parent space (rows of the parent-to-box rotation).
    _sSerial::_sVector3d axes[3];
    _sSerial::_sVector3d center;
    _sSerial::_sVector3d halfSize;
    // Bounding-sphere radius around center; 0 for a box filled by hand.
    float radius = 0.0f;

    static constexpr int kFaceCorners[6][4] = {{1, 6, 2, 5}, {3, 4, 0, 7}, {1, 5, 7, 3},
                                               {6, 2, 0, 4}, {1, 6, 4, 3}, {5, 2, 0, 7}};
};

template <int N>
void Obb::getPolygon(Polygon<N>* faces) const {
    static_assert(N >= 4);
    _sSerial::_sVector3d corners[8];
    getVertex(corners);
    for (int f = 0; f < 6; ++f) {
        Polygon<N>& face = faces[f];
        for (int k = 0; k < 4 && face.count < N; ++k) face.vertices[face.count++] = corners[kFaceCorners[f][k]];
    }
}

class PCA {
public:
    // The principal axes of the points (eigenvectors of their scatter, in
    // the solver's order); the identity axes when the solver does not
    // settle within ten rotations.
    static void getEigenVector(_sSerial::_sVector3d* axesOut, const _sSerial::_sVector3d* points, int count);
};

}  // namespace KScene
