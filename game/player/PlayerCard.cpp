// The card progress of the person who plays: the card record's reset and
// flags, the per-play charge bytes, the character decision, the end of a
// play and its calculation, medals, gear and the play-style offer.
#include <cstring>

#include "game/core/Vs.h"
#include "game/player/Player.h"
#include "game/player/PlayerCardWorld.h"

using namespace playercard;

namespace {

// Keeps one person's card data through a play: choosing the character, judging whether the play is
// over, then working out medals, gear and a play-style offer. calcCard_data does the closing work,
// and what it finds is parked in card_data as flag bits plus pending fields. The card-side queries
// (isNew_gear_card, isNew_playstyle and the like) read those, withdraw a flag whose offer no
// longer holds, and the setters (set_medal, set_gear, set_playstyle) store the answer and clear
// the pending state. Gear and style steps draw random numbers and advance counters, so
// calcCard_data is meant to run once per play.
constexpr long kCOMPUTER = 4;
constexpr long kRARE_STYLES = 56;
constexpr int8_t kSTYLE_PLAY_AFTER_CHANGE = -3;

// The range test comes first because shifting a 32-bit value by a negative amount or by 32 and
// more is undefined; such a bit simply reads as not set.
bool bitSet(uint32_t word, long bit) { return bit >= 0 && bit < 32 && (word & (1u << bit)) != 0; }

// Wear the counts include: model 0 but colour 8, models 1 and 10 in colours
// 0..7, models 2..9 in colours 2..8.
bool wearCounted(long model, long colour) {
    if (model == 0) return colour != 8;
    if (model == 1 || model == 10) return colour <= 7;
    return colour >= 2 && colour <= 8;
}

// Racket models 1 (colours 0..12) and 2 (0..11).
bool racketValid(long model, long colour) { return (model == 1 && colour <= 12) || (model == 2 && colour <= 11); }

// Owned gear in counting order: wear by model and colour, then model 1 and
// model 2 rackets. each(kind, gear) answers true to stop.
template <class Each>
void eachOwnedGear(const CARD_DATA& d, Each each) {
    // The order matters to isRenew_gear, which picks the n-th item of this walk, and the two
    // counting methods use the same walk so that their sum matches it. Kind 0 is wear and kind 1 a
    // racket.
    for (uint8_t m = 0; m <= 10; ++m)
        for (uint8_t c = 0; c <= 10; ++c)
            if (wearCounted(m, c) && bitSet(d.aulWear[m], c) && each(0, CARD_DATA::gear{m, c})) return;
    for (uint8_t m = 1; m <= 2; ++m)
        for (uint8_t c = 0; c <= 12; ++c)
            if (racketValid(m, c) && bitSet(d.aulRacket[m], c) && each(1, CARD_DATA::gear{m, c})) return;
}

long startRow(long character) {
    // Characters past the table's twelve start from row 0.
    return character >= 0 && character < 12 ? player::aucPlaystyle_start[character] : 0;
}

}  // namespace

void player::reset_card_data(CARD_DATA& data) { reset_card_data_defaults(&data); }

// Both copies are reset together, so the saved one cannot keep values of an earlier card.
void player::reset_card_data() {
    reset_card_data(card_data);
    reset_card_data(card_data_save);
}

// The starting style is the character number plus one, the same number calcNew_playstyle offers
// for the character's own row. Passing true counts it as a style change, so slChara must be set
// before this call.
void player::setUse_card() {
    card_data.ulCard_flag |= kCARD_USE;
    set_playstyle(static_cast<signed char>(slChara + 1), true);
}

// Types 0 and 2 share one byte, types 1 and 3 the other. Only the value 1 answers false;
// execDecrement_card_rest_num writes 0, after which this answers true for both types of that pair.
// Other types answer true.
bool player::isDecrement_card_rest_num() const {
    switch (gameType()) {
    case 0:
    case 2: return bCard_rest_singles != 1;
    case 1:
    case 3: return bCard_rest_vs != 1;
    default: return true;
    }
}

void player::execDecrement_card_rest_num() {
    const long type = gameType();
    if (type == 0 || type == 2) bCard_rest_singles = 0;
    if (type == 1 || type == 3) bCard_rest_vs = 0;
}

