/*
 * Turns the switch and analog answers of the JVS nodes into one input record per device.
 * executeReq passes the send on to the node manager; executeAck collects the answers there, folds
 * the bound player's switches into one raw word for the shared sampler, then scales the analog
 * channels. Readers reach a record through the port list, so they see the state of the last
 * executeAck. initialize has to run first, because it fills the port list, the bindings and the
 * button maps that the other steps read.
 */
#include "src/system/InterfaceJvs.h"

#include <cstring>

#include "device/board/Devices.h"
#include "src/scene/Debug.h"

_sInterfaceJvs::__sDevInfo _sInterfaceJvs::devList[_sInterfaceJvs::DEVICE_MAX];
uint32_t _sInterfaceJvs::ulPortList[_sInterfaceJvs::kPorts];
_sInterfaceJvs::__sBinding _sInterfaceJvs::JvsPort2Device[_sInterfaceJvs::kPorts];
bool _sInterfaceJvs::_bSelfJvsManagerInit = false;

namespace {

using Jvs = _sInterfaceJvs;
using Manager = _sInterfaceJvsManager;

struct MappingEntry {
    uint32_t output;   // 0xFFFFFFFF: maps nowhere
    uint32_t byte;     // into the player's four switch bytes
    uint32_t mask;
};

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Entry e: bit 7 - (e % 8) of byte e / 8 sets bit 31 - e. Kinds 1 and 2
// keep the first two bytes (START .. PUSH10) only.
struct MappingTable {
    MappingEntry entry[Jvs::MAPPING_MAX][32];
};

constexpr MappingTable makeMapping() {
    MappingTable t{};
    for (uint32_t kind = 0; kind < Jvs::MAPPING_MAX; ++kind) {
        for (uint32_t e = 0; e < 32; ++e) {
            bool used = kind == 0 || e < 16;
            // Entry 9, for example, reads byte 1 with mask 0x40 and sets 0x00400000. Entries 16 to
            // 31 of kinds 1 and 2 get kNone, which mapSwitches skips.
            t.entry[kind][e] = MappingEntry{used ? 0x80000000u >> e : kNone, e / 8, 0x80u >> (e % 8)};
        }
    }
    return t;
}

constexpr MappingTable JvsSwInputMapping = makeMapping();
static_assert(JvsSwInputMapping.entry[0][31].output == 0x1 && JvsSwInputMapping.entry[0][31].byte == 3 &&
                  JvsSwInputMapping.entry[0][31].mask == 0x01,
              "mapping kind 0 reaches the last switch byte");
static_assert(JvsSwInputMapping.entry[1][15].output == 0x00010000 && JvsSwInputMapping.entry[2][16].output == kNone,
              "mapping kinds 1 and 2 stop after PUSH10");

void resetRecord(Jvs::__sDevInfo& d) {
    std::memset(&d, 0, sizeof d);
    // Each logical button starts on the raw bit of its own number, until selectButton changes it.
    for (uint32_t i = 0; i < Jvs::kButtons; ++i) d.ulButtonMap[i] = 1u << i;
    d.ulRepeatStart = 30;
    d.ulRepeatInterval = 4;
    for (uint32_t c = 0; c < 32; ++c) {
        d.ulAnalogEnable[c] = 1u << c;
        // With the ends 0 and 0xFF00, a raw value of 0xFF00 or more reads as the full 65535.
        d.ulAnalogHigh[c] = 0xFF00;
        d.ulAnalogLow[c] = 0;
    }
}

const Jvs::__sDevInfo& portRecord(Jvs::PORT_NUMBER port) { return *Jvs::getPortInfo(port); }

// The port word of one binding: 0 without a node record or a good switch
// decode. A record with no node in it (address 0), or a node without switch
// input, has had no switch decode at all.
uint32_t portWord(const Jvs::__sBinding& b) {
    const Manager::__sNodeInfo* node = Manager::getNodeInfo(static_cast<Manager::NODE_NUMBER>(b.slNode));
    if (node == nullptr || node->slAddress <= 0 || !node->isHaveSwInput || node->slSwResult < 0) return 0;
    // Player and mapping index fixed arrays, so a binding out of range gives no input rather than
    // a read past them.
    if (b.slPlayer < 0 || b.slPlayer > 1 || b.slMapping < 0 || b.slMapping >= Jvs::MAPPING_MAX) return 0;
    uint32_t raw = Jvs::mapSwitches(b.slMapping, node->ucSw[b.slPlayer]);
    // Mapping 0 also reaches these low bits, through the last switch byte; mappings 1 and 2 leave
    // the low 16 bits free for them.
    if (node->ucSystemSw & 0x80) raw |= 0x1;
    if (Manager::_nPushswData & 0x1) raw |= 0x2;
    if (Manager::_nPushswData & 0x2) raw |= 0x4;
    return raw;
}

void sleepMs(uint32_t ms) { device::devices().clock->sleepMs(ms); }

}  // namespace

