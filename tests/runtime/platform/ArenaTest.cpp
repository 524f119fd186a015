/*
 * Checks an arena that serves small blocks from shared chunks while a scope makes it current on
 * the calling thread; other requests go to the ordinary heap. The tests allocate and free through
 * the platform layer as a caller would, then ask which arena owns a pointer to learn where it came
 * from. Each test releases its arena, but the memory stays until the last block is freed, so
 * blocks may outlive both the scope and the release.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "runtime/platform/Arena.h"
#include "runtime/platform/Platform.h"

using kiv::Arena;
using kiv::Platform;

namespace {

// Global because the hook function is given nothing but the change in the number of blocks.
int gBlocks = 0;
void countBlocks(int delta) { gBlocks += delta; }

// Heap blocks handed out minus those taken back while it lives.
class BlockCount {
public:
    // The old hook is kept and put back by the destructor, but the count is shared and starts
    // again at 0 here, so two counters alive at once would disturb each other.
    BlockCount() : previous_(Platform::_pAllocationHook) {
        gBlocks = 0;
        Platform::_pAllocationHook = countBlocks;
    }
    ~BlockCount() { Platform::_pAllocationHook = previous_; }
    int blocks() const { return gBlocks; }

private:
    Platform::AllocationHook previous_;
};

// A multiple of 16 has its low four bits clear: 0x1010 passes, 0x1018 does not.
bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

TEST(Arena, SmallBlocksComeFromTheCurrentArenaOnly) {
    Arena* arena = Arena::create();
    ASSERT_NE(arena, nullptr);
    void* outside = Platform::malloc(32);
    EXPECT_EQ(Arena::owner(outside), nullptr);
    void *small, *aligned, *grown, *large, *wide;
    {
        Arena::Scope scope(arena);
        EXPECT_EQ(Arena::current(), arena);
        small = Platform::malloc(24);
        aligned = Platform::memalign(16, 40);
        grown = Platform::realloc(nullptr, 8);
        // One byte above the limit is enough to send a block to the heap.
        large = Platform::malloc(Arena::kMaxBlock + 1);
        // The size alone would fit, as the 100-byte blocks of the next test show; it is the
        // 64-byte alignment that sends this one to the heap.
        wide = Platform::memalign(64, 64);
        // Another thread takes its blocks from the C library meanwhile.
        void* other = nullptr;
        std::thread([&] { other = Platform::malloc(24); }).join();
        EXPECT_EQ(Arena::owner(other), nullptr);
        Platform::free(other);
    }
    EXPECT_EQ(Arena::current(), nullptr);
    for (void* p : {small, aligned, grown}) {
        EXPECT_EQ(Arena::owner(p), arena);
        EXPECT_TRUE(aligned16(p));
    }
    EXPECT_EQ(Arena::owner(large), nullptr);
    EXPECT_EQ(Arena::owner(wide), nullptr);
    // Block sizes are rounded up to a multiple of 16: 24 becomes 32, 40 becomes 48 and 8 becomes
    // 16.
    EXPECT_EQ(arena->blockSize(small), 32u);
    EXPECT_EQ(arena->blockSize(aligned), 48u);
    EXPECT_EQ(arena->blockSize(grown), 16u);
    // The same free takes arena and heap blocks alike and needs no scope, since it finds out for
    // itself where a block belongs.
    for (void* p : {outside, small, aligned, grown, large, wide}) Platform::free(p);
    arena->release();
}

TEST(Arena, ChunksGoWithTheLastBlockAfterTheRelease) {
    std::vector<void*> blocks;
    // Reserved before counting starts, so the vector does not grow during the loop and add blocks
    // of its own.
    blocks.reserve(3000);
    BlockCount count;
    Arena* arena = Arena::create();
    {
        Arena::Scope scope(arena);
        // Enough for several chunks.
        for (int i = 0; i < 3000; ++i) blocks.push_back(Platform::malloc(100));
    }
    // 100 bytes round up to 112, so the 3000 blocks need 336,000 bytes.
    EXPECT_GE(arena->getChunkCount(), 4u);
    // The arena and its chunks: a handful of heap blocks for 3000.
    EXPECT_LE(count.blocks(), 1 + static_cast<int>(arena->getChunkCount()));
    arena->release();
    // Blocks still live keep the chunks, whichever thread frees them.
    EXPECT_EQ(Arena::owner(blocks.back()), arena);
    std::thread([&] {
        // Starts at 1: block 0 stays behind and must keep the released arena alive on its own.
        for (size_t i = 1; i < blocks.size(); ++i) Platform::free(blocks[i]);
    }).join();
    EXPECT_EQ(Arena::owner(blocks[0]), arena);
    EXPECT_GT(count.blocks(), 0);
    Platform::free(blocks[0]);
    EXPECT_EQ(count.blocks(), 0);
    // The pointer is stale by now and serves as a mere address, which no arena claims any more.
    EXPECT_EQ(Arena::owner(blocks[0]), nullptr);
}

TEST(Arena, ReallocMovesABlockOutWithItsBytes) {
    Arena* arena = Arena::create();
    uint8_t* p;
    {
        Arena::Scope scope(arena);
        p = static_cast<uint8_t*>(Platform::malloc(20));
        // A neighbour right after it, which the move must not carry along.
        auto* next = static_cast<uint8_t*>(Platform::malloc(16));
        std::memset(next, 0xEE, 16);
        for (int i = 0; i < 20; ++i) p[i] = static_cast<uint8_t>(i + 1);
        Platform::free(next);
    }
    // The scope has ended, so the 200 bytes come from the heap and the contents have to be copied
    // out of the arena.
    auto* q = static_cast<uint8_t*>(Platform::realloc(p, 200));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(Arena::owner(q), nullptr);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(q[i], i + 1);
    // Shrinking keeps what fits.
    Arena::Scope scope(arena);
    auto* r = static_cast<uint8_t*>(Platform::malloc(64));
    std::memset(r, 7, 64);
    // Within a scope again, so the smaller block stays with the arena; only 8 of the 64 bytes may
    // be copied.
    auto* s = static_cast<uint8_t*>(Platform::realloc(r, 8));
    EXPECT_EQ(Arena::owner(s), arena);
    EXPECT_EQ(std::memcmp(s, "\7\7\7\7\7\7\7\7", 8), 0);
    EXPECT_EQ(Platform::realloc(s, 0), nullptr);
    Platform::free(q);
    arena->release();
}

TEST(Arena, TheNewestBlockFreedWhileBuildingIsUsedAgain) {
    Arena* arena = Arena::create();
    Arena::Scope scope(arena);
    void* a = Platform::malloc(64);
    void* temporary = Platform::malloc(64);
    Platform::free(temporary);
    void* b = Platform::malloc(64);
    // Nothing was handed out after temporary, so its space can be taken back at once and the next
    // request of that size gets the same address.
    EXPECT_EQ(b, temporary);
    // An older block is not reused: its neighbour still lives.
    Platform::free(a);
    void* c = Platform::malloc(64);
    EXPECT_NE(c, a);
    Platform::free(b);
    Platform::free(c);
    arena->release();
}

}  // namespace
