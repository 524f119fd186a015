// The menu stack: one key word a tick becomes an event word (held keys,
// presses, repeat pulses, cursor and stack events) for the top menu only;
// only the top menu is rendered. Stack events arrive one tick late.
#pragma once

#include <cstdint>

#include "servicemenu/tcl/TclLocator.h"

class TCL_MENU;

// The key word: six bits.
constexpr unsigned long kTCL_KEY_DECIDE = 0x20;
constexpr unsigned long kTCL_KEY_SERVICE = 0x10;
constexpr unsigned long kTCL_KEY_UP = 0x08;
constexpr unsigned long kTCL_KEY_DOWN = 0x04;
constexpr unsigned long kTCL_KEY_MASK = 0x3F;

// The event word: the held keys, then these.
constexpr int kTCL_EVENT_PRESS_SHIFT = 8;    // key << 8: pressed in this tick
constexpr int kTCL_EVENT_REPEAT_SHIFT = 16;  // key << 16: a repeat pulse
constexpr unsigned long kTCL_EVENT_DECIDE = kTCL_KEY_DECIDE << kTCL_EVENT_PRESS_SHIFT;
constexpr unsigned long kTCL_EVENT_RETURNED = 0x04000000;  // the menu above was popped
constexpr unsigned long kTCL_EVENT_EXIT = 0x08000000;      // popped at the end of this tick
constexpr unsigned long kTCL_EVENT_PUSHED = 0x10000000;
constexpr unsigned long kTCL_EVENT_PREVIOUS = 0x20000000;
constexpr unsigned long kTCL_EVENT_NEXT = 0x40000000;
constexpr unsigned long kTCL_EVENT_CURSOR = 0x80000000;    // for the item under the cursor

class TCL_TEST {
public:
    static constexpr int kMENU_MAX = 8;

    TCL_TEST();
    virtual ~TCL_TEST();
    TCL_TEST(const TCL_TEST&) = delete;
    TCL_TEST& operator=(const TCL_TEST&) = delete;

    // Returns the stack count after the tick.
    virtual int OnTick(unsigned long key);
    // The top menu's render; at itself when the stack is empty.
    virtual TCL_LOCATOR OnRender(const TCL_LOCATOR& at);

    // Pushes now (the menu hears of it next tick): its index, or -1 for a
    // null menu or a full stack. The stack does not own its menus.
    int AddMenu(TCL_MENU* menu);
    // Asks for a pop of the top menu during the next tick.
    void DeleteMenu();
    // Pops now.
    void DeleteMenuPost();

private:
    static constexpr int kKEYS = 8;

    uint8_t m_holdCount[kKEYS] = {};
    uint8_t m_repeatDelay = 60;
    uint8_t m_repeatInterval = 6;
    uint32_t m_previous = 0;
    int m_popState = 0;   // 0 none, 1 requested, 2 being delivered
    int m_pushed = 0;
    int m_returned = 0;
    int m_count = 0;
    TCL_MENU* m_stack[kMENU_MAX] = {};
    int m_firstTick = 1;
};
