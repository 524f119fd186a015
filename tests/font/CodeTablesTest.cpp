// The character-code tables: spot checks, then every table against the C
// library's iconv converters with the departures applied, and the round trip
// of every Shift_JIS code that maps one to one.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "font/CodeTables.h"
#include "font/CodeUtils.h"
#include "tools/CodeTableData.h"

using namespace dalvent;

namespace {

using Points = std::vector<uint32_t>;
using Bytes = std::vector<uint8_t>;

int leadOfRow(int row) { return row < 31 ? 0x81 + row : 0xC1 + row; }
int trailOfColumn(int column) { return column < 63 ? 0x40 + column : 0x41 + column; }
int codeOf(int index) { return leadOfRow(index / kSjisColumns) << 8 | trailOfColumn(index % kSjisColumns); }

uint16_t sjisToUnicode(int code) { return CodeUtils::convertCharSJIStoUCS2(static_cast<uint16_t>(code)); }
uint16_t unicodeToSjis(uint32_t u) { return CodeUtils::convertCharUCS2toSJIS(static_cast<uint16_t>(u)); }

// One iconv conversion a call, from the initial state.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }

    // The converted bytes; empty when the input is not converted whole.
    Bytes run(const Bytes& input) const {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        Bytes in = input, out(64);
        char* inPtr = reinterpret_cast<char*>(in.data());
        char* outPtr = reinterpret_cast<char*>(out.data());
        size_t inLeft = in.size(), outLeft = out.size();
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return {};
        if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return {};
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t cd;
};

// Code points from UTF-16 units (little-endian bytes), pairs joined.
Points fromUtf16(const Bytes& bytes) {
    Points points;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t u = bytes[i] | bytes[i + 1] << 8;
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t low = bytes[i + 2] | bytes[i + 3] << 8;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        points.push_back(u);
    }
    return points;
}

Bytes utf16(uint32_t u) { return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)}; }

// The double-byte code iconv gives for a character, or 0.
uint16_t doubleByte(const Bytes& b) { return b.size() == 2 ? static_cast<uint16_t>(b[0] << 8 | b[1]) : 0; }

}  // namespace

TEST(CodeTables, SpotChecks) {
    const struct {
        uint16_t sjis, unicode;
    } toUnicode[] = {
        {0x82A0, 0x3042}, {0x889F, 0x4E9C}, {0x815F, 0xFF3C}, {0x8145, 0x30FB}, {0x83F8, 0x30FB}, {0x82F5, 0x30FB},
        {0x82FA, 0},      {0x879F, 0},      {0x8160, 0xFF5E}, {0x8161, 0x2225}, {0x817C, 0xFF0D}, {0x8191, 0xFFE0},
        {0x8192, 0xFFE1}, {0x81CA, 0xFFE2}, {0x81AD, 0x0027}, {0x81AE, 0x0022}, {0x81AF, 0x002D}, {0xFC5A, 0x9B1D},
        {0xFCF5, 0},      {0xEFFC, 0},
    };
    for (const auto& c : toUnicode) EXPECT_EQ(sjisToUnicode(c.sjis), c.unicode) << std::hex << c.sjis;

    const struct {
        uint16_t unicode, sjis;
    } toSjis[] = {
        {0x005C, 0x5C},   {0x00A5, 0x5C},   {0xFF3C, 0x815F}, {0x301C, 0},      {0x2016, 0},      {0x2212, 0},
        {0x30FB, 0x8145}, {0x2225, 0x8161}, {0x0080, 0x80},   {0x00A2, 0x8191}, {0x00A3, 0x8192}, {0x00AC, 0x81CA},
        {0x00B5, 0x83CA}, {0x2211, 0x83B0}, {0xF8F0, 0xA0},   {0xF8F1, 0xFD},   {0xF8F2, 0xFE},   {0xF8F3, 0xFF},
        {0xD800, 0},      {0xDFFF, 0},      {0xFF61, 0xA1},   {0xFF9F, 0xDF},
    };
    for (const auto& c : toSjis) EXPECT_EQ(unicodeToSjis(c.unicode), c.sjis) << std::hex << c.unicode;

    // The reverse table has pages for exactly these high bytes.
    for (int page = 0; page < 256; ++page) {
        const bool present = page <= 0x04 || (page >= 0x1E && page <= 0x27) || page == 0x30 ||
                             (page >= 0x32 && page <= 0x9F) || (page >= 0xF8 && page <= 0xFA) || page == 0xFF;
        EXPECT_EQ(tb_unicode_to_sjis[page] != nullptr, present) << std::hex << page;
    }

    EXPECT_EQ(CodeUtils::convertCharX0212toSJIS(0x3121), 0xF06B);
    EXPECT_EQ(CodeUtils::convertCharX0212toSJIS(0x3123), 0x87B3);
    EXPECT_EQ(CodeUtils::convertCharX0212toSJIS(0x3122), 0);
    for (int cell = 0x21; cell <= 0x7E; ++cell)
        EXPECT_EQ(CodeUtils::convertCharX0212toSJIS(static_cast<uint16_t>(0x3000 | cell)), 0) << cell;
    for (int row = 0x31; row <= 0x6D; ++row)
        EXPECT_EQ(CodeUtils::convertCharX0212toSJIS(static_cast<uint16_t>(row << 8 | 0x7E)), 0) << row;

    const uint16_t win[kCp932Win] = {0x81E0, 0x81DF, 0x81E7, 0x8793, 0x83B0, 0x81E3, 0x81DB,
                                     0x81DA, 0x8798, 0x8799, 0x81E6, 0x81BF, 0x81BE};
    EXPECT_EQ(std::vector<uint16_t>(tb_cp932_win, tb_cp932_win + kCp932Win), std::vector<uint16_t>(win, win + kCp932Win));
}

