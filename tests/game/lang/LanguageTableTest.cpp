// Reading language tables into rows, and the replacement manager's answers.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "game/lang/LanguageLoad.h"
#include "game/lang/LanguageReplaceManager.h"
#include "tools/writers/LanguageTableWriter.h"

// Feeds tables built in memory to CLanguageLoad::ReadLanguageData and checks the row that comes
// out, then puts such rows into a CLanguageReplaceManager and checks its lookups. The reader fills
// a keyword, a list of default records found by position, and a list of replace records found by
// two keys and a type. Lookups that fail leave the caller's variant as it was or give an empty
// string. Malformed tables make the reader return false but keep the records read before the
// error, and the fuzz entry declared here runs over the same tables.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using testsupport::LanguageTable;
using V = _sFontDef::Variant;

// The size is passed along with the pointer, so the reader gets the true end of a table that was
// cut short. Conversion of the texts is off unless a test asks for it.
bool read(const std::string& bytes, CLanguageReplaceData* row, bool convert = false) {
    return CLanguageLoad::ReadLanguageData(bytes.data(), bytes.size(), row, convert);
}

TEST(LanguageTable, ReadsKeywordsDefaultAndReplaceRecords) {
    LanguageTable t("CRD_SLOT", "SLOT_TEXTS");
    t.integer(7, -5).floating(8, 1.0f).text(9, "").text(10, "INSERT CARD");
    t.replaceText(4, 0, "SUCCESS").replaceInteger(4, 0, 44);
    CLanguageReplaceData row;
    ASSERT_TRUE(read(t.bytes(), &row));
    EXPECT_EQ("CRD_SLOT", row.keyword);
    EXPECT_EQ("SLOT_TEXTS", row.replaceKeyword);
    ASSERT_EQ(4u, row.defaultCount);
    ASSERT_EQ(4u, row.defaults.size());
    EXPECT_EQ(7u, row.defaults[0].id);
    // Values are kept as raw 32-bit patterns: -5 is held as 0xFFFFFFFB and 1.0f as 0x3F800000.
    EXPECT_EQ(uint32_t(-5), row.defaults[0].value);
    EXPECT_EQ(0x3F800000u, row.defaults[1].floatBits);
    // The record after a zero-length string starts right after its length.
    EXPECT_EQ(3u, row.defaults[2].type);
    EXPECT_EQ("", row.defaults[2].text);
    EXPECT_EQ(10u, row.defaults[3].id);
    EXPECT_EQ("INSERT CARD", row.defaults[3].text);
    ASSERT_EQ(2u, row.replaceCount);
    EXPECT_EQ("SUCCESS", row.replaces[0].text);
    EXPECT_EQ(44u, row.replaces[1].value);
}

TEST(LanguageTable, NoDefaultRecords) {
    LanguageTable t("EMPTY", "R");
    // With a default count of zero the replace part follows the count directly, so this record is
    // found only if the reader steps over the count and nothing more.
    t.replaceInteger(1, 2, 3);
    CLanguageReplaceData row;
    ASSERT_TRUE(read(t.bytes(), &row));
    EXPECT_EQ(0u, row.defaultCount);
    EXPECT_EQ("R", row.replaceKeyword);
    ASSERT_EQ(1u, row.replaces.size());
    EXPECT_EQ(3u, row.replaces[0].value);
}

TEST(LanguageTable, ReadDefaultDataCountsFromTheCountNumber) {
    const std::string none = LanguageTable("K").bytes();
    CLanguageReplaceData row;
    // The count number stands at N + 10 = 19.
    EXPECT_EQ(8u, CLanguageLoad::ReadDefaultData(none.data(), none.size(), 19, 0, &row, false));
    const std::string two = LanguageTable("K").integer(1, 2).text(2, "AB").bytes();
    // Each record takes one byte ahead of its fields, then id, type and value at eight digits
    // each. A text has its length as the third number and its characters after that, so the sum is
    // 8 + 25 + 27 = 60.
    EXPECT_EQ(8u + (1 + 24) + (1 + 26), CLanguageLoad::ReadDefaultData(two.data(), two.size(), 19, 2, &row, false));
    EXPECT_EQ(2u, row.defaultCount);
}

