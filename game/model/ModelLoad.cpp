/*
 * Loads scene files over several frames, shares their bytes and databases between loaders by file
 * name, and grafts parts of them onto scene objects. A static registry keeps one entry per name
 * with the load, the bytes, the database and the user counts. A loader goes one of two ways: exec
 * keeps everything to itself, while loadBin and then makeSDB, each repeated until it returns true,
 * go through the registry. finish gives back what was taken, and the last user frees it. Grafts
 * and texture changes read the loader's database, so they do nothing until one exists.
 */
#include "game/model/ModelLoad.h"

#include <cstring>

#include "sceneframe/Loader.h"
#include "sceneframe/Scene.h"
#include "sceneframe/SceneDatabase.h"
#include "sceneframe/SceneObj.h"
#include "sceneframe/TexList.h"
#include "src/scene/Model.h"
#include "src/scene/Node.h"
#include "src/scene/Tree.h"
#include "src/serial/Bone.h"
#include "src/serial/SceneDatabase.h"
#include "src/serial/Shape.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/Skeleton.h"

// Node and bone names by model index. replaceWear and changeTexture both refuse an index outside 0
// to 4 and add suffixes such as "SP" or "_shadow" to these.
const char* const l_astrName[5] = {"base", "wear_M1", "wear_M2", "wear_M3", "wear_M4"};

// ---- modelLoadMng ----------------------------------------------------------------

modelLoadMng::Map* modelLoadMng::pMapBuff_ = nullptr;
// The entry found by the last lookup, which spares a map search when the same name is asked for
// repeatedly. It points into the map's entries, so it must be cleared before its entry is deleted.
modelLoadMng::Buff* modelLoadMng::pLastRef_ = nullptr;

void modelLoadMng::init() {
    terminate();
    pMapBuff_ = new Map;
    pLastRef_ = nullptr;
}

// Leaves both pointers null, and in that state lookups find nothing and registLoad does nothing.
// Loaders then still run, but each one holds its own load and database.
void modelLoadMng::terminate() {
    if (pMapBuff_ != nullptr) {
        for (auto& [name, buff] : *pMapBuff_) delete buff;
        delete pMapBuff_;
    }
    pMapBuff_ = nullptr;
    pLastRef_ = nullptr;
}

// A miss sets pLastRef_ to null, so the next lookup searches the map again. That is how an entry
// added right after a failed lookup gets found.
modelLoadMng::Buff* modelLoadMng::getBuff(const std::string& name) {
    if (pLastRef_ != nullptr && pLastRef_->name == name) return pLastRef_;
    if (pMapBuff_ == nullptr) return nullptr;
    auto it = pMapBuff_->find(name);
    pLastRef_ = it != pMapBuff_->end() ? it->second : nullptr;
    return pLastRef_;
}

modelLoadMng::Buff* modelLoadMng::createBuff(const std::string& name) {
    Buff* buff = new Buff;
    if (buff != nullptr) buff->name = name;
    return buff;
}

// The item is not taken when the entry already has a load or bytes, or when there is no map. The
// caller learns which by comparing getFile with its own item, as loadBin does.
void modelLoadMng::registLoad(const std::string& name, KScene::LoadItem* item) {
    if (pMapBuff_ == nullptr) return;
    // An entry kept for its database alone takes the new load, so that the
    // last user of the bytes gives it back.
    if (Buff* b = getBuff(name)) {
        if (b->pLoadItem == nullptr && b->pData == nullptr) b->pLoadItem = item;
        return;
    }
    Buff* buff = createBuff(name);
    if (buff == nullptr) return;
    buff->pLoadItem = item;
    pMapBuff_->emplace(name, buff);
}

// Publishes the bytes of a finished load. It needs the entry that registLoad made; without one,
// nothing is stored.
void modelLoadMng::registBin(const std::string& name, void* data, long size) {
    if (Buff* b = getBuff(name)) {
        b->pData = data;
        b->slSize = size;
    }
}

