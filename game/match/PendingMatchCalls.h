// PLACEHOLDER: what the match hands to the HUD and the replay, kept here
// until those land. Tests read and reset it.
#pragma once

#include <vector>

struct matchCalls {
    // hud::setEvent(n), in order.
    static inline std::vector<long> hudEvents;
    // replay::calcReplay_point, replay::resetReplay_swing; the replay plays.
    static inline long replayPoints = 0;
    static inline long replaySwings = 0;
    static inline bool replayPlaying = false;

    static void reset() {
        hudEvents.clear();
        replayPoints = 0;
        replaySwings = 0;
        replayPlaying = false;
    }
};
