/*
 * Turns one line of text into a record: parseControlLine reads commands for the cabinet's inputs
 * and card readers, parseConfigLine reads "key = value" settings. Both cut the line at '#', match
 * keywords without regard to case and check every number against its limit through number(). Null
 * means success and any other result is a fixed message saying what is wrong. A line with nothing
 * on it also succeeds and leaves a default record, so callers must be ready for that. No state is
 * kept between calls.
 */
#include "emu/board/Control.h"

#include "emu/board/Jvs.h"

namespace emu {
namespace {

constexpr uint32_t kMaxWords = 8;
constexpr uint32_t kMaxBoard = JvsBus::kMaxBoards;

// A newline is not a blank: left on the line, it would become part of the last word and spoil the
// match.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Works on ASCII letters alone, so the program's locale has no influence on which words match.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only word is lowered, so keyword must be given in lower case; "PUSH" matches "push", but a
// keyword "Push" could never match.
bool same(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (lower(word[i]) != keyword[i]) return false;
    return true;
}

// Decimal or 0x hexadecimal, at most max.
bool number(std::string_view w, uint32_t max, uint32_t* out) {
    // A lone "0x" is too short for the prefix and then fails on its 'x'. Leading zeros do not mean
    // octal: "010" is 10. Signs and blanks are refused, and out is written only on success.
    uint32_t base = 10;
    if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
        base = 16;
        w.remove_prefix(2);
    }
    if (w.empty()) return false;
    uint64_t v = 0;
    for (char c : w) {
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (base == 16 && lower(c) >= 'a' && lower(c) <= 'f')
            d = static_cast<uint32_t>(lower(c) - 'a' + 10);
        else
            return false;
        v = v * base + d;
        // Checked after each digit, so v stays within 32 bits before the next step and the 64-bit
        // product cannot overflow however long the word is. With max 255, "256" goes 2, 25, 256
        // and fails.
        if (v > max) return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

bool onOff(std::string_view w, uint32_t* out) {
    if (same(w, "on")) {
        *out = 1;
        return true;
    }
    if (same(w, "off")) {
        *out = 0;
        return true;
    }
    return false;
}

}  // namespace

// Allows ASCII letters, digits, '-' and '_' only, so a name holds neither a dot nor a path
// separator. Its length must be 1 to kCardNameMax.
bool validCardName(std::string_view name) {
    if (name.empty() || name.size() > kCardNameMax) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// The position in the table is the switch index, so "start" is 0 and "right" is 5; reordering the
// names would change what commands press. An unknown name gives -1.
int32_t controlSwitchIndex(std::string_view name) {
    static const char* const fixed[] = {"start", "service", "up", "down", "left", "right"};
    for (uint32_t i = 0; i < 6; ++i)
        if (same(name, fixed[i])) return static_cast<int32_t>(i);
    if (name.size() > 4 && same(name.substr(0, 4), "push")) {
        uint32_t n = 0;
        // The test for '0' gives each button one decimal spelling: "push01" and "push0x5" are
        // refused. "push1" yields kPush1 and "push26" yields kPush1 + 25.
        if (name[4] == '0' || !number(name.substr(4), 26, &n) || n < 1) return -1;
        return static_cast<int32_t>(jvs::kPush1 + n - 1);
    }
    return -1;
}

// Splits the line into words, takes an optional "@board" first, then the verb, and leaves a and
// args describing what follows. The result is built in a local record and copied out at the end,
// so after an error out holds defaults, never half a command.
const char* parseControlLine(std::string_view line, ControlCommand* out) {
    if (!out) return "no command record";
    *out = ControlCommand{};
    size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);

    std::string_view w[kMaxWords];
    uint32_t n = 0;
    for (size_t i = 0; i < line.size();) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size()) break;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        // Tested before the store, which keeps the array within bounds. The limit counts every
        // word, "@board" and the verb included.
        if (n == kMaxWords) return "too many words";
        w[n++] = line.substr(start, i - start);
    }
    if (n == 0) return nullptr;

    ControlCommand c;
    uint32_t at = 0;
    bool boardGiven = false;
    // Words are never empty, so the first character exists. "@2 coin 1" sets board 2 and leaves
    // verb "coin" with one argument; "@" alone is a bad board.
    if (w[0][0] == '@') {
        if (!number(w[0].substr(1), kMaxBoard, &c.board) || c.board < 1) return "bad board";
        boardGiven = true;
        ++at;
    }
    if (at >= n) return "no command";
    std::string_view verb = w[at++];
    uint32_t args = n - at;
    const std::string_view* a = w + at;

