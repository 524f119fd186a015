// _sFontTextBox: a font that lays a whole text out in a box. It reads the
// text's escapes (colour changes, line breaks, variables printed from a
// table of typed values), breaks lines at the box edge, optionally under
// the Japanese line-breaking rules (kinsoku), aligns the lines and registers
// every character with its font manager. A vertical font lays out columns
// from right to left.
//
// Escapes: "$$" a "$"; "$N" or "$n" a line break; "$C" and a hex digit a
// palette entry (another character: entry 0, the character kept); "$[n]",
// "$[n:format]", "$[n:format:flags]" variable n printed with "%" + format +
// d, u, f or s by its type, flags C (digit grouping), U, L, Z (full width);
// "\r\n", "\r", "\n" line breaks. Any other "$x" is dropped.
//
//     _sFontTextBox box(&manager, 0, true, false);
//     box.fWidth = 320; box.ulAlign = 4;   // centred both ways
//     box.pVariant = values; box.ulVariantNumber = 2;
//     box.putText("Score $C2$[0::C]$C0 points");
#pragma once

#include <cstdint>

#include "src/scene/Font.h"
#include "src/scene/FontDef.h"

class _sFontTextBox : public _sFont {
public:
    // The processed text in units (with its terminator) and its line starts.
    static constexpr uint32_t kTextMax = 1024;
    static constexpr uint32_t kLineMax = 1024;
    static constexpr uint32_t kPaletteNumber = 16;
    // A printed variable in bytes, and digits grouped with their commas.
    static constexpr uint32_t kPrintMax = 512;
    static constexpr uint32_t kGroupMax = 32;
    // In the processed text: the palette pair's marker and the line end.
    static constexpr uint16_t kCOLOR_MARK = 1;
    static constexpr uint16_t kLINE_END = 0x000A;

    _sFontTextBox(_sFontManager* manager, unsigned long databaseIndex, bool kinsoku, bool vertical);

    // Converts text by _idEncoding (at most 1023 units) and lays it out.
    void putText(const char* text);
    void putTextCore(const unsigned short* text);
    void drawText_Horizontal(unsigned short** lines, unsigned long lineCount);
    void drawText_Vertical(unsigned short** lines, unsigned long lineCount);
    static bool isKinsokuLineHead(unsigned short c);
    static bool isKinsokuLineEnd(unsigned short c);

    // Entry 0 is the colour at the start of every text.
    _sSerial::_sColor8 colorTable[kPaletteNumber][4];
    // Row (code / 3) and column (code % 3) alignment, 0 to 8.
    uint32_t ulAlign = 0;
    float fWidth = 200.0f;
    float fHeight = 200.0f;
    // Extra gaps, scaled by fScaleX and fScaleY.
    float fSpaceX = 0.0f;
    float fSpaceY = 0.0f;
    bool bKinsoku;
    const _sFontDef::Variant* pVariant = nullptr;
    uint32_t ulVariantNumber = 0;

private:
    struct Run;
    enum class Pass { Done, Stopped };

    Run measureRun(const unsigned short* p, float limit, float space) const;
    void setPalette(uint32_t entry);
    // Registers one character at (x, y) and appends it to the buffer; the
    // advance.
    float place(unsigned short c, float x, float y, bool world);
    Pass horizontalPass(unsigned short** lines, unsigned long lineCount, bool draw, float start, float* total);
    Pass verticalPass(unsigned short** lines, unsigned long lineCount, bool draw, float start, float* remaining);
};
