// Loading scene databases without GL: result codes, version and platform
// checks, imports resolved within a bank, shaders attached to states, the
// table of 512, destruction and its delay, and background loads on the
// worker pool. The databases here hold no element that makes GL objects.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "runtime/object/Serializer.h"
#include "runtime/thread/ThreadPool.h"
#include "src/serial/SceneDatabase.h"
#include "src/scene/Scene.h"
#include "src/system/System.h"
#include "tests/src/serial/SceneLoadSupport.h"
#include "tools/writers/SceneFixture.h"
#include "tests/support/Wait.h"

using namespace _sSerial;
using loadtest::Bytes;
using testsupport::kWaitMs;

namespace {

// Fixture that gives each test a started object system and an empty table, and takes both down
// again along with any pool the test left behind. The helpers chain together: emptyFile() makes
// bytes, load() turns them into a database in the table, initialised() reads the outcome.
class SceneLoad : public ::testing::Test {
protected:
    void SetUp() override { loadtest::startScene(); }
    // The table goes first, while the hooks and the pool are still in place. The hooks are static
    // pointers, so they are cleared by hand. The null check lets a test without a pool, or one
    // that has ended its own, pass through here.
    void TearDown() override {
        _sScene::terminate();
        _sSceneDatabase::_fpPreDestroy = nullptr;
        _sSceneDatabase::_fpPostCreate = nullptr;
        if (_sSystem::pThreadPool != nullptr) {
            _sSystem::pThreadPool->terminate();
            delete _sSystem::pThreadPool;
            _sSystem::pThreadPool = nullptr;
        }
    }

    // Builds a database, writes it and drops the creation reference, so that just the bytes
    // remain. The default version and platform are a pair that initialises; other values give
    // files that load but stay uninitialised.
    static Bytes emptyFile(uint32_t version = 0x04112904, uint32_t platform = 1) {
        _sSceneDatabase* db = loadtest::emptyScene(version, platform);
        Bytes file = loadtest::fileOf(db);
        db->unlink();
        return file;
    }

    // An id of 0 asks for the lowest free slot, so the first load of a test gets 1. Tests often
    // pass a temporary file, whose bytes are gone by the next statement, while the database is
    // used long after.
    static _sSceneDatabase* load(const Bytes& file, uint32_t bank = 0, uint32_t id = 0) {
        return _sSceneDatabase::createFromMemory(file.data(), static_cast<uint32_t>(file.size()), bank, id);
    }

    // The assertion returns from this helper, not from the calling test. TearDown ends the pool.
    static void startPool() {
        _sSystem::pThreadPool = new quorin::ThreadPool();
        ASSERT_TRUE(_sSystem::pThreadPool->initialize(3));
    }

    static bool initialised(const _sSceneDatabase* db) {
        return (db->getFlags() & _sSceneDatabase::kFLAG_INITIALIZED) != 0;
    }
};

// A refused version or platform is not a failed load: the database comes back and sits in the
// table, with the initialised flag left unset. Versions compare as unsigned: 0 and 0x04112904
// pass, 0x04112905 and 0xFFFFFFFF do not. Platform 1 passes, its neighbours 0 and 2 do not.
TEST_F(SceneLoad, VersionAndPlatformDecideWhetherADatabaseIsInitialised) {
    struct Case {
        uint32_t version;
        uint32_t platform;
        bool initialised;
    } cases[] = {
        {0x04112904, 1, true}, {0x00000000, 1, true},  {0x04112905, 1, false},
        {0xFFFFFFFF, 1, false}, {0x04112904, 0, false}, {0x04112904, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " platform " << c.platform);
        _sSceneDatabase* db = load(emptyFile(c.version, c.platform));
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(initialised(db), c.initialised);
        EXPECT_EQ(_sSceneDatabase::get(db->getID()), db);
        // Frees the slot within the loop, so that each case starts from an empty table.
        db->destroy();
    }
}

TEST_F(SceneLoad, ResultCodesOfTheLoads) {
    const Bytes file = emptyFile();
    pelorin::Serializer plain;
    _sSceneDatabase* db = nullptr;
    // Bank 7 and id 9 differ from the defaults and from each other, so that a swapped or dropped
    // argument shows in the checks below.
    EXPECT_EQ(_sSceneDatabase::deserializeFromMemory(&db, &plain, file.data(), uint32_t(file.size()), 7, 9),
              _sSceneDatabase::kRESULT_OK);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->getSerializer(), &plain);
    EXPECT_EQ(db->getBankNumber(), 7u);
    EXPECT_EQ(db->getID(), 9u);
    EXPECT_EQ(db->getFileSize(), file.size());
    // The serializer is the caller's here: let the database forget it.
    db->setSerializer(nullptr);
    db->unlink();

