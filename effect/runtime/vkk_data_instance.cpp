/*
 * Reads effect data through a cursor and keeps the table of resources that its leaves refer to by
 * slot. The cursor goes from trunk to branch to leaf to mom record, each step being looked up in
 * the one selected before it, so the order of the calls matters. Resource chunks are deserialized,
 * wrapped and stored in parallel arrays that share the slot index, together with a serial for
 * detaching and a virtual id for overwriting. A failure makes lookups return null and stops
 * further attaching until AttachResource starts again. Scene databases with open dependencies wait
 * in a map common to all data instances and are retried whenever another one is attached.
 */
#include "effect/runtime/vkk_data_instance.h"

#include <cstring>

#include "anim/AnimDatabase.h"
#include "effect/core/vkk_chunk.h"
#include "effect/runtime/vkk_text_tables.h"
#include "runtime/object/ClassObject.h"
#include "runtime/object/ObjectDatabase.h"
#include "runtime/object/Serializer.h"
#include "src/scene/SceneManager.h"
#include "src/serial/SceneDatabase.h"

bool VkkDataInst::_bEnableBackgroundDeserialize = false;

namespace {

using _sSerial::_sSceneDatabase;

// The waiting databases, shared by every data instance; made when first
// needed (the system object frees it).
std::map<_sSceneDatabase*, uint32_t>& waitingMap() {
    if (HyEnv::g_pSceneDatabaseMap == nullptr) HyEnv::g_pSceneDatabaseMap = new std::map<_sSceneDatabase*, uint32_t>();
    return *HyEnv::g_pSceneDatabaseMap;
}

// A database about to be destroyed must not be initialised again.
void leaveWaitingMap(_sSceneDatabase* database) {
    // The pointer is tested directly instead of going through waitingMap(), so a detach with
    // nothing waiting does not create the map.
    if (database != nullptr && HyEnv::g_pSceneDatabaseMap != nullptr) HyEnv::g_pSceneDatabaseMap->erase(database);
}

// The bytes a resource chunk takes: its own header's figure, cut to what the
// resource block holds from its start.
uint32_t resourceSize(const IzChunk& chunk) {
    // The size test comes first because the comparison reads four bytes.
    const bool object = chunk.size >= 4 && std::memcmp(chunk.bytes, "PELX", 4) == 0;
    // Added in 64 bits so that a figure near the 32-bit limit cannot wrap to a small size. With
    // the PELX mark a figure of 100 gives 116 bytes; if the chunk holds only 90, the result is 90.
    const uint64_t size = object ? uint64_t(chunk.word(8)) + 16 : uint64_t(chunk.word(4));
    return size < chunk.size ? static_cast<uint32_t>(size) : chunk.size;
}

// The cast relies on the kind stored beside the instance, so the two must be written together. The
// instance must not be null; an unlisted kind reads as 0, which counts as not failed.
uint32_t containerStatus(const void* instance, uint32_t kind) {
    switch (kind) {
    case VkkDataInst::kTAG_HMDL:
    case VkkDataInst::kTAG_HBSP:
        return static_cast<const HyModel*>(instance)->status;
    case VkkDataInst::kTAG_HTEX:
        return static_cast<const HyTexture*>(instance)->status;
    case VkkDataInst::kTAG_HMOT:
        return static_cast<const HyMotion*>(instance)->status;
    case VkkDataInst::kTAG_HDFT:
        return static_cast<const HyDalventFont*>(instance)->status;
    case VkkDataInst::kTAG_HCAM:
        return static_cast<const HyCamera*>(instance)->status;
    default:
        return 0;
    }
}

// A model over a database with shapes, else a texture over it.
void* wrapSceneDatabase(_sSceneDatabase* database, bool ownsModel, uint32_t* kind) {
    if (static_cast<uint16_t>(database->getShapeHeaderNumber()) != 0) {
        *kind = VkkDataInst::kTAG_HMDL;
        return new HyModel(database, ownsModel);
    }
    *kind = VkkDataInst::kTAG_HTEX;
    // The ownership argument reaches only the model; a texture gets 0 whatever the caller passed.
    return new HyTexture(database, 0);
}

template <class T>
T* allocate(uint32_t n, bool& failed) {
    // The trailing parentheses zero the elements, so slots start with null instances, kind 0 and
    // serial 0. A count of 0 still asks for one element.
    T* table = new T[n == 0 ? 1 : n]();
    if (table == nullptr) failed = true;
    return table;
}

}  // namespace

