// The player cloth over costume models written in the test: which batches
// it drives, its vertex copies, its spheres, its switches and restarts, and
// what it writes into the batches.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/cloth/Cloth.h"
#include "game/cloth/ClothParam.h"
#include "game/cloth/ClothTarget.h"
#include "src/scene/SceneManager.h"
#include "src/scene/Tree.h"
#include "src/serial/ShapeHeader.h"
#include "tests/game/cloth/ClothTestSupport.h"
#include "tests/src/serial/SerialTestSupport.h"

namespace {

using _sSerial::_sMatrix34;
using _sSerial::_sVector3d;
using clothfixture::CostumeBatch;
using clothfixture::TargetMesh;

using clothtest::Batches;

// A batch that has no buffer to give.
class LockedOut : public scenetest::FakeBatch {
public:
    using FakeBatch::FakeBatch;
    // Only the lock differs from the plain fake, so a cloth can still find, match and copy this
    // batch and meets the null when it comes to write.
    char* lock() override { return nullptr; }
};

// Takes the first five part rows of player_param[0] and overrides two inertia rates with values
// the tests can tell apart: 2 in row 0 and 7 in row 2.
std::array<CLOTH_PARAM, 5> params() {
    std::array<CLOTH_PARAM, 5> p;
    for (int k = 0; k < 5; ++k) p[k] = player_param[0].param[k];
    p[0].inertiaRate = 2.0f;
    p[2].inertiaRate = 7.0f;
    return p;
}

// The nine places of a 3 x 3 grid, the same numbers the targets are built from. costume() moves a
// copy of them to a part's place, so batch and target vertices agree exactly.
const std::vector<_sVector3d> kSleeveAt = clothfixture::gridMesh("", 3, 3).positions;

// The list comes in by value, so moving it leaves the shared kSleeveAt where it was.
std::vector<_sVector3d> movedBy(std::vector<_sVector3d> places, const _sVector3d& by) {
    for (auto& p : places) p = p + by;
    return places;
}

// A test calls model() first and cloth() after it, since a cloth is built over the tree that
// model() sets up. Cloths are locals of the test body and so are gone before TearDown takes the
// tree and the databases away.
class ClothTest : public ::testing::Test {
protected:
    void SetUp() override {
        serialtest::startObjectSystem();
        // Sleeve, body and the two legs, each a 3 x 3 grid at its own place.
        const char* names[5] = {"clothTarget_Arm_L_M1_N_Shape", "clothTarget_Arm_R_M1_N_Shape",
                                "clothTarget_Spine_M1_N_Shape", "clothTarget_UpLeg_L_M1_N_Shape",
                                "clothTarget_UpLeg_R_M1_N_Shape"};
        std::vector<TargetMesh> meshes;
        for (int k = 0; k < 5; ++k) {
            TargetMesh mesh = clothfixture::gridMesh(names[k], 3, 3);
            // Each grid is two units wide and they stand ten apart, so no two parts share a place.
            // The costume batches carry the same default name, which leaves the place as what ties
            // a batch to its target.
            mesh.positions = movedBy(mesh.positions, place(k));
            meshes.push_back(mesh);
        }
        targetsDb_ = clothfixture::buildTargets(meshes);
        for (int k = 0; k < 5; ++k) {
            // The order of the names is the order of the targets, so index k here is the part
            // number the tests use for parts[k]. targets_ owns the objects and targetList_ is the
            // plain pointer array the cloth's constructor takes.
            targets_.push_back(std::make_unique<hClothTarget>(targetsDb_->shapeHeader.data[k]));
            targetList_.push_back(targets_.back().get());
        }
    }
    // The tree goes before the costume database it was initialised over, so the database is not
    // unlinked under a live tree.
    void TearDown() override {
        tree_.reset();
        if (targetsDb_ != nullptr) targetsDb_->unlink();
        if (costumeDb_ != nullptr) costumeDb_->unlink();
    }

    static _sVector3d place(int part) { return {10.0f * part, 0, 0}; }
    // Part 3, for example, lies from x = 30 to x = 32. The normals flag chooses between the two
    // vertex layouts, and a piece needs a batch of each.
    static CostumeBatch costume(int part, bool normals, const std::string& name = "b") {
        return clothfixture::costumeAt(name, movedBy(kSleeveAt, place(part)), normals);
    }