    // Not a chunk image, a compressed image, another class at the root.
    const Bytes junk = {'j', 'u', 'n', 'k', 0, 1, 2, 3};
    _sSceneDatabase* scene = loadtest::emptyScene();
    const Bytes compressed = scenefixture::writeScene(scene, "qfz");
    scene->unlink();
    auto* texture = pelorin::createObject<_sTexture>();
    const Bytes wrongRoot = loadtest::fileOf(texture);
    texture->unlink();
    struct Case {
        const Bytes* file;
        // An image that cannot be read as a plain chunk file gives 2; one that reads well but has
        // a texture at its root gives 5.
        int32_t result;
    } cases[] = {{&junk, 2}, {&compressed, 2}, {&wrongRoot, 5}};
    for (const Case& c : cases) {
        pelorin::Serializer serializer;
        // A non-null marker that is never dereferenced: the null check after the call then proves
        // that a failing load writes the out pointer, rather than leaving it as it was.
        db = reinterpret_cast<_sSceneDatabase*>(1);
        EXPECT_EQ(_sSceneDatabase::deserializeFromMemory(&db, &serializer, c.file->data(),
                                                         uint32_t(c.file->size()), 0, 1),
                  c.result);
        EXPECT_EQ(db, nullptr);
        // The same bytes through the create call, with id 0. Slot 1 would have been the one taken,
        // so finding it empty shows that a failed load leaves no entry.
        EXPECT_EQ(load(*c.file), nullptr);
        EXPECT_EQ(_sSceneDatabase::get(1), nullptr);
    }
}

TEST_F(SceneLoad, ALoadByPathWorksAndAMissingFileFails) {
    const Bytes file = emptyFile();
    const std::string path = ::testing::TempDir() + "scene_load.qfo";
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    _sSceneDatabase* db = _sSceneDatabase::createFromFile(path.c_str(), 0, 0);
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(initialised(db));
    EXPECT_EQ(db->getID(), 1u);
    EXPECT_EQ(_sSceneDatabase::createFromFile((path + ".missing.qfo").c_str(), 0, 0), nullptr);
    EXPECT_TRUE(_sSceneDatabase::write(db, (::testing::TempDir() + "scene_written.qfo").c_str()));
    // The directory does not exist, so the file cannot be opened and the write reports false.
    EXPECT_FALSE(_sSceneDatabase::write(db, "/nonexistent/dir/scene.qfo"));
    std::remove(path.c_str());
}

// A texture file exporting its texture as "checker", and a model file whose
// state draws with it.
class Imports : public SceneLoad {
protected:
    // Both files are written from one shared texture object; the symbols decide whether a file
    // carries it or merely names it. The two databases are therefore unlinked after both writes. A
    // fatal assertion here keeps gtest from running the test body.
    void SetUp() override {
        SceneLoad::SetUp();
        _sSceneDatabase* textures = loadtest::emptyScene();
        auto* texture = pelorin::createObject<_sTexture>();
        texture->name.set("checker");
        textures->texture.setArraySize(1);
        textures->texture.data[0] = texture;
        {
            pelorin::Serializer serializer;
            // Lists the objects up front so that the export symbol can be attached to the texture
            // before writing. This is why writeWith gets a null root.
            serializer.getDatabase()->addObjectRecursive(textures);
            serializer.getDatabase()->setExportSymbol(texture, "checker");
            textureFile = loadtest::writeWith(serializer, nullptr, "textures");
        }
        _sSceneDatabase* model = loadtest::emptyScene();
        _sState* state = loadtest::makeState("opaque", "", 2);
        state->texture.setArraySize(1);
        state->texture.data[0] = texture;
        loadtest::setStates(model, {state});
        {
            pelorin::Serializer serializer;
            // Set before the write, so that the model file refers to the texture by name. The pair
            // repeats the export symbol and the name under which the texture file is written.
            ASSERT_TRUE(serializer.getDatabase()->setImportSymbol(texture, "checker", "textures"));
            modelFile = loadtest::writeWith(serializer, model, "model");
        }
        model->unlink();
        textures->unlink();
        ASSERT_FALSE(textureFile.empty());
        ASSERT_FALSE(modelFile.empty());
    }

