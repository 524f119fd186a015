// Brings a scene database from a file or memory block into the engine in stages, and feeds its
// changeable index buffer. A finished file read calls back into startDeserialization, which hands
// a job to the engine; once that job is done, createWork has initialize turn it into the engine
// database, and the accessors start to answer. The stages meet in the atomics loadObj_, database_
// and failed_, stored with release and read with acquire. Index data is written into one half of a
// double buffer, flipped in the draw phase and uploaded from the other half.
#define GL_GLEXT_PROTOTYPES 1
#include "sceneframe/SceneDatabase.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "runtime/file/File.h"
#include "sceneframe/Framework.h"
#include "sceneframe/Scene.h"
#include "src/scene/Debug.h"
#include "src/system/System.h"

namespace KScene {

namespace {

constexpr uint32_t kLoadPriority = 50;

// An empty name gives null as well, so callers have one case to test for a resource without a
// name.
const char* nameOf(const _sSerial::_sResource* r) {
    if (r == nullptr) return nullptr;
    const char* text = r->name.getText();
    return *text != '\0' ? text : nullptr;
}

unsigned frameCounter() { return _sSystem::ulCount.load(); }

}  // namespace

// ---- LoadObj --------------------------------------------------------------------

LoadObj::~LoadObj() {
    // The job may still be running on the engine's side, so it is polled every millisecond and
    // deleted only when done. Whoever deletes a LoadObj can therefore block here.
    if (job_ == nullptr) return;
    while (!job_->isDone()) {
        _sDebug::putConsole("LoadObj::~LoadObj() : on deserializing. waiting for finish.");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    delete job_;
}

// user must be the SceneDatabase that asked for the read, since it is cast back without a check.
void sceneDatabaseLoadCallback(void* data, long size, void* user) {
    static_cast<SceneDatabase*>(user)->startDeserialization(data, size);
}

namespace {

void fileCallback(void* data, int32_t size, void* user) { sceneDatabaseLoadCallback(data, size, user); }

}  // namespace

// ---- SceneDatabase -------------------------------------------------------------

SceneDatabase* SceneDatabase::create(const char* file, bool initialize, bool standAlone) {
    // The object comes back at once, while its engine database appears later. With initialize
    // false nothing is queued, and the caller has to call requestInitialize itself.
    SceneDatabase* db = new SceneDatabase(file, initialize, standAlone);
    if (initialize) db->requestInitialize();
    return db;
}

SceneDatabase* SceneDatabase::create(void* data, unsigned int size, bool initialize, bool standAlone) {
    SceneDatabase* db = new SceneDatabase(data, size, initialize, standAlone);
    if (initialize) db->requestInitialize();
    return db;
}

SceneDatabase::SceneDatabase(const char* file, bool, bool standAlone) : standAlone_(standAlone) {
    file_ = corvell::File::create();
    if (file_ == nullptr || file == nullptr || !file_->loadAutoRequest(file, &fileCallback, this, kLoadPriority)) {
        _sDebug::putConsole("SceneDatabase::SceneDatabase() : can't open file: %s", file != nullptr ? file : "");
        // A read never started calls no callback: no database comes.
        failed_.store(true, std::memory_order_release);
    }
}

SceneDatabase::SceneDatabase(void* data, unsigned int size, bool, bool standAlone) : standAlone_(standAlone) {
    startDeserialization(data, static_cast<long>(size));
}

SceneDatabase::~SceneDatabase() {
    // The scene's lists hold plain pointers to this object, so its requests must go before the
    // memory does. Without an index buffer lockIndexBuffer has never succeeded.
    if (indexBuffer_[0] != nullptr) Scene::removeUpdateRequest(this);
    if (_sSerial::_sSceneDatabase* db = database()) {
        _sDebug::putConsole("SCENE_DATABASE DESTROY [%d]: %s", static_cast<int>(db->getID()), getName());
        Framework::startSceneDatabaseRegistration();
        db->destroy();
        Framework::finishSceneDatabaseRegistration();
        database_.store(nullptr, std::memory_order_release);
    }
    // Only a database deleted without destroy still has these.
    delete loadObj_.exchange(nullptr);
    deleteFileImage();
    // Both halves lie in one block that starts at the first pointer, so only that one is deleted.
    delete[] indexBuffer_[0];
    indexBuffer_[0] = indexBuffer_[1] = nullptr;
}

void SceneDatabase::requestInitialize() { queueCreate(this, true); }

// Leaves the creation queue first, so that createWork cannot be run on an object that is going
// away. Deleting the LoadObj waits for a running job, and only after that is the file image
// dropped. The object itself is handed to the deferred destruction.
void SceneDatabase::destroy(SceneDatabase*& p) {
    if (p == nullptr) return;
    _sDebug::putConsole("%d SCENE_DATABASE DESTROY REQUEST : %s", frameCounter(), p->getName());
    Lock::enter();
    unqueueCreate(p);
    delete p->loadObj_.exchange(nullptr);
    p->deleteFileImage();
    Deferred<SceneDatabase>::destroy(p);
    Lock::leave();
}

// Takes the image from the file callback or straight from the memory constructor. The upper size
// limit matters because the job gets 32 bits: 0x100000010 bytes would otherwise be passed on as
// 0x10.
void SceneDatabase::startDeserialization(void* data, long size) {
    // A read that delivered nothing, or more than the engine takes, has no
    // image to deserialise.
    if (data == nullptr || size <= 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul) {
        failed_.store(true, std::memory_order_release);
        return;
    }
    Framework::startSceneDatabaseRegistration();
    auto* job = new _sSerial::_sSceneDatabase::LoadObj(data, static_cast<uint32_t>(size), 0, 0);
    if (job->create()) {
        // Published only after create succeeded, so a LoadObj seen by another thread always holds
        // a job that was accepted. From here the LoadObj owns the job.
        loadObj_.store(new LoadObj(job), std::memory_order_release);
    } else {
        // Never queued (no worker pool, no free id): a job nobody runs
        // would be waited for for ever.
        delete job;
        failed_.store(true, std::memory_order_release);
    }
    Framework::finishSceneDatabaseRegistration();
}

// False means that the data is still being read or deserialised and the call has to be repeated.
// True means that there is nothing left to wait for, which includes a failed load.
bool SceneDatabase::createWork(SceneDatabase* p) {
    if (p->database() != nullptr) return true;
    if (!p->isDeserialized()) return false;
    p->initialize();
    return true;
}

// After a failed read there is no LoadObj, so db stays null and the failure branch is taken. The
// LoadObj is not deleted here; destroy or the destructor does that.
void SceneDatabase::initialize() {
    _sDebug::putConsole("SCENE_DATABASE INTIIALIZE BEGIN ...");
    _sSerial::_sSceneDatabase* db = nullptr;
    LoadObj* load = loadObj_.load(std::memory_order_acquire);
    if (load != nullptr && load->job() != nullptr && load->isDone()) {
        // The engine enters the database into its table of 512, as the
        // deserialisation's start does.
        Framework::startSceneDatabaseRegistration();
        db = load->job()->initialize(standAlone_);
        Framework::finishSceneDatabaseRegistration();
    }
    if (db == nullptr) {
        _sDebug::putConsole("LoadObj::initialize() : failed.");
        failed_.store(true, std::memory_order_release);
        return;
    }
    database_.store(db, std::memory_order_release);
    _sDebug::putConsole("SCENE_DATABASE INITIALIZE END [%d]: %s", static_cast<int>(db->getID()), getName());
}

// Tells that waiting is over, not that it succeeded: failures answer true too, so that createWork
// can finish. A job, once there, decides alone; the file's state counts only while there is
// neither job nor failure.
bool SceneDatabase::isDeserialized() const {
    if (database() != nullptr) return true;
    if (LoadObj* load = loadObj_.load(std::memory_order_acquire)) return load->isDone();
    if (failed_.load(std::memory_order_acquire)) return true;
    // A read that failed calls no callback: its file ends stopped or in error.
    if (file_ != nullptr) {
        int32_t state = file_->getState();
        return state == corvell::File::STATE_STOPPED || state == corvell::File::STATE_ERROR;
    }
    return false;
}

// More than a query: the first call that finds the engine database also drops the file image,
// which is no longer needed then.
bool SceneDatabase::isInitialized() {
    if (database() == nullptr) return false;
    deleteFileImage();
    return true;
}

// A stand-alone database is valid as soon as it exists; another one also needs the engine's
// initialised flag.
bool SceneDatabase::isValid() const {
    _sSerial::_sSceneDatabase* db = database();
    if (db == nullptr) return false;
    return standAlone_ || (db->getFlags() & _sSerial::_sSceneDatabase::kFLAG_INITIALIZED) != 0;
}

void SceneDatabase::deleteFileImage() {
    if (file_ == nullptr) return;
    corvell::File::destroy(file_);
    file_ = nullptr;
}

void SceneDatabase::deleteTextureFile() {
    if (_sSerial::_sSceneDatabase* db = database()) db->deleteTextureFile();
}

void SceneDatabase::deleteVertexArray() {
    if (_sSerial::_sSceneDatabase* db = database()) db->deleteVertexArray();
}

// Counts, elements and names: -1 or null without the engine database.
#define KSCENE_DATABASE_TABLE(Kind, T)                                                                  \
    int SceneDatabase::get##Kind##Number() const {                                                      \
        _sSerial::_sSceneDatabase* db = database();                                                     \
        return db != nullptr ? db->get##Kind##Number() : -1;                                            \
    }                                                                                                   \
    _sSerial::T* SceneDatabase::get##Kind(int n) {                                                      \
        _sSerial::_sSceneDatabase* db = database();                                                     \
        return db != nullptr ? db->get##Kind(n) : nullptr;                                              \
    }                                                                                                   \
    const _sSerial::T* SceneDatabase::get##Kind(int n) const { return const_cast<SceneDatabase*>(this)->get##Kind(n); } \
    const char* SceneDatabase::get##Kind##Name(int n) const { return nameOf(get##Kind(n)); }
