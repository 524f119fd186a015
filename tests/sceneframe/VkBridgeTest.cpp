// The effect bridge on blocks from the effect block builder: resources
// attached by their manager run, handles recording calls until they are
// ready and replaying them, the index, owning handles, deferred deletion and
// the scene-database hooks around attachment and deletion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/runtime/vkk_trunk.h"
#include "effect/system/vkk_system.h"
#include "sceneframe/VkManager.h"
#include "src/scene/FontDef.h"
#include "tests/effect/runtime/RuntimeFixture.h"
#include "tests/support/RandomBytes.h"

namespace {

using KScene::VkHandle;
using KScene::VkManager;
using KScene::VkResource;
using namespace effectbuilder;

int g_postCreates = 0;
int g_preDestroys = 0;
void countPostCreate(_sSerial::_sSceneDatabase*) { ++g_postCreates; }
void countPreDestroy(_sSerial::_sSceneDatabase*) { ++g_preDestroys; }

class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        runtimefixture::start();
        VkResource::initializeManager();
        VkHandle::initializeManager();
        VkManager::initialize(nullptr, nullptr);
        manager = VkManager::instance_.load();
        ASSERT_NE(manager, nullptr);

        // Trunk 0: branch 50, made only when started, runs to frame 30.
        Trunk& trunk = data.trunks.emplace_back().emplace();
        trunk.record.end = -1.0f;
        Branch& branch = trunk.branches.emplace_back();
        branch.record.id = 50;
        branch.record.end = 30.0f;
        Leaf& leaf = branch.leaves.emplace_back();
        leaf.record.id = 3;
        leaf.record.lifeMin = leaf.record.lifeMax = leaf.record.duration = -1.0f;
        dataBlock = build(data);
        resourceBlock = runtimefixture::resourceBlock(
            {{runtimefixture::textTableChunk("board"), 1}, {runtimefixture::sceneChunk(true), 2}});
        g_postCreates = g_preDestroys = 0;
        _sSerial::_sSceneDatabase::_fpPostCreate = &countPostCreate;
        _sSerial::_sSceneDatabase::_fpPreDestroy = &countPreDestroy;
    }
    void TearDown() override {
        VkHandle::terminateManager();
        VkResource::terminateManager();
        VkManager::terminate();
        _sSerial::_sSceneDatabase::_fpPostCreate = nullptr;
        _sSerial::_sSceneDatabase::_fpPreDestroy = nullptr;
        runtimefixture::stop();
    }

    VkHandle* owningHandle(bool registerFlag = true, const char* name = "fx") {
        return manager->createHandle(dataBlock.data(), int(dataBlock.size()), resourceBlock.data(),
                                     resourceBlock.size(), 0, registerFlag, name);
    }
    VkResource* resource(bool registerFlag = true) {
        return manager->createResource(dataBlock.data(), int(dataBlock.size()), resourceBlock.data(),
                                       resourceBlock.size(), registerFlag, nullptr);
    }
    // The main thread's manager runs of one frame.
    static void run() {
        VkHandle::executeManager();
        VkResource::executeManager();
    }
    static bool hasBoard(VkResource* r) {
        return KivVelkoraSystem::_pInstance->getDalventTextTable("board", r->dataInstance()) != nullptr;
    }

    VkManager* manager = nullptr;
    Data data;
    Block dataBlock;
    Block resourceBlock;
};