TEST(LanguageTable, ManagerAnswers) {
    CLanguageReplaceManager m;
    // The constructor registers the manager as the current one, which is how the load finds it.
    EXPECT_EQ(&m, CLanguageReplaceManager::current_);
    LanguageTable t("ROW5");
    t.integer(0, 12).floating(1, 1.0f).text(2, "NAME");
    t.replaceInteger(3, 1, 100).replaceText(3, 1, "FIRST").replaceText(3, 1, "SECOND").replaceFloat(3, 2, 2.5f);
    // Reads straight into the manager's own row, so no load or file is needed.
    ASSERT_TRUE(read(t.bytes(), m.row(5)));

    EXPECT_STREQ("ROW5", m.getKeyWord(5));
    // Rows run from 0 to 39, so 40 is the first one past the end and must answer like an empty
    // row.
    EXPECT_STREQ("", m.getKeyWord(40));
    EXPECT_EQ(3u, m.getNbVariant(5));
    EXPECT_EQ(0u, m.getNbVariant(40));

    V v;
    m.getVariantData(5, 1, &v);
    EXPECT_EQ(_sFontDef::kTYPE_FLOAT, v.type);
    EXPECT_EQ(1.0f, v.value.f);
    m.getVariantData(5, 2, &v);
    ASSERT_EQ(_sFontDef::kTYPE_STRING, v.type);
    EXPECT_STREQ("NAME", v.value.str);
    // Position 3 is one past the three defaults; the preset 77 shows that a failed lookup writes
    // nothing.
    V untouched;
    untouched.value.s = 77;
    m.getVariantData(5, 3, &untouched);
    EXPECT_EQ(77, untouched.value.s);

    // The variant's type picks among records with the same keys; the first wins.
    V text;
    text.type = _sFontDef::kTYPE_STRING;
    m.setVariantData(5, 3, 1, &text);
    EXPECT_STREQ("FIRST", text.value.str);
    // A fresh variant has the signed integer type, so the same keys now pick the record holding
    // 100.
    V number;
    m.setVariantData(5, 3, 1, &number);
    EXPECT_EQ(100, number.value.s);
    // The row's one float has the keys 3 and 2, so a float asked for under 3 and 1 is not found
    // and the 9 stays.
    V none;
    none.type = _sFontDef::kTYPE_FLOAT;
    none.value.s = 9;
    m.setVariantData(5, 3, 1, &none);
    EXPECT_EQ(9, none.value.s);
    EXPECT_EQ("FIRST", m.setVariantDataString(5, 3, 1));
    // The record under 3 and 2 is a float, and this call matches strings only.
    EXPECT_EQ("", m.setVariantDataString(5, 3, 2));
}

// Every lookup is told with what it asked and whether the loaded row held
// it; a row never loaded (no keyword) holds nothing.
std::vector<CLanguageReplaceManager::Ask> g_asks;
// A plain function, as the observer is set by function pointer; that is why the list it fills is a
// global.
void recordAsk(const CLanguageReplaceManager::Ask& a) { g_asks.push_back(a); }

TEST(LanguageTable, EveryLookupIsToldWithWhetherTheRowHeldIt) {
    using Ask = CLanguageReplaceManager::Ask;
    CLanguageReplaceManager m;
    LanguageTable t("ROW5");
    // The ids 0 and 2 leave a gap on purpose. Defaults are looked up by position, so 1 finds the
    // record with id 2, and 2 finds nothing.
    t.integer(0, 12).text(2, "NAME");
    t.replaceInteger(3, 1, 100).replaceText(3, 2, "TWO");
    ASSERT_TRUE(read(t.bytes(), m.row(5)));
    g_asks.clear();
    CLanguageReplaceManager::setAskObserver(&recordAsk);
    V v;
    V text;
    text.type = _sFontDef::kTYPE_STRING;
    m.getNbVariant(5);
    m.getNbVariant(6);   // never loaded
    m.getKeyWord(40);    // past the last
    m.getVariantData(5, 1, &v);
    m.getVariantData(5, 2, &v);
    m.getVariantData(6, 0, &v);
    V number;
    m.setVariantData(5, 3, 1, &number);
    m.setVariantData(5, 3, 1, &text);  // keys there, type not
    m.setVariantData(6, 3, 1, &number);
    m.setVariantDataString(5, 3, 2);
    m.setVariantDataString(5, 4, 2);
    // The observer is shared by all managers, so it must be removed before the test ends. The
    // lookup after it must not be recorded, which the size check below proves.
    CLanguageReplaceManager::setAskObserver(nullptr);
    m.getNbVariant(5);
    const struct {
        Ask::Kind kind;
        unsigned long row, key1, key2;
        uint32_t type;
        bool found;
    } expected[] = {
        {Ask::kROW, 5, 0, 0, 0, true},
        {Ask::kROW, 6, 0, 0, 0, false},
        {Ask::kROW, 40, 0, 0, 0, false},
        {Ask::kDEFAULT, 5, 1, 0, 0, true},
        {Ask::kDEFAULT, 5, 2, 0, 0, false},
        {Ask::kDEFAULT, 6, 0, 0, 0, false},
        {Ask::kREPLACE, 5, 3, 1, _sFontDef::kTYPE_SIGNED_INTEGER, true},
        {Ask::kREPLACE, 5, 3, 1, _sFontDef::kTYPE_STRING, false},
        {Ask::kREPLACE, 6, 3, 1, _sFontDef::kTYPE_SIGNED_INTEGER, false},
        {Ask::kREPLACE, 5, 3, 2, _sFontDef::kTYPE_STRING, true},
        {Ask::kREPLACE, 5, 4, 2, _sFontDef::kTYPE_STRING, false},
    };
    // Stops the test on a mismatch, so the loop can't index past the expected entries.
    ASSERT_EQ(g_asks.size(), std::size(expected));
    for (size_t i = 0; i < g_asks.size(); ++i) {
        SCOPED_TRACE(i);
        const Ask& a = g_asks[i];
        EXPECT_EQ(a.kind, expected[i].kind);
        EXPECT_EQ(a.row, expected[i].row);
        EXPECT_EQ(a.key1, expected[i].key1);
        EXPECT_EQ(a.key2, expected[i].key2);
        EXPECT_EQ(a.type, expected[i].type);
        EXPECT_EQ(a.found, expected[i].found);
    }
}

