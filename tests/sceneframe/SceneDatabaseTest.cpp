// Scene databases stepped frame by frame: the loader's step (file reads and
// their callbacks) and the scene-database manager's run, with the engine's
// worker pool deserialising. The fixture scenes are one version past what
// the engine brings up on GL, so no GL context is needed; the engine still
// enters them in its table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "emu/kit/Kit.h"
#include "runtime/thread/Event.h"
#include "runtime/thread/ThreadPool.h"
#include "sceneframe/Loader.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "src/system/System.h"
#include "tests/runtime/file/FileFixture.h"
#include "tests/sceneframe/DatabaseFrames.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tools/writers/SceneFixture.h"
#include "tests/support/Wait.h"

namespace {

using KScene::SceneDatabase;
using Bytes = scenefixture::Bytes;

Bytes sceneFile(bool withShapes = true) {
    scenefixture::SceneOptions options;
    options.shapes = withShapes;
    options.version = 0x04112905;
    _sSerial::_sSceneDatabase* db = scenefixture::buildScene(options);
    Bytes file = scenefixture::writeScene(db, "qfo");
    db->unlink();
    return file;
}

// Databases in the engine's table of 512.
int tableCount() {
    int n = 0;
    for (uint32_t id = 0; id < _sSerial::_sSceneDatabase::kTABLE_SIZE; ++id) n += _sSerial::_sSceneDatabase::get(id) != nullptr;
    return n;
}

class SceneDatabases : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scenetest::startDatabaseFrames(workers()));
        file = sceneFile();
        path = dir.write("court.qfo", file);
    }
    void TearDown() override { scenetest::stopDatabaseFrames(); }
    virtual int workers() const { return 2; }

    static void frame() { scenetest::databaseFrame(); }
    static bool framesUntilInitialized(SceneDatabase* db) {
        return testsupport::waitUntil([&] {
            frame();
            return db->database() != nullptr;
        });
    }

    filetest::TempDir dir;
    Bytes file;
    std::string path;
};

TEST_F(SceneDatabases, CountsAnswerMinusOneEveryFrameUntilInitialisedAndTheImageGoesOnce) {
    SceneDatabase* db = SceneDatabase::create(path.c_str(), true, false);
    int frames = 0;
    bool done = testsupport::waitUntil([&] {
        if (db->database() == nullptr) {
            EXPECT_EQ(db->getShapeHeaderNumber(), -1);
            EXPECT_EQ(db->getDisplayListNumber(), -1);
            EXPECT_EQ(db->getShapeHeader(0), nullptr);
            EXPECT_EQ(db->getName(), nullptr);
            EXPECT_FALSE(db->isInitialized());
            EXPECT_FALSE(db->isValid());
            EXPECT_TRUE(db->hasFileImage());
        }
        frame();
        ++frames;
        return db->database() != nullptr;
    });
    ASSERT_TRUE(done);
    EXPECT_GE(frames, 2);  // a read, then the manager
    EXPECT_EQ(db->getShapeHeaderNumber(), 1);
    EXPECT_EQ(db->getDisplayListNumber(), 1);
    EXPECT_STREQ(db->getShapeHeaderName(0), "quad");
    EXPECT_STREQ(db->getDisplayListName(0), "quad");
    EXPECT_STREQ(db->getSkeletonName(0), "skeleton");
    for (int outside : {-1, 1, 1000}) {
        EXPECT_EQ(db->getShapeHeader(outside), nullptr) << outside;
        EXPECT_EQ(db->getShapeHeaderName(outside), nullptr) << outside;
    }
    EXPECT_TRUE(db->hasFileImage());
    EXPECT_TRUE(db->isInitialized());
    EXPECT_FALSE(db->hasFileImage());
    EXPECT_TRUE(db->isInitialized());
    // Not stand-alone: valid only once the engine brought it up, which it
    // does not for this version.
    EXPECT_FALSE(db->isValid());

    const int before = tableCount();
    SceneDatabase* keep = db;
    SceneDatabase::destroy(db);
    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(keep->getShapeHeaderNumber(), 1);  // alive until two runs later
    frame();
    frame();
    _sSerial::_sSceneDatabase::checkKill();
    EXPECT_LT(tableCount(), before);
}

TEST_F(SceneDatabases, StandAloneIsValidAsSoonAsTheEngineDatabaseExistsAndMemoryLoadsStartAtOnce) {
    SceneDatabase* db = SceneDatabase::create(file.data(), unsigned(file.size()), true, true);
    EXPECT_FALSE(db->isValid());
    ASSERT_TRUE(testsupport::waitUntil([&] {
        SceneDatabase::executeManager();  // no loader step: nothing is read
        return db->database() != nullptr;
    }));
    EXPECT_TRUE(db->isValid());
    EXPECT_EQ(db->getGeometryNumber(), 1);
    SceneDatabase::destroy(db);
}

TEST_F(SceneDatabases, WithoutAnInitialisationRequestADatabaseStaysDeserialised) {
    SceneDatabase* db = SceneDatabase::create(file.data(), unsigned(file.size()), false, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return db->isDeserialized(); }));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(db->database(), nullptr);
    EXPECT_EQ(db->getTextureNumber(), -1);
    db->requestInitialize();
    frame();
    EXPECT_NE(db->database(), nullptr);
    SceneDatabase::destroy(db);
}

