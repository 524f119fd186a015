// pelorin::StreamAdapterLZW: LZW compression of the stream written through it,
// decompression of the stream read through it.
#pragma once

#include <cstdint>

#include "runtime/object/StreamAdapter.h"

namespace pelorin {

// The compressed stream: "KQ", the type byte 2 and a zero byte, then codes up
// to the end of the inner stream (no length, no clear code, no end code).
// Codes are 9 to 12 bits wide, packed most significant bit first; the last
// byte is completed with zero bits. Codes 0 to 255 are the single bytes,
// codes from 256 are assigned in order to a string seen so far plus one byte.
// The encoder widens after assigning code 511, 1023 and 2047, and when it has
// assigned code 4095 it forgets every assigned code and starts again at 256
// with 9 bits; the decoder, which learns each string one code later, follows
// the same rules one step behind.
//
// Use: initialize, attach (writes or checks the header), then initializeWrite
// or initializeRead by the inner stream's mode. The encoder may be fed in
// pieces of any size and the decoder read in pieces of any size: the bytes
// are the same. Destroying the adapter finishes a stream being written.
class StreamAdapterLZW : public StreamAdapter {
public:
    static constexpr int32_t kCodeLimit = 4096;
    // The longest string a code can stand for is 3840 bytes; undelivered
    // bytes of one string are kept in a buffer of this size.
    static constexpr uint32_t kStringBytes = 4096;

    StreamAdapterLZW() = default;
    ~StreamAdapterLZW() override;

    // Releases any tables held, then prepares the coder of the inner stream's
    // mode (nothing without an inner stream; the argument is not used).
    bool initialize(STREAM_MODE m);
    // Releases whatever tables and buffers are held.
    void terminate();
    // False when memory ran out (the adapter is then failed).
    bool initializeRead();
    void terminateRead();
    bool initializeWrite();
    void terminateWrite();

    // Writes ("KQ", 2, 0) or checks the header by the inner stream's mode; a
    // missing or unready inner stream, a short header or a wrong one marks the
    // adapter failed.
    void attach(Stream* innerStream, bool owns) override;

    bool isTerminated() const override;
    // Stops at the end of the data, and for good at a code the stream cannot
    // hold (isCorrupt then tells). Bytes of the destination past the count
    // delivered may have been overwritten.
    uint32_t _read(void* destination, uint32_t n) override;
    // Returns the compressed bytes that reached the inner stream in this call.
    uint32_t _write(const void* source, uint32_t n) override;
    // Writing: emits the last code and the last partial byte and ends the
    // stream (once; later writes are refused), then flushes the inner stream.
    void _flush() override;

    bool isCorrupt() const { return corrupt; }

private:
    // The encoder's strings form a tree: a string's one-byte extensions are
    // its children, in the order they were made. An entry's code is its index;
    // index 0 is never a child, so 0 links nothing.
    struct WriteEntry {
        uint16_t firstChild;
        uint16_t nextSibling;
        uint8_t byte;
    };
    // The decoder's strings: the last byte and the string without it.
    struct ReadEntry {
        uint16_t parent;
        uint16_t length;
        uint8_t byte;
        uint8_t first;
    };

    bool allocateBlock();
    bool drainBlock();
    void putCode(uint32_t c);

    WriteEntry* writeTable = nullptr;
    // Encoder: the code of the string matched so far; -1 before the first byte.
    int32_t current = -1;
    ReadEntry* readTable = nullptr;
    // Decoder: where each code's string last stood in the caller's buffer, as
    // 1 + its offset in all bytes delivered; only a place inside the current
    // read's destination is used (copied from), others are rebuilt by links.
    uint64_t* readPlace = nullptr;
    uint64_t delivered = 0;
    // Decoder: bytes of the last string that did not fit the caller's buffer.
    uint8_t* output = nullptr;
    uint8_t* outputNext = nullptr;
    int32_t pendingCount = 0;
    // Decoder: the next code is the first of the stream or of a restart,
    // always a single byte.
    bool first = true;
    int32_t byteBits = 8;
    int32_t startWidth = 9;
    int32_t width = 9;
    int32_t readBitCount = 0;
    int32_t writeBitCount = 0;
    uint8_t firstByte = 0;
    uint64_t readBits = 0;
    uint32_t writeBits = 0;
    int32_t nextCode = 256;
    int32_t codeLimit = kCodeLimit;
    int32_t firstFreeCode = 256;
    int32_t lastSingleCode = 255;
    int32_t code = 0;
    int32_t previousCode = 0;

    // Reading: compressed bytes taken from the inner stream ahead of the
    // decoder (the data runs to the inner stream's end). Writing: output
    // waiting for one write to the inner stream.
    uint8_t* block = nullptr;
    uint32_t blockPosition = 0;
    uint32_t blockLength = 0;
    uint32_t callWritten = 0;
    // Reading: a code the stream cannot hold was met; nothing more is read.
    bool corrupt = false;
    // Writing: the stream has been ended, or the inner stream took fewer bytes
    // than given.
    bool finished = false;
    bool writeFailed = false;
};

}  // namespace pelorin