    // The costume model over these batches (its shape header named as
    // given), its tree, and the test's batches beside it.
    void model(const std::vector<CostumeBatch>& costume, const std::string& header = "costume",
               uint32_t blendBones = 7) {
        // This overwrites costumeDb_ without unlinking the old one, so a test that builds a second
        // model must unlink the first itself.
        costumeDb_ = clothfixture::buildCostume(costume, blendBones);
        // An ASSERT leaves the function it stands in, so a failure here ends model() while the
        // calling test goes on.
        ASSERT_NE(costumeDb_, nullptr);
        costumeDb_->shapeHeader.data[0]->name.set(header.c_str());
        tree_ = std::make_unique<_sTree>();
        tree_->initialize(&manager_, costumeDb_);
        ASSERT_EQ(tree_->modelTable.size(), 1u);
        // Batches::get looks batches up by shape number, so the list must follow the order of the
        // costume. Entries are appended, and a second model() in one test needs the list cleared
        // first.
        for (const CostumeBatch& c : costume)
            batches_.list.push_back(std::make_unique<scenetest::FakeBatch>(clothtest::fakeBatch(c)));
    }

    // The default mask 7 joins the bits that TheMaskSelectsThePieces tries one by one: 1 for the
    // sleeves, 2 for the body, 4 for the legs. The cloth gets raw pointers into the fixture and
    // must not outlive it.
    std::unique_ptr<hCloth> cloth(int mask = 7, const std::vector<hClothPart::Col>& spheres = {}) {
        return std::make_unique<hCloth>(tree_.get(), targetList_.data(), static_cast<int>(targetList_.size()),
                                        params_.data(), mask, spheres.data(), static_cast<int>(spheres.size()),
                                        &Batches::get, &batches_);
    }

    scenetest::FakeBatch& batch(int i) { return *batches_.list[static_cast<size_t>(i)]; }
    // Index counts floats from the start of the vertex record; the tests read 1 as y and 2 as z.
    float written(int b, int vertex, int index) { return batch(b).floatAt(vertex, index); }