// A newly registered database still has its texture file and vertex array, so both flags start
// again at false. Otherwise the deletes below would skip it because of an earlier database under
// the same name.
void modelLoadMng::registSDB(const std::string& name, KScene::SceneDatabase* db) {
    if (Buff* b = getBuff(name)) {
        b->pSDB = db;
        b->bTextureDeleted = b->bVertexDeleted = false;
    }
}

void modelLoadMng::registSDBInit(const std::string& name) {
    if (Buff* b = getBuff(name)) b->bSDBReady = true;
}

// Removes the entry only once its database, bytes and load are all gone, so releaseLoad and
// releaseSDB can come in either order and the later one removes it.
void modelLoadMng::release(const std::string& name) {
    Buff* b = getBuff(name);
    if (b == nullptr || b->pSDB != nullptr || b->pData != nullptr || b->pLoadItem != nullptr) return;
    if (pLastRef_ == b) pLastRef_ = nullptr;
    pMapBuff_->erase(name);
    delete b;
}

// Only forgets the pointers: the load must have been deleted before, as in releaseBin. Nothing
// happens while further users are counted. If the entry still has a database it stays, and a later
// registLoad can put a new load into it.
void modelLoadMng::releaseLoad(const std::string& name) {
    Buff* b = getBuff(name);
    if (b == nullptr || b->slRefBin != 0) return;
    b->pData = nullptr;
    b->pLoadItem = nullptr;
    release(name);
}

// The counterpart for the database, which the caller must already have destroyed. Clearing
// bSDBReady makes the next user go through the first-user path of makeSDB again.
void modelLoadMng::releaseSDB(const std::string& name) {
    Buff* b = getBuff(name);
    if (b == nullptr || b->slRefSDB != 0) return;
    b->pSDB = nullptr;
    b->bSDBReady = false;
    release(name);
}

namespace {

// A field of the name's entry, or none for a name not registered.
template <class T>
T fieldOf(const std::string& name, T modelLoadMng::Buff::*member, T none) {
    modelLoadMng::Buff* b = modelLoadMng::getBuff(name);
    return b != nullptr ? b->*member : none;
}

// The counts leave out the first user: one user is 0, three users are 2. There is no lower limit
// here, so callers check for a value above 0 before they step down.
void addTo(const std::string& name, long modelLoadMng::Buff::*count, long step) {
    if (modelLoadMng::Buff* b = modelLoadMng::getBuff(name)) b->*count += step;
}

}  // namespace

bool modelLoadMng::isRegist(const std::string& name) { return getBuff(name) != nullptr; }
// True only once the bytes are published; a load still running does not count. In the same way
// isRegistSDB is already true while the database initializes, and isInitSDB only after its first
// user has it ready.
bool modelLoadMng::isRegistBin(const std::string& name) { return getLoadData(name) != nullptr; }
bool modelLoadMng::isRegistSDB(const std::string& name) { return getSDB(name) != nullptr; }
bool modelLoadMng::isInitSDB(const std::string& name) { return fieldOf(name, &Buff::bSDBReady, false); }
// The template argument must be written out: T is deduced from the member and from the default,
// and a bare nullptr has a type of its own that would conflict. The 0L defaults match the long
// fields for the same reason.
KScene::LoadItem* modelLoadMng::getFile(const std::string& name) {
    return fieldOf<KScene::LoadItem*>(name, &Buff::pLoadItem, nullptr);
}
void* modelLoadMng::getLoadData(const std::string& name) { return fieldOf<void*>(name, &Buff::pData, nullptr); }
long modelLoadMng::getFileSize(const std::string& name) { return fieldOf(name, &Buff::slSize, 0L); }
KScene::SceneDatabase* modelLoadMng::getSDB(const std::string& name) {
    return fieldOf<KScene::SceneDatabase*>(name, &Buff::pSDB, nullptr);
}
long modelLoadMng::getRefBin(const std::string& name) { return fieldOf(name, &Buff::slRefBin, 0L); }
void modelLoadMng::incRefBin(const std::string& name) { addTo(name, &Buff::slRefBin, 1); }
void modelLoadMng::decRefBin(const std::string& name) { addTo(name, &Buff::slRefBin, -1); }
long modelLoadMng::getRefSDB(const std::string& name) { return fieldOf(name, &Buff::slRefSDB, 0L); }
void modelLoadMng::incRefSDB(const std::string& name) { addTo(name, &Buff::slRefSDB, 1); }
void modelLoadMng::decRefSDB(const std::string& name) { addTo(name, &Buff::slRefSDB, -1); }

