// Reading the outputs of the cabinet's network tools. Every function takes
// untrusted text of any length and content.
#pragma once

#include <cstdint>
#include <string_view>

namespace cabinet::osinfo {

// A dotted-decimal IPv4 address, blanks around it allowed; the four bytes
// in network order go to *address.
bool parseIpv4(std::string_view text, uint32_t* address);

// Lines are told apart by '\n'. The n-th line (from 0) that contains need
// (and need2 when not empty) and does not contain avoid (when not empty).
bool findLine(std::string_view text, std::string_view need, std::string_view need2, std::string_view avoid,
              uint32_t n, std::string_view* line);
// Field n (from 1) of a line split at blanks and tabs; empty when missing.
std::string_view field(std::string_view line, uint32_t n);

// These answer 1 with the address filled, 0 when the output has no such
// line, -1 when it has one that does not give an address.
int32_t ifconfigAddress(std::string_view ifconfig, uint32_t* address);
int32_t ifconfigMask(std::string_view ifconfig, uint32_t* mask);
int32_t routeGateway(std::string_view route, uint32_t* gateway, std::string_view interface = "eth0");
// 0 without a nameserver line (both 0), 1 filled, -1 unparsable (what was
// read before stays filled).
int32_t nameservers(std::string_view resolv, uint32_t* primary, uint32_t* secondary);
// Whether a process list shows a DHCP client for the interface.
bool dhcpClientListed(std::string_view ps, std::string_view interface = "eth0");
// The process ids of the DHCP clients of exactly that interface in a busybox
// process list: lines whose command (field 5) is dhcpcd (any folder) with
// the interface as a whole word among its arguments, the id a plain decimal
// in the first field. At most max ids
// go to ids; the count found.
uint32_t dhcpClientIds(std::string_view ps, std::string_view interface, uint32_t* ids, uint32_t max);
// The hardware address of an ifconfig output: field 5 of its "HWaddr" line,
// empty without one.
std::string_view ifconfigHwaddr(std::string_view ifconfig);

}  // namespace cabinet::osinfo