TEST_F(Bridge, CallsBeforeReadinessReplayInCallOrderAtTheFirstExecAfterAttachment) {
    VkHandle* h = owningHandle();
    h->setCurrentMomentumId(50, -1, 20);
    h->startBranch(50);
    h->play();
    h->play();  // a second play before readiness adds nothing
    ASSERT_EQ(h->commands().size(), 2u);
    EXPECT_EQ(h->commands()[0].kind, VkHandle::kSetCurrentMomentumId);
    EXPECT_EQ((std::vector<int>(h->commands()[0].arguments, h->commands()[0].arguments + 3)),
              (std::vector<int>{50, -1, 20}));
    EXPECT_EQ(h->commands()[1].kind, VkHandle::kStartBranch);
    EXPECT_EQ(h->commands()[1].arguments[0], 50);
    EXPECT_TRUE(h->isStarted() && h->running && h->visible);
    EXPECT_FALSE(h->isEnd());

    manager->exec();  // not attached yet: nothing but the attempt
    EXPECT_FALSE(h->isReady());
    run();
    EXPECT_TRUE(h->resource()->isAttached());
    EXPECT_TRUE(manager->isAttachCameraRequested());
    EXPECT_FALSE(h->isReady());  // only the handle's exec makes it ready

    manager->exec();
    EXPECT_FALSE(manager->isAttachCameraRequested());
    ASSERT_TRUE(h->isReady());
    EXPECT_TRUE(h->commands().empty());
    EXPECT_EQ(h->name(), "fx");
    EXPECT_TRUE(h->trunk()->IsBranchRunning(50));
    // Started by the first exec, at frame 0, the replayed branch with it.
    EXPECT_EQ(h->trunk()->TrunkStatus().frame, 0.0f);
    manager->draw();

    // play on a ready, started handle restarts the trunk.
    for (int i = 0; i < 3; ++i) {
        manager->exec();
        manager->draw();
    }
    EXPECT_GT(h->trunk()->TrunkStatus().frame, 0.0f);
    h->play();
    EXPECT_EQ(h->trunk()->TrunkStatus().frame, 0.0f);
    manager->destroyHandle(h);
    EXPECT_EQ(h, nullptr);
}

TEST_F(Bridge, TheLastPlacementBeforeReadinessIsTheOneApplied) {
    VkHandle* h = owningHandle();
    _sSerial::_sMatrix44 first = _sSerial::_sMatrix44::unit;
    first.m[0][3] = 5.0f;
    _sSerial::_sMatrix34 second = _sSerial::_sMatrix34::unit;
    second.m[1][3] = 7.0f;
    h->setMatrix(first);
    h->setMatrix(second);
    EXPECT_TRUE(h->commands().empty());  // placements are not commands
    run();
    manager->exec();
    ASSERT_TRUE(h->isReady());
    _sSerial::_sMatrix44 wide = _sSerial::_sMatrix44::unit;
    wide.m[1][3] = 7.0f;
    EXPECT_EQ(static_cast<const _sSerial::_sMatrix44&>(h->trunk()->coordMatrix()), wide);
    manager->destroyHandle(h);
}

// Calls on a ready handle reach the trunk at once.
TEST_F(Bridge, ReadyHandlesSteerTheTrunkDirectly) {
    VkResource* r = resource();
    run();
    VkHandle* h = manager->createHandle(r, 0);
    ASSERT_TRUE(h->isReady());  // on an attached resource: ready at construction
    EXPECT_FALSE(h->ownsResource());

    h->finishBranch(50);  // not running: nothing
    EXPECT_FALSE(h->trunk()->IsBranchRunning(50));
    h->startBranch(50);
    EXPECT_TRUE(h->trunk()->IsBranchRunning(50));
    EXPECT_TRUE(h->commands().empty());

    // 200 reaches the effect library as the signed byte -56.
    h->changeCurrentModel(50, 3, 200);
    _vkkBranch* branch = h->trunk()->TrunkStatus().branches[0];
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->branchStatus.modelIndex[0], 0xC8);

    _sFontDef::Variant values[2];
    h->setTextData("board", values, 2);
    h->setTextData("missing", values, 2);  // no table: nothing
    h->finishBranch(50);
    manager->destroyHandle(h);
    manager->destroyResource(r);
}

TEST_F(Bridge, TwoResourcesOverOneBlockAreBothIndexedAndEachLeavesOnlyItsOwnEntry) {
    VkResource* a = resource();
    VkResource* b = resource();
    EXPECT_EQ(manager->resources().count(dataBlock.data()), 2u);
    EXPECT_NE(a->name(), b->name());  // unnamed: their addresses
    manager->destroyResource(a);
    EXPECT_EQ(a, nullptr);
    ASSERT_EQ(manager->resources().count(dataBlock.data()), 1u);
    EXPECT_EQ(manager->resources().find(dataBlock.data())->second, b);
    manager->destroyResource(b);
    EXPECT_TRUE(manager->resources().empty());
}

