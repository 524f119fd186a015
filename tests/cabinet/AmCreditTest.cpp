// Credits and coins as scenarios of rows, and the configuration checks and
// queues.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cabinet/amCredit.h"

namespace {

// Gives a valid configuration for a test to alter in the fields it is about. Without a change it
// equals the module's built-in one, and the scenario for an invalid configuration compares the two
// byte by byte, so the values here must follow the built-in ones.
AM_CREDIT_CONFIG config(const std::function<void(AM_CREDIT_CONFIG&)>& change = nullptr) {
    AM_CREDIT_CONFIG c = {99, 9, 2, 0, 1, 1, 1, 0, {1, 1}, 0, 1, {1, 1, 1, 1, 1, 1, 1, 1}, {}};
    if (change) change(c);
    return c;
}

// The coin counters the JVS boards report, nodes 1 and 2.
uint16_t s_words[3][2];

// Brings the module to a known start. The distribution must be set before the first update, since
// a node without one is refused. That first update only gives the counters a base: starting at
// 0x00FE books no coins, and later readings count from there.
void start(const AM_CREDIT_CONFIG& c, uint8_t first = 0x20, uint8_t second = 0, uint16_t firstWord = 0) {
    ASSERT_EQ(amCreditInit(&c, nullptr, nullptr), 0);
    amCreditSetDistribution(first, second);
    // The first reading after the start counts nothing.
    std::memset(s_words, 0, sizeof(s_words));
    s_words[1][0] = firstWord;
    amCreditUpdate(1, 2, s_words[1], 0);
    // With a distribution of 0 the second node's update would be refused, so it is skipped.
    if (second) amCreditUpdate(2, 2, s_words[2], 0);
}

// Sends one reading with the slot's counter at an absolute value. Slots count from 1, the array
// from 0. The switches go in as 0, so this also releases a held service button.
void counter(uint8_t node, uint32_t slot, uint16_t word) {
    s_words[node][slot - 1] = word;
    ASSERT_EQ(amCreditUpdate(node, 2, s_words[node], 0), 0);
}

// Moves the counter on from its last value. The module looks only at the low byte's difference, so
// a count has to stay below 256 to arrive whole.
void coins(uint8_t node, uint32_t slot, uint16_t count) {
    counter(node, slot, static_cast<uint16_t>(s_words[node][slot - 1] + count));
}

// Repeats the last counter words unchanged, so no coins arrive and whatever happens in these
// frames comes from the switches.
void hold(uint32_t switches, uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i) amCreditUpdate(1, 2, s_words[1], switches);
}

int32_t credit(uint32_t player) {
    AM_CREDIT_DATA d[AM_CREDIT_PLAYERS] = {};
    // Loads the records of all players at once, so the array must have room for AM_CREDIT_PLAYERS
    // of them.
    amCreditLoadData(d);
    return d[player].credit;
}

uint32_t book(uint32_t counter) {
    AM_CREDIT_BOOKKEEPING b;
    amCreditLoadBookkeeping(&b);
    return b.counter[counter];
}

std::vector<int32_t> drainSounds() {
    std::vector<int32_t> out;
    // A 0 means that the queue is empty. Taking a sound removes it, so each row sees only those
    // queued since the row before.
    for (int32_t s; (s = amCreditGetSound()) != 0;) out.push_back(s);
    return out;
}

// One step and the state expected after it. The numbers are totals, not changes, since a row
// starts from what the previous one left.
struct Row {
    const char* what;
    std::function<void()> act;
    int32_t credit0;
    int32_t credit1;             // -1: not looked at
    const char* text0;           // nullptr: free play, no text
    // In the order they were queued: 1 for a coin that completes no credit, 2 when credit was
    // added. Nine coins in one reading still give a single 2.
    std::vector<int32_t> sounds;
    std::function<void()> check = nullptr;
};

// Rows in order, from a start of the credit module; a test of its own each.
struct Scenario {
    // Also becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::vector<Row> rows;
};

// Test names show the scenario's name, not its bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Stored credits of 90 and 30. The first is one coin worth 9 away from a cap of 99, and both are
// above the cap of 20 that another scenario uses.
const AM_CREDIT_DATA kSaved[AM_CREDIT_PLAYERS] = {{90, 0, 1, 0, 0}, {30, 1, 1, 0, 0}};

