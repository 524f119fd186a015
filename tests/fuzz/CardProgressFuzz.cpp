// Fuzz target: the input's first bytes as a card record (any bit pattern, a
// damaged or forged card), the rest as a series of calls a play makes on it:
// the roster copy with the card's style, the end-of-play calculation, the
// award screens' queries and choices with their own arguments, the counters
// and the ranking. Every table index stays inside its table (the sanitizers
// check the record's arrays), and the answers keep their ranges.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/data/Card.h"
#include "game/player/Player.h"
#include "tests/fuzz/FuzzSupport.h"

using fuzz::require;

namespace {

// The colour limit depends on the model: model 1 with colour 12 passes, model 2 with colour 12
// fails, and so does model 0 with any colour.
bool racketValid(const CARD_DATA::gear& g) { return (g.model == 1 && g.colour <= 12) || (g.model == 2 && g.colour <= 11); }

// Holds the invariants that must survive any record and any call. Query outputs are judged only
// when the query returns true, and they start out of range so that a true answer with nothing
// filled in fails: kind -1 with a zeroed gear goes to racketValid, which rejects model 0, and bit
// 99 fails the test against 32.
void checkRanges(player& p) {
    const long total = p.getTotal_medal_num();
    require(total >= 0 && total <= player::kMEDALS);
    require(p.getGold_medal_num() + p.getSilver_medal_num() + p.getBronze_medal_num() == total);
    require(p.getGear_num() <= player::getGear_num_max() && p.getRacket_num() <= player::getRacket_num_max());
    signed char kind = -1;
    CARD_DATA::gear gear{};
    if (p.getNew_gear_card(kind, gear)) require(kind == 0 ? gear.model <= 10 && gear.colour <= 10 : racketValid(gear));
    if (p.isNew_playstyle()) require(p.card_data.scNew_playstyle >= 0 && p.card_data.scNew_playstyle <= 61);
    long group = -1, grade = -1, reward = -1;
    unsigned long bit = 99;
    if (p.get_new_medal(group, bit, grade, reward))
        require(group >= 0 && group < player::kMEDAL_GROUPS && bit < 32 && grade >= 0 && grade <= 2);
    if (p.get_new_gear(group, bit, grade, reward, kind, gear)) require(reward > 0 && reward <= 37);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static player p;
    const size_t record = std::min(size, sizeof(CARD_DATA));
    // The player is kept between inputs, so the record is cleared first; an input shorter than
    // CARD_DATA then leaves zeros in the rest, not the previous input's bytes.
    std::memset(&p.card_data, 0, sizeof(CARD_DATA));
    if (record != 0) std::memcpy(&p.card_data, data, record);
    fuzz::ByteReader in(data + record, size - record);
    // Going through int8_t gives -128 to 127, so 0xFF arrives as -1 and negative values are tried
    // as well as large ones.
    p.slChara = static_cast<int32_t>(static_cast<int8_t>(in.u8()));
    p.setPlayerData();
    checkRanges(p);
    while (in.more()) {
        // The remainder lets every byte value pick a call: 0x1E picks case 14, and remainder 15
        // falls to the default.
        switch (in.u8() % 16) {
        case 0: p.calcCard_data(); break;
        case 1: p.set_medal(static_cast<int8_t>(in.u8()), in.u8()); break;
        case 2: {
            const signed char kind = static_cast<signed char>(in.u8());
            const CARD_DATA::gear g{in.u8(), in.u8()};
            p.set_gear(kind, g, (in.u8() & 1) != 0, (in.u8() & 1) != 0);
            break;
        }
        case 3: {
            // Kind starts at -1 and the gear at zero, so a true return that fills in neither fails
            // the check below.
            signed char kind = -1;
            CARD_DATA::gear g{};
            const long reward = static_cast<int8_t>(in.u8());
            if (p.calcNew_gear(reward, kind, g, static_cast<int8_t>(in.u8()), in.u8()))
                require(kind == 0 ? g.model <= 10 && g.colour <= 10 : racketValid(g));
            break;
        }
        case 4: p.isRenew_gear(); break;
        case 5: p.calcNew_playstyle(); break;
        case 6: p.set_playstyle(static_cast<signed char>(in.u8()), (in.u8() & 1) != 0); break;
        case 7: p.isNew_medal_card(), p.isNew_gear_card(), p.isRenew_gear_card(); break;
        case 8: p.setup_card_data(); break;
        case 9:
            // The start step may leave the points negative, but not under -200. The save step in
            // the next case must bring them back to zero or more, whatever the record held.
            p.subWorld_ranking_for_start();
            require(p.card_data.slRanking_point >= -200);
            break;
        case 10:
            p.addWorld_ranking_for_save();
            p.calcWorld_ranking();
            require(p.card_data.slRanking_point >= 0);
            require(p.card_data.slWorld_ranking >= 1 && p.card_data.slWorld_ranking <= 999);
            break;
        case 11:
            p.vPos = {in.rawFloat(), in.rawFloat(), in.rawFloat()};
            p.addCard_update();
            break;
        case 12:
            p.setChallenge_mission_result_multi(static_cast<int8_t>(in.u8()), static_cast<int8_t>(in.u8()), in.u16(),
                                                in.u8());
            p.calcChallenge();
            break;
        case 13:
            p.addCard_point();
            p.addVs_win();
            p.addKing_num();
            break;
        // Flipping the flag lets one input run the same calls with and without it; a second flip
        // restores it.
        case 14: p.card_data.ulCard_flag ^= player::kCARD_USE; break;
        default: p.decide_chartype(); break;
        }
        // Checking after each call, not once at the end, makes the call that broke a range the
        // last one run.
        checkRanges(p);
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    CARD_DATA d;
    player::reset_card_data(d);
    d.ulCard_flag = player::kCARD_USE;
    // The bytes after this record read as slChara 3, then cases 15, 9 and 0, case 1 with two
    // zeros, case 7, case 2 with kind 0, gear {3, 5} and both flags set, case 5, and case 6 with
    // style 18 and its flag set. The explicit length 18 is needed because the literal holds zero
    // bytes.
    std::string fresh(reinterpret_cast<const char*>(&d), sizeof d);
    // A play: decide, charge, end, then the award screens.
    seeds->push_back(fresh + std::string("\x03\x0f\x09\x00\x01\x00\x00\x07\x02\x00\x03\x05\x01\x01\x05\x06\x12\x01", 18));
    // The first seed has its own copy of the record, so these changes affect the second alone. Its
    // calls are cases 0, 4 and 7, case 5 three times, case 10, then case 3 with reward 30.
    d.aulCount[0] = 1000;
    d.aulCount[22] = 9999;
    d.ulRenew_count = 9;
    d.aulWear[2] = 0xFFFFFFFF;
    d.scPlaystyle_play = 20;
    d.scPlaystyle_decline = 7;
    d.scPlaystyle_change = 12;
    d.scPlaystyle = 58;
    seeds->push_back(std::string(reinterpret_cast<const char*>(&d), sizeof d) +
                     std::string("\x01\x00\x04\x07\x05\x05\x05\x0a\x03\x1e\x00\x00", 12));
}