    // Plain bytes, independent of the objects they came from. Each load makes new objects, so one
    // file can be loaded into several banks.
    Bytes textureFile, modelFile;
};

TEST_F(Imports, AModelWaitsForTheTextureFileOfItsBank) {
    // On the heap because the model is left holding it; the test does not delete it.
    pelorin::Serializer* serializer = new pelorin::Serializer();
    _sSceneDatabase* model = nullptr;
    ASSERT_EQ(_sSceneDatabase::deserializeFromMemory(&model, serializer, modelFile.data(),
                                                     uint32_t(modelFile.size()), 0, 10),
              _sSceneDatabase::kRESULT_PARTIAL);
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->isDependencyComplete());
    // An unresolved initialize() can be repeated: this model is tried three times without success
    // before the fourth call completes it.
    EXPECT_EQ(model->initialize(), _sSceneDatabase::kRESULT_UNRESOLVED);
    EXPECT_EQ(_sSceneDatabase::get(10), model);
    EXPECT_FALSE(initialised(model));

    // Another bank lends nothing.
    _sSceneDatabase* other = load(textureFile, 1, 20);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(model->initialize(), _sSceneDatabase::kRESULT_UNRESOLVED);

    // A placeholder of the bank lends nothing either, whatever it holds.
    other->setBankNumber(0);
    other->setFlags(other->getFlags() | _sSceneDatabase::kFLAG_PLACEHOLDER);
    EXPECT_EQ(model->initialize(), _sSceneDatabase::kRESULT_UNRESOLVED);
    other->setFlags(other->getFlags() & ~_sSceneDatabase::kFLAG_PLACEHOLDER);
    // Back out of bank 0, so that the success below can come only from the database loaded next.
    other->setBankNumber(1);

    // The same bank does.
    _sSceneDatabase* textures = load(textureFile, 0, 21);
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(model->initialize(), _sSceneDatabase::kRESULT_OK);
    EXPECT_TRUE(model->isDependencyComplete());
    EXPECT_TRUE(initialised(model));
    ASSERT_EQ(model->getState(0)->texture.count, 1);
    // Compares addresses: the state holds the very texture object of the bank's database, not the
    // one of the other bank.
    EXPECT_EQ(model->getState(0)->texture.data[0], textures->getTexture(0));

    // The texture file may go first; the model keeps working.
    textures->destroy();
    other->destroy();
    model->destroy();
    EXPECT_EQ(_sSceneDatabase::get(10), nullptr);
}

TEST_F(Imports, ACreateCallResolvesAtOnceWhenTheBankHasTheTextures) {
    _sSceneDatabase* textures = load(textureFile, 0, 0);
    ASSERT_NE(textures, nullptr);
    _sSceneDatabase* model = load(modelFile, 0, 0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getID(), 2u);
    EXPECT_TRUE(initialised(model));
    // Bank 5 has no texture file. The create call still returns the database, uninitialised, so a
    // non-null result does not mean that the imports were found.
    _sSceneDatabase* lonely = load(modelFile, 5, 0);
    ASSERT_NE(lonely, nullptr);
    EXPECT_FALSE(initialised(lonely));
    EXPECT_FALSE(lonely->isDependencyComplete());
}

