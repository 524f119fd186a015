#include "servicemenu/pages/TclNetworkCheck.h"

#include <cstring>

namespace tclnet {
namespace {

// The stored word as a number, first dotted number highest.
uint32_t hostOrder(uint32_t stored) {
    uint8_t b[4];
    std::memcpy(b, &stored, 4);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

bool unicastHost(uint32_t h) {
    uint32_t top = h >> 24;
    return top != 0 && top != 127 && top < 224;
}

// A unicast address of the subnet that a host may use (host order).
bool hostOf(uint32_t a, uint32_t network, uint32_t m) {
    if ((a & m) != network || !unicastHost(a)) return false;
    // With more than two addresses, the first and last name the subnet.
    uint32_t host = a & ~m;
    return ~m < 3 || (host != 0 && host != ~m);
}

}  // namespace

bool IsUnicast(uint32_t address) { return unicastHost(hostOrder(address)); }

const char* CheckStatic(uint32_t address, uint32_t mask, uint32_t gateway) {
    uint32_t m = hostOrder(mask);
    if (m == 0 || (~m & (~m + 1)) != 0) return "the subnet mask is not contiguous";
    uint32_t a = hostOrder(address);
    if (!hostOf(a, a & m, m)) return "the address is no host address";
    if (gateway != 0 && !hostOf(hostOrder(gateway), a & m, m)) return "the gateway is no host of the subnet";
    return nullptr;
}

const char* CheckNameServers(uint32_t primary, uint32_t secondary) {
    if (primary != 0 && !IsUnicast(primary)) return "the primary DNS is no unicast address";
    if (secondary != 0 && !IsUnicast(secondary)) return "the secondary DNS is no unicast address";
    return nullptr;
}

bool IsHostName(std::string_view name) {
    if (name.empty() || name.size() > 253 || name.front() == '-') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace tclnet
