// Operator settings: the stored codes each getter reads, the codes each
// setter stores, and the close time against the cabinet's local time.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/game/data/BackupFixture.h"

namespace {

using namespace backuptest;

// Adds nothing to the fixture it derives from. The tests take a settings object from start(), look
// at the stored image through rom() and set the local time with setWall(). A code that a getter
// should find is put into rom() before start(), and a code from a setter reaches rom() through
// updateBackup_eeprom_data().
class BackupSettingsTest : public BackupFixture {};

// Each row gets a zeroed image with a single settings byte changed and an object of its own, so
// rows do not depend on their order.
TEST_F(BackupSettingsTest, GettersReadTheStoredCodes) {
    struct Case {
        uint32_t byte;
        uint8_t code;
        // The lambdas below cast bool getters to int32_t, so that flags and numbers fit the same
        // table.
        std::function<int32_t(const backup&)> get;
        int32_t value;
    };
    auto advertise = [](const backup& b) { return int32_t(b.isAdvertise_sound()); };
    auto event = [](const backup& b) { return int32_t(b.isEvent()); };
    auto rw1 = [](const backup& b) { return b.getCard_rw_1p_use(); };
    auto rw2 = [](const backup& b) { return b.getCard_rw_2p_use(); };
    auto mph = [](const backup& b) { return int32_t(b.isMph()); };
    auto doubles = [](const backup& b) { return int32_t(b.isDoubles()); };
    auto difficulty = [](const backup& b) { return b.getDifficulty(); };
    auto cpu = [](const backup& b) { return b.getMatch_cpu(); };
    auto vs = [](const backup& b) { return b.getMatch_vs(); };
    auto dbl = [](const backup& b) { return b.getMatch_doubles(); };
    auto tiebreak = [](const backup& b) { return b.getTiebreak(); };
    auto server = [](const backup& b) { return b.getServer(); };
    auto deuce = [](const backup& b) { return b.getDeuce(); };
    auto kind = [](const backup& b) { return b.getClose_setting_everyday(); };
    // Codes are not the values themselves. Sound and doubles are inverted, so code 0 reads as on;
    // difficulty is shifted, with 3 reading as 0 and 0 as 1; match codes 0 to 4 read as 2 to 6 and
    // 5 as 1. For the numeric settings an out-of-range code reads like code 0, so difficulty 7
    // gives 1 and match 9 gives 2. For flags other than server, the nonzero codes tried all read
    // like 1.
    const Case cases[] = {
        {16, 0, advertise, 1}, {16, 1, advertise, 0}, {16, 7, advertise, 0},
        {17, 0, event, 0}, {17, 1, event, 1}, {17, 9, event, 1},
        {18, 0, rw1, 0}, {18, 2, rw1, -1}, {18, 1, rw1, -2}, {18, 3, rw1, 0},
        {19, 0, rw2, 0}, {19, 2, rw2, -1}, {19, 1, rw2, -2}, {19, 200, rw2, 0},
        {20, 0, mph, 0}, {20, 1, mph, 1}, {20, 5, mph, 1},
        {21, 0, doubles, 1}, {21, 1, doubles, 0}, {21, 2, doubles, 0},
        {22, 3, difficulty, 0}, {22, 0, difficulty, 1}, {22, 1, difficulty, 2}, {22, 2, difficulty, 3},
        {22, 7, difficulty, 1},
        {23, 5, cpu, 1}, {23, 0, cpu, 2}, {23, 1, cpu, 3}, {23, 2, cpu, 4}, {23, 3, cpu, 5}, {23, 4, cpu, 6},
        {23, 9, cpu, 2},
        {24, 5, vs, 1}, {24, 4, vs, 6}, {24, 6, vs, 2},
        {25, 5, dbl, 1}, {25, 3, dbl, 5}, {25, 255, dbl, 2},
        {26, 0, tiebreak, 0}, {26, 1, tiebreak, 1}, {26, 2, tiebreak, 2}, {26, 3, tiebreak, 0},
        {27, 1, server, 1}, {27, 0, server, 0}, {27, 2, server, 0},
        {28, 0, deuce, 0}, {28, 7, deuce, 7}, {28, 8, deuce, 0},
        {29, 0, kind, 0}, {29, 2, kind, 2}, {29, 3, kind, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image(kImageSize, 0);
        // The identifier fills bytes 0 to 15 without a NUL, which is why the first setting is at
        // byte 16.
        std::memcpy(image.data(), "WXRP100WXRP100WX", 16);
        image[c.byte] = c.code;
        putImage(rom(), image.data());
        auto b = start();
        EXPECT_EQ(c.get(*b), c.value) << "byte " << c.byte << " code " << int(c.code);
    }
}

// One object runs through all the rows, so each expected code depends on the rows above it. Moving
// a row can change what a later one should find.
TEST_F(BackupSettingsTest, SettersStoreTheirCodes) {
    struct Case {
        std::function<void(backup&)> set;
        uint32_t byte;
        uint8_t code;   // after this and every earlier row
    };
    // Bad values are handled in two ways. Card use, tiebreak and server keep the earlier code:
    // tiebreak 3 and -1 both leave 2. Difficulty and the match counts store 0 instead: difficulty
    // 9 turns code 2 into 0. Deuce and the closing kind keep the low byte, so 0x107 is stored as
    // 7. The closing kind picks the byte for a close time: 30 for kind 1 whatever the day, 31 plus
    // the day for kind 2.
    const Case cases[] = {
        {[](backup& b) { b.setAdvertise_sound(false); }, 16, 1},
        {[](backup& b) { b.setAdvertise_sound(true); }, 16, 0},
        {[](backup& b) { b.setEvent(true); }, 17, 1},
        {[](backup& b) { b.setEvent(false); }, 17, 0},
        {[](backup& b) { b.setCard_rw_1p_use(-1); }, 18, 2},
        {[](backup& b) { b.setCard_rw_1p_use(5); }, 18, 2},
        {[](backup& b) { b.setCard_rw_1p_use(-2); }, 18, 1},
        {[](backup& b) { b.setCard_rw_1p_use(0); }, 18, 0},
        {[](backup& b) { b.setCard_rw_2p_use(-2); }, 19, 1},
        {[](backup& b) { b.setCard_rw_2p_use(1); }, 19, 1},
        {[](backup& b) { b.setMph(true); }, 20, 1},
        {[](backup& b) { b.setMph(false); }, 20, 0},
        {[](backup& b) { b.setDoubles(false); }, 21, 1},
        {[](backup& b) { b.setDoubles(true); }, 21, 0},
        {[](backup& b) { b.setDifficulty(0); }, 22, 3},
        {[](backup& b) { b.setDifficulty(2); }, 22, 1},
        {[](backup& b) { b.setDifficulty(3); }, 22, 2},
        {[](backup& b) { b.setDifficulty(1); }, 22, 0},
        {[](backup& b) { b.setDifficulty(3); }, 22, 2},
        {[](backup& b) { b.setDifficulty(9); }, 22, 0},
        {[](backup& b) { b.setMatch_cpu(1); }, 23, 5},
        {[](backup& b) { b.setMatch_cpu(3); }, 23, 1},
        {[](backup& b) { b.setMatch_cpu(4); }, 23, 2},
        {[](backup& b) { b.setMatch_cpu(5); }, 23, 3},
        {[](backup& b) { b.setMatch_cpu(6); }, 23, 4},
        {[](backup& b) { b.setMatch_cpu(2); }, 23, 0},
        {[](backup& b) { b.setMatch_vs(6); }, 24, 4},
        {[](backup& b) { b.setMatch_vs(0); }, 24, 0},
        {[](backup& b) { b.setMatch_doubles(1); }, 25, 5},
        {[](backup& b) { b.setMatch_doubles(7); }, 25, 0},
        {[](backup& b) { b.setTiebreak(2); }, 26, 2},
        {[](backup& b) { b.setTiebreak(3); }, 26, 2},
        {[](backup& b) { b.setTiebreak(-1); }, 26, 2},
        {[](backup& b) { b.setTiebreak(1); }, 26, 1},
        {[](backup& b) { b.setServer(1); }, 27, 1},
        {[](backup& b) { b.setServer(2); }, 27, 1},
        {[](backup& b) { b.setServer(0); }, 27, 0},
        {[](backup& b) { b.setDeuce(6); }, 28, 6},
        {[](backup& b) { b.setDeuce(0x107); }, 28, 7},
        {[](backup& b) { b.setClose_setting_time(12, 1); }, 30, 0},   // closing off: nothing stored
        {[](backup& b) { b.setClose_setting_everyday(0x102); }, 29, 2},
        {[](backup& b) { b.setClose_setting_time(12, 1); }, 32, 12},   // Monday
        {[](backup& b) { b.setClose_setting_time(13, 9); }, 37, 13},   // clamped to Saturday
        {[](backup& b) { b.setClose_setting_everyday(1); }, 29, 1},
        {[](backup& b) { b.setClose_setting_time(20, 4); }, 30, 20},
    };
    auto b = start();
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        cases[i].set(*b);
        ASSERT_EQ(b->updateBackup_eeprom_data(), 0);
        std::vector<uint8_t> image = imageData(rom());
        // Must stop the test on failure, because the next line indexes the image.
        ASSERT_EQ(image.size(), kImageSize);
        EXPECT_EQ(image[cases[i].byte], cases[i].code) << "row " << i;
    }
    // The identifier string stays in front of the settings.
    EXPECT_EQ(std::memcmp(imageData(rom()).data(), "WXRP100WXRP100WX", 16), 0);
    // The kind is still 1 from the rows above, so this time is accepted and the setter returns 1.
    EXPECT_EQ(b->setClose_setting_time(3, 0), 1);
}

// The operating day runs from 06:00 to 05:59. Earlier hours are counted on from 24 and given the
// weekday before, with Sunday as 0: Tuesday 02:10 becomes Monday 26:10, and Sunday 03:00 becomes
// Saturday 27:00.
TEST_F(BackupSettingsTest, TheNightBefore6BelongsToTheDayBefore) {
    struct Case {
        int day, hour, minute;   // January 2024: the 2nd is a Tuesday, the 7th a Sunday
        int32_t nowHour, nowMinute, weekday;
    };
    const Case cases[] = {
        {2, 2, 10, 26, 10, 1}, {7, 3, 0, 27, 0, 6}, {2, 6, 0, 6, 0, 2},
        {2, 5, 59, 29, 59, 1}, {2, 0, 0, 24, 0, 1}, {6, 23, 59, 23, 59, 6},
    };
    auto b = start();
    for (const Case& c : cases) {
        setWall(2024, 1, c.day, c.hour, c.minute, 30);
        // No expected value is -1, so an output that getNowDate leaves unwritten fails the checks.
        int32_t h = -1, m = -1, w = -1;
        b->getNowDate(h, m, w);
        EXPECT_EQ(h, c.nowHour) << c.day << " " << c.hour;
        EXPECT_EQ(m, c.nowMinute) << c.day << " " << c.hour;
        EXPECT_EQ(w, c.weekday) << c.day << " " << c.hour;
    }
}

// A code counts quarter hours from 19:00, and the lead in minutes is taken off the result. Code 4
// is 20:00, so a lead of 15 gives 19:45. Code 40 is 29:00, which is 05:00 the next morning, and is
// the top: code 50 gives the same time.
TEST_F(BackupSettingsTest, CloseTimeOfACode) {
    const struct {
        uint8_t code;
        int32_t lead, hour, minute;
    } cases[] = {{0, 0, 19, 0}, {4, 15, 19, 45}, {4, 30, 19, 30}, {40, 0, 29, 0}, {40, 15, 28, 45}, {50, 0, 29, 0}};
    auto b = start();
    // Has to come before the times are set, since with closing off the setter stores nothing.
    b->setClose_setting_everyday(1);
    for (const auto& c : cases) {
        b->setClose_setting_time(c.code, 0);
        int32_t h = -1, m = -1;
        b->getClose_time(h, m, 3, c.lead);
        EXPECT_EQ(h, c.hour) << int(c.code) << " " << c.lead;
        EXPECT_EQ(m, c.minute) << int(c.code) << " " << c.lead;
    }
    // The last row set 50, and it reads back as 40. Day 2 gets the same code as day 0 because the
    // kind is 1.
    EXPECT_EQ(b->getClose_setting_time(2), 40);
}

// Closing starts once the clock is past the close time less 15 minutes, the warning once it is
// past the close time less 30. Both compare whole minutes and last until the operating day ends at
// 06:00.
TEST_F(BackupSettingsTest, PlayClosesAfterTheNoticeMinuteAndWarnsAfterTheWarningMinute) {
    struct Case {
        const char* what;
        uint8_t kind, everyday, monday, tuesday;
        int day, hour, minute, second;
        bool closed, warning;
    };
    // Code 4 closes at 20:00, so 19:45:59 is still open and 19:46 is closed. In the week rows,
    // Tuesday 02:10 is Monday 26:10: code 29 means 26:15, less 15 is 26:00, so play is closed;
    // code 40 gives 28:45, so it is open.
    const Case cases[] = {
        {"code 4, 19:30", 1, 4, 0, 0, 2, 19, 30, 59, false, false},
        {"code 4, 19:31", 1, 4, 0, 0, 2, 19, 31, 0, false, true},
        {"code 4, 19:45", 1, 4, 0, 0, 2, 19, 45, 0, false, true},
        {"code 4, 19:45:59", 1, 4, 0, 0, 2, 19, 45, 59, false, true},
        {"code 4, 19:46", 1, 4, 0, 0, 2, 19, 46, 0, true, true},
        {"code 4, next morning 01:00", 1, 4, 0, 0, 3, 1, 0, 0, true, true},
        {"code 4, 06:00", 1, 4, 0, 0, 3, 6, 0, 0, false, false},
        {"week, Tuesday 02:10 under Monday's 26:15", 2, 0, 29, 0, 2, 2, 10, 0, true, true},
        {"week, Tuesday 02:10 under Monday's 29:00", 2, 0, 40, 0, 2, 2, 10, 0, false, false},
        {"week, Tuesday 18:46 under Tuesday's 19:00", 2, 40, 40, 0, 2, 18, 46, 0, true, true},
        {"week, Tuesday 18:45 under Tuesday's 19:00", 2, 40, 40, 0, 2, 18, 45, 0, false, true},
        {"code 50 as 40, 04:44", 1, 50, 0, 0, 3, 4, 44, 0, false, true},
        {"code 50 as 40, 04:46", 1, 50, 0, 0, 3, 4, 46, 0, true, true},
        {"off", 0, 0, 0, 0, 2, 23, 59, 0, false, false},
        {"a kind above 2 is off", 3, 0, 0, 0, 2, 23, 59, 0, false, false},
    };
    auto b = start();
    for (const Case& c : cases) {
        // The kind decides which time the setter writes, so kind 2 is set for the weekdays, then
        // kind 1 for the everyday time. The row's own kind comes last, because kind 0 would block
        // the writes.
        b->setClose_setting_everyday(2);
        b->setClose_setting_time(c.monday, 1);
        b->setClose_setting_time(c.tuesday, 2);
        b->setClose_setting_everyday(1);
        b->setClose_setting_time(c.everyday, 0);
        b->setClose_setting_everyday(c.kind);
        setWall(2024, 1, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(b->isClose_setting_time(), c.closed) << c.what;
        EXPECT_EQ(b->isClose_setting_time_warning(), c.warning) << c.what;
    }
    // The last row left kind 3, which counts as off, and then there is no code to return.
    EXPECT_EQ(b->getClose_setting_time(0), -1);
}

}  // namespace
