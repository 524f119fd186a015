/*
 * Turns menu texts into characters on the engine's overlay. The base class is a silent engine that
 * draws nothing and reports zero sizes, but it holds the screen size and the helpers for blinking
 * and alignment. The standard engine overrides the drawing and sends both text forms through one
 * function, which picks the overlay colour.
 */
#include "servicemenu/tcl/TclDraw.h"

#include <cstdint>
#include <cstring>

#include "src/system/Fix.h"

TCL_DRAW* TCL_DRAW::m_this = nullptr;

TCL_DRAW::TCL_DRAW() { m_this = this; }

TCL_DRAW::~TCL_DRAW() { m_this = nullptr; }

void TCL_DRAW::Init(long) {}

void TCL_DRAW::Init(long, int, int) {}

long TCL_DRAW::IsVertical() { return m_vertical; }

int TCL_DRAW::GetTextWidth(const char*) { return 0; }

void TCL_DRAW::DrawText(int, int, unsigned long, const char*) {}

void TCL_DRAW::DrawText(const TCL_LOCATOR&, const char*, unsigned long, TCL_TEXT_ALIGN, unsigned long) {}

void TCL_DRAW::DrawLine(int, int, int, int, unsigned long) {}

void TCL_DRAW::DrawRectangle(int, int, int, int, unsigned long) {}

void TCL_DRAW::DrawRectangle(const TCL_LOCATOR&, const char*, unsigned long) {}

int TCL_DRAW::GetCharaSizeX() { return 0; }

int TCL_DRAW::GetCharaSizeY() { return 0; }

// A tab flips the blank state and is itself dropped. With blink set, "A<tab>BC<tab>D" gives "A",
// two blanks and "D"; without it, "ABCD". A tab without a partner blanks the rest, and a null
// input gives an empty text.
void TCL_DRAW::GetTextString(char* out, const char* in) const {
    if (out == nullptr) return;
    char* o = out;
    if (in != nullptr) {
        bool blank = false;
        for (const char* p = in; *p != '\0'; ++p) {
            if (*p == '\t') {
                if (m_blink) blank = !blank;
                continue;
            }
            *o++ = blank ? ' ' : *p;
        }
    }
    *o = '\0';
}

TCL_LOCATOR TCL_DRAW::GetTextLocator(const TCL_LOCATOR& at, const char* text, TCL_TEXT_ALIGN align) const {
    int length = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
    TCL_LOCATOR start(at);
    switch (align) {
    case TCL_TEXT_ALIGN_CENTER:
    case TCL_TEXT_ALIGN_TITLE:
        // The caller's column is ignored and only the row is kept. Both halves round down: 11
        // characters on 53 cells start at 53 / 2 - 11 / 2 = 26 - 5 = 21.
        start.column = (m_vertical ? m_height : m_width) / 2 - length / 2;
        break;
    case TCL_TEXT_ALIGN_RIGHT:
        // With the locator at column 40, 5 characters start at 35 and fill cells 35 to 39.
        start.column = at.column - length;
        break;
    default:
        break;
    }
    return start;
}

void TclStandardDraw::DrawText(int column, int row, unsigned long colour, const char* text) {
    DrawTextFunc(column, row, text, colour);
}

void TclStandardDraw::DrawText(const TCL_LOCATOR& at, const char* text, unsigned long colour, TCL_TEXT_ALIGN,
                               unsigned long) {
    DrawTextFunc(at.column, at.row, text, colour);
}

void TclStandardDraw::DrawLine(int, int, int, int, unsigned long) {}

void TclStandardDraw::DrawRectangle(int, int, int, int, unsigned long) {}

void TclStandardDraw::DrawRectangle(const TCL_LOCATOR&, const char*, unsigned long) {}

void TclStandardDraw::init(long) {}

void TclStandardDraw::init(long, int, int) {}

void TclStandardDraw::DrawTextFunc(int column, int row, const char* text, unsigned long colour) {
    if (text == nullptr) return;
    constexpr uint32_t kOverlayBlack = 0;
    constexpr uint32_t kOverlayWhite = 7;
    // The whole word must match, alpha included. Grey therefore becomes index 0, which is how the
    // text of a disabled item arrives here.
    uint32_t index = colour == kTCL_COLOR_WHITE ? kOverlayWhite : kOverlayBlack;
    _sFix::putPlain(column, row, static_cast<_sFix::FIX_COLOR_TYPE>(index), text);
}
