// The game-setting record on the emulated EEPROM: both copies written with
// their CRC, a bad primary repaired from its twin, both bad refused; and
// the close-time step formulas.
#include "servicemenu/tcl/TclUserData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "cabinet/amEeprom.h"
#include "tests/cabinet/EmuFixture.h"

namespace {

// The two addresses lie 0x80 (128) bytes apart. They are the test's own note of where Save puts
// the record, so a move there has to be made here too.
constexpr uint32_t kPrimary = 0x1000;
constexpr uint32_t kTwin = 0x1080;

class TclUserDataTest : public cabinettest::EepromBackupFixture {
protected:
    // One-argument form for whole records. It hides the base's two-argument stored, hence the
    // qualified call.
    std::vector<uint8_t> stored(uint32_t address) { return EepromBackupFixture::stored(address, TCL_USER_DATA::kSIZE); }
    static std::vector<uint8_t> bytesOf(const TCL_USER_DATA& d) {
        const auto* p = reinterpret_cast<const uint8_t*>(&d);
        return std::vector<uint8_t>(p, p + TCL_USER_DATA::kSIZE);
    }
    // A record with every edited field set, saved.
    TCL_USER_DATA saved() {
        // The returned copy is taken after Save, so its first four bytes already hold the CRC.
        TCL_USER_DATA d;
        d.Init();
        d.ucDifficulty = 3;
        d.ucAdvertiseSound = 1;
        d.ucCloseType = 2;
        d.ucCloseTimeEveryday = 8;
        // The days get 10 to 16, all different, so a shifted or swapped day shows in the
        // comparison.
        for (int i = 0; i < TCL_USER_DATA::kDAYS; ++i) d.ucCloseTime[i] = static_cast<uint8_t>(10 + i);
        EXPECT_EQ(d.Save(), 0);
        return d;
    }
};

TEST_F(TclUserDataTest, SaveWritesBothCopiesAndLoadReadsThem) {
    TCL_USER_DATA d = saved();
    std::vector<uint8_t> image = bytesOf(d);
    EXPECT_EQ(stored(kPrimary), image);
    EXPECT_EQ(stored(kTwin), image);
    uint32_t crc = amBackupCrc(image.data() + 4, TCL_USER_DATA::kSIZE - 4);
    // The CRC is stored low byte first and covers all bytes but its own four. The top byte is
    // widened to unsigned first, since 0x80 or more shifted by 24 would not fit an int.
    EXPECT_EQ(image[0] | image[1] << 8 | image[2] << 16 | static_cast<uint32_t>(image[3]) << 24, crc);
    EXPECT_EQ(image[4], 3);
    EXPECT_EQ(image[7], 8);
    // The day times begin at byte 8, so the last one is at 8 + 6 = 14 and holds 10 + 6 = 16.
    EXPECT_EQ(image[14], 16);

    TCL_USER_DATA back;
    EXPECT_EQ(back.Load(), 0);
    EXPECT_EQ(bytesOf(back), image);
}

TEST_F(TclUserDataTest, BadPrimaryIsRepairedFromTheTwin) {
    TCL_USER_DATA d = saved();
    // Byte 9 is the second day's time: 11 becomes 75 and the stored CRC no longer matches.
    cabinet_.eeprom().bytes()[kPrimary + 9] ^= 0x40;
    TCL_USER_DATA back;
    EXPECT_EQ(back.Load(), 0);
    EXPECT_EQ(bytesOf(back), bytesOf(d));
    // Load also writes the good image back over the EEPROM's primary, beyond filling the object.
    EXPECT_EQ(stored(kPrimary), bytesOf(d));
}

TEST_F(TclUserDataTest, BothCopiesBadFailsWithTheImageAsRead) {
    saved();
    cabinet_.eeprom().bytes()[kPrimary + 9] ^= 0x40;
    // The twin is damaged at another byte than the primary, so the two bad images differ and the
    // test can tell which one Load leaves in the object.
    cabinet_.eeprom().bytes()[kTwin + 100] ^= 0x01;
    std::vector<uint8_t> twin = stored(kTwin);
    TCL_USER_DATA back;
    // On this error the object holds the twin's bad bytes, so a caller has to look at the result
    // before using any field.
    EXPECT_EQ(back.Load(), AM_BACKUP_ERR_CRC);
    EXPECT_EQ(bytesOf(back), twin);
}

TEST_F(TclUserDataTest, FreshEepromHoldsNoRecord) {
    TCL_USER_DATA back;
    EXPECT_LT(back.Load(), 0);
    // Init leaves the CRC bytes alone; Save supplies them, and that makes the next Load succeed.
    back.Init();
    EXPECT_EQ(back.Save(), 0);
    EXPECT_EQ(TCL_USER_DATA().Load(), 0);
}

TEST(TclUserData, ConstructionZeroesAndInitSetsDefaults) {
    alignas(TCL_USER_DATA) unsigned char raw[TCL_USER_DATA::kSIZE];
    std::memset(raw, 0xAA, sizeof(raw));
    // Without parentheses after the type only the constructor runs, so the zeros found in the 0xAA
    // bytes must come from it and not from value-initialisation.
    auto* d = new (raw) TCL_USER_DATA;
    for (unsigned char b : raw) EXPECT_EQ(b, 0);
    std::memset(raw, 0xAA, sizeof(raw));
    d->Init();
    for (uint32_t i = 0; i < TCL_USER_DATA::kSIZE; ++i) {
        // Init leaves the CRC (0 to 3) and everything from byte 15 on as they were, zeroes bytes 4
        // to 6 and sets the eight close times to step 19, which is 23:45.
        uint8_t want = i < 4 || i >= 15 ? 0xAA : i < 7 ? 0 : 19;
        EXPECT_EQ(raw[i], want) << i;
    }
}

TEST(TclUserData, CloseTimeFormulas) {
    struct Encode {
        unsigned char hour, minute, step;
    };
    // A step is (hour - 19) * 4 + minute / 15, cut to a byte. 23:45 gives 16 + 3 = 19, 18:45 gives
    // -4 + 3 = -1, stored as 255, and 5:30 gives -56 + 2 = -54, stored as 202.
    const Encode encodes[] = {
        {19, 0, 0}, {23, 45, 19}, {24, 0, 20}, {0, 0, 180}, {19, 14, 0}, {18, 45, 255}, {5, 30, 202},
    };
    for (const Encode& e : encodes) EXPECT_EQ(TCL_USER_DATA::EncodeTime(e.hour, e.minute), e.step) << int(e.hour);

    struct Decode {
        unsigned char step, hour, minute;
    };
    // The hour is step / 4 + 19 and the minute step % 4 * 15. The byte wrap is not undone: 0:00
    // encodes to 180, which reads as 45 + 19 = 64 hours.
    const Decode decodes[] = {
        {0, 19, 0}, {19, 23, 45}, {20, 24, 0}, {180, 64, 0}, {255, 82, 45}, {6, 20, 30},
    };
    for (const Decode& d : decodes) {
        EXPECT_EQ(TCL_USER_DATA::DecodeTimeToHour(d.step), d.hour) << int(d.step);
        EXPECT_EQ(TCL_USER_DATA::DecodeTimeToMinute(d.step), d.minute) << int(d.step);
    }
}

}  // namespace
