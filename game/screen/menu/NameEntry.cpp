#include "game/screen/menu/NameEntry.h"

#include <cstring>

#include "game/screen/menu/ErrorStrCheckLoad.h"
#include "sceneframe/Loader.h"

// Rows: the vowels a, i, u, e, o; columns a, k, s, t, n, h, m, y, r, w; then
// the voiced columns g, z, d, the semi-voiced p and the voiced b. A grid
// place without a kana holds the middle dot.
const unsigned char g_change_check_name_table_hiragana[75][3] = {
    {0x82, 0xA0, 0}, {0x82, 0xA9, 0}, {0x82, 0xB3, 0}, {0x82, 0xBD, 0}, {0x82, 0xC8, 0},
    {0x82, 0xCD, 0}, {0x82, 0xDC, 0}, {0x82, 0xE2, 0}, {0x82, 0xE7, 0}, {0x82, 0xED, 0},
    {0x82, 0xA2, 0}, {0x82, 0xAB, 0}, {0x82, 0xB5, 0}, {0x82, 0xBF, 0}, {0x82, 0xC9, 0},
    {0x82, 0xD0, 0}, {0x82, 0xDD, 0}, {0x82, 0xE4, 0}, {0x82, 0xE8, 0}, {0x82, 0xF0, 0},
    {0x82, 0xA4, 0}, {0x82, 0xAD, 0}, {0x82, 0xB7, 0}, {0x82, 0xC2, 0}, {0x82, 0xCA, 0},
    {0x82, 0xD3, 0}, {0x82, 0xDE, 0}, {0x82, 0xE6, 0}, {0x82, 0xE9, 0}, {0x82, 0xF1, 0},
    {0x82, 0xA6, 0}, {0x82, 0xAF, 0}, {0x82, 0xB9, 0}, {0x82, 0xC4, 0}, {0x82, 0xCB, 0},
    {0x82, 0xD6, 0}, {0x82, 0xDF, 0}, {0x81, 0x45, 0}, {0x82, 0xEA, 0}, {0x81, 0x45, 0},
    {0x82, 0xA8, 0}, {0x82, 0xB1, 0}, {0x82, 0xBB, 0}, {0x82, 0xC6, 0}, {0x82, 0xCC, 0},
    {0x82, 0xD9, 0}, {0x82, 0xE0, 0}, {0x81, 0x45, 0}, {0x82, 0xEB, 0}, {0x81, 0x45, 0},
    {0x82, 0xAA, 0}, {0x82, 0xAC, 0}, {0x82, 0xAE, 0}, {0x82, 0xB0, 0}, {0x82, 0xB2, 0},
    {0x82, 0xB4, 0}, {0x82, 0xB6, 0}, {0x82, 0xB8, 0}, {0x82, 0xBA, 0}, {0x82, 0xBC, 0},
    {0x82, 0xBE, 0}, {0x82, 0xC0, 0}, {0x82, 0xC3, 0}, {0x82, 0xC5, 0}, {0x82, 0xC7, 0},
    {0x82, 0xCF, 0}, {0x82, 0xD2, 0}, {0x82, 0xD5, 0}, {0x82, 0xD8, 0}, {0x82, 0xDB, 0},
    {0x82, 0xCE, 0}, {0x82, 0xD1, 0}, {0x82, 0xD4, 0}, {0x82, 0xD7, 0}, {0x82, 0xDA, 0},
};

// Full-width A to Z.
const unsigned char g_change_check_name_table_alpha[26][3] = {
    {0x82, 0x60, 0}, {0x82, 0x61, 0}, {0x82, 0x62, 0}, {0x82, 0x63, 0}, {0x82, 0x64, 0}, {0x82, 0x65, 0},
    {0x82, 0x66, 0}, {0x82, 0x67, 0}, {0x82, 0x68, 0}, {0x82, 0x69, 0}, {0x82, 0x6A, 0}, {0x82, 0x6B, 0},
    {0x82, 0x6C, 0}, {0x82, 0x6D, 0}, {0x82, 0x6E, 0}, {0x82, 0x6F, 0}, {0x82, 0x70, 0}, {0x82, 0x71, 0},
    {0x82, 0x72, 0}, {0x82, 0x73, 0}, {0x82, 0x74, 0}, {0x82, 0x75, 0}, {0x82, 0x76, 0}, {0x82, 0x77, 0},
    {0x82, 0x78, 0}, {0x82, 0x79, 0},
};

