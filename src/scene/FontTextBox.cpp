/*
 * Lays out marked-up text in a box of fWidth by fHeight, with wrapping, alignment, palette colours
 * and inserted variables. putText converts the string, putTextCore resolves its "$" escapes into a
 * flat unit list with line ends and colour marks, and the horizontal or vertical drawing walks
 * that list. Both directions share measureRun, which cuts lines into stretches that fit, and
 * place, which registers the glyphs. A pass may run twice, first without drawing to learn the
 * extent for alignment. The quads wait in the font manager until its draw is called.
 */
#include "src/scene/FontTextBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

using _sSerial::_sColor8;

namespace {

// May not begin a line: closing punctuation, small kana, the long vowel mark.
constexpr uint16_t kLineHead[] = {
    0x0029, 0x002C, 0x002E, 0x2019, 0x201D, 0x2025, 0x2026, 0x226B, 0x3001, 0x3002, 0x3009, 0x300B,
    0x300D, 0x300F, 0x3011, 0x3015, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085,
    0x3087, 0x309B, 0x309C, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7,
    0x30FC, 0xFF01, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF5E,
};
// May not end a line: opening brackets.
constexpr uint16_t kLineEnd[] = {
    0x0025, 0x0028, 0x2018, 0x201C, 0x226A, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0xFF08, 0xFF3B, 0xFF5B,
};

// A binary search, so the tables above must stay in ascending order; an entry added out of order
// could be missed.
template <size_t N>
bool inTable(const uint16_t (&table)[N], uint16_t c) {
    const uint16_t* it = std::lower_bound(std::begin(table), std::end(table), c);
    return it != std::end(table) && *it == c;
}

bool isDigit(uint16_t c) { return c >= '0' && c <= '9'; }

int hexValue(uint16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Not a hex digit; 0 is a valid value and cannot serve as the failure mark.
    return -1;
}

constexpr uint32_t kTextMax = _sFontTextBox::kTextMax;
constexpr uint32_t kLineMax = _sFontTextBox::kLineMax;

// The processed text and its line starts, filled within bounds: the final
// line break, the closing 0 and a second 0 always have room, and text that
// does not fit ends the text. The second 0 stops a walk whose colour pair
// took the closing 0 as its entry (a unit 1 just before the end).
struct Processed {
    uint16_t text[kTextMax];
    uint32_t n = 0;
    // These point into text of the same object, so a copied Processed would still refer to the
    // original's units.
    uint16_t* lines[kLineMax];
    // Finished lines. The entry at this index is the start of the line in progress.
    uint32_t lineCount = 0;

