// nameEntry: the on-screen name keyboard shared by the card name entry and
// the arcade ranking name entry. So far its name slots and the banned-word
// check: `entry` sorts the loaded list's words into seven lists by length,
// `checkErrorName` turns a side's typed name into Shift_JIS codes and
// searches it for them. The list file is outside data: every word is read
// inside its bytes and bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Two-byte Shift_JIS codes, each stored with a zero after it.
extern const unsigned char g_change_check_name_table_hiragana[75][3];
extern const unsigned char g_change_check_name_table_alpha[26][3];

class nameEntry {
public:
    static constexpr int kSIDES = 2;
    static constexpr int kSLOTS = 10;
    static constexpr int kLISTS = 7;
    // Codes of a slot: an empty slot, the blank.
    static constexpr int32_t kCODE_EMPTY = 999;
    static constexpr int32_t kCODE_BLANK = 500;
    // Boards: capitals, small letters, hiragana, katakana, signs.
    enum : uint8_t { kBOARD_CAPITAL = 1, kBOARD_SMALL = 2, kBOARD_HIRAGANA = 3, kBOARD_KATAKANA = 4, kBOARD_SIGN = 5 };
    // Words read from the list at most (dropped ones counted too).
    static constexpr long kMAX_WORDS = 446;
    // Longest word taken, in bytes.
    static constexpr std::size_t kMAX_WORD_BYTES = 255;
    // Word length in characters of each list, and the name length (in
    // characters) a name must exceed for the list to be searched.
    static constexpr int kLIST_CHARS[kLISTS] = {2, 3, 4, 5, 6, 8, 9};
    static constexpr int kLIST_THRESHOLD[kLISTS] = {1, 2, 3, 4, 5, 7, 8};

    struct Slot {
        uint8_t ucBoard;
        int32_t slCode;
    };

    nameEntry();

    // Rebuilds the banned-word lists from the start-up's loaded list.
    void entry();
    // The lists from a list file's bytes (none: every list empty).
    void makeErrorStrList(const void* data, std::size_t size);

    // The side's name holds a banned word.
    bool checkErrorName(int side) const;
    // Any word of the list occurs in the name.
    bool checkErrorNameStr(std::string name, int list) const;
    // The side's name as the searched byte string: skipped characters left
    // out, the rest folded and looked up in the tables.
    std::string makeCheckName(int side) const;
    // The list of a word of that many characters; -1 for none.
    static int listOfLength(std::size_t chars);

    const std::vector<std::string>& errorStrList(int list) const { return aErrorStr_[list]; }

    // Per side the name, slot 0 first; an empty slot is {1, 999}.
    Slot aaSlot[kSIDES][kSLOTS];

private:
    std::vector<std::string> aErrorStr_[kLISTS];
};
