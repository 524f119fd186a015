/*
 * Tests points, spheres, oriented boxes and models against the camera's four side planes, and cuts
 * polygons and boxes down to them. The constructor turns the field of view into two slopes and the
 * lengths of the matching plane normals, on which the tests and cuts are built. A point is inside
 * a plane when its z plus or minus the scaled x or y is negative; there is no near or far limit.
 * The box and model tests both start from the sphere test.
 */
#include "sceneframe/Frustum.h"

#include <cmath>

#include "sceneframe/Obb.h"
#include "sceneframe/Model.h"

namespace KScene {

using _sSerial::_sVector3d;

Frustum::Frustum(float fov, float aspect) {
    const float cot = 1.0f / tanf(fov * 0.5f);
    scaleX = cot / aspect;
    scaleY = cot;
    lengthX = std::sqrt(scaleX * scaleX + 1.0f);
    lengthY = std::sqrt(scaleY * scaleY + 1.0f);
}

bool Frustum::intersect(const _sVector3d& p) const {
    return p.z - scaleX * p.x < 0.0f && p.z + scaleX * p.x < 0.0f && p.z - scaleY * p.y < 0.0f &&
           p.z + scaleY * p.y < 0.0f;
}

bool Frustum::intersect(const _sVector3d& c, float r) const {
    // The plane values below are not divided by the length of the plane's normal, so the radius is
    // multiplied by it instead: with scaleX 1 the length is about 1.414, and a sphere of radius 1
    // passes while the value is below 1.414.
    const float rx = r * lengthX;
    const float ry = r * lengthY;
    // Written as "not inside" so that a NaN centre or radius rejects.
    if (!(c.z - scaleX * c.x < rx)) return false;
    if (!(c.z + scaleX * c.x < rx)) return false;
    if (!(c.z - scaleY * c.y < ry)) return false;
    if (!(c.z + scaleY * c.y < ry)) return false;
    return true;
}

bool Frustum::intersect(const _sVector3d& c, float r, bool& partial) const {
    partial = false;
    const float f[4] = {c.z - scaleX * c.x, c.z + scaleX * c.x, c.z - scaleY * c.y, c.z + scaleY * c.y};
    const float reach[4] = {r * lengthX, r * lengthX, r * lengthY, r * lengthY};
    for (int i = 0; i < 4; ++i) {
        if (!(f[i] < reach[i])) return false;
        // Between -reach and reach the plane cuts the sphere; at or below -reach the sphere is
        // wholly inside this plane.
        if (f[i] > -reach[i]) partial = true;
    }
    return true;
}

bool Frustum::intersect(const Obb& box, bool* partial) const {
    bool straddle = false;
    if (!intersect(box.center, box.radius, straddle)) return false;
    if (partial) *partial = straddle;
    if (!straddle) return true;
    const _sVector3d gradient[4] = {{-scaleX, 0.0f, 1.0f}, {scaleX, 0.0f, 1.0f}, {0.0f, -scaleY, 1.0f}, {0.0f, scaleY, 1.0f}};
    const float half[3] = {box.halfSize.x, box.halfSize.y, box.halfSize.z};
    for (const _sVector3d& g : gradient) {
        float extent = 0.0f;
        // Sums half the box's width along the plane's normal. A box is dropped only when it lies
        // wholly outside one plane, so one just off an edge of the volume can still pass.
        for (int a = 0; a < 3; ++a) extent += half[a] * std::fabs(g.dot(box.axes[a]));
        if (!(g.dot(box.center) < extent)) return false;
    }
    return true;
}

void Frustum::normals(_sVector3d* out) const {
    out[0] = {scaleX, 0.0f, -1.0f};
    out[1] = {-scaleX, 0.0f, -1.0f};
    out[2] = {0.0f, scaleY, -1.0f};
    out[3] = {0.0f, -scaleY, -1.0f};
}

void Frustum::clip(Polygon<8>& polygon) const {
    _sVector3d n[4];
    normals(n);
    // Each plane adds at most one vertex to a convex polygon, so a quad ends with no more than 4 +
    // 4 = 8.
    for (const _sVector3d& v : n) polygon.clip(v);
}

void Frustum::clipBox(std::vector<_sVector3d>& points, const Obb& box, const _sVector3d* normals) {
    Polygon<8> faces[6];
    box.getPolygon(faces);
    std::size_t total = 0;
    for (Polygon<8>& face : faces) {
        for (int k = 0; k < 4; ++k) face.clip(normals[k]);
        total += static_cast<std::size_t>(face.count);
    }
    // The clipped faces yield only points on the box's surface; the eye, where the four planes
    // meet, is the one corner of the volume that can lie within the box.
    const bool eye = box.includesOrigin();
    points.resize(total + (eye ? 1 : 0));
    std::size_t at = 0;
    if (eye) points[at++] = _sVector3d::zero;
    for (const Polygon<8>& face : faces)
        for (int k = 0; k < face.count; ++k) points[at++] = face.vertices[k];
}

void Frustum::clip(std::vector<_sVector3d>& points, const Obb& box) const {
    _sVector3d n[4];
    normals(n);
    clipBox(points, box, n);
}

void Frustum::clip(std::vector<_sVector3d>& points, const Obb& box, const _sSerial::_sMatrix44& m) const {
    _sVector3d n[4];
    normals(n);
    // Turns the planes into the box's space instead of moving the box. The normals are rotated
    // like plain vectors, which holds only while the 3 x 3 part has no uneven scaling.
    for (_sVector3d& v : n) {
        const _sVector3d s = v;
        v = {m.m[0][0] * s.x + m.m[0][1] * s.y + m.m[0][2] * s.z, m.m[1][0] * s.x + m.m[1][1] * s.y + m.m[1][2] * s.z,
             m.m[2][0] * s.x + m.m[2][1] * s.y + m.m[2][2] * s.z};
    }
    clipBox(points, box, n);
}

}  // namespace KScene

namespace KScene {

bool Frustum::intersect(const Model& model) const {
    for (const Model::Sphere& s : model.spheres)
        if (intersect(s.view, s.radius)) return true;
    return false;
}

}  // namespace KScene