void player::decide_chartype() {
    // Written on each call, while the steps after the guard run once per decision: a second call
    // would otherwise count the play and adjust the ranking twice.
    card_data.slChara = slChara;
    if (bChartype_decided != 0) return;
    bChartype_decided = 1;
    if (backup* b = theBackup()) b->addSelect_player_buf(static_cast<int32_t>(vs::getPlayer(slPlno)), slChara);
    addPlay_num();
    subWorld_ranking_for_start();
    copyWorld_ranking_old();
}

// In challenge mode with type 0 or 2 the judge alone decides. Otherwise a lost match ends the play
// at once, while a won one ends it only if isGame_clear agrees.
bool player::isPlay_end() const {
    const bool clear = isGame_clear();
    const long type = gameType();
    if ((type == 0 || type == 2) && challengeMode()) return clear;
    const match* m = theMatch();
    if (m != nullptr && m->isMatch() && !m->isWinner(slPlno)) return true;
    return clear;
}

bool player::isGame_clear() const {
    if (slPlayer == kCOMPUTER) return false;
    if (challengeMode()) {
        // Needs a finished judge and a day counter above 3, so finishing on day 3 is not yet a
        // clear.
        const ch_match* judge = theJudge();
        return judge != nullptr && judge->isFinished() && judge->getCh_base().slDay > 3;
    }
    const match* m = theMatch();
    if (m == nullptr || !m->isMatch()) return false;
    const long round = m->getRound();
    const bool won = m->isWinner(slPlno);
    switch (gameType()) {
    // Winning round 4 clears only when no boss follows. Rounds 5 and 6 answer true whether or not
    // the match was won. Type 2 follows the same pattern two rounds earlier, with 2, 3 and 4.
    case 0: return (won && round == 4 && !m->isBoss()) || round == 5 || round == 6;
    case 2: return (won && round == 2 && !m->isBoss()) || round == 3 || round == 4;
    default: return false;
    }
}

void player::calcCard_data() {
    // During an event nothing on the card changes, not even the save time.
    if (eventRunning()) return;
    const match* m = theMatch();
    const long round = m != nullptr ? m->getRound() : 0;
    const bool won = m != nullptr && m->isWinner(slPlno);
    const long type = gameType();
    if (type == 2) {
        // Rounds 2 and 3 count a clear only when won. From round 4 on the clear counts even after
        // a loss, and a win adds the special clear too: winning round 3 adds one clear, losing
        // round 4 also adds one, winning round 4 adds both kinds.
        if (round < 4) {
            if (won && round > 1) addDoubles_clear();
        } else {
            if (won) addDoubles_clearsp();
            addDoubles_clear();
        }
    } else if (type == 0 && round > 5 && won) {
        addSingles_clearsp();
    }
    addWorld_ranking_for_save();
    calcWorld_ranking();
    if (isNew_medal()) card_data.ulCard_flag |= kCARD_NEW_MEDAL;
    long group = 0, grade = 0, reward = 0;
    unsigned long bit = 0;
    signed char kind = -1;
    CARD_DATA::gear gear{};
    // get_new_gear only finds the reward number; calcNew_gear turns it into a kind and a model and
    // colour. Renewal is tried only when no medal gear is due, so its counter does not advance in
    // a play that earns gear.
    if (get_new_gear(group, bit, grade, reward, kind, gear)) {
        calcNew_gear(reward, kind, gear, group, bit);
        card_data.ulCard_flag |= kCARD_NEW_GEAR;
    } else if (isRenew_gear()) {
        card_data.ulCard_flag |= kCARD_RENEW_GEAR;
    }
    calcNew_playstyle();
    card_data.ulSave_time = static_cast<uint32_t>(calendarNow());
}

// ---- medals ----