// With slots 1 and 3 taken the next id is 2; once 1 is erased it is 1 again. Entries are made by
// hand here, without loading.
TEST_F(SceneLoad, EntryIdsAreTheLowestFreeSlotsFromOne) {
    EXPECT_EQ(_sSceneDatabase::getEntryID(), 1u);
    _sSceneDatabase* a = loadtest::emptyScene();
    _sSceneDatabase* b = loadtest::emptyScene();
    _sSceneDatabase::entrySceneDatabase(1, a);
    _sSceneDatabase::entrySceneDatabase(3, b);
    EXPECT_EQ(_sSceneDatabase::getEntryID(), 2u);
    _sSceneDatabase::entrySceneDatabase(0, a);  // slot 0 is never handed out
    _sSceneDatabase::eraseSceneDatabase(1);
    EXPECT_EQ(_sSceneDatabase::getEntryID(), 1u);
    _sSceneDatabase::entrySceneDatabase(512, a);  // outside: ignored
    EXPECT_EQ(_sSceneDatabase::get(512), nullptr);

    for (uint32_t id = 1; id < 512; ++id) _sSceneDatabase::entrySceneDatabase(id, a);
    // With slots 1 to 511 taken, the table size itself is returned to say that no id is free.
    // Callers must check for it, since it is not a valid slot.
    EXPECT_EQ(_sSceneDatabase::getEntryID(), _sSceneDatabase::kTABLE_SIZE);
    EXPECT_EQ(load(emptyFile()), nullptr);  // no free id: refused
    // Empties the table before the references are dropped, so that terminate() in TearDown finds
    // no entry for a released database.
    for (uint32_t id = 0; id < 512; ++id) _sSceneDatabase::eraseSceneDatabase(id);
    a->unlink();
    b->unlink();
}

// An explicit id that is taken does not fail a direct load: the second database is initialised and
// carries id 5, but the slot stays with the first. Destroying it must therefore not clear slot 5
// by number alone.
TEST_F(SceneLoad, ADatabaseLeftOutOfTheTableDoesNotFreeTheSlotOfItsId) {
    _sSceneDatabase* holder = load(emptyFile(), 0, 5);
    ASSERT_NE(holder, nullptr);
    _sSceneDatabase* second = load(emptyFile(), 0, 5);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(initialised(second));
    EXPECT_EQ(second->getID(), 5u);
    EXPECT_EQ(_sSceneDatabase::get(5), holder);
    second->destroy();
    EXPECT_EQ(_sSceneDatabase::get(5), holder);
    holder->destroy();
    EXPECT_EQ(_sSceneDatabase::get(5), nullptr);
}

TEST_F(SceneLoad, KillReleasesTheSerializerBeforeTheLastReference) {
    _sSceneDatabase* db = load(emptyFile());
    ASSERT_NE(db, nullptr);
    // Keeps the object alive past kill(), so that its count and serializer can still be read. Of
    // the three references kill() drops two.
    db->link();
    // The loader's reference, the serializer's object database and ours.
    EXPECT_EQ(db->getReferenceCount(), 3);
    db->kill();
    EXPECT_EQ(db->getReferenceCount(), 1);
    EXPECT_EQ(db->getSerializer(), nullptr);
    EXPECT_EQ(_sSceneDatabase::get(1), nullptr);
    db->unlink();
}

// At namespace scope because the hook is a plain function pointer, and a lambda converts to one
// only if it captures nothing.
int g_preDestroyCalls = 0;

