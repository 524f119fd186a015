// Several threads on the channel, the window and the SRAM at once: each
// gets its own answers and its own memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "cabinet/bcCmd.h"
#include "cabinet/bcLib.h"
#include "cabinet/bcShm.h"
#include "tests/cabinet/EmuFixture.h"

using cabinettest::EmuFixture;
using cabinettest::pollAnswer;

namespace {

// The parameter is the driver's minor version, passed to startChannel to choose between the two
// command interfaces.
class Threads : public EmuFixture, public ::testing::WithParamInterface<uint8_t> {};

INSTANTIATE_TEST_SUITE_P(Interfaces, Threads, ::testing::Values(uint8_t{0x15}, uint8_t{0x14}),
                         [](const auto& info) { return info.param == 0x15 ? "New" : "Old"; });

TEST_P(Threads, CommandsWindowAndSramFromFourThreads) {
    startChannel(0, GetParam());
    // Threads only count their failures; the one assertion on the count runs after the joins.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it.
        threads.emplace_back([t, &failures] {
            for (uint32_t i = 0; i < 50; ++i) {
                // A board-memory copy whose return words name this thread's block.
                uint32_t shm = bcShmAlloc(64);
                if (!shm) {
                    ++failures;
                    continue;
                }
                uint8_t mine[64];
                // The fill value differs for every thread and round: 3 * 50 + 49 = 199 is the
                // largest, so it fits a byte.
                std::memset(mine, static_cast<int>(t * 50 + i), sizeof(mine));
                if (bcShmCopyTo(shm, mine, 64) != 64) ++failures;
                int32_t id = bcCmdDbgMemCopyReq(shm + qbb::kWindowBoardAddress, qbb::kInfoBlockA, 32);
                uint32_t d = 0, s = 0, n = 0;
                int32_t r = pollAnswer([&] { return bcCmdDbgMemCopyRet(id, &d, &s, &n); });
                // An answer meant for another thread would name that thread's block, since all
                // four blocks are held at different offsets.
                if (r != 1 || d != shm + qbb::kWindowBoardAddress || n != 32) ++failures;
                uint8_t back[64];
                // Byte 40 lies beyond the 32 bytes of the board copy, so it must still hold this
                // thread's pattern. The block is freed only after the polling has ended.
                if (bcShmCopyFrom(back, shm, 64) != 64 || back[40] != mine[40]) ++failures;
                if (bcShmFree(shm) != 1) ++failures;

                alignas(4) uint8_t word[4] = {static_cast<uint8_t>(t), static_cast<uint8_t>(i), 0, 0};
                alignas(4) uint8_t read[4] = {};
                // Each thread owns one aligned word, at offsets 0, 4, 8 and 12, so neighbours must
                // not disturb each other.
                if (bcSramCopyTo(t * 4, word, 4) != 4 || bcSramCopyFrom(read, t * 4, 4) != 4 || read[0] != t)
                    ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    // The request rounds up to the full 0x7F000, so a single lost or unmerged block would make it
    // return 0.
    EXPECT_EQ(bcShmAlloc(0x7EFFF), 0x1000u);   // every block came back and merged
}

}  // namespace