TEST(LanguageTable, LongFieldsAreCut) {
    const std::string longKey(1500, 'K');
    const std::string longText(3000, 'T');
    LanguageTable t(longKey, "R");
    // The integer after the long text shows that the reader steps over all 3000 bytes, not just
    // the 2047 it keeps; otherwise the next record would start inside the text.
    t.text(0, longText).integer(1, 5);
    CLanguageReplaceData row;
    ASSERT_TRUE(read(t.bytes(), &row));
    EXPECT_EQ(1023u, row.keyword.size());
    EXPECT_EQ(2047u, row.defaults[0].text.size());
    EXPECT_EQ(5u, row.defaults[1].value);
}

TEST(LanguageTable, ConversionTurnsShiftJisIntoUtf8) {
    LanguageTable t("K");
    // The second byte, 0x41, is also the ASCII letter A. Converting byte by byte would leave that
    // letter behind, while reading the pair gives U+30A2, three bytes in UTF-8.
    t.text(0, "A\x82\xa0").replaceText(1, 1, "\x83\x41");
    CLanguageReplaceData row;
    ASSERT_TRUE(read(t.bytes(), &row, true));
    EXPECT_EQ("A\xe3\x81\x82", row.defaults[0].text);
    EXPECT_EQ("\xe3\x82\xa2", row.replaces[0].text);
}

// Hostile tables end the row where they go wrong, keeping what came before.
TEST(LanguageTable, HostileTablesEndTheRow) {
    LanguageTable good("KEY", "REP");
    good.integer(0, 1).text(1, "ABC").integer(2, 3).replaceInteger(1, 1, 5);
    const std::string bytes = good.bytes();
    // The text follows three eight-digit numbers, so the id starts 24 bytes before it, the type is
    // at second + 8 and the length at second + 16.
    const size_t second = bytes.find("ABC") - 8 - 16;   // second record's id
    struct Case {
        const char* what;
        std::string bytes;
        const char* keyword;
        size_t defaults;
        size_t replaces;
    };
    // Overwrites bytes in place without changing the table's length, so everything after the
    // damaged spot keeps its position.
    auto changed = [&](size_t at, const std::string& with) {
        std::string b = bytes;
        b.replace(at, with.size(), with);
        return b;
    };
    // Damage in the header leaves no keyword. Damage in the second record keeps the keyword and
    // the first default. The length 0xFFFFFFFF would wrap if added to a position in 32 bits, so it
    // tests the bounds check as well.
    const Case cases[] = {
        {"whole", bytes, "KEY", 3, 1},
        {"empty file", "", "", 0, 0},
        {"short file", bytes.substr(0, 6), "", 0, 0},
        {"N below 8", changed(0, LanguageTable::number(7)), "", 0, 0},
        {"N past the end", changed(0, LanguageTable::number(0x7FFFFFFF)), "", 0, 0},
        {"bad digit in N", changed(3, "G"), "", 0, 0},
        {"count past the end", changed(19, LanguageTable::number(1000000)), "KEY", 3, 0},
        {"bad digit in a record", changed(second + 2, "x"), "KEY", 1, 0},
        {"unknown type", changed(second + 8, LanguageTable::number(1)), "KEY", 1, 0},
        {"string past the end", changed(second + 16, LanguageTable::number(0xFFFFFFFF)), "KEY", 1, 0},
        {"cut in the replace records", bytes.substr(0, bytes.size() - 3), "KEY", 3, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CLanguageReplaceData row;
        // The old keyword must go even when the header is rejected, or a reused row would keep
        // answering with it.
        row.keyword = "OLD";
        const bool whole = read(k.bytes, &row);
        // The reader returns true only for the undamaged table, the one case that expects three
        // defaults and one replace record.
        EXPECT_EQ(k.defaults == 3 && k.replaces == 1, whole);
        EXPECT_EQ(k.keyword, row.keyword);
        EXPECT_EQ(k.defaults, row.defaults.size());
        EXPECT_EQ(k.defaults, row.defaultCount);
        EXPECT_EQ(k.replaces, row.replaces.size());
        // The fuzz target's promises hold for each, converted or not.
        for (char flag : {'\0', '\1'}) {
            // The flag goes in front as the first input byte, so the empty file still gives the
            // fuzz target one byte. The length is passed on, so a zero flag does not end the
            // input.
            const std::string input = flag + k.bytes;
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        }
    }
}

}  // namespace
