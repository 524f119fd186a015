// The menu framework's text back end. Items and pages never draw
// themselves: they hand their texts to the current engine, TCL_DRAW::m_this.
// TclStandardDraw puts them on the engine's text overlay.
#pragma once

#include "servicemenu/tcl/TclLocator.h"

enum TCL_TEXT_ALIGN : int {
    TCL_TEXT_ALIGN_LEFT = 0,     // the locator is the first cell
    TCL_TEXT_ALIGN_CENTER = 1,   // centred on the screen width
    TCL_TEXT_ALIGN_RIGHT = 2,    // ends just before the locator
    TCL_TEXT_ALIGN_TITLE = 3,    // centred, as titles and guides ask
};

// Colour words, 0xRRGGBBAA.
constexpr unsigned long kTCL_COLOR_WHITE = 0xffffffffUL;
constexpr unsigned long kTCL_COLOR_GREY = 0x808080ffUL;

class TCL_DRAW {
public:
    // The framework's screen, in cells.
    static constexpr int kSCREEN_WIDTH = 53;
    static constexpr int kSCREEN_HEIGHT = 24;

    // The new engine becomes the current one.
    TCL_DRAW();
    // No engine is current afterwards.
    virtual ~TCL_DRAW();
    TCL_DRAW(const TCL_DRAW&) = delete;
    TCL_DRAW& operator=(const TCL_DRAW&) = delete;

    virtual void Init(long mode);
    virtual void Init(long mode, int width, int height);
    virtual long IsVertical();
    virtual int GetTextWidth(const char* text);
    virtual void DrawText(int column, int row, unsigned long colour, const char* text);
    virtual void DrawText(const TCL_LOCATOR& at, const char* text, unsigned long colour, TCL_TEXT_ALIGN align,
                          unsigned long option);
    virtual void DrawLine(int x0, int y0, int x1, int y1, unsigned long colour);
    virtual void DrawRectangle(int x0, int y0, int x1, int y1, unsigned long colour);
    virtual void DrawRectangle(const TCL_LOCATOR& at, const char* text, unsigned long colour);
    virtual int GetCharaSizeX();
    virtual int GetCharaSizeY();

    void SetBlink(long blink) { m_blink = blink; }
    // Copies in without its tabs; with blink set, what lies between a tab and
    // the next is blanked. out must hold strlen(in) + 1 characters.
    void GetTextString(char* out, const char* in) const;
    // Where a text of that alignment starts.
    TCL_LOCATOR GetTextLocator(const TCL_LOCATOR& at, const char* text, TCL_TEXT_ALIGN align) const;

    int GetScreenWidth() const { return m_width; }
    int GetScreenHeight() const { return m_height; }

    static TCL_DRAW* m_this;

protected:
    long m_blink = 0;
    int m_width = kSCREEN_WIDTH;
    int m_height = kSCREEN_HEIGHT;
    long m_vertical = 0;   // a screen on its side; never set here
};

class TclStandardDraw : public TCL_DRAW {
public:
    void DrawText(int column, int row, unsigned long colour, const char* text) override;
    // Align and option are ignored: every text starts at the locator's cell.
    void DrawText(const TCL_LOCATOR& at, const char* text, unsigned long colour, TCL_TEXT_ALIGN align,
                  unsigned long option) override;
    void DrawLine(int x0, int y0, int x1, int y1, unsigned long colour) override;
    void DrawRectangle(int x0, int y0, int x1, int y1, unsigned long colour) override;
    void DrawRectangle(const TCL_LOCATOR& at, const char* text, unsigned long colour) override;
    virtual void init(long mode);
    virtual void init(long mode, int width, int height);

    // White stays white; every other colour word is the overlay's black.
    void DrawTextFunc(int column, int row, const char* text, unsigned long colour);
};
