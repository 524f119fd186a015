// Fuzz target: any text as the output of the cabinet's network tools and
// process list. The readers must stay inside the text whatever it holds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cabinet/amOsinfoParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace cabinet::osinfo;
    // The view has no terminating zero, so the readers have only its size to tell them where to
    // stop.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    uint32_t a = 0, b = 0;
    parseIpv4(text, &a);
    ifconfigAddress(text, &a);
    ifconfigMask(text, &a);
    routeGateway(text, &a);
    int32_t r = nameservers(text, &a, &b);
    // The result may only be -1, 0 or 1.
    if (r < -1 || r > 1) __builtin_trap();
    dhcpClientListed(text);
    dhcpClientListed(text, "eth1");
    routeGateway(text, &a, "eth1");
    uint32_t ids[4];
    uint32_t n = dhcpClientIds(text, "eth0", ids, 4);
    // Only the first n entries are looked at, since the array starts uninitialised, and the second
    // bound keeps the loop inside it. An id of 0 must not be reported.
    for (uint32_t i = 0; i < n && i < 4; ++i)
        if (ids[i] == 0) __builtin_trap();
    std::string_view hw = ifconfigHwaddr(text);
    // An empty view is let through, as it need not point into the text. Any other must lie wholly
    // inside it.
    if (!hw.empty() && (hw.data() < text.data() || hw.data() + hw.size() > text.data() + text.size())) __builtin_trap();
    std::string_view line;
    // The inner n picks which match is wanted, from 0 to 2, and the loop ends at the first miss,
    // so line is read only after a hit.
    for (uint32_t n = 0; n < 3 && findLine(text, "e", {}, {}, n, &line); ++n) {
        // A line is a piece of the text.
        if (line.data() < text.data() || line.data() + line.size() > text.data() + text.size()) __builtin_trap();
        // Fields 1, 2 and 3 are tried on successive matches, and each must lie inside its line,
        // not just inside the text.
        std::string_view f = field(line, n + 1);
        if (!f.empty() && (f.data() < line.data() || f.data() + f.size() > line.data() + line.size())) __builtin_trap();
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back(
        "eth0      Link encap:Ethernet  HWaddr 02:43:53:00:00:01\n"
        "          inet addr:192.168.1.20  Bcast:192.168.1.255  Mask:255.255.255.0\n");
    seeds->push_back(
        "Kernel IP routing table\n"
        "default         192.168.1.1     0.0.0.0         UG    0      0        0 eth0\n");
    seeds->push_back("nameserver 192.168.1.1\nnameserver 8.8.8.8\n");
    seeds->push_back("  PID  Uid        VSZ Stat Command\n  212 root       1208 S   /sbin/dhcpcd eth0\n");
}
