// PLACEHOLDER: what the match hands to the HUD, kept here until it lands.
// Tests read and reset it.
#pragma once

#include <vector>

struct matchCalls {
    // hud::setEvent(n), in order.
    static inline std::vector<long> hudEvents;

    static void reset() { hudEvents.clear(); }
};
