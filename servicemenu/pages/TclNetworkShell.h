// The network pages' dealings with the system: every command an argument
// vector through the command runner, every output read here. Interfaces
// are "eth0" or "eth1"; addresses are stored words (network order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tclnet {

constexpr const char* kResolvConf = "/etc/resolv.conf";

// The network service's server that the network test pings: the
// COURTSIDE_NETWORK_SERVER setting, else kDefaultServer.
constexpr const char* kDefaultServer = "service.courtside.example";
std::string NetworkServer();

// Whether a DHCP client runs for the interface (the process list).
bool DhcpClientRunning(const char* interface);
// Whether the client's lease is cached ("/etc/dhcpc/dhcpcd-IF.cache").
bool LeaseCached(const char* interface);
// Whether ifconfig knows the interface.
bool InterfacePresent(const char* interface);
// Whether the base board driver is loaded (lsmod lists "basebd").
bool BaseBoardDriverLoaded();
// The interface's hardware address text; "00:00:00:00:00:00" when ifconfig
// cannot run. Cut to size - 1.
void MacText(const char* interface, char* out, size_t size);

// The addresses in effect: each 0 when it is not found or no address.
void AddressInEffect(const char* interface, uint32_t* address, uint32_t* mask, uint32_t* gateway);
uint32_t GatewayInEffect(const char* interface);
// The first two name servers of resolv.conf, 0 for each one missing.
void NameServersInEffect(uint32_t* primary, uint32_t* secondary);

// Stops the interface's DHCP client: with a cached lease by its own stop
// request and a 2-second pause on the cabinet clock, else by the process
// ids the process list shows for exactly that client and interface.
void StopDhcpClient(const char* interface);
// ifconfig IF A netmask M, and the default route when the gateway is not 0.
void ConfigureStatic(const char* interface, uint32_t address, uint32_t mask, uint32_t gateway);
// Placeholder address and route, then the client started in the
// background; keepNameServers (-R) leaves resolv.conf alone.
void StartDhcpClient(const char* interface, bool keepNameServers);
// resolv.conf with the primary and, when not 0, the secondary name server.
void WriteNameServers(uint32_t primary, uint32_t secondary);

// The dotted form of a stored address.
std::string Dotted(uint32_t address);

}  // namespace tclnet
