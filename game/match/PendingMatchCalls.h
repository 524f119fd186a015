// PLACEHOLDER: what the match hands to the replay, the sound and the
// umpire's calls, and the part of ball 0 it reads and writes, kept here until
// those land. Tests read and reset it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Ball 0 as the match sees it: bounce count, smash flag (bit 0: the last
// shot was a smash), last hitter slot and state word (0x4: serve flight).
struct matchBall0 {
    uint8_t bound_num = 0;
    uint8_t smash = 0;
    uint8_t last_hitter = 0;
    uint32_t state = 0;
};

struct matchCalls {
    using Ball = matchBall0;
    static constexpr uint32_t kBALL_STATE_SERVE = 0x4;

    static inline Ball ball0{};
    // The umpire's call queue (setVoice), and the per-frame call step.
    static inline std::vector<long> voices;
    static inline long voiceSteps = 0;
    // replay::calcReplay_point, replay::resetReplay_swing; the replay plays.
    static inline long replayPoints = 0;
    static inline long replaySwings = 0;
    static inline bool replayPlaying = false;
    // sound::playSe(sheet, cue).
    static inline std::vector<std::pair<long, long>> sounds;

    static void reset() {
        ball0 = Ball{};
        voices.clear();
        voiceSteps = 0;
        replayPoints = 0;
        replaySwings = 0;
        replayPlaying = false;
        sounds.clear();
    }
};
