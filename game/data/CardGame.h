// What the card sequences ask of the rest of the game: whether a side is in
// a game and lost its match, the game type, the screens' loop modes and the
// country the windows' texts follow. The game root answers when asked, from
// its versus sides, its match and its screens (game_data cannot reach them;
// they link the card data). The players' own facts come through CardPlayers.
#pragma once

#include <cstdint>

class CardGame {
public:
    virtual ~CardGame() = default;
    // The side is playing, stopped for a versus request or continuing.
    virtual bool isGameplaying(int32_t side) const = 0;
    // The match is decided and the side did not win it.
    virtual bool isLoser(int32_t side) const = 0;
    virtual int32_t getGameType() const = 0;
    // The menu screen's child loop mode; 0 outside the menu.
    virtual int32_t getMenuMode() const = 0;
    // The attract screen's child loop mode; 0 outside the attract mode.
    virtual int32_t getAdvMode() const = 0;
    virtual long getCountry() const = 0;
};
