// Loading scene databases, their table of 512 and their destruction. Kept
// apart from the class itself: this is the part that needs the engine (its
// worker pool, the renderer's table and shader manager, GL).
#include <cstring>

#include "runtime/object/ClassObject.h"
#include "runtime/object/ObjectDatabase.h"
#include "runtime/object/Serializer.h"
#include "src/scene/Debug.h"
#include "src/scene/GL/ShaderManager.h"
#include "src/scene/Scene.h"
#include "src/serial/SceneDatabase.h"
#include "src/system/System.h"

namespace _sSerial {

_sSceneDatabase::Hook _sSceneDatabase::_fpPostCreate = nullptr;
_sSceneDatabase::Hook _sSceneDatabase::_fpPreDestroy = nullptr;

namespace {

// The table's slots: the game thread reserves slots for its background
// loads while the main thread reads and frees them every frame.
quorin::CriticalSection& tableSection() {
    static quorin::CriticalSection section;
    return section;
}

// Marking a database dead and claiming its kill: the game thread destroys
// its own databases while the main thread's table check kills the dead ones
// it finds, so a database is claimed under this lock and killed once, by
// its claimant, outside it (a kill releases objects whose hooks take the
// renderer's locks). The slot is cleared under it too, so the table check
// never reads a database a kill has released.
quorin::CriticalSection& killSection() {
    static quorin::CriticalSection section;
    return section;
}

void store(uint32_t id, _sSceneDatabase* db) {
    if (id >= _sSceneDatabase::kTABLE_SIZE) return;
    quorin::CriticalLock table(tableSection());
    _sScene::setSceneDatabase(id, db);
}

// The root or first object as a scene database, with a reference for the
// caller; classifies as the loads do.
int32_t handBack(_sSceneDatabase** out, pelorin::Serializer* serializer, pelorin::Object* root, uint32_t bankNumber,
                 uint32_t id) {
    if (root == nullptr) {
        pelorin::ObjectDatabase* objects = serializer->getDatabase();
        if (objects == nullptr || objects->isResolved()) return _sSceneDatabase::kRESULT_FAILED;
        pelorin::Object* first = objects->getObject(0);
        if (first == nullptr) return _sSceneDatabase::kRESULT_FAILED;
        _sSceneDatabase* db = pelorin::dynamicCast<_sSceneDatabase>(first);
        if (db == nullptr) return _sSceneDatabase::kRESULT_WRONG_ROOT;
        db->link();
        db->setSerializer(serializer);
        db->setID(id);
        db->setBankNumber(bankNumber);
        *out = db;
        return _sSceneDatabase::kRESULT_PARTIAL;
    }
    _sSceneDatabase* db = pelorin::dynamicCast<_sSceneDatabase>(root);
    if (db == nullptr) {
        root->unlink();
        return _sSceneDatabase::kRESULT_WRONG_ROOT;
    }
    db->setSerializer(serializer);
    db->setID(id);
    db->setBankNumber(bankNumber);
    *out = db;
    return _sSceneDatabase::kRESULT_OK;
}

// The rest of the synchronous loads once deserialised.
_sSceneDatabase* finishLoad(_sSceneDatabase* db, pelorin::Serializer* serializer, int32_t result, uint32_t bankNumber,
                            uint32_t id) {
    if (result == _sSceneDatabase::kRESULT_FAILED || result == _sSceneDatabase::kRESULT_WRONG_ROOT || db == nullptr) {
        delete serializer;
        return nullptr;
    }
    if (_sSceneDatabase::get(id) == nullptr) store(id, db);
    if (_sSceneDatabase::resolveReference(db, db->getBankNumber()) == _sSceneDatabase::kRESULT_OK)
        db->updateDatabase(bankNumber, id);
    return db;
}

bool chooseId(uint32_t& id) {
    if (id == 0) id = _sSceneDatabase::getEntryID();
    return id < _sSceneDatabase::kTABLE_SIZE;
}

}  // namespace

// ---- loading ----------------------------------------------------------------------------------------

_sSceneDatabase* _sSceneDatabase::createFromFile(const char* path, uint32_t bankNumber, uint32_t id) {
    if (!chooseId(id)) return nullptr;
    auto* serializer = new pelorin::Serializer();
    if (serializer == nullptr) return nullptr;
    _sSceneDatabase* db = nullptr;
    int32_t result = deserializeFromFile(&db, serializer, path, bankNumber, id);
    return finishLoad(db, serializer, result, bankNumber, id);
}

_sSceneDatabase* _sSceneDatabase::createFromMemory(const void* image, uint32_t size, uint32_t bankNumber,
                                                   uint32_t id) {
    if (!chooseId(id)) return nullptr;
    auto* serializer = new pelorin::Serializer();
    if (serializer == nullptr) return nullptr;
    _sSceneDatabase* db = nullptr;
    int32_t result = deserializeFromMemory(&db, serializer, image, size, bankNumber, id);
    return finishLoad(db, serializer, result, bankNumber, id);
}

int32_t _sSceneDatabase::deserializeFromFile(_sSceneDatabase** out, pelorin::Serializer* serializer,
                                             const char* path, uint32_t bankNumber, uint32_t id) {
    if (out == nullptr) return kRESULT_FAILED;
    *out = nullptr;
    if (serializer == nullptr || path == nullptr) return kRESULT_FAILED;
    pelorin::Object* root = serializer->deserialize(path);
    return handBack(out, serializer, root, bankNumber, id);
}

int32_t _sSceneDatabase::deserializeFromMemory(_sSceneDatabase** out, pelorin::Serializer* serializer,
                                               const void* image, uint32_t size, uint32_t bankNumber, uint32_t id) {
    if (out == nullptr) return kRESULT_FAILED;
    *out = nullptr;
    if (serializer == nullptr || image == nullptr) return kRESULT_FAILED;
    pelorin::Object* root = serializer->deserializeFromMemory(static_cast<const unsigned char*>(image), size,
                                                             pelorin::Serializer::BUFFER_TYPE_AUTO);
    int32_t result = handBack(out, serializer, root, bankNumber, id);
    if (*out != nullptr) (*out)->setFileSize(size);
    return result;
}

int32_t _sSceneDatabase::initialize() {
    if (id < kTABLE_SIZE && get(id) == nullptr) store(id, this);
    if (resolveReference(this, bankNumber) == kRESULT_UNRESOLVED) return kRESULT_UNRESOLVED;
    updateDatabase(bankNumber, id);
    return kRESULT_OK;
}

int32_t _sSceneDatabase::resolveReference(_sSceneDatabase* db, uint32_t bankNumber) {
    if (db == nullptr || db->isDependencyComplete()) return kRESULT_OK;
    _sSceneDatabase* root = searchDependencyTexture(db->serializer, bankNumber);
    if (root == nullptr) return kRESULT_UNRESOLVED;
    root->unlink();
    return kRESULT_OK;
}

_sSceneDatabase* _sSceneDatabase::searchDependencyTexture(pelorin::Serializer* serializer, uint32_t bankNumber) {
    if (serializer == nullptr || serializer->getDatabase() == nullptr) return nullptr;
    // The databases of the bank as they are now. They are handed to the
    // resolution directly rather than kept in the serializer's list, which
    // would go on naming databases killed since.
    const pelorin::ObjectDatabase* others[kTABLE_SIZE];
    int count = 0;
    for (uint32_t i = 0; i < kTABLE_SIZE; ++i) {
        const _sSceneDatabase* db = get(i);
        if (db == nullptr || db->getBankNumber() != bankNumber || (db->flags & kFLAG_PLACEHOLDER) ||
            db->serializer == nullptr || db->serializer->getDatabase() == nullptr)
            continue;
        others[count++] = db->serializer->getDatabase();
    }
    pelorin::ObjectDatabase* objects = serializer->getDatabase();
    if (!objects->isResolved()) objects->resolve(others, count);
    pelorin::Object* root = objects->getRootObject();
    if (root == nullptr) return nullptr;
    _sSceneDatabase* db = pelorin::dynamicCast<_sSceneDatabase>(root);
    if (db == nullptr) return nullptr;
    db->link();
    return db;
}

bool _sSceneDatabase::isDependencyComplete() const {
    return serializer == nullptr || serializer->getDatabase() == nullptr || serializer->getDatabase()->isResolved();
}

uint32_t _sSceneDatabase::updateDatabase(uint32_t, uint32_t) {
    if (version > kVERSION_LIMIT) {
        _sDebug::putConsole("[_sSceneDatabase] err: this file is old version.");
        return 0;
    }
    if (platform != kPLATFORM) {
        _sDebug::putConsole("[_sSceneDatabase] err: platform don't match.");
        return 0;
    }
    uint32_t start = _sSystem::getTime();
    if (!attachShader()) {
        _sDebug::putConsole("[_sSceneDatabase] err: attach shader.");
        return 0;
    }
    _sDebug::putConsole("resolveReference time = %d", static_cast<int>(_sSystem::getTime() - start));
    start = _sSystem::getTime();
    for (int32_t i = 0; i < textureImage.count; ++i) {
        if (textureImage.data[i] != nullptr && !textureImage.data[i]->initialize()) {
            _sDebug::putConsole("[_sSceneDatabase] err: textureImage update failed");
            return 0;
        }
    }
    for (int32_t i = 0; i < texture.count; ++i) {
        if (texture.data[i] != nullptr && !texture.data[i]->initialize()) {
            _sDebug::putConsole("[_sSceneDatabase] err: texture update failed");
            return 0;
        }
    }
    for (int32_t i = 0; i < geometry.count; ++i) {
        if (geometry.data[i] != nullptr && !geometry.data[i]->initialize()) {
            _sDebug::putConsole("[_sSceneDatabase] err: geometry update failed");
            return 0;
        }
    }
    for (int32_t i = 0; i < displayList.count; ++i) {
        if (displayList.data[i] != nullptr && !displayList.data[i]->initialize()) {
            _sDebug::putConsole("[_sSceneDatabase] err: displayList update failed");
            return 0;
        }
    }
    for (int32_t i = 0; i < shapeHeader.count; ++i) {
        if (shapeHeader.data[i] != nullptr && !shapeHeader.data[i]->initialize()) {
            _sDebug::putConsole("[_sSceneDatabase] err: shapeHeader update failed");
            return 0;
        }
    }
    _sDebug::putConsole("resource initialize time = %d", static_cast<int>(_sSystem::getTime() - start));
    if (_fpPostCreate != nullptr) _fpPostCreate(this);
    flags |= kFLAG_INITIALIZED;
    return 1;
}

bool _sSceneDatabase::attachShader() {
    _sShaderManager* manager = _sScene::pShaderManager;
    if (manager == nullptr) return true;
    for (int32_t i = 0; i < state.count; ++i) {
        _sState* s = state.data[i];
        if (s == nullptr) continue;
        const char* name = s->shaderName.getText();
        if (name[0] != '\0') {
            _sShader* shader = manager->getShaderByName(name);
            if (shader != nullptr) {
                s->setShader(shader);
                continue;
            }
            if (std::strcmp(name, "\"\"") != 0)
                _sDebug::putConsole("[_sSceneDatabase] warning: can not find shader[%s].", name);
        }
        _sShader* shader = manager->getShaderByDesc(s->shaderDesc);
        if (shader == nullptr) {
            _sDebug::putConsole("[_sSceneDatabase] warning: shaderDesc[%d] is not found.",
                                static_cast<int>(s->shaderDesc));
            shader = manager->getReplacementShader(s->shaderDesc);
            if (shader != nullptr)
                _sDebug::putConsole("[_sSceneDatabase] warning: replacement shader[%s] is attached.",
                                    shader->getName());
        }
        if (shader != nullptr) s->setShader(shader);
    }
    return true;
}

void _sSceneDatabase::deleteTextureFile() {
    for (int32_t i = 0; i < textureImage.count; ++i)
        if (textureImage.data[i] != nullptr) textureImage.data[i]->deleteTextureFile();
}

void _sSceneDatabase::deleteVertexArray() {
    for (int32_t i = 0; i < geometry.count; ++i)
        if (geometry.data[i] != nullptr) geometry.data[i]->deleteVertexArray();
}

bool _sSceneDatabase::write(_sSceneDatabase* db, const char* path) {
    pelorin::Serializer serializer;
    if (db == nullptr || path == nullptr || !serializer.serialize(db, path)) {
        _sDebug::putConsole("[_sSceneDatabase] err: can not write file[%s]", path != nullptr ? path : "");
        return false;
    }
    return true;
}

// ---- the table and destruction ----------------------------------------------------------------------

_sSceneDatabase* _sSceneDatabase::get(uint32_t id) {
    if (id >= kTABLE_SIZE) return nullptr;
    quorin::CriticalLock table(tableSection());
    return _sScene::pSceneDatabaseList[id];
}

void _sSceneDatabase::entrySceneDatabase(uint32_t id, _sSceneDatabase* db) { store(id, db); }

void _sSceneDatabase::eraseSceneDatabase(uint32_t id) { store(id, nullptr); }

uint32_t _sSceneDatabase::getEntryID() {
    quorin::CriticalLock table(tableSection());
    for (uint32_t id = 1; id < kTABLE_SIZE; ++id)
        if (_sScene::pSceneDatabaseList[id] == nullptr) return id;
    return kTABLE_SIZE;
}

void _sSceneDatabase::destroy() {
    if (_fpPreDestroy != nullptr) _fpPreDestroy(this);
    {
        quorin::CriticalLock hold(killSection());
        if (isDeath()) return;
        flags |= kFLAG_DEATH;
        if (destroyCount != 0) return;
        flags |= kFLAG_KILL_CLAIMED;
    }
    kill();
}

// The dead database in the slot that is the caller's to kill, claimed; with
// `waiting`, one still waiting out its frames counts one down instead.
_sSceneDatabase* _sSceneDatabase::claimKill(uint32_t id, bool waiting) {
    quorin::CriticalLock hold(killSection());
    _sSceneDatabase* db = get(id);
    if (db == nullptr || !db->isDeath() || (db->flags & kFLAG_KILL_CLAIMED) != 0) return nullptr;
    if (waiting && db->destroyCount != 0) {
        db->decDestroyCount();
        return nullptr;
    }
    db->flags |= kFLAG_KILL_CLAIMED;
    return db;
}

void _sSceneDatabase::checkKill() {
    for (uint32_t id = 0; id < kTABLE_SIZE; ++id)
        if (_sSceneDatabase* db = claimKill(id, true)) db->kill();
}

void _sSceneDatabase::kill() {
    // Elements of a load that failed half-way hold GL objects too; on the
    // others terminate does nothing.
    for (int32_t i = 0; i < geometry.count; ++i)
        if (geometry.data[i] != nullptr) geometry.data[i]->terminate();
    for (int32_t i = 0; i < displayList.count; ++i)
        if (displayList.data[i] != nullptr) displayList.data[i]->terminate();
    for (int32_t i = 0; i < texture.count; ++i)
        if (texture.data[i] != nullptr) texture.data[i]->terminate();
    // The serializer's object database holds a reference to this database:
    // it goes first, so that the unlink below is the last.
    if (serializer != nullptr) {
        delete serializer;
        serializer = nullptr;
    }
    // A database that never got its slot (the id was taken) leaves the
    // slot's holder alone.
    {
        quorin::CriticalLock hold(killSection());
        if (get(id) == this) store(id, nullptr);
    }
    unlink();
}

void _sSceneDatabase::killAll() {
    for (uint32_t id = 0; id < kTABLE_SIZE; ++id)
        if (_sSceneDatabase* db = claimKill(id, false)) db->kill();
}

// ---- background loads -------------------------------------------------------------------------------

_sSceneDatabase::LoadObj::LoadObj(void* image, uint32_t size, uint32_t bankNumber, uint32_t id) {
    set(image, size, bankNumber, id);
}

void _sSceneDatabase::LoadObj::set(void* i, uint32_t s, uint32_t bank, uint32_t slot) {
    image = i;
    size = s;
    bankNumber = bank;
    id = slot;
}

bool _sSceneDatabase::LoadObj::create() {
    if (_sSystem::pThreadPool == nullptr) return false;
    if (queued && !isDone()) return false;
    // The slot is chosen and taken in one hold of the table.
    quorin::CriticalLock table(tableSection());
    uint32_t slot = id != 0 ? id : getEntryID();
    if (slot >= kTABLE_SIZE || get(slot) != nullptr) return false;
    _sSceneDatabase* dummy = pelorin::createObject<_sSceneDatabase>();
    if (dummy == nullptr) return false;
    id = slot;
    dummy->name.set("dummySDB");
    dummy->fullName.set("dummySDB");
    dummy->setID(id);
    dummy->setFlags(kFLAG_PLACEHOLDER);
    store(id, dummy);
    table.leave();
    placeholder = dummy;
    done.store(0, std::memory_order_relaxed);
    started.store(0, std::memory_order_relaxed);
    finished.reset();
    database = nullptr;
    serializer = nullptr;
    state = 1;
    queued = true;
    request.function = &procDeserialize;
    request.parameter = this;
    request.next = nullptr;
    _sSystem::pThreadPool->getRequestQueue()->enqueue(&request);
    return true;
}

void _sSceneDatabase::LoadObj::procDeserialize(void* parameter, quorin::WorkerThread*) {
    auto* job = static_cast<LoadObj*>(parameter);
    job->started.store(1, std::memory_order_release);
    job->serializer = new pelorin::Serializer();
    _sSceneDatabase* db = nullptr;
    job->state = deserializeFromMemory(&db, job->serializer, job->image, job->size, job->bankNumber, job->id);
    if (db == nullptr) {
        delete job->serializer;
        job->serializer = nullptr;
    }
    job->database = db;
    job->done.store(1, std::memory_order_release);
    // The job may be destroyed as soon as this is set.
    job->finished.set();
}

namespace {

// The slot's placeholder, when it is still the job's own.
bool holdsPlaceholder(uint32_t id, const _sSceneDatabase* placeholder) {
    _sSceneDatabase* db = _sSceneDatabase::get(id);
    return db != nullptr && db == placeholder && (db->getFlags() & _sSceneDatabase::kFLAG_PLACEHOLDER);
}

// Puts `db` into the job's slot (null only where the placeholder still
// holds it), then lets the placeholder go, out of the table by then: the
// main thread's table check never meets a released placeholder.
void handOverSlot(uint32_t id, _sSceneDatabase* placeholder, _sSceneDatabase* db) {
    bool held;
    {
        quorin::CriticalLock hold(killSection());
        held = holdsPlaceholder(id, placeholder);
        if (db != nullptr || held) store(id, db);
    }
    if (held) placeholder->unlink();
}

}  // namespace

_sSceneDatabase* _sSceneDatabase::LoadObj::initialize(bool skip) {
    if (!isDone()) return nullptr;
    _sSceneDatabase* db = database;
    if (db == nullptr) {
        handOverSlot(id, placeholder, nullptr);
        placeholder = nullptr;
        return nullptr;
    }
    if (!skip) {
        if (get(id) == nullptr) store(id, db);
        if (resolveReference(db, db->getBankNumber()) == kRESULT_OK) db->updateDatabase(bankNumber, id);
    }
    handOverSlot(id, placeholder, db);
    placeholder = nullptr;
    database = nullptr;
    serializer = nullptr;
    return db;
}

_sSceneDatabase::LoadObj::~LoadObj() {
    if (queued && started.load(std::memory_order_acquire) != 0) {
        finished.wait(-1);
    } else if (queued && !isDone()) {
        return;  // never taken by a worker: still queued, or dropped by a cancel
    }
    handOverSlot(id, placeholder, database);
    placeholder = nullptr;
    if (database != nullptr) {
        _sSceneDatabase* db = database;
        database = nullptr;
        db->destroy();
    }
}

}  // namespace _sSerial
