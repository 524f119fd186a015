// The main board's serial EEPROM on the first I2C bus: an 8 KiB M24Cxx-type
// part at bus address 0x57 behind the kernel's i2c-dev node "/dev/i2c/0".
// It has a 13-bit word address, a current-address counter that advances
// after every byte read and wraps at the end, 16-byte write pages (a page
// write wraps within its page) and, optionally, a busy window after each
// write during which it acknowledges nothing, as a real part does during its
// internal write cycle. Its bytes live in "eeprom.bin" of the state
// directory (0xFF when new, but for the static record a cabinet leaves the
// factory with), mapped, so a process killed mid-write leaves
// exactly the bytes written so far.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "device/board/Devices.h"

namespace emu {

class VirtualClock;

class I2cEeprom final : public device::I2cBus {
public:
    static constexpr const char* kPath = "/dev/i2c/0";
    static constexpr const char* kFile = "eeprom.bin";
    static constexpr uint32_t kSize = 8192;
    static constexpr uint32_t kPageSize = 16;
    static constexpr uint32_t kBusAddress = 0x57;
    // What the adapter offers by default: SMBus quick, receive and send
    // byte, byte, word and block data, I2C block read and write.
    static constexpr uint32_t kDefaultFunctionality = 0x0FFF0000u;
    // Each bus transaction takes this much virtual time.
    static constexpr uint64_t kTransactionUs = 100;

    // One SMBus transaction as the adapter saw it.
    struct Transaction {
        uint8_t readWrite;    // 1 read, 0 write
        uint8_t command;
        uint32_t kind;        // the kernel's transaction size code
        std::vector<uint8_t> data;   // bytes the write carried (block: after the length byte)
        bool acknowledged;
    };

    explicit I2cEeprom(VirtualClock& clock);
    ~I2cEeprom() override;
    I2cEeprom(const I2cEeprom&) = delete;
    I2cEeprom& operator=(const I2cEeprom&) = delete;

    // Maps "eeprom.bin" of the state directory, made erased when missing;
    // why (may be null) says what stood in the way.
    bool openState(const std::string& stateDir, std::string* why);
    void closeState();

    // I2cBus
    int32_t open(const char* path, int32_t flags) override;
    int32_t close(int32_t fd) override;
    int32_t ioctl(int32_t fd, uint32_t request, uintptr_t arg) override;

    // Behaviour.
    void setPresent(bool present);                 // the node exists
    void setFunctionality(uint32_t bits);
    void failFunctionalityRequest(bool fail);
    void failAddressSelect(bool fail);
    // After every acknowledged write the part ignores the bus this long.
    void setBusyUs(uint64_t us);
    // Transactions from this ordinal on (counted from 0 since the last
    // clearTransactions) are not acknowledged; UINT32_MAX for never.
    void failFrom(uint32_t ordinal);
    // The descriptor the next open hands out (counting up from there).
    void setNextDescriptor(int32_t fd);

    // Observation. The log keeps the latest kLogCapacity transactions.
    static constexpr uint32_t kLogCapacity = 4096;
    std::vector<Transaction> transactions() const;
    void clearTransactions();
    uint32_t flushes() const;
    uint32_t openDescriptors() const;
    uint32_t currentAddress() const;
    // The part's bytes (valid while the state is open).
    uint8_t* bytes() { return mem_; }

private:
    int32_t smbusLocked(uintptr_t arg);

    VirtualClock& clock_;
    mutable std::mutex mutex_;
    uint8_t* mem_ = nullptr;
    bool present_ = true;
    uint32_t functionality_ = kDefaultFunctionality;
    bool funcsFail_ = false;
    bool selectFails_ = false;
    uint64_t busyUs_ = 0;
    uint64_t busyUntil_ = 0;
    uint32_t failFrom_ = UINT32_MAX;
    uint32_t ordinal_ = 0;
    uint32_t current_ = 0;
    uint32_t flushes_ = 0;
    int32_t nextFd_ = 2000;
    std::set<int32_t> fds_;
    std::set<int32_t> selected_;
    std::deque<Transaction> log_;
};

}  // namespace emu
