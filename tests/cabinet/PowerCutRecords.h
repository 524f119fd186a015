// The records the power-cut test writes and checks: a duplicated record on
// the EEPROM (crossing page boundaries) and one in the SRAM, each holding a
// sequence number and bytes derived from it.
#pragma once

#include <cstdint>
#include <cstring>

#include "cabinet/amBackup.h"

namespace powercut {

constexpr uint32_t kEepromSize = 100;
constexpr uint32_t kSramSize = 200;
constexpr uint32_t kPayload = 12;   // behind the CRC and the id

inline const AM_BACKUP_RECORD* eepromPair() {
    static const AM_BACKUP_RECORD pair[2] = {{&amBackupDevInfo_MbEeprom, 0x1003, kEepromSize, 1, 1, "CUTTEST"},
                                             {&amBackupDevInfo_MbEeprom, 0x1107, kEepromSize, 1, 1, "CUTTEST"}};
    return pair;
}

inline const AM_BACKUP_RECORD* sramPair() {
    static const AM_BACKUP_RECORD pair[2] = {{&amBackupDevInfo_BbBuSram, 0xC000, kSramSize, 1, 1, "CUTTEST"},
                                             {&amBackupDevInfo_BbBuSram, 0xC100, kSramSize, 1, 1, "CUTTEST"}};
    return pair;
}

inline void fill(uint8_t* record, uint32_t size, uint32_t seq) {
    std::memcpy(record + kPayload, &seq, 4);
    for (uint32_t i = kPayload + 4; i < size; ++i) record[i] = static_cast<uint8_t>(seq * 31u + i * 7u);
}

// The sequence number, or false when the payload does not belong to it.
inline bool sequenceOf(const uint8_t* record, uint32_t size, uint32_t* seq) {
    std::memcpy(seq, record + kPayload, 4);
    for (uint32_t i = kPayload + 4; i < size; ++i)
        if (record[i] != static_cast<uint8_t>(*seq * 31u + i * 7u)) return false;
    return true;
}

}  // namespace powercut
