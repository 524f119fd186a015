// The character-code tables: spot checks and the departures by literal
// value, then every table against the C library's iconv converters with the
// departures (written out here, apart from the generator's list) applied,
// and the round trip of every Shift_JIS code that maps one to one.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "font/CodeTables.h"
#include "font/CodeUtils.h"
#include "tools/CodeTableData.h"  // the half-width katakana forms only

using namespace dalvent;

namespace {

using Points = std::vector<uint32_t>;
using Bytes = std::vector<uint8_t>;

// Rows 0 to 30 have the lead bytes 0x81 to 0x9F. Row 31 goes on at 0xC1 + 31 = 0xE0, because 0xA0
// to 0xDF are not lead bytes: the half-width katakana lie there as single bytes.
int leadOfRow(int row) { return row < 31 ? 0x81 + row : 0xC1 + row; }
// Column 62 is trail 0x7E and column 63 is 0x80, so 0x7F, which is no trail byte, takes up no
// column.
int trailOfColumn(int column) { return column < 63 ? 0x40 + column : 0x41 + column; }
// Turns an index into tb_sjis_to_unicode back into its code: index 0 is 0x8140, and index
// kSjisColumns, the first cell of row 1, is 0x8240. Codes rise with the index, which the search
// for the lowest code below relies on.
int codeOf(int index) { return leadOfRow(index / kSjisColumns) << 8 | trailOfColumn(index % kSjisColumns); }

uint16_t sjisToUnicode(int code) { return CodeUtils::convertCharSJIStoUCS2(static_cast<uint16_t>(code)); }
uint16_t unicodeToSjis(uint32_t u) { return CodeUtils::convertCharUCS2toSJIS(static_cast<uint16_t>(u)); }

// One iconv conversion a call, from the initial state.
class Iconv {
public:
    // The target encoding comes first, as in iconv_open itself. A failed open is not reported
    // here, so a test asks ok() before its first run().
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd);
    }
    // Two copies would close the same descriptor twice.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as -1 cast to the descriptor type, not as null.
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }

    // The converted bytes; empty when the input is not converted whole.
    Bytes run(const Bytes& input) const {
        // A call without input or output puts the converter back in its initial state, so a run
        // that stopped half way leaves nothing behind for the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // The input is copied because iconv takes a pointer to non-const bytes. 64 output bytes
        // are ample for the one character a call made here; output that did not fit would come
        // back as empty.
        Bytes in = input, out(64);
        char* inPtr = reinterpret_cast<char*>(in.data());
        char* outPtr = reinterpret_cast<char*>(out.data());
        size_t inLeft = in.size(), outLeft = out.size();
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return {};
        // A converter to a set with combining sequences may hold a character back until it knows
        // whether a mark follows. This call without input makes it write that character out;
        // otherwise such a character would seem to have no code.
        if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return {};
        // outLeft counts the bytes not used: 62 left of 64 means a result of two bytes.
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t cd;
};

// Code points from UTF-16 units (little-endian bytes), pairs joined.
Points fromUtf16(const Bytes& bytes) {
    Points points;
    // The bound i + 1 keeps both bytes of a unit inside the buffer and drops an odd last byte.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t u = bytes[i] | bytes[i + 1] << 8;
        // A high surrogate is joined when a whole unit follows it; one at the very end stays a
        // value of its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t low = bytes[i + 2] | bytes[i + 3] << 8;
            // Ten bits come from each half: 0xD840 0xDC0B gives 0x10000 + (0x40 << 10) + 0x0B =
            // 0x2000B.
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            // Together with the loop's own step this passes all four bytes of the pair.
            i += 2;
        }
        points.push_back(u);
    }
    return points;
}

// Low byte first, to match the UTF-16LE the converters are opened with. Higher bits are cut off,
// so it serves values up to 0xFFFF.
Bytes utf16(uint32_t u) { return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)}; }

// The double-byte code iconv gives for a character, or 0.
uint16_t doubleByte(const Bytes& b) { return b.size() == 2 ? static_cast<uint16_t>(b[0] << 8 | b[1]) : 0; }

// The direction depends on the list: Shift_JIS to Unicode in some, Unicode, JIS X 0212 or code
// page 932 to Shift_JIS in others. A 0 in to means that the table has no counterpart.
struct Entry {
    uint32_t from, to;
};
// Both ends belong to the span, so a single value has first equal to last.
struct Span {
    uint32_t first, last;
};

