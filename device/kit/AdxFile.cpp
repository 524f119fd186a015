// The kit's file layer: handles over host files or sector ranges of them,
// reads carried out by the main step. Every kit implementation shares it.
#include "device/kit/AdxFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "device/kit/FileLayer.h"

// buffer, count, stepsLeft and stopRequested describe a read only while status is
// ADXF_STAT_READING. position stays within 0..sectors, which ADXF_ReadNw relies on when it
// shortens a request.
struct ADXF_OBJ {
    int fd = -1;
    // The handle's first sector within the file and its length in sectors.
    int64_t base = 0;
    int32_t sectors = 0;
    int32_t position = 0;
    int32_t status = ADXF_STAT_STOP;
    int32_t lastRead = 0;
    // The read in flight.
    uint8_t* buffer = nullptr;
    int32_t count = 0;
    int32_t stepsLeft = 0;
    bool stopRequested = false;
};

namespace {

// Guards the handle list, the counters below and the fields of every listed handle. It is held
// during the file reads too, so other calls wait until a main step has finished.
std::mutex gLock;
std::vector<ADXF_OBJ*> gHandles;
int32_t gLatency = 1;
int32_t gFailures = 0;
int64_t gMainSteps = 0;

// Only handles the layer gave out and has not taken back are used; anything
// else is treated as no handle.
ADXF_OBJ* live(ADXF adxf) {
    if (adxf == nullptr) return nullptr;
    // Compares pointer values without dereferencing, so a closed handle can be passed in. The
    // caller must hold gLock and keep it while using the result.
    return std::find(gHandles.begin(), gHandles.end(), adxf) != gHandles.end() ? adxf : nullptr;
}

ADXF openHandle(const char* fname, bool ranged, int32_t start, int32_t count) {
    if (fname == nullptr || fname[0] == '\0') return nullptr;
    if (ranged && (start < 0 || count < 0)) return nullptr;
    int fd = ::open(fname, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Rounds up so that a partial last sector counts: 5000 bytes give (5000 + 2047) / 2048 = 3
    // sectors.
    int64_t fileSectors = (static_cast<int64_t>(st.st_size) + ADXF_SECTOR_SIZE - 1) / ADXF_SECTOR_SIZE;
    int64_t base = 0;
    int64_t sectors = fileSectors;
    if (ranged) {
        // The sum is made in 64 bits, as two large int32_t values could overflow. A range may end
        // exactly at the last sector: in a 3-sector file, start 1 with count 2 is accepted and
        // count 3 is refused.
        if (static_cast<int64_t>(start) + count > fileSectors) {
            ::close(fd);
            return nullptr;
        }
        base = start;
        sectors = count;
    }
    // Positions and sizes are handed out as int32_t, so a file with more sectors than that cannot
    // be represented.
    if (sectors > INT32_MAX) {
        ::close(fd);
        return nullptr;
    }
    ADXF_OBJ* h = new (std::nothrow) ADXF_OBJ;
    if (h == nullptr) {
        ::close(fd);
        return nullptr;
    }
    h->fd = fd;
    h->base = base;
    h->sectors = static_cast<int32_t>(sectors);
    // The lock is needed only from here, since no other thread can see the handle before it is
    // listed.
    std::lock_guard<std::mutex> lock(gLock);
    gHandles.push_back(h);
    return h;
}

// Carries out the read in flight: whole sectors, zeros past the file's end.
void transfer(ADXF_OBJ* h) {
    // Runs under gLock with a count already limited to the handle's size. For a 5000-byte file
    // read whole, want is 6144, the loop gets 5000 bytes and the last 1144 are zeroed.
    uint64_t want = static_cast<uint64_t>(h->count) * ADXF_SECTOR_SIZE;
    off_t offset = static_cast<off_t>((h->base + h->position) * ADXF_SECTOR_SIZE);
    uint64_t got = 0;
    while (got < want) {
        // pread may return fewer bytes than asked, so each pass continues at buffer and file
        // offsets advanced by got.
        ssize_t n = pread(h->fd, h->buffer + got, static_cast<size_t>(want - got), offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        // A failure leaves position and lastRead as they were, though bytes from earlier passes
        // may already be in the buffer.
        if (n < 0) {
            h->status = ADXF_STAT_ERROR;
            h->buffer = nullptr;
            return;
        }
        if (n == 0) break;
        got += static_cast<uint64_t>(n);
    }
    std::memset(h->buffer + got, 0, static_cast<size_t>(want - got));
    h->position += h->count;
    h->lastRead = h->count;
    h->status = ADXF_STAT_READEND;
    h->buffer = nullptr;
}

// Drops the read without touching position or lastRead, so the same sectors can be requested
// again. A handle that is not reading keeps its status, including READEND or ERROR.
void stopRead(ADXF_OBJ* h) {
    if (h->status != ADXF_STAT_READING) return;
    h->buffer = nullptr;
    h->stopRequested = false;
    h->status = ADXF_STAT_STOP;
}

}  // namespace

ADXF ADXF_Open(const char* fname, void*) { return openHandle(fname, false, 0, 0); }

ADXF ADXF_OpenRange(const char* fname, void*, int32_t startSector, int32_t sectorCount) {
    return openHandle(fname, true, startSector, sectorCount);
}

void ADXF_Close(ADXF adxf) {
    std::lock_guard<std::mutex> lock(gLock);
    ADXF_OBJ* h = live(adxf);
    if (h == nullptr) return;
    // A read in flight needs no separate cancelling: transfers happen only in stepFiles, under
    // this same lock and for listed handles.
    gHandles.erase(std::find(gHandles.begin(), gHandles.end(), h));
    ::close(h->fd);
    delete h;
}

int32_t ADXF_GetFsizeSct(ADXF adxf) {
    std::lock_guard<std::mutex> lock(gLock);
    ADXF_OBJ* h = live(adxf);
    return h != nullptr ? h->sectors : -1;
}

int32_t ADXF_Seek(ADXF adxf, int32_t sector, int32_t origin) {
    std::lock_guard<std::mutex> lock(gLock);
    ADXF_OBJ* h = live(adxf);
    if (h == nullptr || h->status == ADXF_STAT_READING) return -1;
    // Widened so that adding the position or size cannot overflow before the clamp. With 10
    // sectors, ADXF_SEEK_END and -3 give 7, and +5 is clamped to 10; an origin that is neither CUR
    // nor END counts from the start.
    int64_t target = sector;
    if (origin == ADXF_SEEK_CUR) target += h->position;
    else if (origin == ADXF_SEEK_END) target += h->sectors;
    h->position = static_cast<int32_t>(std::clamp<int64_t>(target, 0, h->sectors));
    return h->position;
}

int32_t ADXF_Tell(ADXF adxf) {
    std::lock_guard<std::mutex> lock(gLock);
    ADXF_OBJ* h = live(adxf);
    return h != nullptr ? h->position : -1;
}

int32_t ADXF_ReadNw(ADXF adxf, int32_t sectorCount, void* buffer) {
    std::lock_guard<std::mutex> lock(gLock);
    ADXF_OBJ* h = live(adxf);
    if (h == nullptr || h->status == ADXF_STAT_READING) return -1;
    if (sectorCount < 0 || buffer == nullptr) {
        h->status = ADXF_STAT_ERROR;
        return -1;
    }
    // With 10 sectors and position 8, a request for 5 becomes 2. At the end it becomes 0, and the
    // read still passes through READING and completes with READEND and no sectors.
    h->count = std::min(sectorCount, h->sectors - h->position);
    h->buffer = static_cast<uint8_t*>(buffer);
    // The latency is copied here, so a later setReadLatency affects only reads started after it.
    h->stepsLeft = gLatency;
    h->stopRequested = false;
    h->status = ADXF_STAT_READING;
    return h->count;
}

void ADXF_StopNw(ADXF adxf) {
    std::lock_guard<std::mutex> lock(gLock);
    ADXF_OBJ* h = live(adxf);
    // Only marks the read; the status stays READING until stepFiles sees the flag.
    if (h != nullptr && h->status == ADXF_STAT_READING) h->stopRequested = true;
}

void ADXF_Stop(ADXF adxf) {
    std::lock_guard<std::mutex> lock(gLock);
    ADXF_OBJ* h = live(adxf);
    if (h != nullptr) stopRead(h);
}

int32_t ADXF_GetStat(ADXF adxf) {
    std::lock_guard<std::mutex> lock(gLock);
    ADXF_OBJ* h = live(adxf);
    return h != nullptr ? h->status : ADXF_STAT_NONE;
}

int32_t ADXF_GetNumReadSct(ADXF adxf) {
    std::lock_guard<std::mutex> lock(gLock);
    ADXF_OBJ* h = live(adxf);
    // A stopped or failed read does not reset this, so it still reports the last read that
    // completed.
    return h != nullptr ? h->lastRead : -1;
}

namespace device::kit {

void stepFiles() {
    std::lock_guard<std::mutex> lock(gLock);
    ++gMainSteps;
    for (ADXF_OBJ* h : gHandles) {
        if (h->status != ADXF_STAT_READING) continue;
        // Tested before the countdown, so a read that would fall due in this very step is dropped
        // without writing to its buffer.
        if (h->stopRequested) {
            stopRead(h);
            continue;
        }
        // With a latency of 1 the count reaches 0 in the first step and the read runs at once;
        // with 3 it goes 2, 1, 0 and runs in the third.
        if (--h->stepsLeft > 0) continue;
        // A planned failure is used up only by a read that is due, not by waiting or stopped ones.
        // When several are due in one step, the handles opened first take the failures.
        if (gFailures > 0) {
            --gFailures;
            h->buffer = nullptr;
            h->status = ADXF_STAT_ERROR;
            continue;
        }
        transfer(h);
    }
}

void setReadLatency(int32_t mainSteps) {
    std::lock_guard<std::mutex> lock(gLock);
    gLatency = std::max(mainSteps, 1);
}

void failReads(int32_t count) {
    std::lock_guard<std::mutex> lock(gLock);
    gFailures = std::max(count, 0);
}

int32_t openHandleCount() {
    std::lock_guard<std::mutex> lock(gLock);
    return static_cast<int32_t>(gHandles.size());
}

int64_t fileStepCount() {
    std::lock_guard<std::mutex> lock(gLock);
    return gMainSteps;
}

}  // namespace device::kit