    std::array<CLOTH_PARAM, 5> params_ = params();
    // Both databases are held by plain pointer and given up through unlink() in TearDown, not
    // deleted.
    _sSerial::_sSceneDatabase* targetsDb_ = nullptr;
    _sSerial::_sSceneDatabase* costumeDb_ = nullptr;
    std::vector<std::unique_ptr<hClothTarget>> targets_;
    std::vector<hClothTarget*> targetList_;
    // Declared before tree_, which is initialised with its address, so the manager is destroyed
    // after the tree.
    _sSceneManager manager_;
    std::unique_ptr<_sTree> tree_;
    Batches batches_;
};

// Reads one of the last eight bytes of a vertex record. With a stride of 32, byte 1 of vertex 2 is
// at 2 * 32 + 32 - 8 + 1 = 89. The cast keeps a stored 255 from reading as -1 where char is
// signed.
uint8_t blendByte(const std::vector<char>& records, int stride, int vertex, int byte) {
    return static_cast<uint8_t>(records[static_cast<size_t>(vertex * stride + stride - 8 + byte)]);
}

TEST_F(ClothTest, PiecesNeedBothBatchesAndTheFirstOfEachKindWins) {
    // The sleeve twice with normals, once without; the body with normals
    // only; a leg without normals only.
    CostumeBatch withExtra = costume(0, true);
    // A tenth vertex, a copy of the first moved to a place where no target has a vertex. It
    // belongs to the batch but not to the cloth, which the byte checks below rely on.
    withExtra.vertices.push_back(withExtra.vertices[0]);
    withExtra.vertices.back().position = {100, 100, 100};
    model({withExtra, costume(0, true), costume(2, true), costume(0, false), costume(3, false)});
    std::unique_ptr<hCloth> c = cloth();
    ASSERT_NE(c->parts[0], nullptr);
    for (int k = 1; k < 5; ++k) EXPECT_EQ(c->parts[k], nullptr) << k;
    // Of the five batches only 0 and 3 are used: batch 1 is a second sleeve with normals and loses
    // to batch 0, while the body and the leg lack their other half and give no piece.
    ASSERT_EQ(c->batchNum, 2);
    EXPECT_EQ(c->batches[0], &batch(0));
    EXPECT_EQ(c->batches[1], &batch(3));
    EXPECT_EQ(c->batchParts, (std::vector<int>{0, 0}));
    EXPECT_EQ(c->batchPartNum, (std::vector<int>{1, 1}));
    EXPECT_EQ(c->parts[0]->target, targetList_[0]);
    // This is row 0's overridden rate, not the 7 that row 2 carries.
    EXPECT_EQ(c->rootAccelGain, 2.0f);
    EXPECT_FALSE(c->isEnable);
    // The restart is already pending on a new cloth, so its first frame after the switch-on begins
    // from the skinned pose.
    EXPECT_TRUE(c->resetRequest);

    // The copies name matrix N = 7 for cloth vertices only.
    const int stride = batch(0).getStrideSize();
    const std::vector<char>& copy = c->vertexCopies[0];
    ASSERT_EQ(copy.size(), static_cast<size_t>(10 * stride));
    for (int v = 0; v < 10; ++v) {
        // The model has 7 blend matrices, 0 to 6, so index 7 is one past the skeleton's own.
        // Vertices 0 to 8 are moved over to it, and the added vertex 9 keeps index 0.
        for (int byte : {1, 3, 5, 7}) EXPECT_EQ(blendByte(copy, stride, v, byte), v < 9 ? 7 : 0) << v;
        EXPECT_EQ(blendByte(copy, stride, v, 2), 255);
    }
    // The batch's own vertices keep their indices.
    const char* source = batch(0).getVertexArray();
    // Compares record 0 up to its last eight bytes: the copy differs from the source in the blend
    // bytes and not in the data before them.
    EXPECT_EQ(0, std::memcmp(copy.data(), source, static_cast<size_t>(stride - 8)));
    const std::vector<char> own(source, source + copy.size());
    for (int v = 0; v < 10; ++v) EXPECT_EQ(blendByte(own, stride, v, 1), 0) << v;
}

TEST_F(ClothTest, TheMaskSelectsThePieces) {
    struct Case {
        int mask;
        bool present[5];
    } cases[] = {{7, {true, true, true, true, true}},
                 {2, {false, false, true, false, false}},
                 {1, {true, true, false, false, false}},
                 {4, {false, false, false, true, true}}};
    // Ten batches, a pair for every part, so a piece that is absent below can only be absent
    // because of the mask.
    std::vector<CostumeBatch> all;
    for (int k = 0; k < 5; ++k) {
        all.push_back(costume(k, true));
        all.push_back(costume(k, false));
    }
    model(all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        std::unique_ptr<hCloth> cl = cloth(c.mask);
        int pieces = 0;
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(cl->parts[k] != nullptr, c.present[k]) << k;
            pieces += c.present[k] ? 1 : 0;
        }
        // A piece drives two batches: mask 1 gives two sleeves and so four batches, mask 7 gives
        // ten.
        EXPECT_EQ(cl->batchNum, 2 * pieces);
    }
}

TEST_F(ClothTest, LegsKeepLessOnlyOnAThirdBuildModel) {
    struct Case {
        const char* header;
        // In the two middle names _M3_ does occur, but after another _M number, and they do not
        // count as third build.
        bool lowered;
    } cases[] = {{"body_M3_wear", true}, {"body_M1_wear_M3_", false}, {"body_M2__M3_", false}, {"body", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // model() appends its batches and overwrites the database pointer, so both are cleared by
        // hand on each pass. The tree of the last pass was already reset at the end of the loop,
        // before its database is unlinked here.
        batches_.list.clear();
        if (costumeDb_ != nullptr) costumeDb_->unlink();
        model({costume(0, true), costume(0, false), costume(3, true), costume(3, false)}, c.header);
        std::unique_ptr<hCloth> cl = cloth();
        ASSERT_NE(cl->parts[3], nullptr);
        EXPECT_EQ(cl->m3, c.lowered);
        // The 0.2 comes off the leg's keep rate, and the sleeve's stays as given even on a
        // third-build model.
        EXPECT_FLOAT_EQ(cl->parts[3]->param.keepRate, params_[3].keepRate - (c.lowered ? 0.2f : 0.0f));
        EXPECT_FLOAT_EQ(cl->parts[0]->param.keepRate, params_[0].keepRate);
        tree_.reset();
    }
}

TEST_F(ClothTest, SpheresSortByPartThenLargerFirst) {
    model({costume(0, true), costume(0, false)});
    std::vector<hClothPart::Col> s(5);
    // The second argument is the part and the last one the squared radius: s[2], set with 9, comes
    // out with radius 3.
    s[0].set({}, 2, 0, 1.0f);
    s[1].set({}, 0, 0, 1.0f);
    s[2].set({}, 2, 0, 9.0f);
    s[3].set({}, 4, 0, 4.0f);
    s[4].set({}, 0, 0, 4.0f);
    std::unique_ptr<hCloth> c = cloth(7, s);
    ASSERT_EQ(c->sphereTotal, 5);
    const float radii[5] = {2, 1, 3, 1, 2};
    const int parts[5] = {0, 0, 2, 2, 4};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(c->spheres[i].part, parts[i]);
        EXPECT_EQ(c->spheres[i].radius, radii[i]);
    }
    // Parts without spheres still get a start, the place where theirs would begin. Part 1 has
    // start 2 and count 0, so a loop from start over count does nothing for it.
    EXPECT_EQ(std::vector<int>(c->sphereStart, c->sphereStart + 5), (std::vector<int>{0, 2, 2, 4, 4}));
    EXPECT_EQ(std::vector<int>(c->sphereNum, c->sphereNum + 5), (std::vector<int>{2, 0, 2, 0, 1}));
}

