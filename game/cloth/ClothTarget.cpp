/*
 * Turns the first primitive run of a shape into a spring mesh, then finds which vertices of a
 * costume batch lie on that mesh. The constructor does the building: readPolygon checks the file
 * data and fills vertices, triangles and quads, the vertex-to-quad table is made from the quads,
 * and createLink walks that table to sort vertex pairs into structural, shear and bend springs.
 * Rest lengths, distances to pinned vertices and a sorted copy of the positions follow from the
 * finished mesh. match uses just the sorted copy and the vertex count, so it can be called for
 * many batches.
 */
#include "game/cloth/ClothTarget.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "sceneframe/DynamicVertices.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/PrimitiveList.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/VertexArray.h"

namespace {

// A position and a colour word open every record.
constexpr uint32_t kRecordMin = 16;
constexpr float kMatchTolerance = 0.05f;

struct PartToken {
    const char* token;
    int part;
};
// The closing underscore belongs to the token: a name must carry it right after the part to be
// recognised.
constexpr PartToken kPartTokens[] = {
    {"Arm_L_", 0}, {"Arm_R_", 1}, {"Spine_", 2}, {"UpLeg_L_", 3}, {"UpLeg_R_", 4},
};
// "clothTarget_" is skipped unread.
constexpr size_t kPartTokenAt = 12;

// "clothTarget_Arm_L_M3_N_Shape" is compared from its 13th character, "Arm_L_M3...", and gives 0.
// A name of exactly 12 characters leaves an empty rest, which fits no token and gives 5.
int partOf(const std::string& name) {
    if (name.size() < kPartTokenAt) return 5;
    const char* at = name.c_str() + kPartTokenAt;
    for (const PartToken& t : kPartTokens)
        if (std::strncmp(at, t.token, std::strlen(t.token)) == 0) return t.part;
    return 5;
}

// rest[i] belongs to links[i], so this must run after the links are sorted and thinned; reordering
// a link list later would pair springs with the wrong lengths.
void restLengths(const std::vector<hClothTarget::Vec4>& pos, const std::vector<hClothTarget::Link>& links,
                 std::vector<float>& rest) {
    rest.resize(links.size());
    for (size_t i = 0; i < links.size(); ++i) {
        const hClothTarget::Vec4& a = pos[links[i].first];
        const hClothTarget::Vec4& b = pos[links[i].second];
        rest[i] = clothGuardedLength(a.x - b.x, a.y - b.y, a.z - b.z);
    }
}

// std::unique drops just adjacent equals, hence the sort first. Duplicates are normal here, since
// a link is found once from each of its two ends.
void sortUnique(std::vector<hClothTarget::Link>& links) {
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
}

}  // namespace

// The added FLT_MIN is lost in rounding beside any ordinary length: (3, 4, 0) gives 25 / 5 = 5.
float clothGuardedLength(float dx, float dy, float dz) {
    const float squared = dx * dx + dy * dy + dz * dz;
    return squared / (std::sqrt(squared) + FLT_MIN);
}

// A NaN in x or y makes both tests on that axis false, so the next axis decides; a NaN in z gives
// false.
bool hClothTarget::vLess(const V& a, const V& b) {
    if (a.x < b.x) return true;
    if (a.x > b.x) return false;
    if (a.y < b.y) return true;
    if (a.y > b.y) return false;
    return a.z < b.z;
}

