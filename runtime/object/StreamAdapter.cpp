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

StreamAdapter::~StreamAdapter() { StreamAdapter::detach(); }

}  // namespace pelorin
