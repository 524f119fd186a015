/*
 * Reads, writes and copies bytes of a small EEPROM on an I2C bus, reached through the device seam.
 * Byte-addressed calls go down to a part layer, which splits a 16-bit address into SMBus command
 * and data bytes, and from there to a bus layer where each transfer ends in one ioctl. The shared
 * amEepromContext holds the descriptor and the tuning for delay, flush and page writes.
 * amEepromInit must succeed before any transfer, and tuning must be set after it, because it
 * resets the context. Operations that can meet a busy part are retried for about ten milliseconds.
 */
#include "cabinet/amEeprom.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cerrno>
#include <cstring>

#include "cabinet/amMisc.h"
#include "device/board/Devices.h"

const char* amEepromVersion = "\namEeprom Ver.0.03 Build:" __DATE__ " " __TIME__ "\n";
int32_t amEepromDebugLevel = 0;
AM_EEPROM_CONTEXT amEepromContext = {0, -1, 0, 0, 0, 0};

namespace {

constexpr const char* kDevicePath = "/dev/i2c/0";
constexpr uint32_t kBusAddress = 0x57;
constexpr uint32_t kRequestFlush = 0x1261;   // BLKFLSBUF
// The adapter must report all of these bits; amEepromInit refuses it with -2 if even one is
// absent.
constexpr uint32_t kNeeded = 0x00020000u | 0x00100000u | 0x00400000u | 0x08000000u;
constexpr uint32_t kPageWriteBit = 0x04000000u;
// Compared with <=, so a failure 9999 us after the start is still retried in the loop, and one at
// 10000 us leads to the last try.
constexpr int32_t kRetryWindowUs = 9999;
constexpr uint32_t kPageSize = 16;
// A multiple of the page size, so a copy to a page-aligned destination stays aligned from one
// chunk to the next.
constexpr uint32_t kCopyChunk = 256;

// Time stamps from the devices' clock, so that the emulated part's busy
// time and the retry window run on one clock.
AM_TIMEVAL stamp() {
    // Splits one microsecond count into whole seconds and a remainder: 2500000 us becomes 2 s and
    // 500000 us.
    uint64_t us = device::devices().clock->nowUs();
    AM_TIMEVAL tv;
    tv.tv_sec = static_cast<int32_t>(us / 1000000u);
    tv.tv_usec = static_cast<int32_t>(us % 1000000u);
    return tv;
}

bool withinRetryWindow(const AM_TIMEVAL& start) {
    AM_TIMEVAL now = stamp();
    return amTimerDiffUsec(&start, &now) <= kRetryWindowUs;
}

void afterWrite() {
    int32_t us = amEepromContext.writeDelay;
    // The delay is in microseconds but the clock sleeps in milliseconds, so it is rounded up and
    // never cut short: 5000 gives 5 ms, 5001 gives 6 ms. Zero or a negative delay skips the sleep.
    if (us > 0) device::devices().clock->sleepMs(static_cast<uint32_t>((us + 999) / 1000));
}

// Repeats a transaction while it fails within the window, then gives it one
// last try: the part does not acknowledge during its internal write cycle.
template <typename F>
int32_t retried(F attempt) {
    AM_TIMEVAL start = stamp();
    while (attempt() != 0) {
        // The extra attempt covers a caller that was held up past the window between two tries.
        // Its result is returned as it is, so a failing operation runs at least twice and must be
        // harmless to repeat.
        if (!withinRetryWindow(start)) return attempt();
    }
    return 0;
}

}  // namespace

// ---- bus layer ----------------------------------------------------------------

int32_t amEepromSmbusAccess(int32_t fd, uint8_t readWrite, uint8_t command, uint32_t kind, void* data) {
    // The request and the block it points to belong to the callers' stack frames and are used only
    // during the ioctl. For a read, the result comes back through the same data pointer.
    i2c_smbus_ioctl_data request;
    request.read_write = readWrite;
    request.command = command;
    request.size = kind;
    request.data = static_cast<i2c_smbus_data*>(data);
    device::I2cBus* bus = device::devices().i2c;
    if (bus && bus->ioctl(fd, I2C_SMBUS, reinterpret_cast<uintptr_t>(&request)) >= 0) return 0;
    // With no bus there was no system call to set errno, so it is set here for the message below
    // to report a meaningful cause.
    if (!bus) errno = ENODEV;
    amDebugSay(amEepromDebugLevel, "amEepromSmbusAccess: access error. (%s: access=%c, cmd=%02X, type=%08X)\n",
               std::strerror(errno), readWrite ? 'r' : 'w', command, kind);
    return -6;
}

