// The emulated cabinet: a base board behind the "/dev/qbb" driver (both
// interface generations, command channel, shared-memory window, backup SRAM,
// flash configuration sector) with the JVS I/O boards on its link, the
// chipset's I/O ports with the GPIO switches and LED, the hardware monitor
// and the PCI identity files. Its persistent state (SRAM, flash sector) lives
// in files of a state directory, so it survives a restart as on the cabinet;
// the panel's control channel and outputs are files there too (Panel.h).
//
// Time on the emulated devices is virtual: it advances with every driver
// request, with sleeps and with waits that find nothing, so time-outs and
// delayed answers are reproducible and cost no real time.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "device/board/Devices.h"
#include "device/board/QbbDriver.h"
#include "emu/board/Eeprom.h"
#include "emu/board/Jvs.h"
#include "emu/board/MainBoard.h"
#include "emu/board/Panel.h"

namespace emu {

class VirtualClock final : public device::Clock {
public:
    uint64_t nowUs() override { return now_.load(std::memory_order_acquire); }
    void sleepMs(uint32_t ms) override { advanceUs(static_cast<uint64_t>(ms) * 1000u); }
    void advanceUs(uint64_t us) { now_.fetch_add(us, std::memory_order_acq_rel); }
    // Moves the clock forward to t (never backward).
    void advanceTo(uint64_t t);

    // The host's wall time and zone until setWallTime; after it, the set
    // second running on with the virtual microseconds, local time being
    // utcOffset seconds ahead of UTC.
    int64_t epochSeconds() override;
    bool localTime(int64_t seconds, std::tm* out) override;
    void setWallTime(int64_t seconds, int32_t utcOffset = 0);
    // Sets the clock to a local calendar time (the set zone, else the
    // host's); false, the clock unchanged, when it is no time of the day.
    bool setLocalTime(const std::tm& local);

private:
    std::atomic<uint64_t> now_{1000000000u};
    std::mutex wallMutex_;
    bool wallSet_ = false;
    int64_t wallSeconds_ = 0;
    uint64_t wallAtUs_ = 0;
    int32_t utcOffset_ = 0;
};

class BaseBoard final : public device::BaseBoardNode {
public:
    // Each driver request takes this much virtual time.
    static constexpr uint64_t kRequestTickUs = 1000;
    // Answers the board keeps for collection before it drops the oldest.
    static constexpr uint32_t kAnswerCapacity = 4096;
    // How long the board waits for a JVS node before it ends the exchange
    // with kJvsNoAnswer: within the 15 ms a host gives a node's answer.
    static constexpr uint64_t kJvsTimeoutUs = 8000;
    static constexpr int32_t kJvsNoAnswer = -1;
    static constexpr const char* kSramFile = "sram.bin";
    static constexpr const char* kFlashFile = "flash.bin";

    struct CommandRecord {
        uint32_t code;
        uint32_t args[7];
        bool oldInterface;
        uint32_t slot;   // old interface only
    };

    explicit BaseBoard(VirtualClock& clock);
    ~BaseBoard() override;
    BaseBoard(const BaseBoard&) = delete;
    BaseBoard& operator=(const BaseBoard&) = delete;

    // Maps "sram.bin" and "flash.bin" of the state directory, creating them
    // when missing (SRAM zeroed, flash erased to 0xFF); why (may be null)
    // says what stood in the way.
    bool openState(const std::string& stateDir, std::string* why);
    void closeState();

    // BaseBoardNode
    int32_t open(const char* path, int32_t flags) override;
    int32_t close(int32_t fd) override;
    int32_t ioctl(int32_t fd, uint32_t request, uintptr_t arg) override;
    int32_t read(int32_t fd, void* buffer, uint32_t length) override;
    int32_t write(int32_t fd, const void* buffer, uint32_t length) override;
    int32_t waitReadable(int32_t fd, int32_t ms) override;

    // Behaviour. The reported driver version decides which interface the
    // board offers: 0.15 and above adds the new command requests.
    void setPresent(bool present);
    void setProcEntry(bool present);
    void setDriverVersion(uint8_t major, uint8_t minor, uint8_t letter, uint8_t build);
    void setVersionRequestFails(bool fails);
    void failRequest(uint32_t request, bool fail);
    void failWindowAccess(bool fail);
    void setAnswerDelayUs(uint64_t us);
    // A silent board accepts commands and never answers them (unlike a JVS
    // node that keeps silent, whose exchanges end in the board's time-out).
    void setSilent(bool silent);
    void setHostAreaBusy(bool busy);
    // The board refuses a command with this result word and does nothing.
    void setCommandResult(uint32_t code, int32_t result);
    void clearCommandResult(uint32_t code);
    void setJvsLink(JvsLink* link);