TEST(CodeTables, HalfWidthKanaTablesAreTheFullListsWithExamplesOfTheWideForms) {
    const struct {
        uint8_t byte;
        uint16_t sjis;
    } kha[] = {{0xA1, 0x8142}, {0xA2, 0x8175}, {0xA5, 0x8145}, {0xA6, 0x8392}, {0xB0, 0x815B},
               {0xB1, 0x8341}, {0xDD, 0x8393}, {0xDE, 0x814A}, {0xDF, 0x814B}};
    for (const auto& c : kha) EXPECT_EQ(tb_x0201_kha[c.byte - 0xA1], c.sjis) << std::hex << int(c.byte);

    uint16_t kba[kHalfWidthKana] = {}, kpa[kHalfWidthKana] = {};
    const struct {
        uint8_t byte;
        uint16_t sjis;
    } voiced[] = {{0xA6, 0x8495}, {0xB2, 0x8493}, {0xB3, 0x8394}, {0xB4, 0x8494}, {0xB6, 0x834B}, {0xB7, 0x834D},
                  {0xB8, 0x834F}, {0xB9, 0x8351}, {0xBA, 0x8353}, {0xBB, 0x8355}, {0xBC, 0x8357}, {0xBD, 0x8359},
                  {0xBE, 0x835B}, {0xBF, 0x835D}, {0xC0, 0x835F}, {0xC1, 0x8361}, {0xC2, 0x8364}, {0xC3, 0x8366},
                  {0xC4, 0x8368}, {0xCA, 0x836F}, {0xCB, 0x8372}, {0xCC, 0x8375}, {0xCD, 0x8378}, {0xCE, 0x837B},
                  {0xDC, 0x8492}},
      semiVoiced[] = {{0xB6, 0x8397}, {0xB7, 0x8398}, {0xB8, 0x8399}, {0xB9, 0x839A}, {0xBA, 0x839B},
                      {0xBE, 0x839C}, {0xC2, 0x839D}, {0xC4, 0x839E}, {0xCA, 0x8370}, {0xCB, 0x8373},
                      {0xCC, 0x8376}, {0xCD, 0x8379}, {0xCE, 0x837C}, {0xDC, 0x8492}};
    for (const auto& c : voiced) kba[c.byte - 0xA1] = c.sjis;
    for (const auto& c : semiVoiced) kpa[c.byte - 0xA1] = c.sjis;
    EXPECT_EQ(std::vector<uint16_t>(tb_x0201_kba, tb_x0201_kba + kHalfWidthKana), std::vector<uint16_t>(kba, kba + 63));
    EXPECT_EQ(std::vector<uint16_t>(tb_x0201_kpa, tb_x0201_kpa + kHalfWidthKana), std::vector<uint16_t>(kpa, kpa + 63));
}

