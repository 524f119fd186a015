// The older family's player cloth over a costume model and cloth targets
// written in the test: which draw vertices it pairs and with what skin, the
// blend indices it rewrites, what it writes each frame, the root inertia,
// and its skin swaps.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/cloth/OldCloth.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"
#include "tests/game/cloth/ClothTestSupport.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;
using clothfixture::CostumeBatch;
using clothfixture::TargetMesh;
using clothtest::Batches;

// Stands for a batch with no buffer to write to: lock() gives null, while the record, stride and
// description accessors still answer as in FakeBatch.
class LockedOut : public scenetest::FakeBatch {
public:
    using FakeBatch::FakeBatch;
    char* lock() override { return nullptr; }
};

// The same nine points that targets() gives each part, so a costume vertex placed at kGrid[i]
// coincides with a cloth model vertex.
const std::vector<_sVector3d> kGrid = clothfixture::gridMesh("", 3, 3).positions;

// No rotation: the fourth column holds the translation, so only the x of the root or palette
// matrix changes.
_sMatrix34 moved(float x) { return _sMatrix34{{{1, 0, 0, x}, {0, 1, 0, 0}, {0, 0, 1, 0}}}; }

// A test calls targets(), then model(), then build(), because build() reads both the parts and the
// tree. Changes to batches_ belong between model() and build(), since the cloth takes its batches
// during init.
class OldClothTest : public ::testing::Test {
protected:
    void SetUp() override { serialtest::startObjectSystem(); }
    // Releases in reverse order of use: the cloth first, then the tree and parts, and last the
    // databases those were made from. The pointers are not cleared here, so a test that calls this
    // by hand must null them before the fixture's own TearDown runs.
    void TearDown() override {
        cloth_.finish();
        tree_.reset();
        parts_.reset();
        if (targetsDb_ != nullptr) targetsDb_->unlink();
        if (costumeDb_ != nullptr) costumeDb_->unlink();
    }
    // One sleeve grid per part, all at the origin.
    void targets(int parts = 1) {
        std::vector<TargetMesh> meshes;
        for (int p = 0; p < parts; ++p) meshes.push_back(clothfixture::gridMesh("part" + std::to_string(p), 3, 3));
        targetsDb_ = clothfixture::buildTargets(meshes);
        parts_ = std::make_unique<clothtest::PartsOf>(targetsDb_);
    }
    // The costume model named as given over these batches (its test
    // batches beside it; desc replaces a batch's description when set).
    void model(const std::vector<CostumeBatch>& costume, const std::string& name = "costume",
               uint32_t blendBones = 7, uint32_t desc = 0) {
        costumeDb_ = clothfixture::buildCostume(costume, blendBones);
        ASSERT_NE(costumeDb_, nullptr);
        // The name matters to the cloth: the shadow names used further down change what it writes.
        costumeDb_->shapeHeader.data[0]->name.set(name.c_str());
        tree_ = std::make_unique<_sTree>();
        tree_->initialize(&manager_, costumeDb_);
        for (const CostumeBatch& c : costume) {
            // Used only for its stride and description. The batch that is kept is built again from
            // the raw records, so desc can change how the bytes are read without changing the
            // bytes.
            scenetest::FakeBatch b = clothtest::fakeBatch(c);
            const clothfixture::Bytes records = clothfixture::costumeRecords(c);
            batches_.list.push_back(std::make_unique<scenetest::FakeBatch>(
                std::vector<char>(records.begin(), records.end()), static_cast<int>(c.vertices.size()),
                b.getStrideSize(), desc != 0 ? desc : b.getVertexDesc()));
        }
    }
    // The cloth gets its draw batches through the callback, with batches_ as its context.
    void build() { cloth_.init(tree_.get(), parts_->info, 0.001f, 0.1f, 0.005f, &Batches::get, &batches_); }
    scenetest::FakeBatch& batch(int i) { return *batches_.list[static_cast<size_t>(i)]; }
    // Reads one of the last eight bytes of a vertex record, where the blend data lies. Vertex 2,
    // byte 3 is at 2 * stride + stride - 8 + 3. The cast keeps values above 127 positive where
    // char is signed.
    uint8_t blendByte(const std::vector<char>& records, int vertex, int byte, int b = 0) {
        const int stride = batch(b).getStrideSize();
        return static_cast<uint8_t>(records[static_cast<size_t>(vertex * stride + stride - 8 + byte)]);
    }

