/*
 * Builds the connectivity of one cloth shape and copies it into arrays the caller supplies. exec
 * reads the chosen shape's index run as separate corners, merges corners at the same position into
 * cloth vertices, forms quads, derives the three kinds of links from the quads' edges, and last
 * cuts the quads into triangles. The steps share the member arrays and depend on that order,
 * because polygonIndex changes from quads to triangles at the end. The getters give the finished
 * state, so they belong after exec.
 */
#include "game/cloth/MkCloth.h"

#include <algorithm>
#include <cstring>

#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/PrimitiveList.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/VertexArray.h"

namespace {

// A position and a colour word open every record.
constexpr uint32_t kRecordMin = 16;

// The comparison is exact, without tolerance. 0 and -0 count as equal, while a NaN equals nothing,
// so a corner with one becomes a vertex of its own and cannot be found pinned.
bool samePlace(float ax, float ay, float az, float bx, float by, float bz) {
    return ax == bx && ay == by && az == bz;
}

void sortUnique(std::vector<mkCloth::Link>& links) {
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
}

// The cursor is a reference, so consecutive calls write on where the last one stopped, two values
// per link.
void appendLinks(const std::vector<mkCloth::Link>& links, unsigned long*& out) {
    for (const mkCloth::Link& l : links) {
        *out++ = static_cast<unsigned long>(l.first);
        *out++ = static_cast<unsigned long>(l.second);
    }
}

}  // namespace

// Null when any step on the way to the buffer is absent. getVertex compares a caller's address
// with this one before reading through it.
const void* clothShapeVertexData(const _sSerial::_sShape* shape) {
    if (shape == nullptr || shape->displayList == nullptr || shape->displayList->geometry == nullptr) return nullptr;
    _sSerial::_sVertexArray* array = shape->displayList->geometry->getVertexArray();
    return array != nullptr ? array->getBuffer() : nullptr;
}

mkCloth::mkCloth(const VBInfo& info, long part, long shape) { exec(info, part, shape); }

// Can be run again on the same object, as it starts by emptying the old results. When no quad can
// be read, polygonNum is 0 and the later steps find nothing to do. triangulate must stay last: the
// link search needs polygonStart and the quad corners, and triangulate replaces both.
void mkCloth::exec(VBInfo info, long part, long shape) {
    terminate();
    vbAddress = info.vbAddress;
    partNum = info.partNum;
    shapeNum = info.shapeNum;
    shapeHeader = info.shapeHeader;
    partIndex = part;
    shapeIndex = shape;
    readPolygon();
    createVertexToPolygonTable();
    createLink();
    triangulate();
}

// fixCorner and the link lists grow by appending, so without this a second exec would mix two
// shapes.
void mkCloth::terminate() {
    cornerList.clear();
    vertexPos.clear();
    polygonStart.clear();
    polygonIndex.clear();
    vertexPolygon.clear();
    vertexPolygonStart.clear();
    structLink.clear();
    shearLink.clear();
    bendLink.clear();
    fixCorner.clear();
    fixation.clear();
    vertexNum = 0;
    polygonNum = polygonIndexNum = 0;
}

// out must have room for vertexNum entries.
void mkCloth::getFixation(bool* out) const {
    for (unsigned int v = 0; v < vertexNum; ++v) out[v] = fixation[v];
}

// Structural links come first, then shear, then bend, with no separators. out needs two entries
// per link over all three lists.
void mkCloth::getLinks(unsigned long* out) const {
    appendLinks(structLink, out);
    appendLinks(shearLink, out);
    appendLinks(bendLink, out);
}

// After exec polygonNum counts triangles, so two quads give four triangles and 12 entries.
void mkCloth::getPolygonIndex(unsigned long* out) const {
    for (int i = 0; i < 3 * polygonNum; ++i) out[i] = static_cast<unsigned long>(polygonIndex[i]);
}

