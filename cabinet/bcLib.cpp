// The base board's command channel (new interface), its start, the version
// texts, the log, the timers and the backup SRAM copies.
#include "cabinet/bcLib.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cabinet/bcLibInternal.h"
#include "cabinet/bcShm.h"

// Opens the base board's node, chooses between two driver interfaces and carries commands, answers
// and SRAM copies over it. bcLibInit must succeed before commands are sent: it pins the device
// set, reads the driver version, and sets s_bUse015ioctl, by which bcSendBaseCommand and bcWaitAck
// either talk to the driver directly or hand over to the slot-based functions. Commands are
// serialised by s_sem and SRAM copies by s_semSram.
const char* bcLibVersion = "\nbcLib Ver.0.20 Build:" __DATE__ " " __TIME__ "\n";
int32_t bcLibDebugLevel = 0;

// -1 means that the channel is not started; bcLibInit and bcLibExit test it.
int g_fdBb = -1;
uint32_t s_DrvVer = 0;
int s_bUse015ioctl = 0;
// No bits are set at first, so bcLog prints nothing until bcSetLogMask is called.
uint32_t s_logMask = 0;

namespace {

device::Devices s_devices{};
bool s_captured = false;
struct timeval s_tv[256];

}  // namespace

namespace bcinternal {

// Plain mutexes, usable before the first start and after the last exit.
pthread_mutex_t s_sem = PTHREAD_MUTEX_INITIALIZER;
// Separate from s_sem, which a waiting caller holds for its whole wait, so SRAM copies need not
// wait for a command's answer.
pthread_mutex_t s_semSram = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t s_semShm = PTHREAD_MUTEX_INITIALIZER;

// Between start and exit this gives the set pinned by capture(), so the descriptor is used with
// the same node that opened it.
device::Devices devices() { return s_captured ? s_devices : device::devices(); }

void capture(const device::Devices& d) {
    s_devices = d;
    s_captured = true;
}

void release() {
    s_captured = false;
    s_devices = device::Devices{};
}

uint64_t nowUs() { return devices().clock->nowUs(); }
void sleepMs(uint32_t ms) { devices().clock->sleepMs(ms); }
bool expired(uint64_t startUs, uint32_t limitMs) {
    // The limit itself still counts as in time: with 10 ms, 10000 us has not expired and 10001 us
    // has.
    return nowUs() - startUs > static_cast<uint64_t>(limitMs) * 1000u;
}

void copyReturns(const uint32_t* answer, uint32_t* out, uint32_t flags) {
    if (!out) return;
    uint32_t n = flags & BC_WAIT_COPY_MASK;
    // Counts from 2 to 6 are taken as given, and anything else means one word. Return words start
    // at word 2, so a count of 6 ends at word 7, the last of the 32-byte block.
    if (n < 2 || n > 6) n = 1;
    for (uint32_t i = 0; i < n; ++i) out[i] = answer[2 + i];
}

}  // namespace bcinternal

using namespace bcinternal;

// ---- start and stop -----------------------------------------------------------

int32_t bcLibInit() {
    // A second start without an exit changes nothing and reports success.
    if (g_fdBb >= 0) return 1;
    capture(device::devices());
    device::BaseBoardNode* node = devices().node;
    g_fdBb = node->open(qbb::kNodePath, O_RDWR);
    if (g_fdBb < 0) {
        g_fdBb = -1;
        release();
        return 0;
    }
    uint8_t v[4] = {0, 0, 0, 0};
    // If the driver refuses the query or gives four zero bytes, the version becomes 0. Otherwise
    // the first byte is the highest: 01 02 03 04 gives 0x01020304.
    if (node->ioctl(g_fdBb, qbb::kIoctlDriverVersion, reinterpret_cast<uintptr_t>(v)) < 0 ||
        (v[0] | v[1] | v[2] | v[3]) == 0)
        s_DrvVer = 0;
    else
        s_DrvVer = static_cast<uint32_t>(v[0]) << 24 | static_cast<uint32_t>(v[1]) << 16 |
                   static_cast<uint32_t>(v[2]) << 8 | v[3];
    // The interface must be chosen before the clean-up below, which does nothing when the new
    // interface is in use.
    bcChangeDriverInterface(s_DrvVer);
    if (!bcShmInit() || node->ioctl(g_fdBb, qbb::kIoctlStartChannel, 0) < 0) {
        // A failed start undoes everything up to here, so bcLibInit can simply be called again.
        node->close(g_fdBb);
        g_fdBb = -1;
        release();
        return 0;
    }
    bcCleanUpTargetCommandArea();
    return 1;
}