// Trunk 0 is selected at once, so a branch can be chosen without a call to SetCurrentTrunkData.
VkkDataInst::VkkDataInst(const IzChunk& chunk) : header(VkkSolveChunkVKDA(chunk)) {
    currentTrunk = VkkGetTrunkData(header, 0);
}

VkkDataInst::~VkkDataInst() {
    // A failed instance only empties its slots; at the end everything goes.
    status &= ~kSTATUS_FAILED;
    // With the second argument set the serial is not compared. This must run before the arrays are
    // deleted, because it walks them to release the instances.
    DetachResource(0, 1);
    delete[] instances;
    delete[] kinds;
    delete[] serials;
    delete[] virtualIds;
    delete[] slotFlags;
}

// ---- cursor --------------------------------------------------------------------------------------

uint32_t VkkDataInst::GetTrunkDataNum() const { return header ? VkkGetTrunkNum(header) : 0; }

int VkkDataInst::CheckExistTrunkData(uint32_t n) const { return VkkGetTrunkData(header, n) ? 1 : 0; }

uint32_t VkkDataInst::GetOptionParam(uint32_t n) const { return VkkGetTrunkParam(header, n); }

// The lower cursors are dropped because they belong to the trunk selected before. An index out of
// range returns 0 and leaves the whole cursor as it was; without a header the count is 0, so that
// covers each index.
int VkkDataInst::SetCurrentTrunkData(uint32_t n) {
    if (n >= GetTrunkDataNum()) return 0;
    currentTrunk = VkkGetTrunkData(header, n);
    currentBranch = {};
    currentLeaf = {};
    currentMom = {};
    return 1;
}

// The range is that of the current trunk. Choosing a branch, even the same one again, clears the
// leaf and mom cursors, so they have to be selected anew.
int VkkDataInst::SetCurrentBranchData(uint32_t n) {
    if (n >= VkkGetBranchNum(currentTrunk)) return 0;
    currentBranch = VkkGetBranchData(currentTrunk, n);
    currentLeaf = {};
    currentMom = {};
    return 1;
}

int VkkDataInst::SetCurrentLeafData(uint32_t n) {
    if (n >= VkkGetLeafNum(currentBranch)) return 0;
    currentLeaf = VkkGetLeafData(currentBranch, n);
    currentMom = {};
    return 1;
}

VkkMomListData VkkDataInst::GetMomlist(int32_t id) const { return VkkGetMomList(currentLeaf, id); }

uint32_t VkkDataInst::GetMomNum(int32_t id) const { return VkkGetMomNum(GetMomlist(id)); }

// A failed selection keeps the previous mom record, so callers must check the result before
// reading it.
int VkkDataInst::SetCurrentMomData(int32_t id, uint32_t i) {
    const VkkMomListData list = GetMomlist(id);
    if (!list || i >= VkkGetMomNum(list)) return 0;
    currentMom = VkkGetMomData(list, i);
    return 1;
}

// ---- attaching -----------------------------------------------------------------------------------

