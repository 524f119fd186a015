/*
 * Checks file reading by 2048-byte sectors and the record of started players. The file tests write
 * a patterned file, open a handle on it, ask for a read and run ADXM_ExecMain, since data and end
 * status arrive only in a main step. Buffers are often filled with 0xCD first, so that bytes never
 * written can be told from zeros. Read latency, forced failures and open handles are state of the
 * whole kit, which the fixture resets before each test. The player test needs no files and clears
 * the list of starts itself.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/kit/AdxFile.h"
#include "device/kit/Players.h"
#include "emu/kit/Kit.h"

namespace {

using Bytes = std::vector<uint8_t>;

// i * 13 alone repeats every 256 bytes. Adding i >> 8 moves each block on by one, so neighbouring
// sectors differ by 8 at the same offset and a read from the wrong sector shows.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 8));
    return b;
}

class KitFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/kit-XXXXXX";
        ASSERT_NE(mkdtemp(t.data()), nullptr);
        dir_ = t;
        emu::kit::reset();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string write(const std::string& name, const Bytes& b) {
        std::string p = dir_ + "/" + name;
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before a test opens it.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return p;
    }
    std::string dir_;
};

TEST_F(KitFiles, SizesAreWholeSectors) {
    struct Case {
        size_t bytes;
        // Rounded up: 2048 bytes are one sector, and one byte more makes two.
        int32_t sectors;
    } cases[] = {{0, 0}, {1, 1}, {2048, 1}, {2049, 2}, {3000, 2}, {20480, 10}};
    for (const Case& c : cases) {
        std::string p = write("f" + std::to_string(c.bytes), pattern(c.bytes, 1));
        ADXF h = ADXF_Open(p.c_str(), nullptr);
        ASSERT_NE(h, nullptr) << c.bytes;
        EXPECT_EQ(ADXF_GetFsizeSct(h), c.sectors) << c.bytes;
        EXPECT_EQ(ADXF_GetStat(h), ADXF_STAT_STOP);
        ADXF_Close(h);
    }
    EXPECT_EQ(emu::kit::openHandleCount(), 0);
}

TEST_F(KitFiles, MissingFilesAndDirectoriesDoNotOpen) {
    EXPECT_EQ(ADXF_Open((dir_ + "/none").c_str(), nullptr), nullptr);
    // A directory exists as a path but is no file to read, so it is refused like a missing one.
    EXPECT_EQ(ADXF_Open(dir_.c_str(), nullptr), nullptr);
    EXPECT_EQ(ADXF_Open("", nullptr), nullptr);
    EXPECT_EQ(ADXF_Open(nullptr, nullptr), nullptr);
    EXPECT_EQ(emu::kit::openHandleCount(), 0);
}

TEST_F(KitFiles, ReadCompletesInALaterMainStepWithAZeroTail) {
    Bytes data = pattern(3000, 7);
    ADXF h = ADXF_Open(write("a", data).c_str(), nullptr);
    ASSERT_NE(h, nullptr);
    // The tail must turn from 0xCD to 0, which shows that it was written and not just left alone.
    // 3000 bytes in two sectors leave 1096 bytes of it.
    Bytes buf(4096, 0xCD);
    EXPECT_EQ(ADXF_ReadNw(h, 2, buf.data()), 2);
    EXPECT_EQ(ADXF_GetStat(h), ADXF_STAT_READING);
    EXPECT_EQ(buf[0], 0xCD) << "nothing arrives before the main step";
    ADXM_ExecMain();
    EXPECT_EQ(ADXF_GetStat(h), ADXF_STAT_READEND);
    EXPECT_EQ(ADXF_GetNumReadSct(h), 2);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buf.begin()));
    for (size_t i = 3000; i < 4096; ++i) ASSERT_EQ(buf[i], 0) << i;
    // The position counts sectors and moves on by those read.
    EXPECT_EQ(ADXF_Tell(h), 2);
    ADXF_Close(h);
}

TEST_F(KitFiles, LatencyDelaysCompletion) {
    ADXF h = ADXF_Open(write("a", pattern(5000, 1)).c_str(), nullptr);
    // With a latency of 3 the read is still going after two main steps and ends in the third.
    emu::kit::setReadLatency(3);
    Bytes buf(3 * 2048);
    ASSERT_EQ(ADXF_ReadNw(h, 3, buf.data()), 3);
    ADXM_ExecMain();
    ADXM_ExecMain();
    EXPECT_EQ(ADXF_GetStat(h), ADXF_STAT_READING);
    // The refused second read must not disturb the first, which still ends on time below.
    EXPECT_EQ(ADXF_ReadNw(h, 1, buf.data()), -1) << "one read at a time";
    ADXM_ExecMain();
    EXPECT_EQ(ADXF_GetStat(h), ADXF_STAT_READEND);
    ADXF_Close(h);
}

TEST_F(KitFiles, ReadsStopAtTheEndOfTheHandle) {
    ADXF h = ADXF_Open(write("a", pattern(5000, 1)).c_str(), nullptr);
    Bytes buf(8 * 2048, 0xCD);
    EXPECT_EQ(ADXF_Seek(h, 2, ADXF_SEEK_SET), 2);
    // 5000 bytes make three sectors. From sector 2 only one is left, so a request for eight is cut
    // to 1, and that is the number returned.
    EXPECT_EQ(ADXF_ReadNw(h, 8, buf.data()), 1);
    ADXM_ExecMain();
    EXPECT_EQ(ADXF_GetNumReadSct(h), 1);
    EXPECT_EQ(buf[2048], 0xCD) << "nothing past the sectors read";
    ADXF_Close(h);
}

TEST_F(KitFiles, RangeHandlesSeeOnlyTheirSectors) {
    Bytes data = pattern(20 * 2048, 3);
    std::string p = write("arc", data);
    ADXF h = ADXF_OpenRange(p.c_str(), nullptr, 5, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ADXF_GetFsizeSct(h), 10);
    // Seeks are kept within the handle: 99 becomes 10, three back from the end is 7, and 100 back
    // from there becomes 0.
    EXPECT_EQ(ADXF_Seek(h, 99, ADXF_SEEK_SET), 10);
    EXPECT_EQ(ADXF_Seek(h, -3, ADXF_SEEK_END), 7);
    EXPECT_EQ(ADXF_Seek(h, -100, ADXF_SEEK_CUR), 0);
    Bytes buf(2048);
    ASSERT_EQ(ADXF_ReadNw(h, 1, buf.data()), 1);
    ADXM_ExecMain();
    // Sector 0 of the handle is sector 5 of the file.
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), data.begin() + 5 * 2048));
    ADXF_Close(h);
    // 15 + 6 = 21 is more than the file's 20 sectors, while 15 + 5 below just fits.
    EXPECT_EQ(ADXF_OpenRange(p.c_str(), nullptr, 15, 6), nullptr) << "past the file's end";
    EXPECT_EQ(ADXF_OpenRange(p.c_str(), nullptr, -1, 2), nullptr);
    EXPECT_NE(h = ADXF_OpenRange(p.c_str(), nullptr, 15, 5), nullptr);
    ADXF_Close(h);
}

TEST_F(KitFiles, StoppingAndFailing) {
    ADXF h = ADXF_Open(write("a", pattern(4096, 1)).c_str(), nullptr);
    Bytes buf(4096, 0xCD);

    ASSERT_EQ(ADXF_ReadNw(h, 2, buf.data()), 2);
    // The read is dropped, but its status changes only in the main step. ADXF_Stop further down
    // changes it at once. In both cases the buffer stays untouched.
    ADXF_StopNw(h);
    EXPECT_EQ(ADXF_GetStat(h), ADXF_STAT_READING) << "stops at the next main step";
    ADXM_ExecMain();
    EXPECT_EQ(ADXF_GetStat(h), ADXF_STAT_STOP);
    EXPECT_EQ(buf[0], 0xCD);

    ASSERT_EQ(ADXF_ReadNw(h, 2, buf.data()), 2);
    ADXF_Stop(h);
    EXPECT_EQ(ADXF_GetStat(h), ADXF_STAT_STOP);
    ADXM_ExecMain();
    EXPECT_EQ(buf[0], 0xCD);

    // Only the next read fails. The same handle can read again afterwards, with no need to reopen
    // it.
    emu::kit::failReads(1);
    ASSERT_EQ(ADXF_ReadNw(h, 2, buf.data()), 2);
    ADXM_ExecMain();
    EXPECT_EQ(ADXF_GetStat(h), ADXF_STAT_ERROR);
    EXPECT_EQ(buf[0], 0xCD);
    ASSERT_EQ(ADXF_ReadNw(h, 2, buf.data()), 2);
    ADXM_ExecMain();
    EXPECT_EQ(ADXF_GetStat(h), ADXF_STAT_READEND) << "only the set number of reads fail";

    // A null buffer is refused at once and also puts the handle in the error state, without a main
    // step.
    EXPECT_EQ(ADXF_ReadNw(h, 1, nullptr), -1);
    EXPECT_EQ(ADXF_GetStat(h), ADXF_STAT_ERROR);
    ADXF_Close(h);
}

TEST_F(KitFiles, ClosedOrUnknownHandlesAreNoHandles) {
    ADXF h = ADXF_Open(write("a", pattern(100, 1)).c_str(), nullptr);
    Bytes buf(2048);
    ASSERT_EQ(ADXF_ReadNw(h, 1, buf.data()), 1);
    // Closed while its read is still waiting.
    ADXF_Close(h);
    ADXM_ExecMain();  // the closed read writes nothing
    EXPECT_EQ(ADXF_GetStat(h), ADXF_STAT_NONE);
    EXPECT_EQ(ADXF_GetFsizeSct(h), -1);
    EXPECT_EQ(ADXF_Tell(h), -1);
    EXPECT_EQ(ADXF_ReadNw(h, 1, buf.data()), -1);
    EXPECT_EQ(ADXF_GetStat(nullptr), ADXF_STAT_NONE);
    // Closing a second time and stopping null must simply return.
    ADXF_Close(h);
    ADXF_Stop(nullptr);
    ADXF_StopNw(nullptr);
}

TEST(KitPlayers, StartsAreRecordedInOrder) {
    emu::kit::clearPlayerStarts();
    // The addresses of two locals serve as player handles. They only have to differ, as the test
    // looks at nothing but the recorded starts.
    int audio = 0, movie = 0;
    ADXT_StartFname(reinterpret_cast<ADXT>(&audio), "bgm.adx");
    // The range is given as first sector, then count, and is recorded in that order.
    ADXT_StartFnameRangeLp(reinterpret_cast<ADXT>(&audio), "pack.xaf", 12, 3);
    mwPlyStartFnameLp(&movie, "attract.sfd");
    mwPlyStartFnameRange(&movie, "pack.xaf", 40, 7);
    auto s = emu::kit::playerStarts();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].kind, emu::kit::PlayerStart::AUDIO);
    EXPECT_EQ(s[0].path, "bgm.adx");
    EXPECT_FALSE(s[0].loop);
    EXPECT_FALSE(s[0].range);
    // The Lp in the call's name shows up as loop and Range as range; this call has both.
    EXPECT_TRUE(s[1].loop && s[1].range);
    EXPECT_EQ(s[1].startSector, 12);
    EXPECT_EQ(s[1].sectorCount, 3);
    EXPECT_EQ(s[2].kind, emu::kit::PlayerStart::MOVIE);
    EXPECT_EQ(s[2].player, &movie);
    EXPECT_TRUE(s[2].loop);
    EXPECT_EQ(s[3].startSector, 40);
    emu::kit::clearPlayerStarts();
    EXPECT_TRUE(emu::kit::playerStarts().empty());
}

}  // namespace
