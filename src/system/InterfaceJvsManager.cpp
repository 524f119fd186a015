/*
 * Runs the request and answer cycle with the I/O boards on the JVS link and keeps what each board
 * reported in nodeList. initializeHardware brings up the libraries, gives each record an address
 * and asks each board for its features. After that executeReq sends the packets executeReqPre
 * built, and executeAck waits for the answers, decodes them, feeds the credit library and builds
 * the next packets. Outputs and coin decrements are queued and travel in a later request. The
 * exchange and the output queue share one lock, as two threads may drive them.
 */
#include "src/system/InterfaceJvsManager.h"

#include <fcntl.h>

#include <cstring>
#include <mutex>

#include "cabinet/amCredit.h"
#include "cabinet/amDipsw.h"
#include "cabinet/amLib.h"
#include "device/board/Devices.h"
#include "src/scene/Debug.h"

// Drops to 0 when executeReq takes the link as lost; executeAck counts the nodes again on
// recovery.
int32_t _sInterfaceJvsManager::_nDetectNodes = 0;
bool _sInterfaceJvsManager::_bBaseBDAvailable = false;
bool _sInterfaceJvsManager::_bAmLibInit = false;
bool _sInterfaceJvsManager::_bJvsInit = false;
// True when the JVS library was already running before initializeHardware; terminateHardware then
// leaves it running.
bool _sInterfaceJvsManager::_bJvsInitOther = false;
bool _sInterfaceJvsManager::_bUseCredit = false;
uint8_t _sInterfaceJvsManager::_nPushswData = 0;
// identify copies these three into each node's own flags, so a change made after
// initializeHardware does not reach nodes already identified. clear leaves them as set.
bool _sInterfaceJvsManager::_isUseSwInput = true;
bool _sInterfaceJvsManager::_isUseAnalogInput = true;
bool _sInterfaceJvsManager::_isUseGeneralOutput = true;
_sInterfaceJvsManager::__sNodeInfo _sInterfaceJvsManager::nodeList[_sInterfaceJvsManager::NODE_MAX];

