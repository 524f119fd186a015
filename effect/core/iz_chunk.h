// A block of effect data as it sits in memory: its bytes and its size, the
// size coming with the block, never from it. References inside a block stay
// 32-bit byte offsets from its start; a record is reached only through
// IzChunk::record, which checks that the whole record lies in the block.
//
// A record type R is a plain struct of 32-bit fields with the format's size
// as the constant R::kSize (static_asserted against its layout).
#pragma once

#include <cstdint>
#include <cstring>

struct IzChunk {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;

    IzChunk() = default;
    IzChunk(void* data, uint32_t length) : bytes(static_cast<uint8_t*>(data)), size(length) {}

    explicit operator bool() const { return bytes != nullptr; }

    // Whether length bytes from offset lie in the block, the block and the
    // offset both 4-aligned.
    bool fits(uint32_t offset, uint64_t length) const {
        return bytes != nullptr && (reinterpret_cast<uintptr_t>(bytes) & 3) == 0 && (offset & 3) == 0 &&
               offset + length <= size;
    }

    // The record R at offset, or null when it does not lie whole in the block.
    template <class R>
    R* record(uint32_t offset) const {
        static_assert(R::kSize % 4 == 0, "records are whole 32-bit words");
        return fits(offset, R::kSize) ? reinterpret_cast<R*>(bytes + offset) : nullptr;
    }

    // The 32-bit word at offset; 0 outside the block.
    uint32_t word(uint32_t offset) const {
        uint32_t v = 0;
        if (fits(offset, 4)) std::memcpy(&v, bytes + offset, 4);
        return v;
    }

    // How many of count references an array at arrayRef holds: count, cut to
    // the words that lie in the block; 0 for a null or misplaced array.
    uint32_t refCount(uint32_t arrayRef, uint32_t count) const {
        if (arrayRef == 0 || !fits(arrayRef, 0)) return 0;
        const uint32_t room = (size - arrayRef) / 4;
        return count < room ? count : room;
    }

    // Reference n of that array, 0 when n is not below refCount.
    uint32_t refAt(uint32_t arrayRef, uint32_t count, uint32_t n) const {
        return n < refCount(arrayRef, count) ? word(arrayRef + 4 * n) : 0;
    }

    // The bytes from offset to the end of the block (empty outside it).
    IzChunk from(uint32_t offset) const {
        return offset <= size && bytes != nullptr ? IzChunk(bytes + offset, size - offset) : IzChunk();
    }
};

// A record of type R inside a block, with its offset. Empty when the offset
// led nowhere; every read through it is then refused by its caller.
template <class R>
class IzRecord {
public:
    IzRecord() = default;
    IzRecord(const IzChunk& chunk, uint32_t offset)
        : m_chunk(chunk), m_pRecord(chunk.template record<const R>(offset)), m_uOffset(m_pRecord ? offset : 0) {}

    explicit operator bool() const { return m_pRecord != nullptr; }
    const R* get() const { return m_pRecord; }
    const R* operator->() const { return m_pRecord; }
    const R& operator*() const { return *m_pRecord; }
    uint32_t offset() const { return m_uOffset; }
    const IzChunk& chunk() const { return m_chunk; }

    // The record that a reference of this block leads to; empty for a null
    // reference or one outside the block.
    template <class S>
    IzRecord<S> follow(uint32_t ref) const {
        return m_pRecord != nullptr && ref != 0 ? IzRecord<S>(m_chunk, ref) : IzRecord<S>();
    }

    // Element n of a reference array of count elements.
    template <class S>
    IzRecord<S> element(uint32_t arrayRef, uint32_t count, uint32_t n) const {
        return follow<S>(m_pRecord != nullptr ? m_chunk.refAt(arrayRef, count, n) : 0);
    }
    uint32_t elements(uint32_t arrayRef, uint32_t count) const {
        return m_pRecord != nullptr ? m_chunk.refCount(arrayRef, count) : 0;
    }

private:
    IzChunk m_chunk;
    const R* m_pRecord = nullptr;
    uint32_t m_uOffset = 0;
};