namespace {

// A read of one field of the transfer block; `value` is set only on success.
template <typename T>
int32_t readField(int32_t fd, uint8_t command, uint32_t kind, T i2c_smbus_data::*field, T* value) {
    // The member pointer picks which member of the transfer union is used, so byte and word reads
    // share this one path.
    i2c_smbus_data d{};
    int32_t r = amEepromSmbusAccess(fd, I2C_SMBUS_READ, command, kind, &d);
    if (r == 0 && value) *value = d.*field;
    return r;
}

template <typename T>
int32_t writeField(int32_t fd, uint8_t command, uint32_t kind, T i2c_smbus_data::*field, T value) {
    i2c_smbus_data d{};
    d.*field = value;
    return amEepromSmbusAccess(fd, I2C_SMBUS_WRITE, command, kind, &d);
}

// A block write: the length byte, then the bytes.
int32_t writeBlock(int32_t fd, uint8_t command, uint32_t kind, uint8_t length, const uint8_t* values) {
    // Refused before the copy, since a length above 32 would overrun the block. A zero length is
    // allowed, even with a null pointer.
    if (length > I2C_SMBUS_BLOCK_MAX || (length && !values)) return -6;
    i2c_smbus_data d{};
    d.block[0] = length;
    if (length) std::memcpy(d.block + 1, values, length);
    return amEepromSmbusAccess(fd, I2C_SMBUS_WRITE, command, kind, &d);
}

}  // namespace

int32_t amEepromReadByte(int32_t fd, uint8_t* value) {
    return readField(fd, 0, I2C_SMBUS_BYTE, &i2c_smbus_data::byte, value);
}

int32_t amEepromWriteByte(int32_t fd, uint8_t value) {
    // An SMBus byte write has no data part: the value itself travels in the command byte, hence
    // the null pointer.
    return amEepromSmbusAccess(fd, I2C_SMBUS_WRITE, value, I2C_SMBUS_BYTE, nullptr);
}

int32_t amEepromReadByteData(int32_t fd, uint8_t command, uint8_t* value) {
    return readField(fd, command, I2C_SMBUS_BYTE_DATA, &i2c_smbus_data::byte, value);
}

int32_t amEepromWriteByteData(int32_t fd, uint8_t command, uint8_t value) {
    return writeField(fd, command, I2C_SMBUS_BYTE_DATA, &i2c_smbus_data::byte, value);
}

int32_t amEepromReadWordData(int32_t fd, uint8_t command, uint16_t* value) {
    return readField(fd, command, I2C_SMBUS_WORD_DATA, &i2c_smbus_data::word, value);
}

int32_t amEepromWriteWordData(int32_t fd, uint8_t command, uint16_t value) {
    return writeField(fd, command, I2C_SMBUS_WORD_DATA, &i2c_smbus_data::word, value);
}

// Returns the number of bytes received, or a negative error, so callers must test for less than
// zero. The buffer needs room for 32 bytes; with a null one only the count is returned.
int32_t amEepromReadBlockData(int32_t fd, uint8_t command, uint8_t* values) {
    i2c_smbus_data d{};
    int32_t r = amEepromSmbusAccess(fd, I2C_SMBUS_READ, command, I2C_SMBUS_BLOCK_DATA, &d);
    if (r != 0) return r;
    // The length byte comes from the device: never more than the block holds.
    uint8_t n = d.block[0] > I2C_SMBUS_BLOCK_MAX ? I2C_SMBUS_BLOCK_MAX : d.block[0];
    if (values) std::memcpy(values, d.block + 1, n);
    return n;
}

