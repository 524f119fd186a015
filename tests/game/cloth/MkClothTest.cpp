// The older family's topology builder over cloth-target shapes written in
// the test: merging by place, pinning by colour, the three link families,
// the fan triangles, and what a malformed shape gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/cloth/ClothTarget.h"
#include "game/cloth/MkCloth.h"
#include "src/serial/DisplayList.h"
#include "src/serial/PrimitiveList.h"
#include "tests/game/cloth/ClothTestSupport.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using clothfixture::TargetMesh;
using Link = mkCloth::Link;

// Keeps the database and the part description that a builder was made from, so that a test can
// change either and run the builder's exec() again.
class MkClothTest : public ::testing::Test {
protected:
    void SetUp() override { serialtest::startObjectSystem(); }
    // The description holds pointers into the database's shapes, so it goes first. db_ is not
    // cleared here: a test that calls this in mid-body must null it, or the framework's own call
    // would unlink the database twice.
    void TearDown() override {
        parts_.reset();
        if (db_ != nullptr) db_->unlink();
    }
    // Overwrites db_ without unlinking, so a second build in one test needs TearDown() before it.
    std::unique_ptr<mkCloth> build(const std::vector<TargetMesh>& meshes, long part = 0, long shape = 0) {
        db_ = clothfixture::buildTargets(meshes);
        // An ASSERT cannot be used in a function that returns a value. After a null database
        // PartsOf gives an empty description and the test carries on.
        EXPECT_NE(db_, nullptr);
        parts_ = std::make_unique<clothtest::PartsOf>(db_);
        return std::make_unique<mkCloth>(parts_->info, part, shape);
    }
    _sSerial::_sSceneDatabase* db_ = nullptr;
    std::unique_ptr<clothtest::PartsOf> parts_;
};

// Every quad with four records of its own, so equal places sit on
// different records.
TargetMesh separateQuads(const TargetMesh& grid) {
    TargetMesh out;
    out.name = grid.name;
    for (size_t i = 0; i < grid.indices.size(); i += 6) {
        // A quad is stored as two triangles, a-b-c and a-c-d, so its four corners are at positions
        // 0, 1, 2 and 5 of its six indices. The grid's first quad, 0 1 4 0 4 3, gives corners 0,
        // 1, 4, 3.
        const uint16_t corners[4] = {grid.indices[i], grid.indices[i + 1], grid.indices[i + 2], grid.indices[i + 5]};
        // Four new records per quad: a 3 x 3 grid with 9 records becomes 16, and its second quad
        // starts at record 4.
        const auto base = static_cast<uint16_t>(out.positions.size());
        for (uint16_t c : corners) {
            out.positions.push_back(grid.positions[c]);
            out.pinned.push_back(grid.pinned[c]);
        }
        clothfixture::addQuad(out, base, base + 1, base + 2, base + 3);
    }
    return out;
}

TEST_F(MkClothTest, ATwoByTwoGridHasItsLinkFamiliesAndEightTriangles) {
    auto m = build({clothfixture::gridMesh("grid", 3, 3)});
    ASSERT_EQ(m->vertexNum, 9u);
    // Three rows and three columns of two edges make 12 structural links, four quads with two
    // diagonals 8 shear links, and one link from end to end of each row and column 6 bend links.
    ASSERT_EQ(m->structLink.size(), 12u);
    ASSERT_EQ(m->shearLink.size(), 8u);
    ASSERT_EQ(m->bendLink.size(), 6u);
    EXPECT_EQ(m->polygonNum, 8);
    EXPECT_EQ(m->polygonIndexNum, 24);
    EXPECT_TRUE(m->polygonStart.empty());
    // Numbered by first appearance: quad 0 (records 0-1-4-3) gives 0 to 3.
    EXPECT_EQ(std::vector<Link>(m->structLink.begin(), m->structLink.begin() + 3),
              (std::vector<Link>{{0, 1}, {0, 3}, {1, 2}}));
    // Squared lengths on a grid of unit spacing come out exactly, as 1, 2 and 4, so no square root
    // or tolerance is needed. z is left out because the grid lies flat in x and y.
    auto squared = [&](const Link& l) {
        const auto& a = m->vertexPos[static_cast<size_t>(l.first)];
        const auto& b = m->vertexPos[static_cast<size_t>(l.second)];
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    };
    for (const auto* family : {&m->structLink, &m->shearLink, &m->bendLink}) {
        EXPECT_TRUE(std::is_sorted(family->begin(), family->end()));
        // Equal links would be neighbours in a sorted list, so finding no equal neighbours means
        // there are no duplicates.
        EXPECT_EQ(std::adjacent_find(family->begin(), family->end()), family->end());
    }
    for (const Link& l : m->structLink) EXPECT_EQ(squared(l), 1.0f);
    for (const Link& l : m->shearLink) EXPECT_EQ(squared(l), 2.0f);
    for (const Link& l : m->bendLink) EXPECT_EQ(squared(l), 4.0f);
    // Quad 0 is 0-1-2-3: the fan 0-1-2, 0-2-3.
    std::vector<unsigned long> triangles(24);
    m->getPolygonIndex(triangles.data());
    EXPECT_EQ(std::vector<unsigned long>(triangles.begin(), triangles.begin() + 6),
              (std::vector<unsigned long>{0, 1, 2, 0, 2, 3}));
    bool fixed[9];
    m->getFixation(fixed);
    // The grid's top row, y = 0, is the pinned one.
    for (int v = 0; v < 9; ++v) EXPECT_EQ(fixed[v], m->vertexPos[static_cast<size_t>(v)].y == 0.0f) << v;
    // Room for 12 + 8 + 6 = 26 pairs, written structural, then shear, then bend. Shear therefore
    // starts at 2 * 12 = 24, bend at 2 * 20 = 40, and the last bend pair is at 50.
    std::vector<unsigned long> links(2 * 26);
    m->getLinks(links.data());
    EXPECT_EQ(links[0], 0u);
    EXPECT_EQ(links[1], 1u);
    EXPECT_EQ(Link(static_cast<int>(links[24]), static_cast<int>(links[25])), m->shearLink[0]);
    EXPECT_EQ(Link(static_cast<int>(links[40]), static_cast<int>(links[41])), m->bendLink[0]);
    EXPECT_EQ(Link(static_cast<int>(links[50]), static_cast<int>(links[51])), m->bendLink[5]);
}