// N is deduced from the array, so a list can grow without a count to keep in step.
template <size_t N>
bool within(const Span (&spans)[N], uint32_t v) {
    for (const Span& s : spans)
        if (v >= s.first && v <= s.last) return true;
    return false;
}

// Writes to only on a match. Callers therefore put the ordinary expectation in it first and call
// this afterwards, which gives the departure the last word.
template <size_t N>
bool departs(const Entry (&entries)[N], uint32_t code, uint32_t& to) {
    for (const Entry& e : entries)
        if (e.from == code) {
            to = e.to;
            return true;
        }
    return false;
}

// The tables' departures from the published mappings, written out here apart
// from the generator's data so that a wrong entry there shows.
const Span kUnassigned[] = {
    {0x82FA, 0x82FC}, {0x84DD, 0x84E4}, {0x84FB, 0x84FC}, {0x86F2, 0x86FA}, {0x8777, 0x877D},
    {0x8790, 0x8792}, {0x8794, 0x8797}, {0x879A, 0x879C}, {0xFCF5, 0xFCFC}, {0x879F, 0x879F},
    {0x889E, 0x889E}, {0x9873, 0x9873}, {0x989E, 0x989E}, {0xEAA5, 0xEAA5}, {0xEFF8, 0xEFFC},
};
// These are Unicode values, unlike the Shift_JIS codes of kUnassigned. They are held against what
// the converter decodes, and the table has 0x30FB in their place.
const Span kShownAsMiddleDot[] = {
    {0x2047, 0x2047}, {0x2051, 0x2051}, {0x23BE, 0x23CC}, {0x23CE, 0x23CE}, {0x24EB, 0x24FE},
    {0x2616, 0x2617}, {0x2934, 0x2935}, {0x2985, 0x2986}, {0x29BF, 0x29BF}, {0x29FA, 0x29FB},
    {0x303B, 0x303D}, {0x3095, 0x3096}, {0x309F, 0x30A0}, {0x30FF, 0x30FF}, {0x31F0, 0x31FF},
    {0x3251, 0x325F}, {0x32B1, 0x32BF}, {0x69EA, 0x69EA}, {0x9B2D, 0x9B2D}, {0xFA30, 0xFA6A},
    {0xFE45, 0xFE46},
};
// Cells the C library's converter gives as full-width forms where JIS X
// 0213:2004 has the ASCII tilde and the white parentheses.
const Entry kStandardPoints[] = {{0x81B0, 0x007E}, {0x81D4, 0x2985}, {0x81D5, 0x2986}};
// Keyed by Shift_JIS code and applied after all the other rules, so an entry here wins over both a
// span and the converter.
const Entry kSingleEntries[] = {
    {0x815F, 0xFF3C}, {0x8160, 0xFF5E}, {0x8161, 0x2225}, {0x817C, 0xFF0D}, {0x8191, 0xFFE0}, {0x8192, 0xFFE1},
    {0x81CA, 0xFFE2}, {0x81AD, 0x0027}, {0x81AE, 0x0022}, {0x81AF, 0x002D}, {0xFC5A, 0x9B1D},
};
// Unicode to Shift_JIS, one way only for several of them: 0x00A2 goes to 0x8191, but 0x8191 comes
// back as 0xFFE0. They cannot be derived by turning the forward table round.
const Entry kReverseAdditions[] = {
    {0x0080, 0x80},   {0x00A2, 0x8191}, {0x00A3, 0x8192}, {0x00A5, 0x5C}, {0x00AC, 0x81CA}, {0x00B5, 0x83CA},
    {0x2211, 0x83B0}, {0xF8F0, 0xA0},   {0xF8F1, 0xFD},   {0xF8F2, 0xFE}, {0xF8F3, 0xFF},
};
// Keyed by JIS X 0212 row and cell, each byte from 0x21 up. All but the last entry take a
// character away; 0x6059 gets a code of its own.
const Entry kX0212Departures[] = {
    {0x4247, 0}, {0x4D77, 0}, {0x545A, 0}, {0x6457, 0}, {0x6674, 0}, {0x6A32, 0}, {0x6B59, 0}, {0x6059, 0xFAFB},
};
const Entry kNecDepartures[] = {
    {0xED69, 0xF0C1}, {0xED6E, 0xF0CC}, {0xED75, 0xF0EA}, {0xED7B, 0xF18C}, {0xED83, 0xF1B8},
    {0xED85, 0xF1C3}, {0xED8B, 0xF243}, {0xED90, 0xF262}, {0xED96, 0xF274}, {0xED99, 0xF287},
    {0xEE5B, 0xF0C2}, {0xEE84, 0},      {0xEEF9, 0x81CA}, {0xEEFB, 0},      {0xEEFC, 0},
};
// This list runs in step with kNecDepartures: the entries at the same position have the same
// target, as 0xFA86 and 0xED69 both do with 0xF0C1. A change to one most likely belongs in the
// other too.
const Entry kIbmDepartures[] = {
    {0xFA86, 0xF0C1}, {0xFA8B, 0xF0CC}, {0xFA92, 0xF0EA}, {0xFA98, 0xF18C}, {0xFA9F, 0xF1B8},
    {0xFAA1, 0xF1C3}, {0xFAA7, 0xF243}, {0xFAAC, 0xF262}, {0xFAB2, 0xF274}, {0xFAB5, 0xF287},
    {0xFB77, 0xF0C2}, {0xFBA0, 0},      {0xFA54, 0x81CA}, {0xFA56, 0},      {0xFA57, 0},
};

