// Fuzz target: ten name slots of any board and code, then the bytes of a
// banned-word list file. The lists hold only whole words of their lengths,
// at most 446 of them; the searched name holds only table entries, two bytes
// a character; a name of fewer than two characters is never banned.
#include <cstdint>
#include <string>
#include <vector>

#include "game/screen/menu/NameEntry.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/writers/BannedWordWriter.h"

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ByteReader in(data, size);
    nameEntry e;
    for (int side = 0; side < nameEntry::kSIDES; ++side)
        for (nameEntry::Slot& s : e.aaSlot[side]) {
            s.ucBoard = in.u8();
            s.slCode = static_cast<int16_t>(in.u16());
        }
    constexpr size_t kSLOT_BYTES = nameEntry::kSIDES * nameEntry::kSLOTS * 3;
    const size_t head = size < kSLOT_BYTES ? size : kSLOT_BYTES;
    // An exact copy, so that a read past the list is caught.
    const std::vector<uint8_t> list(data + head, data + size);
    e.makeErrorStrList(list.data(), list.size());

    size_t words = 0;
    for (int l = 0; l < nameEntry::kLISTS; ++l)
        for (const std::string& w : e.errorStrList(l)) {
            require(w.size() / 2 == static_cast<size_t>(nameEntry::kLIST_CHARS[l]));
            require(w.find_first_of(" \t\n\v\f\r") == std::string::npos);
            ++words;
        }
    require(words <= static_cast<size_t>(nameEntry::kMAX_WORDS));

    for (int side = 0; side < nameEntry::kSIDES; ++side) {
        const std::string name = e.makeCheckName(side);
        require(name.size() % 2 == 0 && name.size() <= 2 * nameEntry::kSLOTS);
        for (size_t i = 0; i < name.size(); i += 2) require(name[i] == '\x82' || name[i] == '\x81');
        if (e.checkErrorName(side)) require(name.size() >= 4);
    }
    return 0;
}

extern "C" void courtsideFuzzSeeds(std::vector<std::string>* seeds) {
    std::string slots;
    // Side 0 types あいう, side 1 ＡＢＣ, the rest empty.
    for (int side = 0; side < nameEntry::kSIDES; ++side)
        for (int i = 0; i < nameEntry::kSLOTS; ++i) {
            const int32_t code = i < 3 ? i * (side == 0 ? 100 : 1) : nameEntry::kCODE_EMPTY;
            slots += static_cast<char>(side == 0 ? nameEntry::kBOARD_HIRAGANA : nameEntry::kBOARD_CAPITAL);
            slots += static_cast<char>(code & 0xFF);
            slots += static_cast<char>((code >> 8) & 0xFF);
        }
    testsupport::BannedWordList l;
    l.word(u"あいう").word(u"ＡＢ").word(u"かきくけこさしすせ").terminator().word(u"たち");
    seeds->push_back(slots + l.bytes());
    seeds->push_back(slots + l.bytes().substr(0, 9));
    seeds->push_back(slots);
}
