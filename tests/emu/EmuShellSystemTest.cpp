// The emulated shell's network, process, ping and clock tools, its
// launched commands and its file writes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emu/board/Cabinet.h"
#include "emu/shell/Shell.h"

namespace {

using Argv = std::vector<const char*>;

// Each test gets its own state directory with an open cabinet in it and a shell built on that
// cabinet. Commands go through run(), and the tests then check the exit status, the printed text
// and the state left in the shell and the clock.
class ShellSystem : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/emu-shell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(cabinet_.open(dir_.c_str()));
        shell_ = std::make_unique<emu::Shell>(cabinet_);
    }
    void TearDown() override {
        // The shell was built on the cabinet, so it goes before the cabinet is closed, and the
        // directory goes last.
        shell_.reset();
        cabinet_.close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Takes argv by value so that it can add the null that ends the list. The output is copied as
    // a C string, so the shell has to end it with a zero within the 4096 bytes.
    int32_t run(Argv argv, std::string* out = nullptr) {
        argv.push_back(nullptr);
        char text[4096];
        int32_t status = shell_->run(argv.data(), text, sizeof(text));
        if (out) *out = text;
        return status;
    }

    std::string dir_;
    emu::Cabinet cabinet_;
    std::unique_ptr<emu::Shell> shell_;
};

TEST_F(ShellSystem, DateSetsTheCabinetClocksLocalTimeAndHwclockKeepsIt) {
    // An offset of 7200 seconds puts local time two hours ahead of UTC, so the date set below ends
    // up as 21:59:58 UTC, second 79198 of its day.
    cabinet_.clock().setWallTime(1000000000, 7200);
    EXPECT_EQ(run({"/bin/date", "-s", "2008.2.29-23:59:58"}), 0);
    std::tm t{};
    ASSERT_TRUE(cabinet_.clock().localTime(cabinet_.clock().epochSeconds(), &t));
    // std::tm counts years from 1900 and months from 0, so 2008 is 108 and February is 1.
    EXPECT_EQ(t.tm_year, 108);
    EXPECT_EQ(t.tm_mon, 1);
    EXPECT_EQ(t.tm_mday, 29);
    EXPECT_EQ(t.tm_hour, 23);
    EXPECT_EQ(t.tm_sec, 58);
    // The zone stays: local 23:59:58 is 21:59:58 UTC.
    EXPECT_EQ(cabinet_.clock().epochSeconds() % 86400, 21 * 3600 + 59 * 60 + 58);

    int64_t before = cabinet_.clock().epochSeconds();
    // In turn: 29 February outside a leap year, 31 April, month 13, hour 24, no seconds, the wrong
    // separators, a year that is no number, and a character left over at the end. Each must fail
    // and leave the clock alone.
    for (const char* refused : {"2007.2.29-12:00:00", "2007.4.31-12:00:00", "2007.13.1-0:0:0", "2007.1.1-24:0:0",
                                "2007.1.1-12:00", "2007-1-1 12:00:00", "x.1.1-1:1:1", "2007.1.1-1:1:1x"})
        EXPECT_EQ(run({"/bin/date", "-s", refused}), 1) << refused;
    EXPECT_EQ(cabinet_.clock().epochSeconds(), before);

    // The hardware clock reads -1 until hwclock copies the cabinet's time into it.
    EXPECT_EQ(shell_->hardwareClock(), -1);
    EXPECT_EQ(run({"/sbin/hwclock", "--systohc"}), 0);
    EXPECT_EQ(shell_->hardwareClock(), before);
}

TEST_F(ShellSystem, InterfacesAreConfiguredAndPinged) {
    std::string out;
    EXPECT_EQ(run({"/sbin/ifconfig", "eth1"}, &out), 0);
    EXPECT_NE(out.find("HWaddr 02:43:53:00:00:02"), std::string::npos) << out;
    EXPECT_NE(out.find("inet addr:10.0.0.2"), std::string::npos) << out;
    EXPECT_EQ(run({"/sbin/ifconfig", "eth2"}), 1);
    EXPECT_EQ(run({"/sbin/ifconfig", "eth1", "10.1.2.3", "netmask", "255.255.0.0"}), 0);
    // A mask of three parts is refused, and the mask from the command before it is still there
    // when network(1) is read below.
    EXPECT_EQ(run({"/sbin/ifconfig", "eth1", "10.1.2.3", "netmask", "255.255.0"}), 1);
    EXPECT_EQ(run({"/sbin/route", "add", "-net", "default", "gw", "10.1.0.1", "eth1"}), 0);
    EXPECT_EQ(shell_->network(1).mask, "255.255.0.0");
    EXPECT_EQ(run({"/sbin/route"}, &out), 0);
    EXPECT_NE(out.find("10.1.0.1        0.0.0.0         UG    0      0        0 eth1"), std::string::npos) << out;

    EXPECT_EQ(run({"/bin/ping", "-w", "1", "-c", "1", "127.0.0.1"}), 0);
    EXPECT_EQ(run({"/bin/ping", "-w", "1", "-c", "1", "10.1.0.1"}), 0);
    EXPECT_EQ(run({"/bin/ping", "-w", "1", "-c", "1", "192.168.1.1"}), 0);
    EXPECT_EQ(run({"/bin/ping", "-w", "1", "-c", "1", "10.9.9.9"}), 1);

    // The settings are changed in a copy and take effect only when setNetwork puts them back for
    // interface 1.
    emu::Shell::Network gone = shell_->network(1);
    gone.present = false;
    shell_->setNetwork(gone, 1);
    EXPECT_EQ(run({"/sbin/ifconfig", "eth1"}), 1);
    EXPECT_EQ(run({"/bin/ping", "-w", "1", "-c", "1", "10.1.0.1"}), 1);
}

