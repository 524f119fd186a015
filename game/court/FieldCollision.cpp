/*
 * Turns a triangle strip into a triangle list and sorts it into a square grid over x and z, then
 * answers whether a segment or a sphere touches a triangle. Segment queries step from cell to cell
 * through walk, sphere queries go over a block of cells through sphereCells, and both hand each
 * cell to a visitor that runs the exact triangle test and returns true to stop. The cells hold
 * pointers into triangles_, so the grid is rebuilt whenever that list changes.
 */
#include "game/court/FieldCollision.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "sceneframe/SceneDatabase.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/VertexArray.h"

using _sSerial::_sVector3d;

namespace {

constexpr float kFLT_MAX = 3.4028235e38f;

bool finite(const _sVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

int sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

// Truncation toward zero of a value already known to be finite and small.
int cellOf(float v) {
    // The range is checked before the cast because converting a float that does not fit an int is
    // undefined. Results run from -1 to 16, the two ends meaning off the grid; -0.4 truncates to
    // 0.
    if (!(v >= -1.0f)) return -1;  // NaN too
    if (v >= 16.0f) return 16;
    return static_cast<int>(v);
}

// The point of the segment nearest to the origin, so callers pass corners relative to their query
// point. A segment without length gives a.
_sVector3d closestOnSegment(const _sVector3d& a, const _sVector3d& b) {
    const _sVector3d ab = b - a;
    const float len = ab.dot(ab);
    if (!(len > 0.0f)) return a;
    const float t = std::clamp(-a.dot(ab) / len, 0.0f, 1.0f);
    return a + ab * t;
}

}  // namespace

// The normal keeps its full length, twice the area: the segment test's weights depend on that, so
// do not normalise it. e0 and e1 must be declared before normal in the class, as members are
// initialised in that order.
Triangle::Triangle(const _sVector3d& a, const _sVector3d& b, const _sVector3d& c)
    : p0(a), p1(b), p2(c), e0(b - a), e1(c - a), e2(c - b), normal(e0.cross(e1)) {
    min = {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})};
    max = {std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})};
}

fieldCollision::fieldCollision() : gridMinX_(0.0f), gridMinZ_(0.0f), gridMaxX_(0.0f), gridMaxZ_(0.0f) {}

// Clears both together, since the cells would otherwise point at destroyed triangles.
void fieldCollision::terminateCollision() {
    triangles_.clear();
    for (auto& cell : cells_) cell.clear();
}

void fieldCollision::createCollisionTriangleList(KScene::SceneDatabase* db) {
    createCollisionTriangleList(db != nullptr ? db->getDisplayList(0) : nullptr);
}

