// dalvent::CodeUtils: conversions of characters and strings between
// Shift_JIS-2004 (with half-width katakana), EUC-JP (with the three-byte
// forms for JIS X 0213 plane 2 and JIS X 0212), JIS row and cell codes, the
// code page 932 extensions, UCS-2 (16-bit units; UTF-16 for the UTF-8
// functions) and UTF-8. Stateless: any thread may call any function.
//
// A code is 16 bits: a single byte is its value, a double-byte Shift_JIS or
// EUC character lead × 256 + trail, a JIS code row × 256 + cell.
//
// The zero-terminated conversions take the output capacity in elements
// (bytes, or units for UCS-2 output). A character is written only when it
// and the terminator fit; the output is terminated whenever size ≥ 1; the
// result is the number of elements before the terminator, or -1 when the
// input did not fit (or size ≤ 0). A character without a counterpart is
// written as one zero element, counted, and the conversion goes on.
#pragma once

#include <cstdint>

namespace dalvent {

class CodeUtils {
public:
    // Bytes (units) before the terminator; 0 for null.
    static int strlen(const char* text);
    static int wstrlen(const unsigned short* units);
    // Copy with the terminator; both pointers must be valid.
    static char* strcpy(char* destination, const char* text);
    static unsigned short* wstrcpy(unsigned short* destination, const unsigned short* units);

    // Lead byte 0x81-0x9F or 0xE0-0xFC and trail byte 0x40-0x7E or 0x80-0xFC.
    static bool isSJIS(unsigned short code);
    // The character at bytes and, through length, the bytes it takes (1 or
    // 2). Half-width katakana come back as full-width codes, composed with a
    // following voiced or semi-voiced mark where there is a composed form. 0
    // at the end of the text, also for a lead byte right before it.
    static unsigned short getSJIS(const unsigned char* bytes, int* length);
    // One byte for a code below 0x100, else two (high byte first); -1 for
    // null.
    static int setMultiByte(char* destination, unsigned short code);

    static unsigned short convertCharSJIStoUCS2(unsigned short code);
    static unsigned short convertCharUCS2toSJIS(unsigned short code);
    // The Shift_JIS-2004 arithmetic; plane (when not null) gets 1 or 2. Codes
    // that are not Shift_JIS give whatever the arithmetic gives.
    static unsigned short convertCharSJIStoJIS(unsigned short code, int* plane);
    // Any plane other than 2 is plane 1; 0 where plane 2 has no Shift_JIS row.
    static unsigned short convertCharJIStoSJIS(unsigned short code, int plane);
    // A JIS X 0212 kanji (rows 0x31-0x6D, cells 0x21-0x7D), else 0.
    static unsigned short convertCharX0212toSJIS(unsigned short code);

    static int convertStrSJIStoEUC(char* destination, const char* text, int size);
    static int convertStrEUCtoSJIS(char* destination, const char* text, int size);
    static int convertStrSJIStoUCS2(unsigned short* destination, const char* text, int size);
    static int convertStrUCS2toSJIS(char* destination, const unsigned short* units, int size);
    static int convertStrCP932toSJIS(char* destination, const char* text, int size);

    // Counted: no terminator is read or written. Decodes sequences of up to
    // six bytes (surrogate pairs above U+FFFF) while input remains and the
    // output has room; stops silently at a malformed or truncated sequence, a
    // value above U+10FFFF or a full output. Returns BYTES written.
    static int decodeStrUTF8toUCS2(unsigned short* destination, const char* text, int textBytes,
                                   unsigned int destinationBytes);
    // A high surrogate is joined with whatever unit follows it (and dropped as
    // the last unit); stops when the next character does not fit. Returns the
    // bytes written.
    static int encodeStrUCS2toUTF8(char* destination, const unsigned short* units, int unitCount,
                                   unsigned int destinationBytes);
};

}  // namespace dalvent
