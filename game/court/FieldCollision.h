// The stadium's solid surfaces as a flat list of triangles indexed by a
// uniform 16 x 16 grid over the court plane (x, z). The court (`field`)
// derives from fieldCollision, so the ball's wall check, the players and the
// camera director ask `field::intersect`.
//
// The triangles come from the stage's collision model, which is outside
// data: short index lists, indices past the vertices and non-finite corners
// give no triangle, and every query ends within the cells between its ends.
#pragma once

#include <vector>

#include "src/serial/Math.h"

namespace _sSerial {
class _sDisplayList;
}
namespace KScene {
class SceneDatabase;
}

struct Triangle {
    Triangle(const _sSerial::_sVector3d& p0, const _sSerial::_sVector3d& p1, const _sSerial::_sVector3d& p2);
    Triangle(const Triangle&) = default;
    Triangle& operator=(const Triangle&) = default;

    _sSerial::_sVector3d p0, p1, p2;
    _sSerial::_sVector3d e0;  // p1 - p0
    _sSerial::_sVector3d e1;  // p2 - p0
    _sSerial::_sVector3d e2;  // p2 - p1
    // e0 x e1, not normalised: its direction follows the winding.
    _sSerial::_sVector3d normal;
    _sSerial::_sVector3d min;
    _sSerial::_sVector3d max;
};

struct ColInfo {
    _sSerial::_sVector3d normal;  // the hit triangle's, not normalised
    _sSerial::_sVector3d point;
};

class fieldCollision {
public:
    static constexpr int kGRID = 16;
    // No hit, from the parametric segment test.
    static constexpr float kNO_HIT = 3.4028235e38f;

    fieldCollision();

    // Display list 0 of the collision model read as a triangle strip.
    void createCollisionTriangleList(KScene::SceneDatabase* db);
    void createCollisionTriangleList(const _sSerial::_sDisplayList* list);
    // Empties the list and every cell (stage release).
    void terminateCollision();

    // True when the segment a-b touches any triangle.
    bool intersect(const _sSerial::_sVector3d& a, const _sSerial::_sVector3d& b) const;
    // The nearest hit of the first cell along a-b that holds one.
    bool intersect(ColInfo* hit, const _sSerial::_sVector3d& a, const _sSerial::_sVector3d& b) const;
    // True when a triangle comes within radius of centre.
    bool intersect(const _sSerial::_sVector3d& centre, float radius) const;
    // Appends one record per triangle within radius (each once); the vector
    // is not cleared first.
    bool intersect(std::vector<ColInfo>& hits, const _sSerial::_sVector3d& centre, float radius) const;

    // p: segment start, d: segment vector. Both faces hit; 0 <= t <= 1.
    static bool testIntersectionLineSegment(const Triangle& tri, const _sSerial::_sVector3d& p,
                                            const _sSerial::_sVector3d& d);
    // The parameter t of the hit with the point in hit, or kNO_HIT.
    static float testIntersectionLineSegment(_sSerial::_sVector3d& hit, const Triangle& tri,
                                             const _sSerial::_sVector3d& p, const _sSerial::_sVector3d& d);
    static bool testIntersectionSphere(_sSerial::_sVector3d& hit, const Triangle& tri,
                                       const _sSerial::_sVector3d& centre, float radius);
    // a, b, c: the triangle's corners relative to the query point; out: the
    // triangle's point nearest to it, in the same coordinates.
    static void findClosestPoint(_sSerial::_sVector3d& out, const _sSerial::_sVector3d& a,
                                 const _sSerial::_sVector3d& b, const _sSerial::_sVector3d& c, const Triangle& tri);
    // One step of the grid walk towards end; false when end lies in the
    // current cell (or a value is not finite).
    bool nextCell(int& ix, int& iz, _sSerial::_sVector3d& position, _sSerial::_sVector3d& direction,
                  const _sSerial::_sVector3d& end) const;

    // The grid bounds; the ball's wall check takes them as the stadium area.
    float getGridMinX() const { return gridMinX_; }
    float getGridMinZ() const { return gridMinZ_; }
    float getGridMaxX() const { return gridMaxX_; }
    float getGridMaxZ() const { return gridMaxZ_; }
    const std::vector<Triangle>& getTriangles() const { return triangles_; }
    const std::vector<const Triangle*>& getCell(int ix, int iz) const { return cells_[ix * kGRID + iz]; }

private:
    // Calls visit(cell) for every grid cell the segment crosses, in order,
    // until visit returns true; true then.
    template <class Visit>
    bool walk(const _sSerial::_sVector3d& a, const _sSerial::_sVector3d& b, Visit visit) const;
    template <class Visit>
    bool sphereCells(const _sSerial::_sVector3d& centre, float radius, Visit visit) const;
    // The cell coordinate of x (z): clamped to -1..16 so that far values
    // stay outside the grid; NaN gives -1.
    int cellX(float x) const;
    int cellZ(float z) const;

    std::vector<Triangle> triangles_;
    std::vector<const Triangle*> cells_[kGRID * kGRID];
    float gridMinX_;
    float gridMinZ_;
    float gridMaxX_;
    float gridMaxZ_;
    float cellSizeX_ = 0.0f;
    float cellSizeZ_ = 0.0f;
    float invCellX_ = 0.0f;
    float invCellZ_ = 0.0f;
};
