#include "runtime/object/MemoryStream.h"

#include <cstring>

#include "runtime/platform/Platform.h"

namespace pelorin {

void MemoryStream::initializeReadBuffer(const uint8_t* data, uint32_t length) {
    flush();
    mode = STREAM_MODE_READ;
    state = STREAM_STATE_READY;
    readData = data;
    readLength = data != nullptr ? length : 0;
    readPosition = 0;
}

void MemoryStream::initializeWriteBuffer(uint32_t reserve) {
    flush();
    mode = STREAM_MODE_WRITE;
    state = STREAM_STATE_READY;
    writeError = false;
    writeBuffer.setSize(0);
    writeBuffer.setReserve(reserve);
}

uint32_t MemoryStream::skip(uint32_t n) {
    if (n == 0) return 0;
    uint32_t passed = 0;
    if (lookAhead >= 0) {
        lookAhead = -1;
        passed = 1;
        --n;
    }
    uint32_t left = readPosition < readLength ? readLength - readPosition : 0;
    uint32_t k = n < left ? n : left;
    readPosition += k;
    return passed + k;
}

bool MemoryStream::isTerminated() const {
    if (!isAvailable()) return true;
    // A byte taken by peek is still to be delivered.
    return readData != nullptr && readPosition == readLength && lookAhead < 0;
}

uint32_t MemoryStream::_read(void* destination, uint32_t n) {
    if (readPosition >= readLength) return 0;
    uint32_t left = readLength - readPosition;
    uint32_t k = n < left ? n : left;
    // The typed reads take 1 to 4 bytes at a time: a plain copy, which stays
    // in the cache the next read comes from. Streaming stores pay off only
    // for blocks that are not read again soon.
    if (k < kSmallRead) {
        std::memcpy(destination, readData + readPosition, k);
    } else {
        kiv::Platform::fastMemCopy(destination, readData + readPosition, k);
    }
    readPosition += k;
    return k;
}

uint32_t MemoryStream::_write(const void* source, uint32_t n) {
    if (n == 0) return 0;
    return writeBuffer.append(static_cast<const unsigned char*>(source), n) ? n : 0;
}

void MemoryStream::_flush() {}

}  // namespace pelorin
