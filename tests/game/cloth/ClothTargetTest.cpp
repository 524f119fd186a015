// Cloth targets built from cloth-target scene databases written in the
// test: the mesh read from the shape, its three link families, rest
// lengths, distances to the pinned vertices, the part from the name, the
// faults of a malformed file, and the matching against costume batches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/cloth/ClothTarget.h"
#include "sceneframe/Batch.h"
#include "sceneframe/Shape.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/PrimitiveList.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/VertexArray.h"
#include "runtime/object/Serializer.h"
#include "tests/game/cloth/ClothTestSupport.h"
#include "tests/sceneframe/FakeBatch.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tools/writers/ClothFixture.h"

namespace {

using _sSerial::_sVector3d;
using clothfixture::TargetMesh;
using Link = hClothTarget::Link;
using Links = std::vector<Link>;

// Tests hand each database they build or read to dbs_, and TearDown unlinks them after the test
// body has ended, so a target, header or batch used in the body never outlives its database.
class ClothTargetTest : public ::testing::Test {
protected:
    void SetUp() override { serialtest::startObjectSystem(); }
    void TearDown() override {
        for (auto* db : dbs_) db->unlink();
    }
    // The database stays until the test ends; the target is built from the
    // shape header of the first mesh.
    _sSerial::_sShapeHeader* header(const std::vector<TargetMesh>& meshes, int which = 0) {
        _sSerial::_sSceneDatabase* db = clothfixture::buildTargets(meshes);
        // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and this
        // function has to return a pointer.
        EXPECT_NE(db, nullptr);
        dbs_.push_back(db);
        // Headers stand in mesh order, so which is also an index into meshes. Each call builds a
        // new database, and a header changed by one test case leaves the next one untouched.
        return db->shapeHeader.data[which];
    }
    // The vector type is spelled out so that the call resolves to the overload above and not to
    // this one again.
    _sSerial::_sShapeHeader* header(const TargetMesh& mesh) { return header(std::vector<TargetMesh>{mesh}); }
    // Also takes the databases that tests read from files or build as costumes. One that is not
    // added here is not unlinked at the end.
    std::vector<_sSerial::_sSceneDatabase*> dbs_;
};

// A unit quad in the plane z = 0 with its corners listed around the edge: 0 and 1 on top, 2 and 3
// below them. The top edge is pinned. Tests change single fields of the result, so their expected
// values depend on this numbering.
TargetMesh square(const std::string& name = "clothTarget_Spine_M1_N_Shape") {
    TargetMesh mesh;
    mesh.name = name;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, -1, 0}, {0, -1, 0}};
    // One entry per position. A test that appends a position appends its flag here as well.
    mesh.pinned = {true, true, false, false};
    clothfixture::addQuad(mesh, 0, 1, 2, 3);
    return mesh;
}

// Counts the links that touch v at either end. For the square's edges {0,1}, {0,3}, {1,2}, {2,3}
// and v = 0 that is 2.
int linksOf(const Links& links, uint16_t v) {
    return static_cast<int>(std::count_if(links.begin(), links.end(), [v](const Link& l) { return l.first == v || l.second == v; }));
}

// Holds when each link has its smaller vertex first and each link is strictly above the one
// before. The first rule gives an undirected pair a single spelling and excludes a link from a
// vertex to itself; the second excludes repeats, so {0,1}, {0,1} fails. An empty list passes.
bool sortedUnique(const Links& links) {
    for (size_t i = 0; i < links.size(); ++i) {
        if (links[i].first >= links[i].second) return false;
        if (i > 0 && !(links[i - 1] < links[i])) return false;
    }
    return true;
}

