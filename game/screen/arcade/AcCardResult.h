// What a card player's last match brought, per cabinet side, as the result
// screens read it from the players and show it in the card result windows:
// the world-ranking change, a new medal, new or renewed gear (read, which
// clears a stale gear flag, but never shown) and a new play style.
#pragma once

#include <cstdint>

class player;

namespace screen {

struct CardResult {
    static constexpr int kLINES = 3;
    // Side 0 and 1; the arrays the player manager's versus skip time reads.
    long ranking[2] = {};
    bool medal[2] = {};
    bool gear[2] = {};
    bool style[2] = {};

    void clear() { *this = CardResult(); }
    // The player's results into its side (sides outside 0..1 read nothing).
    void read(long side, player& p);
    // The side's messages, one line each from line 0: a ranking rise above
    // 20 message 1, of 1 to 20 message 2, a new medal 4, a new style 5.
    void show(long side) const;
    // Those messages by line (0 past the last); the number of lines.
    int messages(long side, int32_t (&out)[kLINES]) const;
};

}  // namespace screen
