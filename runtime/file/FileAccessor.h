// corvell::FileAccessor: reads a file, or a range of its sectors, in whole
// sectors. corvell::FileAccessorADX does it through the kit's file layer.
// All positions and sizes are in sectors, relative to the accessor's range.
#pragma once

#include <cstdint>

#include "device/kit/AdxFile.h"

namespace corvell {

class FileAccessor {
public:
    struct OpenInfo {
        int32_t startSector;
        int32_t sectorCount;
    };
    enum SeekMethod : int32_t {
        SEEK_FROM_START = 0,
        SEEK_FROM_CURRENT = 1,
        SEEK_FROM_END = 2,
    };
    // getStatus
    enum STATUS : int32_t {
        STATUS_IDLE = 0,
        STATUS_BUSY = 1,
        STATUS_DONE = 2,
        STATUS_ERROR = 3,
    };

    FileAccessor() = default;
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // The whole file (no info) or the given range of it.
    virtual bool open(const char* path, OpenInfo* info, bool ownsHandle) = 0;
    virtual void close() = 0;
    virtual int32_t getSize() = 0;
    virtual int32_t seek(int32_t offset, SeekMethod method) = 0;
    // Starts a read; completion shows in getStatus after later execute calls.
    virtual void readRequest(void* buffer, int32_t sectors) = 0;
    // Blocking read: the sectors read, or -1.
    virtual int32_t read(void* buffer, int32_t sectors) = 0;
    virtual void stopRequest() = 0;
    virtual void stop() = 0;
    virtual bool execute() = 0;
    virtual int32_t getStatus() = 0;
    virtual void setRange(int32_t start, int32_t length) = 0;
    virtual bool isOpened() = 0;
    virtual ADXF getRawHandle() = 0;
    virtual ~FileAccessor() = default;
    virtual int32_t tell() = 0;
};

class FileAccessorADX : public FileAccessor {
public:
    FileAccessorADX() = default;
    ~FileAccessorADX() override;

    bool open(const char* path, OpenInfo* info, bool ownsHandle) override;
    void close() override;
    int32_t getSize() override;
    int32_t seek(int32_t offset, SeekMethod method) override;
    void readRequest(void* buffer, int32_t sectors) override;
    int32_t read(void* buffer, int32_t sectors) override;
    void stopRequest() override;
    void stop() override;
    bool execute() override;
    int32_t getStatus() override;
    void setRange(int32_t start, int32_t length) override;
    bool isOpened() override;
    ADXF getRawHandle() override;
    int32_t tell() override;

    // Sectors the last completed read delivered (fewer than asked at the end
    // of the range).
    int32_t getReadSectorCount();

private:
    void refreshStatus();

    int32_t status = STATUS_IDLE;
    bool ownsHandle = true;
    int32_t rangeStart = 0;
    int32_t rangeLength = 0;
    ADXF handle = nullptr;
};

// The kit's status codes 0 to 4 as accessor statuses.
extern const int32_t sg_status_tbl[5];

}  // namespace corvell