const player::tnsMedalData* player::firstMedal(bool gear) const {
    // Shared search behind the medal and gear queries. It returns the first row in table order
    // whose counter has reached the threshold and whose bit is not yet owned, so several due rows
    // come out one at a time as their bits are set. Gear has its own owned words, so a medal
    // already taken can still owe its gear.
    if (!isUse_card()) return nullptr;
    for (long g = 0; g < kMEDAL_GROUPS; ++g) {
        const uint32_t owned = gear ? card_data.aulMedal_gear[g] : card_data.aulMedal[g];
        for (const tnsMedalData& row : aMedalData_[g]) {
            if (row.slGroup == kMEDAL_END) break;
            // A row with reward 0 has no gear to give and is passed over in the gear search,
            // though it still counts as a medal.
            if (bitSet(owned, row.slBit) || (gear && row.slReward == 0)) continue;
            if (card_data.aulCount[row.slCounter] >= row.ulThreshold) return &row;
        }
    }
    return nullptr;
}

bool player::isNew_medal() const { return firstMedal(false) != nullptr; }

bool player::get_new_medal(long& group, unsigned long& bit, long& grade, long& reward) const {
    // On false the output arguments are left as they were, unlike get_new_gear, which zeroes them
    // first.
    const tnsMedalData* row = firstMedal(false);
    if (row == nullptr) return false;
    group = row->slGroup, bit = static_cast<unsigned long>(row->slBit), grade = row->slGrade, reward = row->slReward;
    return true;
}

bool player::isNew_medal_card() {
    if ((card_data.ulCard_flag & kCARD_NEW_MEDAL) == 0) return false;
    // The flag may outlive its cause, so it is checked against the table again and dropped when no
    // medal is due.
    if (isNew_medal()) return true;
    card_data.ulCard_flag &= ~kCARD_NEW_MEDAL;
    return false;
}

void player::set_medal(long group, unsigned long bit) {
    // The flag falls even if further medals are due or the group is out of range; isNew_medal_card
    // then answers false until calcCard_data raises it again.
    card_data.ulCard_flag &= ~kCARD_NEW_MEDAL;
    if (group >= 0 && group < kMEDAL_GROUPS && bit < 32) card_data.aulMedal[group] |= 1u << bit;
}

// A negative grade counts the owned medals of every grade.
long player::countMedals(long grade) const {
    long n = 0;
    for (long g = 0; g < kMEDAL_GROUPS; ++g)
        for (const tnsMedalData& row : aMedalData_[g]) {
            if (row.slGroup == kMEDAL_END) break;
            if (bitSet(card_data.aulMedal[g], row.slBit) && (grade < 0 || row.slGrade == grade)) ++n;
        }
    return n;
}

long player::getAll_medal_num() {
    long n = 0;
    for (const auto& group : aMedalData_)
        for (const tnsMedalData& row : group) {
            if (row.slGroup == kMEDAL_END) break;
            ++n;
        }
    return n;
}

// ---- gear ----

bool player::isNew_gear() const { return firstMedal(true) != nullptr; }

bool player::get_new_gear(long& group, unsigned long& bit, long& grade, long& reward, signed char& kind,
                          CARD_DATA::gear& gear) const {
    // kind and gear always come back zeroed here, even on true; they are filled by calcNew_gear
    // from the reward.
    group = grade = reward = 0;
    bit = 0;
    kind = 0;
    gear = {};
    const tnsMedalData* row = firstMedal(true);
    if (row == nullptr) return false;
    group = row->slGroup, bit = static_cast<unsigned long>(row->slBit), grade = row->slGrade, reward = row->slReward;
    return true;
}