int32_t amEepromWriteBlockData(int32_t fd, uint8_t command, uint8_t length, const uint8_t* values) {
    return writeBlock(fd, command, I2C_SMBUS_BLOCK_DATA, length, values);
}

int32_t amEepromReadI2cBlock(int32_t fd, uint8_t command, uint8_t length, uint8_t* values) {
    if (length > I2C_SMBUS_BLOCK_MAX) return -6;
    i2c_smbus_data d{};
    // For this kind of read the length byte goes in as the number wanted and comes back as the
    // number received.
    d.block[0] = length;
    int32_t r = amEepromSmbusAccess(fd, I2C_SMBUS_READ, command, I2C_SMBUS_I2C_BLOCK_BROKEN, &d);
    if (r != 0) return r;
    // Limits the copy to what the caller asked for, as the returned length may be larger: if 8
    // were asked and 32 came back, only 8 are copied.
    uint8_t n = d.block[0] > length ? length : d.block[0];
    if (values) std::memcpy(values, d.block + 1, n);
    return n;
}

int32_t amEepromWriteI2cBlock(int32_t fd, uint8_t command, uint8_t length, const uint8_t* values) {
    return writeBlock(fd, command, I2C_SMBUS_I2C_BLOCK_BROKEN, length, values);
}

// ---- part layer -----------------------------------------------------------------

int32_t amEepromM24CxxSetCurrentAddress(int32_t fd, uint32_t address) {
    // Sending just the two address bytes moves the part's internal address without storing
    // anything. For 0x1234 the command is 0x12 and the data byte 0x34.
    uint8_t high = static_cast<uint8_t>(address >> 8), low = static_cast<uint8_t>(address);
    // Retried because an earlier write may still be in progress inside the part, which then does
    // not answer.
    if (retried([&] { return amEepromWriteByteData(fd, high, low); }) != 0) {
        amDebugSay(amEepromDebugLevel, "amEepromM24CxxSetCurrentAddress: error. (adr=%04X)\n", address & 0xFFFFu);
        return -3;
    }
    return 0;
}

int32_t amEepromM24CxxReadCurrentAddress(int32_t fd, uint8_t* destination) {
    // Carries no address: the part returns the byte at its internal address and steps to the next.
    // It is tried once, as setting the address beforehand has already waited out a busy part.
    if (amEepromReadByte(fd, destination) != 0) {
        amDebugSay(amEepromDebugLevel, "amEepromM24CxxReadCurrentAddress: read error 2. (adr=?\?\?)\n");
        return -4;
    }
    return 0;
}

int32_t amEepromM24CxxReadRandomAddress(int32_t fd, uint32_t address, uint8_t* destination) {
    int32_t r = amEepromM24CxxSetCurrentAddress(fd, address);
    if (r != 0) return r;
    return amEepromM24CxxReadCurrentAddress(fd, destination);
}

int32_t amEepromM24CxxWriteByte(int32_t fd, uint32_t address, uint8_t value) {
    uint8_t high = static_cast<uint8_t>(address >> 8);
    // SMBus sends a word low byte first, so the low address goes in the low half and the value in
    // the high half. Writing 0xAB to 0x1234 uses command 0x12 and word 0xAB34, which reaches the
    // part as 12 34 AB.
    uint16_t word = static_cast<uint16_t>((static_cast<uint32_t>(value) << 8) | (address & 0xFFu));
    if (retried([&] { return amEepromWriteWordData(fd, high, word); }) != 0) {
        amDebugSay(amEepromDebugLevel, "amEepromM24CxxWriteByte: write error. (adr=%04X)\n", address & 0xFFFFu);
        return -5;
    }
    afterWrite();
    return 0;
}

int32_t amEepromM24CxxWriteBytes(int32_t fd, uint32_t address, uint32_t count, const uint8_t* source) {
    for (uint32_t i = 0; i < count; ++i) {
        // Addresses wrap within 16 bits, so the byte after 0xFFFF goes to 0x0000. A failure stops
        // the loop and leaves the earlier bytes written.
        uint32_t at = (address + i) & 0xFFFFu;
        int32_t r = amEepromM24CxxWriteByte(fd, at, source[i]);
        if (r != 0) {
            amDebugSay(amEepromDebugLevel, "amEepromM24CxxWriteBytes: write error. (adr=%04X)\n", at);
            return r;
        }
    }
    return 0;
}

