// The draw and sound back ends' base behaviour: the current instance, the
// tab and blink handling, where aligned texts start, the empty defaults.
#include "servicemenu/tcl/TclDraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servicemenu/tcl/TclSound.h"
#include "tests/support/TclRecorder.h"

namespace {

using testsupport::RecordingDraw;
using testsupport::RecordingSound;

// Adds nothing to the base class, so the calls below run the base's own bodies.
struct BareDraw : TCL_DRAW {};
struct BareSound : TCL_SOUND {};

// Construction puts an engine into the static m_this and destruction clears it. The scopes are
// nested so that the newer engine goes first, while the older one is still alive.
TEST(TclDraw, NewestEngineIsCurrentUntilItGoes) {
    // Holds only if no engine from an earlier test in this process is still alive, since m_this is
    // static.
    EXPECT_EQ(TCL_DRAW::m_this, nullptr);
    {
        BareDraw first;
        EXPECT_EQ(TCL_DRAW::m_this, &first);
        {
            RecordingDraw second;
            EXPECT_EQ(TCL_DRAW::m_this, &second);
        }
        // first is still alive here, yet it does not become current again: the engine that goes
        // leaves null behind and does not restore its predecessor.
        EXPECT_EQ(TCL_DRAW::m_this, nullptr);
    }
    EXPECT_EQ(TCL_DRAW::m_this, nullptr);
}

TEST(TclDraw, BaseDefaults) {
    BareDraw draw;
    // The calls down to the expectations pass simply by returning; the base accepts them without a
    // real back end.
    draw.Init(0);
    draw.Init(0, 640, 480);
    draw.DrawText(1, 2, kTCL_COLOR_WHITE, "X");
    draw.DrawText(TCL_LOCATOR(1, 2), "X", kTCL_COLOR_WHITE, TCL_TEXT_ALIGN_LEFT, 0);
    draw.DrawLine(0, 0, 1, 1, 0);
    draw.DrawRectangle(0, 0, 1, 1, 0);
    draw.DrawRectangle(TCL_LOCATOR(), "X", 0);
    EXPECT_EQ(draw.IsVertical(), 0);
    EXPECT_EQ(draw.GetTextWidth("ABC"), 0);
    EXPECT_EQ(draw.GetCharaSizeX(), 0);
    EXPECT_EQ(draw.GetCharaSizeY(), 0);
    // The base reports a screen of 53 columns by 24 rows. The alignment table below works from
    // these two numbers.
    EXPECT_EQ(draw.GetScreenWidth(), 53);
    EXPECT_EQ(draw.GetScreenHeight(), 24);
}

// Each tab opens or closes a blinking section and is dropped from the result. With blink set,
// characters inside an open section become blanks, so the text after it keeps its column.
TEST(TclDraw, TextStringDropsTabsAndBlanksWhenBlinking) {
    struct Case {
        const char* in;
        long blink;
        const char* out;
    };
    const Case cases[] = {
        {"ON\tBLINK\tOFF", 0, "ONBLINKOFF"},
        {"ON\tBLINK\tOFF", 1, "ON     OFF"},
        {"\tA\tB\tC\tD", 1, " B D"},
        {"A\tBC", 1, "A  "},   // an open tab blanks to the end
        {"\t\t", 1, ""},
        {"PLAIN", 1, "PLAIN"},
        {"", 0, ""},
    };
    RecordingDraw draw;
    for (const Case& c : cases) {
        draw.SetBlink(c.blink);
        // The result is no longer than the input, because a character gives one cell and a tab
        // gives none. The '#' fill makes a wrongly skipped cell visible in the comparison.
        std::vector<char> out(std::string(c.in).size() + 1, '#');
        draw.GetTextString(out.data(), c.in);
        EXPECT_EQ(std::string(out.data()), c.out) << c.in << " " << c.blink;
    }
}

TEST(TclDraw, TextLocatorTable) {
    struct Case {
        long vertical;
        int column;
        const char* text;
        TCL_TEXT_ALIGN align;
        int start;
    };
    // Centred and title texts ignore the given column: 53 / 2 - 10 / 2 = 26 - 5 = 21, and 11
    // characters also give 21 because the halves are rounded down. Vertical uses 24 / 2 - 5 = 7.
    // Right alignment ends at the column, 30 - 10 = 20, and an unknown alignment is treated as
    // left.
    const Case cases[] = {
        {0, 5, "0123456789", TCL_TEXT_ALIGN_LEFT, 5},
        {0, 5, "0123456789", TCL_TEXT_ALIGN_CENTER, 21},
        {0, 5, "0123456789", TCL_TEXT_ALIGN_TITLE, 21},
        {0, 5, "01234567890", TCL_TEXT_ALIGN_CENTER, 21},
        {0, 30, "0123456789", TCL_TEXT_ALIGN_RIGHT, 20},
        {0, 5, "", TCL_TEXT_ALIGN_CENTER, 26},
        {0, 5, "0123456789", static_cast<TCL_TEXT_ALIGN>(9), 5},
        {1, 5, "0123456789", TCL_TEXT_ALIGN_CENTER, 7},   // the height across
        {1, 30, "0123456789", TCL_TEXT_ALIGN_RIGHT, 20},
    };
    RecordingDraw draw;
    for (const Case& c : cases) {
        draw.setVertical(c.vertical);
        TCL_LOCATOR start = draw.GetTextLocator(TCL_LOCATOR(c.column, 7), c.text, c.align);
        EXPECT_EQ(start.column, c.start) << c.text << " " << c.align << " " << c.vertical;
        EXPECT_EQ(start.row, 7);
    }
}

// The operators work in place and return a reference to the left operand, so an expression such as
// a + b changes a.
TEST(TclLocator, ArithmeticChangesTheLeftOperand) {
    TCL_LOCATOR a(3, 4), b(1, 2);
    TCL_LOCATOR& sum = a + b;
    EXPECT_EQ(&sum, &a);
    EXPECT_EQ(a.column, 4);
    EXPECT_EQ(a.row, 6);
    (a - b) - b;
    // Two subtractions of (1, 2) from (4, 6) leave (2, 2), which shows that the chained form keeps
    // working on a.
    EXPECT_EQ(a.column, 2);
    EXPECT_EQ(a.row, 2);
    EXPECT_EQ(b.column, 1);
    EXPECT_EQ(&a.Move(-2, 5), &a);
    EXPECT_EQ(a.row, 7);
    a.Locate(10, 3);
    TCL_LOCATOR c = a;
    EXPECT_EQ(c.column, 10);
    EXPECT_EQ(TCL_LOCATOR().row, 0);
}

// The base class plays nothing: its handles are null and its results 0, and it takes null buffers.
// The recorder then shows that calls made through m_this reach the derived back end.
TEST(TclSound, NoneUntilABackEndIsMade) {
    EXPECT_EQ(TCL_SOUND::m_this, nullptr);
    {
        BareSound sound;
        EXPECT_EQ(TCL_SOUND::m_this, &sound);
        sound.Init();
        sound.Exit();
        EXPECT_EQ(sound.CreateBuffer(nullptr, nullptr), nullptr);
        EXPECT_EQ(sound.DestroyBuffer(nullptr), 0);
        EXPECT_EQ(sound.PlaySound(nullptr, 1), 0);
        EXPECT_EQ(sound.StopSound(nullptr), 0);
        sound.SetOutputRoute(nullptr, 1, 2, 3);
        sound.SetOutputLevel(nullptr, 1, 2, 3);
        EXPECT_EQ(sound.CanPlaySound(), 0);
    }
    EXPECT_EQ(TCL_SOUND::m_this, nullptr);

    RecordingSound recorder;
    TCL_SOUND* current = TCL_SOUND::m_this;
    // Fatal, because the calls below go through this pointer.
    ASSERT_EQ(current, &recorder);
    void* buffer = current->CreateBuffer(nullptr, nullptr);
    EXPECT_EQ(current->PlaySound(buffer, 1), 1);
    current->SetOutputLevel(buffer, 0, 127, 127);
    current->StopSound(buffer);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"CreateBuffer", "PlaySound buffer 1",
                                                         "SetOutputLevel buffer 0 127 127", "StopSound buffer"}));
}

}  // namespace
