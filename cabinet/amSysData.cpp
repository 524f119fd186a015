/*
 * Defines where each system-data record lies in backup memory and fills fresh records with
 * defaults. The location tables give each record two places of equal size, and the fill functions
 * prepare the matching structures in memory without touching a device. They put a placeholder in
 * the CRC bytes and compute no CRC. A separate lookup turns a display type into a width and
 * height.
 */
#include "cabinet/amSysData.h"

#include <arpa/inet.h>

#include <cstring>

const char* amSysDataVersion = "\namSysData Ver.0.05 Build:" __DATE__ " " __TIME__ "\n";
int32_t amSysDataDebugLevel = 0;

namespace {

constexpr AM_BACKUP_RECORD eeprom(uint32_t address, uint32_t size) {
    return AM_BACKUP_RECORD{&amBackupDevInfo_MbEeprom, address, size, 1, 0, {}};
}

constexpr AM_BACKUP_RECORD sram(uint32_t address, uint32_t size) {
    return AM_BACKUP_RECORD{&amBackupDevInfo_BbBuSram, address, size, 1, 0, {}};
}

// Shared by the three network defaults, which differ only in address and mask; bit 0 of m_Flag is
// set in all of them. The pointer must not be null, as the callers have checked.
void fillNetwork(AM_SYSDATAwH_NETWORK* record, const char* address, const char* mask) {
    std::memset(record, 0, sizeof(*record));
    record->m_Crc = AM_SYSDATA_CRC_PLACEHOLDER;
    record->m_Flag = 1;
    record->m_IpAddress = inet_addr(address);
    record->m_SubnetMask = inet_addr(mask);
    record->m_Gateway = inet_addr("0.0.0.0");
    record->m_PrimaryDns = inet_addr("0.0.0.0");
    record->m_SecondaryDns = inet_addr("0.0.0.0");
}

}  // namespace

// EEPROM twins lie 0x200 above their primaries. Check the neighbours before changing a size or
// address: the network type at 0x0A0 takes 16 bytes and ends where Eth0 begins at 0x0B0, Eth0 ends
// at Eth1's 0x0D0, and the credit record at 0x100 takes 64 bytes up to the boot-id words at 0x140.
const AM_BACKUP_RECORD amSysDataRecord_Static[2] = {eeprom(0x000, AM_SYSDATA_STATIC_SIZE),
                                                    eeprom(0x200, AM_SYSDATA_STATIC_SIZE)};
const AM_BACKUP_RECORD amSysDataRecord_NetworkType[2] = {eeprom(0x0A0, AM_SYSDATA_NETWORK_TYPE_SIZE),
                                                         eeprom(0x2A0, AM_SYSDATA_NETWORK_TYPE_SIZE)};
const AM_BACKUP_RECORD amSysDataRecord_Eth0[2] = {eeprom(0x0B0, AM_SYSDATA_NETWORK_SIZE),
                                                  eeprom(0x2B0, AM_SYSDATA_NETWORK_SIZE)};
const AM_BACKUP_RECORD amSysDataRecord_Eth1[2] = {eeprom(0x0D0, AM_SYSDATA_NETWORK_SIZE),
                                                  eeprom(0x2D0, AM_SYSDATA_NETWORK_SIZE)};
const AM_BACKUP_RECORD amSysDataRecord_Credit[2] = {eeprom(0x100, AM_SYSDATA_CREDIT_SIZE),
                                                    eeprom(0x300, AM_SYSDATA_CREDIT_SIZE)};
const AM_BACKUP_RECORD amSysDataRecord_BootIdCrc[2] = {eeprom(0x140, AM_SYSDATA_BOOTID_CRC_SIZE),
                                                       eeprom(0x340, AM_SYSDATA_BOOTID_CRC_SIZE)};
// These two lie in SRAM, 0x80 apart; the 96 bytes (0x60) of the primary end at 0x4060, before the
// twin at 0x4080.
const AM_BACKUP_RECORD amSysDataRecord_Backup[2] = {sram(0x4000, AM_SYSDATA_BACKUP_SIZE),
                                                    sram(0x4080, AM_SYSDATA_BACKUP_SIZE)};

