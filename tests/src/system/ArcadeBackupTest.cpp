// The arcade backup store: placement of mirrored regions on the EEPROM and
// SRAM, unique ids, round trips across a restart, exhaustion, and regions
// that would not fit their transfer buffer or area.
#include "src/system/ArcadeBackup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/system/ArcadeManager.h"
#include "tests/cabinet/EmuFixture.h"

namespace {

using arcade::_sArcadeBackup;
using arcade::_sArcadeManager;

// Runs the backup store against emulated devices and checks it through return codes, placement
// queries and the raw device bytes. SetUp brings up the arcade manager first and then the store
// with 256 SRAM and 16 EEPROM descriptors, since the store only becomes valid on a running
// cabinet; TearDown goes the other way round. A test claims a region with an init call, which
// hands back the descriptor index that the later update and placement calls take. Tests that need
// other limits or another id terminate the store and call start again, while the device contents
// stay as they were.
class ArcadeBackupTest : public cabinettest::EmuFixture {
protected:
    void SetUp() override {
        EmuFixture::SetUp();
        _sArcadeManager::initialize();
        start(256, 16);
    }
    void TearDown() override {
        _sArcadeBackup::terminate();
        _sArcadeManager::terminate();
        EmuFixture::TearDown();
    }
    // As the game starts the store: all four flags on, a 7-character id.
    void start(uint32_t sram, uint32_t eeprom, const char* id = "TENNIS7") {
        _sArcadeBackup::initialize(sram, eeprom);
        ASSERT_EQ(_sArcadeBackup::setUniqId(id, static_cast<uint32_t>(std::strlen(id))), 1);
        ASSERT_TRUE(_sArcadeBackup::_isValidArcadeBackup);
    }
};

TEST_F(ArcadeBackupTest, EepromPlacement) {
    std::vector<uint8_t> a(54), b(10), c(8);
    uint32_t ia = 99, ib = 99, ic = 99;
    // The aligned size includes a 12-byte header: 54 + 12 = 66. The final true asks for a mirrored
    // region, so it takes up 2 * 66 = 132 bytes.
    _sArcadeBackup::initUserEEPROM(ia, 0, 54, a.data(), true);
    EXPECT_EQ(ia, 0u);
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedOffsetEEPROM(0), 0);
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedSizeEEPROM(0), 66);
    // A smaller minimum offset still starts behind the first region.
    _sArcadeBackup::initUserEEPROM(ib, 10, 10, b.data(), true);
    EXPECT_EQ(ib, 1u);
    // The requested offset 10 lies inside the first region, so the store moves it up to 132, the
    // end of that region's second copy.
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedOffsetEEPROM(1), 4228 - 4096);
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedSizeEEPROM(1), 22);
    // A larger one is taken.
    _sArcadeBackup::initUserEEPROM(ic, 1000, 8, c.data(), false);
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedOffsetEEPROM(2), 1000);
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedOffsetEEPROM(3), -1);
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedSizeEEPROM(16), -1);
    // Free space behind the last region, header of a new one taken off.
    EXPECT_EQ(_sArcadeBackup::getAvailableSizeUserEEPROM(), 0x2000 - (4096 + 1000 + 20) - 12);
}

TEST_F(ArcadeBackupTest, SramPlacement) {
    std::vector<uint8_t> a(981), b(981);
    uint32_t ia, ib;
    _sArcadeBackup::initUserBuSRAM(ia, 0, 981, a.data(), true);
    // SRAM sizes round up to a multiple of 4: 981 + 12 = 993 becomes 996. The EEPROM region of 66
    // bytes above shows that no such rounding happens there.
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedSizeBuSRAM(ia), 996);
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedOffsetBuSRAM(ia), 0);
    // The minimum offset is exactly the end of the first region's two copies, 2 * 996 = 1992 =
    // 0x7C8, so it is taken unchanged.
    _sArcadeBackup::initUserBuSRAM(ib, 0 + 2 * 996, 981, b.data(), true);
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedOffsetBuSRAM(ib), 0xC7C8 - 0xC000);
    // Copy 2 lies directly behind copy 1 on the device.
    std::memset(a.data(), 0x3C, a.size());
    // The update takes its data from the buffer given at init, which is why filling that buffer is
    // enough to change both copies.
    ASSERT_EQ(_sArcadeBackup::updateUserBuSRAM(ia), 0);
    EXPECT_EQ(board().sram()[0xC000 + 12], 0x3C);
    EXPECT_EQ(board().sram()[0xC3E4 + 12], 0x3C);
    EXPECT_EQ(std::memcmp(board().sram() + 0xC000, board().sram() + 0xC3E4, 996), 0);
    // Eight bytes are compared so that the terminating NUL is included; the id sits behind the
    // first 4 header bytes.
    EXPECT_EQ(std::memcmp(board().sram() + 0xC000 + 4, "TENNIS7", 8), 0);
}