TEST_F(ClothTargetTest, OneQuadHasFourEdgesTwoDiagonalsAndNoBends) {
    hClothTarget t(header(square()));
    EXPECT_EQ(t.name, "clothTarget_Spine_M1_N_Shape");
    EXPECT_EQ(t.part, 2);
    EXPECT_EQ(t.vertexNum, 4);
    EXPECT_EQ(t.triangleNum, 2);
    EXPECT_EQ(t.quadNum, 1);
    // The whole list is compared, so this fixes the order of the links as well as their presence.
    // The rest lengths are matched to the links by position and depend on that order.
    EXPECT_EQ(t.structLinks, (Links{{0, 1}, {0, 3}, {1, 2}, {2, 3}}));
    // The two triangles share the side 0-2, but no triangle has the side 1-3. Finding both
    // diagonals, and keeping 0-2 out of the structural links, takes the pair of triangles as one
    // quad.
    EXPECT_EQ(t.shearLinks, (Links{{0, 2}, {1, 3}}));
    EXPECT_TRUE(t.bendLinks.empty());
    EXPECT_EQ(t.structRest, (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    ASSERT_EQ(t.shearRest.size(), 2u);
    // The root of 2 has no exact float, hence the margin; the unit edges above can be compared
    // exactly.
    EXPECT_NEAR(t.shearRest[0], std::sqrt(2.0f), 1e-6f);
    EXPECT_EQ(t.triangles, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(t.fixed, (std::vector<uint8_t>{1, 1, 0, 0}));
    // Vertex 2 lies 1 below vertex 1; vertex 3 1 below vertex 0.
    EXPECT_EQ(t.fixedDistSq, (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
}

// Vertices are numbered along the rows, three to a row, so 4 is the centre, 0 a corner, 2 the end
// of the first row and 6 the end of the first column.
TEST_F(ClothTargetTest, GridCentreAndCornerLinks) {
    hClothTarget t(header(clothfixture::gridMesh("clothTarget_Spine_M2_N_Shape", 3, 3)));
    ASSERT_EQ(t.vertexNum, 9);
    EXPECT_EQ(linksOf(t.structLinks, 4), 4);
    EXPECT_EQ(linksOf(t.shearLinks, 4), 4);
    // A bend link joins vertices two steps apart in a row or column. The centre is the middle of
    // such spans and has no vertex two steps away.
    EXPECT_EQ(linksOf(t.bendLinks, 4), 0);
    // A corner reaches the far corners of its row and column.
    EXPECT_EQ(linksOf(t.bendLinks, 0), 2);
    EXPECT_NE(std::find(t.bendLinks.begin(), t.bendLinks.end(), Link{0, 2}), t.bendLinks.end());
    EXPECT_NE(std::find(t.bendLinks.begin(), t.bendLinks.end(), Link{0, 6}), t.bendLinks.end());
    // Three rows and three columns with two edges each make 12. The four quads give two diagonals
    // each, 8 in all, and each row and column gives one bend link, 6 in all.
    EXPECT_EQ(t.structLinks.size(), 12u);
    EXPECT_EQ(t.shearLinks.size(), 8u);
    EXPECT_EQ(t.bendLinks.size(), 6u);
    EXPECT_TRUE(sortedUnique(t.structLinks));
    EXPECT_TRUE(sortedUnique(t.shearLinks));
    EXPECT_TRUE(sortedUnique(t.bendLinks));
    // The grid spacing is 1 here, and a bend link spans two steps.
    for (float r : t.bendRest) EXPECT_EQ(r, 2.0f);
    // Rows 1 and 2 below the pinned top row.
    EXPECT_EQ(t.fixedDistSq[4], 1.0f);
    // Squared distance to the nearest pinned vertex: vertex 2 is straight above vertex 8 at
    // distance 2, which gives 4.
    EXPECT_EQ(t.fixedDistSq[8], 4.0f);
}

TEST_F(ClothTargetTest, AnOddLastTriangleCountsForNormalsButMakesNoQuad) {
    TargetMesh mesh = square();
    mesh.positions.push_back({2, 0, 0});
    mesh.pinned.push_back(false);
    // A third triangle after the quad's two. Quads come from triangles taken two at a time, so
    // this one has no partner.
    mesh.indices.insert(mesh.indices.end(), {1, 4, 2});
    hClothTarget t(header(mesh));
    EXPECT_EQ(t.triangleNum, 3);
    EXPECT_EQ(t.quadNum, 1);
    EXPECT_EQ(t.vertexNum, 5);
    EXPECT_EQ(t.triangles.size(), 9u);
    // Vertex 4 belongs to the unpaired triangle alone. It is counted as a vertex, yet it gets no
    // link of any family.
    EXPECT_EQ(linksOf(t.structLinks, 4) + linksOf(t.shearLinks, 4) + linksOf(t.bendLinks, 4), 0);
}

// Only vertices named by an index enter the target. The indices used here are 3, 5, 7 and 9, which
// become 0, 1, 2 and 3, so the triangle 7, 3, 5 turns into 2, 0, 1 and 7, 5, 9 into 2, 1, 3.
TEST_F(ClothTargetTest, LocalNumbersFollowTheFileIndicesInAscendingOrder) {
    TargetMesh mesh;
    mesh.name = "clothTarget_Arm_L_M1_N_Shape";
    // The x coordinate equals the file index, so bindPos shows which file vertex a local number
    // stands for.
    for (int i = 0; i < 10; ++i) mesh.positions.push_back({float(i), 0, 0});
    mesh.pinned.assign(10, false);
    mesh.pinned[9] = true;
    mesh.indices = {7, 3, 5, 7, 5, 9};
    hClothTarget t(header(mesh));
    ASSERT_EQ(t.vertexNum, 4);
    EXPECT_EQ(t.bindPos[0].x, 3.0f);
    EXPECT_EQ(t.bindPos[3].x, 9.0f);
    EXPECT_EQ(t.triangles, (std::vector<uint16_t>{2, 0, 1, 2, 1, 3}));
    EXPECT_EQ(t.fixed, (std::vector<uint8_t>{0, 0, 0, 1}));
    // File vertex 9 is the pinned one. The others lie 6, 4 and 2 away from it, giving 36, 16 and
    // 4.
    EXPECT_EQ(t.fixedDistSq, (std::vector<float>{36.0f, 16.0f, 4.0f, 0.0f}));
}

TEST_F(ClothTargetTest, PinnedByTheFirstThreeColourBytes) {
    TargetMesh mesh = square();
    // A vertex is pinned when its bytes begin 0, 0, 255. Vertex 1 fails on the third byte and
    // vertex 2 on the first, while vertex 3 passes with 17 in the fourth. The colours decide over
    // the pinned flags of square(), which name vertices 0 and 1.
    mesh.colours = {{0, 0, 255, 0}, {0, 0, 254, 255}, {1, 0, 255, 255}, {0, 0, 255, 17}};
    hClothTarget t(header(mesh));
    EXPECT_EQ(t.fixed, (std::vector<uint8_t>{1, 0, 0, 1}));
}

TEST_F(ClothTargetTest, NoPinnedVertexLeavesTheLargestFloat) {
    TargetMesh mesh = square();
    mesh.pinned.assign(4, false);
    hClothTarget t(header(mesh));
    // Zero would not do as the value for no pinned vertex, since it is the distance of a vertex
    // that is itself pinned.
    EXPECT_EQ(t.fixedDistSq, (std::vector<float>(4, FLT_MAX)));
}

TEST_F(ClothTargetTest, CoincidentCornersGiveARestLengthOfZero) {
    TargetMesh mesh = square();
    mesh.positions[1] = mesh.positions[0];
    hClothTarget t(header(mesh));
    // Links are made from vertex numbers and not from places, so two vertices at one position stay
    // separate and keep their link.
    ASSERT_EQ(t.structLinks.front(), (Link{0, 1}));
    EXPECT_EQ(t.structRest.front(), 0.0f);
    EXPECT_EQ(clothGuardedLength(0.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(clothGuardedLength(3.0f, 4.0f, 0.0f), 5.0f);
}

TEST_F(ClothTargetTest, PartFromTheTokenAtCharacterTwelve) {
    // The prefix "clothTarget_" is 12 characters long, so the token starts right after it. The
    // prefix itself is not checked, as the row of X shows. The underscore after the token counts:
    // "Arm_L" at the end of the name is no match. Unknown tokens and names too short to hold one
    // give 5.
    const std::pair<const char*, int> cases[] = {
        {"clothTarget_Arm_L_M3_N_Shape", 0},   {"clothTarget_Arm_R_M1_S_Shape", 1},
        {"clothTarget_Spine_M4_H_Shape", 2},   {"clothTarget_UpLeg_L_M3_N_Shape", 3},
        {"clothTarget_UpLeg_R_M2_N_Shape", 4}, {"clothTarget_Head_M1_N_Shape", 5},
        {"clothTarget_Arm_L", 5},              {"XXXXXXXXXXXXSpine_", 2},
        {"clothTarget_", 5},                   {"clothTarge", 5},
        {"", 5},
    };
    for (const auto& [name, part] : cases) {
        SCOPED_TRACE(name);
        hClothTarget t(header(square(name)));
        EXPECT_EQ(t.part, part);
        EXPECT_EQ(t.name, name);
    }
}

TEST_F(ClothTargetTest, IndicesFromAReferencedDisplayList) {
    TargetMesh mesh = clothfixture::gridMesh("clothTarget_Spine_M2_N_Shape", 3, 3);
    hClothTarget direct(header(mesh));
    mesh.referencedIndices = true;
    _sSerial::_sShapeHeader* h = header(mesh);
    // Makes sure the shape's own list holds no indices, so that the equal results below can only
    // come from following the reference.
    ASSERT_EQ(h->shape.data[0]->displayList->index.count, 0);
    hClothTarget referenced(h);
    EXPECT_EQ(referenced.vertexNum, 9);
    EXPECT_EQ(referenced.triangles, direct.triangles);
    EXPECT_EQ(referenced.structLinks, direct.structLinks);
    EXPECT_EQ(referenced.shearLinks, direct.shearLinks);
    EXPECT_EQ(referenced.bendLinks, direct.bendLinks);
}

TEST_F(ClothTargetTest, SortedVerticesAreOrderedByPosition) {
    TargetMesh mesh = clothfixture::gridMesh("clothTarget_Spine_M2_N_Shape", 4, 4);
    std::mt19937 random(7);
    // Three values per axis give many ties on x and y, so the later keys of the order are put to
    // use. Braces evaluate their elements left to right, and the seed is fixed, so the mesh is the
    // same on each run.
    for (_sVector3d& p : mesh.positions) p = {float(random() % 3), float(random() % 3), float(random() % 3)};
    hClothTarget t(header(mesh));
    ASSERT_EQ(t.sortedVertices.size(), 16u);
    // Sixteen entries with sixteen different indices mean that sorting neither lost nor repeated a
    // vertex.
    std::set<int> seen;
    for (size_t i = 0; i < t.sortedVertices.size(); ++i) {
        const hClothTarget::V& v = t.sortedVertices[i];
        seen.insert(v.index);
        EXPECT_EQ(v.x, t.bindPos[v.index].x);
        EXPECT_EQ(v.z, t.bindPos[v.index].z);
        if (i > 0) {
            // Only a step down is an error. Vertices at the same place compare equal and may stand
            // in either order.
            EXPECT_FALSE(v < t.sortedVertices[i - 1]) << i;
        }
    }
    EXPECT_EQ(seen.size(), 16u);
    // Each neighbouring pair is decided by one key: a and b by z, b and c by y although c has the
    // smaller z, c and d by x although d is smaller in both others. The last check below shows
    // that the order is strict, as the standard sorts require.
    const hClothTarget::V a{1, 2, 3, 0}, b{1, 2, 4, 0}, c{1, 3, 0, 0}, d{2, 0, 0, 0};
    EXPECT_TRUE(hClothTarget::vLess(a, b));
    EXPECT_TRUE(hClothTarget::vLess(b, c));
    EXPECT_TRUE(hClothTarget::vLess(c, d));
    EXPECT_FALSE(hClothTarget::vLess(d, a));
    EXPECT_FALSE(hClothTarget::vLess(a, a));
}

// A malformed file gives an empty target, which matches no batch.
TEST_F(ClothTargetTest, MalformedShapesGiveEmptyTargets) {
    using Break = void (*)(_sSerial::_sShapeHeader*);
    // Each entry damages one thing in a fresh square, whose six indices are 0, 1, 2, 0, 2, 3 and
    // whose vertices are 0 to 3. A run of 7 indices, or a run of 6 starting at 1, ends one past
    // the array, and index 4 is the first with no vertex.
    const std::pair<const char*, Break> cases[] = {
        {"run past the index array",
         [](_sSerial::_sShapeHeader* h) { h->shape.data[0]->displayList->primitiveList.data[0]->indexNumber = 7; }},
        {"run start past the index array",
         [](_sSerial::_sShapeHeader* h) { h->shape.data[0]->displayList->primitiveList.data[0]->indexStart = 1; }},
        {"index past the vertices", [](_sSerial::_sShapeHeader* h) { h->shape.data[0]->displayList->index.data[4] = 4; }},
        {"geometry claims more vertices than its array",
         [](_sSerial::_sShapeHeader* h) {
             auto* g = h->shape.data[0]->displayList->geometry;
             // With a claimed count of 100, index 50 looks valid. Only a check against the real
             // size of the vertex array can reject it.
             g->vertexNumber = 100;
             h->shape.data[0]->displayList->index.data[4] = 50;
         }},
        {"stride under 16", [](_sSerial::_sShapeHeader* h) { h->shape.data[0]->displayList->geometry->strideSize = 12; }},
        {"no display list", [](_sSerial::_sShapeHeader* h) { h->shape.data[0]->displayList = nullptr; }},
        {"no geometry", [](_sSerial::_sShapeHeader* h) { h->shape.data[0]->displayList->geometry = nullptr; }},
        {"no primitive list", [](_sSerial::_sShapeHeader* h) { h->shape.data[0]->displayList->primitiveList.setArraySize(0); }},
        {"no vertex array",
         [](_sSerial::_sShapeHeader* h) { h->shape.data[0]->displayList->geometry->deleteVertexArray(); }},
        {"no shape", [](_sSerial::_sShapeHeader* h) { h->shape.setArraySize(0); }},
        {"index references that run in a cycle",
         [](_sSerial::_sShapeHeader* h) {
             auto* list = h->shape.data[0]->displayList;
             // The shortest possible cycle, a list that refers to itself. The constructor has to
             // come back from it with an empty target.
             list->displayListRef = list;
         }},
    };
    const TargetMesh mesh = square();
    // The costume has its vertices at the square's own corners, so an undamaged target would match
    // it. A false result below therefore comes from the empty target.
    const clothfixture::Bytes records = clothfixture::costumeRecords(clothfixture::costumeAt("b", mesh.positions));
    for (const auto& [what, breakIt] : cases) {
        SCOPED_TRACE(what);
        _sSerial::_sShapeHeader* h = header(mesh);
        breakIt(h);
        hClothTarget t(h);
        EXPECT_EQ(t.vertexNum, 0);
        EXPECT_EQ(t.triangleNum, 0);
        EXPECT_EQ(t.quadNum, 0);
        EXPECT_TRUE(t.bindPos.empty() && t.fixed.empty() && t.fixedDistSq.empty() && t.triangles.empty());
        EXPECT_TRUE(t.structLinks.empty() && t.shearLinks.empty() && t.bendLinks.empty());
        EXPECT_TRUE(t.sortedVertices.empty());
        // The part depends on the name alone and is set even when the mesh is rejected.
        EXPECT_EQ(t.part, 2);
        scenetest::FakeBatch batch(std::vector<char>(records.begin(), records.end()), 4, 40, 0x1E23);
        Links out;
        EXPECT_FALSE(t.match(out, &batch));
        EXPECT_TRUE(out.empty());
    }
    hClothTarget none(nullptr);
    EXPECT_EQ(none.vertexNum, 0);
    // Without a header there is no name to read, which leaves the value for an unknown part.
    EXPECT_EQ(none.part, 5);
}

// --- matching ---

using clothtest::fakeBatch;

// Every pair of a brute-force test of every target vertex.
Links bruteForce(const hClothTarget& t, const std::vector<_sVector3d>& batch, bool& all) {
    Links out;
    // One flag per target vertex and not a count of pairs, because a vertex may pair with several
    // batch vertices.
    std::vector<bool> paired(t.vertexNum, false);
    for (size_t j = 0; j < batch.size(); ++j) {
        for (int i = 0; i < t.vertexNum; ++i) {
            const auto& v = t.bindPos[i];
            // Each axis is tested by itself, so the reach is a box and not a sphere, and the
            // comparison is strict: a difference of exactly 0.05f is no pair.
            if (std::fabs(batch[j].x - v.x) < 0.05f && std::fabs(batch[j].y - v.y) < 0.05f &&
                std::fabs(batch[j].z - v.z) < 0.05f) {
                out.emplace_back(uint16_t(i), uint16_t(j));
                paired[i] = true;
            }
        }
    }
    // This would also be true for a target without vertices, where match() gives false. The meshes
    // that reach this function have at least four.
    all = std::all_of(paired.begin(), paired.end(), [](bool b) { return b; });
    return out;
}

TEST_F(ClothTargetTest, MatchEqualsABruteForceTestOnRandomMeshes) {
    std::mt19937 random(2024);
    // Offsets on both sides of the tolerance and at its edge, where a search over sorted vertices
    // could cut off its range too early or too late.
    const float offsets[] = {0.0f, 0.049f, -0.049f, 0.05f, -0.05f, 0.0501f, 0.03f, 1.0f};
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const int columns = 2 + int(random() % 6), rows = 2 + int(random() % 6);
        TargetMesh mesh = clothfixture::gridMesh("clothTarget_Arm_R_M2_N_Shape", columns, rows, 0.1f);
        // Coarse steps give ties on an axis; some vertices share a place.
        for (_sVector3d& p : mesh.positions) {
            // On x the step equals the tolerance, so neighbours fall on its edge. On y it is
            // smaller, so one batch vertex can be near several target values. On z it is twice as
            // large and separates them.
            p.x = float(random() % 8) * 0.05f;
            p.y = float(random() % 8) * 0.04f;
            p.z = float(random() % 4) * 0.1f;
        }
        hClothTarget t(header(mesh));
        std::vector<_sVector3d> positions;
        // From 0 to 39, so an empty batch can occur too.
        const int count = int(random() % 40);
        for (int j = 0; j < count; ++j) {
            // Each coordinate is drawn from its own random vertex. Many points then agree with a
            // vertex on one or two axes only and must not pair.
            _sVector3d p = t.vertexNum > 0 ? _sVector3d{t.bindPos[random() % t.vertexNum].x,
                                                        t.bindPos[random() % t.vertexNum].y,
                                                        t.bindPos[random() % t.vertexNum].z}
                                           : _sVector3d{0, 0, 0};
            p.x += offsets[random() % 8];
            p.y += offsets[random() % 8];
            p.z += offsets[random() % 8];
            positions.push_back(p);
        }
        // Every target place too, now and then, so that some batches pair all.
        if (round % 3 == 0)
            for (int i = 0; i < t.vertexNum; ++i) positions.push_back({t.bindPos[i].x, t.bindPos[i].y, t.bindPos[i].z});
        const bool normals = round % 2 == 0;
        scenetest::FakeBatch batch = fakeBatch(clothfixture::costumeAt("costume", positions, normals));
        bool expectAll = false;
        Links expected = bruteForce(t, positions, expectAll);
        Links out;
        const bool all = t.match(out, &batch);
        // The order of the pairs is not under test here. Sorting both lists leaves a comparison
        // that still notices a missing or repeated pair.
        std::sort(out.begin(), out.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(out, expected);
        EXPECT_EQ(all, expectAll);
        if (round % 3 == 0) {
            // In these rounds each target vertex has a batch vertex exactly at its place, so true
            // is required, whatever the brute-force result says.
            EXPECT_TRUE(all);
        }
    }
}

TEST_F(ClothTargetTest, MatchPairsWithinTheToleranceOnly) {
    TargetMesh mesh = square();
    // Vertices 0 and 3 at one place.
    mesh.positions[3] = mesh.positions[0];
    hClothTarget t(header(mesh));
    // A batch of one vertex at the given place, with the links it should produce: target vertex
    // first, batch vertex second.
    struct Case {
        _sVector3d at;
        Links pairs;
    };
    const Case cases[] = {
        {{0, 0, 0}, {{0, 0}, {3, 0}}},
        {{0.0499f, -0.0499f, 0.0499f}, {{0, 0}, {3, 0}}},
        {{0.05f, 0, 0}, {}},
        {{0, -0.05f, 0}, {}},
        {{0, 0, 0.05f}, {}},
        {{1, -1, 0}, {{2, 0}}},
    };
    for (const Case& c : cases) {
        // The weights give each case its own number in the trace, for example 0.05, -0.5 and 5 for
        // the three cases at the limit.
        SCOPED_TRACE(c.at.x + c.at.y * 10 + c.at.z * 100);
        for (bool normals : {true, false}) {
            scenetest::FakeBatch batch = fakeBatch(clothfixture::costumeAt("b", {c.at}, normals));
            Links out;
            // One batch vertex reaches at most two of the four target vertices, so the result is
            // false even where pairs are found.
            EXPECT_FALSE(t.match(out, &batch));
            std::sort(out.begin(), out.end());
            EXPECT_EQ(out, c.pairs);
        }
    }
}

TEST_F(ClothTargetTest, MatchAppendsAndIsTrueOnlyWhenEveryVertexPairs) {
    hClothTarget t(header(square()));
    std::vector<_sVector3d> positions = {{1, -1, 0}, {0, 0, 0}, {1, 0, 0}};
    Links out{{9, 9}};
    scenetest::FakeBatch three = fakeBatch(clothfixture::costumeAt("b", positions));
    // Vertex 3 finds no partner, but the three pairs that were found are still appended.
    EXPECT_FALSE(t.match(out, &three));
    positions.push_back({0, -1, 0});
    scenetest::FakeBatch four = fakeBatch(clothfixture::costumeAt("b", positions));
    EXPECT_TRUE(t.match(out, &four));
    // Compared without sorting: the earlier content stays in front, the second call repeats pairs
    // already present, and within a call the pairs follow the order of the batch vertices.
    EXPECT_EQ(out, (Links{{9, 9}, {2, 0}, {0, 1}, {1, 2}, {2, 0}, {0, 1}, {1, 2}, {3, 3}}));
}

// A batch that counts what is read of it.
class CountingBatch : public scenetest::FakeBatch {
public:
    using FakeBatch::FakeBatch;
    // Each request for the vertex data is counted and then passed on, so a test can tell whether
    // match() looked at the records at all.
    const char* getVertexArray() const override {
        ++reads;
        return FakeBatch::getVertexArray();
    }
    // Mutable because the overridden function is const.
    mutable int reads = 0;
};

TEST_F(ClothTargetTest, NoVerticesOrAShortStrideMatchesNothing) {
    const clothfixture::Bytes records = clothfixture::costumeRecords(clothfixture::costumeAt("b", {{0, 0, 0}}));
    TargetMesh empty = square();
    // With no index naming a vertex the target has none, although the shape still holds four
    // positions.
    empty.indices.clear();
    hClothTarget none(header(empty));
    ASSERT_EQ(none.vertexNum, 0);
    CountingBatch batch(std::vector<char>(records.begin(), records.end()), 1, 40, 0x1E23);
    Links out;
    EXPECT_FALSE(none.match(out, &batch));
    // An empty target is turned away before the batch's vertex array is requested.
    EXPECT_EQ(batch.reads, 0);

    TargetMesh one = square();
    // A triangle that names one vertex three times gives a target of a single vertex, which one
    // record can match completely.
    one.indices = {0, 0, 0};
    hClothTarget single(header(one));
    ASSERT_EQ(single.vertexNum, 1);
    // A position is three floats, 12 bytes. A stride of 8 cannot hold one, while 12, used below,
    // is just enough.
    scenetest::FakeBatch narrow(std::vector<char>(records.begin(), records.end()), 1, 8, 0x1);
    EXPECT_FALSE(single.match(out, &narrow));
    EXPECT_TRUE(out.empty());
    scenetest::FakeBatch whole(std::vector<char>(records.begin(), records.end()), 1, 12, 0x1);
    EXPECT_TRUE(single.match(out, &whole));
    EXPECT_EQ(out, (Links{{0, 0}}));
    EXPECT_FALSE(single.match(out, nullptr));
}

// The writers' file form: a target read back from the written file is the
// target built from the database in memory, and a costume model's batches
// keep their records and blend bytes.
TEST_F(ClothTargetTest, TargetsAndCostumesThroughTheirFiles) {
    const std::vector<TargetMesh> meshes = {clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 3, 4),
                                            square("clothTarget_UpLeg_R_M2_S_Shape")};
    const clothfixture::Bytes file = clothfixture::writeTargets(meshes);
    ASSERT_FALSE(file.empty());
    pelorin::Serializer serializer;
    auto* read = static_cast<_sSerial::_sSceneDatabase*>(scenefixture::readScene(serializer, file, "qfo"));
    ASSERT_NE(read, nullptr);
    dbs_.push_back(read);
    ASSERT_EQ(read->shapeHeader.count, 2);
    for (int i = 0; i < 2; ++i) {
        hClothTarget fromFile(read->shapeHeader.data[i]);
        // Built from the same mesh list, so any difference between the two targets comes from
        // writing and reading the file.
        hClothTarget inMemory(header(meshes, i));
        EXPECT_EQ(fromFile.name, inMemory.name);
        EXPECT_EQ(fromFile.vertexNum, inMemory.vertexNum);
        EXPECT_EQ(fromFile.fixed, inMemory.fixed);
        EXPECT_EQ(fromFile.structLinks, inMemory.structLinks);
        EXPECT_EQ(fromFile.bendLinks, inMemory.bendLinks);
        EXPECT_EQ(fromFile.part, i == 0 ? 0 : 4);
    }

    clothfixture::CostumeVertex v;
    v.position = {1, 2, 3};
    // Four different indices and four different weights, so that a swapped byte shows in the blend
    // bytes checked below.
    v.index = {1, 2, 3, 4};
    v.weight = {10, 20, 30, 40};
    clothfixture::CostumeBatch withNormals{"sleeve", true, {v, v, v}, {0, 1, 2}};
    clothfixture::CostumeBatch without{"body", false, {v, v, v}, {0, 1, 2}};
    const clothfixture::Bytes records = clothfixture::costumeRecords(withNormals);
    ASSERT_EQ(records.size(), 3u * 40u);
    // Indices in bytes 1, 3, 5, 7 of the last 8, weights 2, 0, 6, 4.
    const uint8_t* blend = records.data() + 40 - 8;
    // Weight 10 lands in byte 2, 20 in byte 0, 30 in byte 6 and 40 in byte 4, with the indices 1
    // to 4 between them in their own order.
    EXPECT_EQ((std::vector<uint8_t>(blend, blend + 8)), (std::vector<uint8_t>{20, 1, 10, 2, 40, 3, 30, 4}));
    _sSerial::_sSceneDatabase* built = clothfixture::buildCostume({withNormals, without});
    dbs_.push_back(built);
    const clothfixture::Bytes costumeFile = scenefixture::writeScene(built, "qfo", "costume");
    ASSERT_FALSE(costumeFile.empty());
    auto* costume = static_cast<_sSerial::_sSceneDatabase*>(scenefixture::readScene(serializer, costumeFile, "qfo"));
    ASSERT_NE(costume, nullptr);
    dbs_.push_back(costume);
    ASSERT_EQ(costume->shapeHeader.count, 1);
    // Both batches become shapes of one header, in the order in which they were given.
    ASSERT_EQ(costume->shapeHeader.data[0]->shape.count, 2);
    for (int i = 0; i < 2; ++i) {
        const _sSerial::_sGeometry* g = costume->shapeHeader.data[0]->shape.data[i]->displayList->geometry;
        const clothfixture::CostumeBatch& b = i == 0 ? withNormals : without;
        EXPECT_NE(g->flag & _sSerial::_sGeometry::kFLAG_DYNAMIC, 0);
        EXPECT_EQ(g->strideSize, clothfixture::costumeStride(b.normals));
        EXPECT_EQ(g->vertexDesc, clothfixture::costumeDesc(b.normals));
        const clothfixture::Bytes expected = clothfixture::costumeRecords(b);
        const auto* bytes = static_cast<const uint8_t*>(g->getVertexArray()->getBuffer());
        EXPECT_EQ(clothfixture::Bytes(bytes, bytes + expected.size()), expected);
    }
}

// The renderer's own batches of a costume model, as a player's model has
// them: each dynamic shape's batch pairs with the target at its places.
TEST_F(ClothTargetTest, MatchReadsTheRenderersDynamicBatches) {
    // Has to come before the first batch is made; its counterpart at the end of the test runs
    // after the batches are gone.
    KScene::Batch::initializeManager();
    const TargetMesh sleeve = clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 3, 3, 0.5f);
    hClothTarget t(header(sleeve));
    // The sleeve's places with a seam (vertex 4 twice), and an unrelated batch.
    std::vector<_sVector3d> places = sleeve.positions;
    // Batch vertex 9 now shares the place of batch vertex 4, so target vertex 4 has to pair with
    // both.
    places.push_back(places[4]);
    _sSerial::_sSceneDatabase* costume = clothfixture::buildCostume(
        {clothfixture::costumeAt("sleeve", places, true), clothfixture::costumeAt("body", {{5, 5, 5}}, false)});
    dbs_.push_back(costume);
    _sSerial::_sShapeHeader* h = costume->shapeHeader.data[0];
    ASSERT_EQ(h->shape.count, 2);
    // Declared before the batches and outside the loop, so the shapes outlive the batches
    // initialised from them.
    KScene::Shape shapes[2];
    std::unique_ptr<KScene::Batch> batches[2];
    for (int i = 0; i < 2; ++i) {
        shapes[i].init(h->shape.data[i], 0, nullptr, true, nullptr);
        batches[i] = std::make_unique<KScene::Batch>();
        batches[i]->init(shapes[i], nullptr);
        ASSERT_TRUE(batches[i]->isDynamic());
    }
    Links out;
    EXPECT_TRUE(t.match(out, batches[0].get()));
    std::sort(out.begin(), out.end());
    Links expected;
    for (uint16_t i = 0; i < 9; ++i) expected.emplace_back(i, i);
    // Position 5 is directly after {4,4}, where {4,9} belongs in the sorted list.
    expected.insert(expected.begin() + 5, Link{4, 9});
    EXPECT_EQ(out, expected);
    // match() appends, so the sleeve's pairs must go before the check for an empty result.
    out.clear();
    EXPECT_FALSE(t.match(out, batches[1].get()));
    EXPECT_TRUE(out.empty());
    // The batches are destroyed by hand because they would otherwise live until the end of the
    // scope, past the shutdown of the manager.
    for (auto& b : batches) b.reset();
    KScene::Batch::terminateManager();
}

}  // namespace
