// Rankings, challenge results, the card store and the cabinet helpers, with
// stored indices and characters that no writer of ours would leave.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cabinet/amDipsw.h"
#include "emu/board/Cabinet.h"
#include "tests/game/data/BackupFixture.h"

namespace {

using namespace backuptest;

// Adds nothing to the fixture it derives from. Values set on an object from start() reach sram()
// when an updateBackup_sram call writes them. Tests of damaged data go the other way: they replace
// regions with putRegion() and then call start() again, so that a new object reads them.
class BackupStoreTest : public BackupFixture {};

// Default names fill their 32-byte field with 31 characters, padded with spaces, and a NUL. Names
// entered by a setter are not padded.
std::string padded(const char* name) {
    std::string s(name);
    s.resize(31, ' ');
    return s;
}

// The defaults follow a formula. The score is 1000000 less 10000 for each place, the singles
// character is the place modulo 12, and the doubles pair is twice the place and one more, both
// modulo 12. Place 99 thus has 10000 points, character 3 and the pair 6 and 7.
TEST_F(BackupStoreTest, DefaultRankings) {
    auto b = start();
    const struct {
        uint32_t place, score;
        uint8_t character;
        const char* name;
    } singles[] = {{0, 1000000, 0, "VANTRELL"}, {3, 970000, 3, "TESKAVIRON"}, {11, 890000, 11, "BREMOULIN"},
                   {12, 880000, 0, "VANTRELL"}, {99, 10000, 3, "TESKAVIRON"}};
    for (const auto& c : singles) {
        uint8_t character = 0xEE;
        char name[32];
        EXPECT_EQ(b->getTournament_singles(c.place, &character, name), c.score) << c.place;
        EXPECT_EQ(character, c.character) << c.place;
        EXPECT_EQ(name, padded(c.name)) << c.place;
    }
    const struct {
        uint32_t place;
        uint8_t first, second;
        const char *name1, *name2;
    } doubles[] = {{0, 0, 1, "VANTRELL", "KOBRISK"}, {6, 0, 1, "VANTRELL", "KOBRISK"}, {7, 2, 3, "MORVO", "TESKAVIRON"},
                   {99, 6, 7, "STRELL", "JAVORNE"}};
    for (const auto& c : doubles) {
        uint8_t c1 = 0xEE, c2 = 0xEE;
        char n1[32], n2[32];
        EXPECT_EQ(b->getTournament_doubles(c.place, &c1, &c2, n1, n2), 1000000u - 10000u * c.place) << c.place;
        EXPECT_EQ(c1, c.first) << c.place;
        EXPECT_EQ(c2, c.second) << c.place;
        EXPECT_EQ(n1, padded(c.name1)) << c.place;
        EXPECT_EQ(n2, padded(c.name2)) << c.place;
    }
    EXPECT_FALSE(b->isTournament_singles_nodata());
    // Places run from 0 to 99; one past the end gives a score of 0.
    EXPECT_EQ(b->getTournament_singles(100, nullptr, nullptr), 0u);
}

// A new score goes in ahead of an equal one: 950000 takes place 5 from the default with the same
// score, and 10000 takes place 99. The entries from there on move down by one and the last drops
// out.
TEST_F(BackupStoreTest, EnteringResults) {
    struct Case {
        uint32_t score;
        uint32_t place;   // 100: does not enter
    };
    const Case cases[] = {{10000, 99}, {9999, 100}, {950000, 5}, {2000000, 0}, {990001, 1}};
    for (const Case& c : cases) {
        auto b = start();
        // Puts the default rankings back, which the expected places and characters below are
        // worked out from.
        b->clearSram();
        EXPECT_EQ(b->getTournament_singles_rank(c.score), c.place) << c.score;
        EXPECT_EQ(b->getTournament_doubles_rank(c.score), c.place) << c.score;
        uint32_t before[100];
        for (uint32_t p = 0; p < 100; ++p) before[p] = b->readLong_sram_tournament_singles(p);
        b->setTournament_singles(c.score, 9, "NEW");
        b->setTournament_doubles(c.score, 10, 11, "NEW1", "NEW2");
        for (uint32_t p = 0; p < 100; ++p) {
            // Above the new place nothing moves, and below it each entry comes from one place
            // higher. With p at 0 one of the first two branches applies, so before[p - 1] stays in
            // range. For place 100 the whole table must be unchanged.
            uint32_t expected = p < c.place ? before[p] : (p == c.place ? c.score : before[p - 1]);
            EXPECT_EQ(b->readLong_sram_tournament_singles(p), expected) << c.score << " " << p;
            EXPECT_EQ(b->readLong_sram_tournament_doubles(p), expected) << c.score << " " << p;
        }
        // A score that did not enter has no place to read back.
        if (c.place == 100) continue;
        uint8_t character, c1, c2;
        char name[32], n1[32], n2[32];
        b->getTournament_singles(c.place, &character, name);
        EXPECT_EQ(character, 9);
        EXPECT_STREQ(name, "NEW");
        b->getTournament_doubles(c.place, &c1, &c2, n1, n2);
        EXPECT_EQ(c1, 10);
        EXPECT_EQ(c2, 11);
        EXPECT_STREQ(n1, "NEW1");
        EXPECT_STREQ(n2, "NEW2");
        // The entry that held the place moved down with its character and name.
        if (c.place < 99) {
            b->getTournament_singles(c.place + 1, &character, name);
            EXPECT_EQ(character, c.place % 12);
            b->getTournament_doubles(c.place + 1, &c1, &c2, n1, n2);
            EXPECT_EQ(c2, (2 * c.place + 1) % 12);
        }
    }
}

// Regions are replaced behind the object's back to show what the getters make of them. Characters
// above 14 read as 0, and names are cut to 31 characters and a NUL.
TEST_F(BackupStoreTest, StoredCharactersAndNamesAreReadSafely) {
    {
        // Writes a full set of regions first, so that the ones replaced below are the only odd
        // data the second object reads.
        auto b = start();
        ASSERT_EQ(b->updateBackup_sram_data_all(), 0);
    }
    // Characters outside 0..14 and names without a NUL, as a region may hold.
    std::vector<uint8_t> characters(100, 14), pairs(200, 15), names(3200, 'A'), names2(6400, 'B');
    characters[1] = 15;
    characters[2] = 255;
    // pairs[0] is already 15, so both characters of place 0 are out of range.
    pairs[1] = 200;
    putRegion(sram(), firstIndex(kSinglesCharacter), characters.data());
    putRegion(sram(), firstIndex(kDoublesCharacter), pairs.data());
    putRegion(sram(), firstIndex(kSinglesName), names.data());
    putRegion(sram(), firstIndex(kDoublesName), names2.data());
    auto b = start();
    const struct {
        uint32_t place;
        uint8_t character;
    } cases[] = {{0, 14}, {1, 0}, {2, 0}};
    for (const auto& c : cases) {
        uint8_t character = 0xEE;
        char name[33];
        // A marker just past the 32-byte field, to catch a getter that writes too far.
        name[32] = 'Z';
        b->getTournament_singles(c.place, &character, name);
        EXPECT_EQ(character, c.character) << c.place;
        EXPECT_EQ(std::string(name), std::string(31, 'A'));
        EXPECT_EQ(name[32], 'Z');
    }
    uint8_t c1, c2;
    char n1[32], n2[32];
    b->getTournament_doubles(0, &c1, &c2, n1, n2);
    EXPECT_EQ(c1, 0);
    EXPECT_EQ(c2, 0);
    EXPECT_EQ(std::string(n2), std::string(31, 'B'));
    // A name of 32 characters given in is taken up to its field.
    const char full[33] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    // The score beats every default, so the entry lands at place 0.
    b->setTournament_singles(5000000, 1, full);
    char name[32];
    b->getTournament_singles(0, nullptr, name);
    EXPECT_EQ(std::string(name), std::string(full, 31));
}

// Each pair of category and mission has its own ring of 100 results, stored as region category *
// 13 + mission.
TEST_F(BackupStoreTest, MissionRingsAndAverages) {
    auto b = start();
    // With no results yet, the average is half of the number passed in: 501 / 2 is 250.
    EXPECT_EQ(b->getChallenge_mission_result_average(2, 7, 501), 250u);
    for (uint32_t i = 0; i < 150; ++i) b->setChallenge_mission_result(2, 7, i);
    // The ring holds the last 100: 50..149, wrapped at 100.
    EXPECT_EQ(b->readLong_sram_challenge_mission_result(2, 7, 0), 100u);
    EXPECT_EQ(b->readLong_sram_challenge_mission_result(2, 7, 49), 149u);
    EXPECT_EQ(b->readLong_sram_challenge_mission_result(2, 7, 50), 50u);
    // Once there are results, the number passed in has no part in it. The results 50 to 149 add up
    // to 9950, and 9950 / 100 is cut to 99.
    EXPECT_EQ(b->getChallenge_mission_result_average(2, 7, 501), 99u);
    // Other missions are untouched; categories and missions are clamped.
    EXPECT_EQ(b->getChallenge_mission_result_average(2, 6, 10), 5u);
    b->setChallenge_mission_result(9, 20, 77);
    // Category 9 and mission 20 end up at 3 and 12, the last of each.
    EXPECT_EQ(b->readLong_sram_challenge_mission_result(3, 12, 0), 77u);
    EXPECT_EQ(b->readLong_sram_challenge_mission_result(3, 12, 100), 0u);
    // The sum stops at the top.
    b->setChallenge_mission_result(0, 0, 0xFFFFFFFFu);
    b->setChallenge_mission_result(0, 0, 0xFFFFFFFFu);
    // The sum does not grow past 32 bits, so dividing by the 2 results gives 0x7FFFFFFF and not
    // 0xFFFFFFFF.
    EXPECT_EQ(b->getChallenge_mission_result_average(0, 0, 0), 0x7FFFFFFFu);
    ASSERT_EQ(b->updateBackup_sram_data_all(), 0);
    // Stored: results big-endian, the next position and the count.
    std::vector<uint8_t> ring = regionData(sram(), kResult, 2 * 13 + 7);
    EXPECT_EQ(be32(&ring[4 * 49]), 149u);
    // The stored position is the slot to write next: 150 results modulo 100 is 50.
    EXPECT_EQ(regionData(sram(), kResultIndex, 2 * 13 + 7)[0], 50);
    EXPECT_EQ(regionData(sram(), kResultNum, 2 * 13 + 7)[0], 100);
}

// A stored position of 100 or more starts again at 0, and a count above 100 is taken as 100. The
// next result must then land inside the ring and leave valid numbers behind.
TEST_F(BackupStoreTest, StoredRingPositionsAndCountsAreClamped) {
    {
        auto b = start();
        for (uint32_t i = 0; i < 5; ++i) b->setChallenge_mission_result(1, 3, 1000 + i);
        ASSERT_EQ(b->updateBackup_sram_data_all(), 0);
    }
    const struct {
        uint8_t position, count;
        uint32_t writtenAt, countAfter;
    } cases[] = {{100, 5, 0, 6}, {255, 5, 0, 6}, {7, 101, 7, 100}, {7, 255, 7, 100}, {99, 100, 99, 100}};
    for (const auto& c : cases) {
        uint32_t region = 1 * 13 + 3;
        putRegion(sram(), firstIndex(kResultIndex) + region, &c.position);
        putRegion(sram(), firstIndex(kResultNum) + region, &c.count);
        auto b = start();
        b->getChallenge_mission_result_average(1, 3, 0);   // reads the count safely
        b->setChallenge_mission_result(1, 3, 4242);
        EXPECT_EQ(b->readLong_sram_challenge_mission_result(1, 3, c.writtenAt), 4242u) << int(c.position);
        ASSERT_EQ(b->updateBackup_sram_challenge_mission_result_index(), 0);
        ASSERT_EQ(b->updateBackup_sram_challenge_mission_result_num(), 0);
        EXPECT_EQ(regionData(sram(), kResultIndex, region)[0], (c.writtenAt + 1) % 100) << int(c.position);
        EXPECT_EQ(regionData(sram(), kResultNum, region)[0], c.countAfter) << int(c.position);
    }
}

// The call both stores a result and ranks it, by counting the stored results that are strictly
// higher. The position is moved on before the write, so it names the last slot written, unlike the
// mission rings, where it names the next one.
TEST_F(BackupStoreTest, TotalResultRanks) {
    auto b = start();
    EXPECT_EQ(b->getChallenge_total_result_rank(500), 0u);
    EXPECT_EQ(b->readLong_sram_challenge_total_result(1), 500u);   // the first lands at 1
    EXPECT_EQ(b->readLong_sram_challenge_total_result(0), 0u);
    for (uint32_t i = 0; i < 98; ++i) b->getChallenge_total_result_rank(1000 + i);
    // This is the 100th result, so it wraps to slot 0. The 47 results from 1051 to 1097 are
    // higher; the equal 1050 does not count against it.
    EXPECT_EQ(b->getChallenge_total_result_rank(1050), 47u);   // 1097..1051 above it, then the equal ones
    // 100 results now; one lower than the 99 others.
    EXPECT_EQ(b->readLong_sram_challenge_total_result(0), 1050u);
    // Overwrites the oldest result, the 500 in slot 1. The 99 that remain are all higher than 5.
    EXPECT_EQ(b->getChallenge_total_result_rank(5), 99u);
    EXPECT_EQ(b->readLong_sram_challenge_total_result(1), 5u);
    ASSERT_EQ(b->updateBackup_sram_challenge_total_result_index(), 0);
    EXPECT_EQ(regionData(sram(), kTotalIndex)[0], 1);

    // A stored position past the ring starts it again.
    uint8_t bad = 200;
    ASSERT_EQ(b->updateBackup_sram_challenge_total_result(), 0);
    b.reset();
    putRegion(sram(), firstIndex(kTotalIndex), &bad);
    b = start();
    b->getChallenge_total_result_rank(7);
    // The position of 200 is taken as 0 and then moved on, so the result lands in slot 1.
    EXPECT_EQ(b->readLong_sram_challenge_total_result(1), 7u);
    EXPECT_EQ(b->readLong_sram_challenge_total_result(100), 0u);
}

// The store has 20 slots of 2048 bytes, and slot numbers are clamped to 0..19: 25 and 30 mean slot
// 19, -4 means slot 0. Serial and value are stored big-endian.
TEST_F(BackupStoreTest, CardStoreSlotsAndGroups) {
    auto b = start();
    std::vector<uint8_t> image(2048), out(2048);
    for (uint32_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
    b->setBackup_card_data(19, image.data());
    b->getBackup_card_data(25, out.data());
    EXPECT_EQ(out, image);
    // The neighbouring slot must still be empty.
    b->getBackup_card_data(18, out.data());
    EXPECT_EQ(out, std::vector<uint8_t>(2048, 0));
    b->setBackup_card_card_data_type(-4, 3);
    EXPECT_EQ(b->getBackup_card_data_type(0), 3);
    b->setBackup_card_serial_id(7, 0x11223344u);
    b->setBackup_card_value_data(30, 0xA0B0C0D0u);
    EXPECT_EQ(b->getBackup_card_serial_id(7), 0x11223344u);
    EXPECT_EQ(b->getBackup_card_value_data(19), 0xA0B0C0D0u);
    ASSERT_EQ(b->updateBackup_sram_card_data(), 0);
    ASSERT_EQ(b->updateBackup_sram_card_data_type(), 0);
    ASSERT_EQ(b->updateBackup_sram_card_serial_id(), 0);
    ASSERT_EQ(b->updateBackup_sram_card_value_data(), 0);
    EXPECT_EQ(regionData(sram(), kCard, 19), image);
    EXPECT_EQ(regionData(sram(), kCardType)[0], 3);
    EXPECT_EQ(regionData(sram(), kCardSerial, 7), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(regionData(sram(), kCardValue, 19), (std::vector<uint8_t>{0xA0, 0xB0, 0xC0, 0xD0}));

    // Group g owns the five slots from 5 * g. Each call moves its current slot on by one and wraps
    // within the group: seven steps in group 3 go from 15 to 19, back to 15 and on to 17. Group
    // numbers are clamped to 0..3, so 7 acts as 3 and -1 as 0.
    const struct {
        int32_t group;
        int32_t steps;
        int32_t slot;
    } cases[] = {{0, 0, 0}, {0, 4, 4}, {0, 5, 0}, {1, 4, 9}, {1, 5, 5}, {3, 7, 17}, {7, 1, 16}, {-1, 3, 3}};
    for (const auto& c : cases) {
        b->clearSram();
        for (int32_t i = 0; i < c.steps; ++i) b->setBackup_card_currentID(c.group);
        EXPECT_EQ(b->getBackup_card_currentID(c.group), c.slot) << c.group << " " << c.steps;
    }
}

TEST_F(BackupStoreTest, AStoredCurrentSlotOutsideItsGroupIsItsFirst) {
    {
        auto b = start();
        ASSERT_EQ(b->updateBackup_sram_data_all(), 0);
    }
    // The region holds 20 slot types followed by the current slot of each of the 4 groups.
    std::vector<uint8_t> types(24, 0);
    types[20] = 5;     // group 0 holds 0..4
    types[21] = 9;     // in range
    types[22] = 200;
    types[23] = 14;
    putRegion(sram(), firstIndex(kCardType), types.data());
    auto b = start();
    EXPECT_EQ(b->getBackup_card_currentID(0), 0);
    EXPECT_EQ(b->getBackup_card_currentID(1), 9);
    EXPECT_EQ(b->getBackup_card_currentID(2), 10);
    EXPECT_EQ(b->getBackup_card_currentID(3), 15);
    // Stepping goes on from the corrected slot 10, not from the stored 200.
    b->setBackup_card_currentID(2);
    EXPECT_EQ(b->getBackup_card_currentID(2), 11);
    // Slot 9 is the last of group 1, so the step wraps to 5.
    b->setBackup_card_currentID(1);
    EXPECT_EQ(b->getBackup_card_currentID(1), 5);
}

// setLed compares with ucLed_, the value last asked for, and not with the LED itself. Calling
// amDipswSetLed directly changes the LED without touching ucLed_, which makes a skipped send
// visible.
TEST_F(BackupStoreTest, TheLedIsSentOnlyWhenItChanges) {
    auto b = start();
    // The LED shows 2 where the game never asked for it; a first 0 is not sent.
    ASSERT_EQ(amDipswSetLed(2), 0);
    const struct {
        uint8_t value, led;
    } steps[] = {{0, 2}, {3, 3}, {1, 1}, {0, 0}};
    for (const auto& s : steps) {
        backup::setLed(s.value);
        EXPECT_EQ(cabinet_.gpio().led(), s.led) << int(s.value);
        EXPECT_EQ(backup::ucLed_, s.value);
    }
    // The same value again is not sent either.
    ASSERT_EQ(amDipswSetLed(3), 0);
    // ucLed_ is already 0 from the last step, so the LED keeps the 3 set directly.
    backup::setLed(0);
    EXPECT_EQ(cabinet_.gpio().led(), 3);
}

TEST_F(BackupStoreTest, CabinetFacts) {
    cabinet_.gpio().setSwitches(0xA4);
    EXPECT_EQ(backup::getDipsw(), 0xA4);
    arcade::_sArcadeManager::_arcadeContext.staticData.m_Region = 2;
    EXPECT_EQ(backup::getRegion(), 2);
    EXPECT_STREQ(backup::getMainBDSerialID(), "KZTW-01A00009999");
    EXPECT_STREQ(backup::getBaseBDSerialID(), arcade::_sArcadeManager::_arcadeContext.baseBoardSerialId);
    // Keeps the comparison above from passing on two empty strings.
    EXPECT_GT(std::strlen(backup::getBaseBDSerialID()), 0u);

    // The first four bytes decide the kind. A fifth byte changes nothing, while fewer than four or
    // an unknown combination gives -1.
    const struct {
        std::vector<uint8_t> bytes;
        int32_t kind;
    } cards[] = {
        {{0xDE, 0x10, 0x45, 0x00}, 0},       {{0xDE, 0x10, 0xF5, 0x00}, 1},
        {{0xDE, 0x10, 0xF5, 0x00, 0x07}, 1}, {{0xDE, 0x10, 0x40, 0x00}, -1},
        {{0x02, 0x10, 0x45, 0x00}, -1},      {{0xDE, 0x10, 0x45}, -1},
        {{}, -1},
    };
    for (const auto& c : cards) {
        cabinet_.pci().setFile(emu::PciSpace::kGraphics, c.bytes);
        EXPECT_EQ(backup::grabGraphic_board(), c.kind) << c.bytes.size();
        // The getter must return what the last grab found.
        EXPECT_EQ(backup::getGraphic_board(), c.kind);
    }
    // The last row left -1, so a known card is found first; the -1 after the file is removed is
    // then a new result.
    cabinet_.pci().setFile(emu::PciSpace::kGraphics, {0xDE, 0x10, 0x45, 0x00});
    EXPECT_EQ(backup::grabGraphic_board(), 0);
    cabinet_.pci().removeFile(emu::PciSpace::kGraphics);
    EXPECT_EQ(backup::grabGraphic_board(), -1);
}

}  // namespace
