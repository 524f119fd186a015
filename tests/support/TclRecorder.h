// Recording back ends for the text-menu framework: a draw engine that keeps
// every text by cell with its colour, align and option (and every line and
// rectangle), and a sound back end that keeps every call.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "servicemenu/tcl/TclDraw.h"
#include "servicemenu/tcl/TclSound.h"
#include "servicemenu/tcl/TclTest.h"

namespace testsupport {

struct DrawnText {
    int column;
    int row;
    unsigned long colour;
    TCL_TEXT_ALIGN align;
    unsigned long option;
    std::string text;
    bool located;   // drawn through the locator form
};

struct DrawnShape {
    enum Kind { LINE, RECTANGLE, TEXT_RECTANGLE };
    Kind kind;
    int x0, y0, x1, y1;   // the locator's cell in x0, y0 for TEXT_RECTANGLE
    unsigned long colour;
    std::string text;
};

class RecordingDraw : public TCL_DRAW {
public:
    void DrawText(int column, int row, unsigned long colour, const char* text) override;
    void DrawText(const TCL_LOCATOR& at, const char* text, unsigned long colour, TCL_TEXT_ALIGN align,
                  unsigned long option) override;
    void DrawLine(int x0, int y0, int x1, int y1, unsigned long colour) override;
    void DrawRectangle(int x0, int y0, int x1, int y1, unsigned long colour) override;
    void DrawRectangle(const TCL_LOCATOR& at, const char* text, unsigned long colour) override;

    // A screen on its side, which the program itself never sets up.
    void setVertical(long vertical) { m_vertical = vertical; }
    // A screen of another size in the engine's units, as other engines have.
    void setScreen(int width, int height) {
        m_width = width;
        m_height = height;
    }
    void clear();
    // The texts in drawing order, each as "column,row:text".
    std::vector<std::string> cells() const;
    // The last text drawn at that cell, or null.
    const DrawnText* at(int column, int row) const;

    std::vector<DrawnText> texts;
    std::vector<DrawnShape> shapes;
};

// The stack's top menu rendered from the cell (0, 0) into a cleared draw:
// every text row with its colour.
std::vector<std::pair<std::string, unsigned long>> renderRows(TCL_TEST& test, RecordingDraw& draw);
// Whether a rendered row holds text.
bool rendered(TCL_TEST& test, RecordingDraw& draw, const std::string& text);
// The colour of the first rendered row holding text, or 0 when none does.
unsigned long renderedColour(TCL_TEST& test, RecordingDraw& draw, const std::string& text);

class RecordingSound : public TCL_SOUND {
public:
    void Init() override;
    void Exit() override;
    void* CreateBuffer(TclSoundConfig* config, TclSoundData* data) override;
    int DestroyBuffer(void* buffer) override;
    int PlaySound(void* buffer, long loop) override;
    int StopSound(void* buffer) override;
    void SetOutputRoute(void* buffer, unsigned long a, unsigned long b, unsigned long c) override;
    void SetOutputLevel(void* buffer, unsigned long a, unsigned long b, unsigned long c) override;
    int CanPlaySound() override;

    // Each call with its arguments; buffers are named "buffer" when they
    // are the one CreateBuffer handed out, else "other".
    std::vector<std::string> calls;
    int result = 1;   // what the int operations answer

private:
    const char* nameOf(void* buffer) const;
    char buffer_ = 0;
};

}  // namespace testsupport