// The flag lives in the entry, so the texture file is deleted once per database however many
// loaders ask. The deletion affects every loader that shares it.
void modelLoadMng::deleteTextureFile(const std::string& name) {
    Buff* b = getBuff(name);
    if (b == nullptr || b->bTextureDeleted) return;
    if (b->pSDB != nullptr) b->pSDB->deleteTextureFile();
    b->bTextureDeleted = true;
}

void modelLoadMng::deleteVertexArray(const std::string& name) {
    Buff* b = getBuff(name);
    if (b == nullptr || b->bVertexDeleted) return;
    if (b->pSDB != nullptr) b->pSDB->deleteVertexArray();
    b->bVertexDeleted = true;
}

// ---- modelLoadCommon -------------------------------------------------------------

modelLoadCommon::modelLoadCommon() = default;

// Gives nothing back by itself. finish must have run before, as ~texture_model_load arranges.
modelLoadCommon::~modelLoadCommon() = default;

void modelLoadCommon::init() {
    // Must come first: it finds the entry by the name_ and bWaiting_ of the previous use. For the
    // same reason init(name) sets the new name only after this has run.
    stopWaiting();
    slStep_ = 0;
    slMode_ = MODE_NONE;
    bFinished_ = false;
    pLoadItem_ = nullptr;
    pData_ = nullptr;
    pSDB_ = nullptr;
    bOwnSDB_ = false;
}

void modelLoadCommon::reportUnusable() const {
    // Without bytes the file is missing (shown by the waiting task) or its
    // read failed (named by the load itself).
    if (slSize_ > 0) KScene::Loader::reportFailure(name_.c_str(), "not a scene database (damaged or truncated)");
}

void modelLoadCommon::init(const std::string& name) {
    init();
    name_ = name;
}

// One step per call, meant to be called until it returns true: start the load, wait for the bytes,
// create the database, wait for it to initialize. The registry is not involved, so finish destroys
// the database directly.
bool modelLoadCommon::exec() {
    switch (slStep_) {
        case 0:
            slMode_ = MODE_PRIVATE;
            pLoadItem_ = new KScene::LoadItem(name_.c_str(), true);
            slStep_ = 1;
            return false;
        case 1:
            if (!pLoadItem_->isFinished()) return false;
            pData_ = pLoadItem_->getData();
            slSize_ = pLoadItem_->getSize();
            slStep_ = 2;
            return false;
        case 2:
            pSDB_ = KScene::SceneDatabase::create(pData_, static_cast<unsigned>(slSize_), true, false);
            slStep_ = 3;
            return false;
        case 3:
            if (!pSDB_->isInitialized()) {
                // The task stays open; the file is named once.
                if (pSDB_->isFailed()) reportUnusable();
                return false;
            }
            // attachPreDelete runs while the texture file and the vertex array still exist, attach
            // after they are gone. Work that needs either of them belongs in the former.
            attachPreDelete();
            pSDB_->deleteTextureFile();
            pSDB_->deleteVertexArray();
            attach();
            delete pLoadItem_;
            pLoadItem_ = nullptr;
            pData_ = nullptr;
            slStep_ = kSTEP_DONE;
            return true;
        default:
            return true;
    }
}

