// Items on the recording draw engine: captions of every kind with their
// cuts and "(null)" forms, colours, rows taken, and what decide, previous
// and next do.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "servicemenu/tcl/TclItem.h"
#include "tests/servicemenu/TclProbe.h"
#include "tests/support/TclRecorder.h"

namespace {

using testsupport::DrawnText;
using testsupport::RecordingDraw;
using tcltest::Log;
using tcltest::ProbeItem;
using tcltest::ProbeMenu;

// Longer than the 63 characters a caption keeps, so it shows where a text is cut; the next one
// fills that length exactly.
const std::string k70(70, 'x');
const std::string k63(63, 'y');

// Renders one item at (10, 3), as cursor holder or not, and returns what
// was drawn and the locator handed back.
struct Rendered {
    std::vector<DrawnText> texts;
    TCL_LOCATOR next;
};

Rendered render(TCL_ITEM& item, bool cursor) {
    // Becomes the current engine for this one item. It goes when the function returns, so its
    // texts are copied out first.
    RecordingDraw draw;
    // The tick comes before the drawing because it tells the item whether it holds the cursor, and
    // so which mark its caption gets.
    item.OnTick(cursor ? kTCL_EVENT_CURSOR : 0);
    Rendered r;
    r.next = item.OnRender(TCL_LOCATOR(10, 3));
    r.texts = draw.texts;
    return r;
}

TEST(TclItem, CaptionTable) {
    // Static because the items keep pointers to these values and the functions in the table use
    // them without capturing.
    static unsigned char nine = 9, five = 5, one = 1;
    static long on = 1, off = 0;
    static const char* onOff[] = {"OFF", "ON", nullptr};
    static const char* none[] = {nullptr};
    static char version[] = "1.00";
    // make builds the item when its case is run; cursor tells whether the item holds the cursor
    // while it is drawn.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TCL_ITEM>()> make;
        bool cursor;
        std::string caption;
    };
    // A caption holds 63 characters, and the cursor mark takes two of them, so a cursor item keeps
    // 61 of its own text. The on and off texts of a bool item are cut at 62. Further places in an
    // integer format are filled with zeros, and without a byte the minimum is shown. A toggle
    // index past the end shows the last entry, and without a byte the first.
    const Case cases[] = {
        {"plain", [] { return std::make_unique<TCL_ITEM>("HELLO"); }, false, "HELLO"},
        {"plain null", [] { return std::make_unique<TCL_ITEM>(nullptr); }, false, "(null)"},
        {"plain 70", [] { return std::make_unique<TCL_ITEM>(k70.c_str()); }, false, k70.substr(0, 63)},
        {"cursor off", [] { return std::make_unique<TCL_CURSOR_ITEM>("EXIT"); }, false, "  EXIT"},
        {"cursor on", [] { return std::make_unique<TCL_CURSOR_ITEM>("EXIT"); }, true, "->EXIT"},
        {"cursor 70", [] { return std::make_unique<TCL_CURSOR_ITEM>(k70.c_str()); }, true, "->" + k70.substr(0, 61)},
        {"link", [] { return std::make_unique<TCL_LINK_ITEM>("GAME", nullptr); }, true, "->GAME"},
        {"integer",
         [] { return std::make_unique<TCL_INTEGER_ITEM>("%d CREDIT(S) AS COST1", &nine, 1, 9); }, false,
         "  9 CREDIT(S) AS COST1"},
        {"integer four zeros", [] { return std::make_unique<TCL_INTEGER_ITEM>("%d %d %d %d %d", &five, 0, 9); },
         true, "->5 0 0 0 0"},
        {"integer no byte", [] { return std::make_unique<TCL_INTEGER_ITEM>("%02d", nullptr, 3, 9); }, false, "  03"},
        {"toggle", [] { return std::make_unique<TCL_TOGGLE_ITEM>("SOUND ", &one, onOff); }, true, "->SOUND ON"},
        {"toggle past the end", [] { return std::make_unique<TCL_TOGGLE_ITEM>("SOUND ", &five, onOff); }, false,
         "  SOUND ON"},
        {"toggle no byte", [] { return std::make_unique<TCL_TOGGLE_ITEM>("SOUND ", nullptr, onOff); }, false,
         "  SOUND OFF"},
        {"toggle no list", [] { return std::make_unique<TCL_TOGGLE_ITEM>("SOUND ", &one, nullptr); }, false,
         "  SOUND (null)"},
        {"toggle empty list", [] { return std::make_unique<TCL_TOGGLE_ITEM>("SOUND ", &one, none); }, false,
         "  SOUND (null)"},
        {"toggle 70", [] { return std::make_unique<TCL_TOGGLE_ITEM>(k70.c_str(), &one, onOff); }, false,
         "  " + k70.substr(0, 61)},
        {"string", [] { return std::make_unique<TCL_STRING_ITEM>("VERSION ", version); }, false, "VERSION 1.00"},
        {"string null", [] { return std::make_unique<TCL_STRING_ITEM>("VERSION ", nullptr); }, false,
         "VERSION (null)"},
        {"string cut", [] { return std::make_unique<TCL_STRING_ITEM>(k63.c_str(), "TAIL"); }, false, k63},
        {"bool on", [] { return std::make_unique<TCL_BOOL_ITEM>("LAMP ", &on, "ON", "OFF"); }, false, "LAMP ON"},
        {"bool off", [] { return std::make_unique<TCL_BOOL_ITEM>("LAMP ", &off, "ON", "OFF"); }, false, "LAMP OFF"},
        {"bool no flag", [] { return std::make_unique<TCL_BOOL_ITEM>("LAMP ", nullptr, "ON", "OFF"); }, false,
         "LAMP (null)"},
        {"bool null text", [] { return std::make_unique<TCL_BOOL_ITEM>("LAMP ", &on, nullptr, "OFF"); }, false,
         "LAMP (null)"},
        {"bool 63 text", [] { return std::make_unique<TCL_BOOL_ITEM>("", &off, "ON", k63.c_str()); }, false,
         k63.substr(0, 62)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TCL_ITEM> item = c.make();
        Rendered r = render(*item, c.cursor);
        // Fatal, because the checks below read the first text.
        ASSERT_EQ(r.texts.size(), 1u);
        EXPECT_EQ(r.texts[0].text, c.caption);
        EXPECT_EQ(r.texts[0].column, 10);
        EXPECT_EQ(r.texts[0].row, 3);
        EXPECT_EQ(r.texts[0].colour, kTCL_COLOR_WHITE);
        EXPECT_EQ(r.next.column, 10);
        // One row is used up and the column is handed on unchanged.
        EXPECT_EQ(r.next.row, 4);
    }
}

TEST(TclItem, GreyWhenDisabledNoRowWhenHidden) {
    TCL_CURSOR_ITEM item("EXIT");
    item.SetCaptionAlign(TCL_TEXT_ALIGN_RIGHT);
    item.SetCaptionOption(5);
    item.SetDisabled(1);
    // A disabled item is still drawn, in grey, but the cursor cannot stop on it.
    EXPECT_FALSE(item.IsCursorAvailable());
    Rendered r = render(item, false);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0].colour, kTCL_COLOR_GREY);
    EXPECT_EQ(r.texts[0].align, TCL_TEXT_ALIGN_RIGHT);
    EXPECT_EQ(r.texts[0].option, 5u);

    TCL_TITLE_ITEM title("TITLE", "SUB");
    TCL_GUIDE_ITEM guide("GUIDE", 0);
    TCL_GUIDE_ITEM bottom("GUIDE", 0, 0, 1);
    // A hidden item hands back the locator it was given, so the next item moves up into its place.
    // This holds as well for the title and the guides, which use more than their text row when
    // shown.
    for (TCL_ITEM* hidden : {static_cast<TCL_ITEM*>(&item), static_cast<TCL_ITEM*>(&title),
                             static_cast<TCL_ITEM*>(&guide), static_cast<TCL_ITEM*>(&bottom)}) {
        hidden->SetVisible(0);
        r = render(*hidden, false);
        EXPECT_TRUE(r.texts.empty());
        EXPECT_EQ(r.next.row, 3);
    }
    EXPECT_FALSE(item.IsCursorAvailable());
    TCL_ITEM plain("PLAIN");
    // A plain item does not take the cursor even when it is visible and enabled.
    EXPECT_FALSE(plain.IsCursorAvailable());
}