TEST_F(MkClothTest, TheNewerTargetBuildsTheSameLinksOncePairedByPlace) {
    TargetMesh grid = clothfixture::gridMesh("clothTarget_Arm_L_M1_N_Shape", 4, 3);
    // Numbered apart: the target keeps record numbers, the builder numbers
    // by first appearance in the index list.
    std::reverse(grid.indices.begin(), grid.indices.end());
    auto m = build({grid});
    hClothTarget target(db_->shapeHeader.data[0]);
    ASSERT_EQ(static_cast<int>(m->vertexNum), target.vertexNum);
    // Pairs the two numberings by exact equality of place, which holds because both sides read the
    // same records of one database.
    std::vector<int> toBuilder(static_cast<size_t>(target.vertexNum), -1);
    for (int t = 0; t < target.vertexNum; ++t)
        for (unsigned int v = 0; v < m->vertexNum; ++v)
            if (m->vertexPos[v].x == target.bindPos[t].x && m->vertexPos[v].y == target.bindPos[t].y &&
                m->vertexPos[v].z == target.bindPos[t].z)
                toBuilder[static_cast<size_t>(t)] = static_cast<int>(v);
    auto mapped = [&](const std::vector<hClothTarget::Link>& links) {
        std::set<Link> out;
        for (const auto& l : links) {
            const int a = toBuilder[l.first], b = toBuilder[l.second];
            // The renumbering can turn a pair round, so it is put low number first, as the builder
            // keeps it: a link that maps to 5 and 2 is entered as 2-5.
            out.emplace(std::min(a, b), std::max(a, b));
        }
        return out;
    };
    auto asSet = [](const std::vector<Link>& links) { return std::set<Link>(links.begin(), links.end()); };
    EXPECT_EQ(asSet(m->structLink), mapped(target.structLinks));
    EXPECT_EQ(asSet(m->shearLink), mapped(target.shearLinks));
    EXPECT_EQ(asSet(m->bendLink), mapped(target.bendLinks));
    // Two empty sets would also compare equal, so this makes sure there was something to compare.
    EXPECT_FALSE(m->bendLink.empty());
}

TEST_F(MkClothTest, EqualPlacesMergeAndALastBitApartStaysTwo) {
    TargetMesh quads = separateQuads(clothfixture::gridMesh("grid", 3, 3));
    {
        auto m = build({quads});
        EXPECT_EQ(m->vertexNum, 9u);
        EXPECT_EQ(m->structLink.size(), 12u);
        EXPECT_EQ(m->shearLink.size(), 8u);
        EXPECT_EQ(m->bendLink.size(), 6u);
        // The first database must be given up before build() overwrites the pointer, and db_ is
        // then nulled so that it is not unlinked a second time.
        TearDown();
        db_ = nullptr;
    }
    // The centre as the second quad holds it, one bit away.
    quads.positions[7].x = std::nextafter(quads.positions[7].x, 2.0f);
    auto m = build({quads});
    EXPECT_EQ(m->vertexNum, 10u);
}

