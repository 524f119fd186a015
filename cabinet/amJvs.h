// The JVS link through the base board (amJvs) and the JVS packet helpers
// (amJvsp): request frames built command by command, answers found and
// decoded report by report.
#pragma once

#include <cstddef>
#include <cstdint>

extern const char* amJvsVersion;
extern int32_t amJvsDebugLevel;

// Results of the module.
constexpr int32_t AM_JVS_OK = 0;
constexpr int32_t AM_JVS_NOT_YET = 1;
constexpr int32_t AM_JVS_ERR_FAIL = -1;          // start failed, or started already
constexpr int32_t AM_JVS_ERR_RANGE = -2;         // no slot; text or list past the frame; bad code; channel failure
constexpr int32_t AM_JVS_ERR_ACK = -3;           // answer without SYNC, bad SUM, length or status
constexpr int32_t AM_JVS_ERR_REPORT = -4;        // the command's report status is not 1
constexpr int32_t AM_JVS_ERR_NOT_INIT = -5;
constexpr int32_t AM_JVS_ERR_NO_REQUEST = -6;    // nothing outstanding for that node
constexpr int32_t AM_JVS_ERR_PARAM = -7;         // null argument or out of what the request asked for
constexpr int32_t AM_JVS_ERR_CHANNEL = -8;       // channel failure -1..-9
constexpr int32_t AM_JVS_ERR_CHANNEL2 = -9;      // channel failure -10..-19
constexpr int32_t AM_JVS_ERR_OVERFLOW = -10;     // the packet would pass 255 bytes escaped
constexpr int32_t AM_JVS_ERR_NO_COMMAND = -11;   // the command is not in the request
constexpr int32_t AM_JVS_ERR_UNKNOWN = -13;      // no report length known, no maker handler

constexpr uint8_t AM_JVS_SYNC = 0xE0;
constexpr uint8_t AM_JVS_MARK = 0xD0;
constexpr uint8_t AM_JVS_BROADCAST = 0xFF;

// Sense codes of the base board's JVS sense command.
constexpr uint32_t AM_JVS_SENSE_ADDRESSED = 1;
constexpr uint32_t AM_JVS_SENSE_NO_BOARD = 2;
constexpr uint32_t AM_JVS_SENSE_UNADDRESSED = 3;

// A request packet. Positions count from the frame's start.
struct AM_JVS_REQ {
    uint8_t node;              // destination address; 0xFF every node
    uint8_t length;            // frame bytes, SYNC and SUM included, before escaping; 0 while empty
    uint8_t frame[256];
    uint8_t cmdIndex[256];     // frame position of each command's code; 0 ends the list
    uint8_t reportLength[256]; // expected report length of each command, status included
};
static_assert(sizeof(AM_JVS_REQ) == 770 && offsetof(AM_JVS_REQ, frame) == 2 &&
                  offsetof(AM_JVS_REQ, cmdIndex) == 258 && offsetof(AM_JVS_REQ, reportLength) == 514,
              "request packet layout");

// An answer. reportIndex[k] is where command k's report (its status byte)
// starts in the frame; 0 when the frame ends before it.
struct AM_JVS_ACK {
    uint8_t reserved;
    uint8_t reportIndex[256];
    uint8_t length;            // after unescaping
    uint8_t frame[256];
};
static_assert(sizeof(AM_JVS_ACK) == 514 && offsetof(AM_JVS_ACK, reportIndex) == 1 &&
                  offsetof(AM_JVS_ACK, length) == 257 && offsetof(AM_JVS_ACK, frame) == 258,
              "answer record layout");

// One function group of a node: present flag, then its parameter bytes.
struct AM_JVS_FUNCTION_GROUP {
    uint32_t present;
    uint8_t param[3];
    uint8_t spare;
};
static_assert(sizeof(AM_JVS_FUNCTION_GROUP) == 8, "function group layout");

