// Fuzz target: the roster's names as the player database gives them (any
// bytes, one name a line, each up to its 32 bytes with or without an end)
// spelled into the name entry's default name and initials through the
// roster name splitter. Every slot holds a letter key of its board (or the
// initials' separator) or is empty, at most ten (three) are used, and the
// spelled names go through the banned-name check.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/player/Player.h"
#include "game/player/RosterName.h"
#include "game/screen/menu/NameEntry.h"
#include "tests/fuzz/FuzzSupport.h"

using fuzz::require;

namespace {

bool isLetterCode(int32_t code) { return code >= 0 && code <= 205 && code % 100 <= 9 && (code / 100) * 10 + code % 100 < 26; }

void checkSlots(const nameEntry::Slot* slots, int count, int most, bool initials) {
    require(count >= 0 && count <= most);
    for (int i = 0; i < nameEntry::kSLOTS; ++i) {
        const nameEntry::Slot& s = slots[i];
        if (i >= count) {
            require(s.slCode == nameEntry::kCODE_EMPTY);
            continue;
        }
        if (initials) {
            require(s.ucBoard == nameEntry::kBOARD_CAPITAL);
            require(isLetterCode(s.slCode) || s.slCode == nameEntry::kCODE_SEPARATOR);
        } else {
            require(s.ucBoard == (i == 0 ? nameEntry::kBOARD_CAPITAL : nameEntry::kBOARD_SMALL));
            require(isLetterCode(s.slCode));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (tnsPlayerData& r : player::aPlayerData) std::memset(r.name, 0, sizeof r.name);
    long at = 0;
    size_t length = 0;
    for (size_t i = 0; i < size && at < player::kROSTER; ++i) {
        if (data[i] == '\n') {
            ++at;
            length = 0;
        } else if (length < sizeof player::aPlayerData[at].name) {
            player::aPlayerData[at].name[length++] = static_cast<char>(data[i]);
        }
    }
    nameEntry e;
    for (long c = -2; c <= player::kROSTER + 2; ++c) {
        const tnsRosterName n = tnsRosterName::of(c);
        nameEntry::Slot* slots = e.aaSlot[0];
        checkSlots(slots, nameEntry::spellDefaultName(n, slots), nameEntry::kSLOTS, false);
        e.checkErrorName(0);
        checkSlots(slots, nameEntry::spellDefaultInitial(n, slots), nameEntry::kLAST_RANKING + 1, true);
        e.checkErrorName(0);
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    seeds->push_back("Anna Maria Berg (SUI)\nLee Park (USA)\n\n  Doubled   Blanks  (X\nOneWord\nA B C D E F");
    seeds->push_back(std::string(300, 'W') + " " + std::string(300, 'x') + "\n(ESP)\n" + std::string(1, '\0') +
                     "\n\xff\xfe 9z Q'u-e (\n");
}