// Returns the number of corners read, or 0 with polygonNum 0 when a check fails. The checks run in
// the order of the lookups, so an index is tested before it is used and a pointer before it is
// followed.
unsigned long mkCloth::getVertex() {
    polygonNum = 0;
    if (partIndex < 0 || static_cast<unsigned long>(partIndex) >= partNum || shapeHeader == nullptr ||
        shapeNum == nullptr || vbAddress == nullptr)
        return 0;
    const _sSerial::_sShapeHeader* header = shapeHeader[partIndex];
    if (header == nullptr || shapeIndex < 0 || static_cast<unsigned long>(shapeIndex) >= shapeNum[partIndex] ||
        shapeIndex >= header->shape.count || header->shape.data == nullptr || vbAddress[partIndex] == nullptr)
        return 0;
    const _sSerial::_sShape* shape = header->shape.data[shapeIndex];
    const _sSerial::_sDisplayList* list = shape != nullptr ? shape->displayList : nullptr;
    if (list == nullptr || list->geometry == nullptr || list->primitiveList.count < 1 ||
        list->primitiveList.data == nullptr || list->primitiveList.data[0] == nullptr)
        return 0;
    const _sSerial::_sDisplayList* owner = list->getIndexOwner();
    const _sSerial::_sPrimitiveList& run = *list->primitiveList.data[0];
    const uint64_t available = owner != nullptr && owner->index.data != nullptr && owner->index.count > 0
                                   ? static_cast<uint64_t>(owner->index.count)
                                   : 0;
    // 64-bit arithmetic keeps a large start plus count from wrapping below the limit.
    if (uint64_t{run.indexStart} + run.indexNumber > available) return 0;

    // The records are read where the description says; they are bounded by
    // what the geometry's array holds, so the address must be that array's.
    const _sSerial::_sGeometry& geometry = *list->geometry;
    const auto* records = static_cast<const uint8_t*>(vbAddress[partIndex][shapeIndex]);
    const uint32_t stride = geometry.strideSize;
    if (records == nullptr || records != clothShapeVertexData(shape) || stride < kRecordMin) return 0;
    const uint64_t bytes = _sSerial::vertexArrayBytes(geometry.getVertexArray());

    const uint32_t n = run.indexNumber;
    const uint16_t* index = n > 0 ? owner->index.data + run.indexStart : nullptr;
    for (uint32_t i = 0; i < n; ++i)
        if (index[i] >= geometry.vertexNumber || uint64_t{index[i]} * stride + kRecordMin > bytes) return 0;

    // Six indices make a quad: 20 give three quads, and the two left over still enter cornerList
    // and can become vertices that belong to no quad.
    polygonNum = static_cast<int>(n / 6);
    cornerList.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* record = records + size_t{index[i]} * stride;
        float xyz[3];
        std::memcpy(xyz, record, sizeof xyz);
        cornerList[i] = Corner{xyz[0], xyz[1], xyz[2], 0};
        // Corner numbers are kept because cloth vertices do not exist yet; assignClothVertex later
        // carries the pin over by position.
        if (record[12] == 0 && record[13] == 0 && record[14] == 255) fixCorner.push_back(static_cast<int>(i));
    }
    return n;
}

// Numbers the positions in order of first appearance: corners A B C A C D get vertices 0 1 2 0 2
// 3. Merging goes by position, not by index, so records that differ in their other data still
// share a vertex. count must not exceed the size of cornerList.
unsigned long mkCloth::assignClothVertex(unsigned long count) {
    vertexPos.clear();
    for (unsigned long i = 0; i < count; ++i) {
        Corner& c = cornerList[i];
        // The current size means "not found" and is also the number the new vertex gets if it is
        // added.
        size_t found = vertexPos.size();
        for (size_t v = 0; v < vertexPos.size(); ++v)
            if (samePlace(c.x, c.y, c.z, vertexPos[v].x, vertexPos[v].y, vertexPos[v].z)) {
                found = v;
                break;
            }
        if (found == vertexPos.size()) vertexPos.push_back(Position{c.x, c.y, c.z});
        c.vertex = static_cast<int>(found);
    }
    vertexNum = static_cast<unsigned int>(vertexPos.size());
    // One pinned corner at a position is enough to pin the merged vertex, even if other records
    // there have another colour.
    fixation.assign(vertexNum, false);
    for (unsigned int v = 0; v < vertexNum; ++v)
        for (int k : fixCorner) {
            const Corner& c = cornerList[static_cast<size_t>(k)];
            if (samePlace(c.x, c.y, c.z, vertexPos[v].x, vertexPos[v].y, vertexPos[v].z)) {
                fixation[v] = true;
                break;
            }
        }
    return vertexNum;
}

// Needs the corners' vertex numbers to be assigned already. On false polygonIndexNum keeps the 0
// that terminate set.
bool mkCloth::readPolygon() {
    getVertexInfo();
    if (polygonNum == 0) return false;
    polygonIndexNum = 4 * polygonNum;
    polygonStart.resize(static_cast<size_t>(polygonNum) + 1);
    // The extra entry lets the end of polygon q be read as the start of q + 1, for the last one
    // too.
    for (int q = 0; q <= polygonNum; ++q) polygonStart[static_cast<size_t>(q)] = 4 * q;
    polygonIndex.resize(static_cast<size_t>(polygonIndexNum));
    // Triangles a-b-c and a-c-d hold the quad at places 0, 1, 2 and 5; quad 1 thus takes corners
    // 6, 7, 8 and 11.
    static constexpr int kCorner[4] = {0, 1, 2, 5};
    for (int q = 0; q < polygonNum; ++q)
        for (int k = 0; k < 4; ++k)
            polygonIndex[static_cast<size_t>(4 * q + k)] = cornerList[static_cast<size_t>(6 * q + kCorner[k])].vertex;
    return true;
}

