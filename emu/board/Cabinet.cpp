/*
 * Runs an emulated cabinet from one state directory: Cabinet::open checks and locks the directory
 * and brings up the parts that keep files in it, and close shuts them down, letting the lock go
 * last. Device code reaches the parts through activeDevices, which asks active() for the current
 * cabinet and hands out pointers to its members. The port bus and the PCI files answer from
 * memory, while the temporary folders and boot disks turn cabinet paths into host paths below the
 * state directory, and give null while closed. Those four parts each guard their state with a
 * mutex of their own; g_activeMutex guards the choice of the active cabinet.
 */
#include "emu/board/Cabinet.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "emu/board/StateFiles.h"

namespace emu {

// ---- ports ------------------------------------------------------------------

int32_t PortBus::permit(uint16_t from, uint16_t count, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Refusal stops new grants only; taking a permission away still works.
    if (refuse_ && on) return -1;
    // Summed in 32 bits, so a range past the last port is refused before any flag changes: from
    // 0xFFF0 with count 0x20 gives 65552, above 65536.
    if (static_cast<uint32_t>(from) + count > 65536u) return -1;
    for (uint32_t p = from; p < static_cast<uint32_t>(from) + count; ++p) permit_[p] = on;
    return 0;
}

// Takes the mutex itself, so inl, outl and outb call it before they lock; calling it with the lock
// held would deadlock. Every port of the width must be granted: a 4-byte access at 65533 reaches
// 65536 and fails.
bool PortBus::permitted(uint16_t port, uint16_t width) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (uint32_t p = port; p < static_cast<uint32_t>(port) + width; ++p)
        if (p > 65535u || !permit_[p]) return false;
    return true;
}

void PortBus::setHook(PortHook* hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = hook;
}

uint32_t PortBus::inl(uint16_t port) {
    // The hook pointer is copied under the lock and called after the lock is released, because the
    // hook may come back to this bus, for instance through setValue, and the mutex is not
    // recursive.
    PortHook* hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hook = hook_;
    }
    if (!permitted(port, 4)) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++violations_;
        return 0xFFFFFFFFu;
    }
    // Runs before the register is looked up, so a value the hook stores now is the one this read
    // returns.
    if (hook) hook->beforeRead(port);
    std::lock_guard<std::mutex> lock(mutex_);
    // Registers are keyed by the exact port number, so a value written at 0x480 is not seen at
    // 0x481. A port never written reads as 0.
    auto it = registers_.find(port);
    return it == registers_.end() ? 0 : it->second;
}

void PortBus::outl(uint32_t value, uint16_t port) {
    if (!permitted(port, 4)) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++violations_;
        return;
    }
    PortHook* hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored before the hook runs, so a hook that looks the port up finds the new value.
        registers_[port] = value;
        hook = hook_;
    }
    if (hook) hook->afterWrite(port, value);
}

void PortBus::outb(uint8_t value, uint16_t port) {
    if (!permitted(port, 1)) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++violations_;
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The byte becomes the port's whole entry, without merging into an earlier 32-bit value, and
    // the hook is not called for byte writes.
    registers_[port] = value;
}

void PortBus::refuse(bool refuse) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_ = refuse;
}

uint32_t PortBus::permittedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t n = 0;
    for (bool b : permit_) n += b ? 1 : 0;
    return n;
}

uint32_t PortBus::violations() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return violations_;
}

uint32_t PortBus::value(uint16_t port) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = registers_.find(port);
    return it == registers_.end() ? 0 : it->second;
}

// Goes past the permission check and the hook, so a device can place a value for the next inl
// without counting a violation.
void PortBus::setValue(uint16_t port, uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    registers_[port] = value;
}

// ---- PCI files ----------------------------------------------------------------

PciSpace::PciSpace() {
    // An Intel LPC bridge: I/O bases in configuration words 0x40 and 0x58,
    // bit 0 marking I/O space.
    std::vector<uint8_t> lpc(256, 0);
    lpc[0] = 0x86, lpc[1] = 0x80, lpc[2] = 0xD0, lpc[3] = 0x24;
    // Configuration words are little-endian: base 0x400 with bit 0 set is 0x401, stored as 0x01
    // then 0x04. The GPIO base 0x480 below likewise becomes 0x81, 0x04.
    lpc[0x40] = static_cast<uint8_t>(kSecondBase | 1), lpc[0x41] = static_cast<uint8_t>(kSecondBase >> 8);
    lpc[0x58] = static_cast<uint8_t>(kGpioBase | 1), lpc[0x59] = static_cast<uint8_t>(kGpioBase >> 8);
    files_[kLpcBridge] = lpc;
    // A 7800 STD as the graphics card (PCI id 0x00F510DE).
    std::vector<uint8_t> gpu(256, 0);
    gpu[0] = 0xDE, gpu[1] = 0x10, gpu[2] = 0xF5, gpu[3] = 0x00;
    files_[kGraphics] = gpu;
}

