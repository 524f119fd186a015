/*
 * Turns bytes into variable-width LZW codes on the way to an inner stream, and codes back into
 * bytes on the way from it. initialize picks the coder by the inner stream's mode, and _read or
 * _write returns 0 until that coder's table and the shared block exist. _write walks a tree of
 * known strings, putCode packs the codes into the block and drainBlock passes them on; _flush ends
 * the stream. _read refills the block, unpacks codes and rebuilds strings from its own table. Both
 * sides must widen and restart at matching codes, since the stream carries no mark for either.
 */
#include "runtime/object/StreamAdapterLZW.h"

#include <cstring>

#include "runtime/platform/Platform.h"

namespace pelorin {

namespace {

// Bytes of the read-ahead (reading) or output (writing) block.
constexpr uint32_t kBlockSize = 16384;


}  // namespace

// flush comes first because _flush can emit the last code only while the table, the block and the
// inner stream are still held.
StreamAdapterLZW::~StreamAdapterLZW() {
    flush();
    terminate();
    StreamAdapter::detach();
}

bool StreamAdapterLZW::initialize(STREAM_MODE) {
    // Tables of an earlier use are released, not forgotten.
    terminate();
    // True does not mean a coder is ready: without an inner stream, or in another mode, the tables
    // stay null.
    if (inner == nullptr) return true;
    STREAM_MODE m = getStreamMode();
    if (m == STREAM_MODE_READ) return initializeRead();
    if (m == STREAM_MODE_WRITE) return initializeWrite();
    return true;
}

// The block serves both directions, so it is freed here and not in terminateRead or
// terminateWrite. Output still waiting in it is dropped, not written.
void StreamAdapterLZW::terminate() {
    terminateRead();
    terminateWrite();
    kiv::Platform::free(block);
    block = nullptr;
    blockPosition = blockLength = 0;
}

bool StreamAdapterLZW::allocateBlock() {
    if (block == nullptr) block = static_cast<uint8_t*>(kiv::Platform::malloc(kBlockSize));
    if (block == nullptr) {
        failed = 1;
        return false;
    }
    blockPosition = blockLength = 0;
    return true;
}

bool StreamAdapterLZW::initializeRead() {
    // Buffers already held are reused. After a failure, those that were allocated stay until
    // terminateRead or terminate frees them.
    if (readTable == nullptr)
        readTable = static_cast<ReadEntry*>(kiv::Platform::malloc(kCodeLimit * sizeof(ReadEntry)));
    if (readPlace == nullptr)
        readPlace = static_cast<uint64_t*>(kiv::Platform::malloc(kCodeLimit * sizeof(uint64_t)));
    if (output == nullptr) output = static_cast<uint8_t*>(kiv::Platform::malloc(kStringBytes));
    if (readTable == nullptr || readPlace == nullptr || output == nullptr || !allocateBlock()) {
        failed = 1;
        return false;
    }
    // Entries from 256 are written when assigned and read only after that.
    for (int32_t i = 0; i < 256; ++i) {
        uint8_t b = static_cast<uint8_t>(i);
        // A single byte is its own first and last byte, with length 1. Its parent is not followed,
        // as the link walk in _read stops at codes below 256.
        readTable[i] = ReadEntry{0, 1, b, b};
    }
    outputNext = output;
    pendingCount = 0;
    delivered = 0;
    readBitCount = 0;
    codeLimit = kCodeLimit;
    byteBits = 8;
    startWidth = 9;
    firstFreeCode = 256;
    firstByte = 0;
    previousCode = 0;
    code = 0;
    width = startWidth;
    nextCode = firstFreeCode;
    readBits = 0;
    first = true;
    corrupt = false;
    return true;
}

void StreamAdapterLZW::terminateRead() {
    kiv::Platform::free(readTable);
    readTable = nullptr;
    kiv::Platform::free(readPlace);
    readPlace = nullptr;
    kiv::Platform::free(output);
    output = outputNext = nullptr;
    pendingCount = 0;
}

bool StreamAdapterLZW::initializeWrite() {
    if (writeTable == nullptr)
        writeTable = static_cast<WriteEntry*>(kiv::Platform::malloc(kCodeLimit * sizeof(WriteEntry)));
    if (writeTable == nullptr || !allocateBlock()) {
        failed = 1;
        return false;
    }
    // Every link must start at 0, which ends a child list; assigned codes get their byte later.
    for (int32_t i = 0; i < kCodeLimit; ++i)
        writeTable[i] = WriteEntry{0, 0, i < 256 ? static_cast<uint8_t>(i) : uint8_t(0)};
    writeBits = 0;
    writeBitCount = 0;
    codeLimit = kCodeLimit;
    byteBits = 8;
    startWidth = 9;
    firstFreeCode = 256;
    lastSingleCode = 255;
    current = -1;
    first = true;
    nextCode = firstFreeCode;
    width = startWidth;
    finished = false;
    writeFailed = false;
    return true;
}

void StreamAdapterLZW::terminateWrite() {
    kiv::Platform::free(writeTable);
    writeTable = nullptr;
}

void StreamAdapterLZW::attach(Stream* innerStream, bool owns) {
    attachCompressedHeader(innerStream, owns, 2);
}

bool StreamAdapterLZW::isTerminated() const {
    // The inner stream may be at its end while decoded bytes, read-ahead bytes or a whole code are
    // still held here, so those are checked first. Fewer bits than one code's width cannot yield a
    // byte.
    if (failed == 0 && inner != nullptr && getStreamMode() == STREAM_MODE_READ) {
        if (corrupt) return true;
        if (pendingCount > 0 || blockPosition < blockLength || readBitCount >= width) return false;
    }
    return StreamAdapter::isTerminated();
}

uint32_t StreamAdapterLZW::_read(void* destination, uint32_t n) {
    if (n == 0 || !isAvailable() || getStreamMode() != STREAM_MODE_READ || readTable == nullptr ||
        block == nullptr || corrupt)
        return 0;
    auto* dest = static_cast<uint8_t*>(destination);
    ReadEntry* const t = readTable;
    uint64_t* const place = readPlace;
    // Places are 1 + an offset in all bytes delivered; those above base lie in
    // this call's destination, at dest + place - 1 - base.
    const uint64_t base = delivered;
    uint32_t out = 0;
    // The decoder state is worked on in locals. The loop is left only by break, so that the
    // write-back after it runs.
    uint64_t acc = readBits;
    uint32_t count = static_cast<uint32_t>(readBitCount);
    uint32_t w = static_cast<uint32_t>(width);
    uint32_t next = static_cast<uint32_t>(nextCode);
    uint32_t prev = static_cast<uint32_t>(previousCode);
    uint32_t c = static_cast<uint32_t>(code);
    // Where the previous code's string was delivered (0: not in dest).
    uint64_t prevPlace = 0;

    for (;;) {
        // Left-over bytes go out before another code is taken. Past the out == n test, output is
        // therefore empty and free for the next long string.
        if (pendingCount > 0) {
            uint32_t k = n - out < static_cast<uint32_t>(pendingCount) ? n - out : static_cast<uint32_t>(pendingCount);
            std::memcpy(dest + out, outputNext, k);
            out += k;
            outputNext += k;
            pendingCount -= static_cast<int32_t>(k);
            if (pendingCount == 0) outputNext = output;
        }
        if (out == n) break;

        if (count < w) {
            // A byte is added only while at most 56 bits are held, so the 64-bit accumulator never
            // loses unread bits.
            while (count <= 56 && blockPosition < blockLength) {
                acc = (acc << 8) | block[blockPosition++];
                count += 8;
            }
            if (count < w) {
                // The read-ahead is used up; the bits held are at most filler.
                if (inner->isTerminated()) break;
                blockPosition = 0;
                blockLength = inner->read(block, kBlockSize);
                if (blockLength == 0) break;
                continue;
            }
        }
        count -= w;
        // The mask removes bits of earlier codes, which stay in acc above count.
        c = static_cast<uint32_t>(acc >> count) & ((1u << w) - 1);

        // With no previous string there is nothing to assign, so this code skips the table update
        // below.
        if (first) {
            if (c > 255) {
                corrupt = true;
                break;
            }
            prevPlace = base + out + 1;
            dest[out++] = static_cast<uint8_t>(c);
            prev = c;
            firstByte = static_cast<uint8_t>(c);
            next = static_cast<uint32_t>(firstFreeCode);
            first = false;
            continue;
        }
        // The encoder is one assignment ahead, so a code equal to next is valid and anything above
        // it is not.
        if (c > next) {
            corrupt = true;
            break;
        }

        uint64_t here = 0;
        if (c < 256) {
            here = base + out + 1;
            dest[out++] = static_cast<uint8_t>(c);
            firstByte = static_cast<uint8_t>(c);
        } else {
            // The code being assigned stands for the previous string and its
            // own first byte.
            const bool unassigned = c == next;
            // For "AAA" the encoder sends 65, then 256, which the decoder has not assigned yet.
            // Here prev is 65, so the length is 1 + 1 = 2 and the last byte equals the first:
            // "AA".
            const uint32_t length = unassigned ? t[prev].length + 1u : t[c].length;
            const uint64_t from = unassigned ? prevPlace : place[c];
            firstByte = unassigned ? t[prev].first : t[c].first;
            const uint32_t room = n - out;
            if (room >= length && from > base) {
                // Copied from where the string already stands in dest; it ends
                // before out, so the copy never reads what it writes.
                uint8_t* d = dest + out;
                const uint8_t* s = dest + (from - 1 - base);
                // A short string is copied as a fixed 16 bytes when the room allows. Source and
                // target may then overlap, hence memmove; the surplus bytes are overwritten later
                // or lie past the count returned.
                if (length <= 16 && room >= 16) {
                    std::memmove(d, s, 16);
                } else {
                    std::memcpy(d, s, unassigned ? length - 1 : length);
                }
                if (unassigned) d[length - 1] = firstByte;
                here = base + out + 1;
                out += length;
            } else {
                uint8_t* p;
                if (room >= length) {
                    p = dest + out;
                    here = base + out + 1;
                    out += length;
                } else {
                    // The string does not fit, so it is built whole in output and the top of the
                    // loop delivers it in parts. here stays 0, which keeps later codes from
                    // copying it out of dest.
                    p = output;
                    outputNext = output;
                    pendingCount = static_cast<int32_t>(length);
                }
                uint8_t* q = p + length;
                uint32_t x = c;
                if (unassigned) {
                    *--q = firstByte;
                    x = prev;
                }
                // The links run from last byte to first, so the string is filled in backwards. If
                // 256 is "AB" and 258 is "ABA", 258 gives A, 256 gives B, and the remaining code
                // 65 is the leading A.
                while (x > 255) {
                    *--q = t[x].byte;
                    x = t[x].parent;
                }
                *--q = static_cast<uint8_t>(x);
            }
        }

        // With a limit of 4096 this is met at next = 4094, on the code after which the encoder
        // assigned 4095 and started over. The string is already delivered; only its table entry is
        // skipped.
        if (next == static_cast<uint32_t>(codeLimit - 2)) {
            // Restart. The encoder assigned one more code than the decoder
            // ever will; the code that follows is a single byte.
            w = static_cast<uint32_t>(startWidth);
            next = static_cast<uint32_t>(firstFreeCode);
            first = true;
            continue;
        }
        t[next] = ReadEntry{static_cast<uint16_t>(prev), static_cast<uint16_t>(t[prev].length + 1u), firstByte,
                            t[prev].first};
        // The new string is the previous one and this one's first byte: it
        // stands where the previous one does when both went to dest.
        place[next] = here != 0 ? prevPlace : 0;
        ++next;
        // Widening comes one code earlier than in the encoder: at next = 511 the encoder has
        // already assigned 511 and writes 10 bits.
        if (next + 1 == (1u << w)) ++w;
        prev = c;
        prevPlace = here;
    }

    readBits = acc;
    readBitCount = static_cast<int32_t>(count);
    width = static_cast<int32_t>(w);
    nextCode = static_cast<int32_t>(next);
    previousCode = static_cast<int32_t>(prev);
    code = static_cast<int32_t>(c);
    // Every place recorded in this call is now at most the next call's base, so the from > base
    // test rejects it and no copy reaches into an old destination.
    delivered = base + out;
    return out;
}

bool StreamAdapterLZW::drainBlock() {
    if (blockLength == 0) return !writeFailed;
    uint32_t w = inner->write(block, blockLength);
    callWritten += w;
    // A short write is final: the rest of the block is dropped, and _write and _flush produce
    // nothing more.
    if (w < blockLength) writeFailed = true;
    blockLength = 0;
    return !writeFailed;
}

// Does not check the block's room. At most 7 bits wait from before, so a 12-bit code makes 19
// bits: two bytes out and 3 bits kept.
void StreamAdapterLZW::putCode(uint32_t c) {
    writeBits = (writeBits << width) | c;
    writeBitCount += width;
    while (writeBitCount >= 8) {
        writeBitCount -= 8;
        block[blockLength++] = static_cast<uint8_t>(writeBits >> writeBitCount);
    }
}

uint32_t StreamAdapterLZW::_write(const void* source, uint32_t n) {
    if (n == 0 || !isAvailable() || getStreamMode() != STREAM_MODE_WRITE || writeTable == nullptr ||
        block == nullptr || finished || writeFailed)
        return 0;
    const auto* src = static_cast<const uint8_t*>(source);
    WriteEntry* const t = writeTable;
    callWritten = 0;
    uint32_t i = 0;
    // The first byte is only held, as a code goes out once the string can no longer grow.
    if (current < 0) {
        current = src[0];
        first = false;
        i = 1;
    }
    uint32_t cur = static_cast<uint32_t>(current);
    for (; i < n; ++i) {
        const uint8_t c = src[i];
        uint32_t child = t[cur].firstChild;
        uint32_t last = 0;
        // Looks for the current string extended by c. On a miss, last is the end of the child
        // list, or 0 when there are no children, and the new entry is linked there.
        while (child != 0 && t[child].byte != c) {
            last = child;
            child = t[child].nextSibling;
        }
        if (child != 0) {
            cur = child;
            continue;
        }
        // For "ABABA" this sends 65, 66 and 256 while assigning "AB", "BA" and "ABA"; the final A
        // waits in current for _flush.
        putCode(cur);
        if (blockLength > kBlockSize - 4 && !drainBlock()) {
            cur = c;
            break;
        }
        const uint32_t assigned = static_cast<uint32_t>(nextCode);
        t[assigned] = WriteEntry{0, 0, c};
        if (last != 0)
            t[last].nextSibling = static_cast<uint16_t>(assigned);
        else
            t[cur].firstChild = static_cast<uint16_t>(assigned);
        ++nextCode;
        if (nextCode == (1 << width)) ++width;
        // Assigning 4095 has just raised width to 13, so it must be reset before the next putCode.
        // Clearing the links alone forgets the strings, and cur restarts as a single byte.
        if (nextCode >= codeLimit) {
            for (int32_t k = 0; k < kCodeLimit; ++k) t[k].firstChild = t[k].nextSibling = 0;
            width = startWidth;
            nextCode = lastSingleCode + 1;
        }
        cur = c;
    }
    current = static_cast<int32_t>(cur);
    // Whole bytes leave with each call, while up to 7 bits stay in writeBits. A result of 0 can
    // therefore mean that the input was taken in but completed no byte.
    drainBlock();
    return callWritten;
}

void StreamAdapterLZW::_flush() {
    if (inner == nullptr || getStreamMode() != STREAM_MODE_WRITE) return;
    if (isAvailable() && writeTable != nullptr && block != nullptr && !finished && !writeFailed) {
        callWritten = 0;
        if (current >= 0) putCode(static_cast<uint32_t>(current));
        // The remaining bits move to the top of the last byte: 4 bits held are shifted left by 4,
        // leaving zeros below.
        if (writeBitCount > 0) block[blockLength++] = static_cast<uint8_t>(writeBits << (8 - writeBitCount));
        writeBits = 0;
        writeBitCount = 0;
        current = -1;
        drainBlock();
        finished = true;
    }
    inner->flush();
}

}  // namespace pelorin
