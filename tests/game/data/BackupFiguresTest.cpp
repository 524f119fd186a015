// The figures both programs' operator pages show: times, rates, averages,
// sums of counters and close-time texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/BackupFigures.h"

namespace {

// Feeds tables of raw counters to the backupFigures helpers and compares the results with values
// worked out by hand or by plain float arithmetic. No cabinet is started and no state is kept
// between calls, so the tests can run in any order. The edges of the 32-bit range get the most
// rows, because counters there must end in kOVERFLOW or a fixed figure instead of a wrapped
// number.
constexpr uint32_t kOVERFLOW = backupFigures::kOVERFLOW;

TEST(BackupFigures, RatesMatchAPlainFloatReference) {
    const uint32_t counts[] = {0, 1, 2, 3, 7, 999, 1000, 65535, 16777217, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
    for (uint32_t total : counts)
        for (uint32_t part : counts) {
            if (part > total) continue;
            int expected = 0;
            if (total != 0) {
                // Both counts are rounded to float before the division, so 16777217 counts as
                // 16777216, and the cast drops the fraction: 2 of 3 gives 666.
                float a = float(part), b = float(total);
                expected = int(a / b * 1000.0f);
            }
            EXPECT_EQ(backupFigures::rateTenths(part, total), expected) << part << "/" << total;
        }
    // The product lies far beyond int, where a bare cast would be undefined; the expected figure
    // is the largest float below 2^31.
    EXPECT_EQ(backupFigures::rateTenths(0xFFFFFFFF, 1), 2147483520) << "a damaged part stays a number";
}

TEST(BackupFigures, DaysHoursMinutesSeconds) {
    struct Case {
        // 90061 is 86400 + 3600 + 60 + 1, one of each unit.
        unsigned long seconds, d, h, m, s;
    } cases[] = {{0, 0, 0, 0, 0}, {59, 0, 0, 0, 59}, {90061, 1, 1, 1, 1}, {4294967294ul, 49710, 6, 28, 14}};
    for (const Case& c : cases) {
        unsigned long d, h, m, s;
        backupFigures::getDHMS(c.seconds, d, h, m, s);
        EXPECT_EQ((std::vector<unsigned long>{d, h, m, s}), (std::vector<unsigned long>{c.d, c.h, c.m, c.s}))
            << c.seconds;
    }
}

TEST(BackupFigures, AveragePlayTimeHalvesBeforeItDividesAndTellsAnOverflow) {
    struct Case {
        uint32_t side1, side2, games, average;
    } cases[] = {
        {100, 50, 0, 0},                   // no games
        {100, 50, 1, 150},                 // one game: the plain sum
        {0xFFFFFFF0, 0x20, 1, kOVERFLOW},  // whose sum does not fit
        {100, 50, 3, 50},                  // (50 + 25) / 3 * 2
        {0xFFFFFFFE, 0xFFFFFFFE, 2, 0xFFFFFFFE},
        {kOVERFLOW, 10, 5, kOVERFLOW},
        {10, kOVERFLOW, 5, kOVERFLOW},
    };
    // Halving first keeps the fifth row in range: 0x7FFFFFFF twice is 0xFFFFFFFE, divided by 2 and
    // doubled again.
    for (const Case& c : cases)
        EXPECT_EQ(backupFigures::averagePlayTime(c.side1, c.side2, c.games), c.average)
            << c.side1 << " " << c.side2 << " " << c.games;
}

TEST(BackupFigures, SumsStopAtTheOverflowMark) {
    EXPECT_EQ(backupFigures::sum({}), 0u);
    EXPECT_EQ(backupFigures::sum({1, 2, 3, 4}), 10u);
    EXPECT_EQ(backupFigures::sum({0x80000000, 0x7FFFFFFE}), 0xFFFFFFFEu);
    EXPECT_EQ(backupFigures::sum({0x80000000, 0x7FFFFFFF}), kOVERFLOW);
    EXPECT_EQ(backupFigures::sum({0x80000000, 0x80000000}), kOVERFLOW) << "no 32-bit wrap to 0";
    EXPECT_EQ(backupFigures::sum({kOVERFLOW, 0}), kOVERFLOW);
}

TEST(BackupFigures, CloseTimeTextsRunFrom1900To2900) {
    EXPECT_STREQ(backupFigures::closeTimeText(0), "19:00");
    EXPECT_STREQ(backupFigures::closeTimeText(1), "19:15");
    // Each step is a quarter of an hour: 19 steps are 4 h 45 min after 19:00.
    EXPECT_STREQ(backupFigures::closeTimeText(19), "23:45");
    EXPECT_STREQ(backupFigures::closeTimeText(20), "24:00");
    EXPECT_STREQ(backupFigures::closeTimeText(39), "28:45");
    EXPECT_STREQ(backupFigures::closeTimeText(40), "29:00");
    EXPECT_STREQ(backupFigures::closeTimeText(41), "--:--");
    EXPECT_STREQ(backupFigures::closeTimeText(-1), "--:--");
    EXPECT_STREQ(backupFigures::closeTimeText(255), "--:--");
}

}  // namespace
