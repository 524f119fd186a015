// The events the match raised, in order, as the HUD received them: kept for
// tests, which read and reset it (the HUD itself keeps only the latest bits).
#pragma once

#include <vector>

struct matchCalls {
    // hud::setEvent(n), in order.
    static inline std::vector<long> hudEvents;

    static void reset() { hudEvents.clear(); }
};
