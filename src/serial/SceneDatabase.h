// _sSerial::_sSceneDatabase: the contents of one scene file: seven tables of
// elements, the file's header values, and the run-time bookkeeping that ties
// it to the table of loaded databases (id, bank number, flags, destroy
// delay, the serializer that loaded it).
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/object/ClassDeclaration.h"
#include "runtime/object/ObjectVector.h"
#include "runtime/thread/ThreadPool.h"
#include "src/serial/Bone.h"
#include "src/serial/DisplayList.h"
#include "src/serial/Geometry.h"
#include "src/serial/Resource.h"
#include "src/serial/ShapeHeader.h"
#include "src/serial/Skeleton.h"
#include "src/serial/State.h"
#include "src/serial/Texture.h"
#include "src/serial/TextureImage.h"

namespace pelorin {
class Serializer;
}

// The element tables: F(Kind, member, class).
#define SSERIAL_SCENE_TABLES(F)                   \
    F(ShapeHeader, shapeHeader, _sShapeHeader)    \
    F(State, state, _sState)                      \
    F(Geometry, geometry, _sGeometry)             \
    F(DisplayList, displayList, _sDisplayList)    \
    F(Texture, texture, _sTexture)                \
    F(Skeleton, skeleton, _sSkeleton)             \
    F(TextureImage, textureImage, _sTextureImage)

namespace _sSerial {

class _sSceneDatabase : public _sResource {
    PELORIN_CLASS(_sSerial, _sSceneDatabase, _sResource, magic, fileSize, version, platform, shapeHeader, state,
                  geometry, displayList, texture, skeleton, textureImage, textureSize, textureImageSize,
                  shapeHeaderSize, geometrySize, displayListSize, skeletonSize)

public:
    // flags
    static constexpr uint32_t kFLAG_INITIALIZED = 0x2;
    static constexpr uint32_t kFLAG_DEATH = 0x4;
    static constexpr uint32_t kFLAG_PLACEHOLDER = 0x8;
    // Dead and taken by the thread that kills it.
    static constexpr uint32_t kFLAG_KILL_CLAIMED = 0x10;

    // Result codes of the loads.
    static constexpr int32_t kRESULT_OK = 0;
    static constexpr int32_t kRESULT_FAILED = 2;
    static constexpr int32_t kRESULT_PARTIAL = 3;
    static constexpr int32_t kRESULT_UNRESOLVED = 4;
    static constexpr int32_t kRESULT_WRONG_ROOT = 5;
    // Newest file version initialised.
    static constexpr uint32_t kVERSION_LIMIT = 0x04112904;
    static constexpr uint32_t kPLATFORM = 1;
    // Slots of the table of loaded databases; getEntryID gives this value
    // when every automatic id is taken.
    static constexpr uint32_t kTABLE_SIZE = 512;

    using Hook = void (*)(_sSceneDatabase* db);
    // Called when a database is fully initialised, before its initialised
    // flag is set; and when its destruction is requested.
    static Hook _fpPostCreate;
    static Hook _fpPreDestroy;

    // Clears the flags, the destroy delay and the serializer.
    void postCreate() override;

    // Loads, enters the database in its slot when that is free, resolves
    // its imports within the bank and initialises it when they all are. An
    // id of 0 takes the first free one from 1. Null when the file cannot be
    // read, its root is no scene database, the id is 512 or above, or no
    // id is free; otherwise the database, initialised or not (flag 0x2).
    static _sSceneDatabase* createFromFile(const char* path, uint32_t bankNumber, uint32_t id);
    static _sSceneDatabase* createFromMemory(const void* image, uint32_t size, uint32_t bankNumber, uint32_t id);
    // Reads the file through the serializer (handler by extension; from
    // memory only a plain chunk image): code 0 with the root, 3 with the
    // first object while imports are open, 2 failed, 5 another class. A
    // database handed back owns the serializer and has the id and bank.
    static int32_t deserializeFromFile(_sSceneDatabase** out, pelorin::Serializer* serializer, const char* path,
                                       uint32_t bankNumber, uint32_t id);
    static int32_t deserializeFromMemory(_sSceneDatabase** out, pelorin::Serializer* serializer, const void* image,
                                         uint32_t size, uint32_t bankNumber, uint32_t id);
    // Enters the database when its slot is free, resolves its imports and
    // then runs updateDatabase: 0, or 4 while imports are open.
    int32_t initialize();
    // 0 when nothing is open (any more), else 4.
    static int32_t resolveReference(_sSceneDatabase* db, uint32_t bankNumber);
    // Resolves the serializer's open imports against the loaded databases
    // of the bank (not placeholders); the root with a reference when
    // nothing is left open and it is a scene database, else null.
    static _sSceneDatabase* searchDependencyTexture(pelorin::Serializer* serializer, uint32_t bankNumber);
    bool isDependencyComplete() const;
    // Version and platform checks, shaders, then the elements' GL objects:
    // 1, or 0 at the first failure. The arguments are not used.
    uint32_t updateDatabase(uint32_t bankNumber, uint32_t id);
    // A shader for every state: by name, by descriptor, or a replacement.
    bool attachShader();
    void deleteTextureFile();
    void deleteVertexArray();
    static bool write(_sSceneDatabase* db, const char* path);