TEST_F(ClothTest, AModelOfMoreThan255BlendMatricesGetsNoCloth) {
    model({costume(0, true), costume(0, false)}, "costume", 256);
    // The cloth's vertices would need matrix index 256, one past the last of 256, and a blend
    // index is a single byte that would wrap to 0.
    ASSERT_EQ(tree_->ulVertexBlendMtxNumber, 256u);
    std::unique_ptr<hCloth> c = cloth();
    for (const auto& p : c->parts) EXPECT_EQ(p, nullptr);
    EXPECT_EQ(c->batchNum, 0);
    // A cloth without pieces can still be switched on and run, and it touches no batch.
    c->setEnable(true);
    c->exec({}, 1.0f);
    EXPECT_EQ(batch(0).unlocks, 0);
}

// Off, on (the restart frame writes the skinned pose), simulated, off
// again (the source vertices come back), and the switches between steps.
TEST_F(ClothTest, SwitchesFollowTheStateTable) {
    model({costume(0, true), costume(0, false)});
    std::unique_ptr<hCloth> c = cloth();
    _sMatrix34* palette = tree_->pVertexBlendMtx;
    // The costume's vertices name matrix 0, so a move of 5 along z here must turn up as z = 5 in
    // what is written.
    palette[0] = clothtest::turned(0.0f, {0, 0, 5});

    c->exec({}, 1.0f);
    EXPECT_EQ(batch(0).unlocks, 0);

    c->setEnable(true);
    EXPECT_TRUE(c->resetRequest);
    c->exec({}, 1.0f);
    EXPECT_FALSE(c->resetRequest);
    EXPECT_EQ(batch(0).unlocks, 1);
    EXPECT_EQ(batch(1).unlocks, 1);
    // The skinned pose, no step: vertex 8 hangs where the skin puts it.
    EXPECT_NEAR(written(0, 8, 2), 5.0f, 1e-5f);
    EXPECT_NEAR(written(1, 8, 1), -2.0f, 1e-5f);
    EXPECT_EQ(c->parts[0]->offset[8].y, 0.0f);

    // A step moves the offset; the next one shows it.
    c->exec({}, 1.0f);
    c->exec({}, 1.0f);
    EXPECT_EQ(batch(0).unlocks, 3);
    EXPECT_LT(c->parts[0]->offset[8].y, 0.0f);
    EXPECT_LT(written(0, 8, 1), -2.0f);
    EXPECT_LT(written(1, 8, 1), -2.0f);

    // Off and on again before a step: it keeps running, no restart.
    c->setEnable(false);
    EXPECT_TRUE(c->disableRequest);
    c->setEnable(true);
    EXPECT_FALSE(c->disableRequest);
    EXPECT_FALSE(c->resetRequest);
    c->exec({}, 1.0f);
    EXPECT_EQ(batch(0).unlocks, 4);
    EXPECT_EQ(batch(0).resets, 0);

    // Off: the source vertices come back, then nothing.
    c->setEnable(false);
    c->exec({}, 1.0f);
    EXPECT_FALSE(c->isEnable);
    for (int b : {0, 1}) {
        EXPECT_EQ(batch(b).resets, 1);
        EXPECT_EQ(0, std::memcmp(batch(b).written().data(), batch(b).getVertexArray(), batch(b).written().size()));
    }
    // Taken after the switch-off frame, so whatever that frame's restore added is not counted
    // against the idle frame that follows.
    const int unlocks = batch(0).unlocks;
    c->exec({}, 1.0f);
    EXPECT_EQ(batch(0).unlocks, unlocks);

    // A restart asked while off waits for the switch-on; with a switch-off
    // pending as well the restart comes first.
    c->resetRequest = true;
    c->exec({}, 1.0f);
    EXPECT_TRUE(c->resetRequest);
    c->setEnable(true);
    c->setEnable(false);
    // One request is served per frame: this one does the restart and leaves the cloth on, the next
    // one switches it off.
    c->exec({}, 1.0f);
    EXPECT_FALSE(c->resetRequest);
    EXPECT_TRUE(c->isEnable);
    c->exec({}, 1.0f);
    EXPECT_FALSE(c->isEnable);
}

