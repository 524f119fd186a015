// replay: shows the last two seconds of a point again. It records the
// simulation, not pictures: every 8 frames a value copy of the players on
// court, ball 0 and the officials, and every frame each player's key record,
// state flags and swing-search record, in a ring of 120 frames. Playback
// copies the oldest snapshot over the live objects and lets the ordinary
// match update run again on the logged inputs; around the last shot's first
// bounce it can switch to half speed. It also classifies each finished point
// to decide whether a replay is shown and how the replay camera films it.
// Game thread only.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

class player;
class ball;
class courtOfficial;
class courtOfficialManager;
class ma_motion;
struct tnsKeyRecord;
struct tnsSwingSearch;

class replay {
public:
    static constexpr float kNEAR_LINE_SPAN = 2.0f;
    static constexpr long kCNT_SLOW_MAX = 1;
    static constexpr float kSLOW_SPEED = 0.5f;
    static constexpr long kFRAMES = 120;
    static constexpr long kSNAP_INTERVAL = 8;
    static constexpr long kSLOTS = kFRAMES / kSNAP_INTERVAL;
    static constexpr long kPLAYERS = 4;
    static constexpr long kOFFICIALS = 17;
    // Frames played after the bounce before the replay ends.
    static constexpr long kAFTER_BOUND = 120;

    replay();
    ~replay();
    replay(const replay&) = delete;
    replay& operator=(const replay&) = delete;

    // ---- buffers ----
    void init();
    void alloc_mem();
    void free_mem();
    void finish() { free_mem(); }
    bool isAlloc() const { return bAlloc_; }

    // ---- recording ----
    void reset();
    void rec();
    void rec_key(long index);
    void rec_MoveFlag(long index);
    void rec_swing(long index);
    void setLast_ball_pos();
    _sSerial::_sVector3d getLast_ball_pos() const { return vLast_ball_pos_; }
    long getRec_count() const { return slRec_count_; }
    // The server's position of the live serve, which judges the serve's
    // bounce while the replay plays.
    void setServer_pos(const _sSerial::_sVector3d& p) { vServer_pos_ = p; }
    _sSerial::_sVector3d getServer_pos() const { return vServer_pos_; }

    // ---- playback ----
    void start();
    bool exec();
    void execSlow();
    void restore();
    void end_forced() { slAfter_bound_ = kAFTER_BOUND + 1; }
    void reverseFrame(long n);
    long getCntFrame() const { return slFrame_; }
    long getEndFrame() const { return slEnd_frame_; }
    bool isPlaying() const { return bPlay_; }
    // Logged inputs are in force (from start until the end frame).
    bool isResimulating() const { return bResim_; }
    bool isFrame_bound1() const { return slFrame_ == slBound_frame_; }
    long getFrame_bound1() const { return slBound_frame_; }
    _sSerial::_sVector3d getBound1_ball_pos() const {
        return slBound_frame_ >= 0 ? vBound_pos_ : vLast_ball_pos_;
    }
    long getReplay_type() const { return slReplay_type_; }
    long getFrames_played() const { return slPlayed_; }

    // The logged inputs of ring frame f of player slot i (f and i are
    // wrapped); null before alloc_mem.
    const tnsKeyRecord* getKey(long frame, long slot) const;
    uint32_t getMoveFlag(long frame, long slot) const;
    const tnsSwingSearch* getSwing(long frame, long slot) const;

    // ---- slow motion ----
    void startSlow() { slSlow_start_ = slFrame_; }
    void resetSlow();
    bool isSlow() const { return slSlow_count_ != 0 && bSlow_; }
    bool isSlow_seq() const { return bSlow_; }
    float getSlow_speed() const { return bSlow_ ? fSlow_speed_ : 1.0f; }
    // The slow-motion speed until the next exec sets it again (tests of
    // what follows the replay's speed).
    void setSlow_speed(float s) { fSlow_speed_ = s; }
    void setMotion_slow_speed();

    // ---- point classification ----
    void resetReplay_point();
    void calcReplay_point();
    bool isReplay_point() const;
    void setReplay_smash() { bSmash_ = true; }
    void setHight_volley() { bHigh_volley_ = true; }
    void setSmash_height(float h) { fSmash_height_ = h; }
    void setReplay_service_ace() { bService_ace_ = true; }
    void setReplay_drop() {}
    void setReplay_stroke_ace() { bStroke_ace_ = true; }
    void setReplay_swing() { bSwing_ = true; }
    void resetReplay_swing() { bSwing_ = false; }
    void calcService_ace_near_line(const _sSerial::_sVector3d& p);
    void calcOut_near_line(const _sSerial::_sVector3d& p);
    bool isSmash() const { return bSmash_; }
    bool isHigh_volley() const { return bHigh_volley_; }
    bool isService_ace() const { return bService_ace_; }
    bool isNear_line() const { return bNear_line_; }
    bool isStroke_ace() const { return bStroke_ace_; }
    bool isSwing() const { return bSwing_; }
    float getSmash_height() const { return fSmash_height_; }

private:
    void snapshot(long slot);
    void restoreSlot(long slot);
    // Ring frame f of the log, or -1 when nothing may be logged now.
    long logFrame(long index) const;

    bool bPlay_ = false;
    bool bAlloc_ = false;
    bool bResim_ = false;
    long slRec_count_ = 0;
    long slFrame_ = 0;
    long slEnd_frame_ = kFRAMES;
    long slAfter_bound_ = -1;
    player* pPlayer_ = nullptr;
    ball* pBall_ = nullptr;
    tnsKeyRecord* pKey_ = nullptr;
    uint32_t* pMoveFlag_ = nullptr;
    tnsSwingSearch* pSwing_ = nullptr;
    courtOfficialManager* pOfficialManager_ = nullptr;
    courtOfficial* pOfficial_ = nullptr;
    ma_motion* pOfficialMotion_ = nullptr;
    player* pSaved_ = nullptr;
    bool bSmash_ = false;
    bool bHigh_volley_ = false;
    float fSmash_height_ = 0.0f;
    bool bService_ace_ = false;
    bool bNear_line_ = false;
    bool bStroke_ace_ = false;
    bool bSwing_ = false;
    _sSerial::_sVector3d vLast_ball_pos_{};
    _sSerial::_sVector3d vServer_pos_{};
    float fLast_locus_frame_ = 0.0f;
    long slBound_frame_ = 0;
    _sSerial::_sVector3d vBound_pos_{};
    long slSlow_start_ = -1;
    bool bSlow_ = false;
    long slSlow_count_ = 0;
    long slSlow_max_ = kCNT_SLOW_MAX;
    float fSlow_speed_ = kSLOW_SPEED;
    long slPlayed_ = 0;
    long slReplay_type_ = 5;
    // The ring held 120 recorded frames at start; else playback runs from
    // frame 0 to the end frame only.
    bool bFull_ = false;
};
