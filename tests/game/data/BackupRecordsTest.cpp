// The game's backup records on the emulated cabinet: the first start on
// blank memories, what counts as a blank image, the places of the regions,
// both programs sharing one set of records, and writes that report every
// failed region.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cabinet/amSysData.h"
#include "device/board/Devices.h"
#include "device/board/QbbDriver.h"
#include "emu/board/Cabinet.h"
#include "tests/game/data/BackupFixture.h"
#include "tests/support/RandomBytes.h"

namespace {

using namespace backuptest;
using arcade::_sArcadeBackup;
using arcade::_sArcadeManager;

// Starts backup objects on the emulated cabinet and compares what they report with the bytes they
// leave in EEPROM and SRAM. Most tests follow one path: store known values, change the raw
// memories behind the program's back, start a new backup and see what it kept, reset or said on
// standard error. The stored bytes are read through the record helpers, which give an empty vector
// for a copy with a wrong CRC or id, so a size check also proves a copy valid. The arcade manager
// has to be running before a backup starts, and ends before the cabinet is closed.
class BackupRecordsTest : public BackupFixture {
protected:
    // A started, written cabinet with a few values that a reset would lose.
    void establish() {
        // The object ends with this function, so a later start can know these values only from the
        // memories. Difficulty lies in the EEPROM image, the other three in SRAM, hence the two
        // writes.
        auto b = start();
        b->setDifficulty(3);
        b->addNum_of_play();
        b->setBackup_card_serial_id(3, 0xCAFE0003u);
        b->setTournament_doubles(2000000, 7, 8, "SEVEN", "EIGHT");
        ASSERT_EQ(b->updateBackup_eeprom_data(), 0);
        ASSERT_EQ(b->updateBackup_sram_data_all(), 0);
    }
    std::vector<uint8_t> identifierImage() {
        std::vector<uint8_t> image(kImageSize, 0);
        // The 16 bytes are the 7-character id twice and its first two characters again; the other
        // 38 bytes stay zero.
        std::memcpy(image.data(), "WXRP100WXRP100WX", 16);
        return image;
    }
};

TEST_F(BackupRecordsTest, ABlankCabinetGetsTheImageEveryRegionAndTheCreditConfiguration) {
    auto b = start();
    std::vector<uint8_t> image = imageData(rom());
    ASSERT_EQ(image, identifierImage());
    EXPECT_EQ(imageData(rom(), 1), image);

    // Every region, both copies, rewritten: zeros but for the current slots
    // and the default rankings.
    for (uint32_t k = 0; k < sizeof(kKinds) / sizeof(kKinds[0]); ++k) {
        for (uint32_t i = 0; i < kKinds[k].count; ++i) {
            std::vector<uint8_t> data = regionData(sram(), k, i);
            // An empty vector here means that copy 1 failed its CRC or id check; the assertion
            // stops the test before the contents are compared.
            ASSERT_EQ(data.size(), kKinds[k].size) << k << " " << i;
            EXPECT_EQ(regionData(sram(), k, i, 1), data) << k << " " << i;
            std::vector<uint8_t> expected(kKinds[k].size, 0);
            if (k == kCardType) {
                // The first 20 of the record's 24 bytes stay zero; the last four start 5 apart.
                expected[20] = 0, expected[21] = 5, expected[22] = 10, expected[23] = 15;
            }
            if (k >= kSinglesScore && k <= kDoublesName) continue;   // below
            EXPECT_EQ(data, expected) << k << " " << i;
        }
    }
    std::vector<uint8_t> scores = regionData(sram(), kSinglesScore);
    std::vector<uint8_t> characters = regionData(sram(), kSinglesCharacter);
    std::vector<uint8_t> names = regionData(sram(), kSinglesName);
    EXPECT_EQ(be32(&scores[0]), 1000000u);
    // Scores are big-endian words, 100 to a ranking, so this is the last place; the first has a
    // hundred times as much.
    EXPECT_EQ(be32(&scores[4 * 99]), 10000u);
    // The characters repeat after 12 places: 13 mod 12 is 1.
    EXPECT_EQ(characters[13], 1);
    // A name fills 32 bytes: text padded with spaces to 31 characters, then the terminating zero.
    // The padding is part of what the program later returns.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&names[0]), 32),
              std::string("VANTRELL                       ") + '\0');
    std::vector<uint8_t> doublesCharacters = regionData(sram(), kDoublesCharacter);
    EXPECT_EQ(doublesCharacters[2 * 7], 2);       // (2 x 7) mod 12
    EXPECT_EQ(doublesCharacters[2 * 7 + 1], 3);

