// The emulated base board behind "/dev/qbb".
#include <errno.h>
#include <sys/mman.h>

#include <cstring>
#include <ctime>

#include "emu/board/Cabinet.h"
#include "emu/board/StateFiles.h"

namespace emu {
namespace {

bool inRange(uint32_t offset, uint32_t length, uint32_t size) {
    return offset <= size && length <= size - offset;
}

void putLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

void VirtualClock::advanceTo(uint64_t t) {
    uint64_t cur = now_.load(std::memory_order_acquire);
    while (cur < t && !now_.compare_exchange_weak(cur, t, std::memory_order_acq_rel)) {
    }
}

int64_t VirtualClock::epochSeconds() {
    std::lock_guard<std::mutex> lock(wallMutex_);
    if (!wallSet_) return static_cast<int64_t>(::time(nullptr));
    return wallSeconds_ + static_cast<int64_t>((nowUs() - wallAtUs_) / 1000000u);
}

bool VirtualClock::localTime(int64_t seconds, std::tm* out) {
    if (!out) return false;
    std::lock_guard<std::mutex> lock(wallMutex_);
    if (!wallSet_) {
        time_t t = static_cast<time_t>(seconds);
        return localtime_r(&t, out) != nullptr;
    }
    time_t t = static_cast<time_t>(seconds + utcOffset_);
    return gmtime_r(&t, out) != nullptr;
}

void VirtualClock::setWallTime(int64_t seconds, int32_t utcOffset) {
    std::lock_guard<std::mutex> lock(wallMutex_);
    wallSet_ = true;
    wallSeconds_ = seconds;
    wallAtUs_ = nowUs();
    utcOffset_ = utcOffset;
}

bool VirtualClock::setLocalTime(const std::tm& local) {
    std::tm fields = local;
    fields.tm_isdst = -1;
    std::lock_guard<std::mutex> lock(wallMutex_);
    int32_t offset = utcOffset_;
    if (!wallSet_) {
        // The host's zone at that time becomes the clock's.
        std::tm probe = local;
        probe.tm_isdst = -1;
        time_t t = mktime(&probe);
        std::tm back{};
        if (t == static_cast<time_t>(-1) || !localtime_r(&t, &back)) return false;
        offset = static_cast<int32_t>(back.tm_gmtoff);
    }
    time_t utc = timegm(&fields);
    // timegm moves fields that were out of range: such a time is refused.
    if (fields.tm_year != local.tm_year || fields.tm_mon != local.tm_mon || fields.tm_mday != local.tm_mday ||
        fields.tm_hour != local.tm_hour || fields.tm_min != local.tm_min || fields.tm_sec != local.tm_sec)
        return false;
    wallSet_ = true;
    wallSeconds_ = static_cast<int64_t>(utc) - offset;
    wallAtUs_ = nowUs();
    utcOffset_ = offset;
    return true;
}

BaseBoard::BaseBoard(VirtualClock& clock) : clock_(clock) {
    // Fixed contents of the two information blocks; words 192 and 196 are
    // what the property read picks out.
    for (uint32_t i = 0; i < qbb::kInfoBlockSize; ++i) {
        infoA_[i] = static_cast<uint8_t>(0xA0 ^ i);
        infoB_[i] = static_cast<uint8_t>(0xB0 ^ (i * 3));
    }
    putLe32(infoA_ + 192, 0x00010002u);
    putLe32(infoA_ + 196, 0x20070401u);
    putLe32(infoB_ + 192, 0x00030004u);
    putLe32(infoB_ + 196, 0x20061130u);
    std::memcpy(serial_, "BBEM-01A00000001", 16);
    static const uint8_t a[12] = {0x01, 0x05, 0x00, 0x03, 0x20, 0x07, 0x04, 0x01, 0, 0, 0, 0};
    static const uint8_t b[12] = {0x01, 0x04, 0x00, 0x00, 0x20, 0x06, 0x11, 0x30, 0, 0, 0, 0};
    std::memcpy(firm_[0], a, 12);
    std::memcpy(firm_[1], b, 12);
}

BaseBoard::~BaseBoard() { closeState(); }

bool BaseBoard::openState(const std::string& stateDir, std::string* why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sram_) return true;
    void* w = mmap(nullptr, qbb::kWindowSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (w == MAP_FAILED) {
        if (why) *why = std::string("no memory for the shared window: ") + std::strerror(errno);
        return false;
    }
    window_ = static_cast<uint8_t*>(w);
    sram_ = mapStateMemory(stateDir, kSramFile, qbb::kSramSize, 0x00, why);
    if (sram_) flash_ = mapStateMemory(stateDir, kFlashFile, qbb::kFlashSectorSize, 0xFF, why);
    if (!sram_ || !flash_) {
        unmapStateMemory(sram_, qbb::kSramSize);
        unmapStateMemory(flash_, qbb::kFlashSectorSize);
        munmap(window_, qbb::kWindowSize);
        window_ = nullptr;
        return false;
    }
    return true;
}

void BaseBoard::closeState() {
    std::lock_guard<std::mutex> lock(mutex_);
    unmapStateMemory(sram_, qbb::kSramSize);
    unmapStateMemory(flash_, qbb::kFlashSectorSize);
    if (window_) {
        munmap(window_, qbb::kWindowSize);
        window_ = nullptr;
    }
    nodeFds_.clear();
    procFds_.clear();
    answers_.clear();
    targets_.clear();
    started_ = false;
}

// ---- the driver node ------------------------------------------------------

int32_t BaseBoard::open(const char* path, int32_t flags) {
    (void)flags;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!path || !sram_ || !present_) {
        errno = ENOENT;
        return -1;
    }
    if (std::strcmp(path, qbb::kNodePath) == 0) {
        int32_t fd = nextFd_++;
        nodeFds_.insert(fd);
        return fd;
    }
    if (std::strcmp(path, qbb::kProcPath) == 0 && procEntry_) {
        int32_t fd = nextFd_++;
        procFds_.insert(fd);
        return fd;
    }
    errno = ENOENT;
    return -1;
}

int32_t BaseBoard::close(int32_t fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (nodeFds_.erase(fd) || procFds_.erase(fd)) return 0;
    errno = EBADF;
    return -1;
}

bool BaseBoard::newInterfaceLocked() const {
    uint32_t v = static_cast<uint32_t>(version_[0]) << 24 | static_cast<uint32_t>(version_[1]) << 16;
    return !versionFails_ && v >= 0x150000u;
}

int32_t BaseBoard::ioctl(int32_t fd, uint32_t request, uintptr_t arg) {
    clock_.advanceUs(kRequestTickUs);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isNodeFd(fd)) {
        errno = EBADF;
        return -1;
    }
    if (failing_.count(request)) {
        errno = EIO;
        return -1;
    }
    void* p = reinterpret_cast<void*>(arg);
    switch (request) {
    case qbb::kIoctlDriverVersion:
        if (versionFails_ || !p) break;
        std::memcpy(p, version_, 4);
        return 0;

    case qbb::kIoctlSendCommand: {
        if (!newInterfaceLocked() || !p) break;
        auto* block = static_cast<qbb::Block*>(p);
        uint32_t id = nextId_;
        nextId_ = (nextId_ + 1) & 0x7FFFFFFFu;
        recordLocked(block->word, false, 0);
        if (!silent_) {
            Answer a{0, {}};
            int32_t result = 0;
            a.readyAt = clock_.nowUs() + delayUs_ + executeLocked(block->word, &result, &a.block.word[2]);
            a.block.word[0] = id | qbb::kAnsweredBit;
            a.block.word[1] = static_cast<uint32_t>(result);
            answers_[id] = a;
            while (answers_.size() > kAnswerCapacity) answers_.erase(answers_.begin());
        }
        block->word[0] = id | qbb::kAnsweredBit;
        return 0;
    }

    case qbb::kIoctlWaitAck: {
        if (!newInterfaceLocked() || !p) break;
        auto* block = static_cast<qbb::Block*>(p);
        uint32_t id = block->word[0] & 0x7FFFFFFFu;
        auto it = answers_.find(id);
        if (it != answers_.end() && it->second.readyAt <= clock_.nowUs()) {
            *block = it->second.block;
            answers_.erase(it);
        } else {
            block->word[0] = id;
        }
        return 0;
    }

    case qbb::kIoctlWriteHostCommand: {
        if (!p) break;
        auto* block = static_cast<const qbb::Block*>(p);
        uint32_t slot = (block->word[0] & qbb::kSlotMask) >> qbb::kSlotShift;
        uint32_t words[8];
        std::memcpy(words, block->word, sizeof(words));
        words[0] &= qbb::kCodeMask;
        recordLocked(words, true, slot);
        if (!silent_) {
            Answer a{0, {}};
            int32_t result = 0;
            a.readyAt = clock_.nowUs() + delayUs_ + executeLocked(words, &result, &a.block.word[2]);
            a.block.word[0] = (slot << qbb::kSlotShift) | words[0];
            a.block.word[1] = static_cast<uint32_t>(result);
            targets_.push_back(a);
            while (targets_.size() > kAnswerCapacity) targets_.pop_front();
        }
        return 0;
    }

    case qbb::kIoctlHostCommandStatus:
        if (!p) break;
        *static_cast<int32_t*>(p) = hostBusy_ ? -1 : 0;
        return 0;

    case qbb::kIoctlReadTargetCommand: {
        if (!p) break;
        uint64_t now = clock_.nowUs();
        for (auto it = targets_.begin(); it != targets_.end(); ++it) {
            if (it->readyAt <= now) {
                std::memcpy(p, &it->block, sizeof(qbb::Block));
                targets_.erase(it);
                return 0;
            }
        }
        errno = EAGAIN;
        return -1;
    }

    case qbb::kIoctlStartChannel:
        started_ = true;
        return 0;

    case qbb::kIoctlSelectShmOffset:
        if (arg >= qbb::kWindowSize) break;
        selected_ = static_cast<uint32_t>(arg);
        return 0;

    case qbb::kIoctlSramWrite: {
        if (!p) break;
        qbb::SramWriteRequest r;
        std::memcpy(&r, p, sizeof(r));
        if (r.sramOffset > qbb::kSramSize || r.length > qbb::kSramSize - r.sramOffset) break;
        if (r.length && !r.source) break;
        if (r.length) std::memcpy(sram_ + r.sramOffset, reinterpret_cast<const void*>(r.source), r.length);
        return 0;
    }

    case qbb::kIoctlSramRead: {
        if (!p) break;
        qbb::SramReadRequest r;
        std::memcpy(&r, p, sizeof(r));
        if (r.sramOffset > qbb::kSramSize || r.length > qbb::kSramSize - r.sramOffset) break;
        if (r.length && !r.destination) break;
        if (r.length) std::memcpy(reinterpret_cast<void*>(r.destination), sram_ + r.sramOffset, r.length);
        return 0;
    }

    default:
        errno = ENOTTY;
        return -1;
    }
    errno = EINVAL;
    return -1;
}

