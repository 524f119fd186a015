// ball: one tennis ball. At every hit the whole flight (up to 600 frames) is
// computed at once into a table of entries with a depth index, and then
// replayed one entry a frame; players, brains, cameras and officials plan
// from the table. Shot solving turns a swing into the launch velocity. The
// ball also builds its model's and shadow's matrices and carries the motion
// player of a ball held in a hand. Game thread only.
#pragma once

#include <cstdint>

#include "game/ball/SingleMotion.h"
#include "game/player/PlayerRecords.h"
#include "src/serial/Math.h"

// One frame of a flight.
struct tnsBallLocus {
    _sSerial::_sVector3d pos;
    _sSerial::_sVector3d vec;
    _sSerial::_sVector3d spin;
    float spin_rate;
    uint32_t flag;
};
static_assert(sizeof(tnsBallLocus) == 44);

// [0] gravity base, [1] drag, [2] radius, [3..5] bounce factors x, y, z.
struct tnsBallSetting {
    tnsBallSetting() {}
    float f[6];
};

class ball {
public:
    static constexpr int kLOCUS_MAX = 600;
    static constexpr int kZLINE_MAX = 5120;
    static constexpr int kLANDMARKS = 10;
    static constexpr int kMOTION_BUFFERS = 8;

    static constexpr float kBALL_AIR_K = 0.98f;
    static constexpr float kCALC_NET_HEIGHT = 11.5f;
    static constexpr float kWALL_HANE_K = 0.4f;
    static constexpr float kWALL_OVER_BIAS = 5.0f;
    static constexpr float kNO_WALL_X = 100.0f;
    static constexpr int kCOLLI_STOP_BOUND = 5;
    static constexpr float kMISS_MAX = 10.0f;
    static constexpr float kMISS_MUL_X = 0.5f;
    static constexpr float kBLUR_SPEED = 120.0f;
    static constexpr float kBALLPUT_AIR_K = 0.95f;

    // Event bits of an entry.
    static constexpr uint32_t kEV_BOUND = 0x1;
    static constexpr uint32_t kEV_FAULT = 0x2;
    static constexpr uint32_t kEV_DOUBLE_FAULT = 0x4;
    static constexpr uint32_t kEV_LET = 0x8;
    static constexpr uint32_t kEV_NET = 0x10;
    static constexpr uint32_t kEV_OUT = 0x20;
    static constexpr uint32_t kEV_SECOND_BOUND = 0x40;
    static constexpr uint32_t kEV_OWN_SIDE = 0x80;
    static constexpr uint32_t kEV_SERVE_IN = 0x100;
    static constexpr uint32_t kEV_WALL = 0x200;
    static constexpr uint32_t kEV_BACK_WALL = 0x800;
    static constexpr uint32_t kEV_NET_MESH = 0x4000;
    static constexpr uint32_t kEV_NET_BAND = 0x8000;
    static constexpr uint32_t kEV_NET_CORD = 0x10000;
    static constexpr uint32_t kEV_WALL_REFLECT = 0x20000;

    // State word.
    static constexpr uint32_t kST_LOCUS = 0x1;
    static constexpr uint32_t kST_MATRIX = 0x2;
    static constexpr uint32_t kST_SERVE = 0x4;
    static constexpr uint32_t kST_SHOT_20 = 0x20;
    static constexpr uint32_t kST_LOB = 0x40;
    static constexpr uint32_t kST_FLAT = 0x80;
    static constexpr uint32_t kST_SMASH = 0x100;
    static constexpr uint32_t kST_SERVE_NET = 0x200;
    static constexpr uint32_t kST_SE_WALL = 0x800;
    static constexpr uint32_t kST_SE_WALL2 = 0x1000;
    static constexpr uint32_t kST_SE_MESH = 0x2000;
    static constexpr uint32_t kST_SE_BAND = 0x4000;
    static constexpr uint32_t kST_SE_CORD = 0x8000;

    static tnsBallSetting setting_;
    static float shadow_[6];
    // Skeleton names of the four model slots.
    static const char* const kMODEL_NAMES[4];