// Counts the polygons at each vertex one slot to the right, sums the counts into start positions,
// then files each polygon under its corners. fill advances as entries are written, so
// vertexPolygonStart keeps the range bounds that the link search reads.
void mkCloth::createVertexToPolygonTable() {
    vertexPolygonStart.assign(static_cast<size_t>(vertexNum) + 1, 0);
    for (int i = 0; i < polygonIndexNum; ++i) ++vertexPolygonStart[static_cast<size_t>(polygonIndex[i]) + 1];
    for (unsigned int v = 0; v < vertexNum; ++v) vertexPolygonStart[v + 1] += vertexPolygonStart[v];
    vertexPolygon.assign(static_cast<size_t>(polygonIndexNum), 0);
    std::vector<int> fill(vertexPolygonStart.begin(), vertexPolygonStart.end() - 1);
    for (int p = 0; p < polygonNum; ++p)
        for (int i = polygonStart[static_cast<size_t>(p)]; i < polygonStart[static_cast<size_t>(p) + 1]; ++i)
            vertexPolygon[static_cast<size_t>(fill[static_cast<size_t>(polygonIndex[i])]++)] = p;
}

// Returns the corners before and after the vertex round polygon p, which must contain it. Adding k
// - 1 instead of subtracting 1 avoids a negative remainder: with k = 4 and at = 0 the places are 3
// and 1.
std::pair<int, int> mkCloth::neighbours(int p, int vertex) const {
    const int start = polygonStart[static_cast<size_t>(p)];
    const int k = polygonStart[static_cast<size_t>(p) + 1] - start;
    int at = 0;
    while (at < k && polygonIndex[static_cast<size_t>(start + at)] != vertex) ++at;
    return {polygonIndex[static_cast<size_t>(start + (at + k - 1) % k)],
            polygonIndex[static_cast<size_t>(start + (at + 1) % k)]};
}

// Vertices already in the map keep their value, so filling ring 1 before ring 2 leaves each at its
// shortest distance.
void mkCloth::getConnected(std::map<int, int>& ring, int vertex, int value) const {
    for (int i = vertexPolygonStart[static_cast<size_t>(vertex)]; i < vertexPolygonStart[static_cast<size_t>(vertex) + 1];
         ++i) {
        const auto [before, after] = neighbours(vertexPolygon[static_cast<size_t>(i)], vertex);
        ring.emplace(before, value);
        ring.emplace(after, value);
    }
}

bool mkCloth::isConnected(int vertex, int other) const {
    for (int i = vertexPolygonStart[static_cast<size_t>(vertex)]; i < vertexPolygonStart[static_cast<size_t>(vertex) + 1];
         ++i) {
        const auto [before, after] = neighbours(vertexPolygon[static_cast<size_t>(i)], vertex);
        if (before == other || after == other) return true;
    }
    return false;
}

// For two quads side by side, 0 1 2 above 3 4 5, vertex 0 has the direct neighbours 1 and 3.
// Vertex 4 touches both, so 0-4 is a shear link; vertex 2 touches only 1, so 0-2 is a bend link.
void mkCloth::addLink(int v) {
    std::map<int, int> ring{{v, 0}};
    getConnected(ring, v, 1);
    std::vector<int> first;
    for (const auto& [w, value] : ring)
        if (w != v) first.push_back(w);
    for (int w : first) getConnected(ring, w, 2);
    for (int w : first) structLink.emplace_back(std::min(v, w), std::max(v, w));
    for (const auto& [u, value] : ring) {
        if (value != 2) continue;
        int c = 0;
        for (int w : first)
            if (isConnected(u, w)) ++c;
        (c >= 2 ? shearLink : bendLink).emplace_back(std::min(v, u), std::max(v, u));
    }
}

void mkCloth::createLink() {
    for (unsigned int v = 0; v < vertexNum; ++v) addLink(static_cast<int>(v));
    sortUnique(structLink);
    sortUnique(shearLink);
    sortUnique(bendLink);
}

// Cuts a polygon into a fan from its first corner: a b c d gives a b c and a c d. From here on
// polygonNum and polygonIndexNum describe triangles.
void mkCloth::triangulate() {
    std::vector<int> triangles;
    for (int p = 0; p < polygonNum; ++p) {
        const int start = polygonStart[static_cast<size_t>(p)];
        const int k = polygonStart[static_cast<size_t>(p) + 1] - start;
        for (int j = 0; j + 2 < k; ++j) {
            triangles.push_back(polygonIndex[static_cast<size_t>(start)]);
            triangles.push_back(polygonIndex[static_cast<size_t>(start + j + 1)]);
            triangles.push_back(polygonIndex[static_cast<size_t>(start + j + 2)]);
        }
    }
    polygonIndex = std::move(triangles);
    polygonNum = static_cast<int>(polygonIndex.size() / 3);
    polygonIndexNum = 3 * polygonNum;
    // The old starts no longer fit the new index list, and neighbours depends on them, so link
    // queries cannot be made again until the next exec.
    polygonStart.clear();
}
