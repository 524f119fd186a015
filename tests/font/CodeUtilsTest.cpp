// dalvent::CodeUtils: the string helpers, single characters, the
// zero-terminated conversions under the output rule and the counted UTF-8
// conversions, one table of cases per function.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "font/CodeUtils.h"

using dalvent::CodeUtils;

namespace {

using Bytes = std::vector<uint8_t>;
using Units = std::vector<uint16_t>;

// An item is four digits, a space and the terminator, six of the eight bytes. Comparing text
// instead of vectors makes a failure show the units in hexadecimal.
std::string hex(const std::vector<uint16_t>& v) {
    std::string s;
    char item[8];
    for (uint16_t x : v) {
        std::snprintf(item, sizeof item, "%04X ", x);
        s += item;
    }
    return s;
}

// One zero-terminated conversion: the input (its terminator is added), the
// capacity, every element written (terminator included) and the result.
template <class In, class Out>
struct StrCase {
    std::vector<In> input;
    // In elements of the output and with the terminator included. Zero and negative capacities are
    // cases too.
    int size;
    // Left empty when the conversion may not touch the buffer at all.
    std::vector<Out> written;
    // Elements written without the terminator, or -1 when the output did not fit whole.
    int result;
};

// Runs a conversion over a buffer of sentinels a little larger than the
// capacity, so that a write past what the case expects shows.
template <class In, class Out, class Convert>
void runStrCases(const std::vector<StrCase<In, Out>>& cases, Convert convert) {
    // For char the cast leaves the low byte 0xA5, so one constant serves both widths.
    constexpr Out kSentinel = static_cast<Out>(0xA5A5);
    for (size_t n = 0; n < cases.size(); ++n) {
        const auto& c = cases[n];
        SCOPED_TRACE(testing::Message() << "case " << n << " size " << c.size);
        // The copy gets the terminator here, so an input of no elements becomes an empty string
        // and not a null pointer.
        std::vector<In> input = c.input;
        input.push_back(0);
        // A capacity of 0 or less still gets four elements, enough to see a write that should not
        // happen.
        std::vector<Out> buffer(static_cast<size_t>(c.size > 0 ? c.size : 0) + 4, kSentinel);
        EXPECT_EQ(convert(buffer.data(), input.data(), c.size), c.result);
        // char may be signed, and 0x88 would then widen to 0xFF88. Going through the unsigned type
        // first keeps it 0x0088.
        auto value = [](Out e) { return static_cast<uint16_t>(static_cast<std::make_unsigned_t<Out>>(e)); };
        std::vector<uint16_t> got, want;
        for (size_t i = 0; i < buffer.size(); ++i) {
            got.push_back(value(buffer[i]));
            // Past the expected output each element must still be the sentinel, also where it lies
            // inside the capacity: a conversion may not pad or clear the rest.
            want.push_back(value(i < c.written.size() ? c.written[i] : kSentinel));
        }
        EXPECT_EQ(hex(got), hex(want));
    }
}

using ByteToUnit = StrCase<uint8_t, unsigned short>;
using ByteToByte = StrCase<uint8_t, char>;
using UnitToByte = StrCase<unsigned short, char>;

// Takes ints because a braced list of char would refuse a constant such as 0x88 as a narrowing
// where char is signed.
std::vector<char> b(std::initializer_list<int> bytes) {
    std::vector<char> v;
    for (int b : bytes) v.push_back(static_cast<char>(b));
    return v;
}

// The cases hold unsigned bytes so that values from 0x80 up can be written plainly; these wrappers
// make them the const char* the functions take and give all conversions one shape for runStrCases.
auto sjisToUcs2 = [](unsigned short* d, const uint8_t* s, int n) {
    return CodeUtils::convertStrSJIStoUCS2(d, reinterpret_cast<const char*>(s), n);
};
auto sjisToEuc = [](char* d, const uint8_t* s, int n) {
    return CodeUtils::convertStrSJIStoEUC(d, reinterpret_cast<const char*>(s), n);
};
auto eucToSjis = [](char* d, const uint8_t* s, int n) {
    return CodeUtils::convertStrEUCtoSJIS(d, reinterpret_cast<const char*>(s), n);
};
auto cp932ToSjis = [](char* d, const uint8_t* s, int n) {
    return CodeUtils::convertStrCP932toSJIS(d, reinterpret_cast<const char*>(s), n);
};
auto ucs2ToSjis = [](char* d, const unsigned short* s, int n) { return CodeUtils::convertStrUCS2toSJIS(d, s, n); };


}  // namespace

