// nameEntry: the on-screen name keyboard shared by the card name entry (ten
// characters, a count-down, the surname as the default) and the arcade
// ranking name entry (top mode 3: three characters, the time counted up,
// the initials as the default). One object serves both cabinet sides.
//
// Five boards (capitals, small letters, hiragana, katakana, signs) of keys
// coded row x 100 + column, nine buttons below and above them (the boards,
// small/large, blank, delete, OK). Every change shows through the board and
// cursor effects of each side (effect pair 62) and the slot texts of
// language row 1.
//
// The banned-word check: `entry` sorts the loaded list's words into seven
// lists by length, `checkErrorName` turns a side's typed name into
// Shift_JIS codes and searches it for them. The list file is outside data:
// every word is read inside its bytes and bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/screen/ScreenText.h"
#include "src/serial/Math.h"

namespace KScene {
class VkHandle;
class VkResource;
}  // namespace KScene

struct tnsRosterName;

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

    // The last slot index of each mode.
    static constexpr int kLAST_CARD = 9;
    static constexpr int kLAST_RANKING = 2;
    // Buttons under the cursor (0: a board key).
    enum : uint8_t { kBUTTON_KEY = 0, kBUTTON_SMALL = 6, kBUTTON_BLANK = 7, kBUTTON_DELETE = 8, kBUTTON_OK = 9 };
    // The kana boards' voiced and semi-voiced mark keys.
    static constexpr int32_t kCODE_VOICED = 307;
    static constexpr int32_t kCODE_SEMI_VOICED = 407;
    // The capitals' separator key of the initials.
    static constexpr int32_t kCODE_SEPARATOR = 207;
    static constexpr int32_t kWARNING_FRAMES = 90;
    static constexpr int kNAME_BYTES = 32;
    // Frames of the card mode's count-down before OK is taken.
    static constexpr long kCARD_DUE_BELOW = 4770;
    // The ranking mode's elapsed frames: OK taken after, time up after.
    static constexpr long kRANKING_DUE_AFTER = 60;
    static constexpr long kRANKING_TIME_UP = 3600;
    // Lever directions of vk_util::checkLeverDirection.
    enum : long { kUP = 1, kDOWN = 2, kLEFT = 3, kRIGHT = 4 };

    nameEntry();
    ~nameEntry();
    nameEntry(const nameEntry&) = delete;
    nameEntry& operator=(const nameEntry&) = delete;

    // The effects, the slot texts, the name data and the banned-word lists
    // from the start-up's loaded list. A second call starts afresh.
    void entry();
    void initNameEntryData();
    // Sets up the display of each side whose role (0 enters, 1 needs no
    // entry, 2 does not play) is 0.
    void init(const long* roles);
    void init2DVelkoraData(int side);
    // The other side's board tells that this side now plays too.
    void showWaitPlease(int side);
    void finish();

    // The per-frame steps of a side that enters a name, in this order.
    void warningMsgCheck(int side);
    // frames: both sides' frames since the last move or decision.
    void checkLeverInput(int side, int32_t* frames);
    void decideInputChar(int side);
    void cancelBackSpace(int side);
    // timer: frames left (card mode) or elapsed (ranking mode); finished
    // and frames: both sides' flags and frames since the decision.
    void decideNameEntry(int side, long timer, uint8_t* finished, int32_t* frames);

    // Keys and buttons.
    void inputChar(int side);
    void doCharInput(uint8_t board, int32_t code, int side);
    void doBackSpace(int side);
    void changeSmallChar(int side);
    void checkSmallKey(int side);
    void selectCharBoard(int side);
    void moveOkButton(int side);
    // Cursor moves by lever direction: on boards 3 to 5, on the alphabet
    // boards, among the buttons.
    void calcNormalCursorPos(int side, long direction);
    void calcAlphaNormalCursorPos(int side, long direction);
    void calcSpecialCursorPos(int side, long direction);

    // The defaults of a side's player's character: the surname (card mode)
    // and the initials (ranking mode).
    void entryDefaultName(int side);
    void entryDefaultInitial(int side);
    // The spelling of a roster name into slots (kSLOTS of them): only the
    // letters A to Z of either case, at most ten (three); the count spelled.
    static int spellDefaultName(const tnsRosterName& name, Slot* slots);
    static int spellDefaultInitial(const tnsRosterName& name, Slot* slots);
    // No character, or only blanks.
    bool checkEmptyName(int side) const;
    // The name's text as it is written to the name buffer (at most 31
    // bytes: only whole character texts are taken).
    std::string makeNameText(int side) const;
    // Ranking mode: the arcade mode (top mode 3) runs the keyboard.
    static bool isRankingMode();
    int lastSlot() const { return isRankingMode() ? kLAST_RANKING : kLAST_CARD; }
    // The last character owns a small or large form.
    bool hasSmallForm(int side) const;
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

    // Per side, side 0 first.
    int32_t aslWarning[kSIDES] = {-1, -1};
    uint8_t aucJustFilled[kSIDES] = {};
    KScene::VkResource* pResource = nullptr;
    KScene::VkHandle* apBoard[kSIDES] = {};
    KScene::VkHandle* apCursor[kSIDES] = {};
    uint8_t aucButton[kSIDES] = {};
    uint8_t aucBoard[kSIDES] = {kBOARD_CAPITAL, kBOARD_CAPITAL};
    _sSerial::_sVector2d avPos[kSIDES] = {};
    uint8_t aucCount[kSIDES] = {};
    uint8_t aucSmallUsable[kSIDES] = {};
    screen::VariantRow aText[kSIDES];
    // Per side the name, slot 0 first; an empty slot is {1, 999}.
    Slot aaSlot[kSIDES][kSLOTS];

private:
    // Slot i's text variant shows the character.
    void showSlot(int side, int slot, uint8_t board, int32_t code);
    // Every slot's variant from the slots (an empty one shows the blank).
    void showSlots(int side);
    // The key, button or OK cursor shows where the cursor is.
    void placeCursor(int side);
    void startBoard(int side, int branch);
    void endBoard(int side, int branch);
    void listBoard(int side, int branch, int list);
    void startCursor(int side, int branch);
    void endCursor(int side, int branch);
    void listCursor(int side, int branch, int list);
    int column(int side) const;
    int row(int side) const;

    // The banned-word lists from the start-up's loaded list.
    void entryErrorStr();

    // The cursor each side shows: 0 key, 1 button, 2 OK.
    uint8_t aucCursorKind_[kSIDES] = {};
    std::vector<std::string> aErrorStr_[kLISTS];
};
