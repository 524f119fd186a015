// The banned-name check: the code tables against the font library's
// Shift_JIS, the word lists built from list files written with the list
// writer (hostile ones too), the searched name of a side's slots and the
// search with its thresholds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screen/menu/ErrorStrCheckLoad.h"
#include "game/screen/menu/NameEntry.h"
#include "tools/writers/BannedWordWriter.h"

namespace {

using testsupport::BannedWordList;
using testsupport::sjis;
using Slot = nameEntry::Slot;

constexpr uint8_t kCAP = nameEntry::kBOARD_CAPITAL;
constexpr uint8_t kSMALL = nameEntry::kBOARD_SMALL;
constexpr uint8_t kHIRA = nameEntry::kBOARD_HIRAGANA;
constexpr uint8_t kKATA = nameEntry::kBOARD_KATAKANA;
constexpr uint8_t kSIGN = nameEntry::kBOARD_SIGN;
constexpr Slot kBLANK{kHIRA, nameEntry::kCODE_BLANK};

// Kana key codes: row (vowel) × 100 + column (consonant).
constexpr int32_t kA = 0, kI = 100, kU = 200, kE = 300, kO = 400, kKA = 1, kSA = 2, kTA = 3, kNA = 4, kHA = 5;
// The y column fills only rows 0 to 2, so よ is 207 and not the 407 that the vowel rule would give.
constexpr int32_t kYA = 7, kYU = 107, kYO = 207;
// Letter L (0 = A) on the alphabet boards.
constexpr int32_t letter(int l) { return (l / 10) * 100 + l % 10; }

// Writes every one of the side's kSLOTS slots: those beyond the given list get the empty code, so
// nothing of an earlier name stays behind when one entry is used for several names.
void setName(nameEntry& e, int side, const std::vector<Slot>& slots) {
    for (int i = 0; i < nameEntry::kSLOTS; ++i)
        e.aaSlot[side][i] = i < static_cast<int>(slots.size()) ? slots[static_cast<std::size_t>(i)]
                                                               : Slot{kCAP, nameEntry::kCODE_EMPTY};
}

void makeLists(nameEntry& e, const BannedWordList& l) { e.makeErrorStrList(l.bytes().data(), l.bytes().size()); }

std::string twoBytes(const unsigned char* entry) { return std::string(reinterpret_cast<const char*>(entry), 2); }

TEST(NameCheckTables, HoldTheGridsHiraganaAndTheFullWidthCapitalsInShiftJis) {
    // The first 50 characters are five rows of ten, so row × 10 + column gives the place: row 1,
    // column 7 is 17, ゆ. The dots fill the places in rows 3 and 4 that have no kana. The last 25
    // are the voiced and semi-voiced ones, with the ぱ group before the ば group.
    const std::u16string grid =
        u"あかさたなはまやらわいきしちにひみゆりをうくすつぬふむよるんえけせてねへめ・れ・おこそとのほも・ろ・"
        u"がぎぐげござじずぜぞだぢづでどぱぴぷぺぽばびぶべぼ";
    ASSERT_EQ(grid.size(), 75u);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(twoBytes(g_change_check_name_table_hiragana[i]), sjis(grid.substr(i, 1))) << i;
        EXPECT_EQ(g_change_check_name_table_hiragana[i][2], 0) << i;
    }
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(twoBytes(g_change_check_name_table_alpha[i]), sjis(std::u16string(1, char16_t(u'Ａ' + i)))) << i;
        EXPECT_EQ(g_change_check_name_table_alpha[i][2], 0) << i;
    }
}

TEST(NameCheckLists, SortWordsByLengthAndDropOneSevenAndOverNineCharacters) {
    nameEntry e;
    BannedWordList l;
    const std::u16string words[] = {u"あ", u"ああ", u"あああ", u"ああああ", u"あああああ", u"ああああああ",
                                    u"あああああああ", u"ああああああああ", u"あああああああああ", u"ああああああああああ"};
    for (const std::u16string& w : words) l.word(w);
    l.terminator();
    makeLists(e, l);
    // Since seven characters have no list, index and length part there: list 4 holds six
    // characters, list 5 eight.
    const int expected[nameEntry::kLISTS] = {2, 3, 4, 5, 6, 8, 9};
    for (int list = 0; list < nameEntry::kLISTS; ++list) {
        std::size_t count = list == 1 ? 2 : 1;
        ASSERT_EQ(e.errorStrList(list).size(), count) << list;
        EXPECT_EQ(e.errorStrList(list)[0], sjis(std::u16string(static_cast<std::size_t>(expected[list]), u'あ')));
    }
    // The terminator goes into the three-character list like any word.
    EXPECT_EQ(e.errorStrList(1)[1], std::string(errorStrCheckLoad::kTERMINATOR));
}