    if (same(verb, "press") || same(verb, "release") || same(verb, "tap")) {
        c.op = same(verb, "press") ? ControlOp::kPress : same(verb, "release") ? ControlOp::kRelease : ControlOp::kTap;
        // Counts the arguments consumed so far, so one comparison at the end catches leftovers for
        // all three verbs. "tap 1 push3 5" uses three and passes; "press 1 push3 5" uses two of
        // three and is refused.
        uint32_t used;
        if (args >= 1 && same(a[0], "test")) {
            // Player 0 stands for the test switch, which is why a typed player number must be at
            // least 1.
            c.player = 0;
            used = 1;
        } else {
            if (args < 2) return "expected a player and a switch";
            if (!number(a[0], JvsBus::kMaxPlayers, &c.player) || c.player < 1) return "bad player";
            int32_t index = controlSwitchIndex(a[1]);
            if (index < 0) return "unknown switch";
            c.index = static_cast<uint32_t>(index);
            used = 2;
        }
        if (c.op == ControlOp::kTap) {
            // A tap without a count lasts 1 report.
            c.value = 1;
            if (args > used) {
                if (!number(a[used], 100000, &c.value) || c.value < 1) return "bad report count";
                ++used;
            }
        }
        if (args != used) return "too many words";
    } else if (same(verb, "coin")) {
        c.op = ControlOp::kCoin;
        c.value = 1;
        if (args < 1 || args > 2) return "expected a slot and a count";
        if (!number(a[0], JvsBus::kMaxSlots, &c.index) || c.index < 1) return "bad slot";
        // The count may not exceed the mask of the coin counter. Without a second argument the 1
        // set above stands.
        if (args == 2 && (!number(a[1], JvsBus::kCounterMask, &c.value) || c.value < 1)) return "bad coin count";
    } else if (same(verb, "coin-condition")) {
        c.op = ControlOp::kCoinCondition;
        if (args != 2) return "expected a slot and a condition";
        if (!number(a[0], JvsBus::kMaxSlots, &c.index) || c.index < 1) return "bad slot";
        static const char* const names[] = {"normal", "jam", "disconnected", "busy"};
        // The value 4 marks "not found"; a match replaces it with its place in names, so "jam"
        // gives 1.
        c.value = 4;
        for (uint32_t i = 0; i < 4; ++i)
            if (same(a[1], names[i])) c.value = i;
        if (c.value > 3) return "bad condition";
    } else if (same(verb, "analog")) {
        c.op = ControlOp::kAnalog;
        if (args != 2) return "expected a channel and a value";
        // Channels count from 0, unlike slots and players, hence the limit one below the number of
        // channels and no test for 0.
        if (!number(a[0], JvsBus::kMaxAnalog - 1, &c.index)) return "bad channel";
        if (!number(a[1], 0xFFFF, &c.value)) return "bad analog value";
    } else if (same(verb, "silent")) {
        c.op = ControlOp::kSilent;
        if (args != 1 || !onOff(a[0], &c.value)) return "expected on or off";
    } else if (same(verb, "dip")) {
        if (boardGiven) return "the switches are not on a board";
        if (args != 2) return "expected a switch and on or off";
        // "dip set 0x0F" gives all eight switches as one byte, while "dip 3 on" changes a single
        // one.
        if (same(a[0], "set")) {
            c.op = ControlOp::kDipSet;
            if (!number(a[1], 0xFF, &c.value)) return "bad switch byte";
        } else {
            c.op = ControlOp::kDip;
            if (!number(a[0], 8, &c.index) || c.index < 1) return "bad switch";
            // Typed as 1 to 8, stored as 0 to 7.
            c.index -= 1;
            if (!onOff(a[1], &c.value)) return "expected on or off";
        }
    } else if (same(verb, "wait")) {
        if (boardGiven) return "wait counts board 1";
        c.op = ControlOp::kWait;
        if (args != 1 || !number(a[0], 1000000, &c.value)) return "bad wait";
    } else if (same(verb, "card")) {
        if (boardGiven) return "the card readers are not on a board";
        if (args < 2) return "expected a card slot and what to do";
        // The card slot travels in the player field, which leaves index and value free for the
        // command's own numbers.
        if (!number(a[0], kCardSlots, &c.player) || c.player < 1) return "bad card slot";
        std::string_view what = a[1];
        // Steps past the slot and the action, so the branches below count only what follows. In
        // "card 1 damage gold 0", args drops from 4 to 2, a[0] is the name "gold" and a[1] the
        // page.
        args -= 2;
        a += 2;
        if (same(what, "insert") || same(what, "new") || same(what, "foreign")) {
            c.op = same(what, "insert") ? ControlOp::kCardInsert
                   : same(what, "new")  ? ControlOp::kCardNew
                                        : ControlOp::kCardForeign;
            if (args != 1 || !validCardName(a[0])) return "expected a card name";
            c.name = a[0];
        } else if (same(what, "remove")) {
            c.op = ControlOp::kCardRemove;
            if (args != 0) return "too many words";
        } else if (same(what, "damage")) {
            c.op = ControlOp::kCardDamage;
            if (args != 2 || !validCardName(a[0])) return "expected a card name and a page";
            c.name = a[0];
            if (!number(a[1], kCardPageMax, &c.index)) return "bad page";
        } else if (same(what, "silent")) {
            c.op = ControlOp::kCardSilent;
            if (args != 1 || !onOff(a[0], &c.value)) return "expected on or off";
        } else if (same(what, "fail-writes")) {
            c.op = ControlOp::kCardFailWrites;
            if (args != 1 || !number(a[0], 1000000, &c.value)) return "bad write count";
        } else if (same(what, "status")) {
            c.op = ControlOp::kCardStatus;
            // The status word goes into index and the number of replies into value.
            if (args != 2 || !number(a[0], 0xFFFF, &c.index)) return "bad status word";
            if (!number(a[1], 1000000, &c.value)) return "bad reply count";
        } else {
            return "unknown card command";
        }
    } else {
        return "unknown command";
    }
    *out = c;
    return nullptr;
}