int32_t BaseBoard::read(int32_t fd, void* buffer, uint32_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isNodeFd(fd) || windowFails_ || !buffer || !inRange(selected_, length, qbb::kWindowSize)) {
        errno = EIO;
        return -1;
    }
    std::memcpy(buffer, window_ + selected_, length);
    return static_cast<int32_t>(length);
}

int32_t BaseBoard::write(int32_t fd, const void* buffer, uint32_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isNodeFd(fd) || windowFails_ || !buffer || !inRange(selected_, length, qbb::kWindowSize)) {
        errno = EIO;
        return -1;
    }
    std::memcpy(window_ + selected_, buffer, length);
    return static_cast<int32_t>(length);
}

const BaseBoard::Answer* BaseBoard::firstTargetLocked() const {
    const Answer* first = nullptr;
    for (const Answer& a : targets_)
        if (!first || a.readyAt < first->readyAt) first = &a;
    return first;
}

int32_t BaseBoard::waitReadable(int32_t fd, int32_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!isNodeFd(fd)) return -1;
    uint64_t now = clock_.nowUs();
    const Answer* first = firstTargetLocked();
    if (first && first->readyAt <= now) return 1;
    if (ms < 0) {
        // Nothing will ever come on a silent board; an endless wait would
        // hang, so report that nothing came.
        if (first) {
            clock_.advanceTo(first->readyAt);
            return 1;
        }
        return 0;
    }
    uint64_t limit = now + static_cast<uint64_t>(ms) * 1000u;
    if (first && first->readyAt <= limit) {
        clock_.advanceTo(first->readyAt);
        return 1;
    }
    clock_.advanceTo(limit);
    return 0;
}

