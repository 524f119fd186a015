// PLACEHOLDER: the least of the players and their loaders that the game root
// object creates and calls, until the players land. Nothing here plays.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "src/serial/Math.h"

namespace vrl {
class AnimDatabase;
}

// ---- match update and replay: the input block, the swing-search record
// and the least motion record of a player (PLACEHOLDER until the players
// land) ----

// The input block the key scan writes and the movement reads (232 bytes).
// Least form: the button word, the stick and the aim across the court.
struct tnsKeyBlock {
    static constexpr uint32_t kSWING = 0x1;
    uint32_t buttons;
    float stick_x;
    float stick_z;
    float aim_x;
    uint8_t reserved[216];
};
static_assert(sizeof(tnsKeyBlock) == 232);

// The current swing-search record (128 bytes); bytes 60 to 71 hold the
// position the search outputs. Least form: the kind (1 serve, 2 return) and
// the frames to the impact lead the record.
struct tnsSwingSearch {
    static constexpr long kPOSITION = 60;
    uint8_t bytes[128];
    int32_t kind() const { return word(0); }
    int32_t frames() const { return word(4); }
    void set(int32_t kind, int32_t frames, const _sSerial::_sVector3d& p) {
        std::memcpy(bytes, &kind, 4);
        std::memcpy(bytes + 4, &frames, 4);
        const float f[3] = {p.x, p.y, p.z};
        std::memcpy(bytes + kPOSITION, f, sizeof f);
    }
    _sSerial::_sVector3d position() const {
        float f[3];
        std::memcpy(f, bytes + kPOSITION, sizeof f);
        return {f[0], f[1], f[2]};
    }

private:
    int32_t word(long at) const {
        int32_t v;
        std::memcpy(&v, bytes + at, 4);
        return v;
    }
};
static_assert(sizeof(tnsSwingSearch) == 128);
// ---- end of the match update's block ----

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

    // ---- start-up: the player database routines take a file's bytes; here
    // they count the files handed to them ----
    static void memcpySwing_table(const void*) { ++databases[0]; }
    static void memcpySwing_table_old(const void*) { ++databases[1]; }
    static void memcpySwingIKtable(const void*) { ++databases[2]; }
    static void memcpyPlayerData(const void*) { ++databases[3]; }
    static void memcpyPlaystyleData(const void*) { ++databases[4]; }
    static inline long databases[5] = {};
    // ---- end of the start-up block ----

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

    // ---- match update and replay (PLACEHOLDER until the players land):
    // the player moves by its key block's stick and swings on its swing
    // button; a swing searches ball 0's flight for the impact and hands the
    // shot to ball 0 and the match there. Defined with the match update. ----
    static constexpr uint32_t kFLAG_MOVE = 0x100;
    static constexpr float kMOVE_SPEED = 1.2f;
    // How near the ball must be at the impact frame for the shot.
    static constexpr float kREACH = 6.0f;
    void init(long slot);
    void ready();
    void exec();
    void execMotion();
    void draw() { ++draws; }
    void finish() { ++finishes; }
    void release_for_next() { ++releases; }
    // The key scan of the frame: the replay's log while it plays, else the
    // manager's feed, recorded for a later replay.
    void keyScan();
    void keyScan_replay();
    void reset_key() { key = tnsKeyBlock{}; }
    void playerSwing();
    void searchSwingMotion(tnsSwingSearch& out, _sSerial::_sVector3d& position);
    void impact();
    void restoreMoveFlag();
    void restoreSwing();
    void rehashMotion();
    void setSlowMotionForReplay();

    tnsKeyBlock key{};
    uint32_t state_flag = 0;
    tnsSwingSearch swing{};
    _sSerial::_sVector3d swing_pos{};
    // Frames left to the impact of the swing under way; 0 none.
    long swing_frames = 0;
    // The motion record (frame and speed) and the animation state built from
    // it (rehashMotion).
    float motion_frame = 0.0f;
    float motion_speed = 1.0f;
    float anim_frame = 0.0f;
    float anim_speed = 1.0f;
    long shots = 0;
    long draws = 0;
    long rehashes = 0;
    long finishes = 0;
    long releases = 0;
    // ---- end of the match update's block ----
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

    // ---- versus sides: the player slots a start sets up, recorded ----
    void reset() { ++resets; }
    void set_player(long plno) { last_set_player = plno; }
    void move_player_data(long from, long to) {
        moved_from = from;
        moved_to = to;
    }
    long resets = 0;
    long last_set_player = -1;
    long moved_from = -1;
    long moved_to = -1;
    // ---- end of the versus block ----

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

    // ---- match update and replay (PLACEHOLDER until the players land): the
    // per-match, per-point and per-frame calls, counted, and the key feed
    // that stands for the pads and the computer brains (frame, slot, block).
    // Defined with the match update. ----
    using KeyFeed = void (*)(long frame, long slot, tnsKeyBlock& key);
    void setting();
    void init();
    void ready();
    void exec();
    void draw();
    void finish();
    void release_for_next();
    void cloth_stop_all() { ++cloth_stops; }
    void hair_stop_all() { ++hair_stops; }
    void sm_down_all() { ++sm_downs; }
    void setGame_env() { ++game_envs; }
    void setEmoMotion(bool search) { emo_search = search; }
    void startEmoMotion() { ++emo_starts; }
    KeyFeed feed = nullptr;
    long frame = 0;
    bool shown = false;
    bool emo_search = false;
    long inits = 0;
    long readies = 0;
    long execs = 0;
    long draws = 0;
    long finishes = 0;
    long releases = 0;
    long cloth_stops = 0;
    long hair_stops = 0;
    long sm_downs = 0;
    long game_envs = 0;
    long emo_starts = 0;
    // ---- end of the match update's block ----
};

// A loader that reports done after `steps` steps (PLACEHOLDER for the
// loaders of the players, the crowd and the officials until they land).
class PendingLoad {
public:
    void init() {
        ++inits;
        done = 0;
    }
    bool exec() {
        ++execs;
        return ++done >= steps;
    }
    void finish() { ++finishes; }
    long steps = 1;
    long done = 0;
    long inits = 0;
    long execs = 0;
    long finishes = 0;
};

class playerload : public PendingLoad {
public:
    // Start-up: nothing to read yet, so they finish at once.
    void initLoadBin() {}
    bool execLoadBin() { return true; }
};
class motionload {
public:
    // Start-up: nothing to read yet, so they finish at once.
    void initLoadBin() {}
    bool execLoadBin() { return true; }
};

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
    // The replay's slow motion: every active buffer plays at `slow` times its
    // speed.
    void setSlowForReplay(float slow) {
        for (long i = 0; i < buffers_; ++i)
            if (buff_[i].used) buff_[i].speed *= slow;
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
