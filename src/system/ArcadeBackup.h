// A game's own persistent regions behind the cabinet's system data: user
// regions in the main-board EEPROM from 4096 and in the backup SRAM from
// 0xC000, each a duplicated backup record (optionally mirrored) with a CRC
// and an optional unique id. The caller keeps the data in its own buffer;
// regions are claimed in order and read and written through it.
#pragma once

#include <cstdint>

#include "cabinet/amBackup.h"

namespace arcade {

struct _sArcadeBackupRegion {
    bool inUse;
    bool mirrored;
    AM_BACKUP_RECORD record[2];   // copy 1, copy 2
    uint32_t length;              // the caller's bytes
    void* data;                   // the caller's buffer
    uint32_t headerSize;          // 0, 4, 8 or 12
};

class _sArcadeBackup {
public:
    static constexpr uint32_t kEepromFirst = 0x1000;
    static constexpr uint32_t kEepromEnd = 0x2000;
    static constexpr uint32_t kEepromBufferSize = 4096;
    static constexpr uint32_t kSramFirst = 0xC000;
    // The SRAM's last 256 bytes hold the credit record's second home.
    static constexpr uint32_t kSramEnd = 0x3FF00;
    static constexpr uint32_t kSramBufferSize = 0x33F00;
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    static uint32_t _nEEPROM_RegionNum;
    static uint32_t _nBuSRAM_RegionNum;
    static bool _isUseEEPROM_CRC;
    static bool _isUseEEPROM_UniqId;
    static bool _isUseBuSRAM_CRC;
    static bool _isUseBuSRAM_UniqId;
    static bool _isValidArcadeBackup;
    static char _strUniqId[8];

    static void initialize(uint32_t sramCount, uint32_t eepromCount);
    static void terminate();
    static void clear();
    // 1 when taken; 0 for null or more than 7 characters.
    static int32_t setUniqId(const char* id, uint32_t length);
    static uint32_t getUserDataOffset(bool crc, bool id);

    static int32_t initUserEEPROM(uint32_t& index, uint32_t offset, uint32_t length, void* data, bool mirrored);
    static int32_t updateUserEEPROM(uint32_t index);
    static int32_t getAvailableSizeUserEEPROM();
    static int32_t getRegionAlignedOffsetEEPROM(uint32_t index);
    static int32_t getRegionAlignedSizeEEPROM(uint32_t index);
    static int32_t readRawUserEEPROM(uint32_t copy, uint32_t address, uint32_t size, void* destination, bool flag);

    static int32_t initUserBuSRAM(uint32_t& index, uint32_t offset, uint32_t length, void* data, bool mirrored);
    static int32_t updateUserBuSRAM(uint32_t index);
    static int32_t getAvailableSizeUserBuSRAM();
    static int32_t getRegionAlignedOffsetBuSRAM(uint32_t index);
    static int32_t getRegionAlignedSizeBuSRAM(uint32_t index);
    static int32_t readRawUserBuSRAM(uint32_t copy, uint32_t address, uint32_t size, void* destination, bool flag);
};

}  // namespace arcade
