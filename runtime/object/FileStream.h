// pelorin::FileStream: a file of the C library's standard I/O.
#pragma once

#include <cstdint>
#include <cstdio>

#include "runtime/object/Stream.h"

namespace pelorin {

class FileStream : public Stream {
public:
    FileStream() = default;

    // Closes any open file, then opens path for reading ("rb") or writing
    // ("wb"). False with state STREAM_STATE_ERROR when the file did not open.
    bool open(const char* path, STREAM_MODE m);
    void close();

    bool isTerminated() const override;
    uint32_t getStreamSize() const override;
    uint32_t _read(void* destination, uint32_t n) override;
    uint32_t _write(const void* source, uint32_t n) override;
    void _flush() override;
    ~FileStream() override;

protected:
    // Known for a regular file open for reading; -1 otherwise.
    int64_t _getRemainingSize() const override;

    FILE* file = nullptr;
    uint32_t size = 0;
};

}  // namespace pelorin
