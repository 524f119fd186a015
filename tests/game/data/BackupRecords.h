// The game's backup records as they lie on the emulated cabinet, written
// and read straight in its memories with the cabinet library's own stamping
// and checks: the mirrored 54-byte EEPROM image at 4096 and the 226 mirrored
// SRAM regions from 0xC000, each under a CRC and the unique id "WXRP100".
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "cabinet/amBackup.h"

namespace backuptest {

constexpr uint32_t kHeader = 12;
constexpr uint32_t kEepromAt = 4096;
constexpr uint32_t kImageSize = 54;
constexpr uint32_t kSramAt = 0xC000;
constexpr uint32_t kRegions = 226;
constexpr const char* kUniqueId = "WXRP100";

// The region kinds in stored order: data bytes, count, user offset of the first.
struct Kind {
    uint32_t size;
    uint32_t count;
    uint32_t first;
};
constexpr Kind kKinds[] = {
    {981, 1, 0},          {2048, 20, 1992},    {24, 1, 84392},   {4, 20, 84464}, {4, 20, 85104}, {400, 1, 85744},
    {100, 1, 86568},      {3200, 1, 86792},    {400, 1, 93216},  {200, 1, 94040}, {6400, 1, 94464},
    {400, 52, 107288},    {1, 52, 150136},     {1, 52, 151800},  {400, 1, 153464}, {1, 1, 154288},
};
enum KindName : uint32_t {
    kBook, kCard, kCardType, kCardSerial, kCardValue, kSinglesScore, kSinglesCharacter, kSinglesName,
    kDoublesScore, kDoublesCharacter, kDoublesName, kResult, kResultIndex, kResultNum, kTotal, kTotalIndex,
};

inline uint32_t recordSize(uint32_t size) { return kHeader + ((size + 3) & ~3u); }

inline uint32_t firstIndex(uint32_t kind) {
    uint32_t n = 0;
    for (uint32_t k = 0; k < kind; ++k) n += kKinds[k].count;
    return n;
}

struct Region {
    uint32_t offset;   // user offset of copy 1
    uint32_t size;     // data bytes
};

inline Region region(uint32_t kind, uint32_t i = 0) {
    const Kind& k = kKinds[kind];
    return Region{k.first + 2 * recordSize(k.size) * i, k.size};
}

inline Region regionAt(uint32_t index) {
    uint32_t kind = 0;
    while (index >= kKinds[kind].count) index -= kKinds[kind++].count;
    return region(kind, index);
}

inline AM_BACKUP_RECORD record(const AM_BACKUP_DEVINFO* device, uint32_t address, uint32_t size, const char* id) {
    AM_BACKUP_RECORD r{device, address, size, 1, 1, {}};
    std::strncpy(r.id, id, 7);
    return r;
}

// Stamps data as a record and puts both copies at address on the device's
// memory `memory` (its byte 0 being device address 0).
inline void putRecord(uint8_t* memory, const AM_BACKUP_DEVINFO* device, uint32_t address, uint32_t dataSize,
                      const uint8_t* data, const char* id) {
    uint32_t size = device == &amBackupDevInfo_MbEeprom ? kHeader + dataSize : recordSize(dataSize);
    std::vector<uint8_t> buffer(size, 0);
    std::memcpy(buffer.data() + kHeader, data, dataSize);
    AM_BACKUP_RECORD r = record(device, address, size, id);
    amBackupRecordValidate(&r, buffer.data());
    std::memcpy(memory + address, buffer.data(), size);
    std::memcpy(memory + address + size, buffer.data(), size);
}

inline void putRegion(uint8_t* sram, uint32_t index, const uint8_t* data, const char* id = kUniqueId) {
    Region g = regionAt(index);
    putRecord(sram, &amBackupDevInfo_BbBuSram, kSramAt + g.offset, g.size, data, id);
}

inline void putImage(uint8_t* eeprom, const uint8_t* image, const char* id = kUniqueId) {
    putRecord(eeprom, &amBackupDevInfo_MbEeprom, kEepromAt, kImageSize, image, id);
}

// Copy `copy` of a stored SRAM region's data; empty when its CRC or id is
// not right.
inline std::vector<uint8_t> regionData(const uint8_t* sram, uint32_t kind, uint32_t i = 0, uint32_t copy = 0) {
    Region g = region(kind, i);
    uint32_t size = recordSize(g.size);
    uint32_t address = kSramAt + g.offset + copy * size;
    AM_BACKUP_RECORD r = record(&amBackupDevInfo_BbBuSram, address, size, kUniqueId);
    if (amBackupRecordCheckValid(&r, sram + address) != 0) return {};
    return std::vector<uint8_t>(sram + address + kHeader, sram + address + kHeader + g.size);
}

inline std::vector<uint8_t> imageData(const uint8_t* eeprom, uint32_t copy = 0) {
    uint32_t size = kHeader + kImageSize, address = kEepromAt + copy * size;
    AM_BACKUP_RECORD r = record(&amBackupDevInfo_MbEeprom, address, size, kUniqueId);
    if (amBackupRecordCheckValid(&r, eeprom + address) != 0) return {};
    return std::vector<uint8_t>(eeprom + address + kHeader, eeprom + address + size);
}

inline uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

}  // namespace backuptest