// A title uses its own row and leaves one empty row below, so row 3 leads to 5. A subtitle goes on
// the row directly below and moves the next row to 6; an empty one counts as none.
TEST(TclItem, TitleRows) {
    struct Case {
        const char* subtitle;
        std::vector<std::string> cells;
        int nextRow;
    };
    const Case cases[] = {
        {nullptr, {"10,3:GAME TEST MENU"}, 5},
        {"", {"10,3:GAME TEST MENU"}, 5},
        {"SUB", {"10,3:GAME TEST MENU", "10,4:SUB"}, 6},
    };
    for (const Case& c : cases) {
        RecordingDraw draw;
        TCL_TITLE_ITEM title("GAME TEST MENU");
        title.SetSubTitle(c.subtitle);
        TCL_LOCATOR next = title.OnRender(TCL_LOCATOR(10, 3));
        EXPECT_EQ(draw.cells(), c.cells);
        EXPECT_EQ(next.row, c.nextRow);
        for (const DrawnText& t : draw.texts) EXPECT_EQ(t.align, TCL_TEXT_ALIGN_TITLE);
    }
    // The subtitle is kept one character shorter than a caption, at 62.
    TCL_TITLE_ITEM cut("T", k63.c_str());
    EXPECT_EQ(std::string(cut.GetSubTitle()), k63.substr(0, 62));
    // The type of the second argument chooses the constructor: an unsigned long is the drawing
    // option, a text is the subtitle.
    TCL_TITLE_ITEM option("T", 7UL);
    EXPECT_EQ(option.GetCaptionOption(), 7u);
    EXPECT_EQ(option.GetCaptionAlign(), TCL_TEXT_ALIGN_TITLE);
}