    _sSerial::_sSceneDatabase* targetsDb_ = nullptr;
    _sSerial::_sSceneDatabase* costumeDb_ = nullptr;
    std::unique_ptr<clothtest::PartsOf> parts_;
    _sSceneManager manager_;
    std::unique_ptr<_sTree> tree_;
    Batches batches_;
    // Declared last, so it is destroyed before the tree, parts and batches it was given.
    cloth cloth_;
};

// The limit applies to each axis and includes 0.1 itself. Vertex 0 is about 0.17 from the origin
// in a straight line and still pairs, while 0.1001 on a single axis is enough to refuse vertices 2
// and 3.
TEST_F(OldClothTest, DrawVerticesWithinATenthOnEveryAxisArePaired) {
    targets();
    // Model vertex 0 is at the origin.
    model({clothfixture::costumeAt("b", {{0.1f, 0.1f, 0.1f}, {-0.1f, -0.1f, -0.1f}, {0.1001f, 0, 0}, {0, 0, 0.1001f},
                                         {5, 5, 5}})});
    build();
    ASSERT_EQ(cloth_.calcNum, 1u);
    ASSERT_EQ(cloth_.drawModelNum, 1u);
    const cloth::VertexInfo& info = cloth_.vertexInfo[0][0];
    ASSERT_TRUE(info.isActive);
    EXPECT_EQ(info.influence, 4);
    EXPECT_EQ(cloth_.calcVertexList[0][0], (std::vector<unsigned long>{0, 1}));
    const unsigned long stride = static_cast<unsigned long>(batch(0).getStrideSize());
    // Offsets are in bytes from the start of the batch: draw vertex n is at n * stride.
    EXPECT_EQ(cloth_.calcVertexOffset[0][0], (std::vector<unsigned long>{0, stride}));
    // Unpaired draw vertices keep -1 as their model vertex.
    for (int l = 2; l < 5; ++l) EXPECT_EQ(info.calcVertex[static_cast<size_t>(l)].vertex, -1) << l;
    EXPECT_EQ(info.calcVertex[0].model, 0);
    EXPECT_EQ(info.calcVertex[0].vertex, 0);
}

// Both parts lie at the origin, so the one draw vertex matches a vertex in each. It is listed once
// per match, hence {0, 0}, but its position comes from model 1, the later match.
TEST_F(OldClothTest, EveryMatchIsListedAndTheLastIsFollowed) {
    targets(2);
    model({clothfixture::costumeAt("b", {kGrid[4]})});
    build();
    ASSERT_EQ(cloth_.calcNum, 2u);
    EXPECT_EQ(cloth_.calcModelIndex, (cloth::PerShape<int>{{0}, {1}}));
    EXPECT_EQ(cloth_.calcVertexList[0][0], (std::vector<unsigned long>{0, 0}));
    EXPECT_EQ(cloth_.vertexInfo[0][0].calcVertex[0].model, 1);
    // Both matched model vertices took the skin.
    for (unsigned int m = 0; m < 2; ++m) {
        const clothModel& model = cloth_.modelArray[m];
        int skinned = 0;
        for (int v = 0; v < model.vertexNum; ++v) skinned += model.skinInfo[v].maxInfluence == 4 ? 1 : 0;
        EXPECT_EQ(skinned, 1) << m;
    }
}

