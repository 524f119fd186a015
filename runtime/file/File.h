// corvell::File: the handle through which the rest of the system reads a file
// of a volume, synchronously or as a load request that the file manager
// serves over several frames.
//
// All operations run on the thread that drives the file manager. While a
// decode runs on a worker (state 3) the worker owns the file's state and raw
// buffer; close, stop and cancel go through the decoder before touching them.
#pragma once

#include <atomic>
#include <cstdint>

#include "device/kit/AdxFile.h"
#include "runtime/object/NonCopyable.h"

namespace corvell {

class CallbackWaitList;
class Decoder;
class FileAccessorADX;
class FileManager;
class RequestQueue;
class Volume;

class File : public pelorin::NonCopyable {
public:
    // What a volume reports about one file.
    struct ATTR_INFO {
        int32_t encryption;
        // 0 raw, 1 LZW.
        int32_t compression;
        // Of the data within the volume's container file.
        int32_t startSector;
        // As the caller receives it (decoded).
        uint32_t size;
        uint32_t storedSize;
    };

    enum STATE : int32_t {
        STATE_CLOSED = 0,
        STATE_OPEN = 1,
        STATE_READING = 2,
        STATE_DECODING = 3,
        STATE_CALLBACK = 4,
        STATE_LOADED = 5,
        STATE_STOPPED = 6,
        STATE_RAW_KEPT = 7,
        STATE_ERROR = 8,
    };

    enum SeekMethod : int32_t {
        SEEK_FROM_START = 0,
        SEEK_FROM_CURRENT = 1,
        SEEK_FROM_END = 2,
    };

    // Completion: (data, size in bytes, user pointer). It may close the file,
    // but must not destroy it.
    using Callback = void (*)(void* data, int32_t size, void* user);

    static constexpr uint32_t _nAlignmentSize = 16;
    // Larger files cannot be loaded: their buffers, with margins, would not
    // fit a 32-bit size.
    static constexpr uint32_t kMaximumSize = 0xFFF00000u;
    static constexpr uint32_t kDefaultPriority = 50;

    File();
    virtual ~File();

    static File* create();
    static File* createArray(uint32_t n);
    static void destroy(File* file);
    static void destroyArray(File* files);

    bool open(const char* path, bool asynchronous);
    void close();
    // In sectors; -1 when closed or opened for asynchronous access.
    int32_t seek(int32_t sectors, SeekMethod method);
    int32_t read(void* buffer, int32_t sectors);
    uint32_t getSize() const { return size; }
    ADXF getRawHandle() const;
    int32_t getState() const { return state.load(std::memory_order_acquire); }
    void* getData() const { return destination; }
    Decoder* getDecoder() const { return decoder; }

    bool load(void* destination);
    bool loadAuto(const char* path);
    bool loadRequest(void* destination, Callback callback, void* user, uint32_t priority);
    bool loadAutoRequest(const char* path, Callback callback, void* user, uint32_t priority);
    bool loadToPool();
    bool loadRequestToPool(uint32_t priority);
    void cancel();
    void stop();
    void freeAutoBuffer();

private:
    friend class CallbackWaitList;
    friend class Decoder;
    friend class FileManager;
    friend class RequestQueue;

    // Which of the manager's lists holds the file.
    enum LIST : int32_t { LIST_NONE = 0, LIST_REQUESTS = 1, LIST_CALLBACKS = 2 };

    void setState(int32_t s) { state.store(s, std::memory_order_release); }
    bool isCoded() const { return encryption != 0 || compression != 0; }
    uint32_t sectorSize() const;
    // Sectors holding n bytes.
    int32_t sectorsOf(uint32_t n) const;
    // Sectors a request reads: the stored bytes of a coded file, the whole
    // size of a plain one.
    int32_t requestSectors() const;
    // Gives an asynchronous accessor back to its volume.
    void releaseAccessor();
    bool allocateRawBuffer();
    void freeRawBuffer();
    bool allocateAutoBuffer();
    // Ends a request served by the read step: an auto-buffer file is closed
    // (keeping its data only when it loaded), any other gives its accessor
    // back; then the state.
    void endRequest(int32_t endState);

    bool asynchronous = true;
    bool autoBuffer = false;
    bool keepRaw = false;
    std::atomic<int32_t> state{STATE_CLOSED};
    uint32_t priority = kDefaultPriority;
    int32_t encryption = 0;
    int32_t compression = 0;
    int32_t startSector = 0;
    uint32_t size = 0;
    uint32_t storedSize = 0;
    uint8_t* rawData = nullptr;
    void* rawBuffer = nullptr;
    // Bytes of data read into the raw buffer.
    uint32_t rawLength = 0;
    void* destination = nullptr;
    void* autoBufferBlock = nullptr;
    Volume* volume = nullptr;
    Decoder* decoder = nullptr;
    FileAccessorADX* accessor = nullptr;
    Callback callback = nullptr;
    void* user = nullptr;
    char* path = nullptr;
    File* next = nullptr;
    File* previous = nullptr;
    int32_t listed = LIST_NONE;
};

}  // namespace corvell