bool player::calcNew_gear(long reward, signed char& kind, CARD_DATA::gear& gear, long group, unsigned long bit) {
    if (!isUse_card()) return false;
    // Reward 12 to 21 is colour 8 of models 0 to 9, so 15 gives model 3, colour 8. Reward 22 to 29
    // is model 10 in colours 0 to 7, so 24 gives colour 2.
    if (reward >= 12 && reward <= 21) {
        kind = 0, gear = {static_cast<uint8_t>(reward - 12), 8};
    } else if (reward >= 22 && reward <= 29) {
        kind = 0, gear = {10, static_cast<uint8_t>(reward - 22)};
    } else if (reward == 30) {
        // Any colour from 1 to 12 of racket model 1 except the one in use, so n is 11 or 12 and
        // the remainder below never divides by zero. Colours already owned stay in the draw.
        uint8_t colours[12];
        long n = 0;
        for (uint8_t c = 1; c <= 12; ++c)
            if (!(card_data.racket.model == 1 && card_data.racket.colour == c)) colours[n++] = c;
        kind = 1, gear = {1, colours[(randomDraw() & 0xFF) % n]};
    } else if (reward >= 31 && reward <= 37) {
        kind = 1, gear = {2, static_cast<uint8_t>(reward - 31)};
    } else {
        // Cells of the reward not sharing model or colour with the worn wear;
        // without one, the last cell of the reward.
        kind = 0, gear = {0, 0};
        CARD_DATA::gear qualifying[11 * 11];
        uint32_t n = 0;
        for (uint8_t m = 0; m <= 10; ++m)
            for (uint8_t c = 0; c <= 10; ++c) {
                // gear is overwritten by each matching cell, which leaves the last one as the
                // fallback. If the table has no such reward at all, model 0, colour 0 remains.
                if (aslWear_reward[m][c] != reward) continue;
                gear = {m, c};
                if (m != card_data.wear.model && c != card_data.wear.colour) qualifying[n++] = gear;
            }
        if (n > 0) gear = qualifying[randomDraw() % n];
    }
    // The offer stays pending on the card until set_gear. Group and bit travel with it so that
    // set_gear can mark the right medal row as paid out.
    card_data.scNew_gear_kind = kind;
    card_data.gearNew = gear;
    card_data.ulRenew_count = 0;
    card_data.slMedal_group = static_cast<int32_t>(group);
    card_data.ulMedal_bit = static_cast<uint32_t>(bit);
    return true;
}

bool player::isRenew_gear() {
    if (!isUse_card()) return false;
    // Despite its name this changes the card: every call counts one more play without gear, so
    // asking twice would bring the renewal forward.
    card_data.ulRenew_count = addSaturated(card_data.ulRenew_count, 1);
    const uint32_t count = card_data.ulRenew_count;
    if (count < 7) return false;
    const uint32_t r = randomDraw() % 100;
    // The chance grows with the count: about 20 percent at 7, 33 at 8, 50 at 9, and certain from
    // 10 on.
    const bool renew = (count == 7 && r < 20) || (count == 8 && r < 33) || (count == 9 && r < 50) || count >= 10;
    if (!renew) return false;
    const long wear = getGear_num();
    const long owned = wear + getRacket_num();
    // With nothing owned the count is kept, so a renewal can still come in a later play once there
    // is gear to renew.
    if (owned == 0) return false;
    card_data.ulRenew_count = 0;
    // This group tells set_gear that no medal row stands behind the gear, so it marks none.
    card_data.slMedal_group = kRENEW_GROUP;
    card_data.ulMedal_bit = 0;
    long x = static_cast<long>(randomDraw() % static_cast<uint32_t>(owned));
    // Walks x items past the start and takes the next. With 3 wear items and 2 rackets owned, x =
    // 3 passes the wear and picks the first racket.
    eachOwnedGear(card_data, [&](signed char kind, CARD_DATA::gear gear) {
        if (x-- != 0) return false;
        card_data.scNew_gear_kind = kind;
        card_data.gearNew = gear;
        return true;
    });
    return true;
}

// With no pending offer the arguments stay untouched. A damaged offer yields a plain default in
// the arguments but answers false and is removed from the card, so callers must test the result
// before using them.
bool player::getNew_gear_card(signed char& kind, CARD_DATA::gear& gear) {
    if (!isUse_card() || card_data.scNew_gear_kind < 0) return false;
    kind = card_data.scNew_gear_kind;
    gear = card_data.gearNew;
    bool valid = true;
    if (kind >= 2) {
        kind = 0, gear = {0, 0}, valid = false;
    } else if (kind == 0 && (gear.model > 10 || gear.colour > 10)) {
        gear = {0, 0}, valid = false;
    } else if (kind == 1 && !racketValid(gear.model, gear.colour)) {
        gear = {1, 0}, valid = false;
    }
    if (!valid) card_data.scNew_gear_kind = -1;
    return valid;
}

bool player::isNew_gear_card() {
    signed char kind = 0;
    CARD_DATA::gear gear{};
    const uint32_t need = kCARD_USE | kCARD_NEW_GEAR;
    if ((card_data.ulCard_flag & need) == need && getNew_gear_card(kind, gear)) return true;
    card_data.ulCard_flag &= ~kCARD_NEW_GEAR;
    return false;
}

