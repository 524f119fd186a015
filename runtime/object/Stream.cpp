/*
 * Puts a one-byte look-ahead and a lasting write-error flag on top of the transfers that each kind
 * of stream implements. peek fetches a byte into lookAhead, and read hands it out before asking
 * the kind for more.
 */
#include "runtime/object/Stream.h"

namespace pelorin {

bool Stream::isAvailable() const { return mode != STREAM_MODE_NONE && state == STREAM_STATE_READY; }

Stream::STREAM_MODE Stream::getStreamMode() const { return mode; }

void Stream::setStreamMode(STREAM_MODE m) { mode = m; }

Stream::STREAM_STATE Stream::getStreamState() const { return state; }

void Stream::setStreamState(STREAM_STATE s) { state = s; }

uint32_t Stream::getStreamSize() const { return 0; }

uint32_t Stream::read(void* destination, uint32_t n) {
    if (n == 0) return 0;
    if (lookAhead >= 0) {
        auto* d = static_cast<uint8_t*>(destination);
        d[0] = static_cast<uint8_t>(lookAhead);
        lookAhead = -1;
        // With a byte peeked, a read of 4 asks the kind for 3 and can return between 1 and 4.
        return n == 1 ? 1 : 1 + _read(d + 1, n - 1);
    }
    return _read(destination, n);
}

uint32_t Stream::write(const void* source, uint32_t n) {
    uint32_t w = _write(source, n);
    if (w < n) writeError = true;
    return w;
}

void Stream::flush() {
    _flush();
    lookAhead = -1;
}

int32_t Stream::peek() {
    if (lookAhead >= 0) return lookAhead;
    uint8_t b = 0;
    if (_read(&b, 1) != 1) return -1;
    lookAhead = b;
    return lookAhead;
}

int64_t Stream::getRemainingSize() const {
    int64_t n = _getRemainingSize();
    if (n < 0) return -1;
    // The peeked byte has already left the kind's count but is still to be delivered.
    return lookAhead >= 0 ? n + 1 : n;
}

}  // namespace pelorin