TEST(TclItem, GuideRows) {
    const char* text = "PRESS TEST BUTTON TO EXIT";   // 25 characters
    {
        RecordingDraw draw;
        // The guide leaves an empty row above itself, so it is drawn on row 4 and the next item
        // starts on 5.
        TCL_GUIDE_ITEM guide(text, 0);
        TCL_LOCATOR next = guide.OnRender(TCL_LOCATOR(10, 3));
        EXPECT_EQ(draw.cells(), std::vector<std::string>{std::string("10,4:") + text});
        EXPECT_EQ(next.row, 5);
        EXPECT_EQ(draw.texts[0].align, TCL_TEXT_ALIGN_TITLE);
    }
    {
        RecordingDraw draw;
        // The last argument puts the guide at the bottom of the screen. The locator passed in is
        // then ignored, and the one handed back follows from the guide's own place.
        TCL_GUIDE_ITEM guide(text, 0, 3, 1);
        TCL_LOCATOR next = guide.OnRender(TCL_LOCATOR(10, 3));
        // 53 / 2 - 25 / 2 on the row below the 24 rows.
        EXPECT_EQ(draw.cells(), std::vector<std::string>{std::string("14,24:") + text});
        EXPECT_EQ(draw.texts[0].option, 3u);
        EXPECT_EQ(next.column, 14);
        EXPECT_EQ(next.row, 25);
    }
    {
        RecordingDraw draw;
        // A vertical screen swaps the two sizes: 24 / 2 - 25 / 2 = 0 for the column, and the row
        // below the 53 rows.
        draw.setVertical(1);
        TCL_GUIDE_ITEM guide(text, 0, 0, 1);
        guide.OnRender(TCL_LOCATOR(10, 3));
        EXPECT_EQ(draw.cells(), std::vector<std::string>{std::string("0,53:") + text});
    }
}

TEST(TclItem, EditingItemsStepAndWrap) {
    unsigned char value = 9;
    TCL_INTEGER_ITEM cost("%d CREDIT(S) AS COST1", &value, 1, 9);
    // A decide under the cursor steps the value; at the maximum 9 it wraps to the minimum 1 and
    // marks the item as changed.
    cost.OnTick(kTCL_EVENT_CURSOR | kTCL_EVENT_DECIDE);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(cost.GetChanged(), 1);
    EXPECT_EQ(std::string(cost.GetCaption()), "->1 CREDIT(S) AS COST1");
    cost.OnTick(kTCL_EVENT_DECIDE);   // not under the cursor
    EXPECT_EQ(value, 1);
    EXPECT_EQ(std::string(cost.GetCaption()), "  1 CREDIT(S) AS COST1");
    // The new maximum applies from the next step: 1 goes to 2, and 2 wraps back to 1.
    cost.SetMaxValue(2);
    cost.IncrementValue();
    cost.IncrementValue();
    EXPECT_EQ(value, 1);
    cost.SetMinValue(0);
    value = 255;   // the byte's own limit: past any maximum below it
    cost.IncrementValue();
    EXPECT_EQ(value, 0);

    // With no byte to edit, the item reports its minimum, and a step neither changes it nor marks
    // the item as changed.
    TCL_INTEGER_ITEM bare("%d", nullptr, 4, 9);
    bare.IncrementValue();
    EXPECT_EQ(bare.GetValue(), 4);
    EXPECT_EQ(bare.GetChanged(), 0);

    const char* two[] = {"OFF", "ON", nullptr};
    const char* three[] = {"A", "B", "C", nullptr};
    unsigned char pick = 1;
    TCL_TOGGLE_ITEM toggle("", &pick, two);
    // The list ends at its null entry, so this one has two values and a step from 1 wraps to 0.
    toggle.OnTick(kTCL_EVENT_CURSOR | kTCL_EVENT_DECIDE);
    EXPECT_EQ(pick, 0);
    EXPECT_EQ(toggle.GetChanged(), 1);
    EXPECT_EQ(std::string(toggle.GetCaption()), "->OFF");
    // An index past the end is brought down to the last entry.
    toggle.SetValue(7);
    EXPECT_EQ(pick, 1);
    // A new list starts at its first entry: the 1 held before would fit the three entries, yet it
    // becomes 0.
    toggle.SetValueList(three);
    EXPECT_EQ(pick, 0);
    toggle.SetValue(2);
    toggle.IncrementValue();
    EXPECT_EQ(pick, 0);
}

