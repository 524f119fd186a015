// Writes font/CodeTables.cpp, the character-code tables of the font library,
// from the C library's iconv converters: "SHIFT_JISX0213" for Shift_JIS-2004,
// "EUC-JP" for JIS X 0212 and "CP932" for the Windows extension rows. The
// places where the font library's tables depart from those mappings are
// applied here, so the committed file is exactly what this program writes.
//
//     gen_code_tables <output file>
//
// The program checks what it finds against the counts the tables are known
// to have and stops with a message (status 1) when the converters disagree.
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/CodeTableData.h"

namespace {

using namespace codetables;
using Sequence = std::vector<uint32_t>;

constexpr int kRows = 60;
constexpr int kColumns = 188;

bool failed = false;

void fail(const char* what) {
    std::fprintf(stderr, "gen_code_tables: %s\n", what);
    failed = true;
}

void expectCount(const char* what, int got, int want) {
    if (got == want) return;
    char line[160];
    std::snprintf(line, sizeof line, "%s: %d found, %d expected", what, got, want);
    fail(line);
}

int leadOfRow(int row) { return row < 31 ? 0x81 + row : 0xC1 + row; }
int trailOfColumn(int column) { return column < 63 ? 0x40 + column : 0x41 + column; }
int codeOf(int index) { return leadOfRow(index / kColumns) << 8 | trailOfColumn(index % kColumns); }
int indexOf(int code) {
    const int lead = code >> 8, trail = code & 0xFF;
    return (lead <= 0x9F ? lead - 0x81 : lead - 0xC1) * kColumns + (trail <= 0x7E ? trail - 0x40 : trail - 0x41);
}

// One converter to UCS-4; every call starts from the initial state.
class Decoder {
public:
    explicit Decoder(const char* from) : cd(iconv_open("UCS-4LE", from)) {
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            std::fprintf(stderr, "gen_code_tables: iconv has no converter from %s\n", from);
            failed = true;
        }
    }
    ~Decoder() {
        if (ok()) iconv_close(cd);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }

    // The code points of the bytes; empty when they are not one whole
    // character of the encoding.
    Sequence decode(std::initializer_list<uint8_t> bytes) const {
        if (!ok()) return {};
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in[8];
        size_t inLeft = 0;
        for (uint8_t b : bytes) in[inLeft++] = static_cast<char>(b);
        char out[64];
        char* inPtr = in;
        char* outPtr = out;
        size_t outLeft = sizeof out;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return {};
        if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return {};
        Sequence points;
        for (const char* p = out; p + 4 <= outPtr; p += 4) {
            uint32_t c;
            std::memcpy(&c, p, 4);
            points.push_back(c);
        }
        return points;
    }

private:
    iconv_t cd;
};

struct Tables {
    std::vector<uint16_t> sjisToUnicode = std::vector<uint16_t>(kRows * kColumns);
    std::vector<uint16_t> unicodeToSjis = std::vector<uint16_t>(0x10000);
    std::vector<uint16_t> kha = std::vector<uint16_t>(63), kba = std::vector<uint16_t>(63),
                          kpa = std::vector<uint16_t>(63);
    std::vector<uint16_t> x0212 = std::vector<uint16_t>(61 * 93);
    std::vector<uint16_t> cp932Win = std::vector<uint16_t>(13), cp932Nec = std::vector<uint16_t>(376),
                          cp932Ibm = std::vector<uint16_t>(388);
};

// The double-byte Shift_JIS-2004 code of each single code point as JIS X
// 0213 maps it (the lowest where several give it), and of each two-point
// sequence.
struct Jisx0213 {
    std::vector<Sequence> decoded = std::vector<Sequence>(kRows * kColumns);
    std::vector<uint16_t> codeOfPoint = std::vector<uint16_t>(0x110000);

    uint16_t codeOfSequence(uint32_t a, uint32_t b) const {
        for (int i = 0; i < kRows * kColumns; ++i)
            if (decoded[i] == Sequence{a, b}) return static_cast<uint16_t>(codeOf(i));
        return 0;
    }
};

