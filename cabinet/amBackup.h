// Small persistent records on the cabinet's non-volatile memories (the main
// board's EEPROM, the base board's backup SRAM), opened by an optional CRC-32
// and an optional 8-byte id, normally kept twice so that a damaged copy is
// repaired from the other.
#pragma once

#include <cstdint>

extern const char* amBackupVersion;
extern int32_t amBackupDebugLevel;

struct AM_BACKUP_DEVINFO {
    uint32_t capacity;
    uint32_t alignment;   // a power of two
    int32_t (*read)(uint32_t address, void* destination, uint32_t size);
    int32_t (*write)(const void* source, uint32_t address, uint32_t size);
    int32_t (*copy)(uint32_t source, uint32_t destination, uint32_t size);
};

struct AM_BACKUP_RECORD {
    const AM_BACKUP_DEVINFO* device;
    uint32_t address;
    uint32_t size;      // the whole stored record, header included
    uint32_t crc;       // nonzero: bytes 0..3 hold the CRC-32 of bytes 4..size-1
    uint32_t useId;     // nonzero: the id follows (at 4, or at 0 without CRC)
    char id[8];         // NUL-padded, at most 7 significant characters
};

extern const AM_BACKUP_DEVINFO amBackupDevInfo_MbEeprom;
extern const AM_BACKUP_DEVINFO amBackupDevInfo_BbBuSram;
extern const AM_BACKUP_DEVINFO amBackupDevInfo_BbEeprom;

// Result codes beside the devices' own (-1 .. -9).
constexpr int32_t AM_BACKUP_ERR_ARGUMENT = -11;
constexpr int32_t AM_BACKUP_ERR_UNAVAILABLE = -12;
constexpr int32_t AM_BACKUP_ERR_ADDRESS = -13;
constexpr int32_t AM_BACKUP_ERR_CRC = -14;
constexpr int32_t AM_BACKUP_ERR_ID = -15;
constexpr int32_t AM_BACKUP_ERR_NO_OPERATION = -16;

int32_t amBackupWrapper_BbBuSramRead(uint32_t address, void* destination, uint32_t size);
int32_t amBackupWrapper_BbBuSramWrite(const void* source, uint32_t address, uint32_t size);

int32_t amBackupInit();
int32_t amBackupExit();
int32_t amBackupIsValidAddress(const AM_BACKUP_DEVINFO* device, uint32_t address, uint32_t size);
int32_t amBackupRead(const AM_BACKUP_DEVINFO* device, uint32_t address, void* destination, uint32_t size);
int32_t amBackupWrite(const AM_BACKUP_DEVINFO* device, const void* source, uint32_t address, uint32_t size);
int32_t amBackupCopy(const AM_BACKUP_DEVINFO* device, uint32_t source, uint32_t destination, uint32_t size);

// buffer: the whole record (header space in front of the payload).
int32_t amBackupRecordValidate(const AM_BACKUP_RECORD* record, void* buffer);
int32_t amBackupRecordCheckValid(const AM_BACKUP_RECORD* record, const void* buffer);
int32_t amBackupRecordRead(const AM_BACKUP_RECORD* record, void* buffer);
int32_t amBackupRecordWrite(void* buffer, const AM_BACKUP_RECORD* record);
// pair: the primary, then the twin.
int32_t amBackupRecordReadDup(const AM_BACKUP_RECORD* pair, void* buffer);
int32_t amBackupRecordReadDup_(const AM_BACKUP_RECORD* pair, void* buffer);
int32_t amBackupRecordWriteDup(void* buffer, const AM_BACKUP_RECORD* pair);
int32_t amBackupRecordCopy(const AM_BACKUP_RECORD* source, const AM_BACKUP_RECORD* destination);

// The CRC-32 the records carry (the table is built by amBackupInit).
uint32_t amBackupCrc(const void* data, uint32_t count);
