/*
 * Reads sectors through one kit file handle and turns the kit's status codes into the accessor's
 * own. Positions are relative to a range that setRange places inside the handle's file, so a file
 * within a container can be read as if it stood alone. A blocking read starts like a requested
 * one, then keeps calling execute() until the status leaves busy.
 */
#include <algorithm>

#include "runtime/file/FileAccessor.h"

namespace corvell {

// Indexed by the kit's code: 2 becomes busy and 3 done, while 0 and 4 both count as errors.
const int32_t sg_status_tbl[5] = {
    FileAccessor::STATUS_ERROR, FileAccessor::STATUS_IDLE, FileAccessor::STATUS_BUSY,
    FileAccessor::STATUS_DONE,  FileAccessor::STATUS_ERROR,
};

FileAccessorADX::~FileAccessorADX() { close(); }

bool FileAccessorADX::open(const char* path, OpenInfo* info, bool owns) {
    close();
    ADXF h = info == nullptr ? ADXF_Open(path, nullptr)
                             : ADXF_OpenRange(path, nullptr, info->startSector, info->sectorCount);
    if (h == nullptr) return false;
    handle = h;
    ownsHandle = owns;
    setRange(0, ADXF_GetFsizeSct(handle));
    refreshStatus();
    return true;
}

// A handle that is not owned is neither closed nor cleared, so isOpened() stays true for it.
void FileAccessorADX::close() {
    if (handle != nullptr && ownsHandle) {
        ADXF_Close(handle);
        handle = nullptr;
    }
}

int32_t FileAccessorADX::getSize() { return ADXF_GetFsizeSct(handle); }

int32_t FileAccessorADX::seek(int32_t offset, SeekMethod method) {
    int64_t target;
    switch (method) {
    case SEEK_FROM_START: target = static_cast<int64_t>(rangeStart) + offset; break;
    case SEEK_FROM_CURRENT: target = static_cast<int64_t>(ADXF_Tell(handle)) + offset; break;
    case SEEK_FROM_END: target = static_cast<int64_t>(rangeStart) + rangeLength + offset; break;
    default: target = rangeStart; break;
    }
    // With a range start of 100 and a length of 50, an offset of 20 from the end gives 170, is cut
    // to 150, and returns 50.
    target = std::clamp<int64_t>(target, rangeStart, static_cast<int64_t>(rangeStart) + rangeLength);
    ADXF_Seek(handle, static_cast<int32_t>(target), ADXF_SEEK_SET);
    return static_cast<int32_t>(target - rangeStart);
}

int32_t FileAccessorADX::tell() { return ADXF_Tell(handle) - rangeStart; }

void FileAccessorADX::readRequest(void* buffer, int32_t sectors) {
    ADXF_ReadNw(handle, sectors, buffer);
    refreshStatus();
}

int32_t FileAccessorADX::read(void* buffer, int32_t sectors) {
    int32_t started = ADXF_ReadNw(handle, sectors, buffer);
    refreshStatus();
    if (started < 0) return -1;
    // Idle means no read is in flight (it could not start, or was stopped):
    // waiting for done or error would never end.
    while (status == STATUS_BUSY) execute();
    return status == STATUS_DONE ? ADXF_GetNumReadSct(handle) : -1;
}

void FileAccessorADX::stopRequest() {
    ADXF_StopNw(handle);
    refreshStatus();
}

void FileAccessorADX::stop() {
    ADXF_Stop(handle);
    refreshStatus();
}

bool FileAccessorADX::execute() {
    ADXM_ExecMain();
    refreshStatus();
    return true;
}

int32_t FileAccessorADX::getStatus() {
    refreshStatus();
    return status;
}

// Also moves the position to the start of the range; FileManager::startRead relies on this, as it
// does not seek itself.
void FileAccessorADX::setRange(int32_t start, int32_t length) {
    rangeStart = start;
    rangeLength = length;
    ADXF_Seek(handle, rangeStart, ADXF_SEEK_SET);
}

bool FileAccessorADX::isOpened() { return handle != nullptr; }

ADXF FileAccessorADX::getRawHandle() { return handle; }

int32_t FileAccessorADX::getReadSectorCount() { return ADXF_GetNumReadSct(handle); }

void FileAccessorADX::refreshStatus() {
    int32_t kit = ADXF_GetStat(handle);
    // A code outside 0 to 4 counts as an error and does not index the table.
    status = kit >= 0 && kit <= 4 ? sg_status_tbl[kit] : STATUS_ERROR;
}

}  // namespace corvell
