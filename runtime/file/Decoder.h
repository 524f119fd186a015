// corvell::Decoder: turns a file's stored bytes into its data, on the calling
// thread (decode) or as a job on the file manager's worker pool
// (decodeRequest). One per coded file, owned by the file.
//
// A worker ends a decode under the shared lock: it decides between a cancel
// and its result, publishes the file's final state, counts the decode done
// and clears the busy flag, in that order. Whoever deletes a decoder waits
// for the busy flag first, so a finished decode never touches freed memory.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/object/NonCopyable.h"
#include "runtime/thread/CriticalSection.h"
#include "runtime/thread/ThreadPool.h"

namespace corvell {

class File;

class Decoder : public pelorin::NonCopyable {
public:
    enum STATE : int32_t {
        DECODE_IDLE = 0,
        DECODE_REQUESTED = 1,
        DECODE_RUNNING = 3,
        DECODE_DONE = 4,
        DECODE_CANCELLED = 5,
        DECODE_ERROR = 6,
    };

    using Decompressor = bool (*)(Decoder* decoder, quorin::WorkerThread* worker);

    static constexpr uint32_t kDefaultLimitterBytes = 0x32000;

    explicit Decoder(File* file);
    // Waits until no worker runs the decode.
    virtual ~Decoder();

    static void initialize();
    static void terminate();
    // Bytes an asynchronous LZW decode produces per step; 0 is ignored.
    static void setLimitterBytes(uint32_t bytes);

    bool decode();
    bool decodeRequest();
    static void procDecode(void* decoder, quorin::WorkerThread* worker);

    void cancel();
    void stop();
    static void cancelAll();
    static void stopAll();
    static bool isStoppedAll();

    bool isBusy() const { return busy.load(std::memory_order_acquire); }
    int32_t getState() const { return state.load(std::memory_order_acquire); }

    static bool decompressorRAW(Decoder* decoder, quorin::WorkerThread* worker);
    static bool decompressorLZW(Decoder* decoder, quorin::WorkerThread* worker);
    static bool decryptorRAW(Decoder* decoder, quorin::WorkerThread* worker);

    static quorin::CriticalSection* _pCS;
    static int32_t _nDecodingCount;
    static bool _bCancelAll;
    static uint32_t _nLimitterBytes;
    static const Decompressor _pfnDecompressorTbl[2];
    static const Decompressor _pfnDecryptorTbl[1];

private:
    void prepare();
    // The file's state for the decoder's result.
    int32_t fileState(bool gaveUp) const;
    // A decode that has published its result only has its busy flag left to
    // clear; waits for that. False when a decode is still pending or running.
    bool settle();
    // Read under the lock by a running decode.
    bool shouldGiveUp(quorin::WorkerThread* worker);

    File* file;
    const uint8_t* source = nullptr;
    uint8_t* destination = nullptr;
    uint32_t sourceSize = 0;
    // Bytes read into the source buffer: whole sectors, at least sourceSize.
    uint32_t sourceLength = 0;
    uint32_t destinationSize = 0;
    int32_t compression = 0;
    int32_t encryption = 0;
    std::atomic<int32_t> state{DECODE_IDLE};
    // Guarded by _pCS.
    bool cancelFlag = false;
    std::atomic<bool> busy{false};
    std::atomic<bool> finishing{false};
    quorin::ThreadPoolRequest request;
};

}  // namespace corvell
