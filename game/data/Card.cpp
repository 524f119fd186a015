/*
 * Turns a player record into the tag list of a card image and back, and manages the two card slots
 * around it. The table sets the order and lengths for writing, while one tag-to-offset switch
 * serves both directions, so a field has to agree in the table, the switch and the struct. Reading
 * expects a plain image in the slot and decodes it into the slot's record, life and penalty.
 * Writing goes the other way, and changes to a slot reach its image only through an encode.
 */
#include "game/data/Card.h"

#include <algorithm>
#include <cstring>

// The row for tag n must stay at index n - 1, because tagLength looks lengths up by position. The
// lengths must also match the record fields, since the encoder copies that many bytes from each.
const CARD_DATA_TAG ic_card_data_tag_table[54] = {
    {1, 1},   {2, 1},    {3, 1},   {4, 1},   {5, 4},   {6, 32},  {7, 4},   {8, 4},   {9, 4},
    {10, 4},  {11, 4},   {12, 2},  {13, 2},  {14, 2},  {15, 2},  {16, 2},  {17, 2},  {18, 2},
    {19, 1},  {20, 2},   {21, 4},  {22, 4},  {23, 1},  {24, 1},  {25, 1},  {26, 1},  {27, 2},
    {28, 4},  {29, 4},   {30, 4},  {31, 20}, {32, 156}, {33, 40}, {34, 40}, {35, 4},  {36, 44},
    {37, 12}, {38, 4},   {39, 4},  {40, 4},  {41, 4},  {42, 4},  {43, 52}, {44, 4},  {45, 4},
    {46, 196}, {47, 52}, {48, 52}, {49, 32}, {50, 4},  {51, 40}, {52, 1},  {53, 1},  {255, 255},
};

namespace {

constexpr uint32_t kTAG_END = 255;
constexpr uint32_t kTAG_PENALTY = 1;
constexpr uint32_t kTAG_LIFE = 7;
constexpr uint32_t kTAG_STATS = 46;
constexpr uint32_t kTAG_CHECKSUM = 50;

bool isZeroTag(uint32_t tag) { return tag >= 2 && tag <= 4; }
// These tags have no record field. The encoder leaves them out, and the decoder steps over them by
// their length if a card has them.
bool isUnwritten(uint32_t tag) { return tag >= 31 && tag <= 34; }

// Offset of a record field by tag; -1 for tags kept outside the record.
int32_t fieldOffset(uint32_t tag) {
    switch (tag) {
    case 5: return offsetof(CARD_DATA, slFormat);
    case 6: return offsetof(CARD_DATA, acName);
    case 8: return offsetof(CARD_DATA, slChara);
    case 9: return offsetof(CARD_DATA, slWorld_ranking_old);
    case 10: return offsetof(CARD_DATA, slWorld_ranking);
    case 11: return offsetof(CARD_DATA, slRanking_point);
    case 12: return offsetof(CARD_DATA, wear);
    case 13: case 14: case 15: case 16: case 17: case 18:
        // Tag 13 is racket and tags 14 to 18 are the five byte pairs of aucGear_rest, which must
        // follow it directly: tag 18 lands at racket + 10.
        return static_cast<int32_t>(offsetof(CARD_DATA, racket) + 2 * (tag - 13));
    case 19: return offsetof(CARD_DATA, scNew_gear_kind);
    case 20: return offsetof(CARD_DATA, gearNew);
    case 21: return offsetof(CARD_DATA, slMedal_group);
    case 22: return offsetof(CARD_DATA, ulMedal_bit);
    case 23: return offsetof(CARD_DATA, scPlaystyle);
    case 24: return offsetof(CARD_DATA, scNew_playstyle);
    case 25: return offsetof(CARD_DATA, scPlaystyle_decline);
    case 26: return offsetof(CARD_DATA, scPlaystyle_play);
    case 27: return offsetof(CARD_DATA, usPlay_frame);
    case 28: return offsetof(CARD_DATA, ulMaxserve_combo);
    case 29: return offsetof(CARD_DATA, ulDist_rest);
    case 30: return offsetof(CARD_DATA, ulVs_straightwin);
    case 35: return offsetof(CARD_DATA, ulCard_flag);
    case 36: return offsetof(CARD_DATA, aulWear);
    case 37: return offsetof(CARD_DATA, aulRacket);
    case 38: return offsetof(CARD_DATA, ulRenew_count);
    case 39: return offsetof(CARD_DATA, ulKing_num);
    case 40: return offsetof(CARD_DATA, ulTournament_singles);
    case 41: return offsetof(CARD_DATA, ulTournament_doubles);
    case 42: return offsetof(CARD_DATA, ulChallenge_total);
    case 43: return offsetof(CARD_DATA, aaucChallenge_result);
    case 44: return offsetof(CARD_DATA, ulSave_time);
    case 45: return offsetof(CARD_DATA, ulChallenge_play_num);
    case 46: return offsetof(CARD_DATA, aulCount);
    case 47: return offsetof(CARD_DATA, aulMedal);
    case 48: return offsetof(CARD_DATA, aulMedal_gear);
    case 49: return offsetof(CARD_DATA, aaucChallenge_clear);
    case 51: return offsetof(CARD_DATA, ausBoard_id);
    case 52: return offsetof(CARD_DATA, scPlaystyle_change);
    case 53: return offsetof(CARD_DATA, scPlaystyle_old);
    default: return -1;
    }
}

// Table length of a known tag, 0 for any other.
uint32_t tagLength(uint32_t tag) {
    return tag >= 1 && tag <= 53 ? ic_card_data_tag_table[tag - 1].length : 0;
}

}  // namespace

