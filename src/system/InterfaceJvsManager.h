// The owner of the cabinet's JVS I/O nodes: starts the cabinet library and
// the JVS link when nobody has, identifies every node, and once per frame
// sends each node one request (switches, analog inputs, coins and a queued
// output or coin decrement) whose answer it takes back the next frame.
// Coins and the players' SERVICE switches go to the credit module, whose
// coin decrements come back as requests. One thread only.
//
// Its waits (set-up pauses, the answer time-out) run on the cabinet's
// clock, which is virtual on the emulated cabinet.
#pragma once

#include <cstdint>

#include "cabinet/amJvs.h"

class _sInterfaceJvsManager {
public:
    enum NODE_NUMBER : int32_t {
        NODE_0 = 0,
        NODE_1 = 1,
        NODE_2 = 2,
        NODE_3 = 3,
        NODE_4 = 4,
        NODE_MAX = 5,
    };
    enum PLAYER_NUMBER : int32_t {
        PLAYER_0 = 0,
        PLAYER_1 = 1,
    };

    struct __sNodeInfo {
        char strIoId[256];
        int32_t slAddress;          // 0: no node in this record
        bool isUseSwInput;
        bool isUseAnalogInput;
        bool isUseGeneralOutput;
        bool isHaveSwInput;
        uint8_t ucPlayers;
        uint8_t ucSwitches;
        uint8_t ucSwBytes;          // (switches + 7) / 8
        int32_t slSwResult;
        uint8_t ucSystemSw;
        uint8_t ucSw[2][4];         // players 0 and 1
        bool isHaveCoinInput;
        uint8_t ucCoinSlots;
        int32_t slCoinResult;
        uint16_t usCoin[2];         // condition in bits 14-15, counter in 0-13
        bool isHaveAnalogInput;
        uint8_t ucAnalogChannels;
        int32_t slAnalogResult;
        uint16_t usAnalog[8];
        bool isHaveRotaryInput;
        uint8_t ucRotaryChannels;
        bool isHaveKeycodeInput;
        bool isHaveScreenPosInput;
        uint8_t ucScreenPosChannels;
        bool isHaveGeneralSwInput;
        uint16_t usGeneralSw;       // upper count << 8 | lower count
        bool isHaveMedalHopper;
        uint8_t ucMedalHopperChannels;
        bool isHaveGeneralOutput;
        uint8_t ucGeneralOutputSlots;
        bool isHaveAnalogOutput;
        uint8_t ucAnalogOutputChannels;
        bool isHaveCharacterOutput;
        uint8_t ucCharacterColumns;
        uint8_t ucCharacterLines;
        uint8_t ucCharacterCode;
    };

    // One node's exchange.
    struct __sExchange {
        bool isBusy;                // a request is out
        uint64_t ullStampUs;        // when it went out (cabinet clock)
        AM_JVS_REQ req;
        AM_JVS_ACK ack;
        int32_t slLastResult;
        bool isOutputPending;
        bool isOutputInRequest;     // the pending output rides with the request out
        int32_t slOutputKind;       // 1, 2, 3: general output 1, 2, 3
        uint8_t ucOutput[2];
        int32_t slAckFailures;
        int32_t slReqFailuresInRow;
        int32_t slReqFailures;      // since the last recovery
    };

    static int32_t _nDetectNodes;
    static bool _bBaseBDAvailable;
    static bool _bAmLibInit;
    static bool _bJvsInit;
    static bool _bJvsInitOther;
    static bool _bUseCredit;
    static uint8_t _nPushswData;
    static bool _isUseSwInput;
    static bool _isUseAnalogInput;
    static bool _isUseGeneralOutput;
    static __sNodeInfo nodeList[NODE_MAX];

    static void initialize();
    static void terminate();
    static void clear();
    static bool initializeHardware();
    static void terminateHardware();
    static __sNodeInfo* getNodeInfo(NODE_NUMBER record);
    static void executeReq();
    static void executeAck();
    // At a program's end on a signal: every node's first byte of general
    // outputs (the card slots' locks) switched off in one exchange; nothing
    // is output after.
    static void switchOffOutputs();

    // Queue an output for the node with that address: 0, or -1 when dropped
    // (null data, no such node, or an output of that node still pending).
    static int32_t setGeneralOutput(NODE_NUMBER address, unsigned char count, const unsigned char* data);
    static int32_t setGeneralOutput2(NODE_NUMBER address, unsigned char first, unsigned char second);
    static int32_t setGeneralOutput3(NODE_NUMBER address, unsigned char first, unsigned char second);

    // A node's exchange record, for inspection; null past the records.
    static const __sExchange* getExchange(NODE_NUMBER record);
    // Addresses of the coin nodes, 0xFF when none.
    static uint8_t getPrimaryNode();
    static uint8_t getSecondaryNode();
};

void executeReqPre();
void executeUpdateCreditJvs(_sInterfaceJvsManager::NODE_NUMBER record, unsigned char which);
void executeUpdateCreditEvent();
int32_t PushSwExec(unsigned char& out);
int32_t getNodeIndex(long address);
