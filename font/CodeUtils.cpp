/*
 * Converts text between Shift_JIS, EUC-JP, JIS codes and Unicode, one character at a time. The
 * zero-terminated string conversions share one loop, convert, which pulls codes from a reader and
 * pushes them into an Output that guards the capacity and the terminator. Shift_JIS strings are
 * read through getSJIS, so half-width katakana are already full-width codes when a later step sees
 * them. The two UTF-8 functions stand apart, with counted input and output.
 */
#include "font/CodeUtils.h"

#include "font/CodeTables.h"

namespace dalvent {

namespace {

// The gap from 0xA0 to 0xDF holds the half-width katakana, so no byte is both a lead byte and a
// katakana.
bool isLeadByte(unsigned int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrailByte(unsigned int b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
bool isHalfWidthKana(unsigned int b) { return b >= 0xA1 && b <= 0xDF; }

// A zero-terminated output of `size` elements: a character goes in only when
// it and the terminator fit.
template <class T>
class Output {
public:
    Output(T* destination, int size) : destination(destination), size(size) {}

    bool put(const unsigned int* elements, int k) {
        // Equal counts as full, since one element is held back for the terminator: with size 4 and
        // 2 elements written, 1 more fits and 2 do not. Thus count stays below size, which lets
        // end and overflow write at destination[count].
        if (count + k >= size) return false;
        for (int i = 0; i < k; ++i) destination[count + i] = static_cast<T>(elements[i]);
        count += k;
        return true;
    }
    bool put(unsigned int element) { return put(&element, 1); }
    // Byte output: one byte below 0x100, else high byte first.
    bool putCode(unsigned int code) {
        // 0x82A0 goes out as 0x82, 0xA0 in one put, so a full output never ends in half a
        // character.
        const unsigned int bytes[2] = {code >> 8, code & 0xFF};
        return code < 0x100 ? put(code) : put(bytes, 2);
    }

    int end() {
        destination[count] = 0;
        return count;
    }
    int overflow() {
        destination[count] = 0;
        return -1;
    }

private:
    T* destination;
    int size;
    int count = 0;
};

// Runs a conversion over the characters of the input: next(&code) gives the
// next character's output code (false at the end of the input), write(out,
// code) writes it (false when it did not fit).
template <class T, class Next, class Write>
int convert(T* destination, int size, Next next, Write write) {
    // Turned away before the Output exists, because end and overflow write a terminator without
    // checking for room.
    if (size <= 0 || destination == nullptr) return -1;
    Output<T> out(destination, size);
    unsigned int code = 0;
    // Only a false from next ends the input; a code of 0 that comes with true is written like any
    // other.
    while (next(&code))
        if (!write(out, code)) return out.overflow();
    return out.end();
}

// The Shift_JIS characters of a text, read with getSJIS.
class SjisReader {
public:
    explicit SjisReader(const char* text) : p(reinterpret_cast<const unsigned char*>(text)) {}
    bool next(unsigned int* code) {
        if (p == nullptr) return false;
        int length = 1;
        *code = CodeUtils::getSJIS(p, &length);
        // This steps over the terminator too, so next must not be called again after it has
        // returned false. convert stops there.
        p += length;
        return *code != 0;
    }

private:
    const unsigned char* p;
};

}  // namespace

int CodeUtils::strlen(const char* text) {
    if (text == nullptr) return 0;
    int n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

int CodeUtils::wstrlen(const unsigned short* units) {
    if (units == nullptr) return 0;
    int n = 0;
    while (units[n] != 0) ++n;
    return n;
}

char* CodeUtils::strcpy(char* destination, const char* text) {
    int i = 0;
    do {
        destination[i] = text[i];
    } while (text[i++] != '\0');
    return destination;
}

unsigned short* CodeUtils::wstrcpy(unsigned short* destination, const unsigned short* units) {
    int i = 0;
    do {
        destination[i] = units[i];
    } while (units[i++] != 0);
    return destination;
}

bool CodeUtils::isSJIS(unsigned short code) { return isLeadByte(code >> 8) && isTrailByte(code & 0xFF); }

unsigned short CodeUtils::getSJIS(const unsigned char* bytes, int* length) {
    int dummy = 0;
    int& n = length != nullptr ? *length : dummy;
    // Set before every return, so a caller that advances by the length moves at least one byte.
    n = 1;
    if (bytes == nullptr) return 0;
    const unsigned int b0 = bytes[0];
    if (isHalfWidthKana(b0)) {
        const unsigned int b1 = bytes[1];
        const uint16_t* composed = b1 == 0xDE ? tb_x0201_kba : b1 == 0xDF ? tb_x0201_kpa : nullptr;
        // A mark with no composed form stays a character of its own, instead
        // of a 0 that would end the text.
        if (composed != nullptr && composed[b0 - 0xA1] != 0) {
            n = 2;
            return composed[b0 - 0xA1];
        }
        return tb_x0201_kha[b0 - 0xA1];
    }
    if (isLeadByte(b0)) {
        const unsigned int b1 = bytes[1];
        // The length stays 1, so the terminator is not swallowed as a trail byte. Any other second
        // byte is taken as it comes, without the range test of isSJIS.
        if (b1 == 0) return 0;
        n = 2;
        return static_cast<unsigned short>(b0 << 8 | b1);
    }
    return static_cast<unsigned short>(b0);
}

int CodeUtils::setMultiByte(char* destination, unsigned short code) {
    if (destination == nullptr) return -1;
    if (code < 0x100) {
        destination[0] = static_cast<char>(code);
        return 1;
    }
    destination[0] = static_cast<char>(code >> 8);
    destination[1] = static_cast<char>(code & 0xFF);
    return 2;
}

unsigned short CodeUtils::convertCharSJIStoUCS2(unsigned short code) {
    if (code <= 0x7F) return code;
    // The two ranges run in parallel: 0xA1 becomes U+FF61 and 0xDF becomes U+FF9F.
    if (isHalfWidthKana(code)) return static_cast<unsigned short>(code + 0xFEC0);
    const unsigned int lead = code >> 8, trail = code & 0xFF;
    if (!isLeadByte(lead) || !isTrailByte(trail)) return 0;
    // Closes the gaps in both ranges: lead 0xE0 takes row 31, right after 0x9F, and trail 0x80
    // takes column 63, right after 0x7E. 0x82A0 has row 1 and column 95, so entry 283.
    const unsigned int row = lead <= 0x9F ? lead - 0x81 : lead - 0xC1;
    const unsigned int column = trail <= 0x7E ? trail - 0x40 : trail - 0x41;
    return tb_sjis_to_unicode[row * kSjisColumns + column];
}

unsigned short CodeUtils::convertCharUCS2toSJIS(unsigned short code) {
    const uint16_t* page = tb_unicode_to_sjis[code >> 8];
    return page != nullptr ? page[code & 0xFF] : 0;
}

unsigned short CodeUtils::convertCharSJIStoJIS(unsigned short code, int* plane) {
    const int lead = code >> 8, trail = code & 0xFF;
    if (plane != nullptr) *plane = lead < 0xF0 ? 1 : 2;
    // Row bases of the plane-2 leads 0xF0 to 0xF4, for trails up to 0x9E and
    // from 0x9F.
    static const int kPlane2Base[5][2] = {{0x81, 0x84}, {0x82, 0x82}, {0x83, 0x86}, {0x87, 0x87}, {0x88, 0xE7}};
    // Two JIS rows share a lead byte, and the trail tells which one is meant. 0x82A0 has an upper
    // trail, so its row is 2 * 17 + 2 = 0x24 and its cell 0x9F - 0x7D = 0x22, together 0x2422.
    const bool upper = trail >= 0x9F;
    int base = lead;
    // Plane-2 rows do not follow the lead in order, so the lead is swapped for one from which the
    // common formula yields the right row: 0xF0 with an upper trail takes 0x84 and gets row 0x28.
    // From 0xF5 on the rows are regular and a subtraction is enough.
    if (lead >= 0xF0 && lead <= 0xF4) base = kPlane2Base[lead - 0xF0][upper ? 1 : 0];
    else if (lead >= 0xF5) base = lead - 0x0D;
    const int row = 2 * (base <= 0x9F ? base - 0x71 : base - 0xB1) + 1 + (upper ? 1 : 0);
    // With the unused 0x7F taken out, trails 0x40 to 0x9E become cells 0x21 to 0x7E, and 0x9F
    // starts again at 0x21.
    const int t = trail >= 0x80 ? trail - 1 : trail;
    const int cell = t < 0x9E ? t - 0x1F : t - 0x7D;
    return static_cast<unsigned short>(row * 256 + cell);
}

unsigned short CodeUtils::convertCharJIStoSJIS(unsigned short code, int plane) {
    int row = code >> 8;
    const int cell = code & 0xFF;
    // Moves the plane-2 rows to consecutive numbers from 0x7F up, which the arithmetic below turns
    // into leads from 0xF0. Each offset is even, so the row stays odd or even as the choice of
    // trail needs: row 0x28 becomes 0x80, lead 0xF0 with an upper trail.
    if (plane == 2) {
        switch (row) {
            case 0x21: case 0x23: case 0x24: case 0x25: row += 0x5E; break;
            case 0x28: case 0x2C: case 0x2D: case 0x2E: case 0x2F: row += 0x58; break;
            default:
                if (row <= 0x6D) return 0;
                row += 0x1A;
        }
    }
    // Arithmetic shift: rows below 0x21 round down as well.
    int lead = ((row - 0x21) >> 1) + 0x81;
    // Leads jump from 0x9F to 0xE0; row 0x5F would otherwise get 0xA0.
    if (lead >= 0xA0) lead += 0x40;
    int trail;
    if (row & 1) {
        trail = cell + 0x1F;
        // 0x7F is not a trail byte: cell 0x5F gives 0x7E, cell 0x60 gives 0x80.
        if (trail >= 0x7F) ++trail;
    } else {
        trail = cell + 0x7E;
    }
    return static_cast<unsigned short>(lead * 256 + trail);
}

unsigned short CodeUtils::convertCharX0212toSJIS(unsigned short code) {
    const int row = code >> 8, cell = code & 0xFF;
    if (row < 0x31 || row > 0x6D || cell < 0x21 || cell > 0x7D) return 0;
    return tb_x0212_to_sjis[(row - 0x31) * kX0212Cells + (cell - 0x21)];
}

int CodeUtils::convertStrSJIStoEUC(char* destination, const char* text, int size) {
    SjisReader in(text);
    return convert(
        destination, size, [&](unsigned int* code) { return in.next(code); },
        [](Output<char>& out, unsigned int code) {
            if (code <= 0x813F) return out.putCode(code);
            int plane = 1;
            // Setting the top bit of row and cell makes the EUC bytes: 0x82A0 is 0x2422 in JIS and
            // 0xA4A2 here.
            const unsigned int euc = convertCharSJIStoJIS(static_cast<unsigned short>(code), &plane) + 0x8080u;
            // A plane-2 character goes in whole or not at all.
            const unsigned int bytes[3] = {0x8F, (euc >> 8) & 0xFF, euc & 0xFF};
            return plane == 2 ? out.put(bytes, 3) : out.put(bytes + 1, 2);
        });
}

int CodeUtils::convertStrEUCtoSJIS(char* destination, const char* text, int size) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // Takes the next byte; false at the terminator, which is not passed.
    auto take = [&](unsigned int* b) {
        *b = *p;
        if (*b == 0) return false;
        ++p;
        return true;
    };
    return convert(
        destination, size,
        [&](unsigned int* code) {
            unsigned int b1 = 0, b2 = 0, b3 = 0;
            if (p == nullptr || !take(&b1)) return false;
            if (b1 == 0x8E) {
                // A sequence cut off by the terminator is dropped and ends the text normally, so
                // the result is the count so far and not -1.
                if (!take(&b2)) return false;
                *code = b2 | 0x80;
            } else if (b1 == 0x8F) {
                if (!take(&b2) || !take(&b3)) return false;
                // The two sets behind 0x8F do not clash: convertCharJIStoSJIS has no plane-2 place
                // for rows 0x31 to 0x6D, which are the second bytes 0xB1 to 0xED.
                const auto jis = static_cast<unsigned short>((b2 & 0x7F) << 8 | (b3 & 0x7F));
                *code = b2 >= 0xB1 && b2 <= 0xED ? convertCharX0212toSJIS(jis) : convertCharJIStoSJIS(jis, 2);
            } else if (b1 <= 0xA0) {
                *code = b1;
            } else {
                if (!take(&b2)) return false;
                *code = convertCharJIStoSJIS(static_cast<unsigned short>((b1 & 0x7F) << 8 | (b2 & 0x7F)), 1);
            }
            return true;
        },
        [](Output<char>& out, unsigned int code) { return out.putCode(code); });
}

int CodeUtils::convertStrSJIStoUCS2(unsigned short* destination, const char* text, int size) {
    SjisReader in(text);
    return convert(
        destination, size, [&](unsigned int* code) { return in.next(code); },
        [](Output<unsigned short>& out, unsigned int code) {
            return out.put(convertCharSJIStoUCS2(static_cast<unsigned short>(code)));
        });
}

int CodeUtils::convertStrUCS2toSJIS(char* destination, const unsigned short* units, int size) {
    const unsigned short* p = units;
    return convert(
        destination, size,
        [&](unsigned int* code) {
            // The end is judged by the input unit, not by the converted code, so a unit without a
            // counterpart does not cut the text short.
            if (p == nullptr || *p == 0) return false;
            *code = convertCharUCS2toSJIS(*p++);
            return true;
        },
        [](Output<char>& out, unsigned int code) { return out.putCode(code); });
}

int CodeUtils::convertStrCP932toSJIS(char* destination, const char* text, int size) {
    SjisReader in(text);
    return convert(
        destination, size, [&](unsigned int* code) { return in.next(code); },
        [](Output<char>& out, unsigned int code) {
            // 188 entries a lead byte, trail 0x7F skipped. A malformed trail
            // still lands inside the rows' table.
            auto index = [code](unsigned int lead) {
                const int trail = static_cast<int>(code & 0xFF);
                // 0xFA40 gives 0, and 0xFC4B gives 2 * 188 + 11 = 387, the last entry of its
                // table.
                return (static_cast<int>(code >> 8) - static_cast<int>(lead)) * 188 + (trail - 0x40) -
                       (trail > 0x7E ? 1 : 0);
            };
            if (code >= 0x8790 && code <= 0x879C) code = tb_cp932_win[code - 0x8790];
            else if (code >= 0xED40 && code <= 0xEEFC) code = tb_cp932_nec[index(0xED)];
            else if (code >= 0xFA40 && code <= 0xFC4B) code = tb_cp932_ibm[index(0xFA)];
            return out.putCode(code);
        });
}

int CodeUtils::decodeStrUTF8toUCS2(unsigned short* destination, const char* text, int textBytes,
                                   unsigned int destinationBytes) {
    if (destination == nullptr || text == nullptr || textBytes <= 0) return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const auto length = static_cast<unsigned int>(textBytes);
    const unsigned int units = destinationBytes / 2;
    unsigned int i = 0, out = 0;
    while (i < length && out < units) {
        const unsigned int lead = in[i];
        if (lead < 0x80) {
            destination[out++] = static_cast<unsigned short>(lead);
            ++i;
            continue;
        }
        const unsigned int n = tb_utf_bytes[lead];
        // The last trailing byte sits at i + n, so this check keeps the reads below inside the
        // input.
        if (i + n >= length) break;
        if ((lead & tb_utf_byte_indicator_test[n]) != tb_utf_byte_indicator[n]) break;
        uint32_t value = 0;
        bool wellFormed = true;
        for (unsigned int k = 0; k <= n; ++k) {
            const unsigned int b = in[i + k];
            if (k > 0 && (b & 0xC0) != 0x80) wellFormed = false;
            // The mark bits are summed along with the payload and taken off in one subtraction
            // afterwards. E3 81 82 adds up to 0xE50C2, its marks to 0xE2080, and the difference is
            // U+3042. Where a long sequence wraps around 32 bits, the unsigned subtraction undoes
            // it.
            value = (value << 6) + b;
        }
        if (!wellFormed) break;
        value -= tb_utf_offsets[n];
        if (value <= 0xFFFF) {
            destination[out++] = static_cast<unsigned short>(value);
        } else {
            // Both halves of a surrogate pair go in or neither does.
            if (value > 0x10FFFF || out + 2 > units) break;
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
            value -= 0x10000;
            destination[out++] = static_cast<unsigned short>(0xD800 + (value >> 10));
            destination[out++] = static_cast<unsigned short>(0xDC00 + (value & 0x3FF));
        }
        i += n + 1;
    }
    return static_cast<int>(out * 2);
}

int CodeUtils::encodeStrUCS2toUTF8(char* destination, const unsigned short* units, int unitCount,
                                   unsigned int destinationBytes) {
    if (destination == nullptr || units == nullptr || unitCount <= 0) return 0;
    const auto count = static_cast<unsigned int>(unitCount);
    unsigned int i = 0, out = 0;
    while (i < count) {
        uint32_t value = units[i++];
        if (value >= 0xD800 && value <= 0xDBFF) {
            if (i >= count) break;
            // 0x2400 is 0x10000 - 0xDC00, so one addition removes the low surrogate's base and
            // restores the 0x10000: 0xD83D, 0xDE00 gives 0xF400 + 0xDE00 + 0x2400 = 0x1F600.
            value = ((value - 0xD800) << 10) + units[i++] + 0x2400;
        }
        const unsigned int n = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
        if (n > destinationBytes - out) break;
        // Filled from the back, as the lowest six bits belong in the last byte. What is left of
        // value then goes under the lead byte's mark.
        for (unsigned int k = n - 1; k > 0; --k) {
            destination[out + k] = static_cast<char>(0x80 | (value & 0x3F));
            value >>= 6;
        }
        destination[out] = static_cast<char>(value | tb_utf_first_byte_mark[n]);
        out += n;
    }
    return static_cast<int>(out);
}

}  // namespace dalvent