uint32_t card_data_checksum(const CARD_DATA& data) {
    uint32_t sum = 0;
    for (uint32_t v : data.aulCount) sum += v;
    return sum;
}

void reset_card_data_defaults(CARD_DATA* data) {
    std::memset(data, 0, sizeof(*data));
    std::memcpy(data->acName, "noname", 7);
    data->slWorld_ranking_old = 999;
    data->slWorld_ranking = 999;
    data->scNew_gear_kind = -1;
    data->scNew_playstyle = -1;
    data->scPlaystyle_old = -1;
    // Formats 0 and 1 are refused when a card is read, so a fresh record must not keep the zero
    // from the memset.
    data->slFormat = 2;
}

card::card() { clear(); }
card::~card() { clear(); }

// Leaves the records all zero, format number included, so data is not a playable record until
// reset_card_data or a copy from a slot fills it.
void card::clear() {
    std::memset(&data, 0, sizeof(data));
    std::memset(slotData, 0, sizeof(slotData));
    std::memset(life, 0, sizeof(life));
    std::memset(penalty, 0, sizeof(penalty));
    std::memset(isNew, 0, sizeof(isNew));
    std::memset(image, 0, sizeof(image));
    std::memset(serial, 0, sizeof(serial));
    cardsInUse = 0;
    sourceSerial = targetSerial = currentSerial = 0;
    transfer[0] = transfer[1] = 0;
    usedCard = 0;
    userStatus = restVersus = 0;
}

// Any value but 1 means slot 0, so 2 or -1 also works on the first card.
static int32_t clampSlot(int32_t slot) { return slot == 1 ? 1 : 0; }

void encode_card_tags(const CARD_DATA& record, const uint8_t* penalty, int32_t life, uint8_t* out, bool single) {
    const auto* fields = reinterpret_cast<const uint8_t*>(&record);
    uint32_t at = 0;
    const uint32_t checksum = card_data_checksum(record);
    for (int32_t block = 0; block < (single ? 1 : 2); ++block) {
        // The count includes the end marker: 53 tags less the 4 unwritten ones are 49, and the
        // marker makes 50. The decoder's last entry thus consumes the marker and stands at the
        // start of the second copy.
        out[at++] = card::kTAG_COUNT;
        for (const CARD_DATA_TAG& row : ic_card_data_tag_table) {
            if (row.tag == kTAG_END || isUnwritten(row.tag)) continue;
            out[at++] = static_cast<uint8_t>(row.tag);
            out[at++] = static_cast<uint8_t>(row.length);
            const uint8_t* src = nullptr;
            if (row.tag == kTAG_PENALTY) src = penalty;
            else if (row.tag == kTAG_LIFE) src = reinterpret_cast<const uint8_t*>(&life);
            else if (row.tag == kTAG_CHECKSUM) src = reinterpret_cast<const uint8_t*>(&checksum);
            else if (!isZeroTag(row.tag)) src = fields + fieldOffset(row.tag);
            if (src) std::memcpy(out + at, src, row.length);
            else std::memset(out + at, 0, row.length);
            at += row.length;
        }
        out[at++] = kTAG_END;
        out[at++] = kTAG_END;
    }
    // One block is 722 bytes, so bytes 722 to 957 are cleared. The decoder then finds a count of 0
    // where the second copy would start, which differs from 50, and stops. Bytes from 958 on are
    // left as they were.
    if (single) std::memset(out + at, 0, card::kSINGLE_END - at);
}

