// Ticking and rendering allocate nothing: a full menu of every item kind,
// with a submenu going on and off the stack, for 1000 frames.
#include <gtest/gtest.h>

#include "runtime/platform/Platform.h"
#include "servicemenu/tcl/TclDraw.h"
#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"
#include "servicemenu/tcl/TclTest.h"

namespace {

// Counts the memory blocks taken while a menu stack runs. Building the menus, their items and the
// links between them is finished before the counting hook goes in, so the count covers the frame
// loop alone. The loop draws, feeds one key from a repeating list and draws again; the hook then
// comes off, and the counter it shares with the test must still be zero.
int g_blocks = 0;

// A zero or negative delta is passed over, so a block taken and given back within one frame still
// shows in the count.
void countBlock(int delta) {
    if (delta > 0) ++g_blocks;
}

TEST(TclAllocation, NoneWhileTickingAndRendering) {
    static const char* onOff[] = {"OFF", "ON", nullptr};
    unsigned char cost = 1, sound = 0;
    long lamp = 1;
    char version[] = "1.00";

    TclStandardDraw draw;
    TCL_TEST test;
    TCL_MENU menu, sub;
    TCL_TITLE_ITEM title("GAME TEST MENU", "SUBTITLE");
    TCL_LINK_ITEM open("OPEN", &sub);
    TCL_INTEGER_ITEM integer("%d CREDIT(S)", &cost, 1, 9);
    TCL_TOGGLE_ITEM toggle("SOUND ", &sound, onOff);
    TCL_STRING_ITEM string("VERSION ", version);
    TCL_BOOL_ITEM flag("LAMP ", &lamp, "ON", "OFF");
    TCL_GUIDE_ITEM guide("PRESS TEST BUTTON", 0);
    TCL_CURSOR_ITEM hidden("HIDDEN"), disabled("DISABLED");
    // Nine items go in ahead of these, and 9 + 23 = 32 fills the menu to its last place.
    TCL_CURSOR_ITEM fillers[23] = {
        TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"),
        TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"),
        TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"),
        TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"),
        TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"),
        TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F"), TCL_CURSOR_ITEM("F")};
    TCL_LINK_ITEM back("EXIT", nullptr);
    TCL_GUIDE_ITEM bottom("PRESS TEST BUTTON TO EXIT", 1, 0, 1);
    hidden.SetVisible(0);
    disabled.SetDisabled(1);
    for (TCL_ITEM* item : {static_cast<TCL_ITEM*>(&title), static_cast<TCL_ITEM*>(&open),
                           static_cast<TCL_ITEM*>(&integer), static_cast<TCL_ITEM*>(&toggle),
                           static_cast<TCL_ITEM*>(&string), static_cast<TCL_ITEM*>(&flag),
                           static_cast<TCL_ITEM*>(&guide), static_cast<TCL_ITEM*>(&hidden),
                           static_cast<TCL_ITEM*>(&disabled)})
        menu.AddItem(item);
    for (TCL_CURSOR_ITEM& f : fillers) menu.AddItem(&f);
    ASSERT_EQ(menu.AddItem(&back), -1);   // full at 32
    sub.AddItem(&back);
    sub.AddItem(&bottom);
    menu.SetCursor(0);
    test.AddMenu(&menu);

    // Presses that move, edit, open the submenu and leave it again.
    const unsigned long keys[] = {0, kTCL_KEY_DOWN, 0, kTCL_KEY_DECIDE, 0, kTCL_KEY_UP, 0, kTCL_KEY_DECIDE,
                                  0, kTCL_KEY_UP,   0, kTCL_KEY_DECIDE, 0, 0,           kTCL_KEY_DECIDE, 0};
    int pushes = 0;
    g_blocks = 0;
    kiv::Platform::_pAllocationHook = countBlock;
    // The list holds 16 keys, so 1000 frames make 62 full rounds (992 frames) and half of another;
    // an allocation that first happens in a later round is caught as well.
    for (int frame = 0; frame < 1000; ++frame) {
        // Drawing on both sides of the tick also covers the first picture after a push or a pop.
        test.OnRender(TCL_LOCATOR(10, 3));
        if (test.OnTick(keys[frame % std::size(keys)]) == 2) ++pushes;
        test.OnRender(TCL_LOCATOR(10, 3));
    }
    // The hook comes off before the checks, so blocks taken by the test framework are not counted.
    kiv::Platform::_pAllocationHook = nullptr;
    EXPECT_EQ(g_blocks, 0);
    EXPECT_GT(pushes, 0);   // the submenu was reached
    EXPECT_EQ(integer.GetChanged(), 1);   // and the integer edited
}

}  // namespace
