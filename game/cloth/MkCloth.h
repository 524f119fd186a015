// The older cloth family's part description and its topology builder.
//
// `VBInfo` lists, per costume part, the shape header matched in the
// cloth-target database and, per shape, the address of its vertex data.
// `mkCloth` turns one shape of one part into what one `clothModel` needs:
// the distinct vertices (corners merged by exactly equal position), which
// are pinned, the quads' fan triangles and three families of links.
//
// The shape comes from a file: a part or shape the description does not
// hold, a missing display list or geometry, records shorter than a position
// and a colour, an index run past its index array or an index past the
// vertex records give an empty builder (no vertex, no link, no triangle).
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace _sSerial {
class _sShape;
class _sShapeHeader;
}  // namespace _sSerial

struct VBInfo {
    // Per part, per shape of its header: the shape's vertex data.
    const void*** vbAddress = nullptr;
    unsigned int partNum = 0;
    // Per part: shapes of its header (0 for a part that matched nothing).
    unsigned int* shapeNum = nullptr;
    _sSerial::_sShapeHeader** shapeHeader = nullptr;
};

// The vertex data of a shape, as its geometry's vertex array reports it;
// null when the shape has none.
const void* clothShapeVertexData(const _sSerial::_sShape* shape);

class mkCloth {
public:
    struct Corner {
        float x, y, z;
        int vertex;
    };
    struct Position {
        float x, y, z;
    };
    using Link = std::pair<int, int>;

    mkCloth(const VBInfo& info, long part, long shape);
    ~mkCloth() { terminate(); }
    mkCloth(const mkCloth&) = delete;
    mkCloth& operator=(const mkCloth&) = delete;

    void exec(VBInfo info, long part, long shape);
    // vertexNum flags.
    void getFixation(bool* out) const;
    // Two values a link: structural, then shear, then bend links.
    void getLinks(unsigned long* out) const;
    // 3 x polygonNum vertex numbers.
    void getPolygonIndex(unsigned long* out) const;
    void terminate();

    std::vector<Corner> cornerList;
    unsigned int vertexNum = 0;
    std::vector<Position> vertexPos;
    int polygonNum = 0;
    int polygonIndexNum = 0;
    std::vector<int> polygonStart;
    std::vector<int> polygonIndex;
    std::vector<int> vertexPolygon;
    std::vector<int> vertexPolygonStart;
    long partIndex = 0;
    long shapeIndex = 0;
    const void*** vbAddress = nullptr;
    unsigned int partNum = 0;
    unsigned int* shapeNum = nullptr;
    _sSerial::_sShapeHeader** shapeHeader = nullptr;
    std::vector<Link> structLink;
    std::vector<Link> shearLink;
    std::vector<Link> bendLink;
    std::vector<int> fixCorner;
    std::vector<bool> fixation;

private:
    bool readPolygon();
    unsigned long getVertexInfo() { return assignClothVertex(getVertex()); }
    unsigned long getVertex();
    unsigned long assignClothVertex(unsigned long count);
    void createVertexToPolygonTable();
    void createLink();
    void addLink(int vertex);
    void getConnected(std::map<int, int>& ring, int vertex, int value) const;
    bool isConnected(int vertex, int other) const;
    // The corners before and after vertex in polygon p, at its first
    // occurrence there.
    std::pair<int, int> neighbours(int p, int vertex) const;
    void triangulate();
};