// Within a scenario the credits build up. In BonusAdder three coins and their bonus make 4; two
// more make 6 and a game takes one, leaving 5. The next coin gives 6, not 7, because paying
// restarted the bonus count and this coin is the first of a new three.
std::vector<Scenario> scenarios() {
    return {
        {"Fractions",
         {
             // Two coins a credit, common chutes (every coin feeds player 0).
             {"start: 2 coins a credit", [] { start(config([](auto& c) { c.coinToCredit = 2; })); }, 0, 0, "0/2", {}},
             {"one coin", [] { coins(1, 1, 1); }, 0, 0, "1/2", {1}},
             {"a second coin", [] { coins(1, 1, 1); }, 1, 0, "1 ", {2}},
             {"chute 2 feeds player 0 too", [] { coins(1, 2, 1); }, 1, 0, "1 1/2", {1},
              [] {
                  // Two coins came through chute 1 and one through chute 2. At two coins a credit
                  // the third is only half of one, so the coin credits stand at 1 while the coins
                  // stand at 3.
                  EXPECT_EQ(book(0), 2u);
                  EXPECT_EQ(book(1), 1u);
                  EXPECT_EQ(book(AM_CREDIT_BOOK_COINS), 3u);
                  EXPECT_EQ(book(AM_CREDIT_BOOK_COIN_CREDITS), 1u);
                  EXPECT_STREQ(amCreditGetCreditString(1), "1 1/2");   // common chutes: player 0's record
              }},
         }},
        {"ChuteMultiplier",
         {
             {"chute 2's multiplier", [] { start(config([](auto& c) { c.coinRate[1] = 3; })); coins(1, 2, 1); }, 3, 0,
              "3 ", {2}},
         }},
        {"BonusAdder",
         {
             {"start: bonus every 3 coins", [] { start(config([](auto& c) { c.bonusAdder = 3; })); }, 0, 0, "0 ", {}},
             {"three single coins give 4 credits", [] { coins(1, 1, 1), coins(1, 1, 1), coins(1, 1, 1); }, 4, 0, "4 ",
              {2, 2, 2}},
             {"paying clears the bonus count",
              [] { coins(1, 1, 1), coins(1, 1, 1); EXPECT_EQ(amCreditIsEnough(0, 0), 1); coins(1, 1, 1); }, 6, 0, "6 ",
              {2, 2, 2}},
         }},
        {"Cap",
         {
             {"start: cap 9", [] { start(config([](auto& c) { c.maxCredit = 9; })); }, 0, 0, "0 ", {}},
             {"nine coins at once", [] { coins(1, 1, 9); }, 9, 0, "9 ", {2}},
             {"a coin at the cap: no credit, no sound, still booked", [] { coins(1, 1, 1); }, 9, 0, "9 ", {},
              [] {
                  // Coins are booked even when the cap refuses their credit: ten coins went in,
                  // but only nine became credits.
                  EXPECT_EQ(book(0), 10u);
                  EXPECT_EQ(book(AM_CREDIT_BOOK_COINS), 10u);
                  EXPECT_EQ(book(AM_CREDIT_BOOK_COIN_CREDITS), 9u);
              }},
         }},
        {"BurstStopsAtTheCap",
         {
             {"a burst of 255 coins worth 9 each stops at the cap",
              [] {
                  // The module is started by hand because start passes no stored records. Player 0
                  // begins at 90, so the first coin, worth 9, reaches 99 and the other 254 must
                  // add nothing.
                  AM_CREDIT_CONFIG c = config([](auto& k) { k.coinRate[0] = 9; });
                  ASSERT_EQ(amCreditInit(&c, kSaved, nullptr), 0);
                  amCreditSetDistribution(0x20, 0);
                  std::memset(s_words, 0, sizeof(s_words));
                  amCreditUpdate(1, 2, s_words[1], 0);
                  // From 0 to 0xFF is the largest step that a single reading can carry in the low
                  // byte.
                  counter(1, 1, 0x00FF);
              },
              99, 30, "99 ", {2}},
         }},
        {"JvsCoinCounters",
         {
             // Only the low byte's difference counts.
             {"start: two nodes, individual chutes",
              [] { start(config([](auto& c) { c.coinChute = 1; }), 0x10, 0x11, 0x00FE); }, 0, 0, "0 ", {}},
             {"0x00FE to 0x0100: two coins and a decrement event", [] { counter(1, 1, 0x0100); }, 2, 0, "2 ", {2},
              [] {
                  // The low byte went from 0xFE to 0x00, which is 2 modulo 256. The event carries
                  // a 1 for the node, a 1 for the slot and the word just read.
                  const AM_CREDIT_EVENT* e = amCreditGetEvent();
                  ASSERT_NE(e, nullptr);
                  EXPECT_EQ(e->kind, AM_CREDIT_EVENT_COIN_DECREMENT);
                  EXPECT_EQ(e->arg[0], 1u);
                  EXPECT_EQ(e->arg[1], 1u);
                  EXPECT_EQ(e->arg[2], 0x0100u);
                  // The row loop throws away leftover events only after this check, so an empty
                  // queue here proves that there was exactly one.
                  EXPECT_EQ(amCreditGetEvent(), nullptr);
              }},
             {"the board's decrement to 0x0000 counts none", [] { counter(1, 1, 0x0000); }, 2, 0, "2 ", {}},
             {"a jammed reading counts nothing, nor the clean one after it",
              [] { counter(1, 1, 0x40FF), counter(1, 1, 0x00FF); }, 2, 0, "2 ", {}},
             {"0x00FF to 0x0101 counts 2", [] { counter(1, 1, 0x0101); }, 4, 0, "4 ", {2},
              [] { EXPECT_EQ(amCreditGetEvent(), nullptr); }},
             {"the second node feeds player 1, booked on slot 3", [] { coins(2, 1, 1); }, 4, 1, "4 ", {2},
              [] { EXPECT_EQ(book(2), 1u); }},
             {"disconnected in the new or the stored reading", [] { counter(2, 1, 0x8002), counter(2, 1, 0x0003); },
              4, 1, "4 ", {}},
             {"two clean readings count again", [] { counter(2, 1, 0x0004); }, 4, 2, "4 ", {2}},
         }},
        {"ServiceOnTheSeventhHeldFrame",
         {
             {"start: service", [] { start(config()); }, 0, 0, "0 ", {}},
             {"service held 100 frames", [] { hold(0x10, 100); }, 1, 0, "1 ", {2},
              [] {
                  // Holding does not repeat: a hundred frames give one credit, and the switch has
                  // to be released before it can give another. A service credit also counts among
                  // all credits.
                  EXPECT_EQ(book(AM_CREDIT_BOOK_SERVICE_CREDITS), 1u);
                  EXPECT_EQ(book(AM_CREDIT_BOOK_CREDITS), 1u);
              }},
             {"released, then 6 frames", [] { hold(0, 1), hold(0x10, 6); }, 1, 0, "1 ", {}},
             {"the 7th", [] { hold(0x10, 1); }, 2, 0, "2 ", {2}},
         }},
        {"ServiceCreditsInARow",
         {
             {"start: one service credit in a row", [] { start(config([](auto& c) { c.maxService = 1; })); }, 0, 0,
              "0 ", {}},
             {"two presses, one credit", [] { hold(0x10, 7), hold(0, 1), hold(0x10, 7), hold(0, 1); }, 1, 0, "1 ",
              {2}},
             {"a coin lets service give again", [] { coins(1, 1, 1), hold(0x10, 7); }, 3, 0, "3 ", {2, 2}},
         }},
        {"CommonService",
         {
             {"start: individual chutes, common service",
              [] { start(config([](auto& c) { c.coinChute = 1, c.serviceType = 0; })); }, 0, 0, "0 ", {}},
             {"one press gives both players a credit", [] { hold(0x20, 7); }, 1, 1, "1 ", {2},
              [] { EXPECT_EQ(book(AM_CREDIT_BOOK_SERVICE_CREDITS), 2u); }},
         }},
        {"FreePlay",
         {
             {"start: free play", [] { start(config([](auto& c) { c.freePlay = 1; })); }, 0, 0, nullptr, {}},
             {"coins and service change nothing", [] { coins(1, 1, 3), hold(0x10, 7); }, 0, 0, nullptr, {},
              [] {
                  // Under free play every valid game kind can be started without credit, but kind
                  // 8 is outside the eight costs and is refused even so. The three coins are
                  // booked although they add no credit.
                  EXPECT_EQ(amCreditGetStatus(0, 0), 2);
                  EXPECT_EQ(amCreditIsEnough(0, 7), 1);
                  EXPECT_EQ(amCreditGetStatus(0, 8), 0);
                  EXPECT_EQ(book(AM_CREDIT_BOOK_COINS), 3u);
              }},
         }},
        {"Paying",
         {
             {"start: kind 1 costs 2", [] { start(config([](auto& c) { c.gameCost[1] = 2; })); coins(1, 1, 3); }, 3, 0,
              "3 ", {2},
              [] {
                  // Asking for the status costs nothing, while a successful amCreditIsEnough takes
                  // the price. The 3 credits become 1 after the game for 2, and the second attempt
                  // fails without taking anything. This runs after the row's own credits were
                  // compared, so the next row, which does nothing, is where the 1 is seen.
                  EXPECT_EQ(amCreditGetStatus(0, 1), 2);
                  EXPECT_EQ(amCreditIsEnough(0, 1), 1);
                  EXPECT_EQ(amCreditGetStatus(0, 1), 1);   // some credit, not enough
                  EXPECT_EQ(amCreditIsEnough(0, 1), 0);
                  EXPECT_EQ(amCreditGetStatus(2, 0), 0);   // no third player
                  EXPECT_EQ(amCreditGetStatus(0, 8), 0);
              }},
             {"paid", [] {}, 1, 0, "1 ", {}},
         }},
        {"AnInvalidConfigurationGivesTheBuiltInOne",
         {
             {"a cap of 100 is not valid: the built-in one, records cleared",
              [] {
                  AM_CREDIT_CONFIG c = config([](auto& k) { k.maxCredit = 100; });
                  // The start reports -2, yet the module goes on with its built-in configuration.
                  // The stored records passed in are not used: both players end at 0.
                  EXPECT_EQ(amCreditInit(&c, kSaved, nullptr), -2);
                  EXPECT_EQ(amCreditContext, -2);
              },
              0, 0, "0 ", {},
              [] {
                  AM_CREDIT_CONFIG in;
                  amCreditLoadConfig(&in);
                  AM_CREDIT_CONFIG builtin = config();
                  EXPECT_EQ(std::memcmp(&in, &builtin, sizeof(in)), 0);
                  // Asking clears the mark, so the second question about the same kind gives 0. A
                  // caller that asks has to save the records then, because the answer will not
                  // come twice.
                  EXPECT_EQ(amCreditIsModified(AM_CREDIT_BUKIND_CONFIG), 1u);
                  EXPECT_EQ(amCreditIsModified(AM_CREDIT_BUKIND_CONFIG), 0u);
                  EXPECT_EQ(amCreditIsModified(AM_CREDIT_BUKIND_DATA), 1u);
                  EXPECT_EQ(amCreditIsModified(AM_CREDIT_BUKIND_BOOKKEEPING), 1u);
                  EXPECT_EQ(amCreditIsModified(3), 0u);
              }},
         }},
        {"StoredRecordsAndClearing",
         {
             {"stored records keep their credit and lose their fractions",
              [] {
                  // Stored credits of 90 and 30 are cut to the cap of 20. At two coins a credit a
                  // kept fraction would show as "20 1/2", so the text "20 " shows that it was
                  // dropped.
                  AM_CREDIT_CONFIG c = config([](auto& k) { k.maxCredit = 20, k.coinToCredit = 2; });
                  AM_CREDIT_BOOKKEEPING b = {};
                  b.counter[AM_CREDIT_BOOK_COINS] = 77;
                  EXPECT_EQ(amCreditInit(&c, kSaved, &b), 0);
              },
              20, 20, "20 ", {},
              [] {
                  // The records changed on the way in and are marked for saving; the bookkeeping
                  // was taken over as given and is not.
                  EXPECT_EQ(amCreditIsModified(AM_CREDIT_BUKIND_DATA), 1u);
                  EXPECT_EQ(amCreditIsModified(AM_CREDIT_BUKIND_BOOKKEEPING), 0u);
                  EXPECT_EQ(book(AM_CREDIT_BOOK_COINS), 77u);
              }},
             {"clearing the remainder with the credits",
              [] { amCreditClearRemain(reinterpret_cast<const void*>(1)); }, 0, 0, "0/2", {}},
             {"clearing everything", [] { amCreditClear(); }, 0, 0, "0/2", {},
              [] { EXPECT_EQ(book(AM_CREDIT_BOOK_COINS), 0u); }},
         }},
    };
}