    // The credit configuration: maximum credit (byte 1) 9, two players.
    const AM_CREDIT_CONFIG& config = _sArcadeManager::_arcadeContext.credit.m_Config;
    EXPECT_EQ(config.maxService, 9);
    EXPECT_EQ(config.players, 2);
    alignas(4) AM_SYSDATAwH_CREDIT stored;
    // The checks above saw the configuration in RAM; reading the record back shows that it was
    // stored as well.
    ASSERT_EQ(amBackupRecordRead(&amSysDataRecord_Credit[0], &stored), 0);
    EXPECT_EQ(stored.m_Config.maxService, 9);
    EXPECT_EQ(stored.m_Config.players, 2);
}

TEST_F(BackupRecordsTest, TheRegionByteDecidesTheSpeedUnitOfAFreshImage) {
    const struct {
        uint8_t region;
        uint8_t mph;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}};
    for (const auto& c : cases) {
        // Covers both 66-byte copies. With only one erased, the other would still be sound and the
        // image would not be blank. SRAM is left alone, as the image by itself decides.
        std::memset(rom() + kEepromAt, 0xFF, 2 * (kHeader + kImageSize));   // erased: blank
        // Set before the start, because the speed unit is chosen while the fresh image is being
        // made.
        _sArcadeManager::_arcadeContext.staticData.m_Region = c.region;
        auto b = start();
        std::vector<uint8_t> image = imageData(rom());
        ASSERT_EQ(image.size(), kImageSize);
        EXPECT_EQ(image[20], c.mph) << int(c.region);
        EXPECT_EQ(b->isMph(), c.mph == 1) << int(c.region);
    }
}

TEST_F(BackupRecordsTest, AnImageThatIsNotExactlyOursCountsAsBlank) {
    struct Case {
        const char* what;
        // The image comes by value, so a case can edit it while the loop keeps the untouched bytes
        // for the final comparison.
        void (*tamper)(uint8_t* rom, std::vector<uint8_t> image);
        bool blank;
    };
    // putImage stamps the edited bytes anew, so in the text and id cases the CRC is right and only
    // the 16 characters or the record's id can make the image blank. Both have to match.
    const Case cases[] = {
        {"intact", [](uint8_t* rom, std::vector<uint8_t> image) { putImage(rom, image.data()); }, false},
        {"first character", [](uint8_t* rom, std::vector<uint8_t> image) {
             // One letter in the wrong case is enough, so the comparison is exact.
             image[0] = 'w';
             putImage(rom, image.data());
         }, true},
        {"last character", [](uint8_t* rom, std::vector<uint8_t> image) {
             image[15] = 'Y';
             putImage(rom, image.data());
         }, true},
        {"another program's image", [](uint8_t* rom, std::vector<uint8_t> image) {
             std::memcpy(image.data(), "QKZT100QKZT100QK", 16);
             putImage(rom, image.data(), "QKZT100");
         }, true},
        {"our text under another unique id", [](uint8_t* rom, std::vector<uint8_t> image) {
             putImage(rom, image.data(), "QKZT100");
         }, true},
        {"both copies damaged", [](uint8_t* rom, std::vector<uint8_t> image) {
             putImage(rom, image.data());
             // Offset 30 in the record is data byte 18, after the 12-byte header; the second copy
             // lies 66 bytes further on. The CRC is not renewed, so both copies fail.
             rom[kEepromAt + 30] ^= 1;
             rom[kEepromAt + 66 + 30] ^= 1;
         }, true},
    };
    for (const Case& c : cases) {
        // Adds one play to whatever the previous case left. A blank case leaves 0, so the count is
        // 1 again; two cases in a row that keep the image would bring it to 2 and break the
        // expectation below.
        establish();
        std::vector<uint8_t> image = imageData(rom());
        ASSERT_EQ(image.size(), kImageSize);
        // Difficulty is stored less one, so the zero of a fresh image reads back as 1.
        ASSERT_EQ(image[22], 2);   // difficulty 3
        c.tamper(rom(), image);
        auto b = start();
        EXPECT_EQ(b->getNum_of_play(), c.blank ? 0u : 1u) << c.what;
        EXPECT_EQ(b->getDifficulty(), c.blank ? 1 : 3) << c.what;
        // The number of plays is a big-endian word at byte 676 of the bookkeeping data. A blank
        // EEPROM image thus resets the SRAM records too, and the reset is already stored.
        EXPECT_EQ(be32(regionData(sram(), kBook).data() + 676), c.blank ? 0u : 1u) << c.what;
        // A sound image comes through the start unchanged, byte for byte.
        EXPECT_EQ(imageData(rom()), c.blank ? identifierImage() : image) << c.what;
    }
}

