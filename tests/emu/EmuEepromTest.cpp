// The emulated I2C EEPROM as a real part behaves: 13-bit word address,
// current-address counter, page wrap, busy window, erased when new, kept in
// the state directory.
#include "emu/board/Eeprom.h"

#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "emu/board/Cabinet.h"

namespace {

// Gives each test a fresh temporary directory with a cabinet opened over it, and a descriptor
// bound to bus address 0x57. The helpers seek, next and page each build one kind of SMBus transfer
// and send it through smbus, so the tests reach the part by ioctl, while part().bytes() looks
// straight at the memory behind it.
class EmuEepromTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array, and
        // dir_ is set only afterwards.
        char pattern[] = "/tmp/emu-eeprom-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(cabinet_.open(dir_.c_str()));
        fd_ = part().open("/dev/i2c/0", 2);
        ASSERT_GE(fd_, 0);
        ASSERT_EQ(part().ioctl(fd_, I2C_SLAVE, 0x57), 0);
    }
    void TearDown() override {
        // Some tests have closed the cabinet already, so this can be a second close. The
        // error_code overload keeps a failed removal from throwing.
        cabinet_.close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    emu::I2cEeprom& part() { return cabinet_.eeprom(); }

    int32_t smbus(uint8_t rw, uint8_t command, uint32_t kind, i2c_smbus_data* d) {
        i2c_smbus_ioctl_data r{rw, command, kind, d};
        return part().ioctl(fd_, I2C_SMBUS, reinterpret_cast<uintptr_t>(&r));
    }
    // Moves the address counter without storing anything: the high byte travels as the SMBus
    // command and the low byte as the only data, so 0x1FFF goes out as 0x1F, 0xFF.
    int32_t seek(uint32_t address) {
        i2c_smbus_data d{};
        d.byte = static_cast<uint8_t>(address);
        return smbus(I2C_SMBUS_WRITE, static_cast<uint8_t>(address >> 8), I2C_SMBUS_BYTE_DATA, &d);
    }
    int32_t next(uint8_t* v) {
        i2c_smbus_data d{};
        int32_t r = smbus(I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &d);
        *v = d.byte;
        return r;
    }
    // The block length counts the low address byte too, so 3 data bytes give 4. An SMBus block
    // carries 32 bytes, so count must not exceed 31.
    int32_t page(uint32_t address, const uint8_t* data, uint8_t count) {
        i2c_smbus_data d{};
        d.block[0] = static_cast<uint8_t>(count + 1);
        d.block[1] = static_cast<uint8_t>(address);
        std::memcpy(d.block + 2, data, count);
        return smbus(I2C_SMBUS_WRITE, static_cast<uint8_t>(address >> 8), I2C_SMBUS_I2C_BLOCK_BROKEN, &d);
    }

    std::string dir_;
    emu::Cabinet cabinet_;
    int32_t fd_ = -1;
};

TEST_F(EmuEepromTest, NewPartIsErasedAndKeepsItsBytesAcrossARestart) {
    // Erased but for the factory's static record, 32 bytes in each of its
    // two homes: CRC, zeros, region 0, the serial id, a NUL.
    for (uint32_t home : {0x000u, 0x200u}) {
        const uint8_t* r = part().bytes() + home;
        for (uint32_t i = 4; i < 15; ++i) EXPECT_EQ(r[i], 0) << home << " " << i;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 15), 16), "KZTW-01A00009999");
        EXPECT_EQ(r[31], 0);
    }
    EXPECT_EQ(std::memcmp(part().bytes(), part().bytes() + 0x200, 32), 0);
    for (uint32_t i = 0; i < emu::I2cEeprom::kSize; ++i) {
        // The second condition brings back what the first skips beyond the two records: 0x410 %
        // 0x200 is 0x10, yet that byte must be erased as well.
        if (i % 0x200 >= 32 || i >= 0x400) {
            ASSERT_EQ(part().bytes()[i], 0xFF) << i;
        }
    }
    EXPECT_EQ(std::filesystem::file_size(dir_ + "/eeprom.bin"), emu::I2cEeprom::kSize);
    const uint8_t data[3] = {1, 2, 3};
    ASSERT_EQ(page(0x1234, data, 3), 0);
    // Closed first, so that the second cabinet can learn the bytes only from the directory.
    cabinet_.close();
    emu::Cabinet again;
    ASSERT_TRUE(again.open(dir_.c_str()));
    EXPECT_EQ(std::memcmp(again.eeprom().bytes() + 0x1234, data, 3), 0);
}

