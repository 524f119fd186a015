// The base board's driver interface: the requests of "/dev/qbb" and the
// blocks they carry. Both the cabinet library and the emulated board speak it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qbb {

// Requests on the driver's descriptor.
constexpr uint32_t kIoctlDriverVersion = 0x8004BC02;   // 4 bytes out
constexpr uint32_t kIoctlSendCommand = 0xC020BC06;     // command block in, word 0 out
constexpr uint32_t kIoctlWaitAck = 0xC020BC07;         // acknowledge block in and out
constexpr uint32_t kIoctlWriteHostCommand = 0x100;     // command block in (old interface)
constexpr uint32_t kIoctlHostCommandStatus = 0x101;    // int32 out, negative while busy
constexpr uint32_t kIoctlReadTargetCommand = 0x201;    // one acknowledge block out
constexpr uint32_t kIoctlStartChannel = 0x300;         // no argument
constexpr uint32_t kIoctlSelectShmOffset = 0x400;      // the offset itself
constexpr uint32_t kIoctlSramWrite = 0x600;            // SramWriteRequest in
constexpr uint32_t kIoctlSramRead = 0x601;             // SramReadRequest in

constexpr const char* kNodePath = "/dev/qbb";
constexpr const char* kProcPath = "/proc/qbb";

// Command and acknowledge blocks: eight little-endian 32-bit words.
struct Block {
    uint32_t word[8];
};
static_assert(sizeof(Block) == 32 && offsetof(Block, word) == 0, "driver block is 32 bytes");

constexpr uint32_t kAnsweredBit = 0x80000000u;   // word 0 of a new-interface ack
constexpr uint32_t kRequestBit = 0x80000000u;    // word 0 of an old-interface command
constexpr uint32_t kCodeMask = 0x00FFFFFFu;
constexpr uint32_t kSlotMask = 0x7F000000u;
constexpr int kSlotShift = 24;

// Host addresses travel in pointer-sized words, 64 bits in this process;
// the word order is the driver's.
struct SramWriteRequest {
    uint64_t sramOffset;
    uint64_t source;        // host address
    uint64_t length;
};
struct SramReadRequest {
    uint64_t destination;   // host address
    uint64_t sramOffset;
    uint64_t length;
};
static_assert(sizeof(SramWriteRequest) == 24 && offsetof(SramWriteRequest, source) == 8 &&
                  offsetof(SramWriteRequest, length) == 16,
              "SRAM write request layout");
static_assert(sizeof(SramReadRequest) == 24 && offsetof(SramReadRequest, sramOffset) == 8 &&
                  offsetof(SramReadRequest, length) == 16,
              "SRAM read request layout");

// Sizes and board addresses.
constexpr uint32_t kSramSize = 0x40000;          // 256 KiB backup SRAM
constexpr uint32_t kWindowSize = 0x80000;        // shared-memory window, offsets 0..0x7FFFF
constexpr uint32_t kWindowBoardAddress = 0xF00000;
constexpr uint32_t kFlashSectorAddress = 0xFFFF0000u;   // configuration sector as the board reads it
constexpr uint32_t kFlashSectorOffset = 0x3F0000;       // ... and as the flash writer addresses it
constexpr uint32_t kFlashSectorSize = 0x10000;
constexpr uint32_t kInfoBlockA = 0xFFC10000u;   // 256-byte board information blocks
constexpr uint32_t kInfoBlockB = 0xFFF10000u;
constexpr uint32_t kInfoBlockSize = 0x100;

// Command codes.
enum Command : uint32_t {
    kCmdSysInit = 0x110,
    kCmdSysInfoGet = 0x120,
    kCmdSysFlashWrite = 0x180,
    kCmdJvsSense = 0x210,
    kCmdJvsUpdate = 0x220,
    kCmdMemEepromWrite = 0x360,
    kCmdMemEepromRead = 0x370,
    kCmdCheatInit = 0x410,
    kCmdCheatStart = 0x430,
    kCmdCheatStop = 0x440,
    kCmdLogRestoreSector = 0x810,
    kCmdLogEraseUsedSector = 0x820,
    kCmdLogPutLog = 0x830,
    kCmdLogGetLog = 0x840,
    kCmdLogGetLogNum = 0x850,
    kCmdLogGetFreeLogNum = 0x860,
    kCmdLogGetTotalLogNum = 0x870,
    kCmdTestEther = 0xE30,
    kCmdTestUsb = 0xE40,
    kCmdTestUart1 = 0xE50,
    kCmdTestUart2 = 0xE60,
    kCmdDebugCommand = 0xF10,
    kCmdDbgMemCopy = 0xF60,
};

// System information record as the board writes it (240 bytes).
constexpr uint32_t kSysInfoSize = 240;
constexpr uint32_t kSysInfoSelector = 12;
constexpr uint32_t kSysInfoFirmA = 32;
constexpr uint32_t kSysInfoFirmB = 64;
constexpr uint32_t kSysInfoSerial = 96;

// Flash configuration sector layout.
constexpr uint32_t kSectorBootLine = 0x000;
constexpr uint32_t kSectorMac = 0x100;
constexpr uint32_t kSectorSerial = 0x110;
constexpr uint32_t kSectorNetProperty = 0x130;
constexpr uint32_t kSectorNetAddress = 0x140;

}  // namespace qbb
