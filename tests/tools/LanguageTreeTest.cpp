// The tree's 40 language tables, read back from the written files through
// the game's own reader into the game's replacement manager: every row,
// variable and replace record the screens, the boards, the card windows
// and the name keyboard ask for is there with the type they ask for, and
// every text can be drawn with the game's fonts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "font/CodeUtils.h"
#include "font/Database.h"
#include "game/lang/LanguageLoad.h"
#include "game/player/RosterName.h"
#include "game/screen/challenge/ChMatch.h"
#include "game/screen/menu/ItemMedalLoop.h"
#include "game/screen/menu/ItemPlaystyleLoop.h"
#include "game/screen/menu/NameEntry.h"
#include "runtime/object/System.h"
#include "tests/support/TempDir.h"
#include "tools/TypefaceFont.h"
#include "tools/writers/LanguageTree.h"

namespace {

namespace fs = std::filesystem;
using _sFontDef::kTYPE_SIGNED_INTEGER;
using _sFontDef::kTYPE_STRING;

// A file that can't be opened reads as an empty string and raises no error, so a caller notices it
// only through the content it misses.
std::string bytesOf(const fs::path& path) {
    // Binary mode keeps the bytes as they are on platforms that translate line ends in text mode.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Row numbers as the game's files name them.
constexpr unsigned long kCHARA = 0, kALPHA_L = 1, kALPHA_S = 2, kHIRAGANA = 3, kKATAKANA = 4, kSIGN = 5,
                        kPRIZE = 6, kRESULT = 7, kPROBLEM = 8, kMEDAL = 9, kPANEL = 10, kCH_SELECT = 11,
                        kCH_ADVICE = 12, kPLAYSTYLE = 13, kENDING = 14, kRANKING = 15, kGAME_INFO = 16,
                        kINTRO_SOLO = 17, kCHARA_US = 18, kPANEL_US = 19, kCH_INTRO_US = 20, kCH_SELECT_US = 21,
                        kCH_ADVICE_US = 22, kPROBLEM_US = 23, kMEDAL_US = 24, kPLAYSTYLE_US = 25,
                        kMODE_SELECT_US = 26, kHOW_TO_PLAY_US = 27, kRESULT_US = 28, kCRD_MESSAGE = 29,
                        kCRD_RESULT = 30, kCRD_SLOT = 31, kCRD_INFO = 32, kCRD_MESSAGE_ENG = 33,
                        kCRD_RESULT_ENG = 34, kCRD_SLOT_ENG = 35, kCRD_INFO_ENG = 36, kALPHA_LH = 37,
                        kALPHA_SH = 38, kSIGN_H = 39;

// The tables are written and read back once for the whole suite. Tests look records up through
// lang_ and hand it variants of their own to fill, so they can run in whatever order.
class LanguageTree : public ::testing::Test {
protected:
    // The order matters: the runtime system is up before the manager is made, and the files are on
    // disk before the loop reads them. Results are stored, not asserted, so that the first test
    // can name the row that failed.
    static void SetUpTestSuite() {
        // Initialises only when no instance is counted yet, so a suite that ran earlier in the
        // same process may have done it already.
        if (pelorin::System::_nInstance == 0) pelorin::System::initializeSystem(0);
        root_ = testsupport::makeTempDir("language-tree");
        written_ = languagetree::write(root_, &files_);
        lang_ = std::make_unique<CLanguageReplaceManager>();
        for (unsigned long r = 0; r < CLanguageLoad::kROWS; ++r) {
            // One row's whole file goes to the reader as a pointer and a length; the string lives
            // until the end of this pass of the loop.
            const std::string b = bytesOf(fs::path(root_) / CLanguageLoad::kFILES[r]);
            // Fills the manager's own row in place. The result is kept per row, because a failure
            // here must not stop the rows after it from being read.
            read_[r] = CLanguageLoad::ReadLanguageData(b.data(), b.size(), lang_->row(r), false);
        }
    }
    static void TearDownTestSuite() {
        // Frees the manager here instead of leaving it to the destruction of statics at process
        // exit.
        lang_.reset();
        // The overload taking an error code doesn't throw, so a directory that can't be removed
        // leaves the test results alone.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The text that record (key1, key2) of row gives a string variable;
    // null when no record answers.
    static const char* replaced(unsigned long row, unsigned long key1, unsigned long key2) {
        // Marks the value as untouched. It is recognised by its address and not by its characters,
        // so a record whose text happened to be "unset" would still count as an answer.
        static const char sentinel[] = "unset";
        _sFontDef::Variant v{};
        // The type is set before the call, so that the manager is asked to fill a string.
        v.type = kTYPE_STRING;
        v.value.str = sentinel;
        lang_->setVariantData(row, key1, key2, &v);
        return v.value.str == sentinel ? nullptr : v.value.str;
    }

    // Static, since GoogleTest makes a new fixture object for each test and only static members
    // carry the tables from one to the next.
    static std::string root_;
    static bool written_;
    static std::vector<std::string> files_;
    // One flag per row, as returned by the reader in SetUpTestSuite.
    static bool read_[CLanguageLoad::kROWS];
    static std::unique_ptr<CLanguageReplaceManager> lang_;
};
std::string LanguageTree::root_;
bool LanguageTree::written_ = false;
std::vector<std::string> LanguageTree::files_;
bool LanguageTree::read_[CLanguageLoad::kROWS] = {};
std::unique_ptr<CLanguageReplaceManager> LanguageTree::lang_;

TEST_F(LanguageTree, EveryTableIsWrittenWhereTheGameReadsItAndReadsToItsEnd) {
    ASSERT_TRUE(written_);
    // An ASSERT, because the loop below indexes files_ by row and would run past the end of a
    // shorter list.
    ASSERT_EQ(files_.size(), CLanguageLoad::kROWS);
    for (unsigned long r = 0; r < CLanguageLoad::kROWS; ++r) {
        SCOPED_TRACE(CLanguageLoad::kFILES[r]);
        EXPECT_EQ(files_[r], languagetree::path(r));
        // lexically_normal() drops a leading "./" from the game's path: "./a/b" becomes "a/b" and
        // can equal the plain relative path in files_.
        EXPECT_EQ(fs::path(root_) / files_[r], fs::path(root_) / fs::path(CLanguageLoad::kFILES[r]).lexically_normal());
        EXPECT_TRUE(read_[r]) << "the row ended early";
        const CLanguageReplaceData* d = lang_->row(r);
        EXPECT_EQ(d->keyword, languagetree::keyword(r));
        // Compares the count the row carries with the records it holds, for defaults here and for
        // replaces on the next line.
        EXPECT_EQ(d->defaults.size(), d->defaultCount);
        EXPECT_EQ(d->replaces.size(), d->replaceCount);
        // A row with both counts at zero would pass the two comparisons above, so the total is
        // checked as well.
        EXPECT_GT(d->defaults.size() + d->replaces.size(), 0u) << "an empty table";
    }
    // The keywords the effects' text tables are named by.
    EXPECT_EQ(languagetree::keyword(0), "CharaData_txtDB");
    // Literal keywords, since the loop above only compares what was read with the writer's own
    // keyword() and would not notice a change made there.
    EXPECT_EQ(languagetree::keyword(16), "GameInfo");
    EXPECT_EQ(languagetree::keyword(39), "nameEntry_signH");
    // 40 is one past the last row number, kSIGN_H = 39.
    EXPECT_EQ(languagetree::keyword(40), "");
}

TEST_F(LanguageTree, TheSameBytesOnEveryRun) {
    for (unsigned long r = 0; r < CLanguageLoad::kROWS; ++r) {
        // Two calls in the same process must agree, so bytes() may not carry a counter or other
        // state from one call to the next.
        EXPECT_EQ(languagetree::bytes(r), languagetree::bytes(r)) << r;
        // Ties the file on disk to bytes(): write() may neither add to a table nor change it.
        EXPECT_EQ(bytesOf(fs::path(root_) / files_[r]), languagetree::bytes(r)) << r;
    }
}

// A screen's variables: the row it binds to its effect and how many
// variables it writes (the highest index it writes, plus one).
struct RowAsk {
    // Used only in the failure message.
    const char* who;
    unsigned long row;
    // For kCHARA the count is 48, because the highest variable is 47, the explanation line in
    // replaceAsks(). For kCRD_RESULT it is 7, with variables 0 to 6.
    unsigned long count;
};

TEST_F(LanguageTree, EveryRowHoldsTheVariablesItsScreenWrites) {
    // Rows that come in two versions are listed twice, so a variable added to one table and
    // forgotten in the other shows up under its own name.
    const RowAsk asks[] = {
        {"character select", kCHARA, 48},      {"character select, other countries", kCHARA_US, 48},
        {"name entry slots", kALPHA_L, 15},    {"challenge result extras", kPRIZE, 7},
        {"statistics", kRESULT, 27},           {"statistics, other countries", kRESULT_US, 27},
        {"HUD problem window", kPROBLEM, 8},   {"medal panel", kMEDAL, 1},
        {"medal panel, other countries", kMEDAL_US, 2}, {"loading panels", kPANEL, 26},
        {"loading panels, other countries", kPANEL_US, 26}, {"mission select", kCH_SELECT, 18},
        {"mission select, other countries", kCH_SELECT_US, 18}, {"mission panel", kCH_ADVICE, 12},
        {"mission panel, other countries", kCH_ADVICE_US, 12}, {"play style panel", kPLAYSTYLE, 1},
        {"play style panel, other countries", kPLAYSTYLE_US, 2}, {"ending record plate", kENDING, 73},
        {"ranking board", kRANKING, 15},       {"HUD boards", kGAME_INFO, 27},
        {"boss and player introduction", kINTRO_SOLO, 5}, {"challenge introduction", kCH_INTRO_US, 5},
        {"mode select, other countries", kMODE_SELECT_US, 2}, {"how to play, other countries", kHOW_TO_PLAY_US, 6},
        {"yes/no window", kCRD_MESSAGE, 8},    {"yes/no window, other countries", kCRD_MESSAGE_ENG, 8},
        {"result window", kCRD_RESULT, 7},     {"result window, other countries", kCRD_RESULT_ENG, 7},
        {"slot window", kCRD_SLOT, 4},         {"slot window, other countries", kCRD_SLOT_ENG, 4},
        {"info window", kCRD_INFO, 1},         {"info window, other countries", kCRD_INFO_ENG, 1},
    };
    // A row may hold more variables than its screen writes, hence "at least". EXPECT lets the loop
    // go on and report every short row in one run.
    for (const RowAsk& a : asks) EXPECT_GE(lang_->getNbVariant(a.row), a.count) << a.who << " (row " << a.row << ")";
}

// A variable filled from a replace record: the row whose defaults the
// screen bound (the variable's type comes from there), the variable, and
// the row and keys of the record.
struct ReplaceAsk {
    std::string who;
    // Usually the same as row, but a screen can bind one table and take its text from another: the
    // other countries' loading panel has its defaults in kPANEL_US and its name records in kPANEL.
    unsigned long defaultsRow;
    // An index into the defaults of defaultsRow. It often equals key1 but need not: the title of
    // mission id 2 goes into variable 7 from key1 2.
    unsigned long variable;
    unsigned long row;
    unsigned long key1;
    unsigned long key2;
};

// Builds the list with loops over the same ids, levels and groups the game counts by, so most of
// it grows with those constants. An ask whose variable, row or keys differ between the two
// versions is pushed by hand, since both() can't express it.
std::vector<ReplaceAsk> replaceAsks() {
    std::vector<ReplaceAsk> a;
    // Adds the same ask twice, once per version of the table. Each version uses its own row for
    // the defaults and for the record, with the same variable and keys.
    auto both = [&](const std::string& who, unsigned long jp, unsigned long other, unsigned long v, unsigned long k1,
                    unsigned long k2) {
        a.push_back({who, jp, v, jp, k1, k2});
        a.push_back({who + ", other countries", other, v, other, k1, k2});
    };
    // Character select: the cursor's texts by icon, the explanation line,
    // the other countries' labels.
    const unsigned long kCHARA_TEXTS[12] = {1, 2, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17};
    // Icons 101 to 112 by 12 variables in two tables make 288 asks. The variable's number is also
    // key1, and the icon is key2.
    for (unsigned long icon = 101; icon < 113; ++icon)
        for (unsigned long v : kCHARA_TEXTS) both("character text", kCHARA, kCHARA_US, v, v, icon);
    for (unsigned long k2 = 0; k2 < 3; ++k2) both("explanation", kCHARA, kCHARA_US, 47, 47, k2);
    // Only the other countries' table is asked for these labels.
    for (unsigned long v : {21ul, 23ul, 24ul, 25ul, 26ul, 30ul}) a.push_back({"country label", kCHARA_US, v, kCHARA_US, v, 0});
    // Loading panels: labels and the characters' name texts (row 10 for both).
    for (unsigned long k : {2ul, 4ul, 5ul, 6ul, 13ul}) both("panel label", kPANEL, kPANEL_US, k, k, 0);
    // Key2 runs from 101 to 115 here, three further than the icons of character select above.
    for (unsigned long chara = 0; chara < 15; ++chara)
        for (unsigned long k : {17ul, 19ul, 22ul, 25ul}) {
            a.push_back({"panel name", kPANEL, k, kPANEL, k, chara + 101});
            // The defaults come from kPANEL_US but the record from kPANEL, so a name is looked up
            // in one place for both versions.
            a.push_back({"panel name, other countries", kPANEL_US, k, kPANEL, k, chara + 101});
        }
    // Challenge: the mission select, the mission panel, the HUD's problem
    // window, the introduction.
    for (unsigned long id = 0; id < 4; ++id)
        for (unsigned long l = 0; l < kCH_LEVEL_NUM; ++l)
            both("mission title on the select board", kCH_SELECT, kCH_SELECT_US, 5 + id, id, l);
    // Key1 0 to 3 hold the mission titles by board id; 4 and 5 hold the board's own title and
    // line, which go to variables 0 and 11.
    a.push_back({"select board title", kCH_SELECT_US, 0, kCH_SELECT_US, 4, 0});
    a.push_back({"select board line", kCH_SELECT_US, 11, kCH_SELECT_US, 5, 0});
    both("select board card line", kCH_SELECT, kCH_SELECT_US, 11, 5, 1);
    // The first key of each kind of mission, in the order the kinds are numbered and not in
    // ascending order. The bases lie 13 apart, so the key ranges stay separate as long as a kind
    // has no more than 13 levels.
    const unsigned long kBASE[4] = {27, 40, 14, 1};
    for (unsigned long c = 0; c < 4; ++c)
        for (unsigned long l = 0; l < kCH_LEVEL_NUM; ++l) {
            // Kind 1 at level 0 gives 0 + 40 = 40, the key that TextsSayWhatTheScreenShows reads
            // as "SERVE & VOLLEY LV.1"; kind 2 gives 14, "TECHNIQUE LV.1".
            const unsigned long key = l + kBASE[c];
            both("mission panel title", kCH_ADVICE, kCH_ADVICE_US, 6, 6, key);
            both("mission panel description", kCH_ADVICE, kCH_ADVICE_US, 5, 5, key);
            a.push_back({"HUD problem", kPROBLEM, 7, kPROBLEM, 7, key});
            // The HUD window keeps the defaults of kPROBLEM in both versions, and only the record
            // comes from kPROBLEM_US. This is the reverse of the loading panels, where the
            // record's row is shared.
            a.push_back({"HUD problem, other countries", kPROBLEM, 7, kPROBLEM_US, 7, key});
        }
    // Variables 1 and 2 share key1 7 and are told apart by key2.
    a.push_back({"mission panel label", kCH_ADVICE_US, 1, kCH_ADVICE_US, 7, 0});
    a.push_back({"mission panel label", kCH_ADVICE_US, 2, kCH_ADVICE_US, 7, 1});
    a.push_back({"HUD time count", kPROBLEM, 0, kPROBLEM_US, 8, 0});
    for (unsigned long j = 0; j <= 4; ++j) a.push_back({"challenge introduction", kCH_INTRO_US, j, kCH_INTRO_US, j, 1});
    // Statistics: round titles, the course choice line.
    for (unsigned long r = 1; r <= 10; ++r) {
        // Both versions take the round titles from kRESULT, so no such record is asked of
        // kRESULT_US. Keys 1 to 10 are used; 6 is "FINAL" and 10 "DOUBLES FINAL".
        a.push_back({"round title", kRESULT, 0, kRESULT, 0, r});
        a.push_back({"round title, other countries", kRESULT_US, 0, kRESULT, 0, r});
    }
    a.push_back({"course choice", kRESULT_US, 17, kRESULT_US, 1, 1});
    // Item screens: medal names numbered through the groups, play styles by
    // their text ids.
    long medals = 0;
    // Medals are numbered from 1 straight through the groups without starting again: groups of 3
    // and 2 would give the numbers 1 to 5.
    for (long g = 0; g < usrItemMedalLoop::kGROUPS; ++g) medals += usrItemMedalLoop::medal_type_max_table[g];
    for (long n = 1; n <= medals; ++n) {
        // The number is key1 here. The name sits in variable 0 of one table and variable 1 of the
        // other, which is why both() isn't used.
        a.push_back({"medal name", kMEDAL, 0, kMEDAL, static_cast<unsigned long>(n), 0});
        a.push_back({"medal name, other countries", kMEDAL_US, 1, kMEDAL_US, static_cast<unsigned long>(n), 0});
    }
    // The upper bound is included, so the ids run from 0 to kPLAYSTYLE_IDS itself.
    for (long vk = 0; vk <= kPLAYSTYLE_IDS; ++vk) {
        // Records are keyed by the translated text id, not by vk. Two ids with the same
        // translation just ask for the same record twice.
        const auto id = static_cast<unsigned long>(usrItemPlaystyleLoop::translateVkIdToTxtId(vk));
        a.push_back({"play style name", kPLAYSTYLE, 0, kPLAYSTYLE, id, 0});
        a.push_back({"play style name, other countries", kPLAYSTYLE_US, 1, kPLAYSTYLE_US, id, 0});
    }
    a.push_back({"mode select line", kMODE_SELECT_US, 1, kMODE_SELECT_US, 1, 1});
    // Attract: how-to-play captions, the player introduction's plates.
    for (unsigned long first : {0ul, 3ul})
        for (unsigned long k = 0; k < 3; ++k)
            a.push_back({"how-to-play caption", kHOW_TO_PLAY_US, first + k, kHOW_TO_PLAY_US, 0, first + k + 1});
    // Slots 0 to 11 become keys 1 to 12, each filling variables 0 and 1.
    for (unsigned long slot = 0; slot < 12; ++slot)
        for (unsigned long v : {0ul, 1ul}) a.push_back({"player introduction", kINTRO_SOLO, v, kINTRO_SOLO, v, slot + 1});
    // Card windows: per variable the messages the card sequences show.
    for (unsigned long v : {0ul, 1ul, 6ul, 7ul})
        for (unsigned long n = 1; n <= 27; ++n) both("yes/no message", kCRD_MESSAGE, kCRD_MESSAGE_ENG, v, v, n);
    // Variables 0 to 5 answer to the keys 1 to 5; variable 6 is asked for only with key 6, just
    // below.
    for (unsigned long v = 0; v < 6; ++v)
        for (unsigned long t = 1; t <= 5; ++t) both("result line", kCRD_RESULT, kCRD_RESULT_ENG, v, v, t);
    both("result card", kCRD_RESULT, kCRD_RESULT_ENG, 6, 6, 6);
    // The side is both the variable and key1. Messages 1 and 8 are not in the list, so nothing is
    // required of them.
    for (unsigned long side : {0ul, 1ul})
        for (unsigned long n : {0ul, 2ul, 3ul, 4ul, 5ul, 6ul, 7ul, 9ul, 10ul})
            both("slot message", kCRD_SLOT, kCRD_SLOT_ENG, side, side, n);
    for (unsigned long n : {4ul, 5ul}) both("info message", kCRD_INFO, kCRD_INFO_ENG, 0, 0, n);
    return a;
}

TEST_F(LanguageTree, EveryReplaceTheScreensAskForAnswersWithTheVariablesType) {
    const std::vector<ReplaceAsk> asks = replaceAsks();
    // Guards against a level count or medal table of zero, which would empty the loops and let the
    // test pass with little checked.
    ASSERT_GT(asks.size(), 1000u);
    for (const ReplaceAsk& a : asks) {
        SCOPED_TRACE(a.who + ": row " + std::to_string(a.row) + " keys (" + std::to_string(a.key1) + ", " +
                     std::to_string(a.key2) + ") into variable " + std::to_string(a.variable) + " of row " +
                     std::to_string(a.defaultsRow));
        // The variable as the screen holds it: its type from the defaults.
        ASSERT_LT(a.variable, lang_->getNbVariant(a.defaultsRow));
        _sFontDef::Variant v{};
        // Brings in the variable's type along with its default value. replaced() can't be used
        // here, as it always asks for a string without looking at the defaults.
        lang_->getVariantData(a.defaultsRow, a.variable, &v);
        ASSERT_EQ(v.type, kTYPE_STRING);
        static const char sentinel[] = "unset";
        // Replaces the default text once the type is known. Otherwise the default's own pointer
        // would still be there when no record answers, and would look like an answer.
        v.value.str = sentinel;
        lang_->setVariantData(a.row, a.key1, a.key2, &v);
        // Compares addresses, as replaced() does.
        EXPECT_NE(v.value.str, sentinel) << "no record answers";
    }
}

// Variables the screens show as numbers start as numbers; labels and texts
// as texts.
TEST_F(LanguageTree, NumberVariablesStartAsNumbers) {
    // The row and the indexes of its variables that must be integers.
    const struct {
        unsigned long row;
        std::vector<unsigned long> numbers;
    } rows[] = {{kCHARA, {22, 27, 28, 29, 31, 35, 36, 37, 38, 39, 41, 42, 43, 44, 45, 46}},
                {kPANEL, {3, 7, 8, 9, 10, 11, 12}},
                {kRANKING, {10, 11, 12, 13, 14}},
                {kPRIZE, {1, 4, 6}},
                {kCH_SELECT, {14, 15, 16, 17}},
                {kCH_ADVICE, {7, 9, 11}},
                {kINTRO_SOLO, {4}},
                {kENDING, {6, 7, 9, 10, 13, 14, 17, 19, 21, 23, 25, 28, 30, 32, 34, 37, 39, 41, 46, 47, 51, 52, 71, 72}}};
    for (const auto& r : rows)
        for (unsigned long i : r.numbers) {
            _sFontDef::Variant v{};
            // Starts from the wrong type on purpose: if getVariantData() leaves the variant alone,
            // the check below fails.
            v.type = kTYPE_STRING;
            lang_->getVariantData(r.row, i, &v);
            EXPECT_EQ(v.type, kTYPE_SIGNED_INTEGER) << "row " << r.row << " variable " << i;
            EXPECT_EQ(v.value.s, 0);
        }
    // The HUD's slots are all texts.
    for (unsigned long i = 0; i < 27; ++i) {
        // The 27 slots are the same count EveryRowHoldsTheVariablesItsScreenWrites asks of
        // kGAME_INFO.
        _sFontDef::Variant v{};
        lang_->getVariantData(kGAME_INFO, i, &v);
        EXPECT_EQ(v.type, kTYPE_STRING) << i;
    }
}

// The texts say what they are: a table of spot checks.
TEST_F(LanguageTree, TextsSayWhatTheScreenShows) {
    // Row and keys as replaced() takes them, with the exact text expected.
    const struct {
        unsigned long row, key1, key2;
        std::string text;
    } cases[] = {
        {kRESULT, 0, 6, "FINAL"},
        {kRESULT, 0, 10, "DOUBLES FINAL"},
        {kCRD_SLOT, 0, 6, "PLEASE REMOVE YOUR CARD"},
        {kCRD_SLOT_ENG, 1, 9, "CARD READER OUT OF SERVICE"},
        {kCRD_INFO, 0, 5, "CLOSED FOR TODAY"},
        {kCRD_RESULT, 2, 4, "NEW MEDAL!"},
        {kCRD_MESSAGE, 0, 16, "Make a new player on this card?"},
        {kCH_SELECT, 2, 0, "STROKE LV.1"},        // board id 2 is the stroke missions
        {kCH_SELECT, 0, 12, "DEFENCE LV.13"},     // board id 0 the defence missions
        {kCH_ADVICE, 6, 40, "SERVE & VOLLEY LV.1"},  // key 40: serve and volley, level 0
        {kCH_ADVICE, 6, 14, "TECHNIQUE LV.1"},
    };
    for (const auto& c : cases) {
        const char* t = replaced(c.row, c.key1, c.key2);
        // Must stop on null, since building a std::string from a null pointer is undefined.
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_EQ(std::string(t), c.text);
    }
    // Unlike the cases above, these two are default texts, read by variable index without a
    // replace record.
    _sFontDef::Variant v{};
    lang_->getVariantData(kCHARA, 0, &v);
    EXPECT_STREQ(v.value.str, "SELECT PLAYER");
    lang_->getVariantData(kINTRO_SOLO, 2, &v);
    EXPECT_STREQ(v.value.str, "KING");
    // The characters' texts carry their roster names.
    for (long c = 0; c < tnsRosterName::kNAMED; ++c) {
        const tnsRosterName n = tnsRosterName::of(c);
        // An empty surname is found in every string, so the searches below would pass without
        // proving anything.
        ASSERT_FALSE(n.surname.empty()) << c;
        // Character c has the key c + 101 on the select screen and the loading panel, but c + 1 in
        // the introduction: character 0 is 101 and 1.
        const char* full = replaced(kCHARA, 1, static_cast<unsigned long>(c + 101));
        ASSERT_NE(full, nullptr);
        EXPECT_NE(std::string(full).find(n.surname), std::string::npos) << full;
        const char* panel = replaced(kPANEL, 17, static_cast<unsigned long>(c + 101));
        ASSERT_NE(panel, nullptr);
        // The whole texts must match, so that a character reads the same on both screens.
        EXPECT_STREQ(panel, full);
        const char* intro = replaced(kINTRO_SOLO, 0, static_cast<unsigned long>(c + 1));
        ASSERT_NE(intro, nullptr);
        // The introduction prints the name in capitals. Only a to z are raised, which leaves the
        // bytes of other UTF-8 characters as they are.
        std::string loud = n.surname;
        for (char& ch : loud)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        EXPECT_NE(std::string(intro).find(loud), std::string::npos) << intro;
    }
}

// ---- the name keyboard ---------------------------------------------------------------

std::vector<int32_t> alphabetCodes() {
    // A code is row * 100 + column. Row 2 has only 8 keys, so the codes are 0-9, 100-109, 200-207
    // and 300-309, 38 in all.
    std::vector<int32_t> codes;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < (r == 2 ? 8 : 10); ++c) codes.push_back(r * 100 + c);
    return codes;
}

// The characters a kana board enters: every key but the two marks, the
// small forms, the voiced and semi-voiced forms the marks make.
std::vector<int32_t> kanaCodes(bool katakana) {
    // Built from the grid codes in steps: a small form adds 10, a voiced form 500 and a
    // semi-voiced form 510. Since grid columns end at 9, none of these sums falls on a plain key.
    std::vector<int32_t> codes;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 10; ++c)
            if (r * 100 + c != nameEntry::kCODE_VOICED && r * 100 + c != nameEntry::kCODE_SEMI_VOICED)
                codes.push_back(r * 100 + c);
    // The ten keys that have a small form: 0 gives 10 and 203 gives 213.
    for (int32_t large : {0, 100, 200, 300, 400, 7, 107, 207, 203, 9}) codes.push_back(large + 10);
    // Columns 1, 2, 3 and 5 take the voiced mark, and column 5 the semi-voiced one as well. Key
    // 105 therefore gives both 605 and 615.
    for (int r = 0; r < 5; ++r) {
        for (int c : {1, 2, 3, 5}) codes.push_back(r * 100 + c + 500);
        codes.push_back(r * 100 + 5 + 510);
    }
    // 700 is 200 + 500, which fits the voiced pattern for column 0 that the loop leaves out; it is
    // asked of the katakana board alone.
    if (katakana) codes.push_back(700);
    return codes;
}

// Number of characters in a UTF-8 text.
int characters(const std::string& s) {
    // Counts the bytes that are not continuation bytes (binary 10xxxxxx), so a kana of three bytes
    // counts as one. It doesn't check that the sequence is valid.
    int n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

TEST_F(LanguageTree, EveryKeyOfEveryBoardEntersOneCharacter) {
    const struct {
        // Named in failures only. The order of the entries matters: the last loop takes boards[7],
        // the other countries' signs.
        const char* board;
        unsigned long row;
        std::vector<int32_t> codes;
    } boards[] = {
        {"capitals", kALPHA_L, alphabetCodes()},      {"small letters", kALPHA_S, alphabetCodes()},
        {"capitals, other countries", kALPHA_LH, alphabetCodes()},
        {"small letters, other countries", kALPHA_SH, alphabetCodes()},
        {"hiragana", kHIRAGANA, kanaCodes(false)},    {"katakana", kKATAKANA, kanaCodes(true)},
        {"signs", kSIGN, {}},
        {"signs, other countries", kSIGN_H, {1, 2, 3, 4, 5, 6, 7, 9, 100, 101, 104, 105, 106, 107, 109, 200, 201, 202, 203,
                                             208, 209, 300, 301}},
    };
    // The full grid of 50 codes, 0 to 409, which stands in for an entry whose code list is empty.
    std::vector<int32_t> allSigns;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 10; ++c) allSigns.push_back(r * 100 + c);
    for (const auto& b : boards) {
        const std::vector<int32_t>& codes = b.codes.empty() ? allSigns : b.codes;
        // New for each board: a character may appear on several boards, but two keys of one board
        // may not enter the same one.
        std::set<std::string> seen;
        for (int32_t code : codes) {
            // Keyboard characters are stored under key1 1, with the key's code as key2.
            const std::string t = lang_->setVariantDataString(b.row, 1, static_cast<unsigned long>(code));
            EXPECT_EQ(characters(t), 1) << b.board << " code " << code << ": \"" << t << "\"";
            EXPECT_TRUE(seen.insert(t).second) << b.board << " code " << code << " repeats \"" << t << "\"";
        }
        // The blank (button 7, and the empty slots' look) on every board.
        EXPECT_EQ(lang_->setVariantDataString(b.row, 1, nameEntry::kCODE_BLANK), " ") << b.board;
    }
    // The other countries' signs are the same characters.
    for (int32_t code : boards[7].codes)
        EXPECT_EQ(lang_->setVariantDataString(kSIGN_H, 1, code), lang_->setVariantDataString(kSIGN, 1, code)) << code;
}

// The default names and initials the keyboard spells for a roster player
// read back as the player's surname and initials.
TEST_F(LanguageTree, TheKeyboardsDefaultNamesSpellTheRosterNames) {
    for (long c = 0; c < tnsRosterName::kNAMED; ++c) {
        const tnsRosterName n = tnsRosterName::of(c);
        // Filled twice per player, first with the name and then with the initials. Only as many
        // slots as each call returns are read.
        nameEntry::Slot slots[nameEntry::kSLOTS];
        const int count = nameEntry::spellDefaultName(n, slots);
        std::string spelled;
        // A slot's board number is used directly as the language row and its code as key2, so the
        // name is spelled through the same tables the player's keys use.
        for (int i = 0; i < count; ++i)
            spelled += lang_->setVariantDataString(slots[i].ucBoard, 1, static_cast<unsigned long>(slots[i].slCode));
        // The expected spelling, worked out separately from the keyboard: ASCII letters only, cut
        // to the slots, one capital and then small letters. "a'BCd" becomes "aBCd" and then
        // "Abcd", if it fits.
        std::string letters;
        for (char ch : n.surname)
            if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) letters += ch;
        // Cut after filtering, so a dropped apostrophe or space doesn't use up a slot.
        letters = letters.substr(0, nameEntry::kSLOTS);
        for (size_t i = 1; i < letters.size(); ++i)
            if (letters[i] >= 'A' && letters[i] <= 'Z') letters[i] = static_cast<char>(letters[i] - 'A' + 'a');
        // Only letters are left at this point, so a character from 'a' upwards is a small one.
        if (!letters.empty() && letters[0] >= 'a') letters[0] = static_cast<char>(letters[0] - 'a' + 'A');
        EXPECT_EQ(spelled, letters) << n.surname;

        const int initials = nameEntry::spellDefaultInitial(n, slots);
        std::string shown;
        for (int i = 0; i < initials; ++i)
            shown += lang_->setVariantDataString(slots[i].ucBoard, 1, static_cast<unsigned long>(slots[i].slCode));
        // size() counts bytes, so this asks for three characters of one byte each.
        EXPECT_EQ(shown.size(), 3u) << shown;
        // The surname's initial comes last; a surname without ASCII letters shows '?' instead.
        EXPECT_EQ(shown.back(), letters.empty() ? '?' : letters[0]) << shown;
    }
}