TEST_F(EmuEepromTest, AShortFileIsRefusedAndKeptAsItIs) {
    part().bytes()[5] = 0x12;
    cabinet_.close();
    // Ten bytes still include byte 5, so the marker set above shows later whether the refused file
    // was rewritten.
    std::filesystem::resize_file(dir_ + "/eeprom.bin", 10);
    emu::Cabinet again;
    EXPECT_FALSE(again.open(dir_.c_str()));
    EXPECT_EQ(again.openError(), "eeprom.bin is 10 bytes, not 8192");
    EXPECT_EQ(again.eeprom().open("/dev/i2c/0", 2), -1);
    EXPECT_EQ(std::filesystem::file_size(dir_ + "/eeprom.bin"), 10u);
    std::ifstream in(dir_ + "/eeprom.bin", std::ios::binary);
    char bytes[10] = {};
    in.read(bytes, 10);
    EXPECT_EQ(static_cast<uint8_t>(bytes[5]), 0x12);
}

TEST_F(EmuEepromTest, CounterAdvancesAndWrapsAtTheEnd) {
    part().bytes()[0x1FFF] = 0xAB;
    part().bytes()[0] = 0xCD;
    ASSERT_EQ(seek(0x1FFF), 0);
    uint8_t a = 0, b = 0;
    ASSERT_EQ(next(&a), 0);
    ASSERT_EQ(next(&b), 0);
    EXPECT_EQ(a, 0xAB);
    EXPECT_EQ(b, 0xCD);
    // Only 13 address bits count.
    part().bytes()[0x0005] = 0x77;
    ASSERT_EQ(seek(0x2005), 0);
    ASSERT_EQ(next(&a), 0);
    EXPECT_EQ(a, 0x77);
}

TEST_F(EmuEepromTest, PageWriteWrapsWithinItsPage) {
    uint8_t data[16];
    for (uint8_t i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(0x10 + i);
    // From 0x10E the page 0x100 to 0x10F has two bytes left. The third and fourth go to its start,
    // and the counter ends just after them, at 0x102.
    ASSERT_EQ(page(0x10E, data, 4), 0);
    EXPECT_EQ(part().bytes()[0x10E], 0x10);
    EXPECT_EQ(part().bytes()[0x10F], 0x11);
    EXPECT_EQ(part().bytes()[0x100], 0x12);   // wrapped, not 0x110
    EXPECT_EQ(part().bytes()[0x101], 0x13);
    EXPECT_EQ(part().bytes()[0x110], 0xFF);
    EXPECT_EQ(part().currentAddress(), 0x102u);
}

TEST_F(EmuEepromTest, BusyAfterAWriteUntilTheCycleEnds) {
    part().setBusyUs(1000);
    const uint8_t v = 9;
    ASSERT_EQ(page(0x20, &v, 1), 0);
    errno = 0;
    EXPECT_EQ(seek(0x20), -1);
    EXPECT_EQ(errno, ENXIO);
    // The busy time runs on the cabinet's own clock, so the test moves that on instead of
    // sleeping.
    cabinet_.clock().advanceUs(1000);
    EXPECT_EQ(seek(0x20), 0);
}

TEST_F(EmuEepromTest, OtherBusAddressesAreNotAcknowledged) {
    // Choosing an address where no part sits succeeds; it is the transfer to it that fails.
    ASSERT_EQ(part().ioctl(fd_, I2C_SLAVE, 0x50), 0);
    EXPECT_EQ(seek(0), -1);
    unsigned long funcs = 0;
    ASSERT_EQ(part().ioctl(fd_, I2C_FUNCS, reinterpret_cast<uintptr_t>(&funcs)), 0);
    EXPECT_EQ(funcs, emu::I2cEeprom::kDefaultFunctionality);
    EXPECT_EQ(part().open("/dev/i2c/1", 2), -1);
}

}  // namespace
