// corvell::Volume: a named source of files (the plain file system, or an
// archive), and corvell::VolumeISO, the plain one.
#pragma once

#include <cstdint>

#include "runtime/file/File.h"
#include "runtime/object/NonCopyable.h"

namespace corvell {

class FileAccessorADX;

class Volume : public pelorin::NonCopyable {
public:
    // Room of the path field, terminator included.
    static constexpr uint32_t kPathSize = 256;
    static constexpr uint32_t kDefaultSectorSize = 2048;

    Volume();
    virtual ~Volume();

    virtual bool open(const char* path, uint32_t sectorSize) = 0;
    virtual void close() = 0;
    virtual bool setCurrentDirectory(const char* path) = 0;
    virtual char* getCurrentDirectory(char* buffer, int32_t size) = 0;
    // The accessor the read step uses for queued requests; it may be shared by
    // every file of the volume, and is given back with closeAsyncAccessor.
    virtual FileAccessorADX* getAsyncAccessor(const char* path, File::ATTR_INFO* attributes) = 0;
    // An accessor private to one file; the file manager closes and deletes it.
    virtual FileAccessorADX* createSyncAccessor(const char* path, File::ATTR_INFO* attributes) = 0;
    virtual void closeAsyncAccessor(FileAccessorADX* accessor) = 0;
    virtual bool getFileAttribute(const char* path, File::ATTR_INFO* attributes) = 0;

    // Empty for the plain volume; an archive volume's container file.
    const char* getPath() const { return path; }
    uint32_t getSectorSize() const { return sectorSize; }

protected:
    // False (and the path emptied) when it does not fit the field.
    bool setPath(const char* p);
    void setSectorSize(uint32_t s) { sectorSize = s; }

private:
    char path[kPathSize];
    uint32_t sectorSize;
};

class VolumeISO : public Volume {
public:
    VolumeISO() = default;
    ~VolumeISO() override;

    // The path is not kept. Only the kit's own sector size can be used: every
    // size and read of the volume is counted in the kit's sectors.
    bool open(const char* path, uint32_t sectorSize) override;
    void close() override;
    bool setCurrentDirectory(const char* path) override;
    char* getCurrentDirectory(char* buffer, int32_t size) override;
    FileAccessorADX* getAsyncAccessor(const char* path, File::ATTR_INFO* attributes) override;
    FileAccessorADX* createSyncAccessor(const char* path, File::ATTR_INFO* attributes) override;
    void closeAsyncAccessor(FileAccessorADX* accessor) override;
    bool getFileAttribute(const char* path, File::ATTR_INFO* attributes) override;

private:
    FileAccessorADX* openAccessor(const char* path, File::ATTR_INFO* attributes);
};

}  // namespace corvell