// Gets the bytes through the registry, joining a load that another loader has already started. An
// empty name counts as done at once.
bool modelLoadCommon::loadBin() {
    if (name_.empty()) return true;
    switch (slStep_) {
        case 0:
            slMode_ = MODE_SHARED;
            pLoadItem_ = modelLoadMng::getFile(name_);
            if (modelLoadMng::isRegistBin(name_)) {
                // Published already: counted now, handed out next frame.
                pData_ = modelLoadMng::getLoadData(name_);
                slSize_ = modelLoadMng::getFileSize(name_);
                modelLoadMng::incRefBin(name_);
                slStep_ = kSTEP_DONE;
                return false;
            }
            if (pLoadItem_ == nullptr) {
                pLoadItem_ = new KScene::LoadItem(name_.c_str(), true);
                modelLoadMng::registLoad(name_, pLoadItem_);
            }
            // pLoadItem_ is not null here, so a match proves that the entry exists and getBuff can
            // be dereferenced. Without a match the load belongs to this loader alone and no wait
            // is counted.
            if (modelLoadMng::getFile(name_) == pLoadItem_) {
                ++modelLoadMng::getBuff(name_)->slWaiting;
                bWaiting_ = true;
            }
            slStep_ = 1;
            return false;
        case 1:
            if (!pLoadItem_->isFinished()) return false;
            stopWaiting();
            pData_ = pLoadItem_->getData();
            slSize_ = pLoadItem_->getSize();
            // Several loaders may wait on one load. The first to see it finished publishes the
            // bytes and stays uncounted; each later one adds 1.
            if (modelLoadMng::isRegistBin(name_))
                modelLoadMng::incRefBin(name_);
            else
                modelLoadMng::registBin(name_, pData_, slSize_);
            slStep_ = kSTEP_DONE;
            return true;
        default:
            return true;
    }
}

// Call it after loadBin has returned true, since the bytes are read from the registry, and repeat
// it until it returns true. The two arguments matter only for the first user, who does the
// deleting for all.
bool modelLoadCommon::makeSDB(bool deleteTexture, bool deleteVertex) {
    if (name_.empty()) return true;
    slMode_ = MODE_SHARED;
    if (modelLoadMng::isInitSDB(name_)) {
        pSDB_ = modelLoadMng::getSDB(name_);
        // A later user gets attachNoLoad in place of attachPreDelete, because the first user may
        // already have had the texture file and vertex array deleted.
        attachNoLoad();
        attach();
        modelLoadMng::incRefSDB(name_);
        return true;
    }
    // A database that another loader has created but that is still initializing is joined here,
    // not created twice.
    if (pSDB_ == nullptr) pSDB_ = modelLoadMng::getSDB(name_);
    if (pSDB_ == nullptr) {
        pSDB_ = KScene::SceneDatabase::create(modelLoadMng::getLoadData(name_),
                                              static_cast<unsigned>(modelLoadMng::getFileSize(name_)), true, false);
        // With no entry registSDB below stores nothing, so the loader must remember that it has to
        // destroy this database itself.
        bOwnSDB_ = !modelLoadMng::isRegist(name_);
        modelLoadMng::registSDB(name_, pSDB_);
    }
    if (!pSDB_->isInitialized()) {
        if (pSDB_->isFailed()) reportUnusable();
        return false;
    }
    if (!modelLoadMng::isInitSDB(name_)) {
        // The first user: the database's once-only work.
        modelLoadMng::registSDBInit(name_);
        attachPreDelete();
        if (deleteTexture) modelLoadMng::deleteTextureFile(name_);
        if (deleteVertex) modelLoadMng::deleteVertexArray(name_);
        attach();
        return true;
    }
    attach();
    modelLoadMng::incRefSDB(name_);
    return true;
}

// For a loader that kept the texture file or vertex array in makeSDB and needs them no longer. The
// entry's flags make a repeated call harmless.
void modelLoadCommon::deleteSDBData(bool deleteTexture, bool deleteVertex) {
    if (name_.empty() || pSDB_ == nullptr) return;
    if (deleteTexture) modelLoadMng::deleteTextureFile(name_);
    if (deleteVertex) modelLoadMng::deleteVertexArray(name_);
}

