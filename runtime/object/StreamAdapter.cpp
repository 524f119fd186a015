/*
 * Forwards mode, state and availability to an inner stream, and handles attaching, releasing and
 * the header shared by the compressed kinds. Once failed is set, the adapter reports itself
 * unavailable and terminated, so a bad header ends reading before any data is decoded.
 */
#include "runtime/object/StreamAdapter.h"

namespace pelorin {

bool StreamAdapter::isAvailable() const {
    if (failed != 0 || inner == nullptr) return false;
    return inner->isAvailable();
}

bool StreamAdapter::isTerminated() const {
    if (failed != 0 || inner == nullptr) return true;
    return inner->isTerminated();
}

Stream::STREAM_MODE StreamAdapter::getStreamMode() const {
    return inner != nullptr ? inner->getStreamMode() : STREAM_MODE_NONE;
}

void StreamAdapter::setStreamMode(STREAM_MODE) {}

Stream::STREAM_STATE StreamAdapter::getStreamState() const {
    return inner != nullptr ? inner->getStreamState() : STREAM_STATE_NONE;
}

void StreamAdapter::setStreamState(STREAM_STATE) {}

bool StreamAdapter::hasWriteError() const { return failed != 0 || inner == nullptr || inner->hasWriteError(); }

void StreamAdapter::attach(Stream* innerStream, bool owns) {
    detach();
    inner = innerStream;
    ownsInner = owns;
}

void StreamAdapter::detach() {
    if (inner == nullptr) return;
    Stream* s = inner;
    inner = nullptr;
    s->flush();
    if (ownsInner) delete s;
}

// Virtual dispatch would not reach a derived detach from here, so the call names this class's
// version. It does nothing if a derived destructor has already detached.
StreamAdapter::~StreamAdapter() { StreamAdapter::detach(); }

void StreamAdapter::attachCompressedHeader(Stream* innerStream, bool owns, uint8_t type) {
    // The qualified call avoids recursion: a compressed kind's own attach override leads into this
    // method.
    StreamAdapter::attach(innerStream, owns);
    if (inner == nullptr || inner->getStreamState() != STREAM_STATE_READY) {
        failed = 1;
        return;
    }
    const uint8_t header[4] = {'K', 'Q', type, 0};
    STREAM_MODE m = inner->getStreamMode();
    if (m == STREAM_MODE_WRITE) {
        if (inner->write(header, 4) != 4) failed = 1;
    } else if (m == STREAM_MODE_READ) {
        // The fourth byte is not examined.
        uint8_t h[4] = {};
        if (inner->read(h, 4) != 4 || h[0] != header[0] || h[1] != header[1] || h[2] != header[2]) failed = 1;
    }
}

}  // namespace pelorin