class CreditScenario : public ::testing::TestWithParam<Scenario> {};

// Each row does something to the credit module and says what the players'
// credits, the first player's credit text and the coin sounds are
// afterwards. A failing row ends its scenario: the rows after it would start
// from what it left.
TEST_P(CreditScenario, Rows) {
    const std::vector<Row>& rows = GetParam().rows;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.what);
        // The order matters from here on: the action, then the credits and the text, then the
        // sounds, then the row's own check, and last the leftover events. A check can therefore
        // still read events, but the sounds are already gone.
        row.act();
        EXPECT_EQ(credit(0), row.credit0);
        if (row.credit1 >= 0) {
            EXPECT_EQ(credit(1), row.credit1);
        }
        const char* text = amCreditGetCreditString(0);
        if (row.text0) {
            // Stops the test on a missing text before it is compared. A row that gives nullptr
            // expects free play, where there is none.
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, row.text0);
        } else {
            EXPECT_EQ(text, nullptr);
        }
        EXPECT_EQ(drainSounds(), row.sounds);
        if (row.check) row.check();
        // Events other rows do not look at.
        while (amCreditGetEvent()) {
        }
        // An ASSERT inside a helper such as start only leaves that helper, so this is where its
        // failure takes effect and stops the rows.
        if (HasFailure()) {
            if (i + 1 < rows.size()) ADD_FAILURE() << "row \"" << row.what << "\" failed; the rows after it did not run";
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Credit, CreditScenario, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

TEST(Credit, ValidAndPresetConfigurations) {
    struct Case {
        const char* what;
        std::function<void(AM_CREDIT_CONFIG&)> change;
        int32_t valid, preset;
    };
    // The two answers are independent. A cap of 8 is not valid but still matches a preset, while 6
    // coins a credit is valid but matches none. A bonus needs at least 2 coins or 0 for none, so 1
    // is refused. Presets look at the coin settings: multipliers of 5 on both chutes match one,
    // but 3 coins a credit with a multiplier of 2 does not.
    const Case cases[] = {
        {"built-in", nullptr, 1, 1},
        {"cap 8", [](auto& c) { c.maxCredit = 8; }, 0, 1},
        {"no service", [](auto& c) { c.maxService = 0; }, 0, 1},
        {"five players", [](auto& c) { c.players = 5; }, 0, 1},
        {"chute type 2", [](auto& c) { c.coinChute = 2; }, 0, 1},
        {"bonus 1", [](auto& c) { c.bonusAdder = 1; }, 0, 0},
        {"bonus 2", [](auto& c) { c.bonusAdder = 2; }, 1, 0},
        {"a game for 0", [](auto& c) { c.gameCost[7] = 0; }, 0, 1},
        {"byte 5 is free", [](auto& c) { c.reserved5 = 0xEE; }, 1, 1},
        {"6 coins a credit", [](auto& c) { c.coinToCredit = 6; }, 1, 0},
        {"3 coins a credit, multiplier 2", [](auto& c) { c.coinToCredit = 3, c.coinRate[1] = 2; }, 1, 0},
        {"1 coin a credit, multipliers 5", [](auto& c) { c.coinRate[0] = 5, c.coinRate[1] = 5; }, 1, 1},
    };
    for (const Case& c : cases) {
        // Each row alters a fresh copy, so no change carries over into the next one. The first row
        // has no function and tests the configuration as it is.
        AM_CREDIT_CONFIG k = config(c.change);
        EXPECT_EQ(amCreditIsValidConfig(&k), c.valid) << c.what;
        EXPECT_EQ(amCreditIsPresetConfig(&k), c.preset) << c.what;
    }
    EXPECT_EQ(amCreditIsValidConfig(nullptr), 0);
}

TEST(Credit, QueuesHoldFifteenAndRefuseTheSixteenth) {
    AM_CREDIT_CONFIG c = config();
    ASSERT_EQ(amCreditInit(&c, nullptr, nullptr), 0);
    // Alternates the sounds 1 and 2 from 1 on, so the first one taken out below must be a 1.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(amCreditSetSound(static_cast<uint8_t>(1 + i % 2)), 0);
    EXPECT_EQ(amCreditSetSound(1), -1);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(amCreditSetEvent(2, i, 0, 0), 0);
    // The refused event is marked 99. Were it stored after all, it would break the run of numbers
    // read at the end.
    EXPECT_EQ(amCreditSetEvent(2, 99, 0, 0), -1);
    EXPECT_EQ(amCreditGetSound(), 1);
    EXPECT_EQ(amCreditSetSound(2), 0);   // one place again, the ring wraps
    const AM_CREDIT_EVENT* e = amCreditGetEvent();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->arg[0], 0u);
    // Taking event 0 freed a single place, and this one fills it. The loop then reads 1 to 15 in
    // order across the point where the ring wraps.
    EXPECT_EQ(amCreditSetEvent(2, 15, 0, 0), 0);
    for (uint32_t i = 1; i <= 15; ++i) {
        e = amCreditGetEvent();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->arg[0], i);
    }
    EXPECT_EQ(amCreditGetEvent(), nullptr);
}

