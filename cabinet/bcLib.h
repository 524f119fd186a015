// The base board's command channel over its driver node, the driver version
// texts, the channel's log and timers, and the backup SRAM copies.
#pragma once

#include <sys/time.h>

#include <cstddef>
#include <cstdint>

#include "device/board/QbbDriver.h"

// Command block (host to board) and acknowledge block (board to host).
using BC_CMD_BLOCK = qbb::Block;
using BC_ACK_BLOCK = qbb::Block;

// Results of the channel beyond the base board's own result words.
constexpr int32_t BC_ERR_BAD_ID = -11;        // negative id, or the driver refused the wait
constexpr int32_t BC_ERR_HOST_BUSY = -21;     // old interface: host command area stayed busy
constexpr int32_t BC_ERR_BAD_SLOT = -22;      // old interface: no such slot
constexpr int32_t BC_ERR_TIMEOUT = -23;       // no answer within kBcWaitLimitMs
constexpr int32_t BC_ERR_NO_SLOT = -24;       // old interface: all 32 slots outstanding

// Every wait on the board ends after this long without an answer.
constexpr uint32_t kBcWaitLimitMs = 10000;

// Wait flags of bcWaitAck.
constexpr uint32_t BC_WAIT_POLL = 0x100;
constexpr uint32_t BC_WAIT_COPY_MASK = 0x7;

constexpr uint32_t BC_DRIVER_VERSION_015 = 0x150000;

extern const char* bcLibVersion;
extern const char* bcCmdOldVersion;
extern int32_t bcLibDebugLevel;
extern int32_t bcCmdOldDebugLevel;

// Channel state.
extern int g_fdBb;
extern uint32_t s_DrvVer;
extern int s_bUse015ioctl;
extern uint32_t s_logMask;
extern uint32_t s_vecBcLock;
extern uint32_t s_vecBcRecv;
extern BC_ACK_BLOCK s_aBcRecvBuf[128];

int32_t bcLibInit();
int32_t bcLibExit();
uint32_t bcGetDriverVersion();
int32_t bcCheckDriverVersion(uint32_t a, uint32_t b);
void bcChangeDriverInterface(uint32_t version);
void bcCleanUpTargetCommandArea();

int32_t bcSendBaseCommand(const BC_CMD_BLOCK* block);
int32_t bcWaitAck(int32_t id, uint32_t* out, uint32_t flags);

// Old interface.
int32_t bcWriteHostCommand(const BC_CMD_BLOCK* block);
int32_t bcReadTargetCommand();
int32_t bcWaitAckOld(int32_t slot, uint32_t* out, uint32_t flags);
void bcCmdUnlock(int32_t slot);
int32_t bcFdRead(int fd, void* buffer, int32_t length);
void bcLibInitOld();

// Version texts; text holds at least 32 characters.
void bcGetVersionString(const uint8_t* bytes, char* text);
void bcGetRevisionString(const uint8_t* bytes, char* text);
void bcGetBasefirmDateString(const uint8_t* bytes, char* text);

void bcLog(uint32_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
uint32_t bcSetLogMask(uint32_t mask);

// Measuring timers 0..255.
void bcStartTime(int32_t n);
int32_t bcSnapTime(int32_t n);
int32_t bcSnapTimeP(int32_t n);
int32_t bcSubTv(const struct timeval* a, const struct timeval* b);
int32_t bcCmdTimeout(const struct timeval* a, const struct timeval* b);

// Backup SRAM: offset, length and host buffer must be multiples of 4.
// The length on success, -1 otherwise.
int32_t bcSramCopyTo(uint32_t sramOffset, const void* source, uint32_t length);
int32_t bcSramCopyFrom(void* destination, uint32_t sramOffset, uint32_t length);
int32_t bcSramSet(uint32_t sramOffset, uint8_t value, uint32_t length);