// Damaged regions on a cabinet whose image is sound: a region with one good
// copy is repaired and kept; a region whose copies both fail (CRC or another
// unique id) is reported once and reset, with the rest of its record, to its
// defaults, which are written at once, so the next start finds nothing to say.
// An image under another unique id makes the whole cabinet blank.
TEST_F(BackupRecordsTest, DamagedRegionsAreReportedOnceAndResetToTheirDefaults) {
    // Flips a data byte of copy `copy` of a region.
    auto flip = [](uint8_t* sram, uint32_t kind, uint32_t i, uint32_t copy) {
        Region g = region(kind, i);
        // Changes one bit of the first data byte and leaves the header as it was, so the stored
        // CRC no longer fits while the id still does.
        sram[kSramAt + g.offset + copy * recordSize(g.size) + kHeader] ^= 0x40;
    };
    struct Case {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the flip helper is
        // handed in as an argument.
        void (*tamper)(uint8_t* rom, uint8_t* sram, decltype(flip) flip);
        const char* said;   // the one line on standard error, "" for none
        uint32_t serial, plays;
        int32_t difficulty;
        uint32_t doublesTop;
        // Set for the case where copy 1 is sound and copy 2 is left damaged by the start.
        bool twinWaits = false;
    };
    // Index 3 is the card serial that establish() sets, so a lost record shows as 0. The two
    // single-copy cases expect no line: the cabinet library's own message about a repair appears
    // in a later test that raises amBackupDebugLevel.
    const Case cases[] = {
        {"serial, copy 1", [](uint8_t*, uint8_t* sram, decltype(flip) f) { f(sram, kCardSerial, 3, 0); }, "",
         0xCAFE0003u, 1, 3, 2000000},
        {"serial, copy 2", [](uint8_t*, uint8_t* sram, decltype(flip) f) { f(sram, kCardSerial, 3, 1); }, "",
         0xCAFE0003u, 1, 3, 2000000, true},
        {"serial, both copies", [](uint8_t*, uint8_t* sram, decltype(flip) f) {
             f(sram, kCardSerial, 3, 0);
             f(sram, kCardSerial, 3, 1);
         }, "backup: 1 of 20 card serial id records failed the check on both copies (CRC error): reset to its defaults",
         0, 1, 3, 2000000},
        {"bookkeeping, both copies of random bytes", [](uint8_t*, uint8_t* sram, decltype(flip)) {
             Region g = region(kBook);
             // The seed is fixed, so each run damages the same bytes. A copy is 12 + 984 = 996
             // bytes, the 981 data bytes being rounded up to a multiple of four, and the two
             // copies make 1992.
             const std::vector<uint8_t> noise = testsupport::randomBytes(2 * recordSize(g.size), 12345);
             // The data of both copies; the headers (CRC and id) stay.
             for (uint32_t n = 0; n < noise.size(); ++n)
                 if (n % recordSize(g.size) >= kHeader) sram[kSramAt + g.offset + n] = noise[n];
         }, "backup: 1 of 1 bookkeeping record failed the check on both copies (CRC error): reset to its defaults",
         0xCAFE0003u, 0, 3, 2000000},
        {"doubles names under another unique id", [](uint8_t*, uint8_t* sram, decltype(flip)) {
             // putRegion computes a CRC that fits the new contents, so only the id check can fail.
             // The top score is expected back at 1000000 although the score region was not
             // touched, because names and scores belong to one record.
             std::vector<uint8_t> names(kKinds[kDoublesName].size, 'Q');
             putRegion(sram, firstIndex(kDoublesName), names.data(), "WXQJ100");
         }, "backup: 1 of 1 doubles ranking name record failed the check on both copies (id error): "
            "reset to its defaults",
         0xCAFE0003u, 1, 3, 1000000},
        {"the image under another unique id", [](uint8_t* rom, uint8_t*, decltype(flip)) {
             // The contents stay the same and only the id differs, yet the SRAM records go too:
             // serial and plays are expected as 0.
             std::vector<uint8_t> image = imageData(rom);
             putImage(rom, image.data(), "WXQJ100");
         }, "backup: no records of this game on the cabinet: settings and records made anew", 0, 0, 1, 1000000},
    };
    for (backup::PROGRAM_KIND program : {backup::kPROGRAM_GAME, backup::kPROGRAM_SERVICE_MENU})
    for (const Case& c : cases) {
        SCOPED_TRACE(program == backup::kPROGRAM_GAME ? "game" : "service menu");
        // A fresh cabinet for each case.
        std::memset(sram(), 0, 0x40000);
        std::memset(rom(), 0xFF, 0x2000);
        // establish() starts on blank memories and reports that; the line is caught and dropped so
        // that it can't mix with the one under test.
        testing::internal::CaptureStderr();
        establish();
        testing::internal::GetCapturedStderr();
        c.tamper(rom(), sram(), flip);
        testing::internal::CaptureStderr();
        auto b = start(program);
        const std::string said = testing::internal::GetCapturedStderr();
        // The whole output is compared, so a second line or a repeated report fails the case as
        // well.
        std::string expected = *c.said ? "test_game_backup: " + std::string(c.said) + "\n" : "";
        EXPECT_EQ(said, expected) << c.what;
        EXPECT_EQ(b->getBackup_card_serial_id(3), c.serial) << c.what;
        EXPECT_EQ(b->getNum_of_play(), c.plays) << c.what;
        EXPECT_EQ(b->getDifficulty(), c.difficulty) << c.what;
        // The value 0xEE is no character of the rankings, so the 1 expected in c2 below must have
        // been written by the call.
        uint8_t c1 = 0xEE, c2 = 0xEE;
        char n1[32], n2[32];
        EXPECT_EQ(b->getTournament_doubles(0, &c1, &c2, n1, n2), c.doublesTop) << c.what;
        if (c.doublesTop == 1000000) {
            EXPECT_STREQ(n1, "VANTRELL                       ") << c.what;
            EXPECT_EQ(c2, 1) << c.what;
        } else {
            EXPECT_STREQ(n1, "SEVEN") << c.what;
        }
        // What is kept is stored, both copies sound, before anything else
        // writes (a damaged twin behind a sound copy 1 waits for the next write).
        for (uint32_t k : {kBook, kCardSerial, kDoublesScore, kDoublesName}) {
            for (uint32_t i = 0; i < kKinds[k].count; ++i) {
                std::vector<uint8_t> data = regionData(sram(), k, i);
                ASSERT_EQ(data.size(), kKinds[k].size) << c.what << " " << k << " " << i;
                // The damaged copy would come back as an empty vector and fail the comparison.
                if (c.twinWaits && k == kCardSerial && i == 3) continue;
                EXPECT_EQ(regionData(sram(), k, i, 1), data) << c.what << " " << k << " " << i;
            }
        }
        EXPECT_EQ(be32(regionData(sram(), kCardSerial, 3).data()), c.serial) << c.what;
        EXPECT_EQ(be32(regionData(sram(), kBook).data() + 676), c.plays) << c.what;
        EXPECT_EQ(be32(regionData(sram(), kDoublesScore).data()), c.doublesTop) << c.what;
        // Ended before the next start, so that one depends only on the memories.
        b.reset();

        // The next start has nothing to report.
        testing::internal::CaptureStderr();
        auto again = start(program);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_EQ(again->getNum_of_play(), c.plays) << c.what;
    }
}

