// _sStorage: whole-file reads with the C library's streams under an optional
// directory prefix, and path splitting.
#pragma once

#include <cstdint>
#include <cstdio>

struct _sFileInfo {
    FILE* fp = nullptr;
};

class _sStorage {
public:
    static constexpr uint32_t kPathLength = 4096;   // terminator included

    // Opens prefix + name for reading; a null name counts as empty. A path
    // that does not fit kPathLength, or a file that cannot be opened, leaves
    // a null stream.
    static void openFile(const char* name, _sFileInfo* info);
    static void closeFile(_sFileInfo* info);
    // Reads size bytes into the buffer as one item; nothing on a null stream.
    static void readFile(_sFileInfo* info, void* buffer, uint32_t size);
    // Has no effect.
    static void seekFile(_sFileInfo* info, long offset);
    // The size of the open file, its position kept; 0 for a null stream.
    static long getFileSize(_sFileInfo* info);
    // The prefix becomes "<executable directory>/<dir>/"; a prefix that would
    // not fit is refused and the old one stays.
    static void changeDirectory(const char* dir);
    static const char* getDirectory();
    // The writers below take the capacity of the caller's buffer (4096 when
    // not given); a result that does not fit leaves the buffer empty.
    static void createFullPathFileName(char* dest, const char* name, uint32_t capacity = kPathLength);
    // The part after the last '/' or '\\'; the whole path when it has none.
    static void getFileName(char* dest, const char* path, uint32_t capacity = kPathLength);
    // The part up to and including the last '/' or '\\'; empty when none.
    static void getPath(char* dest, const char* path, uint32_t capacity = kPathLength);
};

extern char g_current_dir[_sStorage::kPathLength];
