// The menu stack: the event word built from the key word (presses, repeat
// pulses, next and previous), and the one-tick-late stack events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servicemenu/tcl/TclTest.h"
#include "tests/servicemenu/TclProbe.h"
#include "tests/support/Capture.h"
#include "tests/support/TclRecorder.h"

namespace {

using tcltest::Log;
using tcltest::ProbeMenu;

// Checks the stack from the menu's side: probe menus record the event words and hooks they get
// while the tests feed one key word per tick. An event word carries the held keys, the same keys
// again in a press and a repeat field, the cursor moves and the stack events. The key tests that
// use OneMenu mask the stack events off with this constant, while the timeline tests compare the
// log of one tick at a time. Whether a key counts as pressed depends on the tick before, so the
// order of ticks matters throughout.
constexpr unsigned long kStackBits = kTCL_EVENT_RETURNED | kTCL_EVENT_EXIT | kTCL_EVENT_PUSHED;

// A stack holding one probe menu, past its first tick.
struct OneMenu {
    // Both members are built before this body runs, so &menu is ready. The tick without a key uses
    // up the pushed event and leaves all keys released; the clear drops its word.
    OneMenu() {
        test.AddMenu(&menu);
        test.OnTick(0);
        menu.received.clear();
    }
    // The event word the menu got for this key word, without stack events.
    unsigned long tick(unsigned long key) {
        test.OnTick(key);
        return menu.received.back() & ~kStackBits;
    }
    TCL_TEST test;
    ProbeMenu menu{"M", nullptr};
};

TEST(TclStack, OneTickEventWords) {
    // Multiplying a key by 1 + P + R copies its bits into the held, press and repeat fields: for
    // 0x04 the press copy is 0x0400.
    constexpr unsigned long P = 1UL << kTCL_EVENT_PRESS_SHIFT;
    constexpr unsigned long R = 1UL << kTCL_EVENT_REPEAT_SHIFT;
    struct Case {
        unsigned long key;
        unsigned long events;
    };
    // Two keys that both mean next, as in 0x14, give the same single NEXT bit; 0x0C holds one key
    // of each direction and gets both bits.
    const Case cases[] = {
        {0x04, 0x04 * (1 + P + R) | kTCL_EVENT_NEXT},
        {0x10, 0x10 * (1 + P + R) | kTCL_EVENT_NEXT},
        {0x14, 0x14 * (1 + P + R) | kTCL_EVENT_NEXT},
        {0x08, 0x08 * (1 + P + R) | kTCL_EVENT_PREVIOUS},
        {0x0C, 0x0C * (1 + P + R) | kTCL_EVENT_NEXT | kTCL_EVENT_PREVIOUS},
        {0x20, 0x20 * (1 + P + R)},   // the decide press 0x2000, no move
        {0x03, 0x03 * (1 + P + R)},
        {0xC0, 0},                    // only six keys exist
        {0xFFFFFFC0UL, 0},
        {0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new stack for each case; otherwise a key shared with the case before would count as
        // held and give no press.
        OneMenu m;
        EXPECT_EQ(m.tick(c.key), c.events);
    }
}

// Every key, held for 300 ticks: one press, repeat pulses on the press tick,
// the 60th held tick and every 6th after, across the counter's 255.
TEST(TclStack, HeldKeyPulsesOnItsRhythm) {
    // The list becomes 1, 60, 66 and so on up to 300, 42 pulses in all.
    std::vector<int> expected = {1};
    for (int t = 60; t <= 300; t += 6) expected.push_back(t);
    for (unsigned long key = 0x01; key <= 0x20; key <<= 1) {
        SCOPED_TRACE(key);
        OneMenu m;
        std::vector<int> pulses, presses;
        for (int t = 1; t <= 300; ++t) {
            unsigned long e = m.tick(key);
            EXPECT_EQ(e & kTCL_KEY_MASK, key);
            if (e & key << kTCL_EVENT_REPEAT_SHIFT) pulses.push_back(t);
            if (e & key << kTCL_EVENT_PRESS_SHIFT) presses.push_back(t);
            // Pulses never move the cursor: only the press does.
            bool moves = (e & (kTCL_EVENT_NEXT | kTCL_EVENT_PREVIOUS)) != 0;
            EXPECT_EQ(moves, t == 1 && (key == 0x04 || key == 0x08 || key == 0x10)) << t;
        }
        EXPECT_EQ(pulses, expected);
        EXPECT_EQ(presses, std::vector<int>{1});
        // Released, then pushed again: a new press and a new rhythm.
        EXPECT_EQ(m.tick(0), 0UL);
        unsigned long again = m.tick(key);
        EXPECT_TRUE(again & key << kTCL_EVENT_PRESS_SHIFT);
        EXPECT_TRUE(again & key << kTCL_EVENT_REPEAT_SHIFT);
        EXPECT_FALSE(m.tick(key) & key << kTCL_EVENT_REPEAT_SHIFT);
    }
}

TEST(TclStack, KeyHeldAtConstructionGivesNoPress) {
    // OneMenu would not do here: its first tick has no key, which would turn the next one into a
    // press. These keys are down from the first tick and count as held already, so the pulse that
    // goes with a press is missing and the first comes at tick 60.
    TCL_TEST test;
    ProbeMenu menu("M", nullptr);
    test.AddMenu(&menu);
    std::vector<int> pulses;
    for (int t = 1; t <= 66; ++t) {
        test.OnTick(kTCL_KEY_DECIDE | kTCL_KEY_DOWN);
        unsigned long e = menu.received.back();
        EXPECT_EQ(e & 0x3F00UL, 0UL) << t;
        EXPECT_FALSE(e & kTCL_EVENT_NEXT) << t;
        if (e & kTCL_KEY_DECIDE << kTCL_EVENT_REPEAT_SHIFT) pulses.push_back(t);
    }
    EXPECT_EQ(pulses, (std::vector<int>{60, 66}));
}

// Stack events, tick by tick: what each menu heard and which hooks ran.
class TclStackTimeline : public ::testing::Test {
protected:
    // Runs one tick and returns its log.
    std::string tick(unsigned long key = 0) {
        // Emptied first, so the returned text covers this tick alone. A probe logs its tick before
        // the base class runs the hooks, which fixes the order in "R tick+pushed | R OnEnter".
        log.clear();
        count = test.OnTick(key);
        std::string s;
        for (const std::string& line : log) s += (s.empty() ? "" : " | ") + line;
        return s;
    }

    Log log;
    TCL_TEST test;
    int count = 0;
    ProbeMenu root{"R", &log};
    ProbeMenu sub{"S", &log};
};

TEST_F(TclStackTimeline, PushAndPopArriveLate) {
    TCL_LINK_ITEM open("OPEN", &sub);
    // A link without a target asks for the pop of the menu it is in.
    TCL_LINK_ITEM exit("EXIT", nullptr);
    root.AddItem(&open);
    root.SetCursor(0);
    sub.AddItem(&exit);
    sub.SetCursor(0);

    EXPECT_EQ(test.AddMenu(&root), 0);
    EXPECT_EQ(tick(), "R tick+pushed | R OnEnter");
    EXPECT_EQ(tick(kTCL_KEY_DECIDE), "R tick");   // decided: S is on top at once
    // A push raises the count at once, though S hears of it a tick later. A pop does not: the
    // count is still 2 after the decide and falls in the tick that gives S its exit event.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(tick(), "S tick+pushed | S OnEnter");
    EXPECT_EQ(tick(kTCL_KEY_DECIDE), "S tick");   // EXIT decided: pop asked
    EXPECT_EQ(count, 2);
    EXPECT_EQ(tick(), "S tick+exit | S OnExit");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(tick(), "R tick+returned | R OnCoExit");
    EXPECT_EQ(tick(), "R tick");
}

TEST_F(TclStackTimeline, PoppingTheRootEmptiesTheStack) {
    TCL_LINK_ITEM exit("EXIT", nullptr);
    root.AddItem(&exit);
    root.SetCursor(0);
    test.AddMenu(&root);
    tick();
    tick(kTCL_KEY_DECIDE);
    EXPECT_EQ(tick(), "R tick+exit | R OnExit");
    EXPECT_EQ(count, 0);
    // An empty stack still takes ticks and renders: no menu is called, and the locator comes back
    // unmoved.
    EXPECT_EQ(tick(), "");
    EXPECT_EQ(count, 0);
    TCL_LOCATOR at(10, 3);
    TCL_LOCATOR back = test.OnRender(at);
    EXPECT_EQ(back.column, 10);
    EXPECT_EQ(back.row, 3);
}

TEST_F(TclStackTimeline, ContinuousMenuShowsItsPagesInTurn) {
    // The series is no probe, so the ticks it gets leave the log empty; these are the "" results
    // below.
    TCL_CONTINUOUS_MENU series;
    ProbeMenu pages[3] = {{"P0", &log}, {"P1", &log}, {"P2", &log}};
    TCL_LINK_ITEM exits[3] = {{"EXIT", nullptr}, {"EXIT", nullptr}, {"EXIT", nullptr}};
    for (int i = 0; i < 3; ++i) {
        pages[i].AddItem(&exits[i]);
        pages[i].SetCursor(0);
        ASSERT_TRUE(series.AddPageMenu(&pages[i]));
    }
    TCL_LINK_ITEM open("SERIES", &series);
    root.AddItem(&open);
    root.SetCursor(0);
    test.AddMenu(&root);
    tick();

    testsupport::StdoutCapture out;
    tick(kTCL_KEY_DECIDE);                               // series pushed
    EXPECT_EQ(tick(), "");                               // series enters, pushes P0
    EXPECT_EQ(tick(), "P0 tick+pushed | P0 OnEnter");
    EXPECT_EQ(tick(kTCL_KEY_DECIDE), "P0 tick");
    EXPECT_EQ(tick(), "P0 tick+exit | P0 OnExit");
    EXPECT_EQ(tick(), "");                               // series pushes P1
    EXPECT_EQ(tick(), "P1 tick+pushed | P1 OnEnter");
    tick(kTCL_KEY_DECIDE);
    tick();
    tick();                                              // series pushes P2
    EXPECT_EQ(tick(), "P2 tick+pushed | P2 OnEnter");
    tick(kTCL_KEY_DECIDE);
    EXPECT_EQ(tick(), "P2 tick+exit | P2 OnExit");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(tick(), "");                               // series asks its own pop
    EXPECT_EQ(tick(), "");                               // series leaves
    EXPECT_EQ(count, 1);
    EXPECT_EQ(tick(), "R tick+returned | R OnCoExit");
    // One OnCoExit for each of the three pages, in the tick after the page left. The first two
    // push the next page; after the third the series asks for its own pop.
    EXPECT_EQ(out.stop(),
              "TCL_CONTINUOUS_MENU::OnEnter\n"
              "TCL_CONTINUOUS_MENU::OnCoExit\n"
              "TCL_CONTINUOUS_MENU::OnCoExit\n"
              "TCL_CONTINUOUS_MENU::OnCoExit\n");
}

TEST_F(TclStackTimeline, ContinuousMenuWithoutPagesStaysOnTop) {
    TCL_CONTINUOUS_MENU series;
    testsupport::StdoutCapture out;
    EXPECT_EQ(test.AddMenu(&series), 0);
    tick();
    tick();
    EXPECT_EQ(count, 1);
    EXPECT_EQ(out.stop(), "TCL_CONTINUOUS_MENU::OnEnter\n");
    // The same menu may be added repeatedly; the limit is on the slots, not on different menus.
    for (int i = 0; i < TCL_CONTINUOUS_MENU::kPAGE_MAX; ++i) EXPECT_TRUE(series.AddPageMenu(&root));
    EXPECT_FALSE(series.AddPageMenu(&root));
}

TEST(TclStack, FullStackRefusesAPush) {
    TCL_TEST test;
    // ProbeMenu has no default constructor, so all kMENU_MAX + 1 entries must be written out. A
    // change of the limit also moves the fixed indexes below: 7 is the last menu accepted, 8 the
    // one refused.
    ProbeMenu menus[TCL_TEST::kMENU_MAX + 1] = {{"M0", nullptr}, {"M1", nullptr}, {"M2", nullptr},
                                                {"M3", nullptr}, {"M4", nullptr}, {"M5", nullptr},
                                                {"M6", nullptr}, {"M7", nullptr}, {"M8", nullptr}};
    // A null menu takes no slot: the first real push still gets index 0.
    EXPECT_EQ(test.AddMenu(nullptr), -1);
    for (int i = 0; i < TCL_TEST::kMENU_MAX; ++i) EXPECT_EQ(test.AddMenu(&menus[i]), i);
    EXPECT_EQ(test.AddMenu(&menus[8]), -1);
    EXPECT_EQ(menus[8].GetParentTest(), nullptr);
    EXPECT_EQ(menus[7].GetParentTest(), &test);
    EXPECT_EQ(test.OnTick(0), TCL_TEST::kMENU_MAX);
    // Only the top menu is ticked.
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(menus[i].received.empty()) << i;
    ASSERT_EQ(menus[7].received.size(), 1u);
    EXPECT_TRUE(menus[7].received[0] & kTCL_EVENT_PUSHED);
}

TEST(TclStack, OnlyTheTopMenuIsRendered) {
    testsupport::RecordingDraw draw;
    TCL_TEST test;
    TCL_MENU below, top;
    TCL_ITEM a("BELOW"), b("TOP");
    below.AddItem(&a);
    top.AddItem(&b);
    test.AddMenu(&below);
    test.AddMenu(&top);
    TCL_LOCATOR end = test.OnRender(TCL_LOCATOR(10, 3));
    EXPECT_EQ(draw.cells(), std::vector<std::string>{"10,3:TOP"});
    // Rendering returns the row after the last one drawn: one item at row 3 gives 4.
    EXPECT_EQ(end.row, 4);
}

}  // namespace
