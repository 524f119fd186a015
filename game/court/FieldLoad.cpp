/*
 * Opens the court's stage model, collision model, camera file and scene file, with an optional
 * entrance pair, as loads that run side by side. init starts them, exec polls until each one held
 * is ready, and complete then builds the court from them and drops what is used up. The stage and
 * entrance databases stay held after the handover, because the court's trees come from them, so
 * finish empties the court before it releases them.
 */
#include "game/court/FieldLoad.h"

#include <string>

#include "game/court/Field.h"
#include "game/court/FieldPeers.h"
#include "sceneframe/Loader.h"
#include "sceneframe/SceneDatabase.h"

const char* const fieldload::root_path_ = "resource/model/field/";

namespace {

std::string pathOf(const char* name) { return std::string(fieldload::root_path_) + name; }

const char* dataOf(KScene::LoadItem* item) { return static_cast<const char*>(item->getData()); }
int sizeOf(KScene::LoadItem* item) { return static_cast<int>(item->getSize()); }

void deleteItem(KScene::LoadItem*& item) {
    delete item;
    item = nullptr;
}

}  // namespace

fieldload::~fieldload() { release(); }

void fieldload::init() {
    // A load still held (not finished) is released first, with what the
    // court built from it: overwriting it would leak the databases and
    // leave the court with objects of a database no one owns.
    if (holdsAnything()) finish();
    field* court = fieldPeers::court();
    if (court == nullptr || !court->hasStage()) {
        // Nothing to load: exec waits for ever, as for a file that never opens.
        bEntrance_ = false;
        bDone_ = false;
        return;
    }
    // The row's slots are: 0 and 1 the stage for singles and doubles, 2 camera, 3 scene, 4 and 5
    // collision for singles and doubles, 6 and 7 the entrance model and its scene, either of which
    // may be null.
    const char* const* files = field::file_set_[court->stage];
    const bool doubles = fieldPeers::isDoubles();
    pStageDb_ = KScene::SceneDatabase::create(pathOf(files[doubles ? 1 : 0]).c_str(), true, false);
    pCollisionDb_ = KScene::SceneDatabase::create(pathOf(files[doubles ? 5 : 4]).c_str(), true, true);
    pCameraFile_ = new KScene::LoadItem(pathOf(files[2]).c_str(), true);
    pSceneFile_ = new KScene::LoadItem(pathOf(files[3]).c_str(), true);
    // An entrance model without its scene file is still loaded and waited for, but complete then
    // turns entrance drawing off.
    if (bEntrance_ && files[6] != nullptr) {
        pEntranceDb_ = KScene::SceneDatabase::create(pathOf(files[6]).c_str(), true, false);
        if (files[7] != nullptr) pEntranceSceneFile_ = new KScene::LoadItem(pathOf(files[7]).c_str(), true);
    }
    bEntrance_ = false;
    bDone_ = false;
}

bool fieldload::exec() {
    // Once complete has run, the scene and camera items are null, so without this early answer the
    // tests below would report an unfinished load.
    if (bDone_) return true;
    if (pStageDb_ == nullptr || !pStageDb_->isInitialized()) return false;
    if (pCollisionDb_ == nullptr || !pCollisionDb_->isInitialized()) return false;
    if (pCameraFile_ == nullptr || !pCameraFile_->isFinished()) return false;
    if (pSceneFile_ == nullptr || !pSceneFile_->isFinished()) return false;
    if (pEntranceDb_ != nullptr && !pEntranceDb_->isInitialized()) return false;
    if (pEntranceSceneFile_ != nullptr && !pEntranceSceneFile_->isFinished()) return false;
    complete();
    bDone_ = true;
    return true;
}

void fieldload::complete() {
    field* court = fieldPeers::court();
    if (court == nullptr) return;
    pStageDb_->deleteTextureFile();
    court->createTree(pStageDb_);
    pStageDb_->deleteVertexArray();
    court->createCollisionTriangleList(pCollisionDb_);
    court->createSceneData(dataOf(pSceneFile_), sizeOf(pSceneFile_));
    court->setCameraData(dataOf(pCameraFile_), sizeOf(pCameraFile_));
    deleteItem(pSceneFile_);
    deleteItem(pCameraFile_);
    // The collision triangles hold their corners by value, so the list outlives this database.
    KScene::SceneDatabase::destroy(pCollisionDb_);
    if (pEntranceDb_ != nullptr && pEntranceSceneFile_ != nullptr) {
        court->createEntranceTree(pEntranceDb_);
        court->createEntranceSceneData(dataOf(pEntranceSceneFile_), sizeOf(pEntranceSceneFile_));
        deleteItem(pEntranceSceneFile_);
        court->setEnableDrawEntrance(true);
    } else {
        court->setEnableDrawEntrance(false);
    }
}

void fieldload::finish() {
    // The court lets go of its scene first, while the databases behind it still exist.
    if (field* court = fieldPeers::court()) court->terminateScene();
    release();
}

bool fieldload::holdsAnything() const {
    return pStageDb_ != nullptr || pCollisionDb_ != nullptr || pEntranceDb_ != nullptr || pCameraFile_ != nullptr ||
           pSceneFile_ != nullptr || pEntranceSceneFile_ != nullptr;
}

void fieldload::release() {
    KScene::SceneDatabase::destroy(pStageDb_);
    KScene::SceneDatabase::destroy(pCollisionDb_);
    KScene::SceneDatabase::destroy(pEntranceDb_);
    deleteItem(pCameraFile_);
    deleteItem(pSceneFile_);
    deleteItem(pEntranceSceneFile_);
}