// With three users the count is 2: the first two calls lower it to 1 and 0, and the third destroys
// the database and clears it from the entry. In each case this loader's own pointer is dropped.
void modelLoadCommon::dropSharedDatabase() {
    if (modelLoadMng::isInitSDB(name_) && modelLoadMng::getRefSDB(name_) > 0) {
        modelLoadMng::decRefSDB(name_);
    } else if (KScene::SceneDatabase* shared = modelLoadMng::getSDB(name_)) {
        // Only the entry's database: a loader whose entry no longer holds
        // one had it destroyed by another user already.
        KScene::SceneDatabase::destroy(shared);
        modelLoadMng::releaseSDB(name_);
    } else if (bOwnSDB_) {
        KScene::SceneDatabase::destroy(pSDB_);
    }
    pSDB_ = nullptr;
    bOwnSDB_ = false;
}

void modelLoadCommon::releaseSDB() {
    if (name_.empty() || pSDB_ == nullptr) return;
    dropSharedDatabase();
}

// Can be called repeatedly, since bWaiting_ lets each wait be taken back just once.
void modelLoadCommon::stopWaiting() {
    if (!bWaiting_) return;
    bWaiting_ = false;
    modelLoadMng::Buff* b = modelLoadMng::getBuff(name_);
    if (b != nullptr && b->slWaiting > 0) --b->slWaiting;
}

void modelLoadCommon::releaseBin() {
    if (name_.empty() || pLoadItem_ == nullptr) return;
    // This loader's own wait has to go before slWaiting is tested below, or it would count itself
    // as another waiter. With two waiting, the first to leave lowers the count to 1 and keeps the
    // load; the second reaches 0 and deletes it.
    stopWaiting();
    modelLoadMng::Buff* b = modelLoadMng::getBuff(name_);
    if (b == nullptr) return;
    if (b->pData != nullptr && b->slRefBin > 0) {
        --b->slRefBin;
        return;
    }
    if (b->pData == nullptr && b->pLoadItem == nullptr) return;
    if (b->pData == nullptr && b->slWaiting > 0) {
        // Others still wait for the shared load: it stays theirs.
        pLoadItem_ = nullptr;
        return;
    }
    // Reached by the last user of the bytes, or by the last waiter of an unfinished load. The
    // entry's pointer is cleared because releaseLoad and release only look at pointers and do not
    // delete the load.
    delete b->pLoadItem;
    b->pLoadItem = nullptr;
    pLoadItem_ = nullptr;
    pData_ = nullptr;
    modelLoadMng::releaseLoad(name_);
}

// Runs once per init. With releaseImage false the shared bytes and their count stay as they are,
// for a caller that handles them separately.
void modelLoadCommon::finish(bool releaseImage) {
    if (name_.empty() || bFinished_) return;
    // Derived cleanup comes first, while name_ and pSDB_ are still valid.
    finishChild();
    if (slMode_ == MODE_PRIVATE) {
        KScene::SceneDatabase::destroy(pSDB_);
        delete pLoadItem_;
    } else if (slMode_ == MODE_SHARED) {
        stopWaiting();
        // The database goes before the bytes it was created from. Both steps look the entry up by
        // name_, so the name is cleared only afterwards.
        if (pSDB_ != nullptr) dropSharedDatabase();
        if (releaseImage) releaseBin();
    }
    pLoadItem_ = nullptr;
    pData_ = nullptr;
    pSDB_ = nullptr;
    bOwnSDB_ = false;
    name_.clear();
    bFinished_ = true;
    slMode_ = MODE_NONE;
    slStep_ = kSTEP_DONE;
}

_sSerial::_sSceneDatabase* modelLoadCommon::getSceneDatabaseQv() const {
    return pSDB_ != nullptr ? pSDB_->database() : nullptr;
}

_sSerial::_sBone* modelLoadCommon::getBoneByName(const char* name) const { return findBone(name, nullptr); }

// The first exact match wins, searching the skeletons in order. owner is written only on success,
// so callers set it to null beforehand.
_sSerial::_sBone* modelLoadCommon::findBone(const char* name, _sSerial::_sSkeleton** owner) const {
    if (pSDB_ == nullptr || name == nullptr) return nullptr;
    for (int s = 0; s < pSDB_->getSkeletonNumber(); ++s) {
        _sSerial::_sSkeleton* skeleton = pSDB_->getSkeleton(s);
        if (skeleton == nullptr) continue;
        for (int32_t i = 0; i < skeleton->bone.count; ++i) {
            _sSerial::_sBone* bone = skeleton->bone.data[i];
            if (bone != nullptr && std::strcmp(bone->name.getText(), name) == 0) {
                if (owner != nullptr) *owner = skeleton;
                return bone;
            }
        }
    }
    return nullptr;
}

