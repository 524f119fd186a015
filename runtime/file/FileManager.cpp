/*
 * Maps paths to registered volumes and serves queued file requests a step at a time. An execute()
 * call advances the head of the queue, runs the callbacks of decoded files and drives the kit; the
 * file's state tells each step what the one before it left to do. Plain data is delivered as soon
 * as its read completes, while coded data goes through the decoder and the callback list. Requests
 * leave the queue before they are ended or their callback runs, so a callback may close the file
 * or queue it again.
 */
#include "runtime/file/FileManager.h"

#include <cstdint>
#include <cstring>

#include "device/kit/AdxFile.h"
#include "runtime/file/Decoder.h"
#include "runtime/file/File.h"
#include "runtime/file/FileAccessor.h"
#include "runtime/file/RequestQueue.h"
#include "runtime/file/Volume.h"
#include "runtime/platform/Platform.h"

namespace corvell {

FileManager* FileManager::_pInstance = nullptr;

namespace {

// Copies at most size - 1 characters of text and terminates.
void copyCut(char* dest, const char* text, int32_t size) {
    // size must be at least 1, or size - 1 would become a huge length. A size of 8 lets 7
    // characters through.
    size_t n = strnlen(text, static_cast<size_t>(size - 1));
    std::memcpy(dest, text, n);
    dest[n] = '\0';
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// There is one manager at a time: a further call returns the existing one and ignores its
// arguments. Without a pool, at least one worker must be asked for.
FileManager* FileManager::create(quorin::ThreadPool* p, uint32_t workers) {
    if (_pInstance != nullptr) return _pInstance;
    if (p == nullptr && workers == 0) return nullptr;
    FileManager* m = new FileManager(p, workers);
    if (m == nullptr) return nullptr;
    // A manager whose pool or lists could not start would queue decodes that
    // never run.
    if (m->pool == nullptr || m->requests == nullptr || m->volumeCount == 0) {
        delete m;
        return nullptr;
    }
    _pInstance = m;
    return m;
}

void FileManager::destroy() {
    if (_pInstance == nullptr) return;
    FileManager* m = _pInstance;
    // File's methods find the manager through _pInstance, so it stays set until the requests have
    // been stopped.
    m->terminate();
    delete m;
    _pInstance = nullptr;
}

FileManager::FileManager(quorin::ThreadPool* p, uint32_t workers) {
    for (VolumeEntry& e : volumes) e = VolumeEntry{{}, nullptr, false};
    // A constructor cannot report failure. terminate leaves pool and requests null and volumeCount
    // 0, which is what create() tests.
    if (!initialize(p, workers)) terminate();
}

FileManager::~FileManager() { terminate(); }

bool FileManager::initialize(quorin::ThreadPool* p, uint32_t workers) {
    volumeCount = 0;
    // Cleared first, so that terminate after a partial failure frees just what was created.
    for (VolumeEntry& e : volumes) e = VolumeEntry{{}, nullptr, false};
    defaultVolume = nullptr;
    requests = nullptr;
    callbacks = nullptr;
    pool = nullptr;
    ownsPool = false;

    if (p != nullptr) {
        pool = p;
    } else {
        pool = new quorin::ThreadPool;
        if (pool == nullptr) return false;
        ownsPool = true;
        int32_t n = workers > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(workers);
        if (!pool->initialize(n)) return false;
    }

    requests = new RequestQueue;
    callbacks = new CallbackWaitList;
    if (requests == nullptr || callbacks == nullptr || !requests->isValid() || !callbacks->isValid()) return false;

    Decoder::initialize();

    // Registered while the table is empty, this volume takes slot 0, where terminate looks for the
    // one volume it deletes; unregisterVolume refuses to remove it for that reason. It also serves
    // paths without a volume name until setDefaultVolume changes that.
    VolumeISO* iso = new VolumeISO;
    if (iso == nullptr) return false;
    if (!iso->open("", Volume::kDefaultSectorSize) || !registerVolume(iso, "ISO")) {
        delete iso;
        return false;
    }
    defaultVolume = &volumes[0];
    return true;
}

void FileManager::terminate() {
    // The order matters: requests are stopped while the lists still exist, and an owned pool
    // finishes its jobs before the decoder and the lists are torn down. A borrowed pool is left
    // running.
    if (requests != nullptr && requests->isValid() && callbacks != nullptr && callbacks->isValid()) stopAll();
    if (ownsPool && pool != nullptr) {
        pool->cancel();
        pool->waitDone(-1);
        pool->terminate();
        delete pool;
    }
    pool = nullptr;
    ownsPool = false;
    Decoder::terminate();
    delete callbacks;
    callbacks = nullptr;
    delete requests;
    requests = nullptr;
    // Other volumes belong to whoever registered them and are only dropped from the table.
    if (volumes[0].inUse && volumes[0].volume != nullptr) {
        volumes[0].volume->close();
        delete volumes[0].volume;
    }
    volumeCount = 0;
    for (VolumeEntry& e : volumes) e = VolumeEntry{{}, nullptr, false};
    defaultVolume = nullptr;
}

// Takes the first free slot and fails when there is none. Names that are too long are refused
// rather than cut, and a name already in use is refused too.
bool FileManager::registerVolume(Volume* volume, const char* name) {
    if (volume == nullptr || name == nullptr || name[0] == '\0') return false;
    if (strnlen(name, kVolumeNameSize) >= static_cast<size_t>(kVolumeNameSize)) return false;
    if (searchVolume(name) != nullptr) return false;
    for (VolumeEntry& e : volumes) {
        if (e.inUse) continue;
        copyCut(e.name, name, kVolumeNameSize);
        e.volume = volume;
        e.inUse = true;
        ++volumeCount;
        return true;
    }
    return false;
}

Volume* FileManager::unregisterVolume(const char* name) {
    if (name == nullptr || std::strcmp(name, "ISO") == 0) return nullptr;
    VolumeEntry* e = searchVolume(name);
    if (e == nullptr) return nullptr;
    Volume* v = e->volume;
    *e = VolumeEntry{{}, nullptr, false};
    --volumeCount;
    return v;
}

FileManager::VolumeEntry* FileManager::searchVolume(const char* name) {
    if (name == nullptr) return nullptr;
    for (VolumeEntry& e : volumes) {
        if (e.inUse && std::strncmp(e.name, name, kVolumeNameSize) == 0) return &e;
    }
    return nullptr;
}

bool FileManager::setDefaultVolume(const char* name) {
    VolumeEntry* e = searchVolume(name);
    if (e == nullptr) return false;
    defaultVolume = e;
    return true;
}

// Splits at the first colon: "DATA:a/b.bin" gives "DATA" and "a/b.bin" and returns true. "C:/x",
// or a path with no colon in its first volumeNameSize characters, goes whole into rest and returns
// false.
bool FileManager::splitPath(const char* path, char* volumeName, char* rest, int32_t volumeNameSize,
                            int32_t restSize) {
    if (rest == nullptr || restSize <= 0) return false;
    rest[0] = '\0';
    if (path == nullptr) return false;
    int32_t colon = -1;
    if (volumeName != nullptr && volumeNameSize > 0) {
        for (int32_t i = 0; i < volumeNameSize && path[i] != '\0'; ++i) {
            if (path[i] == ':') {
                colon = i;
                break;
            }
            volumeName[i] = path[i];
        }
        if (colon >= 0) volumeName[colon] = '\0';
        else volumeName[0] = '\0';
    }
    // No colon near enough, or a drive letter: the whole path is the rest.
    if (colon < 0 || (colon == 1 && isDriveLetter(path[0]))) {
        copyCut(rest, path, restSize);
        return false;
    }
    copyCut(rest, path + colon + 1, restSize);
    return true;
}

Volume* FileManager::resolve(const char* path, char* rest) {
    if (path == nullptr) return nullptr;
    char name[kSplitNameSize];
    bool named = splitPath(path, name, rest, kSplitNameSize, kSplitRestSize);
    // A path cut to fit would name another file.
    const char* tail = named ? std::strchr(path, ':') + 1 : path;
    if (strnlen(tail, kSplitRestSize) >= static_cast<size_t>(kSplitRestSize)) return nullptr;
    VolumeEntry* e = named ? searchVolume(name) : defaultVolume;
    // The default may point at an entry that unregisterVolume has emptied.
    if (e == nullptr || !e->inUse) return nullptr;
    return e->volume;
}

bool FileManager::open(File* file, const char* path) {
    if (file == nullptr) return false;
    char rest[kSplitRestSize];
    Volume* v = resolve(path, rest);
    // Every read is counted in the kit's sectors: a volume of other sectors
    // would size its buffers for reads they cannot hold.
    if (v == nullptr || v->getSectorSize() != static_cast<uint32_t>(ADXF_SECTOR_SIZE)) return false;
    // An accessor from an earlier open goes back while file->volume still names the volume that
    // lent it.
    file->releaseAccessor();

    File::ATTR_INFO a = {};
    FileAccessorADX* accessor = file->asynchronous ? v->getAsyncAccessor(rest, &a) : v->createSyncAccessor(rest, &a);
    if (accessor == nullptr) return false;
    file->accessor = accessor;
    file->volume = v;

    uint32_t s = v->getSectorSize();
    bool plain = a.compression == 0 && a.encryption == 0;
    uint64_t size = a.size;
    // With 2048-byte sectors a plain file of 5000 bytes becomes 6144, and getSize() and the
    // callback report that rounded size.
    if (plain) size = (size + s - 1) / s * s;
    // A plain file is read as whole sectors of its size, straight into a
    // buffer of that size: its stored bytes must take the same sectors.
    bool sane = size <= File::kMaximumSize && a.storedSize <= File::kMaximumSize &&
                (!plain || (static_cast<uint64_t>(a.storedSize) + s - 1) / s == size / s);
    // For a plain size of 5000, 6000 stored bytes pass (3 sectors each) and 7000 are refused (4
    // against 3).
    if (!sane) {
        // Giving the accessor back needs the volume, so that pointer is cleared afterwards.
        file->releaseAccessor();
        file->volume = nullptr;
        return false;
    }
    file->encryption = a.encryption;
    file->compression = a.compression;
    file->startSector = a.startSector;
    file->size = static_cast<uint32_t>(size);
    file->storedSize = a.storedSize;
    return true;
}

// Refuses a file being read or decoded; File::close stops the transfer before it calls this.
bool FileManager::close(File* file) {
    if (file == nullptr) return false;
    int32_t s = file->getState();
    if (s == File::STATE_READING || s == File::STATE_DECODING) return false;
    if (file->asynchronous) {
        if (s != File::STATE_CALLBACK) {
            if (requests->isHead(file)) {
                file->stop();
                requests->removeRequest();
            } else {
                requests->remove(file);
            }
        }
        // A closed file leaves every list, whatever its state.
        callbacks->remove(file);
    }
    file->releaseAccessor();
    return true;
}

bool FileManager::loadRequest(File* file) {
    // Only queues the file; executeRead sorts the queue and starts the work in a later execute
    // call.
    requests->addRequest(file);
    return true;
}

void FileManager::execute() {
    executeRead();
    executeCallbackWaitList();
    ADXM_ExecMain();
}

void FileManager::cancelAll() {
    if (requests->getCount() > 0) {
        // The others first: cancelling the head may take it out of the queue.
        requests->stopAllExceptHead();
        requests->removeAllExceptHead();
        // A head whose read is still running stays queued until a later execute sees it end, so
        // isStoppedAll may stay false for a while.
        requests->getHead()->cancel();
    }
    Decoder::cancelAll();
}

void FileManager::stopAll() {
    if (requests->getCount() > 0) {
        requests->stopAll();
        while (requests->removeRequest() != nullptr) {
        }
    }
    Decoder::stopAll();
}

bool FileManager::isStoppedAll() { return requests->getCount() == 0 && Decoder::isStoppedAll(); }

// Starts at most one read per call. Once the head is finished, the loop goes on only if the next
// head is in state 1, so that its read can start without waiting for another call; a head in a
// different state is left for the next call.
void FileManager::executeRead() {
    requests->sort();
    File* f = requests->getHead();
    while (f != nullptr) {
        if (f->getState() == File::STATE_OPEN) {
            uint32_t size = f->size;
            uint32_t storedSize = f->storedSize;
            int32_t encryption = f->encryption;
            int32_t compression = f->compression;
            // A waiting file holds no accessor, so it is opened again here, which also fetches its
            // current sizes and coding.
            bool reopened = f->path != nullptr && open(f, f->path);
            // The request's buffers were sized for the file as it was.
            if (reopened && (f->size != size || f->storedSize != storedSize || f->encryption != encryption ||
                             f->compression != compression)) {
                f->releaseAccessor();
                reopened = false;
            }
            if (!reopened) {
                requests->removeRequest();
                f->endRequest(File::STATE_ERROR);
                f = requests->getHead();
                if (f == nullptr || f->getState() != File::STATE_OPEN) return;
                continue;
            }
            startRead(f);
            return;
        }
        switch (f->getState()) {
        case File::STATE_READING:
            if (f->accessor != nullptr && f->accessor->getStatus() == FileAccessor::STATUS_BUSY) return;
            requests->removeRequest();
            completeRead(f);
            break;
        case File::STATE_STOPPED:
        case File::STATE_ERROR:
            requests->removeRequest();
            break;
        case File::STATE_RAW_KEPT:
            requests->removeRequest();
            // Set before decodeRequest, because a worker may publish its own state from then on
            // and a later store here would overwrite it.
            f->setState(File::STATE_DECODING);
            if (f->decoder != nullptr && f->decoder->decodeRequest()) {
                if (f->callback != nullptr) callbacks->append(f);
            } else {
                f->setState(File::STATE_ERROR);
            }
            break;
        default:
            return;
        }
        f = requests->getHead();
        if (f == nullptr || f->getState() != File::STATE_OPEN) return;
    }
}

bool FileManager::startRead(File* f) {
    int32_t n = f->requestSectors();
    void* target;
    if (f->isCoded() || f->keepRaw) target = f->allocateRawBuffer() ? f->rawData : nullptr;
    else target = f->destination;
    if (target == nullptr || f->accessor == nullptr) {
        kiv::Platform::dprintf(0, "corvell::FileManager::executeRead() : buffer allocate failed.\n");
        requests->removeRequest();
        f->endRequest(File::STATE_ERROR);
        return false;
    }
    // Limits the accessor to the file's own sectors within the container and moves it to the first
    // of them.
    f->accessor->setRange(f->startSector, n);
    f->accessor->readRequest(target, n);
    f->setState(File::STATE_READING);
    return true;
}

// Expects the file out of the queue but still in state 2. It then keeps the raw data, hands it to
// the decoder, or delivers plain data through the callback.
void FileManager::completeRead(File* f) {
    int32_t n = f->requestSectors();
    bool ok = f->accessor != nullptr && f->accessor->getStatus() == FileAccessor::STATUS_DONE &&
              f->accessor->getReadSectorCount() == n;
    if (!ok) {
        f->freeRawBuffer();
        f->endRequest(File::STATE_STOPPED);
        return;
    }
    uint32_t readBytes = static_cast<uint32_t>(n) * f->sectorSize();
    if (f->keepRaw) {
        f->rawLength = readBytes;
        f->setState(File::STATE_RAW_KEPT);
        f->releaseAccessor();
        return;
    }
    if (f->isCoded()) {
        f->rawLength = readBytes;
        // The accessor goes back and the state is set before decodeRequest, since the worker owns
        // the file's state and raw buffer afterwards.
        f->releaseAccessor();
        f->setState(File::STATE_DECODING);
        if (f->decoder != nullptr && f->decoder->decodeRequest()) {
            if (f->callback != nullptr) callbacks->append(f);
            return;
        }
        f->freeRawBuffer();
        f->endRequest(File::STATE_ERROR);
        return;
    }
    // Plain data went straight into the destination. The callback runs while
    // the file is still reading (out of the queue); a file it left so is
    // finished here. One it closed, stopped or cancelled, perhaps to queue it
    // again, is its own.
    if (f->callback != nullptr) f->callback(f->destination, static_cast<int32_t>(f->size), f->user);
    if (f->getState() == File::STATE_READING) f->endRequest(File::STATE_LOADED);
}

// Runs callbacks on the manager's thread for files whose decode has reached state 4. Those still
// decoding stay listed for the next call.
void FileManager::executeCallbackWaitList() {
    File* f = callbacks->getFirst();
    while (f != nullptr) {
        File* following = callbacks->getNext(f);
        int32_t s = f->getState();
        if (s == File::STATE_CALLBACK) {
            // Unlisted before the callback, which may queue the file again.
            callbacks->remove(f);
            if (f->callback != nullptr) f->callback(f->destination, static_cast<int32_t>(f->size), f->user);
            // As for plain files: only a file the callback left alone.
            if (f->getState() == File::STATE_CALLBACK) {
                // An auto-buffer file is closed with its data kept. The others only change state,
                // as their accessor was released when the read completed.
                if (f->autoBuffer) f->endRequest(File::STATE_LOADED);
                else f->setState(f->keepRaw ? File::STATE_RAW_KEPT : File::STATE_LOADED);
            }
            // The callback may have closed other files of the list.
            following = callbacks->getFirst();
        } else if (s != File::STATE_DECODING) {
            // A decode that failed or was given up has no callback to wait for.
            callbacks->remove(f);
        }
        f = following;
    }
}

// Starts a player directly on a volume's file, without a File or the request queue. True means
// that a start call was made; its outcome is not checked.
bool FileManager::startPlayer(PLAYER kind, void* player, const char* path) {
    FileManager* m = _pInstance;
    if (m == nullptr) return false;
    char rest[kSplitRestSize];
    Volume* v = m->resolve(path, rest);
    if (v == nullptr) return false;
    // Without a path of its own, the volume's files are opened by name. Otherwise the path is that
    // of a container, and the player gets the file's sector range within it.
    if (v->getPath()[0] == '\0') {
        switch (kind) {
        // The leading :: reaches the kit's function; the plain name would find this class's
        // member.
        case PLAYER_AUDIO: ::ADXT_StartFname(static_cast<ADXT>(player), rest); break;
        case PLAYER_AUDIO_LOOP: ::ADXT_StartFnameLp(static_cast<ADXT>(player), rest); break;
        case PLAYER_MOVIE: ::mwPlyStartFname(player, rest); break;
        case PLAYER_MOVIE_LOOP: ::mwPlyStartFnameLp(player, rest); break;
        }
        return true;
    }
    File::ATTR_INFO a = {};
    if (!v->getFileAttribute(rest, &a)) return false;
    uint64_t s = v->getSectorSize();
    if (s == 0) return false;
    // Rounded up to whole sectors: 5000 bytes in 2048-byte sectors give a count of 3.
    int32_t count = static_cast<int32_t>((static_cast<uint64_t>(a.size) + s - 1) / s);
    switch (kind) {
    case PLAYER_AUDIO: ::ADXT_StartFnameRange(static_cast<ADXT>(player), v->getPath(), a.startSector, count); break;
    case PLAYER_AUDIO_LOOP:
        ::ADXT_StartFnameRangeLp(static_cast<ADXT>(player), v->getPath(), a.startSector, count);
        break;
    case PLAYER_MOVIE: ::mwPlyStartFnameRange(player, v->getPath(), a.startSector, count); break;
    case PLAYER_MOVIE_LOOP: ::mwPlyStartFnameRangeLp(player, v->getPath(), a.startSector, count); break;
    }
    return true;
}

bool FileManager::ADXT_StartFname(_adx_talk* adxt, const char* path) {
    return startPlayer(PLAYER_AUDIO, adxt, path);
}

bool FileManager::ADXT_StartFnameLp(_adx_talk* adxt, const char* path) {
    return startPlayer(PLAYER_AUDIO_LOOP, adxt, path);
}

bool FileManager::mwPlyStartFname(void* ply, const char* path) { return startPlayer(PLAYER_MOVIE, ply, path); }

bool FileManager::mwPlyStartFnameLp(void* ply, const char* path) {
    return startPlayer(PLAYER_MOVIE_LOOP, ply, path);
}

}  // namespace corvell
