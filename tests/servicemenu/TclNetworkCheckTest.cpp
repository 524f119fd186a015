// The checks between what the operator typed and the system.
#include <gtest/gtest.h>

#include <string>

#include "servicemenu/pages/TclNetworkCheck.h"
#include "tests/servicemenu/PageFixture.h"

namespace {

using pagetest::ip;

// Tests the checks on typed network values with tables of accepted and refused input.
// CheckStatic() and CheckNameServers() return null when the values are fine and otherwise a text
// with the reason, while IsHostName() answers yes or no. A zero gateway or name server means that
// none is set and is accepted, but a zero address or mask is not.
TEST(NetworkCheck, StaticSets) {
    const struct {
        uint32_t address, mask, gateway;
        bool ok;
    } cases[] = {
        {ip(10, 0, 0, 1), ip(255, 255, 255, 0), 0, true},
        {ip(10, 0, 0, 1), ip(255, 255, 255, 0), ip(10, 0, 0, 254), true},
        {ip(172, 16, 3, 4), ip(255, 240, 0, 0), ip(172, 31, 255, 254), true},
        {ip(10, 0, 0, 1), ip(255, 255, 255, 255), 0, true},           // a host route of its own
        {ip(10, 0, 0, 1), ip(255, 0, 255, 0), 0, false},               // holes in the mask
        {ip(10, 0, 0, 1), ip(255, 255, 255, 100), 0, false},
        {ip(10, 0, 0, 1), 0, 0, false},
        {0, ip(255, 255, 255, 0), 0, false},
        {ip(10, 0, 0, 0), ip(255, 255, 255, 0), 0, false},             // the subnet itself
        {ip(10, 0, 0, 255), ip(255, 255, 255, 0), 0, false},           // its broadcast
        {ip(127, 0, 0, 1), ip(255, 0, 0, 0), 0, false},
        {ip(224, 0, 0, 1), ip(255, 255, 255, 0), 0, false},
        {ip(255, 255, 255, 255), ip(255, 255, 255, 0), 0, false},
        {ip(10, 0, 0, 1), ip(255, 255, 255, 0), ip(10, 0, 1, 1), false},   // outside the subnet
        {ip(10, 0, 0, 1), ip(255, 255, 255, 0), ip(10, 0, 0, 255), false},
        {ip(10, 0, 0, 1), ip(255, 255, 255, 0), ip(0, 0, 0, 1), false},
    };
    for (const auto& c : cases) {
        const char* why = tclnet::CheckStatic(c.address, c.mask, c.gateway);
        EXPECT_EQ(why == nullptr, c.ok) << tclnet::IsUnicast(c.address) << (why ? why : "");
    }
}

TEST(NetworkCheck, NameServers) {
    EXPECT_EQ(tclnet::CheckNameServers(0, 0), nullptr);
    EXPECT_EQ(tclnet::CheckNameServers(ip(8, 8, 8, 8), ip(1, 1, 1, 1)), nullptr);
    EXPECT_NE(tclnet::CheckNameServers(ip(255, 255, 255, 255), 0), nullptr);
    EXPECT_NE(tclnet::CheckNameServers(ip(8, 8, 8, 8), ip(239, 1, 1, 1)), nullptr);
    EXPECT_NE(tclnet::CheckNameServers(ip(0, 1, 2, 3), 0), nullptr);
}

TEST(NetworkCheck, HostNames) {
    for (const char* good : {"service.courtside.example", "127.0.0.1", "a", "a-b.c-d", "UPPER.case9"})
        EXPECT_TRUE(tclnet::IsHostName(good)) << good;
    // A hyphen is refused at the start, yet allowed inside a name.
    for (const char* bad : {"", "-f", "-w0", "a b", "a;reboot", "a/b", "a\nb", "$(x)", "host_name", "ä"})
        EXPECT_FALSE(tclnet::IsHostName(bad)) << bad;
    // The limit is on the total length: these 253 letters form a single label and still pass.
    EXPECT_TRUE(tclnet::IsHostName(std::string(253, 'a')));
    EXPECT_FALSE(tclnet::IsHostName(std::string(254, 'a')));
}

}  // namespace
