// Checks of what the operator typed on the network pages and of the network
// service's host name, before any of it reaches a command or a record.
// Addresses are as the network records keep them: the four bytes in
// network order, first dotted number first in memory.
#pragma once

#include <cstdint>
#include <string_view>

namespace tclnet {

// Null when address, mask and gateway may be configured, else why not: the
// address a unicast host address (and, with a mask leaving more than two
// addresses, neither the subnet's own nor its broadcast address), the mask
// contiguous and not 0, the gateway 0 or such a host address of the subnet.
const char* CheckStatic(uint32_t address, uint32_t mask, uint32_t gateway);
// Null when each name server is 0 or a unicast address, else why not.
const char* CheckNameServers(uint32_t primary, uint32_t secondary);
// Unicast: not in 0.0.0.0/8, not loopback, not multicast, reserved or
// broadcast.
bool IsUnicast(uint32_t address);
// A host name as ping takes it: 1 to 253 letters, digits, '-' and '.',
// not starting with '-'.
bool IsHostName(std::string_view name);

}  // namespace tclnet
