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
int32_t routeGateway(std::string_view route, uint32_t* gateway);
// 0 without a nameserver line (both 0), 1 filled, -1 unparsable (what was
// read before stays filled).
int32_t nameservers(std::string_view resolv, uint32_t* primary, uint32_t* secondary);
// Whether a process list shows a DHCP client for eth0.
bool dhcpClientListed(std::string_view ps);

}  // namespace cabinet::osinfo
