// PLACEHOLDER: the computer players' learner owner that the game root object
// creates, until the computer players land.
#pragma once

class ai_learn {
public:
    // ---- match: told of outs and unreturned balls; they change nothing ----
    void execPerOut(long) {}
    void execPerNotUp(long) {}
    // ---- end of the match block ----
    // ---- match update: empty per match and per point; debug draw counted ----
    void initPerMatch() {}
    void initPerPoint() {}
    void debug_draw() { ++debug_draws; }
    long debug_draws = 0;
    // ---- end of the match update's block ----
};