    // The motion player a ball owns. A value copy of a ball (the replay's
    // snapshots) keeps the motion player it had and carries the motion's
    // state in motionBackup_ instead.
    class OwnedMotion {
    public:
        OwnedMotion() = default;
        OwnedMotion(const OwnedMotion&) {}
        OwnedMotion& operator=(const OwnedMotion&) { return *this; }
        OwnedMotion& operator=(sa_motion* p) {
            p_ = p;
            return *this;
        }
        sa_motion* operator->() const { return p_; }
        operator sa_motion*() const { return p_; }

    private:
        sa_motion* p_ = nullptr;
    };

    ball();
    ~ball();
    ball(const ball&) = default;
    ball& operator=(const ball&) = default;
    // A whole value copy of another ball's state, its motion's state
    // included; this ball's own motion player stays until rehashMotion.
    void copyState(const ball& from);

    // ---- life cycle and presentation ----
    void init(long number);
    void init_base();
    void finish();
    void set_model_no();
    void set_model_game() { slModel_mode_ = 0; }
    void set_model_game_shadow() { slModel_mode_ = 1; }
    void set_world_matrix(const _sSerial::_sMatrix34& m);
    void setRotate(_sSerial::_sVector3d v);
    void setMatrix();
    void draw();
    // The shadow's scale and alpha at a height.
    static void calcShadow(float y, float& scale, float& alpha);

    void initMotion();
    // The ball motion file's databases, count entries.
    void setMotionDatabase(vrl::AnimDatabase* const* table, long count) {
        ppMotionDatabase_ = table;
        slMotionDatabaseNum_ = table != nullptr ? count : 0;
    }
    vrl::AnimDatabase* const* getMotionDatabase() const { return ppMotionDatabase_; }
    void initMotionPerLoad();
    void finishMotion();
    void startMotion(long owner, long index, float frame, float speed, bool loop, float blend);
    void stopMotion();
    void updateMotion();
    bool isMotionPlaying() const;
    void rehashMotion();

    // ---- flight ----
    void calcLocus(_sSerial::_sVector3d p, _sSerial::_sVector3d v, bool netCheck);
    void calcLocus_main(long first, _sSerial::_sVector3d p, _sSerial::_sVector3d v, bool netCheck,
                        _sSerial::_sVector3d spin, float spinRate, long& netState, long& bound, long& remain,
                        bool& recalc);
    uint32_t calcLocusBoundCheck(long n, long netState, const _sSerial::_sVector3d& post,
                                 const _sSerial::_sVector3d& pre);
    void calcLocusNetCheck(_sSerial::_sVector3d* p, _sSerial::_sVector3d* v, long* netState, long bound);
    void checkWall(_sSerial::_sVector3d& p, _sSerial::_sVector3d& v, long& bound, long frame, long& remain,
                   long netState, bool netCheck, bool& recalc);
    void ballBoundRoll(const _sSerial::_sVector3d& v);
    void registBallLocusInfoAll();
    float getBallRollScalor(const _sSerial::_sVector3d& v) const;
    float calcBallRollRegist(const _sSerial::_sVector3d&) const { return kBALL_AIR_K; }
    void calcBallSpeed(_sSerial::_sVector3d& v) const;
    void setRecalcLocus_param(long frame, bool netCheck, const _sSerial::_sVector3d& spin, float spinRate,
                              long netState, long bound, long remain);
    void recalcLocus();

    void exec();
    void resetPos();
    void resetInfo();

    // ---- queries ----
    long getLocusTimeZLine(float z) const;
    const tnsBallLocus* getLocusPosZLine(float z) const;
    const tnsBallLocus* getLocusPosBoundPer(float p) const;
    const tnsBallLocus* getBallInfo() const { return &locus_[cursorIndex()]; }
    _sSerial::_sVector3d getBallSpeed() const { return getBallInfo()->vec; }
    _sSerial::_sVector3d getBall_pos_old() const { return getBall_pos_old(1); }
    _sSerial::_sVector3d getBall_pos_old(long n) const;
    float getBall_rad() const { return setting_.f[2]; }
    bool isHit_wall() const { return (ulState_ & (kST_SE_WALL | kST_SE_WALL2)) != 0; }
    long getBound_now() const;
    _sSerial::_sVector3d getBound_pos() const { return locus_[clampFrame(slBound_frame_[0])].pos; }
    _sSerial::_sVector3d getEnd_pos() const { return locus_[clampFrame(slBound_frame_[1])].pos; }
    bool isImpact() const { return ucImpact_ != 0; }
    bool isBlur() const { return ucBlur_ != 0; }
    // Null while empty.
    const tnsBallLocus* getLandmark(int i) const {
        return (i >= 0 && i < kLANDMARKS && slLandmark_[i] >= 0) ? &locus_[slLandmark_[i]] : nullptr;
    }

