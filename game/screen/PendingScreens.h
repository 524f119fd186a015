// PLACEHOLDER: the arcade ending's trophy call as the players' scripted
// events make it, until the ending screen lands.
#pragma once

#include <cstdint>
#include <vector>

#include "game/core/MtrLoop.h"
#include "src/serial/Math.h"

// ---- players: the arcade ending's trophy motion, recorded ----
class usrAcEndingLoop {
public:
    // The arcade manager's ending screen while the ending plays, else null.
    static inline usrAcEndingLoop* current = nullptr;
    void setTrophyAnimation(long slot, long index, float speed) {
        last_slot = slot;
        last_index = index;
        last_speed = speed;
        ++trophies;
    }
    long last_slot = -1;
    long last_index = -1;
    float last_speed = 0.0f;
    long trophies = 0;
};
// ---- end of the players' block ----

