// PLACEHOLDER: the players' loaders, the roster and swing records by role and
// the least motion player, until their work lands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "src/serial/Math.h"

namespace vrl {
class AnimDatabase;
}


// ---- HUD and boards: the roster records' display names (first names, a
// blank, the surname, then the nation in parentheses) of characters 0 to 11;
// empty until the player database lands, tests fill them ----
struct tnsRosterName {
    static constexpr int kROSTER = 12;
    static inline std::string display[kROSTER];
};
// ---- end of the HUD block ----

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
    uint8_t reserved[120];
    // Handedness: +1 right-handed, -1 left-handed.
    int32_t slHand;
    uint8_t reserved2[12];
};
static_assert(sizeof(tnsPlayerData) == 188);
static_assert(offsetof(tnsPlayerData, slHand) == 172);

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
