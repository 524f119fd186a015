// Small services the cabinet library's modules and the service menu share:
// reflected CRC-32 and CRC-16, MD5, hex dumps, time stamps, board serial ids
// and MAC addresses.
#pragma once

#include <cstddef>
#include <cstdint>

extern const char* amMiscVersion;
extern int32_t amMiscDebugLevel;

// The C library's time value with 32-bit fields.
struct AM_TIMEVAL {
    int32_t tv_sec;
    int32_t tv_usec;
};

struct AM_MD5_CONTEXT {
    uint32_t a, b, c, d;
    uint32_t countLow;       // processed bytes
    uint32_t countHigh;
    uint32_t tailLength;     // bytes of a final partial block in tail
    uint8_t tail[128];
    uint8_t digest[16];
};
static_assert(sizeof(AM_MD5_CONTEXT) == 172 && offsetof(AM_MD5_CONTEXT, tail) == 28 &&
                  offsetof(AM_MD5_CONTEXT, digest) == 156,
              "MD5 context layout");

// The maker's vendor prefix of the cabinet's own MAC addresses.
extern const uint8_t amMacVendorPrefix[3];

void amCrc32RCreateTable(uint32_t* table);
uint32_t amCrc32RGet(const uint32_t* table, uint32_t count, const void* data, uint32_t initial);
void amCrc16RCreateTable(uint16_t* table);
uint16_t amCrc16RGet(const uint16_t* table, uint32_t count, const void* data, uint16_t initial);

void amMd5SumCreate(AM_MD5_CONTEXT* context);
// count must be a multiple of 64; 0, or -1 with nothing processed.
int32_t amMd5SumGet(AM_MD5_CONTEXT* context, uint32_t count, const void* data);
// 0; -1 when the tail length is above 119 (digest zeroed).
int32_t amMd5SumResult(AM_MD5_CONTEXT* context);

void amDebugDump(const char* title, const void* data, uint32_t count);
void amDebugDumpEx(const char* title, const char* prefix, uint32_t base, const void* data, uint32_t count);
// The library's modules' debug messages: printed like printf to standard
// error while the module's debug level is above 0.
void amDebugSay(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Stamps of the cabinet clock's steady time, for differences.
AM_TIMEVAL* amTimerGet(AM_TIMEVAL* destination);
int32_t amTimerDiffUsec(const AM_TIMEVAL* earlier, const AM_TIMEVAL* later);
int32_t amTimerDiffSec(const AM_TIMEVAL* earlier, const AM_TIMEVAL* later);

int32_t amSerialIdIsValid(const char* serial);
int32_t amSerialIdIncrement(const char* serial, char* destination);
int32_t amSerialIdAddTerm(const char* serial, int32_t year, int32_t month, char* destination);
int32_t amSerialIdEncodeTerm(int32_t year, int32_t month, char* destination);
int32_t amSerialIdDecodeTerm(const char* term, int32_t* year, int32_t* month);
int32_t amSerialIdConvert(const char* serial, char* destination);

int32_t amMacAddressIsValid(const uint8_t* address);
int32_t amMacAddressIncrement(const uint8_t* address, uint8_t* destination);