// Each use makes four methods, here getShapeHeaderNumber, getShapeHeader in two forms and
// getShapeHeaderName. The count of -1 lets a loop from 0 end at once when there is no engine
// database.
KSCENE_DATABASE_TABLE(ShapeHeader, _sShapeHeader)
KSCENE_DATABASE_TABLE(State, _sState)
KSCENE_DATABASE_TABLE(Geometry, _sGeometry)
KSCENE_DATABASE_TABLE(DisplayList, _sDisplayList)
KSCENE_DATABASE_TABLE(Texture, _sTexture)
KSCENE_DATABASE_TABLE(Skeleton, _sSkeleton)
KSCENE_DATABASE_TABLE(TextureImage, _sTextureImage)
#undef KSCENE_DATABASE_TABLE

const char* SceneDatabase::getName() const { return nameOf(database()); }

// Returns the half the game may write, or null when there is no display list to be found. The
// buffer starts as zeros, not as a copy of the list's indices, and after a flip the other half
// comes with its own older contents. The caller should therefore write all the indices each time.
void* SceneDatabase::lockIndexBuffer() {
    if (indexBuffer_[0] == nullptr) {
        // The first list with indices of its own; the last when every one
        // draws with another's.
        _sSerial::_sDisplayList* chosen = nullptr;
        for (int i = 0; i < getDisplayListNumber(); ++i) {
            chosen = getDisplayList(i);
            if (chosen != nullptr && chosen->displayListRef == nullptr) break;
        }
        if (chosen == nullptr) return nullptr;
        dynamicDisplayList_ = chosen;
        indexBytes_ = chosen->index.count > 0 ? 2 * chosen->index.count : 0;
        // Indices take 2 bytes: 300 of them make halves of 600 bytes, the second starting at
        // offset 600 of a 1201-byte block.
        unsigned char* block = new unsigned char[2 * static_cast<size_t>(indexBytes_) + 1]();
        indexBuffer_[0] = block;
        indexBuffer_[1] = block + indexBytes_;
    }
    return indexBuffer_[current_];
}