TEST(NameCheckLists, StopAfterTheTerminatorWord) {
    nameEntry e;
    BannedWordList l;
    // ささ comes after the terminator and would go into list 0, so that list being empty shows that
    // the reading stopped. List 1 gets かかか and the terminator itself.
    l.word(u"かかか").terminator().word(u"ささ");
    makeLists(e, l);
    EXPECT_TRUE(e.errorStrList(0).empty());
    EXPECT_EQ(e.errorStrList(1).size(), 2u);
}

TEST(NameCheckLists, ReadAtMost446WordsDroppedOnesCounted) {
    nameEntry e;
    BannedWordList l;
    // 10 dropped one-character words, then 1000 two-character ones.
    for (int i = 0; i < 10; ++i) l.word(u"あ");
    // Each word is four bytes, か and a second character from 0x82A0 to 0x82EF. The words repeat
    // after 80, so the count below also shows that doubles are kept.
    for (int i = 0; i < 1000; ++i) l.word(sjis(u"か") + std::string(1, char(0x82)) + char(0xA0 + i % 80));
    makeLists(e, l);
    // The 10 dropped words use up part of the 446 that are read: 446 - 10 = 436.
    EXPECT_EQ(e.errorStrList(0).size(), 436u);
}

// A list file is outside data: damaged lists give what they hold whole.
TEST(NameCheckLists, TakeOnlyWholeEntriesOfHostileLists) {
    // One entry goes through all the blocks, so each build must replace the lists of the one
    // before; if it added to them, the counts of 1 would grow.
    nameEntry e;
    {
        // No final line end: the cut last entry is not taken.
        BannedWordList l;
        l.word(u"かき").raw(sjis(u"さし"));
        makeLists(e, l);
        ASSERT_EQ(e.errorStrList(0).size(), 1u);
        EXPECT_EQ(e.errorStrList(0)[0], sjis(u"かき"));
    }
    {
        // One byte of line end only.
        BannedWordList l;
        l.word(u"かき").raw(sjis(u"さし") + "\r");
        makeLists(e, l);
        EXPECT_EQ(e.errorStrList(0).size(), 1u);
    }
    {
        // A word of 300 bytes (and one of 256) is dropped; the list goes on.
        BannedWordList l;
        // かき comes last, so the one word in the list shows that the reader finds the next line
        // after an overlong word. The 255-byte word fits no list either.
        l.word(std::string(300, 'x')).word(std::string(256, 'y')).word(std::string(255, 'z')).word(u"かき");
        makeLists(e, l);
        EXPECT_EQ(e.errorStrList(0).size(), 1u);
    }
    {
        // Zero bytes, and no data at all.
        makeLists(e, BannedWordList());
        for (int list = 0; list < nameEntry::kLISTS; ++list) EXPECT_TRUE(e.errorStrList(list).empty());
        e.makeErrorStrList(nullptr, 100);
        for (int list = 0; list < nameEntry::kLISTS; ++list) EXPECT_TRUE(e.errorStrList(list).empty());
    }
    {
        // Blanks only, and blanks before a word.
        BannedWordList l;
        l.raw("   \r\n\t ").word(u"かき");
        makeLists(e, l);
        EXPECT_EQ(e.errorStrList(0).size(), 1u);
        makeLists(e, BannedWordList().raw(std::string(50, ' ')));
        EXPECT_TRUE(e.errorStrList(0).empty());
    }
    {
        // The search never reads past a word: the words end where the
        // data does.
        const std::string bytes = sjis(u"かき") + "\r\n" + sjis(u"さし");
        // The vector is exactly as long as the data. A std::string keeps a zero after its last
        // character, which could hide a read one byte too far; here such a read leaves the buffer.
        std::vector<char> exact(bytes.begin(), bytes.end());
        e.makeErrorStrList(exact.data(), exact.size());
        EXPECT_EQ(e.errorStrList(0).size(), 1u);
    }
}

struct NameCase {
    const char* what;
    std::vector<Slot> slots;
    std::u16string expected;
};