int32_t bcLibExit() {
    // The close has to come before release(), while devices() still gives the node that opened the
    // descriptor.
    if (g_fdBb >= 0) devices().node->close(g_fdBb);
    g_fdBb = -1;
    release();
    return 1;
}

uint32_t bcGetDriverVersion() { return s_DrvVer; }

// Only the upper 16 bits are compared, so 0x00150001 satisfies a request for 0x00150900.
int32_t bcCheckDriverVersion(uint32_t a, uint32_t b) { return (a & 0xFFFF0000u) >= (b & 0xFFFF0000u) ? 1 : 0; }

void bcChangeDriverInterface(uint32_t version) {
    if (bcCheckDriverVersion(version, BC_DRIVER_VERSION_015)) {
        s_bUse015ioctl = 1;
    } else {
        s_bUse015ioctl = 0;
        bcCleanUpTargetCommandArea();
    }
}

void bcCleanUpTargetCommandArea() {
    if (s_bUse015ioctl || g_fdBb < 0) return;
    device::BaseBoardNode* node = devices().node;
    BC_ACK_BLOCK scratch;
    // Throws away waiting answers until none arrives for 200 ms, so that leftovers are not taken
    // for answers to new commands.
    while (node->waitReadable(g_fdBb, 200) == 1) {
        // A readable node that will not hand over a block would spin here.
        if (node->ioctl(g_fdBb, qbb::kIoctlReadTargetCommand, reinterpret_cast<uintptr_t>(&scratch)) < 0) break;
    }
}

// ---- sending and waiting ------------------------------------------------------

int32_t bcSendBaseCommand(const BC_CMD_BLOCK* block) {
    if (!block) return -1;
    if (!s_bUse015ioctl) return bcWriteHostCommand(block);
    pthread_mutex_lock(&s_sem);
    // The driver writes its reply into the block, so it works on a copy and the caller's block
    // stays unchanged.
    BC_CMD_BLOCK b = *block;
    int32_t r = devices().node->ioctl(g_fdBb, qbb::kIoctlSendCommand, reinterpret_cast<uintptr_t>(&b));
    pthread_mutex_unlock(&s_sem);
    // On success the driver sets kAnsweredBit in word 0. With that bit removed, the word is the id
    // that bcWaitAck expects.
    if (r < 0 || !(b.word[0] & qbb::kAnsweredBit)) return -1;
    return static_cast<int32_t>(b.word[0] & ~qbb::kAnsweredBit);
}

int32_t bcWaitAck(int32_t id, uint32_t* out, uint32_t flags) {
    // Any negative id is a failed send, not a command: refuse it before it
    // reaches the driver or the slot tables.
    if (id < 0) {
        bcLog(1, "[%s] ID=%08X\n", "bcWaitAck", static_cast<uint32_t>(id));
        return BC_ERR_BAD_ID;
    }
    if (!s_bUse015ioctl) return bcWaitAckOld(id, out, flags);

    device::BaseBoardNode* node = devices().node;
    pthread_mutex_lock(&s_sem);
    uint64_t start = nowUs();
    int32_t result;
    for (;;) {
        BC_ACK_BLOCK ack{};
        // The block is rebuilt on every pass because the driver overwrites it; word 0 names the
        // command being asked about.
        ack.word[0] = static_cast<uint32_t>(id);
        if (node->ioctl(g_fdBb, qbb::kIoctlWaitAck, reinterpret_cast<uintptr_t>(&ack)) < 0) {
            result = BC_ERR_BAD_ID;
        } else if (ack.word[0] & qbb::kAnsweredBit) {
            result = static_cast<int32_t>(ack.word[1]);
            copyReturns(ack.word, out, flags);
        } else {
            result = 0;
        }
        // With BC_WAIT_POLL the loop ends after one pass, and 0 then means no answer yet. Without
        // it, 0 repeats the question until the limit.
        if ((flags & BC_WAIT_POLL) || result != 0) break;
        if (expired(start, kBcWaitLimitMs)) {
            bcLog(1, "[%s] timeout ID=%08X\n", "bcWaitAck", static_cast<uint32_t>(id));
            result = BC_ERR_TIMEOUT;
            break;
        }
    }
    pthread_mutex_unlock(&s_sem);
    return result;
}

