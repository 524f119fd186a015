/*
 * Exercises the window allocator, the window accessors and the SRAM copies against an emulated
 * board. The fixture opens a cabinet and starts the channel, after which the window is one free
 * block of 0x7F000 bytes at 0x1000. The allocator tests compare returned offsets and a snapshot of
 * the library's own block list, so they depend on its exact rounding and placement. The accessor
 * and SRAM tests also look straight into the board's memory, past the library. The last test
 * closes one cabinet and opens another over the same state directory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "cabinet/bcLib.h"
#include "cabinet/bcShm.h"
#include "tests/cabinet/EmuFixture.h"

using cabinettest::EmuFixture;

namespace {

// Holds list entries by value, so a whole layout can be written as a literal and compared in one
// step.
struct Block {
    uint32_t offset;
    uint32_t size;
    bool used;
    bool operator==(const Block& o) const { return offset == o.offset && size == o.size && used == o.used; }
};

// The blocks from the head up to (not including) the sentinel tail.
std::vector<Block> blocks() {
    std::vector<Block> out;
    for (BC_SHM_BLOCK* b = s_sml.head; b && b != s_sml.tail; b = b->next) out.push_back({b->offset, b->size, b->used != 0});
    return out;
}

class Window : public EmuFixture {
protected:
    void SetUp() override {
        // The base has to run first: startChannel needs the cabinet open and activated.
        EmuFixture::SetUp();
        startChannel(0, 0x15);
    }
};

TEST_F(Window, FirstFitRoundsToSixteenAndSplits) {
    // A block takes the request plus one, rounded up to a multiple of 16: 256 becomes 0x110, which
    // puts the next block at 0x1110.
    EXPECT_EQ(bcShmAlloc(256), 0x1000u);
    EXPECT_EQ(bcShmAlloc(256), 0x1110u);
    EXPECT_EQ(bcShmAlloc(0), 0x1220u);   // even nothing takes 16 bytes
    EXPECT_EQ(bcShmAlloc(15), 0x1230u);   // 16 would take 32: the next multiple above
    std::vector<Block> expected = {
        {0x1000, 0x110, true}, {0x1110, 0x110, true}, {0x1220, 0x10, true}, {0x1230, 0x10, true},
        {0x1240, 0x7F000 - 0x240, false}};
    EXPECT_EQ(blocks(), expected);
    // The first free block that fits, not the best one.
    ASSERT_EQ(bcShmFree(0x1110), 1);
    // This takes 0x10 of the freed 0x110 and leaves 0x100 at 0x1120, which the 0xF0 request below
    // fills exactly.
    EXPECT_EQ(bcShmAlloc(15), 0x1110u);
    EXPECT_EQ(bcShmAlloc(0x100), 0x1240u);   // needs 0x110: the rest at 0x1120 is too small
    EXPECT_EQ(bcShmAlloc(0xF0), 0x1120u);
}

TEST_F(Window, TheWholeWindowAndOneByteMore) {
    // 0x7F000 would round up to 0x7F010, more than the window has; 0x7EFFF rounds to exactly
    // 0x7F000 and leaves no free remainder.
    EXPECT_EQ(bcShmAlloc(0x7F000), 0u);
    EXPECT_EQ(bcShmAlloc(0x7EFFF), 0x1000u);
    EXPECT_EQ(bcShmAlloc(1), 0u);
    std::vector<Block> expected = {{0x1000, 0x7F000, true}};
    EXPECT_EQ(blocks(), expected);
    EXPECT_EQ(bcShmFree(0x1000), 1);
    // Sizes whose rounding would wrap fit nowhere.
    EXPECT_EQ(bcShmAlloc(0xFFFFFFFFu), 0u);
    EXPECT_EQ(bcShmAlloc(0xFFFFFFF0u), 0u);
    expected = {{0x1000, 0x7F000, false}};
    EXPECT_EQ(blocks(), expected);
}

TEST_F(Window, NeighboursMergeInEitherOrder) {
    for (bool laterFirst : {false, true}) {
        // Starts each round from one free block, so both orders see the same offsets.
        ASSERT_EQ(bcShmInit(), 1);
        uint32_t a = bcShmAlloc(0x100);
        uint32_t b = bcShmAlloc(0x200);
        uint32_t c = bcShmAlloc(0x300);
        ASSERT_EQ(a, 0x1000u);
        ASSERT_EQ(b, 0x1110u);
        ASSERT_EQ(c, 0x1320u);
        // Swapped, the block at 0x1110 is freed first and has to be joined when its predecessor
        // follows. The third block stays used, which keeps the merged 0x320 bytes apart from the
        // free tail.
        if (laterFirst) std::swap(a, b);
        EXPECT_EQ(bcShmFree(a), 1);
        EXPECT_EQ(bcShmFree(b), 1);
        std::vector<Block> expected = {{0x1000, 0x110 + 0x210, false}, {0x1320, 0x310, true},
                                       {0x1630, 0x7F000 - 0x630, false}};
        EXPECT_EQ(blocks(), expected) << laterFirst;
        // No block starts at the later one's offset any more.
        EXPECT_EQ(bcShmFree(0x1110), 0);
        // Freeing the last used block leaves the window whole again.
        EXPECT_EQ(bcShmFree(c), 1);
        expected = {{0x1000, 0x7F000, false}};
        EXPECT_EQ(blocks(), expected);
    }
}

TEST_F(Window, FreeingFindsBlocksByTheirStartOnly) {
    uint32_t a = bcShmAlloc(0x40);
    uint32_t b = bcShmAlloc(0x40);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(bcShmFree(0), 0);
    // 0x1010 lies inside the first block, which runs up to 0x1050, but no block starts there.
    EXPECT_EQ(bcShmFree(a + 16), 0);
    EXPECT_EQ(bcShmFree(0x12345), 0);
    EXPECT_EQ(bcShmFree(a), 1);
    // A free block that still starts there is merged again: found, 1.
    EXPECT_EQ(bcShmFree(a), 1);
    std::vector<Block> expected = {{0x1000, 0x50, false}, {0x1050, 0x50, true}, {0x10A0, 0x7F000 - 0xA0, false}};
    EXPECT_EQ(blocks(), expected);
}

TEST_F(Window, AccessorsReadAndWriteLittleEndianWithSignExtension) {
    uint32_t at = bcShmAlloc(64);
    ASSERT_NE(at, 0u);
    EXPECT_EQ(bcShmWritel(0x8899AABBu, at), 4);
    EXPECT_EQ(bcShmReadl(at), 0x8899AABBu);
    // The low half 0xAABB has its top bit set, so it widens to a negative number; likewise byte 3,
    // 0x88, reads as 136 - 256 = -0x78.
    EXPECT_EQ(bcShmReadw(at), static_cast<int32_t>(0xFFFFAABB));
    EXPECT_EQ(bcShmReadb(at + 3), -0x78);
    EXPECT_EQ(bcShmWritew(0x1234, at + 8), 2);
    EXPECT_EQ(bcShmWriteb(0x7F, at + 10), 1);
    EXPECT_EQ(bcShmReadw(at + 8), 0x1234);
    EXPECT_EQ(bcShmReadb(at + 10), 0x7F);
    EXPECT_EQ(board().window()[at], 0xBB);
    EXPECT_EQ(board().window()[at + 3], 0x88);

    uint8_t bytes[16];
    for (uint8_t i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(bcShmCopyTo(at + 16, bytes, 16), 16);
    uint8_t back[16] = {};
    EXPECT_EQ(bcShmCopyFrom(back, at + 16, 16), 16);
    EXPECT_EQ(std::memcmp(back, bytes, 16), 0);

    // Past the window's end, or with the driver failing: -1 and 0 values.
    EXPECT_EQ(bcShmCopyFrom(back, qbb::kWindowSize - 8, 16), -1);
    board().failWindowAccess(true);
    EXPECT_EQ(bcShmCopyTo(at, bytes, 4), -1);
    // A read has no separate error value. The word stored here is not zero, so 0 can only come
    // from the failure.
    EXPECT_EQ(bcShmReadl(at), 0u);
}

class Sram : public Window {};

TEST_F(Sram, CopiesRoundTrip) {
    alignas(4) uint8_t data[64];
    for (uint32_t i = 0; i < sizeof(data); ++i) data[i] = static_cast<uint8_t>(i ^ 0x5C);
    // 0x3FFC0 + 64 is 0x40000, so this block ends exactly at the end of the SRAM.
    EXPECT_EQ(bcSramCopyTo(0x3FFC0, data, 64), 64);
    EXPECT_EQ(std::memcmp(board().sram() + 0x3FFC0, data, 64), 0);
    alignas(4) uint8_t back[64] = {};
    EXPECT_EQ(bcSramCopyFrom(back, 0x3FFC0, 64), 64);
    EXPECT_EQ(std::memcmp(back, data, 64), 0);
    EXPECT_EQ(bcSramCopyTo(0x100, data, 0), 0);
}

TEST_F(Sram, AlignmentIsRefusedBeforeAnythingMoves) {
    alignas(4) uint8_t data[16];
    std::memset(data, 0x77, sizeof(data));
    struct Case {
        uint32_t offset;
        uint32_t bufferShift;
        uint32_t length;
    };
    // One case each for a misaligned offset, buffer and length, then all three together.
    const Case cases[] = {{0x102, 0, 8}, {0x100, 1, 8}, {0x100, 0, 6}, {0x101, 2, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(bcSramCopyTo(c.offset, data + c.bufferShift, c.length), -1);
        EXPECT_EQ(bcSramCopyFrom(data + c.bufferShift, c.offset, c.length), -1);
        // The fill takes no buffer, so in the shifted-buffer case its arguments would be valid; it
        // would write at 0x100 and spoil the zero check below.
        if (c.bufferShift == 0) {
            EXPECT_EQ(bcSramSet(c.offset, 0xA5, c.length), -1);
        }
    }
    for (uint32_t i = 0x100; i < 0x110; ++i) EXPECT_EQ(board().sram()[i], 0) << i;
    EXPECT_EQ(data[0], 0x77);
}

TEST_F(Sram, SetFillsWholeWords) {
    EXPECT_EQ(bcSramSet(0x100, 0xA5, 8), 8);
    for (uint32_t i = 0x100; i < 0x108; ++i) EXPECT_EQ(board().sram()[i], 0xA5);
    EXPECT_EQ(board().sram()[0xFF], 0);
    EXPECT_EQ(board().sram()[0x108], 0);
}

TEST_F(Sram, AFailedTransferIsAFailure) {
    alignas(4) uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Beyond the 256 KiB the board has.
    EXPECT_EQ(bcSramCopyTo(0x3FFFC, data, 8), -1);
    // The first copy begins inside and runs 4 bytes over; this one begins at the first offset
    // outside.
    EXPECT_EQ(bcSramCopyFrom(data, 0x40000, 4), -1);
    EXPECT_EQ(bcSramSet(0x3FFF8, 0x11, 16), -1);
    board().failRequest(qbb::kIoctlSramWrite, true);
    board().failRequest(qbb::kIoctlSramRead, true);
    EXPECT_EQ(bcSramCopyTo(0, data, 8), -1);
    EXPECT_EQ(bcSramCopyFrom(data, 0, 8), -1);
    EXPECT_EQ(bcSramSet(0, 0x11, 8), -1);
    EXPECT_EQ(board().sram()[0], 0);
}

TEST_F(EmuFixture, SramSurvivesClosingAndReopeningTheEmulator) {
    startChannel(0, 0x15);
    alignas(4) uint8_t data[32];
    for (uint32_t i = 0; i < sizeof(data); ++i) data[i] = static_cast<uint8_t>(0xC0 + i);
    ASSERT_EQ(bcSramCopyTo(0x4000, data, sizeof(data)), 32);
    ASSERT_EQ(bcSramSet(0x3FF00, 0x3C, 256), 256);
    // The library lets go before its cabinet is deactivated and closed, and the state directory is
    // free before the second cabinet opens it.
    bcLibExit();
    emu::Cabinet::activate(nullptr);
    cabinet_.close();

    emu::Cabinet again;
    ASSERT_TRUE(again.open(stateDir_.c_str()));
    emu::Cabinet::activate(&again);
    // startChannel would set the driver version on the closed cabinet's board, so the library is
    // started directly.
    ASSERT_EQ(bcLibInit(), 1);
    alignas(4) uint8_t back[32] = {};
    EXPECT_EQ(bcSramCopyFrom(back, 0x4000, sizeof(back)), 32);
    EXPECT_EQ(std::memcmp(back, data, sizeof(data)), 0);
    alignas(4) uint8_t tail[256];
    EXPECT_EQ(bcSramCopyFrom(tail, 0x3FF00, sizeof(tail)), 256);
    for (uint8_t b : tail) EXPECT_EQ(b, 0x3C);
    bcLibExit();
    // The second cabinet is a local that dies here, while TearDown still calls the library; left
    // active, it would be a dangling pointer.
    emu::Cabinet::activate(nullptr);
}

}  // namespace
