/*
 * Builds paths from a shared directory prefix and reads files through C streams. changeDirectory
 * sets the prefix in g_current_dir from the work directory, and openFile and
 * createFullPathFileName put it before the name they are given. A null stream in _sFileInfo means
 * "not open", and the other file calls test for it, so a failed open can be followed by them
 * without a check.
 */
#include "src/system/Storage.h"

#include <cstring>

#include "src/system/System.h"

char g_current_dir[_sStorage::kPathLength] = "";

namespace {

// Writes the given pieces one after another into dest when all of them fit;
// otherwise dest becomes empty (when it has room for that) and false.
bool join(char* dest, uint32_t capacity, const char* a, size_t na, const char* b, size_t nb) {
    if (dest == nullptr || capacity == 0) return false;
    // Equality is refused too, since the terminator needs a byte: a capacity of 8 takes 7
    // characters.
    if (na + nb >= capacity) {
        dest[0] = '\0';
        return false;
    }
    // memmove lets dest overlap the first piece, so getFileName and getPath can write back into
    // the path they read.
    std::memmove(dest, a, na);
    std::memmove(dest + na, b, nb);
    dest[na + nb] = '\0';
    return true;
}

// Index just past the last separator, 0 when there is none.
size_t afterLastSeparator(const char* path) {
    size_t at = 0;
    for (size_t i = 0; path[i] != '\0'; ++i) {
        // For "a/b/c.txt" the result is 4: getFileName copies from there and gives "c.txt",
        // getPath copies up to there and gives "a/b/".
        if (path[i] == '/' || path[i] == '\\') at = i + 1;
    }
    return at;
}

}  // namespace

void _sStorage::openFile(const char* name, _sFileInfo* info) {
    if (info == nullptr) return;
    // Cleared first, so each early return below leaves the stream null. A stream still open in
    // info has to be closed by the caller beforehand.
    info->fp = nullptr;
    if (name == nullptr) name = "";
    char full[kPathLength];
    if (!join(full, sizeof full, g_current_dir, std::strlen(g_current_dir), name, std::strlen(name))) return;
    info->fp = std::fopen(full, "r");
}

void _sStorage::closeFile(_sFileInfo* info) {
    if (info == nullptr || info->fp == nullptr) return;
    std::fclose(info->fp);
    info->fp = nullptr;
}

void _sStorage::readFile(_sFileInfo* info, void* buffer, uint32_t size) {
    if (info == nullptr || info->fp == nullptr || buffer == nullptr || size == 0) return;
    // A short read leaves the rest of the buffer as it was; callers take the
    // size from getFileSize.
    size_t items = std::fread(buffer, size, 1, info->fp);
    (void)items;
}

void _sStorage::seekFile(_sFileInfo*, long) {}

// Measures by moving to the end and back, so a read in progress continues where it was.
long _sStorage::getFileSize(_sFileInfo* info) {
    if (info == nullptr || info->fp == nullptr) return 0;
    long at = std::ftell(info->fp);
    std::fseek(info->fp, 0, SEEK_END);
    long size = std::ftell(info->fp);
    std::fseek(info->fp, at, SEEK_SET);
    return size;
}

void _sStorage::changeDirectory(const char* dir) {
    if (dir == nullptr) dir = "";
    const char* work = _sSystem::getWorkDirectory();
    size_t nw = std::strlen(work);
    size_t nd = std::strlen(dir);
    // Counts both slashes; the terminator needs one byte more, hence >=. "/opt/app" with "data"
    // gives 8 + 1 + 4 + 1 = 14 characters, "/opt/app/data/".
    if (nw + 1 + nd + 1 >= kPathLength) return;
    char* p = g_current_dir;
    // The work directory is copied, so a later change to it reaches the prefix only at the next
    // changeDirectory.
    std::memcpy(p, work, nw);
    p += nw;
    *p++ = '/';
    std::memcpy(p, dir, nd);
    p += nd;
    *p++ = '/';
    *p = '\0';
}

// This is the live buffer, whose text changes with the next successful changeDirectory.
const char* _sStorage::getDirectory() { return g_current_dir; }

void _sStorage::createFullPathFileName(char* dest, const char* name, uint32_t capacity) {
    if (name == nullptr) name = "";
    join(dest, capacity, g_current_dir, std::strlen(g_current_dir), name, std::strlen(name));
}

void _sStorage::getFileName(char* dest, const char* path, uint32_t capacity) {
    if (path == nullptr) path = "";
    size_t at = afterLastSeparator(path);
    join(dest, capacity, path + at, std::strlen(path + at), "", 0);
}

void _sStorage::getPath(char* dest, const char* path, uint32_t capacity) {
    if (path == nullptr) path = "";
    join(dest, capacity, path, afterLastSeparator(path), "", 0);
}