uint32_t _sInterfaceJvs::mapSwitches(int32_t mapping, const uint8_t* bytes) {
    if (mapping < 0 || mapping >= MAPPING_MAX || bytes == nullptr) return 0;
    uint32_t raw = 0;
    for (const MappingEntry& e : JvsSwInputMapping.entry[mapping]) {
        // Bytes 0x80 and 0x01 under mapping 1 give 0x80010000. Kinds 1 and 2 need two bytes; kind
        // 0 reads four.
        if (e.output != kNone && (bytes[e.byte] & e.mask)) raw |= e.output;
    }
    return raw;
}

void _sInterfaceJvs::initialize() {
    for (__sDevInfo& d : devList) resetRecord(d);
    for (uint32_t i = 0; i < kPorts; ++i) {
        ulPortList[i] = i;
        // The players alternate over the ports (0, 1, 0, 1), all on node record 0.
        JvsPort2Device[i] = __sBinding{MAPPING_1, Manager::NODE_0, static_cast<int32_t>(i & 1)};
    }
    // A manager someone else started is left alone; the flag makes terminate stop only one started
    // here.
    if (!Manager::_bJvsInit) {
        Manager::clear();
        Manager::initializeHardware();
        _bSelfJvsManagerInit = true;
    }
    _sDebug::putConsole("!!!enter over sleep!!");
    // executeReq sends the packets as they stand, so the first ones are built here. The last
    // executeReq below leaves a request out for the caller's first executeAck to collect.
    executeReqPre();
    Manager::executeReq();
    sleepMs(50);
    executeAck();
    Manager::executeReq();
    sleepMs(50);
}

void _sInterfaceJvs::terminate() {
    if (!_bSelfJvsManagerInit) return;
    Manager::terminateHardware();
    Manager::clear();
    _bSelfJvsManagerInit = false;
}

void _sInterfaceJvs::executeReq() { Manager::executeReq(); }

void _sInterfaceJvs::executeAck() {
    Manager::executeAck();
    for (uint32_t i = 0; i < kPorts; ++i) {
        uint32_t d = ulPortList[i];
        if (d >= DEVICE_MAX) continue;
        const __sBinding& binding = JvsPort2Device[d];
        __sDevInfo* record = &devList[d];
        // Without a good switch decode the word is 0, no switch down; a failed analog decode
        // leaves the channels at their last values instead.
        createButton(record, portWord(binding));
        const Manager::__sNodeInfo* node = Manager::getNodeInfo(static_cast<Manager::NODE_NUMBER>(binding.slNode));
        if (node != nullptr && node->slAnalogResult >= 0) {
            uint32_t channels = node->ucAnalogChannels < kChannels ? node->ucAnalogChannels : kChannels;
            for (uint32_t c = 0; c < channels; ++c) createAnalog(record, c, node->usAnalog[c]);
        }
    }
}

void _sInterfaceJvs::selectDevice(PORT_NUMBER port, DEVICE_KIND kind, MAPPING_KIND mapping,
                                  Manager::NODE_NUMBER record, Manager::PLAYER_NUMBER player) {
    for (uint32_t i = 0; i < kPorts; ++i) {
        // Every set bit is bound, so a mask of 0x3 gives ports 0 and 1 the same device, node and
        // player.
        if (!(port & (1u << i))) continue;
        ulPortList[i] = kind;
        JvsPort2Device[i] = __sBinding{mapping, record, player};
    }
}

void _sInterfaceJvs::selectButton(DEVICE_KIND kind, unsigned long buttons, unsigned long mask) {
    __sDevInfo* d = getDevInfo(kind);
    for (uint32_t i = 0; i < kButtons; ++i) {
        // The mask replaces the old one: buttons 0x5 with mask 0x80000000 puts logical buttons 0
        // and 2 both on raw bit 31.
        if (buttons & (1ul << i)) d->ulButtonMap[i] = static_cast<uint32_t>(mask);
    }
}

