// vs: the cabinet's two sides (1P and 2P). Per side whether it is idle,
// asking to start, playing, stopped in versus, in its continue or in game
// over; which side started the game (the game master) and which joined it
// (the challenger). Start requests from the credit become pending game or
// versus requests that the screens accept; the backup's play-time
// stopwatches run while a side plays.
#pragma once

class vs {
public:
    enum STATE : long {
        kIDLE = 0,
        kREQ_START = 1,
        kPLAYING = 2,
        kVS_STOP = 3,
        kCONTINUE = 4,
        kGAMEOVER = 5,
    };

    vs();
    ~vs();
    vs(const vs&) = delete;
    vs& operator=(const vs&) = delete;

    void init();
    void finish() {}
    void exec();

    void reqStart_game(long side);
    void setStart_game();
    void setStart_vs();
    void setVs_forced();
    void restart();
    void setVs_stop(long side);
    void setContinue(long side);
    void setGameover();
    void setGameover(long side);
    void reset(long side);
    void checkGame_master();
    // The old master.
    long changeGame_master(long side);

    long getGame_master() const { return master; }
    bool isThere_game_master() const { return master != -1; }
    long getVs_player() const { return challenger; }
    long getGame_master_plno() const { return getPlno(master); }
    long getVs_player_plno() const { return getPlno(challenger); }
    bool isPlaying(long side) const { return state(side) >= kPLAYING; }
    // Inline: the effect helpers read it without linking the game core.
    bool isGameplaying(long side) const {
        const long s = state(side);
        return s == kPLAYING || s == kVS_STOP || s == kCONTINUE;
    }
    bool isGameover(long side) const { return state(side) == kGAMEOVER; }
    bool isReqStart_player(long side) const { return state(side) == kREQ_START; }
    bool isReq_start_game() const { return ucReq_start_ != 0; }
    bool isReq_vs_game() const { return ucReq_vs_ != 0; }
    bool isReq_vs_game(long side) const { return ucReq_vs_ != 0 && state(side) == kREQ_START; }
    bool isBoth_seq() const { return state(0) == kPLAYING && state(1) == kPLAYING; }
    bool isBoth_seq_continue() const { return state(0) == kCONTINUE && state(1) == kCONTINUE; }
    bool isContinue(long side) const { return state(side) == kCONTINUE; }
    // No master, or the master is not playing on.
    bool isVs_stop() const;
    long getState(long side) const { return state(side); }
    long getCounter() const { return slCounter_; }

    // Side 0 is slot 0; the other side is slot 2 in doubles, else slot 1.
    static long getPlno(long side);
    static long getPlayer(long side) { return side == 0 ? 0 : 1; }

    void updatePlaytime();

    // Game master and challenger, -1 none.
    long master = -1;
    long challenger = -1;

private:
    // A side outside 0 and 1 reads as idle and is never written.
    long state(long side) const { return side == 0 || side == 1 ? pslState_[side] : kIDLE; }
    void setState(long side, long value) {
        if (side == 0 || side == 1) pslState_[side] = value;
    }

    unsigned char ucReq_start_ = 0;
    unsigned char ucReq_vs_ = 0;
    long* pslState_ = nullptr;
    long slCounter_ = 0;
};