// Reads from the start of the file each time and returns the bytes copied, cut to length. A
// missing file sets errno like a failed open; a null path returns -1 and leaves errno alone.
int32_t PciSpace::read(const char* path, void* buffer, uint32_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!path) return -1;
    auto it = files_.find(path);
    if (it == files_.end()) {
        errno = ENOENT;
        return -1;
    }
    uint32_t n = static_cast<uint32_t>(it->second.size());
    if (n > length) n = length;
    if (n) std::memcpy(buffer, it->second.data(), n);
    return static_cast<int32_t>(n);
}

void PciSpace::setFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[path] = bytes;
}

void PciSpace::removeFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(path);
}

// ---- the cabinet ------------------------------------------------------------

namespace {

// Guards the three variables below it. The generation counter is atomic because Cabinet::open
// raises it without this lock.
std::mutex g_activeMutex;
Cabinet* g_activated = nullptr;
Cabinet* g_fromEnvironment = nullptr;
bool g_environmentTried = false;
std::atomic<uint64_t> g_generation{0};

// A parent stands before its child, since mkdir makes one level at a time. The indices are used
// elsewhere: 0 is the host side of "/tmp", 2 that of "/var/tmp".
const char* const kTempFolders[] = {"tmp", "var", "var/tmp"};

// What the cabinet keeps in its state directory, in the order it is made;
// made marks what the open makes when it is missing.
struct StatePart {
    StateEntry entry;
    bool made;
};
// Order matters twice: open checks from the top, and a failed open removes from the bottom, so
// "var/tmp" goes before "var". Entries with made false are checked but never removed by open.
const StatePart kStateParts[] = {
    {{kTempFolders[0], StateEntry::kFolder, 0}, true},
    {{kTempFolders[1], StateEntry::kFolder, 0}, true},
    {{kTempFolders[2], StateEntry::kFolder, 0}, true},
    {{BaseBoard::kSramFile, StateEntry::kMemory, qbb::kSramSize}, true},
    {{BaseBoard::kFlashFile, StateEntry::kMemory, qbb::kFlashSectorSize}, true},
    {{I2cEeprom::kFile, StateEntry::kMemory, I2cEeprom::kSize}, true},
    {{Panel::kConfigFile, StateEntry::kFile, 0}, false},
    {{Panel::kControlFile, StateEntry::kFile, 0}, false},
    {{Panel::kOutputsFile, StateEntry::kFile, 0}, false},
    {{Panel::kOutputsTempFile, StateEntry::kFile, 0}, false},
    {{Cabinet::kLockFile, StateEntry::kFile, 0}, true},
};

// Takes the lock of the state directory and writes who holds it into the
// lock file: the descriptor, which holds the lock until it is closed (the
// kernel lets it go when the program ends, however it ends), or -1 with why;
// held tells whether another holder is the reason.
int lockStateDirectory(const std::string& dir, std::string* why, bool* held) {
    *held = false;
    const std::string name = Cabinet::kLockFile;
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, O_NONBLOCK keeps the open from waiting on
    // a special file of this name, and O_CLOEXEC keeps the descriptor, and with it the lock, out
    // of programs started by exec.
    int fd = ::open((dir + "/" + name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = name + (errno == ELOOP ? " is a symbolic link" : std::string(": ") + std::strerror(errno));
        return -1;
    }
    struct stat st;
    // The file is truncated further down, so a second hard link is refused: the same contents
    // would vanish under the other name too.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        *why = name + " is not a plain file with one name";
        ::close(fd);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            *held = true;
            char text[128];
            // The holder's text is only a hint for the message. A failed or empty read leaves
            // holder empty and gives "another program"; bytes outside printable ASCII become '?'.
            ssize_t n = pread(fd, text, sizeof text, 0);
            std::string holder;
            for (ssize_t i = 0; i < n && text[i] != '\n'; ++i)
                holder += text[i] >= 0x20 && text[i] < 0x7F ? text[i] : '?';
            *why = "it is in use by " + (holder.empty() ? std::string("another program") : holder);
        } else {
            *why = name + ": " + std::strerror(errno);
        }
        ::close(fd);
        return -1;
    }
    const std::string me =
        std::string(program_invocation_short_name) + " (pid " + std::to_string(getpid()) + ")\n";
    // Done only once the lock is held, so a program that fails to get it does not erase the
    // holder's name. Truncating first keeps the tail of a longer old entry from staying behind the
    // new one.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, me.data(), me.size(), 0) != static_cast<ssize_t>(me.size())) {
        *why = name + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The pointer refers to a member string, so it holds only until the next open or close. Just the
// two exact names are known; a path below them gives null.
const char* StateTempFolders::hostFolder(const char* folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!folder || tmp_.empty()) return nullptr;
    if (std::strcmp(folder, "/tmp") == 0) return tmp_.c_str();
    if (std::strcmp(folder, "/var/tmp") == 0) return varTmp_.c_str();
    return nullptr;
}

