// Four input ports over the JVS nodes, with the query set of _sInterface:
// each port reads one player of one node through a switch mapping table,
// plus the cabinet's TEST switch and the base board's two push switches.
// It starts and stops the node manager when nobody else has. One thread only.
#pragma once

#include <cstdint>

#include "src/system/InputQuery.h"
#include "src/system/InterfaceJvsManager.h"

class _sInterfaceJvs {
public:
    enum DEVICE_KIND : uint32_t {
        DEVICE_0 = 0,
        DEVICE_1 = 1,
        DEVICE_2 = 2,
        DEVICE_3 = 3,
        DEVICE_MAX = 4,
    };
    // A bit mask; the lowest of bits 0..3 names the port.
    enum PORT_NUMBER : uint32_t {
        PORT_0 = 0x1,
        PORT_1 = 0x2,
        PORT_2 = 0x4,
        PORT_3 = 0x8,
    };
    enum MAPPING_KIND : int32_t {
        MAPPING_0 = 0,   // all four switch bytes
        MAPPING_1 = 1,   // the first two bytes (START .. PUSH10)
        MAPPING_2 = 2,   // the same as 1
        MAPPING_MAX = 3,
    };
    static constexpr uint32_t kPorts = 4;
    static constexpr uint32_t kButtons = 32;
    static constexpr uint32_t kChannels = 8;

    struct __sDevInfo {
        uint32_t ulStatus;
        uint32_t ulTrigger;
        uint32_t ulRelease;
        uint32_t ulRepeat;
        uint16_t usAnalog[kChannels];
        uint32_t ulButtonMap[kButtons];
        uint32_t ulRepeatStart;
        uint32_t ulRepeatInterval;
        uint32_t ulHoldCount[kButtons];
        uint32_t ulAnalogEnable[32];    // per channel; 0 disables it
        uint32_t ulAnalogHigh[32];
        uint32_t ulAnalogLow[32];
    };

    struct __sBinding {
        int32_t slMapping;
        int32_t slNode;     // node record number
        int32_t slPlayer;
    };

    static __sDevInfo devList[DEVICE_MAX];
    static uint32_t ulPortList[kPorts];
    static __sBinding JvsPort2Device[kPorts];
    static bool _bSelfJvsManagerInit;

    static void initialize();
    static void terminate();
    static void executeAck();
    static void executeReq();

    static void selectDevice(PORT_NUMBER port, DEVICE_KIND kind, MAPPING_KIND mapping,
                             _sInterfaceJvsManager::NODE_NUMBER record, _sInterfaceJvsManager::PLAYER_NUMBER player);
    static void selectButton(DEVICE_KIND kind, unsigned long buttons, unsigned long mask);
    static void setAnalogValue(DEVICE_KIND kind, unsigned long channel, unsigned short low, unsigned short high);

    static void createButton(__sDevInfo* info, unsigned long raw);
    static void createAnalog(__sDevInfo* info, unsigned long channel, unsigned short raw);
    static void clampAnalog(__sDevInfo* info, unsigned long channel, unsigned short* value);
    static void clampAnalog(__sDevInfo* info, unsigned long channel, short* value);

    INPUT_QUERY_DECLARATIONS
    // Channel 0..7 as a signed number (a scaled 65535 reads -1); 0 past them.
    static int16_t getAnalog(PORT_NUMBER port, unsigned long channel);
    static __sDevInfo* getPortInfo(PORT_NUMBER port);
    static __sDevInfo* getDevInfo(DEVICE_KIND kind);

    // The raw port word of a player's four switch bytes under a mapping kind.
    static uint32_t mapSwitches(int32_t mapping, const uint8_t* bytes);
};