uint32_t VkkDataInst::AttachResource(const IzChunk& chunk, void* arg) {
    // Each attach starts from a clear state, whatever an earlier one left behind. The result is
    // the serial to pass to DetachResource; serials start at 1, so 0 stands for the null chunk
    // rejected here.
    attachState = kSTATE_OK;
    status &= ~kSTATUS_FAILED;
    if (!chunk) {
        SetFailed();
        attachState = kSTATE_NULL_BLOCK;
        return 0;
    }
    const IzChunk block = VkkSolveChunkVKRS(chunk);
    const uint32_t n = block ? VkkGetResourceNum(block) : 0;
    // Only the first attach to get this far makes the arrays, and its count fixes slotNum. If the
    // first block has 8 resources and a later one has 12, the last 4 of the later block are
    // ignored.
    if (instances == nullptr && kinds == nullptr && serials == nullptr && virtualIds == nullptr &&
        slotFlags == nullptr && serialCounter == 0) {
        bool failed = false;
        instances = allocate<void*>(n, failed);
        kinds = allocate<uint32_t>(n, failed);
        serials = allocate<uint32_t>(n, failed);
        virtualIds = allocate<int32_t>(n, failed);
        slotFlags = allocate<uint8_t>(n, failed);
        // -1 means no virtual id. The overwrite methods refuse it, so slots that the loop below
        // does not reach cannot be matched.
        if (virtualIds != nullptr)
            for (uint32_t i = 0; i < n; ++i) virtualIds[i] = -1;
        slotNum = n;
        if (failed) {
            SetFailed();
            attachState = kSTATE_NO_MEMORY;
        }
    }
    // Counted before the failure test, so a failed attach returns a serial too; attachState tells
    // how it went.
    const uint32_t serial = ++serialCounter;
    if (IsFailed()) return serial;
    // A later block fills only the empty slots of the first block's size.
    for (uint32_t i = 0; i < n && i < slotNum && !IsFailed(); ++i) {
        if (instances[i] != nullptr) continue;
        // Stored even if the block has no data for this slot, so that OverwriteResource can find
        // the empty slot by its id and fill it later.
        virtualIds[i] = VkkGetVirtualResourceId(block, i);
        const IzChunk resource = VkkGetResourceData(block, i);
        if (!resource) continue;
        // If the first block fills slots 0 and 2 and a second one fills slot 1, the serials are 1,
        // 2, 1, and DetachResource(1, 0) empties slots 0 and 2 only.
        serials[i] = serial;
        _attachResource(resource, i, arg);
    }
    return serial;
}

void VkkDataInst::_attachResource(const IzChunk& chunk, uint32_t slot, void* /*arg*/) {
    if (!chunk || IsFailed() || slot >= slotNum) return;
    const uint32_t size = resourceSize(chunk);
    auto* serializer = new pelorin::Serializer();
    if (serializer == nullptr) {
        SetFailed();
        attachState = kSTATE_NO_MEMORY;
        return;
    }
    // Whether this is still null after the call decides between the two paths below: scene
    // database, or any other serialized object.
    _sSceneDatabase* database = nullptr;
    _sSceneDatabase::deserializeFromMemory(&database, serializer, chunk.bytes, size, 0, _sSceneDatabase::getEntryID());
    if (database != nullptr) {
        // The database keeps the serializer.
        attachSceneDatabase(database, slot);
    } else {
        pelorin::Object* root =
            serializer->deserializeFromMemory(chunk.bytes, size, pelorin::Serializer::BUFFER_TYPE_AUTO);
        // The name comes from the serializer's own database, so the serializer may be deleted only
        // after attachObject has used it. An empty name is passed on as null.
        const pelorin::ObjectDatabase* objects = serializer->getDatabase();
        const char* name = objects != nullptr ? objects->getName().getText() : "";
        attachObject(root, name[0] != '\0' ? name : nullptr, slot);
        delete serializer;
    }
    // Clears a kSLOT_NOT_OWNED mark left by an earlier OverwriteResourceInstance; otherwise
    // _detachResource would not destroy the new instance.
    slotFlags[slot] = 0;
    // A wrapper reports its own failure through its status. One such wrapper fails the whole data
    // instance, which also ends the loop in AttachResource.
    if (instances[slot] != nullptr && (containerStatus(instances[slot], kinds[slot]) & kSTATUS_FAILED) != 0) {
        SetFailed();
        attachState = kSTATE_INSTANCE_FAILED;
    }
}

