#include <cstdio>
#include <cstring>

#include "servicemenu/viewer/Viewer.h"

namespace {

// Joins directory and name into out when the path fits; a '/' goes between
// them unless the directory is empty or ends in one.
bool joinPath(const char* dir, size_t dirLength, const char* name, char* out, size_t outSize) {
    bool slash = dirLength > 0 && dir[dirLength - 1] != '/';
    size_t nameLength = std::strlen(name);
    size_t total = dirLength + (slash ? 1 : 0) + nameLength;
    if (total >= outSize) return false;
    std::memcpy(out, dir, dirLength);
    size_t at = dirLength;
    if (slash) out[at++] = '/';
    std::memcpy(out + at, name, nameLength);
    out[total] = '\0';
    return true;
}

bool opens(const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

// Each directory of the list with the name; true at the first that opens.
bool tryEach(const char* directories, const char* name, char* out, size_t outSize) {
    const char* dir = directories;
    for (;;) {
        const char* end = std::strchr(dir, ';');
        size_t length = end != nullptr ? static_cast<size_t>(end - dir) : std::strlen(dir);
        if (joinPath(dir, length, name, out, outSize) && opens(out)) return true;
        if (end == nullptr) return false;
        dir = end + 1;
    }
}

}  // namespace

int _sViewer::searchFile(const char* directories, const char* name, char* out, size_t outSize) {
    if (directories == nullptr || name == nullptr || out == nullptr || outSize == 0) return 0;
    if (tryEach(directories, name, out, outSize)) return 1;
    // Without a folder in the name the second pass would try the same paths.
    const char* slash = std::strchr(name, '/');
    if (slash != nullptr && tryEach(directories, slash + 1, out, outSize)) return 1;
    out[0] = '\0';
    return 0;
}
