// PLACEHOLDER: the versus sides as far as the match reads them, until they
// land: the game master and the challenger (-1 none) and the side-to-slot
// mapping. Tests set the two sides directly.
#pragma once

#include "game/core/Tennis.h"

class vs {
public:
    long getGame_master() const { return master; }
    long getVs_player() const { return challenger; }
    bool isThere_game_master() const { return master != -1; }
    long getGame_master_plno() const { return getPlno(master); }
    long getVs_player_plno() const { return getPlno(challenger); }
    // Side 0 is slot 0; the other side is slot 2 in doubles, else slot 1.
    static long getPlno(long side) {
        if (side == 0) return 0;
        return g_pTennis != nullptr && g_pTennis->getGameType() == 2 ? 2 : 1;
    }
    static long getPlayer(long side) { return side == 0 ? 0 : 1; }

    // A versus match is requested; the current game's master no longer plays
    // or requests.
    bool isReq_vs_game() const { return req_vs_game; }
    bool isVs_stop() const { return vs_stop; }

    long master = -1;
    long challenger = -1;
    bool req_vs_game = false;
    bool vs_stop = false;
};
