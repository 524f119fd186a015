// The "POF0" code table of an effect block: the list of the block's
// reference fields, as distances in 32-bit words from one field to the next.
// The table is read by IzPOF0_ManualControl and written, on the authoring
// side, by IzChunkAddress.
//
// References stay offsets from the block's start (see iz_chunk.h), so fixing
// a block up or undoing it rewrites nothing: both walk the table and check
// that every field it lists, and every offset such a field holds, lies in
// the block.
#pragma once

#include <cstdint>

#include "effect/core/iz_base.h"
#include "effect/core/iz_chunk.h"

// Called with the offset of every field the table lists, in table order.
using IzPOF0Visitor = void (*)(uint32_t offset, void* user);

// 1 when every code of the table leads to a 32-bit field inside base that
// holds 0 or an offset not past base's end; 0 for a null base or table, a
// length word below 4 or beyond the table's bytes, a code cut off by the
// length, or a field or offset outside base. add tells fix-up (1) from
// undo (0); neither changes the block.
int IzPOF0_ManualControl(const IzChunk& base, const IzChunk& table, int add, IzPOF0Visitor visit = nullptr,
                         void* user = nullptr);

// What the walk found, for the solve's message: a whole table whose fields
// all check out, a table that is not whole (null, length word, a code cut
// off), or a listed field or the offset it holds outside base.
enum class IzPOF0Check { Ok, BadTable, Outside };
IzPOF0Check IzPOF0_Check(const IzChunk& base, const IzChunk& table, IzPOF0Visitor visit = nullptr,
                         void* user = nullptr);
int IzPOF0_ManualInitialize(const IzChunk& base, const IzChunk& table);
int IzPOF0_ManualClrAdrInfo(const IzChunk& base, const IzChunk& table);

// Writes the code table of a block that the authoring side has laid out.
// Fields hold offsets already, so nothing in the block changes.
class IzChunkAddress : public IzBase {
public:
    // A writer over a null block is invalid: every operation does nothing
    // and answers 0.
    explicit IzChunkAddress(const IzChunk& chunk);
    ~IzChunkAddress() override;
    IzChunkAddress(const IzChunkAddress&) = delete;
    IzChunkAddress& operator=(const IzChunkAddress&) = delete;

    // Registers the reference field at that address. A null address is
    // ignored (1); a field registered before, or one that is not a 4-aligned
    // word of the block, is refused (0).
    int AttachOffsetAddress(const void* field);
    // The field at that offset of the block; a field holding 0 (a null
    // reference) is not registered (1).
    int AttachOffsetAddressEx(uint32_t offset);
    // The bytes the table takes: its length word and one code per field,
    // rounded up to a multiple of 4. Sorts the fields by address.
    uint32_t GetSize();
    // Writes the table (GetSize() bytes, zero tail included) to buffer; 0
    // when the writer is invalid or holds no field.
    int Out(void* buffer);

private:
    IzChunk m_chunk;
    uint32_t* m_pField = nullptr;  // offsets from the block's start
    uint32_t m_uCount = 0;
    uint32_t m_uCapacity = 0;
};
