// PLACEHOLDER: the least of the players and their loaders that the game root
// object creates and calls, until the players land. Nothing here plays.
#pragma once

#include "src/serial/Math.h"

class player {
public:
    virtual ~player() = default;

    // ---- match: what the match reads of a player and the statistics it
    // credits (each adder only counts its calls here) ----
    enum STAT {
        kSTAT_REVERSAL_POINT,
        kSTAT_CARD_POINT,
        kSTAT_SCORE_SMASH_POINT,
        kSTAT_SCORE_TAKEN_POINTS,
        kSTAT_SCORE_ERROR,
        kSTAT_SWING_DOUBLEFAULT,
        kSTAT_SWING_OUT,
        kSTAT_ETC_LET,
        kSTAT_SWING_GETGAME,
        kSTAT_VS_LOVEGAME,
        kSTAT_SINGLES_STAGE,
        kSTAT_SINGLES_COM,
        kSTAT_SINGLES_CLEAR,
        kSTAT_VS_WIN,
        kSTAT_VS_LOSE,
        kSTAT_DOUBLES_COM,
        kSTAT_SET_PLAYER_DATA,
        kSTAT_RESET_SERVE_POS_X,
        kSTAT_NUM
    };
    void addReversal_point() { ++stat[kSTAT_REVERSAL_POINT]; }
    void addCard_point() { ++stat[kSTAT_CARD_POINT]; }
    void addScore_smash_point() { ++stat[kSTAT_SCORE_SMASH_POINT]; }
    void addScore_taken_points() { ++stat[kSTAT_SCORE_TAKEN_POINTS]; }
    void addScore_error() { ++stat[kSTAT_SCORE_ERROR]; }
    void addSwing_doublefault() { ++stat[kSTAT_SWING_DOUBLEFAULT]; }
    void addSwing_out() { ++stat[kSTAT_SWING_OUT]; }
    void addEtc_let() { ++stat[kSTAT_ETC_LET]; }
    void addSwing_getgame() { ++stat[kSTAT_SWING_GETGAME]; }
    void addVs_lovegame() { ++stat[kSTAT_VS_LOVEGAME]; }
    void addSingles_stage() { ++stat[kSTAT_SINGLES_STAGE]; }
    void addSingles_com() { ++stat[kSTAT_SINGLES_COM]; }
    void addSingles_clear() { ++stat[kSTAT_SINGLES_CLEAR]; }
    void addVs_win() { ++stat[kSTAT_VS_WIN]; }
    void addVs_lose() { ++stat[kSTAT_VS_LOSE]; }
    void addDoubles_com() { ++stat[kSTAT_DOUBLES_COM]; }
    void setPlayerData() { ++stat[kSTAT_SET_PLAYER_DATA]; }
    void resetServe_pos_x() { ++stat[kSTAT_RESET_SERVE_POS_X]; }

    long getAc_mode() const { return ac_mode; }
    bool isTaken_game() const { return taken_game; }
    bool isContinued() const { return continued; }
    long getScore_total_taken_points() const { return total_taken_points; }
    unsigned long getKing_num() const { return king_num; }
    bool isUse_card() const { return (card_flags & 1) != 0; }

    long plno = 0;
    int on_court = 0;
    // Pad port 0 to 3, or 4 for the computer brain.
    int controller = 0;
    long chara = 0;
    uint32_t card_flags = 0;
    _sSerial::_sVector3d position{};
    long ac_mode = 0;
    bool taken_game = false;
    bool continued = false;
    // The deuce mark of the credit (playerManager::setScore_deuce).
    bool score_deuce = false;
    long total_taken_points = 0;
    unsigned long king_num = 0;
    long stat[kSTAT_NUM] = {};
    // ---- end of the match block ----
};

class playerManager {
public:
    void set_port() {}

    // ---- match: the group calls of the match, counted ----
    void setScore_deuce() { ++score_deuce; }
    void calcScore_smash() { ++score_smash; }
    void calcScore_max_serve() { ++score_max_serve; }
    void addVs_num() { ++vs_num; }
    long score_deuce = 0;
    long score_smash = 0;
    long score_max_serve = 0;
    long vs_num = 0;
    // ---- end of the match block ----
};

class playerload {};
class motionload {};