// When several events arrive together, decide goes before previous and previous before next, and
// the others are dropped for that tick.
TEST(TclItem, CursorItemActsOnOneEventPerTick) {
    Log log;
    // Given no log, so the calls compared below are those of the items alone.
    ProbeMenu menu("M", nullptr);
    ProbeItem a("A", &log), b("B", &log);
    menu.AddItem(&a);
    menu.AddItem(&b);
    menu.SetCursor(1);
    struct Case {
        unsigned long events;
        Log calls;
    };
    const Case cases[] = {
        {kTCL_EVENT_NEXT | kTCL_EVENT_PREVIOUS, {"B OnPrevious"}},
        {kTCL_EVENT_DECIDE | kTCL_EVENT_NEXT | kTCL_EVENT_PREVIOUS, {"B OnDecide"}},
        {kTCL_EVENT_NEXT, {"B OnNext"}},
        {kTCL_KEY_DECIDE << kTCL_EVENT_REPEAT_SHIFT, {}},   // a pulse is no decide
        {0, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        // The case before may have moved the cursor.
        menu.SetCursor(1);
        b.OnTick(c.events | kTCL_EVENT_CURSOR);
        a.OnTick(c.events);   // not under the cursor: nothing
        EXPECT_EQ(log, c.calls) << c.events;
    }
    menu.SetCursor(1);
    // The item moves the cursor of the menu it was added to. With two items, next from 1 wraps to
    // 0 and previous from 0 wraps to 1.
    b.OnTick(kTCL_EVENT_CURSOR | kTCL_EVENT_NEXT);
    EXPECT_EQ(menu.cursor(), 0);   // wrapped
    b.OnTick(kTCL_EVENT_CURSOR | kTCL_EVENT_PREVIOUS);
    EXPECT_EQ(menu.cursor(), 1);
}

TEST(TclItem, LinkAndGuideMoveTheStack) {
    TCL_TEST test;
    ProbeMenu root("R", nullptr), sub("S", nullptr);
    TCL_LINK_ITEM open("OPEN", &sub);
    // A link without a target leaves its menu when decided.
    TCL_LINK_ITEM exit("EXIT", nullptr);
    TCL_GUIDE_ITEM guide("PRESS TEST BUTTON TO EXIT", 1);
    TCL_GUIDE_ITEM note("NOTE", 0);
    root.AddItem(&open);
    sub.AddItem(&note);
    sub.AddItem(&exit);
    sub.AddItem(&guide);

    // Items of a menu on no stack do nothing.
    open.OnDecide();
    exit.OnDecide();
    guide.OnTick(kTCL_EVENT_DECIDE);

    test.AddMenu(&root);
    test.OnTick(0);
    // The link only asks for the push; the next tick carries it out and returns the new depth.
    open.OnDecide();
    EXPECT_EQ(test.OnTick(0), 2);
    // The guide's menu leaves on any decide press, cursor or not; a guide
    // without exit-on-decide does not react.
    note.OnTick(kTCL_EVENT_DECIDE);
    EXPECT_EQ(test.OnTick(0), 2);
    // No cursor was set in this menu, so the guide's exit below does not depend on one.
    EXPECT_EQ(sub.cursor(), -1);
    // The depth is still 2 on the tick of the press, and the menu is gone on the following one.
    EXPECT_EQ(test.OnTick(kTCL_KEY_DECIDE), 2);
    EXPECT_EQ(test.OnTick(0), 1);

    // A full stack refuses the link's push and changes nothing.
    ProbeMenu fill[7] = {{"F", nullptr}, {"F", nullptr}, {"F", nullptr}, {"F", nullptr},
                         {"F", nullptr}, {"F", nullptr}, {"F", nullptr}};
    // root is still on the stack, so these seven bring it to its limit of eight.
    for (ProbeMenu& m : fill) test.AddMenu(&m);
    EXPECT_EQ(test.OnTick(0), TCL_TEST::kMENU_MAX);
    open.OnDecide();
    EXPECT_EQ(test.OnTick(0), TCL_TEST::kMENU_MAX);
    // The top menu has had two ticks since it was added, and the second carries no pushed event:
    // the refused push is not reported to it.
    EXPECT_EQ(fill[6].received.size(), 2u);
    EXPECT_FALSE(fill[6].received.back() & kTCL_EVENT_PUSHED);
}

}  // namespace