// ---- version texts ------------------------------------------------------------

void bcGetVersionString(const uint8_t* b, char* text) {
    // The text buffer must hold at least 32 bytes. Null version bytes give an empty text.
    if (!text) return;
    text[0] = 0;
    if (!b) return;
    const size_t n = 32;
    // The digits are printed in hex, with a lowercase letter in the third byte as a suffix: 01 23
    // 61 gives 1.23a.
    if (b[0] != 0 || b[1] > 0x0F) {
        if (b[2] >= 'a' && b[2] <= 'z')
            std::snprintf(text, n, "%x.%02x%c", b[0], b[1], b[2]);
        else
            std::snprintf(text, n, "%x.%02x", b[0], b[1]);
    } else if (b[1] >= 1) {
        // For example, 00 05 12 34 gives 0.05 (00051234).
        std::snprintf(text, n, "%x.%02x (%02x%02x%02x%02x)", 0u, b[1], 0u, b[1], b[2], b[3]);
    } else if (b[3] != 0) {
        // The last byte follows a dash only when it is not zero: 00 00 02 07 gives 0.0.2-7, and 00
        // 00 02 00 gives 0.0.2.
        std::snprintf(text, n, "%hhx.%hhx.%hhx-%hhx", static_cast<unsigned char>(0), static_cast<unsigned char>(0),
                      b[2], b[3]);
    } else {
        std::snprintf(text, n, "%hhx.%hhx.%hhx", static_cast<unsigned char>(0), static_cast<unsigned char>(0), b[2]);
    }
}

void bcGetRevisionString(const uint8_t* b, char* text) {
    if (!text) return;
    text[0] = 0;
    // Printed in decimal, unlike the version digits: a last byte of 0x10 gives 16.
    if (b) std::snprintf(text, 32, "%u", b[3]);
}

void bcGetBasefirmDateString(const uint8_t* b, char* text) {
    if (!text) return;
    text[0] = 0;
    // The bytes are read as hex digits, so 20 05 11 03 gives 2005/11/3.
    if (b) std::snprintf(text, 32, "%02hhx%02hhx/%hhx/%hhx", b[0], b[1], b[2], b[3]);
}

// ---- log and timers -------------------------------------------------------------

void bcLog(uint32_t mask, const char* format, ...) {
    // One bit shared with the log mask is enough to print. Messages are cut to 255 characters.
    if (!(mask & s_logMask) || !format) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::printf("(BC):%s", text);
    std::fflush(stdout);
}

uint32_t bcSetLogMask(uint32_t mask) {
    // The former mask is returned so that a caller can restore it later.
    uint32_t previous = s_logMask;
    s_logMask = mask;
    return previous;
}

void bcStartTime(int32_t n) {
    if (n < 0 || n > 255) return;
    gettimeofday(&s_tv[n], nullptr);
}

// Gives the microseconds since bcStartTime was called with the same number, or 0 for a number
// outside 0 to 255.
int32_t bcSnapTime(int32_t n) {
    if (n < 0 || n > 255) return 0;
    struct timeval now;
    gettimeofday(&now, nullptr);
    return bcSubTv(&now, &s_tv[n]);
}

