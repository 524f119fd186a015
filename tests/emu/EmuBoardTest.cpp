/*
 * Tests the emulated cabinet: its board node, memory files, clock, ports and shell, and the switch
 * that puts the emulation in place of the real devices. Most tests open a cabinet on a state
 * directory of their own and drive the board through open, ioctl and read, as a caller of the real
 * node would. Time is virtual, so waits of many seconds end at once and can be checked to the
 * microsecond. Tests that install devices do so in a child process and report by printing, because
 * the choice holds for the whole process.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "device/board/Devices.h"
#include "device/serial/SerialLines.h"
#include "device/shell/Runner.h"
#include "emu/Emulation.h"
#include "emu/board/Cabinet.h"
#include "emu/shell/Shell.h"
#include "tests/support/Capture.h"

namespace {

// Gives each test an empty temporary directory. state_ names a path inside it that does not exist
// yet, so opening a cabinet there has to create it.
class StateDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/emu-XXXXXX";
        // mkdtemp writes the final name into the pattern itself, so it needs a writable buffer,
        // and dir_ is taken from it only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        state_ = dir_ + "/state";
    }
    void TearDown() override {
        std::error_code ec;
        // The form with an error code does not throw, so a failed clean-up cannot end the test
        // run.
        std::filesystem::remove_all(dir_, ec);
    }
    std::string dir_;
    std::string state_;
};

// The board's ioctl takes its argument as an integer, as the system call does, so request
// structures are passed by address through this cast.
uintptr_t arg(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST_F(StateDir, FreshStateHasZeroedSramAndErasedFlash) {
    emu::Cabinet cab;
    ASSERT_TRUE(cab.open(state_.c_str()));
    EXPECT_EQ(std::filesystem::file_size(state_ + "/sram.bin"), 0x40000u);
    EXPECT_EQ(std::filesystem::file_size(state_ + "/flash.bin"), 0x10000u);
    // Samples the memory in wide steps to keep the test quick. Fresh SRAM reads 0, while erased
    // flash reads 0xFF.
    for (uint32_t i = 0; i < qbb::kSramSize; i += 4093) EXPECT_EQ(cab.board().sram()[i], 0);
    for (uint32_t i = 0; i < qbb::kFlashSectorSize; i += 511) EXPECT_EQ(cab.board().flashSector()[i], 0xFF);
}

TEST_F(StateDir, SramAndFlashSurviveCloseAndReopen) {
    {
        // The scope destroys the first cabinet before the second one opens the same directory.
        emu::Cabinet cab;
        ASSERT_TRUE(cab.open(state_.c_str()));
        emu::BaseBoard& b = cab.board();
        int32_t fd = b.open(qbb::kNodePath, O_RDWR);
        ASSERT_GE(fd, 0);
        alignas(4) uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // Eight bytes at 0x3FFF8 end exactly at the SRAM size of 0x40000, so the highest allowed
        // range is covered too.
        qbb::SramWriteRequest w{0x3FFF8, arg(data), 8};
        EXPECT_EQ(b.ioctl(fd, qbb::kIoctlSramWrite, arg(&w)), 0);
        b.flashSector()[0x110] = 'Q';
        b.close(fd);
    }
    emu::Cabinet cab;
    ASSERT_TRUE(cab.open(state_.c_str()));
    EXPECT_EQ(cab.board().sram()[0x3FFF8], 1);
    EXPECT_EQ(cab.board().sram()[0x3FFFF], 8);
    EXPECT_EQ(cab.board().flashSector()[0x110], 'Q');
}

TEST_F(StateDir, AStateDirectoryThatIsAFileDoesNotOpen) {
    { std::ofstream f(state_); }
    emu::Cabinet cab;
    EXPECT_FALSE(cab.open(state_.c_str()));
    EXPECT_FALSE(cab.open(""));
    // After a failed open the board stays shut as well: its node gives no descriptor.
    EXPECT_EQ(cab.board().open(qbb::kNodePath, O_RDWR), -1);
}

TEST_F(StateDir, RequestsCheckTheirBounds) {
    emu::Cabinet cab;
    ASSERT_TRUE(cab.open(state_.c_str()));
    emu::BaseBoard& b = cab.board();
    int32_t fd = b.open(qbb::kNodePath, O_RDWR);
    uint8_t buf[16];
    // Starts 8 bytes before the end and asks for 16, so it runs 8 bytes over.
    qbb::SramReadRequest r{arg(buf), qbb::kSramSize - 8, 16};
    EXPECT_EQ(b.ioctl(fd, qbb::kIoctlSramRead, arg(&r)), -1);
    // Offset plus length wraps round to 16, so a check that only compares the sum with the size
    // would let it through.
    qbb::SramReadRequest wrap{arg(buf), 0xFFFFFFFFFFFFFFF0ull, 32};
    EXPECT_EQ(b.ioctl(fd, qbb::kIoctlSramRead, arg(&wrap)), -1);
    EXPECT_EQ(b.ioctl(fd, qbb::kIoctlSelectShmOffset, qbb::kWindowSize), -1);
    // Selecting an offset does not limit the length. The read that follows is what is checked: 16
    // bytes would run over and fail, 8 fit exactly.
    EXPECT_EQ(b.ioctl(fd, qbb::kIoctlSelectShmOffset, qbb::kWindowSize - 8), 0);
    EXPECT_EQ(b.read(fd, buf, 16), -1);
    EXPECT_EQ(b.read(fd, buf, 8), 8);
    EXPECT_EQ(b.ioctl(fd + 99, qbb::kIoctlStartChannel, 0), -1);
    EXPECT_EQ(b.ioctl(fd, 0x12345, 0), -1);
    // Commands whose window ranges run past the end are refused by the board.
    qbb::Block cmd{};
    cmd.word[0] = qbb::kCmdSysInfoGet;
    cmd.word[1] = qbb::kWindowSize - 16;
    cmd.word[2] = 1024;
    // Sending succeeds even though the range is bad. The refusal comes in the answer, as a
    // negative second word.
    ASSERT_EQ(b.ioctl(fd, qbb::kIoctlSendCommand, arg(&cmd)), 0);
    qbb::Block ack{};
    // The wait is told which answer is meant by the command word without its top bit.
    ack.word[0] = cmd.word[0] & 0x7FFFFFFF;
    ASSERT_EQ(b.ioctl(fd, qbb::kIoctlWaitAck, arg(&ack)), 0);
    EXPECT_NE(ack.word[0] & qbb::kAnsweredBit, 0u);
    EXPECT_LT(static_cast<int32_t>(ack.word[1]), 0);
}

TEST_F(StateDir, NewRequestsNeedANewDriverAndTheProcEntryCanGo) {
    emu::Cabinet cab;
    ASSERT_TRUE(cab.open(state_.c_str()));
    emu::BaseBoard& b = cab.board();
    int32_t fd = b.open(qbb::kNodePath, O_RDWR);
    qbb::Block cmd{};
    cmd.word[0] = qbb::kCmdSysInit;
    // The second number decides: with 0x14 the send request is refused, with 0x15 it is accepted.
    b.setDriverVersion(0, 0x14, 0, 0);
    EXPECT_EQ(b.ioctl(fd, qbb::kIoctlSendCommand, arg(&cmd)), -1);
    b.setDriverVersion(0, 0x15, 0, 0);
    EXPECT_EQ(b.ioctl(fd, qbb::kIoctlSendCommand, arg(&cmd)), 0);
    int32_t proc = b.open(qbb::kProcPath, O_RDONLY);
    EXPECT_GE(proc, 0);
    EXPECT_EQ(b.close(proc), 0);
    b.setProcEntry(false);
    EXPECT_EQ(b.open(qbb::kProcPath, O_RDONLY), -1);
    EXPECT_EQ(b.open("/dev/other", O_RDONLY), -1);
}

TEST_F(StateDir, WaitingForTheNodeAdvancesVirtualTimeOnly) {
    emu::Cabinet cab;
    ASSERT_TRUE(cab.open(state_.c_str()));
    emu::BaseBoard& b = cab.board();
    int32_t fd = b.open(qbb::kNodePath, O_RDWR);
    uint64_t t0 = cab.clock().nowUs();
    // The timeout is in milliseconds and the clock in microseconds, so 10000 moves the clock by
    // 10,000,000 while the test itself does not wait.
    EXPECT_EQ(b.waitReadable(fd, 10000), 0);
    EXPECT_EQ(cab.clock().nowUs() - t0, 10000000u);

    b.setAnswerDelayUs(3000000);
    qbb::Block cmd{};
    // The number 5 sits in bits 24 to 30 below the request bit and must come back in the same bits
    // of the answer.
    cmd.word[0] = qbb::kCmdSysInit | qbb::kRequestBit | (5u << 24);
    ASSERT_EQ(b.ioctl(fd, qbb::kIoctlWriteHostCommand, arg(&cmd)), 0);
    uint64_t sent = cab.clock().nowUs();
    // The answer is due 3 seconds after sending. The first wait gives up after 1 second; the
    // second returns 2 seconds into its 10, so the clock stops exactly at the due time and not at
    // the timeout.
    EXPECT_EQ(b.waitReadable(fd, 1000), 0);
    EXPECT_EQ(b.waitReadable(fd, 10000), 1);
    EXPECT_EQ(cab.clock().nowUs(), sent + 3000000);
    qbb::Block ack{};
    ASSERT_EQ(b.ioctl(fd, qbb::kIoctlReadTargetCommand, arg(&ack)), 0);
    EXPECT_EQ((ack.word[0] >> 24) & 0x7F, 5u);
    EXPECT_EQ(ack.word[1], 1u);
}

TEST(VirtualClock, TheWallTimeATestSetsRunsWithTheVirtualMicroseconds) {
    emu::VirtualClock clock;
    // 2024-01-02 23:59:58 UTC, a Tuesday.
    const int64_t set = 1704239998;
    clock.setWallTime(set, 3600);
    EXPECT_EQ(clock.epochSeconds(), set);
    // One microsecond short of a second leaves the seconds unchanged, and the next microsecond
    // completes it, so fractions are carried along and not dropped.
    clock.advanceUs(999999);
    EXPECT_EQ(clock.epochSeconds(), set);
    clock.advanceUs(1);
    EXPECT_EQ(clock.epochSeconds(), set + 1);
    clock.sleepMs(1000);
    EXPECT_EQ(clock.epochSeconds(), set + 2);
    // Local time is the offset ahead of UTC: Wednesday 01:00:00.
    std::tm t{};
    ASSERT_TRUE(clock.localTime(clock.epochSeconds(), &t));
    EXPECT_EQ(t.tm_wday, 3);
    EXPECT_EQ(t.tm_hour, 1);
    EXPECT_EQ(t.tm_min, 0);
    EXPECT_EQ(t.tm_sec, 0);
    EXPECT_FALSE(clock.localTime(0, nullptr));
}

TEST_F(StateDir, PortsCountAccessesWithoutPermission) {
    emu::Cabinet cab;
    emu::PortBus& p = cab.ports();
    // A read without permission gives all ones and is counted, and so is the write after it. This
    // works without opening the cabinet.
    EXPECT_EQ(p.inl(0x480), 0xFFFFFFFFu);
    p.outb(0, 0x80);
    EXPECT_EQ(p.violations(), 2u);
    EXPECT_EQ(p.permit(0x480, 4, true), 0);
    p.outl(0x1234, 0x480);
    EXPECT_EQ(p.inl(0x480), 0x1234u);
    // The grant covers 0x480 to 0x483 and this write covers 0x482 to 0x485. It counts as one
    // violation, not one for each byte.
    p.outl(1, 0x482);   // the last two bytes are not granted
    EXPECT_EQ(p.violations(), 3u);
    // Two ports from 0xFFFF would pass the end of the 16-bit port range.
    EXPECT_EQ(p.permit(0xFFFF, 2, true), -1);
}

TEST_F(StateDir, CabinetEmuSelectsTheEmulatedDevices) {
    std::string dir = state_;
    // A child keeps the environment variable and the installed devices out of the other tests. Its
    // result comes back as printed text, which the parent compares.
    auto child = testsupport::runInChild([&dir] {
        setenv("CABINET_EMU", dir.c_str(), 1);
        bool installed = emu::installFromEnvironment();
        device::Devices d = device::devices();
        int32_t fd = d.node->open(qbb::kNodePath, O_RDWR);
        uint8_t v[4] = {};
        bool ok = installed && fd >= 0 &&
                  d.node->ioctl(fd, qbb::kIoctlDriverVersion, reinterpret_cast<uintptr_t>(v)) == 0 &&
                  v[1] == 0x15 && d.ports->permit(0x80, 1, true) == 0 && &device::runner() != &device::realRunner() &&
                  &device::serialLines() != &device::realSerialLines();
        uint8_t cfg[4];
        ok = ok && d.pci->read("/proc/bus/pci/01/00.0", cfg, 4) == 4 && cfg[0] == 0xDE && cfg[1] == 0x10;
        std::printf(ok ? "emulated\n" : "real\n");
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.output, "emulated\n");
    EXPECT_TRUE(std::filesystem::exists(state_ + "/sram.bin"));

    // A state directory that cannot be made still keeps the real devices out.
    std::string bad = dir_ + "/file";
    { std::ofstream f(bad); }
    auto refused = testsupport::runInChild([&bad] {
        setenv("CABINET_EMU", bad.c_str(), 1);
        emu::installFromEnvironment();
        device::Devices d = device::devices();
        // The node does not open, yet the runner is still the emulated one, so a bad directory
        // gives a dead board and no fallback to the hardware.
        std::printf("%d %d\n", d.node->open(qbb::kNodePath, O_RDWR), &device::runner() != &device::realRunner());
    });
    EXPECT_EQ(refused.output, "-1 1\n");

    // Without CABINET_EMU nothing is installed and the real devices serve.
    auto real = testsupport::runInChild([] {
        unsetenv("CABINET_EMU");
        bool installed = emu::installFromEnvironment();
        device::Devices d = device::devices(), r = device::realDevices();
        std::printf("%d %d %d %d\n", installed, d.node == r.node && d.ports == r.ports && d.pci == r.pci,
                    &device::runner() == &device::realRunner(), &device::serialLines() == &device::realSerialLines());
    });
    // Not installed, and the board devices, the runner and the serial lines are all the real ones.
    EXPECT_EQ(real.output, "0 1 1 1\n");
}

TEST(Shell, AnswersFromItsModelAndRecordsWhatRan) {
    emu::Cabinet cab;
    emu::Shell sh(cab);
    char out[512];
    const char* ifconfig[] = {"/sbin/ifconfig", "eth0", nullptr};
    EXPECT_EQ(sh.run(ifconfig, out, sizeof(out)), 0);
    EXPECT_NE(std::strstr(out, "inet addr:192.168.1.20  Bcast:192.168.1.255  Mask:255.255.255.0"), nullptr) << out;
    const char* route[] = {"/sbin/route", nullptr};
    EXPECT_EQ(sh.run(route, out, sizeof(out)), 0);
    EXPECT_NE(std::strstr(out, "192.168.1.0     *               255.255.255.0   U"), nullptr) << out;
    EXPECT_NE(std::strstr(out, "default         192.168.1.1     0.0.0.0         UG"), nullptr) << out;

    const char* relative[] = {"ifconfig", "eth0", nullptr};
    // Programs must be named by their full path. A relative name gives -1 and is not recorded,
    // while an unknown program with a full path gives 127 and is, which makes three entries in the
    // history.
    EXPECT_EQ(sh.run(relative, out, sizeof(out)), -1);
    const char* unknown[] = {"/sbin/reboot", nullptr};
    EXPECT_EQ(sh.run(unknown, out, sizeof(out)), 127);
    EXPECT_EQ(sh.history().size(), 3u);

    // Output is cut to the buffer and always terminated.
    char small[8];
    // Eight bytes hold seven characters and the terminator.
    EXPECT_EQ(sh.run(ifconfig, small, sizeof(small)), 0);
    EXPECT_STREQ(small, "eth0   ");
    // The length returned leaves out the terminator: 23 characters, the newline included.
    EXPECT_EQ(sh.readFile("/etc/resolv.conf", out, sizeof(out)), 23);
    EXPECT_STREQ(out, "nameserver 192.168.1.1\n");
    EXPECT_TRUE(sh.exists("/etc/dhcpc/dhcpcd-eth0.cache"));
    EXPECT_FALSE(sh.exists("/etc/passwd"));
}

}  // namespace