bool StateTempFolders::open(const std::string& stateDir, std::string* why) {
    for (const char* name : kTempFolders) {
        std::string path = stateDir + "/" + name;
        // An existing entry passes here whatever it is; the check after it decides whether it is
        // an acceptable folder.
        if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            if (why) *why = std::string("cannot make ") + name + ": " + std::strerror(errno);
            return false;
        }
        bool exists = false;
        std::string bad = checkStateEntry(stateDir, StateEntry{name, StateEntry::kFolder, 0}, &exists);
        if (!bad.empty()) {
            if (why) *why = bad;
            return false;
        }
    }
    // The paths are set only after all folders pass, so hostFolder never hands out one from a
    // failed open.
    std::lock_guard<std::mutex> lock(mutex_);
    tmp_ = stateDir + "/" + kTempFolders[0];
    varTmp_ = stateDir + "/" + kTempFolders[2];
    return true;
}

void StateTempFolders::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    tmp_.clear();
    varTmp_.clear();
}

const char* StateBootDisks::hostPath(const char* partition) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dir_.empty() || !device::isDiskPartition(partition)) return nullptr;
    // Kept per name so the pointer handed out stays valid while open.
    auto [it, added] = paths_.try_emplace(partition);
    // The offset skips "/dev/", which relies on isDiskPartition having accepted the name:
    // "/dev/hdb3" becomes "hdb3" below the state directory. Map entries do not move when others
    // are added, so earlier pointers survive.
    if (added) it->second = dir_ + "/" + (partition + 5);
    return it->second.c_str();
}

void StateBootDisks::open(const std::string& stateDir) {
    std::lock_guard<std::mutex> lock(mutex_);
    dir_ = stateDir;
    paths_.clear();
}

void StateBootDisks::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The empty directory is what makes hostPath refuse. The kept paths stay until the next open
    // clears them.
    dir_.clear();
}

// The parts hold references and pointers to each other, and the hooks capture this, so a cabinet
// must stay at one address; copying is deleted in the class.
Cabinet::Cabinet() : board_(clock_), gpio_(ports_), panel_(jvs_, gpio_), eeprom_(clock_) {
    board_.setJvsLink(&jvs_);
    ports_.setHook(&gpio_);
    // New input is taken in right before the boards or the switches are
    // read; what they show is written out when it changes.
    jvs_.setHooks([this] { panel_.poll(); }, [this] { panel_.outputsChanged(); });
    gpio_.setHooks([this] { panel_.poll(); }, [this] { panel_.outputsChanged(); });
}

Cabinet::~Cabinet() {
    {
        // Withdrawn before closing, so active() cannot hand out a cabinet that is being taken
        // down. The lock is released before close runs.
        std::lock_guard<std::mutex> lock(g_activeMutex);
        if (g_activated == this) g_activated = nullptr;
    }
    close();
}

