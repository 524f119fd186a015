// The card progress of a player on the headless root: each card is written
// as a card file's data by the card builder and decoded by the game's cipher
// and tag reader before the player takes it. Medals, gear, renewal and the
// play-style offer as one table of cases; the shared draws are seeded, and
// what a draw decides is checked over many seeds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "game/data/Card.h"
#include "game/data/CardCipher.h"
#include "game/match/Match.h"
#include "game/player/Player.h"
#include "game/player/PlayerManager.h"
#include "src/scene/Random.h"
#include "tests/game/match/MatchFixture.h"
#include "tests/support/CardBuilder.h"

namespace {

using Gear = std::pair<int, int>;
using testsupport::MatchTest;

// The record as player::reset_card_data leaves it, with no kCARD_USE set.
// WithoutACardNothingIsAwarded depends on that missing flag, so a test that wants awards has to go
// through carded().
CARD_DATA freshRecord() {
    CARD_DATA d;
    player::reset_card_data(d);
    return d;
}

// What the reader stack makes of a card written with this record.
CARD_DATA throughCard(const CARD_DATA& d) {
    testsupport::CardBuilder built("progress");
    built.game(d, 30);
    auto holder = std::make_unique<card>();
    // The built image is still enciphered here; the cipher below works on this copy, leaving the
    // builder's bytes alone.
    std::memcpy(holder->image[0], built.image().data(), card::kIMAGE_SIZE);
    CSerialDataConvert cipher;
    cipher.set_parameter(CSerialDataConvert::kTYPE_BLOCK, 6, 50);
    // The cipher is set up with the serial of this same image; a serial from another card would
    // not give the record back.
    cipher.set_card_serial(built.image().serial());
    // Decodes in place, source and target being the same buffer, and covers only the first
    // kCIPHER_SIZE bytes of the image.
    cipher.decode(holder->image[0], holder->image[0], card::kCIPHER_SIZE, card::kIMAGE_SIZE);
    // The tail past the enciphered part was not decoded. It is zeroed before the tag reader runs,
    // so the reader meets only decoded bytes or zeros.
    std::memset(holder->image[0] + card::kCIPHER_SIZE, 0, card::kIMAGE_SIZE - card::kCIPHER_SIZE);
    holder->decode_card_data_tag(0);
    return holder->slotData[0];
}

// A pair brings the ordering std::set needs and the equality EXPECT_EQ compares with, so drawn
// gear can be collected and matched as whole sets.
Gear gearOf(const CARD_DATA::gear& g) { return {g.model, g.colour}; }

// Fixture with a type 0 match whose slot 0 player takes the cards. The helpers overwrite that one
// player's card_data, so whatever else a test changes on the player, such as slChara, stays until
// it is put back.
class PlayerCardTest : public MatchTest {
public:
    void SetUp() override {
        MatchTest::SetUp();
        start({.type = 0, .master = 0});
    }
    // The player of slot 0 with this card in use.
    player& carded(const CARD_DATA& d) {
        player& p = pl(0);
        p.card_data = throughCard(d);
        // Set after the assignment because the decoded record replaces the whole of card_data,
        // flags included. Without the flag the award functions would all report nothing.
        p.card_data.ulCard_flag |= player::kCARD_USE;
        return p;
    }
    // Each seed's pending gear of a reward.
    std::set<Gear> gearsOf(CARD_DATA d, long reward, signed char* kindOut = nullptr) {
        // The record comes in by value on purpose: callers pass p.card_data itself, which the loop
        // below overwrites for every seed.
        std::set<Gear> seen;
        player& p = carded(d);
        // Enough seeds to meet each candidate. If 21 cells are equally likely, a given one is
        // missed with odds of about (20/21)^400, or 3e-9. The seeds are fixed, so the outcome is
        // the same on each run.
        for (unsigned long seed = 1; seed <= 400; ++seed) {
            _sRandom::initRandMT(seed);
            // Starts each seed from the same record; otherwise the pending gear left by the
            // previous draw would still be on the card.
            p.card_data = d;
            p.card_data.ulCard_flag |= player::kCARD_USE;
            signed char kind = -1;
            CARD_DATA::gear g{};
            EXPECT_TRUE(p.calcNew_gear(reward, kind, g, 3, 7));
            // The draw reports its result twice, through the out parameters and as the card's
            // pending gear, and the two have to agree.
            EXPECT_EQ(kind, p.card_data.scNew_gear_kind);
            EXPECT_EQ(gearOf(g), gearOf(p.card_data.gearNew));
            // Ends up holding the last seed's kind, so it says something only for a reward whose
            // kind does not vary with the draw.
            if (kindOut != nullptr) *kindOut = kind;
            seen.insert(gearOf(g));
        }
        return seen;
    }
};

// One row of the table. card edits a fresh record before it is written to the card image; check
// runs on the player after the record has been read back and put in use, and gets the fixture so
// that it can call gearsOf.
struct ProgressCase {
    const char* name;
    std::function<void(CARD_DATA&)> card;
    std::function<void(PlayerCardTest&, player&)> check;
};

// Every model paired with every colour: seven models and three colours give 21 cells.
std::set<Gear> cells(std::initializer_list<int> models, std::initializer_list<int> colours) {
    std::set<Gear> out;
    for (int m : models)
        for (int c : colours) out.insert({m, c});
    return out;
}

// Every offer over the seeds, from a card set up by the case.
std::set<int> offers(player& p, CARD_DATA d) {
    std::set<int> seen;
    for (unsigned long seed = 1; seed <= 300; ++seed) {
        _sRandom::initRandMT(seed);
        // calcNew_playstyle moves the card's play-style fields, so each seed begins again from the
        // caller's copy. Taking d by value allows p.card_data to be passed in.
        p.card_data = d;
        p.card_data.ulCard_flag |= player::kCARD_USE;
        p.calcNew_playstyle();
        // A negative value means that this seed brought no offer. The set therefore shows which
        // styles can be offered, not how often, and an empty set means none came up.
        if (p.card_data.scNew_playstyle >= 0) seen.insert(p.card_data.scNew_playstyle);
    }
    return seen;
}

// The cases share one match and one player but each gets its own fresh record. Whatever a check
// changes outside card_data has to be restored by that check, as the slChara cases do.
const ProgressCase kProgressCases[] = {
    {"fresh card", [](CARD_DATA&) {},
     [](PlayerCardTest&, player& p) {
         EXPECT_STREQ("noname", p.card_data.acName);
         EXPECT_EQ(999, p.card_data.slWorld_ranking);
         EXPECT_EQ(999, p.card_data.slWorld_ranking_old);
         EXPECT_EQ(0, p.card_data.scPlaystyle);
         EXPECT_EQ(-1, p.card_data.scNew_playstyle);
         EXPECT_EQ(-1, p.card_data.scPlaystyle_old);
         EXPECT_EQ(-1, p.card_data.scNew_gear_kind);
         EXPECT_FALSE(p.isNew_medal());
         EXPECT_FALSE(p.isNew_gear());
         EXPECT_EQ(0, p.getTotal_medal_num());
         // A static count over the medal table, independent of what this card has earned.
         EXPECT_EQ(236, player::getAll_medal_num());
         signed char kind = 0;
         CARD_DATA::gear g{};
         EXPECT_FALSE(p.getNew_gear_card(kind, g));
     }},
    {"a counter one short of its threshold, then at it",
     [](CARD_DATA& d) { d.aulCount[3] = 99; },
     [](PlayerCardTest&, player& p) {
         EXPECT_FALSE(p.isNew_medal());
         p.card_data.aulCount[3] = 100;
         long group = -1, grade = -1, reward = -1;
         // The starting values are ones the expected row does not have, so the checks below also
         // prove that each out parameter was written.
         unsigned long bit = 99;
         ASSERT_TRUE(p.get_new_medal(group, bit, grade, reward));
         // Counter 3's first row follows counter 2's eight in group 1.
         EXPECT_EQ(1, group);
         EXPECT_EQ(8u, bit);
         EXPECT_EQ(0, grade);
         EXPECT_EQ(0, reward);
     }},
    {"two medals in order, then the counts",
     [](CARD_DATA& d) {
         // Counter 2 is filled before counter 0, yet the medals come out by group and bit: both
         // rows of counter 0 first, then group 1.
         d.aulCount[2] = 100;
         d.aulCount[0] = 200;
     },
     [](PlayerCardTest&, player& p) {
         const std::pair<long, unsigned long> expected[] = {{0, 0}, {0, 1}, {1, 0}};
         for (const auto& [g, b] : expected) {
             long group = -1, grade = -1, reward = -1;
             unsigned long bit = 99;
             ASSERT_TRUE(p.get_new_medal(group, bit, grade, reward));
             EXPECT_EQ(g, group);
             EXPECT_EQ(b, bit);
             // Marking the medal as given is what lets the next call move on; without it the same
             // row would still be the first one waiting.
             p.set_medal(group, bit);
         }
         EXPECT_FALSE(p.isNew_medal());
         EXPECT_EQ(3, p.getTotal_medal_num());
         EXPECT_EQ(3, p.getBronze_medal_num());
         EXPECT_EQ(0, p.getSilver_medal_num() + p.getGold_medal_num());
     }},
    {"a medal shown whose gear is not handed out still gives its reward",
     [](CARD_DATA& d) {
         // The counter has reached its row and the medal bit is set, but aulMedal_gear is still
         // empty. Medals and their gear are tracked in separate words, so the gear can be due when
         // no medal is.
         d.aulCount[0] = 100;
         d.aulMedal[0] = 1;
     },
     [](PlayerCardTest&, player& p) {
         EXPECT_FALSE(p.isNew_medal());
         long group = -1, grade = -1, reward = -1;
         unsigned long bit = 99;
         signed char kind = -1;
         CARD_DATA::gear g{};
         ASSERT_TRUE(p.get_new_gear(group, bit, grade, reward, kind, g));
         EXPECT_EQ(0, group);
         EXPECT_EQ(0u, bit);
         EXPECT_EQ(1, reward);
     }},
    {"reward 30 with racket {1, 5}: the other eleven colours",
     [](CARD_DATA& d) { d.racket = {1, 5}; },
     [](PlayerCardTest& t, player& p) {
         // Only the racket in use is changed on the card, and only that exact cell drops out of
         // the draw: twelve colours of model 1 less colour 5.
         std::set<Gear> want = cells({1}, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12});
         signed char kind = -1;
         EXPECT_EQ(want, t.gearsOf(p.card_data, 30, &kind));
         EXPECT_EQ(1, kind);
     }},
    {"reward 30 with racket {2, 5}: any colour 1..12",
     [](CARD_DATA& d) { d.racket = {2, 5}; },
     [](PlayerCardTest& t, player& p) {
         // Colour 5 stays in the draw because a cell is left out only when model and colour both
         // match the racket in use, and here the model is 2.
         EXPECT_EQ(cells({1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), t.gearsOf(p.card_data, 30));
     }},
    {"reward 1 with wear {3, 4}: 21 cells",
     [](CARD_DATA& d) { d.wear = {3, 4}; },
     [](PlayerCardTest& t, player& p) {
         const std::set<Gear> seen = t.gearsOf(p.card_data, 1);
         // Each of these cells differs from the worn {3, 4} in both model and colour: seven models
         // by three colours.
         EXPECT_EQ(cells({2, 4, 5, 6, 7, 8, 9}, {2, 3, 5}), seen);
         EXPECT_EQ(21u, seen.size());
     }},
    {"reward 4 with wear {0, 6}: none qualifies, the last scanned",
     [](CARD_DATA& d) { d.wear = {0, 6}; },
     [](PlayerCardTest& t, player& p) { EXPECT_EQ((std::set<Gear>{{1, 6}}), t.gearsOf(p.card_data, 4)); }},
    {"rewards of fixed gear",
     [](CARD_DATA&) {},
     [](PlayerCardTest& t, player& p) {
         // A set of one over 400 seeds shows that the draw has no say in these rewards.
         EXPECT_EQ((std::set<Gear>{{3, 8}}), t.gearsOf(p.card_data, 15));
         EXPECT_EQ((std::set<Gear>{{10, 2}}), t.gearsOf(p.card_data, 24));
         EXPECT_EQ((std::set<Gear>{{2, 6}}), t.gearsOf(p.card_data, 37));
         EXPECT_EQ((std::set<Gear>{{0, 0}}), t.gearsOf(p.card_data, 9));  // no wear of its own
     }},
    {"renewal: nothing after 6 saves, always at the 10th",
     [](CARD_DATA& d) { d.aulWear[4] = 1u << 5; },
     [](PlayerCardTest&, player& p) {
         const CARD_DATA start = p.card_data;
         // No seed is set here, because the first six saves must give nothing whatever the random
         // state is. Each call counts as one save.
         for (int i = 0; i < 6; ++i) EXPECT_FALSE(p.isRenew_gear()) << i;
         EXPECT_EQ(6u, p.card_data.ulRenew_count);
         for (unsigned long seed = 1; seed <= 50; ++seed) {
             _sRandom::initRandMT(seed);
             p.card_data = start;
             // The call itself adds one, so 9 becomes the tenth save, where the renewal no longer
             // depends on the draw. All fifty seeds must agree.
             p.card_data.ulRenew_count = 9;
             ASSERT_TRUE(p.isRenew_gear());
             EXPECT_EQ(0u, p.card_data.ulRenew_count);
             // This group value marks the pending gear as a renewal rather than the reward of a
             // medal row.
             EXPECT_EQ(player::kRENEW_GROUP, p.card_data.slMedal_group);
             EXPECT_EQ(0, p.card_data.scNew_gear_kind);
             // The card owns this cell besides the {0, 0} a fresh record starts with. Since {0, 0}
             // is not up for renewal, {4, 5} is the sole candidate.
             EXPECT_EQ(Gear(4, 5), gearOf(p.card_data.gearNew));
         }
     }},
    {"renewal never without gear: the count keeps rising",
     [](CARD_DATA& d) {
         d.ulRenew_count = 20;
         d.aulWear[0] = 1u << 8;  // a cell the counts leave out
     },
     [](PlayerCardTest&, player& p) {
         EXPECT_FALSE(p.isRenew_gear());
         // The count goes back to zero only when a renewal really happens, so with nothing to
         // renew it passes 10 and keeps on.
         EXPECT_EQ(21u, p.card_data.ulRenew_count);
         EXPECT_EQ(-1, p.card_data.scNew_gear_kind);
     }},
    {"counts 82 and 25 with everything owned",
     [](CARD_DATA& d) {
         // Sets bits for cells that no gear has as well, so the counts must check each bit against
         // the real gear and not just add up set bits.
         for (uint32_t& w : d.aulWear) w = 0xFFFFFFFF;
         for (uint32_t& r : d.aulRacket) r = 0xFFFFFFFF;
     },
     [](PlayerCardTest&, player& p) {
         EXPECT_EQ(82, p.getGear_num());
         EXPECT_EQ(25, p.getRacket_num());
         EXPECT_EQ(82, player::getGear_num_max());
         EXPECT_EQ(25, player::getRacket_num_max());
     }},
    {"taking a reward's gear marks the row's gear bit and resets the pending gear",
     [](CARD_DATA& d) { d.aulCount[24] = 25; },
     [](PlayerCardTest&, player& p) {
         // Finds the row that counter 24 has reached and leaves its gear pending on the card,
         // which is what getNew_gear_card then hands over.
         p.calcCard_data();
         ASSERT_TRUE(p.isNew_gear_card());
         signed char kind = -1;
         CARD_DATA::gear g{};
         ASSERT_TRUE(p.getNew_gear_card(kind, g));
         p.set_gear(kind, g, true);
         // The row that earned the gear is marked as paid out, so isNew_gear below no longer finds
         // it. The row sits in group 8, bit 1.
         EXPECT_EQ(1u << 1, p.card_data.aulMedal_gear[8]);
         EXPECT_EQ(gearOf(g), gearOf(p.card_data.wear));
         // Ownership is one word per model with one bit per colour: wear {4, 5} would be bit 5 of
         // aulWear[4].
         EXPECT_NE(0u, p.card_data.aulWear[g.model] & (1u << g.colour));
         EXPECT_EQ(-1, p.card_data.scNew_gear_kind);
         EXPECT_FALSE(p.isNew_gear_card());
         EXPECT_FALSE(p.isNew_gear());
     }},
    {"gear outside the owned words is not marked",
     [](CARD_DATA&) {},
     [](PlayerCardTest&, player& p) {
         const CARD_DATA before = p.card_data;
         // set_gear takes the group and bit from the card, not from its arguments, so they are
         // laid down again before each call.
         p.card_data.slMedal_group = player::kRENEW_GROUP;
         p.set_gear(1, {7, 3}, false);
         p.card_data.slMedal_group = player::kRENEW_GROUP;
         // Colour 40 cannot be a bit of a 32-bit word, and shifting by it would be undefined in
         // C++, so the range check has to come before the shift.
         p.set_gear(0, {11, 40}, false);
         p.card_data.slMedal_group = 40;
         p.card_data.ulMedal_bit = 3;
         p.set_gear(0, {0, 0}, false);
         p.card_data.slMedal_group = 2;
         // Here the group is in range and the bit is not, the reverse of the call before, so each
         // limit is tried on its own.
         p.card_data.ulMedal_bit = 40;
         p.set_gear(1, {0, 0}, false);
         EXPECT_EQ(0, std::memcmp(before.aulMedal_gear, p.card_data.aulMedal_gear, sizeof before.aulMedal_gear));
         // Only the {0, 0} that a fresh record already owns remains set, for wear and for racket
         // alike.
         EXPECT_EQ(1u, p.card_data.aulWear[0]);
         EXPECT_EQ(1u, p.card_data.aulRacket[0]);
         EXPECT_EQ(0u, p.card_data.aulRacket[1] | p.card_data.aulRacket[2]);
         EXPECT_EQ(before.ulRenew_count, p.card_data.ulRenew_count);
     }},
    {"pending rackets: {1, 12} and {2, 11} kept, {2, 12} and model 3 dropped",
     [](CARD_DATA&) {},
     [](PlayerCardTest&, player& p) {
         const std::pair<Gear, bool> pending[] = {
             {{1, 12}, true}, {{2, 11}, true}, {{1, 0}, true}, {{2, 12}, false}, {{3, 0}, false}, {{0, 4}, false},
         };
         for (const auto& [gear, kept] : pending) {
             p.card_data.scNew_gear_kind = 1;
             p.card_data.gearNew = {static_cast<uint8_t>(gear.first), static_cast<uint8_t>(gear.second)};
             signed char kind = -1;
             CARD_DATA::gear g{};
             EXPECT_EQ(kept, p.getNew_gear_card(kind, g)) << gear.first << "," << gear.second;
             // Refused gear is also taken off the card, the kind going back to -1, so it is not
             // asked about again. Kept gear stays pending until set_gear takes it.
             EXPECT_EQ(kept ? 1 : -1, p.card_data.scNew_gear_kind);
             if (kept) {
                 EXPECT_EQ(gear, gearOf(g));
             }
         }
         p.card_data.scNew_gear_kind = 0;
         p.card_data.gearNew = {10, 11};
         signed char kind = -1;
         CARD_DATA::gear g{};
         EXPECT_FALSE(p.getNew_gear_card(kind, g));
         // Kinds are 0 for wear and 1 for racket; a value beyond those is refused whatever the
         // pending cell holds.
         p.card_data.scNew_gear_kind = 2;
         EXPECT_FALSE(p.getNew_gear_card(kind, g));
     }},
    {"the play count starts at -3 after a change: no offer before the 8th save",
     [](CARD_DATA& d) { d.scPlaystyle = 5; },
     [](PlayerCardTest&, player& p) {
         // Accepting moves the style in use, 5, to scPlaystyle_old, counts one change and puts the
         // play count below zero, which delays the next offer.
         p.set_playstyle(24, true);
         EXPECT_EQ(-3, p.card_data.scPlaystyle_play);
         EXPECT_EQ(5, p.card_data.scPlaystyle_old);
         EXPECT_EQ(1, p.card_data.scPlaystyle_change);
         for (unsigned long seed = 1; seed <= 40; ++seed) {
             _sRandom::initRandMT(seed);
             CARD_DATA d = p.card_data;
             // A new player for each seed, given nothing but the card record, so no earlier seed's
             // saves carry over.
             player q;
             q.card_data = d;
             long first = 0;
             for (long save = 1; save <= 40 && first == 0; ++save) {
                 q.calcNew_playstyle();
                 if (q.card_data.scNew_playstyle >= 0) first = save;
             }
             // first stays 0 when forty saves bring no offer, and 0 fails this check too. It
             // therefore demands both that no offer comes early and that one does come within
             // forty saves.
             EXPECT_GE(first, 8) << seed;
         }
     }},
    {"ten declines stay at ten",
     [](CARD_DATA&) {},
     [](PlayerCardTest&, player& p) {
         // Twelve declines go in and ten are counted: the field stops at 10.
         for (int i = 0; i < 12; ++i) p.set_playstyle(9, false);
         EXPECT_EQ(10, p.card_data.scPlaystyle_decline);
         EXPECT_EQ(0, p.card_data.scPlaystyle_play);
         // The d ≥ 5 tiers of row 0 for character 0: positions 1, 12, 4, 8, 16.
         CARD_DATA d = p.card_data;
         d.scPlaystyle_play = 20;
         EXPECT_EQ((std::set<int>{17, 46, 24, 36, 20}), offers(p, d));
     }},
    {"a rare style offers from the style before it",
     [](CARD_DATA& d) {
         d.scPlaystyle = 57;
         d.scPlaystyle_old = 24;  // position 4 of the list
         d.scPlaystyle_play = 10;
     },
     [](PlayerCardTest&, player& p) {
         EXPECT_TRUE(p.isPlaystyle_rare());
         // Tier 0 of row 4 is position 5: style 27.
         EXPECT_EQ((std::set<int>{27}), offers(p, p.card_data));
     }},
    {"offers by row and tier; the character's own style where the entry is its start row",
     [](CARD_DATA& d) {
         d.scPlaystyle = 2;
         d.scPlaystyle_play = 10;
     },
     [](PlayerCardTest&, player& p) {
         p.slChara = 3;  // start row 4; its tier 0 is position 5 (27)
         // Style 2 does not settle the row by itself: the same card gives 27 for character 3 and
         // 38 for character 11, so the row comes from the character.
         EXPECT_EQ((std::set<int>{27}), offers(p, p.card_data));
         p.slChara = 11;  // start row 8; tier 0 is position 9 (38)
         EXPECT_EQ((std::set<int>{38}), offers(p, p.card_data));
         CARD_DATA d = p.card_data;
         d.scPlaystyle = 40;  // position 11: tier 0 is position 0
         // Characters 0 and 5 start at position 0, so landing there gives them their own style,
         // slChara + 1: 1 and 6. Character 1 starts elsewhere and gets the style listed at
         // position 0, which is 16.
         const std::pair<int32_t, int> own[] = {{0, 1}, {5, 6}, {1, 16}};
         for (const auto& [chara, offer] : own) {
             p.slChara = chara;
             EXPECT_EQ((std::set<int>{offer}), offers(p, d)) << chara;
         }
         p.slChara = 0;
         d.scPlaystyle = 17;  // position 1: tier 0 is position 2 (18)
         EXPECT_EQ((std::set<int>{18}), offers(p, d));
         d.scPlaystyle = 49;  // position 14: tier 0 is position 15 (50)
         EXPECT_EQ((std::set<int>{50}), offers(p, d));
         d.scPlaystyle = 27;  // position 5: tier 0 is position 6 (28)
         EXPECT_EQ((std::set<int>{28}), offers(p, d));
         // With this many changes the six rare styles join the draw beside the regular offer 28,
         // which makes seven in all.
         d.scPlaystyle_change = 12;
         const std::set<int> rare = offers(p, d);
         EXPECT_EQ(1u, rare.count(28));
         for (int s : {56, 57, 58, 59, 60, 61}) EXPECT_EQ(1u, rare.count(s)) << s;
         EXPECT_EQ(7u, rare.size());
     }},
    {"characters past the start table start from row 0",
     [](CARD_DATA& d) { d.scPlaystyle_play = 10; },
     [](PlayerCardTest&, player& p) {
         // These characters have no entry in the start table, so the lookup must fall back to row
         // 0 rather than index with them. Tier 0 of that row is position 1, style 17.
         for (int32_t c : {12, 13, 14}) {
             p.slChara = c;
             EXPECT_EQ((std::set<int>{17}), offers(p, p.card_data)) << c;
         }
         // Put back because the player outlives the case and other cases count on character 0.
         p.slChara = 0;
     }},
};

TEST_F(PlayerCardTest, ProgressEdgeCases) {
    // The cases run inside one test. A failing ASSERT in a check leaves only that lambda, so the
    // loop still goes on to the next case, and SCOPED_TRACE names the one that failed.
    for (const ProgressCase& c : kProgressCases) {
        SCOPED_TRACE(c.name);
        CARD_DATA d = freshRecord();
        // Must come before carded(), which writes the record to the card image; edits made to d
        // afterwards would not reach the player.
        c.card(d);
        player& p = carded(d);
        c.check(*this, p);
    }
}

// Fills the record with counts that would earn medals, gear and a renewal, but leaves kCARD_USE
// off, so that flag alone has to hold everything back.
TEST_F(PlayerCardTest, WithoutACardNothingIsAwarded) {
    player& p = pl(0);
    p.card_data = freshRecord();
    p.card_data.aulCount[0] = 1000;
    p.card_data.ulRenew_count = 50;
    p.card_data.aulWear[3] = 0xFF;
    EXPECT_FALSE(p.isNew_medal());
    EXPECT_FALSE(p.isNew_gear());
    EXPECT_FALSE(p.isRenew_gear());
    signed char kind = 0;
    CARD_DATA::gear g{};
    EXPECT_FALSE(p.calcNew_gear(30, kind, g, 0, 0));
    p.calcNew_playstyle();
    EXPECT_EQ(-1, p.card_data.scNew_playstyle);
    EXPECT_EQ(-1, p.get_new_playstyle());
    // With no card there is nothing to enter, so both steps count as done. A card in use starts
    // with name entry unfinished, as FlagsAndChargeBytes shows.
    EXPECT_TRUE(p.isName_entry_finish());
    EXPECT_TRUE(p.isGear_color_finish());
    p.addPlay_num();
    EXPECT_EQ(1000u, p.card_data.aulCount[0]);
}

TEST_F(PlayerCardTest, FlagsAndChargeBytes) {
    player& p = carded(freshRecord());
    EXPECT_FALSE(p.isName_entry_finish());
    p.setName_entry_finish();
    p.setGear_color_finish();
    EXPECT_TRUE(p.isName_entry_finish() && p.isGear_color_finish());
    p.card_data.ulCard_flag |= player::kCARD_NEW_MEDAL | player::kCARD_NEW_GEAR | player::kCARD_RENEW_GEAR |
                               player::kCARD_NEW_PLAYSTYLE;
    p.clearFlag_for_continue();
    // Compares the whole flag word: the new-medal, new-gear and new-play-style flags go, while the
    // renewal flag and the finished entry steps survive a continue.
    EXPECT_EQ(player::kCARD_USE | player::kCARD_NAME_ENTRY | player::kCARD_GEAR_COLOR | player::kCARD_RENEW_GEAR,
              p.card_data.ulCard_flag);
    p.setUsed_card();
    EXPECT_TRUE(p.isUsed_card());
    p.resetUse_card();
    EXPECT_FALSE(p.isUse_card());

    // Per game type: the byte it charges, and which byte it asks about.
    const struct {
        long type;
        bool singlesByte;
    } kinds[] = {{0, true}, {2, true}, {1, false}, {3, false}};
    // Types 0 and 2 charge the singles byte, 1 and 3 the other. A byte is 1 while its charge is
    // still to be taken and 0 afterwards, so the reset has to bring back what the previous round
    // spent.
    for (const auto& k : kinds) {
        g_pTennis->slGameType_ = k.type;
        p.resetDecrement_card_rest_num();
        EXPECT_FALSE(p.isDecrement_card_rest_num()) << k.type;
        p.execDecrement_card_rest_num();
        EXPECT_TRUE(p.isDecrement_card_rest_num()) << k.type;
        EXPECT_EQ(k.singlesByte ? 0 : 1, p.bCard_rest_singles) << k.type;
        EXPECT_EQ(k.singlesByte ? 1 : 0, p.bCard_rest_vs) << k.type;
    }
    g_pTennis->slGameType_ = 4;
    // Type 4 has neither byte to charge and so reports the charge as already taken.
    EXPECT_TRUE(p.isDecrement_card_rest_num());

    p.slChara = 6;
    p.setUse_card();
    EXPECT_TRUE(p.isUse_card());
    // The card's own style is still 0, so the character's style is returned, slChara + 1.
    EXPECT_EQ(7, p.getPlaystyle());
}

TEST_F(PlayerCardTest, TheCharacterDecisionTakesTheChargeOnce) {
    CARD_DATA d = freshRecord();
    d.slRanking_point = 1000;
    d.slWorld_ranking = 512;
    player& p = carded(d);
    p.slChara = 9;
    p.decide_chartype();
    EXPECT_TRUE(p.isDecided_chartype());
    EXPECT_EQ(9, p.card_data.slChara);
    EXPECT_EQ(1u, p.card_data.aulCount[0]);
    // The charge for starting is 200 points: 1000 becomes 800, and kCARD_CHARGED records that it
    // was taken.
    EXPECT_EQ(800, p.card_data.slRanking_point);
    EXPECT_NE(0u, p.card_data.ulCard_flag & player::kCARD_CHARGED);
    EXPECT_EQ(512, p.card_data.slWorld_ranking_old);
    EXPECT_EQ(512, p.getWorld_ranking_card());
    p.slChara = 10;
    // Changed between the two decisions so that a second copy into slWorld_ranking_old would show
    // up as 3 instead of 512.
    p.card_data.slWorld_ranking = 3;
    p.decide_chartype();
    // The character may still change on a second decision, while the play count, the points and
    // the old rank stay as the first one left them.
    EXPECT_EQ(10, p.card_data.slChara);
    EXPECT_EQ(1u, p.card_data.aulCount[0]);
    EXPECT_EQ(800, p.card_data.slRanking_point);
    EXPECT_EQ(512, p.card_data.slWorld_ranking_old);
}

// The end of a play and the clear, by game type and round, on a decided
// match of one game.
TEST_F(PlayerCardTest, PlayEndAndClearByRound) {
    // In type 0 a loss ends play at once and a win only from round 5 on; reaching round 6 counts
    // as cleared even when lost. Type 2 ends and clears with a win in round 3. In type 1 the loser
    // is finished and nothing is cleared.
    const struct {
        long type;
        long round;
        bool won;
        bool end;
        bool clear;
    } cases[] = {
        {0, 3, true, false, false}, {0, 3, false, true, false}, {0, 5, true, true, true},
        {0, 6, false, true, true},  {2, 3, true, true, true},   {2, 1, true, false, false},
        {1, 0, true, false, false}, {1, 0, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " round " << c.round << (c.won ? " won" : " lost"));
        start({.type = c.type, .players = c.type == 2 ? 4L : 2L, .games = 1, .master = 0, .challenger = 1});
        // Comes after start(), which sets up the match this round belongs to, and before the play,
        // because both answers depend on the round once the match is decided.
        m().setRound(c.round);
        EXPECT_FALSE(pl(0).isPlay_end());
        play(c.won ? "A" : "B");
        ASSERT_TRUE(m().isMatch());
        EXPECT_EQ(c.end, pl(0).isPlay_end());
        EXPECT_EQ(c.clear, pl(0).isGame_clear());
    }
    pl(0).slPlayer = 4;
    EXPECT_FALSE(pl(0).isGame_clear());
}

// The end-of-play calculation: clear counters, the refund and rank, the
// award flags and the save time from the cabinet's clock.
TEST_F(PlayerCardTest, CalcCardDataAtTheEndOfATournament) {
    const int64_t now = 1700000000;
    game_.cabinet().clock().setWallTime(now);
    start({.type = 0, .games = 1, .master = 0});
    m().setRound(6);
    play("A");
    CARD_DATA d = freshRecord();
    d.slRanking_point = 300;
    d.aulCount[22] = 50;  // a medal waiting (group 6, bit 0)
    player& p = carded(d);
    // Takes the starting charge, 300 - 200 = 100, so that the calculation below has something to
    // refund.
    p.subWorld_ranking_for_start();
    EXPECT_EQ(100, p.card_data.slRanking_point);
    p.calcCard_data();
    EXPECT_EQ(1u, p.card_data.aulCount[31]);
    // The 200 points come back at the end of this tournament and kCARD_CHARGED is cleared with
    // them, so the same charge is not refunded twice. The rank is worked out from the refunded
    // 300.
    EXPECT_EQ(300, p.card_data.slRanking_point);
    EXPECT_EQ(player::rankOf(300), p.card_data.slWorld_ranking);
    EXPECT_NE(0u, p.card_data.ulCard_flag & player::kCARD_NEW_MEDAL);
    EXPECT_EQ(0u, p.card_data.ulCard_flag & player::kCARD_CHARGED);
    // The cabinet's clock may run on between setting it and saving, hence the few seconds of
    // tolerance.
    EXPECT_NEAR(static_cast<double>(now), static_cast<double>(p.card_data.ulSave_time), 5.0);
    EXPECT_TRUE(p.isNew_medal_card());
    p.set_medal(6, 0);
    EXPECT_FALSE(p.isNew_medal_card());

    // In event mode the calculation must leave the record byte for byte as it was: no counters, no
    // refund, no new save time.
    settings().setEvent(true);
    const CARD_DATA before = p.card_data;
    p.calcCard_data();
    EXPECT_EQ(0, std::memcmp(&before, &p.card_data, sizeof before));
    settings().setEvent(false);
}

}  // namespace
