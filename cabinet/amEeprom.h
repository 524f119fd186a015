// The main board's 8 KiB serial EEPROM (an M24Cxx-type part at bus address
// 0x57 on "/dev/i2c/0"), driven by SMBus transactions through i2c-dev.
#pragma once

#include <cstdint>

extern const char* amEepromVersion;
extern int32_t amEepromDebugLevel;

struct AM_EEPROM_CONTEXT {
    int32_t ready;
    int32_t fd;                // -1 while not open
    uint32_t functionality;    // what the adapter reports
    int32_t writeDelay;        // microseconds after each byte or page write
    int32_t flush;             // flush request before each byte read
    int32_t pageWrite;         // page writes, else byte writes
};
static_assert(sizeof(AM_EEPROM_CONTEXT) == 24, "EEPROM state layout");

extern AM_EEPROM_CONTEXT amEepromContext;

// Byte-addressed operations (addresses modulo 65536).
int32_t amEepromInit();
int32_t amEepromExit();
int32_t amEepromRead(uint32_t address, void* destination, uint32_t count);
int32_t amEepromWrite(const void* source, uint32_t address, uint32_t count);
int32_t amEepromCopy(uint32_t source, uint32_t destination, uint32_t count);
void amEepromSetWorkaround(const char* name, int32_t value);

// The part layer.
int32_t amEepromM24CxxSetCurrentAddress(int32_t fd, uint32_t address);
int32_t amEepromM24CxxReadCurrentAddress(int32_t fd, uint8_t* destination);
int32_t amEepromM24CxxReadRandomAddress(int32_t fd, uint32_t address, uint8_t* destination);
int32_t amEepromM24CxxWriteByte(int32_t fd, uint32_t address, uint8_t value);
int32_t amEepromM24CxxWriteBytes(int32_t fd, uint32_t address, uint32_t count, const uint8_t* source);
int32_t amEepromM24CxxWritePage(int32_t fd, uint32_t address, uint32_t count, const uint8_t* source);
int32_t amEepromM24CxxWritePages(int32_t fd, uint32_t address, uint32_t count, const uint8_t* source);

// The bus layer: one SMBus transaction; data is the kernel's data block (a
// length byte and up to 32 bytes for the block kinds). 0, or -6.
int32_t amEepromSmbusAccess(int32_t fd, uint8_t readWrite, uint8_t command, uint32_t kind, void* data);
int32_t amEepromReadByte(int32_t fd, uint8_t* value);
int32_t amEepromWriteByte(int32_t fd, uint8_t value);
int32_t amEepromReadByteData(int32_t fd, uint8_t command, uint8_t* value);
int32_t amEepromWriteByteData(int32_t fd, uint8_t command, uint8_t value);
int32_t amEepromReadWordData(int32_t fd, uint8_t command, uint16_t* value);
int32_t amEepromWriteWordData(int32_t fd, uint8_t command, uint16_t value);
// The block reads return the length (0..32), or -6.
int32_t amEepromReadBlockData(int32_t fd, uint8_t command, uint8_t* values);
int32_t amEepromWriteBlockData(int32_t fd, uint8_t command, uint8_t length, const uint8_t* values);
int32_t amEepromReadI2cBlock(int32_t fd, uint8_t command, uint8_t length, uint8_t* values);
int32_t amEepromWriteI2cBlock(int32_t fd, uint8_t command, uint8_t length, const uint8_t* values);
