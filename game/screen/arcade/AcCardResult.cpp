/*
 * Packs the results of a side into numbered messages without gaps: read fills the side, messages
 * orders what it holds, and show opens one line for each.
 */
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

int CardResult::messages(long side, int32_t (&out)[kLINES]) const {
    for (int32_t& m : out) m = 0;
    if (side < 0 || side > 1) return 0;
    int n = 0;
    const long r = ranking[side];
    // An absent result takes no line: ranking 0 with a new medal and a new style gives 4, 5, 0 and
    // the count 2. A ranking of 21 gives message 1, one of 20 gives message 2.
    if (r > 0) out[n++] = r > 20 ? 1 : 2;
    if (medal[side]) out[n++] = 4;
    if (style[side]) out[n++] = 5;
    return n;
}

void CardResult::show(long side) const {
    if (side < 0 || side > 1) return;
    cardManager* c = g_pTennis != nullptr ? g_pTennis->pCardManager_ : nullptr;
    CCardResultWindowManager* window = c != nullptr ? c->resultWindow() : nullptr;
    if (window == nullptr) return;
    const int32_t s = static_cast<int32_t>(side);
    int32_t shown[kLINES];
    const int n = messages(side, shown);
    for (int32_t line = 0; line < n; ++line) {
        // window_open counts from 1 and set_message_mode from 0, so the first message passes 1 and
        // then 0.
        window->window_open(s, line + 1);
        window->set_message_mode(s, shown[line], line, false);
    }
}

}  // namespace screen