TEST(NameCheckName, SkipsFoldsAndLooksUpEveryCharacter) {
    // In the kana codes the hundreds are the row and the rest the column; 10 more means the small
    // form, 500 more the voiced and 510 more the semi-voiced one. So 110 is small ぃ and gives い,
    // 602 is じ (し at 102 plus 500) and 615 is ぴ (ひ at 105 plus 510). Letters run ten to a row: K
    // is 100 and Z, the last, is 205.
    const std::vector<NameCase> cases = {
        {"hiragana", {{kHIRA, kA}, {kHIRA, kKA}, {kHIRA, kHA + 400}}, u"あかほ"},
        {"katakana as hiragana", {{kKATA, kI}, {kKATA, kNA + 300}}, u"いね"},
        {"small kana as large", {{kHIRA, 10}, {kHIRA, 110}, {kKATA, 210}, {kHIRA, 310}, {kHIRA, 410}}, u"あいうえお"},
        {"small y and t and w kana", {{kHIRA, 17}, {kHIRA, 117}, {kHIRA, 217}, {kHIRA, 213}, {kHIRA, 19}},
         u"やゆよつわ"},
        {"voiced", {{kHIRA, kKA + 500}, {kHIRA, kSA + 100 + 500}, {kHIRA, kTA + 400 + 500}, {kHIRA, kHA + 500}},
         u"がじどば"},
        {"semi-voiced", {{kHIRA, kHA + 510}, {kHIRA, kHA + 100 + 510}, {kKATA, kHA + 400 + 510}}, u"ぱぴぽ"},
        {"capitals and small letters", {{kCAP, letter(0)}, {kSMALL, letter(10)}, {kCAP, letter(25)}}, u"ＡＫＺ"},
        {"blanks and signs skipped", {{kHIRA, kA}, kBLANK, {kSIGN, 3}, {kCAP, 500}, {kHIRA, kI}}, u"あい"},
        {"the katakana vu and the kana wo and n skipped", {{kKATA, 700}, {kHIRA, 309}, {kKATA, 409}, {kHIRA, kU}},
         u"う"},
        {"the alphabet's separators and last row skipped",
         {{kCAP, 206}, {kSMALL, 207}, {kCAP, 300}, {kSMALL, 309}, {kCAP, letter(1)}},
         u"Ｂ"},
        {"indices outside the tables skipped",
         {{kHIRA, 909}, {kHIRA, 9999}, {kCAP, 208}, {kSMALL, 299}, {kHIRA, -5}, {7, 0}, {0, 1}, {kHIRA, kE}},
         u"え"},
        {"empty slots skipped", {{kCAP, nameEntry::kCODE_EMPTY}, {kHIRA, kO}}, u"お"},
    };
    nameEntry e;
    for (const NameCase& c : cases) {
        setName(e, 1, c.slots);
        EXPECT_EQ(e.makeCheckName(1), sjis(c.expected)) << c.what;
    }
    // Only side 1 was filled, so side 0 gives an empty name. 2 and -1 are no sides and must give
    // an empty name too.
    EXPECT_EQ(e.makeCheckName(0), "");
    EXPECT_EQ(e.makeCheckName(2), "");
    EXPECT_EQ(e.makeCheckName(-1), "");
}

// Holds one set of lists with words of two, three, four, seven and eight characters. GoogleTest
// makes a new fixture for each test, so a name left in e_ by one test doesn't reach another.
class NameCheck : public ::testing::Test {
protected:
    void SetUp() override {
        BannedWordList l;
        l.word(u"ああ").word(u"あいう").word(u"ＡＢＣ").word(u"やゆよ").word(u"かきくけ").word(u"さしすせそたち")
            .word(u"なにぬねのはひふ").terminator();
        makeLists(e_, l);
    }
    // Replaces side 0's whole name before the check, so several calls in one test don't affect one
    // another.
    bool banned(const std::vector<Slot>& slots) {
        setName(e_, 0, slots);
        return e_.checkErrorName(0);
    }
    nameEntry e_;
};

TEST_F(NameCheck, AOneCharacterNameIsNeverBanned) {
    EXPECT_FALSE(banned({{kHIRA, kA}}));
    // What counts is the length after the skipping: three slots are filled, but only あ is left.
    EXPECT_FALSE(banned({{kHIRA, kA}, kBLANK, {kSIGN, 0}}));
    EXPECT_FALSE(banned({}));
    EXPECT_TRUE(banned({{kHIRA, kA}, {kHIRA, kA}}));
}