// What a node offers, one group per function code in code order.
struct AM_JVS_FUNCTION_INFO {
    AM_JVS_FUNCTION_GROUP swInput;           // 0x01: players, switches per player
    AM_JVS_FUNCTION_GROUP coinInput;         // 0x02: slots
    AM_JVS_FUNCTION_GROUP analogInput;       // 0x03: channels, significant bits
    AM_JVS_FUNCTION_GROUP rotaryInput;       // 0x04: channels
    uint32_t keycodeInput;                   // 0x05
    AM_JVS_FUNCTION_GROUP displayPosInput;   // 0x06: x bits, y bits, channels
    AM_JVS_FUNCTION_GROUP generalSwInput;    // 0x07: upper count, lower count
    AM_JVS_FUNCTION_GROUP cardSystem;        // 0x10: slots
    AM_JVS_FUNCTION_GROUP medalHopper;       // 0x11: channels
    AM_JVS_FUNCTION_GROUP generalDriver;     // 0x12: slots (general-purpose outputs)
    AM_JVS_FUNCTION_GROUP analogOutput;      // 0x13: channels
    AM_JVS_FUNCTION_GROUP characterOutput;   // 0x14: columns, lines, character code
    uint32_t backup;                         // 0x15
};
static_assert(sizeof(AM_JVS_FUNCTION_INFO) == 96 && offsetof(AM_JVS_FUNCTION_INFO, keycodeInput) == 32 &&
                  offsetof(AM_JVS_FUNCTION_INFO, displayPosInput) == 36 &&
                  offsetof(AM_JVS_FUNCTION_INFO, backup) == 92,
              "function record layout");

struct _AM_JVS_NODE_INFO {
    char ioId[256];
    uint8_t commandRevision;   // binary-coded decimal: 0x13 is 1.3
    uint8_t jvRevision;
    uint8_t transVersion;
    uint8_t spare;
    AM_JVS_FUNCTION_INFO functions;
};
static_assert(sizeof(_AM_JVS_NODE_INFO) == 356 && offsetof(_AM_JVS_NODE_INFO, functions) == 260,
              "node information layout");

// A maker-specific report: the command in the request frame and the room
// after it, the report in the answer frame and the room after it. Returns
// the report's length, or a negative value to count one byte.
using AM_JVS_MAKER_UNIQUE = int32_t (*)(const uint8_t* command, int32_t commandRoom, const uint8_t* report,
                                        int32_t reportRoom);

// ---- the link ---------------------------------------------------------------------

int32_t amJvsInit();
int32_t amJvsExit();
int32_t amJvsCheckInit();
int32_t amJvsGetNodes();
int32_t amJvsSendRequest(const AM_JVS_REQ* request);
int32_t amJvsRecvAcknowledge(const AM_JVS_REQ* request, AM_JVS_ACK* answer);
int32_t amJvsGetSense(uint32_t* code);

// ---- packets ----------------------------------------------------------------------

int32_t amJvspClearPacket(AM_JVS_REQ* request, uint8_t node);
int32_t amJvspAddCommand(AM_JVS_REQ* request, const uint8_t* bytes, int32_t length);
int32_t amJvspCheckCommand(const AM_JVS_REQ* request, uint8_t code);
int32_t amJvspCheckAcknowledge(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t code,
                               int32_t* position, int32_t* report);
int32_t amJvspMakeReportLen(const uint8_t* bytes, int32_t length, uint8_t* reportLength);
int32_t amJvspMakeReportIndex(const AM_JVS_REQ* request, AM_JVS_ACK* answer);
int32_t amJvspAckSetMakerUnique(AM_JVS_MAKER_UNIQUE handler);
int32_t amJvspReqMakerUnique(AM_JVS_REQ* request, const uint8_t* bytes, int32_t length);

int32_t amJvspReqReset(AM_JVS_REQ* request);
int32_t amJvspReqAddressSet(AM_JVS_REQ* request, uint8_t address);
int32_t amJvspAckAddressSet(const AM_JVS_REQ* request, const AM_JVS_ACK* answer);
int32_t amJvspReqIoId(AM_JVS_REQ* request);
// text holds 256 characters; it is always terminated.
int32_t amJvspAckIoId(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, char* text);
int32_t amJvspReqCommandRevision(AM_JVS_REQ* request);
int32_t amJvspAckCommandRevision(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t* revision);
int32_t amJvspReqJvRevision(AM_JVS_REQ* request);
int32_t amJvspAckJvRevision(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t* revision);
int32_t amJvspReqTransVersion(AM_JVS_REQ* request);
int32_t amJvspAckTransVersion(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t* version);
int32_t amJvspReqNodeFunctionInfo(AM_JVS_REQ* request);
int32_t amJvspAckNodeFunctionInfo(const AM_JVS_REQ* request, const AM_JVS_ACK* answer,
                                  AM_JVS_FUNCTION_INFO* functions);
