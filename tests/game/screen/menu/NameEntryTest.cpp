// The name keyboard on the headless root: the keys with the voiced and
// semi-voiced marks and the small/large key, the slots and their texts, the
// last slot and OK, the backspace, the cursor's moves in both countries and
// in ranking mode with its placement, the refusals with a written banned
// list and the time-out defaults, the name text within its buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "game/data/CardManager.h"
#include "game/data/CardWindow.h"
#include "game/player/RosterName.h"
#include "tests/game/screen/menu/NameEntryFixture.h"
#include "tools/writers/BannedWordWriter.h"

namespace {

using effecttest::has;
using KScene::VkHandle;
using nameentrytest::Slot;
using nameentrytest::textOf;

// A handle's recorded calls of one kind.
std::vector<std::vector<int>> fx(const VkHandle* h, int kind) { return effecttest::calls(h, kind); }

constexpr uint8_t kCAP = nameEntry::kBOARD_CAPITAL;
constexpr uint8_t kSMALL = nameEntry::kBOARD_SMALL;
constexpr uint8_t kHIRA = nameEntry::kBOARD_HIRAGANA;
constexpr uint8_t kKATA = nameEntry::kBOARD_KATAKANA;
constexpr uint8_t kSIGN = nameEntry::kBOARD_SIGN;
// An empty slot holds no character, while a blank is a typed space that takes a slot and counts.
// AnAcceptableNameStaysAtTimeOut keeps a blank between two kana; the Refusal table turns down a
// name made of blanks alone.
constexpr int32_t kEMPTY = nameEntry::kCODE_EMPTY;
constexpr int32_t kBLANK = nameEntry::kCODE_BLANK;
// The two mark keys are codes like the others, so the board decides their meaning: on a kana board
// they alter the last kana, on the sign board the same code is typed as a character.
constexpr int32_t kVOICED = nameEntry::kCODE_VOICED;
constexpr int32_t kSEMI = nameEntry::kCODE_SEMI_VOICED;
// Kana codes: row (vowel) x 100 + column (consonant).
constexpr int32_t kA = 0, kU = 200, kKA = 1, kHA = 5, kTSU = 203;
// Turns a letter's index from 0 into a key code, ten letters to a row. Index 7 gives 7, index 17
// gives 107 and index 25 gives 205, that is row 2, column 5.
constexpr int32_t letter(int l) { return (l / 10) * 100 + l % 10; }

// Base of the keyboard tests: one entered and initialised nameEntry on the root, with helpers that
// press keys without the pad and read back what the slots and their texts hold. Later fixtures put
// ranking mode or the decision steps on top.
class Keyboard : public nameentrytest::OnRoot {
protected:
    void SetUp() override {
        OnRoot::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so each derived SetUp has
        // to look for it before it goes on. Otherwise the entry would be built on a root that was
        // not fully set up.
        if (HasFatalFailure()) return;
        entry_.entry();
        // Role 0 makes a side take part. SetUpOfSide1InCardModeWithAnotherCountry passes 2 for
        // side 0, and that side's board then stays unstarted.
        const long roles[2] = {0, 0};
        entry_.init(roles);
    }
    void TearDown() override {
        // The entry is finished before the root it was built on is taken down, the reverse of
        // SetUp.
        entry_.finish();
        OnRoot::TearDown();
    }
    // The key (board, code) pressed on side s.
    void key(int s, uint8_t board, int32_t code) {
        entry_.aucBoard[s] = board;
        entry_.aucButton[s] = nameEntry::kBUTTON_KEY;
        // The cursor position is the code taken apart: x is the column and y the row. Code 203
        // becomes x 3, y 2. Board and button are set first because inputChar is given nothing but
        // the side.
        entry_.avPos[s] = {static_cast<float>(code % 100), static_cast<float>(code / 100)};
        entry_.inputChar(s);
    }
    std::vector<Slot> typed(int s) const {
        std::vector<Slot> out;
        // The second bound keeps the read inside the slot array even if the count under test were
        // wrong.
        for (int i = 0; i < entry_.aucCount[s] && i < nameEntry::kSLOTS; ++i) out.push_back(entry_.aaSlot[s][i]);
        return out;
    }
    const char* slotText(int s, int slot) const {
        // The board's text table keeps the slot texts from index 5 on, so slot 2 is read at 7. A
        // missing or non-string entry comes back as "?", which makes the string comparison fail
        // instead of reading through a bad pointer.
        const _sFontDef::Variant* v = entry_.aText[s].at(5 + static_cast<unsigned long>(slot));
        return v != nullptr && v->type == _sFontDef::kTYPE_STRING ? v->value.str : "?";
    }
    nameEntry entry_;
};

// The tests use this inside EXPECT_TRUE(a == b). EXPECT_EQ would look the operator up through the
// namespace of Slot itself and not find this one in the anonymous namespace.
bool operator==(const Slot& a, const Slot& b) { return a.ucBoard == b.ucBoard && a.slCode == b.slCode; }

struct MarkCase {
    const char* name;
    std::vector<Slot> keys;  // pressed in order
    std::vector<Slot> name_;  // what the slots hold then
};

// gtest finds this overload through the type's namespace and prints the case name when a test
// fails, instead of a dump of the struct's bytes.
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class Marks : public Keyboard, public ::testing::WithParamInterface<MarkCase> {};

// Presses the keys of a case in order on side 0, then compares count, board, code and shown text
// of each slot. The text is checked too, since a mark has to change both the stored code and what
// the board displays.
TEST_P(Marks, ChangeTheLastKanaOrNothing) {
    for (const Slot& k : GetParam().keys) key(0, k.ucBoard, k.slCode);
    const std::vector<Slot> got = typed(0);
    ASSERT_EQ(got.size(), GetParam().name_.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].ucBoard, GetParam().name_[i].ucBoard) << i;
        EXPECT_EQ(got[i].slCode, GetParam().name_[i].slCode) << i;
        EXPECT_STREQ(slotText(0, static_cast<int>(i)), textOf(got[i].ucBoard, got[i].slCode).c_str()) << i;
    }
}