// Only the count is checked here; the caller must also keep the range inside one 16-byte page, as
// amEepromM24CxxWritePages does.
int32_t amEepromM24CxxWritePage(int32_t fd, uint32_t address, uint32_t count, const uint8_t* source) {
    // A page carries at most 16 bytes; more would wrap over its own start.
    if (count < 1 || count > kPageSize || !source) {
        amDebugSay(amEepromDebugLevel, "amEepromM24CxxWritePage: write error. (adr=%04X)\n", address & 0xFFFFu);
        return -5;
    }
    uint8_t block[1 + kPageSize];
    // The low address byte leads the block and the high one is the command, so a full page is sent
    // as 17 bytes, well under the block limit of 32.
    block[0] = static_cast<uint8_t>(address);
    std::memcpy(block + 1, source, count);
    uint8_t high = static_cast<uint8_t>(address >> 8);
    if (retried([&] { return amEepromWriteI2cBlock(fd, high, static_cast<uint8_t>(count + 1), block); }) != 0) {
        amDebugSay(amEepromDebugLevel, "amEepromM24CxxWritePage: write error. (adr=%04X)\n", address & 0xFFFFu);
        return -5;
    }
    afterWrite();
    return 0;
}

int32_t amEepromM24CxxWritePages(int32_t fd, uint32_t address, uint32_t count, const uint8_t* source) {
    uint32_t done = 0;
    while (done < count) {
        uint32_t at = (address + done) & 0xFFFFu;
        // The first chunk runs only to the next page boundary, and the later ones start on one.
        // Writing 40 bytes at 0x001A gives chunks of 6, 16, 16 and 2.
        uint32_t chunk = kPageSize - at % kPageSize;
        if (chunk > count - done) chunk = count - done;
        int32_t r = amEepromM24CxxWritePage(fd, at, chunk, source + done);
        if (r != 0) {
            amDebugSay(amEepromDebugLevel, "amEepromM24CxxWritePages: write error. (adr=%04X)\n", at);
            return r;
        }
        done += chunk;
    }
    return 0;
}

// ---- byte-addressed operations ------------------------------------------------

int32_t amEepromInit() {
    // Any descriptor still held is forgotten here without being closed, so amEepromExit must come
    // before a second start.
    amEepromContext = AM_EEPROM_CONTEXT{0, -1, 0, 0, 1, 1};
    device::I2cBus* bus = device::devices().i2c;
    int32_t fd = bus ? bus->open(kDevicePath, O_RDWR) : -1;
    // Descriptor 0 is a descriptor like any other (a process started with
    // its standard input closed gets it).
    if (fd < 0) {
        amDebugSay(amEepromDebugLevel, "amEepromInit: open failed.\n");
        return -1;
    }
    unsigned long funcs = 0;
    if (bus->ioctl(fd, I2C_FUNCS, reinterpret_cast<uintptr_t>(&funcs)) < 0) {
        amDebugSay(amEepromDebugLevel, "amEepromInit: ioctl(func) failed.\n");
        bus->close(fd);
        return -2;
    }
    if ((funcs & kNeeded) != kNeeded) {
        bus->close(fd);
        return -2;
    }
    // Binds the part's address to the descriptor, which is why no later transfer names it.
    if (bus->ioctl(fd, I2C_SLAVE, kBusAddress) < 0) {
        amDebugSay(amEepromDebugLevel, "amEepromInit: ioctl(port) failed.\n");
        bus->close(fd);
        return -2;
    }
    // Stored only after every check has passed, so a failed start leaves the descriptor at -1 and
    // ready at 0.
    amEepromContext.fd = fd;
    amEepromContext.ready = 1;
    amEepromContext.functionality = static_cast<uint32_t>(funcs);
    // Replaces the value from the reset above with one based on the adapter's report;
    // amEepromSetWorkaround can still override it afterwards.
    amEepromContext.pageWrite = (funcs & kPageWriteBit) ? 1 : 0;
    return 0;
}