void VkkDataInst::attachSceneDatabase(_sSceneDatabase* database, uint32_t slot) {
    auto& waiting = waitingMap();
    if (database->isDependencyComplete()) database->initialize();
    else waiting.emplace(database, 0);
    // The new database may be what an earlier one was waiting for, so all waiting ones are
    // initialised again. If A waits for B, attaching B initialises B, then A, and A leaves the map
    // once its dependencies are complete. The iterator is taken from erase, since the erased one
    // is no longer valid.
    for (auto at = waiting.begin(); at != waiting.end();) {
        _sSceneDatabase* db = at->first;
        db->initialize();
        at = db->isDependencyComplete() ? waiting.erase(at) : std::next(at);
    }
    uint32_t kind = 0;
    // Passing true makes a model own its database, which _detachResource checks before taking the
    // database off the waiting map.
    void* instance = wrapSceneDatabase(database, true, &kind);
    if (instance == nullptr) {
        leaveWaitingMap(database);
        database->destroy();
        SetFailed();
        attachState = kSTATE_NO_MEMORY;
        return;
    }
    fillSlot(slot, instance, kind);
}

// Tries the known classes in turn: motion, text table, camera. An object that is not kept is
// unlinked here, and the slot then stays empty without marking a failure. Only cameras use the
// name.
void VkkDataInst::attachObject(pelorin::Object* root, const char* name, uint32_t slot) {
    if (root == nullptr) return;
    if (auto* motion = pelorin::dynamicCast<vrl::AnimDatabase>(root)) {
        // With the registry full the motion is kept but registered nowhere.
        const uint32_t id = vrl::AnimDatabase::searchEmptyID();
        if (id != 0) vrl::AnimDatabase::registAnimDatabase(motion, id);
        auto* instance = new HyMotion(motion);
        if (instance == nullptr) {
            motion->destroy();
            SetFailed();
            attachState = kSTATE_NO_MEMORY;
            return;
        }
        fillSlot(slot, instance, kTAG_HMOT);
        return;
    }
    if (auto* table = pelorin::dynamicCast<DalventTextTable>(root)) {
        auto* instance = new HyDalventFont(table);
        if (instance == nullptr) {
            table->unlink();
            SetFailed();
            attachState = kSTATE_NO_MEMORY;
            return;
        }
        fillSlot(slot, instance, kTAG_HDFT);
        // Added under this data instance, which _detachResource passes again, with the table's
        // name, to remove the entry.
        if (VkkTextTableMap* map = _vkkGetTextTableMap()) map->add(this, table);
        return;
    }
    if (auto* resource = pelorin::dynamicCast<VelkoraCameraResource>(root)) {
        HyEnv* env = HyEnv::get(resource->_cameraID);
        if (env == nullptr) {
            // No pass of that number to show it on.
            resource->unlink();
            return;
        }
        // A camera already registered under this name is shared: the newly read resource is
        // dropped and the slot points to the existing camera. Several slots can therefore hold one
        // camera, so detaching must not destroy it.
        if (HyCamera* existing = env->getCamera(name)) {
            resource->unlink();
            fillSlot(slot, existing, kTAG_HCAM);
            return;
        }
        auto* camera = new HyCamera(resource);
        if (camera == nullptr) {
            resource->unlink();
            SetFailed();
            attachState = kSTATE_NO_MEMORY;
            return;
        }
        env->registCamera(name, camera);
        if (_bAutoAttachCamera) {
            _sSceneManager* pass = _sSceneManager::get(resource->_cameraID);
            // The pass is switched only while its current camera is not registered with this
            // environment, so a second effect camera does not displace the first.
            if (pass != nullptr && !env->isRegisted(pass->getAttachedCamera())) pass->attachCamera(camera->camera);
        }
        fillSlot(slot, camera, kTAG_HCAM);
        return;
    }
    // Another class: the slot stays empty.
    root->unlink();
}

// Does not release what the slot held before, so the slot must be empty: AttachResource skips
// filled slots and OverwriteResource detaches first.
void VkkDataInst::fillSlot(uint32_t slot, void* instance, uint32_t kind) {
    instances[slot] = instance;
    kinds[slot] = kind;
}