TEST_F(Bridge, HandlesAreNewestFirstAndOnlyOwningOnesTakeTheirResource) {
    VkResource* shared = resource();
    VkHandle* borrowing = manager->createHandle(shared, 0);
    VkHandle* owning = owningHandle();
    EXPECT_EQ(manager->handles().front(), owning);
    EXPECT_EQ(manager->handles().back(), borrowing);
    EXPECT_EQ(manager->resources().size(), 2u);

    manager->destroyHandle(borrowing);
    EXPECT_EQ(manager->resources().size(), 2u);
    VkResource* owned = owning->resource();
    manager->destroyHandle(owning);
    EXPECT_TRUE(manager->handles().empty());
    ASSERT_EQ(manager->resources().size(), 1u);
    EXPECT_EQ(manager->resources().begin()->second, shared);
    run();
    EXPECT_TRUE(hasBoard(owned));  // attached by the run after its drop
    run();
    manager->destroyResource(shared);
}

// Dropped in the frame it was made: attached by the next run, deleted by
// the one after it. Without the register flag the scene databases it brings
// never meet the renderer's destroy hook; with it they do. (The fixture's
// databases are not brought up on GL here, so no post-create hook runs in
// either case; the hook is put back all the same.)
TEST_F(Bridge, AResourceDroppedInItsFirstFrameIsAttachedThenDeletedARunLater) {
    struct Case {
        bool registerFlag;
        int hooks;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.registerFlag);
        g_postCreates = g_preDestroys = 0;
        VkResource* r = resource(c.registerFlag);
        VkResource* seen = r;
        VkkDataInst* instance = r->dataInstance();
        manager->destroyResource(r);
        run();
        EXPECT_TRUE(seen->isAttached());
        EXPECT_TRUE(hasBoard(seen));
        EXPECT_EQ(g_postCreates, 0);
        EXPECT_EQ(_sSerial::_sSceneDatabase::_fpPostCreate, &countPostCreate);  // restored
        run();
        EXPECT_EQ(KivVelkoraSystem::_pInstance->getDalventTextTable("board", instance), nullptr);
        EXPECT_EQ(g_preDestroys, c.hooks);
        EXPECT_EQ(_sSerial::_sSceneDatabase::_fpPreDestroy, &countPreDestroy);
    }
}

TEST_F(Bridge, AResourceBlockIsReadOnlyWithinTheSizeItCameWith) {
    // The resource block's size cut to its header: the entries lie beyond
    // it and are never read.
    VkResource* r = manager->createResource(dataBlock.data(), int(dataBlock.size()), resourceBlock.data(), 16, true,
                                            "cut");
    run();
    EXPECT_TRUE(r->isAttached());
    EXPECT_FALSE(hasBoard(r));
    manager->destroyResource(r);
}

