// PLACEHOLDER: the least motion player, until motion playback lands.
#pragma once

#include <cstdint>

namespace vrl {
class AnimDatabase;
}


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

    sa_motion(vrl::AnimDatabase* const* database, long buffers)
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
    vrl::AnimDatabase* const* database() const { return database_; }

private:
    vrl::AnimDatabase* const* database_;
    long buffers_;
    AnimBuff buff_[kMAX_BUFFERS];
};