TEST_F(SceneLoad, DestroyWaitsItsDelayInFramesAndCallsTheHookEachTime) {
    _sSceneDatabase::_fpPreDestroy = [](_sSceneDatabase*) { ++g_preDestroyCalls; };
    _sSceneDatabase* now = load(emptyFile());
    ASSERT_NE(now, nullptr);
    // With no delay set, destroy() frees the slot before it returns.
    now->destroy();
    EXPECT_EQ(_sSceneDatabase::get(1), nullptr);
    EXPECT_EQ(g_preDestroyCalls, 1);

    _sSceneDatabase* later = load(emptyFile());
    ASSERT_NE(later, nullptr);
    ASSERT_EQ(later->getID(), 1u);
    // A count of 2 lasts three passes: the first leaves 1, the second leaves 0 with the database
    // still in the table, and the third removes it. The repeated destroy() calls the hook again
    // but does not shorten the count.
    later->setDestroyCount(2);
    later->destroy();
    later->destroy();
    EXPECT_EQ(g_preDestroyCalls, 3);
    EXPECT_TRUE(later->isDeath());
    _sSceneDatabase::checkKill();
    EXPECT_EQ(later->getDestroyCount(), 1);
    _sSystem::execute();  // the engine's frame step (no graphics here)
    EXPECT_EQ(later->getDestroyCount(), 0);
    EXPECT_EQ(_sSceneDatabase::get(1), later);
    _sSceneDatabase::checkKill();
    EXPECT_EQ(_sSceneDatabase::get(1), nullptr);
}

TEST_F(SceneLoad, TheEngineFrameReachesTheTableBeforeAnyLoad) {
    _sSceneDatabase* db = loadtest::emptyScene();
    _sSceneDatabase::entrySceneDatabase(3, db);
    // The entry does not rely on a load here, so the id has to be set by hand to match slot 3,
    // which is the slot to be freed on destruction.
    db->setID(3);
    db->setDestroyCount(1);
    db->link();
    db->destroy();
    _sSystem::execute();
    EXPECT_EQ(_sSceneDatabase::get(3), db);
    // The first frame took the count from 1 to 0; this second one removes the database. Our own
    // reference is the one that remains.
    _sSystem::execute();
    EXPECT_EQ(_sSceneDatabase::get(3), nullptr);
    EXPECT_EQ(db->getReferenceCount(), 1);
    db->unlink();
}

TEST_F(SceneLoad, KillAllTakesOnlyTheDeadAndTerminateTakesTheRest) {
    _sSceneDatabase* dead = load(emptyFile());
    _sSceneDatabase* alive = load(emptyFile());
    ASSERT_NE(dead, nullptr);
    ASSERT_NE(alive, nullptr);
    // A delay of 5 would outlast this test's passes, so the empty slot shows that killAll() does
    // not wait for the count.
    dead->setDestroyCount(5);
    dead->destroy();
    _sSceneDatabase::killAll();
    EXPECT_EQ(_sSceneDatabase::get(1), nullptr);
    EXPECT_EQ(_sSceneDatabase::get(2), alive);
    alive->link();
    // TearDown calls terminate() again, so a second call on an emptied table has to be harmless.
    _sScene::terminate();
    EXPECT_EQ(_sSceneDatabase::get(2), nullptr);
    EXPECT_EQ(alive->getReferenceCount(), 1);
    alive->unlink();
}

// ---- background loads ----------------------------------------------------------------------------

TEST_F(SceneLoad, ABackgroundLoadNeedsThePool) {
    Bytes file = emptyFile();
    _sSceneDatabase::LoadObj job(file.data(), uint32_t(file.size()), 0, 0);
    // The state of a job before create(). Without a pool create() refuses and reserves no slot.
    EXPECT_EQ(job.getState(), 6);
    EXPECT_FALSE(job.create());
    EXPECT_EQ(_sSceneDatabase::get(1), nullptr);
}

TEST_F(SceneLoad, ABackgroundLoadOfANonChunkImageFreesItsSlot) {
    startPool();
    Bytes junk(64, 0x5A);
    _sSceneDatabase::LoadObj job(junk.data(), uint32_t(junk.size()), 0, 0);
    // Queuing succeeds although the bytes are no chunk image; the failure appears in the state
    // once the worker has run, and initialize() then returns null.
    ASSERT_TRUE(job.create());
    EXPECT_EQ(job.getID(), 1u);
    ASSERT_TRUE(_sSystem::pThreadPool->waitDone(kWaitMs));
    ASSERT_TRUE(job.isDone());
    EXPECT_EQ(job.getState(), _sSceneDatabase::kRESULT_FAILED);
    EXPECT_EQ(job.initialize(false), nullptr);
    EXPECT_EQ(_sSceneDatabase::get(1), nullptr);
}