TEST(Credit, LocalCoinSwitchesPulseTheMetersEvery14Calls) {
    AM_CREDIT_CONFIG c = config();
    ASSERT_EQ(amCreditInit(&c, nullptr, nullptr), 0);
    // Node 0 needs no distribution of its own; its switches carry the coins.
    uint32_t events = 0, firstPulse = 0;
    // The chute's bit is set on calls 1 and 3, and a coin counts when the bit falls. Both coins
    // are in by call 4, well before the first meter pulse.
    for (uint32_t call = 1; call <= 40; ++call) {
        uint32_t sw = call == 1 || call == 3 ? 0x1 : 0;   // chute 1 falls on calls 2 and 4
        // Node 0 passes no counter words and a count of 0, which is accepted here, while node 1
        // with a null pointer and a count of 2 is refused.
        ASSERT_EQ(amCreditUpdate(0, 0, nullptr, sw), 0);
        // The queue is emptied on every call, so call is the number of the update that produced
        // the pulse.
        while (const AM_CREDIT_EVENT* e = amCreditGetEvent()) {
            EXPECT_EQ(e->kind, AM_CREDIT_EVENT_COIN_METER);
            EXPECT_EQ(e->arg[0], 1u);
            if (!firstPulse) firstPulse = call;
            ++events;
        }
    }
    EXPECT_EQ(credit(0), 2);
    EXPECT_EQ(firstPulse, 14u);
    // The second coin does not shorten or join the first one's pulse; it waits for the next round
    // of 14 calls.
    EXPECT_EQ(events, 2u);   // one pulse per coin, at calls 14 and 28
    EXPECT_EQ(book(0), 2u);
}