    // What the system information command reports. firm bytes are the
    // host's view: version bytes, date bytes, four more bytes.
    void setSerialId(const char* text16);
    void setFirmware(int32_t which, const uint8_t bytes[12]);
    void setFirmwareSelector(uint32_t selector);

    // Observation.
    std::vector<CommandRecord> commands() const;
    void clearCommands();
    bool started() const;
    // Whether the board's driver node opens: the board is fitted and its
    // memories are loaded.
    bool present() const;
    uint32_t pendingAnswers() const;
    uint32_t openDescriptors() const;

    // Direct views of the board's memories (valid while open).
    uint8_t* sram() { return sram_; }
    uint8_t* flashSector() { return flash_; }
    uint8_t* window() { return window_; }
    const uint8_t* infoBlock(int32_t which) const { return which == 0 ? infoA_ : infoB_; }

private:
    struct Answer {
        uint64_t readyAt;
        qbb::Block block;
    };

    bool newInterfaceLocked() const;
    // Runs a command; how much longer than the board's usual delay its
    // answer takes.
    uint64_t executeLocked(const uint32_t* words, int32_t* result, uint32_t* returns);
    int32_t jvsUpdateLocked(const uint32_t* words, uint32_t* returns, uint64_t* tookUs);
    uint8_t* boardMemoryLocked(uint32_t address, uint32_t length, bool writable);
    void recordLocked(const uint32_t* words, bool oldInterface, uint32_t slot);
    bool isNodeFd(int32_t fd) const { return nodeFds_.count(fd) != 0; }
    const Answer* firstTargetLocked() const;

    VirtualClock& clock_;
    mutable std::mutex mutex_;

    uint8_t* sram_ = nullptr;
    uint8_t* flash_ = nullptr;
    uint8_t* window_ = nullptr;
    uint8_t infoA_[qbb::kInfoBlockSize];
    uint8_t infoB_[qbb::kInfoBlockSize];

    bool present_ = true;
    bool procEntry_ = true;
    uint8_t version_[4] = {0x00, 0x15, 0x00, 0x00};
    bool versionFails_ = false;
    std::set<uint32_t> failing_;
    bool windowFails_ = false;
    uint64_t delayUs_ = 0;
    bool silent_ = false;
    bool hostBusy_ = false;
    std::map<uint32_t, int32_t> overrides_;
    JvsLink* jvs_ = nullptr;

    char serial_[16];
    uint8_t firm_[2][12];
    uint32_t selector_ = 0;

    bool started_ = false;
    uint32_t selected_ = 0;
    int32_t nextFd_ = 1000;
    std::set<int32_t> nodeFds_;
    std::set<int32_t> procFds_;
    uint32_t nextId_ = 1;
    std::map<uint32_t, Answer> answers_;
    std::deque<Answer> targets_;
    std::deque<CommandRecord> log_;
};

// Raw I/O ports: a register file with the kernel's per-port permission. An
// access to a port the process was not granted is counted as a violation
// (on the cabinet it would kill the process).
class PortBus final : public device::PortAccess {
public:
    int32_t permit(uint16_t from, uint16_t count, bool on) override;
    // The device behind the registers (accesses to ports held only).
    void setHook(PortHook* hook);
    uint32_t inl(uint16_t port) override;
    void outl(uint32_t value, uint16_t port) override;
    void outb(uint8_t value, uint16_t port) override;

    void refuse(bool refuse);
    bool permitted(uint16_t port, uint16_t width) const;
    uint32_t permittedCount() const;
    uint32_t violations() const;
    uint32_t value(uint16_t port) const;
    void setValue(uint16_t port, uint32_t value);

private:
    mutable std::mutex mutex_;
    std::vector<bool> permit_ = std::vector<bool>(65536, false);
    std::map<uint16_t, uint32_t> registers_;
    uint32_t violations_ = 0;
    bool refuse_ = false;
    PortHook* hook_ = nullptr;
};

// The PCI files the cabinet reads: the LPC bridge's configuration (with the
// GPIO and second I/O bases) and the graphics card's identity.
class PciSpace final : public device::PciFiles {
public:
    static constexpr const char* kLpcBridge = "/proc/bus/pci/00/1f.0";
    static constexpr const char* kGraphics = "/proc/bus/pci/01/00.0";
    static constexpr uint16_t kGpioBase = 0x480;
    static constexpr uint16_t kSecondBase = 0x400;

    static_assert(kGpioBase == Gpio::kGpioBase && kSecondBase == Gpio::kSecondBase, "one set of I/O bases");

