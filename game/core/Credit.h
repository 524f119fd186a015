// credit: the game's view of the cabinet's coins and credits. Once a frame
// it turns a START press on a side with enough credit (or in free play) into
// a start request of that side, plays the coin and credit sounds, copies the
// sides' coin and credit counts, and works out which caption each side of
// the credit caption shows: the count, a prompt or the cost. It takes the
// credits when a game or a continue starts.
#pragma once

#include <cstdint>

class credit {
public:
    static constexpr long kCAPTION_FRAMES = 120;

    credit() = default;
    ~credit() { finish(); }
    credit(const credit&) = delete;
    credit& operator=(const credit&) = delete;

    void init();
    void finish() {}
    void exec();
    void draw();

    bool isEnough(long side, bool pair) const;
    long getContinue_ok(long side, bool pair) const;
    void execGame(long side);
    void execContinue(long side);

    void resetCounter();
    void resetDont_start() { bStart_locked_ = false; }
    bool isDont_start() const { return bStart_locked_; }

    void setContinue_seq_ready() { slContinue_seq_ = -1; }
    void setContinue_seq() { slContinue_seq_ = 0; }
    void resetContinue_seq() { slContinue_seq_ = 1; }
    bool isContinue_seq() const { return slContinue_seq_ == 0; }
    bool isContinue_seq_ready() const { return slContinue_seq_ == -1; }
    void setGameover_seq() { slGameover_seq_ = 0; }
    void resetGameover_seq() { slGameover_seq_ = 1; }
    bool isGameover_seq() const { return slGameover_seq_ == 0; }

    bool isFreeplay() const { return bFreeplay_; }
    long getSound() const { return slSound_; }
    long getSound_player(long side) const;

    long getMode() const { return slMode_; }
    long getCounter() const { return slCounter_; }
    void setCounter(long frames) { slCounter_ = frames; }
    long getPhase(long side) const { return side == 0 || side == 1 ? aslPhase_[side] : 0; }
    bool isBlocked(long side) const { return side == 0 || side == 1 ? bBlocked_[side] : false; }
    uint8_t getStart_cost() const { return ucStart_cost_; }
    uint8_t getContinue_cost() const { return ucContinue_cost_; }

    struct Side {
        uint32_t coin = 0;
        uint32_t credit = 0;
    };
    const Side& getSide(long side) const { return aSide_[side == 1 ? 1 : 0]; }

private:
    void updateCredit();
    void advancePhases();
    bool muted() const;
    // Counts of a side as the cabinet holds them now.
    Side sideNow(long side) const;

    long slMode_ = 2;
    Side aSide_[2];
    long slSound_ = 0;
    long slCounter_ = 0;
    long aslSound_player_[2] = {};
    long slContinue_seq_ = 1;
    long slGameover_seq_ = 1;
    bool bFreeplay_ = false;
    uint8_t ucStart_cost_ = 1;
    uint8_t ucContinue_cost_ = 1;
    uint8_t ucSeparate_ = 0;
    bool bNobody_playing_ = true;
    bool bAll_in_play_ = false;
    bool bIn_play_[2] = {};
    bool bEnough_[2] = {};
    bool bBoth_enough_ = false;
    bool bBlocked_[2] = {};
    bool bBoth_blocked_ = false;
    long aslPhase_[2] = {};
    bool bStart_locked_ = true;
};