// ---- detaching -----------------------------------------------------------------------------------

int VkkDataInst::DetachResource(uint32_t serial, int all) {
    for (uint32_t i = 0; i < slotNum && serials != nullptr; ++i)
        if (all != 0 || serials[i] == serial) _detachResource(i);
    return 1;
}

void VkkDataInst::_detachResource(uint32_t slot) {
    if (slot >= slotNum || instances == nullptr || kinds == nullptr) return;
    void* instance = instances[slot];
    const bool owned = slotFlags == nullptr || (slotFlags[slot] & kSLOT_NOT_OWNED) == 0;
    if (!IsFailed() && instance != nullptr && owned) {
        switch (kinds[slot]) {
        case kTAG_HMDL:
        case kTAG_HBSP: {
            auto* model = static_cast<HyModel*>(instance);
            // A model that only borrows its database leaves the waiting map alone, since that
            // database lives on. The members are read before Destroy, after which the wrapper must
            // not be touched.
            if (model->ownsDatabase) leaveWaitingMap(model->database);
            model->Destroy();
            break;
        }
        case kTAG_HTEX: {
            auto* texture = static_cast<HyTexture*>(instance);
            leaveWaitingMap(texture->database);
            texture->Destroy();
            break;
        }
        case kTAG_HMOT:
            static_cast<HyMotion*>(instance)->Destroy();
            break;
        case kTAG_HDFT: {
            auto* font = static_cast<HyDalventFont*>(instance);
            VkkTextTableMap* map = _vkkGetTextTableMap();
            // The entry is removed while the font still has its table, because the name is read
            // from it.
            if (map != nullptr && font->table != nullptr) {
                const char* name = font->table->_strName.getText();
                map->remove(name[0] != '\0' ? name : nullptr, this);
            }
            font->Destroy();
            break;
        }
        default:
            // Cameras stay with their environment; callers' objects are theirs.
            break;
        }
    }
    // Runs for failed and not owned slots as well. The virtual id stays, which lets
    // OverwriteResource refill the slot.
    instances[slot] = nullptr;
    kinds[slot] = 0;
}

// ---- lookups -------------------------------------------------------------------------------------

void* VkkDataInst::GetResourcePtr(int32_t slot) const {
    // The sign is tested before the cast to unsigned.
    if (slot < 0 || static_cast<uint32_t>(slot) >= slotNum || instances == nullptr || IsFailed()) return nullptr;
    return instances[slot];
}

uint32_t VkkDataInst::GetResourceKind(int32_t slot) const {
    return GetResourcePtr(slot) != nullptr ? kinds[slot] : 0;
}

// Comparing the kind guards the casts in the getters: a texture lookup on a slot that holds a
// motion gives null.
void* VkkDataInst::slotInstance(int32_t slot, uint32_t kind) const {
    return GetResourceKind(slot) == kind ? GetResourcePtr(slot) : nullptr;
}

// Both model tags are stored as HyModel, so either one is accepted.
HyModel* VkkDataInst::GetModel(int32_t slot) const {
    const uint32_t kind = GetResourceKind(slot);
    return kind == kTAG_HMDL || kind == kTAG_HBSP ? static_cast<HyModel*>(GetResourcePtr(slot)) : nullptr;
}

HyTexture* VkkDataInst::GetTexture(int32_t slot) const { return static_cast<HyTexture*>(slotInstance(slot, kTAG_HTEX)); }

HyMotion* VkkDataInst::GetMotion(int32_t slot) const { return static_cast<HyMotion*>(slotInstance(slot, kTAG_HMOT)); }

HyDalventFont* VkkDataInst::GetFont(int32_t slot) const {
    return static_cast<HyDalventFont*>(slotInstance(slot, kTAG_HDFT));
}

void VkkDataInst::RemoveTextBindings(const _vkkTrunkStatus* trunk) {
    for (uint32_t i = 0; i < slotNum && instances != nullptr && kinds != nullptr; ++i) {
        // Reads the arrays directly because GetFont returns null on a failed instance, and the
        // trunk's bindings have to go in that case too.
        if (kinds[i] != kTAG_HDFT || instances[i] == nullptr) continue;
        if (DalventTextTable* table = static_cast<HyDalventFont*>(instances[i])->table) table->removeUserData(trunk);
    }
}

