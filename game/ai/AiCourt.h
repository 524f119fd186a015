// What the brain's files share of the court and the ball's flight: the
// court's measures, the sign rule (0 counts as positive), clamped reads of
// the flight and the crossing of a line with a depth. Internal to game_ai.
#pragma once

#include <cmath>

#include "game/ball/Ball.h"
#include "game/player/Player.h"
#include "src/serial/Math.h"

namespace aicourt {

constexpr float kHALF_WIDTH = 41.15f;
constexpr float kDOUBLES_HALF_WIDTH = 54.85f;
constexpr float kBASELINE = 118.85f;
constexpr float kSERVICE_LINE = 64.0f;
constexpr float kCOURT_LENGTH = 237.7f;

inline float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// The flight entry at index i, held inside the computed flight.
inline const tnsBallLocus& entryAt(const ball& b, long i) {
    long last = b.slLocus_num_ - 1;
    if (last >= ball::kLOCUS_MAX) last = ball::kLOCUS_MAX - 1;
    if (last < 0) last = 0;
    if (i > last) i = last;
    if (i < 0) i = 0;
    return b.locus_[i];
}

// The index of the flight's last entry.
inline long lastIndex(const ball& b) {
    const long n = b.slLocus_num_ < ball::kLOCUS_MAX ? b.slLocus_num_ : ball::kLOCUS_MAX;
    return n > 0 ? n - 1 : 0;
}

// The crossing index of depth z; the second bounce when the flight never
// crosses it.
inline long crossingIndex(const ball& b, float z) {
    const long t = b.getLocusTimeZLine(z);
    return t < 0 ? b.slBound_frame_[1] : t;
}

// The entry at the crossing of depth z (the second bounce when never).
inline const tnsBallLocus& entryAtDepth(const ball& b, float z) { return entryAt(b, crossingIndex(b, z)); }

// The x at which the line from p along d reaches depth z; p's x for a line
// that never changes depth.
inline float crossX(const _sSerial::_sVector3d& p, const _sSerial::_sVector3d& d, float z) {
    if (d.z == 0.0f) return p.x;
    return p.x + d.x * (z - p.z) / d.z;
}

// A frame count from a tuning value: whole frames toward zero; a value that
// is not a number counts 0 and the count stays within a day of frames, so
// any tuning file converts safely.
inline long toFrames(float v) {
    constexpr float kLIMIT = 5184000.0f;
    if (!(v == v)) return 0;
    if (v > kLIMIT) v = kLIMIT;
    if (v < -kLIMIT) v = -kLIMIT;
    return static_cast<long>(v);
}

// Length in x and z.
inline float lengthXZ(const _sSerial::_sVector3d& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The run record a player plays; null while it runs none.
inline const tnsRunData* currentRun(const player& p) {
    if (p.slRun < 0 || p.slRun >= player::kRUN_RECORDS) return nullptr;
    const tnsRunData* t = p.apRunData[p.slRun_table & 1];
    return &(t != nullptr ? t : player::aRunData)[p.slRun];
}

}  // namespace aicourt
