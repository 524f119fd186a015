// The JVS link through the base board: reset and addressing by the sense
// line, a pool of request slots in the shared-memory window, requests sent as
// the JVS update command and answers taken back and checked.
#include <pthread.h>

#include <cstring>

#include "cabinet/amJvs.h"
#include "cabinet/amJvsInternal.h"
#include "cabinet/amLib.h"
#include "cabinet/amMisc.h"
#include "cabinet/bcCmd.h"
#include "cabinet/bcLib.h"
#include "cabinet/bcLibInternal.h"
#include "cabinet/bcShm.h"

const char* amJvsVersion = "\namJvs Ver.0.10 Build:" __DATE__ " " __TIME__ "\n";
int32_t amJvsDebugLevel = 0;

namespace {

constexpr uint32_t kSlots = 64;
constexpr uint32_t kBlockSize = 256;
// The standard's largest link; the addressing gives up beyond it.
constexpr uint32_t kMaxNodes = 31;

struct AM_JVS_CONTEXT {
    int32_t initialised;
    // Statically initialised and never destroyed: the started-flag query
    // may come before the first start and after the last stop.
    pthread_mutex_t mutex;
    int32_t nodes;
};

struct AM_JVS_SLOT {
    uint32_t request;   // window offset of the escaped request
    uint32_t answer;    // window offset of the answer
    int32_t busy;
    int32_t id;
    int32_t node;
};

AM_JVS_CONTEXT amJvsContext = {0, PTHREAD_MUTEX_INITIALIZER, 0};
AM_JVS_SLOT bc_buf[kSlots];
// The slots hold their window blocks (from the start to the stop).
bool s_blocks = false;

class Lock {
public:
    Lock() { pthread_mutex_lock(&amJvsContext.mutex); }
    ~Lock() { pthread_mutex_unlock(&amJvsContext.mutex); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

void resetSlot(AM_JVS_SLOT& s) {
    s.busy = 0;
    s.id = -1;
    s.node = 0;
}

// Under the lock.
void releaseBlocksLocked() {
    for (AM_JVS_SLOT& s : bc_buf) {
        if (s.request) bcShmFree(s.request);
        if (s.answer) bcShmFree(s.answer);
        s.request = s.answer = 0;
        resetSlot(s);
    }
    s_blocks = false;
}

// Under the lock; false when the window could not give every block.
bool takeBlocksLocked() {
    for (AM_JVS_SLOT& s : bc_buf) {
        s.request = bcShmAlloc(kBlockSize);
        s.answer = bcShmAlloc(kBlockSize);
        resetSlot(s);
        if (!s.request || !s.answer) {
            releaseBlocksLocked();
            return false;
        }
    }
    s_blocks = true;
    return true;
}

int32_t channelFailure(int32_t r) {
    if (r >= -9) return AM_JVS_ERR_CHANNEL;
    if (r >= -19) return AM_JVS_ERR_CHANNEL2;
    if (r >= -29) return AM_JVS_ERR_PARAM;
    return AM_JVS_ERR_RANGE;
}

// Polls the receive until it has an outcome, within the channel's wait limit.
int32_t receiveOutcome(const AM_JVS_REQ* request, AM_JVS_ACK* answer) {
    uint64_t start = bcinternal::nowUs();
    for (;;) {
        int32_t r = amJvsRecvAcknowledge(request, answer);
        if (r != AM_JVS_NOT_YET) return r;
        if (bcinternal::expired(start, kBcWaitLimitMs)) return AM_JVS_ERR_CHANNEL;
    }
}

int32_t failStart() {
    Lock lock;
    releaseBlocksLocked();
    amJvsContext.initialised = 0;
    amJvsContext.nodes = 0;
    return AM_JVS_ERR_FAIL;
}

int32_t started(int32_t nodes) {
    Lock lock;
    amJvsContext.nodes = nodes;
    amJvsContext.initialised = 1;
    return 0;
}

}  // namespace

// ---- start and stop ------------------------------------------------------------

int32_t amJvsInit() {
    {
        Lock lock;
        if (amJvsContext.initialised) return AM_JVS_ERR_FAIL;
        amjvsinternal::setMakerUnique(nullptr);
        amJvsContext.nodes = 0;
        if (s_blocks) releaseBlocksLocked();
    }
    if (!amLibIsBasebdAvailable()) return failStart();
    {
        Lock lock;
        if (!takeBlocksLocked()) return failStart();
    }

    AM_JVS_REQ request;
    AM_JVS_ACK answer;
    for (int32_t i = 0; i < 2; ++i) {
        amJvspClearPacket(&request, 0);
        if (amJvspReqReset(&request) != 0) {
            amDebugSay(amJvsDebugLevel, "amJvsReqReset() : NG\n");
            return failStart();
        }
        if (amJvsSendRequest(&request) != 0) {
            amDebugSay(amJvsDebugLevel, "amJvsSendRequest() : NG\n");
            return failStart();
        }
        // Nobody answers a reset; whatever comes back is not judged.
        receiveOutcome(&request, &answer);
        bcinternal::sleepMs(1000);
    }

    uint32_t sense = 0;
    if (amJvsGetSense(&sense) != 0) {
        amDebugSay(amJvsDebugLevel, "amJvsGetSense() : NG\n");
        return failStart();
    }
    if (sense == AM_JVS_SENSE_NO_BOARD) {
        amDebugSay(amJvsDebugLevel, "No JVS I/O Board\n");
        return started(0);
    }
    if (sense == AM_JVS_SENSE_ADDRESSED) {
        amDebugSay(amJvsDebugLevel, "Reset Error1\n");
        return failStart();
    }
    if (sense != AM_JVS_SENSE_UNADDRESSED) {
        amDebugSay(amJvsDebugLevel, "Reset Error2\n");
        return failStart();
    }
    for (uint32_t n = 1; n <= kMaxNodes; ++n) {
        amJvspClearPacket(&request, 0);
        if (amJvspReqAddressSet(&request, static_cast<uint8_t>(n)) != 0) {
            amDebugSay(amJvsDebugLevel, "Failed amJvsReqAddressSet()\n");
            return failStart();
        }
        if (amJvsSendRequest(&request) != 0) {
            amDebugSay(amJvsDebugLevel, "amJvsSendRequest() : NG\n");
            return failStart();
        }
        if (receiveOutcome(&request, &answer) < 0) {
            amDebugSay(amJvsDebugLevel, "amJvsRecvAcknowledge() : NG\n");
            return failStart();
        }
        if (amJvsGetSense(&sense) != 0) {
            amDebugSay(amJvsDebugLevel, "amJvsGetSense() : NG\n");
            return failStart();
        }
        if (sense == AM_JVS_SENSE_ADDRESSED) return started(static_cast<int32_t>(n));
        if (sense == AM_JVS_SENSE_NO_BOARD) return failStart();
    }
    // More nodes than a link can have: something keeps the sense line up.
    return failStart();
}

int32_t amJvsExit() {
    Lock lock;
    if (!amJvsContext.initialised) return AM_JVS_ERR_NOT_INIT;
    amjvsinternal::setMakerUnique(nullptr);
    amJvsContext.initialised = 0;
    amJvsContext.nodes = 0;
    releaseBlocksLocked();
    return 0;
}

int32_t amJvsCheckInit() {
    Lock lock;
    return amJvsContext.initialised;
}

int32_t amJvsGetNodes() {
    Lock lock;
    if (!amJvsContext.initialised) return AM_JVS_ERR_NOT_INIT;
    return amJvsContext.nodes;
}

// ---- exchanges -----------------------------------------------------------------

int32_t amJvsSendRequest(const AM_JVS_REQ* request) {
    if (!request) return AM_JVS_ERR_PARAM;
    Lock lock;
    for (uint32_t k = 0; k < 256 && request->cmdIndex[k] != 0; ++k) {
        uint8_t code = request->frame[request->cmdIndex[k]];
        if (code != 0xF0 && code != 0xF1 && !amJvsContext.initialised) return AM_JVS_ERR_NOT_INIT;
    }
    // Reset and address set may go out during the start, once the slots
    // hold their blocks; never before.
    if (!s_blocks) return AM_JVS_ERR_NOT_INIT;

    uint8_t escaped[2 * 256];
    uint32_t n = 0;
    if (request->length > 0) {
        escaped[n++] = request->frame[0];
        for (uint32_t i = 1; i < request->length; ++i) {
            uint8_t b = request->frame[i];
            if (b == AM_JVS_SYNC || b == AM_JVS_MARK) {
                escaped[n++] = AM_JVS_MARK;
                escaped[n++] = static_cast<uint8_t>(b - 1);
            } else {
                escaped[n++] = b;
            }
        }
    }
    // A packet not built by the helpers may pass the block once escaped.
    if (n > 255) return AM_JVS_ERR_OVERFLOW;

    AM_JVS_SLOT* slot = nullptr;
    for (AM_JVS_SLOT& s : bc_buf) {
        if (!s.busy) {
            slot = &s;
            break;
        }
    }
    if (!slot) return AM_JVS_ERR_RANGE;
    slot->busy = 1;
    slot->node = request->node;
    if (n > 0 && bcShmCopyTo(slot->request, escaped, n) != static_cast<int32_t>(n)) {
        resetSlot(*slot);
        return AM_JVS_ERR_CHANNEL;
    }
    slot->id = bcCmdJvsUpdateReq(slot->request, n, slot->answer, kBlockSize);
    return 0;
}

int32_t amJvsRecvAcknowledge(const AM_JVS_REQ* request, AM_JVS_ACK* answer) {
    if (!request || !answer) return AM_JVS_ERR_PARAM;
    uint8_t raw[kBlockSize];
    uint32_t n = 0;
    {
        Lock lock;
        AM_JVS_SLOT* slot = nullptr;
        for (AM_JVS_SLOT& s : bc_buf) {
            if (s.busy && s.node == request->node) {
                slot = &s;
                break;
            }
        }
        if (!slot) return AM_JVS_ERR_NO_REQUEST;
        uint32_t at = 0, length = 0;
        int32_t r = bcCmdJvsUpdateRet(slot->id, &at, &length);
        if (r == 0) return AM_JVS_NOT_YET;
        if (r < 0) {
            resetSlot(*slot);
            return channelFailure(r);
        }
        // The board names where its answer lies and how long it is; never
        // more than the block the request offered.
        n = length < kBlockSize ? length : kBlockSize;
        int32_t copied = n > 0 ? bcShmCopyFrom(raw, at, n) : 0;
        resetSlot(*slot);
        if (copied != static_cast<int32_t>(n)) return AM_JVS_ERR_CHANNEL;
    }

    return amjvsinternal::takeAnswer(raw, n, request, answer);
}

namespace amjvsinternal {

int32_t takeAnswer(const uint8_t* raw, uint32_t n, const AM_JVS_REQ* request, AM_JVS_ACK* answer) {
    if (!raw || !request || !answer) return AM_JVS_ERR_PARAM;
    if (n > 256) n = 256;
    if (n == 0 || raw[0] != AM_JVS_SYNC) {
        amDebugSay(amJvsDebugLevel, "Ack SYNC Code Error\n");
        answer->length = 0;
        return AM_JVS_ERR_ACK;
    }
    // Unescape into the answer's frame.
    uint32_t m = 0;
    answer->frame[m++] = raw[0];
    for (uint32_t i = 1; i < n;) {
        uint8_t b = raw[i++];
        if (b == AM_JVS_MARK) {
            if (i >= n) {
                answer->length = static_cast<uint8_t>(m);
                return AM_JVS_ERR_ACK;   // ends inside an escape
            }
            b = static_cast<uint8_t>(raw[i++] + 1);
        }
        answer->frame[m++] = b;
    }
    if (m > 255) {
        answer->length = 0;
        return AM_JVS_ERR_ACK;
    }
    answer->length = static_cast<uint8_t>(m);
    // SYNC, destination, length, status and SUM at least; addressed to the
    // master; its length byte counting exactly the bytes that came.
    const uint8_t* f = answer->frame;
    if (m < 5 || f[1] != 0x00 || f[2] != m - 3) return AM_JVS_ERR_ACK;
    uint8_t sum = 0;
    for (uint32_t i = 1; i + 1 < m; ++i) sum = static_cast<uint8_t>(sum + f[i]);
    if (sum != f[m - 1] || f[3] != 1) return AM_JVS_ERR_ACK;
    int32_t e = amJvspMakeReportIndex(request, answer);
    return e < 0 ? e : 0;
}

}  // namespace amjvsinternal

int32_t amJvsGetSense(uint32_t* code) {
    if (!code) return AM_JVS_ERR_PARAM;
    int32_t id = bcCmdJvsSenseReq();
    if (id < 0) return AM_JVS_ERR_FAIL;
    uint64_t start = bcinternal::nowUs();
    uint32_t out = 0;
    int32_t r;
    while ((r = bcCmdJvsSenseRet(id, &out)) == 0) {
        if (bcinternal::expired(start, kBcWaitLimitMs)) return AM_JVS_ERR_FAIL;
    }
    if (r < 0) return AM_JVS_ERR_FAIL;
    *code = out;
    return 0;
}