    // The table of loaded databases (ids from 0 to 511).
    static _sSceneDatabase* get(uint32_t id);
    // Stores without releasing what was there; nothing at or above 512.
    static void entrySceneDatabase(uint32_t id, _sSceneDatabase* db);
    static void eraseSceneDatabase(uint32_t id);
    // The lowest free id from 1; kTABLE_SIZE when none is.
    static uint32_t getEntryID();
    // Pre-destroy hook (every call), then the dead flag and, with no delay,
    // kill.
    void destroy();
    // Once per frame: kills the dead databases whose delay ran out and
    // counts the others down.
    static void checkKill();
    // Releases the GL objects, the serializer, the slot (when it holds this
    // database) and the database's own reference.
    void kill();
    static void killAll();

    // A background load: deserialised on a worker of the engine's pool
    // while a placeholder ("dummySDB", flag 0x8) holds the id, handed over
    // on the main thread once done.
    class LoadObj {
    public:
        LoadObj(void* image, uint32_t size, uint32_t bankNumber, uint32_t id);
        // Waits for a load its worker has begun; then a database never
        // handed over is entered and destroyed, and a failed load's
        // placeholder is released. Must not run while the job still waits
        // in the pool's queue.
        virtual ~LoadObj();
        void set(void* image, uint32_t size, uint32_t bankNumber, uint32_t id);
        // Reserves the id, enters the placeholder and queues the job. False
        // without a pool, without a free id, when the id's slot is taken or
        // the job is still queued.
        bool create();
        static void procDeserialize(void* job, quorin::WorkerThread* worker);
        // Main thread, once done: replaces the placeholder with the loaded
        // database (resolved and initialised unless skip) and hands it
        // over; null for a failed load (the slot is freed) or one not done.
        _sSceneDatabase* initialize(bool skip);
        bool isDone() const { return done.load(std::memory_order_acquire) != 0; }
        // 6 new, 1 queued, then the load's result code (once done).
        int32_t getState() const { return state; }
        uint32_t getID() const { return id; }

    private:
        quorin::ThreadPoolRequest request;
        void* image = nullptr;
        uint32_t size = 0;
        uint32_t bankNumber = 0;
        uint32_t id = 0;
        pelorin::Serializer* serializer = nullptr;
        _sSceneDatabase* database = nullptr;
        int32_t state = 6;
        std::atomic<uint8_t> done{0};
        // Set by the worker as it begins; finished is its last touch of the
        // job, after done.
        std::atomic<uint8_t> started{0};
        quorin::Event finished{false};
        _sSceneDatabase* placeholder = nullptr;
        // create queued the request.
        bool queued = false;
    };

    // For each table, shown for textures:
    //  getTextureNumber()          the count
    //  getTexture(i)               slot i; null outside the table
    //  setTexture(i, t)            slot i takes over the caller's reference
    //                              on t and lets go of what it held; nothing
    //                              outside the table
    //  setTextureNumber(n)         lets every element go; n empty slots
    //  createTexture(n)            n new elements, held by the table
    //  destroyTexture()            nothing
    //  getTextureByName(s)         the first element, in slot order, whose
    //  getTextureByFullName(s)     name (full name) is exactly s; null
    //                              counts as the empty text
#define SSERIAL_DECLARE_SCENE_TABLE(Kind, member, T)     \
    int16_t get##Kind##Number() const {                  \
        return static_cast<int16_t>(member.count);       \
    }                                                    \
    T* get##Kind(int32_t i) const {                      \
        return i >= 0 && i < member.count ? member.data[i] : nullptr; \
    }                                                    \
    void set##Kind(int32_t i, T* element);               \
    void set##Kind##Number(uint32_t n);                  \
    void create##Kind(uint32_t n);                       \
    void destroy##Kind() {}                              \
    T* get##Kind##ByName(const char* text) const;        \
    T* get##Kind##ByFullName(const char* text) const;
    SSERIAL_SCENE_TABLES(SSERIAL_DECLARE_SCENE_TABLE)