// A ranking or a mission ring is one record over several regions: one bad
// region resets the whole record, and the other records keep theirs.
TEST_F(BackupRecordsTest, ADamagedRegionResetsItsWholeRecordOnly) {
    auto b = start();
    b->setTournament_singles(2000000, 9, "NINE");
    b->setTournament_doubles(2000000, 7, 8, "SEVEN", "EIGHT");
    std::vector<uint8_t> cardType(kKinds[kCardType].size, 0);
    ASSERT_EQ(b->updateBackup_sram_data_all(), 0);
    b.reset();
    Region g = region(kSinglesCharacter);
    // The same data byte is flipped in both copies; with one left sound the region would be
    // repaired instead of reset.
    sram()[kSramAt + g.offset + kHeader] ^= 1;
    sram()[kSramAt + g.offset + recordSize(g.size) + kHeader] ^= 1;

    testing::internal::CaptureStderr();
    b = start();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("1 of 1 singles ranking player record failed"),
              std::string::npos);
    uint8_t character = 0xEE;
    char name[32];
    // The score and name regions were sound, but without their characters the places make no whole
    // entries, so all three return to the defaults.
    EXPECT_EQ(b->getTournament_singles(0, &character, name), 1000000u);
    EXPECT_EQ(character, 0);
    EXPECT_STREQ(name, "VANTRELL                       ");
    EXPECT_EQ(be32(regionData(sram(), kSinglesScore).data()), 1000000u);
    EXPECT_EQ(b->getTournament_doubles(0, nullptr, nullptr, nullptr, nullptr), 2000000u);
}