// Loads that end with no engine database: each leaves the queue, answers -1
// and null and is never valid; none waits for ever.
TEST_F(SceneDatabases, FailedLoadsEndWithoutAnEngineDatabase) {
    struct Case {
        const char* what;
        Bytes bytes;
        int failedReads;
    };
    Bytes half(file.begin(), file.begin() + file.size() / 2);
    const Case cases[] = {
        {"corrupt file", half, 0},
        {"failed read", file, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = dir.write(std::string(c.what) + ".qfo", c.bytes);
        const int before = tableCount();
        emu::kit::failReads(c.failedReads);
        SceneDatabase* db = SceneDatabase::create(name.c_str(), true, false);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            frame();
            return db->isDeserialized();
        }));
        frame();
        EXPECT_EQ(db->database(), nullptr);
        EXPECT_EQ(db->getShapeHeaderNumber(), -1);
        EXPECT_FALSE(db->isValid());
        EXPECT_FALSE(db->isInitialized());
        EXPECT_EQ(tableCount(), before);  // the placeholder went too
        SceneDatabase::destroy(db);
        frame();
        frame();
    }
}

// A caller polling for it must learn that no database comes.
TEST_F(SceneDatabases, AnUnopenableFileFailsAtOnceAndIsDestroyedCleanly) {
    std::string missing = dir.path() + "/missing.qfo";
    SceneDatabase* db = SceneDatabase::create(missing.c_str(), true, false);
    EXPECT_TRUE(db->isFailed());
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(db->isFailed());
    EXPECT_FALSE(db->isInitialized());
    EXPECT_FALSE(db->isValid());
    EXPECT_EQ(db->getStateNumber(), -1);
    SceneDatabase::destroy(db);
    frame();
    frame();
}

TEST_F(SceneDatabases, DestroyedBeforeItsReadEndsNothingIsEverDeserialised) {
    const int before = tableCount();
    SceneDatabase* db = SceneDatabase::create(path.c_str(), true, false);
    SceneDatabase::destroy(db);
    for (int i = 0; i < 5; ++i) frame();
    _sSystem::pThreadPool->waitDone(-1);
    EXPECT_EQ(tableCount(), before);
}

TEST_F(SceneDatabases, TwoUnlocksBeforeOneFlipLeaveTheEarlierHalfToBeUploaded) {
    SceneDatabase* db = SceneDatabase::create(file.data(), unsigned(file.size()), true, true);
    EXPECT_EQ(db->lockIndexBuffer(), nullptr);  // no display list yet
    ASSERT_TRUE(framesUntilInitialized(db));
    ASSERT_NE(db->database(), nullptr);

    auto* first = static_cast<unsigned char*>(db->lockIndexBuffer());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(db->indexBytes(), 12);  // six 16-bit indices
    EXPECT_EQ(db->dynamicDisplayList(), db->getDisplayList(0));
    EXPECT_TRUE(db->isFlipped());

    // One unlock: the half written is the one uploaded after the flip.
    std::memset(first, 0xA1, 12);
    db->unlockIndexBuffer();
    EXPECT_FALSE(db->isFlipped());
    KScene::Scene::executeInDrawPhase();
    EXPECT_TRUE(db->isFlipped());
    EXPECT_EQ(db->uploadHalf(), first);
    KScene::Scene::preRender();
    EXPECT_TRUE(KScene::Scene::updateRequests(0).empty());
    EXPECT_TRUE(KScene::Scene::updateRequests(1).empty());

    // Two unlocks: two flips, so the other half goes up.
    auto* second = static_cast<unsigned char*>(db->lockIndexBuffer());
    EXPECT_EQ(second, first + 12);
    EXPECT_EQ(db->lockIndexBuffer(), second);
    db->unlockIndexBuffer();
    db->unlockIndexBuffer();
    EXPECT_EQ(KScene::Scene::updateRequests(KScene::Scene::bufferIndex()).size(), 2u);
    KScene::Scene::executeInDrawPhase();
    EXPECT_EQ(db->uploadHalf(), first);
    KScene::Scene::preRender();

    // A database deleted with requests pending leaves none behind.
    db->lockIndexBuffer();
    db->unlockIndexBuffer();
    db->unlockIndexBuffer();
    SceneDatabase::destroy(db);
    frame();
    frame();
    EXPECT_TRUE(KScene::Scene::updateRequests(0).empty());
    EXPECT_TRUE(KScene::Scene::updateRequests(1).empty());
}

// One worker, held by a gate: the database's job waits behind it. Destroying
// the database blocks the game thread until the job has run, then queues it.
class HeldWorker : public SceneDatabases {
protected:
    int workers() const override { return 1; }
};

TEST_F(HeldWorker, DestroyWaitsForTheRunningDeserialisationThenQueues) {
    quorin::Event gate(false);
    quorin::Event holding(false);
    struct Hold {
        quorin::Event* gate;
        quorin::Event* holding;
    } hold{&gate, &holding};
    quorin::ThreadPoolRequest request;
    request.function = [](void* p, quorin::WorkerThread*) {
        auto* h = static_cast<Hold*>(p);
        h->holding->set();
        h->gate->wait(-1);
    };
    request.parameter = &hold;
    _sSystem::pThreadPool->getRequestQueue()->enqueue(&request);
    ASSERT_TRUE(holding.wait(testsupport::kWaitMs));

    const int before = tableCount();
    SceneDatabase* db = SceneDatabase::create(file.data(), unsigned(file.size()), true, false);
    EXPECT_FALSE(db->isDeserialized());
    std::atomic<bool> returned{false};
    std::thread game([&] {
        SceneDatabase::destroy(db);
        returned.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load()) << "destroy returned while the job was pending";
    gate.set();
    game.join();
    EXPECT_EQ(db, nullptr);
    frame();
    frame();
    _sSerial::_sSceneDatabase::checkKill();
    EXPECT_EQ(tableCount(), before);
}

}  // namespace