int32_t bcSnapTimeP(int32_t n) { return bcSnapTime(n); }

int32_t bcSubTv(const struct timeval* a, const struct timeval* b) {
    if (!a || !b) return 0;
    // The difference is computed in 64 bits; the 32-bit result covers about 2147 seconds either
    // way.
    int64_t us = (static_cast<int64_t>(a->tv_sec) - b->tv_sec) * 1000000 + (a->tv_usec - b->tv_usec);
    return static_cast<int32_t>(us);
}

int32_t bcCmdTimeout(const struct timeval* a, const struct timeval* b) {
    if (!a || !b) return 0;
    int64_t sec = static_cast<int64_t>(a->tv_sec) - b->tv_sec;
    int64_t usec = static_cast<int64_t>(a->tv_usec) - b->tv_usec;
    // Borrows a second when the microseconds go negative: 5.1 s minus 3.9 s starts as 2 s and
    // -800000 us, and becomes 1 s and 200000 us, or 1200 ms.
    if (usec < 0) {
        sec -= 1;
        usec += 1000000;
    }
    return sec * 1000 + usec / 1000 > kBcWaitLimitMs ? 1 : 0;
}

// ---- backup SRAM ----------------------------------------------------------------

namespace {

bool aligned(uint32_t offset, const void* buffer, uint32_t length) {
    // Offset, length and buffer address must all be multiples of 4. The upper bound keeps the
    // length positive when it is returned as int32_t.
    return ((offset | length) & 3) == 0 && (reinterpret_cast<uintptr_t>(buffer) & 3) == 0 && length <= 0x7FFFFFFFu;
}

}  // namespace

// The driver's answer decides: a refused copy is a failure, not its length.
int32_t bcSramCopyTo(uint32_t sramOffset, const void* source, uint32_t length) {
    if (!aligned(sramOffset, source, length)) return -1;
    qbb::SramWriteRequest r{sramOffset, reinterpret_cast<uintptr_t>(source), length};
    pthread_mutex_lock(&s_semSram);
    int32_t rc = devices().node->ioctl(g_fdBb, qbb::kIoctlSramWrite, reinterpret_cast<uintptr_t>(&r));
    pthread_mutex_unlock(&s_semSram);
    return rc < 0 ? -1 : static_cast<int32_t>(length);
}

int32_t bcSramCopyFrom(void* destination, uint32_t sramOffset, uint32_t length) {
    if (!aligned(sramOffset, destination, length)) return -1;
    // The read request begins with the destination and the write request with the SRAM offset, so
    // the two initialisers are not interchangeable.
    qbb::SramReadRequest r{reinterpret_cast<uintptr_t>(destination), sramOffset, length};
    pthread_mutex_lock(&s_semSram);
    int32_t rc = devices().node->ioctl(g_fdBb, qbb::kIoctlSramRead, reinterpret_cast<uintptr_t>(&r));
    pthread_mutex_unlock(&s_semSram);
    return rc < 0 ? -1 : static_cast<int32_t>(length);
}

int32_t bcSramSet(uint32_t sramOffset, uint8_t value, uint32_t length) {
    alignas(4) uint8_t pattern[4] = {value, value, value, value};
    if (!aligned(sramOffset, pattern, length)) return -1;
    device::BaseBoardNode* node = devices().node;
    int32_t result = static_cast<int32_t>(length);
    pthread_mutex_lock(&s_semSram);
    // Writes the pattern one word at a time under a single lock. If a write fails, the result is
    // -1 and the words before it stay changed.
    for (uint32_t done = 0; done < length; done += 4) {
        qbb::SramWriteRequest r{sramOffset + done, reinterpret_cast<uintptr_t>(pattern), 4};
        if (node->ioctl(g_fdBb, qbb::kIoctlSramWrite, reinterpret_cast<uintptr_t>(&r)) < 0) {
            result = -1;
            break;
        }
    }
    pthread_mutex_unlock(&s_semSram);
    return result;
}
