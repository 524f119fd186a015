// The EEPROM module over the emulated part: transactions on the bus, page
// splitting, the retry window with its last attempt, reads, copies, start
// failures and the messages.
#include "cabinet/amEeprom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EmuFixture.h"

namespace {

using cabinettest::EmuFixture;
using cabinettest::StderrCapture;
using Tx = emu::I2cEeprom::Transaction;

// The messages above the bus layer (each failed transaction adds a line of
// its own).
std::string partLines(const std::string& all) {
    // Cuts the captured text into lines and keeps each newline with its line, so the result can be
    // compared byte for byte. A last line with no newline is taken whole. rfind with position 0
    // can match only at the start, so it serves as a prefix test.
    std::string out;
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        end = end == std::string::npos ? all.size() : end + 1;
        std::string line = all.substr(at, end - at);
        if (line.rfind("amEepromSmbusAccess: ", 0) != 0) out += line;
        at = end;
    }
    return out;
}

// Compared with Transaction::kind to pick out one sort of bus access. The byte data value also
// appears as type=00000002 in the bus error message tested below.
constexpr uint32_t kByte = 1, kByteData = 2, kWordData = 3, kI2cBlock = 6;

class AmEepromTest : public EmuFixture {
protected:
    // Stops the module before the fixture takes the emulated part away. It also runs after tests
    // that have already stopped the module or never started it. The debug level is a global, so it
    // is put back here to keep one test's messages out of the next.
    void TearDown() override {
        amEepromExit();
        amEepromDebugLevel = 0;
        EmuFixture::TearDown();
    }
    emu::I2cEeprom& part() { return cabinet_.eeprom(); }
    // Drops the transactions made so far, so that the counts in a test begin after the start. An
    // ASSERT in a helper leaves only the helper: when the start fails, the calling test still runs
    // on.
    void start() {
        ASSERT_EQ(amEepromInit(), 0);
        part().clearTransactions();
    }
    // Refused attempts are in the list as well as acknowledged ones, which is what lets the retry
    // tests count attempts by the size of the result.
    std::vector<Tx> writes(uint32_t kind) {
        std::vector<Tx> out;
        for (const Tx& t : part().transactions())
            if (t.readWrite == 0 && t.kind == kind) out.push_back(t);
        return out;
    }
};

TEST_F(AmEepromTest, StartsWithPageWritesAndStopsClean) {
    ASSERT_EQ(amEepromInit(), 0);
    EXPECT_EQ(amEepromContext.ready, 1);
    EXPECT_EQ(amEepromContext.functionality, emu::I2cEeprom::kDefaultFunctionality);
    EXPECT_NE(amEepromContext.pageWrite, 0);
    EXPECT_EQ(amEepromContext.flush, 1);
    EXPECT_EQ(amEepromContext.writeDelay, 0);
    EXPECT_EQ(part().openDescriptors(), 1u);
    EXPECT_EQ(amEepromExit(), 0);
    EXPECT_EQ(part().openDescriptors(), 0u);
    EXPECT_EQ(amEepromContext.pageWrite, 0);
    EXPECT_EQ(amEepromContext.flush, 0);
    EXPECT_EQ(amEepromContext.fd, -1);
}

TEST_F(AmEepromTest, WithoutTheBlockReadBitWritesByteByByte) {
    // Only this one bit is taken from the default set. The start still succeeds, but pageWrite
    // stays 0 and the write below goes out as one word transaction per byte.
    part().setFunctionality(emu::I2cEeprom::kDefaultFunctionality & ~0x04000000u);
    start();
    EXPECT_EQ(amEepromContext.pageWrite, 0);
    const uint8_t data[3] = {0xA1, 0xA2, 0xA3};
    ASSERT_EQ(amEepromWrite(data, 0x1FE, 3), 0);
    std::vector<Tx> w = writes(kWordData);
    ASSERT_EQ(w.size(), 3u);
    // Command: high address byte; word: the value over the low address byte.
    EXPECT_EQ(w[0].command, 0x01);
    EXPECT_EQ(w[0].data, (std::vector<uint8_t>{0xFE, 0xA1}));
    // The third byte lies at 0x1FE + 2 = 0x200, so the carry has to reach the high address byte:
    // command 0x02 with low byte 0x00.
    EXPECT_EQ(w[2].command, 0x02);
    EXPECT_EQ(w[2].data, (std::vector<uint8_t>{0x00, 0xA3}));
    EXPECT_EQ(std::memcmp(part().bytes() + 0x1FE, data, 3), 0);
}