    Processed() { lines[0] = text; }
    // The 3 units held back are the final line break and the two closing zeros. If kTextMax were
    // 100, the last single unit would go in at n = 96.
    bool fits(uint32_t units) const { return n + units + 3 <= kTextMax; }
    bool put(uint16_t u) {
        if (!fits(1)) return false;
        text[n++] = u;
        return true;
    }
    bool pair(uint16_t entry) {
        // Checked for both units at once, so a mark is not stored without its entry.
        if (!fits(2)) return false;
        text[n++] = _sFontTextBox::kCOLOR_MARK;
        text[n++] = entry;
        return true;
    }
    bool lineBreak() {
        // Leaves a table entry for the endLine that finish may still add. If kLineMax were 10,
        // breaks would stop at 8 lines and finish would write the last entry, index 9.
        if (!fits(1) || lineCount + 2 >= kLineMax) return false;
        endLine();
        return true;
    }
    void endLine() {
        text[n++] = _sFontTextBox::kLINE_END;
        lines[++lineCount] = text + n;
    }
    // With closeLine the line in progress is finished; without, it is left
    // out of the line table.
    void finish(bool closeLine) {
        if (closeLine) endLine();
        text[n] = 0;
        text[n + 1] = 0;
    }
};

// The printf conversion of a variable: "%", the format's flag characters,
// digits (at most three in a row) and ".", and the type's letter.
void buildConversion(char* out, const char* format, char letter) {
    // Format "05" with letter 'd' gives "%05d", and "1234" gives "%123d". Dropping letters and "*"
    // keeps the conversion to the one argument that is passed.
    size_t o = 0;
    out[o++] = '%';
    int run = 0;
    for (const char* f = format; *f != 0; ++f) {
        const char c = *f;
        if (c >= '0' && c <= '9') {
            if (++run > 3) continue;
        } else {
            // Any other character restarts the count, so width and precision can have three digits
            // each, as in "123.456".
            run = 0;
            if (std::strchr("-+ #.", c) == nullptr) continue;
        }
        out[o++] = c;
    }
    out[o++] = letter;
    out[o] = 0;
}

// Inserts "," before each group of three digits from the right, after any
// leading blanks and one sign, when the rest is all digits.
uint32_t groupDigits(uint16_t* units, uint32_t n) {
    // "-1234567" becomes "-1,234,567". Text with anything but digits after the sign, such as
    // "12.50", is returned unchanged.
    if (n <= 3) return n;
    uint32_t i = 0;
    while (i < n && units[i] == ' ') ++i;
    if (i < n && (units[i] == '+' || units[i] == '-')) ++i;
    for (uint32_t k = i; k < n; ++k)
        if (!isDigit(units[k])) return n;
    uint16_t out[_sFontTextBox::kGroupMax];
    uint32_t o = 0;
    auto emit = [&](uint16_t u) {
        if (o < _sFontTextBox::kGroupMax) out[o++] = u;
    };
    for (uint32_t k = 0; k < i; ++k) emit(units[k]);
    const uint32_t digits = n - i;
    for (uint32_t k = 0; k < digits; ++k) {
        // A comma goes in wherever a multiple of three digits remains. With 7 digits that is
        // before the second digit, 6 left, and the fifth, 3 left.
        if (k > 0 && (digits - k) % 3 == 0) emit(',');
        emit(units[i + k]);
    }
    // Written back over the input, so the caller's array must have room for the commas too.
    std::memcpy(units, out, o * sizeof *out);
    return o;
}

// Applies the flag letters in a fixed order, whatever their order in the text. The leading ':'
// falls to the default case.
void applyFlags(uint16_t* units, uint32_t* n, const char* flags) {
    bool group = false, upper = false, lower = false, wide = false;
    for (const char* f = flags; *f != 0; ++f) {
        switch (*f) {
        case 'C': case 'c': group = true; break;
        case 'U': case 'u': upper = true; break;
        case 'L': case 'l': lower = true; break;
        case 'Z': case 'z': wide = true; break;
        default: break;
        }
    }
    // Grouping runs before widening, because full-width digits would no longer pass isDigit; the
    // commas it adds are then widened as well.
    if (group) *n = groupDigits(units, *n);
    for (uint32_t k = 0; k < *n; ++k) {
        uint16_t& u = units[k];
        if (upper && u >= 'a' && u <= 'z') u = static_cast<uint16_t>(u - 'a' + 'A');
        if (lower && u >= 'A' && u <= 'Z') u = static_cast<uint16_t>(u - 'A' + 'a');
        // The full-width forms lie 0xFEE0 above ASCII: 'A' 0x41 becomes 0xFF21.
        if (wide && (isDigit(u) || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '+' || u == ',' ||
                     u == '-' || u == '.'))
            u = static_cast<uint16_t>(u + 0xFEE0);
    }
}

// The variable printed, converted and flagged, into the processed text with
// its line breaks; false when the text is full.
bool insertVariable(Processed& out, const _sFontDef::Variant& v, const char* format, const char* flags) {
    // Enough for the format putTextCore passes: 14 characters at most, plus "%", the letter and
    // the terminator.
    char conversion[24];
    char printed[_sFontTextBox::kPrintMax];
    int r = -1;
    switch (v.type) {
    case _sFontDef::kTYPE_SIGNED_INTEGER:
        buildConversion(conversion, format, 'd');
        r = std::snprintf(printed, sizeof printed, conversion, static_cast<int>(v.value.s));
        break;
    case _sFontDef::kTYPE_UNSIGNED_INTEGER:
        buildConversion(conversion, format, 'u');
        r = std::snprintf(printed, sizeof printed, conversion, static_cast<unsigned>(v.value.u));
        break;
    case _sFontDef::kTYPE_FLOAT:
        buildConversion(conversion, format, 'f');
        r = std::snprintf(printed, sizeof printed, conversion, static_cast<double>(v.value.f));
        break;
    case _sFontDef::kTYPE_STRING:
        buildConversion(conversion, format, 's');
        r = std::snprintf(printed, sizeof printed, conversion, v.value.str != nullptr ? v.value.str : "");
        break;
    default:
        // An unknown type prints nothing but does not end the text.
        return true;
    }
    // After a failed print the array may hold anything, so it is made an empty string.
    if (r < 0) printed[0] = 0;

    uint16_t units[_sFontTextBox::kPrintMax];
    // The printed bytes go through the program's encoding, as string variables are stored in it.
    uint32_t n = _sFont::convertString(units, _sFontTextBox::kPrintMax, printed, _sFontTextBox::kPrintMax);
    applyFlags(units, &n, flags);
    for (uint32_t k = 0; k < n; ++k) {
        const uint16_t u = units[k];
        bool ok;
        // Of the escapes, a variable's value can use just the line break; others are copied as
        // plain characters. The flags have run already, so 'U' yields "$N", which still breaks,
        // while 'Z' widens the letter and the pair is printed.
        if (u == '$' && k + 1 < n && (units[k + 1] == 'n' || units[k + 1] == 'N')) {
            ok = out.lineBreak();
            ++k;
        } else if (u == '\n') {
            ok = out.lineBreak();
        } else {
            ok = out.put(u);
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// All palette entries start white, so colour escapes have no visible effect until the table is
// filled.
_sFontTextBox::_sFontTextBox(_sFontManager* manager, unsigned long databaseIndex, bool kinsoku, bool vertical)
    : _sFont(manager, databaseIndex, vertical), bKinsoku(kinsoku) {
    for (auto& entry : colorTable)
        for (auto& c : entry) c = _sColor8::white;
}

bool _sFontTextBox::isKinsokuLineHead(unsigned short c) { return inTable(kLineHead, c); }

bool _sFontTextBox::isKinsokuLineEnd(unsigned short c) { return inTable(kLineEnd, c); }

void _sFontTextBox::putText(const char* text) {
    unsigned short units[kTextMax];
    convertString(units, kTextMax, text, kTextMax * 2);
    putTextCore(units);
}

// Scans the text once and appends to out. Each append can report that the space is used up, which
// ends the scan; what was stored up to there is still drawn.
void _sFontTextBox::putTextCore(const unsigned short* text) {
    static const unsigned short kEmpty[1] = {0};
    const unsigned short* s = text != nullptr ? text : kEmpty;
    Processed out;
    bool closeLine = true;
    for (;;) {
        const uint16_t c = s[0];
        if (c == 0) break;
        if (c == '\r' || c == '\n') {
            // Without this a closing carriage return would add an empty line, since finish closes
            // the last line itself.
            if (c == '\r' && s[1] == 0) break;  // the final line break ends it
            // A "\r\n" pair counts as one break.
            s += (c == '\r' && s[1] == '\n') ? 2 : 1;
            if (!out.lineBreak()) break;
            continue;
        }
        if (c != '$') {
            if (!out.put(c)) break;
            ++s;
            continue;
        }
        const uint16_t d = s[1];
        // A lone "$" at the very end is dropped.
        if (d == 0) break;
        if (d == '$') {
            if (!out.put('$')) break;
            s += 2;
        } else if (d == 'N' || d == 'n') {
            if (!out.lineBreak()) break;
            s += 2;
        } else if (d == 'C' || d == 'c') {
            const uint16_t e = s[2];
            if (e == 0) {
                // The marker takes the final line break as its entry.
                out.put(kCOLOR_MARK);
                break;
            }
            const int value = hexValue(e);
            if (!out.pair(static_cast<uint16_t>(value >= 0 ? value : 0))) break;
            // "$cA" selects entry 10 and uses three units. "$cx" selects entry 0 and uses two, so
            // the "x" is printed.
            s += value >= 0 ? 3 : 2;
        } else if (d == '[') {
            const unsigned short* q = s + 2;
            uint64_t number = 0;
            uint32_t digits = 0;
            while (digits < 15 && isDigit(*q)) {
                number = number * 10 + (*q++ - '0');
                ++digits;
            }
            char format[15] = {};
            char flags[16] = {};
            // "$[2:05:c]" gives number 2, format "05" and flags ":c"; a signed value of 1234 then
            // prints as "01234" and is grouped to "01,234".
            if (digits < 15 && *q == ':') {
                ++q;
                for (uint32_t k = 0; k < 14 && *q != 0 && *q != ']' && *q != ':' && *q < 0x80; ++k)
                    format[k] = static_cast<char>(*q++);
                // The ':' that ends the format is the first flag character.
                if (*q == ':')
                    for (uint32_t k = 0; k < 15 && *q != 0 && *q != ']' && *q < 0x80; ++k)
                        flags[k] = static_cast<char>(*q++);
            }
            // Steps over the unit that stopped the scan, normally the "]", but not over the end of
            // the text.
            if (*q != 0) ++q;
            s = q;
            if (digits == 0) {
                // An escape without a number ends the text, and the line it stands on is not
                // drawn.
                closeLine = false;
                break;
            }
            // Without variables the escape vanishes and the text goes on.
            if (pVariant == nullptr || ulVariantNumber == 0) continue;
            // A number past the table takes the last variable: with 3 of them, "$[9]" prints index
            // 2.
            const uint32_t index =
                number < ulVariantNumber ? static_cast<uint32_t>(number) : ulVariantNumber - 1;
            if (!insertVariable(out, pVariant[index], format, flags)) break;
        } else {
            // An unknown escape is skipped together with its letter.
            s += 2;
        }
    }
    out.finish(closeLine);
    if (bVertical)
        drawText_Vertical(out.lines, out.lineCount);
    else
        drawText_Horizontal(out.lines, out.lineCount);
}

// One stretch of a line that fits the box: where it ends, its extent, and
// whether that is the line's end or the text's (a line without its end).
struct _sFontTextBox::Run {
    // First unit not in the stretch: the line end, the closing 0, or the character that opens the
    // next stretch.
    const unsigned short* end;
    float extent;
    bool lineEnd;
    bool textEnd;
};

// Takes units from p until the next advance would pass limit. It uses getNextCharOffset plus
// space, the same step the drawing makes, so measured and drawn extents agree.
_sFontTextBox::Run _sFontTextBox::measureRun(const unsigned short* p, float limit, float space) const {
    float extent = 0.0f;
    bool overhang = false;
    uint32_t taken = 0;
    const unsigned short* prev = nullptr;
    float prevAdvance = 0.0f;
    const unsigned short* q = p;
    for (;;) {
        const uint16_t c = *q;
        if (c == 0) return {q, extent, false, true};
        if (c == kLINE_END) return {q, extent, true, false};
        if (c == kCOLOR_MARK) {
            // A colour mark and its entry take no space. Both are skipped together, since the
            // entry's value could look like a control unit.
            q += 2;
            continue;
        }
        const float a = getNextCharOffset(c) + space;
        // A stretch takes at least one character, or a character wider
        // than the box would never be laid out.
        const bool take = extent + a <= limit || taken == 0;
        // One closing mark per stretch may stick out of the box. With limit 100 and advances of
        // 30, three characters fit; a fourth that is a full stop still joins, for an extent of
        // 120.
        const bool hang = !take && bKinsoku && !overhang && isKinsokuLineHead(c);
        if (take || hang) {
            overhang = overhang || hang;
            extent += a;
            prev = q;
            prevAdvance = a;
            ++taken;
            ++q;
            continue;
        }
        // An opening bracket moves to the next stretch, unless it would
        // leave this one empty.
        if (bKinsoku && taken >= 2 && isKinsokuLineEnd(*prev)) {
            q = prev;
            // The bracket's own advance is taken back, so that centred and right-aligned stretches
            // use the extent really drawn.
            extent -= prevAdvance;
        }
        return {q, extent, false, false};
    }
}

void _sFontTextBox::setPalette(uint32_t entry) {
    // An entry outside the table keeps the colours in force.
    if (entry >= kPaletteNumber) return;
    for (int i = 0; i < 4; ++i) color[i] = colorTable[entry][i];
}

float _sFontTextBox::place(unsigned short c, float x, float y, bool world) {
    // fX and fY are the box origin during a pass, but registerCharacter reads them as the pen, so
    // they are lent out and put back.
    const float keepX = fX, keepY = fY;
    fX = x;
    fY = y;
    const float advance = world ? registerCharacter3D(c) : registerCharacter(c);
    fX = keepX;
    fY = keepY;
    // Adds the character to the manager's count; with a count of 0 its draw would skip the quads.
    if (pFontManager != nullptr) pFontManager->appendCharacter(c);
    return advance;
}

// Walks all lines from the top and reports the height used through total. With draw false it
// changes no colours and registers nothing, so it can serve as a measurement.
_sFontTextBox::Pass _sFontTextBox::horizontalPass(unsigned short** lines, unsigned long lineCount, bool draw,
                                                  float start, float* total) {
    const bool world = pFontManager != nullptr && pFontManager->ulTransformKind == 0;
    const float sx = fScaleX, sy = fScaleY;
    const float lineStep = (getMaxHeight() + sy * fSpaceY) * (world ? -1.0f : 1.0f);
    // Remainder 0 is left, 1 centre, 2 right; the quotient used by drawText_Horizontal picks the
    // row.
    const uint32_t column = ulAlign % 3;
    float offset = 0.0f;
    *total = 0.0f;
    for (unsigned long i = 0; i < lineCount; ++i) {
        const unsigned short* p = lines[i];
        for (;;) {
            const Run run = measureRun(p, fWidth, sx * fSpaceX);
            // The stretch ran into the closing 0 without a line end; it is not drawn and the pass
            // is over.
            if (run.textEnd) {
                *total = offset;
                return Pass::Done;
            }
            // In screen form, a box 100 high with lines of 30 and no spacing takes lines at 0, 30
            // and 60; the next would need 120 and stops the pass.
            if (getMaxHeight() + offset > fHeight) return Pass::Stopped;
            if (draw) {
                // With width 200 and extent 120, centred text starts at 40 and right-aligned text
                // at 80.
                float x = column == 1 ? (fWidth - run.extent) * 0.5f : column == 2 ? fWidth - run.extent : 0.0f;
                for (const unsigned short* q = p; q < run.end; ++q) {
                    if (*q == kCOLOR_MARK) {
                        // The colour stays in force over wrapped stretches and later lines until
                        // the next mark.
                        setPalette(*++q);
                        continue;
                    }
                    x += place(*q, fX + x, fY + start + offset, world) + sx * fSpaceX;
                }
            }
            // An empty line also moves on by a full step, which is how blank lines keep their
            // height.
            offset += lineStep;
            if (run.lineEnd) break;
            // A wrapped line continues from where its last stretch ended.
            p = run.end;
        }
    }
    *total = offset;
    return Pass::Done;
}

void _sFontTextBox::drawText_Horizontal(unsigned short** lines, unsigned long lineCount) {
    if (lines == nullptr) return;
    const bool world = pFontManager != nullptr && pFontManager->ulTransformKind == 0;
    const uint32_t row = ulAlign / 3;
    float start = 0.0f, total = 0.0f;
    // Top-aligned text needs no measurement. If the text does not fit, the first pass is stopped
    // and start stays 0, so it begins at the top.
    if (row != 0 && horizontalPass(lines, lineCount, false, 0.0f, &total) == Pass::Done) {
        // Height 100 and total 60 give 20 for the middle and 40 for the bottom. In world form
        // total is -60, and the results are -20 and -40.
        if (row == 1) start = world ? -(fHeight + total) * 0.5f : (fHeight - total) * 0.5f;
        if (row == 2) start = world ? -(fHeight + total) : fHeight - total;
    }
    // Text starts in palette entry 0, not in the colours left by the previous call.
    setPalette(0);
    horizontalPass(lines, lineCount, true, start, &total);
}

_sFontTextBox::Pass _sFontTextBox::verticalPass(unsigned short** lines, unsigned long lineCount, bool draw,
                                                float start, float* remaining) {
    const bool world = pFontManager != nullptr && pFontManager->ulTransformKind == 0;
    const float sx = fScaleX, sy = fScaleY;
    // Columns advance across the lines, so the spacing here is fSpaceX, while fSpaceY goes between
    // the characters of a column.
    const float columnWidth = getMaxHeight() + sx * fSpaceX;
    const float down = world ? -1.0f : 1.0f;
    const uint32_t along = ulAlign % 3;
    // Columns run from the right edge to the left. A vertical glyph grows left from its position,
    // so the first one starts at the full width.
    float colX = fWidth;
    *remaining = colX;
    for (unsigned long i = 0; i < lineCount; ++i) {
        const unsigned short* p = lines[i];
        for (;;) {
            const Run run = measureRun(p, fHeight, sy * fSpaceY);
            if (run.textEnd) {
                *remaining = colX;
                return Pass::Done;
            }
            // With width 100 and columns of 30, columns stand at 100, 70 and 40; a fourth would
            // reach below 0 and stops the pass.
            if (colX - columnWidth < 0.0f) return Pass::Stopped;
            if (draw) {
                float pos = along == 1 ? (fHeight - run.extent) * 0.5f : along == 2 ? fHeight - run.extent : 0.0f;
                // The offset along the column takes the sign of the y direction, as do the steps
                // below.
                pos *= down;
                for (const unsigned short* q = p; q < run.end; ++q) {
                    if (*q == kCOLOR_MARK) {
                        setPalette(*++q);
                        continue;
                    }
                    pos += (place(*q, fX + start + colX, fY + pos, world) + sy * fSpaceY) * down;
                }
            }
            colX -= columnWidth;
            if (run.lineEnd) break;
            p = run.end;
        }
    }
    *remaining = colX;
    return Pass::Done;
}

void _sFontTextBox::drawText_Vertical(unsigned short** lines, unsigned long lineCount) {
    if (lines == nullptr) return;
    const uint32_t row = ulAlign / 3;
    float start = 0.0f, remaining = 0.0f;
    if (row != 0 && verticalPass(lines, lineCount, false, 0.0f, &remaining) == Pass::Done) {
        // The width left over moves the columns left: with 40 remaining, 20 centres them and 40
        // puts them at the left edge. Row 0 stays at the right.
        if (row == 1) start = -remaining * 0.5f;
        if (row == 2) start = -remaining;
    }
    setPalette(0);
    verticalPass(lines, lineCount, true, start, &remaining);
}
