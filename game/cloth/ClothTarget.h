// hClothTarget: the simulation mesh of one piece of cloth of one costume
// variant (a sleeve, the shirt body or a leg of the shorts), built once from
// a shape header of the cloth-target file and read-only afterwards: bind
// positions, the vertices fixed to the body, three families of springs with
// their rest lengths, the triangles for normals, and the part index from the
// shape's name. `match` finds which vertices of a costume batch it drives.
//
// The file is outside data: a shape whose index run leaves its index array,
// whose indices name vertices the geometry does not hold, whose records are
// shorter than a position and a colour, or that lacks a display list or
// geometry, gives an empty target, which matches no batch.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace _sSerial {
class _sDisplayList;
class _sShapeHeader;
}  // namespace _sSerial

namespace KScene {
class DynamicVertices;
}

// The length of d guarded against zero: |d|^2 / (|d| + smallest normal
// float), so a zero vector gives 0 instead of a division by zero.
float clothGuardedLength(float dx, float dy, float dz);

class hClothTarget {
public:
    // Pairs of local vertex numbers, (smaller, larger) in the link lists.
    using Link = std::pair<uint16_t, uint16_t>;

    struct alignas(16) Vec4 {
        float x, y, z, w;
    };

    struct V {
        float x, y, z;
        int index;
        bool operator<(const V& other) const { return vLess(*this, other); }
    };

    explicit hClothTarget(const _sSerial::_sShapeHeader* header);
    hClothTarget(const hClothTarget&) = delete;
    hClothTarget& operator=(const hClothTarget&) = delete;

    // Appends (target vertex, batch vertex) for every pair of vertices
    // strictly within 0.05 of each other on all three axes; true when every
    // target vertex was paired. A target without vertices, or a batch
    // without positions to read, matches nothing.
    bool match(std::vector<Link>& out, const KScene::DynamicVertices* batch) const;

    // Lexicographic by x, y, z with strict float comparisons.
    static bool vLess(const V& a, const V& b);

    std::string name;
    int vertexNum = 0;
    int quadNum = 0;
    std::vector<Vec4> bindPos;
    std::vector<uint8_t> fixed;
    // For a free vertex the smallest squared distance to a fixed one (the
    // largest float when there is none); 0 for a fixed vertex.
    std::vector<float> fixedDistSq;
    std::vector<Link> structLinks;
    std::vector<Link> shearLinks;
    std::vector<Link> bendLinks;
    std::vector<float> structRest;
    std::vector<float> shearRest;
    std::vector<float> bendRest;
    // Three local vertex numbers per triangle, in index-list order.
    std::vector<uint16_t> triangles;
    int triangleNum = 0;
    // 0 left sleeve, 1 right sleeve, 2 body, 3 left leg, 4 right leg, 5 none.
    int part = 5;
    std::vector<V> sortedVertices;

private:
    // Quads are four local vertex numbers each; quadList and quadStart
    // list, for each vertex, the quads that hold it.
    using Ints = std::vector<int>;
    bool readPolygon(Ints& quads, const _sSerial::_sDisplayList* list);
    void createVertexToPolygonTable(const Ints& quads, Ints& quadList, Ints& quadStart) const;
    void createLink(const Ints& quads, const Ints& quadList, const Ints& quadStart);
    void addLink(int vertex, const Ints& quads, const Ints& quadList, const Ints& quadStart);
    void getConnected(std::map<int, int>& found, int vertex, int value, const Ints& quads, const Ints& quadList,
                      const Ints& quadStart) const;
    bool isConnected(int vertex, int other, const Ints& quads, const Ints& quadList, const Ints& quadStart) const;
    void clearMesh();
};