// Each case spoils one thing, then checks the result code, the exact text on stderr, and that no
// descriptor stays open. A missing capability gives -2 without a message even at debug level 1,
// while a refused ioctl gives -2 with one.
TEST_F(AmEepromTest, StartFailures) {
    struct Case {
        const char* name;
        void (*arrange)(emu::I2cEeprom&);
        int32_t result;
        const char* message;
    };
    const Case cases[] = {
        {"no node", [](emu::I2cEeprom& p) { p.setPresent(false); }, -1, "amEepromInit: open failed.\n"},
        {"functionality refused", [](emu::I2cEeprom& p) { p.failFunctionalityRequest(true); }, -2,
         "amEepromInit: ioctl(func) failed.\n"},
        {"no receive byte", [](emu::I2cEeprom& p) { p.setFunctionality(0x0FFF0000u & ~0x00020000u); }, -2, ""},
        {"no write byte data", [](emu::I2cEeprom& p) { p.setFunctionality(0x0FFF0000u & ~0x00100000u); }, -2, ""},
        {"no write word data", [](emu::I2cEeprom& p) { p.setFunctionality(0x0FFF0000u & ~0x00400000u); }, -2, ""},
        {"no block write", [](emu::I2cEeprom& p) { p.setFunctionality(0x0FFF0000u & ~0x08000000u); }, -2, ""},
        {"address refused", [](emu::I2cEeprom& p) { p.failAddressSelect(true); }, -2,
         "amEepromInit: ioctl(port) failed.\n"},
    };
    amEepromDebugLevel = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The part is shared by the whole loop, so everything a case may have changed is put back
        // first. Without this the absent node of the first case would turn all later results into
        // -1.
        part().setPresent(true);
        part().setFunctionality(emu::I2cEeprom::kDefaultFunctionality);
        part().failFunctionalityRequest(false);
        part().failAddressSelect(false);
        c.arrange(part());
        StderrCapture err;
        EXPECT_EQ(amEepromInit(), c.result);
        EXPECT_EQ(err.stop(), c.message);
        // Holds for the late failures too: once the node is open, a start that gives up has to
        // close it again.
        EXPECT_EQ(part().openDescriptors(), 0u);
        EXPECT_EQ(amEepromContext.ready, 0);
    }
}

// Zero is a valid descriptor and -1 marks a closed module. Code that tested the descriptor for
// truth would refuse the transfers here or leave descriptor 0 open at the end.
TEST_F(AmEepromTest, DescriptorZeroIsADescriptor) {
    part().setNextDescriptor(0);
    ASSERT_EQ(amEepromInit(), 0);
    EXPECT_EQ(amEepromContext.fd, 0);
    const uint8_t b = 0x5A;
    ASSERT_EQ(amEepromWrite(&b, 0x10, 1), 0);
    uint8_t back = 0;
    ASSERT_EQ(amEepromRead(0x10, &back, 1), 0);
    EXPECT_EQ(back, 0x5A);
    amEepromExit();
    EXPECT_EQ(part().openDescriptors(), 0u);
}

