/*
 * Implements the stream primitives over one C library FILE handle. Opening first resets the stream
 * through close, then sets mode and state. Reads, writes and flushes do nothing without a handle,
 * and _flush records failures in writeError.
 */
#include "runtime/object/FileStream.h"

#include <sys/stat.h>

#include "runtime/platform/Platform.h"

namespace pelorin {

bool FileStream::open(const char* path, STREAM_MODE m) {
    // Must come before the assignments below, because close resets mode and state.
    close();
    if (m != STREAM_MODE_READ && m != STREAM_MODE_WRITE) {
        mode = STREAM_MODE_NONE;
        state = STREAM_STATE_ERROR;
        return false;
    }
    mode = m;
    writeError = false;
    if (m == STREAM_MODE_READ) size = kiv::Platform::getFileSize(path);
    file = path != nullptr ? std::fopen(path, m == STREAM_MODE_READ ? "rb" : "wb") : nullptr;
    state = file != nullptr ? STREAM_STATE_READY : STREAM_STATE_ERROR;
    return file != nullptr;
}

void FileStream::close() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    mode = STREAM_MODE_NONE;
    state = STREAM_STATE_NONE;
    // A byte peeked from this file must not reach the reader of the next one.
    lookAhead = -1;
}

bool FileStream::isTerminated() const {
    if (!isAvailable()) return true;
    // feof turns true only after a read has tried to pass the end: taking exactly 10 bytes from a
    // 10-byte file still leaves this false.
    return file == nullptr || std::feof(file) != 0;
}

uint32_t FileStream::getStreamSize() const { return size; }

uint32_t FileStream::_read(void* destination, uint32_t n) {
    if (file == nullptr) return 0;
    return static_cast<uint32_t>(std::fread(destination, 1, n, file));
}

uint32_t FileStream::_write(const void* source, uint32_t n) {
    if (file == nullptr) return 0;
    return static_cast<uint32_t>(std::fwrite(source, 1, n, file));
}

void FileStream::_flush() {
    // A full disk often shows only here, when the C library's buffer goes out.
    if (file != nullptr && (std::fflush(file) != 0 || std::ferror(file) != 0)) writeError = true;
}

FileStream::~FileStream() { close(); }

int64_t FileStream::_getRemainingSize() const {
    if (file == nullptr || mode != STREAM_MODE_READ) return -1;
    struct stat st;
    // Pipes and devices have no fixed length, so they report -1.
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    long at = std::ftell(file);
    if (at < 0) return -1;
    // At position 40 of a 100-byte file this gives 60; a file cut shorter than the position gives
    // 0.
    return st.st_size > at ? static_cast<int64_t>(st.st_size - at) : 0;
}

}  // namespace pelorin
