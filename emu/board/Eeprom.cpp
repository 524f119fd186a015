#include "emu/board/Eeprom.h"

#include <errno.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cstring>

#include "emu/board/Cabinet.h"
#include "emu/board/StateFiles.h"

namespace emu {

namespace {

constexpr uint32_t kRequestFlush = 0x1261;   // BLKFLSBUF

// The test controls: one field set or read under the lock.
template <typename T, typename V>
void assignLocked(std::mutex& mutex, T& field, V value) {
    std::lock_guard<std::mutex> lock(mutex);
    field = value;
}

template <typename T>
T readLocked(std::mutex& mutex, const T& field) {
    std::lock_guard<std::mutex> lock(mutex);
    return field;
}

// A cabinet leaves the factory with its static record (region byte and the
// main board's serial id) in both of its homes; nothing on the cabinet
// writes it. A new part gets the one every fresh cabinet carries.
constexpr uint32_t kStaticHomes[2] = {0x000, 0x200};
constexpr uint32_t kStaticSize = 32;
constexpr uint32_t kStaticSerialAt = 15;
constexpr char kStaticSerial[] = "KZTW-01A00009999";

// The records' CRC-32: reflected, initial value all ones, no final inversion.
uint32_t recordCrc(const uint8_t* data, uint32_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void writeFactoryRecords(uint8_t* memory) {
    uint8_t record[kStaticSize] = {};
    std::memcpy(record + kStaticSerialAt, kStaticSerial, sizeof(kStaticSerial) - 1);
    uint32_t crc = recordCrc(record + 4, kStaticSize - 4);
    for (int i = 0; i < 4; ++i) record[i] = static_cast<uint8_t>(crc >> (8 * i));
    for (uint32_t home : kStaticHomes) std::memcpy(memory + home, record, kStaticSize);
}

}  // namespace

I2cEeprom::I2cEeprom(VirtualClock& clock) : clock_(clock) {}

I2cEeprom::~I2cEeprom() { closeState(); }

bool I2cEeprom::openState(const std::string& stateDir, std::string* why) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mem_) return true;
    // A new part reads as erased but for the factory's records.
    mem_ = mapStateMemory(stateDir, kFile, kSize, 0xFF, why, writeFactoryRecords);
    return mem_ != nullptr;
}

void I2cEeprom::closeState() {
    std::lock_guard<std::mutex> lock(mutex_);
    unmapStateMemory(mem_, kSize);
}

int32_t I2cEeprom::open(const char* path, int32_t flags) {
    (void)flags;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!path || std::strcmp(path, kPath) != 0 || !present_ || !mem_) {
        errno = ENOENT;
        return -1;
    }
    int32_t fd = nextFd_++;
    fds_.insert(fd);
    return fd;
}

int32_t I2cEeprom::close(int32_t fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fds_.erase(fd)) {
        errno = EBADF;
        return -1;
    }
    selected_.erase(fd);
    return 0;
}

int32_t I2cEeprom::ioctl(int32_t fd, uint32_t request, uintptr_t arg) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fds_.count(fd)) {
        errno = EBADF;
        return -1;
    }
    switch (request) {
    case I2C_FUNCS:
        if (funcsFail_ || !arg) {
            errno = EIO;
            return -1;
        }
        *reinterpret_cast<unsigned long*>(arg) = functionality_;
        return 0;
    case I2C_SLAVE:
        if (selectFails_) {
            errno = EBUSY;
            return -1;
        }
        if (arg == kBusAddress)
            selected_.insert(fd);
        else
            selected_.erase(fd);
        return 0;
    case kRequestFlush:
        // The i2c-dev node has no block buffers; the request is counted.
        ++flushes_;
        errno = ENOTTY;
        return -1;
    case I2C_SMBUS:
        if (!selected_.count(fd)) {
            // Another device address: nobody acknowledges.
            clock_.advanceUs(kTransactionUs);
            errno = ENXIO;
            return -1;
        }
        return smbusLocked(arg);
    default:
        errno = ENOTTY;
        return -1;
    }
}

