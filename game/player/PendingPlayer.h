// PLACEHOLDER: the least of the players and their loaders that the game root
// object creates and calls, until the players land. Nothing here plays.
#pragma once

#include <cstdint>
#include <string>

#include "src/serial/Math.h"

namespace vrl {
class AnimDatabase;
}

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

    // ---- HUD and boards: serve state byte (0 or 4: not serving), motion
    // state (15: no serve gauge), serve power 0..1, the tag flag and tag
    // state, the play time in the stage (seconds), the versus straight wins
    // and the card's play style ----
    long getPlay_time_stage() const { return play_time_stage; }
    long getVs_straightwin() const { return vs_straightwin; }
    uint8_t serve_state = 0;
    long motion_state = 0;
    float serve_power = 0.0f;
    bool tag = false;
    long tag_state = 0;
    long play_time_stage = 0;
    long vs_straightwin = 0;
    unsigned long card_playstyle = 0;
    // ---- end of the HUD block ----
};

// ---- HUD and boards: the roster records' display names (first names, a
// blank, the surname, then the nation in parentheses) of characters 0 to 11;
// empty until the player database lands, tests fill them ----
struct tnsRosterName {
    static constexpr int kROSTER = 12;
    static inline std::string display[kROSTER];
};
// ---- end of the HUD block ----

class playerManager {
public:
    void set_port() {}

    // ---- ball flight and shot solving: the manager's tuning values,
    // constant after construction (PLACEHOLDER until the players land) ----
    float fDrag_k_ = 1.0f;
    // Curve, direction and height factor.
    float fCurve_k_ = 0.97f;
    // Bounce model: 0 the factor model, else the angle model.
    long slBound_model_ = 0;
    float fBound_k_ = 0.7f;
    float fGrav_k_ = 1.0f;
    long slShot_model_ = 4;
    float fServe_k_type1_ = 1.15f;
    float fServe_k_type4_ = 0.9f;
    float fMiss_bound_k_ = 1.2f;
    float fMiss_side_k_ = 2.5f;
    float fSlice_add_ = 1.5f;
    float fLob_high_max_ = 44.5f;
    float fFlat_vy_add_ = 0.25f;
    float fOver_hit_ = 35.0f;
    float fRally_down_ = 0.1f;
    float fDepth_vy_k_ = 0.05f;
    float fDepth_z_k_ = 0.9f;
    float fDeep_vy_k_ = 0.11f;
    float fDeep_z_k_ = 2.3f;
    float fVolley_vy_k_ = 0.01f;
    float fCord_miss_ = 0.1f;
    float fCord_timing_ = 0.8f;
    float fVolley_miss_max_ = 4.0f;
    float fDrop_len_k_ = 1.4f;
    float fDrop_vy_k_ = 1.3f;
    float fDrop_vy_div_ = 5.0f;
    float fAngle_x_ = 1.1f;
    float fAngle_z_ = 0.9f;
    float fAngle_vy_ = 1.13f;
    // ---- end of the ball's block ----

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

// ---- ball flight and shot solving: the roster and swing records by role,
// and a least motion player (PLACEHOLDER until the players land) ----

// Roster record of one character; only the fields the shot solver reads are
// named, the rest of the 188 bytes is kept as it came.
struct tnsPlayerData {
    // [0] with a negative spin direction, [1] otherwise.
    float fSpin_k[2];
    float fHigh_k[2];
    float fVy_k[2];
    float fMiss_stroke_k[2];
    float fMiss_volley_k[2];
    float fSide;
    float fHigh_penalty_k[2];
    uint8_t reserved[136];
};
static_assert(sizeof(tnsPlayerData) == 188);

// One swing of the swing table, as far as the shot solver reads it.
struct tnsSwingData {
    float fSpin;
    // -1 selects the speed mode.
    float fHigh;
    // Its sign picks the first (negative) or second player modifier.
    float fSpin_dir;
    float fSlice;
    float fMiss_speed;
    float fHigh_down;
    float fVy_angle;
    uint32_t ulAttr;
};

// Motion player over an animation database with a fixed number of blend
// buffers. Least form: it keeps the buffers' state and advances frames.
class sa_motion {
public:
    struct AnimBuff {
        int32_t index = -1;
        float frame = 0.0f;
        float speed = 0.0f;
        int32_t loop = 0;
        float blend = 0.0f;
        float weight = 0.0f;
        int32_t used = 0;
    };
    static_assert(sizeof(AnimBuff) == 28);
    static constexpr long kMAX_BUFFERS = 8;

    sa_motion(const vrl::AnimDatabase** database, long buffers)
        : database_(database), buffers_(buffers < 1 ? 1 : (buffers > kMAX_BUFFERS ? kMAX_BUFFERS : buffers)) {}

    void set(long index, float frame, float speed, bool loop, float blend, bool keepFrame) {
        if (keepFrame)
            for (long i = 0; i < buffers_; ++i)
                if (buff_[i].used && buff_[i].index == index) frame = buff_[i].frame;
        if (blend > 0.0f) {
            for (long i = buffers_ - 1; i > 0; --i) buff_[i] = buff_[i - 1];
        } else {
            clearAll();
        }
        buff_[0] = AnimBuff{static_cast<int32_t>(index), frame, speed, loop ? 1 : 0, blend, blend > 0.0f ? 0.0f : 1.0f, 1};
    }
    void update() {
        for (long i = 0; i < buffers_; ++i)
            if (buff_[i].used) buff_[i].frame += buff_[i].speed;
    }
    void clearAll() {
        for (AnimBuff& b : buff_) b = AnimBuff{};
    }
    long getUsed() const {
        long n = 0;
        for (long i = 0; i < buffers_; ++i) n += buff_[i].used != 0;
        return n;
    }
    void backup(AnimBuff* out) const {
        for (long i = 0; i < kMAX_BUFFERS; ++i) out[i] = buff_[i];
    }
    void restore(const AnimBuff* in) {
        for (long i = 0; i < kMAX_BUFFERS; ++i) buff_[i] = in[i];
    }
    const AnimBuff& buffer(long i) const { return buff_[i]; }
    const vrl::AnimDatabase** database() const { return database_; }

private:
    const vrl::AnimDatabase** database_;
    long buffers_;
    AnimBuff buff_[kMAX_BUFFERS];
};
// ---- end of the ball's block ----