TEST_F(ArcadeBackupTest, DataSurvivesARestartAndForeignIdsAreReported) {
    std::vector<uint8_t> settings(40, 0), book(100, 0);
    uint32_t is, ib;
    // Fresh devices: nothing valid yet.
    EXPECT_LT(_sArcadeBackup::initUserEEPROM(is, 0, 40, settings.data(), true), 0);
    EXPECT_LT(_sArcadeBackup::initUserBuSRAM(ib, 0, 100, book.data(), true), 0);
    for (uint32_t i = 0; i < 40; ++i) settings[i] = static_cast<uint8_t>(i);
    for (uint32_t i = 0; i < 100; ++i) book[i] = static_cast<uint8_t>(200 - i);
    ASSERT_EQ(_sArcadeBackup::updateUserEEPROM(is), 0);
    ASSERT_EQ(_sArcadeBackup::updateUserBuSRAM(ib), 0);

    _sArcadeBackup::terminate();
    start(256, 16);
    // New buffers make sure the values come from the devices and not from memory kept across the
    // restart.
    std::vector<uint8_t> s2(40), b2(100);
    EXPECT_EQ(_sArcadeBackup::initUserEEPROM(is, 0, 40, s2.data(), true), 0);
    EXPECT_EQ(_sArcadeBackup::initUserBuSRAM(ib, 0, 100, b2.data(), true), 0);
    EXPECT_EQ(s2, settings);
    EXPECT_EQ(b2, book);

    // Another game's id: the EEPROM region reports it and leaves both copies.
    std::vector<uint8_t> before(cabinet_.eeprom().bytes() + 0x1000, cabinet_.eeprom().bytes() + 0x1000 + 104);
    _sArcadeBackup::terminate();
    start(256, 16, "OTHER");
    std::vector<uint8_t> s3(40);
    EXPECT_EQ(_sArcadeBackup::initUserEEPROM(is, 0, 40, s3.data(), true), -15);
    EXPECT_EQ(std::memcmp(cabinet_.eeprom().bytes() + 0x1000, before.data(), before.size()), 0);
}

// With one descriptor per device, the second claim fails with -12 and sets the index to
// 0xFFFFFFFF. The available size then reads 0 although EEPROM space is left, because no further
// region could be claimed.
TEST_F(ArcadeBackupTest, DescriptorsRunOut) {
    _sArcadeBackup::terminate();
    start(1, 1);
    uint8_t a[4], b[4];
    uint32_t i = 7;
    _sArcadeBackup::initUserEEPROM(i, 0, 4, a, false);
    EXPECT_EQ(i, 0u);
    EXPECT_EQ(_sArcadeBackup::initUserEEPROM(i, 0, 4, b, false), -12);
    EXPECT_EQ(i, 0xFFFFFFFFu);
    EXPECT_EQ(_sArcadeBackup::getAvailableSizeUserEEPROM(), 0);
    // Descriptor 0 is a descriptor like the others; one never claimed is not.
    EXPECT_EQ(_sArcadeBackup::updateUserEEPROM(0), 0);
    EXPECT_EQ(_sArcadeBackup::updateUserEEPROM(1), -12);
    EXPECT_EQ(_sArcadeBackup::updateUserBuSRAM(0), -12);
}

TEST_F(ArcadeBackupTest, RegionsStayInsideTheirBufferAndArea) {
    // The user area runs from 0x1000 to 0x2000, so one unmirrored region can hold 4096 - 12 = 4084
    // data bytes.
    const uint32_t free = static_cast<uint32_t>(_sArcadeBackup::getAvailableSizeUserEEPROM());
    EXPECT_EQ(free, 0x2000u - 0x1000u - 12u);
    std::vector<uint8_t> big(5000);
    uint32_t i;
    EXPECT_EQ(_sArcadeBackup::initUserEEPROM(i, 0, free + 1, big.data(), false), -13);
    EXPECT_EQ(i, 0xFFFFFFFFu);
    // Half of 4084 is 2042; with its header a copy needs 2054 bytes and two copies 4108, over the
    // 4096 available.
    EXPECT_EQ(_sArcadeBackup::initUserEEPROM(i, 0, free / 2, big.data(), true), -13);   // mirrored: too big
    // The fresh area may still report missing data, so any result up to 0 passes; index 0 then
    // shows that the two refusals before it used up no descriptor.
    EXPECT_LE(_sArcadeBackup::initUserEEPROM(i, 0, free, big.data(), false), 0);
    EXPECT_EQ(i, 0u);
    EXPECT_EQ(_sArcadeBackup::getAvailableSizeUserEEPROM(), 0);
    EXPECT_EQ(_sArcadeBackup::initUserEEPROM(i, 0, 1, big.data(), false), -13);

    // SRAM: a region may end at 0x3FF00, never in the credit record's home.
    const uint32_t sramFree = static_cast<uint32_t>(_sArcadeBackup::getAvailableSizeUserBuSRAM());
    EXPECT_EQ(sramFree, 0x3FF00u - 0xC000u - 12u);
    // Sized so that even the request for one byte too many has a real buffer behind it.
    std::vector<uint8_t> huge(sramFree + 4);
    EXPECT_EQ(_sArcadeBackup::initUserBuSRAM(i, 0, sramFree + 1, huge.data(), false), -13);
    // The data alone would end exactly at the limit, 0x33000 + 0xF00 = 0x33F00 from the area's
    // start; the 12 header bytes push it over.
    EXPECT_EQ(_sArcadeBackup::initUserBuSRAM(i, 0x33000, 0xF00, huge.data(), false), -13);
    EXPECT_LE(_sArcadeBackup::initUserBuSRAM(i, 0x33000, 0xF00 - 12, huge.data(), false), 0);
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedOffsetBuSRAM(i) + _sArcadeBackup::getRegionAlignedSizeBuSRAM(i),
              0x3FF00 - 0xC000);
    // A minimum offset far out of range is refused, not wrapped.
    EXPECT_EQ(_sArcadeBackup::initUserBuSRAM(i, 0xFFFFFFF0u, 4, huge.data(), false), -13);
}