// ---- the fonts -----------------------------------------------------------------------

// Every text of the tables, with its row.
std::vector<std::pair<unsigned long, std::string>> allTexts(const CLanguageReplaceManager& lang) {
    // Collects defaults and replaces alike. Number records are skipped because they hold no text
    // to draw.
    std::vector<std::pair<unsigned long, std::string>> texts;
    for (unsigned long r = 0; r < CLanguageLoad::kROWS; ++r) {
        const CLanguageReplaceData* d = lang.row(r);
        for (const auto& rec : d->defaults)
            if (rec.type == kTYPE_STRING) texts.emplace_back(r, rec.text);
        for (const auto& rec : d->replaces)
            if (rec.type == kTYPE_STRING) texts.emplace_back(r, rec.text);
    }
    return texts;
}

TEST_F(LanguageTree, EveryCharacterHasAGlyphInTheGamesFonts) {
    // The ten fonts hold the same characters; the smallest is rendered here.
    fontwriter::FontSpec spec;
    // Taken by index, so the choice depends on the order of gameFonts().
    const typeface::GameFont& small = typeface::gameFonts()[2];
    ASSERT_TRUE(typeface::render(small.face, small.style, typeface::gameCodes(), &spec));
    // The font goes through the writer and the game's loader, so the glyphs are looked up in the
    // finished file and not in the spec it was made from. The bytes stay alive until after
    // destroy().
    const fontwriter::Bytes file = fontwriter::writeFont(spec, "dxz");
    dalvent::Database* font = dalvent::Database::createFromMemory(file.data(), file.size());
    ASSERT_NE(font, nullptr);
    int checked = 0;
    for (const auto& [row, text] : allTexts(*lang_)) {
        // As the game decodes its texts (UTF-8).
        unsigned short units[CLanguageLoad::kTEXT_MAX + 1] = {};
        // The limit is in bytes and leaves the last unit of the zeroed array as a terminator. The
        // result is in bytes too, hence the halving below.
        const int bytes = dalvent::CodeUtils::decodeStrUTF8toUCS2(units, text.c_str(), static_cast<int>(text.size()),
                                                                  sizeof units - 2);
        const int count = bytes / 2;
        // A text cut off at the limit also fails here, because it yields fewer units than the text
        // has characters.
        ASSERT_EQ(characters(text), count) << "row " << row << ": \"" << text << "\" is not whole UTF-8";
        for (int i = 0; i < count; ++i) {
            ++checked;
            EXPECT_NE(font->getGlyphByUNICODE(units[i]), nullptr)
                << "row " << row << ": \"" << text << "\" character " << std::hex << units[i];
            // DejaVu draws every character outside the kana boards; kana and
            // full-width forms are the ones it lacks.
            if (row != kHIRAGANA && row != kKATAKANA) {
                // 'A' (0x41) passes, while hiragana such as 0x3042 and the full-width forms from
                // 0xFF01 lie above the bound.
                EXPECT_LT(units[i], 0x3000) << "row " << row << ": \"" << text << "\"";
            }
        }
    }
    // An empty set of texts would pass the loop without a single lookup, so a minimum number of
    // characters is required.
    EXPECT_GT(checked, 10000);
    font->destroy();
}

}  // namespace