// The lists hold these words only in hiragana and full-width capitals, so a match here depends on
// makeCheckName folding the name first.
TEST_F(NameCheck, KatakanaSmallLettersAndSmallKanaAreFoundAsHiraganaAndCapitals) {
    EXPECT_TRUE(banned({{kKATA, kA}, {kKATA, kI}, {kKATA, kU}}));
    EXPECT_TRUE(banned({{kHIRA, kA}, {kKATA, kI}, {kHIRA, kU}}));
    EXPECT_TRUE(banned({{kSMALL, letter(0)}, {kSMALL, letter(1)}, {kSMALL, letter(2)}}));
    EXPECT_TRUE(banned({{kCAP, letter(0)}, {kSMALL, letter(1)}, {kCAP, letter(2)}}));
    EXPECT_TRUE(banned({{kHIRA, 17}, {kKATA, 117}, {kHIRA, 217}}));
    EXPECT_TRUE(banned({{kHIRA, 10}, {kKATA, 10}}));
    EXPECT_FALSE(banned({{kHIRA, kA}, {kHIRA, kI}, {kHIRA, kE}}));
}

TEST_F(NameCheck, ASevenCharacterWordBansNothing) {
    const std::vector<Slot> seven = {{kHIRA, kSA}, {kHIRA, kSA + 100}, {kHIRA, kSA + 200}, {kHIRA, kSA + 300},
                                     {kHIRA, kSA + 400}, {kHIRA, kTA}, {kHIRA, kTA + 100}};
    EXPECT_FALSE(banned(seven));
    std::vector<Slot> longer = seven;
    // With お in front the name has eight characters and still contains the whole seven-character
    // word, which was dropped when the lists were built.
    longer.insert(longer.begin(), {kHIRA, kO});
    EXPECT_FALSE(banned(longer));
}

TEST_F(NameCheck, BlanksAndSignsBetweenTheCharactersDoNotHideAWord) {
    EXPECT_TRUE(banned({{kHIRA, kA}, kBLANK, {kHIRA, kI}, {kSIGN, 12}, {kKATA, kU}}));
    EXPECT_TRUE(banned({kBLANK, {kCAP, letter(0)}, {kCAP, 206}, {kCAP, letter(1)}, {kCAP, 300}, {kCAP, letter(2)}}));
}

TEST_F(NameCheck, EachListIsSearchedOnlyInNamesLongerThanItsThreshold) {
    const std::vector<Slot> ka = {{kHIRA, kKA}, {kHIRA, kKA + 100}, {kHIRA, kKA + 200}, {kHIRA, kKA + 300}};
    EXPECT_TRUE(banned(ka));
    // The four-character list is left out of a three-character name, even
    // when asked of the list directly it could not occur there.
    EXPECT_FALSE(banned({ka[0], ka[1], ka[2]}));
    setName(e_, 0, ka);
    EXPECT_TRUE(e_.checkErrorNameStr(e_.makeCheckName(0), 2));
    // The eight-character list from eight characters on.
    std::vector<Slot> eight;
    for (int32_t code : {kNA, kNA + 100, kNA + 200, kNA + 300, kNA + 400, kHA, kHA + 100, kHA + 200})
        eight.push_back({kHIRA, code});
    EXPECT_TRUE(banned(eight));
    eight.push_back({kHIRA, kO});
    EXPECT_TRUE(banned(eight));
}

TEST_F(NameCheck, TheSearchFindsBytesAcrossCharacterBoundaries) {
    // A separate entry, since あいう is a word of the fixture's lists and would ban the name whatever
    // the byte search did.
    nameEntry e;
    // "\xA0\x82\xA2\x82": the second byte of あ to the first of う.
    const std::string across = sjis(u"あいう").substr(1, 4);
    makeLists(e, BannedWordList().word(across));
    // The length goes by bytes: these four count as a two-character word, though they don't line
    // up with the characters of the name.
    ASSERT_EQ(e.errorStrList(0).size(), 1u);
    setName(e, 0, {{kHIRA, kA}, {kHIRA, kI}, {kHIRA, kU}});
    EXPECT_TRUE(e.checkErrorName(0));
    // -1 and kLISTS lie just outside the list indices and must find nothing.
    EXPECT_FALSE(e.checkErrorNameStr(sjis(u"あいう"), -1));
    EXPECT_FALSE(e.checkErrorNameStr(sjis(u"あいう"), nameEntry::kLISTS));
}

TEST_F(NameCheck, WithoutAListNoNameIsBanned) {
    nameEntry e;
    makeLists(e, BannedWordList());
    setName(e, 0, {{kHIRA, kA}, {kHIRA, kI}, {kHIRA, kU}});
    EXPECT_FALSE(e.checkErrorName(0));
    e.makeErrorStrList(nullptr, 0);
    EXPECT_FALSE(e.checkErrorName(0));
}

}  // namespace