void buildSjisToUnicode(const Jisx0213& jis, Tables& t) {
    int outsideBmp = 0, sequences = 0, inRangesCount = 0, unmapped = 0;
    for (int i = 0; i < kRows * kColumns; ++i) {
        const uint32_t code = static_cast<uint32_t>(codeOf(i));
        const Sequence& s = jis.decoded[i];
        uint16_t entry = 0;
        if (inRanges(kNoCharacter, code)) {
            entry = 0;
        } else if (s.empty()) {
            ++unmapped;
        } else if (s.size() > 1) {
            ++sequences;
            entry = kMiddleDot;
        } else if (s[0] > 0xFFFF) {
            ++outsideBmp;
            entry = kMiddleDot;
        } else if (inRanges(kMiddleDotRanges, s[0])) {
            ++inRangesCount;
            entry = kMiddleDot;
        } else {
            entry = static_cast<uint16_t>(s[0]);
        }
        t.sjisToUnicode[i] = entry;
    }
    for (const Pair& p : kSjisEntries) t.sjisToUnicode[indexOf(static_cast<int>(p.from))] = static_cast<uint16_t>(p.to);
    expectCount("Shift_JIS-2004 cells without a mapping outside the known gaps", unmapped, 0);
    expectCount("characters outside the Basic Multilingual Plane", outsideBmp, 302);
    expectCount("two-point sequences", sequences, 25);
    expectCount("characters shown as the middle dot by range", inRangesCount, 164);
}

void buildUnicodeToSjis(Tables& t) {
    for (uint32_t u = 0; u < 0x80; ++u) t.unicodeToSjis[u] = static_cast<uint16_t>(u);
    for (uint32_t u = 0xFF61; u <= 0xFF9F; ++u) t.unicodeToSjis[u] = static_cast<uint16_t>(u - 0xFEC0);
    for (int i = 0; i < kRows * kColumns; ++i) {
        const uint16_t u = t.sjisToUnicode[i];
        if (u == 0 || u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F) || t.unicodeToSjis[u] != 0) continue;
        t.unicodeToSjis[u] = static_cast<uint16_t>(codeOf(i));
    }
    for (const Pair& p : kUnicodeAdditions) t.unicodeToSjis[p.from] = static_cast<uint16_t>(p.to);
}

void buildKana(const Jisx0213& jis, Tables& t) {
    for (int i = 0; i < 63; ++i) {
        const uint32_t form = kHalfWidthKanaForms[i];
        t.kha[i] = t.unicodeToSjis[form];
        // Either a composed character or a sequence that JIS X 0213 holds.
        auto compose = [&](uint32_t mark) -> uint16_t {
            if (uint32_t c = composeKana(form, mark)) return t.unicodeToSjis[c];
            return jis.codeOfSequence(form, mark);
        };
        t.kba[i] = compose(kVoicedMark);
        t.kpa[i] = compose(kSemiVoicedMark);
    }
    // The voiced and semi-voiced marks stand alone as their spacing forms.
    t.kha[0xDE - 0xA1] = 0x814A;
    t.kha[0xDF - 0xA1] = 0x814B;
    // I and E with the voiced mark give the voiced WI and WE.
    t.kba[0xB2 - 0xA1] = t.unicodeToSjis[composeKana(0x30F0, kVoicedMark)];
    t.kba[0xB4 - 0xA1] = t.unicodeToSjis[composeKana(0x30F1, kVoicedMark)];
    // WA with the semi-voiced mark gives the same as with the voiced one.
    t.kpa[0xDC - 0xA1] = t.kba[0xDC - 0xA1];
    for (int i = 0; i < 63; ++i)
        if (t.kha[i] == 0) fail("a half-width katakana without its full-width form");
    expectCount("voiced half-width katakana",
                static_cast<int>(std::count_if(t.kba.begin(), t.kba.end(), [](uint16_t v) { return v != 0; })), 25);
    expectCount("semi-voiced half-width katakana",
                static_cast<int>(std::count_if(t.kpa.begin(), t.kpa.end(), [](uint16_t v) { return v != 0; })), 14);
}

// Sets each entry; one that the converters give already means they no longer
// are what these tables were built from.
template <size_t N, class Index>
void depart(std::vector<uint16_t>& table, const Pair (&entries)[N], Index index) {
    for (const Pair& p : entries) {
        uint16_t& slot = table[static_cast<size_t>(index(p.from))];
        if (slot == p.to) fail("a departure that the converters give already");
        slot = static_cast<uint16_t>(p.to);
    }
}

