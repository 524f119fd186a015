// pelorin::StreamAdapter: a stream that filters another stream (the inner one).
#pragma once

#include <cstdint>

#include "runtime/object/Stream.h"

namespace pelorin {

// Mode and state are always the inner stream's. A kind reads and writes the
// inner stream through its read and write, sets failed when attach finds the
// inner stream unusable or its header wrong, and implements _read, _write and
// _flush.
class StreamAdapter : public Stream {
public:
    StreamAdapter() = default;

    bool isAvailable() const override;
    bool isTerminated() const override;
    STREAM_MODE getStreamMode() const override;
    void setStreamMode(STREAM_MODE m) override;
    STREAM_STATE getStreamState() const override;
    void setStreamState(STREAM_STATE s) override;
    // What an adapter's write returns is not the bytes it took (a compressor
    // returns what reached the inner stream), so it answers from the inner
    // stream: a write error there, or no usable inner stream at all.
    bool hasWriteError() const override;

    // Lets the current inner stream go (detach), then takes the new one; with
    // owns set the adapter destroys it when it lets it go.
    virtual void attach(Stream* innerStream, bool owns);
    // Flushes the inner stream, destroys it when owned, and forgets it.
    virtual void detach();

    ~StreamAdapter() override;

    Stream* getInnerStream() const { return inner; }

protected:
    // The compressed kinds open with "KQ", their type byte and a zero byte:
    // written in write mode, checked in read mode; failed is set when the
    // inner stream is unusable or the header is short or wrong.
    void attachCompressedHeader(Stream* innerStream, bool owns, uint8_t type);

    bool ownsInner = false;
    int32_t failed = 0;
    Stream* inner = nullptr;
};

}  // namespace pelorin