// An effect whose data failed to load (no bytes, zeros, random bytes, a
// block cut short) plays nothing: its handles become ready and count as
// ended at once, and the file is named once on standard error, however many
// handles use it.
TEST_F(Bridge, AnEffectWhoseDataFailedCountsAsEndedAndIsReportedOnce) {
    std::vector<uint8_t> zeros(dataBlock.size(), 0);
    std::vector<uint8_t> random = testsupport::randomBytes(dataBlock.size(), 7);
    std::vector<uint8_t> cut(dataBlock.data(), dataBlock.data() + 12);
    const struct {
        const char* name;
        std::vector<uint8_t>* data;
        const char* why;
    } cases[] = {
        {"./resource/none.vkd", nullptr, "no effect data (the file did not load)"},
        {"./resource/zeros.vkd", &zeros, "not an effect data block (damaged or truncated)"},
        {"./resource/random.vkd", &random, "not an effect data block (damaged or truncated)"},
        {"./resource/cut.vkd", &cut, "not an effect data block (damaged or truncated)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* bytes = c.data != nullptr ? c.data->data() : nullptr;
        int size = c.data != nullptr ? int(c.data->size()) : 0;
        testing::internal::CaptureStderr();
        VkHandle* first = manager->createHandle(bytes, size, resourceBlock.data(), resourceBlock.size(), 0, true, c.name);
        VkHandle* second = manager->createHandle(bytes, size, resourceBlock.data(), resourceBlock.size(), 0, true, c.name);
        first->play();
        EXPECT_FALSE(first->isEnd());   // not attached yet: still loading
        run();
        manager->exec();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("test_sceneframe_effects: cannot load \"") + c.name + "\": " + c.why + "\n");
        ASSERT_TRUE(first->isReady());
        EXPECT_TRUE(first->isEnd());
        EXPECT_TRUE(second->isEnd());
        manager->draw();
        manager->destroyHandle(first);
        manager->destroyHandle(second);
        run();
    }
    // A sound effect still plays to its end.
    VkHandle* h = owningHandle();
    h->play();
    run();
    manager->exec();
    EXPECT_FALSE(h->isEnd());
    manager->destroyHandle(h);
}

// What the game asks of an effect is told once the call reaches the trunk:
// the effect, each branch by id, a momentum list with its branch, a text
// slot by its table's name; each found or not.
std::vector<std::string> g_asks;
void recordAsk(const KScene::VkAsk& a) {
    static const char* const kinds[] = {"effect", "branch", "list", "text"};
    g_asks.push_back(std::string(kinds[a.kind]) + " " + a.effect + " " + std::to_string(a.number) + " " +
                     std::to_string(a.branch) + " " + (a.text != nullptr ? a.text : "-") + (a.found ? " found" : " missing"));
}

TEST_F(Bridge, EveryAskOfAnEffectIsToldWithWhetherTheEffectHoldsIt) {
    g_asks.clear();
    KScene::setVkAskObserver(&recordAsk);
    VkHandle* h = owningHandle(true, "./resource/sprite/board.vkd");
    h->startBranch(50);
    h->startBranch(51);
    h->setCurrentMomentumId(50, -1, 20);
    h->finishBranch(-1);
    _sFontDef::Variant values[2];
    h->setTextData("board", values, 2);
    h->setTextData("missing", values, 2);
    h->changeCurrentTexture(7, 0, 1);
    EXPECT_TRUE(g_asks.empty());  // nothing reached the trunk yet
    run();
    manager->exec();
    ASSERT_TRUE(h->isReady());
    const std::string fx = "./resource/sprite/board.vkd";
    const std::vector<std::string> expected = {
        "effect " + fx + " 0 0 - found",
        "branch " + fx + " 50 50 - found",
        "branch " + fx + " 51 51 - missing",
        "list " + fx + " 20 50 - found",
        "branch " + fx + " -1 -1 - found",
        "text " + fx + " 2 0 board found",
        "text " + fx + " 2 0 missing missing",
        "branch " + fx + " 7 7 - missing",
    };
    EXPECT_EQ(g_asks, expected);
    // A damaged effect is told as missing, and so is every branch asked of it.
    g_asks.clear();
    std::vector<uint8_t> zeros(dataBlock.size(), 0);
    testing::internal::CaptureStderr();
    VkHandle* bad = manager->createHandle(zeros.data(), int(zeros.size()), nullptr, 0, 0, true, "bad.vkd");
    bad->startBranch(50);
    run();
    manager->exec();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_asks, (std::vector<std::string>{"effect bad.vkd 0 0 - missing", "branch bad.vkd 50 50 - missing"}));
    KScene::setVkAskObserver(nullptr);
    g_asks.clear();
    h->startBranch(50);
    EXPECT_TRUE(g_asks.empty());  // unset: nothing told
    manager->destroyHandle(h);
    manager->destroyHandle(bad);
}

}  // namespace