void fieldCollision::createCollisionTriangleList(const _sSerial::_sDisplayList* list) {
    terminateCollision();

    // The strip's indices and the vertex positions, all from the file.
    const _sSerial::_sDisplayList* owner = list != nullptr ? list->getIndexOwner() : nullptr;
    const uint16_t* idx = nullptr;
    uint32_t n = 0;
    if (owner != nullptr && owner->index.count > 0 && owner->index.data != nullptr) {
        idx = owner->index.data;
        n = static_cast<uint32_t>(owner->index.count);
    }
    const uint8_t* vertices = nullptr;
    uint32_t vertexCount = 0;
    uint32_t record = 0;
    if (list != nullptr && list->geometry != nullptr && list->geometry->vertexArray != nullptr) {
        _sSerial::_sVertexArray* array = list->geometry->vertexArray;
        record = array->getRecordSize();
        vertices = static_cast<const uint8_t*>(array->getBuffer());
        // Records too short for three floats count as no vertices, so the index check below
        // rejects each triangle and position is not called.
        vertexCount = vertices != nullptr && record >= 3 * sizeof(float) ? array->getVertexNumber() : 0;
    }
    auto position = [&](uint16_t i) {
        float f[3];
        std::memcpy(f, vertices + size_t{i} * record, sizeof f);
        return _sVector3d{f[0], f[1], f[2]};
    };

    if (n >= 3) triangles_.reserve(n - 2);
    // The n >= 3 test keeps the unsigned n - 3 from wrapping. Five indices give i from 0 to 2,
    // three triangles at most.
    for (uint32_t i = 0; n >= 3 && i <= n - 3; ++i) {
        uint16_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
        // A repeated index makes a triangle without area, as strips use for joins. Skipping it
        // leaves the winding right, because parity follows i and not the number kept.
        if (a == b || b == c || a == c) continue;
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
        // Odd strip positions turn the other way round: swap to keep one winding.
        if (i & 1) std::swap(b, c);
        const _sVector3d p0 = position(a), p1 = position(b), p2 = position(c);
        // One bad corner would spoil the extent of the whole grid.
        if (!finite(p0) || !finite(p1) || !finite(p2)) continue;
        triangles_.emplace_back(p0, p1, p2);
    }

    gridMinX_ = gridMinZ_ = kFLT_MAX;
    gridMaxX_ = gridMaxZ_ = -kFLT_MAX;
    for (const Triangle& t : triangles_) {
        gridMinX_ = std::min(gridMinX_, t.min.x);
        gridMaxX_ = std::max(gridMaxX_, t.max.x);
        gridMinZ_ = std::min(gridMinZ_, t.min.z);
        gridMaxZ_ = std::max(gridMaxZ_, t.max.z);
    }
    cellSizeX_ = (gridMaxX_ - gridMinX_) * 0.0625f;
    cellSizeZ_ = (gridMaxZ_ - gridMinZ_) * 0.0625f;
    // A flat (or overflowing) extent puts everything in cell 0 of that axis.
    invCellX_ = cellSizeX_ > 0.0f && std::isfinite(cellSizeX_) ? 1.0f / cellSizeX_ : 0.0f;
    invCellZ_ = cellSizeZ_ > 0.0f && std::isfinite(cellSizeZ_) ? 1.0f / cellSizeZ_ : 0.0f;

    // A triangle goes into each cell its box overlaps: with cells of 10 starting at 0, x from 25
    // to 47 fills columns 2 to 4. The upper edge of the grid computes as 16 and is clamped to the
    // last cell. triangles_ must not grow after this, or the pointers would dangle.
    for (const Triangle& t : triangles_) {
        const int x0 = std::clamp(cellX(t.min.x), 0, kGRID - 1), x1 = std::clamp(cellX(t.max.x), 0, kGRID - 1);
        const int z0 = std::clamp(cellZ(t.min.z), 0, kGRID - 1), z1 = std::clamp(cellZ(t.max.z), 0, kGRID - 1);
        for (int ix = x0; ix <= x1; ++ix)
            for (int iz = z0; iz <= z1; ++iz) cells_[ix * kGRID + iz].push_back(&t);
    }
}

int fieldCollision::cellX(float x) const { return cellOf((x - gridMinX_) * invCellX_); }

int fieldCollision::cellZ(float z) const { return cellOf((z - gridMinZ_) * invCellZ_); }

// Moves to the neighbour whose boundary comes first, as a fraction of the remaining direction.
// With cells of 10 from 0, x 3 and direction 14 give tx 0.5; z 3 and direction 7 give tz 1, so ix
// advances and x becomes 10. Equal fractions cross a corner and advance both.
bool fieldCollision::nextCell(int& ix, int& iz, _sVector3d& position, _sVector3d& direction,
                              const _sVector3d& end) const {
    const int sx = sign(direction.x), sz = sign(direction.z);
    float tx = kFLT_MAX, tz = kFLT_MAX;
    if (sx != 0) tx = (float(sx == 1 ? ix + 1 : ix) * cellSizeX_ + gridMinX_ - position.x) / direction.x;
    if (sz != 0) tz = (float(sz == 1 ? iz + 1 : iz) * cellSizeZ_ + gridMinZ_ - position.z) / direction.z;
    float t;
    if (tz > tx) {
        ix += sx;
        t = tx;
    } else if (tx > tz) {
        iz += sz;
        t = tz;
    } else {
        ix += sx;
        iz += sz;
        t = tx;
    }
    // An end exactly on the boundary is still looked at in the next cell,
    // which holds the triangles that lie on that boundary.
    if (!(t <= 1.0f)) return false;  // NaN ends the walk too
    // Taking the rest from end again keeps rounding errors from adding up.
    position = position + direction * t;
    direction = end - position;
    return finite(position) && finite(direction);
}