// A page write must not cross a 16 byte boundary, so the first piece only fills up the page it
// starts in. For 20 bytes at 0x0B that is 16 - 11 = 5 bytes, then 15 from 0x10. The 40 bytes at
// 0x1F0 also cross from high address byte 0x01 to 0x02.
TEST_F(AmEepromTest, PagesSplitAtSixteenByteBoundaries) {
    start();
    struct Case {
        uint32_t address, count;
        std::vector<std::pair<uint8_t, uint32_t>> pages;   // low address byte, data bytes
    };
    const Case cases[] = {
        {0x0B, 20, {{0x0B, 5}, {0x10, 15}}},
        {0x40, 16, {{0x40, 16}}},
        {0x77, 1, {{0x77, 1}}},
        {0x1F0, 40, {{0xF0, 16}, {0x00, 16}, {0x10, 8}}},
    };
    uint8_t value = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        part().clearTransactions();
        std::vector<uint8_t> data(c.count);
        // The value runs on through all cases, 77 bytes in total, so no two bytes written are
        // alike and a piece taken from the wrong offset shows up in the comparison.
        for (uint8_t& b : data) b = ++value;
        ASSERT_EQ(amEepromWrite(data.data(), c.address, c.count), 0);
        std::vector<Tx> w = writes(kI2cBlock);
        ASSERT_EQ(w.size(), c.pages.size());
        uint32_t at = c.address, done = 0;
        for (size_t i = 0; i < w.size(); ++i) {
            EXPECT_EQ(w[i].command, static_cast<uint8_t>(at >> 8));
            // The block carries the low address byte ahead of the page's data, hence one more byte
            // than the page. This is an ASSERT because the memcmp below would read past a shorter
            // block.
            ASSERT_EQ(w[i].data.size(), c.pages[i].second + 1);
            EXPECT_EQ(w[i].data[0], c.pages[i].first);
            EXPECT_EQ(std::memcmp(w[i].data.data() + 1, data.data() + done, c.pages[i].second), 0);
            at += c.pages[i].second, done += c.pages[i].second;
        }
        EXPECT_EQ(std::memcmp(part().bytes() + c.address, data.data(), c.count), 0);
    }
}

// Five bytes cost six transactions: one byte data write that sets the address (0x123 as command
// 0x01 and data 0x23), then five plain byte reads for which the part moves its own address on.
TEST_F(AmEepromTest, ReadSetsTheAddressOnceAndFlushesBeforeEachByte) {
    start();
    for (uint32_t i = 0; i < 5; ++i) part().bytes()[0x123 + i] = static_cast<uint8_t>(0x30 + i);
    // The counter runs on from the start of the module, so only the difference around a read means
    // anything.
    uint32_t flushes = part().flushes();
    uint8_t out[5] = {};
    ASSERT_EQ(amEepromRead(0x123, out, 5), 0);
    EXPECT_EQ(std::memcmp(out, "01234", 5), 0);
    std::vector<Tx> t = part().transactions();
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].readWrite, 0);
    EXPECT_EQ(t[0].kind, kByteData);
    EXPECT_EQ(t[0].command, 0x01);
    EXPECT_EQ(t[0].data, std::vector<uint8_t>{0x23});
    for (size_t i = 1; i < t.size(); ++i) EXPECT_TRUE(t[i].readWrite == 1 && t[i].kind == kByte);
    EXPECT_EQ(part().flushes() - flushes, 5u);

    // With the workaround off the same read still returns its bytes, but the flush count must
    // stand still.
    amEepromSetWorkaround("enableflush", 0);
    flushes = part().flushes();
    ASSERT_EQ(amEepromRead(0x123, out, 5), 0);
    EXPECT_EQ(part().flushes(), flushes);
}

TEST_F(AmEepromTest, ZeroLengthAndNullReads) {
    // Closed module: a zero-length read touches nothing and succeeds.
    uint8_t b = 0;
    EXPECT_EQ(amEepromRead(0x10, &b, 0), 0);
    EXPECT_TRUE(part().transactions().empty());
    amEepromDebugLevel = 1;
    StderrCapture err;
    // The pointer is checked before the zero length shortcut, so a null buffer is an error even
    // when nothing would be stored. Both argument errors are also reported while the module is
    // closed.
    EXPECT_EQ(amEepromRead(0x10, nullptr, 0), -1);
    EXPECT_EQ(amEepromWrite(nullptr, 0x10, 4), -1);
    EXPECT_EQ(err.stop(), "amEepromRead: argument error.\namEepromWrite: argument error.\n");
}

