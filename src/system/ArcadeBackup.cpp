/*
 * Hands out regions in two persistent areas, EEPROM and backup SRAM, and moves their bytes between
 * the device and callers' buffers. Each public function builds an Area from the statics and passes
 * it to a shared helper, so both areas follow the same rules. A claim reads its region once;
 * updates write the caller's buffer out again. Claims, updates and raw reads of an area share one
 * transfer buffer, with no lock here. Start _sArcadeManager first, then call initialize(), then
 * setUniqId() if an id is wanted, then make the claims.
 */
#include "src/system/ArcadeBackup.h"

#include <cstring>

#include "src/system/ArcadeManager.h"

namespace arcade {

uint32_t _sArcadeBackup::_nEEPROM_RegionNum = 0;
uint32_t _sArcadeBackup::_nBuSRAM_RegionNum = 0;
bool _sArcadeBackup::_isUseEEPROM_CRC = true;
bool _sArcadeBackup::_isUseEEPROM_UniqId = false;
bool _sArcadeBackup::_isUseBuSRAM_CRC = true;
bool _sArcadeBackup::_isUseBuSRAM_UniqId = false;
// Set only by initialize(), when the library, the base board and the backup device have all
// started. While it is false, regions can still be claimed, but the device is neither read nor
// written.
bool _sArcadeBackup::_isValidArcadeBackup = false;
char _sArcadeBackup::_strUniqId[8] = {};

namespace {

_sArcadeBackupRegion* g_eepromTable = nullptr;
_sArcadeBackupRegion* g_sramTable = nullptr;
alignas(16) uint8_t g_eepromBuffer[_sArcadeBackup::kEepromBufferSize];
alignas(16) uint8_t g_sramBuffer[_sArcadeBackup::kSramBufferSize];

// One user area: its device, bounds, flags, descriptors and transfer buffer.
struct Area {
    const AM_BACKUP_DEVINFO* device;
    uint32_t first;
    uint32_t end;
    uint32_t bufferSize;
    uint8_t* buffer;
    _sArcadeBackupRegion* table;
    uint32_t count;
    bool crc;
    bool id;
    bool strictId;   // a foreign id on copy 1 is reported, not repaired
};

// Built anew for each call: the table, count and flags change with initialize() and setUniqId(),
// and a kept copy could point at a freed table.
Area eepromArea() {
    return Area{&amBackupDevInfo_MbEeprom, _sArcadeBackup::kEepromFirst, _sArcadeBackup::kEepromEnd,
                _sArcadeBackup::kEepromBufferSize, g_eepromBuffer, g_eepromTable, _sArcadeBackup::_nEEPROM_RegionNum,
                _sArcadeBackup::_isUseEEPROM_CRC, _sArcadeBackup::_isUseEEPROM_UniqId, true};
}

Area sramArea() {
    return Area{&amBackupDevInfo_BbBuSram, _sArcadeBackup::kSramFirst, _sArcadeBackup::kSramEnd,
                _sArcadeBackup::kSramBufferSize, g_sramBuffer, g_sramTable, _sArcadeBackup::_nBuSRAM_RegionNum,
                _sArcadeBackup::_isUseBuSRAM_CRC, _sArcadeBackup::_isUseBuSRAM_UniqId, false};
}

// Works only for an alignment that is a power of two: 54 at 16 becomes 69, and masking the low
// bits gives 64. The 64-bit result keeps values near the top of 32 bits from wrapping.
uint64_t alignUp(uint64_t v, uint32_t alignment) { return (v + alignment - 1) & ~static_cast<uint64_t>(alignment - 1); }

void clearTable(_sArcadeBackupRegion* table, uint32_t count, const AM_BACKUP_DEVINFO* device) {
    if (!table) return;
    for (uint32_t i = 0; i < count; ++i) {
        std::memset(&table[i], 0, sizeof(table[i]));
        for (AM_BACKUP_RECORD& r : table[i].record) {
            r.device = device;
            r.crc = 1;
        }
    }
}

// Where the next region starts when nothing asks for a later place.
uint32_t nextStart(const Area& a, uint32_t index) {
    if (index == 0) return a.first;
    const _sArcadeBackupRegion& prev = a.table[index - 1];
    // Copy 2 marks the end in both cases: for an unmirrored region claim() gives it the same
    // address as copy 1.
    return prev.record[1].address + prev.record[1].size;
}

// The index of the last claimed region plus one (regions are claimed in order).
uint32_t claimedCount(const Area& a) {
    uint32_t n = 0;
    while (a.table && n < a.count && a.table[n].inUse) ++n;
    return n;
}

// Lays out the next region, then fills the caller's buffer from the device. A refused claim uses
// up no descriptor and leaves index at kNoIndex. After a failed read the region stays claimed and
// index is valid, so the caller can put defaults in data and write them with update(). Only the
// pointer is kept, so data must outlive the claim.
int32_t claim(const Area& a, uint32_t& index, uint32_t offset, uint32_t length, void* data, bool mirrored) {
    index = _sArcadeBackup::kNoIndex;
    uint32_t i = claimedCount(a);
    if (!a.table || i >= a.count) return AM_BACKUP_ERR_UNAVAILABLE;
    if (!data && length) return AM_BACKUP_ERR_ARGUMENT;
    uint32_t h = _sArcadeBackup::getUserDataOffset(a.crc, a.id);
    uint32_t align = a.device->alignment;
    // With CRC only, length 50, offset 100 and an alignment of 16, h is 4 and 54 rounds up to 64.
    // The offset rounds up to 112, so in an empty EEPROM area copy 1 starts at 4096 + 112 = 4208,
    // copy 2 at 4272, and the region ends at 4336.
    uint64_t size = alignUp(static_cast<uint64_t>(h) + length, align);
    uint64_t start = nextStart(a, i);
    uint64_t asked = a.first + alignUp(offset, align);
    // An offset before the end of the last region is no error: the new region then starts right
    // behind that one.
    if (asked >= start) start = asked;
    uint64_t end = start + size * (mirrored ? 2 : 1);
    // A region must fit its transfer buffer and its area: nothing may run
    // past the area's end (in the SRAM, into the credit record's second home).
    if (size > a.bufferSize || end > a.end) return AM_BACKUP_ERR_ADDRESS;

    _sArcadeBackupRegion& r = a.table[i];
    r.mirrored = mirrored;
    r.length = length;
    r.data = data;
    r.inUse = true;
    // Kept per region, because setUniqId() can change the header size for later claims while this
    // one keeps its layout.
    r.headerSize = h;
    for (uint32_t k = 0; k < 2; ++k) {
        AM_BACKUP_RECORD& rec = r.record[k];
        rec.device = a.device;
        rec.address = static_cast<uint32_t>(start + (k == 1 && mirrored ? size : 0));
        rec.size = static_cast<uint32_t>(size);
        rec.crc = a.crc ? 1 : 0;
        rec.useId = a.id ? 1 : 0;
        std::memset(rec.id, 0, sizeof(rec.id));
        if (a.id) std::memcpy(rec.id, _sArcadeBackup::_strUniqId, sizeof(rec.id));
    }

    int32_t result = AM_BACKUP_ERR_UNAVAILABLE;
    if (_sArcadeBackup::_isValidArcadeBackup) {
        if (!mirrored)
            result = amBackupRecordRead(&r.record[0], a.buffer);
        else if (a.strictId)
            result = amBackupRecordReadDup_(r.record, a.buffer);
        else
            result = amBackupRecordReadDup(r.record, a.buffer);
    }
    if (length) std::memcpy(data, a.buffer + h, length);
    index = i;
    return result;
}

// Places the caller's bytes behind the room for the header, then writes one copy or both. The
// kNoIndex of a refused claim fails the range test here.
int32_t update(const Area& a, uint32_t index) {
    if (!a.table || index >= a.count || !a.table[index].inUse) return AM_BACKUP_ERR_UNAVAILABLE;
    _sArcadeBackupRegion& r = a.table[index];
    if (r.length) std::memcpy(a.buffer + r.headerSize, r.data, r.length);
    if (!_sArcadeBackup::_isValidArcadeBackup) return AM_BACKUP_ERR_UNAVAILABLE;
    if (r.mirrored) return amBackupRecordWriteDup(a.buffer, r.record);
    return amBackupRecordWrite(a.buffer, &r.record[0]);
}

// The data bytes left for one unmirrored region under the current flags; a mirrored one must fit
// two padded copies, each with its header. An empty EEPROM area with CRC only gives 0x2000 -
// 0x1004 = 4092.
int32_t available(const Area& a) {
    uint32_t n = claimedCount(a);
    // No descriptor for one more region: no room for one either.
    if (!a.table || n >= a.count) return 0;
    uint64_t next = n == 0 ? a.first : nextStart(a, n);
    uint64_t used = next + _sArcadeBackup::getUserDataOffset(a.crc, a.id);
    return used >= a.end ? 0 : static_cast<int32_t>(a.end - used);
}

// Gives the place really assigned, relative to the area's start, which can lie behind the offset
// asked for.
int32_t regionOffset(const Area& a, uint32_t index) {
    if (!a.table || index >= a.count || !a.table[index].inUse) return -1;
    return static_cast<int32_t>(a.table[index].record[0].address - a.first);
}

int32_t regionSize(const Area& a, uint32_t index) {
    if (!a.table || index >= a.count || !a.table[index].inUse) return -1;
    return static_cast<int32_t>(a.table[index].record[0].size);
}

// Takes a device address: the area's start is not added, and no claim is needed. A failed read
// leaves the destination untouched.
int32_t readRaw(const Area& a, uint32_t copy, uint32_t address, uint32_t size, void* destination) {
    if (copy > 1 || size > a.bufferSize || !destination) return AM_BACKUP_ERR_ARGUMENT;
    uint32_t align = a.device->alignment;
    uint64_t at = alignUp(address, align), n = alignUp(size, align);
    // Rounding up can carry an address past 32 bits, and the cast below would then turn it into 0.
    if (at > 0xFFFFFFFFu) return AM_BACKUP_ERR_ADDRESS;
    if (!_sArcadeBackup::_isValidArcadeBackup) return AM_BACKUP_ERR_UNAVAILABLE;
    // The rounded size may exceed the caller's: read into the transfer
    // buffer and hand over only the bytes asked for.
    int32_t r = amBackupRead(a.device, static_cast<uint32_t>(at), a.buffer, static_cast<uint32_t>(n));
    if (r >= 0) std::memcpy(destination, a.buffer, size);
    return r;
}

}  // namespace

// The order matters: terminate() needs the old counts to clear the old tables, clear() needs the
// new counts to set up the new ones, and the valid flag comes last because clear() resets it. An
// area given a count of 0 has no table and refuses claims.
void _sArcadeBackup::initialize(uint32_t sramCount, uint32_t eepromCount) {
    terminate();
    g_eepromTable = eepromCount ? new _sArcadeBackupRegion[eepromCount] : nullptr;
    g_sramTable = sramCount ? new _sArcadeBackupRegion[sramCount] : nullptr;
    _nEEPROM_RegionNum = g_eepromTable ? eepromCount : 0;
    _nBuSRAM_RegionNum = g_sramTable ? sramCount : 0;
    clear();
    _isValidArcadeBackup = _sArcadeManager::_bAmLibInit && _sArcadeManager::_bBaseBDAvailable &&
                           _sArcadeManager::_isValidInitBackup;
}

void _sArcadeBackup::terminate() {
    clear();
    delete[] g_sramTable;
    delete[] g_eepromTable;
    g_sramTable = nullptr;
    g_eepromTable = nullptr;
    _nEEPROM_RegionNum = 0;
    _nBuSRAM_RegionNum = 0;
}

// Drops the claims but keeps the tables. Device access then stays off until the next initialize().
void _sArcadeBackup::clear() {
    _isValidArcadeBackup = false;
    _isUseEEPROM_CRC = true;
    _isUseBuSRAM_CRC = true;
    _isUseEEPROM_UniqId = false;
    _isUseBuSRAM_UniqId = false;
    std::memset(g_eepromBuffer, 0, sizeof(g_eepromBuffer));
    clearTable(g_eepromTable, _nEEPROM_RegionNum, &amBackupDevInfo_MbEeprom);
    std::memset(g_sramBuffer, 0, sizeof(g_sramBuffer));
    clearTable(g_sramTable, _nBuSRAM_RegionNum, &amBackupDevInfo_BbBuSram);
    std::memset(_strUniqId, 0, sizeof(_strUniqId));
}

// length is a limit: the id ends at an earlier zero byte, yet a limit above 7 is refused even for
// a short string, so ("AB", 8) returns 0. Regions already claimed keep the id they were given.
int32_t _sArcadeBackup::setUniqId(const char* id, uint32_t length) {
    if (!id || length > 7) return 0;
    std::memset(_strUniqId, 0, sizeof(_strUniqId));
    std::memcpy(_strUniqId, id, strnlen(id, length));
    _isUseEEPROM_UniqId = true;
    _isUseBuSRAM_UniqId = true;
    return 1;
}

uint32_t _sArcadeBackup::getUserDataOffset(bool crc, bool id) { return (crc ? 4u : 0u) + (id ? 8u : 0u); }

int32_t _sArcadeBackup::initUserEEPROM(uint32_t& index, uint32_t offset, uint32_t length, void* data, bool mirrored) {
    return claim(eepromArea(), index, offset, length, data, mirrored);
}
int32_t _sArcadeBackup::updateUserEEPROM(uint32_t index) { return update(eepromArea(), index); }
int32_t _sArcadeBackup::getAvailableSizeUserEEPROM() { return available(eepromArea()); }
int32_t _sArcadeBackup::getRegionAlignedOffsetEEPROM(uint32_t index) { return regionOffset(eepromArea(), index); }
int32_t _sArcadeBackup::getRegionAlignedSizeEEPROM(uint32_t index) { return regionSize(eepromArea(), index); }
int32_t _sArcadeBackup::readRawUserEEPROM(uint32_t copy, uint32_t address, uint32_t size, void* destination,
                                          bool flag) {
    (void)flag;
    return readRaw(eepromArea(), copy, address, size, destination);
}

// Differs from the EEPROM call only through its Area: other bounds and buffer, and strictId off,
// which selects the other duplicate read in claim().
int32_t _sArcadeBackup::initUserBuSRAM(uint32_t& index, uint32_t offset, uint32_t length, void* data, bool mirrored) {
    return claim(sramArea(), index, offset, length, data, mirrored);
}
int32_t _sArcadeBackup::updateUserBuSRAM(uint32_t index) { return update(sramArea(), index); }
int32_t _sArcadeBackup::getAvailableSizeUserBuSRAM() { return available(sramArea()); }
int32_t _sArcadeBackup::getRegionAlignedOffsetBuSRAM(uint32_t index) { return regionOffset(sramArea(), index); }
int32_t _sArcadeBackup::getRegionAlignedSizeBuSRAM(uint32_t index) { return regionSize(sramArea(), index); }
int32_t _sArcadeBackup::readRawUserBuSRAM(uint32_t copy, uint32_t address, uint32_t size, void* destination,
                                          bool flag) {
    (void)flag;
    return readRaw(sramArea(), copy, address, size, destination);
}

}  // namespace arcade
