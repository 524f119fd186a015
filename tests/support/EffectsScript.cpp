// The scene script's "effects" scenario (SceneScript.cpp): for 300 frames the
// game thread creates, steers and drops scene databases, effect resources
// and handles, while the framework's main thread initialises, attaches and
// deletes them in its manager runs. Every answer a database or handle gives
// on the game thread is checked against what it may be at that point.
#include <chrono>
#include <cstdint>
#include <deque>
#include <thread>
#include <vector>

#include "effect/draw/DalventTextTable.h"
#include "runtime/object/ClassObject.h"
#include "sceneframe/Framework.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/TexList.h"
#include "sceneframe/VkManager.h"
#include "src/scene/FontDef.h"
#include "tools/writers/EffectBuilder.h"
#include "tools/writers/SceneFixture.h"

namespace {

constexpr int kFrames = 300;

scenefixture::Bytes gScene;
effectbuilder::Block gData;
effectbuilder::Block gResources;
KScene::VkResource* gShared = nullptr;
std::deque<KScene::SceneDatabase*> gDatabases;
std::deque<KScene::VkHandle*> gHandles;
_sFontDef::Variant gValues[2];

int gWrong = 0;
int gInitialised = 0;
int gReady = 0;
int gFlips = 0;
int gRunsWhileLocked = -1;
const KScene::TexList* gDroppedList = nullptr;

KScene::VkManager* manager() { return KScene::VkManager::instance_.load(); }

void dropDatabase(KScene::SceneDatabase*& db) { KScene::SceneDatabase::destroy(db); }

void dropHandle(KScene::VkHandle*& h) { manager()->destroyHandle(h); }

}  // namespace

void waitForPreScene(int count);

void effectsInitialize() {
    scenefixture::SceneOptions options;
    options.version = 0x04112905;  // entered in the table, never brought up on GL
    _sSerial::_sSceneDatabase* db = scenefixture::buildScene(options);
    gScene = scenefixture::writeScene(db, "qfo");
    db->unlink();

    effectbuilder::Data data;
    effectbuilder::Trunk& trunk = data.trunks.emplace_back().emplace();
    trunk.record.end = -1.0f;
    effectbuilder::Branch& branch = trunk.branches.emplace_back();
    branch.record.id = 50;
    branch.record.end = 30.0f;
    effectbuilder::Leaf& leaf = branch.leaves.emplace_back();
    leaf.record.id = 3;
    leaf.record.lifeMin = leaf.record.lifeMax = leaf.record.duration = -1.0f;
    gData = effectbuilder::build(data);

    auto* table = pelorin::createObject<DalventTextTable>();
    table->_strName.set("board");
    scenefixture::Bytes tableFile = scenefixture::writeScene(table, "qfo", "texts");
    table->unlink();
    effectbuilder::Resources resources;
    effectbuilder::Resource entry;
    entry.chunk = tableFile;
    entry.virtualId = 1;
    resources.entries.push_back(entry);
    gResources = effectbuilder::build(resources);
    gShared = manager()->createResource(gData.data(), int(gData.size()), gResources.data(), gResources.size(), false,
                                        "shared");
}

bool effectsUpdate(int frame) {
    // Databases: a new one every frame, some stand-alone, some dropped
    // before they could be read; four kept, the oldest dropped.
    KScene::SceneDatabase* fresh =
        KScene::SceneDatabase::create(gScene.data(), unsigned(gScene.size()), true, frame % 3 == 0);
    if (frame % 7 == 0) {
        dropDatabase(fresh);
    } else {
        gDatabases.push_back(fresh);
    }
    for (KScene::SceneDatabase* db : gDatabases) {
        const int count = db->getShapeHeaderNumber();
        if (db->database() == nullptr ? count != -1 : count != 1) ++gWrong;
        if (db->isInitialized()) {
            ++gInitialised;
            if (void* half = db->lockIndexBuffer()) {
                static_cast<uint16_t*>(half)[0] = static_cast<uint16_t>(frame);
                db->unlockIndexBuffer();
                ++gFlips;
            }
        }
    }
    if (gDatabases.size() > 4) {
        dropDatabase(gDatabases.front());
        gDatabases.pop_front();
    }

    // Effects: an owning handle every frame, a borrowing one every other,
    // steered at once; five kept.
    KScene::VkHandle* h = frame % 2 == 0 ? manager()->createHandle(gShared, 0)
                                         : manager()->createHandle(gData.data(), int(gData.size()), gResources.data(),
                                                                   gResources.size(), 0, false, nullptr);
    h->setCurrentMomentumId(50, -1, 20);
    h->startBranch(50);
    h->setTextData("board", gValues, 2);
    h->changeCurrentModel(50, 3, 200);
    h->play();
    _sSerial::_sMatrix34 place = _sSerial::_sMatrix34::unit;
    place.m[0][3] = float(frame);
    h->setMatrix(place);
    gHandles.push_back(h);
    for (KScene::VkHandle* live : gHandles) {
        if (live->isReady()) ++gReady;
        if (!live->isReady() && live->isEnd()) ++gWrong;
    }
    if (gHandles.size() > 5) {
        dropHandle(gHandles.front());
        gHandles.pop_front();
    }

    // The list dropped in draw 98 has had one manager run when draw 99 takes
    // the execute lock, which it keeps until update 100 has read the list.
    // The list's manager has a lock of its own: only the execute lock around
    // the main thread's runs keeps the second run (due while update 100
    // waits; it deletes the list) until the game thread lets go. Read after
    // the wait, a deleted list is a use after free.
    if (frame == 100) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gRunsWhileLocked = gDroppedList->getTextureNumber(0) == 0 ? 0 : 1;
        gDroppedList = nullptr;
        KScene::Framework::unlockExecute();
    }

    if (frame < kFrames) return false;
    for (KScene::SceneDatabase*& db : gDatabases) dropDatabase(db);
    gDatabases.clear();
    for (KScene::VkHandle*& live : gHandles) dropHandle(live);
    gHandles.clear();
    manager()->destroyResource(gShared);
    return true;
}

void effectsDraw(int frame) {
    // Pre-scene callback N begins after the manager run that follows the
    // render of frame N - 1 and ends after draw N: waiting for it here pins
    // which runs fall before the drop and before the lock.
    if (frame == 98) {
        waitForPreScene(98);
        auto* list = new KScene::TexList(nullptr, 0);
        gDroppedList = list;
        KScene::TexList::destroy(list);
    }
    if (frame == 99) {
        waitForPreScene(99);
        KScene::Framework::lockExecute();
    }
    manager()->exec();
    manager()->draw();
    KScene::Scene::executeInDrawPhase();
}

void effectsTerminate(void (*log)(const char* what, int count)) {
    log("effects-wrong", gWrong);
    log("effects-initialised", gInitialised);
    log("effects-ready", gReady);
    log("effects-flips", gFlips);
    log("effects-runs-while-locked", gRunsWhileLocked);
}
