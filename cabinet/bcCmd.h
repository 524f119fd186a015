// The base board's commands: one request function and one return function
// per command, and the composite operations built on them.
#pragma once

#include <cstddef>
#include <cstdint>

extern const char* bcCmdVersion;
extern int32_t bcCmdDebugLevel;

// System information record (240 bytes) as bcCmdSysInfoGet hands it over.
struct BC_SYSINFO {
    uint8_t reserved0[12];
    uint32_t firmSelector;     // 0: firmA describes the running firmware, else firmB
    uint8_t reserved1[16];
    uint8_t firmA[12];         // three words; the version bytes first
    uint8_t reserved2[20];
    uint8_t firmB[12];
    uint8_t reserved3[20];
    char serialId[16];         // not necessarily terminated
    uint8_t reserved4[128];
};
static_assert(sizeof(BC_SYSINFO) == 240, "system information record is 240 bytes");
static_assert(offsetof(BC_SYSINFO, firmSelector) == 12 && offsetof(BC_SYSINFO, firmA) == 32 &&
                  offsetof(BC_SYSINFO, firmB) == 64 && offsetof(BC_SYSINFO, serialId) == 96,
              "system information record layout");

// Network properties (24 bytes): the property word, then the sector's 20
// address bytes (IPv4 address, subnet mask, 12 more).
struct BC_NETWORK_PROPERTY {
    uint32_t property;
    uint8_t address[20];
};
static_assert(sizeof(BC_NETWORK_PROPERTY) == 24 && offsetof(BC_NETWORK_PROPERTY, address) == 4,
              "network property record layout");

// Base-board properties (56 bytes).
struct BC_BASEBOARD_PROPERTY {
    char serial[32];
    uint8_t mac[6];
    uint8_t reserved[2];
    uint32_t word[4];
};
static_assert(sizeof(BC_BASEBOARD_PROPERTY) == 56 && offsetof(BC_BASEBOARD_PROPERTY, mac) == 32 &&
                  offsetof(BC_BASEBOARD_PROPERTY, word) == 40,
              "base-board property record layout");

// Requests: each returns the command id, or a negative code.
int32_t bcCmdSysInitReq();
int32_t bcCmdSysInitRet(int32_t id, uint32_t* out);
int32_t bcCmdSysInfoGetReq(uint32_t shm, uint32_t length);
int32_t bcCmdSysFlashWrite(uint32_t flash, uint32_t shm, uint32_t length, uint32_t extra);
int32_t bcCmdJvsSenseReq();
int32_t bcCmdJvsSenseRet(int32_t id, uint32_t* out);
int32_t bcCmdJvsUpdateReq(uint32_t requestShm, uint32_t requestLength, uint32_t answerShm, uint32_t answerCapacity);
int32_t bcCmdJvsUpdateRet(int32_t id, uint32_t* answerShm, uint32_t* answerLength);
int32_t bcCmdMemEepromWriteReq(uint32_t a, uint32_t b, uint32_t c);
int32_t bcCmdMemEepromWriteRet(int32_t id);
int32_t bcCmdMemEepromReadReq(uint32_t a, uint32_t b, uint32_t c);
int32_t bcCmdMemEepromReadRet(int32_t id);
int32_t bcCmdCheatInitReq();
int32_t bcCmdCheatStartReq(uint32_t a, uint32_t b);
int32_t bcCmdCheatStopReq();
int32_t bcCmdLogRestoreSectorReq(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
int32_t bcCmdLogRestoreSectorRet(int32_t id, uint32_t* out);
int32_t bcCmdLogEraseUsedSectorReq(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
int32_t bcCmdLogEraseUsedSectorRet(int32_t id, uint32_t* out);
int32_t bcCmdLogPutLogReq(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
int32_t bcCmdLogPutLogRet(int32_t id, uint32_t* out);
int32_t bcCmdLogGetLogReq(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
int32_t bcCmdLogGetLogRet(int32_t id, uint32_t* first, uint32_t* second);
int32_t bcCmdLogGetLogNumReq(uint32_t a, uint32_t b, uint32_t c);
int32_t bcCmdLogGetLogNumRet(int32_t id, uint32_t* first, uint32_t* second);
int32_t bcCmdLogGetFreeLogNumReq(uint32_t a, uint32_t b, uint32_t c);
int32_t bcCmdLogGetFreeLogNumRet(int32_t id, uint32_t* first, uint32_t* second);
int32_t bcCmdLogGetTotalLogNumReq(uint32_t a, uint32_t b, uint32_t c);
int32_t bcCmdLogGetTotalLogNumRet(int32_t id, uint32_t* first, uint32_t* second);
int32_t bcCmdTestEtherReq();
int32_t bcCmdTestEtherRet(int32_t id);
int32_t bcCmdTestUsbReq();
int32_t bcCmdTestUsbRet(int32_t id);
int32_t bcCmdTestUart1Req();
int32_t bcCmdTestUart1Ret(int32_t id);
int32_t bcCmdTestUart2Req();
int32_t bcCmdTestUart2Ret(int32_t id);
int32_t bcCmdDebugCommandReq(uint32_t a, uint32_t b);
int32_t bcCmdDbgMemCopyReq(uint32_t destination, uint32_t source, uint32_t length);
int32_t bcCmdDbgMemCopyRet(int32_t id, uint32_t* first, uint32_t* second, uint32_t* third);

// Composites; all block the calling thread.
int32_t bcCmdSysInfoGet(BC_SYSINFO* record);
int32_t bcCmdMemReadReq(uint32_t shm, uint32_t address, uint32_t length);
int32_t bcCmdMemReadRet(int32_t id);
int32_t bcCmdSysNetworkPropertyWrite(const BC_NETWORK_PROPERTY* record);
int32_t bcCmdSysNetworkPropertyRead(BC_NETWORK_PROPERTY* record);
int32_t bcCmdSysMacWrite(const uint8_t* mac);
int32_t bcCmdSysProductSerialWrite(const char* text);
int32_t bcCmdSysBaseboardPropertyRead(BC_BASEBOARD_PROPERTY* record);
int32_t bcCmdJvsSense(uint32_t* out);
int32_t bcCmdMemEepromWrite(uint32_t a, uint32_t b, uint32_t c);
int32_t bcCmdMemEepromRead(uint32_t a, uint32_t b, uint32_t c);
int32_t bcCmdTestEther();
int32_t bcCmdTestUsb();
int32_t bcCmdTestUart1();
int32_t bcCmdTestUart2();
int32_t bcCmdTestSdramSetup();
int32_t bcCmdTestSdramResult();

// The settings of the network boot line: the boot host's name, the file
// name of the board's system image, the boot host's IPv4 address, and the
// user and password on the boot host (no built-in value). Texts are cut to
// 63 characters; null leaves a setting as it is.
void bcCmdSetNetworkBootSettings(const char* hostName, const char* fileName, const uint8_t* hostAddress,
                                 const char* user, const char* password);
