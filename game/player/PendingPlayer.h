// PLACEHOLDER: the least of the players and their loaders that the game root
// object creates and calls, until the players land. Nothing here plays.
#pragma once

#include <cstdint>

#include "src/serial/Math.h"

namespace vrl {
class AnimDatabase;
}

class player {
public:
    virtual ~player() = default;
};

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