hClothTarget::hClothTarget(const _sSerial::_sShapeHeader* header) {
    const _sSerial::_sDisplayList* list = nullptr;
    if (header != nullptr) {
        name = header->name.getText();
        if (header->shape.count > 0 && header->shape.data != nullptr && header->shape.data[0] != nullptr)
            list = header->shape.data[0]->displayList;
    }
    Ints quads, quadList, quadStart;
    // A refused shape leaves quads and the link lists empty, so the steps below run on zero
    // vertices and the object ends as an empty target.
    if (readPolygon(quads, list)) {
        createVertexToPolygonTable(quads, quadList, quadStart);
        createLink(quads, quadList, quadStart);
    } else {
        clearMesh();
    }

    restLengths(bindPos, structLinks, structRest);
    restLengths(bindPos, shearLinks, shearRest);
    restLengths(bindPos, bendLinks, bendRest);

    // Pinned vertices keep the 0 assigned here. A free vertex with pinned ones at distances 3 and
    // 1 gets 1, the smaller square. The search compares all pairs, so its cost grows with the
    // square of the vertex count.
    fixedDistSq.assign(static_cast<size_t>(vertexNum), 0.0f);
    for (int i = 0; i < vertexNum; ++i) {
        if (fixed[i]) continue;
        float best = FLT_MAX;
        for (int j = 0; j < vertexNum; ++j) {
            if (!fixed[j]) continue;
            const float dx = bindPos[i].x - bindPos[j].x, dy = bindPos[i].y - bindPos[j].y,
                        dz = bindPos[i].z - bindPos[j].z;
            best = std::min(best, dx * dx + dy * dy + dz * dz);
        }
        fixedDistSq[i] = best;
    }

    part = partOf(name);

    sortedVertices.resize(static_cast<size_t>(vertexNum));
    // The index field carries the local vertex number through the sort, so match can report it.
    for (int i = 0; i < vertexNum; ++i) sortedVertices[i] = V{bindPos[i].x, bindPos[i].y, bindPos[i].z, i};
    // Positions come from the file and may be NaN, which no strict weak
    // order ranks: the merge sort stays within the array whatever the
    // comparisons answer, where the quick sort may not.
    std::stable_sort(sortedVertices.begin(), sortedVertices.end());
}

void hClothTarget::clearMesh() {
    vertexNum = quadNum = triangleNum = 0;
    bindPos.clear();
    fixed.clear();
    triangles.clear();
}

// Makes all its checks before it writes a member or quads, so a false return leaves nothing half
// filled. A run of zero indices passes and gives a mesh without vertices.
bool hClothTarget::readPolygon(Ints& quads, const _sSerial::_sDisplayList* list) {
    if (list == nullptr || list->geometry == nullptr) return false;
    if (list->primitiveList.count < 1 || list->primitiveList.data == nullptr) return false;
    const _sSerial::_sPrimitiveList* run = list->primitiveList.data[0];
    // The indices are the list's own or those of the list it refers to.
    const _sSerial::_sDisplayList* owner = list->getIndexOwner();
    if (run == nullptr || owner == nullptr) return false;
    const uint64_t available = owner->index.data != nullptr && owner->index.count > 0 ? owner->index.count : 0;
    // The sum is taken in 64 bits, so a large start and count from the file cannot wrap round and
    // pass the test.
    if (uint64_t{run->indexStart} + run->indexNumber > available) return false;

    const _sSerial::_sGeometry* geometry = list->geometry;
    _sSerial::_sVertexArray* array = geometry->getVertexArray();
    const uint32_t stride = geometry->strideSize;
    const auto* records = array != nullptr ? static_cast<const uint8_t*>(array->getBuffer()) : nullptr;
    if (records == nullptr || stride < kRecordMin) return false;
    const uint64_t bytes = _sSerial::vertexArrayBytes(array);

    const uint32_t count = run->indexNumber;
    const uint16_t* index = count > 0 ? owner->index.data + run->indexStart : nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t k = index[i];
        // The index must pass both the geometry's vertex count and the real byte size of the
        // array. With a stride of 24, index 10 needs 240 + 16 = 256 bytes; the rest of the last
        // record is not read and need not be there.
        if (k >= geometry->vertexNumber || uint64_t{k} * stride + kRecordMin > bytes) return false;
    }

    triangleNum = static_cast<int>(count / 3);
    // Local numbers: the distinct indices in ascending order.
    std::vector<uint16_t> distinct(index, index + count);
    // Indices 7, 3, 9, 3 become the list 3, 7, 9, and localOf(9) is then 2. localOf relies on this
    // order and on being asked just for indices from the run.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    vertexNum = static_cast<int>(distinct.size());
    auto localOf = [&distinct](uint16_t k) {
        return static_cast<uint16_t>(std::lower_bound(distinct.begin(), distinct.end(), k) - distinct.begin());
    };

    bindPos.assign(distinct.size(), Vec4{0, 0, 0, 0});
    fixed.assign(distinct.size(), 0);
    for (size_t j = 0; j < distinct.size(); ++j) {
        const uint8_t* record = records + size_t{distinct[j]} * stride;
        float p[3];
        // Copied rather than read through a float pointer, because a byte record need not be
        // aligned for floats.
        std::memcpy(p, record, sizeof p);
        bindPos[j] = Vec4{p[0], p[1], p[2], 0.0f};
        // Colour bytes 0, 0, 255 (the fourth ignored) pin a vertex to the body.
        fixed[j] = record[12] == 0 && record[13] == 0 && record[14] == 255 ? 1 : 0;
    }

    triangles.resize(count);
    for (uint32_t i = 0; i < count; ++i) triangles[i] = localOf(index[i]);

    // Two consecutive triangles a-b-c, a-c-d make the quad a-b-c-d; an odd
    // last triangle belongs to no quad.
    quadNum = triangleNum / 2;
    quads.resize(size_t(quadNum) * 4);
    // Each quad spans six indices. Places 3 and 4 repeat a and c, so they are passed over: 0 1 2 0
    // 2 3 gives the quad 0 1 2 3.
    for (int q = 0; q < quadNum; ++q) {
        const size_t t = size_t(q) * 6;
        quads[q * 4 + 0] = triangles[t];
        quads[q * 4 + 1] = triangles[t + 1];
        quads[q * 4 + 2] = triangles[t + 2];
        quads[q * 4 + 3] = triangles[t + 5];
    }
    return true;
}

