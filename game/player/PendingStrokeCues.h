// PLACEHOLDER: what a swing and a serve ask of the player's sounds, racket
// and card until they land: the voice before the impact, the racket sounds,
// the revenge test (false), the racket flip and the spin play style
// (false). Counted for the tests.
#pragma once

#include "game/player/PlayerRecords.h"

class player;

struct pendingStrokeCues {
    static inline long voices = 0;
    static inline long rackets = 0;
    static inline long flips = 0;
    static inline long serves = 0;
    static inline bool revenge = false;
    static inline bool spinStyle = false;

    static void playSe_ah(player&, const tnsSwingData&) { ++voices; }
    static void playSe_racket(player&, const tnsSwingData&) { ++rackets; }
    static bool isRevenge(const player&) { return revenge; }
    static void setRacketFlip(player&) { ++flips; }
    static void playSe_racket_serve(player&) { ++serves; }
    static bool isPlaystyle_spin(const player&) { return spinStyle; }
    static void reset() {
        voices = rackets = flips = serves = 0;
        revenge = spinStyle = false;
    }
};
