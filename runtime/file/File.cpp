/*
 * Moves one file through its states: a synchronous file keeps its accessor and reads at once,
 * while an asynchronous one queues itself and the manager reads it in later calls. Coded files are
 * read into an aligned raw buffer and decoded into the destination; plain ones are read straight
 * into it. New loads are refused while a file is being read, decoded or waiting for its callback.
 * close() frees what the open file held but leaves an auto buffer, which lasts until
 * freeAutoBuffer runs.
 */
#include "runtime/file/File.h"

#include <cstring>
#include <new>

#include "runtime/file/Decoder.h"
#include "runtime/file/FileAccessor.h"
#include "runtime/file/FileManager.h"
#include "runtime/file/RequestQueue.h"
#include "runtime/file/Volume.h"
#include "runtime/platform/Platform.h"

namespace corvell {

namespace {

// The count of an array of files sits in front of them, one alignment unit.
constexpr uint32_t kArrayHeader = File::_nAlignmentSize;

// Rounds up to a multiple of 16: 0x1009 becomes 0x1010, while 0x1010 stays. The caller's margin
// must cover the up to 15 bytes skipped.
void* alignUp(void* p) {
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    a = (a + File::_nAlignmentSize - 1) & ~static_cast<uintptr_t>(File::_nAlignmentSize - 1);
    return reinterpret_cast<void*>(a);
}

// n bytes plus the margins; null when that does not fit a 32-bit size.
void* allocateWithMargin(uint64_t n) {
    if (n > UINT32_MAX) return nullptr;
    return kiv::Platform::malloc(static_cast<uint32_t>(n));
}

}  // namespace

File::File() = default;

File::~File() {
    close();
    freeAutoBuffer();
}

File* File::create() { return new File; }

// The size is summed in 64 bits so that a large n cannot wrap before allocateWithMargin rejects
// it. Since the files start inside the block, they must be freed through destroyArray.
File* File::createArray(uint32_t n) {
    if (n == 0) return nullptr;
    uint64_t bytes = kArrayHeader + static_cast<uint64_t>(n) * sizeof(File);
    void* block = allocateWithMargin(bytes);
    if (block == nullptr) return nullptr;
    *static_cast<uint32_t*>(block) = n;
    File* files = reinterpret_cast<File*>(static_cast<uint8_t*>(block) + kArrayHeader);
    for (uint32_t i = 0; i < n; ++i) new (&files[i]) File;
    return files;
}

void File::destroy(File* file) { delete file; }

void File::destroyArray(File* files) {
    if (files == nullptr) return;
    void* block = reinterpret_cast<uint8_t*>(files) - kArrayHeader;
    uint32_t n = *static_cast<uint32_t*>(block);
    // Reverse order of construction; testing before the decrement ends the unsigned index after 0.
    for (uint32_t i = n; i-- > 0;) files[i].~File();
    kiv::Platform::free(block);
}

uint32_t File::sectorSize() const {
    return volume != nullptr ? volume->getSectorSize() : static_cast<uint32_t>(ADXF_SECTOR_SIZE);
}

int32_t File::sectorsOf(uint32_t n) const {
    uint64_t s = sectorSize();
    // Rounds up: with 2048-byte sectors, 5000 bytes give (5000 + 2047) / 2048 = 3.
    return static_cast<int32_t>((static_cast<uint64_t>(n) + s - 1) / s);
}

int32_t File::requestSectors() const { return sectorsOf(isCoded() ? storedSize : size); }

bool File::allocateRawBuffer() {
    if (rawBuffer != nullptr) return true;
    // A read fills whole sectors and alignment skips up to 15 bytes. With 2048-byte sectors, 5000
    // stored bytes get 5000 + 16 + 2048 = 7064 bytes, which covers the 6144 read.
    rawBuffer = allocateWithMargin(static_cast<uint64_t>(storedSize) + _nAlignmentSize + sectorSize());
    if (rawBuffer == nullptr) return false;
    rawData = static_cast<uint8_t*>(alignUp(rawBuffer));
    rawLength = 0;
    return true;
}

void File::freeRawBuffer() {
    kiv::Platform::free(rawBuffer);
    rawBuffer = nullptr;
    rawData = nullptr;
    rawLength = 0;
}

// Callers free the old buffer first, as the pointer is overwritten. Only a plain file needs a
// spare sector, since its sectors are read directly into this buffer.
bool File::allocateAutoBuffer() {
    uint64_t bytes = static_cast<uint64_t>(size) + _nAlignmentSize + (isCoded() ? 0 : sectorSize());
    autoBufferBlock = allocateWithMargin(bytes);
    if (autoBufferBlock == nullptr) return false;
    destination = alignUp(autoBufferBlock);
    return true;
}

void File::freeAutoBuffer() {
    kiv::Platform::free(autoBufferBlock);
    autoBufferBlock = nullptr;
    // Also forgets a destination the caller supplied, so the loads call this before setting a new
    // one.
    destination = nullptr;
}

// The access mode decides ownership: a synchronous accessor belongs to the file, an asynchronous
// one to the volume. Call this before asynchronous or volume changes.
void File::releaseAccessor() {
    if (accessor == nullptr) return;
    if (!asynchronous) {
        accessor->close();
        delete accessor;
    } else if (volume != nullptr) {
        volume->closeAsyncAccessor(accessor);
    }
    accessor = nullptr;
}

bool File::open(const char* p, bool async) {
    int32_t s = getState();
    if (s >= STATE_READING && s <= STATE_CALLBACK) return false;
    if (p == nullptr) return false;
    close();
    asynchronous = async;
    autoBuffer = false;
    size_t n = std::strlen(p);
    if (n >= UINT32_MAX) return false;
    // Copied because executeRead opens an asynchronous file again by this path when its request is
    // served.
    path = static_cast<char*>(kiv::Platform::malloc(static_cast<uint32_t>(n + 1)));
    if (path == nullptr) {
        asynchronous = true;
        return false;
    }
    std::memcpy(path, p, n + 1);
    FileManager* m = FileManager::_pInstance;
    if (m == nullptr || !m->open(this, path)) {
        kiv::Platform::free(path);
        path = nullptr;
        asynchronous = true;
        return false;
    }
    setState(STATE_OPEN);
    if (isCoded()) {
        decoder = new Decoder(this);
        if (decoder == nullptr) {
            close();
            return false;
        }
    }
    // Opening has confirmed the file and fetched its sizes and coding; a file waiting in the queue
    // holds no accessor.
    if (asynchronous) releaseAccessor();
    return true;
}

// size and destination are not reset, so getSize() and getData() still describe the data after
// loadAuto has closed the file.
void File::close() {
    int32_t s = getState();
    if (s == STATE_CLOSED) return;
    if (s == STATE_READING) {
        if (accessor != nullptr) accessor->stop();
        // FileManager::close refuses a file still in state 2, which would leave its accessor
        // unreleased.
        setState(STATE_STOPPED);
    } else if (s == STATE_DECODING) {
        if (decoder != nullptr) decoder->stop();
    }
    FileManager* m = FileManager::_pInstance;
    if (m != nullptr) {
        m->close(this);
    } else if (!asynchronous) {
        releaseAccessor();
    } else {
        // The volume went with the manager; an accessor can no longer be
        // given back (none is held outside a read).
        accessor = nullptr;
    }
    delete decoder;
    decoder = nullptr;
    kiv::Platform::free(path);
    path = nullptr;
    freeRawBuffer();
    asynchronous = true;
    autoBuffer = false;
    keepRaw = false;
    encryption = 0;
    compression = 0;
    volume = nullptr;
    setState(STATE_CLOSED);
}

int32_t File::seek(int32_t sectors, SeekMethod method) {
    if (getState() == STATE_CLOSED || asynchronous || accessor == nullptr) return -1;
    return accessor->seek(sectors, static_cast<FileAccessor::SeekMethod>(method));
}

int32_t File::read(void* buffer, int32_t sectors) {
    if (getState() == STATE_CLOSED || asynchronous || accessor == nullptr) return -1;
    return accessor->read(buffer, sectors);
}

ADXF File::getRawHandle() const {
    if (getState() == STATE_CLOSED || asynchronous || isCoded() || accessor == nullptr) return nullptr;
    return accessor->getRawHandle();
}

// Kept raw data is decoded from memory in either access mode; otherwise a synchronous accessor
// reads the file from its start. For a plain file dest receives whole sectors, the size getSize()
// reports.
bool File::load(void* dest) {
    int32_t s = getState();
    // Nothing is loaded into a closed file, into no buffer, or while a request
    // of the file is in flight: none of these may report success.
    if (s == STATE_CLOSED || dest == nullptr || listed != LIST_NONE) return false;
    if (s >= STATE_READING && s <= STATE_CALLBACK) return false;
    if (s != STATE_RAW_KEPT && asynchronous) return false;
    freeAutoBuffer();
    // A synchronous load has nobody to call back.
    callback = nullptr;
    if (s == STATE_RAW_KEPT) {
        destination = dest;
        return decoder != nullptr && decoder->decode();
    }
    if (accessor == nullptr) return false;
    int32_t n = sectorsOf(storedSize);
    if (!isCoded()) {
        accessor->seek(0, FileAccessor::SEEK_FROM_START);
        return accessor->read(dest, n) == n;
    }
    if (!allocateRawBuffer()) return false;
    accessor->seek(0, FileAccessor::SEEK_FROM_START);
    bool ok = accessor->read(rawData, n) == n;
    if (ok) {
        // Whole sectors, so this may exceed storedSize.
        rawLength = static_cast<uint32_t>(n) * sectorSize();
        destination = dest;
        ok = decoder != nullptr && decoder->decode();
    }
    freeRawBuffer();
    return ok;
}

// Success leaves the file closed with its data in the auto buffer, to be fetched with getData(). A
// failure after the buffer was made frees it again.
bool File::loadAuto(const char* p) {
    int32_t s = getState();
    if (s >= STATE_READING && s <= STATE_CALLBACK) return false;
    close();
    freeAutoBuffer();
    if (!open(p, false)) return false;
    if (!allocateAutoBuffer()) {
        close();
        return false;
    }
    autoBuffer = true;
    callback = nullptr;
    int32_t n = sectorsOf(storedSize);
    bool ok = accessor != nullptr;
    if (ok) accessor->seek(0, FileAccessor::SEEK_FROM_START);
    if (ok && !isCoded()) {
        ok = accessor->read(destination, n) == n;
    } else if (ok) {
        ok = allocateRawBuffer() && accessor->read(rawData, n) == n;
        if (ok) {
            rawLength = static_cast<uint32_t>(n) * sectorSize();
            ok = decoder != nullptr && decoder->decode();
        }
        freeRawBuffer();
    }
    close();
    if (!ok) freeAutoBuffer();
    return ok;
}

// True means queued, not loaded. dest is filled during later FileManager::execute calls and must
// stay valid until the request ends.
bool File::loadRequest(void* dest, Callback cb, void* u, uint32_t prio) {
    int32_t s = getState();
    if (!asynchronous || s == STATE_CLOSED || (s >= STATE_READING && s <= STATE_CALLBACK)) return false;
    // A file queued twice would corrupt the queue; a keep-raw file has data to
    // decode only in state 7.
    if (dest == nullptr || listed != LIST_NONE || (keepRaw && s != STATE_RAW_KEPT)) return false;
    FileManager* m = FileManager::_pInstance;
    if (m == nullptr) return false;
    freeAutoBuffer();
    autoBuffer = false;
    destination = dest;
    callback = cb;
    user = u;
    priority = prio;
    // State 1 makes executeRead open and read the file, even one loaded before. With kept raw data
    // the state stays 7, and executeRead goes straight to the decode.
    if (!keepRaw) setState(STATE_OPEN);
    return m->loadRequest(this);
}

bool File::loadAutoRequest(const char* p, Callback cb, void* u, uint32_t prio) {
    int32_t s = getState();
    if (s >= STATE_READING && s <= STATE_CALLBACK) return false;
    close();
    freeAutoBuffer();
    if (!open(p, true)) return false;
    if (!allocateAutoBuffer()) return false;
    callback = cb;
    user = u;
    priority = prio;
    autoBuffer = true;
    setState(STATE_OPEN);
    // A manager exists here, since open() fails without one.
    return FileManager::_pInstance->loadRequest(this);
}

bool File::loadToPool() {
    if (getState() == STATE_CLOSED || asynchronous || keepRaw || accessor == nullptr) return false;
    if (!allocateRawBuffer()) return false;
    int32_t n = sectorsOf(storedSize);
    accessor->seek(0, FileAccessor::SEEK_FROM_START);
    if (accessor->read(rawData, n) != n) {
        freeRawBuffer();
        return false;
    }
    rawLength = static_cast<uint32_t>(n) * sectorSize();
    // open() makes a decoder only for coded files, but data in state 7 is delivered through one
    // even when plain.
    if (decoder == nullptr) decoder = new Decoder(this);
    if (decoder == nullptr) {
        freeRawBuffer();
        return false;
    }
    keepRaw = true;
    setState(STATE_RAW_KEPT);
    return true;
}

bool File::loadRequestToPool(uint32_t prio) {
    int32_t s = getState();
    if (!asynchronous || s == STATE_CLOSED || (s >= STATE_READING && s <= STATE_CALLBACK)) return false;
    if (keepRaw || listed != LIST_NONE) return false;
    FileManager* m = FileManager::_pInstance;
    if (m == nullptr) return false;
    if (decoder == nullptr) decoder = new Decoder(this);
    if (decoder == nullptr) return false;
    freeAutoBuffer();
    autoBuffer = false;
    callback = nullptr;
    // Makes startRead use the raw buffer and completeRead finish in state 7 without a callback.
    keepRaw = true;
    priority = prio;
    setState(STATE_OPEN);
    return m->loadRequest(this);
}

void File::cancel() {
    FileManager* m = FileManager::_pInstance;
    switch (getState()) {
    case STATE_READING:
        // The read has ended but executeRead has not handled it yet, so its result is dropped
        // here.
        if (accessor != nullptr && accessor->getStatus() != FileAccessor::STATUS_BUSY) {
            if (m != nullptr && m->getRequestQueue()->isHead(this)) m->getRequestQueue()->removeRequest();
            freeRawBuffer();
            setState(STATE_STOPPED);
            releaseAccessor();
        } else if (accessor != nullptr) {
            // A running read is only asked to stop. The state stays 2 until executeRead sees the
            // read end and completeRead finishes the file.
            accessor->stopRequest();
        }
        break;
    case STATE_DECODING:
        // The worker decides and publishes under the lock the decoder's
        // cancel takes: still decoding now means the cancel will be seen.
        if (decoder != nullptr) decoder->cancel();
        if (m != nullptr) m->getCallbackWaitList()->remove(this);
        // Otherwise the decode had already published: drop its result.
        if (getState() == STATE_CALLBACK) setState(STATE_STOPPED);
        break;
    case STATE_CALLBACK:
        if (m != nullptr) m->getCallbackWaitList()->remove(this);
        setState(STATE_STOPPED);
        break;
    default:
        if (m != nullptr) m->getRequestQueue()->remove(this);
        break;
    }
}

void File::stop() {
    if (!asynchronous) return;
    int32_t s = getState();
    if (s == STATE_CLOSED) return;
    FileManager* m = FileManager::_pInstance;
    switch (s) {
    case STATE_READING:
        if (accessor != nullptr) accessor->stop();
        if (m != nullptr && m->getRequestQueue()->isHead(this)) m->getRequestQueue()->removeRequest();
        break;
    case STATE_DECODING:
        if (decoder != nullptr) decoder->stop();
        if (m != nullptr) m->getCallbackWaitList()->remove(this);
        break;
    case STATE_CALLBACK:
        if (m != nullptr) m->getCallbackWaitList()->remove(this);
        break;
    default:
        if (m != nullptr) {
            m->getRequestQueue()->remove(this);
            m->getCallbackWaitList()->remove(this);
        }
        break;
    }
    // Must follow the stops above, as a read or decode uses this buffer. Kept raw data is lost
    // too, so such a file has to be closed and opened again before another load.
    freeRawBuffer();
    setState(STATE_STOPPED);
    if (s == STATE_READING) releaseAccessor();
}

// The file must already be out of the queue: FileManager::close stops a queued head, which would
// replace endState.
void File::endRequest(int32_t endState) {
    if (autoBuffer) {
        close();
        // Closed is an auto-buffer request's success; a failed one must not
        // look like it, nor leave its unfilled buffer behind.
        if (endState != STATE_LOADED) {
            freeAutoBuffer();
            setState(endState);
        }
        return;
    }
    // Set first, because FileManager::close refuses files in states 2 and 3 and would not release
    // the accessor.
    setState(endState);
    FileManager* m = FileManager::_pInstance;
    if (m != nullptr) m->close(this);
}

}  // namespace corvell