#undef SSERIAL_DECLARE_SCENE_TABLE

    // The first bone of that name (full name), skeleton by skeleton in slot
    // order, each in bone order; an empty bone name never matches.
    _sBone* getBoneByName(const char* text) const;
    _sBone* getBoneByFullName(const char* text) const;

    // One more slot at the end, holding the element with a reference of its
    // own; the others keep their slots. The size figures stay. False when
    // memory runs out (the table is then unchanged).
    bool addTexture(_sTexture* element);
    bool addTextureImage(_sTextureImage* element);

    void setMagic(uint32_t v) { magic = v; }
    uint32_t getMagic() const { return magic; }
    void setFileSize(uint32_t v) { fileSize = v; }
    uint32_t getFileSize() const { return fileSize; }
    void setVersion(uint32_t v) { version = v; }
    uint32_t getVersion() const { return version; }
    void setPlatform(uint32_t v) { platform = v; }
    uint32_t getPlatform() const { return platform; }
    void setTextureSize(uint32_t v) { textureSize = v; }
    uint32_t getTextureSize() const { return textureSize; }
    void setTextureImageSize(uint32_t v) { textureImageSize = v; }
    uint32_t getTextureImageSize() const { return textureImageSize; }
    void setShapeHeaderSize(uint32_t v) { shapeHeaderSize = v; }
    uint32_t getShapeHeaderSize() const { return shapeHeaderSize; }
    void setGeometrySize(uint32_t v) { geometrySize = v; }
    uint32_t getGeometrySize() const { return geometrySize; }
    void setDisplayListSize(uint32_t v) { displayListSize = v; }
    uint32_t getDisplayListSize() const { return displayListSize; }
    void setSkeletonSize(uint32_t v) { skeletonSize = v; }
    uint32_t getSkeletonSize() const { return skeletonSize; }

    void setID(uint32_t v) { id = v; }
    uint32_t getID() const { return id; }
    void setBankNumber(uint32_t v) { bankNumber = v; }
    uint32_t getBankNumber() const { return bankNumber; }
    void setFlags(uint32_t v) { flags = v; }
    uint32_t getFlags() const { return flags; }
    bool isDeath() const { return (flags & kFLAG_DEATH) != 0; }
    void setDestroyCount(uint8_t frames) { destroyCount = frames; }
    uint16_t getDestroyCount() const { return destroyCount; }
    // Stops at 0.
    void decDestroyCount() {
        if (destroyCount > 0) --destroyCount;
    }
    // Owned by the database once set; released by the code that ends it.
    void setSerializer(pelorin::Serializer* s) { serializer = s; }
    pelorin::Serializer* getSerializer() const { return serializer; }

    // The tables come first: they are emptied in the reverse order when the
    // database goes, texture images first and shape headers last.
    pelorin::ObjectVector<_sShapeHeader, true> shapeHeader;
    pelorin::ObjectVector<_sState, true> state;
    pelorin::ObjectVector<_sGeometry, true> geometry;
    pelorin::ObjectVector<_sDisplayList, true> displayList;
    pelorin::ObjectVector<_sTexture, true> texture;
    pelorin::ObjectVector<_sSkeleton, true> skeleton;
    pelorin::ObjectVector<_sTextureImage, true> textureImage;
    // Written by the producing tool; never checked here.
    uint32_t magic;
    uint32_t fileSize;
    // Initialised only when at most 0x04112904.
    uint32_t version;
    // Only 1 is accepted.
    uint32_t platform;
    // Size figures carried from the tool, not interpreted.
    uint32_t textureSize;
    uint32_t textureImageSize;
    uint32_t shapeHeaderSize;
    uint32_t geometrySize;
    uint32_t displayListSize;
    uint32_t skeletonSize;

protected:
    static _sSceneDatabase* claimKill(uint32_t id, bool waiting);

    // Not stored in files.
    uint32_t id = 0;
    uint32_t bankNumber = 0;
    uint32_t flags = 0;
    uint16_t destroyCount = 0;
    pelorin::Serializer* serializer = nullptr;
};

}  // namespace _sSerial
