// Duplicated backup records on the emulated EEPROM and SRAM: the address
// checks, stamping and checking, and the repair of a copy from its twin.
#include "cabinet/amBackup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EmuFixture.h"
#include "cabinet/amEeprom.h"
#include "cabinet/bcLib.h"

namespace {

using cabinettest::EepromBackupFixture;
using cabinettest::StderrCapture;

// Builds a record on the EEPROM. The trailing braces zero the id first, so copying at most seven
// characters leaves a terminating zero in the eight-byte field. A null id leaves the field zero
// and its flag at 0, which turns the id header off.
AM_BACKUP_RECORD eepromRecord(uint32_t address, uint32_t size, bool crc, const char* id) {
    AM_BACKUP_RECORD r{&amBackupDevInfo_MbEeprom, address, size, crc ? 1u : 0u, id ? 1u : 0u, {}};
    if (id) std::strncpy(r.id, id, 7);
    return r;
}

// Holds one duplicated record as an array, because the functions that work on both copies take a
// pointer to the first of two. pair_[0] is the primary, pair_[1] the twin. At 40 bytes each they
// cover 0x400 to 0x427 and 0x600 to 0x627, so damage to one never touches the other.
class AmBackupTest : public EepromBackupFixture {
protected:
    void SetUp() override {
        EepromBackupFixture::SetUp();
        pair_[0] = eepromRecord(0x400, 40, true, "GAME01");
        pair_[1] = eepromRecord(0x600, 40, true, "GAME01");
    }
    void TearDown() override {
        // The level is a global of the module under test. Left at 1, it would let later tests
        // print their messages.
        amBackupDebugLevel = 0;
        EepromBackupFixture::TearDown();
    }
    // Writes a good copy with the given payload byte at the record's place.
    void putGood(const AM_BACKUP_RECORD& r, uint8_t fill) {
        // The record's size counts its header too. For the pair, the write stamps the CRC over
        // bytes 0 to 3 and the id over bytes 4 to 11, so the fill byte survives only from byte 12
        // on.
        std::vector<uint8_t> b(r.size, fill);
        ASSERT_EQ(amBackupRecordWrite(b.data(), &r), 0);
    }

