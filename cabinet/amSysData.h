// The cabinet's system-data records.
#pragma once

#include <cstddef>
#include <cstdint>

// Network settings of one Ethernet interface (32 bytes). Addresses hold the
// four address bytes in network order.
struct AM_SYSDATAwH_NETWORK {
    uint32_t m_Crc;
    uint32_t m_Reserved;
    uint32_t m_Flag;   // bit 0: the address comes from DHCP
    uint32_t m_IpAddress;
    uint32_t m_SubnetMask;
    uint32_t m_Gateway;
    uint32_t m_PrimaryDns;
    uint32_t m_SecondaryDns;
};
static_assert(sizeof(AM_SYSDATAwH_NETWORK) == 32 && offsetof(AM_SYSDATAwH_NETWORK, m_Flag) == 8 &&
                  offsetof(AM_SYSDATAwH_NETWORK, m_SecondaryDns) == 28,
              "network record layout");
