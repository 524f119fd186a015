// The data instance: its cursor over a data block from the effect block
// builder, and its resource table over resource blocks carrying fixture
// chunks (scene databases with shapes and texture-only, an animation
// database, text tables, cameras): kinds, attach serials, detaching,
// the waiting scene databases, the resource check per object type,
// replacements and hostile blocks.
#include <gtest/gtest.h>

#include <memory>

#include <climits>
#include <cstring>

#include "effect/core/vkk_chunk.h"
#include "effect/runtime/vkk_data_instance.h"
#include "effect/runtime/vkk_trunk.h"
#include "runtime/object/ObjectDatabase.h"
#include "runtime/object/Serializer.h"
#include "src/scene/SceneManager.h"
#include "src/serial/SceneDatabase.h"
#include "tests/effect/runtime/RuntimeFixture.h"

using namespace effectbuilder;
using runtimefixture::Bytes;
using _sSerial::_sSceneDatabase;

namespace {

// ---- cursor ----------------------------------------------------------------------------------------

struct CursorData {
    // Kept beside the block because build writes each element's offset into its "at" field, and
    // the tests compare those offsets with what the cursor returns.
    Data d;
    Block block;

    // Builds the smallest tree with something missing at each level: trunk 0 has two branches, the
    // second without leaves; the first branch has two leaves, the second without lists; the first
    // leaf has list 5 with two modules and list 9 with one.
    CursorData() {
        auto& trunk = d.trunks.emplace_back().emplace();
        trunk.param = 77;
        auto& branch = trunk.branches.emplace_back();
        auto& leaf = branch.leaves.emplace_back();
        auto& first = leaf.lists.emplace_back();
        first.record.id = 5;
        // The list is filled before the next one is appended, because growing a container can move
        // its elements and leave this reference dangling. The leaf and the branch are finished
        // with in the same way before their containers grow.
        first.moms.resize(2);
        auto& second = leaf.lists.emplace_back();
        second.record.id = 9;
        second.moms.resize(1);
        branch.leaves.emplace_back();
        trunk.branches.emplace_back();
        d.trunks.emplace_back();  // an entry without a trunk
        block = build(d);
    }
    // Holds for entry 0 alone; entry 1 is an empty optional and must not be dereferenced.
    Trunk& trunk() { return *d.trunks[0]; }
    Leaf& leaf() { return trunk().branches[0].leaves[0]; }
};

TEST(DataInstCursor, EachSelectionClearsThePositionsBelowIt) {
    CursorData c;
    VkkDataInst inst(c.block.chunk());
    // Counts entries, so the one without a trunk is included. CheckExistTrunkData tells the two
    // apart and also answers 0 for an index past the end.
    EXPECT_EQ(inst.GetTrunkDataNum(), 2u);
    EXPECT_EQ(inst.CheckExistTrunkData(0), 1);
    EXPECT_EQ(inst.CheckExistTrunkData(1), 0);
    EXPECT_EQ(inst.CheckExistTrunkData(2), 0);
    EXPECT_EQ(inst.GetOptionParam(0), 77u);
    // No trunk has been selected yet: a new instance already stands on trunk 0.
    ASSERT_TRUE(inst.GetCurrentTrunkData());
    EXPECT_EQ(inst.GetCurrentTrunkData().offset(), c.trunk().at);

    // There are two branches, so index 2 is the first one out of range. A refused selection
    // returns 0.
    EXPECT_EQ(inst.SetCurrentBranchData(2), 0);
    ASSERT_EQ(inst.SetCurrentBranchData(0), 1);
    EXPECT_EQ(inst.SetCurrentLeafData(2), 0);
    ASSERT_EQ(inst.SetCurrentLeafData(0), 1);
    EXPECT_EQ(inst.GetCurrentLeafData().offset(), c.leaf().at);

    // -1 stands for the first list's id.
    EXPECT_EQ(inst.GetMomlist(-1).offset(), c.leaf().lists[0].at);
    EXPECT_EQ(inst.GetMomlist(9).offset(), c.leaf().lists[1].at);
    EXPECT_FALSE(inst.GetMomlist(3));
    EXPECT_EQ(inst.GetMomNum(5), 2u);
    EXPECT_EQ(inst.GetMomNum(-1), 2u);
    EXPECT_EQ(inst.GetMomNum(3), 0u);
    // List 5 has two modules, so index 2 is just past its end; the next line fails on the list id
    // instead.
    EXPECT_EQ(inst.SetCurrentMomData(5, 2), 0);
    EXPECT_EQ(inst.SetCurrentMomData(3, 0), 0);
    ASSERT_EQ(inst.SetCurrentMomData(5, 1), 1);
    EXPECT_EQ(inst.GetCurrentMomData().offset(), c.leaf().lists[0].moms[1].at);

    // Moving to another leaf drops the module selected under the old one.
    ASSERT_EQ(inst.SetCurrentLeafData(1), 1);
    EXPECT_FALSE(inst.GetCurrentMomData());
    EXPECT_FALSE(inst.GetMomlist(-1));  // the second leaf has no list
    ASSERT_EQ(inst.SetCurrentLeafData(0), 1);
    // A leaf and a module are selected again so that the branch change below has both to clear.
    ASSERT_EQ(inst.SetCurrentMomData(9, 0), 1);
    ASSERT_EQ(inst.SetCurrentBranchData(1), 1);
    EXPECT_FALSE(inst.GetCurrentLeafData());
    EXPECT_FALSE(inst.GetCurrentMomData());
    // The second branch has no leaves, so even index 0 is refused.
    EXPECT_EQ(inst.SetCurrentLeafData(0), 0);
    ASSERT_EQ(inst.SetCurrentTrunkData(0), 1);
    EXPECT_FALSE(inst.GetCurrentBranchData());
    EXPECT_EQ(inst.SetCurrentTrunkData(2), 0);
    // Entry 1 has no trunk: selected, but nothing below it.
    ASSERT_EQ(inst.SetCurrentTrunkData(1), 1);
    EXPECT_FALSE(inst.GetCurrentTrunkData());
    EXPECT_EQ(inst.SetCurrentBranchData(0), 0);
}

TEST(DataInstCursor, ABlockThatDoesNotSolveFailsEverySelection) {
    CursorData c;
    // The word at 0x10 is the block's version. One above the expected value is enough for the
    // whole block to be refused.
    c.block.put32(0x10, kVkkDataVersion + 1);
    // Refusing the block may print a message; capturing keeps it out of the test's output.
    testing::internal::CaptureStdout();
    VkkDataInst inst(c.block.chunk());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(inst.GetTrunkDataNum(), 0u);
    EXPECT_FALSE(inst.GetCurrentTrunkData());
    EXPECT_EQ(inst.SetCurrentTrunkData(0), 0);
    EXPECT_EQ(inst.SetCurrentBranchData(0), 0);
    EXPECT_EQ(inst.SetCurrentLeafData(0), 0);
    EXPECT_EQ(inst.SetCurrentMomData(-1, 0), 0);
}

// ---- resources -------------------------------------------------------------------------------------

class DataInstResources : public ::testing::Test {
protected:
    // Most tests here look at resources only, so they share one data block without trunks. It is
    // built after the runtime has started.
    void SetUp() override {
        runtimefixture::start();
        empty = build(emptyData);
    }
    void TearDown() override {
        // Tests point this global at a map on their own stack, which is gone by now, so the
        // pointer is cleared before anything else runs.
        VkkSetTextTableMap(nullptr);
        runtimefixture::stop();
    }