// The write fills two pages. The first needs one transaction and starts the busy time. The second
// is tried 100 times inside the window and once more after it, which makes 1 + 101 block writes. A
// busy time of 10100 us just lets that last attempt through, and one microsecond more makes it
// fail.
TEST_F(AmEepromTest, TheLastAttemptAfterTheWindowStillCounts) {
    start();
    // Each transaction takes 100 us: attempts at 100 .. 10000 us fall in the
    // window, the one at 10100 us is the last.
    const uint8_t data[32] = {};
    part().setBusyUs(10100);
    ASSERT_EQ(amEepromWrite(data, 0x00, 32), 0);
    EXPECT_EQ(writes(kI2cBlock).size(), 1u + 101u);

    // The second page has started a busy time of its own. If it were still running, the first page
    // of the next write would need retries and the count of 1 + 101 would not hold.
    cabinet_.clock().advanceUs(20000);   // past the last write cycle
    part().clearTransactions();
    part().setBusyUs(10101);
    amEepromDebugLevel = 1;
    StderrCapture err;
    // The 24 bytes from 0x08 split into 8 at 0x08 and 16 at 0x10. The first page is stored, the
    // second fails, and both message lines name the failing page's address, 0x0010.
    EXPECT_EQ(amEepromWrite(data, 0x08, 24), -5);
    EXPECT_EQ(partLines(err.stop()),
              "amEepromM24CxxWritePage: write error. (adr=0010)\n"
              "amEepromM24CxxWritePages: write error. (adr=0010)\n");
    std::vector<Tx> w = writes(kI2cBlock);
    ASSERT_EQ(w.size(), 1u + 101u);
    EXPECT_TRUE(w.front().acknowledged);
    EXPECT_FALSE(w.back().acknowledged);
}

TEST_F(AmEepromTest, ByteWritesAndAddressSettingRetryToo) {
    start();
    // Switches an already started module to single byte writes, so each byte starts a busy time
    // that the next one has to wait out. At 5000 us this stays well inside the retry window.
    amEepromSetWorkaround("enablepagewrite", 0);
    part().setBusyUs(5000);
    const uint8_t data[3] = {1, 2, 3};
    ASSERT_EQ(amEepromWrite(data, 0x300, 3), 0);
    uint8_t out[3];
    // The read's address setting waits out the last byte's write cycle.
    ASSERT_EQ(amEepromRead(0x300, out, 3), 0);
    EXPECT_EQ(std::memcmp(out, data, 3), 0);

    // Longer than the whole retry window. The single byte write still succeeds because the part is
    // idle when it arrives; it is the next access that runs out of attempts, here the read's
    // address setting with -3.
    part().setBusyUs(20000);
    ASSERT_EQ(amEepromWrite(data, 0x300, 1), 0);
    amEepromDebugLevel = 1;
    StderrCapture err;
    EXPECT_EQ(amEepromRead(0x0123, out, 1), -3);
    EXPECT_EQ(partLines(err.stop()),
              "amEepromM24CxxSetCurrentAddress: error. (adr=0123)\n"
              "amEepromRead: seek error. (adr=0123)\n");
    // Lets the 20000 us end, so that the byte at 0x300 goes through and the failure falls on the
    // second one, at 0x301.
    cabinet_.clock().advanceUs(30000);
    StderrCapture err2;
    ASSERT_EQ(amEepromWrite(data, 0x300, 2), -5);
    EXPECT_EQ(partLines(err2.stop()),
              "amEepromM24CxxWriteByte: write error. (adr=0301)\n"
              "amEepromM24CxxWriteBytes: write error. (adr=0301)\n");
}

TEST_F(AmEepromTest, AFailedByteReadIsNotRetried) {
    start();
    uint8_t out[4];
    // The address setting and two bytes go through, the third does not.
    part().failFrom(3);
    amEepromDebugLevel = 1;
    StderrCapture err;
    EXPECT_EQ(amEepromRead(0x100, out, 4), -4);
    EXPECT_EQ(partLines(err.stop()),
              "amEepromM24CxxReadCurrentAddress: read error 2. (adr=?\?\?)\n"
              "amEepromRead: read error. (adr=0101)\n");
    EXPECT_EQ(part().transactions().size(), 4u);
}

