#include "game/screen/arcade/AcCardResult.h"

#include "game/core/Tennis.h"
#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/player/Player.h"

namespace screen {

void CardResult::read(long side, player& p) {
    if (side < 0 || side > 1) return;
    ranking[side] = p.checkWorld_ranking();
    medal[side] = p.isNew_medal_card();
    // Only when there is no new gear is the renewal asked.
    gear[side] = p.isNew_gear_card() || p.isRenew_gear_card();
    style[side] = p.isNew_playstyle();
}

void CardResult::show(long side) const {
    if (side < 0 || side > 1) return;
    cardManager* c = g_pTennis != nullptr ? g_pTennis->pCardManager_ : nullptr;
    CCardResultWindowManager* window = c != nullptr ? c->resultWindow() : nullptr;
    if (window == nullptr) return;
    const int32_t s = static_cast<int32_t>(side);
    int32_t line = 0;
    const long r = ranking[side];
    if (r > 0) {
        window->window_open(s, 1);
        window->set_message_mode(s, r > 20 ? 1 : 2, line, false);
        ++line;
    }
    if (medal[side]) {
        window->window_open(s, line + 1);
        window->set_message_mode(s, 4, line, false);
        ++line;
    }
    if (style[side]) {
        window->window_open(s, line + 1);
        window->set_message_mode(s, 5, line, false);
    }
}

}  // namespace screen
