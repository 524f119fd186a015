// PLACEHOLDER: the least of the match that the umpire and voice calls read,
// until the match lands: the score of the current game, the point flags and
// settings bits they test, the formation's server and receiver, the point
// player and the round. Its event step hands the call to the umpire's queue
// as the match's does; the match then owns the matchVoice instead.
#pragma once

#include <cstdint>
#include <vector>

#include "game/sound/MatchVoice.h"

struct PendingMatch {
    static constexpr uint32_t kFLAG_TIEBREAK = 0x2;
    static constexpr uint32_t kFLAG_FAULT = 0x4;
    static constexpr uint32_t kFLAG_OUT = 0x40;
    static constexpr uint32_t kSETTING_DEUCE = 0x1;

    uint8_t points[2] = {0, 0};
    uint32_t pointFlags = 0;
    uint32_t settings = kSETTING_DEUCE;
    long server = 0;
    long receiver = 1;
    long pointServer = 0;
    long pointReceiver = 1;
    long pointPlayer = -1;
    long round = 0;
    uint32_t events = 0;
    std::vector<long> raised;
    matchVoice voice;

    long getServer() const { return server; }
    long getReceiver() const { return receiver; }
    long getPoint_server() const { return pointServer; }
    long getPoint_receiver() const { return pointReceiver; }
    long getPoint_player() const { return pointPlayer; }
    long getRound() const { return round; }
    long getPoints(long side) const { return points[side & 1]; }
    bool isDeuce_on() const { return (settings & kSETTING_DEUCE) != 0; }
    bool isTiebreak() const { return (pointFlags & kFLAG_TIEBREAK) != 0; }
    bool isFirst_fault() const { return (pointFlags & kFLAG_FAULT) != 0; }
    bool isOut_point() const { return (pointFlags & kFLAG_OUT) != 0; }

    void setEvent(long n) {
        if (n < 0 || n > 13) return;
        events |= 1u << n;
        raised.push_back(n);
        voice.setVoice(n);
    }
};
