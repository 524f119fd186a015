/*
 * Reads and writes a block's table of reference fields, a length word followed by variable-width
 * distances between fields. IzPOF0_Check adds the distances up and tests each field and the offset
 * it holds, and the ManualControl family reduces its result to 1 or 0. On the writing side,
 * IzChunkAddress gathers field offsets in a growing array; Out calls GetSize, which sorts them,
 * and then encodes the gaps.
 */
#include "effect/core/iz_chunk_adr.h"

#include <algorithm>
#include <new>

namespace {

// The top two bits of a code's first byte give its width: 0x40 one byte, 0x80 two, both set four.
// The remaining 6, 14 or 30 bits hold the distance.
constexpr uint32_t kCodeEnd = 0x00;
constexpr uint32_t kCode1 = 0x40;
constexpr uint32_t kCode2 = 0x80;

// The bytes a code of that distance (in words) takes.
uint32_t codeWidth(uint32_t distance) {
    if (distance <= 0x3F) return 1;
    if (distance <= 0x3FFF) return 2;
    return 4;
}

}  // namespace

IzPOF0Check IzPOF0_Check(const IzChunk& base, const IzChunk& table, IzPOF0Visitor visit, void* user) {
    if (!base || !table || !table.fits(0, 4)) return IzPOF0Check::BadTable;
    const uint32_t length = table.word(0);
    if (length < 4 || length > table.size) return IzPOF0Check::BadTable;
    uint32_t remaining = length - 4;
    const uint8_t* cursor = table.bytes + 4;
    uint64_t offset = 0;
    while (remaining > 0) {
        const uint32_t top = *cursor & 0xC0;
        // A zero byte ends the walk early, which is how the padding is passed over. A distance of
        // 0 is written as 0x40, so a field at offset 0 is not mistaken for the end.
        if (top == kCodeEnd) break;
        const uint32_t width = top == kCode1 ? 1 : top == kCode2 ? 2 : 4;
        if (width > remaining) return IzPOF0Check::BadTable;
        uint32_t value = *cursor & 0x3F;
        // The bytes follow highest first: 0x80 0x41 gives 0x41 words, a step of 0x104 bytes.
        for (uint32_t i = 1; i < width; ++i) value = value << 8 | cursor[i];
        cursor += width;
        remaining -= width;
        offset += uint64_t(value) * 4;
        // The sum is 64 bits wide and compared before the cast, so a large distance cannot wrap
        // back into the block.
        if (offset > base.size || !base.fits(static_cast<uint32_t>(offset), 4)) return IzPOF0Check::Outside;
        if (base.word(static_cast<uint32_t>(offset)) > base.size) return IzPOF0Check::Outside;
        // Fields are visited as the walk goes, so a visitor may already have been called when a
        // later code fails the table.
        if (visit != nullptr) visit(static_cast<uint32_t>(offset), user);
    }
    return IzPOF0Check::Ok;
}

int IzPOF0_ManualControl(const IzChunk& base, const IzChunk& table, int add, IzPOF0Visitor visit, void* user) {
    (void)add;
    return IzPOF0_Check(base, table, visit, user) == IzPOF0Check::Ok ? 1 : 0;
}

int IzPOF0_ManualInitialize(const IzChunk& base, const IzChunk& table) { return IzPOF0_ManualControl(base, table, 1); }

int IzPOF0_ManualClrAdrInfo(const IzChunk& base, const IzChunk& table) { return IzPOF0_ManualControl(base, table, 0); }

IzChunkAddress::IzChunkAddress(const IzChunk& chunk) : m_chunk(chunk) {}

IzChunkAddress::~IzChunkAddress() { delete[] m_pField; }

int IzChunkAddress::AttachOffsetAddress(const void* field) {
    if (!m_chunk) return 0;
    if (field == nullptr) return 1;
    const auto at = reinterpret_cast<uintptr_t>(field);
    const auto start = reinterpret_cast<uintptr_t>(m_chunk.bytes);
    if (at < start || at - start > m_chunk.size) return 0;
    const auto offset = static_cast<uint32_t>(at - start);
    if (!m_chunk.fits(offset, 4)) return 0;
    // A field listed twice would add a second code of distance 0, so repeats are refused.
    if (std::find(m_pField, m_pField + m_uCount, offset) != m_pField + m_uCount) return 0;
    if (m_uCount == m_uCapacity) {
        const uint32_t capacity = m_uCapacity == 0 ? 64 : m_uCapacity * 2;
        auto* grown = new (std::nothrow) uint32_t[capacity];
        // The old array is still intact here, so a failed growth loses no registered field.
        if (grown == nullptr) return 0;
        std::copy(m_pField, m_pField + m_uCount, grown);
        delete[] m_pField;
        m_pField = grown;
        m_uCapacity = capacity;
    }
    m_pField[m_uCount++] = offset;
    return 1;
}

int IzChunkAddress::AttachOffsetAddressEx(uint32_t offset) {
    if (!m_chunk || !m_chunk.fits(offset, 4)) return 0;
    if (m_chunk.word(offset) == 0) return 1;
    return AttachOffsetAddress(m_chunk.bytes + offset);
}

uint32_t IzChunkAddress::GetSize() {
    if (!m_chunk) return 0;
    // Sorting keeps each difference below from wrapping under zero, and Out relies on the order
    // left here.
    std::sort(m_pField, m_pField + m_uCount);
    uint32_t total = 4;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < m_uCount; ++i) {
        total += codeWidth((m_pField[i] - previous) / 4);
        previous = m_pField[i];
    }
    // Fields at 4 and 0x108 have distances 1 and 0x41, so 4 + 1 + 2 = 7 bytes, rounded up to 8.
    return (total + 3) & ~3u;
}

int IzChunkAddress::Out(void* buffer) {
    if (!m_chunk || m_uCount == 0 || buffer == nullptr) return 0;
    const uint32_t total = GetSize();
    auto* out = static_cast<uint8_t*>(buffer);
    // Clearing first makes the padding bytes end codes.
    std::fill(out, out + total, 0);
    out[0] = static_cast<uint8_t>(total);
    out[1] = static_cast<uint8_t>(total >> 8);
    out[2] = static_cast<uint8_t>(total >> 16);
    out[3] = static_cast<uint8_t>(total >> 24);
    uint8_t* cursor = out + 4;
    uint32_t previous = 0;
    for (uint32_t i = 0; i < m_uCount; ++i) {
        const uint32_t distance = (m_pField[i] - previous) / 4;
        previous = m_pField[i];
        switch (codeWidth(distance)) {
        case 1:
            *cursor++ = static_cast<uint8_t>(distance | kCode1);
            break;
        case 2:
            *cursor++ = static_cast<uint8_t>((distance | 0x8000) >> 8);
            *cursor++ = static_cast<uint8_t>(distance);
            break;
        default: {
            // Offsets are 32-bit, so a distance in words stays below 0x40000000 and leaves the two
            // marker bits free.
            const uint32_t code = distance | 0xC0000000u;
            for (int shift = 24; shift >= 0; shift -= 8) *cursor++ = static_cast<uint8_t>(code >> shift);
            break;
        }
        }
    }
    return 1;
}
