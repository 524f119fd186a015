/*
 * Moves small records between caller buffers and memory devices described by tables of function
 * pointers. A write stamps the id and CRC into the buffer, checks the range against the device and
 * calls the device's write function; a read runs the other way and ends with a check of the
 * header. The paired calls keep a second copy, which is read when the first one fails and is then
 * used to rewrite it. The CRC table is shared state, so amBackupInit must run before records with
 * a CRC are stamped or checked.
 */
#include "cabinet/amBackup.h"

#include <cstring>

#include "cabinet/amEeprom.h"
#include "cabinet/amMisc.h"
#include "cabinet/bcLib.h"

const char* amBackupVersion = "\namBackup Ver.0.03 Build:" __DATE__ " " __TIME__ "\n";
int32_t amBackupDebugLevel = 0;

namespace {

struct BackupState {
    uint32_t ready;
    uint32_t table[256];
};
BackupState g_state;

// This module's own codes start at -11, so the two ranges never overlap. The paired calls give up
// on a device code but go on to the other copy after most of the module's own.
bool isDeviceError(int32_t code) { return code <= -1 && code >= -9; }

// With both parts the header takes 12 bytes. Comparing the record size with this first keeps the
// later "size - 4" from wrapping below zero.
uint32_t headerOf(const AM_BACKUP_RECORD* record) {
    return (record->crc ? 4u : 0u) + (record->useId ? 8u : 0u);
}

// Lowest byte first, the order amBackupRecordValidate stores: 78 56 34 12 reads as 0x12345678 on a
// host of either byte order.
uint32_t storedCrc(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

int32_t checkRecord(const AM_BACKUP_RECORD* record, const void* buffer, bool say);

int32_t readRecord(const AM_BACKUP_RECORD* record, void* buffer, bool say) {
    if (!record || !buffer) return AM_BACKUP_ERR_ARGUMENT;
    int32_t r = amBackupRead(record->device, record->address, buffer, record->size);
    if (r < 0) return r;
    return checkRecord(record, buffer, say);
}

// Both dup reads: the primary, then (unless its failure is final) the twin,
// which on success repairs the primary. The copies are checked quietly: a
// record whose copies both fail is its caller's to report when it makes it
// anew, so a fresh cabinet says one line a record, not one per copy; a
// repair is said once.
int32_t readDup(const AM_BACKUP_RECORD* pair, void* buffer, bool idIsFinal) {
    if (!pair || !buffer) return AM_BACKUP_ERR_ARGUMENT;
    int32_t r = readRecord(&pair[0], buffer, false);
    if (r >= 0) return 0;
    // A device failure ends the read here; the twin is not tried.
    if (isDeviceError(r)) return r;
    // checkRecord lets an id error replace a CRC error, so this code can also come from a record
    // whose CRC is wrong as well.
    if (idIsFinal && r == AM_BACKUP_ERR_ID) return r;
    int32_t primary = r;
    r = readRecord(&pair[1], buffer, false);
    if (r < 0) return r;
    amDebugSay(amBackupDebugLevel, "amBackupRecordReadDup: record at 0x%X (%s) repaired from its copy at 0x%X.\n",
               pair[0].address, primary == AM_BACKUP_ERR_ID ? "id error" : "crc error", pair[1].address);
    // The write stamps the buffer again with the primary's own id and CRC. Its result is returned,
    // so a failed rewrite is reported although the buffer holds the twin's good data.
    return amBackupRecordWrite(buffer, &pair[0]);
}

}  // namespace

const AM_BACKUP_DEVINFO amBackupDevInfo_MbEeprom = {0x2000, 1, amEepromRead, amEepromWrite, amEepromCopy};
// Alignment 4 means that both address and size of a record here must be multiples of 4. The null
// copy function makes amBackupCopy answer AM_BACKUP_ERR_NO_OPERATION.
const AM_BACKUP_DEVINFO amBackupDevInfo_BbBuSram = {0x40000, 4, amBackupWrapper_BbBuSramRead,
                                                    amBackupWrapper_BbBuSramWrite, nullptr};
const AM_BACKUP_DEVINFO amBackupDevInfo_BbEeprom = {0x2000, 1, nullptr, nullptr, nullptr};

// Only adapts the argument order: the device table passes the address first, the SRAM call takes
// the destination first.
int32_t amBackupWrapper_BbBuSramRead(uint32_t address, void* destination, uint32_t size) {
    return bcSramCopyFrom(destination, address, size);
}

int32_t amBackupWrapper_BbBuSramWrite(const void* source, uint32_t address, uint32_t size) {
    return bcSramCopyTo(address, source, size);
}

int32_t amBackupInit() {
    std::memset(&g_state, 0, sizeof(g_state));
    amCrc32RCreateTable(g_state.table);
    g_state.ready = 1;
    return 0;
}

int32_t amBackupExit() {
    // This clears the CRC table too, so amBackupInit has to run again before the next record with
    // a CRC.
    std::memset(&g_state, 0, sizeof(g_state));
    return 0;
}

// Stamping and checking both come through here and so share one table and start value. Changing
// either would make records already stored fail their check.
uint32_t amBackupCrc(const void* data, uint32_t count) { return amCrc32RGet(g_state.table, count, data, 0xFFFFFFFFu); }

int32_t amBackupIsValidAddress(const AM_BACKUP_DEVINFO* device, uint32_t address, uint32_t size) {
    if (!device) return 0;
    uint32_t align = device->alignment ? device->alignment : 1;
    // The size is tested first so that "capacity - size" cannot wrap, and address + size is never
    // formed because it could overflow. With capacity 0x2000 and size 0x200 the highest address
    // allowed is 0x1E00.
    if (size > device->capacity) return 0;
    if (address > device->capacity - size) return 0;
    // The mask works only for a power of two: alignment 4 gives mask 3, which rejects address
    // 0x102.
    if ((address & (align - 1)) || (size & (align - 1))) return 0;
    return 1;
}

int32_t amBackupRead(const AM_BACKUP_DEVINFO* device, uint32_t address, void* destination, uint32_t size) {
    if (!device || !destination) return AM_BACKUP_ERR_ARGUMENT;
    if (!amBackupIsValidAddress(device, address, size)) {
        amDebugSay(amBackupDebugLevel, "amBackupRead: invalid address.\n");
        return AM_BACKUP_ERR_ADDRESS;
    }
    // Tested after the range, so a bad address is reported as such even on a device without a read
    // function.
    if (!device->read) return AM_BACKUP_ERR_NO_OPERATION;
    return device->read(address, destination, size);
}

int32_t amBackupWrite(const AM_BACKUP_DEVINFO* device, const void* source, uint32_t address, uint32_t size) {
    if (!device || !source) return AM_BACKUP_ERR_ARGUMENT;
    if (!amBackupIsValidAddress(device, address, size)) {
        amDebugSay(amBackupDebugLevel, "amBackupWrite: invalid address.\n");
        return AM_BACKUP_ERR_ADDRESS;
    }
    if (!device->write) return AM_BACKUP_ERR_NO_OPERATION;
    return device->write(source, address, size);
}

int32_t amBackupCopy(const AM_BACKUP_DEVINFO* device, uint32_t source, uint32_t destination, uint32_t size) {
    if (!device) return AM_BACKUP_ERR_ARGUMENT;
    if (!amBackupIsValidAddress(device, source, size) || !amBackupIsValidAddress(device, destination, size)) {
        amDebugSay(amBackupDebugLevel, "amBackupCopy: invalid address.\n");
        return AM_BACKUP_ERR_ADDRESS;
    }
    if (!device->copy) return AM_BACKUP_ERR_NO_OPERATION;
    return device->copy(source, destination, size);
}

int32_t amBackupRecordValidate(const AM_BACKUP_RECORD* record, void* buffer) {
    if (!record || !buffer) return AM_BACKUP_ERR_ARGUMENT;
    // A record too small for its own header cannot be stamped.
    if (record->size < headerOf(record)) return AM_BACKUP_ERR_ADDRESS;
    auto* b = static_cast<uint8_t*>(buffer);
    uint32_t at = record->crc ? 4u : 0u;
    // The id goes in before the CRC is computed, because the CRC covers the id bytes. Clearing all
    // 8 bytes first keeps old buffer contents from following a short id into the record.
    if (record->useId) {
        std::memset(b + at, 0, 8);
        std::memcpy(b + at, record->id, strnlen(record->id, 8));
    }
    if (record->crc) {
        uint32_t crc = amBackupCrc(b + 4, record->size - 4);
        b[0] = static_cast<uint8_t>(crc);
        b[1] = static_cast<uint8_t>(crc >> 8);
        b[2] = static_cast<uint8_t>(crc >> 16);
        b[3] = static_cast<uint8_t>(crc >> 24);
    }
    return 0;
}

int32_t amBackupRecordCheckValid(const AM_BACKUP_RECORD* record, const void* buffer) {
    return checkRecord(record, buffer, true);
}

namespace {

int32_t checkRecord(const AM_BACKUP_RECORD* record, const void* buffer, bool say) {
    if (!record || !buffer) return AM_BACKUP_ERR_ARGUMENT;
    const int32_t level = say ? amBackupDebugLevel : 0;
    if (record->size < headerOf(record)) return AM_BACKUP_ERR_ADDRESS;
    const auto* b = static_cast<const uint8_t*>(buffer);
    int32_t result = 0;
    if (record->crc) {
        uint32_t computed = amBackupCrc(b + 4, record->size - 4);
        uint32_t stored = storedCrc(b);
        if (computed != stored) {
            result = AM_BACKUP_ERR_CRC;
            amDebugSay(level, "amBackupRecordCheckValid: crc error. NewCrc=%08X OrgCrc=%08X\n", computed,
                       stored);
        }
    }
    if (record->useId) {
        const char* storedId = reinterpret_cast<const char*>(b + (record->crc ? 4 : 0));
        // The comparison stops at the first NUL, so bytes after the end of a short id do not
        // matter.
        if (std::strncmp(record->id, storedId, 8) != 0) {
            result = AM_BACKUP_ERR_ID;
            // The stored id need not end in a NUL: print at most its 8 bytes.
            char shown[9];
            std::memcpy(shown, storedId, 8);
            shown[8] = 0;
            amDebugSay(level, "amBackupRecordCheckValid: id error. NewId=%.8s OrgId=%s\n", record->id,
                       shown);
        }
    }
    return result;
}

}  // namespace

int32_t amBackupRecordRead(const AM_BACKUP_RECORD* record, void* buffer) { return readRecord(record, buffer, true); }

// The caller's buffer is changed: its header is stamped even when the device write then fails.
// Positive device results are turned into 0.
int32_t amBackupRecordWrite(void* buffer, const AM_BACKUP_RECORD* record) {
    if (!record || !buffer) return AM_BACKUP_ERR_ARGUMENT;
    int32_t r = amBackupRecordValidate(record, buffer);
    if (r < 0) return r;
    r = amBackupWrite(record->device, buffer, record->address, record->size);
    return r < 0 ? r : 0;
}

int32_t amBackupRecordReadDup(const AM_BACKUP_RECORD* pair, void* buffer) { return readDup(pair, buffer, false); }

// Here an id mismatch in the primary is returned at once, without reading the twin or rewriting
// the primary. A CRC failure is still repaired from the twin.
int32_t amBackupRecordReadDup_(const AM_BACKUP_RECORD* pair, void* buffer) { return readDup(pair, buffer, true); }

int32_t amBackupRecordWriteDup(void* buffer, const AM_BACKUP_RECORD* pair) {
    if (!pair || !buffer) return AM_BACKUP_ERR_ARGUMENT;
    // The twin goes first, so one good copy exists at any moment: a stop during this write leaves
    // the old primary, and a stop during the next leaves the new twin for readDup to repair from.
    int32_t r = amBackupRecordWrite(buffer, &pair[1]);
    if (isDeviceError(r)) return r;
    return amBackupRecordWrite(buffer, &pair[0]);
}

int32_t amBackupRecordCopy(const AM_BACKUP_RECORD* source, const AM_BACKUP_RECORD* destination) {
    if (!source || !destination || !destination->device) return AM_BACKUP_ERR_ARGUMENT;
    // Both addresses are taken on the destination's device and the length is the destination's.
    // The bytes move as they are, header included, without new stamping.
    return amBackupCopy(destination->device, source->address, destination->address, destination->size);
}