TEST_F(SceneLoad, ABackgroundLoadHoldsItsIdWithAPlaceholderUntilHandedOver) {
    startPool();
    // Declared before the job, so destroyed after it: the bytes outlast the job's destructor,
    // which may have to wait for a worker still loading.
    Bytes file = emptyFile();
    _sSceneDatabase::LoadObj job(file.data(), uint32_t(file.size()), 0, 0);
    ASSERT_TRUE(job.create());
    EXPECT_FALSE(job.create());  // still queued or running
    // Can be read whether or not the worker has finished, because the placeholder keeps the slot
    // until the hand-over.
    _sSceneDatabase* dummy = _sSceneDatabase::get(1);
    ASSERT_NE(dummy, nullptr);
    EXPECT_STREQ(dummy->name.getPtr(0), "dummySDB");
    EXPECT_STREQ(dummy->fullName.getPtr(0), "dummySDB");
    EXPECT_EQ(dummy->getFlags(), _sSceneDatabase::kFLAG_PLACEHOLDER);
    EXPECT_EQ(_sSceneDatabase::getEntryID(), 2u);
    ASSERT_TRUE(_sSystem::pThreadPool->waitDone(kWaitMs));
    ASSERT_TRUE(job.isDone());
    EXPECT_EQ(job.getState(), _sSceneDatabase::kRESULT_OK);
    // Finishing the load does not touch the slot. It is initialize() on the job, called below,
    // that puts the real database in the placeholder's place.
    EXPECT_EQ(_sSceneDatabase::get(1), dummy);

    _sSceneDatabase* db = job.initialize(false);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(_sSceneDatabase::get(1), db);
    EXPECT_EQ(db->getID(), 1u);
    EXPECT_TRUE(initialised(db));
    db->destroy();
}

TEST_F(SceneLoad, ASkippedHandOverLeavesTheDatabaseUninitialised) {
    startPool();
    Bytes file = emptyFile();
    _sSceneDatabase::LoadObj job(file.data(), uint32_t(file.size()), 0, 0);
    ASSERT_TRUE(job.create());
    ASSERT_TRUE(_sSystem::pThreadPool->waitDone(kWaitMs));
    // Passing true still exchanges the placeholder for the database, but leaves the database's own
    // initialize() to the caller.
    _sSceneDatabase* db = job.initialize(true);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(_sSceneDatabase::get(1), db);
    EXPECT_FALSE(initialised(db));
    EXPECT_EQ(db->initialize(), _sSceneDatabase::kRESULT_OK);
    EXPECT_TRUE(initialised(db));
}