bool player::isRenew_gear_card() {
    signed char kind = 0;
    CARD_DATA::gear gear{};
    const uint32_t need = kCARD_USE | kCARD_RENEW_GEAR;
    if ((card_data.ulCard_flag & need) == need && getNew_gear_card(kind, gear)) return true;
    // A false answer drops the new-gear flag as well, so isNew_gear_card has to be asked before
    // this one.
    card_data.ulCard_flag &= ~(kCARD_NEW_GEAR | kCARD_RENEW_GEAR);
    return false;
}

// wear_now puts the gear on; is_default leaves ownership and the medal mark alone. In every case
// the pending offer ends here and the renewal count restarts.
void player::set_gear(signed char kind, CARD_DATA::gear gear, bool wear_now, bool is_default) {
    if (wear_now) (kind == 1 ? card_data.racket : card_data.wear) = gear;
    if (!is_default) {
        // Only bits inside the owned-gear words.
        if (kind == 1 && gear.model < 3 && gear.colour < 32) card_data.aulRacket[gear.model] |= 1u << gear.colour;
        if (kind != 1 && gear.model < 11 && gear.colour < 32) card_data.aulWear[gear.model] |= 1u << gear.colour;
        // Marking the row keeps firstMedal from returning the same gear again. It must happen
        // before the group and bit are cleared below.
        const int32_t group = card_data.slMedal_group;
        if (group != kRENEW_GROUP && group >= 0 && group < kMEDAL_GROUPS && card_data.ulMedal_bit < 32)
            card_data.aulMedal_gear[group] |= 1u << card_data.ulMedal_bit;
    }
    card_data.scNew_gear_kind = -1;
    card_data.gearNew = {0, 0};
    card_data.slMedal_group = 0;
    card_data.ulMedal_bit = 0;
    card_data.ulCard_flag &= ~(kCARD_NEW_GEAR | kCARD_RENEW_GEAR);
    card_data.ulRenew_count = 0;
}

long player::getGear_num() const {
    long n = 0;
    // The comma expression adds to the count and then yields false, so the walk never stops early.
    eachOwnedGear(card_data, [&n](signed char kind, CARD_DATA::gear) { return (n += kind == 0 ? 1 : 0, false); });
    return n;
}

long player::getRacket_num() const {
    long n = 0;
    eachOwnedGear(card_data, [&n](signed char kind, CARD_DATA::gear) { return (n += kind == 1 ? 1 : 0, false); });
    return n;
}

// ---- play style ----