TEST_F(AmEepromTest, BusErrorsAreReportedWithTheirTransaction) {
    start();
    part().failFrom(0);
    amEepromDebugLevel = 1;
    StderrCapture err;
    uint8_t v;
    // Called directly, the bus wrapper returns its own -6. The read, write and copy functions turn
    // the same failure into codes of their own, such as -3 for an address setting.
    EXPECT_EQ(amEepromReadByteData(amEepromContext.fd, 0x1C, &v), -6);
    EXPECT_EQ(err.stop(),
              "amEepromSmbusAccess: access error. (No such device or address: access=r, cmd=1C, type=00000002)\n");
}

TEST_F(AmEepromTest, WriteDelayAfterEveryPage) {
    start();
    amEepromSetWorkaround("i2csleep", 5000);
    amEepromSetWorkaround("i2cSleep", 1);   // no such name: nothing changes
    EXPECT_EQ(amEepromContext.writeDelay, 5000);
    uint64_t before = cabinet_.clock().nowUs();
    const uint8_t data[64] = {};
    // The exact sum below also shows that no page needed a second attempt, since a retry would add
    // another transaction time to the clock.
    ASSERT_EQ(amEepromWrite(data, 0x100, 64), 0);
    // Four pages, each a transaction and the delay.
    EXPECT_EQ(cabinet_.clock().nowUs() - before, 4u * (5000u + emu::I2cEeprom::kTransactionUs));
}

// The 600 bytes go as 256 + 256 + 88. Each piece is a read of its own with its own address
// setting, at 0x100, 0x200 and 0x300. The data is stored with block writes, so the byte data
// writes counted here are those three settings alone.
TEST_F(AmEepromTest, CopyMovesChunksOfAtMost256Bytes) {
    start();
    for (uint32_t i = 0; i < 600; ++i) part().bytes()[0x100 + i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(amEepromCopy(0x100, 0x800, 600), 0);
    EXPECT_EQ(std::memcmp(part().bytes() + 0x800, part().bytes() + 0x100, 600), 0);
    std::vector<Tx> seeks = writes(kByteData);
    ASSERT_EQ(seeks.size(), 3u);
    EXPECT_EQ(seeks[0].command, 0x01);
    EXPECT_EQ(seeks[1].command, 0x02);
    EXPECT_EQ(seeks[2].command, 0x03);
    uint32_t reads = 0;
    for (const Tx& t : part().transactions()) reads += t.readWrite == 1 ? 1 : 0;
    EXPECT_EQ(reads, 600u);

    // The first failure ends the copy with its code.
    part().clearTransactions();
    part().failFrom(0);
    // The code is that of the read's address setting, the first transaction of the first piece.
    EXPECT_EQ(amEepromCopy(0x100, 0x800, 10), -3);
}

TEST_F(AmEepromTest, RawWrappersCarryTheirKinds) {
    start();
    uint8_t v = 0;
    // With byte data, command and value form the high and low address byte. This write therefore
    // stores nothing but moves the part's current address, from which the plain byte read below
    // then takes 0x99.
    EXPECT_EQ(amEepromWriteByteData(amEepromContext.fd, 0x00, 0x42), 0);   // address 0x0042
    part().bytes()[0x42] = 0x99;
    EXPECT_EQ(amEepromReadByte(amEepromContext.fd, &v), 0);
    EXPECT_EQ(v, 0x99);
    // The part does not know block data; the wrappers report the bus error.
    uint8_t block[32];
    EXPECT_EQ(amEepromReadBlockData(amEepromContext.fd, 0, block), -6);
    EXPECT_EQ(amEepromWriteI2cBlock(amEepromContext.fd, 0, 40, block), -6);
    // A descriptor that nothing opened ends in the same -6 as a transaction the part refuses.
    EXPECT_EQ(amEepromSmbusAccess(-5, 1, 0, 1, &block), -6);
}

}  // namespace