int32_t amEepromExit() {
    // A second call finds -1 here and closes nothing.
    if (amEepromContext.fd >= 0) {
        device::I2cBus* bus = device::devices().i2c;
        if (bus) bus->close(amEepromContext.fd);
    }
    // Zeroed entirely: the tuning is gone until the next start.
    amEepromContext = AM_EEPROM_CONTEXT{0, 0, 0, 0, 0, 0};
    // Zero would pass the test above as an open descriptor, so the closed state has to be -1.
    amEepromContext.fd = -1;
    return 0;
}

// Takes effect from the next transfer and lasts until the next start or exit. A null or unknown
// name is ignored; "i2csleep" is in microseconds, the other two are switches where nonzero means
// on.
void amEepromSetWorkaround(const char* name, int32_t value) {
    if (!name) return;
    if (std::strcmp(name, "i2csleep") == 0)
        amEepromContext.writeDelay = value;
    else if (std::strcmp(name, "enableflush") == 0)
        amEepromContext.flush = value;
    else if (std::strcmp(name, "enablepagewrite") == 0)
        amEepromContext.pageWrite = value;
}

int32_t amEepromRead(uint32_t address, void* destination, uint32_t count) {
    if (!destination) {
        amDebugSay(amEepromDebugLevel, "amEepromRead: argument error.\n");
        return -1;
    }
    if (count == 0) return 0;
    address &= 0xFFFFu;
    int32_t fd = amEepromContext.fd;
    // The address is set once for the whole range; each read below then relies on the part
    // stepping forward by itself, so no other transfer to the part may come in between.
    if (amEepromM24CxxSetCurrentAddress(fd, address) != 0) {
        amDebugSay(amEepromDebugLevel, "amEepromRead: seek error. (adr=%04X)\n", address);
        return -3;
    }
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i) {
        if (amEepromContext.flush) {
            device::I2cBus* bus = device::devices().i2c;
            // Sent before each byte when the switch is on. The result is dropped on purpose: a
            // refused flush does not stop the read.
            if (bus) (void)bus->ioctl(fd, kRequestFlush, 0);
        }
        // On failure the bytes already read stay in the destination, so its contents are only
        // complete when 0 is returned.
        if (amEepromM24CxxReadCurrentAddress(fd, out + i) != 0) {
            amDebugSay(amEepromDebugLevel, "amEepromRead: read error. (adr=%04X)\n", (address + i - 1) & 0xFFFFu);
            return -4;
        }
    }
    return 0;
}

int32_t amEepromWrite(const void* source, uint32_t address, uint32_t count) {
    if (!source) {
        amDebugSay(amEepromDebugLevel, "amEepromWrite: argument error.\n");
        return -1;
    }
    address &= 0xFFFFu;
    const auto* in = static_cast<const uint8_t*>(source);
    // Page writes pay the write delay once per chunk of up to 16 bytes, byte writes once per byte.
    // Both paths store the same data.
    if (amEepromContext.pageWrite) return amEepromM24CxxWritePages(amEepromContext.fd, address, count, in);
    return amEepromM24CxxWriteBytes(amEepromContext.fd, address, count, in);
}

// Copies upwards, reading each chunk fully before writing it. Overlap is fine when the destination
// lies below the source; when it lies above, the count must not exceed 256. With source 0,
// destination 0x10 and count 0x200, the first chunk would overwrite 0x100 to 0x10F before the
// second reads them.
int32_t amEepromCopy(uint32_t source, uint32_t destination, uint32_t count) {
    uint8_t buffer[kCopyChunk];
    uint32_t done = 0;
    while (done < count) {
        uint32_t chunk = count - done < kCopyChunk ? count - done : kCopyChunk;
        int32_t r = amEepromRead(source + done, buffer, chunk);
        if (r != 0) return r;
        r = amEepromWrite(buffer, destination + done, chunk);
        if (r != 0) return r;
        done += chunk;
    }
    return 0;
}