// ---- commands -------------------------------------------------------------

void BaseBoard::recordLocked(const uint32_t* words, bool oldInterface, uint32_t slot) {
    CommandRecord r;
    r.code = words[0] & qbb::kCodeMask;
    std::memcpy(r.args, words + 1, sizeof(r.args));
    r.oldInterface = oldInterface;
    r.slot = slot;
    log_.push_back(r);
    while (log_.size() > 1024) log_.pop_front();
}

uint8_t* BaseBoard::boardMemoryLocked(uint32_t address, uint32_t length, bool writable) {
    if (address >= qbb::kWindowBoardAddress && inRange(address - qbb::kWindowBoardAddress, length, qbb::kWindowSize))
        return window_ + (address - qbb::kWindowBoardAddress);
    if (writable) return nullptr;
    if (address >= qbb::kFlashSectorAddress && inRange(address - qbb::kFlashSectorAddress, length, qbb::kFlashSectorSize))
        return flash_ + (address - qbb::kFlashSectorAddress);
    if (address >= qbb::kInfoBlockA && inRange(address - qbb::kInfoBlockA, length, qbb::kInfoBlockSize))
        return infoA_ + (address - qbb::kInfoBlockA);
    if (address >= qbb::kInfoBlockB && inRange(address - qbb::kInfoBlockB, length, qbb::kInfoBlockSize))
        return infoB_ + (address - qbb::kInfoBlockB);
    return nullptr;
}

