/*
 * Turns the key word of a tick into events for the menu on top of the stack. Pushes, pop requests
 * and returns are only noted in m_pushed, m_popState and m_returned, and reach a menu in the event
 * word of a later tick, so a menu can ask for them from inside its own OnTick.
 */
#include "servicemenu/tcl/TclTest.h"

#include "servicemenu/tcl/TclMenu.h"

TCL_TEST::TCL_TEST() = default;

TCL_TEST::~TCL_TEST() = default;

int TCL_TEST::AddMenu(TCL_MENU* menu) {
    if (menu == nullptr || m_count >= kMENU_MAX) return -1;
    m_stack[m_count] = menu;
    menu->m_pTest = this;
    m_pushed = 1;
    return m_count++;
}

void TCL_TEST::DeleteMenu() { m_popState = 1; }

void TCL_TEST::DeleteMenuPost() {
    if (m_count > 0) m_stack[--m_count] = nullptr;
    // The menu uncovered by the pop learns of it in the next tick.
    m_returned = 1;
    m_popState = 0;
}

int TCL_TEST::OnTick(unsigned long key) {
    uint32_t held = static_cast<uint32_t>(key & kTCL_KEY_MASK);
    uint32_t before = m_previous & kTCL_KEY_MASK;
    uint32_t pressed = 0;
    // Keys already down at the first tick give no press until they are released and pushed again.
    if (m_firstTick) {
        m_firstTick = 0;
    } else {
        pressed = held & ~before;
    }
    uint32_t events = held | pressed << kTCL_EVENT_PRESS_SHIFT;

    for (int i = 0; i < kKEYS; ++i) {
        uint32_t bit = 1u << i;
        uint8_t& count = m_holdCount[i];
        if (held & bit) {
            // Past 255 the count goes on in the same rhythm.
            count = count == 255 ? static_cast<uint8_t>(m_repeatDelay + 1 + (255 - m_repeatDelay) % m_repeatInterval)
                                 : static_cast<uint8_t>(count + 1);
        } else {
            count = 0;
        }
        // A held key pulses on the press and at counts 60, 66, 72 and so on; after 255 the count
        // becomes 64, which keeps the step of 6.
        bool pulse = (pressed & bit) || (count >= m_repeatDelay && (count - m_repeatDelay) % m_repeatInterval == 0);
        if (pulse) events |= bit << kTCL_EVENT_REPEAT_SHIFT;
    }

    // Repeat pulses move no cursor: only presses do.
    if (events & ((kTCL_KEY_DOWN | kTCL_KEY_SERVICE) << kTCL_EVENT_PRESS_SHIFT)) events |= kTCL_EVENT_NEXT;
    if (events & (kTCL_KEY_UP << kTCL_EVENT_PRESS_SHIFT)) events |= kTCL_EVENT_PREVIOUS;

    if (m_returned) {
        m_returned = 0;
        events |= kTCL_EVENT_RETURNED;
    }
    if (m_pushed) {
        m_pushed = 0;
        events |= kTCL_EVENT_PUSHED;
    }
    // The menu sees its exit event while it is still on the stack; state 2 has it popped right
    // after that OnTick.
    if (m_popState == 1) {
        m_popState = 2;
        events |= kTCL_EVENT_EXIT;
    }

    if (m_count > 0) {
        m_stack[m_count - 1]->OnTick(events);
        if (m_popState == 2) DeleteMenuPost();
    }
    m_previous = events;
    return m_count;
}

TCL_LOCATOR TCL_TEST::OnRender(const TCL_LOCATOR& at) {
    if (m_count == 0) return at;
    return m_stack[m_count - 1]->OnRender(at);
}