// The model's acceleration moves the cloth, not where the model is: two
// steady runs from different places give the same cloth; a steady speed-up
// keeps the cloth lagging behind one standing still, more so with a larger
// gain.
TEST_F(ClothTest, OnlyTheModelsAccelerationMovesTheCloth) {
    model({costume(0, true), costume(0, false)});
    // All five cloths write into the same fake batches, each over the one before, so the
    // comparisons below read their offsets and not the written vertices.
    std::unique_ptr<hCloth> still = cloth(), steady = cloth(), elsewhere = cloth(), faster = cloth(),
                            harder = cloth();
    for (hCloth* c : {still.get(), steady.get(), elsewhere.get(), faster.get(), harder.get()}) c->setEnable(true);
    for (int step = 0; step < 120; ++step) {
        const float t = static_cast<float>(step);
        still->exec({}, 1.0f);
        steady->exec({3.0f * t, 0, 0}, 1.5f);
        // Positions are whole numbers up to 857, which a float holds exactly. The differences
        // between frames are therefore identical to those of the steady run, and the offsets can
        // be compared with EXPECT_EQ.
        elsewhere->exec({3.0f * t + 500.0f, 0, -64.0f}, 1.5f);
        faster->exec({0.01f * t * t, 0, 0}, 1.0f);
        harder->exec({0.01f * t * t, 0, 0}, 2.0f);
    }
    // Over the last steps x goes 0.01 * 117², 118², 119², so the deltas are 2.35 and 2.37 and
    // their difference is 0.02.
    EXPECT_NEAR(faster->rootDelta.x - faster->prevRootDelta.x, 0.02f, 1e-4f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(steady->parts[0]->offset[i].x, elsewhere->parts[0]->offset[i].x) << i;
        EXPECT_EQ(steady->parts[0]->offset[i].y, elsewhere->parts[0]->offset[i].y) << i;
    }
    // Subtracting the cloth that stands still removes the motion all of them share and leaves what
    // the acceleration adds at vertex 8, the last of the grid.
    const float lag = std::fabs(faster->parts[0]->offset[8].x - still->parts[0]->offset[8].x);
    const float lagHarder = std::fabs(harder->parts[0]->offset[8].x - still->parts[0]->offset[8].x);
    EXPECT_GT(lag, 1e-3f);
    // The second cloth has twice the gain on the same path. The factor 1.5 asks for clearly more
    // lag without demanding an exact doubling.
    EXPECT_GT(lagHarder, 1.5f * lag);
}

TEST_F(ClothTest, ABatchWithoutABufferIsSkipped) {
    model({costume(0, true), costume(0, false)});
    const clothfixture::Bytes records = clothfixture::costumeRecords(costume(0, false));
    // The batch without normals is replaced, with the same records, before the cloth is built, so
    // the piece is still found and only the writing fails.
    batches_.list[1] = std::make_unique<LockedOut>(std::vector<char>(records.begin(), records.end()), 9,
                                                   int(clothfixture::costumeStride(false)),
                                                   clothfixture::costumeDesc(false));
    std::unique_ptr<hCloth> c = cloth();
    ASSERT_NE(c->parts[0], nullptr);
    c->setEnable(true);
    c->exec({}, 1.0f);
    c->exec({}, 1.0f);
    // The other batch of the piece is written on both frames. The one whose lock gave null gets no
    // unlock either, since there is nothing to hand back.
    EXPECT_EQ(batch(0).unlocks, 2);
    EXPECT_EQ(batch(1).unlocks, 0);
}

}  // namespace
