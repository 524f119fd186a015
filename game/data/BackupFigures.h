// How the operator pages of both programs (the service menu's game test
// pages, the game's own test mode) show backup's counters and close times:
// the arithmetic is shared so that the two sets of pages read alike.
#pragma once

#include <cstdint>
#include <initializer_list>

class backupFigures {
public:
    // A counter that reads this has overflowed.
    static constexpr uint32_t kOVERFLOW = 0xFFFFFFFF;
    static constexpr int32_t kLAST_CLOSE_CODE = 40;

    static void getDHMS(unsigned long seconds, unsigned long& days, unsigned long& hours, unsigned long& minutes,
                        unsigned long& secs);
    // part / total in tenths of a percent, in single precision; 0 without a
    // total.
    static int rateTenths(uint32_t part, uint32_t total);
    // The average play time of g games from both sides' totals;
    // kOVERFLOW when it cannot be told.
    static uint32_t averagePlayTime(uint32_t side1, uint32_t side2, uint32_t games);
    // A sum of counters held at kOVERFLOW: an overflowed counter, or a sum
    // past 32 bits, never reads as a small number.
    static uint32_t sum(std::initializer_list<uint32_t> counts);
    // "19:00" to "29:00" for close-time codes 0 to 40; "--:--" for any other.
    static const char* closeTimeText(int32_t code);
};
