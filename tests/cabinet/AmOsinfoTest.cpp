/*
 * Checks what the library reports about the operating system: the state of the DHCP client, the
 * network settings of eth0 and the base board's serial id and firmware version. The network calls
 * run fixed commands and read a file through an emulated shell, which answers from a modelled
 * network unless a test scripts an output for one exact argument list. The text readers beneath
 * them are also called directly with ordinary and broken outputs, some of which go to the fuzz
 * target too. The base board queries need amLibInit before they can succeed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cabinet/amLib.h"
#include "cabinet/amOsinfo.h"
#include "cabinet/amOsinfoParse.h"
#include "tests/cabinet/EmuFixture.h"

// The libFuzzer entry point, declared here so a test can call it as a plain function; its
// definition has to be linked into this program.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

using cabinettest::EmuFixture;

namespace {

using Argv = std::vector<std::string>;
// Scripts are registered and the history is compared by the whole argument list, so a changed path
// or an extra option in the code under test no longer matches.
const Argv kPs = {"/bin/busybox", "ps"};
const Argv kIfconfig = {"/sbin/ifconfig", "eth0"};
const Argv kRoute = {"/sbin/route"};
const Argv kStart = {"/sbin/dhcpcd", "eth0"};
const Argv kStop = {"/sbin/dhcpcd", "-k", "eth0"};

// Copies the four bytes in the order they are written, so the value has the in-memory layout of a
// network-order address whatever the host's byte order.
uint32_t ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t bytes[4] = {a, b, c, d};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

class Osinfo : public EmuFixture {
protected:
    // Changes two flags on a copy of the current network, so address, mask, gateway and name
    // servers keep their values.
    void setNetwork(bool client, bool lease) {
        emu::Shell::Network n = shell().network();
        n.dhcpClient = client;
        n.lease = lease;
        shell().setNetwork(n);
    }
    // Every command ran from an absolute path, and none through a shell or
    // a pattern kill.
    void noShellAnywhere() {
        for (const Argv& a : shell().history()) {
            ASSERT_FALSE(a.empty());
            EXPECT_EQ(a[0][0], '/');
            for (const char* bad : {"/bin/sh", "sh", "kill", "xargs", "grep", "awk", "sed"})
                for (const std::string& s : a) EXPECT_NE(s, bad);
        }
    }
};

TEST_F(Osinfo, DhcpStatus) {
    // The two flags lead to three answers: client with lease 0, client without lease -2, no client
    // -1.
    setNetwork(true, true);
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0(), 0);
    setNetwork(true, false);
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0(), -2);
    setNetwork(false, false);
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0(), -1);
    // A listing where dhcpcd only shows up in a grep line, or for eth1.
    shell().script(kPs, 0, "  PID  Uid VSZ Stat Command\n 12 root 1 S grep dhcpcd eth0\n 13 root 1 S dhcpcd eth1\n");
    // Neither line counts: in the first the command is grep, in the second the interface is eth1.
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0(), -1);
    shell().script(kPs, 127, "");
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0(), -1);
    EXPECT_EQ(shell().history().front(), kPs);
    noShellAnywhere();
}

TEST_F(Osinfo, StartingAndStoppingTheClient) {
    int dummy = 0;
    EXPECT_EQ(amOsinfoRequestDhcpEth0(nullptr), -2);
    setNetwork(false, false);
    EXPECT_EQ(amOsinfoRequestDhcpEth0(&dummy), 0);
    EXPECT_EQ(shell().history().back(), kStart);
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0(), 0);

    // With a lease: the client's own stop request, then 2 seconds' pause.
    uint64_t before = cabinet_.clock().nowUs();
    EXPECT_EQ(amOsinfoKillDhcpEth0(), 0);
    EXPECT_EQ(shell().history().back(), kStop);
    EXPECT_EQ(cabinet_.clock().nowUs() - before, 2000000u);
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0(), -1);

    // Without a client: the probe's status, nothing stopped.
    size_t ran = shell().history().size();
    EXPECT_EQ(amOsinfoKillDhcpEth0(), 1);
    // The one extra command is the process listing, which found nothing to stop.
    EXPECT_EQ(shell().history().size(), ran + 1);

    // A client without a lease is stopped the same safe way; its status counts.
    setNetwork(true, false);
    // Exit status 3 is scripted for the stop command to show that the call hands this status back.
    shell().script(kStop, 3, "");
    EXPECT_EQ(amOsinfoKillDhcpEth0(), 3);
    EXPECT_EQ(shell().history().back(), kStop);
    noShellAnywhere();
}

TEST_F(Osinfo, NetworkPropertiesFromTheModel) {
    emu::Shell::Network n;
    n.address = "10.20.30.40";
    n.mask = "255.255.0.0";
    n.gateway = "10.20.0.1";
    n.nameservers = {"8.8.8.8", "8.8.4.4"};
    shell().setNetwork(n);
    AM_SYSDATAwH_NETWORK r;
    // The bytes start as 0xEE so that fields the call leaves alone can be told from those it
    // writes.
    std::memset(&r, 0xEE, sizeof(r));
    r.m_Flag = 0xF0;
    ASSERT_EQ(amOsinfoGetNetworkPropertyEth0(&r), 0);
    EXPECT_EQ(r.m_Crc, 0xEEEEEEEEu);
    EXPECT_EQ(r.m_Reserved, 0xEEEEEEEEu);
    // Bit 0 tells of a DHCP client; the other bits of the caller's flag survive, so 0xF0 becomes
    // 0xF1 and goes back to 0xF0 for the static address below.
    EXPECT_EQ(r.m_Flag, 0xF1u);
    EXPECT_EQ(r.m_IpAddress, ip(10, 20, 30, 40));
    EXPECT_EQ(r.m_SubnetMask, ip(255, 255, 0, 0));
    EXPECT_EQ(r.m_Gateway, ip(10, 20, 0, 1));
    EXPECT_EQ(r.m_PrimaryDns, ip(8, 8, 8, 8));
    EXPECT_EQ(r.m_SecondaryDns, ip(8, 8, 4, 4));

    // Static address, no gateway, one name server listed twice.
    n.dhcpClient = false;
    n.lease = false;
    n.gateway.clear();
    n.nameservers = {"1.1.1.1", "1.1.1.1"};
    shell().setNetwork(n);
    ASSERT_EQ(amOsinfoGetNetworkPropertyEth0(&r), 0);
    EXPECT_EQ(r.m_Flag, 0xF0u);
    EXPECT_EQ(r.m_IpAddress, ip(10, 20, 30, 40));
    EXPECT_EQ(r.m_Gateway, 0u);
    EXPECT_EQ(r.m_PrimaryDns, ip(1, 1, 1, 1));
    EXPECT_EQ(r.m_SecondaryDns, 0u);

    // A client without a lease: no address even though one is configured;
    // no name servers at all gives zeros and success.
    n.dhcpClient = true;
    n.lease = false;
    n.nameservers.clear();
    shell().setNetwork(n);
    ASSERT_EQ(amOsinfoGetNetworkPropertyEth0(&r), 0);
    EXPECT_EQ(r.m_Flag & 1, 1u);
    EXPECT_EQ(r.m_IpAddress, 0u);
    EXPECT_EQ(r.m_SubnetMask, 0u);
    EXPECT_EQ(r.m_PrimaryDns, 0u);
    EXPECT_EQ(r.m_SecondaryDns, 0u);
    EXPECT_EQ(amOsinfoGetNetworkPropertyEth0(nullptr), -2);
    noShellAnywhere();
}

TEST_F(Osinfo, ScriptedOutputs) {
    setNetwork(false, false);
    shell().script(kIfconfig, 0,
                   "eth0      Link encap:Ethernet  HWaddr 00:11:22:33:44:55\n"
                   "          inet addr:172.16.5.9  Bcast:172.16.255.255  Mask:255.255.0.0\n"
                   "          inet addr:9.9.9.9  Bcast:9.9.9.255  Mask:255.255.255.0\n");
    shell().script(kRoute, 0,
                   "Kernel IP routing table\n"
                   "default         172.16.0.254    0.0.0.0         UG    0      0        0 eth1\n"
                   "default         172.16.0.1      0.0.0.0         UG    0      0        0 eth0\n");
    // The first line merely contains the word nameserver but is picked all the same, and its
    // second field is that word, not an address.
    shell().setFile("/etc/resolv.conf", "# nameserver lines\nsearch lan\nnameserver\t 172.16.0.53 \nnameserver 172.16.0.54\n");
    AM_SYSDATAwH_NETWORK r{};
    // The comment line mentions nameserver too, as a grep for it would see.
    EXPECT_EQ(amOsinfoGetNetworkPropertyEth0(&r), -1);
    // The name servers are read last, so the values stored before the failure remain.
    EXPECT_EQ(r.m_IpAddress, ip(172, 16, 5, 9));   // the first matching line counts
    EXPECT_EQ(r.m_SubnetMask, ip(255, 255, 0, 0));
    EXPECT_EQ(r.m_Gateway, ip(172, 16, 0, 1));      // the eth0 default route
    EXPECT_EQ(r.m_PrimaryDns, 0u);                  // its second field is no address

    shell().setFile("/etc/resolv.conf", "search lan\nnameserver\t 172.16.0.53 \nnameserver 172.16.0.54\n");
    EXPECT_EQ(amOsinfoGetNetworkPropertyEth0(&r), 0);
    EXPECT_EQ(r.m_PrimaryDns, ip(172, 16, 0, 53));
    EXPECT_EQ(r.m_SecondaryDns, ip(172, 16, 0, 54));
}

TEST_F(Osinfo, UnparsableOutputEndsWithMinusOneKeepingWhatWasFilled) {
    setNetwork(false, false);
    AM_SYSDATAwH_NETWORK r{};
    // Markers show where the call stopped: the fields are filled in the order address, mask,
    // gateway, primary and secondary server, and a failure leaves the later ones as they were.
    r.m_SubnetMask = 0x11111111;
    r.m_Gateway = 0x22222222;

    // Address line without an address.
    shell().script(kIfconfig, 0, "          inet addr:  Bcast:x  Mask:255.0.0.0\n");
    EXPECT_EQ(amOsinfoGetNetworkPropertyEth0(&r), -1);
    // The mask on that line is readable, yet it is not stored since the address before it failed.
    EXPECT_EQ(r.m_SubnetMask, 0x11111111u);

    // Good address, bad mask.
    shell().script(kIfconfig, 0, "          inet addr:10.0.0.2  Bcast:10.0.0.255  Mask:255.255.255.256\n");
    EXPECT_EQ(amOsinfoGetNetworkPropertyEth0(&r), -1);
    EXPECT_EQ(r.m_IpAddress, ip(10, 0, 0, 2));
    EXPECT_EQ(r.m_SubnetMask, 0x11111111u);

    // Good interface, gateway that is a name.
    shell().script(kIfconfig, 0, "          inet addr:10.0.0.2  Bcast:10.0.0.255  Mask:255.255.255.0\n");
    shell().script(kRoute, 0, "default         gateway.lan     0.0.0.0         UG    0      0        0 eth0\n");
    EXPECT_EQ(amOsinfoGetNetworkPropertyEth0(&r), -1);
    EXPECT_EQ(r.m_SubnetMask, ip(255, 255, 255, 0));
    EXPECT_EQ(r.m_Gateway, 0x22222222u);

    // A secondary name server that is no address.
    shell().unscript(kRoute);
    shell().setFile("/etc/resolv.conf", "nameserver 10.0.0.1\nnameserver ::1\n");
    EXPECT_EQ(amOsinfoGetNetworkPropertyEth0(&r), -1);
    EXPECT_EQ(r.m_PrimaryDns, ip(10, 0, 0, 1));

    // Tools that cannot run give no lines at all: nothing present.
    shell().script(kIfconfig, -1, "");
    shell().script(kRoute, 127, "");
    shell().removeFile("/etc/resolv.conf");
    shell().setFile("/etc/resolv.conf", "");
    EXPECT_EQ(amOsinfoGetNetworkPropertyEth0(&r), 0);
    EXPECT_EQ(r.m_IpAddress, 0u);
    EXPECT_EQ(r.m_SubnetMask, 0u);
    EXPECT_EQ(r.m_Gateway, 0u);
}

TEST(OsinfoParse, Ipv4Table) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    // An address is four decimal parts of one to three digits, each up to 255, with blanks allowed
    // around the whole but no second address after it.
    const Case cases[] = {
        {"192.168.1.20", true, ip(192, 168, 1, 20)},
        {"  10.0.0.1\n", true, ip(10, 0, 0, 1)},
        {"010.001.000.009", true, ip(10, 1, 0, 9)},   // decimal, never octal
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFFu},
        {"256.1.1.1", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1..2.3", false, 0},
        {"1.2.3.4x", false, 0},
        {"0x7f.0.0.1", false, 0},
        {"1234.1.1.1", false, 0},
        {"-1.2.3.4", false, 0},
        {"", false, 0},
        {"1.2.3.4 5.6.7.8", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t v = 0xDEADBEEF;
        EXPECT_EQ(cabinet::osinfo::parseIpv4(c.text, &v), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(v, c.value) << c.text;
        else EXPECT_EQ(v, 0xDEADBEEFu) << c.text;
    }
}

TEST(OsinfoParse, FieldsAreSplitAtBlanks) {
    using cabinet::osinfo::field;
    // Fields count from 1, and a run of blanks and tabs is one separator; an index past the last
    // field gives an empty string.
    EXPECT_EQ(field("  a \t bb  c", 1), "a");
    EXPECT_EQ(field("  a \t bb  c", 2), "bb");
    EXPECT_EQ(field("  a \t bb  c", 3), "c");
    EXPECT_EQ(field("  a \t bb  c", 4), "");
    EXPECT_EQ(field("", 1), "");
}

// Outputs no tool would give: each reader answers what the text holds, 0 for
// no such line, -1 for a line without an address, and the fuzz target's own
// bounds checks run over the same texts.
TEST(OsinfoParse, HostileOutputsGiveTheirAnswersInBounds) {
    using namespace cabinet::osinfo;
    struct Case {
        const char* what;
        std::string text;
        int32_t address, mask, gateway, servers;
        bool dhcp;
    };
    // The labels count without their colon, so "inet addr" alone is an address line with nothing
    // to read and gives -1. The NUL case passes its length, 25, because a string built from the
    // bare literal would end at the NUL. The case far down is the one whose address is read: it
    // sits behind 5000 empty lines, and the mask next to it still fails on its 3000 digits.
    const Case cases[] = {
        {"empty", "", 0, 0, 0, 0, false},
        {"blank lines", "\n\n\n", 0, 0, 0, 0, false},
        {"label without a colon", "inet addr", -1, 0, 0, 0, false},
        {"label without an address", "inet addr:", -1, 0, 0, 0, false},
        {"mask without fields", "Mask", 0, -1, 0, 0, false},
        {"route without a gateway", "default eth0", 0, 0, -1, 0, false},
        {"nameserver without an address", "nameserver", 0, 0, 0, -1, false},
        {"a NUL inside the address field", std::string("inet addr:1.2.3.4\0Mask:1", 25), -1, -1, 0, 0, false},
        {"one long line", std::string(100000, 'x'), 0, 0, 0, 0, false},
        {"far down, with a huge mask",
         std::string(5000, '\n') + "inet addr:1.2.3.4 Bcast Mask:" + std::string(3000, '9'), 1, -1, 0, 0, false},
        {"bytes above 0x7F", "\xff\xfe\x80 inet addr:\xff", -1, 0, 0, 0, false},
        {"a process far along its line", std::string(70000, ' ') + "dhcpcd eth0", 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The outputs start at values that make a stray write visible, and the servers start at 1
        // because finding none has to write 0.
        uint32_t address = 0xDEADBEEF, mask = 0xDEADBEEF, gateway = 0xDEADBEEF, primary = 1, secondary = 1;
        EXPECT_EQ(ifconfigAddress(c.text, &address), c.address);
        EXPECT_EQ(ifconfigMask(c.text, &mask), c.mask);
        EXPECT_EQ(routeGateway(c.text, &gateway), c.gateway);
        EXPECT_EQ(nameservers(c.text, &primary, &secondary), c.servers);
        EXPECT_EQ(dhcpClientListed(c.text), c.dhcp);
        // Only an answer of 1 fills the address in.
        EXPECT_EQ(address, c.address == 1 ? ip(1, 2, 3, 4) : 0xDEADBEEFu);
        EXPECT_EQ(mask, 0xDEADBEEFu);
        EXPECT_EQ(gateway, 0xDEADBEEFu);
        if (c.servers == 0) {
            EXPECT_EQ(primary, 0u);
            EXPECT_EQ(secondary, 0u);
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
    }
}

TEST(OsinfoParse, DhcpClientIdsOfExactlyThatInterface) {
    using namespace cabinet::osinfo;
    // A line counts when its command is dhcpcd, with or without a path, and the interface appears
    // as a whole word; an option such as -R may stand in between. The id is the first field and
    // has to be a number above 0 that fits 32 bits: 12345678901 exceeds 4294967295 and is skipped.
    const struct {
        const char* what;
        std::string ps;
        const char* interface;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"the cabinet's list", "  PID  Uid VSZ Stat Command\n  212 root 1208 S   /sbin/dhcpcd eth0\n", "eth0", {212}},
        {"both interfaces", " 212 root 1 S /sbin/dhcpcd eth0\n 213 root 1 S dhcpcd -R eth1\n", "eth1", {213}},
        {"two clients", " 7 root 1 S dhcpcd eth0\n 9 root 1 S /usr/sbin/dhcpcd -R eth0\n", "eth0", {7, 9}},
        {"a longer name is another interface", " 7 root 1 S dhcpcd eth01\n", "eth0", {}},
        {"a grep for it", " 8 root 1 S grep dhcpcd eth0\n", "eth0", {}},
        {"another program naming it", " 8 root 1 S /bin/logger dhcpcd eth0\n", "eth0", {}},
        {"a client whose name only ends so", " 8 root 1 S /sbin/mydhcpcd eth0\n", "eth0", {}},
        {"an id that is no number", " -1 root 1 S dhcpcd eth0\n x7 root 1 S dhcpcd eth0\n", "eth0", {}},
        {"id 0", " 0 root 1 S dhcpcd eth0\n", "eth0", {}},
        {"an id too long", " 12345678901 root 1 S dhcpcd eth0\n", "eth0", {}},
        {"no interface", " 7 root 1 S dhcpcd eth0\n", "", {}},
    };
    for (const auto& c : cases) {
        uint32_t ids[4] = {};
        uint32_t n = dhcpClientIds(c.ps, c.interface, ids, 4);
        // The count may exceed the room given, so it is cut to 4 before it serves as the end of
        // the range.
        EXPECT_EQ(std::vector<uint32_t>(ids, ids + (n < 4 ? n : 4)), c.ids) << c.what;
    }
    // With room for 0 ids the null pointer is allowed, and the return value still tells how many
    // there are.
    EXPECT_EQ(dhcpClientIds(" 7 root 1 S dhcpcd eth0\n 9 root 1 S dhcpcd eth0\n", "eth0", nullptr, 0), 2u);
}

TEST(OsinfoParse, OtherInterfacesAndTheHardwareAddress) {
    using namespace cabinet::osinfo;
    const std::string route = "default 10.0.0.254 0.0.0.0 UG 0 0 0 eth1\ndefault 192.168.1.1 0.0.0.0 UG 0 0 0 eth0\n";
    uint32_t g = 0;
    EXPECT_EQ(routeGateway(route, &g, "eth1"), 1);
    EXPECT_EQ(g, ip(10, 0, 0, 254));
    // Left out, the interface is eth0, whose route stands second in this text.
    EXPECT_EQ(routeGateway(route, &g), 1);
    EXPECT_EQ(g, ip(192, 168, 1, 1));
    EXPECT_EQ(routeGateway(route, &g, ""), 0);
    EXPECT_TRUE(dhcpClientListed(" 9 root 1 S dhcpcd eth1\n", "eth1"));
    EXPECT_FALSE(dhcpClientListed(" 9 root 1 S dhcpcd eth1\n", "eth0"));
    EXPECT_EQ(ifconfigHwaddr("eth1      Link encap:Ethernet  HWaddr 02:43:53:00:00:02\n"), "02:43:53:00:00:02");
    EXPECT_EQ(ifconfigHwaddr("eth1      Link encap:Ethernet\n"), "");
    EXPECT_EQ(ifconfigHwaddr("HWaddr\n"), "");
}

class BaseBoardInfo : public EmuFixture {};

TEST_F(BaseBoardInfo, SerialAndFirmwareComeFromTheSystemInformation) {
    char serial[17];
    char version[32];
    uint32_t bcd = 0;
    EXPECT_EQ(amOsinfoGetBaseBoardSerialId(nullptr), -2);
    EXPECT_EQ(amOsinfoGetBaseBoardFirmVersion(nullptr), -2);
    EXPECT_EQ(amOsinfoGetBaseBoardFirmVersionBCD(nullptr), -2);
    // Without the library or the base board.
    EXPECT_EQ(amOsinfoGetBaseBoardSerialId(serial), -1);

    // Major and minor are BCD bytes and the third is a letter put after them, left out when 0:
    // 0x01, 0x92, 'b' reads 1.92b, and 0x02, 0x10, 0 reads 2.10.
    const uint8_t a[12] = {0x01, 0x92, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t b[12] = {0x02, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    board().setFirmware(0, a);
    board().setFirmware(1, b);
    board().setSerialId("KZTW-01A00001234");
    ASSERT_EQ(amLibInit(), 0);
    EXPECT_EQ(amOsinfoGetBaseBoardSerialId(serial), 0);
    EXPECT_STREQ(serial, "KZTW-01A00001234");
    EXPECT_EQ(amOsinfoGetBaseBoardFirmVersion(version), 0);
    EXPECT_STREQ(version, "1.92b");
    EXPECT_EQ(amOsinfoGetBaseBoardFirmVersionBCD(&bcd), 0);
    EXPECT_EQ(bcd, 0x01920000u);   // minor 0x92 does not spill into the major
    // The selector decides which of the two versions is reported, and it takes effect without
    // another amLibInit.
    board().setFirmwareSelector(1);
    EXPECT_EQ(amOsinfoGetBaseBoardFirmVersion(version), 0);
    EXPECT_STREQ(version, "2.10");
    EXPECT_EQ(amOsinfoGetBaseBoardFirmVersionBCD(&bcd), 0);
    EXPECT_EQ(bcd, 0x02100000u);

    // A board that stops answering turns the query into -1, though the same serial id was read a
    // moment ago.
    board().setSilent(true);
    EXPECT_EQ(amOsinfoGetBaseBoardSerialId(serial), -1);
}

}  // namespace
