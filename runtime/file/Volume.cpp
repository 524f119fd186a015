/*
 * Holds the path and sector size common to volumes, and implements the plain volume, which has no
 * directory of its own. Each lookup there opens the file through a new accessor, and its size
 * comes from the accessor's sector count. Asynchronous and synchronous accessors are made the same
 * way and are private to one caller.
 */
#include "runtime/file/Volume.h"

#include <cstring>

#include "runtime/file/FileAccessor.h"

namespace corvell {

Volume::Volume() : sectorSize(kDefaultSectorSize) { path[0] = '\0'; }

Volume::~Volume() = default;

// At most 255 characters fit beside the terminator. A null path counts as empty and succeeds.
bool Volume::setPath(const char* p) {
    size_t n = p != nullptr ? std::strlen(p) : 0;
    if (n >= kPathSize) {
        path[0] = '\0';
        return false;
    }
    std::memcpy(path, p != nullptr ? p : "", n);
    path[n] = '\0';
    return true;
}

VolumeISO::~VolumeISO() = default;

bool VolumeISO::open(const char*, uint32_t size) {
    setPath("");
    if (size != static_cast<uint32_t>(ADXF_SECTOR_SIZE)) return false;
    setSectorSize(size);
    return true;
}

void VolumeISO::close() {}

bool VolumeISO::setCurrentDirectory(const char*) { return false; }

char* VolumeISO::getCurrentDirectory(char*, int32_t) { return nullptr; }

// The attributes are written on success only. The exact byte length is not known here: 3 sectors
// of 2048 bytes give 6144 as both size and stored size, with no coding.
FileAccessorADX* VolumeISO::openAccessor(const char* path, File::ATTR_INFO* attributes) {
    FileAccessorADX* accessor = new FileAccessorADX;
    if (accessor == nullptr) return nullptr;
    if (!accessor->open(path, nullptr, true)) {
        delete accessor;
        return nullptr;
    }
    // Sizes are whole sectors; a file too large for a 32-bit size (with the
    // margins its buffers add) cannot be loaded.
    uint64_t bytes = static_cast<uint64_t>(accessor->getSize()) * getSectorSize();
    if (bytes > File::kMaximumSize) {
        delete accessor;
        return nullptr;
    }
    if (attributes != nullptr) {
        attributes->encryption = 0;
        attributes->compression = 0;
        attributes->startSector = 0;
        attributes->size = static_cast<uint32_t>(bytes);
        attributes->storedSize = static_cast<uint32_t>(bytes);
    }
    return accessor;
}

FileAccessorADX* VolumeISO::getAsyncAccessor(const char* path, File::ATTR_INFO* attributes) {
    return openAccessor(path, attributes);
}

FileAccessorADX* VolumeISO::createSyncAccessor(const char* path, File::ATTR_INFO* attributes) {
    return openAccessor(path, attributes);
}

void VolumeISO::closeAsyncAccessor(FileAccessorADX* accessor) {
    if (accessor == nullptr) return;
    accessor->close();
    delete accessor;
}

// Opens the file just to learn its size, then closes it again.
bool VolumeISO::getFileAttribute(const char* path, File::ATTR_INFO* attributes) {
    FileAccessorADX* accessor = openAccessor(path, attributes);
    if (accessor == nullptr) return false;
    accessor->close();
    delete accessor;
    return true;
}

}  // namespace corvell
