// Menus: the cursor over available items, the order of a tick's hooks and
// item calls, and the item list's limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "servicemenu/tcl/TclMenu.h"
#include "tests/servicemenu/TclProbe.h"

namespace {

using tcltest::Log;
using tcltest::ProbeItem;
using tcltest::ProbeMenu;

// A title, eight available cursor items, a hidden one and a disabled one.
class TclCursor : public ::testing::Test {
protected:
    void SetUp() override {
        menu.AddItem(&title);
        for (int i = 0; i < 8; ++i) {
            items.push_back(std::make_unique<TCL_CURSOR_ITEM>("ITEM"));
            menu.AddItem(items.back().get());
        }
        hidden.SetVisible(0);
        disabled.SetDisabled(1);
        menu.AddItem(&hidden);
        menu.AddItem(&disabled);
    }

    ProbeMenu menu{"M", nullptr};
    TCL_TITLE_ITEM title{"TITLE"};
    std::vector<std::unique_ptr<TCL_CURSOR_ITEM>> items;
    TCL_CURSOR_ITEM hidden{"HIDDEN"};
    TCL_CURSOR_ITEM disabled{"DISABLED"};
};

TEST_F(TclCursor, SetAndMoveTable) {
    EXPECT_EQ(menu.GetCursorAvailableItemCount(), 8);
    EXPECT_EQ(menu.cursor(), -1);
    // Without a cursor, a move changes nothing.
    EXPECT_EQ(menu.MoveCursor(1), -1);

    struct Case {
        int start;   // SetCursor argument, or -100 to keep the cursor
        int index;   // the cursor wanted before the move
        int move;
        int result;
    };
    const Case cases[] = {
        {0, 1, 0, 1},
        {7, 8, 0, 8},       // the ninth item: the title is skipped
        {-1, 8, 0, 8},      // the last available item
        {8, 1, 0, 1},       // counts wrap
        {-8, 1, 0, 1},
        {-9, 8, 0, 8},
        {7, 8, 1, 1},       // over the hidden, disabled and title items
        {0, 1, -1, 8},
        {1, 2, 3, 5},
        {1, 2, 9, 3},
        {1, 2, -17, 1},
        {2, 3, 8, 3},       // a whole turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.move));
        EXPECT_EQ(menu.SetCursor(c.start), c.index);
        EXPECT_EQ(menu.MoveCursor(c.move), c.result);
        EXPECT_EQ(menu.cursor(), c.result);
    }
}

TEST_F(TclCursor, ItemsThatLoseAvailability) {
    menu.SetCursor(3);   // index 4
    items[3]->SetDisabled(1);
    EXPECT_EQ(menu.GetCursorAvailableItemCount(), 7);
    // From an item no longer available one more step is counted, so one
    // back lands on the item before it and one on skips an item.
    EXPECT_EQ(menu.MoveCursor(-1), 3);
    menu.SetCursor(2);   // index 3
    items[2]->SetVisible(0);
    EXPECT_EQ(menu.MoveCursor(1), 6);

    for (auto& item : items) item->SetDisabled(1);
    items[4]->SetDisabled(0);   // index 5 alone is left
    EXPECT_EQ(menu.SetCursor(0), 5);
    EXPECT_EQ(menu.MoveCursor(1), 5);
    EXPECT_EQ(menu.MoveCursor(-3), 5);

    items[4]->SetDisabled(1);
    EXPECT_EQ(menu.SetCursor(2), 5);   // nothing available: unchanged
    EXPECT_EQ(menu.MoveCursor(1), 5);
}

TEST(TclMenu, TickRunsHooksThenItemsWithTheCursorReadFirst) {
    Log log;
    ProbeMenu menu("M", &log);
    ProbeItem a("A", &log), b("B", &log), c("C", &log);
    menu.AddItem(&a);
    menu.AddItem(&b);
    menu.AddItem(&c);
    menu.SetCursor(0);

    // The next event moves the cursor from A to B while the tick runs; B
    // still gets the plain word in this tick.
    menu.OnTick(kTCL_EVENT_RETURNED | kTCL_EVENT_EXIT | kTCL_EVENT_PUSHED | kTCL_EVENT_NEXT);
    EXPECT_EQ(log, (Log{"M tick+returned+exit+pushed", "M OnCoExit", "M OnExit", "M OnEnter", "A OnNext"}));
    EXPECT_TRUE(a.received.back() & kTCL_EVENT_CURSOR);
    EXPECT_FALSE(b.received.back() & kTCL_EVENT_CURSOR);
    EXPECT_FALSE(c.received.back() & kTCL_EVENT_CURSOR);
    EXPECT_EQ(menu.cursor(), 1);

    log.clear();
    menu.OnTick(kTCL_EVENT_DECIDE);
    EXPECT_EQ(log, (Log{"M tick", "B OnDecide"}));
    EXPECT_TRUE(b.received.back() & kTCL_EVENT_CURSOR);
}

TEST(TclMenu, ItemListLimits) {
    TCL_MENU menu, other;
    std::vector<std::unique_ptr<TCL_ITEM>> items;
    EXPECT_EQ(menu.AddItem(nullptr), -1);
    for (int i = 0; i <= TCL_MENU::kITEM_MAX; ++i) items.push_back(std::make_unique<TCL_CURSOR_ITEM>("X"));
    for (int i = 0; i < TCL_MENU::kITEM_MAX; ++i) EXPECT_EQ(menu.AddItem(items[i].get()), i);
    EXPECT_EQ(menu.AddItem(items[32].get()), -1);
    EXPECT_EQ(items[32]->GetParentMenu(), nullptr);
    EXPECT_EQ(items[0]->GetParentMenu(), &menu);
    // An item belongs to the last menu it was added to.
    EXPECT_EQ(other.AddItem(items[0].get()), 0);
    EXPECT_EQ(items[0]->GetParentMenu(), &other);
}

TEST(TclMenu, DeleteItemDropsTheCursorBeyondTheList) {
    ProbeMenu menu("M", nullptr);
    TCL_CURSOR_ITEM a("A"), b("B"), c("C");
    menu.AddItem(&a);
    menu.AddItem(&b);
    menu.AddItem(&c);
    menu.SetCursor(2);
    EXPECT_EQ(menu.DeleteItem(), 2);
    EXPECT_EQ(menu.cursor(), -1);
    menu.SetCursor(0);
    EXPECT_EQ(menu.DeleteItem(), 1);
    EXPECT_EQ(menu.cursor(), 0);
    EXPECT_EQ(menu.DeleteItem(), 0);
    EXPECT_EQ(menu.cursor(), -1);
    EXPECT_EQ(menu.DeleteItem(), 0);
    menu.OnTick(kTCL_EVENT_DECIDE);   // nothing left to tick
}

}  // namespace
