// PLACEHOLDER: the crowd as far as the game root object creates and calls
// it, until the court presentation lands.
#pragma once

#include <cstdint>

// ---- match update and replay: the crowd as far as the match update calls
// it ----

// A loader that reports done after `steps` steps (PLACEHOLDER for the
// loaders of the crowd and the officials until they land).
class PendingLoad {
public:
    void init() {
        ++inits;
        done = 0;
    }
    bool exec() {
        ++execs;
        return ++done >= steps;
    }
    void finish() { ++finishes; }
    long steps = 1;
    long done = 0;
    long inits = 0;
    long execs = 0;
    long finishes = 0;
};

class CAudience2DManager {
public:
    void init() { ++inits; }
    void finish() { ++finishes; }
    void make(bool, unsigned long kind) {
        ++makes;
        made_kind = static_cast<long>(kind);
    }
    void exec() { ++execs; }
    void draw() { ++draws; }
    long inits = 0;
    long finishes = 0;
    long makes = 0;
    long made_kind = -1;
    long execs = 0;
    long draws = 0;
};

class CAudience2DLoad : public PendingLoad {};
// ---- end of the match update's block ----