namespace {

// A string of nothing but blanks comes back empty. The view still points into the caller's line.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

// Follows the same rules as parseControlLine: defaults in out after an error or on an empty line,
// a complete entry otherwise.
const char* parseConfigLine(std::string_view line, ConfigEntry* out) {
    if (!out) return "no entry record";
    *out = ConfigEntry{};
    size_t hash = line.find('#');
    // The cut comes before the value is looked at, so an identification text cannot contain '#'.
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    line = trim(line);
    if (line.empty()) return nullptr;
    // The first '=' splits the line, so a value may contain more of them. An empty value fails
    // wherever a number is needed, but is accepted as an identification.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return "expected key = value";
    std::string_view key = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));

    ConfigEntry e;
    if (same(key, "jvs.boards")) {
        e.key = ConfigKey::kBoards;
        if (!number(value, JvsBus::kMaxBoards, &e.value)) return "bad board count";
    } else if (same(key, "dip")) {
        e.key = ConfigKey::kDip;
        if (!number(value, 0xFF, &e.value)) return "bad switch byte";
    } else if (key.size() > 5 && same(key.substr(0, 5), "board")) {
        size_t dot = key.find('.');
        // The digits lie between "board" and the dot. For "board2.coins" the dot is at 6, so the
        // number is "2" and the name "coins"; "board.coins" has its dot at 5 and is refused.
        if (dot == std::string_view::npos || dot == 5) return "expected boardN.name";
        if (!number(key.substr(5, dot - 5), JvsBus::kMaxBoards, &e.board) || e.board < 1) return "bad board";
        std::string_view name = key.substr(dot + 1);
        struct Limit {
            const char* name;
            ConfigKey key;
            uint32_t max;
        };
        // Each numeric setting is one row with its largest value, and 0 is accepted for all of
        // them. Switches and outputs are counted in bits, hence the byte sizes times 8.
        static const Limit limits[] = {
            {"players", ConfigKey::kPlayers, JvsBus::kMaxPlayers},
            {"switches", ConfigKey::kSwitches, JvsBus::kSwitchBytes * 8},
            {"coins", ConfigKey::kCoins, JvsBus::kMaxSlots},
            {"analog", ConfigKey::kAnalog, JvsBus::kMaxAnalog},
            {"analog-bits", ConfigKey::kAnalogBits, 16},
            {"outputs", ConfigKey::kOutputs, JvsBus::kOutputBytes * 8},
        };
        if (same(name, "id")) {
            e.key = ConfigKey::kId;
            // At most 100 bytes, each from 0x20 to 0x7E. The text keeps its case, unlike the keys.
            if (value.size() > 100) return "identification too long";
            for (char c : value)
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
                    return "identification is not printable";
            e.text = value;
        } else {
            for (const Limit& l : limits) {
                if (same(name, l.name)) {
                    e.key = l.key;
                    if (!number(value, l.max, &e.value)) return "bad value";
                }
            }
            // A row that matches sets the key, so kNone here means the name was in no row. A known
            // name with a wrong number has already returned "bad value".
            if (e.key == ConfigKey::kNone) return "unknown key";
        }
    } else {
        return "unknown key";
    }
    *out = e;
    return nullptr;
}

}  // namespace emu