TEST_F(ShellSystem, ClientsStartAndStop) {
    emu::Shell::Network n;
    // Starting with neither client nor lease makes sure that the address and the process seen
    // later come from the start below.
    n.dhcpClient = false;
    n.lease = false;
    n.address = "10.0.0.1";
    n.offerAddress = "172.16.0.9";
    n.offerNameservers = {"172.16.0.53"};
    shell_->setNetwork(n);
    std::string out;
    EXPECT_EQ(run({"/bin/busybox", "ps"}, &out), 0);
    EXPECT_EQ(out.find("dhcpcd"), std::string::npos);

    const char* withR[] = {"/sbin/dhcpcd", "-R", "eth0", nullptr};
    EXPECT_EQ(shell_->start(withR), 0);
    EXPECT_EQ(shell_->network().address, "172.16.0.9");
    EXPECT_EQ(shell_->network().nameservers, std::vector<std::string>{"192.168.1.1"}) << "-R keeps them";
    EXPECT_TRUE(shell_->exists("/etc/dhcpc/dhcpcd-eth0.cache"));
    EXPECT_EQ(run({"/bin/busybox", "ps"}, &out), 0);
    // Process 212 is the client on eth0. The kill commands below use that number, and 213 stands
    // for eth1, which has no client yet.
    EXPECT_NE(out.find("  212 root       1208 S   /sbin/dhcpcd eth0"), std::string::npos) << out;

    EXPECT_EQ(run({"/bin/kill", "213"}), 1) << "no client on eth1";
    EXPECT_EQ(run({"/bin/kill", "212"}), 0);
    EXPECT_FALSE(shell_->network().dhcpClient);
    EXPECT_EQ(run({"/bin/kill", "212"}), 1);
    EXPECT_EQ(run({"/bin/kill", "-9"}), 1);

    const char* plain[] = {"/sbin/dhcpcd", "eth1", nullptr};
    EXPECT_EQ(shell_->start(plain), 0);
    EXPECT_TRUE(shell_->exists("/etc/dhcpc/dhcpcd-eth1.cache"));
    EXPECT_EQ(run({"/sbin/dhcpcd", "-k", "eth1"}), 0);
    EXPECT_FALSE(shell_->exists("/etc/dhcpc/dhcpcd-eth1.cache"));
}

// launch() gives back a positive number that collect() trades once for the exit status. Collecting
// b before a shows that the order is free, and a second collect of a gives -1. The refused
// relative path enters neither the pending launches nor the history.
TEST_F(ShellSystem, LaunchedCommandsAreCollectedOnce) {
    shell_->script({"/bin/ping", "-w", "1", "-c", "1", "8.8.8.8"}, 0, "");
    const char* good[] = {"/bin/ping", "-w", "1", "-c", "1", "8.8.8.8", nullptr};
    const char* bad[] = {"/bin/ping", "-w", "1", "-c", "1", "10.9.9.9", nullptr};
    const char* relative[] = {"ping", nullptr};
    int32_t a = shell_->launch(good);
    int32_t b = shell_->launch(bad);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_EQ(shell_->launch(relative), -1);
    EXPECT_EQ(shell_->pendingLaunches(), 2u);
    EXPECT_EQ(shell_->collect(b), 1);
    EXPECT_EQ(shell_->collect(a), 0);
    EXPECT_EQ(shell_->collect(a), -1);
    EXPECT_EQ(shell_->pendingLaunches(), 0u);
    EXPECT_EQ(shell_->history().size(), 2u);
}

TEST_F(ShellSystem, OnlyResolvConfIsWritten) {
    const std::string text = "nameserver 1.2.3.4\n";
    EXPECT_EQ(shell_->writeFile("/etc/resolv.conf", text.data(), uint32_t(text.size())), 0);
    char buffer[64];
    EXPECT_EQ(shell_->readFile("/etc/resolv.conf", buffer, sizeof(buffer)), int32_t(text.size()));
    // This compares the buffer as a C string, so readFile must also write the ending zero, which
    // its returned count of 19 leaves out.
    EXPECT_EQ(buffer, text);
    EXPECT_EQ(shell_->writeFile("/etc/passwd", text.data(), uint32_t(text.size())), -1);
    EXPECT_EQ(shell_->writeFile(nullptr, text.data(), 1), -1);
    // The two refused writes are not recorded.
    ASSERT_EQ(shell_->writes().size(), 1u);
    // A client without -R writes the offered servers over it.
    const char* plain[] = {"/sbin/dhcpcd", "eth0", nullptr};
    shell_->start(plain);
    // 23 is the length of one nameserver line with an eleven-character address, newline included,
    // against 19 for the text written before.
    EXPECT_EQ(shell_->readFile("/etc/resolv.conf", buffer, sizeof(buffer)), 23);
}

}  // namespace