// low may lie above high: clampAnalog then reverses the channel.
void _sInterfaceJvs::setAnalogValue(DEVICE_KIND kind, unsigned long channel, unsigned short low, unsigned short high) {
    if (channel >= 32) return;
    __sDevInfo* d = &devList[0];
    for (uint32_t i = 0; i < kPorts; ++i) {
        if (ulPortList[i] == kind) {
            d = getDevInfo(static_cast<DEVICE_KIND>(ulPortList[i]));
            break;
        }
    }
    d->ulAnalogLow[channel] = low;
    d->ulAnalogHigh[channel] = high;
}

void _sInterfaceJvs::createButton(__sDevInfo* d, unsigned long raw) {
    if (d == nullptr) return;
    input_query::sampleButtons(*d, raw);
}

void _sInterfaceJvs::createAnalog(__sDevInfo* d, unsigned long channel, unsigned short raw) {
    if (d == nullptr || channel >= kChannels) return;
    if (d->ulAnalogEnable[channel] == 0) {
        d->usAnalog[channel] = 0;
        return;
    }
    // The type of this copy picks the unsigned clampAnalog; a short would go to the centred
    // overload.
    unsigned short value = raw;
    clampAnalog(d, channel, &value);
    d->usAnalog[channel] = value;
}

// Ends 0x1000 and 0x3000 turn 0x2000 into 32767; given the other way round, the complement makes
// it 32768.
void _sInterfaceJvs::clampAnalog(__sDevInfo* d, unsigned long channel, unsigned short* value) {
    if (d == nullptr || value == nullptr || channel >= 32) return;
    uint32_t low = d->ulAnalogLow[channel], high = d->ulAnalogHigh[channel];
    uint32_t lo = low < high ? low : high;
    uint32_t hi = low < high ? high : low;
    bool reversed = low >= high;
    // Equal ends leave no range to scale over: the channel reads 0.
    if (hi == lo) {
        *value = 0;
        return;
    }
    uint32_t v = *value;
    if (v > hi) v = hi;
    // Values below the lower end become 0 here, since the unsigned subtraction would wrap.
    v = v < lo ? 0 : v - lo;
    uint32_t scaled = static_cast<uint32_t>(static_cast<float>(v) * 65535.0f / static_cast<float>(hi - lo));
    uint16_t out = static_cast<uint16_t>(scaled);
    *value = reversed ? static_cast<uint16_t>(~out) : out;
}

// The smaller end is a dead zone around 0, the larger a margin cut off at both extremes. Ends 767
// and 2000 give top 30767 and range 30000, so 15767 becomes 15000 and scales to 16383, while 500
// reads 0.
void _sInterfaceJvs::clampAnalog(__sDevInfo* d, unsigned long channel, short* value) {
    if (d == nullptr || value == nullptr || channel >= 32) return;
    uint32_t low = d->ulAnalogLow[channel], high = d->ulAnalogHigh[channel];
    int32_t lo = static_cast<int32_t>(low < high ? low : high);
    int32_t hi = static_cast<int32_t>(low < high ? high : low);
    bool reversed = low >= high;
    int32_t top = 32767 - hi;
    int32_t range = top - lo;
    // Ends that leave no live range read as centred.
    if (top <= 0 || range <= 0) {
        *value = 0;
        return;
    }
    int32_t v = *value;
    if (v > top) v = top;
    if (v < -top) v = -top;
    if (v < lo && v > -lo) {
        v = 0;
    } else {
        // Moving the value in by the dead zone makes the output start from 0 at the zone's edge
        // instead of jumping.
        v += v > 0 ? -lo : lo;
    }
    int32_t scaled = static_cast<int32_t>(static_cast<float>(v) * 32767.0f / static_cast<float>(range));
    *value = static_cast<short>(reversed ? -scaled : scaled);
}

INPUT_QUERY_DEFINITIONS(_sInterfaceJvs)

int16_t _sInterfaceJvs::getAnalog(PORT_NUMBER port, unsigned long channel) {
    if (channel >= kChannels) return 0;
    return static_cast<int16_t>(portRecord(port).usAnalog[channel]);
}

// Only the lowest set bit counts. A mask without a port gives the first record, so portRecord can
// dereference the result without a test.
_sInterfaceJvs::__sDevInfo* _sInterfaceJvs::getPortInfo(PORT_NUMBER port) {
    for (uint32_t i = 0; i < kPorts; ++i) {
        if (port & (1u << i)) return getDevInfo(static_cast<DEVICE_KIND>(ulPortList[i]));
    }
    return &devList[0];
}

_sInterfaceJvs::__sDevInfo* _sInterfaceJvs::getDevInfo(DEVICE_KIND kind) {
    return kind < DEVICE_MAX ? &devList[kind] : &devList[0];
}
