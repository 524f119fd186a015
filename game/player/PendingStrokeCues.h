// PLACEHOLDER: what a swing asks of the player's sounds and racket until
// they land: the voice before the impact, the racket sound, the revenge
// test (false) and the racket flip. Counted for the tests.
#pragma once

#include "game/player/PlayerRecords.h"

class player;

struct pendingStrokeCues {
    static inline long voices = 0;
    static inline long rackets = 0;
    static inline long flips = 0;
    static inline bool revenge = false;

    static void playSe_ah(player&, const tnsSwingData&) { ++voices; }
    static void playSe_racket(player&, const tnsSwingData&) { ++rackets; }
    static bool isRevenge(const player&) { return revenge; }
    static void setRacketFlip(player&) { ++flips; }
    static void reset() {
        voices = rackets = flips = 0;
        revenge = false;
    }
};