TEST_F(SceneLoad, AJobNeverHandedOverDestroysItsDatabase) {
    startPool();
    Bytes file = emptyFile();
    int calls = 0;
    // Static, so that the lambda can reach it without a capture and still convert to the hook's
    // pointer type.
    static int* counter = nullptr;
    counter = &calls;
    _sSceneDatabase::_fpPreDestroy = [](_sSceneDatabase*) { ++*counter; };
    {
        _sSceneDatabase::LoadObj job(file.data(), uint32_t(file.size()), 0, 0);
        ASSERT_TRUE(job.create());
        ASSERT_TRUE(_sSystem::pThreadPool->waitDone(kWaitMs));
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(_sSceneDatabase::get(1), nullptr);
    {
        Bytes junk(16, 1);
        // A failed load has no database to destroy, but its job must still give back the slot that
        // create() reserved.
        _sSceneDatabase::LoadObj job(junk.data(), uint32_t(junk.size()), 0, 0);
        ASSERT_TRUE(job.create());
        ASSERT_TRUE(_sSystem::pThreadPool->waitDone(kWaitMs));
    }
    EXPECT_EQ(_sSceneDatabase::get(1), nullptr);
}

// Holds the worker in the middle of a load, at its first allocation once
// armed, until the gate opens, and then a little longer, so that a
// destructor that does not wait for the worker is done before the load is.
namespace hold {
// Atomic because the hook may run on any allocating thread while the worker writes these.
std::atomic<std::thread::id> worker{};
std::atomic<bool> armed{false};
testsupport::Flag* running = nullptr;
testsupport::Flag* gate = nullptr;

// Lets through negative deltas, other threads and anything before arming. Disarms before it
// blocks, so that one arming gives one hold and later allocations on the worker pass straight
// through.
void onAllocation(int delta) {
    if (delta < 0 || !armed.load() || std::this_thread::get_id() != worker.load()) return;
    armed = false;
    running->set();
    EXPECT_TRUE(gate->wait());
    for (int i = 0; i < 2000; ++i) std::this_thread::yield();
}

// Runs ahead of the job on the pool's only worker: names the worker, and
// arms the hold once the job is queued, so that the worker goes straight on
// to the job.
struct Ahead {
    quorin::ThreadPoolRequest request;
    testsupport::Flag queued;
};

// The worker's id is stored before arming, since the hook compares against it. Arming comes last,
// so that allocations made earlier on this thread are not held.
void runAhead(void* parameter, quorin::WorkerThread*) {
    worker = std::this_thread::get_id();
    EXPECT_TRUE(static_cast<Ahead*>(parameter)->queued.wait());
    armed = true;
}
}  // namespace hold

// Opens the gate right before the job's own destructor runs.
class GatedJob : public _sSceneDatabase::LoadObj {
public:
    using LoadObj::LoadObj;
    // C++ runs this body before the base destructor. Were the gate still closed by then, the base
    // would be waiting for a worker that is itself held at the gate.
    ~GatedJob() override { hold::gate->set(); }
};

// Forces a fixed order: the worker is named, the job queued, the hold armed, the load stopped
// midway, and only then the job deleted. The empty slot afterwards shows that the destructor
// waited.
TEST_F(SceneLoad, DestroyingARunningJobWaitsForItsWorker) {
    Bytes file = emptyFile();
    testsupport::Flag running, gate;
    hold::running = &running;
    hold::gate = &gate;
    // Installed before the worker exists and removed after it has ended.
    kiv::Platform::_pAllocationHook = &hold::onAllocation;
    _sSystem::pThreadPool = new quorin::ThreadPool();
    // One worker, not the three of startPool(), so that the job must run on the thread that
    // runAhead() named.
    ASSERT_TRUE(_sSystem::pThreadPool->initialize(1));
    hold::Ahead ahead;
    ahead.request.function = &hold::runAhead;
    ahead.request.parameter = &ahead;
    _sSystem::pThreadPool->getRequestQueue()->enqueue(&ahead.request);
    auto* job = new GatedJob(file.data(), uint32_t(file.size()), 0, 0);
    ASSERT_TRUE(job->create());
    // Given after create(), so that the job is already in the queue when the worker leaves
    // runAhead().
    ahead.queued.set();
    ASSERT_TRUE(running.wait());
    delete job;  // its worker is still loading
    // The load finished inside the destructor, which destroyed the database
    // that was never handed over and freed the slot.
    EXPECT_EQ(_sSceneDatabase::get(1), nullptr);
    EXPECT_TRUE(_sSystem::pThreadPool->waitDone(kWaitMs));
    // The pool ends inside the test because the flags and the request live on its stack. The null
    // pointer then tells TearDown that nothing is left to end.
    _sSystem::pThreadPool->terminate();
    delete _sSystem::pThreadPool;
    _sSystem::pThreadPool = nullptr;
    kiv::Platform::_pAllocationHook = nullptr;
}

// Unlike a direct load, which may stay outside the table, a background load must reserve its slot
// with a placeholder, so a taken id makes create() fail and leaves the holder in place.
TEST_F(SceneLoad, AnExplicitIdThatIsTakenIsRefusedForABackgroundLoad) {
    startPool();
    _sSceneDatabase* holder = load(emptyFile(), 0, 4);
    ASSERT_NE(holder, nullptr);
    Bytes file = emptyFile();
    _sSceneDatabase::LoadObj job(file.data(), uint32_t(file.size()), 0, 4);
    EXPECT_FALSE(job.create());
    EXPECT_EQ(_sSceneDatabase::get(4), holder);
}

}  // namespace