// Matches a part of the shape's name, not the whole, and an empty name fits the first shape that
// has one. To go through all matches, pass the last result plus 1: with matches at 2 and 5, the
// starts 0, 3 and 6 give 2, 5 and -1.
long modelLoadCommon::findShapeNumber(_sModelNode* node, const char* name, long start) {
    if (node == nullptr || name == nullptr) return -1;
    const _sModel* model = node->getModel();
    const _sSerial::_sShapeHeader* header = model != nullptr ? model->getShapeHeader() : nullptr;
    if (header == nullptr) return -1;
    for (long i = start < 0 ? 0 : start; i < header->shape.count; ++i) {
        const _sSerial::_sShape* shape = header->shape.data[i];
        if (shape == nullptr) continue;
        const char* text = shape->name.getText();
        if (*text != '\0' && std::strstr(text, name) != nullptr) return i;
    }
    return -1;
}

// Returns -1 for a null or unknown name, but 0 when there is no database.
long modelLoadCommon::getSkeletonNumberByName(const char* name) const {
    if (pSDB_ == nullptr) return 0;
    for (int s = 0; s < pSDB_->getSkeletonNumber(); ++s) {
        const char* skeleton = pSDB_->getSkeletonName(s);
        if (skeleton != nullptr && name != nullptr && std::strcmp(skeleton, name) == 0) return s;
    }
    return -1;
}

// ---- grafts ------------------------------------------------------------------------

namespace {

// The scene node of that name in tree 0 of the scene object, or null.
_sSceneNode* sceneNodeOf(KScene::SceneObj* object, const std::string& name) {
    _sTree* tree = object != nullptr ? object->getTree(0) : nullptr;
    _sNode* node = tree != nullptr ? tree->getNodeByName(name.c_str()) : nullptr;
    // Lookup by name can return other node types, so the type is checked before the cast.
    return node != nullptr && node->isType(_sNode::kTYPE_SCENE_NODE) ? static_cast<_sSceneNode*>(node) : nullptr;
}

_sModelNode* modelNodeOf(_sNode* node) {
    return node != nullptr && node->isType(_sNode::kTYPE_MODEL_NODE) ? static_cast<_sModelNode*>(node) : nullptr;
}

}  // namespace

// The engine grows nodes only from a bone with its skeleton: the grafts
// name the skeleton that holds the bone.
void modelLoadCommon::replaceSubTree(KScene::SceneObj* object, const char* nodeName, const char* boneName) {
    _sSceneNode* node = sceneNodeOf(object, nodeName != nullptr ? nodeName : "");
    _sSerial::_sSkeleton* skeleton = nullptr;
    _sSerial::_sBone* bone = findBone(boneName, &skeleton);
    if (node != nullptr && bone != nullptr) object->replaceSubTree(node, bone, skeleton, 0);
}

// Grafts the children of the bone, not the bone itself, below the node. A node that already has a
// child is left alone, so repeating the call does not add them twice.
void modelLoadCommon::replaceSubTreeChild(KScene::SceneObj* object, const char* nodeName, const char* boneName) {
    _sSceneNode* node = sceneNodeOf(object, nodeName != nullptr ? nodeName : "");
    _sSerial::_sSkeleton* skeleton = nullptr;
    _sSerial::_sBone* bone = findBone(boneName, &skeleton);
    if (node == nullptr || bone == nullptr || node->getChild() != nullptr) return;
    // A file's sibling links may loop: no more children than the skeleton has bones.
    int32_t budget = skeleton->bone.count;
    // skeleton is set whenever bone is. With 3 bones the loop appends at most 3 children, even if
    // the sibling links form a ring.
    for (_sSerial::_sBone* child = bone->child; child != nullptr && budget-- > 0; child = child->sibling)
        object->appendSubTree(node, child, skeleton, 0);
}

