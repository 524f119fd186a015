// The standard draw engine against the text overlay: the calls it makes to
// _sFix::putPlain (cell, colour index, text as given), caught at link time
// (this program is linked with --wrap for that one function).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servicemenu/tcl/TclDraw.h"
#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"
#include "servicemenu/tcl/TclTest.h"
#include "src/system/Fix.h"

namespace {

// One caught call. The defaulted comparison takes in all four fields, so comparing two vectors of
// these checks the order of the calls as well as their values.
struct Put {
    long column;
    long row;
    uint32_t colour;
    std::string text;
    bool operator==(const Put&) const = default;
};

// Global because the wrapper below is a free function that cannot reach the fixture; SetUp empties
// it for each test.
std::vector<Put> g_puts;

}  // namespace

// The linker sends calls of putPlain to the symbol with this __wrap_ prefix. The rest of the name
// is the mangled signature (two longs, the nested enum, a const char pointer), so a change to
// putPlain's parameters needs a new name here and in the --wrap option.
extern "C" void __wrap__ZN5_sFix8putPlainEllNS_14FIX_COLOR_TYPEEPKc(long column, long row,
                                                                     _sFix::FIX_COLOR_TYPE colour,
                                                                     const char* text) {
    // A std::string may not be built from a null pointer, so null gets a visible marker that would
    // fail the comparison.
    g_puts.push_back({column, row, static_cast<uint32_t>(colour), text != nullptr ? text : "<null>"});
}

namespace {

void PrintTo(const Put& p, std::ostream* os) {
    *os << p.column << "," << p.row << " colour " << p.colour << " \"" << p.text << "\"";
}

class TclStandardDrawTest : public ::testing::Test {
protected:
    void SetUp() override { g_puts.clear(); }
    // Constructing the engine is enough to make it the current one, as the first check below
    // shows; the menu test relies on that and never hands it over.
    TclStandardDraw draw;
};

TEST_F(TclStandardDrawTest, TextsGoToTheOverlayLeftAligned) {
    EXPECT_EQ(TCL_DRAW::m_this, &draw);
    draw.DrawText(3, 4, kTCL_COLOR_WHITE, "WHITE");
    draw.DrawText(3, 5, kTCL_COLOR_GREY, "GREY");
    // Right alignment does not move the column, and a colour one below 0xffffffff already gives
    // index 0, the same as grey.
    draw.DrawText(TCL_LOCATOR(30, 6), "RIGHT", 0xfffffffeUL, TCL_TEXT_ALIGN_RIGHT, 9);
    draw.DrawText(TCL_LOCATOR(0, 7), "CENTRE", kTCL_COLOR_WHITE, TCL_TEXT_ALIGN_TITLE, 0);
    draw.DrawText(TCL_LOCATOR(1, 8), "A\tB%d\t", 0, TCL_TEXT_ALIGN_LEFT, 0);
    draw.DrawTextFunc(-2, 40, "OFF SCREEN", kTCL_COLOR_WHITE);
    // From here on no call may leave a put: null text, lines, rectangles (even one with a caption)
    // and both forms of init.
    draw.DrawText(0, 0, kTCL_COLOR_WHITE, nullptr);
    draw.DrawLine(0, 0, 10, 10, kTCL_COLOR_WHITE);
    draw.DrawRectangle(0, 0, 10, 10, kTCL_COLOR_WHITE);
    draw.DrawRectangle(TCL_LOCATOR(1, 1), "BOX", kTCL_COLOR_WHITE);
    draw.init(0);
    draw.init(0, 640, 480);
    EXPECT_EQ(g_puts, (std::vector<Put>{
                          {3, 4, 7, "WHITE"},
                          {3, 5, 0, "GREY"},
                          {30, 6, 0, "RIGHT"},
                          {0, 7, 7, "CENTRE"},
                          {1, 8, 0, "A\tB%d\t"},
                          {-2, 40, 7, "OFF SCREEN"},
                      }));
}

TEST_F(TclStandardDrawTest, MenuOnTheOverlay) {
    TCL_TEST test;
    TCL_MENU menu;
    TCL_TITLE_ITEM title("GAME TEST MENU");
    TCL_LINK_ITEM input("INPUT TEST", nullptr);
    TCL_LINK_ITEM output("OUTPUT TEST", nullptr);
    TCL_GUIDE_ITEM guide("SELECT WITH SERVICE BUTTON", 0, 0, 1);
    output.SetDisabled(1);
    for (TCL_ITEM* item : {static_cast<TCL_ITEM*>(&title), static_cast<TCL_ITEM*>(&input),
                           static_cast<TCL_ITEM*>(&output), static_cast<TCL_ITEM*>(&guide)})
        menu.AddItem(item);
    // Index 0 is the title, yet the arrow is expected on INPUT TEST, the first item that can be
    // chosen.
    menu.SetCursor(0);
    test.AddMenu(&menu);
    test.OnTick(0);
    TCL_LOCATOR end = test.OnRender(TCL_LOCATOR(10, 3));
    EXPECT_EQ(g_puts, (std::vector<Put>{
                          {10, 3, 7, "GAME TEST MENU"},
                          {10, 5, 7, "->INPUT TEST"},
                          {10, 6, 0, "  OUTPUT TEST"},
                          {13, 24, 7, "SELECT WITH SERVICE BUTTON"},
                      }));
    // One past the guide's row, 24.
    EXPECT_EQ(end.row, 25);
}

}  // namespace
