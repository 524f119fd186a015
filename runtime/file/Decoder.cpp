#include "runtime/file/Decoder.h"

#include "runtime/file/File.h"
#include "runtime/file/FileManager.h"
#include "runtime/object/MemoryStream.h"
#include "runtime/object/StreamAdapterLZW.h"
#include "runtime/platform/Platform.h"
#include "runtime/thread/Sleep.h"

namespace corvell {

quorin::CriticalSection* Decoder::_pCS = nullptr;
int32_t Decoder::_nDecodingCount = 0;
bool Decoder::_bCancelAll = false;
uint32_t Decoder::_nLimitterBytes = Decoder::kDefaultLimitterBytes;
const Decoder::Decompressor Decoder::_pfnDecompressorTbl[2] = {Decoder::decompressorRAW, Decoder::decompressorLZW};
const Decoder::Decompressor Decoder::_pfnDecryptorTbl[1] = {Decoder::decryptorRAW};

namespace {

// The shared section exists while a file manager does; without one no
// asynchronous decode can run, and there is nothing to guard.
class SharedLock {
public:
    SharedLock() : section_(Decoder::_pCS) {
        if (section_ != nullptr) section_->enter();
    }
    ~SharedLock() {
        if (section_ != nullptr) section_->leave();
    }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    quorin::CriticalSection* section_;
};

}  // namespace

Decoder::Decoder(File* f) : file(f) {}

Decoder::~Decoder() {
    while (busy.load(std::memory_order_acquire)) quorin::sleep(1);
}

void Decoder::initialize() {
    if (_pCS == nullptr) _pCS = new quorin::CriticalSection;
    SharedLock lock;
    _nLimitterBytes = kDefaultLimitterBytes;
    _nDecodingCount = 0;
    _bCancelAll = false;
}

void Decoder::terminate() {
    delete _pCS;
    _pCS = nullptr;
}

void Decoder::setLimitterBytes(uint32_t bytes) {
    if (bytes == 0) return;
    SharedLock lock;
    _nLimitterBytes = bytes;
}

void Decoder::prepare() {
    source = file->rawData;
    destination = static_cast<uint8_t*>(file->destination);
    sourceSize = file->storedSize;
    sourceLength = file->rawLength;
    destinationSize = file->size;
    compression = file->compression;
    encryption = file->encryption;
}

bool Decoder::settle() {
    if (!busy.load(std::memory_order_acquire)) return true;
    if (!finishing.load(std::memory_order_acquire)) return false;
    while (busy.load(std::memory_order_acquire)) quorin::sleep(1);
    return true;
}

bool Decoder::decode() {
    if (!settle()) return false;
    prepare();
    {
        SharedLock lock;
        cancelFlag = false;
    }
    finishing.store(false, std::memory_order_relaxed);
    state.store(DECODE_REQUESTED, std::memory_order_relaxed);
    busy.store(true, std::memory_order_release);
    procDecode(this, nullptr);
    return state.load(std::memory_order_acquire) == DECODE_DONE;
}

bool Decoder::decodeRequest() {
    if (!settle()) return false;
    FileManager* manager = FileManager::_pInstance;
    quorin::ThreadPool* pool = manager != nullptr ? manager->getThreadPool() : nullptr;
    if (pool == nullptr) return false;
    prepare();
    request.function = procDecode;
    request.parameter = this;
    {
        SharedLock lock;
        ++_nDecodingCount;
        cancelFlag = false;
    }
    finishing.store(false, std::memory_order_relaxed);
    state.store(DECODE_REQUESTED, std::memory_order_relaxed);
    busy.store(true, std::memory_order_release);
    pool->getRequestQueue()->enqueue(&request);
    return true;
}

void Decoder::procDecode(void* parameter, quorin::WorkerThread* worker) {
    Decoder* d = static_cast<Decoder*>(parameter);
    File* f = d->file;
    if (d->compression == 0 || d->compression == 1) _pfnDecompressorTbl[d->compression](d, worker);
    d->finishing.store(true, std::memory_order_release);

    if (!f->keepRaw) f->freeRawBuffer();

    if (worker == nullptr) {
        f->setState(d->fileState(false));
        d->busy.store(false, std::memory_order_release);
        return;
    }
    // A cancel that comes after the decode's last look at the flags still
    // wins. Cancel takes this lock too, so it either lands before the state
    // is published, and is seen here, or finds the state published.
    // Everything is published under the lock, the busy flag last: whoever
    // sees the count drop or the decoder idle finds the file's final state,
    // and the file and the decoder may go at once.
    SharedLock lock;
    f->setState(d->fileState(d->cancelFlag || _bCancelAll));
    if (--_nDecodingCount == 0) _bCancelAll = false;
    d->cancelFlag = false;
    d->busy.store(false, std::memory_order_release);
}

int32_t Decoder::fileState(bool gaveUp) const {
    int32_t s = state.load(std::memory_order_relaxed);
    if (s == DECODE_DONE && !gaveUp)
        return file->callback != nullptr ? File::STATE_CALLBACK
               : file->keepRaw          ? File::STATE_RAW_KEPT
                                        : File::STATE_LOADED;
    return s == DECODE_ERROR ? File::STATE_ERROR : File::STATE_STOPPED;
}

void Decoder::cancel() {
    SharedLock lock;
    cancelFlag = true;
}

void Decoder::stop() {
    if (!busy.load(std::memory_order_acquire)) return;
    {
        SharedLock lock;
        cancelFlag = true;
    }
    while (busy.load(std::memory_order_acquire)) quorin::sleep(1);
}

void Decoder::cancelAll() {
    SharedLock lock;
    // Left set with nothing running, the flag would fail the next decode.
    if (_nDecodingCount > 0) _bCancelAll = true;
}

void Decoder::stopAll() {
    if (isStoppedAll()) return;
    cancelAll();
    while (!isStoppedAll()) quorin::sleep(1);
}

bool Decoder::isStoppedAll() {
    SharedLock lock;
    return _nDecodingCount == 0;
}

bool Decoder::shouldGiveUp(quorin::WorkerThread* worker) {
    {
        SharedLock lock;
        if (cancelFlag || _bCancelAll) return true;
    }
    return !worker->isValid() || worker->getCancelEvent().isSignal();
}

bool Decoder::decompressorRAW(Decoder* d, quorin::WorkerThread*) {
    d->state.store(DECODE_RUNNING, std::memory_order_relaxed);
    // A size beyond the bytes read would copy from past them.
    if (d->source == nullptr || d->destination == nullptr || d->destinationSize > d->sourceLength) {
        d->state.store(DECODE_ERROR, std::memory_order_relaxed);
        return false;
    }
    kiv::Platform::fastMemCopy(d->destination, d->source, d->destinationSize);
    d->state.store(DECODE_DONE, std::memory_order_relaxed);
    return true;
}

bool Decoder::decompressorLZW(Decoder* d, quorin::WorkerThread* worker) {
    d->state.store(DECODE_RUNNING, std::memory_order_relaxed);
    if (d->source == nullptr || d->destination == nullptr || d->sourceSize > d->sourceLength) {
        d->state.store(DECODE_ERROR, std::memory_order_relaxed);
        return false;
    }
    pelorin::MemoryStream* packed = new pelorin::MemoryStream;
    if (packed == nullptr) {
        d->state.store(DECODE_ERROR, std::memory_order_relaxed);
        return false;
    }
    packed->initializeReadBuffer(d->source, d->sourceSize);
    pelorin::StreamAdapterLZW adapter;
    adapter.initialize(pelorin::Stream::STREAM_MODE_NONE);
    adapter.attach(packed, true);
    adapter.initializeRead();

    uint32_t produced = 0;
    if (worker == nullptr) {
        produced = adapter.read(d->destination, d->destinationSize);
    } else {
        uint32_t limit;
        {
            SharedLock lock;
            limit = _nLimitterBytes;
        }
        for (;;) {
            uint32_t room = d->destinationSize - produced;
            uint32_t ask = limit < room ? limit : room;
            uint32_t got = adapter.read(d->destination + produced, ask);
            produced += got;
            // Every full step, the last included, is followed by the pause
            // and the look at the flags.
            if (got == 0 || got < ask) break;
            worker->sleep(1);
            if (d->shouldGiveUp(worker)) {
                d->state.store(DECODE_CANCELLED, std::memory_order_relaxed);
                return false;
            }
        }
    }
    // Data past the destination's size is not asked for; a stream that ends
    // short of it is an error.
    bool done = produced == d->destinationSize;
    d->state.store(done ? DECODE_DONE : DECODE_ERROR, std::memory_order_relaxed);
    return done;
}

bool Decoder::decryptorRAW(Decoder* d, quorin::WorkerThread*) {
    d->state.store(DECODE_DONE, std::memory_order_relaxed);
    return true;
}

}  // namespace corvell