// The voiced mark adds 500 to a kana code and the semi-voiced one 510, so "ka" 1 becomes 501 and
// "ha" 5 becomes 515. Marks replace each other: 515 goes to 505, and 105 goes through 605 to 615.
// A kana without the wanted form, a letter or an empty name stays as it is; 200 becomes 700 on the
// katakana board but not on the hiragana one.
INSTANTIATE_TEST_SUITE_P(
    Table, Marks,
    ::testing::Values(MarkCase{"KaVoicedIsGa", {{kHIRA, kKA}, {kHIRA, kVOICED}}, {{kHIRA, 501}}},
                      MarkCase{"HaSemiVoicedIsPa", {{kHIRA, kHA}, {kHIRA, kSEMI}}, {{kHIRA, 515}}},
                      MarkCase{"PaVoicedIsBa", {{kHIRA, kHA}, {kHIRA, kSEMI}, {kHIRA, kVOICED}}, {{kHIRA, 505}}},
                      MarkCase{"BaSemiVoicedIsPa", {{kHIRA, 105}, {kHIRA, kVOICED}, {kHIRA, kSEMI}}, {{kHIRA, 615}}},
                      MarkCase{"GaVoicedStaysGa", {{kKATA, 401}, {kKATA, kVOICED}, {kKATA, kVOICED}}, {{kKATA, 901}}},
                      MarkCase{"KaSemiVoicedStaysKa", {{kHIRA, kKA}, {kHIRA, kSEMI}}, {{kHIRA, kKA}}},
                      MarkCase{"VowelStays", {{kHIRA, kA}, {kHIRA, kVOICED}, {kHIRA, kSEMI}}, {{kHIRA, kA}}},
                      MarkCase{"NothingTyped", {{kHIRA, kVOICED}, {kKATA, kSEMI}}, {}},
                      MarkCase{"KatakanaUVoicedIsVu", {{kKATA, kU}, {kKATA, kVOICED}}, {{kKATA, 700}}},
                      MarkCase{"HiraganaUStays", {{kHIRA, kU}, {kHIRA, kVOICED}}, {{kHIRA, kU}}},
                      MarkCase{"ALetterStays", {{kCAP, 1}, {kHIRA, kVOICED}}, {{kCAP, 1}}},
                      MarkCase{"SignBoardKeysAreSigns", {{kSIGN, kVOICED}}, {{kSIGN, kVOICED}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The small form of a kana is its code plus 10, and the key switches back and forth: 203, 213,
// 203. Branch 71 masks the key, so it is finished when the last character has both forms and
// started when it has not.
TEST_F(Keyboard, SmallAndLargeOnTsuAndNothingOnALetter) {
    VkHandle* board = entry_.apBoard[0];
    key(0, kHIRA, kTSU);
    EXPECT_EQ(entry_.aucSmallUsable[0], 1);
    EXPECT_EQ(fx(board, VkHandle::kFinishBranch).back(), (std::vector<int>{71, 0, 0}));
    entry_.changeSmallChar(0);
    EXPECT_EQ(entry_.aaSlot[0][0].slCode, kTSU + 10);
    EXPECT_STREQ(slotText(0, 0), "h213");
    entry_.changeSmallChar(0);
    EXPECT_EQ(entry_.aaSlot[0][0].slCode, kTSU);
    // Every large kana with a small form, and only those.
    for (int32_t code : {0, 100, 200, 300, 400, 7, 107, 207, 203, 9, 10, 217}) {
        // Each round first removes the previous character, so the key under test is again the
        // first and last slot. Codes 10 and 217 are small forms already, and the key stays usable
        // on them to turn them back.
        entry_.doBackSpace(0);
        key(0, kKATA, code);
        EXPECT_EQ(entry_.aucSmallUsable[0], 1) << code;
    }
    for (int32_t code : {1, 5, 307 + 1, 8, 204}) {
        entry_.doBackSpace(0);
        key(0, kHIRA, code);
        EXPECT_EQ(entry_.aucSmallUsable[0], 0) << code;
    }
    entry_.doBackSpace(0);
    key(0, kCAP, letter(0));
    EXPECT_EQ(entry_.aucSmallUsable[0], 0);
    // The mask was already started when the letter was typed. Pressing the small/large key now
    // must leave the letter alone and start no further branch, which the unchanged count shows.
    const auto before = fx(board, VkHandle::kStartBranch).size();
    entry_.changeSmallChar(0);
    EXPECT_EQ(entry_.aaSlot[0][0].slCode, letter(0));
    EXPECT_EQ(fx(board, VkHandle::kStartBranch).back(), (std::vector<int>{71, 0, 0}));
    EXPECT_EQ(fx(board, VkHandle::kStartBranch).size(), before);
}

// Nine keys leave one slot free, the tenth fills the name. The cursor then goes to OK and
// aucJustFilled is set, the flag that keeps the same shot from also confirming the name.
TEST_F(Keyboard, SlotsFillInOrderAndTheLastJumpsToOk) {
    VkHandle* board = entry_.apBoard[1];
    for (int i = 0; i < 9; ++i) key(1, kCAP, letter(i));
    EXPECT_EQ(entry_.aucCount[1], 9);
    EXPECT_EQ(entry_.aucButton[1], nameEntry::kBUTTON_KEY);
    EXPECT_EQ(entry_.aucJustFilled[1], 0);
    // The input position of side 1 follows the next slot; the filled slots'
    // empty marks end.
    EXPECT_EQ(fx(board, VkHandle::kSetCurrentMomentumId).back(), (std::vector<int>{42, -1, 10}));
    EXPECT_TRUE(has(fx(board, VkHandle::kFinishBranch), {59, 0, 0}));
    key(1, kCAP, letter(9));
    EXPECT_EQ(entry_.aucCount[1], 10);
    EXPECT_EQ(entry_.aucButton[1], nameEntry::kBUTTON_OK);
    EXPECT_EQ(entry_.aucJustFilled[1], 1);
    // With no next slot left, the input position of side 1 (42 and 44) ends together with the mark
    // of the last slot. Slot marks are numbered 51 plus the slot index, so slot 9 has 60.
    for (int b : {42, 44, 60}) EXPECT_TRUE(has(fx(board, VkHandle::kFinishBranch), {b, 0, 0})) << b;
    // The OK cursor of side 1 at the origin.
    EXPECT_TRUE(has(fx(entry_.apCursor[1], VkHandle::kStartBranch), {23, 0, 0}));
    EXPECT_EQ(entry_.apCursor[1]->pendingPlacement().m[0][3], 0.0f);
    // An eleventh key is not taken.
    key(1, kCAP, letter(3));
    // Both the count and the last slot are checked, as a refused key could also go wrong by
    // overwriting slot 9.
    EXPECT_EQ(entry_.aucCount[1], 10);
    EXPECT_EQ(entry_.aaSlot[1][9].slCode, letter(9));
    for (int i = 0; i < 10; ++i) EXPECT_STREQ(slotText(1, i), textOf(kCAP, letter(i)).c_str()) << i;
}

// After the second of two characters is removed, the input position (41 and 43), the empty mark of
// slot 1 (52) and the small/large mask (71) are started in that order. The mask comes back because
// "ka", now last, has no small form.
TEST_F(Keyboard, BackspaceEmptiesTheLastSlotAndRestartsItsMarks) {
    key(0, kHIRA, kKA);
    key(0, kHIRA, kTSU);
    VkHandle* board = entry_.apBoard[0];
    entry_.doBackSpace(0);
    EXPECT_EQ(entry_.aucCount[0], 1);
    EXPECT_TRUE(entry_.aaSlot[0][1] == (Slot{kCAP, kEMPTY}));
    // The slot stores the empty code, but its text is the one of a blank, so nothing of the
    // removed kana stays on the board.
    EXPECT_STREQ(slotText(0, 1), textOf(kCAP, kBLANK).c_str());
    const auto starts = fx(board, VkHandle::kStartBranch);
    ASSERT_GE(starts.size(), 4u);
    const std::vector<std::vector<int>> last(starts.end() - 4, starts.end());
    EXPECT_EQ(last, (std::vector<std::vector<int>>{{41, 0, 0}, {43, 0, 0}, {52, 0, 0}, {71, 0, 0}}));
    // The input position is placed by the count plus one: one character left gives 2.
    EXPECT_TRUE(has(fx(board, VkHandle::kSetCurrentMomentumId), {41, -1, 2}));
    // The small/large key no longer applies to "ka".
    EXPECT_EQ(entry_.aucSmallUsable[0], 0);
    entry_.doBackSpace(0);
    // Counted when the name is already empty, so the next backspace can be measured alone.
    const auto commands = board->commands().size();
    entry_.doBackSpace(0);
    EXPECT_EQ(entry_.aucCount[0], 0);
    // Only the small/large mask is asked again.
    EXPECT_EQ(board->commands().size(), commands + 1);
}

// Cursor moves: (board, column, row or -button) then the direction, then
// where it ends.
struct MoveCase {
    const char* name;
    uint8_t board;
    // The sign keeps both kinds in one number: 308 is row 3, column 8, and -6 is button 6. Zero is
    // the key at row 0, column 0, as button 0 stands for being on the keys.
    int from;  // a key: row * 100 + column; a button: -button
    long direction;
    int to;
    long country = 0;
    // When false, button 6 is left out of the round: button 1 goes up to the last row of keys, 7
    // goes left to 9, and 9 goes right to 7.
    bool smallUsable = true;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class Moves : public Keyboard, public ::testing::WithParamInterface<MoveCase> {};

constexpr long U = nameEntry::kUP, D = nameEntry::kDOWN, L = nameEntry::kLEFT, R = nameEntry::kRIGHT;

// Puts the cursor at the start of a case, makes one move and checks where it ends. No lever is
// involved here; LeverMovesPlaceTheCursorsFromTheOrigin covers that part.
TEST_P(Moves, EndWhereTheTableSays) {
    const MoveCase& c = GetParam();
    tennis::slCountry_ = c.country;
    entry_.aucBoard[0] = c.board;
    entry_.aucSmallUsable[0] = c.smallUsable ? 1 : 0;
    if (c.from < 0) {
        entry_.aucButton[0] = static_cast<uint8_t>(-c.from);
    } else {
        entry_.aucButton[0] = 0;
        entry_.avPos[0] = {static_cast<float>(c.from % 100), static_cast<float>(c.from / 100)};
    }
    // Buttons and keys have separate move functions, and the test has to choose among them. The
    // capital and small boards take the alphabet's one because their row 2 stops at column 7 and
    // their last row is 3; the kana and sign boards run down to row 4.
    if (entry_.aucButton[0] != 0) entry_.calcSpecialCursorPos(0, c.direction);
    else if (c.board <= kSMALL) entry_.calcAlphaNormalCursorPos(0, c.direction);
    else entry_.calcNormalCursorPos(0, c.direction);
    if (c.to < 0) {
        EXPECT_EQ(entry_.aucButton[0], -c.to);
    } else {
        EXPECT_EQ(entry_.aucButton[0], 0);
        EXPECT_EQ(entry_.avPos[0].x, static_cast<float>(c.to % 100));
        EXPECT_EQ(entry_.avPos[0].y, static_cast<float>(c.to / 100));
    }
}

// Worked cases: on the alphabet 308 up skips the short row and gives 108, while 107 down enters it
// at 207. Off the top edge, column 7 leads to button 4 at home but to button 9 with country 1.
// There buttons 3 and 4 are passed over, so 2 goes right to 5 and 5 goes left to 2.
INSTANTIATE_TEST_SUITE_P(
    Table, Moves,
    ::testing::Values(
        // On the boards: wraps, the alphabet's short row and its columns 8
        // and 9, the edges.
        MoveCase{"KanaLeftWraps", kHIRA, 300, L, 309}, MoveCase{"KanaRightWraps", kHIRA, 409, R, 400},
        MoveCase{"AlphaShortRowLeftWrapsTo7", kCAP, 200, L, 207},
        MoveCase{"AlphaShortRowRightWrapsFrom7", kCAP, 207, R, 200},
        MoveCase{"AlphaRow1RightWrapsFrom9", kSMALL, 109, R, 100},
        MoveCase{"AlphaColumn8UpJumpsRow2", kCAP, 308, U, 108},
        MoveCase{"AlphaColumn9DownJumpsRow2", kCAP, 109, D, 309},
        MoveCase{"AlphaColumn7DownEntersRow2", kCAP, 107, D, 207},
        MoveCase{"KanaDownToRow4", kKATA, 308, D, 408},
        MoveCase{"AlphaBottomEdgeTo6", kCAP, 301, D, -6},
        MoveCase{"AlphaBottomEdgeTo1WithoutSmall", kCAP, 300, D, -1, 0, false},
        MoveCase{"KanaBottomEdgeTo7", kHIRA, 402, D, -7}, MoveCase{"KanaBottomEdgeTo8", kHIRA, 405, D, -8},
        MoveCase{"KanaBottomEdgeTo9", kSIGN, 407, D, -9},
        MoveCase{"TopEdgeHome", kHIRA, 5, U, -3}, MoveCase{"TopEdgeHome7", kHIRA, 7, U, -4},
        MoveCase{"TopEdgeHome9", kCAP, 9, U, -5},
        MoveCase{"TopEdgeOther4", kCAP, 4, U, -8, 1}, MoveCase{"TopEdgeOther7", kCAP, 7, U, -9, 1},
        MoveCase{"TopEdgeOther8", kCAP, 8, U, -5, 1},
        // Among the buttons.
        MoveCase{"B1LeftTo5", kHIRA, -1, L, -5}, MoveCase{"B1RightTo2", kHIRA, -1, R, -2},
        MoveCase{"B1UpTo6", kHIRA, -1, U, -6}, MoveCase{"B1UpWithoutSmallToLastRow", kHIRA, -1, U, 400, 0, false},
        MoveCase{"B1UpWithoutSmallAlphaLastRow", kCAP, -1, U, 300, 0, false},
        MoveCase{"B1DownToRow0", kHIRA, -1, D, 0}, MoveCase{"B2RightTo3", kHIRA, -2, R, -3},
        MoveCase{"B2RightOtherTo5", kCAP, -2, R, -5, 1}, MoveCase{"B2UpTo7", kHIRA, -2, U, -7},
        MoveCase{"B3DownToColumn4", kHIRA, -3, D, 4}, MoveCase{"B4UpTo9", kHIRA, -4, U, -9},
        MoveCase{"B5LeftTo4", kHIRA, -5, L, -4}, MoveCase{"B5LeftOtherTo2", kCAP, -5, L, -2, 1},
        MoveCase{"B5RightTo1", kHIRA, -5, R, -1}, MoveCase{"B5UpTo9", kHIRA, -5, U, -9},
        MoveCase{"B5DownToColumn8", kHIRA, -5, D, 8}, MoveCase{"B6LeftTo9", kHIRA, -6, L, -9},
        MoveCase{"B6UpToLastRow", kHIRA, -6, U, 400}, MoveCase{"B6DownTo1", kHIRA, -6, D, -1},
        MoveCase{"B7LeftTo6", kHIRA, -7, L, -6}, MoveCase{"B7LeftWithoutSmallTo9", kHIRA, -7, L, -9, 0, false},
        MoveCase{"B7UpToColumn2", kCAP, -7, U, 302}, MoveCase{"B7DownTo2", kHIRA, -7, D, -2},
        MoveCase{"B8DownTo3", kHIRA, -8, D, -3}, MoveCase{"B8DownOtherToColumn4", kCAP, -8, D, 4, 1},
        MoveCase{"B8UpToColumn4", kHIRA, -8, U, 404}, MoveCase{"B9RightTo6", kHIRA, -9, R, -6},
        MoveCase{"B9RightWithoutSmallTo7", kHIRA, -9, R, -7, 0, false}, MoveCase{"B9LeftTo8", kHIRA, -9, L, -8},
        MoveCase{"B9UpToColumn6", kHIRA, -9, U, 406}, MoveCase{"B9DownTo4", kHIRA, -9, D, -4},
        MoveCase{"B9DownOtherToColumn6", kCAP, -9, D, 6, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The same keyboard after a change to ranking mode, where names are three initials and the buttons
// have their own table of moves.
class RankingMoves : public Keyboard {
protected:
    void SetUp() override {
        Keyboard::SetUp();
        if (HasFatalFailure()) return;
        g_pTennis->pLoopManager_->setMode(3);
        // The mode set above is taken up by running a frame; the assertion below stops the test if
        // that did not happen.
        game_.frame();
        ASSERT_TRUE(nameEntry::isRankingMode());
    }
    // Makes one move from a button and returns the button it ends on. A result of 0 means the
    // cursor went back to the keys, and avPos then tells where.
    uint8_t special(uint8_t from, long direction) {
        entry_.aucButton[0] = from;
        entry_.calcSpecialCursorPos(0, direction);
        return entry_.aucButton[0];
    }
};

TEST_F(RankingMoves, ButtonsAndTopEdgeOfTheInitials) {
    // With the small/large key off, buttons 1 and 2 lead to each other: 1 goes left to 2 and 2
    // goes right to 1. In card mode the same moves end on 5 and 3.
    entry_.aucSmallUsable[0] = 0;
    EXPECT_EQ(special(1, L), 2);
    EXPECT_EQ(special(2, R), 1);
    special(8, D);
    EXPECT_EQ(entry_.avPos[0].x, 4.0f);
    special(9, D);
    EXPECT_EQ(entry_.avPos[0].x, 6.0f);
    // The country does not change the ranking mode's table.
    tennis::slCountry_ = 1;
    // The pairs are a column in row 0 and the button reached by moving up from it. Writing out the
    // first pair's type lets the braces of the others be deduced.
    for (auto [column, button] : {std::pair{1, 1}, {3, 2}, {4, 8}, {6, 9}, {9, 9}}) {
        entry_.aucButton[0] = 0;
        entry_.avPos[0] = {static_cast<float>(column), 0.0f};
        entry_.calcAlphaNormalCursorPos(0, U);
        EXPECT_EQ(entry_.aucButton[0], button) << column;
    }
}

// In ranking mode the input position of side 0 is placed by the count plus 11: one initial gives
// 12, and two left after the backspace give 13. The third key already counts as the last slot and
// jumps to OK.
TEST_F(RankingMoves, ThreeSlotsAndTheInputPositionFrom11) {
    VkHandle* board = entry_.apBoard[0];
    key(0, kCAP, letter(0));
    EXPECT_EQ(fx(board, VkHandle::kSetCurrentMomentumId).back(), (std::vector<int>{41, -1, 12}));
    key(0, kCAP, letter(1));
    key(0, kCAP, letter(2));
    EXPECT_EQ(entry_.aucCount[0], 3);
    EXPECT_EQ(entry_.aucButton[0], nameEntry::kBUTTON_OK);
    EXPECT_EQ(entry_.aucJustFilled[0], 1);
    EXPECT_TRUE(has(fx(board, VkHandle::kFinishBranch), {53, 0, 0}));
    entry_.doBackSpace(0);
    EXPECT_TRUE(has(fx(board, VkHandle::kSetCurrentMomentumId), {41, -1, 13}));
    EXPECT_EQ(fx(board, VkHandle::kSetCurrentMomentumId).back(), (std::vector<int>{53, -1, 1}));
}

// Drives the cursor with the real lever input and follows its placement, which is an offset from
// the first key: x grows to the right, y falls downwards. Frames of side 0 restart at each move
// while side 1 keeps its 50.
TEST_F(Keyboard, LeverMovesPlaceTheCursorsFromTheOrigin) {
    entry_.aucBoard[0] = kHIRA;
    entry_.aucSmallUsable[0] = 1;
    int32_t frames[2] = {50, 50};
    VkHandle* cursor = entry_.apCursor[0];
    struct Step {
        const char* lever;
        float x, y;
        int shown;  // the cursor branch shown after the move
    };
    // Each step starts where the one before ended, so their order matters. The third LEFT wraps
    // from column 0 to column 9, at 35 + 7 * 36 + 35 = 322. From there UP climbs to row 0 and on
    // to button 5 at 288, LEFT gives button 4 at 216, UP button 9, and LEFT button 8. Button 9 has
    // a cursor branch of its own, 13, placed at the origin.
    const Step steps[] = {{"RIGHT", 35, 0, 11},          {"RIGHT", 71, 0, 11},   {"DOWN", 71, -37, 11},
                          {"DOWN", 71, -75, 11},         {"LEFT", 35, -75, 11},  {"LEFT", 0, -75, 11},
                          {"LEFT", 35 + 7 * 36 + 35, -75, 11}, {"UP", 322, -37, 11}, {"UP", 322, 0, 11},
                          {"UP", 288, 0, 12},            {"LEFT", 216, 0, 12},   {"UP", 0, 0, 13},
                          {"LEFT", 144, -234, 12}};
    int moves = 0;
    for (const Step& st : steps) {
        tap(st.lever, 1, [&] { entry_.checkLeverInput(0, frames); });
        ++moves;
        EXPECT_EQ(cursor->pendingPlacement().m[0][3], st.x) << moves;
        EXPECT_EQ(cursor->pendingPlacement().m[1][3], st.y) << moves;
        const auto starts = fx(cursor, VkHandle::kStartBranch);
        // The start of a branch is compared just for moves that end on a button. Moves from key to
        // key are checked by placement alone.
        if (st.shown != 11) {
            EXPECT_EQ(starts.back(), (std::vector<int>{st.shown, 0, 0})) << moves;
        }
    }
    EXPECT_EQ(frames[0], 0);
    EXPECT_EQ(frames[1], 50);
    // One move sound for each lever step, the wrap and the changes between keys and buttons
    // included.
    EXPECT_EQ(playsOf(9, 4), moves);
}

// ---- decisions ----------------------------------------------------------------

class Decide : public Keyboard {
protected:
    void SetUp() override {
        Keyboard::SetUp();
        if (HasFatalFailure()) return;
        // The roster name is global data shared with other tests, so it is saved here and put back
        // in TearDown. The replacement has two given names and a surname, which gives the time-out
        // defaults known values.
        std::memcpy(saved_, player::aPlayerData[0].name, sizeof saved_);
        std::memset(player::aPlayerData[0].name, 0, sizeof saved_);
        std::strcpy(player::aPlayerData[0].name, "Anna Maria Berg (SUI)");
        play(false);
        newCard(0, 0);
        window()->init();
        // Sounds played during the set-up are left out of the counts from here on.
        mark();
    }
    void TearDown() override {
        std::memcpy(player::aPlayerData[0].name, saved_, sizeof saved_);
        window()->finish();
        Keyboard::TearDown();
    }
    static CCardYesNoWindowManager* window() { return g_pTennis->pCardManager_->messageWindow(); }
    // One frame of side 0's steps at the timer.
    void steps(long timer) {
        entry_.warningMsgCheck(0);
        if (finished_[0] != 0 || entry_.aslWarning[0] > 0) return;
        entry_.decideInputChar(0);
        entry_.cancelBackSpace(0);
        entry_.decideNameEntry(0, timer, finished_, frames_);
    }
    // The steps run in the frame of the shot.
    void shotOnOk(long timer) {
        entry_.aucButton[0] = nameEntry::kBUTTON_OK;
        tap("PUSH1", 1, [&] {
            // Runs the steps once per tap. A further call in another frame would count a new
            // warning down, and Refusal expects it still at kWARNING_FRAMES after the shot.
            if ((g_pTennis->pPad_[0]->getTrigger() & pad::kSHOT1) != 0) steps(timer);
        });
    }
    // Fills the slots directly, without cursor or pad. The tenth character still sets
    // aucJustFilled, as the buffer test below shows.
    void typeName(const std::vector<Slot>& slots) {
        for (const Slot& k : slots) entry_.doCharInput(k.ucBoard, k.slCode, 0);
    }
    std::string buffer() const { return std::string(vk_util::str_player_name_[0]); }
    uint8_t finished_[2] = {0, 0};
    int32_t frames_[2] = {40, 40};
    char saved_[32] = {};
};

// Nine letters are typed, then the cursor is set on column 9 of row 0 and two shots follow. The
// first enters the tenth letter and jumps to OK; the confirmation step of that frame clears
// aucJustFilled and does not confirm. The second shot confirms.
TEST_F(Decide, TheTenthCharacterJumpsToOkAndOnlyTheNextShotConfirms) {
    for (int i = 0; i < 9; ++i) key(0, kCAP, letter(i));
    entry_.aucButton[0] = nameEntry::kBUTTON_KEY;
    entry_.avPos[0] = {9.0f, 0.0f};
    tap("PUSH1", 1, [&] { steps(4000); });
    EXPECT_EQ(entry_.aucCount[0], 10);
    EXPECT_EQ(entry_.aucButton[0], nameEntry::kBUTTON_OK);
    EXPECT_EQ(finished_[0], 0);
    EXPECT_EQ(entry_.aucJustFilled[0], 0);
    EXPECT_EQ(playsOf(9, 9), 1);
    tap("PUSH1", 1, [&] { steps(4000); });
    ASSERT_EQ(finished_[0], 1);
    EXPECT_EQ(frames_[0], 0);
    EXPECT_EQ(frames_[1], 40);
    EXPECT_EQ(playsOf(9, 5), 1);
    const std::string name = "C0C1C2C3C4C5C6C7C8C9";
    EXPECT_EQ(buffer(), name);
    EXPECT_EQ(std::string(playerOf(0).card_data.acName), name);
    EXPECT_TRUE(playerOf(0).isName_entry_finish());
    EXPECT_EQ(g_str_name_1p_.type, _sFontDef::kTYPE_STRING);
    // Compares pointers, not text: the font variant refers to the shared name buffer itself, so
    // the buffer has to stay in place while the name is shown.
    EXPECT_EQ(g_str_name_1p_.value.str, vk_util::str_player_name_[0]);
    EXPECT_TRUE(has(fx(entry_.apBoard[0], VkHandle::kStartBranch), {72, 0, 0}));
}

// The timer falls in card mode, so a higher value is earlier. 4770 is still refused and 4769, one
// frame later, is accepted.
TEST_F(Decide, NoConfirmationInTheFirstThirtyFramesOfTheCountDown) {
    typeName({{kCAP, letter(1)}});
    shotOnOk(4770);
    EXPECT_EQ(finished_[0], 0);
    shotOnOk(4769);
    EXPECT_EQ(finished_[0], 1);
}

TEST_F(Decide, BackspaceOnAnEmptyNamePlaysTheCancelSoundOnly) {
    const auto commands = entry_.apBoard[0]->commands().size();
    tap("PUSH2", 1, [&] { steps(4000); });
    EXPECT_EQ(playsOf(7, 0), 1);
    EXPECT_EQ(plays().size(), 1u);
    EXPECT_EQ(entry_.aucCount[0], 0);
    // Only the small/large key's mask is shown again.
    EXPECT_EQ(entry_.apBoard[0]->commands().size(), commands + 1);
}

struct RefusalCase {
    const char* name;
    std::vector<Slot> slots;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public Decide, public ::testing::WithParamInterface<RefusalCase> {};

// A refused name leaves the buffer empty, opens the warning window and blocks input for the length
// of the warning. The same slots are then put to the time-out, which cannot refuse and spells the
// surname instead.
TEST_P(Refusal, WarnsForNinetyFramesThenTheDefaultAtTimeOut) {
    testsupport::BannedWordList list;
    // The word is two hiragana, while the Banned case types one hiragana, a sign and one katakana
    // after another kana. It has to be found all the same, so the check may not be stopped by the
    // sign, by the change of kana board or by the character in front.
    list.word(u"かか").terminator();
    entry_.makeErrorStrList(list.bytes().data(), list.bytes().size());
    typeName(GetParam().slots);
    shotOnOk(4000);
    EXPECT_EQ(finished_[0], 0);
    EXPECT_EQ(entry_.aslWarning[0], nameEntry::kWARNING_FRAMES);
    EXPECT_EQ(playsOf(9, 8), 1);
    ASSERT_TRUE(window()->effect().enabled(0));
    EXPECT_TRUE(window()->isOpen(0));
    EXPECT_EQ(window()->get_message_mode(0), 28);
    EXPECT_TRUE(has(fx(window()->effect().handle(), VkHandle::kSetCurrentMomentumId), {21, -1, 2}));
    EXPECT_EQ(buffer(), "");
    // The warning falls a frame at a time; at 0 the window closes.
    for (int i = 0; i < 89; ++i) entry_.warningMsgCheck(0);
    EXPECT_EQ(entry_.aslWarning[0], 1);
    EXPECT_TRUE(window()->isOpen(0));
    entry_.warningMsgCheck(0);
    EXPECT_EQ(entry_.aslWarning[0], 0);
    EXPECT_FALSE(window()->isOpen(0));
    entry_.warningMsgCheck(0);
    EXPECT_EQ(entry_.aslWarning[0], -1);
    // At time-out the refused name becomes the surname.
    steps(0);
    // A timer of 0 is the time-out and needs no shot.
    ASSERT_EQ(finished_[0], 1);
    EXPECT_EQ(entry_.aucCount[0], 4);
    EXPECT_TRUE(entry_.aaSlot[0][0] == (Slot{kCAP, letter(1)}));
    EXPECT_TRUE(entry_.aaSlot[0][1] == (Slot{kSMALL, letter(4)}));
    EXPECT_TRUE(entry_.aaSlot[0][3] == (Slot{kSMALL, letter(6)}));
    EXPECT_TRUE(entry_.aaSlot[0][4] == (Slot{kSMALL, kEMPTY}));
    // "Berg" is capital 1, then small 4, 107 and 6: "r" is letter 17, hence row 1, column 7. The
    // four slot texts are joined without anything between them.
    EXPECT_EQ(buffer(), "C1s4s107s6");
    EXPECT_EQ(std::string(playerOf(0).card_data.acName), "C1s4s107s6");
    EXPECT_STREQ(slotText(0, 2), "s107");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(RefusalCase{"Banned", {{kHIRA, kA}, {kHIRA, kKA}, {kSIGN, 3}, {kKATA, kKA}}},
                      RefusalCase{"Empty", {}}, RefusalCase{"Blanks", {{kCAP, kBLANK}, {kCAP, kBLANK}}}),
    [](const auto& info) { return std::string(info.param.name); });

// At the time-out a name that passes the check is kept as typed, the blank in the middle included,
// and no warning sound is played.
TEST_F(Decide, AnAcceptableNameStaysAtTimeOut) {
    typeName({{kHIRA, kKA}, {kCAP, kBLANK}, {kHIRA, 501}});
    steps(0);
    ASSERT_EQ(finished_[0], 1);
    EXPECT_EQ(buffer(), "h1C500h501");
    EXPECT_EQ(playsOf(9, 8), 0);
}

TEST_F(Decide, ThePreviewHoldsOkBackButNotTheTimeOut) {
    models_.init(2);
    models_.pModel[0].slChara = 0;
    // Any load state other than kREADY serves here. OK does nothing while the preview is still
    // loading, but the time-out confirms regardless, so a slow load cannot hold up the entry.
    models_.pModel[0].slLoadState = 3;
    typeName({{kCAP, letter(2)}});
    shotOnOk(4000);
    EXPECT_EQ(finished_[0], 0);
    steps(0);
    EXPECT_EQ(finished_[0], 1);
    EXPECT_EQ(buffer(), "C2");
}

TEST_F(Decide, AReadyPreviewLetsOkConfirm) {
    models_.init(2);
    models_.pModel[0].slChara = 0;
    models_.pModel[0].slLoadState = costume_model::kREADY;
    typeName({{kCAP, letter(2)}});
    shotOnOk(4000);
    EXPECT_EQ(finished_[0], 1);
}

// Ten texts of four bytes would need 40, and the buffer has room for 31 and the terminator. Seven
// make 28; the eighth would reach 32 and is left out whole rather than cut. The card's copy ends
// the same way.
TEST_F(Decide, TheNameBufferTakesWholeTextsUpToThirtyOneBytes) {
    for (int i = 0; i < 10; ++i) entry_.doCharInput(kHIRA, 409, 0);
    // The frame that filled the last slot does not confirm.
    steps(0);
    EXPECT_EQ(finished_[0], 0);
    steps(0);
    ASSERT_EQ(finished_[0], 1);
    EXPECT_EQ(buffer(), "h409h409h409h409h409h409h409");
    EXPECT_EQ(vk_util::str_player_name_[0][31], '\0');
    EXPECT_EQ(std::string(playerOf(0).card_data.acName), buffer());
    EXPECT_EQ(playerOf(0).card_data.acName[31], '\0');
}

// With country 1 the slots keep their boards and codes, but the texts come from other rows. Signs
// are split: 1 and 301 are read from one row and 8 from another. The kana rows stay the same.
TEST_F(Decide, AnotherCountryWritesTheNameFromItsOwnRows) {
    tennis::slCountry_ = 1;
    typeName({{kCAP, 1}, {kSMALL, 2}, {kSIGN, 1}, {kSIGN, 8}, {kSIGN, 301}, {kHIRA, 3}, {kKATA, 4}});
    steps(0);
    EXPECT_EQ(buffer(), "X1x2Y1g8Y301h3k4");
}

TEST_F(Decide, WithBothSidesPlayingTheFirstAcceptedPlaysTheWaitPlease) {
    join();
    VkHandle* wait = menu().pHandle_[usrMenuLoop::kWAIT_PLEASE];
    ASSERT_NE(wait, nullptr);
    typeName({{kCAP, 1}});
    steps(0);
    EXPECT_TRUE(wait->running);
    EXPECT_TRUE(fx(wait, VkHandle::kSetCurrentMomentumId).empty());
    // Cleared by hand so that a second start would show. With the other side already finished,
    // accepting this side must not start the notice again.
    wait->running = false;
    finished_[0] = 0;
    finished_[1] = 1;
    entry_.decideNameEntry(0, 0, finished_, frames_);
    EXPECT_FALSE(wait->running);
}

class RankingDecide : public Decide {
protected:
    void SetUp() override {
        Decide::SetUp();
        if (HasFatalFailure()) return;
        g_pTennis->pLoopManager_->setMode(3);
        // As in RankingMoves, a frame is needed for the mode to take effect. The sounds are marked
        // again afterwards, since the base marked them before that frame.
        game_.frame();
        ASSERT_TRUE(nameEntry::isRankingMode());
        mark();
    }
};

// In ranking mode the timer counts up. At 60 a shot on OK is ignored, even with an initial typed;
// at 61 it is judged, which the warning for the empty name proves. 3600 is still in time and 3601
// is time up, when the roster name gives A, M, B as "C0C102C1".
TEST_F(RankingDecide, ElapsedFramesAndTheInitialsAtTimeUp) {
    typeName({{kCAP, letter(0)}});
    shotOnOk(60);
    EXPECT_EQ(finished_[0], 0);
    entry_.doBackSpace(0);
    shotOnOk(61);
    EXPECT_EQ(finished_[0], 0);
    EXPECT_EQ(entry_.aslWarning[0], nameEntry::kWARNING_FRAMES);
    // Puts the warning at rest by hand, as steps() would otherwise return before the confirmation
    // for the next 90 frames.
    entry_.aslWarning[0] = -1;
    steps(3600);
    EXPECT_EQ(finished_[0], 0);
    steps(3601);
    ASSERT_EQ(finished_[0], 1);
    EXPECT_EQ(entry_.aucCount[0], 3);
    EXPECT_EQ(buffer(), "C0C102C1");
}

TEST_F(Decide, ShotsOnTheButtons) {
    VkHandle* board = entry_.apBoard[0];
    key(0, kHIRA, kTSU);
    // Puts the cursor on a button and shoots there, with the sounds marked anew so that each count
    // belongs to one shot. The buttons that change boards have the numbers of those boards, so
    // kKATA can be passed as a button.
    auto shotOn = [&](uint8_t button) {
        entry_.aucButton[0] = button;
        mark();
        tap("PUSH1", 1, [&] { steps(4000); });
    };
    shotOn(kKATA);
    EXPECT_EQ(entry_.aucBoard[0], kKATA);
    EXPECT_EQ(playsOf(9, 8), 1);
    const auto starts = fx(board, VkHandle::kStartBranch);
    EXPECT_TRUE(has(starts, {34, 0, 0}) && has(starts, {39, 0, 0}));
    EXPECT_EQ(fx(board, VkHandle::kFinishBranch).back(), (std::vector<int>{70, 0, 0}));
    shotOn(kSMALL);
    EXPECT_EQ(entry_.aucBoard[0], kSMALL);
    EXPECT_EQ(fx(board, VkHandle::kStartBranch).back(), (std::vector<int>{70, 0, 0}));
    shotOn(nameEntry::kBUTTON_SMALL);
    // The small alphabet is the current board by now, yet the kana still changes from 203 to 213:
    // the key acts on the last slot, not on the board shown.
    EXPECT_EQ(entry_.aaSlot[0][0].slCode, kTSU + 10);
    EXPECT_EQ(playsOf(9, 8), 1);
    shotOn(nameEntry::kBUTTON_BLANK);
    // A blank is stored with the capital board whichever board is current, here the small one.
    EXPECT_TRUE(entry_.aaSlot[0][1] == (Slot{kCAP, kBLANK}));
    EXPECT_EQ(playsOf(9, 9), 1);
    shotOn(nameEntry::kBUTTON_DELETE);
    EXPECT_EQ(entry_.aucCount[0], 1);
    EXPECT_EQ(playsOf(7, 0), 1);
    // The sign board of another country has a model of its own.
    tennis::slCountry_ = 1;
    shotOn(kSIGN);
    EXPECT_TRUE(has(fx(board, VkHandle::kChangeCurrentModel), {40, -1, 1}));
}

TEST_F(Keyboard, SetUpOfSide1InCardModeWithAnotherCountry) {
    tennis::slCountry_ = 1;
    // A second entry beside the fixture's, because the country and the roles have to be in place
    // before init. It needs its own finish at the end.
    nameEntry e;
    e.entry();
    const long roles[2] = {2, 0};
    e.init(roles);
    VkHandle* board = e.apBoard[1];
    VkHandle* cursor = e.apCursor[1];
    EXPECT_TRUE(e.apBoard[0] != nullptr && !e.apBoard[0]->isStarted());
    EXPECT_TRUE(board->isStarted() && cursor->isStarted());
    const auto lists = fx(board, VkHandle::kSetCurrentMomentumId);
    for (std::vector<int> l : {std::vector<int>{15, -1, 1}, {73, -1, 2}, {12, -1, 2}, {1, -1, 20}, {22, -1, 2},
                               {49, -1, 20}, {50, -1, 20}})
        EXPECT_TRUE(has(lists, l)) << l[0];
    EXPECT_TRUE(has(fx(cursor, VkHandle::kSetCurrentMomentumId), {1, -1, 20}));
    for (int b : {11, 21, 23}) EXPECT_TRUE(has(fx(board, VkHandle::kChangeCurrentModel), {b, -1, 1})) << b;
    const auto ends = fx(board, VkHandle::kFinishBranch);
    // The other side does not play: only its "waiting" notice ends.
    EXPECT_TRUE(has(ends, {50, 0, 0}));
    EXPECT_FALSE(has(ends, {49, 0, 0}));
    for (int b : {32, 33, 34, 35, 37, 38, 39, 40, 72, 41, 43}) EXPECT_TRUE(has(ends, {b, 0, 0})) << b;
    for (int b : {22, 23, 11}) EXPECT_TRUE(has(fx(cursor, VkHandle::kFinishBranch), {b, 0, 0})) << b;
    e.finish();
}

TEST_F(RankingMoves, SetUpOfTheInitials) {
    nameEntry e;
    e.entry();
    const long roles[2] = {0, 0};
    e.init(roles);
    VkHandle* board = e.apBoard[0];
    const auto ends = fx(board, VkHandle::kFinishBranch);
    // Marks 54 to 60 belong to slots 3 to 9, which three initials never use. The marks that stay,
    // 51 to 53, get another model.
    for (int b = 54; b <= 60; ++b) EXPECT_TRUE(has(ends, {b, 0, 0})) << b;
    for (int b : {22, 51, 52, 53}) EXPECT_TRUE(has(fx(board, VkHandle::kChangeCurrentModel), {b, -1, 1})) << b;
    const auto lists = fx(board, VkHandle::kSetCurrentMomentumId);
    for (std::vector<int> l : {std::vector<int>{1, -1, 11}, {12, -1, 1}, {14, -1, 1}, {41, -1, 11}, {51, -1, 1},
                               {53, -1, 1}, {73, -1, 1}, {15, -1, 10}, {21, -1, 1}, {23, -1, 1}})
        EXPECT_TRUE(has(lists, l)) << l[0];
    EXPECT_TRUE(has(fx(e.apCursor[0], VkHandle::kSetCurrentMomentumId), {1, -1, 11}));
    // Side 1 in ranking mode.
    const auto lists1 = fx(e.apBoard[1], VkHandle::kSetCurrentMomentumId);
    // Side 1 also has numbers of its own here: its input position starts at 11 like that of side
    // 0, but its board and cursor lists are 21 instead of 11.
    EXPECT_TRUE(has(lists1, {1, -1, 21}) && has(lists1, {42, -1, 11}));
    EXPECT_TRUE(has(fx(e.apCursor[1], VkHandle::kSetCurrentMomentumId), {1, -1, 21}));
    e.finish();
}

// ---- defaults -------------------------------------------------------------------

struct DefaultCase {
    const char* display;
    std::vector<int32_t> name;      // codes; the first on the capitals, the others small
    std::vector<int32_t> initials;  // codes on the capitals
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << '"' << c.display << '"'; }

// Needs neither the root nor a keyboard: both spelling functions are called without an instance
// and write into a plain array.
class Defaults : public ::testing::TestWithParam<DefaultCase> {};

// The same array serves both spellings, so the initials have to overwrite what the longer surname
// left behind. That is why the loops run over all slots: the unused ones must hold the empty code
// and the right board.
TEST_P(Defaults, SpellTheSurnameAndTheInitials) {
    const tnsRosterName n = tnsRosterName::split(GetParam().display);
    Slot slots[nameEntry::kSLOTS];
    const int count = nameEntry::spellDefaultName(n, slots);
    ASSERT_EQ(count, static_cast<int>(GetParam().name.size()));
    for (int i = 0; i < nameEntry::kSLOTS; ++i) {
        const bool used = i < count;
        EXPECT_EQ(slots[i].ucBoard, i == 0 ? kCAP : kSMALL) << i;
        EXPECT_EQ(slots[i].slCode, used ? GetParam().name[static_cast<std::size_t>(i)] : kEMPTY) << i;
    }
    const int initials = nameEntry::spellDefaultInitial(n, slots);
    ASSERT_EQ(initials, static_cast<int>(GetParam().initials.size()));
    for (int i = 0; i < nameEntry::kSLOTS; ++i) {
        EXPECT_EQ(slots[i].ucBoard, kCAP) << i;
        EXPECT_EQ(slots[i].slCode, i < initials ? GetParam().initials[static_cast<std::size_t>(i)] : kEMPTY) << i;
    }
}

// Codes for the table below, for instance M is 102. L_ and R_ carry an underscore because L and R
// are already the lever directions.
constexpr int32_t A = letter(0), B = letter(1), E = letter(4), G = letter(6), L_ = letter(11), M = letter(12),
                  N = letter(13), O = letter(14), P = letter(15), R_ = letter(17), S = letter(18), Z = letter(25),
                  SEP = nameEntry::kCODE_SEPARATOR;

// The last word is the surname, and the part in parentheses is dropped. Two given names and a
// surname give three initials; with one given name a separator takes the middle. In "a b c Nessel"
// the third given name is skipped. Apostrophes, hyphens, digits and bytes outside ASCII are left
// out, a word without letters gives no initial, and a surname longer than ten letters is cut at
// the tenth.
INSTANTIATE_TEST_SUITE_P(
    Table, Defaults,
    ::testing::Values(DefaultCase{"Anna Maria Berg (SUI)", {B, E, R_, G}, {A, M, B}},
                      DefaultCase{"Lee Park (USA)", {P, A, R_, letter(10)}, {L_, SEP, P}},
                      DefaultCase{"Zola", {Z, O, L_, A}, {Z}},
                      DefaultCase{"a b c Nessel (GER)", {N, E, S, S, E, L_}, {A, B, N}},
                      DefaultCase{"Ann O'Ne-il (IRL)", {O, N, E, letter(8), L_}, {A, SEP, O}},
                      DefaultCase{"Sam Abcdefghijklmno", {A, B, letter(2), letter(3), E, letter(5), G, letter(7),
                                                         letter(8), letter(9)}, {S, SEP, A}},
                      DefaultCase{"12 34 (X)", {}, {}}, DefaultCase{"", {}, {}},
                      DefaultCase{"\xE3\x81\x82 Mo\xFF", {M, O}, {M}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