TEST(CodeUtilsStrings, LengthsAndCopiesStopAtTheTerminator) {
    EXPECT_EQ(CodeUtils::strlen(nullptr), 0);
    EXPECT_EQ(CodeUtils::strlen(""), 0);
    EXPECT_EQ(CodeUtils::strlen("abc\0def"), 3);
    // The 0x42 lies behind the terminator, so it must be neither counted nor copied.
    const unsigned short units[] = {0x3042, 0x41, 0, 0x42};
    EXPECT_EQ(CodeUtils::wstrlen(nullptr), 0);
    EXPECT_EQ(CodeUtils::wstrlen(units), 2);

    char text[8] = "xxxxxxx";
    EXPECT_EQ(CodeUtils::strcpy(text, "ab"), text);
    // The byte after the copied terminator is still the old x, so the copy writes three bytes and
    // no more.
    EXPECT_EQ(std::string(text, 4), std::string("ab\0x", 4));
    unsigned short copy[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(CodeUtils::wstrcpy(copy, units), copy);
    EXPECT_EQ(hex(Units(copy, copy + 4)), hex({0x3042, 0x41, 0, 9}));
}

TEST(CodeUtilsChars, IsSjisTakesLeadAndTrailRanges) {
    // 0x817E and 0x8180 are the neighbours of the one gap in the trail range, 0x7F. The leads
    // 0x80, 0xA0, 0xDF and 0xFD sit just outside the two lead ranges, and the single bytes 0x41
    // and 0xB1 have no lead at all.
    const struct {
        uint16_t code;
        bool sjis;
    } cases[] = {
        {0x8140, true},  {0x889F, true},  {0x9FFC, true},  {0xE040, true},  {0xFCFC, true},  {0x817E, true},
        {0x8180, true},  {0x817F, false}, {0x813F, false}, {0x81FD, false}, {0x8040, false}, {0xA040, false},
        {0xDF40, false}, {0xFD40, false}, {0x0041, false}, {0x00B1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeUtils::isSJIS(c.code), c.sjis) << std::hex << c.code;
}

TEST(CodeUtilsChars, GetSjisWidensKanaComposesMarksAndEndsAtALoneLead) {
    // length is how many bytes the character took, which is how far a caller moves on. A kana
    // looks at the byte after it and takes it in just when the two have a composed form: 0xB6 0xDE
    // is 0x834B and two bytes, 0xB6 0x41 is 0x834A and one.
    const struct {
        Bytes bytes;
        uint16_t code;
        int length;
    } cases[] = {
        {{0x41, 0x42}, 0x41, 1},
        {{0x00}, 0, 1},
        {{0x80, 0x41}, 0x80, 1},
        {{0xA0, 0x41}, 0xA0, 1},
        {{0xFD, 0x41}, 0xFD, 1},
        {{0x88, 0x9F}, 0x889F, 2},
        // A lead byte takes any following byte but the terminator.
        {{0x81, 0x20}, 0x8120, 2},
        {{0x88, 0x00}, 0, 1},
        {{0xB6, 0x41}, 0x834A, 1},
        {{0xB6, 0x00}, 0x834A, 1},
        {{0xB6, 0xDE}, 0x834B, 2},
        {{0xB6, 0xDF}, 0x8397, 2},
        {{0xDC, 0xDF}, 0x8492, 2},
        // No composed form: the kana alone, the mark read next on its own.
        {{0xB1, 0xDE}, 0x8341, 1},
        {{0xB1, 0xDF}, 0x8341, 1},
        {{0xDE, 0x00}, 0x814A, 1},
        {{0xDF, 0x00}, 0x814B, 1},
    };
    for (const auto& c : cases) {
        int length = -7;
        EXPECT_EQ(CodeUtils::getSJIS(c.bytes.data(), &length), c.code) << std::hex << int(c.bytes[0]);
        // A code of 0 ends the text, so the length given with it is not held to any value.
        if (c.code != 0) {
            EXPECT_EQ(length, c.length) << std::hex << int(c.bytes[0]);
        }
    }
    // Neither pointer is needed for the null text.
    EXPECT_EQ(CodeUtils::getSJIS(nullptr, nullptr), 0);
}

TEST(CodeUtilsChars, SetMultiByteWritesOneOrTwoBytesHighFirst) {
    char out[3] = {'x', 'x', 'x'};
    // A null destination gives -1, which cannot be mistaken for a number of bytes written.
    EXPECT_EQ(CodeUtils::setMultiByte(nullptr, 0x41), -1);
    EXPECT_EQ(CodeUtils::setMultiByte(out, 0x41), 1);
    EXPECT_EQ(std::string(out, 3), "Axx");
    EXPECT_EQ(CodeUtils::setMultiByte(out, 0x889F), 2);
    EXPECT_EQ(std::string(out, 3), "\x88\x9Fx");
    // The size follows from the value alone: anything above 0xFF takes two bytes, even with a low
    // byte of zero or a high byte that is no lead.
    EXPECT_EQ(CodeUtils::setMultiByte(out, 0x0100), 2);
    // The explicit length keeps the zero byte in the expected string, which a plain literal would
    // end at.
    EXPECT_EQ(std::string(out, 3), std::string("\x01\x00x", 3));
}

TEST(CodeUtilsChars, SjisToUcs2ByRuleAndTable) {
    // Codes below 0x80 stand for themselves, and 0xA1 to 0xDF are moved by 0xFEC0, so 0xA1 gives
    // 0xFF61; the other single bytes give 0. 0x817F and 0x81FD have a bad trail byte and must give
    // 0 rather than the character of a neighbouring cell, while 0x82FA is well formed but
    // unassigned.
    const struct {
        uint16_t sjis, ucs2;
    } cases[] = {
        {0x0000, 0x0000}, {0x0041, 0x0041}, {0x005C, 0x005C}, {0x007E, 0x007E}, {0x00A1, 0xFF61},
        {0x00DF, 0xFF9F}, {0x0080, 0},      {0x00A0, 0},      {0x00E0, 0},      {0x00FF, 0},
        {0x8140, 0x3000}, {0x82A0, 0x3042}, {0x889F, 0x4E9C}, {0x815F, 0xFF3C}, {0x817F, 0},
        {0x81FD, 0},      {0xA040, 0},      {0xFD40, 0},      {0x834B, 0x30AC}, {0x82FA, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeUtils::convertCharSJIStoUCS2(c.sjis), c.ucs2) << std::hex << c.sjis;
}

TEST(CodeUtilsChars, Ucs2ToSjisThroughPages) {
    // There are two ways to have no counterpart. 0x3100 falls on a page the reverse table does not
    // have, while 0xFFFF falls on one that exists but holds 0 at that place.
    const struct {
        uint16_t ucs2, sjis;
    } cases[] = {
        {0x0041, 0x0041}, {0x005C, 0x005C}, {0x00A5, 0x005C}, {0x3042, 0x82A0}, {0xFF61, 0x00A1},
        {0xFF9F, 0x00DF}, {0xD800, 0},      {0xDC00, 0},      {0x301C, 0},      {0x3100, 0},
        {0xFFFF, 0},      {0x0080, 0x0080}, {0xF8F3, 0x00FF},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeUtils::convertCharUCS2toSJIS(c.ucs2), c.sjis) << std::hex << c.ucs2;
}

TEST(CodeUtilsChars, SjisAndJisArithmeticOfBothPlanes) {
    // Shift_JIS, JIS row and cell, plane.
    const struct {
        // A lead byte covers two JIS rows of 94 cells, and trail 0x9F starts the second. For
        // 0x889F the row is 0x21 + 2 * 7 + 1 = 0x30 and the cell 0x21. Below that, trails above
        // 0x7F are one too high: 0x8180 is cell 0x21 + 0x40 - 1 = 0x60.
        uint16_t sjis, jis;
        int plane;
    } cases[] = {
        {0x8140, 0x2121, 1}, {0x829F, 0x2421, 1}, {0x889F, 0x3021, 1}, {0x817E, 0x215F, 1}, {0x8180, 0x2160, 1},
        {0x9FFC, 0x5E7E, 1}, {0xE040, 0x5F21, 1}, {0xEFFC, 0x7E7E, 1},
        // Plane 2: rows 1, 8, 3, 4, 5, 12, 13, 14, 15, 78 for 0xF0 to 0xF4,
        // then 79 to 94.
        {0xF040, 0x2121, 2}, {0xF09F, 0x2821, 2}, {0xF140, 0x2321, 2}, {0xF19F, 0x2421, 2}, {0xF240, 0x2521, 2},
        {0xF29F, 0x2C21, 2}, {0xF340, 0x2D21, 2}, {0xF39F, 0x2E21, 2}, {0xF440, 0x2F21, 2}, {0xF49F, 0x6E21, 2},
        {0xF540, 0x6F21, 2}, {0xFCFC, 0x7E7E, 2},
    };
    for (const auto& c : cases) {
        // 0 is neither plane, so a conversion that left it unset would fail the check.
        int plane = 0;
        EXPECT_EQ(CodeUtils::convertCharSJIStoJIS(c.sjis, &plane), c.jis) << std::hex << c.sjis;
        EXPECT_EQ(plane, c.plane) << std::hex << c.sjis;
        EXPECT_EQ(CodeUtils::convertCharJIStoSJIS(c.jis, c.plane), c.sjis) << std::hex << c.jis;
    }
    // A caller who does not need the plane may pass null.
    EXPECT_EQ(CodeUtils::convertCharSJIStoJIS(0x889F, nullptr), 0x3021);
    // Any plane other than 2 is plane 1; plane-2 rows without a lead give 0.
    EXPECT_EQ(CodeUtils::convertCharJIStoSJIS(0x3021, 0), 0x889F);
    EXPECT_EQ(CodeUtils::convertCharJIStoSJIS(0x3021, 7), 0x889F);
    // Plane 2 has lead bytes for rows 1, 3 to 5, 8, 12 to 15 and 78 to 94. These are rows between
    // them, up to 0x6D, which is row 77, the last before the final block.
    for (uint16_t row : {0x22, 0x26, 0x27, 0x2A, 0x2B, 0x30, 0x50, 0x6D})
        EXPECT_EQ(CodeUtils::convertCharJIStoSJIS(static_cast<uint16_t>(row << 8 | 0x21), 2), 0) << std::hex << row;
}

TEST(CodeUtilsChars, EveryShiftJisCodeGoesToJisAndBack) {
    // 31 leads up to 0x9F and 29 from 0xE0, with 188 trails each, make 11280 codes, assigned or
    // not, since the arithmetic does not look at the tables.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const auto code = static_cast<uint16_t>(lead << 8 | trail);
            int plane = 0;
            const uint16_t jis = CodeUtils::convertCharSJIStoJIS(code, &plane);
            // Both bytes must stay within 0x21 to 0x7E, the range of a JIS row or cell. Otherwise
            // a code could still come back right through a row or cell that does not exist.
            ASSERT_GE(jis >> 8, 0x21) << std::hex << code;
            ASSERT_LE(jis >> 8, 0x7E) << std::hex << code;
            ASSERT_GE(jis & 0xFF, 0x21) << std::hex << code;
            ASSERT_LE(jis & 0xFF, 0x7E) << std::hex << code;
            // Coming back to the same code also shows that no two codes share a plane, row and
            // cell.
            ASSERT_EQ(CodeUtils::convertCharJIStoSJIS(jis, plane), code) << std::hex << code;
        }
    }
}

TEST(CodeUtilsChars, X0212KanjiRowsOnly) {
    // The zeros lie around the table's edges: row 0x30 before it, row 0x6E after it, and cells
    // 0x20 and 0x7E on either side of row 0x31. 0x4247 is within the range but taken out.
    const struct {
        uint16_t x0212, sjis;
    } cases[] = {
        {0x3121, 0xF06B}, {0x3123, 0x87B3}, {0x3122, 0}, {0x3021, 0}, {0x307E, 0}, {0x317E, 0},
        {0x3120, 0},      {0x6E21, 0},      {0x0000, 0}, {0x6059, 0xFAFB}, {0x4247, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeUtils::convertCharX0212toSJIS(c.x0212), c.sjis) << std::hex << c.x0212;
}

TEST(CodeUtilsConvert, SjisToUcs2UnderTheOutputRule) {
    // Three bytes but two characters, as the kana and its mark compose to 0x30AC.
    const Bytes kana = {0x41, 0xB6, 0xDE};
    // The output rule: whole characters are written as long as the terminator still fits after
    // them, and -1 says that some were left out. With room for 2 the result is 0x0041 and the
    // terminator, with 1 the terminator alone. With 0 or less nothing is written.
    runStrCases<uint8_t, unsigned short>(
        {
            {kana, 8, {0x0041, 0x30AC, 0}, 2},
            {kana, 3, {0x0041, 0x30AC, 0}, 2},
            {kana, 2, {0x0041, 0}, -1},
            {kana, 1, {0}, -1},
            {kana, 0, {}, -1},
            {kana, -1, {}, -1},
            {{}, 1, {0}, 0},
            // A lone lead byte before the terminator ends the text.
            {{0x41, 0x88}, 8, {0x0041, 0}, 1},
            // A character without a counterpart: one zero unit, counted.
            {{0x80, 0x41}, 8, {0, 0x0041, 0}, 2},
            // A kana and a mark with no composed form: both, the mark spacing.
            {{0xB1, 0xDE, 0x41}, 8, {0x30A2, 0x309B, 0x0041, 0}, 3},
            {{0x88, 0x9F, 0x5C, 0x7E}, 8, {0x4E9C, 0x005C, 0x007E, 0}, 3},
        },
        sjisToUcs2);
}

TEST(CodeUtilsConvert, SjisToEucWritesPlaneTwoWholeOrNotAtAll) {
    // A plane 2 character takes three bytes, the prefix 0x8F and two with the high bit set, so
    // with its terminator it needs room for four. At three the buffer gets the terminator alone,
    // never a prefix without its code. After one ASCII byte, room for four is too little again.
    runStrCases<uint8_t, char>(
        {
            {{0x88, 0x9F}, 8, b({0xB0, 0xA1, 0}), 2},
            {{0x88, 0x9F}, 3, b({0xB0, 0xA1, 0}), 2},
            {{0x88, 0x9F}, 2, b({0}), -1},
            {{0xF0, 0x40}, 8, b({0x8F, 0xA1, 0xA1, 0}), 3},
            {{0xF0, 0x40}, 4, b({0x8F, 0xA1, 0xA1, 0}), 3},
            {{0xF0, 0x40}, 3, b({0}), -1},
            {{0x41, 0xF0, 0x40}, 4, b({0x41, 0}), -1},
            // Half-width katakana come out full width.
            {{0xB1}, 8, b({0xA5, 0xA2, 0}), 2},
            // Codes up to 0x813F go out unchanged.
            {{0x41, 0x80, 0xFD}, 8, b({0x41, 0x80, 0xFD, 0}), 3},
            {{0x81, 0x20}, 8, b({0x81, 0x20, 0}), 2},
            {{0x88}, 8, b({0}), 0},
        },
        sjisToEuc);
}

TEST(CodeUtilsConvert, EucToSjisByFirstByte) {
    // The byte 0x8E is dropped and the kana after it kept as a single byte. After 0x8F the row
    // decides: 0xB1 0xA1 goes through the JIS X 0212 table to 0xF06B, while 0xA1 0xA1 and 0xFE
    // 0xFE are plane 2 cells and go by arithmetic. Row 0xA2 belongs to neither and leaves a zero
    // byte.
    runStrCases<uint8_t, char>(
        {
            {{0x8E, 0xB1}, 8, b({0xB1, 0}), 1},
            {{0xB0, 0xA1}, 8, b({0x88, 0x9F, 0}), 2},
            {{0xB0, 0xA1}, 2, b({0}), -1},
            // A JIS X 0212 non-kanji row has no counterpart: a zero byte.
            {{0x8F, 0xA2, 0xAF, 0x41}, 8, b({0x00, 0x41, 0}), 2},
            {{0x8F, 0xB1, 0xA1}, 8, b({0xF0, 0x6B, 0}), 2},
            {{0x8F, 0xA1, 0xA1}, 8, b({0xF0, 0x40, 0}), 2},
            {{0x8F, 0xFE, 0xFE}, 8, b({0xFC, 0xFC, 0}), 2},
            {{0x41, 0xA0, 0x80}, 8, b({0x41, 0xA0, 0x80, 0}), 3},
            // The terminator where a following byte belongs ends the input.
            {{0x41, 0xB0}, 8, b({0x41, 0}), 1},
            {{0x8E}, 8, b({0}), 0},
            {{0x8F, 0xA1}, 8, b({0}), 0},
        },
        eucToSjis);
}

TEST(CodeUtilsConvert, Ucs2ToSjis) {
    // The capacity and the result count bytes, not characters: 0x3042 and its terminator need
    // three. A unit without a counterpart leaves a zero byte that is counted, so the result can be
    // longer than what strlen would find.
    runStrCases<unsigned short, char>(
        {
            {{0x3042, 0x0041}, 8, b({0x82, 0xA0, 0x41, 0}), 3},
            {{0x3042, 0x0041}, 3, b({0x82, 0xA0, 0}), -1},
            {{0x3042}, 2, b({0}), -1},
            {{0xD800, 0x0041}, 8, b({0x00, 0x41, 0}), 2},
            {{0xFF61, 0x00A5}, 8, b({0xA1, 0x5C, 0}), 2},
            {{}, 1, b({0}), 0},
        },
        ucs2ToSjis);
}

TEST(CodeUtilsConvert, Cp932RowsToSjis) {
    // Three ranges go through tables: 0x8790 onwards, leads 0xED and 0xEE, and leads from 0xFA.
    // 0x8794 is entry 4 of the first, 0x83B0, and 0xFB41 is entry 189 of the last, in its second
    // row. Both 0xEEF9 and 0xFA54 end at 0x81CA.
    runStrCases<uint8_t, char>(
        {
            {{0x87, 0x90}, 8, b({0x81, 0xE0, 0}), 2},
            {{0x87, 0x94}, 8, b({0x83, 0xB0, 0}), 2},
            {{0xFA, 0x40}, 8, b({0x86, 0xB3, 0}), 2},
            {{0xFA, 0x4C}, 8, b({0x87, 0x56, 0}), 2},
            {{0xFB, 0x41}, 8, b({0xEB, 0xED, 0}), 2},
            {{0xEE, 0xF9}, 8, b({0x81, 0xCA, 0}), 2},
            {{0xFA, 0x54}, 8, b({0x81, 0xCA, 0}), 2},
            {{0xED, 0x69}, 8, b({0xF0, 0xC1, 0}), 2},
            // Entries of 0 are zero bytes.
            {{0xEE, 0xFB, 0x41}, 8, b({0x00, 0x41, 0}), 2},
            // Other codes unchanged; half-width katakana widened.
            {{0x88, 0x9F, 0x41}, 8, b({0x88, 0x9F, 0x41, 0}), 3},
            {{0xB6, 0xDE}, 8, b({0x83, 0x4B, 0}), 2},
            {{0xFA, 0x40}, 2, b({0}), -1},
        },
        cp932ToSjis);
}

TEST(CodeUtilsUtf8, DecodeCountsBytesAndStopsSilently) {
    const struct {
        Bytes text;
        // Room in bytes, two to a unit. The surrogate pair of a four-byte character needs 4 and is
        // not split when there are 2; an odd byte, as in 5 or 3, stays unused.
        unsigned int destinationBytes;
        // Whatever came before the bad, cut off or unfitting sequence. The upper limit is on the
        // value and not on the length: 0xF4 0x90 0x80 0x80 is 0x110000 and stops the decoding,
        // while the six-byte form of 0 is taken.
        Units units;
    } cases[] = {
        {{0xF0, 0x9F, 0x98, 0x80}, 2, {}},
        {{0xF0, 0x9F, 0x98, 0x80}, 4, {0xD83D, 0xDE00}},
        {{0xF0, 0x9F, 0x98, 0x80}, 5, {0xD83D, 0xDE00}},
        {{0x41, 0x80, 0x42}, 16, {0x0041}},
        {{0xE3, 0x81}, 16, {}},
        {{0xE3, 0x81, 0x82, 0x41}, 16, {0x3042, 0x0041}},
        {{0xE3, 0x81, 0x82, 0x41}, 3, {0x3042}},
        {{0x41, 0x00, 0x42}, 16, {0x0041, 0x0000, 0x0042}},
        {{0xC2, 0x80, 0xDF, 0xBF}, 16, {0x0080, 0x07FF}},
        // Overlong forms are taken as they come, also in six bytes.
        {{0xC0, 0x80}, 16, {0x0000}},
        {{0xFC, 0x80, 0x80, 0x80, 0x80, 0x80}, 16, {0x0000}},
        // Surrogate values pass as units.
        {{0xED, 0xA0, 0x80}, 16, {0xD800}},
        {{0xF4, 0x8F, 0xBF, 0xBF}, 16, {0xDBFF, 0xDFFF}},
        {{0x41, 0xF4, 0x90, 0x80, 0x80}, 16, {0x0041}},
        {{0x41, 0xF8, 0x88, 0x80, 0x80, 0x80}, 16, {0x0041}},
        {{0x41, 0xE3, 0x41, 0x82}, 16, {0x0041}},
        {{0x41, 0xFE, 0x41}, 16, {0x0041}},
        {{0x41, 0xFF, 0x41}, 16, {0x0041}},
        {{0x41}, 1, {}},
        {{0x41}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "first byte " << std::hex << int(c.text[0]) << " room " << std::dec
                                        << c.destinationBytes << " bytes " << c.text.size());
        // Ten units are more than the largest room of 16 bytes can hold, so a write past the room
        // is seen as a changed sentinel.
        Units out(10, 0xA5A5);
        const int n = CodeUtils::decodeStrUTF8toUCS2(out.data(), reinterpret_cast<const char*>(c.text.data()),
                                                     static_cast<int>(c.text.size()), c.destinationBytes);
        // The result is in bytes too, and decoding that stopped early gives no error value: a
        // caller can tell only by comparing with what was expected.
        EXPECT_EQ(n, static_cast<int>(2 * c.units.size()));
        Units want = c.units;
        want.resize(out.size(), 0xA5A5);
        EXPECT_EQ(hex(out), hex(want));
    }
    unsigned short unit = 0;
    // A negative length counts as no input.
    EXPECT_EQ(CodeUtils::decodeStrUTF8toUCS2(&unit, "A", -1, 2), 0);
}

TEST(CodeUtilsUtf8, EncodeJoinsAfterAHighSurrogateAndStopsWhenFull) {
    // The joining is plain arithmetic with no check of the second unit: 0xD83D with 0x0041 is
    // 0x10000 + (0x3D << 10) + 0x41 - 0xDC00 = 0x11841, which is written 0xF0 0x91 0xA1 0x81. A
    // high surrogate with nothing after it ends the output, while a low one on its own is written
    // as three bytes.
    const struct {
        Units units;
        // Counted in bytes without any terminator: 0x41 and 0x3042 fit in exactly 4. With 3 the
        // second character has two bytes left for its three and is dropped whole.
        unsigned int destinationBytes;
        Bytes bytes;
    } cases[] = {
        {{0xD83D, 0xDE00}, 8, {0xF0, 0x9F, 0x98, 0x80}},
        {{0xD83D}, 8, {}},
        {{0x0041, 0xD83D}, 8, {0x41}},
        {{0xDC00}, 8, {0xED, 0xB0, 0x80}},
        // Whatever follows a high surrogate is joined with it.
        {{0xD83D, 0x0041}, 8, {0xF0, 0x91, 0xA1, 0x81}},
        {{0xDBFF, 0xFFFF}, 8, {0xF4, 0x91, 0xBF, 0xBF}},
        {{0xDBFF, 0xDFFF}, 8, {0xF4, 0x8F, 0xBF, 0xBF}},
        {{0x0000, 0x007F, 0x0080, 0x07FF, 0x0800, 0xFFFF},
         16,
         {0x00, 0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}},
        {{0x0041, 0x3042}, 4, {0x41, 0xE3, 0x81, 0x82}},
        {{0x0041, 0x3042}, 3, {0x41}},
        {{0xD83D, 0xDE00}, 3, {}},
        {{0x0041}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "first unit " << std::hex << c.units[0] << " room " << std::dec
                                        << c.destinationBytes);
        Bytes out(20, 0xA5);
        const int n = CodeUtils::encodeStrUCS2toUTF8(reinterpret_cast<char*>(out.data()), c.units.data(),
                                                     static_cast<int>(c.units.size()), c.destinationBytes);
        EXPECT_EQ(n, static_cast<int>(c.bytes.size()));
        Bytes want = c.bytes;
        // No terminator is expected after the text, so the byte behind it must still be the
        // sentinel.
        want.resize(out.size(), 0xA5);
        EXPECT_EQ(out, want);
    }
}

TEST(CodeUtilsUtf8, EncodeThenDecodeGivesTheUnitsBack) {
    Units units;
    // Stopping before 0xD800 keeps lone surrogates out; a high one would be joined with the unit
    // after it and not come back.
    for (uint32_t u = 1; u < 0xD800; u += 37) units.push_back(static_cast<uint16_t>(u));
    // 4099 is 4 * 1024 + 3, so each step moves the high surrogate by 4 and the low one by 3 or its
    // wrapped value, and both halves vary.
    for (uint32_t v = 0x10000; v <= 0x10FFFF; v += 4099) {
        // The opposite of the joining: 0x11003 less 0x10000 is 0x1003, which splits into 4 and 3
        // and gives 0xD804 0xDC03.
        units.push_back(static_cast<uint16_t>(0xD800 + ((v - 0x10000) >> 10)));
        units.push_back(static_cast<uint16_t>(0xDC00 + ((v - 0x10000) & 0x3FF)));
    }
    // Four bytes a unit is more than enough, since a single unit takes at most three and a pair
    // takes four for its two.
    std::vector<char> utf8(units.size() * 4);
    const int bytes = CodeUtils::encodeStrUCS2toUTF8(utf8.data(), units.data(), static_cast<int>(units.size()),
                                                     static_cast<unsigned int>(utf8.size()));
    // Exactly as many units as went in, so the decoder must fill its room to the last byte.
    Units back(units.size());
    EXPECT_EQ(CodeUtils::decodeStrUTF8toUCS2(back.data(), utf8.data(), bytes, static_cast<unsigned int>(back.size() * 2)),
              static_cast<int>(units.size() * 2));
    EXPECT_EQ(back, units);
}
