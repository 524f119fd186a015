// What the card sequences ask of the player of each side (side n: player
// slot n). The game root answers from its players; game_data cannot reach
// them itself (the players link the card data).
#pragma once

#include <cstdint>

class CardPlayers {
public:
    virtual ~CardPlayers() = default;
    virtual bool isDecided_chartype(int32_t side) const = 0;
    virtual bool isUse_card(int32_t side) const = 0;
    virtual bool isPlay_end(int32_t side) const = 0;
    // Whether the card in use is to lose a play, and the marking that it did.
    virtual bool isDecrement_card_rest_num(int32_t side) const = 0;
    virtual void execDecrement_card_rest_num(int32_t side) = 0;
};