void player::calcNew_playstyle() {
    if (!isUse_card()) return;
    // An offer still waiting for an answer is only flagged again; the play is not counted and
    // nothing is drawn.
    if (card_data.scNew_playstyle >= 0) {
        card_data.ulCard_flag |= kCARD_NEW_PLAYSTYLE;
        return;
    }
    card_data.scPlaystyle_play = static_cast<int8_t>(card_data.scPlaystyle_play + 1);
    const long play = card_data.scPlaystyle_play;
    const long declined = card_data.scPlaystyle_decline;
    const uint32_t r = randomDraw() % 100;
    long tier = -1;
    if (declined <= 0) {
        // set_playstyle starts the count at -3 after a change and 0 after a refusal. After a
        // change the first possible offer is therefore the 8th play, at 50 percent; after a
        // refusal it is the 10th, at 30 percent.
        if (play > 4 && r <= 49) tier = 0;
    } else if (play > 9 && r <= 29) {
        if (declined <= 2) {
            // One refusal gives tier 1 and two give tier 2; from three on the tier is drawn.
            tier = declined;
        } else {
            // Upper bounds of tiers 0..3 by the draw; the rest is tier 4.
            static const uint32_t kBOUNDS[3][4] = {{19, 39, 59, 79}, {14, 29, 44, 69}, {14, 29, 44, 59}};
            const uint32_t* bounds = kBOUNDS[declined >= 5 ? 2 : declined - 3];
            const uint32_t r2 = randomDraw() % 100;
            tier = 4;
            // Going downward leaves the lowest tier whose bound covers the draw. With four
            // refusals the bounds are 14, 29, 44 and 69, so a draw of 20 ends at tier 1, 50 at
            // tier 3 and 80 stays at tier 4.
            for (long t = 3; t >= 0; --t)
                if (r2 <= bounds[t]) tier = t;
        }
    }
    if (tier < 0) return;
    // Rare styles start at 56, so the style held before stands in for them in the row search.
    const long style = card_data.scPlaystyle > 55 ? card_data.scPlaystyle_old : card_data.scPlaystyle;
    const long start = startRow(slChara);
    long row = start;
    // Styles up to 15 use the character's start row. Others look up their own row in the list, and
    // row 16 serves a style not found there.
    if (style > 15) {
        row = 16;
        for (long i = 0; i < 32; ++i)
            if (aucPlaystyle_list[i] == style) row = i;
    }
    long offer = 0;
    // The change counter stops at 12, so once reached this stays open: a 10 percent chance of one
    // of the styles 56 to 61.
    if (card_data.scPlaystyle_change >= 12 && randomDraw() % 100 <= 9) {
        offer = kRARE_STYLES + static_cast<long>(randomDraw() % 6);
    } else {
        // The table holds list positions, not styles. The start position stands for the
        // character's own style, slChara + 1; any other goes through the list.
        const long v = aucPlaystyle_offer[row][tier];
        offer = v == start ? slChara + 1 : aucPlaystyle_list[v];
    }
    card_data.scNew_playstyle = static_cast<int8_t>(offer);
    card_data.ulCard_flag |= kCARD_NEW_PLAYSTYLE;
}

bool player::isNew_playstyle() {
    const uint32_t need = kCARD_USE | kCARD_NEW_PLAYSTYLE;
    if ((card_data.ulCard_flag & need) != need) return false;
    // The unsigned cast turns -1 into 255, so one comparison covers both the empty and the too
    // large value.
    if (static_cast<uint8_t>(card_data.scNew_playstyle) <= kPLAYSTYLES - 1) return true;
    card_data.ulCard_flag &= ~kCARD_NEW_PLAYSTYLE;
    card_data.scNew_playstyle = -1;
    return false;
}

// True accepts a style, false refuses the pending one and ignores the style argument. Refusals are
// counted up to 10 and reset by acceptance; calcNew_playstyle reads them to choose its odds and
// tier.
void player::set_playstyle(signed char style, bool changed) {
    CARD_DATA& d = card_data;
    if (changed) {
        d.scPlaystyle_decline = 0;
        d.scPlaystyle_play = kSTYLE_PLAY_AFTER_CHANGE;
        // The old style must be kept before the new one overwrites it.
        d.scPlaystyle_old = d.scPlaystyle;
        d.scPlaystyle = style;
        if (d.scPlaystyle_change <= 11) ++d.scPlaystyle_change;
    } else {
        if (d.scPlaystyle_decline <= 9) ++d.scPlaystyle_decline;
        d.scPlaystyle_play = 0;
    }
    d.scNew_playstyle = -1;
    d.ulCard_flag &= ~kCARD_NEW_PLAYSTYLE;
}

bool player::isPlaystyle_spin() const {
    const long s = card_data.scPlaystyle;
    return (s >= 20 && s <= 23) || (s >= 30 && s <= 35) || (s >= 41 && s <= 45) || (s >= 51 && s <= 55);
}

// ---- the inserted card ----

const CARD_DATA& player::insertedCard() const {
    // Built once and shared, so the method can return a reference even when no card object exists.
    static const CARD_DATA blank = [] {
        CARD_DATA d;
        reset_card_data_defaults(&d);
        return d;
    }();
    const card* c = g_pTennis != nullptr ? g_pTennis->pCard_[slCard_side != 0 ? 1 : 0] : nullptr;
    return c != nullptr ? c->slotData[c->get_current_card_no()] : blank;
}

long player::getWorld_ranking_card() const {
    // Before the character decision the ranking comes from the inserted card; afterwards from the
    // old value held in the player's own data.
    return isDecided_chartype() ? card_data.slWorld_ranking_old : insertedCard().slWorld_ranking;
}