void SceneDatabase::unlockIndexBuffer() {
    Scene::requestUpdate(this);
    flipped_ = false;
}

// Has to run between unlockIndexBuffer and updateDynamic. If the game wrote half 0, current_
// becomes 1 and uploadHalf returns half 0, while the next lock gives out half 1.
void SceneDatabase::flipDynamic() {
    flipped_ = true;
    current_ = 1 - current_;
}

const void* SceneDatabase::uploadHalf() const { return indexBuffer_[1 - current_]; }

void SceneDatabase::updateDynamic() {
    if (dynamicDisplayList_ == nullptr || indexBuffer_[0] == nullptr) return;
    GLuint name = dynamicDisplayList_->getIndexBufferObjectID();
    const _sSerial::_sDisplayList* owner = dynamicDisplayList_->getIndexOwner();
    if (name == 0 || owner == nullptr) return;
    // The list may draw with another list's indices, so the buffer is sized by the owner's count.
    const size_t bytes = 2 * static_cast<size_t>(owner->getIndexCount());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    // Null data gives the buffer fresh storage, so mapping it need not wait for draws still using
    // the old contents.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
    if (void* target = glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY)) {
        // The half holds this list's indices; never read past it.
        size_t n = bytes < static_cast<size_t>(indexBytes_) ? bytes : static_cast<size_t>(indexBytes_);
        std::memcpy(target, uploadHalf(), n);
        glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    }
    // With a buffer left bound, a later glDrawElements would take its index pointer as an offset
    // into it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace KScene