TEST(CodeTables, Utf8Constants) {
    for (int b = 0; b < 256; ++b) {
        const int n = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : 5;
        EXPECT_EQ(tb_utf_bytes[b], n) << b;
    }
    const uint32_t offsets[] = {0, 0x3080, 0xE2080, 0x3C82080, 0xFA082080, 0x82082080};
    const uint8_t marks[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    const uint8_t indicator[] = {0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC}, test[] = {0x80, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
    EXPECT_EQ(0, std::memcmp(tb_utf_offsets, offsets, sizeof offsets));
    EXPECT_EQ(0, std::memcmp(tb_utf_first_byte_mark, marks, sizeof marks));
    EXPECT_EQ(0, std::memcmp(tb_utf_byte_indicator, indicator, sizeof indicator));
    EXPECT_EQ(0, std::memcmp(tb_utf_byte_indicator_test, test, sizeof test));
}

// Every Shift_JIS-2004 code as the C library decodes it, to UTF-16 here.
TEST(CodeTables, ShiftJisToUnicodeIsTheConverterWithTheDepartures) {
    using namespace codetables;
    Iconv decoder("UTF-16LE", "SHIFT_JISX0213");
    ASSERT_TRUE(decoder.ok());
    int outsideBmp = 0, sequences = 0, inRangesCount = 0;
    for (int i = 0; i < kSjisRows * kSjisColumns; ++i) {
        const int code = codeOf(i);
        Points points = fromUtf16(decoder.run({static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)}));
        for (const Pair& p : kJisx0213Points)
            if (p.from == static_cast<uint32_t>(code)) points = {p.to};
        uint32_t want;
        if (inRanges(kNoCharacter, code)) {
            want = 0;
        } else if (points.size() != 1) {
            ASSERT_EQ(points.size(), 2u) << std::hex << code;
            want = kMiddleDot;
            ++sequences;
        } else if (points[0] > 0xFFFF) {
            want = kMiddleDot;
            ++outsideBmp;
        } else if (inRanges(kMiddleDotRanges, points[0])) {
            want = kMiddleDot;
            ++inRangesCount;
        } else {
            want = points[0];
        }
        for (const Pair& p : kSjisEntries)
            if (p.from == static_cast<uint32_t>(code)) want = p.to;
        ASSERT_EQ(tb_sjis_to_unicode[i], want) << std::hex << code;
    }
    EXPECT_EQ(outsideBmp, 302);
    EXPECT_EQ(sequences, 25);
    EXPECT_EQ(inRangesCount, 164);
}

TEST(CodeTables, UnicodeToShiftJisGivesTheLowestCodeOfEachValue) {
    using namespace codetables;
    std::vector<uint16_t> lowest(0x10000, 0);
    for (int i = kSjisRows * kSjisColumns - 1; i >= 0; --i)
        if (tb_sjis_to_unicode[i] != 0) lowest[tb_sjis_to_unicode[i]] = static_cast<uint16_t>(codeOf(i));
    for (uint32_t u = 0; u < 0x10000; ++u) {
        uint32_t want = lowest[u];
        if (u < 0x80) want = u;
        if (u >= 0xFF61 && u <= 0xFF9F) want = u - 0xFEC0;
        for (const Pair& p : kUnicodeAdditions)
            if (p.from == u) want = p.to;
        ASSERT_EQ(unicodeToSjis(u), want) << std::hex << u;
    }
}

// JIS X 0212 through EUC-JP and code page 932 to Unicode, then to
// Shift_JIS-2004 through the converter's encoder.
TEST(CodeTables, X0212AndCp932RowsAreTheConvertersWithTheDepartures) {
    using namespace codetables;
    Iconv eucjp("UTF-16LE", "EUC-JP"), cp932("UTF-16LE", "CP932"), encoder("SHIFT_JISX0213", "UTF-16LE");
    ASSERT_TRUE(eucjp.ok() && cp932.ok() && encoder.ok());
    auto viaUnicode = [&](const Iconv& from, const Bytes& bytes) -> uint16_t {
        const Bytes units = from.run(bytes);
        return units.size() == 2 ? doubleByte(encoder.run(units)) : 0;
    };
    for (int row = 0x31; row <= 0x6D; ++row) {
        for (int cell = 0x21; cell <= 0x7D; ++cell) {
            const uint32_t code = static_cast<uint32_t>(row << 8 | cell);
            uint32_t want = viaUnicode(eucjp, {0x8F, static_cast<uint8_t>(row | 0x80), static_cast<uint8_t>(cell | 0x80)});
            for (const Pair& p : kX0212Entries)
                if (p.from == code) want = p.to;
            ASSERT_EQ(CodeUtils::convertCharX0212toSJIS(static_cast<uint16_t>(code)), want) << std::hex << code;
        }
    }
    auto checkRows = [&](const uint16_t* table, int entries, int firstLead, const auto& departures) {
        for (int i = 0; i < entries; ++i) {
            const int lead = firstLead + i / 188, c = i % 188;
            const uint32_t code = static_cast<uint32_t>(lead << 8 | (c < 63 ? 0x40 + c : 0x41 + c));
            uint32_t want = viaUnicode(cp932, {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)});
            for (const Pair& p : departures)
                if (p.from == code) want = p.to;
            ASSERT_EQ(table[i], want) << std::hex << code;
        }
    };
    checkRows(tb_cp932_nec, kCp932Nec, 0xED, kCp932NecEntries);
    checkRows(tb_cp932_ibm, kCp932Ibm, 0xFA, kCp932IbmEntries);
    // The NEC symbols of row 13 through the Unicode table.
    for (int i = 0; i < kCp932Win; ++i)
        EXPECT_EQ(tb_cp932_win[i], unicodeToSjis(fromUtf16(cp932.run({0x87, static_cast<uint8_t>(0x90 + i)}))[0])) << i;
    // The wide forms of the half-width katakana, the two marks apart.
    for (int i = 0; i < kHalfWidthKana - 2; ++i)
        EXPECT_EQ(tb_x0201_kha[i], doubleByte(encoder.run(utf16(kHalfWidthKanaForms[i])))) << i;
}