TEST_F(OldClothTest, SkinBytesPairByTheBlendWordLayout) {
    struct Case {
        const char* name;
        uint32_t desc;
        int influence;
        std::vector<int> index;
        // Weight bytes become fractions of 255, so a byte of 10 gives 10 / 255. Influences beyond
        // the count are expected as index 0 with weight 0.
        std::vector<float> weight;
        std::vector<int> rewritten;
    } cases[] = {
        // Two words: indices 1, 3, 5, 7 with weights 2, 0, 6, 4.
        {"two blend words", 0, 4, {1, 2, 3, 4}, {10 / 255.f, 20 / 255.f, 30 / 255.f, 40 / 255.f}, {1, 3, 5, 7}},
        // One word fills the last four bytes: indices 5, 7, weights 6, 4.
        {"one blend word", clothfixture::costumeDesc(true) & ~0x1800u, 2, {3, 4, 0, 0}, {30 / 255.f, 40 / 255.f, 0, 0},
         {5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        targets();
        CostumeBatch costume = clothfixture::costumeAt("b", {kGrid[2]});
        // With two words, index byte 1 holds 1 and its weight byte 2 holds 10; index byte 3 holds
        // 2 and its weight byte 0 holds 20. With one word only the second half is read, which
        // leaves bones 3 and 4 with weights 30 and 40.
        costume.vertices[0].index = {1, 2, 3, 4};
        costume.vertices[0].weight = {10, 20, 30, 40};
        model({costume}, "costume", 40, c.desc);
        build();
        const clothModel& m = cloth_.modelArray[0];
        // Looks up the model vertex by its x. The bound is tested first, so restPosition is not
        // read past its end, and the assertion after the loop catches a failed search.
        int v = 0;
        while (v < m.vertexNum && m.restPosition[v].x != kGrid[2].x) ++v;
        ASSERT_LT(v, m.vertexNum);
        const clothModel::SkinInfo& s = m.skinInfo[v];
        EXPECT_EQ(s.maxInfluence, c.influence);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(s.boneIndex[k], c.index[static_cast<size_t>(k)]) << k;
            EXPECT_FLOAT_EQ(s.boneWeight[k], c.weight[static_cast<size_t>(k)]) << k;
        }
        // Palette of 40: the listed vertex names matrix 40 in its index
        // bytes; the other bytes stay.
        const std::vector<char>& copy = cloth_.skinCopy[0][0];
        const std::vector<char> own(batch(0).getVertexArray(), batch(0).getVertexArray() + copy.size());
        for (int byte = 0; byte < 8; ++byte) {
            const bool index = std::find(c.rewritten.begin(), c.rewritten.end(), byte) != c.rewritten.end();
            EXPECT_EQ(blendByte(copy, 0, byte), index ? 40 : blendByte(own, 0, byte)) << byte;
        }
        TearDown();
        // TearDown() runs again after the test body, and these nulls stop it from unlinking the
        // same databases twice.
        targetsDb_ = costumeDb_ = nullptr;
        // model() appends to the list, so without this batch(0) would still be the previous case's
        // batch.
        batches_.list.clear();
    }
}

// An index has one byte, so 300 is held at 255 instead of wrapping to 44. The matrix count itself
// stays 300.
TEST_F(OldClothTest, APaletteOver255NamesIndex255) {
    targets();
    model({clothfixture::costumeAt("b", {kGrid[0]})}, "costume", 300);
    build();
    ASSERT_EQ(cloth_.vbMatrixNum, 300);
    for (int byte : {1, 3, 5, 7}) EXPECT_EQ(blendByte(cloth_.skinCopy[0][0], 0, byte), 255) << byte;
}

TEST_F(OldClothTest, AShapeWithoutADynamicBatchIsLeftAlone) {
    targets();
    model({clothfixture::costumeAt("b", kGrid), clothfixture::costumeAt("c", kGrid)});
    // Shape 1 hands out no batch.
    batches_.list.resize(1);
    build();
    // The missing batch keeps a null entry, so the position in the list still equals the shape
    // number.
    ASSERT_EQ(cloth_.drawBatch[0].size(), 2u);
    EXPECT_EQ(cloth_.drawBatch[0][1], nullptr);
    EXPECT_FALSE(cloth_.vertexInfo[0][1].isActive);
    EXPECT_TRUE(cloth_.skinCopy[0][1].empty());
    EXPECT_TRUE(cloth_.calcVertexList[0][1].empty());
    cloth_.update();
    cloth_.restoreSkinInfo();
    // One unlock from update() and one from restoreSkinInfo(); both pass over the null entry of
    // shape 1.
    EXPECT_EQ(batch(0).unlocks, 2);
}

TEST_F(OldClothTest, WritesPositionsAndNormalsOverThePairedVertices) {
    struct Case {
        const char* model;
        bool written;
        bool normals;
    } cases[] = {{"costume", true, true}, {"body_shadow", true, false}, {"mainbody_shadow", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        targets();
        std::vector<_sVector3d> places = kGrid;
        // A tenth vertex far from the grid, which stays unpaired.
        places.push_back({9, 9, 9});
        model({clothfixture::costumeAt("b", places)}, c.model);
        build();
        EXPECT_EQ(cloth_.shadowModel, c.written ? -1 : 0);
        const _sMatrix34 palette[1] = {moved(2.0f)};
        for (unsigned int m = 0; m < cloth_.calcNum; ++m) {
            clothModel& model = cloth_.modelArray[m];
            model.attachVBMatrix(1, palette);
            for (int v = 0; v < model.vertexNum; ++v) model.normal[v] = clothModel::Vec{0, 1, 0, 0};
            // The positions move by the same 2 as the palette, and the drawn x is expected at grid
            // + 2, so the two shifts must not add up to 4.
            for (int v = 0; v < model.vertexNum; ++v) model.position[v].x += 2.0f;
        }
        cloth_.update();
        EXPECT_EQ(batch(0).unlocks, c.written ? 1 : 0);
        if (c.written) {
            for (int v = 0; v < 9; ++v) {
                EXPECT_EQ(batch(0).floatAt(v, 0), kGrid[static_cast<size_t>(v)].x + 2.0f) << v;
                // Float 4 is the normal's y, set to 1 in the models above. A 0 here means the
                // record's own normal was left in place.
                EXPECT_EQ(batch(0).floatAt(v, 4), c.normals ? 1.0f : 0.0f) << v;
            }
            // The unpaired vertex keeps its own record.
            EXPECT_EQ(batch(0).floatAt(9, 0), 9.0f);
            EXPECT_EQ(blendByte(batch(0).written(), 9, 1), 0);
            // update() also writes the rewritten skin: the paired vertex names matrix 7, model()'s
            // default palette size, while unpaired vertex 9 keeps index 0.
            EXPECT_EQ(blendByte(batch(0).written(), 0, 1), 7);
        }
        // The shadow body's skin is never swapped either.
        cloth_.restoreSkinInfo();
        EXPECT_EQ(batch(0).unlocks, c.written ? 2 : 0);
        TearDown();
        targetsDb_ = costumeDb_ = nullptr;
        batches_.list.clear();
    }
}

TEST_F(OldClothTest, ABatchWithoutABufferEndsTheWholePass) {
    targets();
    model({clothfixture::costumeAt("b", kGrid), clothfixture::costumeAt("c", kGrid)});
    scenetest::FakeBatch& first = batch(0);
    // The bytes are copied out of first before the assignment destroys that batch, so first must
    // not be used after this statement.
    batches_.list[0] = std::make_unique<LockedOut>(
        std::vector<char>(first.getVertexArray(),
                          first.getVertexArray() + first.getStrideSize() * first.getVertexNumber()),
        first.getVertexNumber(), first.getStrideSize(), first.getVertexDesc());
    build();
    cloth_.update();
    // The second batch has paired vertices too, but the null lock on the first ends update()
    // before reaching it.
    EXPECT_EQ(batch(1).unlocks, 0);
}

TEST_F(OldClothTest, TheSecondStepsForceIsItsWholeRootMovementTimesTheInertiaRate) {
    targets();
    model({clothfixture::costumeAt("b", kGrid)});
    build();
    // A copy, so the shared player_param table keeps its own rate.
    CLOTH_PARAM p = player_param[0].param[0];
    p.inertiaRate = 0.25f;
    cloth_.setupParameter(0, p);
    EXPECT_EQ(cloth_.inertiaRate, 0.25f);
    cloth_.ready();
    cloth_.exec(moved(10.0f));
    // The first step has no earlier root position to compare with, so it only records the
    // translation.
    EXPECT_EQ(cloth_.force, _sVector3d::zero);
    EXPECT_EQ(cloth_.prevTrans.x, 10.0f);
    cloth_.exec(moved(12.0f));
    EXPECT_EQ(cloth_.force.x, 2.0f * 0.25f);
    cloth_.exec(moved(13.0f));
    // The force follows the change in movement between steps. The root moved 2 and then 1, which
    // gives (1 - 2) * 0.25 = -0.25. The step before had no earlier movement, so its whole 2
    // counted.
    EXPECT_EQ(cloth_.force.x, (1.0f - 2.0f) * 0.25f);
    cloth_.boostForce(3.0f);
    cloth_.exec(moved(13.0f));
    // The root stands still after moving 1, giving -0.25, and the boost of 3 makes it -0.75 in the
    // model's external force.
    EXPECT_EQ(cloth_.modelArray[0].externalForce->x, (0.0f - 1.0f) * 0.25f * 3.0f);
}

// With one model the only valid index is 0, and index 1 must leave collision, parameters and root
// state untouched.
TEST_F(OldClothTest, AModelIndexOfCalcNumIsIgnored) {
    targets();
    model({clothfixture::costumeAt("b", kGrid)});
    build();
    ASSERT_EQ(cloth_.getCalcNum(), 1u);
    const clothModel& m = cloth_.modelArray[0];
    const float before = m.position[0].x;
    cloth_.detectSphereCollision(1, 100.0f, _sVector3d::zero);
    EXPECT_EQ(m.position[0].x, before);
    // The same radius with a valid index does move the vertex, which shows that the unchanged
    // position above came from the index.
    cloth_.detectSphereCollision(0, 100.0f, _sVector3d{0, 0, 0.5f});
    EXPECT_NE(m.position[0].z, 0.0f);
    CLOTH_PARAM p{};
    p.inertiaRate = 9.0f;
    cloth_.setupParameter(1, p);
    EXPECT_EQ(cloth_.inertiaRate, 0.0f);
    cloth_.exec(1, moved(1.0f));
    EXPECT_EQ(cloth_.prevTrans, _sVector3d::zero);
}

TEST_F(OldClothTest, RestoreShowsTheOwnSkinAndRedoTheClothsIndices) {
    targets();
    model({clothfixture::costumeAt("b", kGrid)});
    build();
    cloth_.restoreSkinInfo();
    const std::vector<char> own(batch(0).getVertexArray(),
                                batch(0).getVertexArray() + batch(0).getStrideSize() * batch(0).getVertexNumber());
    // Restoring writes the batch's whole records back, not just the blend bytes.
    EXPECT_EQ(batch(0).written(), own);
    cloth_.redoSkinInfo();
    // Byte 3 is one of the index bytes, and 7 is the default palette size that the cloth's skin
    // copy names.
    for (int v = 0; v < 9; ++v) EXPECT_EQ(blendByte(batch(0).written(), v, 3), 7) << v;
    EXPECT_EQ(batch(0).unlocks, 2);
}

}  // namespace