// With the cabinet library's messages on (as the service menu has them), a
// fresh cabinet says each record it makes once, and a start on sound records
// says nothing.
TEST_F(BackupRecordsTest, AFreshCabinetSaysEachRecordItMakesOnceAndASoundOneNothing) {
    // A cabinet whose memories are new.
    _sArcadeManager::terminate();
    cabinet_.close();
    // The files are removed while the cabinet is closed, so that open() starts from new memories.
    // A file that is not there is no error here, hence the ignored result.
    for (const char* name : {"sram.bin", "eeprom.bin", "flash.bin"}) std::remove((stateDir_ + "/" + name).c_str());
    ASSERT_TRUE(cabinet_.open(stateDir_.c_str()));
    // Raised before startCabinet(), because the system records are made and reported there, ahead
    // of the backup's own.
    amBackupDebugLevel = 3;
    amSysDataDebugLevel = 3;
    // The order matters: the first program finds new memories and makes the records, the second
    // must find them sound.
    for (backup::PROGRAM_KIND program : {backup::kPROGRAM_SERVICE_MENU, backup::kPROGRAM_GAME}) {
        testing::internal::CaptureStderr();
        startCabinet();
        start(program);
        const std::string said = testing::internal::GetCapturedStderr();
        if (program == backup::kPROGRAM_SERVICE_MENU) {
            EXPECT_EQ(said,
                      "amSysData: network type record missing or damaged: defaults written.\n"
                      "amSysData: eth0 record missing or damaged: defaults written.\n"
                      "amSysData: eth1 record missing or damaged: defaults written.\n"
                      "amSysData: credit record missing or damaged: defaults written.\n"
                      "amSysData: boot id record missing or damaged: defaults written.\n"
                      "amSysData: credit backup record missing or damaged: defaults written.\n"
                      "test_game_backup: backup: no records of this game on the cabinet: settings and records made "
                      "anew\n");
        } else {
            EXPECT_EQ(said, "") << "a sound start";
        }
        // Closing and opening again makes the second pass read what was kept in the state
        // directory. After the loop the cabinet is open but its manager is not running, so the
        // SRAM can be damaged before the next start.
        _sArcadeManager::terminate();
        cabinet_.close();
        ASSERT_TRUE(cabinet_.open(stateDir_.c_str()));
    }
    // A repaired copy is said once too.
    sram()[kSramAt + region(kBook).offset + kHeader] ^= 1;
    testing::internal::CaptureStderr();
    startCabinet();
    start();
    // The second address is that of copy 2: 0xC000 plus the 996 bytes (0x3E4) of one bookkeeping
    // copy.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "amBackupRecordReadDup: record at 0xC000 (crc error) repaired from its copy at 0xC3E4.\n");
    amBackupDebugLevel = 0;
    amSysDataDebugLevel = 0;
}

