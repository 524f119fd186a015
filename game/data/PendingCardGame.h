// What the card sequences ask of the rest of the game until the screens are
// joined to them: whether a side plays and lost, the screens' loop modes and
// the country the windows' texts follow. The players' own facts come
// through CardPlayers.
#pragma once

#include <cstdint>

struct PendingCardGame {
    struct Side {
        bool plays = false;
        bool lost = false;
    };

    Side side[2];
    int32_t gameKind = 0;       // the root's game type, set every frame
    int32_t menuMode = 0;       // the menu screen's child loop mode
    int32_t advMode = 0;        // the attract screen's child loop mode
    long country = 0;           // the root's country, set before the card manager is made
};