// Replaces the wear node and then its shadow. For index 2 with sp the names are "wear_M2SP" and
// "wear_M2SP_shadow"; without sp they are "wear_M2" and "wear_M2_shadow". A missing shadow leaves
// the main graft in place.
void modelLoadCommon::replaceWear(KScene::SceneObj* object, long index, bool sp) {
    if (index < 0 || index > 4 || pSDB_ == nullptr) return;
    const std::string base = l_astrName[index];
    const std::string main = sp ? base + "SP" : base;
    std::string shadow = sp ? base + "SP_shadow" : base + "_shadow";
    _sSceneNode* node = sceneNodeOf(object, main);
    _sSerial::_sBone* bone = getBoneByName(main.c_str());
    if (node == nullptr || bone == nullptr) return;
    _sSerial::_sSkeleton* skeleton = pSDB_->getSkeleton(0);
    object->replaceSubTree(node, bone, skeleton, 0);
    _sSceneNode* shadowNode = sceneNodeOf(object, shadow);
    if (shadowNode == nullptr && sp) {
        for (const std::string& fallback : {base + "_shadowSP", base + "_shadow"}) {
            // The name that fits the scene object is kept in shadow, because the bone is then
            // looked up under that same name. For index 2 the order is "wear_M2_shadowSP", then
            // "wear_M2_shadow".
            shadow = fallback;
            if ((shadowNode = sceneNodeOf(object, shadow)) != nullptr) break;
        }
    }
    if (shadowNode == nullptr) return;
    if (_sSerial::_sBone* shadowBone = getBoneByName(shadow.c_str())) object->replaceSubTree(shadowNode, shadowBone, skeleton, 0);
}

// ---- texture_model_load ----------------------------------------------------------

texture_model_load::~texture_model_load() {
    // The list was made from pSDB_, so it goes before finish drops the database.
    KScene::TexList::destroy(pTexList);
    finish(false);
}

// Only the first shape whose name contains the given text is changed. The list is created once and
// reused. pNode and strTexName remember just the latest call, so call restoreTexture before
// changing another node or name.
void texture_model_load::changeTexture(long index, const char* name, bool sp) {
    if (name_.empty() || pSDB_ == nullptr || pTree == nullptr || index < 0 || index > 4) return;
    if (pTexList == nullptr) pTexList = new KScene::TexList(pSDB_);
    strTexName = name != nullptr ? name : "";
    const std::string node = std::string(l_astrName[index]) + (sp ? "SP" : "");
    pNode = pTree->getNodeByName(node.c_str());
    _sModelNode* model = modelNodeOf(pNode);
    if (model == nullptr || KScene::Scene::instance_ == nullptr) return;
    const long shape = findShapeNumber(model, strTexName.c_str(), 0);
    if (shape >= 0) KScene::Scene::instance_->replaceTextureInShape(pNode, int(shape), pTexList);
}

void texture_model_load::restoreTexture() {
    if (name_.empty() || pSDB_ == nullptr || pTree == nullptr || pTexList == nullptr) return;
    if (_sModelNode* model = modelNodeOf(pNode); model != nullptr && KScene::Scene::instance_ != nullptr) {
        // Passes a null list for every matching shape of the remembered node, and does so before
        // the list itself is destroyed.
        for (long shape = findShapeNumber(model, strTexName.c_str(), 0); shape >= 0;
             shape = findShapeNumber(model, strTexName.c_str(), shape + 1))
            KScene::Scene::instance_->replaceTextureInShape(pNode, int(shape), nullptr);
    }
    KScene::TexList::destroy(pTexList);
}

// Drops the list alone; unlike restoreTexture, it makes no call to the scene for the changed
// shape.
void texture_model_load::releaseTexture() {
    if (name_.empty() || pSDB_ == nullptr || pTree == nullptr || pTexList == nullptr) return;
    KScene::TexList::destroy(pTexList);
}