// The quads of vertex v end up in quadList from quadStart[v] up to, but not including, quadStart[v
// + 1].
void hClothTarget::createVertexToPolygonTable(const Ints& quads, Ints& quadList, Ints& quadStart) const {
    quadStart.assign(size_t(vertexNum) + 1, 0);
    // Counting one place to the right makes the running sum yield starts: counts 1, 2, 1 become 0,
    // 1, 3, 4. The extra last entry closes the last vertex's range.
    for (int corner : quads) ++quadStart[corner + 1];
    for (int v = 0; v < vertexNum; ++v) quadStart[v + 1] += quadStart[v];
    quadList.assign(quads.size(), 0);
    // A copy of the starts serves as write cursors, leaving quadStart intact. Dividing a corner's
    // place by 4 gives its quad: corner 6 is in quad 1.
    Ints next(quadStart.begin(), quadStart.end() - 1);
    for (size_t i = 0; i < quads.size(); ++i) quadList[next[quads[i]]++] = static_cast<int>(i / 4);
}

// True when the two share a quad edge. The corner before and the corner after are tested, with (at
// + 3) % 4 standing for at - 1 so that corner 0 wraps to 3; the opposite corner, a diagonal, does
// not count. The find succeeds because the table lists only quads that hold the vertex.
bool hClothTarget::isConnected(int vertex, int other, const Ints& quads, const Ints& quadList,
                               const Ints& quadStart) const {
    for (int i = quadStart[vertex]; i < quadStart[vertex + 1]; ++i) {
        const int* quad = &quads[size_t(quadList[i]) * 4];
        const int at = static_cast<int>(std::find(quad, quad + 4, vertex) - quad);
        if (quad[(at + 3) % 4] == other || quad[(at + 1) % 4] == other) return true;
    }
    return false;
}

// emplace leaves an existing key alone, so a vertex keeps the first and smallest ring number it
// was given. The callers must therefore go outward, ring 1 before ring 2.
void hClothTarget::getConnected(std::map<int, int>& found, int vertex, int value, const Ints& quads,
                                const Ints& quadList, const Ints& quadStart) const {
    for (int i = quadStart[vertex]; i < quadStart[vertex + 1]; ++i) {
        const int* quad = &quads[size_t(quadList[i]) * 4];
        const int at = static_cast<int>(std::find(quad, quad + 4, vertex) - quad);
        found.emplace(quad[(at + 3) % 4], value);
        found.emplace(quad[(at + 1) % 4], value);
    }
}