TEST_F(ArcadeBackupTest, UniqueIdAndHeaderSizes) {
    // Eight characters leave no room for the NUL in the 8-byte id field. A refused id leaves the
    // previous one in force.
    EXPECT_EQ(_sArcadeBackup::setUniqId("EIGHTCHR", 8), 0);
    EXPECT_STREQ(_sArcadeBackup::_strUniqId, "TENNIS7");
    EXPECT_EQ(_sArcadeBackup::setUniqId(nullptr, 3), 0);
    EXPECT_EQ(_sArcadeBackup::setUniqId("SEVEN77", 7), 1);
    EXPECT_STREQ(_sArcadeBackup::_strUniqId, "SEVEN77");
    // The two flags add their parts independently: 4 bytes for the first, 8 for the second.
    EXPECT_EQ(_sArcadeBackup::getUserDataOffset(true, true), 12u);
    EXPECT_EQ(_sArcadeBackup::getUserDataOffset(false, true), 8u);
    EXPECT_EQ(_sArcadeBackup::getUserDataOffset(true, false), 4u);
    EXPECT_EQ(_sArcadeBackup::getUserDataOffset(false, false), 0u);
}

// Initializing without the manager leaves the store invalid, and its calls answer -12. A failed
// init still clears the caller's buffer, so the 0xAA filling must not survive as if it were stored
// data.
TEST_F(ArcadeBackupTest, NotUsableBeforeTheCabinetIsUp) {
    _sArcadeBackup::terminate();
    _sArcadeManager::terminate();
    _sArcadeBackup::initialize(4, 4);
    EXPECT_FALSE(_sArcadeBackup::_isValidArcadeBackup);
    std::vector<uint8_t> data(20, 0xAA);
    uint32_t i;
    EXPECT_EQ(_sArcadeBackup::initUserEEPROM(i, 0, 20, data.data(), true), -12);
    EXPECT_EQ(data, std::vector<uint8_t>(20, 0));
    EXPECT_EQ(_sArcadeBackup::updateUserEEPROM(i), -12);
    EXPECT_EQ(_sArcadeBackup::readRawUserEEPROM(0, 0x1000, 4, data.data(), false), -12);
}

TEST_F(ArcadeBackupTest, RawReadsDeliverOnlyWhatWasAsked) {
    for (uint32_t k = 0; k < 16; ++k) board().sram()[0xC000 + k] = static_cast<uint8_t>(0x80 + k);
    uint8_t out[8];
    std::memset(out, 0xEE, sizeof(out));
    // Address and size round up to the SRAM's 4 bytes: 0xC001 reads at 0xC004.
    EXPECT_GE(_sArcadeBackup::readRawUserBuSRAM(0, 0xC001, 5, out, false), 0);
    EXPECT_EQ(out[0], 0x84);
    EXPECT_EQ(out[4], 0x88);
    EXPECT_EQ(out[5], 0xEE);
    // Bad arguments give -11, distinct from the -12 of a store that is not usable.
    EXPECT_EQ(_sArcadeBackup::readRawUserEEPROM(2, 0x1000, 4, out, false), -11);
    EXPECT_EQ(_sArcadeBackup::readRawUserEEPROM(0, 0x1000, 4097, out, false), -11);
    EXPECT_EQ(_sArcadeBackup::readRawUserEEPROM(0, 0x1000, 4, nullptr, false), -11);
    EXPECT_EQ(_sArcadeBackup::readRawUserEEPROM(1, 0x10, 4, out, true), 0);
}

}  // namespace
