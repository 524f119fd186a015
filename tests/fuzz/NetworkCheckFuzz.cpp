// Fuzz target: any addresses as the operator's network settings and any
// text as the network service's host name. A set that passes is one the
// system can take; a name that passes can never be read as an option.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "servicemenu/pages/TclNetworkCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t words[5] = {};
    if (size > 0) std::memcpy(words, data, size < sizeof(words) ? size : sizeof(words));
    if (tclnet::CheckStatic(words[0], words[1], words[2]) == nullptr) {
        // A passing set: a unicast address under a contiguous mask.
        uint8_t m[4];
        std::memcpy(m, &words[1], 4);
        uint32_t mask = uint32_t(m[0]) << 24 | uint32_t(m[1]) << 16 | uint32_t(m[2]) << 8 | m[3];
        if (!tclnet::IsUnicast(words[0]) || mask == 0 || (~mask & (~mask + 1)) != 0) __builtin_trap();
        if (words[2] != 0 && !tclnet::IsUnicast(words[2])) __builtin_trap();
    }
    tclnet::CheckNameServers(words[3], words[4]);
    std::string_view name(reinterpret_cast<const char*>(data), size);
    if (tclnet::IsHostName(name)) {
        if (name.empty() || name.size() > 253 || name[0] == '-') __builtin_trap();
        for (char c : name)
            if (c == ' ' || c == '\0' || c == ';' || c == '/') __builtin_trap();
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    const uint8_t set[] = {10, 0, 0, 1, 255, 255, 255, 0, 10, 0, 0, 254, 8, 8, 8, 8, 0, 0, 0, 0};
    seeds->push_back(std::string(reinterpret_cast<const char*>(set), sizeof(set)));
    seeds->push_back("service.courtside.example");
    seeds->push_back("-w0");
}
