// What the operating system and the base board tell about the cabinet:
// DHCP client state and network settings of eth0, the base board's serial
// id and firmware version.
#pragma once

#include <cstdint>

#include "cabinet/amSysData.h"

extern const char* amOsinfoVersion;
extern int32_t amOsinfoDebugLevel;

// 0 lease held, -1 no DHCP client, -2 client without lease.
int32_t amOsinfoGetDhcpStatusEth0();
// Starts the DHCP client for eth0; 0, or -2 for null.
int32_t amOsinfoRequestDhcpEth0(const void* any);
int32_t amOsinfoKillDhcpEth0();
// Fills bytes 8..31 of record; 0, -1 when an output does not parse, -2 for null.
int32_t amOsinfoGetNetworkPropertyEth0(AM_SYSDATAwH_NETWORK* record);

// 0; -1 without base board or answer; -2 for null.
int32_t amOsinfoGetBaseBoardSerialId(char* destination);       // at least 17 bytes
int32_t amOsinfoGetBaseBoardFirmVersion(char* destination);    // at least 32 bytes
int32_t amOsinfoGetBaseBoardFirmVersionBCD(uint32_t* destination);