namespace {

constexpr int kHIRAGANA = sizeof g_change_check_name_table_hiragana / sizeof g_change_check_name_table_hiragana[0];
constexpr int kALPHA = sizeof g_change_check_name_table_alpha / sizeof g_change_check_name_table_alpha[0];

// The list's words are separated as the C library's %s reads them.
bool isBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isKanaBoard(uint8_t board) { return board == nameEntry::kBOARD_HIRAGANA || board == nameEntry::kBOARD_KATAKANA; }
bool isAlphaBoard(uint8_t board) { return board == nameEntry::kBOARD_CAPITAL || board == nameEntry::kBOARD_SMALL; }

// Characters left out of the searched name: blanks, signs, the katakana vu,
// the kana board's wo and n of the last row, the alphabet's separators and
// its last row.
bool skipped(uint8_t board, int32_t code) {
    if (code == nameEntry::kCODE_EMPTY || code == nameEntry::kCODE_BLANK) return true;
    if (board == nameEntry::kBOARD_SIGN) return true;
    if (board == nameEntry::kBOARD_KATAKANA && code == 700) return true;
    if (isKanaBoard(board) && (code == 309 || code == 409)) return true;
    if (isAlphaBoard(board) && (code == 206 || code == 207 || (code >= 300 && code <= 309))) return true;
    return false;
}

bool isSmallKana(int32_t code) {
    for (int32_t small : {10, 110, 210, 310, 410, 17, 117, 217, 213, 19})
        if (code == small) return true;
    return false;
}

// The table entry of a character, or null when its index lies outside the
// table (a code no key gives). Both kana boards read the hiragana table and
// both alphabet boards the capitals, so katakana counts as hiragana and
// small letters as capitals.
const unsigned char* lookUp(uint8_t board, int32_t code) {
    if (code < 0) return nullptr;
    int index = -1;
    if (isKanaBoard(board)) {
        if (isSmallKana(code)) code -= 10;
        if (code <= 500)
            index = code / 10 + code % 10;
        else if ((code % 100) / 10 == 0)
            index = code / 100 + 40 + (code % 10) * 5;
        else
            index = code / 100 + 60;
        return index >= 0 && index < kHIRAGANA ? g_change_check_name_table_hiragana[index] : nullptr;
    }
    if (isAlphaBoard(board)) {
        index = code / 10 + code % 10;
        return index >= 0 && index < kALPHA ? g_change_check_name_table_alpha[index] : nullptr;
    }
    return nullptr;
}

}  // namespace

nameEntry::nameEntry() {
    for (auto& side : aaSlot)
        for (Slot& s : side) s = {kBOARD_CAPITAL, kCODE_EMPTY};
}

void nameEntry::entryErrorStr() {
    const KScene::LoadItem* item = errorStrCheckLoad::load_item_;
    if (item != nullptr && item->isFinished())
        makeErrorStrList(item->getData(), item->getSize());
    else
        makeErrorStrList(nullptr, 0);
}

int nameEntry::listOfLength(std::size_t chars) {
    for (int i = 0; i < kLISTS; ++i)
        if (static_cast<std::size_t>(kLIST_CHARS[i]) == chars) return i;
    return -1;
}

void nameEntry::makeErrorStrList(const void* data, std::size_t size) {
    for (auto& list : aErrorStr_) list.clear();
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (bytes == nullptr) return;
    std::size_t pos = 0;
    for (long words = 0; pos < size && words < kMAX_WORDS; ++words) {
        std::size_t start = pos;
        while (start < size && isBlank(bytes[start])) ++start;
        std::size_t end = start;
        while (end < size && !isBlank(bytes[end])) ++end;
        // Only a whole entry counts: the word and its two-byte line end
        // inside the data. A cut one ends the list.
        if (end == start || size - end < 2) break;
        pos = end + 2;
        const std::size_t length = end - start;
        if (length > kMAX_WORD_BYTES) continue;
        const std::string word(reinterpret_cast<const char*>(bytes + start), length);
        const int list = listOfLength(length / 2);
        if (list >= 0) aErrorStr_[list].push_back(word);
        if (length == errorStrCheckLoad::kTERMINATOR_BYTES &&
            std::memcmp(word.data(), errorStrCheckLoad::kTERMINATOR, length) == 0)
            break;
    }
}

std::string nameEntry::makeCheckName(int side) const {
    std::string name;
    if (side < 0 || side >= kSIDES) return name;
    for (const Slot& s : aaSlot[side]) {
        if (skipped(s.ucBoard, s.slCode)) continue;
        if (const unsigned char* c = lookUp(s.ucBoard, s.slCode)) name.append(reinterpret_cast<const char*>(c), 2);
    }
    return name;
}

bool nameEntry::checkErrorNameStr(std::string name, int list) const {
    if (list < 0 || list >= kLISTS) return false;
    for (const std::string& word : aErrorStr_[list])
        if (name.find(word) != std::string::npos) return true;
    return false;
}

bool nameEntry::checkErrorName(int side) const {
    const std::string name = makeCheckName(side);
    const std::size_t chars = name.size() / 2;
    if (chars < 2) return false;
    for (int list = 0; list < kLISTS; ++list)
        if (chars > static_cast<std::size_t>(kLIST_THRESHOLD[list]) && checkErrorNameStr(name, list)) return true;
    return false;
}