// Each lead byte has 188 cells, trail 0x40 to 0xFC without 0x7F, hence the one taken off above
// 0x7E. With firstLead 0xFA, code 0xFB77 is at 188 + 55 = 243 and 0xFA86 at 70 - 1 = 69. The trail
// must be at least 0x40 and not 0x7F, which would share the cell of 0x7E.
uint16_t cp932Entry(const uint16_t* table, int firstLead, uint32_t code) {
    const uint32_t trail = code & 0xFF;
    return table[((code >> 8) - static_cast<uint32_t>(firstLead)) * 188 + (trail - 0x40) - (trail > 0x7E ? 1 : 0)];
}

}  // namespace

// Every departure and a sample of cells across the rows, by value.
TEST(CodeTables, DeparturesAndSampleCellsByLiteralValue) {
    const Entry toUnicode[] = {
        // The full-width/ASCII choice of JIS X 0213:2004, and the white
        // parentheses shown as the middle dot.
        {0x81B0, 0x007E}, {0x81D4, 0x30FB}, {0x81D5, 0x30FB},
        // A sample of ordinary cells, planes 1 and 2.
        {0x8140, 0x3000}, {0x8141, 0x3001}, {0x824F, 0xFF10}, {0x8260, 0xFF21}, {0x8281, 0xFF41}, {0x829F, 0x3041},
        {0x82F1, 0x3093}, {0x8340, 0x30A1}, {0x8396, 0x30F6}, {0x839F, 0x0391}, {0x83BF, 0x03B1}, {0x8440, 0x0410},
        {0x8470, 0x0430}, {0x8740, 0x2460}, {0x8780, 0x301D}, {0x8840, 0x54A9}, {0x88FC, 0x852D}, {0x9040, 0x62ED},
        {0x97FC, 0x806F}, {0x9872, 0x8155}, {0x989F, 0x5F0C}, {0x9FFC, 0x6ECC}, {0xE040, 0x6F3E}, {0xEAA4, 0x7199},
        {0xED40, 0x7843}, {0xF49E, 0x6B81},
        // Outside the Basic Multilingual Plane: the middle dot.
        {0xF040, 0x30FB}, {0xFC4B, 0x30FB}, {0xFCF4, 0x30FB},
    };
    for (const Entry& e : toUnicode) EXPECT_EQ(sjisToUnicode(static_cast<int>(e.from)), e.to) << std::hex << e.from;
    for (const Entry& e : kSingleEntries) EXPECT_EQ(sjisToUnicode(static_cast<int>(e.from)), e.to) << std::hex << e.from;
    // Every code of each span is tried, both ends included. No span leaves its lead byte or
    // crosses trail 0x7F, so plain counting is enough.
    for (const Span& s : kUnassigned)
        for (uint32_t c = s.first; c <= s.last; ++c) EXPECT_EQ(sjisToUnicode(static_cast<int>(c)), 0) << std::hex << c;
    for (const Entry& e : kReverseAdditions) EXPECT_EQ(unicodeToSjis(e.from), e.to) << std::hex << e.from;
    // The tilde stays the single byte; the full-width tilde comes back as 0x8160.
    EXPECT_EQ(unicodeToSjis(0x007E), 0x7E);
    EXPECT_EQ(unicodeToSjis(0xFF5E), 0x8160);
    for (const Entry& e : kX0212Departures)
        EXPECT_EQ(CodeUtils::convertCharX0212toSJIS(static_cast<uint16_t>(e.from)), e.to) << std::hex << e.from;
    // The indexes are worked out by cp932Entry, so these checks rest neither on iconv nor on the
    // library's own lookup.
    for (const Entry& e : kNecDepartures) EXPECT_EQ(cp932Entry(tb_cp932_nec, 0xED, e.from), e.to) << std::hex << e.from;
    for (const Entry& e : kIbmDepartures) EXPECT_EQ(cp932Entry(tb_cp932_ibm, 0xFA, e.from), e.to) << std::hex << e.from;
}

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

    // 0x301C, 0x2016 and 0x2212 give 0 because the cells 0x8160, 0x8161 and 0x817C decode to
    // 0xFF5E, 0x2225 and 0xFF0D instead, and no reverse addition brings them back.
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
        // An absent page is a null pointer, so a lookup has to test the page before it indexes it.
        // 0x31 is such a gap: 0x30 and 0x32 are there.
        const bool present = page <= 0x04 || (page >= 0x1E && page <= 0x27) || page == 0x30 ||
                             (page >= 0x32 && page <= 0x9F) || (page >= 0xF8 && page <= 0xFA) || page == 0xFF;
        EXPECT_EQ(tb_unicode_to_sjis[page] != nullptr, present) << std::hex << page;
    }

    EXPECT_EQ(CodeUtils::convertCharX0212toSJIS(0x3121), 0xF06B);
    EXPECT_EQ(CodeUtils::convertCharX0212toSJIS(0x3123), 0x87B3);
    EXPECT_EQ(CodeUtils::convertCharX0212toSJIS(0x3122), 0);
    // The whole row before 0x31 and cell 0x7E of every row from 0x31 to 0x6D give 0. The
    // comparison with the converters further down stops at cell 0x7D for that reason.
    for (int cell = 0x21; cell <= 0x7E; ++cell)
        EXPECT_EQ(CodeUtils::convertCharX0212toSJIS(static_cast<uint16_t>(0x3000 | cell)), 0) << cell;
    for (int row = 0x31; row <= 0x6D; ++row)
        EXPECT_EQ(CodeUtils::convertCharX0212toSJIS(static_cast<uint16_t>(row << 8 | 0x7E)), 0) << row;

    // Entry i stands for code page 932 code 0x8790 + i. Entry 3, for example, is 0x8793, a code
    // that stays as it is.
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
    // The tables start at byte 0xA1 and end at 0xDF, which makes 63 entries, index 0 to 62.
    for (const auto& c : kha) EXPECT_EQ(tb_x0201_kha[c.byte - 0xA1], c.sjis) << std::hex << int(c.byte);

    // Both arrays start as zeros and get just the listed kana, so the comparison also demands 0
    // for every kana that has no composed form. A stray entry in a table fails as well as a wrong
    // one.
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
        // The count is of the bytes after the first. Bytes 0x80 to 0xBF count 0 just like ASCII,
        // so the count alone does not tell a stray continuation byte from a character.
        const int n = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : 5;
        EXPECT_EQ(tb_utf_bytes[b], n) << b;
    }
    // An offset is what the marker bits add up to when the bytes are summed with shifts of six:
    // for two bytes (0xC0 << 6) + 0x80 = 0x3080, for three 0xE0000 + 0x2000 + 0x80 = 0xE2080. The
    // longest ones wrap at 32 bits, so the subtraction must be unsigned.
    const uint32_t offsets[] = {0, 0x3080, 0xE2080, 0x3C82080, 0xFA082080, 0x82082080};
    // The marks are indexed by the length of the whole character, so 0xC0 is at 2. The two tables
    // on the next line go by the bytes that follow, so 0xC0 is at 1 there.
    const uint8_t marks[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    const uint8_t indicator[] = {0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC}, test[] = {0x80, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};
    EXPECT_EQ(0, std::memcmp(tb_utf_offsets, offsets, sizeof offsets));
    EXPECT_EQ(0, std::memcmp(tb_utf_first_byte_mark, marks, sizeof marks));
    EXPECT_EQ(0, std::memcmp(tb_utf_byte_indicator, indicator, sizeof indicator));
    EXPECT_EQ(0, std::memcmp(tb_utf_byte_indicator_test, test, sizeof test));
}

