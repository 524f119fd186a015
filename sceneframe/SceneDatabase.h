// KScene::SceneDatabase: the game's handle on one engine scene database. The
// file is read in the background, deserialised on the engine's worker pool
// and finished (registration, GL resources) by the scene-database manager on
// the main thread; until then every count answers -1 and every element null,
// so game code may hold and poll a database from the first frame. A database
// can carry one dynamic index buffer that the game rewrites each frame.
//
// KScene::LoadObj owns the engine's deserialisation job and, when deleted,
// waits for a job the worker is still running.
#pragma once

#include <atomic>

#include "sceneframe/Deferred.h"
#include "src/serial/SceneDatabase.h"

namespace corvell {
class File;
}

namespace KScene {

class LoadObj {
public:
    explicit LoadObj(_sSerial::_sSceneDatabase::LoadObj* job) : job_(job) {}
    ~LoadObj();
    LoadObj(const LoadObj&) = delete;
    LoadObj& operator=(const LoadObj&) = delete;

    bool isDone() const { return job_ == nullptr || job_->isDone(); }
    _sSerial::_sSceneDatabase::LoadObj* job() const { return job_; }

private:
    _sSerial::_sSceneDatabase::LoadObj* job_;
};

void sceneDatabaseLoadCallback(void* data, long size, void* user);

class SceneDatabase : public Deferred<SceneDatabase> {
public:
    static SceneDatabase* create(const char* file, bool initialize, bool standAlone);
    // The bytes must stay valid until the database is initialised.
    static SceneDatabase* create(void* data, unsigned int size, bool initialize, bool standAlone);
    SceneDatabase(const char* file, bool initialize, bool standAlone);
    SceneDatabase(void* data, unsigned int size, bool initialize, bool standAlone);
    ~SceneDatabase();
    SceneDatabase(const SceneDatabase&) = delete;
    SceneDatabase& operator=(const SceneDatabase&) = delete;

    void requestInitialize();
    // Takes the database out of the initialisation queue, waits for a
    // running deserialisation, frees the file image and queues the deletion.
    static void destroy(SceneDatabase*& p);

    void startDeserialization(void* data, long size);
    // Main thread, from the manager.
    void initialize();
    // The manager's creation work: true once the database has left the queue.
    static bool createWork(SceneDatabase* p);

    bool isDeserialized() const;
    bool isInitialized();
    // True once it is known that no database comes: no bytes, or bytes that
    // do not make one. It is never initialised then.
    bool isFailed() const { return failed_.load(std::memory_order_acquire); }
    bool isValid() const;
    void deleteFileImage();
    void deleteTextureFile();
    void deleteVertexArray();

    int getShapeHeaderNumber() const;
    int getStateNumber() const;
    int getGeometryNumber() const;
    int getDisplayListNumber() const;
    int getTextureNumber() const;
    int getSkeletonNumber() const;
    int getTextureImageNumber() const;

    _sSerial::_sShapeHeader* getShapeHeader(int n);
    const _sSerial::_sShapeHeader* getShapeHeader(int n) const;
    _sSerial::_sState* getState(int n);
    const _sSerial::_sState* getState(int n) const;
    _sSerial::_sGeometry* getGeometry(int n);
    const _sSerial::_sGeometry* getGeometry(int n) const;
    _sSerial::_sDisplayList* getDisplayList(int n);
    const _sSerial::_sDisplayList* getDisplayList(int n) const;
    _sSerial::_sTexture* getTexture(int n);
    const _sSerial::_sTexture* getTexture(int n) const;
    _sSerial::_sSkeleton* getSkeleton(int n);
    const _sSerial::_sSkeleton* getSkeleton(int n) const;
    _sSerial::_sTextureImage* getTextureImage(int n);
    const _sSerial::_sTextureImage* getTextureImage(int n) const;

    const char* getName() const;
    const char* getSkeletonName(int n) const;
    const char* getTextureName(int n) const;
    const char* getDisplayListName(int n) const;
    const char* getGeometryName(int n) const;
    const char* getTextureImageName(int n) const;
    const char* getStateName(int n) const;
    const char* getShapeHeaderName(int n) const;

    // The half the game may write now; null without a display list to use.
    void* lockIndexBuffer();
    void unlockIndexBuffer();
    // Renderer, draw phase.
    void flipDynamic();
    // Renderer, main thread before rendering: uploads the half not written.
    void updateDynamic();

    // The engine database; null until initialised.
    _sSerial::_sSceneDatabase* database() const { return database_.load(std::memory_order_acquire); }
    int currentHalf() const { return current_; }
    bool isFlipped() const { return flipped_; }
    // The half updateDynamic uploads; null without a buffer.
    const void* uploadHalf() const;
    int indexBytes() const { return indexBytes_; }
    bool hasFileImage() const { return file_ != nullptr; }
    _sSerial::_sDisplayList* dynamicDisplayList() const { return dynamicDisplayList_; }

private:
    std::atomic<_sSerial::_sSceneDatabase*> database_{nullptr};
    std::atomic<LoadObj*> loadObj_{nullptr};
    corvell::File* file_ = nullptr;
    int current_ = 0;
    bool flipped_ = true;
    int indexBytes_ = 0;
    unsigned char* indexBuffer_[2] = {nullptr, nullptr};
    _sSerial::_sDisplayList* dynamicDisplayList_ = nullptr;
    bool standAlone_ = false;
    // The read ended without bytes, or the job could not be started: the
    // database is finished without an engine database.
    std::atomic<bool> failed_{false};
};

}  // namespace KScene