TEST(CodeTables, EveryOneToOneShiftJisCodeRoundTripsThroughUcs2) {
    std::vector<int> producers(0x10000, 0);
    for (int i = 0; i < kSjisRows * kSjisColumns; ++i) ++producers[tb_sjis_to_unicode[i]];
    std::string text;
    std::vector<unsigned short> units;
    int oneToOne = 0;
    for (int i = 0; i < kSjisRows * kSjisColumns; ++i) {
        const uint16_t u = tb_sjis_to_unicode[i];
        if (u == 0 || producers[u] != 1) continue;
        // Values below 0x80 belong to the single bytes.
        if (u < 0x80) continue;
        ++oneToOne;
        const int code = codeOf(i);
        ASSERT_EQ(unicodeToSjis(sjisToUnicode(code)), code) << std::hex << code;
        text += static_cast<char>(code >> 8);
        text += static_cast<char>(code & 0xFF);
        units.push_back(u);
    }
    EXPECT_GT(oneToOne, 10000);
    // The same through the string conversions.
    std::vector<unsigned short> wide(units.size() + 1);
    ASSERT_EQ(CodeUtils::convertStrSJIStoUCS2(wide.data(), text.c_str(), static_cast<int>(wide.size())),
              static_cast<int>(units.size()));
    EXPECT_EQ(std::vector<unsigned short>(wide.begin(), wide.end() - 1), units);
    std::string back(text.size() + 1, 'x');
    ASSERT_EQ(CodeUtils::convertStrUCS2toSJIS(back.data(), wide.data(), static_cast<int>(back.size())),
              static_cast<int>(text.size()));
    EXPECT_EQ(back.substr(0, text.size()), text);
}
