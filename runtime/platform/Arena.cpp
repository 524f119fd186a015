#include "runtime/platform/Arena.h"

#include <sys/mman.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

#include "runtime/platform/Platform.h"

namespace kiv {

namespace {

constexpr uint32_t kGranules = Arena::kChunkBytes / Arena::kGranule;
constexpr uint32_t kStartWords = kGranules / 64;

// Which chunk holds each 4 KiB page of the address space: a table per 4 GiB
// (a million entries, mapped on first use and resident only where written),
// found through a table of the 32768 of them below 2^47. Chunks need only
// page alignment, which the C library gives a 64 KiB block without taking
// it from a mapping of its own.
constexpr unsigned kPageShift = 12;
constexpr uint32_t kPageBytes = 1u << kPageShift;
constexpr unsigned kAddressBits = 47;
constexpr unsigned kRegionShift = 32;
constexpr uint32_t kRegions = 1u << (kAddressBits - kRegionShift);
constexpr uint32_t kRegionEntries = 1u << (kRegionShift - kPageShift);
static_assert(Arena::kChunkBytes % kPageBytes == 0);

using Entry = std::atomic<Arena::Chunk*>;
std::atomic<Entry*> gRegions[kRegions];
std::mutex gRegionLock;

Entry* entryOf(const void* p, bool create) {
    const auto a = reinterpret_cast<uintptr_t>(p);
    if ((a >> kAddressBits) != 0) return nullptr;
    std::atomic<Entry*>& slot = gRegions[a >> kRegionShift];
    Entry* region = slot.load(std::memory_order_acquire);
    if (region == nullptr) {
        if (!create) return nullptr;
        std::lock_guard<std::mutex> hold(gRegionLock);
        region = slot.load(std::memory_order_acquire);
        if (region == nullptr) {
            void* m = mmap(nullptr, sizeof(Entry) * kRegionEntries, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (m == MAP_FAILED) return nullptr;
            region = static_cast<Entry*>(m);
            slot.store(region, std::memory_order_release);
        }
    }
    return &region[(a >> kPageShift) & (kRegionEntries - 1)];
}

// Points every page of the chunk at c (or at nothing); false when a table
// cannot be had.
bool mapChunk(const void* base, Arena::Chunk* c) {
    const auto* b = static_cast<const uint8_t*>(base);
    for (uint32_t at = 0; at < Arena::kChunkBytes; at += kPageBytes) {
        Entry* e = entryOf(b + at, c != nullptr);
        if (e == nullptr) {
            if (c != nullptr) mapChunk(base, nullptr);
            return c == nullptr;
        }
        e->store(c, std::memory_order_release);
    }
    return true;
}

thread_local Arena* tCurrent = nullptr;

// Under the address sanitizer, the bytes of a chunk that no live block
// holds are poisoned, so that a use after free of an arena block is caught
// like any other.
#if defined(__SANITIZE_ADDRESS__)
void poison(const void* p, size_t n) { __asan_poison_memory_region(p, n); }
void unpoison(const void* p, size_t n) { __asan_unpoison_memory_region(p, n); }
#else
void poison(const void*, size_t) {}
void unpoison(const void*, size_t) {}
#endif

}  // namespace

// A chunk starts with its header; blocks follow. starts marks the granule
// where each block begins, so that a block's size is known without a header
// of its own.
struct Arena::Chunk {
    // The owner is named here too, so that a leak checker that follows
    // pointers from the objects finds the arena as well.
    Arena* owner;
    Chunk* next;
    uint32_t end;
    uint32_t unused;
    uint64_t starts[kStartWords];
};

const uint32_t Arena::kHeaderBytes = (sizeof(Arena::Chunk) + Arena::kGranule - 1) & ~(Arena::kGranule - 1);

Arena* Arena::create() {
    void* p = Platform::malloc(sizeof(Arena));
    return p != nullptr ? new (p) Arena() : nullptr;
}

void Arena::release() { unreference(); }

void Arena::unreference() {
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
}

void Arena::destroy() {
    for (Chunk* c = chunks; c != nullptr;) {
        Chunk* next = c->next;
        mapChunk(c, nullptr);
        unpoison(c, kChunkBytes);
        Platform::free(c);
        c = next;
    }
    this->~Arena();
    Platform::free(this);
}

Arena* Arena::current() { return tCurrent; }

Arena* Arena::makeCurrent(Arena* arena) {
    Arena* previous = tCurrent;
    tCurrent = arena;
    return previous;
}

Arena* Arena::owner(const void* p) {
    Chunk* c = chunkOf(p);
    return c != nullptr ? c->owner : nullptr;
}

Arena::Chunk* Arena::chunkOf(const void* p) {
    Entry* e = entryOf(p, false);
    return e != nullptr ? e->load(std::memory_order_acquire) : nullptr;
}

bool Arena::addChunk() {
    // Taken while no arena is current, so that it comes from the C library.
    Arena* previous = makeCurrent(nullptr);
    void* p = Platform::memalign(kPageBytes, kChunkBytes);
    makeCurrent(previous);
    if (p == nullptr) return false;
    auto* c = static_cast<Chunk*>(p);
    std::memset(c, 0, sizeof(Chunk));
    c->owner = this;
    c->next = chunks;
    c->end = kHeaderBytes;
    if (!mapChunk(p, c)) {
        Platform::free(p);
        return false;
    }
    chunks = c;
    ++chunkCount;
    cursor = static_cast<uint8_t*>(p) + kHeaderBytes;
    limit = static_cast<uint8_t*>(p) + kChunkBytes;
    poison(cursor, kChunkBytes - kHeaderBytes);
    return true;
}

void* Arena::allocate(uint32_t size) {
    if (size > kMaxBlock) return nullptr;
    const uint32_t bytes = size == 0 ? kGranule : (size + kGranule - 1) & ~(kGranule - 1);
    if (static_cast<uint32_t>(limit - cursor) < bytes && !addChunk()) return nullptr;
    uint8_t* p = cursor;
    cursor += bytes;
    Chunk* c = chunks;
    const auto offset = static_cast<uint32_t>(p - reinterpret_cast<uint8_t*>(c));
    const uint32_t g = offset / kGranule;
    c->starts[g / 64] |= uint64_t(1) << (g % 64);
    c->end = offset + bytes;
    unpoison(p, bytes);
    references.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void Arena::freeBlock(void* p) {
    const uint32_t bytes = blockSize(p);
    poison(p, bytes);
    // The newest block, freed by the thread that builds from the arena (a
    // temporary made and dropped while an object is built): its bytes serve
    // the next block.
    if (tCurrent == this && chunks != nullptr) {
        if (static_cast<uint8_t*>(p) + bytes == cursor) {
            Chunk* c = chunks;
            const auto offset = static_cast<uint32_t>(static_cast<uint8_t*>(p) - reinterpret_cast<uint8_t*>(c));
            const uint32_t g = offset / kGranule;
            c->starts[g / 64] &= ~(uint64_t(1) << (g % 64));
            c->end = offset;
            cursor = static_cast<uint8_t*>(p);
        }
    }
    unreference();
}

uint32_t Arena::blockSize(const void* p) const {
    const Chunk* c = chunkOf(p);
    const auto offset = static_cast<uint32_t>(static_cast<const uint8_t*>(p) - reinterpret_cast<const uint8_t*>(c));
    // The next block's start, or the end of what the chunk handed out.
    for (uint32_t g = offset / kGranule + 1; g < kGranules; ++g) {
        const uint64_t word = c->starts[g / 64] >> (g % 64);
        if (word != 0) {
            const uint32_t next = g + static_cast<uint32_t>(__builtin_ctzll(word));
            return next * kGranule - offset;
        }
        g |= 63;
    }
    return c->end - offset;
}

}  // namespace kiv