int32_t I2cEeprom::smbusLocked(uintptr_t arg) {
    auto* req = reinterpret_cast<i2c_smbus_ioctl_data*>(arg);
    if (!req) {
        errno = EFAULT;
        return -1;
    }
    clock_.advanceUs(kTransactionUs);
    uint64_t now = clock_.nowUs();
    Transaction t{req->read_write, req->command, req->size, {}, false};
    i2c_smbus_data* d = req->data;
    bool blockKind = req->size == I2C_SMBUS_I2C_BLOCK_BROKEN || req->size == I2C_SMBUS_I2C_BLOCK_DATA;
    if (req->read_write == I2C_SMBUS_WRITE && d) {
        if (req->size == I2C_SMBUS_BYTE_DATA)
            t.data.push_back(d->byte);
        else if (req->size == I2C_SMBUS_WORD_DATA)
            t.data = {static_cast<uint8_t>(d->word & 0xFF), static_cast<uint8_t>(d->word >> 8)};
        else if (blockKind && d->block[0] <= I2C_SMBUS_BLOCK_MAX)
            t.data.assign(d->block + 1, d->block + 1 + d->block[0]);
    }
    bool ack = ordinal_ < failFrom_ && now >= busyUntil_ && mem_ != nullptr && (d || req->size == 0);
    ++ordinal_;
    int32_t result = -1;
    if (ack) {
        if (req->read_write == I2C_SMBUS_READ && req->size == I2C_SMBUS_BYTE) {
            // Receive byte: the byte at the counter, which moves on.
            d->byte = mem_[current_];
            current_ = (current_ + 1) % kSize;
            result = 0;
        } else if (req->read_write == I2C_SMBUS_WRITE && req->size == I2C_SMBUS_BYTE_DATA) {
            // A write that ends after the address sets the counter.
            current_ = ((static_cast<uint32_t>(req->command) << 8) | d->byte) % kSize;
            result = 0;
        } else if (req->read_write == I2C_SMBUS_WRITE && req->size == I2C_SMBUS_WORD_DATA) {
            uint32_t address = ((static_cast<uint32_t>(req->command) << 8) | (d->word & 0xFF)) % kSize;
            mem_[address] = static_cast<uint8_t>(d->word >> 8);
            current_ = (address & ~(kPageSize - 1)) | ((address + 1) & (kPageSize - 1));
            busyUntil_ = now + busyUs_;
            result = 0;
        } else if (req->read_write == I2C_SMBUS_WRITE && blockKind && d->block[0] >= 1 &&
                   d->block[0] <= I2C_SMBUS_BLOCK_MAX) {
            uint32_t address = ((static_cast<uint32_t>(req->command) << 8) | d->block[1]) % kSize;
            uint32_t base = address & ~(kPageSize - 1);
            uint32_t count = d->block[0] - 1u;
            // Bytes past the page's end wrap to its start, as on the part.
            for (uint32_t i = 0; i < count; ++i) mem_[base | ((address + i) & (kPageSize - 1))] = d->block[2 + i];
            current_ = base | ((address + count) & (kPageSize - 1));
            if (count) busyUntil_ = now + busyUs_;
            result = 0;
        } else {
            // Anything else is not a transaction this part understands.
            ack = false;
        }
    }
    t.acknowledged = ack;
    log_.push_back(std::move(t));
    if (log_.size() > kLogCapacity) log_.pop_front();
    if (result < 0) errno = ENXIO;
    return result;
}

void I2cEeprom::setPresent(bool present) { assignLocked(mutex_, present_, present); }
void I2cEeprom::setFunctionality(uint32_t bits) { assignLocked(mutex_, functionality_, bits); }
void I2cEeprom::failFunctionalityRequest(bool fail) { assignLocked(mutex_, funcsFail_, fail); }
void I2cEeprom::failAddressSelect(bool fail) { assignLocked(mutex_, selectFails_, fail); }
void I2cEeprom::setNextDescriptor(int32_t fd) { assignLocked(mutex_, nextFd_, fd); }
void I2cEeprom::setBusyUs(uint64_t us) { assignLocked(mutex_, busyUs_, us); }
void I2cEeprom::failFrom(uint32_t ordinal) { assignLocked(mutex_, failFrom_, ordinal); }

std::vector<I2cEeprom::Transaction> I2cEeprom::transactions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<Transaction>(log_.begin(), log_.end());
}

void I2cEeprom::clearTransactions() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
    ordinal_ = 0;
}

uint32_t I2cEeprom::flushes() const { return readLocked(mutex_, flushes_); }

uint32_t I2cEeprom::openDescriptors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<uint32_t>(fds_.size());
}

uint32_t I2cEeprom::currentAddress() const { return readLocked(mutex_, current_); }

}  // namespace emu