HyCamera* VkkDataInst::GetCamera(int32_t slot) const { return static_cast<HyCamera*>(slotInstance(slot, kTAG_HCAM)); }

// Returns 1 only if each reference in the lists used by the leaf's object type leads to a filled
// slot. Types without lists here, such as 1 or 10, return 0, while a type 8 leaf whose single list
// is empty returns 1.
int VkkDataInst::CheckVirtualResourceAttached(const VkkLeafData& leaf) const {
    if (!leaf) return 0;
    int lists = 0;
    switch (leaf->objectType) {
    case 0:
        lists = 4;
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        lists = 2;
        break;
    case 8:
    case 9:
        lists = 1;
        break;
    default:
        return 0;
    }
    for (int list = 1; list <= lists; ++list) {
        // List numbers start at 1 but the leaf's array starts at 0, so list 1 is compared with
        // resources[0].
        const uint32_t n = VkkGetResourceRefNum(leaf, list);
        // References the block cannot hold are not attached.
        if (n != leaf->resources[list - 1].num) return 0;
        for (uint32_t i = 0; i < n; ++i) {
            const IzRecord<_vkdResourceRef> ref = VkkGetResourceRef(leaf, list, i);
            if (!ref || GetResourcePtr(ref->index) == nullptr) return 0;
        }
    }
    return 1;
}

// ---- replacing -----------------------------------------------------------------------------------

int VkkDataInst::OverwriteResource(const IzChunk& chunk, int32_t virtualId, void* arg) {
    // Replaces the first slot with this virtual id and no other. The old resource is released
    // before the new bytes are read, and 1 only means that a slot was found: if the bytes give no
    // usable object, the slot ends up empty.
    if (!chunk || virtualId == -1 || IsFailed() || virtualIds == nullptr) return 0;
    for (uint32_t i = 0; i < slotNum; ++i) {
        if (virtualIds[i] != virtualId) continue;
        _detachResource(i);
        _attachResource(chunk, i, arg);
        return 1;
    }
    return 0;
}

// Puts the same pointer into every slot with this virtual id. With id 7 in slots 2 and 5 and owned
// set, both get it and slot 2 owns it. The kind must fit the real type, since the getters cast by
// it. On 0 nothing was stored and the instance is still the caller's.
int VkkDataInst::OverwriteResourceInstance(void* instance, uint32_t kind, int32_t virtualId, int owned, long) {
    if (instance == nullptr || virtualId == -1 || IsFailed() || virtualIds == nullptr) return 0;
    int matched = 0;
    for (uint32_t i = 0; i < slotNum; ++i) {
        if (virtualIds[i] != virtualId) continue;
        _detachResource(i);
        instances[i] = instance;
        kinds[i] = kind;
        // Only the first slot owns an owned instance, so it is destroyed once.
        slotFlags[i] = owned != 0 && matched == 0 ? 0 : kSLOT_NOT_OWNED;
        matched = 1;
    }
    return matched;
}

// The wrapper made here is owned by the slot, while the flag decides whether a model also owns the
// database. Unlike an attach, this neither initialises the database nor puts it on the waiting
// map.
int VkkDataInst::OverwriteResourceInstance(_sSerial::_sSceneDatabase* database, int32_t virtualId, bool flag,
                                           long extra) {
    if (database == nullptr) return 0;
    uint32_t kind = 0;
    void* instance = wrapSceneDatabase(database, flag, &kind);
    if (instance == nullptr) return 0;
    const int result = OverwriteResourceInstance(instance, kind, virtualId, 1, extra);
    if (result == 0) {
        // Nobody took it: the wrapper goes, the caller's database stays.
        if (kind == kTAG_HMDL) delete static_cast<HyModel*>(instance);
        else delete static_cast<HyTexture*>(instance);
    }
    return result;
}