// Every Shift_JIS-2004 code as the C library decodes it, to UTF-16 here.
TEST(CodeTables, ShiftJisToUnicodeIsTheConverterWithTheDepartures) {
    // Naming the byte order keeps iconv from putting a byte order mark before the character.
    Iconv decoder("UTF-16LE", "SHIFT_JISX0213");
    ASSERT_TRUE(decoder.ok());
    int outsideBmp = 0, sequences = 0, inRangesCount = 0;
    for (int i = 0; i < kSjisRows * kSjisColumns; ++i) {
        const int code = codeOf(i);
        Points points = fromUtf16(decoder.run({static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)}));
        uint32_t standard;
        // The point is replaced before it is sorted below: 0x81D4 becomes 0x2985, falls in a span
        // and ends as the middle dot, while 0x81B0 becomes 0x7E and is kept.
        if (departs(kStandardPoints, static_cast<uint32_t>(code), standard)) points = {standard};
        uint32_t want;
        // This comes first because such a code must give 0 whatever the converter says, even
        // nothing at all, which the length check in the next branch would refuse.
        if (within(kUnassigned, static_cast<uint32_t>(code))) {
            want = 0;
        } else if (points.size() != 1) {
            // One code may decode to a base character and a combining mark, which a 16-bit table
            // cell cannot hold. An empty result for a code outside kUnassigned also fails here.
            ASSERT_EQ(points.size(), 2u) << std::hex << code;
            want = 0x30FB;
            ++sequences;
        } else if (points[0] > 0xFFFF) {
            want = 0x30FB;
            ++outsideBmp;
        } else if (within(kShownAsMiddleDot, points[0])) {
            want = 0x30FB;
            ++inRangesCount;
        } else {
            want = points[0];
        }
        // Applied after the counting, so a code listed there has still been counted in the branch
        // it took.
        departs(kSingleEntries, static_cast<uint32_t>(code), want);
        ASSERT_EQ(tb_sjis_to_unicode[i], want) << std::hex << code;
    }
    // The totals pin down how many codes went through each branch, so a converter that sorts them
    // differently shows up here.
    EXPECT_EQ(outsideBmp, 302);
    EXPECT_EQ(sequences, 25);
    EXPECT_EQ(inRangesCount, 164);
}