TEST(Credit, UpdatesOutsideTheDistributionAreRefused) {
    AM_CREDIT_CONFIG c = config();
    ASSERT_EQ(amCreditInit(&c, nullptr, nullptr), 0);
    uint16_t words[2] = {0, 0};
    // The same arguments succeed two lines further down, once node 1 has its distribution, so the
    // refusal depends only on that.
    EXPECT_EQ(amCreditUpdate(1, 2, words, 0), -1);   // no node has a distribution yet
    amCreditSetDistribution(0x20, 0);
    EXPECT_EQ(amCreditUpdate(1, 2, words, 0), 0);
    EXPECT_EQ(amCreditUpdate(1, 2, nullptr, 0), -1);
    // Node 2 was given a distribution of 0, which counts as none.
    EXPECT_EQ(amCreditUpdate(2, 2, words, 0), -1);
    // The coin counters used in this program are 0 to 3, so 4 is refused.
    EXPECT_EQ(amCreditBookAddCoin(4, 1, 1), -1);
    EXPECT_EQ(amCreditLoadData(nullptr), -1);
    EXPECT_EQ(amCreditExit(), 0);
    // After the stop nothing counts and nothing blocks.
    EXPECT_EQ(amCreditAddCoin(0, 1), 0);
    // After the stop, adding a coin still reports 0 as if all were well, but an update is refused
    // and there is no credit text. A caller can tell a stopped module by these two, not by the
    // result of adding a coin.
    EXPECT_EQ(amCreditUpdate(0, 0, nullptr, 0), -1);
    EXPECT_EQ(amCreditGetCreditString(0), nullptr);
}

}  // namespace