namespace {

using Manager = _sInterfaceJvsManager;
constexpr int32_t kRecords = Manager::NODE_MAX;

// Both arrays run parallel to nodeList: one index names the same node in all three.
_AM_JVS_NODE_INFO JvsNodeInfo[kRecords];
Manager::__sExchange JvsNode[kRecords];
// Link addresses, not record numbers, of the nodes that feed credit sides 1 and 2; 0xFF stands for
// no node.
uint8_t JvsNodePrimary = 0xFF;
uint8_t JvsNodeSecondary = 0xFF;
// True from executeReq until the next executeAck, while requests may still wait for their answers.
bool bJvsExecute = false;
// Makes executeAck look for a second answer after each good one.
bool isHaveProcQBB = false;
// The game exchanges with the boards on its own thread; a stop signal
// switches the outputs off on the main thread. Recursive: the switch-off
// runs a whole exchange.
std::recursive_mutex g_exchange;
// Set once the outputs were switched off for the program's end: no output
// is sent after.
bool g_outputsOff = false;

// The answer of a node must come within this long of its request.
constexpr uint64_t kAnswerLimitUs = 15000;
// Failed sends after which the link counts as lost.
constexpr int32_t kLostAfterFailures = 100;
constexpr int32_t kSetupAttempts = 10;
constexpr int32_t kSetupPolls = 20;
constexpr int32_t kDrainPolls = 20;
// Every answered poll frees one of the link's 64 slots, so a drain ends;
// this bounds it even against a link that misbehaves.
constexpr int32_t kDrainPollLimit = kDrainPolls + 64 + 16;

// The credit event waiting to be sent.
struct PendingEvent {
    // Stays set until a request has taken the decrement or the event is dropped; no new event is
    // fetched meanwhile.
    bool pending;
    AM_CREDIT_EVENT event;
};
PendingEvent g_event = {};
// amDipswInit is tried once per run of the program; clear does not reset this.
bool g_dipswInitTried = false;

uint64_t nowUs() { return device::devices().clock->nowUs(); }
void sleepMs(uint32_t ms) { device::devices().clock->sleepMs(ms); }

// Takes the word's bytes in memory order, high byte first, whatever the host's order: bytes 12 34
// (hex) give 0x1234, though a little-endian host reads the stored word as 0x3412.
uint16_t bigEndian(uint16_t asStored) {
    uint8_t b[2];
    std::memcpy(b, &asStored, 2);
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

// Sends a set-up request, waits for the node and polls its answer.
int32_t setupExchange(AM_JVS_REQ* req, AM_JVS_ACK* ack) {
    amJvsSendRequest(req);
    sleepMs(1000);
    int32_t r = -1;
    // Twenty failed polls make one attempt last 1000 + 20 * 100 = 3000 ms. The callers take any
    // result but 0 as a failed attempt.
    for (int32_t failed = 0; failed < kSetupPolls;) {
        r = amJvsRecvAcknowledge(req, ack);
        sleepMs(100);
        if (r == 0 || r == 1) break;
        ++failed;
    }
    return r;
}

// Asks one node for its ID text and then for its feature list, each up to ten times. It blocks
// between the tries, so it belongs to start-up; a question whose attempts all time out at the poll
// limit takes about 30 seconds.
void identify(int32_t i) {
    Manager::__sNodeInfo& node = Manager::nodeList[i];
    const uint8_t address = static_cast<uint8_t>(node.slAddress);
    _sDebug::putConsole("Node Address(%d)", node.slAddress);
    _sDebug::putConsole(" I/O BD get ID start");
    // Static buffers, shared by all calls: two threads must not identify nodes at the same time.
    static AM_JVS_REQ req;
    static AM_JVS_ACK ack;
    for (int32_t attempt = 0; attempt < kSetupAttempts; ++attempt) {
        sleepMs(17);
        char text[256] = {};
        std::memset(&req, 0, sizeof req);
        std::memset(&ack, 0, sizeof ack);
        amJvspClearPacket(&req, address);
        amJvspReqIoId(&req);
        // The link's result and the decoded ID must both be good. After ten misses strIoId stays
        // as it was, and the feature query still runs.
        if (setupExchange(&req, &ack) == 0 && amJvspAckIoId(&req, &ack, text) == 0) {
            std::memcpy(node.strIoId, text, sizeof node.strIoId);
            // A longer ID is cut here, so that printing it stops inside the array.
            node.strIoId[sizeof node.strIoId - 1] = '\0';
            _sDebug::putConsole(" I/O Board '%s'", node.strIoId);
            break;
        }
    }
    _sDebug::putConsole(" I/O BD get ID end");

    _sDebug::putConsole(" get NodeFunctionInfo start");
    _AM_JVS_NODE_INFO& info = JvsNodeInfo[i];
    // If no attempt succeeds the feature flags stay as they were, zero after clear, and
    // executeReqPre then adds no queries for this node.
    for (int32_t attempt = 0; attempt < kSetupAttempts; ++attempt) {
        std::memset(&info, 0, sizeof info);
        std::memset(&req, 0, sizeof req);
        std::memset(&ack, 0, sizeof ack);
        sleepMs(17);
        amJvspClearPacket(&req, address);
        amJvspReqNodeInfo(&req);
        if (setupExchange(&req, &ack) != 0 || amJvspAckNodeInfo(&req, &ack, &info) != 0) continue;

        std::memcpy(info.ioId, node.strIoId, sizeof info.ioId);
        _sDebug::putConsole(" I/O ID: '%s'", info.ioId);
        _sDebug::putConsole(" Command Rev : %02X(%u.%u)", info.commandRevision, info.commandRevision >> 4,
                            info.commandRevision & 0xF);
        _sDebug::putConsole(" Jv Rev      : %02X(%u.%u) (JAMMA VIDEO Rev)", info.jvRevision, info.jvRevision >> 4,
                            info.jvRevision & 0xF);
        _sDebug::putConsole(" TransVersion: %02X(%u.%u)", info.transVersion, info.transVersion >> 4,
                            info.transVersion & 0xF);
        const AM_JVS_FUNCTION_INFO& f = info.functions;
        node.isHaveSwInput = f.swInput.present != 0;
        node.ucPlayers = f.swInput.param[0];
        node.ucSwitches = f.swInput.param[1];
        // Rounds up to whole bytes: 13 switches take 2, and the maximum of 255 takes 32.
        node.ucSwBytes = static_cast<uint8_t>((node.ucSwitches + 7) / 8);
        // isHave tells what the board offers, isUse whether the program wants it as well;
        // executeReqPre adds the switch and analog queries only when both hold.
        node.isUseSwInput = node.isHaveSwInput && Manager::_isUseSwInput;
        // Either the presence mark or a slot count other than 0 is enough to count as coin input.
        node.isHaveCoinInput = f.coinInput.present != 0 || f.coinInput.param[0] != 0;
        node.ucCoinSlots = f.coinInput.param[0];
        node.isHaveAnalogInput = f.analogInput.present != 0;
        node.ucAnalogChannels = f.analogInput.param[0];
        node.isUseAnalogInput = node.isHaveAnalogInput && Manager::_isUseAnalogInput;
        node.isHaveRotaryInput = f.rotaryInput.present != 0;
        node.ucRotaryChannels = f.rotaryInput.param[0];
        node.isHaveKeycodeInput = f.keycodeInput != 0;
        node.isHaveScreenPosInput = f.displayPosInput.present != 0;
        node.ucScreenPosChannels = f.displayPosInput.param[2];
        node.isHaveGeneralSwInput = f.generalSwInput.present != 0;
        // The high byte comes first: parameters 0x01 and 0x04 make 0x0104, or 260.
        node.usGeneralSw = static_cast<uint16_t>(f.generalSwInput.param[0] << 8 | f.generalSwInput.param[1]);
        node.isHaveMedalHopper = f.medalHopper.present != 0;
        node.ucMedalHopperChannels = f.medalHopper.param[0];
        node.isHaveGeneralOutput = f.generalDriver.present != 0;
        node.ucGeneralOutputSlots = f.generalDriver.param[0];
        node.isUseGeneralOutput = node.isHaveGeneralOutput && Manager::_isUseGeneralOutput;
        node.isHaveAnalogOutput = f.analogOutput.present != 0;
        node.ucAnalogOutputChannels = f.analogOutput.param[0];
        node.isHaveCharacterOutput = f.characterOutput.present != 0;
        node.ucCharacterColumns = f.characterOutput.param[0];
        node.ucCharacterLines = f.characterOutput.param[1];
        node.ucCharacterCode = f.characterOutput.param[2];
        if (node.isHaveSwInput)
            _sDebug::putConsole(" SW_INPUT: %s(%02X)", "players", node.ucPlayers),
                _sDebug::putConsole(" SW_INPUT: %s(%02X)", "switches", node.ucSwitches);
        if (node.isHaveCoinInput) _sDebug::putConsole(" COIN_INPUT: %s(%02X)", "slots", node.ucCoinSlots);
        if (node.isHaveAnalogInput) _sDebug::putConsole(" ANALOG_INPUT: %s(%02X)", "channels", node.ucAnalogChannels);
        if (node.isHaveGeneralOutput)
            _sDebug::putConsole(" GENERAL_DRIVER: %s(%02X)", "slots", node.ucGeneralOutputSlots);
        break;
    }
    _sDebug::putConsole(" get NodeFunctionInfo end");
}

// Adds the queued output to a packet already built. Kind 1 passes its second byte by address,
// kinds 2 and 3 by value; an unknown kind leaves r at -1 and is reported like a refusal.
bool appendOutput(Manager::__sExchange& ex, int32_t address) {
    int32_t r = -1;
    switch (ex.slOutputKind) {
    case 1: r = amJvspReqGeneralOutput1(&ex.req, ex.ucOutput[0], &ex.ucOutput[1]); break;
    case 2: r = amJvspReqGeneralOutput2(&ex.req, ex.ucOutput[0], ex.ucOutput[1]); break;
    case 3: r = amJvspReqGeneralOutput3(&ex.req, ex.ucOutput[0], ex.ucOutput[1]); break;
    default: break;
    }
    if (r != 0) _sDebug::putConsole("amJvspReqGeneralOutput%d: nAddress=%d ret=%d", ex.slOutputKind, address, r);
    return r == 0;
}

// The kind has to be the one the request carried. A bad result is only reported: decode drops the
// output either way, so it is not sent again.
void checkOutput(Manager::__sExchange& ex, int32_t address) {
    int32_t r = -1;
    switch (ex.slOutputKind) {
    case 1: r = amJvspAckGeneralOutput1(&ex.req, &ex.ack); break;
    case 2: r = amJvspAckGeneralOutput2(&ex.req, &ex.ack); break;
    case 3: r = amJvspAckGeneralOutput3(&ex.req, &ex.ack); break;
    default: break;
    }
    if (r != 0) _sDebug::putConsole("amJvspAckGeneralOutput%d: nAddress=%d ret=%d", ex.slOutputKind, address, r);
}

// Reads the answer together with the request that caused it, so it must run before executeReqPre
// clears that request. Each value is stored only when its own read succeeds; otherwise the
// previous one stays.
void decode(int32_t i) {
    Manager::__sNodeInfo& node = Manager::nodeList[i];
    Manager::__sExchange& ex = JvsNode[i];
    if (node.isHaveSwInput) {
        // The system byte is one byte, asked for with the player's size: a
        // buffer with room for the most a player can have (255 switches),
        // and at least the one byte.
        uint8_t scratch[32] = {};
        uint32_t bytes = node.ucSwBytes < sizeof scratch ? node.ucSwBytes : sizeof scratch;
        if (bytes == 0) bytes = 1;
        // The result for the system byte stands for the whole switch input: portWord in the port
        // layer gives no input while it is negative.
        node.slSwResult = amJvspAckSwInput(&ex.req, &ex.ack, 0xFF, bytes, scratch);
        if (node.slSwResult >= 0) node.ucSystemSw = scratch[0];
        for (uint8_t p = 0; p < 2; ++p) {
            uint8_t sw[4];
            // Read into a local first, so a failed read leaves the player's previous bytes whole.
            if (amJvspAckSwInput(&ex.req, &ex.ack, p, sizeof sw, sw) >= 0) std::memcpy(node.ucSw[p], sw, sizeof sw);
        }
    }
    if (node.isHaveAnalogInput) {
        uint16_t word = 0;
        // Channel 0 decides the result the port layer checks before it takes any channel.
        node.slAnalogResult = amJvspAckAnalogInput(&ex.req, &ex.ack, 0, &word);
        // A board may report more channels than the eight a record keeps.
        uint32_t channels = node.ucAnalogChannels < 8 ? node.ucAnalogChannels : 8;
        for (uint32_t c = 0; c < channels; ++c) {
            if (amJvspAckAnalogInput(&ex.req, &ex.ack, static_cast<uint8_t>(c), &word) >= 0) {
                node.usAnalog[c] = bigEndian(word);
            }
        }
    }
    if (node.isHaveCoinInput) {
        uint16_t word = 0;
        // Slots count from 1, so ucCoinSlots names the last one. Its result decides whether the
        // credit update runs.
        node.slCoinResult = amJvspAckCoinInput(&ex.req, &ex.ack, node.ucCoinSlots, &word);
        for (uint8_t slot = 1; slot <= 2; ++slot) {
            if (amJvspAckCoinInput(&ex.req, &ex.ack, slot, &word) >= 0) node.usCoin[slot - 1] = bigEndian(word);
        }
    }
    // An output queued after its node's request went out waits for the
    // next request; only the answer that carried it settles it.
    if (node.isHaveGeneralOutput && ex.isOutputPending && (ex.isOutputInRequest || !node.isUseGeneralOutput)) {
        // An output queued for a node whose outputs are not in use never enters a request; it is
        // dropped without a check, which frees the queue for the next one.
        if (ex.isOutputInRequest) checkOutput(ex, node.slAddress);
        ex.isOutputPending = false;
        ex.isOutputInRequest = false;
    }
}

// Holds one output per node and returns -1 while the last one is unsettled, so the caller has to
// try again later. The address is matched against slAddress; it is not a record number, although
// the type is the same.
int32_t queueOutput(Manager::NODE_NUMBER address, int32_t kind, uint8_t first, uint8_t second) {
    std::lock_guard<std::recursive_mutex> lock(g_exchange);
    if (g_outputsOff) return -1;
    int32_t i = getNodeIndex(address);
    // Address 0 or one that no record holds ends here, before it could index JvsNode.
    if (i < 0) return -1;
    Manager::__sExchange& ex = JvsNode[i];
    if (ex.isOutputPending) return -1;
    ex.slOutputKind = kind;
    ex.ucOutput[0] = first;
    ex.ucOutput[1] = second;
    ex.isOutputPending = true;
    return 0;
}

}  // namespace

void _sInterfaceJvsManager::initialize() {
    clear();
    initializeHardware();
}

void _sInterfaceJvsManager::terminate() {
    // Has to come before clear, which wipes the flags that tell which libraries to close.
    terminateHardware();
    clear();
}

// Empties the records by writing zero bytes, so their types must stay plain data; address 0 then
// marks a record as unused. It takes no lock, so no exchange may be running. The credit switch and
// a pending credit event survive it.
void _sInterfaceJvsManager::clear() {
    std::memset(nodeList, 0, sizeof nodeList);
    std::memset(JvsNodeInfo, 0, sizeof JvsNodeInfo);
    std::memset(JvsNode, 0, sizeof JvsNode);
    _nDetectNodes = 0;
    _bBaseBDAvailable = false;
    _bAmLibInit = false;
    _bJvsInit = false;
    // Lets a new start queue outputs again after switchOffOutputs.
    g_outputsOff = false;
    _nPushswData = 0;
}

bool _sInterfaceJvsManager::initializeHardware() {
    if (amJvsCheckInit()) {
        _bJvsInit = true;
        _bJvsInitOther = true;
        _sDebug::putConsole("_sInterfaceJvsManager: already amJvsInit called");
    } else {
        _bAmLibInit = false;
        // Tried before amLibInit: success means the base library is already up. On failure
        // amLibInit runs, and amJvsInit gets its second try below, once the base board is known to
        // be there.
        int32_t r = amJvsInit();
        _sDebug::putConsole("_sInterfaceJvsManager: amJvsInit ret=%d", r);
        if (r == 0) {
            _bJvsInit = true;
            _bJvsInitOther = false;
            _sDebug::putConsole("_sInterfaceJvsManager: already amLibInit called");
        } else {
            _bJvsInit = false;
            r = amLibInit();
            _sDebug::putConsole("_sInterfaceJvsManager: amLibInit ret=%d", r);
            // Set only when the library was started here, so that terminateHardware closes it only
            // then.
            if (r >= 0) _bAmLibInit = true;
        }
    }

    _bBaseBDAvailable = amLibIsBasebdAvailable() > 0;
    if (!_bBaseBDAvailable) {
        _sDebug::putConsole("_sInterfaceJvsManager::initializeHardware");
        _sDebug::putConsole(" VORN BaseBD not available");
        return false;
    }
    if (!_bJvsInit) {
        if (amJvsInit() != 0) {
            _sDebug::putConsole("_sInterfaceJvsManager::initializeHardware");
            _sDebug::putConsole(" JVSInit failed");
            return false;
        }
        _bJvsInit = true;
        _bJvsInitOther = false;
    }

    device::BaseBoardNode* qbb = device::devices().node;
    // Opened only to learn whether it exists, and closed again at once.
    int32_t fd = qbb != nullptr ? qbb->open("/proc/qbb", O_RDONLY) : -1;
    isHaveProcQBB = fd >= 0;
    if (fd >= 0) qbb->close(fd);

    int32_t count = amJvsGetNodes();
    // A negative count is an error code and is kept as no nodes.
    _nDetectNodes = count > 0 ? count : 0;
    _sDebug::putConsole("_sInterfaceJvsManager::initializeHardware");
    _sDebug::putConsole(" %d JVS node(s) found.", _nDetectNodes);
    for (int32_t i = 0; i < kRecords; ++i) {
        // Records run from the highest address down: with two nodes, record 0 gets address 2 and
        // record 1 gets address 1. Later records get 0, which every loop over the nodes skips.
        int32_t address = _nDetectNodes - i;
        nodeList[i].slAddress = address >= 1 ? address : 0;
    }
    for (int32_t i = 0; i < kRecords; ++i) {
        if (nodeList[i].slAddress > 0) identify(i);
    }

    JvsNodePrimary = 0xFF;
    JvsNodeSecondary = 0xFF;
    if (_nDetectNodes == 1) {
        // The secondary stays 0xFF, so a single node feeds credit side 1 only.
        JvsNodePrimary = 1;
        if (_bUseCredit) amCreditSetDistribution(0x20, 0);
    } else if (_nDetectNodes >= 2) {
        // Addresses are one byte on the link.
        int32_t top = _nDetectNodes < 0xFF ? _nDetectNodes : 0xFE;
        JvsNodePrimary = static_cast<uint8_t>(top);
        JvsNodeSecondary = static_cast<uint8_t>(top - 1);
        if (_bUseCredit) amCreditSetDistribution(0x10, 0x11);
    }
    _sDebug::putConsole(" JvsNodePrimary = %d", JvsNodePrimary);
    _sDebug::putConsole(" JvsNodeSecondary = %d", JvsNodeSecondary);
    return true;
}

void _sInterfaceJvsManager::terminateHardware() {
    // Collects the answers still due while the link is open.
    if (bJvsExecute) executeAck();
    if (_bBaseBDAvailable) {
        // The JVS library goes first, the base library it was started on after it.
        if (_bJvsInit && !_bJvsInitOther) amJvsExit();
        if (_bAmLibInit) amLibExit();
    }
}

// Takes a record number, not a link address, and gives null outside the array; callers have to
// test for it.
_sInterfaceJvsManager::__sNodeInfo* _sInterfaceJvsManager::getNodeInfo(NODE_NUMBER record) {
    return record >= 0 && record < NODE_MAX ? &nodeList[record] : nullptr;
}

const _sInterfaceJvsManager::__sExchange* _sInterfaceJvsManager::getExchange(NODE_NUMBER record) {
    return record >= 0 && record < NODE_MAX ? &JvsNode[record] : nullptr;
}

uint8_t _sInterfaceJvsManager::getPrimaryNode() { return JvsNodePrimary; }
uint8_t _sInterfaceJvsManager::getSecondaryNode() { return JvsNodeSecondary; }

// Sends one packet to each idle node and does not wait; executeAck must follow to collect the
// answers and build the next packets.
void _sInterfaceJvsManager::executeReq() {
    std::lock_guard<std::recursive_mutex> lock(g_exchange);
    bJvsExecute = true;
    // The push switches sit on the base board, so they are read here directly and need no answer
    // from a node.
    PushSwExec(_nPushswData);
    for (int32_t i = 0; i < kRecords; ++i) {
        __sNodeInfo& node = nodeList[i];
        __sExchange& ex = JvsNode[i];
        // A busy node still owes an answer, and its request must stay unchanged until that answer
        // is read.
        if (node.slAddress <= 0 || ex.isBusy) continue;
        // The last flag keeps an output from being added twice when the same packet is sent again
        // before a rebuild.
        if (ex.isOutputPending && node.isUseGeneralOutput && !ex.isOutputInRequest) {
            // A refused append is settled by the answer like a refused output.
            appendOutput(ex, node.slAddress);
            ex.isOutputInRequest = true;
        }
        int32_t r = amJvsSendRequest(&ex.req);
        if (r != 0) {
            _sDebug::putConsole("amJvsSendRequest: nAddres=%d, ret=%d", node.slAddress, r);
            ++ex.slReqFailuresInRow;
            ++ex.slReqFailures;
        } else {
            ex.isBusy = true;
            // executeAck measures the answer limit from this moment, separately for each node.
            ex.ullStampUs = nowUs();
            ex.slReqFailuresInRow = 0;
        }
        // The 101st failed send since the counter was last cleared marks the link as lost. Sending
        // goes on, so the link can come back; the zeroed node count keeps the message from
        // repeating.
        if (ex.slReqFailures > kLostAfterFailures) {
            if (_nDetectNodes != 0) {
                _sDebug::putConsole("_sInterfaceJvsManager::executeReq nAddres=%d", node.slAddress);
                _sDebug::putConsole("amJvsGetNodes()=%d", amJvsGetNodes());
                _sDebug::putConsole("!!!! detect JVS I/O Error !!!!");
            }
            _nDetectNodes = 0;
        }
    }
}

// Collects, decodes and then prepares the next round. A node that fails or times out is not
// decoded, so nodeList keeps its last good values.
void _sInterfaceJvsManager::executeAck() {
    std::lock_guard<std::recursive_mutex> lock(g_exchange);
    bJvsExecute = false;
    // Static, but used only under the lock.
    static AM_JVS_ACK scratch;
    for (int32_t i = 0; i < kRecords; ++i) {
        __sNodeInfo& node = nodeList[i];
        __sExchange& ex = JvsNode[i];
        if (node.slAddress <= 0) continue;

        if (ex.isBusy) {
            int32_t r;
            for (;;) {
                r = amJvsRecvAcknowledge(&ex.req, &ex.ack);
                // Result 1 means no answer yet. The loop polls without sleeping until 15 ms after
                // the send, but always at least once: a caller that slept 50 ms first gets exactly
                // one poll.
                if (r != 1 || nowUs() - ex.ullStampUs >= kAnswerLimitUs) break;
            }
            if (r == 1) {
                uint64_t stamp = ex.ullStampUs;
                _sDebug::putConsole("amJvsRecvAcknowledge: timeout (%d.%06d) nAddres=%d, ret=%d",
                                    static_cast<int32_t>(stamp / 1000000u), static_cast<int32_t>(stamp % 1000000u),
                                    node.slAddress, r);
            } else if (r != 0) {
                _sDebug::putConsole("amJvsRecvAcknowledge: nAddres=%d, ret=%d", node.slAddress, r);
                // Timeouts are not counted here, so they do not start the drain below by
                // themselves.
                ++ex.slAckFailures;
            }
            ex.slLastResult = r;
            // Cleared after a failure as well; otherwise executeReqPre and executeReq would skip
            // this node from then on.
            ex.isBusy = false;
            // A late answer to an earlier request may have come first.
            if (isHaveProcQBB && r == 0 && amJvsRecvAcknowledge(&ex.req, &scratch) == 0) ex.ack = scratch;
        }

        if (ex.slAckFailures != 0 || ex.slReqFailuresInRow != 0 || ex.slReqFailures != 0) {
            int32_t other = 0;
            // Empties the link of answers left over from failed exchanges and keeps the newest.
            // With three of them waiting, 3 + 20 = 23 polls end the loop.
            for (int32_t polls = 0; other < kDrainPolls && polls < kDrainPollLimit; ++polls) {
                if (amJvsRecvAcknowledge(&ex.req, &scratch) == 0) {
                    ex.ack = scratch;
                } else {
                    ++other;
                }
            }
            // Judged by the receive result kept above, not by what the drain found.
            if (ex.slLastResult == 0) {
                _sDebug::putConsole(" amJvsRecvAcknowledge: recover error, req=%u, ack=%u, continu=%u",
                                    ex.slReqFailuresInRow, ex.slAckFailures, ex.slReqFailures);
                ex.slAckFailures = 0;
                ex.slReqFailuresInRow = 0;
                ex.slReqFailures = 0;
                // executeReq may have set the count to 0, so it is taken afresh. The addresses in
                // the records stay as they were.
                int32_t count = amJvsGetNodes();
                _nDetectNodes = count > 0 ? count : 0;
                ex.slLastResult = 0;
                ex.isBusy = false;
            }
        }

        if (ex.slLastResult == 0) decode(i);

        if (_bUseCredit) {
            // Comes after decode, because the credit update reads the coin words and switch bytes
            // just stored.
            if (node.slAddress == JvsNodePrimary) {
                executeUpdateCreditJvs(static_cast<NODE_NUMBER>(i), 1);
            } else if (node.slAddress == JvsNodeSecondary) {
                executeUpdateCreditJvs(static_cast<NODE_NUMBER>(i), 2);
            }
        }
    }
    // Clears the requests, so it has to wait until every node is decoded, and it must come before
    // the credit event, whose decrement is added to the new packet.
    executeReqPre();
    if (_bUseCredit) executeUpdateCreditEvent();
}

// Sends all outputs off once and refuses later ones; further calls return at once until clear
// resets the flag.
void _sInterfaceJvsManager::switchOffOutputs() {
    std::lock_guard<std::recursive_mutex> lock(g_exchange);
    if (g_outputsOff) return;
    // Set before the exchange, so that queueOutput turns down anything new from here on.
    g_outputsOff = true;
    // The request out is answered first, so that the next one carries the
    // switch-off.
    if (bJvsExecute) executeAck();
    bool any = false;
    for (int32_t i = 0; i < kRecords; ++i) {
        const __sNodeInfo& node = nodeList[i];
        __sExchange& ex = JvsNode[i];
        if (node.slAddress <= 0 || !node.isHaveGeneralOutput || !node.isUseGeneralOutput) continue;
        // What the orderly end sends: the first byte of outputs, all off.
        ex.slOutputKind = 1;
        // Replaces whatever output was still waiting, whichever kind it was.
        ex.ucOutput[0] = 1;
        ex.ucOutput[1] = 0;
        ex.isOutputPending = true;
        ex.isOutputInRequest = false;
        any = true;
    }
    if (!any) return;
    // The packets built by the last executeAck are still unsent; executeReq adds the switch-off to
    // them and sends it now, without waiting for the game's next round.
    executeReq();
    executeAck();
}

// Only data[0] is sent, as a single byte; the unnamed argument is not read.
int32_t _sInterfaceJvsManager::setGeneralOutput(NODE_NUMBER address, unsigned char, const unsigned char* data) {
    if (data == nullptr) return -1;
    return queueOutput(address, 1, 1, data[0]);
}

int32_t _sInterfaceJvsManager::setGeneralOutput2(NODE_NUMBER address, unsigned char first, unsigned char second) {
    return queueOutput(address, 2, first, second);
}

int32_t _sInterfaceJvsManager::setGeneralOutput3(NODE_NUMBER address, unsigned char first, unsigned char second) {
    return queueOutput(address, 3, first, second);
}

// Builds the next packet of each idle node: switches, analog and coins, as far as the node has
// them. Outputs and coin decrements are added afterwards, so a call in between would lose the
// decrement.
void executeReqPre() {
    for (int32_t i = 0; i < kRecords; ++i) {
        const Manager::__sNodeInfo& node = Manager::nodeList[i];
        Manager::__sExchange& ex = JvsNode[i];
        if (node.slAddress <= 0 || ex.isBusy) continue;
        amJvspClearPacket(&ex.req, static_cast<uint8_t>(node.slAddress));
        // The cleared packet no longer holds the output. If that is still pending, executeReq adds
        // it again.
        ex.isOutputInRequest = false;
        // Two players, the number ucSw has room for and decode reads.
        if (node.isHaveSwInput && node.isUseSwInput) amJvspReqSwInput(&ex.req, 2, node.ucSwBytes);
        if (node.isHaveAnalogInput && node.isUseAnalogInput) amJvspReqAnalogInput(&ex.req, node.ucAnalogChannels);
        if (node.isHaveCoinInput) amJvspReqCoinInput(&ex.req, node.ucCoinSlots);
    }
}

// Passes one node's coin words to the credit side given by which. After a failed coin decode the
// update is left out, so old words are not counted as a new reading.
void executeUpdateCreditJvs(Manager::NODE_NUMBER record, unsigned char which) {
    if (!Manager::_bUseCredit) return;
    const Manager::__sNodeInfo* node = Manager::getNodeInfo(record);
    if (node == nullptr || node->slCoinResult < 0) return;
    uint32_t flags = 0;
    // Bit 0x40 of each player's first switch byte becomes a flag of its own; both down give 0x30.
    if (node->ucSw[0][0] & 0x40) flags |= 0x10;
    if (node->ucSw[1][0] & 0x40) flags |= 0x20;
    // Only the words of slots 1 and 2 are kept.
    uint32_t slots = node->ucCoinSlots < 2 ? node->ucCoinSlots : 2;
    amCreditUpdate(which, slots, node->usCoin, flags);
}

// Handles at most one event per call, and has to run after executeReqPre so that the decrement
// goes into a fresh packet.
void executeUpdateCreditEvent() {
    if (!Manager::_bUseCredit) return;
    if (!g_event.pending) {
        const AM_CREDIT_EVENT* e = amCreditGetEvent();
        if (e == nullptr) return;
        // Copied, because the event may have to wait over several calls.
        g_event.event = *e;
        g_event.pending = true;
    }
    const AM_CREDIT_EVENT& e = g_event.event;
    if (e.kind != AM_CREDIT_EVENT_COIN_DECREMENT) {
        // Meter pulses belong to the base board's own coin path, which is
        // not in use here: reported and dropped, so later events still flow.
        _sDebug::putConsole("Credit Event - Unknown [%X]\n", e.kind);
        g_event.pending = false;
        return;
    }
    _sDebug::putConsole("Credit Event - CoinDecrement [%X][%X][%X]", e.arg[0], e.arg[1], e.arg[2]);
    uint8_t address = e.arg[0] == 2 ? JvsNodeSecondary : JvsNodePrimary;
    int32_t i = getNodeIndex(address);
    // Without such a node the event stays pending and is tried again after the next answers.
    if (i < 0) return;
    // A refused decrement stays pending too, so it goes into a later packet instead of being lost.
    if (amJvspReqCoinDecrement(&JvsNode[i].req, static_cast<uint8_t>(e.arg[1]), static_cast<uint16_t>(e.arg[2])) == 0) {
        g_event.pending = false;
    }
}

// Reads the push switches into out, or 0 on failure, so that a failed read looks like released
// switches. The first failure also starts the library; the new state shows at the next call, while
// this one still returns the error.
int32_t PushSwExec(unsigned char& out) {
    uint8_t data = 0;
    int32_t r = amDipswGetData(&data);
    if (r >= 0) {
        out = data;
        return r;
    }
    out = 0;
    _sDebug::putConsole("PushSwExec: ret=%d", r);
    if (!g_dipswInitTried) {
        g_dipswInitTried = true;
        _sDebug::putConsole("please call amDipswInit()");
        amDipswInit();
    }
    return r;
}

// Turns a link address into a record number, or -1. The test for more than 0 keeps address 0 from
// matching an unused record.
int32_t getNodeIndex(long address) {
    for (int32_t i = 0; i < kRecords; ++i) {
        if (Manager::nodeList[i].slAddress > 0 && Manager::nodeList[i].slAddress == address) return i;
    }
    return -1;
}