// Visits the cells under the segment in order from a and stops when visit returns true. A segment
// that moves in y alone returns false without visiting a cell.
template <class Visit>
bool fieldCollision::walk(const _sVector3d& a, const _sVector3d& b, Visit visit) const {
    if (triangles_.empty() || !finite(a) || !finite(b)) return false;
    const _sVector3d d = b - a;
    if (d.x == 0.0f && d.z == 0.0f) return false;
    if (!finite(d)) return false;

    // The part of the segment over the grid widened by one cell: the walk
    // starts and ends there, so that far ends cost no steps through cells
    // outside the grid, and every cell inside is still crossed.
    double t0 = 0.0, t1 = 1.0;
    // Narrows t0 to t1 to the part between lo and hi on one axis. For lo -10, hi 170, p -100 and
    // dp 400 that is 0.225 to 0.675. An axis without movement is either inside or rules the
    // segment out.
    auto clip = [&](double p, double dp, double lo, double hi) {
        if (dp == 0.0) return p >= lo && p <= hi;
        double ta = (lo - p) / dp, tb = (hi - p) / dp;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        return t0 <= t1;
    };
    if (!clip(a.x, d.x, double(gridMinX_) - cellSizeX_, double(gridMaxX_) + cellSizeX_) ||
        !clip(a.z, d.z, double(gridMinZ_) - cellSizeZ_, double(gridMaxZ_) + cellSizeZ_))
        return false;
    auto at = [&](double t) {
        return _sVector3d{float(a.x + d.x * t), float(a.y + d.y * t), float(a.z + d.z * t)};
    };
    _sVector3d position = t0 > 0.0 ? at(t0) : a;
    const _sVector3d end = t1 < 1.0 ? at(t1) : b;
    _sVector3d direction = end - position;

    int ix = cellX(position.x), iz = cellZ(position.z);
    // Each step moves at least one coordinate one cell towards the end.
    const int steps = std::abs(cellX(end.x) - ix) + std::abs(cellZ(end.z) - iz) + 2;
    // The count bounds the loop should rounding stall the walk. Cells in the margin are passed
    // over without a visit.
    for (int step = 0; step <= steps; ++step) {
        if (ix >= 0 && ix < kGRID && iz >= 0 && iz < kGRID && visit(cells_[ix * kGRID + iz])) return true;
        if (!nextCell(ix, iz, position, direction, end)) return false;
    }
    return false;
}

bool fieldCollision::intersect(const _sVector3d& a, const _sVector3d& b) const {
    const _sVector3d d = b - a;
    return walk(a, b, [&](const std::vector<const Triangle*>& cell) {
        for (const Triangle* t : cell)
            if (testIntersectionLineSegment(*t, a, d)) return true;
        return false;
    });
}

bool fieldCollision::intersect(ColInfo* hit, const _sVector3d& a, const _sVector3d& b) const {
    const _sVector3d d = b - a;
    return walk(a, b, [&](const std::vector<const Triangle*>& cell) {
        // A miss also returns kNO_HIT, and the comparison is strict, so a cell of misses leaves
        // nearest null and the walk goes on. Smaller s is nearer to a.
        float best = kNO_HIT;
        const Triangle* nearest = nullptr;
        _sVector3d point;
        for (const Triangle* t : cell) {
            _sVector3d p;
            const float s = testIntersectionLineSegment(p, *t, a, d);
            if (s < best) {
                best = s;
                nearest = t;
                point = p;
            }
        }
        if (nearest == nullptr) return false;
        if (hit != nullptr) *hit = {nearest->normal, point};
        return true;
    });
}

// Finds where p + d * t meets the plane, from either side. For p0 at the origin, e0 (4, 0, 0), e1
// (0, 0, 4), p (1, 2, 1) and d (0, -4, 0), denom is -64, t 0.5, v and w 0.25, and the hit (1, 0,
// 1). hit is written on success alone.
float fieldCollision::testIntersectionLineSegment(_sVector3d& hit, const Triangle& tri, const _sVector3d& p,
                                                  const _sVector3d& d) {
    const float denom = -d.dot(tri.normal);
    // Covers a segment parallel to the plane and a triangle without area, whose normal is zero.
    if (denom == 0.0f) return kNO_HIT;
    const _sVector3d ap = p - tri.p0;
    const float t = ap.dot(tri.normal) / denom;
    // Written so that NaN fails every test.
    if (!(t >= 0.0f && t <= 1.0f)) return kNO_HIT;
    const _sVector3d e = ap.cross(d);
    const float v = e.dot(tri.e1) / denom;
    if (!(v >= 0.0f)) return kNO_HIT;
    const float w = -e.dot(tri.e0) / denom;
    if (!(w >= 0.0f) || !(v + w <= 1.0f)) return kNO_HIT;
    hit = p + d * t;
    return t;
}

bool fieldCollision::testIntersectionLineSegment(const Triangle& tri, const _sVector3d& p, const _sVector3d& d) {
    _sVector3d ignored;
    return testIntersectionLineSegment(ignored, tri, p, d) != kNO_HIT;
}

