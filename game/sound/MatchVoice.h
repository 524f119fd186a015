// The chair umpire's calls: the match queues each event it raises, the most
// important of a frame wins, and once a frame the pending call is spoken
// through the sound object, at once or reserved some frames later. The
// match owns one and reaches it from its event and frame steps.
#pragma once

#include <cstdint>

class match;
class sound;

class matchVoice {
public:
    static constexpr long kNONE = 14;
    static constexpr long kCALL_LET_DELAY = 30;
    static constexpr long kCALL_OUT_DELAY = 20;
    static constexpr long kCALL_TIEBREAK_TO_DELAY = 30;
    static constexpr long kCALL_TIEBREAK_RECEIVER_POINT_DELAY = 30;
    static constexpr long kCALL_TIEBREAK_LEADER_DELAY = 30;
    static constexpr long kCALL_TIEBREAK_SERVER_DELAY = 60;
    // Event numbers, the least important first.
    static const long kPRIORITY[14];

    // Everything cleared, no call pending (the match's init).
    void init();
    // The marks of one game: servers called, the point call, the tie-break
    // announcement (the match's calcGame and initGame).
    void clearGame();

    void setVoice(long event);
    void playVoice(match& m, sound& s);
    void playVoice_server(match& m, sound& s);
    void playVoice_challenge(match& m);
    void playVoice_point() { pointCall_ = 1; }

    long pending() const { return pending_; }
    bool isServer_called(long slot) const { return serverCalled_[slot & 3] != 0; }
    bool isPoint_call() const { return pointCall_ != 0; }

private:
    void playPoint(match& m, sound& s, bool afterOut);
    void playTiebreakPoint(match& m, sound& s, bool afterOut);

    long pending_ = kNONE;
    uint8_t serverCalled_[4] = {0, 0, 0, 0};
    uint8_t pointCall_ = 0;
    uint8_t tiebreakCalled_ = 0;
};