TEST_F(BackupRecordsTest, AnEmptyRankingGetsItsDefaultsInRamOnly) {
    establish();
    std::vector<uint8_t> zeros(400, 0);
    // The zeros are stamped with a right CRC and id in both copies. The record therefore passes
    // its check and is merely empty, which is a different path from a damaged one.
    putRegion(sram(), firstIndex(kSinglesScore), zeros.data());

    auto b = start();
    uint8_t character = 99;
    char name[32];
    EXPECT_EQ(b->getTournament_singles(0, &character, name), 1000000u);
    EXPECT_EQ(character, 0);
    EXPECT_STREQ(name, "VANTRELL                       ");
    // The start filled the ranking in RAM without writing it: the stored scores are still zero.
    EXPECT_EQ(regionData(sram(), kSinglesScore), zeros);
    // The doubles ranking had data and keeps it.
    EXPECT_EQ(b->getTournament_doubles(0, nullptr, nullptr, nullptr, nullptr), 2000000u);
    // The next write of all regions stores the defaults.
    ASSERT_EQ(b->updateBackup_sram_data_all(), 0);
    EXPECT_EQ(be32(regionData(sram(), kSinglesScore).data()), 1000000u);
}

TEST_F(BackupRecordsTest, RegionsLieWhereTheLayoutPutsThem) {
    auto b = start();
    for (uint32_t k = 0; k < sizeof(kKinds) / sizeof(kKinds[0]); ++k) {
        uint32_t first = firstIndex(k);
        // The library numbers regions in one run across the kinds, so each kind is looked up by
        // the index of its first region.
        EXPECT_EQ(_sArcadeBackup::getRegionAlignedOffsetBuSRAM(first), static_cast<int32_t>(kKinds[k].first)) << k;
        EXPECT_EQ(_sArcadeBackup::getRegionAlignedSizeBuSRAM(first), static_cast<int32_t>(recordSize(kKinds[k].size)))
            << k;
    }
    int32_t last = _sArcadeBackup::getRegionAlignedOffsetBuSRAM(kRegions - 1);
    // The last region holds 1 data byte, rounded up to 4, plus the 12-byte header: 154288 + 2 x 16
    // = 154320.
    EXPECT_EQ(last + 2 * _sArcadeBackup::getRegionAlignedSizeBuSRAM(kRegions - 1), 154320);
    // Valid indexes end at 225; the first one beyond gives -1.
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedOffsetBuSRAM(kRegions), -1);
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedOffsetEEPROM(0), 0);
    // An EEPROM record is not rounded up to a multiple of four: 12 + 54 = 66, where an SRAM record
    // would take 68.
    EXPECT_EQ(_sArcadeBackup::getRegionAlignedSizeEEPROM(0), 66);
}

