// The cabinet's system-data records: the main board's static data, the
// network settings, the credit configuration, the credit and coin
// bookkeeping and the boot-id words. Each opens with the CRC header of a
// backup record and carries no id; all fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cabinet/amBackup.h"
#include "cabinet/amCredit.h"

extern const char* amSysDataVersion;
extern int32_t amSysDataDebugLevel;

// Placeholder in the CRC bytes of a freshly filled record.
constexpr uint32_t AM_SYSDATA_CRC_PLACEHOLDER = 0x5555AAAAu;

// Static data of the main board (32 bytes).
struct AM_SYSDATAwH_STATIC {
    uint32_t m_Crc;
    uint8_t m_Reserved[10];
    uint8_t m_Region;          // 0 "JP", 1 "US", 2 "EX"
    char m_SerialId[16];       // main-board serial id
    char m_Terminator;
};
static_assert(sizeof(AM_SYSDATAwH_STATIC) == 32 && offsetof(AM_SYSDATAwH_STATIC, m_Region) == 14 &&
                  offsetof(AM_SYSDATAwH_STATIC, m_SerialId) == 15 &&
                  offsetof(AM_SYSDATAwH_STATIC, m_Terminator) == 31,
              "static record layout");

// Network type (16 bytes): 0 main network only, 1 main and extended.
struct AM_SYSDATAwH_NETWORK_TYPE {
    uint32_t m_Crc;
    uint32_t m_Reserved1;
    uint32_t m_Reserved2;
    uint32_t m_NetworkType;
};
static_assert(sizeof(AM_SYSDATAwH_NETWORK_TYPE) == 16 && offsetof(AM_SYSDATAwH_NETWORK_TYPE, m_NetworkType) == 12,
              "network type record layout");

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

// Credit configuration (64 bytes).
struct AM_SYSDATAwH_CREDIT {
    uint32_t m_Crc;
    uint8_t m_Reserved[28];
    AM_CREDIT_CONFIG m_Config;
};
static_assert(sizeof(AM_SYSDATAwH_CREDIT) == 64 && offsetof(AM_SYSDATAwH_CREDIT, m_Config) == 32,
              "credit record layout");

// Credits and coin bookkeeping (96 bytes).
struct AM_SYSDATAwH_BACKUP {
    uint32_t m_Crc;
    uint8_t m_Reserved[8];
    AM_CREDIT_DATA m_CreditData[AM_CREDIT_PLAYERS];
    AM_CREDIT_BOOKKEEPING m_Bookkeeping;
};
static_assert(sizeof(AM_SYSDATAwH_BACKUP) == 96 && offsetof(AM_SYSDATAwH_BACKUP, m_CreditData) == 12 &&
                  offsetof(AM_SYSDATAwH_BACKUP, m_Bookkeeping) == 32,
              "credit backup record layout");

// Boot-id CRC words (48 bytes).
struct AM_SYSDATAwH_BOOTID_CRC {
    uint32_t m_Crc;
    uint32_t m_Reserved;
    uint32_t m_Words[10];
};
static_assert(sizeof(AM_SYSDATAwH_BOOTID_CRC) == 48 && offsetof(AM_SYSDATAwH_BOOTID_CRC, m_Words) == 8,
              "boot id record layout");

// Record sizes and places (primary, twin).
constexpr uint32_t AM_SYSDATA_STATIC_SIZE = 32;
constexpr uint32_t AM_SYSDATA_NETWORK_TYPE_SIZE = 16;
constexpr uint32_t AM_SYSDATA_NETWORK_SIZE = 32;
constexpr uint32_t AM_SYSDATA_CREDIT_SIZE = 64;
constexpr uint32_t AM_SYSDATA_BACKUP_SIZE = 96;
constexpr uint32_t AM_SYSDATA_BOOTID_CRC_SIZE = 48;
static_assert(AM_SYSDATA_STATIC_SIZE == sizeof(AM_SYSDATAwH_STATIC) &&
                  AM_SYSDATA_NETWORK_TYPE_SIZE == sizeof(AM_SYSDATAwH_NETWORK_TYPE) &&
                  AM_SYSDATA_NETWORK_SIZE == sizeof(AM_SYSDATAwH_NETWORK) &&
                  AM_SYSDATA_CREDIT_SIZE == sizeof(AM_SYSDATAwH_CREDIT) &&
                  AM_SYSDATA_BACKUP_SIZE == sizeof(AM_SYSDATAwH_BACKUP) &&
                  AM_SYSDATA_BOOTID_CRC_SIZE == sizeof(AM_SYSDATAwH_BOOTID_CRC),
              "record sizes");

// Duplicated records: primary, then twin.
extern const AM_BACKUP_RECORD amSysDataRecord_Static[2];
extern const AM_BACKUP_RECORD amSysDataRecord_NetworkType[2];
extern const AM_BACKUP_RECORD amSysDataRecord_Eth0[2];
extern const AM_BACKUP_RECORD amSysDataRecord_Eth1[2];
extern const AM_BACKUP_RECORD amSysDataRecord_Credit[2];
extern const AM_BACKUP_RECORD amSysDataRecord_BootIdCrc[2];
extern const AM_BACKUP_RECORD amSysDataRecord_Backup[2];

void amSysData_InitStatic(AM_SYSDATAwH_STATIC* record);
void amSysData_InitNetworkType(AM_SYSDATAwH_NETWORK_TYPE* record);
void amSysData_InitNetwork(AM_SYSDATAwH_NETWORK* record);
void amSysData_InitNetwork0(AM_SYSDATAwH_NETWORK* record);
void amSysData_InitNetwork1(AM_SYSDATAwH_NETWORK* record);
void amSysData_InitCredit(AM_SYSDATAwH_CREDIT* record);
void amSysData_InitBackup(AM_SYSDATAwH_BACKUP* record);
void amSysData_InitBootIdCrc(AM_SYSDATAwH_BOOTID_CRC* record);

// Width and height of a display type (only its low byte counts); 0, or -1
// when both outputs are null.
int32_t amSysDataGetResolution(uint32_t type, uint32_t* width, uint32_t* height);
