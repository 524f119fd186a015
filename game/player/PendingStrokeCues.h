// PLACEHOLDER: what the swing, the serve and the run search ask of the
// player's sounds and footprints until they land: the voice before the
// impact, the racket sounds, the revenge test (false) and the footprint
// sounds. Counted for the tests.
#pragma once

#include "game/player/PlayerRecords.h"

class player;

struct pendingStrokeCues {
    static inline long voices = 0;
    static inline long rackets = 0;
    static inline long serves = 0;
    static inline long footprints[2] = {0, 0};
    static inline bool revenge = false;

    static void playSe_ah(player&, const tnsSwingData&) { ++voices; }
    static void playSe_racket(player&, const tnsSwingData&) { ++rackets; }
    static bool isRevenge(const player&) { return revenge; }
    static void playSe_racket_serve(player&) { ++serves; }
    static void setFootPrintSE(player&, long foot) { ++footprints[foot & 1]; }
    static void reset() {
        voices = rackets = serves = footprints[0] = footprints[1] = 0;
        revenge = false;
    }
};