bool Cabinet::open(const char* stateDir) {
    // An open cabinet keeps its present directory, even when stateDir names another; close it
    // first to switch.
    if (open_) return true;
    error_.clear();
    inUse_ = false;
    if (!stateDir || !*stateDir) {
        error_ = "no state directory was named";
        return false;
    }
    // Its parent must be there: a mistyped path makes nothing.
    bool madeDir = mkdir(stateDir, 0755) == 0;
    if (!madeDir && errno != EEXIST) {
        error_ = std::string("it cannot be made: ") + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (stat(stateDir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        error_ = "it is not a directory";
        return false;
    }
    std::string dir = stateDir;
    // Everything is looked at before anything is made.
    constexpr size_t kParts = std::size(kStateParts);
    // Remembers what was missing beforehand, so a failed open can tell its own files from those
    // already there. The loop stops at the first bad entry, and entries after it keep false and
    // are left alone.
    bool absent[kParts] = {};
    bool ok = true;
    for (size_t i = 0; ok && i < kParts; ++i) {
        bool exists = false;
        error_ = checkStateEntry(dir, kStateParts[i].entry, &exists);
        absent[i] = !exists;
        ok = error_.empty();
    }
    if (ok) {
        lock_ = lockStateDirectory(dir, &error_, &inUse_);
        ok = lock_ >= 0;
    }
    // Each step runs only if the one before it succeeded, yet the failure path closes all three,
    // so their close functions must accept a part that never opened.
    ok = ok && temp_.open(dir, &error_) && board_.openState(dir, &error_) && eeprom_.openState(dir, &error_);
    if (!ok) {
        eeprom_.closeState();
        board_.closeState();
        temp_.close();
        if (lock_ >= 0) ::close(lock_);
        lock_ = -1;
        // Nothing the failed open made stays behind.
        for (size_t i = kParts; i-- > 0;) {
            // Removes only what was absent before and is of a kind the open makes. rmdir takes a
            // folder away only when it is empty.
            if (!absent[i] || !kStateParts[i].made) continue;
            std::string path = dir + "/" + kStateParts[i].entry.name;
            if (kStateParts[i].entry.kind == StateEntry::kFolder)
                rmdir(path.c_str());
            else
                unlink(path.c_str());
        }
        if (madeDir) rmdir(stateDir);
        return false;
    }
    dir_ = stateDir;
    open_ = true;
    disks_.open(dir_);
    // The default board count is read here, which is why setDefaultJvsBoards has to come before
    // open.
    panel_.open(dir_, defaultJvsBoards_);
    // One counter serves all cabinets, so no two opens share a number; the first gets 1, and 0
    // means never opened.
    generation_ = ++g_generation;
    return true;
}

void Cabinet::close() {
    if (!open_) return;
    // The panel stops first, while the parts it works with are still up, and the lock goes last,
    // so no other cabinet can take the directory while its files are in use here.
    panel_.close();
    disks_.close();
    temp_.close();
    eeprom_.closeState();
    board_.closeState();
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
    open_ = false;
}

// Passing null falls back to the environment's cabinet, and the device source stays installed. The
// cabinet is not owned: it must outlive its use by the device layer.
void Cabinet::activate(Cabinet* cabinet) {
    {
        std::lock_guard<std::mutex> lock(g_activeMutex);
        g_activated = cabinet;
    }
    device::setDeviceSource(&Cabinet::activeDevices);
}

bool Cabinet::activeDevices(device::Devices* out) {
    Cabinet* cabinet = active();
    if (!cabinet) return false;
    *out = cabinet->devices();
    return true;
}

Cabinet* Cabinet::active() {
    std::lock_guard<std::mutex> lock(g_activeMutex);
    // An activated cabinet wins, and while there is one the environment is not even read.
    if (g_activated) return g_activated;
    if (!g_environmentTried) {
        // Set before the attempt, so the variable is read once and a failed open is not retried.
        // The mutex stays held throughout, so other threads wait for the outcome, and nothing
        // called from open may call active().
        g_environmentTried = true;
        const char* dir = std::getenv("CABINET_EMU");
        if (dir && *dir) {
            // Kept even when the directory does not open: emulation was
            // asked for, so the real devices stay untouched and the board
            // simply is not there.
            g_fromEnvironment = new Cabinet;
            if (g_fromEnvironment) g_fromEnvironment->setDefaultJvsBoards(1);
            if (g_fromEnvironment && !g_fromEnvironment->open(dir))
                std::fprintf(stderr, "CABINET_EMU: cannot open the state directory %s: %s\n", dir,
                             g_fromEnvironment->openError().c_str());
        }
    }
    return g_fromEnvironment;
}

}  // namespace emu