    // ---- shot solving ----
    void setGrav(float x);
    void setGravServe(float x, long type);
    void setSlice(float a, float rate, long type);
    float getMaxHigh(float vy) const;
    float getMaxVy(float h) const;
    void calcTargetVectorSpeed(_sSerial::_sVector3d& target, float speed, bool quarter);
    void calcTargetVectorHigh(_sSerial::_sVector3d& target, float height, uint32_t shotFlags, const tnsSwingData& swing,
                              uint32_t attr, const tnsPlayerData& roster, float timing, float hitterZ, float hitterX,
                              bool dropVolley, float dropStrength, long angleVolley, long cord);
    void calcTargetVectorVy(_sSerial::_sVector3d& target, float vy, bool netCheck, _sSerial::_sVector3d vIn,
                            uint32_t attr, bool shortTarget, bool dropVolley, float dropStrength, long angleVolley,
                            long cord, float miss, float timing);
    void calcMiss(float& miss, float& excess, _sSerial::_sVector3d vIn, long bounces, float timing,
                  const tnsSwingData& swing, const tnsPlayerData& roster, const _sSerial::_sVector3d& target,
                  float hitterX);
    bool calcReturnNetCheck(float vy, _sSerial::_sVector3d h, long cord) const;
    void calcTargetVectorNet(_sSerial::_sVector3d& target, float h);
    // |v| per frame as km/h, truncated.
    static long speedKmh(const _sSerial::_sVector3d& v);

    // ---- members (plain data: the replay copies whole balls) ----
    long slNo_ = 0;
    uint8_t ucActive_ = 0;
    long slModel_mode_ = 0;
    long slModel_[4] = {0, 0, 0, 0};
    _sSerial::_sVector3d vPos_{};
    _sSerial::_sMatrix34 mSpin_ = _sSerial::_sMatrix34::unit;
    _sSerial::_sMatrix34 mWorld_ = _sSerial::_sMatrix34::unit;
    // The ball motion file's databases (the motion loader's table).
    vrl::AnimDatabase* const* ppMotionDatabase_ = nullptr;
    long slMotionDatabaseNum_ = 0;
    OwnedMotion pMotion_;
    long slMotion_owner_ = -1;
    sa_motion::AnimBuff motionBackup_[kMOTION_BUFFERS] = {};
    uint8_t ucBlur_ = 0;
    long slFrame_ = 0;

    tnsBallLocus locus_[kLOCUS_MAX];
    int16_t zline_[kZLINE_MAX];
    float fCursor_ = 0.0f;
    long slLocus_num_ = 0;
    long slBound_frame_[2] = {0, 0};
    uint8_t ucBound_ = 0;
    long slNet_frame_ = -1;
    float fGrav_ = 9.8f;
    uint8_t ucSmash_ = 0;
    _sSerial::_sVector3d vSpin_{};
    float fSpin_rate_ = 0.0f;
    float fSlice_ = 0.0f;
    _sSerial::_sVector3d vShot_vec_{};
    _sSerial::_sVector3d vShot_pos_{};
    long slShot_num_ = 0;
    uint8_t ucHitter_ = 0;
    uint8_t ucHitter_now_ = 0;
    uint32_t ulState_ = 0x14;
    // Entry indices, -1 empty (indices, so that a value copy stays whole).
    long slLandmark_[kLANDMARKS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t ucImpact_ = 0;
    uint32_t ulAttr_ = 0;

    struct Recalc {
        long frame = 0;
        bool netCheck = false;
        _sSerial::_sVector3d spin{};
        float spinRate = 0.0f;
        long netState = 0;
        long bound = 0;
        long remain = 0;
    } recalc_;

private:
    long cursorIndex() const;
    static long clampFrame(long f) { return f < 0 ? 0 : (f >= kLOCUS_MAX ? kLOCUS_MAX - 1 : f); }
    void playSe_bound(const tnsBallLocus& e);
    void playSe_wall(const tnsBallLocus& prev);
    void judgeFault(uint32_t& bits) const;
    void setShotSpeedHud(bool serve);
};
