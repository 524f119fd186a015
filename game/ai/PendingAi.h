// PLACEHOLDER: the computer players' learner owner that the game root object
// creates, and the brain's difficulty inputs, until they land.
#pragma once

#include <cstdint>

#include "game/player/Player.h"
#include "src/serial/Math.h"

class ai_learn {
public:
    // ---- versus sides: the learner is told of each credit's player slot ----
    void initPerCredit(long plno) { last_credit_plno = plno; }
    long last_credit_plno = -1;
    // ---- end of the versus block ----
    // ---- match: told of outs and unreturned balls; they change nothing ----
    void execPerOut(long) {}
    void execPerNotUp(long) {}
    // ---- end of the match block ----
    // ---- match update: empty per match and per point; debug draw counted ----
    void exec() {}
    void initPerMatch() {}
    void initPerPoint() {}
    void debug_draw() { ++debug_draws; }
    long debug_draws = 0;
    // ---- end of the match update's block ----
    // ---- swings: told of each swing start and shot; they change nothing ----
    void execPerStartSwing(long) {}
    void execPerShot(long, float) {}
    void execPerServe(long) {}
    // ---- end of the swings' block ----
};

// ---- the brain's difficulty: the arcade run's stage, the current
// challenge record's level and mission, and the root's load-hold byte, until
// the screens and the root carry them. Tests set them ----
struct pendingAiRun {
    static inline long stage = 0;
    static inline long challenge_level = 0;
    static inline long challenge_mission = 0;
    static inline bool load_hold = false;
    static void reset() {
        stage = challenge_level = challenge_mission = 0;
        load_hold = false;
    }
};
// ---- end of the difficulty block ----
