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
        uint8_t kind;
        uint8_t index;
    };

    int32_t character;             // tag 8
    char name[32];                 // tag 6
    int32_t rankingBefore;         // tag 9: world ranking before this play
    int32_t ranking;               // tag 10
    int32_t rankingPoints;         // tag 11
    gear costume;                  // tag 12
    gear gears[6];                 // tags 13-18
    int8_t newestGearSlot;         // tag 19
    gear newestGear;               // tag 20
    uint8_t zero0[3];
    uint32_t gearRenewal[2];       // tags 21, 22
    uint8_t playStyle;             // tag 23
    uint8_t newestPlayStyle;       // tag 24
    uint8_t playsSinceStyleChange; // tag 25
    uint8_t styleChangeMarker;     // tag 26
    uint8_t styleChanges;          // tag 52
    uint8_t lastPlayStyle;         // tag 53
    uint16_t playTime;             // tag 27
    uint32_t serveCombo;           // tag 28
    uint32_t distance;             // tag 29
    uint32_t versusStreak;         // tag 30
    uint8_t boardIds[40];          // tag 51
    uint8_t challengeProgress[32]; // tag 49
    uint32_t stats[49];            // tag 46
    uint32_t medals[13];           // tag 47
    uint32_t gearOwned[13];        // tag 48
    uint32_t wearOwned[11];        // tag 36
    uint32_t racketsOwned[3];      // tag 37
    uint32_t playsSinceGearRenewal; // tag 38
    uint32_t strongestWins;        // tag 39
    uint32_t bestSinglesScore;     // tag 40
    uint32_t bestDoublesScore;     // tag 41
    uint32_t challengePlays;       // tag 45
    uint8_t missionMultipliers[52]; // tag 43
    uint32_t lastChallengeResult;  // tag 42
    uint32_t lastPlayTime;         // tag 44
    uint32_t format;               // tag 5
    uint32_t newItemFlags;         // tag 35
};
static_assert(sizeof(CARD_DATA) == 612 && offsetof(CARD_DATA, name) == 4 &&
                  offsetof(CARD_DATA, costume) == 48 && offsetof(CARD_DATA, newestGearSlot) == 62 &&
                  offsetof(CARD_DATA, gearRenewal) == 68 && offsetof(CARD_DATA, playTime) == 82 &&
                  offsetof(CARD_DATA, boardIds) == 96 && offsetof(CARD_DATA, stats) == 168 &&
                  offsetof(CARD_DATA, wearOwned) == 468 && offsetof(CARD_DATA, missionMultipliers) == 544 &&
                  offsetof(CARD_DATA, format) == 604 && offsetof(CARD_DATA, newItemFlags) == 608,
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

// The sum of the statistics counters, modulo 2^32 (tag 50).
uint32_t card_data_checksum(const CARD_DATA& data);
