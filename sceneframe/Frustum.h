// The camera's view volume in camera space (eye at the origin, looking down
// -z), reduced to its four side planes through the eye, and the small convex
// polygon its clipping works on. No allocation here except the output
// vector of the box clip.
#pragma once

#include <cmath>
#include <vector>

#include "src/serial/Math.h"

namespace KScene {

class Obb;
class Model;

// A convex polygon with room for N vertices.
template <int N>
struct Polygon {
    _sSerial::_sVector3d vertices[N];
    int count = 0;

    // Keeps the part where n . p is not negative (the plane passes through
    // the origin). Sutherland-Hodgman with a tolerance relative to the
    // largest distance; a vertex within it stands for the crossing itself.
    // Extra vertices beyond N (only a non-convex input makes them) are cut.
    void clip(const _sSerial::_sVector3d& n);
};

template <int N>
void Polygon<N>::clip(const _sSerial::_sVector3d& n) {
    if (count <= 0) {
        count = 0;
        return;
    }
    if (count > N) count = N;
    float d[N];
    float dmax = 0.0f;
    for (int i = 0; i < count; ++i) {
        d[i] = n.dot(vertices[i]);
        const float a = std::fabs(d[i]);
        if (a > dmax) dmax = a;
    }
    const float eps = dmax * 1.1920929e-7f;
    int kept = 0;
    for (int i = 0; i < count; ++i)
        if (d[i] > -eps) ++kept;
    if (kept == 0) {
        count = 0;
        return;
    }
    if (kept == count) return;

    _sSerial::_sVector3d out[N];
    int emitted = 0;
    auto emit = [&](const _sSerial::_sVector3d& v) {
        if (emitted < N) out[emitted++] = v;
    };
    auto crossing = [&](int p, int c) {
        const float t = d[p] / (d[p] - d[c]);
        emit(vertices[p] + (vertices[c] - vertices[p]) * t);
    };
    // The closing edge first.
    for (int c = 0, p = count - 1; c < count; p = c++) {
        const bool keptP = d[p] > -eps;
        if (d[c] > -eps) {
            if (!keptP && d[c] > eps) crossing(p, c);
            emit(vertices[c]);
        } else if (keptP && d[p] > eps) {
            crossing(p, c);
        }
    }
    for (int i = 0; i < emitted; ++i) vertices[i] = out[i];
    count = emitted;
}

class Frustum {
public:
    // fov: the vertical field of view in radians; aspect: width / height.
    Frustum(float fov, float aspect);

    // Strictly inside all four planes.
    bool intersect(const _sSerial::_sVector3d& p) const;
    // The sphere touches or enters the volume.
    bool intersect(const _sSerial::_sVector3d& c, float r) const;
    // As above; partial tells whether a plane passed was crossed. A rejected
    // sphere may leave it true from an earlier plane.
    bool intersect(const _sSerial::_sVector3d& c, float r, bool& partial) const;
    // The bounding sphere first; a straddling box is tested exactly. partial
    // (when not null) receives the sphere's straddle flag unless the sphere
    // was rejected.
    bool intersect(const Obb& box, bool* partial) const;
    // Any of the model's bounding spheres (view-space centres) passes the
    // sphere test; false without spheres.
    bool intersect(const Model& model) const;

    // By the four clipping normals (positive inside) in plane order.
    void clip(Polygon<8>& polygon) const;
    // The vertex set of the part of the frustum inside the box: the eye
    // first when the box contains it, then the clipped faces in order.
    void clip(std::vector<_sSerial::_sVector3d>& points, const Obb& box) const;
    // The same with the box in another space; m's upper-left 3 x 3 rotates
    // camera space into it, keeping the eye at the origin.
    void clip(std::vector<_sSerial::_sVector3d>& points, const Obb& box, const _sSerial::_sMatrix44& m) const;

    float scaleX;
    float scaleY;
    float lengthX;
    float lengthY;

private:
    void normals(_sSerial::_sVector3d* out) const;
    static void clipBox(std::vector<_sSerial::_sVector3d>& points, const Obb& box,
                        const _sSerial::_sVector3d* normals);
};

}  // namespace KScene