// In a 3 by 3 grid numbered by rows, vertex 0 has ring 1 = {1, 3} and ring 2 = {2, 4, 6}. Vertex 4
// touches both 1 and 3, so 0-4 is a shear link; 2 and 6 touch one each, so 0-2 and 0-6 are bend
// links. Seeding the map with the vertex itself at 0 prevents links from a vertex to itself.
void hClothTarget::addLink(int vertex, const Ints& quads, const Ints& quadList, const Ints& quadStart) {
    std::map<int, int> found{{vertex, 0}};
    getConnected(found, vertex, 1, quads, quadList, quadStart);
    Ints ring1;
    for (const auto& [v, ring] : found)
        if (ring == 1) ring1.push_back(v);
    for (int w : ring1) getConnected(found, w, 2, quads, quadList, quadStart);

    // Smaller number first, so the pair is the same from either end and sortUnique can merge the
    // two.
    auto pair = [vertex](int other) {
        return Link{static_cast<uint16_t>(std::min(vertex, other)), static_cast<uint16_t>(std::max(vertex, other))};
    };
    for (int w : ring1) structLinks.push_back(pair(w));
    for (const auto& [u, ring] : found) {
        if (ring != 2) continue;
        int shared = 0;
        for (int w : ring1)
            if (isConnected(u, w, quads, quadList, quadStart)) ++shared;
        // Two edges to v's ring across a quad's diagonal; otherwise two
        // edges away in a line.
        (shared >= 2 ? shearLinks : bendLinks).push_back(pair(u));
    }
}

void hClothTarget::createLink(const Ints& quads, const Ints& quadList, const Ints& quadStart) {
    for (int v = 0; v < vertexNum; ++v) addLink(v, quads, quadList, quadStart);
    sortUnique(structLinks);
    sortUnique(shearLinks);
    sortUnique(bendLinks);
}

// One target vertex may pair with several batch vertices and the other way round. Pairs are
// appended even when the result is false, so a caller must then discard what was added to out.
bool hClothTarget::match(std::vector<Link>& out, const KScene::DynamicVertices* batch) const {
    const int n = vertexNum;
    if (n <= 0 || batch == nullptr) return false;
    const char* records = batch->getVertexArray();
    const int stride = batch->getStrideSize();
    const int count = batch->getVertexNumber();
    // Pairs hold 16-bit vertex numbers: a batch past them is not this cloth's.
    if (records == nullptr || stride < 12 || count <= 0 || count > 65536) return false;

    out.reserve(out.size() + static_cast<size_t>(n * 1.1));
    std::vector<uint8_t> paired(static_cast<size_t>(n), 0);
    const std::vector<V>& sorted = sortedVertices;
    for (int j = 0; j < count; ++j) {
        float p[3];
        std::memcpy(p, records + size_t(j) * stride, sizeof p);
        const V low{p[0] - kMatchTolerance, p[1] - kMatchTolerance, p[2] - kMatchTolerance, 0};
        const V high{p[0] + kMatchTolerance, p[1] + kMatchTolerance, p[2] + kMatchTolerance, 0};
        // Narrow the range that can hold a vertex within the tolerance: it
        // lies strictly between low and high in the sorted order.
        int lo = 0, hi = n - 1;
        // Each move drops vertices wholly above high or below low; the first mid between the two
        // ends the search, and everything left from lo to hi is scanned. The ends are inclusive,
        // so a single-vertex target is still tested.
        do {
            const int mid = (lo + hi) / 2;
            if (vLess(high, sorted[mid]))
                hi = mid;
            else if (vLess(sorted[mid], low))
                lo = mid;
            else
                break;
        } while (hi - lo > 1);
        for (int k = lo; k <= hi; ++k) {
            const V& v = sorted[k];
            // The sorted range is not yet a box: for a point at (1, 0, 0), a vertex at (1, 9, 0)
            // lies between low and high by its x alone, and only the test on y rejects it.
            if (std::fabs(p[0] - v.x) < kMatchTolerance && std::fabs(p[1] - v.y) < kMatchTolerance &&
                std::fabs(p[2] - v.z) < kMatchTolerance) {
                out.emplace_back(static_cast<uint16_t>(v.index), static_cast<uint16_t>(j));
                paired[v.index] = 1;
            }
        }
    }
    // Coverage is asked of the target alone; batch vertices without a partner do not matter.
    return std::all_of(paired.begin(), paired.end(), [](uint8_t m) { return m != 0; });
}