void decode_card_tags(const uint8_t* in, CARD_DATA* record, uint8_t* penalty, int32_t* life) {
    auto* fields = reinterpret_cast<uint8_t*>(record);
    constexpr uint32_t kSize = card::kIMAGE_SIZE;
    uint32_t at = 0;
    uint8_t firstCount = 0;
    // The second copy is decoded over the first, so where both hold a tag the second one's value
    // stays.
    for (int32_t block = 0; block < 2 && at < kSize; ++block) {
        const uint8_t count = in[at++];
        if (block == 0) firstCount = count;
        else if (count != firstCount) break;
        for (uint32_t entry = 0; entry < count; ++entry) {
            if (at + 2 > kSize) break;
            const uint32_t tag = in[at];
            const uint32_t length = in[at + 1];
            at += 2;
            if (tag == kTAG_END) break;
            // The copy is limited by the card's length, the field's length and the bytes left. A
            // name sent with length 40 fills its 32 bytes, yet the position still moves on by 40,
            // so the next tag is found.
            const uint32_t copy = std::min({length, tagLength(tag), kSize - at});
            uint8_t* dst = nullptr;
            if (tag == kTAG_PENALTY) dst = penalty;
            else if (tag == kTAG_LIFE) dst = reinterpret_cast<uint8_t*>(life);
            else if (fieldOffset(tag) >= 0) dst = fields + fieldOffset(tag);
            if (dst && copy) std::memcpy(dst, in + at, copy);
            at += length;
            if (at > kSize) at = kSize;
        }
    }
    // Card bytes may fill the whole name; readers expect it terminated.
    record->acName[sizeof(record->acName) - 1] = 0;
}

void card::encode_card_data_tag(int32_t slot, bool single) {
    slot = clampSlot(slot);
    encode_card_tags(slotData[slot], &penalty[slot], life[slot], image[slot], single);
}

// The slot's record is not reset first: a field whose tag is absent keeps its earlier value.
void card::decode_card_data_tag(int32_t slot) {
    slot = clampSlot(slot);
    decode_card_tags(image[slot], &slotData[slot], &penalty[slot], &life[slot]);
}

void card::swap_row_card_data() {
    // Slot 1 is the target only if its serial alone matches; with no match at all slot 0 is taken.
    // The other slot's record is copied over the target, so the serials must be set beforehand.
    const int32_t target = serial[0] != targetSerial && serial[1] == targetSerial ? 1 : 0;
    const int32_t other = 1 - target;
    slotData[target] = slotData[other];
    life[target] = kNEW_LIFE;
    life[other] = kDISABLED_LIFE;
    penalty[0] = penalty[1] = 0;
    currentSerial = serial[target];
}

// Returns 0 also when neither serial matches, so a 0 does not prove that the current card is in
// slot 0.
int32_t card::get_current_card_no() const {
    if (serial[0] == currentSerial) return 0;
    return serial[1] == currentSerial ? 1 : 0;
}

bool card::isNew_current_card() const { return isNew[get_current_card_no()] != 0; }

void card::reset_isNewflag() { isNew[0] = isNew[1] = 0; }

void card::reset_user_status() {
    usedCard = 0;
    userStatus = 1;
    restVersus = 1;
}

// reset_user_status sets the count to 1, so a single decrement already makes isDecremntCard_Versus
// true.
void card::decrement_rest_versus() { --restVersus; }

// Affects only the record in use; the slot records and their images stay as read.
void card::reset_card_data() { reset_card_data_defaults(&data); }