void buildX0212(const Jisx0213& jis, Tables& t) {
    Decoder eucjp("EUC-JP");
    int mapped = 0;
    for (int row = 0x31; row <= 0x6D; ++row) {
        for (int cell = 0x21; cell <= 0x7D; ++cell) {
            const Sequence s = eucjp.decode({0x8F, static_cast<uint8_t>(row | 0x80), static_cast<uint8_t>(cell | 0x80)});
            uint16_t entry = 0;
            if (s.size() == 1) {
                ++mapped;
                entry = jis.codeOfPoint[s[0]];
            }
            t.x0212[(row - 0x31) * 93 + (cell - 0x21)] = entry;
        }
    }
    // The 5801 kanji less row 0x30 (94) and cell 0x7E (60).
    expectCount("JIS X 0212 kanji", mapped, 5647);
    depart(t.x0212, kX0212Entries, [](uint32_t c) { return ((c >> 8) - 0x31) * 93 + ((c & 0xFF) - 0x21); });
}

void buildCp932(const Jisx0213& jis, Tables& t) {
    Decoder cp932("CP932");
    auto sjisOf = [&](int code) -> uint16_t {
        const Sequence s = cp932.decode({static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF)});
        return s.size() == 1 && s[0] < 0x110000 ? jis.codeOfPoint[s[0]] : 0;
    };
    // The rows of NEC symbols map through the Unicode table, where the
    // summation sign finds the Greek capital sigma.
    for (int i = 0; i < 13; ++i) {
        const Sequence s = cp932.decode({0x87, static_cast<uint8_t>(0x90 + i)});
        if (s.size() != 1 || s[0] > 0xFFFF) fail("code page 932 row 13 is not what it should be");
        else t.cp932Win[i] = t.unicodeToSjis[s[0]];
    }
    auto fill = [&](std::vector<uint16_t>& table, int lead) {
        for (size_t i = 0; i < table.size(); ++i) {
            const int l = lead + static_cast<int>(i / 188), c = static_cast<int>(i % 188);
            table[i] = sjisOf(l << 8 | (c < 63 ? 0x40 + c : 0x41 + c));
        }
    };
    fill(t.cp932Nec, 0xED);
    fill(t.cp932Ibm, 0xFA);
    auto indexFrom = [](uint32_t lead) {
        return [lead](uint32_t code) {
            const uint32_t trail = code & 0xFF;
            return ((code >> 8) - lead) * 188 + (trail - 0x40) - (trail > 0x7E ? 1 : 0);
        };
    };
    depart(t.cp932Nec, kCp932NecEntries, indexFrom(0xED));
    depart(t.cp932Ibm, kCp932IbmEntries, indexFrom(0xFA));
}

// ---- output ----

class Writer {
public:
    void line(const std::string& text) { out += text + "\n"; }

    void table(const char* declaration, const std::vector<uint16_t>& values, size_t rowLength,
               const char* (*rowComment)(size_t row, char* buffer) = nullptr) {
        out += declaration;
        out += " = {\n";
        for (size_t i = 0; i < values.size(); ++i) {
            if (i % rowLength == 0 && rowComment != nullptr) {
                char buffer[64];
                out += "    // ";
                out += rowComment(i / rowLength, buffer);
                out += "\n";
            }
            if (i % 12 == 0 || i % rowLength == 0) out += "   ";
            char item[16];
            std::snprintf(item, sizeof item, " 0x%04X,", values[i]);
            out += item;
            if (i % 12 == 11 || i % rowLength == rowLength - 1 || i + 1 == values.size()) out += "\n";
        }
        out += "};\n\n";
    }

    void bytes(const char* declaration, const std::vector<uint32_t>& values, const char* format) {
        out += declaration;
        out += " = {";
        for (size_t i = 0; i < values.size(); ++i) {
            if (i % 16 == 0) out += "\n   ";
            char item[24];
            std::snprintf(item, sizeof item, format, values[i]);
            out += " ";
            out += item;
            out += ",";
        }
        out += "\n};\n\n";
    }

    const std::string& text() const { return out; }

private:
    std::string out;
};