// a, b and c are the corners relative to the query point, and so is out. tri supplies just the
// edges, which a shift does not change.
void fieldCollision::findClosestPoint(_sVector3d& out, const _sVector3d& a, const _sVector3d& b, const _sVector3d& c,
                                      const Triangle& tri) {
    // Voronoi regions of the triangle, the query point at the origin.
    const _sVector3d& ab = tri.e0;
    const _sVector3d& ac = tri.e1;
    const float d1 = -ab.dot(a), d2 = -ac.dot(a);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        out = a;
        return;
    }
    const float d3 = -ab.dot(b), d4 = -ac.dot(b);
    if (d3 >= 0.0f && d4 <= d3) {
        out = b;
        return;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        // With d1 = 4 and d3 = -12 the nearest point lies 4 / 16, a quarter of the way from a to
        // b.
        out = a + ab * (d1 / (d1 - d3));
        return;
    }
    const float d5 = -ab.dot(c), d6 = -ac.dot(c);
    if (d6 >= 0.0f && d5 <= d6) {
        out = c;
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        out = a + ac * (d2 / (d2 - d6));
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) {
        out = b + tri.e2 * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        return;
    }
    // Inside the face va, vb and vc are the weights of a, b and c once divided by their sum.
    const float sum = va + vb + vc;
    if (sum > 0.0f && std::isfinite(sum)) {
        out = a + ab * (vb / sum) + ac * (vc / sum);
        return;
    }
    // A triangle without area (collinear corners): the nearest of its edges.
    out = closestOnSegment(a, b);
    for (const _sVector3d& q : {closestOnSegment(a, c), closestOnSegment(b, c)})
        if (q.getLengthSq() < out.getLengthSq()) out = q;
}

bool fieldCollision::testIntersectionSphere(_sVector3d& hit, const Triangle& tri, const _sVector3d& centre,
                                            float radius) {
    _sVector3d q;
    findClosestPoint(q, tri.p0 - centre, tri.p1 - centre, tri.p2 - centre, tri);
    // Touching counts as a hit, and NaN fails the test.
    if (!(q.getLengthSq() <= radius * radius)) return false;
    hit = centre + q;
    return true;
}

// Covers the square around the circle, cut to the grid. A circle wholly off the grid by a cell or
// more gives an empty range.
template <class Visit>
bool fieldCollision::sphereCells(const _sVector3d& c, float r, Visit visit) const {
    if (triangles_.empty() || !finite(c) || !std::isfinite(r)) return false;
    const int x0 = std::max(cellX(c.x - r), 0), x1 = std::min(cellX(c.x + r), kGRID - 1);
    const int z0 = std::max(cellZ(c.z - r), 0), z1 = std::min(cellZ(c.z + r), kGRID - 1);
    const int cx = cellX(c.x), cz = cellZ(c.z);
    for (int ix = x0; ix <= x1; ++ix) {
        for (int iz = z0; iz <= z1; ++iz) {
            // With cells of 10 from 0 and the centre at (18, 18), cell (2, 2) has its corner at
            // (20, 20), squared distance 8: radius 3 visits it, radius 2.5 does not.
            if (ix != cx && iz != cz) {
                // A diagonal cell counts only when its nearest corner is inside the circle.
                const float x = gridMinX_ + float(ix > cx ? ix : ix + 1) * cellSizeX_ - c.x;
                const float z = gridMinZ_ + float(iz > cz ? iz : iz + 1) * cellSizeZ_ - c.z;
                if (!(x * x + z * z < r * r)) continue;
            }
            if (visit(cells_[ix * kGRID + iz])) return true;
        }
    }
    return false;
}

bool fieldCollision::intersect(const _sVector3d& centre, float radius) const {
    return sphereCells(centre, radius, [&](const std::vector<const Triangle*>& cell) {
        _sVector3d p;
        for (const Triangle* t : cell)
            if (testIntersectionSphere(p, *t, centre, radius)) return true;
        return false;
    });
}

// Appends to hits without clearing it. A triangle can sit in several cells, so visited keeps it
// from being tested and reported twice.
bool fieldCollision::intersect(std::vector<ColInfo>& hits, const _sVector3d& centre, float radius) const {
    std::unordered_set<const Triangle*> visited;
    bool any = false;
    sphereCells(centre, radius, [&](const std::vector<const Triangle*>& cell) {
        for (const Triangle* t : cell) {
            if (!visited.insert(t).second) continue;
            _sVector3d p;
            if (testIntersectionSphere(p, *t, centre, radius)) {
                hits.push_back({t->normal, p});
                any = true;
            }
        }
        // False keeps the search going, so that later cells can add their hits.
        return false;
    });
    return any;
}
