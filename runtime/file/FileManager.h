// corvell::FileManager: the one object of the file-access library. It owns the
// table of named volumes, the request queue, the callback wait list and the
// worker pool its decoders use (or borrows the engine's).
//
// A file is named by "volume:path within the volume", or by a bare path that
// goes to the default volume. The manager, its table and its lists are used
// from the thread that calls execute only.
#pragma once

#include <cstdint>

#include "device/kit/Players.h"
#include "runtime/thread/ThreadPool.h"

namespace corvell {

class CallbackWaitList;
class File;
class RequestQueue;
class Volume;
class VolumeISO;

class FileManager {
public:
    static constexpr int32_t kVolumeCount = 16;
    // Room of a volume's name, terminator included: 15 characters at most.
    static constexpr int32_t kVolumeNameSize = 16;
    // What the manager passes to splitPath: a name of at most 14 characters
    // can be addressed through a path, and the rest holds 254.
    static constexpr int32_t kSplitNameSize = 15;
    static constexpr int32_t kSplitRestSize = 255;

    struct VolumeEntry {
        char name[kVolumeNameSize];
        Volume* volume;
        bool inUse;
    };

    static FileManager* create(quorin::ThreadPool* pool, uint32_t workers);
    static void destroy();
    static FileManager* _pInstance;

    FileManager(quorin::ThreadPool* pool, uint32_t workers);
    ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // False when a part could not be set up (the manager is then unusable).
    bool initialize(quorin::ThreadPool* pool, uint32_t workers);
    void terminate();

    bool registerVolume(Volume* volume, const char* name);
    Volume* unregisterVolume(const char* name);
    VolumeEntry* searchVolume(const char* name);
    bool setDefaultVolume(const char* name);
    // True when the path names a volume: its name goes to volumeName, the
    // path after the colon to rest. Otherwise the whole path goes to rest.
    // The rest is cut to restSize - 1 characters.
    static bool splitPath(const char* path, char* volumeName, char* rest, int32_t volumeNameSize, int32_t restSize);

    bool open(File* file, const char* path);
    bool close(File* file);
    bool loadRequest(File* file);
    void execute();
    void cancelAll();
    void stopAll();
    bool isStoppedAll();

    // Start the kit's audio or movie player on a volume path.
    static bool ADXT_StartFname(_adx_talk* adxt, const char* path);
    static bool ADXT_StartFnameLp(_adx_talk* adxt, const char* path);
    static bool mwPlyStartFname(void* ply, const char* path);
    static bool mwPlyStartFnameLp(void* ply, const char* path);

    quorin::ThreadPool* getThreadPool() const { return pool; }
    RequestQueue* getRequestQueue() const { return requests; }
    CallbackWaitList* getCallbackWaitList() const { return callbacks; }
    int32_t getVolumeCount() const { return volumeCount; }

private:
    enum PLAYER : int32_t { PLAYER_AUDIO, PLAYER_AUDIO_LOOP, PLAYER_MOVIE, PLAYER_MOVIE_LOOP };

    // The volume a path names and the path within it; null when the volume is
    // not registered or the path does not fit.
    Volume* resolve(const char* path, char* rest);
    static bool startPlayer(PLAYER kind, void* player, const char* path);

    void executeRead();
    void executeCallbackWaitList();
    // Starts the read of a head in state 1; false when the step must end.
    bool startRead(File* file);
    void completeRead(File* file);
    void requestDecode(File* file);

    int32_t volumeCount = 0;
    VolumeEntry volumes[kVolumeCount];
    VolumeEntry* defaultVolume = nullptr;
    RequestQueue* requests = nullptr;
    CallbackWaitList* callbacks = nullptr;
    quorin::ThreadPool* pool = nullptr;
    bool ownsPool = false;
};

}  // namespace corvell
