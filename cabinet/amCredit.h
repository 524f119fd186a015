// Coins to credits: the operator's credit configuration, one credit record
// per player, the coin and credit bookkeeping, the coin-sound queue for the
// game and the credit-event queue for the JVS layer.
#pragma once

#include <cstddef>
#include <cstdint>

extern const char* amCreditVersion;
extern int32_t amCreditDebugLevel;
// The last start's result.
extern int32_t amCreditContext;

struct AM_CREDIT_CONFIG {
    uint8_t maxCredit;        // 9..99
    uint8_t maxService;       // service credits in a row, 1..99
    uint8_t players;          // 1..4
    uint8_t coinChute;        // 0 common (all coins feed player 0), 1 individual
    uint8_t serviceType;      // 0 common, 1 individual
    uint8_t reserved5;
    uint8_t preset;           // 0, 1
    uint8_t freePlay;         // 0, 1
    uint8_t coinRate[2];      // chute 1 and 2: one coin counts as this many, 1..9
    uint8_t bonusAdder;       // every this many coins one more; 0 off, 2..9
    uint8_t coinToCredit;     // coins per credit, 1..9
    uint8_t gameCost[8];      // credits a game of kind 0..7 costs, 1..9
    uint8_t reserved[12];
};
static_assert(sizeof(AM_CREDIT_CONFIG) == 32 && offsetof(AM_CREDIT_CONFIG, coinRate) == 8 &&
                  offsetof(AM_CREDIT_CONFIG, gameCost) == 12 && offsetof(AM_CREDIT_CONFIG, reserved) == 20,
              "credit configuration layout");

struct AM_CREDIT_DATA {
    uint8_t credit;
    uint8_t coin;             // coins toward the next credit
    uint8_t coinToCredit;     // copy of the configuration's coins per credit
    uint8_t bonusCoin;        // coins toward the next bonus coin
    uint8_t serviceCount;     // service credits since the last coin
};
static_assert(sizeof(AM_CREDIT_DATA) == 5, "credit record layout");

constexpr uint32_t AM_CREDIT_PLAYERS = 4;

struct AM_CREDIT_BOOKKEEPING {
    uint32_t counter[16];     // 0..3 coins per slot, 4 coins, 5 coin credits, 6 service credits, 7 credits
};
static_assert(sizeof(AM_CREDIT_BOOKKEEPING) == 64, "bookkeeping layout");

struct AM_CREDIT_EVENT {
    uint32_t kind;            // 1 coin decrement, 2 coin meter
    uint32_t arg[3];
};
static_assert(sizeof(AM_CREDIT_EVENT) == 16, "credit event layout");

constexpr uint32_t AM_CREDIT_EVENT_COIN_DECREMENT = 1;
constexpr uint32_t AM_CREDIT_EVENT_COIN_METER = 2;

constexpr uint8_t AM_CREDIT_SOUND_COIN = 1;     // coins taken, no complete credit
constexpr uint8_t AM_CREDIT_SOUND_CREDIT = 2;   // credits added

enum AM_CREDIT_BUKIND : uint8_t {
    AM_CREDIT_BUKIND_CONFIG = 0,
    AM_CREDIT_BUKIND_DATA = 1,
    AM_CREDIT_BUKIND_BOOKKEEPING = 2,
};

// Bookkeeping counters.
constexpr uint32_t AM_CREDIT_BOOK_COINS = 4;
constexpr uint32_t AM_CREDIT_BOOK_COIN_CREDITS = 5;
constexpr uint32_t AM_CREDIT_BOOK_SERVICE_CREDITS = 6;
constexpr uint32_t AM_CREDIT_BOOK_CREDITS = 7;

// records: AM_CREDIT_PLAYERS records (as many as the configuration has
// players are read). 0, or -2 when the built-in configuration was taken.
int32_t amCreditInit(const AM_CREDIT_CONFIG* config, const AM_CREDIT_DATA* records,
                     const AM_CREDIT_BOOKKEEPING* bookkeeping);
int32_t amCreditExit();
int32_t amCreditClear();
int32_t amCreditClearRemain(const void* alsoCredits);
int32_t amCreditIsValidConfig(const AM_CREDIT_CONFIG* config);
int32_t amCreditIsPresetConfig(const AM_CREDIT_CONFIG* config);
int32_t amCreditIsValidData(AM_CREDIT_DATA* records, const AM_CREDIT_CONFIG* config);
uint32_t amCreditIsModified(uint8_t kind);
int32_t amCreditSetDistribution(uint8_t first, uint8_t second);
int32_t amCreditUpdate(uint8_t node, uint32_t count, const uint16_t* words, uint32_t switches);
uint32_t amCreditGetPlayer(uint8_t node, uint32_t chute);
uint32_t amCreditGetCoinRate(uint32_t chute);
int32_t amCreditAddCoin(uint32_t player, uint32_t coins);
int32_t amCreditAddService(uint32_t player, uint32_t credits);
int32_t amCreditBookAddCoin(uint32_t slot, uint32_t coins, uint32_t credits);
int32_t amCreditBookAddService(uint32_t credits);
int32_t amCreditGetStatus(uint8_t player, uint8_t kind);
int32_t amCreditIsEnough(uint8_t player, uint8_t kind);
int32_t amCreditGetSound();
int32_t amCreditSetSound(uint8_t code);
const AM_CREDIT_EVENT* amCreditGetEvent();
int32_t amCreditSetEvent(uint32_t kind, uint32_t a, uint32_t b, uint32_t c);
// Valid until the next call; null in free play.
const char* amCreditGetCreditString(uint32_t player);
int32_t amCreditLoadConfig(AM_CREDIT_CONFIG* destination);
// As many records as the configuration has players.
int32_t amCreditLoadData(AM_CREDIT_DATA* destination);
int32_t amCreditLoadBookkeeping(AM_CREDIT_BOOKKEEPING* destination);