    // Each pair is a chunk's bytes and its virtual id, and its position is the slot index. Empty
    // bytes make a slot with an id but no chunk.
    static Block blockOf(const std::vector<std::pair<Bytes, int32_t>>& chunks) {
        return runtimefixture::resourceBlock(chunks);
    }

    Data emptyData;
    Block empty;
};

TEST_F(DataInstResources, EachChunkBecomesTheInstanceOfItsKind) {
    // Declared ahead of the instance so that it outlives it: the instance takes its table out of
    // this map when it is destroyed.
    VkkTextTableMap tables;
    VkkSetTextTableMap(&tables);
    Block block = blockOf({{runtimefixture::sceneChunk(true), 10},
                           {runtimefixture::sceneChunk(false), 11},
                           {runtimefixture::motionChunk(40), 12},
                           {runtimefixture::textTableChunk("board"), 13},
                           {{}, 14},
                           {Bytes{'P', 'E', 'L', 'X', 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 15}});
    // Ids are copied out of the scope below because the databases are gone by the time they are
    // looked up again.
    uint32_t modelId = 0, textureId = 0;
    {
        VkkDataInst inst(empty.chunk());
        ASSERT_EQ(inst.AttachResource(block.chunk(), nullptr), 1u);
        EXPECT_EQ(inst.GetAttachState(), VkkDataInst::kSTATE_OK);
        EXPECT_FALSE(inst.IsFailed());
        ASSERT_EQ(inst.GetSlotNum(), 6u);
        const uint32_t kinds[] = {VkkDataInst::kTAG_HMDL, VkkDataInst::kTAG_HTEX, VkkDataInst::kTAG_HMOT,
                                  VkkDataInst::kTAG_HDFT, 0, 0};
        // Slot 4 had no chunk and keeps serial 0. Slot 5 had bytes that gave no resource, yet it
        // carries the serial of the attach that tried it.
        const uint32_t serials[] = {1, 1, 1, 1, 0, 1};
        for (uint32_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(inst.GetResourceKind(static_cast<int32_t>(i)), kinds[i]);
            // The ids were given as 10 to 15 in slot order, so slot i has id 10 + i.
            EXPECT_EQ(inst.GetSlotVirtualId(i), static_cast<int32_t>(10 + i));
            EXPECT_EQ(inst.GetSlotSerial(i), serials[i]);
            EXPECT_EQ(inst.GetSlotFlags(i), 0);
        }
        EXPECT_EQ(VkkDataInst::kTAG_HMDL, 0x484D444Cu);  // "HMDL" read big-endian

        HyModel* model = inst.GetModel(0);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->database, nullptr);
        EXPECT_GE(model->database->getShapeHeaderNumber(), 1);
        modelId = model->database->getID();
        EXPECT_EQ(_sSceneDatabase::get(modelId), model->database);  // initialised: entered in the table
        HyTexture* texture = inst.GetTexture(1);
        ASSERT_NE(texture, nullptr);
        // Having no shape header is what makes a scene database a texture resource instead of a
        // model.
        EXPECT_EQ(texture->database->getShapeHeaderNumber(), 0);
        EXPECT_EQ(texture->database->getTextureNumber(), 1);
        textureId = texture->database->getID();
        EXPECT_NE(textureId, modelId);
        EXPECT_EQ(_sSceneDatabase::get(textureId), texture->database);

        HyMotion* motion = inst.GetMotion(2);
        ASSERT_NE(motion, nullptr);
        // Registry ids start at 1 and the array at 0, so id 1 sits at index 0.
        EXPECT_EQ(motion->database->getDatabaseID(), 1u);
        EXPECT_EQ(vrl::AnimDatabase::_pAnimDatabaseArray[0], motion->database);
        EXPECT_EQ(motion->GetMaxMotionFrame(), 40.0f);

        HyDalventFont* font = inst.GetFont(3);
        ASSERT_NE(font, nullptr);
        // The map is asked with both the name and the instance, and hands back the very table that
        // the font wraps.
        EXPECT_EQ(tables.get("board", &inst), font->table);

        // A lookup wanting another kind finds nothing.
        EXPECT_EQ(inst.GetTexture(0), nullptr);
        EXPECT_EQ(inst.GetModel(1), nullptr);
        EXPECT_EQ(inst.GetCamera(2), nullptr);
        EXPECT_EQ(inst.GetFont(0), nullptr);
        EXPECT_EQ(inst.GetMotion(3), nullptr);
        // Slot indices from data outside the table are no resource.
        for (int32_t slot : {-1, 6, 7, 1000, INT_MIN, INT_MAX}) {
            SCOPED_TRACE(slot);
            EXPECT_EQ(inst.GetResourcePtr(slot), nullptr);
            EXPECT_EQ(inst.GetResourceKind(slot), 0u);
            EXPECT_EQ(inst.GetModel(slot), nullptr);
        }
    }
    // Gone with the instance: the databases from the table, the table from
    // the text-table map, the motion from the registry.
    EXPECT_EQ(_sSceneDatabase::get(modelId), nullptr);
    EXPECT_EQ(_sSceneDatabase::get(textureId), nullptr);
    EXPECT_EQ(vrl::AnimDatabase::_pAnimDatabaseArray[0], nullptr);
    EXPECT_EQ(tables.size(), 0u);
    // One container each for the model, the texture, the motion and the font. Their contents are
    // already released, but the containers wait: the first DeleteCheck leaves all four and the
    // second deletes them.
    EXPECT_EQ(HyContainer::PendingCount(), 4u);
    HyContainer::DeleteCheck();
    EXPECT_EQ(HyContainer::PendingCount(), 4u);
    HyContainer::DeleteCheck();
    EXPECT_EQ(HyContainer::PendingCount(), 0u);
}

TEST_F(DataInstResources, TheSameBlockTwiceFillsNothingAndTakesSerialTwo) {
    Block block = blockOf({{runtimefixture::motionChunk(), 1}, {runtimefixture::textTableChunk("a"), 2}});
    VkkDataInst inst(empty.chunk());
    ASSERT_EQ(inst.AttachResource(block.chunk(), nullptr), 1u);
    void* first = inst.GetResourcePtr(0);
    // The second attach counts as serial 2 although both slots are taken and keep their first
    // instance and serial 1.
    EXPECT_EQ(inst.AttachResource(block.chunk(), nullptr), 2u);
    EXPECT_EQ(inst.GetResourcePtr(0), first);
    EXPECT_EQ(inst.GetSlotSerial(0), 1u);
    EXPECT_EQ(inst.GetSlotSerial(1), 1u);
    // No slot carries serial 2, so nothing is removed, and the call still returns 1. Serial 1 then
    // empties both.
    EXPECT_EQ(inst.DetachResource(2, 0), 1);
    EXPECT_NE(inst.GetResourcePtr(0), nullptr);
    EXPECT_EQ(inst.DetachResource(1, 0), 1);
    EXPECT_EQ(inst.GetResourcePtr(0), nullptr);
    EXPECT_EQ(inst.GetResourcePtr(1), nullptr);
}

// A binding is keyed by the trunk's status record: it must not outlive the
// trunk, where a later trunk at the same address would read a released array.
TEST_F(DataInstResources, ADeletedTrunkTakesItsTextBindingsWithIt) {
    // A single trunk record is enough, since both trunks below are started from it and differ only
    // in the address of their status.
    Data d;
    d.trunks.emplace_back().emplace().record.end = -1.0f;
    Block data = build(d);
    Block block = blockOf({{runtimefixture::textTableChunk("a"), 1},
                           {runtimefixture::motionChunk(), 2},
                           {runtimefixture::textTableChunk("b"), 3}});
    VkkDataInst inst(data.chunk());
    ASSERT_EQ(inst.AttachResource(block.chunk(), nullptr), 1u);
    // Slot 1 holds a motion, so the two tables are not neighbours: the trunk's cleanup has to find
    // every font slot and not stop at the first other kind.
    DalventTextTable* tables[] = {inst.GetFont(0)->table, inst.GetFont(2)->table};
    _sFontDef::Variant values[2]{};
    // Held by pointer so that each trunk can be destroyed at a chosen moment while the instance
    // and its tables live on.
    auto kept = std::make_unique<VkkTrunk>(1.0f);
    auto gone = std::make_unique<VkkTrunk>(1.0f);
    ASSERT_EQ(kept->Start(&inst, 0, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(gone->Start(&inst, 0, nullptr, nullptr, nullptr), 1);
    const _vkkTrunkStatus* keptKey = &kept->TrunkStatus();
    // Taken while the trunk is alive. After the reset it serves only as a key to look for, not to
    // reach the status.
    const _vkkTrunkStatus* goneKey = &gone->TrunkStatus();
    for (DalventTextTable* t : tables) {
        // The two trunks get different pointers and counts, 2 and 1, so a cleanup that removed the
        // wrong binding would show in the checks on the kept one.
        t->setUserData(keptKey, values, 2);
        t->setUserData(goneKey, values + 1, 1);
    }
    EXPECT_EQ(gone->Restart(), 1);  // a replay keeps them
    EXPECT_EQ(tables[1]->_mapUserData->count(goneKey), 1u);
    gone.reset();
    for (DalventTextTable* t : tables) {
        EXPECT_EQ(t->_mapUserData->count(goneKey), 0u);
        EXPECT_EQ(t->_mapUserDataCount->count(goneKey), 0u);
        EXPECT_EQ(t->_mapUserData->at(keptKey), values);
        EXPECT_EQ(t->_mapUserDataCount->at(keptKey), 2u);
    }
    kept.reset();
    // With the last trunk gone no binding is left, though the table itself still belongs to the
    // living instance.
    EXPECT_TRUE(tables[0]->_mapUserData->empty());
}

TEST_F(DataInstResources, ALaterBlockFillsOnlyTheEmptySlotsOfTheFirstBlocksSize) {
    // Three slots with a gap in the middle. The second block has four chunks, of which only the
    // one at index 1 finds room: 0 and 2 are taken, and index 3 is beyond the table's size.
    Block first = blockOf({{runtimefixture::motionChunk(), 1}, {{}, 2}, {runtimefixture::textTableChunk("a"), 3}});
    Block second = blockOf({{runtimefixture::motionChunk(), 4},
                            {runtimefixture::textTableChunk("b"), 5},
                            {runtimefixture::motionChunk(), 6},
                            {runtimefixture::motionChunk(), 7}});
    VkkDataInst inst(empty.chunk());
    ASSERT_EQ(inst.AttachResource(first.chunk(), nullptr), 1u);
    ASSERT_EQ(inst.AttachResource(second.chunk(), nullptr), 2u);
    ASSERT_EQ(inst.GetSlotNum(), 3u);
    EXPECT_EQ(inst.GetResourceKind(0), VkkDataInst::kTAG_HMOT);
    EXPECT_EQ(inst.GetResourceKind(1), VkkDataInst::kTAG_HDFT);
    EXPECT_EQ(inst.GetResourceKind(2), VkkDataInst::kTAG_HDFT);
    EXPECT_EQ(inst.GetSlotSerial(1), 2u);
    // The filled slot takes the virtual id of the block that filled it, 5 in place of 2, while
    // slot 2 keeps its own.
    EXPECT_EQ(inst.GetSlotVirtualId(1), 5);
    EXPECT_EQ(inst.GetSlotVirtualId(2), 3);

    // Detaching by serial takes only the slots that attach filled.
    inst.DetachResource(1, 0);
    EXPECT_EQ(inst.GetResourcePtr(0), nullptr);
    EXPECT_NE(inst.GetResourcePtr(1), nullptr);
    EXPECT_EQ(inst.GetResourcePtr(2), nullptr);
    // With the second argument set, the slot goes although its serial is 2 and not 0: this form
    // empties the table whatever the serials.
    inst.DetachResource(0, 1);
    EXPECT_EQ(inst.GetResourcePtr(1), nullptr);
}

TEST_F(DataInstResources, ANullBlockFailsTheInstanceUntilTheNextAttach) {
    Block block = blockOf({{runtimefixture::motionChunk(), 1}});
    VkkDataInst inst(empty.chunk());
    // Returns 0, which is no serial, and uses none up: the good attach that follows is still
    // number 1.
    EXPECT_EQ(inst.AttachResource(IzChunk(), nullptr), 0u);
    EXPECT_TRUE(inst.IsFailed());
    EXPECT_EQ(inst.GetAttachState(), VkkDataInst::kSTATE_NULL_BLOCK);
    EXPECT_EQ(inst.AttachResource(block.chunk(), nullptr), 1u);
    EXPECT_FALSE(inst.IsFailed());
    EXPECT_EQ(inst.GetAttachState(), VkkDataInst::kSTATE_OK);
    ASSERT_NE(inst.GetResourcePtr(0), nullptr);

    // While failed, lookups see nothing and detaching only empties.
    inst.AttachResource(IzChunk(), nullptr);
    EXPECT_EQ(inst.GetResourcePtr(0), nullptr);
    EXPECT_EQ(inst.OverwriteResource(block.chunk(), 1, nullptr), 0);
}

TEST_F(DataInstResources, ABlockThatDoesNotSolveAttachesNothingButTakesASerial) {
    Block block = blockOf({{runtimefixture::motionChunk(), 1}});
    // One below the expected version, the other side of the cursor test above: older blocks are
    // refused as well as newer ones.
    block.put32(0x10, kVkkDataVersion - 1);
    VkkDataInst inst(empty.chunk());
    testing::internal::CaptureStdout();
    EXPECT_EQ(inst.AttachResource(block.chunk(), nullptr), 1u);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(inst.GetSlotNum(), 0u);
    // The table keeps the first block's size, none.
    Block good = blockOf({{runtimefixture::motionChunk(), 1}});
    // The serial moves on to 2, yet with a table of no slots the good block has nowhere to put its
    // motion.
    EXPECT_EQ(inst.AttachResource(good.chunk(), nullptr), 2u);
    EXPECT_EQ(inst.GetResourcePtr(0), nullptr);
}

TEST_F(DataInstResources, AFullAnimationRegistryKeepsTheMotionUnregistered) {
    // Takes every id from 1 to the maximum, so that searchEmptyID has only 0, its answer for a
    // full registry, to give.
    for (uint32_t id = 1; id <= vrl::AnimDatabase::kMAX_DATABASE; ++id)
        vrl::AnimDatabase::registAnimDatabase(pelorin::createObject<vrl::AnimDatabase>(), id);
    ASSERT_EQ(vrl::AnimDatabase::searchEmptyID(), 0u);
    // The holder of id 1, remembered to show that the unregistered motion does not disturb an
    // entry that belongs to another database.
    vrl::AnimDatabase* const holder = vrl::AnimDatabase::_pAnimDatabaseArray[0];
    Block block = blockOf({{runtimefixture::motionChunk(12), 1}});
    VkkDataInst inst(empty.chunk());
    ASSERT_EQ(inst.AttachResource(block.chunk(), nullptr), 1u);
    HyMotion* motion = inst.GetMotion(0);
    ASSERT_NE(motion, nullptr);
    // Id 0 marks a database without a registry entry. The motion itself still works, as its 12
    // frames show.
    EXPECT_EQ(motion->database->getDatabaseID(), 0u);
    EXPECT_EQ(motion->GetMaxMotionFrame(), 12.0f);
    // Removal by id must treat 0 as nothing to remove and leave the registered databases alone.
    inst.DetachResource(0, 1);
    EXPECT_EQ(vrl::AnimDatabase::_pAnimDatabaseArray[0], holder);
}

// A texture file exporting "checker" and a model file importing it, as two
// scene chunks of bank 0.
struct ImportingScenes {
    // The two finished chunks. The scenes they were written from are released in the constructor,
    // so only bytes remain.
    Bytes textures, model;

    // One texture object goes through both writes: the first stores it under an exported symbol,
    // the second replaces it by a reference to that symbol. This is how the model chunk comes to
    // depend on a texture it does not contain.
    ImportingScenes() {
        _sSceneDatabase* tex = loadtest::emptyScene();
        auto* texture = pelorin::createObject<_sSerial::_sTexture>();
        texture->name.set("checker");
        tex->texture.setArraySize(1);
        tex->texture.data[0] = texture;
        {
            // Each file has a serializer of its own, in its own scope, so that the export of one
            // and the import of the other are not mixed.
            pelorin::Serializer serializer;
            serializer.getDatabase()->addObjectRecursive(tex);
            serializer.getDatabase()->setExportSymbol(texture, "checker");
            textures = loadtest::writeWith(serializer, nullptr, "textures");
        }
        _sSceneDatabase* mdl = loadtest::emptyScene();
        _sSerial::_sState* state = loadtest::makeState("opaque", "", 2);
        state->texture.setArraySize(1);
        state->texture.data[0] = texture;
        loadtest::setStates(mdl, {state});
        {
            pelorin::Serializer serializer;
            // The symbol and the file name must match those of the first write, "checker" and
            // "textures", or the import would find no partner.
            serializer.getDatabase()->setImportSymbol(texture, "checker", "textures");
            model = loadtest::writeWith(serializer, mdl, "model");
        }
        // Released only now, since the second write still walks the model scene and its state,
        // which point to the shared texture.
        mdl->unlink();
        tex->unlink();
    }
};

TEST_F(DataInstResources, ADatabaseWaitsForItsDependenciesAndIsInitialisedAtALaterAttach) {
    ImportingScenes scenes;
    // The model stands in slot 0 and slot 1 is left open, so that the second block can bring the
    // textures into the same table.
    Block first = blockOf({{scenes.model, 1}, {{}, 2}});
    Block second = blockOf({{{}, 1}, {scenes.textures, 2}});
    VkkDataInst inst(empty.chunk());
    ASSERT_EQ(inst.AttachResource(first.chunk(), nullptr), 1u);
    // The scene has a state but no shape, so it is filed as a texture, and GetModel would not find
    // it.
    HyTexture* model = inst.GetTexture(0);  // no shape header
    ASSERT_NE(model, nullptr);
    _sSceneDatabase* db = model->database;
    EXPECT_FALSE(db->isDependencyComplete());
    ASSERT_NE(HyEnv::g_pSceneDatabaseMap, nullptr);
    // A database with an open import is attached but not initialised; it waits in this map under
    // its own pointer.
    EXPECT_EQ(HyEnv::g_pSceneDatabaseMap->count(db), 1u);

    // Filling slot 1 supplies the missing symbol. The same attach then completes the waiting
    // database, sets its initialised flag and takes it off the map.
    ASSERT_EQ(inst.AttachResource(second.chunk(), nullptr), 2u);
    EXPECT_NE(inst.GetTexture(1), nullptr);
    EXPECT_TRUE(db->isDependencyComplete());
    EXPECT_TRUE(HyEnv::g_pSceneDatabaseMap->empty());
    EXPECT_TRUE(db->getFlags() & _sSceneDatabase::kFLAG_INITIALIZED);
}

TEST_F(DataInstResources, ADatabaseDestroyedWithItsSlotLeavesTheWaitingMap) {
    ImportingScenes scenes;
    // Separate blocks this time, so that the model can be detached before its textures arrive.
    Block model = blockOf({{scenes.model, 1}});
    Block textures = blockOf({{scenes.textures, 1}});
    VkkDataInst inst(empty.chunk());
    ASSERT_EQ(inst.AttachResource(model.chunk(), nullptr), 1u);
    ASSERT_EQ(HyEnv::g_pSceneDatabaseMap->size(), 1u);
    // The map is keyed by the database's address, so destroying the database has to remove its
    // entry too, or the next walk would follow a released pointer.
    inst.DetachResource(1, 0);
    EXPECT_TRUE(HyEnv::g_pSceneDatabaseMap->empty());
    // The next scene database's attach walks the map: nothing released in it.
    ASSERT_EQ(inst.AttachResource(textures.chunk(), nullptr), 2u);
    EXPECT_NE(inst.GetTexture(0), nullptr);
}

TEST_F(DataInstResources, AChunkOfAnotherClassOrOfNothingLeavesItsSlotEmpty) {
    // A well-formed object chunk whose root is a bare texture, which is not one of the resource
    // classes. It can be read but gives no instance.
    auto* notAResource = pelorin::createObject<_sSerial::_sTexture>();
    notAResource->name.set("stray");
    Bytes stray = runtimefixture::objectChunk(notAResource, "stray");
    Bytes motion = runtimefixture::motionChunk();
    // The first half of a good chunk: its header is intact but its contents stop short.
    Bytes cut(motion.begin(), motion.begin() + static_cast<std::ptrdiff_t>(motion.size() / 2));
    // The good motion comes last, so it is reached only if none of the three bad chunks stops the
    // walk.
    Block block = blockOf({{stray, 1}, {cut, 2}, {Bytes(64, 0x5A), 3}, {motion, 4}});
    VkkDataInst inst(empty.chunk());
    ASSERT_EQ(inst.AttachResource(block.chunk(), nullptr), 1u);
    EXPECT_FALSE(inst.IsFailed());
    EXPECT_EQ(inst.GetResourcePtr(0), nullptr);
    EXPECT_EQ(inst.GetResourcePtr(1), nullptr);
    EXPECT_EQ(inst.GetResourcePtr(2), nullptr);
    EXPECT_NE(inst.GetMotion(3), nullptr);
}

TEST_F(DataInstResources, AChunkSizePastTheBlockIsCutToTheBlock) {
    Bytes motion = runtimefixture::motionChunk();
    // Each case overwrites one 32-bit word of a good motion chunk: at is the byte offset and value
    // the size written there.
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
    } cases[] = {
        {"object size word past the end", 8, 0xFFFFFFF0u},
        {"object size word wrapping", 8, 0xFFFFFFFFu},
        {"scene size word past the end", 4, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes chunk = motion;
        // Without its own tag the chunk is no longer taken for an object chunk, and the word at
        // offset 4 is read as a scene's size instead.
        if (c.at == 4) std::memcpy(chunk.data(), "QQQQ", 4);
        std::memcpy(chunk.data() + c.at, &c.value, 4);
        // Last in the block, so that nothing but the block's end bounds it.
        Block block = blockOf({{chunk, 1}});
        VkkDataInst inst(empty.chunk());
        ASSERT_EQ(inst.AttachResource(block.chunk(), nullptr), 1u);
        // The reader sees the bytes up to the block's end and no further;
        // whether it makes sense of them is its own business.
        EXPECT_FALSE(inst.IsFailed());
        const uint32_t kind = inst.GetResourceKind(0);
        // Both outcomes are accepted. The case is about the size being limited to the block, so it
        // only asks for no failed instance and no wrong kind.
        EXPECT_TRUE(kind == 0 || kind == VkkDataInst::kTAG_HMOT) << std::hex << kind;
    }
}

TEST_F(DataInstResources, TheResourceCheckFollowsTheObjectType) {
    // One leaf per case, in this order, against a table where slot 0 holds a motion and slot 1 is
    // empty. A reference passes only if it leads to a filled slot; an empty list has nothing to
    // fail.
    struct Case {
        uint32_t objectType;
        // How many lists count depends on the type. Type 0 checks all four. Type 4 passes with -1
        // in the last two and type 8 with -1 in the last three, so those are not looked at; type 7
        // fails on its second. Types 1, 2, 3 and 10 fail even with empty lists.
        std::vector<int32_t> lists[4];
        int expected;
    } cases[] = {
        {0, {}, 1},
        {0, {{0}, {0}, {0}, {0}}, 1},
        {0, {{}, {}, {}, {1}}, 0},   // an empty slot
        {0, {{}, {}, {-1}, {}}, 0},  // no resource
        {0, {{7}, {}, {}, {}}, 0},   // beyond the table
        {4, {{0}, {0}, {-1}, {-1}}, 1},
        {7, {{0}, {-1}, {}, {}}, 0},
        {8, {{0}, {-1}, {-1}, {-1}}, 1},
        {9, {{1}, {}, {}, {}}, 0},
        {1, {}, 0},
        {2, {}, 0},
        {3, {}, 0},
        {10, {}, 0},
    };
    Data d;
    auto& branch = d.trunks.emplace_back().emplace().branches.emplace_back();
    for (const Case& c : cases) {
        auto& leaf = branch.leaves.emplace_back();
        leaf.record.objectType = c.objectType;
        for (int l = 0; l < 4; ++l) leaf.resources[l] = c.lists[l];
    }
    Block data = build(d);
    Block resources = blockOf({{runtimefixture::motionChunk(), 1}, {{}, 2}});
    VkkDataInst inst(data.chunk());
    ASSERT_EQ(inst.AttachResource(resources.chunk(), nullptr), 1u);
    ASSERT_EQ(inst.SetCurrentBranchData(0), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(inst.SetCurrentLeafData(static_cast<uint32_t>(i)), 1);
        EXPECT_EQ(inst.CheckVirtualResourceAttached(inst.GetCurrentLeafData()), cases[i].expected);
    }
    // A leaf that points to no data is refused, unlike a leaf whose lists are empty.
    EXPECT_EQ(inst.CheckVirtualResourceAttached(VkkLeafData()), 0);

    // A count claiming more references than the block holds fails.
    const uint32_t countAt = branch.leaves[1].at + offsetof(_vkdLeafControl, resources);
    data.put32(countAt, 0x10000000u);
    ASSERT_EQ(inst.SetCurrentLeafData(1), 1);
    EXPECT_EQ(inst.CheckVirtualResourceAttached(inst.GetCurrentLeafData()), 0);

    // A failed instance attaches nothing.
    ASSERT_EQ(inst.SetCurrentLeafData(0), 1);
    inst.AttachResource(IzChunk(), nullptr);
    EXPECT_EQ(inst.CheckVirtualResourceAttached(inst.GetCurrentLeafData()), 1);  // empty lists still pass
    // Leaf 5 is the type 4 case, which passed while slot 0 held its motion. On a failed instance
    // the same reference finds nothing.
    ASSERT_EQ(inst.SetCurrentLeafData(5), 1);
    EXPECT_EQ(inst.CheckVirtualResourceAttached(inst.GetCurrentLeafData()), 0);
}

TEST_F(DataInstResources, ReplacementsByVirtualId) {
    // Ids 6 and 6 are repeated on purpose, so that one replacement has two slots to fill; id 5 has
    // a single slot.
    Block block = blockOf({{runtimefixture::motionChunk(), 5}, {runtimefixture::motionChunk(), 6},
                           {runtimefixture::motionChunk(), 6}});
    VkkDataInst inst(empty.chunk());
    ASSERT_EQ(inst.AttachResource(block.chunk(), nullptr), 1u);
    Bytes table = runtimefixture::textTableChunk("swap");
    // A bare chunk, not a resource block: OverwriteResource takes the contents for one id and
    // builds the instance from them.
    Block holder = fromBytes(table.data(), table.size());
    EXPECT_EQ(inst.OverwriteResource(holder.chunk(), 5, nullptr), 1);
    EXPECT_EQ(inst.GetResourceKind(0), VkkDataInst::kTAG_HDFT);
    // A replaced slot keeps the serial of its attach, so detaching that serial still takes the
    // replacement along.
    EXPECT_EQ(inst.GetSlotSerial(0), 1u);
    // Three refusals: an id no slot has, the -1 that stands for no id, and a null chunk.
    EXPECT_EQ(inst.OverwriteResource(holder.chunk(), 99, nullptr), 0);
    EXPECT_EQ(inst.OverwriteResource(holder.chunk(), -1, nullptr), 0);
    EXPECT_EQ(inst.OverwriteResource(IzChunk(), 5, nullptr), 0);

    // A caller's object: in every slot of the id, never destroyed.
    int callersObject = 0;
    EXPECT_EQ(inst.OverwriteResourceInstance(&callersObject, VkkDataInst::kTAG_HSPR, 6, 0, 0), 1);
    EXPECT_EQ(inst.GetResourcePtr(1), &callersObject);
    EXPECT_EQ(inst.GetResourcePtr(2), &callersObject);
    EXPECT_EQ(inst.GetSlotFlags(1), VkkDataInst::kSLOT_NOT_OWNED);
    // Refused in turn for an id without a slot, a null object and a negative id.
    EXPECT_EQ(inst.OverwriteResourceInstance(&callersObject, VkkDataInst::kTAG_HSPR, 7, 0, 0), 0);
    EXPECT_EQ(inst.OverwriteResourceInstance(nullptr, VkkDataInst::kTAG_HSPR, 6, 0, 0), 0);
    EXPECT_EQ(inst.OverwriteResourceInstance(&callersObject, VkkDataInst::kTAG_HSPR, -1, 0, 0), 0);

    // A database of the caller's, owned: one slot owns the model, so it is
    // destroyed once.
    _sSceneDatabase* db = scenefixture::buildScene();
    ASSERT_NE(db, nullptr);
    // This overload wraps the database in a model, and the true passes ownership to it. Slots 1
    // and 2 share that one model; the first gets flags 0 and destroys it, the second is marked as
    // not owning.
    EXPECT_EQ(inst.OverwriteResourceInstance(db, 6, true, 0), 1);
    ASSERT_NE(inst.GetModel(1), nullptr);
    EXPECT_EQ(inst.GetModel(2), inst.GetModel(1));
    EXPECT_EQ(inst.GetSlotFlags(1), 0);
    EXPECT_EQ(inst.GetSlotFlags(2), VkkDataInst::kSLOT_NOT_OWNED);
    EXPECT_TRUE(inst.GetModel(1)->ownsDatabase);

    // No slot of that id: the caller keeps the database.
    _sSceneDatabase* spare = scenefixture::buildScene();
    EXPECT_EQ(inst.OverwriteResourceInstance(spare, 42, true, 0), 0);
    // The refused call took no ownership, so the caller's reference has to be dropped here.
    spare->unlink();
    inst.DetachResource(0, 1);
}

// ---- cameras ---------------------------------------------------------------------------------------

class DataInstCameras : public DataInstResources {
protected:
    // The base starts the runtime first. The pass is then entered under its number and given a
    // camera before its environment is created, so the tests begin with a pass that already shows
    // a camera unknown to the environment.
    void SetUp() override {
        DataInstResources::SetUp();
        pass.ulSlotNumber = kPass;
        _sSceneManager::entrySceneManager(kPass, &pass);
        pass.attachCamera(&foreign);
        env = HyEnv::createHyEnv(&pass, false);
        ASSERT_NE(env, nullptr);
    }
    void TearDown() override {
        // The flag is static and one test turns it off. Restoring it here, not in that test,
        // covers the case where an ASSERT ends the test early.
        VkkDataInst::_bAutoAttachCamera = true;
        // The pass is a member of this fixture, so its entry must not outlive it.
        _sSceneManager::eraseSceneManager(kPass);
        DataInstResources::TearDown();
    }

    // Camera chunks carry a pass number, and this one has to match for them to find the
    // environment created above.
    static constexpr uint8_t kPass = 3;
    _sSceneManager pass;
    _sCamera foreign;
    HyEnv* env = nullptr;
};

TEST_F(DataInstCameras, TwoCamerasOfOneNameShareTheFirstAndTheNewShowsOnItsPass) {
    // The two cameras named "wide" differ in eye distance, 10 and 99, so the check on vEye.z tells
    // which was kept: the first. The last chunk names a pass that has no environment.
    Block block = blockOf({{runtimefixture::cameraChunk("wide", kPass, 10.0f), 1},
                           {runtimefixture::cameraChunk("wide", kPass, 99.0f), 2},
                           {runtimefixture::cameraChunk("close", kPass, 5.0f), 3},
                           {runtimefixture::cameraChunk("lost", 9), 4}});
    VkkDataInst inst(empty.chunk());
    ASSERT_EQ(inst.AttachResource(block.chunk(), nullptr), 1u);
    HyCamera* wide = inst.GetCamera(0);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(inst.GetCamera(1), wide);
    EXPECT_EQ(env->getCamera("wide"), wide);
    EXPECT_EQ(wide->camera->vEye.z, 10.0f);
    HyCamera* close = inst.GetCamera(2);
    ASSERT_NE(close, nullptr);
    EXPECT_NE(close, wide);
    EXPECT_EQ(env->getCamera("close"), close);
    // No environment for pass 9.
    EXPECT_EQ(inst.GetResourcePtr(3), nullptr);
    // The pass showed a camera of its own: the first new one replaced it, and
    // the second left the registered one in place.
    EXPECT_EQ(pass.getAttachedCamera(), wide->camera);

    // Cameras stay with their environment when detached.
    inst.DetachResource(0, 1);
    EXPECT_EQ(env->getCamera("wide"), wide);
}

TEST_F(DataInstCameras, WithoutAutomaticAttachmentThePassKeepsItsCamera) {
    // Set before the attach, since that is when a new camera would be put on its pass.
    VkkDataInst::_bAutoAttachCamera = false;
    Block block = blockOf({{runtimefixture::cameraChunk("wide", kPass), 1}});
    VkkDataInst inst(empty.chunk());
    ASSERT_EQ(inst.AttachResource(block.chunk(), nullptr), 1u);
    // Only the showing is switched off: the camera is still created and found in its slot.
    ASSERT_NE(inst.GetCamera(0), nullptr);
    EXPECT_EQ(pass.getAttachedCamera(), &foreign);
}

}  // namespace
