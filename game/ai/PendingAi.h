// PLACEHOLDER: the computer players' learner owner that the game root object
// creates, until the computer players land.
#pragma once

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
};

// ---- start-up: the computer players' database has nothing to read yet ----
class player_ai {
public:
    static void initLoadDatabase() {}
    static bool execLoadDatabase() { return true; }
    // ---- players: the brain's calls, empty until the brain lands ----
    void exec() {}
    void setKey() {}
    void debug_draw() {}
    // ---- end of the players' block ----
};