void amSysData_InitStatic(AM_SYSDATAwH_STATIC* record) {
    if (!record) return;
    std::memset(record, 0, sizeof(*record));
    record->m_Crc = AM_SYSDATA_CRC_PLACEHOLDER;
    // The sixteen characters fill m_SerialId completely and no terminator is copied; the zero that
    // ends the string is m_Terminator, cleared by the memset.
    std::memcpy(record->m_SerialId, "KZTW-01A00009999", 16);
}

// The four assignments cover all 16 bytes of the record, so no memset is needed; a field added
// later must be set here too.
void amSysData_InitNetworkType(AM_SYSDATAwH_NETWORK_TYPE* record) {
    if (!record) return;
    record->m_Crc = AM_SYSDATA_CRC_PLACEHOLDER;
    record->m_Reserved1 = 0;
    record->m_Reserved2 = 0;
    record->m_NetworkType = 0;
}

void amSysData_InitNetwork(AM_SYSDATAwH_NETWORK* record) {
    if (record) fillNetwork(record, "0.0.0.0", "0.0.0.0");
}

void amSysData_InitNetwork0(AM_SYSDATAwH_NETWORK* record) {
    if (record) fillNetwork(record, "10.0.0.1", "255.255.255.0");
}

void amSysData_InitNetwork1(AM_SYSDATAwH_NETWORK* record) {
    if (record) fillNetwork(record, "10.0.0.2", "255.255.255.0");
}

void amSysData_InitCredit(AM_SYSDATAwH_CREDIT* record) {
    if (!record) return;
    // Clearing first gives the reserved bytes, and any configuration field not named below, a
    // defined zero.
    std::memset(record, 0, sizeof(*record));
    record->m_Crc = AM_SYSDATA_CRC_PLACEHOLDER;
    AM_CREDIT_CONFIG& c = record->m_Config;
    c.maxCredit = 99;
    c.maxService = 9;
    c.players = 4;
    c.coinChute = 0;
    c.serviceType = 1;
    c.preset = 1;
    c.freePlay = 0;
    c.coinRate[0] = 1;
    c.coinRate[1] = 1;
    c.bonusAdder = 0;
    c.coinToCredit = 1;
    for (uint8_t& cost : c.gameCost) cost = 1;
}

void amSysData_InitBackup(AM_SYSDATAwH_BACKUP* record) {
    if (!record) return;
    std::memset(record, 0, sizeof(*record));
    record->m_Crc = AM_SYSDATA_CRC_PLACEHOLDER;
    // Zero is right for the other fields of a new record, but each player's coinToCredit starts at
    // 1, the same value amSysData_InitCredit puts in the configuration.
    for (AM_CREDIT_DATA& d : record->m_CreditData) d.coinToCredit = 1;
}

void amSysData_InitBootIdCrc(AM_SYSDATAwH_BOOTID_CRC* record) {
    // A null record is refused rather than written through.
    if (!record) return;
    std::memset(record, 0, sizeof(*record));
    record->m_Crc = AM_SYSDATA_CRC_PLACEHOLDER;
}

// Either output may be null if only the other is wanted.
int32_t amSysDataGetResolution(uint32_t type, uint32_t* width, uint32_t* height) {
    if (!width && !height) return -1;
    static const uint32_t kSizes[8][2] = {{640, 480},  {800, 600}, {1024, 768}, {1280, 1024},
                                          {800, 480},  {1024, 600}, {1280, 768}, {1360, 768}};
    // The cut to one byte comes before the range check: 0x103 becomes 3 and gives 1280 by 1024,
    // while 8 to 255 fall back to row 0, 640 by 480. An unknown type is thus not reported as an
    // error, and the index stays within the table.
    uint8_t t = static_cast<uint8_t>(type);
    if (t > 7) t = 0;
    if (width) *width = kSizes[t][0];
    if (height) *height = kSizes[t][1];
    return 0;
}
