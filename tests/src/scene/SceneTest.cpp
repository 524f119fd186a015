// The graphics front without a display: the frame's order around the
// callbacks, the tables' start and end, texture files that cannot be read,
// and what does nothing before the graphics start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/object/ClassObject.h"
#include "src/scene/Camera.h"
#include "src/scene/GL/Render.h"
#include "src/scene/Scene.h"
#include "src/scene/SceneManager.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/Texture.h"
#include "src/serial/TextureImage.h"
#include "src/system/System.h"
#include "tests/src/serial/SerialTestSupport.h"
#include "tests/src/scene/GlSpy.h"
#include "tests/support/Capture.h"

namespace {

// Runs without a window: flags are zeroed and the tables emptied before a test. The callbacks are
// global, so TearDown unsets them; otherwise a later test's frame would call them.
class SceneFront : public ::testing::Test {
protected:
    void SetUp() override {
        serialtest::startObjectSystem();
        _sSystem::ulFlags = 0;
        _sScene::initialize();
    }
    void TearDown() override {
        _sScene::setPreSceneCallBack(nullptr, nullptr);
        _sScene::setPostSceneCallBack(nullptr, nullptr);
        glspy::reset();
    }
};

// Global so that the captureless lambdas below can append to it.
std::vector<std::string> g_steps;

TEST_F(SceneFront, AFrameRunsTheCallbacksAroundClosingTheOpenListsAndTheResets) {
    _sSceneManager open, idle;
    // The pass is put together by hand, with an entry pointing into the packet arena and the begin
    // flag set, so that the frame has an open list to close.
    open.createPacketList(4);
    open.pPacketList[0] = &scenePacket::packet_list[7];
    open.ulFlags |= _sSceneManager::kFLAG_BEGIN_PACKET_LIST;
    _sSceneManager::entrySceneManager(3, &open);
    _sSceneManager::entrySceneManager(40, &idle);
    // A marker: afterwards 0 means the slot was passed over, and anything else but 99 means it was
    // timed.
    for (uint32_t& t : _sSystem::ulSceneGraphTime) t = 99;
    _sScene::bPacketOverflow = true;
    // Moved off the start of the arena so that the reset is visible to the post callback.
    scenePacket::pPacketData = &scenePacket::packet_list[12];

    _sScene::setPreSceneCallBack(
        [](void* data) {
            g_steps.push_back(static_cast<const char*>(data));
            // Called before the arena is reset; a drop of the draw phase
            // is still shown.
            if (_sScene::bPacketOverflow) g_steps.push_back("overflow still set");
        },
        const_cast<char*>("pre"));
    _sScene::setPostSceneCallBack(
        [](void* data) {
            g_steps.push_back(static_cast<const char*>(data));
            if (scenePacket::pPacketData == &scenePacket::packet_list[0]) g_steps.push_back("arena reset");
            if (_sSceneManager::getCurrent() == nullptr) g_steps.push_back("no current pass");
            // The drop queued before the execution is kept for the whole frame.
            if (_sScene::bPacketOverflow) g_steps.push_back("overflow kept");
        },
        const_cast<char*>("post"));
    _sScene::execute();

    // The arena and the current pass are reset between the two callbacks, but the overflow flag is
    // cleared only after the second, so both can still report a dropped packet.
    EXPECT_EQ(g_steps, (std::vector<std::string>{"pre", "overflow still set", "post", "arena reset", "no current pass",
                                                 "overflow kept"}));
    EXPECT_FALSE(_sScene::bPacketOverflow);
    EXPECT_FALSE(open.isBeginPacketList());
    // Closing the list also empties its entries; they would otherwise point into an arena that is
    // about to be reused.
    EXPECT_EQ(open.pPacketList[0], nullptr);
    EXPECT_EQ(_sSystem::ulSceneGraphTime[40], 0u);  // a pass whose list was not begun
    EXPECT_EQ(_sSystem::ulSceneGraphTime[0], 0u);   // an empty slot
    EXPECT_NE(_sSystem::ulSceneGraphTime[3], 99u);  // measured
    open.terminate();
    idle.terminate();
}

TEST_F(SceneFront, ACallbackSetToNullIsNotCalled) {
    static int calls = 0;
    _sScene::setPreSceneCallBack([](void*) { ++calls; }, nullptr);
    _sScene::setPostSceneCallBack([](void*) { ++calls; }, nullptr);
    _sScene::execute();
    // One call from each callback. The second frame, with both unset, must leave the count at 2.
    EXPECT_EQ(calls, 2);
    _sScene::setPreSceneCallBack(nullptr, nullptr);
    _sScene::setPostSceneCallBack(nullptr, nullptr);
    _sScene::execute();
    EXPECT_EQ(calls, 2);
}

TEST_F(SceneFront, TerminateEndsEveryPassAndKillsEveryDatabase) {
    _sSceneManager first, last;
    // Slots 0 and 47 are the two ends of the table, so a loop that stops short or starts late
    // would miss one.
    for (auto [pass, slot] : {std::pair{&first, 0u}, std::pair{&last, 47u}}) {
        pass->ulSlotNumber = slot;
        pass->ulFlags = _sSceneManager::kFLAG_ENTRY;
        pass->createPacketList(16);
        _sSceneManager::entrySceneManager(slot, pass);
    }
    std::vector<_sSerial::_sSceneDatabase*> databases;
    for (uint32_t id : {0u, 200u, 511u}) {
        auto* db = pelorin::createObject<_sSerial::_sSceneDatabase>();
        ASSERT_NE(db, nullptr);
        db->setID(id);
        // The table takes one reference away at terminate; another has to remain so that the test
        // can still read the ID and the count before its own unlink.
        db->link();
        _sSerial::_sSceneDatabase::entrySceneDatabase(id, db);
        databases.push_back(db);
    }

    _sScene::terminate();

    for (_sSceneManager* pass : {&first, &last}) {
        EXPECT_EQ(pass->ulFlags & _sSceneManager::kFLAG_ENTRY, 0u);
        EXPECT_EQ(pass->ulSlotNumber, 0u);
        EXPECT_EQ(pass->pPacketList, nullptr);
        EXPECT_EQ(pass->ulPacketListSize, 0u);
    }
    EXPECT_EQ(_sSceneManager::get(0), nullptr);
    EXPECT_EQ(_sSceneManager::get(47), nullptr);
    for (_sSerial::_sSceneDatabase* db : databases) {
        EXPECT_EQ(_sSerial::_sSceneDatabase::get(db->getID()), nullptr);
        EXPECT_EQ(db->getReferenceCount(), 1);  // the table's reference dropped
        db->unlink();
    }
}

TEST_F(SceneFront, InitializeEmptiesTheTablesAndStoresStayInsideThem) {
    _sSceneManager pass;
    auto* db = reinterpret_cast<_sSerial::_sSceneDatabase*>(&pass);  // only stored, never used
    // 511 is the last database slot and 512 one past it; 47 and 48 are the same pair for the
    // passes. The stores past the end must be dropped without touching a neighbour.
    _sScene::setSceneDatabase(511, db);
    _sScene::setSceneDatabase(512, db);
    _sSceneManager::entrySceneManager(47, &pass);
    _sSceneManager::entrySceneManager(48, &pass);
    _sScene::pLightList[255] = reinterpret_cast<_sLight*>(&pass);
    _sScene::pCurrentSceneManager = &pass;
    EXPECT_EQ(_sScene::pSceneDatabaseList[511], db);
    EXPECT_EQ(_sSceneManager::get(48), nullptr);

    // The entries here are casts of a local pass, so initialize may only overwrite them; calling
    // anything through them, such as unlink, would be invalid.
    _sScene::initialize();
    for (auto* entry : _sScene::pSceneDatabaseList) EXPECT_EQ(entry, nullptr);
    for (auto* entry : _sScene::pSceneManagerList) EXPECT_EQ(entry, nullptr);
    for (auto* entry : _sScene::pLightList) EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(_sScene::pCurrentSceneManager, nullptr);
}

TEST_F(SceneFront, ATextureThatCannotBeReadPrintsItsMessageAndLeavesTheOutParameters) {
    // Addresses that are never followed. Being neither null nor real, they show whether a failed
    // call wrote anything, even a null, to its out parameters.
    auto* const textureSentinel = reinterpret_cast<_sSerial::_sTexture*>(0x10);
    auto* const imageSentinel = reinterpret_cast<_sSerial::_sTextureImage*>(0x20);
    _sSerial::_sTexture* texture = textureSentinel;
    _sSerial::_sTextureImage* image = imageSentinel;

    // Each capture starts right before its call and stop returns the text printed since, so the
    // comparison also fails on extra output.
    testsupport::StdoutCapture file;
    EXPECT_FALSE(_sScene::createTextureFromFile("/nonexistent/court.dds", &texture, &image));
    EXPECT_EQ(file.stop(), "[_sScene] err: can not open texture file[/nonexistent/court.dds]\n");

    testsupport::StdoutCapture memory;
    EXPECT_FALSE(_sScene::createTextureFromMemory(nullptr, 0, &texture, &image));
    EXPECT_EQ(memory.stop(), "[_sScene] err: can not open texture file from memory\n");

    EXPECT_EQ(texture, textureSentinel);
    EXPECT_EQ(image, imageSentinel);
}

TEST_F(SceneFront, BeforeTheGraphicsStartNothingPacesOrStartsShaders) {
    // Any start value would do; the count must simply come back unchanged, as waitFrame has
    // nothing to wait for yet.
    _sSystem::ulCount = 5;
    _sScene::waitFrame();
    EXPECT_EQ(_sSystem::ulCount.load(), 5u);
    _sScene::initializeShader();  // no shader objects known
    EXPECT_EQ(_sScene::pShaderManager, nullptr);
    _sScene::terminateShader();
    // The quality is only stored at this point, so it can be chosen before the graphics start.
    _sScene::setFSAASampleQuality(7);
    EXPECT_EQ(_sScene::getFSAASampleQuality(), 7u);
}

TEST_F(SceneFront, DirectRenderingEntersTheTwoDimensionalStateAndLeavesForThePass) {
    _sRender::initializeRenderStatus();
    _sScene::initializeDirectRender();
    // The variables start with values that differ from the expected ones, so a getter that writes
    // nothing is noticed where its result is checked.
    _sScene::DEPTHBUFFER_KIND kind = 9;
    _sScene::CMP_KIND function = 9;
    bool write = true, blend = true, punch = true;
    uint32_t threshold = 9;
    _sScene::BLEND_MODE mode = 9;
    _sScene::BLEND_FACTOR src = 9, dst = 9;
    _sScene::CULL_MODE cull = 9;
    _sRender::getDepthMode(&kind, &function, &write);
    _sRender::getEnableAlphaBlend(&blend);
    _sRender::getEnablePunchThrough(&punch, &threshold);
    _sRender::getBlendMode(&mode, &src, &dst);
    _sRender::getCullMode(&cull);
    EXPECT_EQ((std::vector<uint32_t>{kind, mode, src, dst, cull, threshold}), (std::vector<uint32_t>{0, 0, 4, 5, 2, 0}));
    EXPECT_FALSE(blend);
    EXPECT_FALSE(punch);

    // What leaving direct rendering should restore. Opaque drawing writes depth, does not blend
    // and has threshold 254; the transparent phase turns both switches round and uses 4. A pass
    // without a depth buffer gets kind 0 in place of 1.
    struct Case {
        const char* what;
        bool pass, transparent, depthBufferOff;
        uint32_t kind;
        bool write, blend;
        uint32_t threshold;
    } cases[] = {
        {"no pass", false, false, false, 1, true, false, 254},
        {"a pass", true, false, false, 1, true, false, 254},
        {"transparent phase", true, true, false, 1, false, true, 4},
        {"pass without depth buffer", true, false, true, 0, true, false, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _sSceneManager pass;
        _sCamera camera;
        pass.attachCamera(&camera);
        pass.enableDepthBuffer(!c.depthBufferOff);
        _sScene::pCurrentSceneManager = c.pass ? &pass : nullptr;
        _sSystem::ulFlags = c.transparent ? static_cast<uint32_t>(_sSystem::FLAG_TRANSPARENT_PASS) : 0u;
        _sRender::initializeRenderStatus();
        // Starts from the opposite write setting and from function 2, where 5 is expected, so
        // state that was merely left alone fails the checks.
        _sRender::setDepthMode(1, 2, !c.write);
        _sScene::terminateDirectRender();
        _sRender::getDepthMode(&kind, &function, &write);
        _sRender::getEnableAlphaBlend(&blend);
        _sRender::getEnablePunchThrough(&punch, &threshold);
        _sRender::getCullMode(&cull);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(function, 5u);
        EXPECT_EQ(write, c.write);
        EXPECT_EQ(blend, c.blend);
        EXPECT_TRUE(punch);
        EXPECT_EQ(threshold, c.threshold);
        EXPECT_EQ(cull, 0u);
        // The pass is local to the loop body, so the global pointer is cleared before it goes out
        // of scope.
        _sScene::pCurrentSceneManager = nullptr;
    }
}

}  // namespace