TEST_F(BackupRecordsTest, BothProgramsShareTheRecordsAcrossAReopen) {
    {
        // Each program's object lives in its own block and is gone before the other starts, so
        // values can pass between them only through the memories.
        auto game = start(backup::kPROGRAM_GAME);
        game->setMph(true);
        game->setDifficulty(3);
        game->addNum_of_play();
        game->setTournament_singles(2000000, 4, "FROM THE GAME");
        ASSERT_EQ(game->updateBackup_eeprom_data(), 0);
        ASSERT_EQ(game->updateBackup_sram_data_all(), 0);
    }
    std::vector<uint8_t> image = imageData(rom());
    std::vector<uint8_t> book = regionData(sram(), kBook);
    {
        auto menu = start(backup::kPROGRAM_SERVICE_MENU);
        // Starting the second program on sound records must not change them; only its own updates
        // below may.
        EXPECT_EQ(imageData(rom()), image);
        EXPECT_EQ(regionData(sram(), kBook), book);
        EXPECT_TRUE(menu->isMph());
        EXPECT_EQ(menu->getDifficulty(), 3);
        EXPECT_EQ(menu->getNum_of_play(), 1u);
        char name[32];
        EXPECT_EQ(menu->getTournament_singles(0, nullptr, name), 2000000u);
        EXPECT_STREQ(name, "FROM THE GAME");
        menu->setClose_setting_everyday(1);
        menu->setClose_setting_time(8, 0);
        menu->addNew_card();
        ASSERT_EQ(menu->updateBackup_eeprom_data(), 0);
        ASSERT_EQ(menu->updateBackup_sram_data_all(), 0);
    }
    // The values checked after this come from the reopened state directory, some stored by the
    // game and some by the menu.
    reopenCabinet();
    auto game = start(backup::kPROGRAM_GAME);
    EXPECT_TRUE(game->isMph());
    EXPECT_EQ(game->getClose_setting_time(0), 8);
    EXPECT_EQ(game->getNum_of_play(), 1u);
    EXPECT_EQ(game->getNew_card(), 1u);
    EXPECT_EQ(game->getTournament_singles(0, nullptr, nullptr), 2000000u);
}

TEST_F(BackupRecordsTest, OnlyTheGameCountsRunTime) {
    const struct {
        backup::PROGRAM_KIND program;
        uint32_t seconds;
    } cases[] = {{backup::kPROGRAM_GAME, 3}, {backup::kPROGRAM_SERVICE_MENU, 0}};
    for (const auto& c : cases) {
        auto b = start(c.program);
        // Taken as a base, so the check holds whatever total the records already carry.
        uint32_t total = b->getTotal_time();
        uint32_t stamp = b->readLong_sram(0);
        // One microsecond over three seconds, so three whole seconds have passed when exec() looks
        // at the clock.
        pass(*b, 3000000 + 1);
        EXPECT_EQ(b->getRun_time(), c.seconds) << c.program;
        EXPECT_EQ(b->getTotal_time(), total + c.seconds) << c.program;
        // The long at 0 changes just when run time is counted, so it must stay as it was for the
        // service menu.
        EXPECT_EQ(b->readLong_sram(0) != stamp, c.seconds != 0) << c.program;
    }
}

