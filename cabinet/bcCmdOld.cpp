// The base board's command channel on drivers before 0.15: commands go to
// numbered slots of the host command area, answers come back one 32-byte
// block at a time and wait in a table until their caller collects them.
#include <pthread.h>

#include <cstring>

#include "cabinet/bcLib.h"
#include "cabinet/bcLibInternal.h"

// Runs the command channel by slot number. bcWriteHostCommand reserves a slot, stamps it into the
// block's first word and returns it as the command id; bcWaitAckOld reads answer blocks, files
// them by the slot they name and releases the slot once its caller has the result. The two bit
// sets and the table are shared by all callers, and sending and waiting change them under s_sem.
const char* bcCmdOldVersion = "\nbcCmdOld Ver.0.16 Build:" __DATE__ " " __TIME__ "\n";
int32_t bcCmdOldDebugLevel = 0;

// A bit is set from the moment a command takes its slot until its answer is collected or the send
// fails.
uint32_t s_vecBcLock = 0;
// A set bit means that the table holds an answer not yet collected.
uint32_t s_vecBcRecv = 0;
BC_ACK_BLOCK s_aBcRecvBuf[128];

using namespace bcinternal;

namespace {

constexpr uint32_t kHostBusyLimitUs = 4999;
constexpr int32_t kTargetWaitMs = 10000;

// Slots that differ by a multiple of 32 share a bit: 5, 37, 69 and 101 all map to bit 5. At most
// 32 commands can therefore be outstanding, across both slot ranges together.
uint32_t slotBit(int32_t slot) { return 1u << (static_cast<uint32_t>(slot) % 32u); }

}  // namespace

void bcLibInitOld() {
    s_vecBcLock = 0;
    s_vecBcRecv = 0;
    std::memset(s_aBcRecvBuf, 0, sizeof(s_aBcRecvBuf));
}

// Takes no lock itself; bcWaitAckOld calls it with s_sem held.
void bcCmdUnlock(int32_t slot) {
    if (slot < 0 || slot > 127) return;
    s_vecBcLock &= ~slotBit(slot);
    s_vecBcRecv &= ~slotBit(slot);
    s_aBcRecvBuf[slot].word[0] = 0;
}

int32_t bcWriteHostCommand(const BC_CMD_BLOCK* block) {
    if (!block) return -1;
    device::BaseBoardNode* node = devices().node;
    pthread_mutex_lock(&s_sem);

    uint64_t first = nowUs();
    for (;;) {
        // Starting at -1 makes a status that the driver did not fill in count as busy.
        int32_t status = -1;
        if (node->ioctl(g_fdBb, qbb::kIoctlHostCommandStatus, reinterpret_cast<uintptr_t>(&status)) >= 0 && status >= 0)
            break;
        if (nowUs() - first > kHostBusyLimitUs) {
            pthread_mutex_unlock(&s_sem);
            return BC_ERR_HOST_BUSY;
        }
    }

    uint32_t code = block->word[0] & qbb::kCodeMask;
    // Codes with a bit set in 0xF000 search from slot 64, the others from 0. A code of 0x1002
    // starts at 64, and 0x0102 at 0.
    int32_t base = (code & 0xF000u) ? 64 : 0;
    int32_t slot = -1;
    for (int32_t s = base; s < base + 64; ++s) {
        if (!(s_vecBcLock & slotBit(s))) {
            slot = s;
            break;
        }
    }
    if (slot < 0) {
        // Every slot bit is taken by an answer nobody collected yet.
        pthread_mutex_unlock(&s_sem);
        return BC_ERR_NO_SLOT;
    }

    s_vecBcLock |= slotBit(slot);
    BC_CMD_BLOCK b = *block;
    b.word[0] = code | qbb::kRequestBit | ((static_cast<uint32_t>(slot) << qbb::kSlotShift) & qbb::kSlotMask);
    if (node->ioctl(g_fdBb, qbb::kIoctlWriteHostCommand, reinterpret_cast<uintptr_t>(&b)) < 0) {
        s_vecBcLock &= ~slotBit(slot);
        pthread_mutex_unlock(&s_sem);
        return -1;
    }
    pthread_mutex_unlock(&s_sem);
    return slot;
}

int32_t bcFdRead(int fd, void* buffer, int32_t length) {
    if (length <= 0) return 1;
    if (!buffer) return 0;
    device::BaseBoardNode* node = devices().node;
    auto* out = static_cast<uint8_t*>(buffer);
    for (int32_t done = 0; done < length; done += 32) {
        if (node->waitReadable(fd, kTargetWaitMs) != 1) return 0;
        // Through a whole block, so a length that is not a multiple of 32
        // never writes past the caller's buffer.
        BC_ACK_BLOCK block;
        if (node->ioctl(fd, qbb::kIoctlReadTargetCommand, reinterpret_cast<uintptr_t>(&block)) < 0) return 0;
        // For a length of 40 the first block gives 32 bytes and the second the remaining 8.
        int32_t n = length - done < 32 ? length - done : 32;
        std::memcpy(out + done, &block, static_cast<size_t>(n));
    }
    return 1;
}

int32_t bcReadTargetCommand() {
    BC_ACK_BLOCK block;
    if (!bcFdRead(g_fdBb, &block, static_cast<int32_t>(sizeof(block)))) return 0;
    int32_t slot = static_cast<int32_t>((block.word[0] & qbb::kSlotMask) >> qbb::kSlotShift);
    s_aBcRecvBuf[slot] = block;
    s_vecBcRecv |= slotBit(slot);
    return 1;
}

int32_t bcWaitAckOld(int32_t slot, uint32_t* out, uint32_t flags) {
    if (slot < 0 || slot > 127) return BC_ERR_BAD_SLOT;
    pthread_mutex_lock(&s_sem);
    uint64_t start = nowUs();
    int32_t result;
    for (;;) {
        // The block read may belong to another slot, in which case it waits in the table for its
        // own caller. The read's result is ignored because the wanted answer may have been filed
        // earlier. Even a polling call can wait here for up to kTargetWaitMs.
        bcReadTargetCommand();
        result = 0;
        if (s_vecBcRecv & slotBit(slot)) {
            result = static_cast<int32_t>(s_aBcRecvBuf[slot].word[1]);
            copyReturns(s_aBcRecvBuf[slot].word, out, flags);
            bcCmdUnlock(slot);
        }
        if ((flags & BC_WAIT_POLL) || result != 0) break;
        if (expired(start, kBcWaitLimitMs)) {
            bcLog(1, "[%s] timeout SLOT=%d\n", "bcWaitAckOld", slot);
            result = BC_ERR_TIMEOUT;
            break;
        }
    }
    pthread_mutex_unlock(&s_sem);
    return result;
}