std::string render(const Tables& t) {
    Writer w;
    w.line("// Generated by tools/CodeTableGenerator.cpp from the C library's iconv converters; do not edit.");
    w.line("// Rerun the generator (target gen_code_tables) to change it; a test compares the two.");
    w.line("#include \"font/CodeTables.h\"");
    w.line("");
    w.line("namespace dalvent {");
    w.line("");
    w.table("const uint16_t tb_sjis_to_unicode[kSjisRows * kSjisColumns]", t.sjisToUnicode, kColumns,
            [](size_t row, char* buffer) -> const char* {
                std::snprintf(buffer, 64, "lead 0x%02X", leadOfRow(static_cast<int>(row)));
                return buffer;
            });
    w.line("namespace {");
    w.line("");
    bool present[256] = {};
    for (int page = 0; page < 256; ++page) {
        std::vector<uint16_t> values(t.unicodeToSjis.begin() + page * 256, t.unicodeToSjis.begin() + page * 256 + 256);
        present[page] = std::any_of(values.begin(), values.end(), [](uint16_t v) { return v != 0; });
        // U+0000 maps to 0 and still needs its page.
        if (page == 0) present[page] = true;
        if (!present[page]) continue;
        char declaration[64];
        std::snprintf(declaration, sizeof declaration, "const uint16_t tb_s%02x[256]", page);
        w.table(declaration, values, 256);
    }
    w.line("}  // namespace");
    w.line("");
    std::string pages = "const uint16_t* const tb_unicode_to_sjis[256] = {";
    for (int page = 0; page < 256; ++page) {
        if (page % 8 == 0) pages += "\n   ";
        char item[24];
        if (present[page]) std::snprintf(item, sizeof item, " tb_s%02x,", page);
        else std::snprintf(item, sizeof item, " nullptr,");
        pages += item;
    }
    w.line(pages + "\n};\n");
    w.table("const uint16_t tb_x0201_kha[kHalfWidthKana]", t.kha, 63);
    w.table("const uint16_t tb_x0201_kba[kHalfWidthKana]", t.kba, 63);
    w.table("const uint16_t tb_x0201_kpa[kHalfWidthKana]", t.kpa, 63);
    w.table("const uint16_t tb_x0212_to_sjis[kX0212Rows * kX0212Cells]", t.x0212, 93,
            [](size_t row, char* buffer) -> const char* {
                std::snprintf(buffer, 64, "row 0x%02X", static_cast<int>(0x31 + row));
                return buffer;
            });
    w.table("const uint16_t tb_cp932_win[kCp932Win]", t.cp932Win, 13);
    w.table("const uint16_t tb_cp932_nec[kCp932Nec]", t.cp932Nec, 188);
    w.table("const uint16_t tb_cp932_ibm[kCp932Ibm]", t.cp932Ibm, 188);

    std::vector<uint32_t> trailing(256);
    for (uint32_t b = 0; b < 256; ++b) trailing[b] = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : 5;
    w.bytes("const uint8_t tb_utf_bytes[256]", trailing, "%u");
    w.bytes("const uint32_t tb_utf_offsets[6]", {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u},
            "0x%08X");
    w.bytes("const uint8_t tb_utf_first_byte_mark[7]", {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC}, "0x%02X");
    w.bytes("const uint8_t tb_utf_byte_indicator[6]", {0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC}, "0x%02X");
    w.bytes("const uint8_t tb_utf_byte_indicator_test[6]", {0x80, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE}, "0x%02X");
    w.line("}  // namespace dalvent");
    return w.text();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_code_tables <output file>\n");
        return 2;
    }
    Jisx0213 jis;
    {
        Decoder sjis("SHIFT_JISX0213");
        for (int i = 0; i < kRows * kColumns; ++i) {
            const int code = codeOf(i);
            jis.decoded[i] = sjis.decode({static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF)});
        }
        for (const Pair& p : kJisx0213Points) jis.decoded[indexOf(static_cast<int>(p.from))] = {p.to};
        for (int i = kRows * kColumns - 1; i >= 0; --i)
            if (jis.decoded[i].size() == 1 && jis.decoded[i][0] < 0x110000)
                jis.codeOfPoint[jis.decoded[i][0]] = static_cast<uint16_t>(codeOf(i));
    }
    if (failed) return 1;
    Tables t;
    buildSjisToUnicode(jis, t);
    buildUnicodeToSjis(t);
    buildKana(jis, t);
    buildX0212(jis, t);
    buildCp932(jis, t);
    if (failed) return 1;

    const std::string text = render(t);
    FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "gen_code_tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
