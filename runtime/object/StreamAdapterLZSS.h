// pelorin::StreamAdapterLZSS: LZSS compression of the stream written through
// it, decompression of the stream read through it.
#pragma once

#include <cstdint>

#include "runtime/object/StreamAdapter.h"

namespace pelorin {

// The compressed stream: "KQ", the type byte 1 and a zero byte, then groups
// up to the end of the inner stream (no length, no end marker). A group is a
// flag byte, read from bit 0 up (1 = literal), and up to 8 items: a literal
// byte, or a reference b0 b1 to window position b0 | (b1 & 0xF0) << 4 of
// length (b1 & 0x0F) + 3. The 4096-byte window starts zero-filled with its
// write position at 4078, and every byte produced goes into it.
//
// Use: initialize(STREAM_MODE_NONE), attach (writes or checks the header),
// then initializeWrite or initializeRead by the inner stream's mode. The
// encoder may be fed in pieces of any size and the decoder read in pieces of
// any size: the bytes are the same. Destroying the adapter finishes a stream
// being written.
class StreamAdapterLZSS : public StreamAdapter {
public:
    static constexpr int32_t kWindowSize = 4096;
    static constexpr int32_t kLookAhead = 18;
    // Window bytes kept: positions 0 to 16 are mirrored past the end so that
    // comparisons of 18-byte strings never wrap.
    static constexpr int32_t kWindowBytes = kWindowSize + kLookAhead - 1;
    static constexpr int32_t kStartPosition = kWindowSize - kLookAhead;
    // Matches of this length or shorter are written as literals.
    static constexpr int32_t kThreshold = 2;
    // "No node" in the search trees; right[kWindowSize + 1 + b] is the root of
    // the tree of strings starting with byte b.
    static constexpr int32_t kNil = kWindowSize;

    StreamAdapterLZSS() = default;
    ~StreamAdapterLZSS() override;

    // Allocates the window when there is none; READ also resets the decoder,
    // WRITE the encoder. False when memory ran out (the adapter is then failed).
    bool initialize(STREAM_MODE m);
    void terminate();
    bool initializeRead();
    bool initializeWrite();
    void terminateWrite();

    // Writes ("KQ", 1, 0) or checks the header by the inner stream's mode; a
    // missing or unready inner stream, a short header or a wrong one marks the
    // adapter failed.
    void attach(Stream* innerStream, bool owns) override;

    bool isTerminated() const override;
    uint32_t _read(void* destination, uint32_t n) override;
    // Returns the compressed bytes that reached the inner stream in this call.
    uint32_t _write(const void* source, uint32_t n) override;
    // Writing: encodes the rest of the look-ahead and ends the stream (once;
    // later writes are refused), then flushes the inner stream.
    void _flush() override;

    uint32_t getDecodedTotal() const { return decodedTotal; }

protected:
    void _initializeTree();
    // Inserts the string at window position r and leaves its longest earlier
    // match in matchPosition and matchLength. Of several equally long matches
    // it is the one highest in the tree, which depends on the order of every
    // insertion, removal and replacement so far: neither the nearest nor the
    // farthest in 29% (text) to 55% (table records) of the ties. A faster
    // search that must keep the encoder's output has to keep this tree,
    // shape included.
    void _insertNode(int32_t r);
    void _deleteNode(int32_t p);

private:
    // Filling the first look-ahead, taking in the bytes that replace the item
    // emitted last (each item is emitted as soon as its bytes are in), ended.
    enum : int32_t { WRITE_FILL = 0, WRITE_REPLACE = 2, WRITE_DONE = 3 };

    bool allocateBlock();
    void emitItem();
    void appendGroup();
    void advanceWithoutByte();
    bool drainBlock();
    bool fillBlock(uint32_t need);

    uint8_t* window = nullptr;
    int32_t matchPosition = 0;
    int32_t matchLength = 0;
    uint32_t decodedTotal = 0;
    int32_t* parent = nullptr;
    int32_t* left = nullptr;
    int32_t* right = nullptr;
    int32_t writeStep = WRITE_FILL;
    uint32_t flags = 0;
    int32_t copyPosition = 0;
    // Decoder: bytes of the current reference still to copy. Encoder: bytes
    // in the look-ahead.
    int32_t remaining = 0;
    int32_t writePosition = kStartPosition;
    int32_t oldest = 0;
    int32_t lastMatchLength = 0;
    int32_t replaced = 0;
    uint8_t group[17] = {};
    int32_t groupLength = 1;
    int32_t toFill = 0;
    uint8_t mask = 1;

    // Reading: compressed bytes taken from the inner stream ahead of the
    // decoder (the data runs to the inner stream's end, so reading ahead
    // takes nothing that belongs to anyone else). Writing: finished groups
    // waiting for one write to the inner stream.
    uint8_t* block = nullptr;
    uint32_t blockPosition = 0;
    uint32_t blockLength = 0;
    // Writing: compressed bytes that reached the inner stream in this call.
    uint32_t callWritten = 0;
    // Writing: the inner stream took fewer bytes than given; the stream is
    // incomplete and the encoder stops.
    bool writeFailed = false;
};

}  // namespace pelorin
