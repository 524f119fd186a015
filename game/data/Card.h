// The player card record and its card image: the record the game plays
// with (CARD_DATA) and the per-side holder (card) with the two card slots of
// the last read. On the card the record is a tag-length-value list written
// twice; the first 1912 bytes of the image are enciphered (CardCipher.h).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "card numbers are little-endian");

struct CARD_DATA {
    struct gear {
        uint8_t model;
        uint8_t colour;
    };

    int32_t slChara;                   // tag 8
    char acName[32];                   // tag 6
    int32_t slWorld_ranking_old;       // tag 9: at the start of the play
    int32_t slWorld_ranking;           // tag 10
    int32_t slRanking_point;           // tag 11
    gear wear;                         // tag 12
    gear racket;                       // tag 13
    uint8_t aucGear_rest[10];          // tags 14-18
    int8_t scNew_gear_kind;            // tag 19: -1 none
    gear gearNew;                      // tag 20
    uint8_t aucPad[3];
    int32_t slMedal_group;             // tag 21
    uint32_t ulMedal_bit;              // tag 22
    int8_t scPlaystyle;                // tag 23
    int8_t scNew_playstyle;            // tag 24
    int8_t scPlaystyle_decline;        // tag 25
    int8_t scPlaystyle_play;           // tag 26
    int8_t scPlaystyle_change;         // tag 52
    int8_t scPlaystyle_old;            // tag 53
    uint16_t usPlay_frame;             // tag 27
    uint32_t ulMaxserve_combo;         // tag 28
    uint32_t ulDist_rest;              // tag 29
    uint32_t ulVs_straightwin;         // tag 30
    uint16_t ausBoard_id[20];          // tag 51
    uint8_t aaucChallenge_clear[4][8]; // tag 49
    uint32_t aulCount[49];             // tag 46
    uint32_t aulMedal[13];             // tag 47
    uint32_t aulMedal_gear[13];        // tag 48
    uint32_t aulWear[11];              // tag 36
    uint32_t aulRacket[3];             // tag 37
    uint32_t ulRenew_count;            // tag 38
    uint32_t ulKing_num;               // tag 39
    uint32_t ulTournament_singles;     // tag 40
    uint32_t ulTournament_doubles;     // tag 41
    uint32_t ulChallenge_play_num;     // tag 45
    uint8_t aaucChallenge_result[4][13]; // tag 43
    uint32_t ulChallenge_total;        // tag 42
    uint32_t ulSave_time;              // tag 44
    int32_t slFormat;                  // tag 5: a card of format 0 or 1 is refused
    uint32_t ulCard_flag;              // tag 35

    // The card's values that index tables, held to their ranges: a value out
    // of range reads as the record default, and the card is still played.
    static constexpr int32_t kCHARA_MAX = 14;
    static constexpr int32_t kPLAYSTYLE_MAX = 61;
    static constexpr int32_t kWEAR_MAX = 10;
    static constexpr int32_t kRACKET_MAX = 2;
    int32_t chara() const { return ranged(slChara, kCHARA_MAX); }
    int32_t playstyle() const { return ranged(scPlaystyle, kPLAYSTYLE_MAX); }
    gear wearChecked() const {
        return {static_cast<uint8_t>(ranged(wear.model, kWEAR_MAX)), static_cast<uint8_t>(ranged(wear.colour, kWEAR_MAX))};
    }
    int32_t racketModel() const { return ranged(racket.model, kRACKET_MAX); }

private:
    // The defaults of these fields are all 0.
    static int32_t ranged(int32_t value, int32_t max) { return value >= 0 && value <= max ? value : 0; }
};
static_assert(sizeof(CARD_DATA) == 612 && offsetof(CARD_DATA, acName) == 4 &&
                  offsetof(CARD_DATA, wear) == 48 && offsetof(CARD_DATA, scNew_gear_kind) == 62 &&
                  offsetof(CARD_DATA, slMedal_group) == 68 && offsetof(CARD_DATA, usPlay_frame) == 82 &&
                  offsetof(CARD_DATA, ausBoard_id) == 96 && offsetof(CARD_DATA, aulCount) == 168 &&
                  offsetof(CARD_DATA, aulWear) == 468 && offsetof(CARD_DATA, aaucChallenge_result) == 544 &&
                  offsetof(CARD_DATA, slFormat) == 604 && offsetof(CARD_DATA, ulCard_flag) == 608,
              "card record layout");

// One row of the tag table: tag and data length.
struct CARD_DATA_TAG {
    uint32_t tag;
    uint32_t length;
};
extern const CARD_DATA_TAG ic_card_data_tag_table[54];

// The record defaults: zero but for the name, rankings, the "none" bytes
// and the format number.
void reset_card_data_defaults(CARD_DATA* data);

class card {
public:
    static constexpr uint32_t kIMAGE_SIZE = 1920;
    static constexpr uint32_t kCIPHER_SIZE = 1912;
    static constexpr uint32_t kBLOCK_SIZE = 722;
    static constexpr uint32_t kSINGLE_END = 958;
    static constexpr uint8_t kTAG_COUNT = 50;
    static constexpr int32_t kNEW_LIFE = 199;
    static constexpr int32_t kDISABLED_LIFE = -16;

    card();
    ~card();

    void decode_card_data_tag(int32_t slot);
    void encode_card_data_tag(int32_t slot, bool single);
    void swap_row_card_data();
    int32_t get_current_card_no() const;
    bool isNew_current_card() const;
    void reset_isNewflag();
    void reset_user_status();
    void decrement_rest_versus();
    void set_used_card_flag(uint8_t flag) { usedCard = flag; }
    bool isUsedCard() const { return usedCard != 0; }
    bool isDecremntCard_Versus() const { return restVersus < 1; }
    void reset_card_data();

    CARD_DATA data;               // the record of the card in use
    CARD_DATA slotData[2];        // the records of the last read
    int32_t life[2];              // tag 7; negative when disabled
    uint8_t penalty[2];           // tag 1
    uint8_t isNew[2];             // the card was blank when read
    uint8_t image[2][kIMAGE_SIZE]; // plain tag lists
    uint32_t serial[2];
    int32_t cardsInUse;
    uint32_t sourceSerial;
    uint32_t targetSerial;
    uint32_t currentSerial;
    uint8_t transfer[2];          // (0, 1) judged, (1, 0) first write done
    uint8_t usedCard;
    int32_t userStatus;
    int32_t restVersus;

private:
    void clear();
};

// The tag lists of a card image and a record. The tag-1 byte comes from
// penalty (none: written as 0 and skipped when read) and the tag-7 word from
// life; tags 2-4 are written as 0. out and in hold kIMAGE_SIZE bytes.
void encode_card_tags(const CARD_DATA& record, const uint8_t* penalty, int32_t life, uint8_t* out, bool single);
void decode_card_tags(const uint8_t* in, CARD_DATA* record, uint8_t* penalty, int32_t* life);

// The sum of the statistics counters, modulo 2^32 (tag 50).
uint32_t card_data_checksum(const CARD_DATA& data);