TEST(CodeTables, UnicodeToShiftJisGivesTheLowestCodeOfEachValue) {
    std::vector<uint16_t> lowest(0x10000, 0);
    // The codes are walked from high to low, so the last write for a value is its lowest code.
    // 0x30FB comes from 0x8145, 0x81D4, 0x83F8 and others, and ends with 0x8145.
    for (int i = kSjisRows * kSjisColumns - 1; i >= 0; --i)
        if (tb_sjis_to_unicode[i] != 0) lowest[tb_sjis_to_unicode[i]] = static_cast<uint16_t>(codeOf(i));
    for (uint32_t u = 0; u < 0x10000; ++u) {
        uint32_t want = lowest[u];
        // The single bytes come before the table: 0x7E is also what 0x81B0 decodes to, yet it must
        // go back as the byte 0x7E. The katakana rule gives 0xFF61 - 0xFEC0 = 0xA1, and the
        // additions are applied last.
        if (u < 0x80) want = u;
        if (u >= 0xFF61 && u <= 0xFF9F) want = u - 0xFEC0;
        departs(kReverseAdditions, u, want);
        ASSERT_EQ(unicodeToSjis(u), want) << std::hex << u;
    }
}

// JIS X 0212 through EUC-JP and code page 932 to Unicode, then to
// Shift_JIS-2004 through the converter's encoder.
TEST(CodeTables, X0212AndCp932RowsAreTheConvertersWithTheDepartures) {
    Iconv eucjp("UTF-16LE", "EUC-JP"), cp932("UTF-16LE", "CP932"), encoder("SHIFT_JISX0213", "UTF-16LE");
    ASSERT_TRUE(eucjp.ok() && cp932.ok() && encoder.ok());
    auto viaUnicode = [&](const Iconv& from, const Bytes& bytes) -> uint16_t {
        const Bytes units = from.run(bytes);
        // Two bytes are one UTF-16 unit. A surrogate pair, a sequence or an input that did not
        // convert has another length and gives 0, and so does a character that encodes to a single
        // byte.
        return units.size() == 2 ? doubleByte(encoder.run(units)) : 0;
    };
    for (int row = 0x31; row <= 0x6D; ++row) {
        for (int cell = 0x21; cell <= 0x7D; ++cell) {
            const uint32_t code = static_cast<uint32_t>(row << 8 | cell);
            // In EUC-JP the byte 0x8F announces JIS X 0212, and both code bytes have the high bit
            // set: 0x3121 is written 0x8F 0xB1 0xA1.
            uint32_t want = viaUnicode(eucjp, {0x8F, static_cast<uint8_t>(row | 0x80), static_cast<uint8_t>(cell | 0x80)});
            departs(kX0212Departures, code, want);
            ASSERT_EQ(CodeUtils::convertCharX0212toSJIS(static_cast<uint16_t>(code)), want) << std::hex << code;
        }
    }
    // The departures come in as a reference of deduced type, which keeps them an array so that
    // departs() can still deduce the length.
    auto checkRows = [&](const uint16_t* table, int entries, int firstLead, const auto& departures) {
        for (int i = 0; i < entries; ++i) {
            // The reverse of cp932Entry: entry 188 is the first cell of the second lead byte, and
            // column 63 is trail 0x80.
            const int lead = firstLead + i / 188, c = i % 188;
            const uint32_t code = static_cast<uint32_t>(lead << 8 | (c < 63 ? 0x40 + c : 0x41 + c));
            uint32_t want = viaUnicode(cp932, {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)});
            departs(departures, code, want);
            ASSERT_EQ(table[i], want) << std::hex << code;
        }
    };
    checkRows(tb_cp932_nec, kCp932Nec, 0xED, kNecDepartures);
    checkRows(tb_cp932_ibm, kCp932Ibm, 0xFA, kIbmDepartures);
    // The NEC symbols of row 13 through the Unicode table.
    for (int i = 0; i < kCp932Win; ++i)
        EXPECT_EQ(tb_cp932_win[i], unicodeToSjis(fromUtf16(cp932.run({0x87, static_cast<uint8_t>(0x90 + i)}))[0])) << i;
    // The wide forms of the half-width katakana, the two marks apart.
    for (int i = 0; i < kHalfWidthKana - 2; ++i)
        EXPECT_EQ(tb_x0201_kha[i], doubleByte(encoder.run(utf16(codetables::kHalfWidthKanaForms[i])))) << i;
}