int32_t amJvspReqMainId(AM_JVS_REQ* request, const uint8_t* id, int32_t length);
int32_t amJvspAckMainId(const AM_JVS_REQ* request, const AM_JVS_ACK* answer);
int32_t amJvspReqSwInput(AM_JVS_REQ* request, uint8_t players, uint8_t bytes);
// player 0xFF: the system switch byte.
int32_t amJvspAckSwInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t player, uint32_t size,
                         uint8_t* out);
int32_t amJvspReqCoinInput(AM_JVS_REQ* request, uint8_t slots);
int32_t amJvspAckCoinInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t slot, uint16_t* word);
int32_t amJvspReqAnalogInput(AM_JVS_REQ* request, uint8_t channels);
int32_t amJvspAckAnalogInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t channel,
                             uint16_t* word);
int32_t amJvspReqRotaryInput(AM_JVS_REQ* request, uint8_t channels);
int32_t amJvspAckRotaryInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t channel,
                             uint16_t* word);
int32_t amJvspReqKeyCodeInput(AM_JVS_REQ* request);
int32_t amJvspAckKeyCodeInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t* code);
int32_t amJvspReqDispPosInput(AM_JVS_REQ* request, uint8_t channel);
int32_t amJvspAckDispPosInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint32_t* position);
int32_t amJvspReqGeneralSwInput(AM_JVS_REQ* request, uint8_t bytes);
int32_t amJvspAckGeneralSwInput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint32_t size,
                                uint8_t* out);
int32_t amJvspReqPayoutBalance(AM_JVS_REQ* request, uint8_t slot);
// balance: three bytes, the report's second and third bytes as they stand,
// then its fourth.
int32_t amJvspAckPayoutBalance(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, uint8_t* status,
                               uint8_t* balance);
int32_t amJvspReqCoinDecrement(AM_JVS_REQ* request, uint8_t slot, uint16_t amount);
int32_t amJvspAckCoinDecrement(const AM_JVS_REQ* request, const AM_JVS_ACK* answer);
int32_t amJvspReqPayoutIncrement(AM_JVS_REQ* request, uint8_t slot, uint16_t amount);
int32_t amJvspAckPayoutIncrement(const AM_JVS_REQ* request, const AM_JVS_ACK* answer);
int32_t amJvspReqGeneralOutput1(AM_JVS_REQ* request, uint8_t count, const uint8_t* bytes);
int32_t amJvspAckGeneralOutput1(const AM_JVS_REQ* request, const AM_JVS_ACK* answer);
int32_t amJvspReqAnalogOutput(AM_JVS_REQ* request, uint8_t channels, const uint8_t* values);
int32_t amJvspAckAnalogOutput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer);
int32_t amJvspReqCharacterOutput(AM_JVS_REQ* request, uint8_t count, const uint8_t* text);
int32_t amJvspAckCharacterOutput(const AM_JVS_REQ* request, const AM_JVS_ACK* answer);
int32_t amJvspReqCoinIncrement(AM_JVS_REQ* request, uint8_t slot, uint16_t amount);
int32_t amJvspAckCoinIncrement(const AM_JVS_REQ* request, const AM_JVS_ACK* answer);
int32_t amJvspReqPayoutDecrement(AM_JVS_REQ* request, uint8_t slot, uint16_t amount);
int32_t amJvspAckPayoutDecrement(const AM_JVS_REQ* request, const AM_JVS_ACK* answer);
int32_t amJvspReqGeneralOutput2(AM_JVS_REQ* request, uint8_t first, uint8_t second);
int32_t amJvspAckGeneralOutput2(const AM_JVS_REQ* request, const AM_JVS_ACK* answer);
int32_t amJvspReqGeneralOutput3(AM_JVS_REQ* request, uint8_t first, uint8_t second);
int32_t amJvspAckGeneralOutput3(const AM_JVS_REQ* request, const AM_JVS_ACK* answer);

// Bundles: revisions, version and functions; a node's inputs by its functions.
int32_t amJvspReqNodeInfo(AM_JVS_REQ* request);
int32_t amJvspAckNodeInfo(const AM_JVS_REQ* request, const AM_JVS_ACK* answer, _AM_JVS_NODE_INFO* info);
int32_t amJvspReqNodeInput(AM_JVS_REQ* request, const AM_JVS_FUNCTION_INFO* functions);