    PciSpace();
    int32_t read(const char* path, void* buffer, uint32_t length) override;

    void setFile(const std::string& path, const std::vector<uint8_t>& bytes);
    void removeFile(const std::string& path);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<uint8_t>> files_;
};

// The cabinet's "/tmp" and "/var/tmp" as folders "tmp" and "var/tmp" of the
// state directory (made when the cabinet opens).
class StateTempFolders final : public device::TempFolders {
public:
    const char* hostFolder(const char* folder) override;
    // Makes the folders when missing; a folder that is a link, or anything
    // else but a folder, refuses (why says which).
    bool open(const std::string& stateDir, std::string* why);
    void close();

private:
    std::mutex mutex_;
    std::string tmp_;
    std::string varTmp_;
};

// The cabinet's disk partitions as files of the state directory, named as
// the partition ("/dev/hdb3" is "hdb3"); a test makes the file it needs.
class StateBootDisks final : public device::BootDisks {
public:
    const char* hostPath(const char* partition) override;
    void open(const std::string& stateDir);
    void close();

private:
    std::mutex mutex_;
    std::string dir_;
    std::map<std::string, std::string> paths_;
};

// The platform's mode as the set-up file says.
class PanelMode final : public device::PlatformMode {
public:
    explicit PanelMode(Panel& panel) : panel_(panel) {}
    bool developMode() override { return panel_.developMode(); }

private:
    Panel& panel_;
};

class Cabinet {
public:
    Cabinet();
    ~Cabinet();
    Cabinet(const Cabinet&) = delete;
    Cabinet& operator=(const Cabinet&) = delete;

    // Opens (and creates when missing) the state directory, and sets the
    // panel up from it. Every file and folder the cabinet keeps there must
    // be what it should (README.md, "The emulated cabinet"); when anything
    // is not, or cannot be made, nothing is changed and openError() says
    // which file and why.
    // The cabinet holds the directory's lock file for as long as it is
    // open: a second cabinet on it, in this program or another, does not
    // open, and inUse() is true.
    static constexpr const char* kLockFile = "lock";
    bool open(const char* stateDir);
    void close();
    const std::string& openError() const { return error_; }
    bool inUse() const { return inUse_; }
    bool isOpen() const { return open_; }
    const std::string& stateDir() const { return dir_; }
    // Distinguishes one open from the next.
    uint64_t generation() const { return generation_; }

    VirtualClock& clock() { return clock_; }
    BaseBoard& board() { return board_; }
    PortBus& ports() { return ports_; }
    PciSpace& pci() { return pci_; }
    JvsBus& jvs() { return jvs_; }
    Gpio& gpio() { return gpio_; }
    HardwareMonitor& monitor() { return monitor_; }
    Panel& panel() { return panel_; }
    I2cEeprom& eeprom() { return eeprom_; }
    StateTempFolders& tempFolders() { return temp_; }
    StateBootDisks& bootDisks() { return disks_; }
    device::Devices devices() {
        return device::Devices{&board_, &ports_, &pci_, &clock_, &monitor_, &eeprom_, &temp_, &disks_, &mode_};
    }

    // I/O boards on the link when "cabinet.conf" does not say; takes effect
    // at the next open. A cabinet opened for CABINET_EMU has one, a test's
    // cabinet none until the test plugs some in.
    void setDefaultJvsBoards(uint32_t boards) { defaultJvsBoards_ = boards; }

    // A key of the window's keyboard went down or up (X11 key symbol); true
    // when the key map has it (README.md, "The emulated cabinet").
    bool keyEvent(uint32_t keysym, bool pressed) { return panel_.key(keysym, pressed); }

    // The cabinet activeDevices hands out: the activated one, else the one
    // named by CABINET_EMU (opened on first use), else none. activate also
    // installs activeDevices as the device layer's source.
    static void activate(Cabinet* cabinet);
    static Cabinet* active();
    // The device source of the emulation: the active cabinet's devices.
    static bool activeDevices(device::Devices* out);

private:
    VirtualClock clock_;
    BaseBoard board_;
    PortBus ports_;
    PciSpace pci_;
    JvsBus jvs_;
    Gpio gpio_;
    HardwareMonitor monitor_;
    Panel panel_;
    I2cEeprom eeprom_;
    StateTempFolders temp_;
    StateBootDisks disks_;
    PanelMode mode_{panel_};
    uint32_t defaultJvsBoards_ = 0;
    std::string dir_;
    std::string error_;
    bool open_ = false;
    bool inUse_ = false;
    int lock_ = -1;
    uint64_t generation_ = 0;
};

}  // namespace emu
