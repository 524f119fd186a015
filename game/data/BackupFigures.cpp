/*
 * Turns raw counters and close codes into values fit for display. The arithmetic keeps an
 * overflowed counter recognisable by passing kOVERFLOW through, and averagePlayTime leans on sum
 * for that when there is one game. Close-time texts are built at compile time, so closeTimeText
 * only checks the range and returns a pointer that stays valid.
 */
#include "game/data/BackupFigures.h"

namespace {

struct CloseTimes {
    char text[backupFigures::kLAST_CLOSE_CODE + 1][6];
};

constexpr CloseTimes makeCloseTimes() {
    CloseTimes t{};
    for (int c = 0; c <= backupFigures::kLAST_CLOSE_CODE; ++c) {
        // Code 26 gives 19 + 6 = 25 hours and 2 * 15 = 30 minutes, "25:30". The sixth character
        // stays zero and ends the text.
        int hour = 19 + c / 4, minute = c % 4 * 15;
        t.text[c][0] = static_cast<char>('0' + hour / 10);
        t.text[c][1] = static_cast<char>('0' + hour % 10);
        t.text[c][2] = ':';
        t.text[c][3] = static_cast<char>('0' + minute / 10);
        t.text[c][4] = static_cast<char>('0' + minute % 10);
    }
    return t;
}

constexpr CloseTimes kCloseTimes = makeCloseTimes();

}  // namespace

void backupFigures::getDHMS(unsigned long seconds, unsigned long& days, unsigned long& hours, unsigned long& minutes,
                            unsigned long& secs) {
    days = seconds / 86400;
    hours = seconds / 3600 % 24;
    minutes = seconds / 60 % 60;
    secs = seconds % 60;
}

int backupFigures::rateTenths(uint32_t part, uint32_t total) {
    if (total == 0) return 0;
    float product = static_cast<float>(part) / static_cast<float>(total) * 1000.0f;
    // A part far above its total (a damaged counter) stays a number.
    if (product >= 2147483520.0f) return 2147483520;
    return static_cast<int>(product);
}

uint32_t backupFigures::averagePlayTime(uint32_t side1, uint32_t side2, uint32_t games) {
    if (games == 0) return 0;
    if (side1 == kOVERFLOW || side2 == kOVERFLOW) return kOVERFLOW;
    if (games == 1) return sum({side1, side2});
    // Halving first keeps the addition within 32 bits, at the price of rounding: 7 and 9 over 2
    // games give (3 + 4) / 2 * 2 = 6.
    return (side1 / 2 + side2 / 2) / games * 2;
}

uint32_t backupFigures::sum(std::initializer_list<uint32_t> counts) {
    uint64_t total = 0;
    for (uint32_t c : counts) {
        if (c == kOVERFLOW) return kOVERFLOW;
        total += c;
    }
    return total >= kOVERFLOW ? kOVERFLOW : static_cast<uint32_t>(total);
}

const char* backupFigures::closeTimeText(int32_t code) {
    if (code < 0 || code > kLAST_CLOSE_CODE) return "--:--";
    return kCloseTimes.text[code];
}
