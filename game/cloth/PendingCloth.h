// PLACEHOLDER: the cloth loader and manager that the game root object
// creates, until the cloth simulation lands.
#pragma once

class clothload {
public:
    void init() {}
    bool exec() { return true; }
};

class hClothManager {
public:
    explicit hClothManager(bool) {}
    // ---- match update: counted ----
    void init() { ++inits; }
    void exec() { ++execs; }
    void reset(int index) { last_reset = index; }
    // Recorded per slot; slot -1 switches every player.
    void setEnable(bool on, int slot) {
        for (int i = 0; i < 4; ++i)
            if (slot == -1 || slot == i) enabled[i] = on;
        ++enables;
    }
    bool enabled[4] = {false, false, false, false};
    long enables = 0;
    void finish() { ++finishes; }
    long inits = 0;
    long execs = 0;
    int last_reset = 0;
    long finishes = 0;
    // ---- end of the match update's block ----
};
