// kiv::Arena: many small blocks carved one after another out of 64 KiB
// chunks, for data that is made in one go and dies more or less together
// (the objects of a loaded file and their field storage).
//
// While an arena is current on a thread, kiv::Platform::malloc and
// memalign (alignment 16 or less) of that thread take blocks up to kMaxBlock
// from it; larger ones and every other thread still go to the C library.
// Such a block is freed, and reallocated, through kiv::Platform like any
// other: its bytes are not reused, but the arena counts its live blocks and
// gives its chunks back when the last one goes and its creator has released
// it. A block stays 16-byte aligned.
#pragma once

#include <atomic>
#include <cstdint>

namespace kiv {

class Arena {
public:
    static constexpr uint32_t kChunkBytes = 1u << 16;
    static constexpr uint32_t kMaxBlock = 4096;
    static constexpr uint32_t kGranule = 16;

    // A new arena holding one reference for its creator; null when memory
    // runs out.
    static Arena* create();
    // Drops the creator's reference: the chunks go with the last block.
    void release();

    // The arena that the calling thread's small allocations come from, or
    // null.
    static Arena* current();
    // Makes arena (may be null) current on the calling thread; returns the
    // one it replaces.
    static Arena* makeCurrent(Arena* arena);

    // The arena whose chunk holds p, or null for any other address. Lock-free:
    // any thread may ask about any pointer.
    static Arena* owner(const void* p);

    // A 16-byte aligned block, or null (the caller then takes one from the C
    // library). Only the thread that made the arena current calls it.
    void* allocate(uint32_t size);
    // One block of this arena is freed.
    void freeBlock(void* p);
    // Bytes of the block at p (its size rounded up to 16).
    uint32_t blockSize(const void* p) const;

    // Chunks held now.
    uint32_t getChunkCount() const { return chunkCount; }

    // Makes the arena current for a scope; a null arena changes nothing.
    class Scope {
    public:
        explicit Scope(Arena* arena) : previous(arena != nullptr ? makeCurrent(arena) : current()) {}
        ~Scope() { makeCurrent(previous); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Arena* previous;
    };

    struct Chunk;

private:
    static Chunk* chunkOf(const void* p);
    // Bytes of a chunk before its first block.
    static const uint32_t kHeaderBytes;

    Arena() = default;
    ~Arena() = default;
    bool addChunk();
    void destroy();
    void unreference();

    // Live blocks plus one while the creator holds it.
    std::atomic<int64_t> references{1};
    Chunk* chunks = nullptr;
    uint8_t* cursor = nullptr;
    uint8_t* limit = nullptr;
    uint32_t chunkCount = 0;
};

}  // namespace kiv
