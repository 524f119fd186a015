/*
 * Finds, reads, appends and replaces named chunks in files, turning cabinet paths into host paths
 * before the system calls. Reading and setting share the same start: check that the file opens,
 * pad the name to four bytes and let locate scan for it. Reading then copies the body out, while
 * setting either rebuilds the file around the new chunk or adds the chunk at the end. No
 * descriptor is kept between calls, so each call opens the file anew.
 */
#include "cabinet/amChunkData.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "cabinet/amMisc.h"
#include "device/board/Devices.h"

int32_t amChunkDataContext = 0;
int32_t amChunkDataDebugLevel = 0;
const char* amChunkDataVersion = "\namChunkData Ver.0.20 Build:Feb 27 2007 19:51:28\n";

namespace {

#define CHUNK_SAY(...) amDebugSay(amChunkDataDebugLevel, __VA_ARGS__)

constexpr uint32_t kHeaderSize = 8;
constexpr size_t kPiece = 4096;

struct Chunk {
    uint64_t start;    // the identifier's offset
    uint32_t length;   // the body's stated length
};

// The host path of a cabinet path: the temporary folders through their
// seam, anything else as it is. Empty when a temporary path climbs out of
// its folder or the folder has no host.
std::string hostPath(const std::string& path) {
    const char* folder = nullptr;
    for (const char* f : {"/tmp", "/var/tmp"}) {
        size_t n = std::strlen(f);
        // The character after the folder name must be a '/' or the end, so "/tmpfile" is not taken
        // for something inside "/tmp".
        if (path.compare(0, n, f) == 0 && (path.size() == n || path[n] == '/')) folder = f;
    }
    if (!folder) return path;
    std::string rest = path.substr(std::strlen(folder));
    // Walks the rest one "/name" part at a time and compares whole parts, so "/..a" passes.
    // "/tmp/a/../b" is refused although it would stay inside the folder.
    for (size_t at = 0; at < rest.size();) {
        size_t next = rest.find('/', at + 1);
        if (next == std::string::npos) next = rest.size();
        if (rest.compare(at, next - at, "/..") == 0) return std::string();
        at = next;
    }
    device::TempFolders* temp = device::devices().temp;
    const char* base = temp ? temp->hostFolder(folder) : nullptr;
    return base ? std::string(base) + rest : std::string();
}

// The part before the last '/'; false without one.
bool directoryOf(const std::string& path, std::string* directory) {
    // "/file" gives an empty directory and true, "file" an empty directory and false; the result
    // tells the two apart.
    size_t slash = path.rfind('/');
    *directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    return slash != std::string::npos;
}

// The identifier's 4 bytes; a shorter name is padded with zeros.
void identifier(const char* name, char out[4]) {
    // The result has no terminating NUL and must be compared by length. Names longer than four
    // characters are cut.
    std::memset(out, 0, 4);
    std::memcpy(out, name, strnlen(name, 4));
}

// Bytes read at offset (fewer only at the end of the file), or -1.
ssize_t readAt(int fd, void* buffer, size_t count, uint64_t offset) {
    // pread leaves the descriptor's own position alone, so callers can jump between offsets. Short
    // reads are continued and interrupted ones retried, which lets callers take a short count as
    // the end of the file.
    auto* p = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    while (got < count) {
        ssize_t n = pread(fd, p + got, count - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += size_t(n);
    }
    return ssize_t(got);
}

bool writeAll(int fd, const void* data, size_t count) {
    auto* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        ssize_t n = write(fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        // A write that makes no progress counts as a failure; otherwise the loop could run
        // forever.
        if (n <= 0) return false;
        p += n;
        count -= size_t(n);
    }
    return true;
}

// The first place the identifier occurs, at any byte offset, and the
// length after it: 0, -3 when absent or cut before its length, -2 on a
// read error.
int32_t locate(int fd, const char name[4], Chunk* chunk) {
    // The 3 extra bytes make neighbouring windows overlap, so an identifier lying across a window
    // border is still found.
    uint8_t piece[kPiece + 3];
    uint64_t offset = 0;
    for (;;) {
        ssize_t n = readAt(fd, piece, sizeof(piece), offset);
        if (n < 0) return -2;
        if (n < 4) return -3;
        for (ssize_t i = 0; i + 4 <= n; ++i) {
            if (std::memcmp(piece + i, name, 4) != 0) continue;
            chunk->start = offset + uint64_t(i);
            uint8_t b[4];
            // The length is read from the file again because it may lie beyond the current window.
            ssize_t m = readAt(fd, b, 4, chunk->start + 4);
            if (m < 0) return -2;
            if (m < 4) return -3;
            // The bytes 00 00 01 02 give a length of 258. The function header writes the same
            // order.
            chunk->length = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
            return 0;
        }
        // A full window of 4099 bytes advances by 4096, the number of positions just tested. At
        // the end of the file the step leaves 3 bytes, so the next read is under 4 and the search
        // ends with -3.
        offset += uint64_t(n - 3);
    }
}

void header(const char name[4], uint32_t length, uint8_t out[kHeaderSize]) {
    std::memcpy(out, name, 4);
    out[4] = uint8_t(length >> 24);
    out[5] = uint8_t(length >> 16);
    out[6] = uint8_t(length >> 8);
    out[7] = uint8_t(length);
}

// Copies from..to (to: the end of the file when UINT64_MAX) of in to out.
bool copyRange(int in, int out, uint64_t from, uint64_t to) {
    uint8_t piece[kPiece];
    while (from < to) {
        size_t want = size_t(std::min<uint64_t>(sizeof(piece), to - from));
        ssize_t n = readAt(in, piece, want, from);
        if (n < 0) return false;
        // Running out of input is normal only for a copy to the end of the file. In a bounded copy
        // it means that the file is shorter than expected, so the copy fails.
        if (n == 0) return to == UINT64_MAX;
        if (!writeAll(out, piece, size_t(n))) return false;
        from += uint64_t(n);
    }
    return true;
}

int32_t append(const std::string& host, const char name[4], const void* data, uint32_t length) {
    int fd = open(host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return -2;
    uint8_t head[kHeaderSize];
    header(name, length, head);
    // An empty body writes the header alone, so data may be null when length is 0.
    bool ok = writeAll(fd, head, sizeof(head)) && (length == 0 || writeAll(fd, data, length));
    // Write errors can surface as late as close, so its result counts too.
    if (close(fd) != 0) ok = false;
    return ok ? 0 : -2;
}

// The old file with the chunk at chunk replaced, written whole under the
// temporary name, then renamed over the old one.
int32_t replace(const std::string& path, const std::string& host, int in, const Chunk& chunk, const char name[4],
                const void* data, uint32_t length) {
    std::string directory, hostDirectory;
    bool slashed = directoryOf(path, &directory);
    directoryOf(host, &hostDirectory);
    bool hostSlashed = host.find('/') != std::string::npos;
    // This name is in cabinet terms and serves only the messages below; the file work uses
    // hostTemp. Both lie in the target's folder because rename cannot move a file between file
    // systems.
    std::string temp = slashed ? directory + "/vorntemp" : std::string("vorntemp");
    std::string hostTemp = hostSlashed ? hostDirectory + "/vorntemp" : std::string("vorntemp");

    // A temporary left by an earlier run, or anything planted there, is
    // removed rather than followed or written through.
    unlink(hostTemp.c_str());
    int out = open(hostTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        int error = errno;
        CHUNK_SAY("amChunkDataSet : Failed Open Temp File[%s]\n", temp.c_str());
        CHUNK_SAY("amChunkDataSet : errno = %d\n", error);
        return -2;
    }
    uint8_t head[kHeaderSize];
    header(name, length, head);
    // The first byte after the old chunk: start 100 and length 20 give 128. The sum is formed in
    // 64 bits, so a large 32-bit length does not wrap it.
    uint64_t oldEnd = chunk.start + kHeaderSize + chunk.length;
    // Part before the chunk, new header, new body, part after it. The new body may differ in
    // length from the old one. fsync comes before the rename so that the name does not move to a
    // file whose data has not reached the disk.
    bool ok = copyRange(in, out, 0, chunk.start) && writeAll(out, head, sizeof(head)) &&
              (length == 0 || writeAll(out, data, length)) && copyRange(in, out, oldEnd, UINT64_MAX) &&
              fsync(out) == 0;
    if (close(out) != 0) ok = false;
    if (!ok || rename(hostTemp.c_str(), host.c_str()) != 0) {
        // On failure only the temporary is removed; the old file still stands under its name with
        // its old contents.
        unlink(hostTemp.c_str());
        return -2;
    }
    return 0;
}

}  // namespace

int32_t amChunkDataInit() {
    amChunkDataContext = 1;
    return 0;
}

int32_t amChunkDataExit() {
    amChunkDataContext = 0;
    return 0;
}

int32_t amChunkDataCheckFile(const char* path) {
    if (!path) return -6;
    std::string host = hostPath(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
    int fd = host.empty() ? -1 : open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -2;
    close(fd);
    return 0;
}

int32_t amChunkDataCreateFile(const char* path) {
    if (!path) return -6;
    std::string host = hostPath(path);
    if (host.empty()) return -2;
    std::string directory;
    directoryOf(path, &directory);
    // Without a '/', or with the file directly under the root, there is no folder to make.
    if (!directory.empty()) {
        std::string hostDirectory = hostPath(directory);
        struct stat st;
        if (hostDirectory.empty()) return -2;
        if (stat(hostDirectory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            if (mkdir(hostDirectory.c_str(), 0755) != 0) return -2;
        }
    }
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return -2;
    close(fd);
    return 0;
}

int32_t amChunkDataDeleteFile(const char* path) {
    // This must come before hostPath: it turns back a null path, from which no std::string may be
    // built.
    int32_t r = amChunkDataCheckFile(path);
    if (r != 0) return r;
    return unlink(hostPath(path).c_str()) == 0 ? 0 : -2;
}

int32_t amChunkDataGet(const char* path, const char* name, void* buffer, uint32_t* length) {
    return amChunkDataGetWithPosition(path, name, buffer, length, nullptr, nullptr);
}

int32_t amChunkDataGetWithPosition(const char* path, const char* name, void* buffer, uint32_t* length,
                                   uint32_t* start, int32_t* end) {
    if (!path || !name || !length || (!buffer && *length > 0)) return -6;
    int32_t r = amChunkDataCheckFile(path);
    if (r != 0) return r;
    if (start) *start = 0;
    if (end) *end = 0;
    int fd = open(hostPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -2;
    char id[4];
    identifier(name, id);
    Chunk chunk{};
    r = locate(fd, id, &chunk);
    if (r == 0 && chunk.start > uint64_t(INT32_MAX) - kHeaderSize - chunk.length) r = -1;
    // Set before the capacity test, so a caller whose buffer is too small still learns where the
    // chunk starts.
    if (r == 0 && start) *start = uint32_t(chunk.start);
    if (r == 0 && chunk.length > *length) r = -1;
    if (r == 0) {
        ssize_t n = readAt(fd, buffer, chunk.length, chunk.start + kHeaderSize);
        if (n < 0) {
            r = -2;
        } else {
            // When the file ends early, end marks where the data stopped, the buffer holds the
            // part that was read and *length keeps the capacity. With start 100, length 20 and a
            // 118-byte file, end is 118 and the result -5.
            if (end) *end = int32_t(chunk.start + kHeaderSize + uint64_t(n));
            if (uint32_t(n) < chunk.length)
                r = -5;
            else
                *length = chunk.length;
        }
    }
    close(fd);
    return r;
}

int32_t amChunkDataSet(const char* path, const char* name, const void* data, uint32_t length) {
    if (!path || !name || (!data && length > 0)) return -6;
    int32_t r = amChunkDataCheckFile(path);
    if (r != 0) return r;
    std::string host = hostPath(path);
    int in = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        // Saved at once, since the debug output may change errno.
        int error = errno;
        CHUNK_SAY("amChunkDataSet : Failed Open Data File[%s]\n", path);
        CHUNK_SAY("amChunkDataSet : errno = %d\n", error);
        return -2;
    }
    char id[4];
    identifier(name, id);
    Chunk chunk{};
    r = locate(in, id, &chunk);
    if (r == 0) {
        struct stat st;
        // The old chunk must lie wholly inside the file before it is replaced; otherwise the file
        // is left untouched.
        if (fstat(in, &st) != 0)
            r = -2;
        else if (chunk.start + kHeaderSize + chunk.length > uint64_t(st.st_size))
            r = -5;
        else
            r = replace(path, host, in, chunk, id, data, length);
    } else if (r == -3) {
        // Only a missing chunk leads to an append. After a read error nothing is written.
        r = append(host, id, data, length);
    }
    close(in);
    return r;
}

int32_t amChunkDataGetDirectoryPath(const char* path, char* directory) {
    if (!path || !directory) return -6;
    std::string d;
    bool slashed = directoryOf(path, &d);
    // Copies the terminating NUL as well. The text is the cabinet path's folder, not the host's.
    std::memcpy(directory, d.c_str(), d.size() + 1);
    return slashed ? 0 : -1;
}
