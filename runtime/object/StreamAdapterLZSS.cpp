/*
 * Compresses and expands LZSS data between the caller and the inner stream, using a circular
 * window of recent bytes. Reading decodes flag-led groups of literals and window references, and
 * keeps a partly delivered reference for the next call. Writing fills a look-ahead, finds the
 * longest earlier match through binary search trees over the window, and emits items into a group,
 * then a block, then the inner stream. attach must handle the header before the first data, and
 * flush ends the compressed stream for good. Reader and writer share the starting window contents
 * and position, which references depend on.
 */
#include "runtime/object/StreamAdapterLZSS.h"

#include <bit>
#include <cstring>

#include "runtime/platform/Platform.h"

namespace pelorin {

namespace {

// Wrapping positions with a mask works only while the window size is a power of two.
constexpr uint32_t kWindowMask = StreamAdapterLZSS::kWindowSize - 1;
// Bytes of the read-ahead (reading) or output (writing) block.
constexpr uint32_t kBlockSize = 16384;
// A group: the flag byte and 8 items of at most 2 bytes.
constexpr uint32_t kGroupBytes = 17;
// One entry more than there are window positions: unlinking a node writes the parent of an absent
// child, and that write lands in the spare entry.
constexpr uint32_t kTreeBytesSmall = (StreamAdapterLZSS::kWindowSize + 1) * sizeof(int32_t);
// The right links also hold 256 tree roots after the window positions, one for each value of a
// string's first byte.
constexpr uint32_t kTreeBytesRoots = (StreamAdapterLZSS::kWindowSize + 257) * sizeof(int32_t);

// Copies a reference of len bytes from window position pos to the write
// position r and to dst, byte by byte as the format defines it: a reference
// may overlap the bytes it produces.
inline void copyReference(uint8_t* win, uint32_t& r, uint32_t pos, uint32_t len, uint8_t* dst) {
    // With r at 100, pos at 98 and len 5 the distance is 2, so bytes "AB" must come out as
    // "ABABA"; a block copy would read bytes not yet produced. Distance 0 only rewrites bytes with
    // themselves.
    const uint32_t distance = (r - pos) & kWindowMask;
    // Without wrapping and without reading a byte this copy writes, the
    // byte loop is a plain block copy.
    if (pos + len <= StreamAdapterLZSS::kWindowSize && r + len <= StreamAdapterLZSS::kWindowSize &&
        (distance == 0 || distance >= len)) {
        std::memcpy(dst, win + pos, len);
        std::memcpy(win + r, dst, len);
        r = (r + len) & kWindowMask;
        return;
    }
    for (uint32_t j = 0; j < len; ++j) {
        uint8_t c = win[(pos + j) & kWindowMask];
        dst[j] = c;
        win[r] = c;
        r = (r + 1) & kWindowMask;
    }
}

// Compares bytes 1 to 17 of two window strings, eight at a time: returns the
// index of the first difference (18 when there is none) and leaves its sign in
// cmp (0 when equal).
inline int32_t compareStrings(const uint8_t* key, const uint8_t* node, int32_t& cmp) {
    static_assert(std::endian::native == std::endian::little, "the first differing byte is the lowest one");
    // Byte 0 is equal already, since both strings hang from the same root. Two steps cover bytes 1
    // to 8 and 9 to 16, leaving byte 17 for the end.
    for (int32_t at = 1; at < 17; at += 8) {
        uint64_t a, b;
        std::memcpy(&a, key + at, 8);
        std::memcpy(&b, node + at, 8);
        if (a != b) {
            // The lowest set bit of the difference lies in the first differing byte: if it is bit
            // 8, then i is at + 1. That index is also the match length, counting from byte 0.
            int32_t i = at + __builtin_ctzll(a ^ b) / 8;
            cmp = key[i] - node[i];
            return i;
        }
    }
    cmp = key[17] - node[17];
    return cmp != 0 ? 17 : StreamAdapterLZSS::kLookAhead;
}

}  // namespace

StreamAdapterLZSS::~StreamAdapterLZSS() {
    // Ending the stream needs the window, trees, block and inner stream, so it comes before they
    // are released. The base destructor could no longer reach this class's _flush.
    flush();
    terminate();
    terminateWrite();
    StreamAdapter::detach();
}

bool StreamAdapterLZSS::initialize(STREAM_MODE m) {
    if (window == nullptr) {
        window = static_cast<uint8_t*>(kiv::Platform::malloc(kWindowBytes));
        if (window == nullptr) {
            failed = 1;
            return false;
        }
        std::memset(window, 0, kWindowBytes);
    }
    // Any other mode stops after the window is allocated; the caller then starts reading or
    // writing itself.
    if (m == STREAM_MODE_READ) return initializeRead();
    if (m == STREAM_MODE_WRITE) return initializeWrite();
    return true;
}

void StreamAdapterLZSS::terminate() {
    kiv::Platform::free(window);
    window = nullptr;
    kiv::Platform::free(block);
    block = nullptr;
    blockPosition = blockLength = 0;
}

bool StreamAdapterLZSS::allocateBlock() {
    if (window == nullptr) window = static_cast<uint8_t*>(kiv::Platform::malloc(kWindowBytes));
    if (block == nullptr) block = static_cast<uint8_t*>(kiv::Platform::malloc(kBlockSize));
    if (window == nullptr || block == nullptr) {
        failed = 1;
        return false;
    }
    blockPosition = blockLength = 0;
    return true;
}

bool StreamAdapterLZSS::initializeRead() {
    if (!allocateBlock()) return false;
    // Position and zeroed window must equal the writer's start, because early references may point
    // at window bytes that precede the data. Zero flags make the first item load a flag byte.
    writePosition = kStartPosition;
    flags = 0;
    std::memset(window, 0, kWindowBytes);
    decodedTotal = 0;
    copyPosition = 0;
    remaining = 0;
    return true;
}

bool StreamAdapterLZSS::initializeWrite() {
    if (!allocateBlock()) return false;
    if (parent == nullptr) parent = static_cast<int32_t*>(kiv::Platform::malloc(kTreeBytesSmall));
    if (left == nullptr) left = static_cast<int32_t*>(kiv::Platform::malloc(kTreeBytesSmall));
    if (right == nullptr) right = static_cast<int32_t*>(kiv::Platform::malloc(kTreeBytesRoots));
    if (parent == nullptr || left == nullptr || right == nullptr) {
        failed = 1;
        return false;
    }
    _initializeTree();
    // Byte 0 of a group is reserved for its flags, so an empty group has length 1. The mask starts
    // at the lowest bit because the reader consumes flags from that end.
    group[0] = 0;
    groupLength = 1;
    mask = 1;
    oldest = 0;
    writePosition = kStartPosition;
    // The whole window, look-ahead and mirror included: a stream shorter than
    // the look-ahead compares against these bytes, and they must not depend
    // on what an earlier use left there.
    std::memset(window, 0, kWindowBytes);
    remaining = kLookAhead;
    toFill = kLookAhead;
    replaced = 0;
    matchPosition = 0;
    matchLength = 0;
    lastMatchLength = 0;
    writeStep = WRITE_FILL;
    writeFailed = false;
    return true;
}

void StreamAdapterLZSS::terminateWrite() {
    kiv::Platform::free(parent);
    kiv::Platform::free(left);
    kiv::Platform::free(right);
    parent = left = right = nullptr;
}

void StreamAdapterLZSS::attach(Stream* innerStream, bool owns) {
    attachCompressedHeader(innerStream, owns, 1);
}

bool StreamAdapterLZSS::isTerminated() const {
    // The inner stream may have ended while a reference is half delivered or block bytes are still
    // undecoded, so more output can follow.
    if (failed == 0 && inner != nullptr && getStreamMode() == STREAM_MODE_READ &&
        (remaining > 0 || blockPosition < blockLength))
        return false;
    return StreamAdapter::isTerminated();
}

// Moves the unread bytes to the front, then reads until need bytes are present or the inner stream
// gives none. A short read alone is not taken as the end. False means the data ran out.
bool StreamAdapterLZSS::fillBlock(uint32_t need) {
    uint32_t have = blockLength - blockPosition;
    if (blockPosition > 0) {
        std::memmove(block, block + blockPosition, have);
        blockPosition = 0;
        blockLength = have;
    }
    while (blockLength < need) {
        uint32_t got = inner->read(block + blockLength, kBlockSize - blockLength);
        if (got == 0) break;
        blockLength += got;
    }
    return blockLength >= need;
}

uint32_t StreamAdapterLZSS::_read(void* destination, uint32_t n) {
    if (n == 0 || !isAvailable() || getStreamMode() != STREAM_MODE_READ || window == nullptr || block == nullptr)
        return 0;
    auto* dest = static_cast<uint8_t*>(destination);
    uint8_t* const win = window;
    uint32_t out = 0;
    uint32_t r = static_cast<uint32_t>(writePosition);
    uint32_t f = flags;
    uint32_t cp = static_cast<uint32_t>(copyPosition);
    uint32_t rem = static_cast<uint32_t>(remaining);

    for (;;) {
        if (rem > 0) {
            // A reference may be longer than the room left: with 5 bytes of room and 18 to copy,
            // 13 stay in rem and open the next call.
            uint32_t k = n - out < rem ? n - out : rem;
            copyReference(win, r, cp, k, dest + out);
            out += k;
            cp = (cp + k) & kWindowMask;
            rem -= k;
        }
        if (out == n) break;

        // Whole groups, without checks, while the input holds a complete one
        // and the destination has room for the longest.
        const uint8_t* in = block;
        uint32_t ip = blockPosition;
        const uint32_t ie = blockLength;
        // Bit 9 of f is clear only before the first group or once all eight flags are used, so
        // this loop starts on a flag byte. Eight items need at most 17 input bytes and, at 18
        // bytes each, 144 bytes of output.
        while ((f & 0x200) == 0 && ie - ip >= kGroupBytes && n - out >= 8 * kLookAhead) {
            const uint32_t b = in[ip++];
            for (uint32_t bits = b, k = 0; k < 8; ++k, bits >>= 1) {
                if (bits & 1) {
                    uint8_t c = in[ip++];
                    dest[out++] = c;
                    win[r] = c;
                    r = (r + 1) & kWindowMask;
                } else {
                    uint32_t b0 = in[ip], b1 = in[ip + 1];
                    ip += 2;
                    uint32_t len = (b1 & 0x0F) + 3;
                    copyReference(win, r, b0 | ((b1 & 0xF0) << 4), len, dest + out);
                    out += len;
                }
            }
            // As if the group's 8 items had gone through the item loop below.
            f = (b | 0xFF00) >> 7;
        }
        blockPosition = ip;
        if (out == n) break;

        // One item.
        if (blockPosition == blockLength && (inner->isTerminated() || !fillBlock(1))) break;
        f >>= 1;
        if ((f & 0x100) == 0) {
            // The upper eight set bits count items: they shift down with the flags, and bit 8
            // turns clear when the ninth item asks for a new flag byte.
            f = block[blockPosition++] | 0xFF00u;
            if (blockPosition == blockLength && !fillBlock(1)) break;
        }
        if (f & 1) {
            uint8_t c = block[blockPosition++];
            dest[out++] = c;
            win[r] = c;
            r = (r + 1) & kWindowMask;
        } else {
            if (blockLength - blockPosition < 2 && !fillBlock(2)) {
                // A reference cut off by the end of the data.
                blockPosition = blockLength;
                break;
            }
            uint32_t b0 = block[blockPosition], b1 = block[blockPosition + 1];
            blockPosition += 2;
            // Bytes 0x34 and 0x12 give position 0x134 and length 5. Nothing is copied here; the
            // top of the loop does it and respects the destination's end.
            cp = b0 | ((b1 & 0xF0) << 4);
            rem = (b1 & 0x0F) + 3;
        }
    }

    writePosition = static_cast<int32_t>(r);
    flags = f;
    copyPosition = static_cast<int32_t>(cp);
    remaining = static_cast<int32_t>(rem);
    decodedTotal += out;
    return out;
}

void StreamAdapterLZSS::_initializeTree() {
    // Roots use only their right links. A nil parent marks a position as being in no tree, so left
    // and right need no values until a node is inserted.
    for (int32_t i = kWindowSize + 1; i <= kWindowSize + 256; ++i) right[i] = kNil;
    for (int32_t i = 0; i < kWindowSize; ++i) parent[i] = kNil;
}

// Adds the string at r to the tree of its first byte and, on the way down, records the longest
// match for emitItem. Starting with cmp at 1 takes the root's right link. On equal lengths the
// match met first is kept.
void StreamAdapterLZSS::_insertNode(int32_t r) {
    const uint8_t* const win = window;
    int32_t* const up = parent;
    int32_t* const lo = left;
    int32_t* const hi = right;
    const uint8_t* key = win + r;
    int32_t cmp = 1;
    int32_t p = kWindowSize + 1 + key[0];
    int32_t bestLength = 0;
    int32_t bestPosition = matchPosition;
    hi[r] = lo[r] = kNil;
    for (;;) {
        int32_t* link = cmp >= 0 ? hi + p : lo + p;
        if (*link == kNil) {
            *link = r;
            up[r] = p;
            matchLength = bestLength;
            matchPosition = bestPosition;
            return;
        }
        p = *link;
        const int32_t i = compareStrings(key, win + p, cmp);
        if (i > bestLength) {
            bestPosition = p;
            bestLength = i;
            if (i >= kLookAhead) break;
        }
    }
    matchLength = bestLength;
    matchPosition = bestPosition;
    // A full-length match: the new string takes the old one's place.
    up[r] = up[p];
    lo[r] = lo[p];
    hi[r] = hi[p];
    up[lo[p]] = r;
    up[hi[p]] = r;
    if (hi[up[p]] == p)
        hi[up[p]] = r;
    else
        lo[up[p]] = r;
    // The replaced position is now in no tree, so deleting it later, when it leaves the window,
    // does nothing.
    up[p] = kNil;
}

void StreamAdapterLZSS::_deleteNode(int32_t p) {
    if (parent[p] == kNil) return;
    int32_t q;
    if (right[p] == kNil) {
        q = left[p];
    } else if (left[p] == kNil) {
        q = right[p];
    } else {
        // With two children, the largest string of the left subtree takes the place of p, which
        // keeps the order. If the left child has no right child it is that string itself and keeps
        // its own left subtree.
        q = left[p];
        if (right[q] != kNil) {
            do {
                q = right[q];
            } while (right[q] != kNil);
            right[parent[q]] = left[q];
            parent[left[q]] = parent[q];
            left[q] = left[p];
            parent[left[p]] = q;
        }
        right[q] = right[p];
        parent[right[p]] = q;
    }
    parent[q] = parent[p];
    if (right[parent[p]] == p)
        right[parent[p]] = q;
    else
        left[parent[p]] = q;
    parent[p] = kNil;
}

bool StreamAdapterLZSS::drainBlock() {
    if (blockLength == 0) return !writeFailed;
    uint32_t w = inner->write(block, blockLength);
    // Counts compressed bytes that reached the inner stream. After a short write the rest of the
    // block is dropped and writeFailed stops further output.
    callWritten += w;
    if (w < blockLength) writeFailed = true;
    blockLength = 0;
    return !writeFailed;
}

void StreamAdapterLZSS::appendGroup() {
    std::memcpy(block + blockLength, group, static_cast<uint32_t>(groupLength));
    blockLength += static_cast<uint32_t>(groupLength);
    // Keeps room for one more full group at all times: the block is drained once it holds more
    // than 16367 of its 16384 bytes, so the next copy fits.
    if (kBlockSize - blockLength < kGroupBytes) drainBlock();
}

void StreamAdapterLZSS::emitItem() {
    // Near the end of the data a match can run past the last real byte, so it is cut to what
    // remains.
    if (matchLength > remaining) matchLength = remaining;
    // A reference costs two bytes, so a match this short goes out as one literal with its flag bit
    // set.
    if (matchLength <= kThreshold) {
        matchLength = 1;
        group[0] |= mask;
        group[groupLength++] = window[writePosition];
    } else {
        group[groupLength++] = static_cast<uint8_t>(matchPosition & 0xFF);
        // Position 0x134 with length 5 becomes 0x34, 0x12, the form that _read takes apart.
        group[groupLength++] = static_cast<uint8_t>(((matchPosition >> 4) & 0xF0) | (matchLength - (kThreshold + 1)));
    }
    mask = static_cast<uint8_t>(mask << 1);
    // The eighth shift pushes the bit out of the byte, which marks the group as full.
    if (mask == 0) {
        appendGroup();
        group[0] = 0;
        groupLength = 1;
        mask = 1;
    }
    lastMatchLength = matchLength;
    replaced = 0;
    toFill = matchLength;
    writeStep = WRITE_REPLACE;
}

// Slides the window by one when no input is left. The look-ahead shrinks, and a new string is
// inserted only while it still holds data.
void StreamAdapterLZSS::advanceWithoutByte() {
    _deleteNode(oldest);
    oldest = (oldest + 1) & static_cast<int32_t>(kWindowMask);
    writePosition = (writePosition + 1) & static_cast<int32_t>(kWindowMask);
    if (--remaining > 0) _insertNode(writePosition);
}

uint32_t StreamAdapterLZSS::_write(const void* source, uint32_t n) {
    if (n == 0 || !isAvailable() || getStreamMode() != STREAM_MODE_WRITE || window == nullptr ||
        parent == nullptr || block == nullptr || writeFailed || writeStep == WRITE_DONE)
        return 0;
    const auto* src = static_cast<const uint8_t*>(source);
    callWritten = 0;
    uint32_t i = 0;
    while (i < n && !writeFailed) {
        if (writeStep == WRITE_FILL) {
            uint32_t want = static_cast<uint32_t>(toFill - replaced);
            uint32_t take = n - i < want ? n - i : want;
            std::memcpy(window + writePosition + replaced, src + i, take);
            replaced += static_cast<int32_t>(take);
            i += take;
            // No item can be chosen before the look-ahead is full. A first write of 10 bytes is
            // merely stored and returns 0.
            if (replaced < toFill) break;
            // The strings before the data go in first, so that early data can match them. The
            // current string must come last, since each insertion overwrites the match that
            // emitItem uses.
            for (int32_t k = 1; k <= kLookAhead; ++k) _insertNode(writePosition - k);
            _insertNode(writePosition);
            emitItem();
            continue;
        }
        const uint8_t c = src[i++];
        // The node leaves its tree before its first byte is overwritten; otherwise its place in
        // the order would no longer fit its string.
        _deleteNode(oldest);
        window[oldest] = c;
        // The window's first bytes are repeated past its end, so compareStrings can read a whole
        // string without wrapping.
        if (oldest < kLookAhead - 1) window[oldest + kWindowSize] = c;
        oldest = (oldest + 1) & static_cast<int32_t>(kWindowMask);
        writePosition = (writePosition + 1) & static_cast<int32_t>(kWindowMask);
        _insertNode(writePosition);
        // An item of length 5 needs five new bytes before the next one is chosen, and each step
        // refreshes the match.
        if (++replaced == lastMatchLength) emitItem();
    }
    drainBlock();
    return callWritten;
}

void StreamAdapterLZSS::_flush() {
    if (inner == nullptr || getStreamMode() != STREAM_MODE_WRITE) return;
    if (isAvailable() && window != nullptr && parent != nullptr && block != nullptr && !writeFailed &&
        writeStep != WRITE_DONE) {
        callWritten = 0;
        if (writeStep == WRITE_FILL) {
            // The data ended before the look-ahead was full, so only the bytes received count.
            // With none, no item is written.
            remaining = replaced;
            if (remaining > 0) {
                for (int32_t k = 1; k <= kLookAhead; ++k) _insertNode(writePosition - k);
                _insertNode(writePosition);
                emitItem();
            }
        }
        if (writeStep == WRITE_REPLACE) {
            // Completes the last item's slide: if it covered 5 bytes and 2 have been replaced,
            // three steps without input follow.
            for (; replaced < lastMatchLength; ++replaced) advanceWithoutByte();
            while (remaining > 0 && !writeFailed) {
                emitItem();
                for (; replaced < lastMatchLength; ++replaced) advanceWithoutByte();
            }
        }
        // A partial group goes out with its unused flags at zero; the reader stops when the input
        // ends, before it uses them.
        if (groupLength > 1 && !writeFailed) {
            appendGroup();
            group[0] = 0;
            groupLength = 1;
            mask = 1;
        }
        if (!writeFailed) drainBlock();
        // Later writes now return 0, and another flush only flushes the inner stream.
        writeStep = WRITE_DONE;
    }
    inner->flush();
}

}  // namespace pelorin