TEST(CodeTables, EveryOneToOneShiftJisCodeRoundTripsThroughUcs2) {
    std::vector<int> producers(0x10000, 0);
    // Slot 0 collects the codes without a character and is passed over below.
    for (int i = 0; i < kSjisRows * kSjisColumns; ++i) ++producers[tb_sjis_to_unicode[i]];
    std::string text;
    std::vector<unsigned short> units;
    int oneToOne = 0;
    for (int i = 0; i < kSjisRows * kSjisColumns; ++i) {
        const uint16_t u = tb_sjis_to_unicode[i];
        // Of several codes with one value, the reverse table gives back the lowest, so the others
        // could not return to themselves.
        if (u == 0 || producers[u] != 1) continue;
        // Values below 0x80 belong to the single bytes.
        if (u < 0x80) continue;
        ++oneToOne;
        const int code = codeOf(i);
        ASSERT_EQ(unicodeToSjis(sjisToUnicode(code)), code) << std::hex << code;
        // A trail byte is at least 0x40 and so never zero, which lets c_str() hand over the whole
        // text.
        text += static_cast<char>(code >> 8);
        text += static_cast<char>(code & 0xFF);
        units.push_back(u);
    }
    // Keeps the test from passing with next to nothing tried.
    EXPECT_GT(oneToOne, 10000);
    // The same through the string conversions.
    std::vector<unsigned short> wide(units.size() + 1);
    // The capacity includes the terminator and the result does not, hence the one extra unit here
    // and the one cut off in the comparison below.
    ASSERT_EQ(CodeUtils::convertStrSJIStoUCS2(wide.data(), text.c_str(), static_cast<int>(wide.size())),
              static_cast<int>(units.size()));
    EXPECT_EQ(std::vector<unsigned short>(wide.begin(), wide.end() - 1), units);
    std::string back(text.size() + 1, 'x');
    ASSERT_EQ(CodeUtils::convertStrUCS2toSJIS(back.data(), wide.data(), static_cast<int>(back.size())),
              static_cast<int>(text.size()));
    EXPECT_EQ(back.substr(0, text.size()), text);
}
