// pelorin::Stream: a sequential byte source or sink with a one-byte look-ahead.
#pragma once

#include <cstdint>

#include "runtime/object/NonCopyable.h"

namespace pelorin {

class Stream : public NonCopyable {
public:
    enum STREAM_MODE : int32_t {
        STREAM_MODE_NONE = 0,
        STREAM_MODE_READ = 1,
        STREAM_MODE_WRITE = 2,
    };
    enum STREAM_STATE : int32_t {
        STREAM_STATE_NONE = 0,
        STREAM_STATE_READY = 1,
        STREAM_STATE_ERROR = 2,
    };

    Stream() = default;

    virtual bool isAvailable() const;
    virtual bool isTerminated() const = 0;
    virtual STREAM_MODE getStreamMode() const;
    virtual void setStreamMode(STREAM_MODE m);
    virtual STREAM_STATE getStreamState() const;
    virtual void setStreamState(STREAM_STATE s);
    virtual uint32_t getStreamSize() const;
    // The kinds' own transfers; callers use read, write and flush.
    virtual uint32_t _read(void* destination, uint32_t n) = 0;
    virtual uint32_t _write(const void* source, uint32_t n) = 0;
    virtual void _flush() = 0;
    virtual ~Stream() = default;

    // Delivers a pending look-ahead byte first; returns the bytes delivered,
    // fewer than n at the end of the data.
    uint32_t read(void* destination, uint32_t n);
    uint32_t write(const void* source, uint32_t n);
    // Flushes the kind's buffers and drops a pending look-ahead byte.
    void flush();
    // The next byte (0 to 255), kept for the following read; -1 at the end of
    // the data, where nothing is kept.
    int32_t peek();

    // How many bytes reads can still deliver, or -1 when the stream cannot
    // tell (filters, pipes). Readers of untrusted data check counts against it
    // before they allocate.
    int64_t getRemainingSize() const;

    // True once a write took fewer bytes than it was given, or the kind could
    // not pass its buffered bytes on; cleared when the kind opens the stream
    // again. Writers check it after their last write and flush, because a
    // buffered sink (a file) may only fail when it flushes.
    virtual bool hasWriteError() const { return writeError; }

protected:
    // The kind's part of getRemainingSize, look-ahead not counted.
    virtual int64_t _getRemainingSize() const { return -1; }

    STREAM_MODE mode = STREAM_MODE_NONE;
    STREAM_STATE state = STREAM_STATE_NONE;
    int32_t lookAhead = -1;
    bool writeError = false;
};

}  // namespace pelorin