int32_t BaseBoard::jvsUpdateLocked(const uint32_t* words, uint32_t* returns, uint64_t* tookUs) {
    uint32_t reqShm = words[1], reqLen = words[2], ansShm = words[3], ansCap = words[4];
    if (!inRange(reqShm, reqLen, qbb::kWindowSize) || !inRange(ansShm, ansCap, qbb::kWindowSize)) return -2;
    if (!jvs_) return -1;
    uint8_t answer[256];
    uint32_t capacity = ansCap < sizeof(answer) ? ansCap : static_cast<uint32_t>(sizeof(answer));
    uint32_t n = jvs_->exchange(window_ + reqShm, reqLen, answer, capacity);
    if (n == 0) {
        // Nobody answers a broadcast (a reset): the board reports that at
        // once. A node that says nothing is given up on after the link's
        // time-out.
        bool broadcast = reqLen >= 2 && window_[reqShm + 1] == 0xFF;
        if (!broadcast) *tookUs = kJvsTimeoutUs;
        return kJvsNoAnswer;
    }
    if (n > capacity) n = capacity;
    std::memcpy(window_ + ansShm, answer, n);
    returns[0] = ansShm;
    returns[1] = n;
    return 1;
}

uint64_t BaseBoard::executeLocked(const uint32_t* w, int32_t* result, uint32_t* returns) {
    uint32_t code = w[0] & qbb::kCodeMask;
    std::memset(returns, 0, 6 * sizeof(uint32_t));
    auto over = overrides_.find(code);
    if (over != overrides_.end()) {
        *result = over->second;
        return 0;
    }
    switch (code) {
    case qbb::kCmdSysInit:
        *result = 1;
        return 0;

    case qbb::kCmdSysInfoGet: {
        uint32_t shm = w[1], len = w[2];
        if (!inRange(shm, len, qbb::kWindowSize) || len < qbb::kSysInfoSize) {
            *result = -2;
            return 0;
        }
        uint8_t* rec = window_ + shm;
        std::memset(rec, 0, qbb::kSysInfoSize);
        putLe32(rec + qbb::kSysInfoSelector, selector_);
        // The board's words are big-endian: the host turns each around.
        const uint32_t at[2] = {qbb::kSysInfoFirmA, qbb::kSysInfoFirmB};
        for (int b = 0; b < 2; ++b)
            for (int word = 0; word < 3; ++word)
                for (int i = 0; i < 4; ++i) rec[at[b] + word * 4 + i] = firm_[b][word * 4 + 3 - i];
        std::memcpy(rec + qbb::kSysInfoSerial, serial_, 16);
        *result = 1;
        return 0;
    }

    case qbb::kCmdSysFlashWrite: {
        uint32_t flash = w[1], shm = w[2], len = w[3];
        if (flash < qbb::kFlashSectorOffset || !inRange(flash - qbb::kFlashSectorOffset, len, qbb::kFlashSectorSize) ||
            !inRange(shm, len, qbb::kWindowSize)) {
            *result = -2;
            return 0;
        }
        std::memcpy(flash_ + (flash - qbb::kFlashSectorOffset), window_ + shm, len);
        msync(flash_, qbb::kFlashSectorSize, MS_ASYNC);
        *result = 1;
        return 0;
    }

    case qbb::kCmdJvsSense:
        returns[0] = jvs_ ? jvs_->sense() : 2;
        *result = 1;
        return 0;

    case qbb::kCmdJvsUpdate: {
        uint64_t took = 0;
        *result = jvsUpdateLocked(w, returns, &took);
        return took;
    }

    case qbb::kCmdDbgMemCopy: {
        uint32_t dst = w[1], src = w[2], len = w[3];
        uint8_t* to = boardMemoryLocked(dst, len, true);
        uint8_t* from = boardMemoryLocked(src, len, false);
        if (!to || !from) {
            *result = -2;
            return 0;
        }
        std::memmove(to, from, len);
        returns[0] = dst;
        returns[1] = src;
        returns[2] = len;
        *result = 1;
        return 0;
    }

    case qbb::kCmdMemEepromWrite:
    case qbb::kCmdMemEepromRead:
    case qbb::kCmdCheatInit:
    case qbb::kCmdCheatStart:
    case qbb::kCmdCheatStop:
    case qbb::kCmdLogRestoreSector:
    case qbb::kCmdLogEraseUsedSector:
    case qbb::kCmdLogPutLog:
    case qbb::kCmdLogGetLog:
    case qbb::kCmdLogGetLogNum:
    case qbb::kCmdLogGetFreeLogNum:
    case qbb::kCmdLogGetTotalLogNum:
    case qbb::kCmdTestEther:
    case qbb::kCmdTestUsb:
    case qbb::kCmdTestUart1:
    case qbb::kCmdTestUart2:
    case qbb::kCmdDebugCommand:
        // Accepted; their arguments mean something to the firmware alone.
        *result = 1;
        return 0;

    default:
        *result = -1;
        return 0;
    }
}