// The cabinet's base board, but SRAM writes into one address range fail.
class RefusingNode final : public device::BaseBoardNode {
public:
    // Not owned. refusingDevices() sets it before the node is handed out; every call is passed on
    // through it.
    device::BaseBoardNode* inner = nullptr;
    // The refused range includes from and excludes to. With both at 0 nothing is refused, since no
    // offset is below 0.
    uint32_t from = 0, to = 0;
    int32_t open(const char* path, int32_t flags) override { return inner->open(path, flags); }
    int32_t close(int32_t fd) override { return inner->close(fd); }
    int32_t ioctl(int32_t fd, uint32_t request, uintptr_t arg) override {
        if (request == qbb::kIoctlSramWrite) {
            const auto* r = reinterpret_cast<const qbb::SramWriteRequest*>(arg);
            // A write fails if it touches even one byte of the range. For the bookkeeping region
            // that is 0xC000 up to 0xC7C8, and a write starting at 0xC7C8, the first card, goes
            // through.
            if (r->sramOffset < to && r->sramOffset + r->length > from) return -1;
        }
        return inner->ioctl(fd, request, arg);
    }
    int32_t read(int32_t fd, void* buffer, uint32_t length) override { return inner->read(fd, buffer, length); }
    int32_t write(int32_t fd, const void* buffer, uint32_t length) override {
        return inner->write(fd, buffer, length);
    }
    int32_t waitReadable(int32_t fd, int32_t ms) override { return inner->waitReadable(fd, ms); }
};

// Global because the device source is a plain function with no object of its own, and the node
// must outlive the manager that uses it.
RefusingNode g_refusing;

bool refusingDevices(device::Devices* out) {
    if (!emu::Cabinet::activeDevices(out)) return false;
    g_refusing.inner = out->node;
    // Only the base-board node is replaced; the other devices stay those of the active cabinet.
    out->node = &g_refusing;
    return true;
}

TEST_F(BackupRecordsTest, WritesReportAFailedRegionWhereverItLies) {
    struct Case {
        uint32_t kind;
        uint32_t index;
        int32_t (backup::*writer)();
        bool fails;
    };
    // The rows with false name a writer that does not touch the refused region, which shows that
    // each writer keeps to its own records. Card 5 lies in the middle of its kind, so an error
    // there must not be lost when later cards are written well.
    const Case cases[] = {
        {kBook, 0, &backup::updateBackup_sram_data, true},
        {kBook, 0, &backup::updateBackup_sram_card_data, false},
        {kCard, 5, &backup::updateBackup_sram_card_data, true},
        {kCardSerial, 0, &backup::updateBackup_sram_card_serial_id, true},
        {kResult, 0, &backup::updateBackup_sram_challenge_mission_result, true},
        {kResult, 0, &backup::updateBackup_sram_challenge_total_result, false},
        {kTotalIndex, 0, &backup::updateBackup_sram_challenge_total_result_index, true},
    };
    // The base-board channel takes its devices when it starts.
    _sArcadeManager::terminate();
    device::setDeviceSource(&refusingDevices);
    // Nothing may be refused yet, as the start below has to be able to write its records.
    g_refusing.from = g_refusing.to = 0;
    startCabinet();
    auto b = start();
    for (const Case& c : cases) {
        Region g = region(c.kind, c.index);
        g_refusing.from = kSramAt + g.offset;
        // Spans both copies of the region.
        g_refusing.to = g_refusing.from + 2 * recordSize(g.size);
        EXPECT_EQ((b.get()->*c.writer)() < 0, c.fails) << c.kind << " " << c.index;
        // Writing everything, and clearing, fail whichever region failed.
        EXPECT_LT(b->updateBackup_sram_data_all(), 0) << c.kind;
        EXPECT_LT(b->clearSram(), 0) << c.kind;
        EXPECT_LT(b->updateBackup_player_buf(0), 0) << c.kind;
    }
    // With the range empty again the same calls succeed, so the failures above came from the
    // refused writes alone.
    g_refusing.from = g_refusing.to = 0;
    EXPECT_EQ(b->updateBackup_sram_data_all(), 0);
    EXPECT_EQ(b->clearSram(), 0);
    b.reset();
    _sArcadeManager::terminate();
    // The source is shared by the whole test process, so later tests need the plain cabinet
    // devices back.
    device::setDeviceSource(&emu::Cabinet::activeDevices);
}

}  // namespace
