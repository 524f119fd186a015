// player: one of the four people on court. Its slot, controller (a pad or the
// computer brain), character, place and facing, the key record the frame's
// input fills, the swing search records, the serve state and the records of
// the person who plays it. The root owns exactly four for the whole run; the
// player manager drives them as a group. Game thread only.
//
// Blocks of later work stay empty or plain here: the target, serve, swing
// and run steps, the motion and the brain's calls.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "game/data/Card.h"
#include "game/model/GearModel.h"
#include "game/ball/SingleMotion.h"
#include "game/player/PlayerEmotion.h"
#include "game/player/PlayerRecords.h"
#include "game/player/PlayerScore.h"
#include "src/scene/Math.h"
#include "src/scene/Random.h"
#include "src/serial/Math.h"

class mot_script;
struct tnsScriptData;
class player_ai;
class ball;
namespace KScene {
class SceneObj;
}
struct ch_base;
class _sSceneNode;
class _sTree;
namespace KScene {
class MorphAnimSet;
class SceneObj;
}  // namespace KScene
namespace vrl {
class Animation;
class TransformAnimator;
}  // namespace vrl

// Owns one object: a copy of the owner copies the object, an assignment
// copies its contents into the object already owned, so a value copy of a
// player (the replay's snapshots) never shares or leaks what it owns.
template <class T>
class PlayerOwned {
public:
    PlayerOwned() = default;
    explicit PlayerOwned(T* p) : p_(p) {}
    PlayerOwned(const PlayerOwned& o) : p_(o.p_ != nullptr ? new T(*o.p_) : nullptr) {}
    PlayerOwned& operator=(const PlayerOwned& o) {
        if (this == &o) return *this;
        if (o.p_ == nullptr) return *this;
        if (p_ != nullptr)
            *p_ = *o.p_;
        else
            p_ = new T(*o.p_);
        return *this;
    }
    ~PlayerOwned() { delete p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    operator T*() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// What only the live player owns (its model instance and what is bound to
// it): a copy has none, an assignment keeps what it has, so the replay's
// value copies never share or free it.
template <class T>
class PlayerLive {
public:
    using Free = void (*)(T*);
    explicit PlayerLive(Free free) : free_(free) {}
    PlayerLive(const PlayerLive& o) : free_(o.free_) {}
    PlayerLive& operator=(const PlayerLive&) { return *this; }
    ~PlayerLive() { reset(); }
    void reset(T* p = nullptr) {
        if (p_ != nullptr && p_ != p) free_(p_);
        p_ = p;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    operator T*() const { return p_; }

private:
    T* p_ = nullptr;
    Free free_;
};

// The brain: owned by the live player only; a copy has none and an
// assignment keeps the brain it has.
class PlayerBrain {
public:
    PlayerBrain() = default;
    PlayerBrain(const PlayerBrain&) {}
    PlayerBrain& operator=(const PlayerBrain&) { return *this; }
    ~PlayerBrain() { reset(); }
    void reset();
    void create();
    player_ai* operator->() const { return p_; }
    operator player_ai*() const { return p_; }

private:
    player_ai* p_ = nullptr;
};

class player {
public:
    static constexpr float kNEXT_LEVER_MULTI = 10.0f;
    static constexpr float kCOLLI_BIAS_FROM_WALL = 10.0f;
    static constexpr float kNET_GUARD = 18.9f;
    static constexpr float kLEVER_ON = 0.6f;
    static constexpr float kDROPVOLLEY_DIST = 64.0f;
    static constexpr float kANALOG_SCALE = 32767.0f;
    static constexpr float kNET_NEAR_LIMIT = 18.0f;
    static constexpr float kPLBASE_RUN_SPEED = 1.05f;
    static constexpr float kPLBASE_WIDE = 0.0f;
    static constexpr float kPLBASE_MAX_SERVE = 2.0f;
    static constexpr float kPLBASE_SIDE_SERVE = 0.4f;
    static constexpr float kLEFTY_SERVE_ADJUST = 4.0f;
    // Pass 5 is the game's main view; the lever turns with its camera.
    static constexpr uint32_t kMAIN_VIEW_PASS = 5;

    // Bits of ulFlag.
    enum : uint32_t {
        kFLAG_SERVE = 0x1,
        kFLAG_SWING2 = 0x2,
        kFLAG_BALL_COMING = 0x4,
        kFLAG_SWING = 0x8,
        kFLAG_SHOT_A = 0x10,
        kFLAG_SHOT_B = 0x20,
        kFLAG_LOB = 0x40,
        kFLAG_SWING_START = 0x80,
        kFLAG_MOVE = 0x100,
        // The search found a swing that meets the ball (the same bit as
        // kFLAG_MOVE, which the replay logs and the camera reads).
        kFLAG_CONTACT = 0x100,
        kFLAG_DROP = 0x400,
        kFLAG_SPEED_ADJUST = 0x800,
        kFLAG_SWING_END = 0x1000,
        kFLAG_HELD_BEFORE = 0x2000,
    };
    // Pad bits the key scan reads.
    enum : uint32_t {
        kPAD_UP = 0x1,
        kPAD_DOWN = 0x2,
        kPAD_LEFT = 0x4,
        kPAD_RIGHT = 0x8,
        kPAD_A = 0x2000,
        kPAD_B = 0x4000,
        kPAD_C = 0x8000,
        kPAD_D = 0x10000,
    };

    player();
    ~player();
    // Value copies for the replay's snapshots: what a player owns is copied,
    // never shared, and a live player keeps its brain.
    player(const player&);
    player& operator=(const player&);

    // ---- life cycle ----
    void init_base(long slot);
    void set_plno(long slot);
    void set_player(long kind);
    void init(long slot);
    void ready();
    void exec();
    void draw();
    void finish();
    void release_for_next();

    // ---- placement and facing ----
    void setPosition();
    void changePosition(const _sSerial::_sVector3d& pos);
    void changeAngle(float a);
    void resetAngle(bool zero);
    void setRightyForced();
    void restoreRightyForced();
    // The yaw rotation: rows (cos, 0, sin), (0, 1, 0), (-sin, 0, cos).
    static _sSerial::_sMatrix34 yawMatrix(float a);

    // ---- stored serve positions ----
    void resetServe_pos_x();
    void setServe_court();
    void getServe_pos_min_max(float& min, float& max) const;

    // ---- key scan and commands ----
    void keyScan();
    void reset_key();
    void setKey(const tnsKeyData& k);
    long getCnt_input() const { return slCnt_input; }
    bool isFast_tr() const;
    bool isNo_input() const;
    void setCommand();
    long getCommand_release_frame() const;
    bool isCommand_dropvolley(unsigned long attr, long& frame) const;
    long getCommand_anglevolley(unsigned long attr) const;
    long getCommand_cordball(unsigned long attr) const;
    // During playback: this frame's logged key record; false without a log.
    bool keyScan_replay();
    void restoreMoveFlag();
    void restoreSwing();

    // ---- movement and the angle helpers ----
    void playerMove();
    void movePlayer(_sSerial::_sVector3d& local);
    static float subAngle(float a, float b);
    static signed char rad2no(float yaw);
    static signed char subNo(signed char a, signed char b);
    static signed char lngNo(signed char from, signed char step, signed char to);
    static void setRegist(float* value, float goal, float rate);
    static void setRegist(_sSerial::_sVector3d* value, _sSerial::_sVector3d goal, float rate);

    // ---- shot target (PlayerShot.cpp) ----
    void moveTarget(_sSerial::_sVector3d& target, const _sSerial::_sVector3d& lever);
    bool isRolling(const _sSerial::_sVector3d& lever) const;
    float setTarget_neutral_x() const { return calcNeutralTarget_center_x(); }
    float setTarget_neutral_z() const { return calcNeutralTarget_center_z(); }
    void setTarget_swing(bool reset);
    float setTarget_swing_x(bool) const { return setTarget_neutral_x(); }
    float setTarget_swing_z(bool) const { return setTarget_neutral_z(); }
    void setTarget_swing_x_drop(bool reset);
    void setTarget_swing_z_lob(bool reset);
    float calcNeutralTarget_center_x() const { return 0.0f; }
    float calcNeutralTarget_center_z() const;

    // ---- swing search and the impact point of a swing
    // (PlayerSwingSearch.cpp) ----
    static constexpr float kRISING_OK_SPAN = 20.0f;
    static constexpr float kREVENGE_SPEED = 0.75f;
    static constexpr float kREVENGE_DEC = 0.1f;
    static constexpr float kDROP_HEIGHT = 40.0f;
    // Rank penalties of the search's score, by record rank 0..9.
    static const float afOfsLen[10];
    void searchSwingMotion(tnsSwingSearch& primary, tnsSwingSearch& alternative, uint32_t& flags,
                           _sSerial::_sVector3d& ballAtImpact);
    float calcSwing_power_first() const;
    float calcSwing_power_add(const tnsSwingSearch* search = nullptr) const;
    struct tnsAnimBuffer;
    void calcImpactpPoint(tnsAnimBuffer& buffer);

    // ---- swing and impact (PlayerSwing.cpp) ----
    void playerSwing();
    // The impact's shot: the rule check, the ball's gravity and new flight.
    void shoot(ball& b, const tnsSwingData& record);

    // ---- serve (PlayerServe.cpp) ----
    // Rows 0..14 by character, 15 the underhand serve, 16 the end (-1).
    static constexpr long kSERVE_ROWS = 17;
    static constexpr long kSERVE_COLUMNS = 15;
    static constexpr long kSERVE_UNDERHAND = 15;
    static const int32_t aServeData[kSERVE_ROWS][kSERVE_COLUMNS];
    void playerServe();
    void calcServePower(long group);
    float getAddServePower() const;
    void adjustServePower(long group);
    void execTargetMove_Serve(_sSerial::_sVector3d& target, const _sSerial::_sVector3d& lever);
    float getLastServeFrame() const;
    bool resignationCheck() const { return false; }
    // The player's own serve row (its character's).
    long serveRow() const { return slChara >= 0 && slChara < kSERVE_UNDERHAND ? slChara : 0; }
    // The row in use; row 0 outside the table.
    const int32_t* serveData() const;

    // ---- run motion search (PlayerRun.cpp) ----
    static constexpr long kRUN_RECORDS = 56;
    // The 56 records and the end record; the old table is the same.
    static const tnsRunData aRunData[kRUN_RECORDS + 1];
    void searchRunMotion();

    // ---- player sounds (PlayerSound.cpp) ----
    void playSe_racket(const tnsSwingData* swing);
    void playSe_racket_serve();
    void playSe_oh(const tnsSwingData* swing);
    void playSe_ah(const tnsSwingData* swing);
    // The lever or the held buttons changed since the previous frame.
    bool isRevenge() const;

    // ---- footprints (PlayerFootPrint.cpp): each foot's contact with the
    // court; rows 0 right, 1 left ----
    struct FootPrintInfo {
        _sSerial::_sMatrix34 mDown = _sSerial::_sMatrix34::unit;
        uint8_t bDown = 0;
        uint32_t ulDownFrames = 0;
        uint8_t bPrinted = 0;
    };
    void initFootPrintConstructor();
    void initFootPrintPerPoint();
    void setFootMatrix(const _sSerial::_sMatrix34& toeWorld, bool left);
    void setFootPrint(const _sSerial::_sMatrix34& toeWorld, bool left, long kind);
    void setFootPrintSE(long kind);
    FootPrintInfo aFootPrint[2];

    // ---- scripted events and objects in the hands (PlayerSceneEvent.cpp) ----
    // The script's events due this frame for this player.
    void execSceneEvent();
    void execSceneEvent(const tnsScriptData& e, float frameStep);
    void execBallMotion();
    void execBindRHand();

    // ---- the motion step, the replay's restart and slow motion
    // (PlayerAnim.cpp, PlayerMorph.cpp) ----
    void execMotion();
    void rehashMotion();
    void setSlowMotionForReplay();

    // ---- the record ----
    int32_t slPlno = 0;
    uint8_t bEntry = 0;
    uint8_t bPut = 0;
    uint8_t bMove = 0;
    int32_t slPlayer = 4;
    int32_t slRival = 1;
    int32_t slPartner = 0;
    int32_t slChara = 0;
    _sSerial::_sVector3d vPos{};
    _sSerial::_sVector3d vRot{};
    float fAngle_base = 0.0f;
    float fAngle_disp = 0.0f;
    _sSerial::_sMatrix34 mRot = _sSerial::_sMatrix34::unit;
    _sSerial::_sVector3d vDir{};
    float fAngle_motion = 0.0f;
    float fBodyAngle = 0.0f;
    _sSerial::_sVector3d vBodyDir{};
    _sSerial::_sVector3d vBodyDirXZ{};
    _sSerial::_sVector3d vPos_old{};
    _sSerial::_sVector3d vMoveDest{};
    _sSerial::_sVector3d vMove{};
    _sSerial::_sVector3d vMove_frame{};
    _sSerial::_sVector3d vBody_scale{1.0f, 1.0f, 1.0f};
    uint8_t bLefty = 0;
    int32_t slHand = 1;
    _sSerial::_sVector3d vSwing_pos{};
    const tnsRunData* apRunData[2] = {aRunData, aRunData};
    int32_t slRun = -1;
    int32_t slRun_table = 1;
    float fRunSpeed_dir = 0.0f;
    tnsSwingData* apSwingData[2] = {nullptr, nullptr};
    tnsSwingIKInfo* pSwingIKInfo = nullptr;
    tnsSwingSearch swingSearch{};
    tnsSwingSearch swingSearch_alt{};
    _sSerial::_sVector3d vTarget{};
    _sSerial::_sVector3d vServe_aim{};
    float fRun_blend = 0.0f;
    float fPower = 0.0f;
    int32_t slPull_frame = 0;
    int32_t slDrop_window = 0;
    int32_t slLatch_frame = 0;
    int32_t slTarget_preset = 0;
    int32_t slSwing_frame = 0;
    float fSpeed_bonus = 0.0f;
    int32_t slHold_frame = 0;
    uint8_t cServe_seq = 0;
    // serve block
    const int32_t* pServeData = nullptr;
    float fServe_power = 0.0f;
    float fServe_speed = 0.0f;
    float fServe_slice = 0.0f;
    float fServe_side = 0.0f;
    int32_t slServe_wait = 0;
    int32_t slServe_row = 0;
    int32_t slServe_kind = 0;
    int32_t slServe_gauge_frame = 0;
    uint8_t bServe_flag = 0;
    uint8_t cServe_gauge = 0;
    int32_t slServe_toss_frame = -1;
    int32_t slServe_court = 0;
    uint8_t abServe_pos_set[2] = {0, 0};
    float afServe_pos_x[2] = {0.0f, 0.0f};
    PlayerOwned<tnsPlayerData> pPlayerData;
    float fRun_speed = kPLBASE_RUN_SPEED;
    float fWide = kPLBASE_WIDE;
    float fMax_serve = kPLBASE_MAX_SERVE;
    float fSide_serve = kPLBASE_SIDE_SERVE;
    float fServe_power_base = 160.0f;
    int8_t cPort = 0;
    tnsKeyRecord key{};
    tnsKeyRecord keyPrev{};
    int32_t slCnt_input = 0;
    uint32_t ulFlag = 0;
    uint32_t ulFlag_next = 0;
    uint8_t bAc_mode_decided = 0;
    int32_t slAc_mode = 0;
    PlayerOwned<ch_base> pCh_base;
    int32_t slTarget_word = 4;
    _sRandomObject random{5489};
    int32_t slFrame = 0;
    _sRandomObject random2{5489};
    PlayerBrain pAi;
    uint8_t bChartype_decided = 0;
    int32_t slCard_side = 0;

    // ---- the card: progress, medals, gear and play style (PlayerCard.cpp;
    // tables in PlayerCardTables.cpp) ----
    // Bits of CARD_DATA::ulCard_flag.
    enum : uint32_t {
        kCARD_USE = 0x1,
        kCARD_CHARGED = 0x2,
        kCARD_NAME_ENTRY = 0x4,
        kCARD_GEAR_COLOR = 0x8,
        kCARD_NEW_MEDAL = 0x10,
        kCARD_NEW_GEAR = 0x20,
        kCARD_RENEW_GEAR = 0x40,
        kCARD_NEW_PLAYSTYLE = 0x80,
        kCARD_USED = 0x80000000u,
    };
    struct tnsMedalData {
        int32_t slGroup;
        int32_t slCounter;
        int32_t slBit;
        int32_t slGrade;
        uint32_t ulThreshold;
        int32_t slReward;
    };
    static constexpr long kMEDAL_GROUPS = 13;
    static constexpr long kMEDAL_ROWS = 32;
    static constexpr long kMEDAL_END = 13;  // a row of this group ends its group's list
    static constexpr long kMEDALS = 236;
    static constexpr long kRENEW_GROUP = 13;
    static const tnsMedalData aMedalData_[kMEDAL_GROUPS][kMEDAL_ROWS];
    static const int32_t aslWear_reward[11][11];
    static const uint8_t aucPlaystyle_list[32];
    static const uint8_t aucPlaystyle_start[12];
    static const uint8_t aucPlaystyle_offer[32][5];

    static void reset_card_data(CARD_DATA& data);
    void reset_card_data();
    bool isUse_card() const { return (card_data.ulCard_flag & kCARD_USE) != 0; }
    void setUse_card();
    void resetUse_card() { card_data.ulCard_flag &= ~kCARD_USE; }
    void setName_entry_finish() { card_data.ulCard_flag |= kCARD_NAME_ENTRY; }
    void setGear_color_finish() { card_data.ulCard_flag |= kCARD_GEAR_COLOR; }
    bool isName_entry_finish() const { return !isUse_card() || (card_data.ulCard_flag & kCARD_NAME_ENTRY) != 0; }
    bool isGear_color_finish() const { return !isUse_card() || (card_data.ulCard_flag & kCARD_GEAR_COLOR) != 0; }
    void setUsed_card() { card_data.ulCard_flag |= kCARD_USED; }
    bool isUsed_card() const { return (card_data.ulCard_flag & kCARD_USED) != 0; }
    void clearFlag_for_continue() {
        card_data.ulCard_flag &= ~(kCARD_NEW_MEDAL | kCARD_NEW_GEAR | kCARD_NEW_PLAYSTYLE);
    }
    void resetDecrement_card_rest_num() { bCard_rest_singles = bCard_rest_vs = 1; }
    bool isDecrement_card_rest_num() const;
    void execDecrement_card_rest_num();
    void decide_chartype();
    bool isDecided_chartype() const { return bChartype_decided != 0; }
    bool isPlay_end() const;
    bool isGame_clear() const;
    void calcCard_data();
    bool isNew_medal() const;
    bool get_new_medal(long& group, unsigned long& bit, long& grade, long& reward) const;
    bool isNew_medal_card();
    void set_medal(long group, unsigned long bit);
    long getTotal_medal_num() const { return countMedals(-1); }
    long getGold_medal_num() const { return countMedals(2); }
    long getSilver_medal_num() const { return countMedals(1); }
    long getBronze_medal_num() const { return countMedals(0); }
    static long getAll_medal_num();
    bool isNew_gear() const;
    bool get_new_gear(long& group, unsigned long& bit, long& grade, long& reward, signed char& kind,
                      CARD_DATA::gear& gear) const;
    bool calcNew_gear(long reward, signed char& kind, CARD_DATA::gear& gear, long group, unsigned long bit);
    bool isNew_gear_card();
    bool getNew_gear_card(signed char& kind, CARD_DATA::gear& gear);
    bool isRenew_gear();
    bool isRenew_gear_card();
    void set_gear(signed char kind, CARD_DATA::gear gear, bool wear_now, bool is_default);
    void set_gear(signed char kind, CARD_DATA::gear gear, bool wear_now) { set_gear(kind, gear, wear_now, false); }
    void set_gear_default(signed char kind, CARD_DATA::gear gear) { set_gear(kind, gear, true, true); }
    long getGear_num() const;
    static long getGear_num_max() { return 82; }
    long getRacket_num() const;
    static long getRacket_num_max() { return 25; }
    void calcNew_playstyle();
    bool isNew_playstyle();
    long get_new_playstyle() const { return isUse_card() ? card_data.scNew_playstyle : -1; }
    void set_playstyle(signed char style, bool changed);
    long getPlaystyle() const { return card_data.scPlaystyle; }
    bool isPlaystyle_rare() const { return card_data.scPlaystyle > 55; }
    bool isPlaystyle_spin() const;
    long getWorld_ranking() const { return card_data.slWorld_ranking_old; }
    long getVs_num() const { return card_data.aulCount[22]; }
    long getVs_win_num() const { return card_data.aulCount[23]; }
    long getVs_lose_num() const { return card_data.aulCount[24]; }
    long getVs_straightwin() const { return card_data.ulVs_straightwin; }
    long getWorld_ranking_card() const;
    long getVs_num_card() const { return insertedCard().aulCount[22]; }
    long getVs_win_num_card() const { return insertedCard().aulCount[23]; }
    long getVs_lose_num_card() const { return insertedCard().aulCount[24]; }
    long getVs_straightwin_card() const { return insertedCard().ulVs_straightwin; }
    long getPlaystyle_card() const { return insertedCard().scPlaystyle; }
    // The record of the card now in this player's reader; a blank record
    // without a reader.
    const CARD_DATA& insertedCard() const;
    // The card record at the last save, kept beside the one in play.
    CARD_DATA card_data_save{};
    uint8_t bCard_rest_singles = 1;
    uint8_t bCard_rest_vs = 1;

    // ---- card statistics and world ranking (PlayerStats.cpp) ----
    static constexpr long kCOUNTERS = 49;
    static constexpr int32_t kWORLD_RANKING_CHARGE = 200;
    static constexpr int32_t kWORLD_RANKING_2UP = 35;
    static constexpr int32_t kWORLD_RANKING_1UP = 30;
    static constexpr int32_t kWORLD_RANKING_1DOWN = -8;
    static constexpr int32_t kWORLD_RANKING_2DOWN = -10;
    static constexpr int32_t kWORLD_RANKING_UNDER_LIMIT = 0;
    void addPlay_num();
    void addPlay_time();
    void addSwing_getgame();
    void addSwing_serve();
    void addSwing_maxserve();
    void addSwing_maxserve_combo();
    void addSwing_doublefault();
    void addSwing_swing();
    void addSwing_out();
    void addPoint_ace();
    void addPoint_2ndace();
    void addPoint_stroke();
    void addPoint_volley();
    void addPoint_lob();
    void addPoint_smash();
    void addPoint_drop();
    void addEtc_dist();
    void addEtc_jump();
    void addEtc_rally();
    void addEtc_jump_per_point();
    void addEtc_let();
    void addEtc_update();
    void addVs_num();
    void addVs_win();
    void addVs_lose();
    void addVs_straightwin();
    void addVs_lovegame();
    void addSingles_num();
    void addSingles_stage();
    void addSingles_clear();
    void addSingles_clearsp();
    void addSingles_com();
    void addKing_num();
    void addDoubles_num();
    void addDoubles_clear();
    void addDoubles_clearsp();
    void addDoubles_com();
    void addCard_update();
    void addCard_point();
    void addCard_swing();
    void resetCard_data_for_add() { slRally_count = slJump_count = 0, ulSwing_flag_last = ulFlag_last = 0; }
    void resetSwing_maxserve_combo() { card_data.ulMaxserve_combo = 0; }
    void resetVs_straightwin() { card_data.ulVs_straightwin = 0; }
    void checkEtc2_board_id();
    void calcEtc2_luckey();
    void calcEtc2_super_luckey();
    void addChallenge_play_num();
    void setChallenge_mission_result_multi(long level, long mission, unsigned long value, unsigned long max);
    void setChallenge_total_result(unsigned long total);
    void calcChallenge();
    void subWorld_ranking_for_start();
    void addWorld_ranking_for_save();
    void copyWorld_ranking_old() { card_data.slWorld_ranking_old = card_data.slWorld_ranking; }
    void calcWorld_ranking_for_solo();
    void calcWorld_ranking_for_doubles();
    void calcWorld_ranking_for_challenge();
    void calcWorld_ranking_for_vs();
    void calcWorld_ranking();
    long checkWorld_ranking() const { return card_data.slWorld_ranking_old - card_data.slWorld_ranking; }
    long getRanking_point() const { return card_data.slRanking_point; }
    void resetPlay_time_stage();
    long getPlay_time_stage() const;
    long getPlay_time() const { return card_data.aulCount[1]; }
    unsigned long getKing_num() const { return card_data.ulKing_num; }
    unsigned long getChallenge_play_num() const { return card_data.ulChallenge_play_num; }
    unsigned long getChallenge_mission_result_multi(long level, long mission) const;
    unsigned long getChallenge_total_result() const { return card_data.ulChallenge_total; }
    long getEtc_rally() const { return slRally_count; }
    unsigned long getSingles_num() const { return card_data.aulCount[28]; }
    unsigned long getSingles_clear() const { return card_data.aulCount[30]; }
    unsigned long getDoubles_num() const { return card_data.aulCount[34]; }
    unsigned long getDoubles_clear() const { return card_data.aulCount[35]; }
    unsigned long getVs_straightwin_max() const { return card_data.aulCount[25]; }
    // The rank that points buy, and the daily decay at that rank.
    static int32_t rankOf(int32_t points, int32_t* decay = nullptr);
    int32_t slRally_count = 0;
    uint32_t ulSwing_flag_last = 0;
    uint32_t ulFlag_last = 0;
    int32_t slJump_count = 0;
    int32_t slPlay_time_base = 0;

    // ---- emotion: level, tension and the pending reaction
    // (PlayerEmotion.cpp) ----
    void initEmotionConstructor();
    void resetEmotion_level();
    void calcTension();
    void calcEmotion_level();
    long getEmotion_level() const { return slEmotion_level; }
    void addReversal_point() { ++slReversal_point; }
    // The face morph and the ball motion of this player's member of r.
    long getEmotionMorphID(const tnsEmotionData* r);
    long getEmotionBallID(const tnsEmotionData* r) const;
    // Plays the pending reaction: motion, placement and turn, face, eyes and
    // the ball's motion; nothing without one.
    void startEmoMotion();
    void initEmoMotion() {}
    void setEndingMotion() {}
    int32_t slEmotion_level = 0;
    int32_t slTension = 0;
    int32_t slReversal_point = 0;
    int32_t slEmotion_bonus = 0;
    const tnsEmotionData* pEmotion = nullptr;
    float fEmotion_frame = 0.0f;
    // Per body motion: falls when the motion is picked, climbs back while
    // it is a candidate again.
    float pEmotionWeight[682];

    // ---- arcade score records and run flags (PlayerScore.cpp) ----
    static void resetScore(tnsScoreData& d);
    void resetScore_all();
    void resetScore_stage();
    void addScore();
    void addScore_serve();
    void addScore_max_serve();
    void addScore_error();
    void addScore_smash_point();
    void addScore_taken_points();
    void copyScore();
    void calcScore_ready();
    void calcScore();
    void setTournament_score_singles();
    void setTournament_score_doubles();
    unsigned long getTournament_score_singles() const { return card_data.ulTournament_singles; }
    unsigned long getTournament_score_doubles() const { return card_data.ulTournament_doubles; }
    void writeScore();
    bool isRankin() const { return score.slTournament_rank <= 19; }
    bool isNew_record_singles() const { return score.bNew_record_singles != 0; }
    bool isNew_record_doubles() const { return score.bNew_record_doubles != 0; }
    bool isTaken_game() const { return score.bTaken_game != 0; }
    long getScore_total_taken_points() const { return score.slTaken_point_total; }
    void resetContinued() { bContinued = bContinued_pre_boss = 0; }
    void setContinued();
    bool isContinued() const { return bContinued != 0; }
    bool isContinued_pre_boss() const { return bContinued_pre_boss != 0; }
    void resetRound_cleared() { bRound_cleared = 0; }
    void setRound_cleared() { bRound_cleared = 1; }
    bool isRound_cleared() const { return bRound_cleared != 0; }
    void resetChallenge_cleared() { bChallenge_cleared = 0; }
    void setChallenge_cleared() { bChallenge_cleared = 1; }
    bool isChallenge_cleared() const { return bChallenge_cleared != 0; }
    void resetAc_mode() { bAc_mode_decided = 0, slAc_mode = 0; }
    bool isDecided_ac_mode() const { return bAc_mode_decided != 0; }
    long getAc_mode() const { return slAc_mode; }
    void setAc_mode(long mode);
    tnsScoreData score{};
    tnsScoreData score_stage{};
    uint8_t bContinued = 0;
    uint8_t bContinued_pre_boss = 0;
    uint8_t bRound_cleared = 0;
    uint8_t bChallenge_cleared = 0;

    // ---- motion set-up and life cycle (PlayerMotion.cpp; the attribute
    // tables in MotionAttributes.cpp) ----
    static constexpr long kBODY_MOTIONS = 682;
    static constexpr long kMORPHS = 95;
    static constexpr long kANIMATIONS = kBODY_MOTIONS + kMORPHS;
    static constexpr int kRESOURCES = 778;
    static constexpr long kNEED_PARTS = 31;
    // Rows: index, motion file, no-mirror (ball: hand-bound word 0x100),
    // game-kind mask (1 singles, 2 doubles), character mask; a zero row ends.
    static const int32_t l_aMotDataPlayer[kBODY_MOTIONS + 1][5];
    static const int32_t l_aMotDataBall[43][5];
    static const int32_t l_aMotDataMorph[kMORPHS + 1][5];
    static const char* const l_strWaistBone;
    static const char* const l_astrNeedParts[kNEED_PARTS];
    struct tnsMorphBuffer {
        vrl::Animation* pAnimation = nullptr;
        float fFrame = 0.0f;
        float fSpeed = 0.0f;
        KScene::MorphAnimSet* pMorphAnimSet = nullptr;
        uint8_t bApplied = 0;
    };
    // ---- the face morph (PlayerMorph.cpp) ----
    void initMorphConstructor();
    // Ids outside the morph table are ignored.
    void startMorph(long id, float frame, float speed);
    void execMorph();
    void stopMorph();
    void resetMorph();
    void termMorph() {}
    void rehashMorph();
    void initMotionConstructor();
    // After the model is loaded (from the motion loader's attach step) and
    // before it is released.
    void initMotionPerLoad();
    void finishMotionPerLoad();
    void initMotionPerMatch();
    void initMotionPerPoint();
    void attachAnimation();
    void attachScriptMotions(const mot_script& script, uint32_t chara);
    void detachAnimation();
    void finishMotion() {}
    // Binds entry i of the animation table (body motion i, or morph i - 682)
    // to the scene object; null when there is no scene object or the file's
    // entry is missing.
    vrl::Animation* attachMotion(long entry, bool mirror);
    void enableHairDeform();
    void disableHairDeform();
    void resetHairDeform();
    _sSceneNode* getLeftHandNode(bool lefty) const;
    uint8_t bAnimLocked = 0;
    PlayerLive<KScene::SceneObj> pSceneObj{freeSceneObj};
    _sTree* pTree = nullptr;
    _sSceneNode* pRootNode = nullptr;
    _sSceneNode* apNode[kNEED_PARTS] = {};
    PlayerLive<vrl::Animation*> apAnimation{freeArray<vrl::Animation*>};
    PlayerLive<tnsMorphBuffer> pMorphBuffer{freeArray<tnsMorphBuffer>};
    PlayerLive<sa_motion> pPropMotion{freeObject<sa_motion>};
    uint8_t bHairDeform = 1;
    int32_t slMoveMode = 1;
    int32_t slMorphIndex = -1;
    uint8_t bMorphReset = 0;
    // The gear blend-shape work on the tree.
    player_model::BSWork** ppBSWork = nullptr;
    long* pBSCount = nullptr;
    static void freeSceneObj(KScene::SceneObj* p);

    // ---- motion playback: the blend stack of animation buffers
    // (PlayerAnim.cpp) ----
    struct tnsAnimBuffer {
        int32_t slMotionID = -1;
        float fFrame = 0.0f;
        float fMoveFrame = 0.0f;
        float fOverFrame = 0.0f;
        float fSpeed = 0.0f;
        uint8_t bLoop = 0;
        float fBlendSpeed = 0.0f;
        float fBlend = 0.0f;
        signed char scKind = 0;
        uint8_t bLooped = 0;
        _sSerial::_sVector3d vSwingShift{};
        _sSerial::_sVector3d vMoveBase{};
        vrl::Animation* pAnimation = nullptr;
        tnsSwingData* pSwingData = nullptr;
        uint8_t bWaistFirst = 1;
        _sSerial::_sQuaternion qWaist{0.0f, 0.0f, 0.0f, 1.0f};
        _sSerial::_sQuaternion qWaistVia{0.0f, 0.0f, 0.0f, 1.0f};
        uint8_t bWaistFlip = 0;
        uint8_t bWaistVia = 0;
    };
    static constexpr long kANIM_BUFFERS = 30;
    enum : signed char {
        kKIND_STANCE = 0,
        kKIND_PLAIN = 1,
        kKIND_SWING = 2,
        kKIND_SWING_CURVE = 3,
        kKIND_SERVE = 4,
        kKIND_REACTION = 6,
        kKIND_SCENE = 8,
    };
    // Swing record flag: the swing may be cut at its end frame.
    static constexpr uint32_t kSWING_CANCEL_AT_END = 0x8000000;
    void setMotion(long motionId, float blend, float speed, float startFrame, bool loop, signed char kind);
    void changeMotionSpeed(float speed);
    void setLoop(bool loop);
    void setMotionFrame(float frame);
    float getMotionFrame() const { return newestBuffer().fFrame; }
    float getMotionSpeed() const { return newestBuffer().fSpeed; }
    float getTotalFrame(const tnsAnimBuffer* buf = nullptr) const;
    float getTotalFrame(long motionId, bool loop) const;
    float getClampFrame(const tnsAnimBuffer* buf) const { return buf->fOverFrame; }
    bool isMotionEnd(float frame = 0.0f) const;
    bool isMotionBlend() const;
    bool isSwingEnd() const;
    bool isCancelableMotion() const;
    tnsAnimBuffer* getSwingAnim();
    tnsSwingData* getCurrentSwingData();
    static void resetAnimBuffer(tnsAnimBuffer& buf) { buf = tnsAnimBuffer{}; }
    static void clearAnimBuffer(tnsAnimBuffer& buf);
    void clearAnimBufferAll();
    void initAnimBuffer();
    void shiftAnimBuff(long to, long from);
    void addFrame(tnsAnimBuffer& buf);
    void updateMotionFrame();
    static void setMotionFrame(tnsAnimBuffer& buf);
    static bool isFinishBlend(const tnsAnimBuffer& buf) { return buf.fBlend >= 1.0f; }
    static void updateBlend(tnsAnimBuffer& buf);
    static void clearBlendInfo(tnsAnimBuffer& buf) { buf.fBlend = 0.0f; }
    void checkKeepEmotion();
    void execMotionSimple();
    void calcMotionBlend();
    void checkBlendEnd();
    const tnsAnimBuffer& newestBuffer() const { return animBuffer[slAnimTop >= 0 ? slAnimTop : 0]; }
    tnsAnimBuffer& newestBuffer() { return animBuffer[slAnimTop >= 0 ? slAnimTop : 0]; }
    tnsAnimBuffer animBuffer[kANIM_BUFFERS];
    int32_t slAnimTop = -1;
    tnsAnimBuffer keepEmotion{};
    // World places of the toes and the root bone after the last pose.
    _sSerial::_sVector3d vToePosR{};
    _sSerial::_sVector3d vToePosL{};
    _sSerial::_sVector3d vRootPos{};
    // Swing speed adjustment: the swing plays slower up to its split frame.
    void calcSwingSpeedAdjust(float frames);
    void restoreSwingSpeedAdjust();

    // ---- root motion: the root bone's travel moves the player
    // (PlayerRoot.cpp) ----
    void calcMoveElements();
    _sSerial::_sVector3d getMoveElementsNew(tnsAnimBuffer* buf);
    _sSerial::_sVector3d getMoveElements(tnsAnimBuffer* buf);
    _sSerial::_sVector3d calcMoveElementsSwingBlend();
    // The travel of the next ten frames, cached per slFrame.
    _sSerial::_sVector3d getMoveElementsAfterBlend();
    // The older buffers' travel while the newest blends in by step a frame.
    _sSerial::_sVector3d getMoveElementsAfterBlend(float step);
    _sSerial::_sVector3d calcMoveElementsBlend(vrl::Animation* anim, float from, float to, float step,
                                               float weightStep);
    _sSerial::_sVector3d getMoveElements(vrl::Animation* anim, float a, float b);
    // The root bone's binding in an animation, found by name; null for an
    // animation that does not bind it (such a motion gives no travel).
    static vrl::TransformAnimator* rootBinding(vrl::Animation* a);
    // The root bone's unmirrored translation at a frame; zero without it.
    static _sSerial::_sVector3d rootTranslation(vrl::Animation* a, float frame);
    // The roster's hand: +1 right, -1 left.
    float handedness() const;
    _sSerial::_sVector3d vDriftCache{};
    int32_t slDriftFrame = -1;

    // ---- the pose: the root bone's blend and the final matrices
    // (PlayerPose.cpp) ----
    void assignMotionMatrix();
    void calcWaistBlend();
    void getQuaternion(tnsAnimBuffer* buf);
    void calcFutureQuaternion(_sSerial::_sQuaternion& q, tnsAnimBuffer* buf, long frames);
    void clearWaistNodeTranslation();
    void updateDisplayAngle();
    void updateBoneTranslation();
    void calcFacePosition();
    void updateBonePosition();
    void debug_motion_draw() {}
    // From a (u = 0) to b (u = 1); linear near either pole, normalised.
    static _sSerial::_sQuaternion slerpWaist(const _sSerial::_sQuaternion& a, const _sSerial::_sQuaternion& b,
                                             float u);
    _sSerial::_sVector3d vFacePos{};
    _sSerial::_sMatrix34 mHeadLocalSave = _sSerial::_sMatrix34::unit;

    // ---- head and eyes (PlayerHead.cpp) ----
    void initHeadConstructor();
    void initHead();
    void setHeadTarget();
    void calcHeadIK();
    void initEye();
    void resetEye();
    void setEyeEmotion(const tnsEmotionData* r);
    void setEyeTarget(long kind, long wait, long time);
    bool calcEyeTarget();
    void getEyePosition(long kind, _sSerial::_sVector3d& out) const;
    void execEye();
    // 0 neutral, 1 watch the ball, 3 off.
    int32_t slHeadMode = 0;
    _sSerial::_sVector3d vHeadTarget{};
    float fHeadTurn = 0.0f;
    float fHeadTilt = 0.0f;
    float fHeadSpeed = 0.0872665f;
    // Row 0 "eye_R", row 1 "eye_L".
    _sSerial::_sMatrix34 amRestEye[2] = {_sSerial::_sMatrix34::unit, _sSerial::_sMatrix34::unit};
    int32_t slEyeKind = 0;
    _sSerial::_sVector3d vEyeTarget{};
    int32_t slEyeFrame = 0;
    int32_t slEyeFrom = 0;
    int32_t slEyeTo = 0;

    template <class T>
    static void freeArray(T* p) {
        delete[] p;
    }
    template <class T>
    static void freeObject(T* p) {
        delete p;
    }

    // ---- swing, swing IK, roster and play-style tables (PlayerTables.cpp;
    // built-in contents in PlayerTablesData.cpp) ----
    static constexpr long kSWING_RECORDS = 400;
    static constexpr long kROSTER = 15;
    static constexpr long kPLAYSTYLES = 62;
    static constexpr unsigned long kSWING_TABLE_SIZE = kSWING_RECORDS * sizeof(tnsSwingData);
    static constexpr unsigned long kSWING_IK_TABLE_SIZE = kSWING_RECORDS * sizeof(tnsSwingIKInfo);
    static constexpr unsigned long kROSTER_TABLE_SIZE = kROSTER * sizeof(tnsPlayerData);
    static constexpr unsigned long kPLAYSTYLE_TABLE_SIZE = kPLAYSTYLES * tnsPlayerData::kMODIFIERS * sizeof(float);
    static tnsSwingData aSwingData[kSWING_RECORDS];
    static tnsSwingData aSwingData_old[kSWING_RECORDS];
    static tnsSwingIKInfo aSwingIKInfo[kSWING_RECORDS];
    static tnsPlayerData aPlayerData[kROSTER];
    static float aPlaystyleData[kPLAYSTYLES][tnsPlayerData::kMODIFIERS];
    static std::map<long, tnsSwingData*>* pSwingMap_;
    // The copies take a database file's bytes and answer whether they did:
    // data shorter than the table is refused and the table stays as it was.
    static bool memcpySwing_table(const void* data, unsigned long size);
    static void memcpySwing_table_keep_ID(tnsSwingData* table, const void* data, unsigned long size);
    static bool memcpySwing_table_old(const void* data, unsigned long size);
    static bool memcpySwingIKtable(const void* data, unsigned long size);
    static bool memcpyPlayerData(const void* data, unsigned long size);
    static bool memcpyPlaystyleData(const void* data, unsigned long size);
    static unsigned long getSwing_table_size() { return kSWING_TABLE_SIZE; }
    static void removeSwingMap();
    // Roster record c's name (the boards show it), at most its 32 bytes;
    // empty outside the roster.
    static std::string rosterName(long c) {
        if (c < 0 || c >= kROSTER) return {};
        const char* n = aPlayerData[c].name;
        return std::string(n, strnlen(n, sizeof aPlayerData[c].name));
    }
    // Each record's fLinkHeight: the y of the first impact point of the
    // record that defines its link id, its own for none.
    static void linkHeights(tnsSwingData* table, long count);
    // Null outside tables 0..1 and records 0..399.
    tnsSwingData* getSwingData(long table, long index) const;
    // The map's record for a motion id; null when none.
    static tnsSwingData* getSwingData(long id);
    // Null for a record outside table 0.
    tnsSwingIKInfo* getSwingIKInfo(const tnsSwingData* swing) const;
    void setPlayerData();
    void setGears_default();
    void setup_card_data() { setup_playstyle(); }
    void setup_playstyle();
    // The card record of the person who plays (wear, racket, play style).
    CARD_DATA card_data{};

    // ---- carried for the HUD and boards until the motion records land:
    // motion state (15: no serve gauge), the tag flag and state ----
    long motion_state = 0;
    bool tag = false;
    long tag_state = 0;

    // Drawing calls, with or without a scene object to queue.
    long draws = 0;

    // ---- inverse kinematics of a swing, feet, racket and arm rolls
    // (PlayerIK.cpp: allocation, curves, chest, arms and wrist;
    // PlayerFootIK.cpp: legs, toes and the geometry helpers;
    // PlayerRacket.cpp: racket, hands and the roll bones) ----
    enum : long {
        kNODE_ROOT = 0,
        kNODE_SPINE = 11,
        kNODE_SPINE1 = 12,
        kNODE_NECK = 14,
        kNODE_HAND_L = 23,
        kNODE_RACKET = 30,
    };
    // Columns of aaslNodeID_.
    enum : long {
        kIK_THIGH,
        kIK_SHIN,
        kIK_FOOT,
        kIK_TOES,
        kIK_UPPER_ARM,
        kIK_FOREARM,
        kIK_HAND,
        kIK_RACKET,
        kIK_ARM_ROLL,
        kIK_FOREARM_ROLL,
        kIK_EYE,
        kIK_COLUMNS
    };
    // IK channels.
    enum : long {
        kIK_SHIFT,
        kIK_SHIFT_Y,
        kIK_CHEST,
        kIK_ARM,
        kIK_UNUSED,
        kIK_WRIST,
        kIK_SCALE,
        kIK_CHANNELS
    };
    struct IKAllocationType {
        _sSerial::_sVector3d vTranslate{};
        _sSerial::_sVector3d vChest{};
        _sSerial::_sVector3d vArm{};
        _sSerial::_sVector3d vUnused{};
        float fWrist = 0.0f;
        float fScale = 1.0f;
    };
    // Row 0 the right side, row 1 the left; the racket side is row bLefty.
    static const long aaslNodeID_[2][kIK_COLUMNS];
    void initIK();
    void resetIK();
    static void resetIKAllocation(IKAllocationType& a);
    void desideIKBallInfo();
    void desideIKAllocation();
    void desideIKTranslate();
    void desideIKChest();
    void desideIKWrist();
    void makeIKCurve();
    void execIK();
    void execIKCurve();
    // True once frame is at or past the window's end.
    static bool calcIKCurve(const float* window, float frame, float& weight);
    void calcChestIK();
    void calcArmIK(bool left);
    void calcSubArmIK();
    void calcWristIK();
    // Feet and toes.
    void restoreToesInfo();
    void saveFootPos();
    _sSerial::_sMatrix34 getGroundPos(bool left);
    _sSerial::_sMatrix34 getShoeSolePos(bool left);
    _sSerial::_sMatrix34 getShoeHeelPos(bool left);
    _sSerial::_sMatrix34 getShoeToePos(bool left);
    void calcFootIK(bool left);
    void setToeMatrix(bool left);
    // Geometry helpers of every solver.
    static bool calcIKRotZ(float dist, const float* lengths, float& rootAngle, float& jointAngle);
    static void turnVector(const _sSerial::_sVector3d& to, const _sSerial::_sVector3d& from, _sSerial::_sMatrix34& out);
    static bool getLinePolyCrossPoint(const _sSerial::_sVector3d& linePoint, const _sSerial::_sVector3d& lineDir,
                                      const _sSerial::_sVector3d& planePoint, const _sSerial::_sVector3d& planeNormal,
                                      _sSerial::_sVector3d& out);
    static void multiRotation(_sSerial::_sMatrix34* target, const _sSerial::_sMatrix34& rot);
    void keepRotationMatrix(long node, _sSerial::_sMatrix34* save);
    void restoreRotationMatrix(long node, _sSerial::_sMatrix34* save);
    // Racket and hands.
    _sSerial::_sVector3d getSweetSpot() const;
    void calcRacketMatrix();
    void saveRacketMatrix();
    void restoreRacketMatrix();
    void getHandRelation();
    void checkCatchRacket();
    void setRacketFlip();
    void calcRacketFlip();
    void resetRacketFlip() { slRacketFlipFrame = 0; }
    // Roll bones; keepRestMatrices at every model load.
    void keepRestMatrices();
    void setRollSleeve();
    void setRollWrist();
    float aafBoneLength[2][kIK_COLUMNS] = {};
    IKAllocationType ikDecided{};
    IKAllocationType ikApplied{};
    float aafIKCurve[kIK_CHANNELS][4] = {};
    float afIKStep[kIK_CHANNELS] = {};
    float fIKFrame = 0.0f;
    float fIKSpeed = 0.0f;
    uint8_t abIKChannel[kIK_CHANNELS] = {};
    uint8_t bIKActive = 0;
    _sSerial::_sVector3d vIKBase{};
    _sSerial::_sVector3d vIKTarget{};
    // The body point the allocation builds on (the impact point's work).
    _sSerial::_sVector3d vImpactOffset{};
    _sSerial::_sVector3d avFootGoal[2] = {};
    _sSerial::_sMatrix34 mKeptRotation = _sSerial::_sMatrix34::unit;
    _sSerial::_sMatrix34 mRacketLocal = _sSerial::_sMatrix34::unit;
    _sSerial::_sVector3d avHandFromRoot[2] = {};
    _sSerial::_sVector3d avHandRelation[2] = {};
    uint8_t bCatchRacket = 0;
    float fCatchWeight = 0.0f;
    float fRacketFlipAmp = 0.0f;
    int32_t slRacketFlipFrame = 0;
    _sSerial::_sMatrix34 amRestHand[2] = {_sSerial::_sMatrix34::unit, _sSerial::_sMatrix34::unit};
    _sSerial::_sMatrix34 amRestForeArmRoll[2] = {_sSerial::_sMatrix34::unit, _sSerial::_sMatrix34::unit};

private:
    void placeFacing();
    void scanPad();
    void guardDestination();
    // Owned medals of a grade, -1 any grade.
    long countMedals(long grade) const;
    // The first medal row that qualifies: for a medal (not owned) or, with
    // gear, for its gear reward (not handed out); null when none.
    const tnsMedalData* firstMedal(bool gear) const;
    // Counter n: counts with a card in use and, when challengeChecked, outside
    // the challenge mode.
    void countCard(long n, bool challengeChecked);
    void maxCard(long n, uint32_t value, bool challengeChecked);
};