// ---- behaviour and observation ------------------------------------------

bool BaseBoard::present() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return present_ && sram_;
}

void BaseBoard::setPresent(bool present) {
    std::lock_guard<std::mutex> lock(mutex_);
    present_ = present;
}
void BaseBoard::setProcEntry(bool present) {
    std::lock_guard<std::mutex> lock(mutex_);
    procEntry_ = present;
}
void BaseBoard::setDriverVersion(uint8_t major, uint8_t minor, uint8_t letter, uint8_t build) {
    std::lock_guard<std::mutex> lock(mutex_);
    version_[0] = major;
    version_[1] = minor;
    version_[2] = letter;
    version_[3] = build;
}
void BaseBoard::setVersionRequestFails(bool fails) {
    std::lock_guard<std::mutex> lock(mutex_);
    versionFails_ = fails;
}
void BaseBoard::failRequest(uint32_t request, bool fail) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fail)
        failing_.insert(request);
    else
        failing_.erase(request);
}
void BaseBoard::failWindowAccess(bool fail) {
    std::lock_guard<std::mutex> lock(mutex_);
    windowFails_ = fail;
}
void BaseBoard::setAnswerDelayUs(uint64_t us) {
    std::lock_guard<std::mutex> lock(mutex_);
    delayUs_ = us;
}
void BaseBoard::setSilent(bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    silent_ = silent;
}
void BaseBoard::setHostAreaBusy(bool busy) {
    std::lock_guard<std::mutex> lock(mutex_);
    hostBusy_ = busy;
}
void BaseBoard::setCommandResult(uint32_t code, int32_t result) {
    std::lock_guard<std::mutex> lock(mutex_);
    overrides_[code] = result;
}
void BaseBoard::clearCommandResult(uint32_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    overrides_.erase(code);
}
void BaseBoard::setJvsLink(JvsLink* link) {
    std::lock_guard<std::mutex> lock(mutex_);
    jvs_ = link;
}
void BaseBoard::setSerialId(const char* text16) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::memset(serial_, 0, sizeof(serial_));
    if (text16) std::memcpy(serial_, text16, strnlen(text16, sizeof(serial_)));
}
void BaseBoard::setFirmware(int32_t which, const uint8_t bytes[12]) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (which == 0 || which == 1) std::memcpy(firm_[which], bytes, 12);
}
void BaseBoard::setFirmwareSelector(uint32_t selector) {
    std::lock_guard<std::mutex> lock(mutex_);
    selector_ = selector;
}
std::vector<BaseBoard::CommandRecord> BaseBoard::commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<CommandRecord>(log_.begin(), log_.end());
}
void BaseBoard::clearCommands() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}
bool BaseBoard::started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}
uint32_t BaseBoard::pendingAnswers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint32_t>(answers_.size() + targets_.size());
}
uint32_t BaseBoard::openDescriptors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint32_t>(nodeFds_.size() + procFds_.size());
}

}  // namespace emu
