// Credits and coins. One process-wide instance under one semaphore; a
// function that needs another public function releases the semaphore first,
// since it is not recursive.
#include "cabinet/amCredit.h"

#include <errno.h>
#include <semaphore.h>

#include <cstdio>
#include <cstring>

#include "cabinet/amMisc.h"

const char* amCreditVersion = "\namCredit Ver.0.19 Build:" __DATE__ " " __TIME__ "\n";
int32_t amCreditDebugLevel = 0;
int32_t amCreditContext = 0;

namespace {

// Node 0 is the local switches; nodes 1 and 2 deliver coin counter words.
constexpr uint32_t kNodes = 3;
constexpr uint32_t kChutes = 4;
// One slot stays free to tell a full ring from an empty one, so each queue holds at most 15
// entries.
constexpr uint32_t kRing = 16;
// Counted in calls of amCreditUpdate. The 13 calls after a pulse only count down and the 14th may
// pulse again, so pulses are at least 14 calls apart.
constexpr int32_t kMeterCountdown = 13;
constexpr int32_t kServiceHoldFrames = 7;
// Either of the top two bits in a coin word marks the reading as unusable for counting.
constexpr uint16_t kCoinFault = 0xC000;

// The coin words have two meanings: for node 0 they are meter pulses still to be given, for the
// other nodes the last counter reading.
struct NodeBlock {
    uint16_t coin[kChutes];
    int32_t meterCountdown;
    uint32_t previousSwitches;
    int32_t hold[kChutes];
};

// Everything here starts as zeros in amCreditInit. modified is indexed by the AM_CREDIT_BUKIND
// values, level is the highest node that amCreditUpdate accepts, and each distribution byte holds
// a mode in its high half and a player number in its low half.
struct State {
    AM_CREDIT_CONFIG config;
    AM_CREDIT_DATA data[AM_CREDIT_PLAYERS];
    AM_CREDIT_BOOKKEEPING book;
    uint32_t modified[3];
    uint32_t level;
    uint8_t distribution[kNodes];
    NodeBlock node[kNodes];
    int32_t soundRead, soundWrite;
    uint8_t sound[kRing];
    int32_t eventRead, eventWrite;
    AM_CREDIT_EVENT event[kRing];
};

// Taken whole when the caller's configuration is missing or rejected; no field of a rejected one
// is kept.
const AM_CREDIT_CONFIG kBuiltin = {99, 9, 2, 0, 1, 1, 1, 0, {1, 1}, 0, 1, {1, 1, 1, 1, 1, 1, 1, 1}, {}};

State s;
sem_t s_sem;
// The semaphore exists (between a start and the stop).
bool s_ready = false;
// amCreditGetEvent returns a pointer to this copy, so an event stays readable only until the next
// one is fetched. s_text is reused in the same way by amCreditGetCreditString.
AM_CREDIT_EVENT s_lastEvent;
char s_text[16];

// Holds the semaphore for one scope. The public functions test s_ready before making one, because
// waiting on a semaphore that was never initialised is undefined.
class Guard {
public:
    Guard() {
        // A signal can interrupt the wait; without the retry the scope would run without owning
        // the semaphore.
        while (sem_wait(&s_sem) != 0 && errno == EINTR) {
        }
    }
    ~Guard() { sem_post(&s_sem); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

bool inRange(uint8_t v, uint8_t lo, uint8_t hi) { return v >= lo && v <= hi; }

// The record a player's payment uses: player 0's with common chutes.
AM_CREDIT_DATA& payingRecord(uint32_t player) { return s.data[s.config.coinChute == 0 ? 0 : player]; }

// Adds credits to one record up to the cap; the cap drops the fraction.
uint32_t giveLocked(AM_CREDIT_DATA& d, uint32_t credits) {
    // The caller holds the semaphore. The sum is kept in 32 bits so the 8-bit credit cannot wrap
    // before the cap applies. With cap 99, 98 credits and 3 more, the record gets 99 and the
    // result is 1, the credits really added.
    uint32_t cap = s.config.maxCredit;
    uint32_t old = d.credit;
    uint32_t now = old + credits;
    if (now >= cap) {
        now = cap;
        d.coin = 0;
    }
    d.credit = static_cast<uint8_t>(now);
    return now > old ? now - old : 0;
}

int32_t statusLocked(uint8_t player, uint8_t kind) {
    // The answers are 2 for enough or free play, 1 for some credit or a started coin fraction, and
    // 0 for nothing. This test also keeps kind inside the eight game costs.
    if (player >= s.config.players || kind > 7) return 0;
    const AM_CREDIT_DATA& d = payingRecord(player);
    if (s.config.freePlay) return 2;
    if (d.credit >= s.config.gameCost[kind]) return 2;
    if (d.credit != 0 || d.coin != 0) return 1;
    return 0;
}

}  // namespace

// ---- configuration -------------------------------------------------------------

int32_t amCreditIsValidConfig(const AM_CREDIT_CONFIG* c) {
    if (!c) return 0;
    // These limits carry the arithmetic elsewhere: coinToCredit of at least 1 is a divisor in
    // amCreditAddCoin, and a maxCredit of at most 99 fits the 8-bit credit.
    bool ok = inRange(c->maxCredit, 9, 99) && inRange(c->maxService, 1, 99) && inRange(c->players, 1, 4) &&
              c->coinChute <= 1 && c->serviceType <= 1 && c->preset <= 1 && c->freePlay <= 1 &&
              inRange(c->coinRate[0], 1, 9) && inRange(c->coinRate[1], 1, 9) &&
              (c->bonusAdder == 0 || inRange(c->bonusAdder, 2, 9)) && inRange(c->coinToCredit, 1, 9);
    for (uint8_t cost : c->gameCost) ok = ok && inRange(cost, 1, 9);
    return ok ? 1 : 0;
}

int32_t amCreditIsPresetConfig(const AM_CREDIT_CONFIG* c) {
    if (!c) return 0;
    bool small = c->bonusAdder == 0 && c->coinRate[0] <= 5 && c->coinRate[1] <= 5 && c->coinToCredit <= 5;
    // Either one coin unit makes a credit or both chutes count one unit a coin. Rates 1 and 1 with
    // 3 coins to a credit pass; rates 2 and 1 with 3 coins to a credit do not.
    bool plain = c->coinToCredit == 1 || (c->coinRate[0] == 1 && c->coinRate[1] == 1);
    return small && plain ? 1 : 0;
}

// Corrects the records while testing them. A result of 0 with non-null arguments therefore means
// that something was changed and the records now agree with the configuration. Leftover coins,
// bonus coins and service counts are cleared as well, so they do not survive a start.
int32_t amCreditIsValidData(AM_CREDIT_DATA* records, const AM_CREDIT_CONFIG* config) {
    if (!records || !config) return 0;
    bool valid = true;
    uint32_t players = config->players < AM_CREDIT_PLAYERS ? config->players : AM_CREDIT_PLAYERS;
    for (uint32_t p = 0; p < players; ++p) {
        AM_CREDIT_DATA& d = records[p];
        if (d.credit > config->maxCredit) {
            d.credit = config->maxCredit;
            valid = false;
        }
        if (d.coin || d.bonusCoin || d.serviceCount) {
            d.coin = d.bonusCoin = d.serviceCount = 0;
            valid = false;
        }
        if (d.coinToCredit != config->coinToCredit) {
            d.coinToCredit = config->coinToCredit;
            valid = false;
        }
    }
    return valid ? 1 : 0;
}

// ---- start and stop ---------------------------------------------------------------

int32_t amCreditInit(const AM_CREDIT_CONFIG* config, const AM_CREDIT_DATA* records,
                     const AM_CREDIT_BOOKKEEPING* bookkeeping) {
    // A second start without a stop is allowed, but no other thread may be waiting on the
    // semaphore while it is destroyed.
    if (s_ready) sem_destroy(&s_sem);
    int32_t result = 0;
    std::memset(&s, 0, sizeof(s));
    if (sem_init(&s_sem, 0, 1) != 0) {
        s_ready = false;
        amCreditContext = -1;
        return -1;
    }
    s_ready = true;
    // The fault bit given to nodes 1 and 2 makes their first real reading a mere starting point.
    // Starting from 0 would credit whatever the board's counter already holds.
    for (uint32_t n = 0; n < kNodes; ++n) {
        // Mode 2 with base 0: with separate chutes, chute i pays player i.
        s.distribution[n] = 0x20;
        // The local switches' words count pending meter pulses and start
        // with none; the JVS nodes' start as a reading with the fault bit.
        for (uint16_t& w : s.node[n].coin) w = n == 0 ? 0 : 0x8000;
        s.node[n].meterCountdown = kMeterCountdown;
    }
    if (config) std::memcpy(&s.config, config, sizeof(s.config));
    // The configuration is settled before the records are copied, because its player count sets
    // how many are taken and its other fields decide whether they are valid. The -2 returned for a
    // replaced configuration does not stop the start.
    if (!config || !amCreditIsValidConfig(&s.config)) {
        s.config = kBuiltin;
        s.modified[AM_CREDIT_BUKIND_CONFIG] = 1;
        result = -2;
    }
    if (records) std::memcpy(s.data, records, sizeof(AM_CREDIT_DATA) * s.config.players);
    // Null records leave the zeros from the memset. Their coinToCredit of 0 never matches a valid
    // 1 to 9, so they are corrected and marked modified on this same path. After a replaced
    // configuration the caller's records are discarded instead.
    if (result == -2 || !amCreditIsValidData(s.data, &s.config)) {
        s.modified[AM_CREDIT_BUKIND_DATA] = 1;
        if (result == -2) {
            for (uint32_t p = 0; p < s.config.players; ++p) {
                s.data[p] = AM_CREDIT_DATA{};
                s.data[p].coinToCredit = s.config.coinToCredit;
            }
        }
    }
    if (bookkeeping)
        std::memcpy(&s.book, bookkeeping, sizeof(s.book));
    else
        s.modified[AM_CREDIT_BUKIND_BOOKKEEPING] = 1;
    amCreditContext = result;
    return result;
}

int32_t amCreditExit() {
    if (s_ready) sem_destroy(&s_sem);
    // From here the public functions turn back before reaching the semaphore. No other thread may
    // still be inside one when the stop begins.
    s_ready = false;
    std::memset(&s, 0, sizeof(s));
    amCreditContext = 0;
    return 0;
}

int32_t amCreditClear() {
    if (!s_ready) return -1;
    Guard g;
    for (AM_CREDIT_DATA& d : s.data) {
        d = AM_CREDIT_DATA{};
        // Restored because amCreditIsValidData compares it with the configuration at the next
        // start.
        d.coinToCredit = s.config.coinToCredit;
    }
    std::memset(&s.book, 0, sizeof(s.book));
    s.modified[AM_CREDIT_BUKIND_DATA] = 1;
    s.modified[AM_CREDIT_BUKIND_BOOKKEEPING] = 1;
    return 0;
}

int32_t amCreditClearRemain(const void* alsoCredits) {
    if (!s_ready) return -1;
    Guard g;
    for (AM_CREDIT_DATA& d : s.data) {
        d.coin = 0;
        // The pointer is only a flag: non-null also clears whole credits. Bonus coins and service
        // counts stay in either case.
        if (alsoCredits) d.credit = 0;
    }
    s.modified[AM_CREDIT_BUKIND_DATA] = 1;
    return 0;
}

uint32_t amCreditIsModified(uint8_t kind) {
    if (kind > 2 || !s_ready) return 0;
    Guard g;
    // Read and cleared under one hold of the semaphore, so a change made by another thread is not
    // lost in between. Each mark is handed out once, so the caller who gets it has to do the
    // saving.
    uint32_t v = s.modified[kind];
    s.modified[kind] = 0;
    return v;
}

// The number of nonzero bytes before the first zero decides how many nodes besides node 0 are
// served. A first byte of 0 leaves level 0, and second is then ignored.
int32_t amCreditSetDistribution(uint8_t first, uint8_t second) {
    if (!s_ready) return -1;
    {
        Guard g;
        s.level = 0;
        s.distribution[0] = 0x20;
    }
    if (first == 0) return 0;
    {
        Guard g;
        s.level = 1;
        s.distribution[1] = first;
    }
    if (second == 0) return 0;
    {
        Guard g;
        s.level = 2;
        s.distribution[2] = second;
    }
    return 0;
}

// ---- coins and service ------------------------------------------------------------

uint32_t amCreditGetPlayer(uint8_t node, uint32_t chute) {
    if (!s_ready) return 0;
    Guard g;
    // With common chutes all payments go to player 0, whatever the distribution says.
    if (s.config.coinChute == 0) return 0;
    uint8_t b = s.distribution[node > 2 ? 1 : node];
    uint32_t mode = b >> 4, low = b & 0x0F;
    // Mode 1 sends all chutes of the node to one player, mode 2 counts up from a base. Byte 0x12
    // gives player 2 for any chute, and byte 0x21 gives player 2 for chute 1. A player outside the
    // configured number becomes 0.
    uint32_t player = mode == 1 ? low : mode == 2 ? low + chute : 0;
    return player < s.config.players ? player : 0;
}

uint32_t amCreditGetCoinRate(uint32_t chute) {
    if (!s_ready) return 1;
    Guard g;
    // Separate chutes all use the first rate. Common chutes go by the low bit of their number, so
    // chutes 0 and 2 use the first rate and 1 and 3 the second.
    if (s.config.coinChute == 1) return s.config.coinRate[0];
    return s.config.coinRate[chute & 1];
}

// Takes coins already multiplied by the chute's rate and returns the credits added, not the coins.
int32_t amCreditAddCoin(uint32_t player, uint32_t coins) {
    if (!s_ready) return 0;
    amDebugSay(amCreditDebugLevel, "Inserted %d coin(s).\n", static_cast<int32_t>(coins));
    int32_t added = 0;
    uint8_t sound = 0;
    {
        Guard g;
        if (s.config.freePlay || player >= s.config.players) return 0;
        AM_CREDIT_DATA& d = s.data[player];
        uint32_t bonus = 0;
        if (s.config.bonusAdder) {
            // With bonusAdder 4, coinToCredit 3, an empty record and 6 coins, there is 1 bonus
            // coin and 2 count towards the next bonus. The 7 coins then make 2 credits and leave a
            // fraction of 1.
            uint32_t t = d.bonusCoin + coins;
            bonus = t / s.config.bonusAdder;
            d.bonusCoin = static_cast<uint8_t>(t % s.config.bonusAdder);
            if (bonus) amDebugSay(amCreditDebugLevel, "Bonus %d coin(s).\n", static_cast<int32_t>(bonus));
        }
        uint32_t perCredit = s.config.coinToCredit;
        uint32_t t = coins + bonus + d.coin;
        d.coin = static_cast<uint8_t>(t % perCredit);
        // Counted wide and capped, so a burst of coins never wraps the credit.
        uint32_t old = d.credit;
        uint32_t cap = s.config.maxCredit;
        uint32_t now = old + t / perCredit;
        if (now >= cap) {
            now = cap;
            d.coin = 0;
        }
        d.credit = static_cast<uint8_t>(now);
        // Paying with a coin makes service credits available again by resetting the count that
        // amCreditAddService checks: the first player's when it is shared, otherwise the player's
        // own.
        if (s.config.coinChute == 1 && s.config.serviceType == 0)
            s.data[0].serviceCount = 0;
        else
            d.serviceCount = 0;
        s.modified[AM_CREDIT_BUKIND_DATA] = 1;
        // Silent when the credit was already at the cap. Otherwise a gained credit has its own
        // sound, and a coin that only adds to the fraction gets the coin sound.
        if (old < cap) sound = now > old ? AM_CREDIT_SOUND_CREDIT : coins > 0 ? AM_CREDIT_SOUND_COIN : 0;
        added = static_cast<int32_t>(now) - static_cast<int32_t>(old);
    }
    if (sound) amCreditSetSound(sound);
    return added;
}

int32_t amCreditAddService(uint32_t player, uint32_t credits) {
    if (!s_ready) return 0;
    amDebugSay(amCreditDebugLevel, "Service %d credit(s).\n", static_cast<int32_t>(credits));
    uint32_t total = 0;
    {
        Guard g;
        if (s.config.freePlay) return 0;
        uint32_t cap = s.config.maxCredit;
        if (s.config.coinChute == 1 && s.config.serviceType == 0) {
            // One service count, the first player's, for everybody.
            if (s.data[0].serviceCount < s.config.maxService) {
                // In this mode the player argument is not used: every player below the cap gets
                // the credits. The shared count rises once for the whole call, while the result is
                // the sum, so one credit each for two players returns 2.
                for (uint32_t p = 0; p < s.config.players; ++p)
                    if (s.data[p].credit < cap) total += giveLocked(s.data[p], credits);
                if (total) ++s.data[0].serviceCount;
            }
        } else if (player < s.config.players) {
            AM_CREDIT_DATA& d = s.data[player];
            // maxService limits service credits given without a coin in between: with a limit of
            // 9, the tenth call adds nothing.
            if (d.serviceCount < s.config.maxService && d.credit < cap) {
                ++d.serviceCount;
                total = giveLocked(d, credits);
            }
        }
        s.modified[AM_CREDIT_BUKIND_DATA] = 1;
    }
    if (total) amCreditSetSound(AM_CREDIT_SOUND_CREDIT);
    return static_cast<int32_t>(total);
}

// coins is the number of physical coins, before the chute's rate; credits is what amCreditAddCoin
// really added. Credits enter both the coin total and the overall total, which
// amCreditBookAddService also feeds.
int32_t amCreditBookAddCoin(uint32_t slot, uint32_t coins, uint32_t credits) {
    if (slot > 3 || !s_ready) return -1;
    Guard g;
    s.book.counter[slot] += coins;
    s.book.counter[AM_CREDIT_BOOK_COINS] += coins;
    s.book.counter[AM_CREDIT_BOOK_COIN_CREDITS] += credits;
    s.book.counter[AM_CREDIT_BOOK_CREDITS] += credits;
    s.modified[AM_CREDIT_BUKIND_BOOKKEEPING] = 1;
    return 0;
}

int32_t amCreditBookAddService(uint32_t credits) {
    if (!s_ready) return -1;
    Guard g;
    s.book.counter[AM_CREDIT_BOOK_SERVICE_CREDITS] += credits;
    s.book.counter[AM_CREDIT_BOOK_CREDITS] += credits;
    s.modified[AM_CREDIT_BUKIND_BOOKKEEPING] = 1;
    return 0;
}

// Expects one call per node and frame, since the meter countdown and the service hold count calls.
// In switches, bits 0 to 3 are the coin switches and bits 4 to 7 the service switches.
int32_t amCreditUpdate(uint8_t node, uint32_t count, const uint16_t* words, uint32_t switches) {
    if (!s_ready) return -1;
    uint32_t level;
    uint8_t distribution;
    {
        // The semaphore is released before the work below, because the functions called there take
        // it themselves. The node block is then used without it, so one node must not be updated
        // from two threads at once.
        Guard g;
        level = s.level;
        distribution = node < kNodes ? s.distribution[node] : 0;
    }
    // level is at most 2, so this test also keeps the index into s.node in range.
    if (node > level) return -1;
    if (node >= 1 && !words) return -1;
    NodeBlock& nb = s.node[node];

    if (node >= 1 && distribution != 0) {
        uint32_t chutes = count < kChutes ? count : kChutes;
        for (uint32_t i = 0; i < chutes; ++i) {
            uint16_t now = words[i], before = nb.coin[i];
            // Both readings must be free of fault bits. After 0x8000, a reading of 0x0012 is only
            // stored; if 0x0014 follows, 2 coins are counted.
            if (!((now | before) & kCoinFault)) {
                // Only the low byte's difference counts: the board's counter
                // is taken down by multiples of 256.
                uint32_t coins = static_cast<uint8_t>((now & 0xFF) - (before & 0xFF));
                // The 8-bit difference survives a wrap of the low byte: from 0x00FE to 0x0101 it
                // gives 3.
                if (coins > 0) {
                    uint32_t player = amCreditGetPlayer(node, i);
                    int32_t added = amCreditAddCoin(player, coins * amCreditGetCoinRate(i));
                    // Node 1 books chute i in slot i and node 2 in slot i + 2, so the first two
                    // chutes of both nodes have slots of their own.
                    amCreditBookAddCoin(node == 1 ? i : i + 2, coins, static_cast<uint32_t>(added > 0 ? added : 0));
                    // Raised when the new reading lands on a multiple of 256: going from 0x00FF to
                    // 0x0100 sends the chute number, counted from 1, and the amount 0x0100. Taking
                    // that amount off the counter leaves its low byte unchanged, so it is not
                    // mistaken for coins.
                    if ((now & 0xFF) == 0)
                        amCreditSetEvent(AM_CREDIT_EVENT_COIN_DECREMENT, node, i + 1, now & 0xFF00u);
                }
            }
            // Faulty readings are stored too, which is what keeps the first good one after them
            // from being counted.
            nb.coin[i] = now;
        }
    }

    if (node == 0 && distribution != 0) {
        for (uint32_t i = 0; i < kChutes; ++i) {
            // A coin counts when its switch goes from on to off, so one that stays on counts
            // nothing until it is released.
            if ((nb.previousSwitches >> i & 1) && !(switches >> i & 1)) {
                uint32_t player = amCreditGetPlayer(0, i);
                int32_t added = amCreditAddCoin(player, amCreditGetCoinRate(i));
                amCreditBookAddCoin(i, 1, static_cast<uint32_t>(added > 0 ? added : 0));
                ++nb.coin[i];
            }
        }
        // Once the countdown has reached 0 it stays there, so a coin after a pause is pulsed in
        // the same call that counted it.
        if (nb.meterCountdown > 0) {
            --nb.meterCountdown;
        } else {
            uint32_t mask = 0;
            // One pulse is taken from each waiting chute and all go out in one mask. Three pulses
            // waiting on chute 0 and one on chute 2 give masks 5, 1 and 1.
            for (uint32_t i = 0; i < kChutes; ++i) {
                if (nb.coin[i] > 0) {
                    --nb.coin[i];
                    mask |= 1u << i;
                }
            }
            if (mask) {
                amCreditSetEvent(AM_CREDIT_EVENT_COIN_METER, mask, 0, 0);
                nb.meterCountdown = kMeterCountdown;
            }
        }
    }

    if (distribution != 0) {
        for (uint32_t i = 0; i < kChutes; ++i) {
            if (switches >> (4 + i) & 1) {
                // Held: one credit on the 7th frame, then nothing until let go.
                if (nb.hold[i] <= kServiceHoldFrames) ++nb.hold[i];
                // The count stops at 8, one past the limit, so this equality holds for a single
                // frame of a long press.
                if (nb.hold[i] == kServiceHoldFrames) {
                    int32_t added = amCreditAddService(amCreditGetPlayer(node, i), 1);
                    amCreditBookAddService(static_cast<uint32_t>(added > 0 ? added : 0));
                }
            } else {
                nb.hold[i] = 0;
            }
        }
    }
    nb.previousSwitches = switches;
    return 0;
}

// ---- paying ---------------------------------------------------------------------

int32_t amCreditGetStatus(uint8_t player, uint8_t kind) {
    if (!s_ready) return 0;
    Guard g;
    return statusLocked(player, kind);
}

// A successful answer also takes the payment. Test and charge share one hold of the semaphore, so
// two callers cannot spend the same credits.
int32_t amCreditIsEnough(uint8_t player, uint8_t kind) {
    if (!s_ready) return 0;
    Guard g;
    if (statusLocked(player, kind) != 2) return 0;
    if (!s.config.freePlay) {
        AM_CREDIT_DATA& d = payingRecord(player);
        // Status 2 without free play means that the credit covers the cost, so this cannot go
        // below zero: 3 credits and a cost of 2 leave 1. The progress towards a bonus coin is
        // dropped with the payment.
        d.credit = static_cast<uint8_t>(d.credit - s.config.gameCost[kind]);
        d.bonusCoin = 0;
        s.modified[AM_CREDIT_BUKIND_DATA] = 1;
    }
    return 1;
}

// ---- queues -----------------------------------------------------------------------

int32_t amCreditGetSound() {
    if (!s_ready) return 0;
    Guard g;
    // Equal positions mean an empty queue. Since 0 is also the answer for that, 0 cannot serve as
    // a sound code.
    if (s.soundRead == s.soundWrite) return 0;
    uint8_t code = s.sound[s.soundRead];
    s.soundRead = (s.soundRead + 1) % static_cast<int32_t>(kRing);
    return code;
}

int32_t amCreditSetSound(uint8_t code) {
    if (!s_ready) return -1;
    Guard g;
    int32_t next = (s.soundWrite + 1) % static_cast<int32_t>(kRing);
    // A full queue refuses the new code and keeps the older ones.
    if (next == s.soundRead) return -1;
    s.sound[s.soundWrite] = code;
    s.soundWrite = next;
    return 0;
}

const AM_CREDIT_EVENT* amCreditGetEvent() {
    if (!s_ready) return nullptr;
    Guard g;
    if (s.eventRead == s.eventWrite) return nullptr;
    // Copied out under the semaphore, because the slot may be filled again as soon as it is
    // released.
    s_lastEvent = s.event[s.eventRead];
    s.eventRead = (s.eventRead + 1) % static_cast<int32_t>(kRing);
    return &s_lastEvent;
}

int32_t amCreditSetEvent(uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
    if (!s_ready) return -1;
    amDebugSay(amCreditDebugLevel, "%s:%s: %d - 0x%X 0x%X 0x%X\n", "am_credit.c", "amCreditSetEvent",
               static_cast<int32_t>(kind), a, b, c);
    Guard g;
    int32_t next = (s.eventWrite + 1) % static_cast<int32_t>(kRing);
    // As with the sounds, a full queue drops the new event and the caller gets -1.
    if (next == s.eventRead) return -1;
    s.event[s.eventWrite] = AM_CREDIT_EVENT{kind, {a, b, c}};
    s.eventWrite = next;
    return 0;
}

// ---- texts and copies -----------------------------------------------------------

const char* amCreditGetCreditString(uint32_t player) {
    if (!s_ready || player >= AM_CREDIT_PLAYERS) return nullptr;
    Guard g;
    // Null has several causes: free play, a player number out of range, or no start yet.
    if (s.config.freePlay) return nullptr;
    const AM_CREDIT_DATA& d = payingRecord(player);
    size_t n = 0;
    s_text[0] = 0;
    // snprintf returns the length it wanted, which can exceed the space left. Holding n at 15
    // keeps the remaining size at 1 or more for the next piece.
    auto append = [&](int written) {
        if (written > 0) n += static_cast<size_t>(written);
        if (n >= sizeof(s_text)) n = sizeof(s_text) - 1;
    };
    if (d.coinToCredit <= 1) {
        append(std::snprintf(s_text + n, sizeof(s_text) - n, "%d ", d.credit));
    } else {
        // With 3 coins to a credit, 2 credits and 1 coin give "2 1/3", 2 credits alone give "2 "
        // and an empty record gives "0/3".
        if (d.credit != 0) append(std::snprintf(s_text + n, sizeof(s_text) - n, "%d ", d.credit));
        if (d.credit == 0 || d.coin != 0)
            append(std::snprintf(s_text + n, sizeof(s_text) - n, "%d/%d", d.coin, d.coinToCredit));
    }
    return s_text;
}

int32_t amCreditLoadConfig(AM_CREDIT_CONFIG* destination) {
    if (!destination || !s_ready) return -1;
    Guard g;
    *destination = s.config;
    return 0;
}

int32_t amCreditLoadData(AM_CREDIT_DATA* destination) {
    if (!destination || !s_ready) return -1;
    Guard g;
    // Only the configured players' records are written; the destination needs room for that many.
    std::memcpy(destination, s.data, sizeof(AM_CREDIT_DATA) * s.config.players);
    return 0;
}

int32_t amCreditLoadBookkeeping(AM_CREDIT_BOOKKEEPING* destination) {
    if (!destination || !s_ready) return -1;
    Guard g;
    *destination = s.book;
    return 0;
}