    AM_BACKUP_RECORD pair_[2];
};

TEST_F(AmBackupTest, CrcIsJamcrc) {
    // JAMCRC is the common CRC-32 without the final inversion. The usual check value for these
    // nine digits is 0xCBF43926, and its complement is 0x340BC6D9.
    EXPECT_EQ(amBackupCrc("123456789", 9), 0x340BC6D9u);
}

TEST_F(AmBackupTest, AddressChecks) {
    struct Case {
        const AM_BACKUP_DEVINFO* device;
        uint32_t address, size;
        int32_t valid;
    };
    // The EEPROM rows turn on a capacity of 0x2000: 0x1FE0 + 32 is exactly that and passes. In 32
    // bits 0xFFFFFFF0 + 0x20 comes to 0x10, which would look valid if only the sum were compared.
    // The SRAM ends at 0x40000 and also wants address and size in multiples of 4, which 0x4002 and
    // 94 are not.
    const Case cases[] = {
        {&amBackupDevInfo_MbEeprom, 0x1FE0, 32, 1},        // ends at the capacity
        {&amBackupDevInfo_MbEeprom, 0x1FE1, 32, 0},        // one byte past it
        {&amBackupDevInfo_MbEeprom, 0, 0x2000, 1},
        {&amBackupDevInfo_MbEeprom, 0, 0x2001, 0},
        {&amBackupDevInfo_MbEeprom, 0xFFFFFFF0u, 0x20, 0}, // the sum wraps
        {&amBackupDevInfo_BbBuSram, 0x3FF00, 0x100, 1},
        {&amBackupDevInfo_BbBuSram, 0x3FF00, 0x104, 0},
        {&amBackupDevInfo_BbBuSram, 0x4002, 96, 0},         // misaligned address
        {&amBackupDevInfo_BbBuSram, 0x4000, 94, 0},         // misaligned size
        {nullptr, 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(amBackupIsValidAddress(c.device, c.address, c.size), c.valid);
    }
}

TEST_F(AmBackupTest, RawAccessCodes) {
    uint8_t b[8] = {};
    // Null devices and null buffers give -11. The -16 results below come from requests with good
    // pointers: reading and writing on one device, and copying on the SRAM, whose reads and writes
    // do work.
    EXPECT_EQ(amBackupRead(nullptr, 0, b, 4), -11);
    EXPECT_EQ(amBackupRead(&amBackupDevInfo_MbEeprom, 0, nullptr, 4), -11);
    EXPECT_EQ(amBackupWrite(&amBackupDevInfo_MbEeprom, nullptr, 0, 4), -11);
    EXPECT_EQ(amBackupCopy(nullptr, 0, 4, 4), -11);
    EXPECT_EQ(amBackupRead(&amBackupDevInfo_BbEeprom, 0, b, 4), -16);
    EXPECT_EQ(amBackupWrite(&amBackupDevInfo_BbEeprom, b, 0, 4), -16);
    EXPECT_EQ(amBackupCopy(&amBackupDevInfo_BbBuSram, 0, 4, 4), -16);
    amBackupDebugLevel = 1;
    // Capturing starts after the calls above, so the text compared below holds the messages of the
    // next three calls and nothing else.
    StderrCapture err;
    // 0x1FFC + 8 is 0x2004, four bytes past the EEPROM's end. The SRAM write fails on its address
    // 2 instead, which is no multiple of 4.
    EXPECT_EQ(amBackupRead(&amBackupDevInfo_MbEeprom, 0x1FFC, b, 8), -13);
    EXPECT_EQ(amBackupWrite(&amBackupDevInfo_BbBuSram, b, 2, 4), -13);
    // The source range at 0 is good here; the destination at 0x1FFC is what runs over the end, so
    // both ranges of a copy have to be checked.
    EXPECT_EQ(amBackupCopy(&amBackupDevInfo_MbEeprom, 0, 0x1FFC, 8), -13);
    EXPECT_EQ(err.stop(),
              "amBackupRead: invalid address.\namBackupWrite: invalid address.\namBackupCopy: invalid address.\n");
    // The EEPROM's copy runs through the device.
    rom()[0x10] = 0x42;
    // The arguments go source, destination, size: the byte planted at 0x10 must turn up at 0x20.
    EXPECT_EQ(amBackupCopy(&amBackupDevInfo_MbEeprom, 0x10, 0x20, 1), 0);
    EXPECT_EQ(rom()[0x20], 0x42);
}

TEST_F(AmBackupTest, WriteStampsCrcAndIdAndReadChecksThem) {
    std::vector<uint8_t> b(40, 0xEE);
    ASSERT_EQ(amBackupRecordWrite(b.data(), &pair_[0]), 0);
    std::vector<uint8_t> s = stored(0x400, 40);
    EXPECT_EQ(std::memcmp(s.data() + 4, "GAME01\0\0", 8), 0);
    // The CRC covers the 36 bytes after itself, which include the id. The id therefore has to be
    // in place before the CRC is computed, or the stored value would not match.
    uint32_t crc = amBackupCrc(s.data() + 4, 36);
    // The CRC is stored low byte first. The cast keeps the top byte's shift by 24 out of the sign
    // bit of an int.
    EXPECT_EQ(s[0] | s[1] << 8 | s[2] << 16 | static_cast<uint32_t>(s[3]) << 24, crc);
    EXPECT_EQ(s, b);   // the caller's buffer carries the stamped header too
    std::vector<uint8_t> back(40, 0);
    EXPECT_EQ(amBackupRecordRead(&pair_[0], back.data()), 0);
    EXPECT_EQ(back, s);

    // The header kinds: id alone at 0, neither header.
    AM_BACKUP_RECORD idOnly = eepromRecord(0x500, 16, false, "AB");
    // Without a CRC the id moves to offset 0 and the payload begins at byte 8, which is why 0x508
    // still holds the fill.
    std::vector<uint8_t> c(16, 0x11);
    ASSERT_EQ(amBackupRecordWrite(c.data(), &idOnly), 0);
    EXPECT_EQ(std::memcmp(rom() + 0x500, "AB\0\0\0\0\0\0", 8), 0);
    EXPECT_EQ(rom()[0x508], 0x11);
    // With both flags off nothing is stamped, so a record of just four bytes is allowed and all
    // four are payload.
    AM_BACKUP_RECORD bare = eepromRecord(0x520, 4, false, nullptr);
    uint8_t d[4] = {1, 2, 3, 4};
    ASSERT_EQ(amBackupRecordWrite(d, &bare), 0);
    EXPECT_EQ(std::memcmp(rom() + 0x520, d, 4), 0);
}

TEST_F(AmBackupTest, CheckResults) {
    std::vector<uint8_t> b(40, 0x33);
    // Stamps the CRC and the id into the buffer in place. That is why a vector filled with 0x33
    // passes the check on the next line.
    ASSERT_EQ(amBackupRecordValidate(&pair_[0], b.data()), 0);
    EXPECT_EQ(amBackupRecordCheckValid(&pair_[0], b.data()), 0);
    amBackupDebugLevel = 1;
    {
        std::vector<uint8_t> bad = b;
        // Byte 20 lies behind the 12-byte header, so the id still matches and only the CRC is
        // wrong.
        bad[20] ^= 1;
        // Computed over the damaged bytes, this is the NewCrc of the message; OrgCrc is the value
        // still stored in the header.
        uint32_t computed = amBackupCrc(bad.data() + 4, 36);
        StderrCapture err;
        EXPECT_EQ(amBackupRecordCheckValid(&pair_[0], bad.data()), -14);
        char want[96];
        std::snprintf(want, sizeof(want), "amBackupRecordCheckValid: crc error. NewCrc=%08X OrgCrc=%08X\n",
                      computed, bad[0] | bad[1] << 8 | bad[2] << 16 | static_cast<uint32_t>(bad[3]) << 24);
        EXPECT_EQ(err.stop(), want);
    }
    {
        // A foreign id breaks the CRC too; the id error wins.
        std::vector<uint8_t> foreign = b;
        std::memcpy(foreign.data() + 4, "OTHER\0\0", 8);
        StderrCapture err;
        EXPECT_EQ(amBackupRecordCheckValid(&pair_[0], foreign.data()), -15);
        std::string out = err.stop();
        // Searched for rather than compared whole, since a message about the CRC may stand beside
        // the one about the id.
        EXPECT_NE(out.find("amBackupRecordCheckValid: id error. NewId=GAME01 OrgId=OTHER\n"), std::string::npos);
    }
    EXPECT_EQ(amBackupRecordCheckValid(nullptr, b.data()), -11);
    EXPECT_EQ(amBackupRecordRead(&pair_[0], nullptr), -11);
    EXPECT_EQ(amBackupRecordReadDup(nullptr, b.data()), -11);
    EXPECT_EQ(amBackupRecordWriteDup(nullptr, pair_), -11);
    // A record too small for its header is refused, not read past.
    AM_BACKUP_RECORD tiny = eepromRecord(0x700, 2, true, nullptr);
    EXPECT_EQ(amBackupRecordCheckValid(&tiny, b.data()), -13);
}

TEST_F(AmBackupTest, DuplicatedReads) {
    struct Case {
        const char* name;
        bool primaryGood, twinGood;
        bool primaryForeign;
        bool strictId;         // the variant that reports a foreign id at once
        int32_t result;
        bool primaryRepaired;  // the primary holds the twin's bytes afterwards
    };
    const Case cases[] = {
        {"both good", true, true, false, false, 0, false},
        {"bad primary, good twin", false, true, false, false, 0, true},
        {"good primary, bad twin", true, false, false, false, 0, false},
        {"both bad", false, false, false, false, -14, false},
        {"foreign primary, lenient", true, true, true, false, 0, true},
        {"foreign primary, strict", true, true, true, true, -15, false},
        {"bad primary, strict", false, true, false, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Real duplicates would be equal. Different fills make the bytes tell which of the two
        // copies a read delivered.
        putGood(pair_[0], 0x11);
        putGood(pair_[1], 0x22);
        // Byte 30 is payload, so this breaks the CRC and leaves the id intact.
        if (!c.primaryGood) rom()[0x400 + 30] ^= 0xFF;
        if (!c.twinGood) rom()[0x600 + 30] ^= 0xFF;
        if (c.primaryForeign) {
            // Written through the normal path, the foreign record gets a CRC that matches its own
            // id. Only the id check can reject it, which separates this case from plain damage.
            AM_BACKUP_RECORD other = pair_[0];
            std::strcpy(other.id, "OTHER");
            putGood(other, 0x11);
        }
        // Taken after the damage and before the read, so any later difference was written by the
        // read itself.
        std::vector<uint8_t> primaryBefore = stored(0x400, 40), twinBefore = stored(0x600, 40);
        std::vector<uint8_t> buffer(40, 0);
        // The strict variant differs only for a foreign id, where it returns -15 without turning
        // to the twin. A CRC error in the primary is still repaired from the twin by both
        // variants.
        int32_t r = c.strictId ? amBackupRecordReadDup_(pair_, buffer.data()) : amBackupRecordReadDup(pair_, buffer.data());
        EXPECT_EQ(r, c.result);
        // The twin stays as it was in every row, even when it is the damaged copy: a good primary
        // ends the read with 0 and does not repair its twin.
        EXPECT_EQ(stored(0x600, 40), twinBefore);
        if (c.primaryRepaired) {
            EXPECT_EQ(stored(0x400, 40), twinBefore);
            EXPECT_EQ(buffer, twinBefore);
        } else {
            EXPECT_EQ(stored(0x400, 40), primaryBefore);
        }
        // After -14 or -15 the buffer's contents are not pinned down, so callers should not count
        // on them.
        if (c.result == 0 && !c.primaryRepaired) {
            EXPECT_EQ(buffer, primaryBefore);
        }
    }
}

TEST_F(AmBackupTest, DuplicatedWriteGoesTwinFirst) {
    std::vector<uint8_t> b(40, 0x5A);
    ASSERT_EQ(amBackupRecordWriteDup(b.data(), pair_), 0);
    // Both records carry the same id, so their stamped headers and CRCs come out identical as
    // well.
    EXPECT_EQ(stored(0x400, 40), stored(0x600, 40));
    EXPECT_EQ(b, stored(0x400, 40));
    auto tx = cabinet_.eeprom().transactions();
    ASSERT_FALSE(tx.empty());
    // The first page written belongs to the twin.
    size_t first = 0;
    while (first < tx.size() && !(tx[first].readWrite == 0 && tx[first].kind == 6)) ++first;
    // The search stops at the end of the list when nothing matches, so this has to hold before the
    // element is used.
    ASSERT_LT(first, tx.size());
    // 0x06 is the high byte of the twin's address 0x600; the primary's 0x400 would give 0x04.
    EXPECT_EQ(tx[first].command, 0x06);

    // A twin beyond the device (-13) does not stop the primary.
    AM_BACKUP_RECORD broken[2] = {pair_[0], pair_[1]};
    // 0x1FF0 + 40 is 0x2018, past the capacity of 0x2000. The 0 returned below is then the
    // primary's own result.
    broken[1].address = 0x1FF0;
    std::vector<uint8_t> c(40, 0x6B);
    EXPECT_EQ(amBackupRecordWriteDup(c.data(), broken), 0);
    EXPECT_EQ(rom()[0x400 + 20], 0x6B);

    // A device error on the twin (the part never answers) stops it.
    std::vector<uint8_t> before = stored(0x400, 40);
    cabinet_.eeprom().clearTransactions();
    cabinet_.eeprom().failFrom(0);
    std::vector<uint8_t> d(40, 0x7C);
    EXPECT_EQ(amBackupRecordWriteDup(d.data(), pair_), -5);
    // Writing the twin first pays off here: the write ended at the twin's error, and the primary
    // still holds its last good contents.
    EXPECT_EQ(stored(0x400, 40), before);
}

TEST_F(AmBackupTest, SramRecordsAndAlignment) {
    const AM_BACKUP_RECORD pair[2] = {{&amBackupDevInfo_BbBuSram, 0x8000, 64, 1, 1, "SRAM"},
                                      {&amBackupDevInfo_BbBuSram, 0x8040, 64, 1, 1, "SRAM"}};
    // The four spare bytes let a 64-byte record start at buffer + 1 further down and still lie
    // inside the array. The alignment makes that offset the only misaligned access.
    alignas(4) uint8_t buffer[68];
    std::memset(buffer, 0x44, sizeof(buffer));
    ASSERT_EQ(amBackupRecordWriteDup(buffer, pair), 0);
    EXPECT_EQ(std::memcmp(board().sram() + 0x8000, board().sram() + 0x8040, 64), 0);
    board().sram()[0x8000 + 40] ^= 1;
    alignas(4) uint8_t back[64] = {};
    EXPECT_EQ(amBackupRecordReadDup(pair, back), 0);
    // Equality with the untouched twin shows that the flipped payload byte was repaired on the
    // device too, not just in the caller's buffer.
    EXPECT_EQ(std::memcmp(board().sram() + 0x8000, board().sram() + 0x8040, 64), 0);
    // A misaligned buffer fails in the board's copy (-1), a device error:
    // the twin is not tried and the damaged primary stays as it is.
    board().sram()[0x8000 + 40] ^= 1;
    // The repair above made the primary good again, so the second flip damages it anew. This
    // snapshot is of the damaged bytes.
    std::vector<uint8_t> primary(board().sram() + 0x8000, board().sram() + 0x8040);
    EXPECT_EQ(amBackupRecordReadDup(pair, buffer + 1), -1);
    EXPECT_EQ(std::memcmp(board().sram() + 0x8000, primary.data(), 64), 0);
    // A misaligned place or size is refused before that.
    const AM_BACKUP_RECORD odd[2] = {{&amBackupDevInfo_BbBuSram, 0x8002, 64, 1, 0, {}},
                                     {&amBackupDevInfo_BbBuSram, 0x8100, 62, 1, 0, {}}};
    // The buffer is aligned here, so -13 comes from the records: address 0x8002 in one, size 62 in
    // the other.
    EXPECT_EQ(amBackupRecordRead(&odd[0], back), -13);
    EXPECT_EQ(amBackupRecordRead(&odd[1], back), -13);
    // The second credit home ends exactly at the capacity.
    const AM_BACKUP_RECORD last = {&amBackupDevInfo_BbBuSram, 0x3FFA0, 96, 1, 0, {}};
    alignas(4) uint8_t rec[96] = {};
    EXPECT_EQ(amBackupRecordWrite(rec, &last), 0);
    const AM_BACKUP_RECORD past = {&amBackupDevInfo_BbBuSram, 0x3FFA4, 96, 1, 0, {}};
    EXPECT_EQ(amBackupRecordWrite(rec, &past), -13);
}

}  // namespace