TEST_F(MkClothTest, ThePinnedColourOnAnyRecordPinsThePlace) {
    TargetMesh quads = separateQuads(clothfixture::gridMesh("grid", 3, 3, 1.0f, false));
    // The centre (1, -1) is held by four records; only the last quad's is
    // coloured.
    int coloured = -1;
    // The loop keeps overwriting, so it ends on the last record at the centre: record 12, the
    // first corner of the fourth quad.
    for (size_t i = 0; i < quads.positions.size(); ++i)
        if (quads.positions[i].x == 1.0f && quads.positions[i].y == -1.0f) coloured = static_cast<int>(i);
    ASSERT_GT(coloured, 8);
    quads.colours.assign(quads.positions.size(), {255, 255, 255, 255});
    quads.colours[static_cast<size_t>(coloured)] = {0, 0, 255, 7};
    auto m = build({quads});
    ASSERT_EQ(m->vertexNum, 9u);
    for (unsigned int v = 0; v < 9; ++v)
        EXPECT_EQ(m->fixation[v], m->vertexPos[v].x == 1.0f && m->vertexPos[v].y == -1.0f) << v;
    // Every index position of the coloured record is listed.
    EXPECT_EQ(m->fixCorner.size(),
              static_cast<size_t>(std::count(quads.indices.begin(), quads.indices.end(), coloured)));
}

TEST_F(MkClothTest, AQuadWithTwoCornersAtOnePlaceStillGivesTwoTriangles) {
    TargetMesh mesh;
    mesh.name = "folded";
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, -1, 0}};
    mesh.pinned = {true, false, false, false};
    clothfixture::addQuad(mesh, 0, 1, 2, 3);
    auto m = build({mesh});
    EXPECT_EQ(m->vertexNum, 3u);
    ASSERT_EQ(m->polygonNum, 2);
    // Records 1 and 2 merge, so the corners are 0, 1, 1, 2 and the fan is 0-1-1, 0-1-2. The
    // triangle without area is kept, and the count stays at two per quad.
    EXPECT_EQ(m->polygonIndex, (std::vector<int>{0, 1, 1, 0, 1, 2}));
}

TEST_F(MkClothTest, ShortAndMalformedShapes) {
    struct Case {
        const char* name;
        std::vector<uint16_t> indices;
        long part;
        unsigned int vertices;
        size_t links;
        int triangles;
    } cases[] = {
        {"three corners, no quad", {0, 1, 2}, 0, 3, 0, 0},
        {"no index", {}, 0, 0, 0, 0},
        {"a quad and a spare corner", {0, 1, 4, 0, 4, 3, 8}, 0, 5, 6, 2},
        {"an index past the records", {0, 1, 4, 0, 4, 9}, 0, 0, 0, 0},
        {"a part the description lacks", {0, 1, 4, 0, 4, 3}, 1, 0, 0, 0},
        {"a negative part", {0, 1, 4, 0, 4, 3}, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetMesh mesh = clothfixture::gridMesh("grid", 3, 3);
        // Only the index list changes and the grid's nine records stay, so 9 is the first index
        // out of range, and that one index empties the whole shape.
        mesh.indices = c.indices;
        auto m = build({mesh}, c.part);
        EXPECT_EQ(m->vertexNum, c.vertices);
        EXPECT_EQ(m->structLink.size() + m->shearLink.size() + m->bendLink.size(), c.links);
        EXPECT_EQ(m->polygonNum, c.triangles);
        TearDown();
        db_ = nullptr;
    }
}

TEST_F(MkClothTest, AnIndexRunPastItsArrayOrAForeignAddressGivesNothing) {
    auto m = build({clothfixture::gridMesh("grid", 3, 3)});
    ASSERT_EQ(m->vertexNum, 9u);
    _sSerial::_sDisplayList* list = db_->shapeHeader.data[0]->shape.data[0]->displayList;
    // The run keeps its length but starts one later, so it ends one past the array.
    list->primitiveList.data[0]->indexStart = 1;
    m->exec(parts_->info, 0, 0);
    EXPECT_EQ(m->vertexNum, 0u);
    list->primitiveList.data[0]->indexStart = 0;
    // The same builder is run again. A failed exec() clears the earlier result, and a good one
    // afterwards fills it afresh.
    m->exec(parts_->info, 0, 0);
    EXPECT_EQ(m->vertexNum, 9u);
    const float elsewhere[64] = {};
    // The address belongs to no shape of the header, so the builder cannot tell which shape's
    // records and indices to read.
    parts_->rows[0][0] = elsewhere;
    m->exec(parts_->info, 0, 0);
    EXPECT_EQ(m->vertexNum, 0u);
    EXPECT_TRUE(m->structLink.empty());
}

}  // namespace
