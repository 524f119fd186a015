// pelorin::MemoryStream: reads a caller's buffer, writes into a growing buffer.
#pragma once

#include <cstdint>

#include "runtime/object/Extensible.h"
#include "runtime/object/Stream.h"

namespace pelorin {

class MemoryStream : public Stream {
public:
    // Reads shorter than a cache line are plain copies; longer ones go
    // through kiv::Platform::fastMemCopy.
    static constexpr uint32_t kSmallRead = 64;

    MemoryStream() = default;

    // The buffer is borrowed: it must outlive the reads and is never freed here.
    void initializeReadBuffer(const uint8_t* data, uint32_t length);
    // Empties the write buffer; reserves at least reserve bytes.
    void initializeWriteBuffer(uint32_t reserve);

    bool isTerminated() const override;
    uint32_t _read(void* destination, uint32_t n) override;
    uint32_t _write(const void* source, uint32_t n) override;
    void _flush() override;

    // What has been written; the owner reads the bytes from here directly.
    Extensible<unsigned char>& getWriteBuffer() { return writeBuffer; }
    const Extensible<unsigned char>& getWriteBuffer() const { return writeBuffer; }
    // Passes over up to n bytes of the read buffer (a byte taken by peek
    // counts as the first); returns how many it passed.
    uint32_t skip(uint32_t n);

    uint32_t getReadLength() const { return readLength; }
    uint32_t getReadPosition() const { return readPosition; }

protected:
    int64_t _getRemainingSize() const override { return readLength - readPosition; }

    const uint8_t* readData = nullptr;
    uint32_t readLength = 0;
    uint32_t readPosition = 0;
    Extensible<unsigned char> writeBuffer;
};

}  // namespace pelorin
