// player: one of the four people on court. Its slot, controller (a pad or the
// computer brain), character, place and facing, the key record the frame's
// input fills, the swing search records, the serve state and the records of
// the person who plays it. The root owns exactly four for the whole run; the
// player manager drives them as a group. Game thread only.
//
// Blocks of later work stay empty or plain here: the target, serve, swing
// and run steps, the motion, the brain's calls and the card records.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "game/data/Card.h"
#include "game/model/GearModel.h"
#include "game/player/PendingPlayer.h"
#include "game/player/PlayerRecords.h"
#include "game/player/PlayerScore.h"
#include "src/scene/Math.h"
#include "src/scene/Random.h"
#include "src/serial/Math.h"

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
}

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
        // The search found a swing that meets the ball (the least run
        // shares the bit until the run search lands).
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
    // The IK's ball information: the swing's reference position and the
    // racket's target at the impact (zero until the IK fills them), and the
    // body point the IK builds on.
    _sSerial::_sVector3d vIKBase{};
    _sSerial::_sVector3d vIKTarget{};
    _sSerial::_sVector3d vImpactOffset{};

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

    // ---- steps of later work (motion) ----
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

    // ---- carried for the match until the card records land: what the
    // match reads of a player and the statistics it credits (each adder
    // counts its calls) ----
    enum STAT {
        kSTAT_REVERSAL_POINT,
        kSTAT_CARD_POINT,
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
        kSTAT_CARD_SWING,
        kSTAT_SWING_SWING,
        kSTAT_SWING_SERVE,
        kSTAT_SWING_MAXSERVE,
        kSTAT_MAXSERVE_COMBO_RESET,
        kSTAT_NUM
    };
    void addReversal_point() { ++stat[kSTAT_REVERSAL_POINT]; }
    void addCard_point() { ++stat[kSTAT_CARD_POINT]; }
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
    void addCard_swing() { ++stat[kSTAT_CARD_SWING]; }
    void addSwing_swing() { ++stat[kSTAT_SWING_SWING]; }
    void addSwing_serve() { ++stat[kSTAT_SWING_SERVE]; }
    void addSwing_maxserve() { ++stat[kSTAT_SWING_MAXSERVE]; }
    void resetSwing_maxserve_combo() { ++stat[kSTAT_MAXSERVE_COMBO_RESET]; }
    unsigned long getKing_num() const { return king_num; }
    bool isPlay_end() const { return play_end; }
    bool isGame_clear() const { return game_clear; }
    bool play_end = false;
    bool game_clear = false;
    bool isUse_card() const { return (card_flags & 1) != 0; }
    uint32_t card_flags = 0;
    unsigned long king_num = 0;
    long stat[kSTAT_NUM] = {};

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
    // Stands for the card's king counter until the card statistics land.
    void addKing_num() { ++king_num; }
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
        KScene::MorphAnimSet* pMorphAnimSet = nullptr;
        uint8_t bApplied = 0;
    };
    void initMotionConstructor();
    // After the model is loaded (from the motion loader's attach step) and
    // before it is released.
    void initMotionPerLoad();
    void finishMotionPerLoad();
    void initMotionPerMatch();
    void initMotionPerPoint();
    void attachAnimation();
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

    // ---- carried for the HUD and boards until the motion and card records
    // land: motion state (15: no serve gauge), the tag flag and state, the
    // play time in the stage (seconds), the versus straight wins and the
    // card's play style ----
    long getPlay_time_stage() const { return play_time_stage; }
    long getVs_straightwin() const { return vs_straightwin; }
    long motion_state = 0;
    bool tag = false;
    long tag_state = 0;
    long play_time_stage = 0;
    long vs_straightwin = 0;

    // ---- the least swing and motion until their work lands (defined with
    // the match update): frames left to the impact of the swing under way,
    // the motion frame and speed and the animation state built from them,
    // shots handed to the ball ----
    static constexpr float kREACH = 6.0f;
    static constexpr float kRUN_SPEED = 1.2f;
    // The least swing and walk the frame step plays until the run search
    // lands.
    void leastSwing();
    void leastRun();
    void impact();
    long swing_frames = 0;
    float motion_frame = 0.0f;
    float motion_speed = 1.0f;
    float anim_frame = 0.0f;
    float anim_speed = 1.0f;
    long shots = 0;
    long draws = 0;
    long rehashes = 0;

private:
    void placeFacing();
    void scanPad();
    void guardDestination();
};
