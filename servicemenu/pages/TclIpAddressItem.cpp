/*
 * Edits an IPv4 address on a private four-byte copy, which replaces the stored address only when
 * SET is chosen. OnTick refreshes the copy while nothing is being edited and otherwise turns key
 * events into moves over fourteen positions: twelve digits, SET and CANCEL. GetCaption builds the
 * value and underline texts from the copy and the position, and OnRender draws them, so it has to
 * fetch the caption first.
 */
#include "servicemenu/pages/TclIpAddressItem.h"

#include <cstdio>
#include <cstring>

#include "cabinet/amLib.h"
#include "servicemenu/tcl/TclTest.h"

namespace {

constexpr unsigned long kUP_PRESS = kTCL_KEY_UP << kTCL_EVENT_PRESS_SHIFT;
constexpr unsigned long kDOWN_PRESS = kTCL_KEY_DOWN << kTCL_EVENT_PRESS_SHIFT;
constexpr unsigned long kLEFT_PRESS = 0x02UL << kTCL_EVENT_PRESS_SHIFT;
constexpr unsigned long kRIGHT_PRESS = 0x01UL << kTCL_EVENT_PRESS_SHIFT;
// A held SERVICE counts as cursor right in OnTick, and decide steps a digit up, so every position
// and digit value can be reached with these two keys.
constexpr unsigned long kSERVICE_REPEAT = kTCL_KEY_SERVICE << kTCL_EVENT_REPEAT_SHIFT;
constexpr unsigned long kUNDERLINE_OPTION = 1;

void splitDigits(unsigned value, int d[3]) {
    d[0] = int(value / 100);
    d[1] = int(value / 10 % 10);
    d[2] = int(value % 10);
}

int joinDigits(const int d[3]) { return d[0] * 100 + d[1] * 10 + d[2]; }

}  // namespace

TCL_IPADR_ITEM::TCL_IPADR_ITEM(const char* caption, unsigned char* dhcp, int* state, uint32_t* address)
    : TCL_CURSOR_ITEM(caption), m_pDhcp(dhcp), m_pState(state), m_pAddress(address) {
    // The bytes are copied in memory order, so m_work[0] is the first number shown, whatever the
    // byte order of the machine.
    if (m_pAddress != nullptr) std::memcpy(m_work, m_pAddress, 4);
}

int TCL_IPADR_ITEM::IncrementIpAdr(unsigned char value, long digit) {
    if (digit < 0 || digit > 2) return value;
    int d[3];
    splitDigits(value, d);
    d[digit] = (d[digit] + 1) % 10;
    // Digits turn without a carry: 199 with its tens stepped gives 109. When the sum passes 255
    // the digit becomes 0, so 249 with its hundreds stepped goes from 349 to 49.
    if (joinDigits(d) > 255) d[digit] = 0;
    return joinDigits(d);
}

int TCL_IPADR_ITEM::DecrementIpAdr(unsigned char value, long digit) {
    if (digit < 0 || digit > 2) return value;
    int d[3];
    splitDigits(value, d);
    // A 0 wraps to 9 and then falls until the number fits: 56 with its hundreds stepped down tries
    // 956, 856 and so on, and stops at 156.
    d[digit] = d[digit] == 0 ? 9 : d[digit] - 1;
    while (joinDigits(d) > 255 && d[digit] > 0) --d[digit];
    return joinDigits(d);
}

long TCL_IPADR_ITEM::GetDisabled() {
    if (m_pDhcp != nullptr && *m_pDhcp) return 1;
    return TCL_CURSOR_ITEM::GetDisabled();
}

void TCL_IPADR_ITEM::OnTick(unsigned long events) {
    // Outside editing the copy follows the stored address, so a change made elsewhere shows up.
    // During editing it is left alone, or the entered digits would be lost each tick.
    if (!m_editing && m_pAddress != nullptr) std::memcpy(m_work, m_pAddress, 4);
    m_cursor = events & kTCL_EVENT_CURSOR;
    if (!m_cursor) return;
    // Decide is tested before the direction keys. During editing the previous and next events are
    // not handled, so the keys move inside the address and not between the menu's items.
    if (events & kTCL_EVENT_DECIDE) {
        OnDecide();
    } else if (m_editing) {
        if (events & kUP_PRESS) {
            OnCursorUD(1);
        } else if (events & kDOWN_PRESS) {
            OnCursorUD(-1);
        } else if (events & kLEFT_PRESS) {
            OnCursorLR(-1);
        } else if (events & (kRIGHT_PRESS | kSERVICE_REPEAT)) {
            OnCursorLR(1);
        }
    } else if (events & kTCL_EVENT_PREVIOUS) {
        OnPrevious();
    } else if (events & kTCL_EVENT_NEXT) {
        OnNext();
    }
}

void TCL_IPADR_ITEM::OnDecide() {
    if (!m_editing) {
        m_editing = 1;
        // Editing starts on CANCEL, so a second press leaves the address unchanged.
        m_position = kPOSITION_CANCEL;
        if (m_pAddress != nullptr) std::memcpy(m_work, m_pAddress, 4);
    } else if (m_position == kPOSITION_SET) {
        if (m_pAddress != nullptr) std::memcpy(m_pAddress, m_work, 4);
        m_editing = 0;
        SetChanged(1);
    } else if (m_position == kPOSITION_CANCEL) {
        m_editing = 0;
        if (m_pAddress != nullptr) std::memcpy(m_work, m_pAddress, 4);
    } else {
        OnCursorUD(1);
    }
}

void TCL_IPADR_ITEM::OnCursorLR(int direction) {
    m_position += direction < 0 ? -1 : 1;
    // The positions form a ring: left from 0 lands on CANCEL, and right from CANCEL lands on 0.
    if (m_position < 0) m_position = kPOSITION_CANCEL;
    if (m_position > kPOSITION_CANCEL) m_position = 0;
}

void TCL_IPADR_ITEM::OnCursorUD(int direction) {
    if (m_position < 0 || m_position >= kPOSITION_SET) return;
    // Three positions belong to each byte: position 7 is byte 2, digit 1, the tens of the third
    // number. The step result stays within 0 to 255, so the cast loses nothing.
    unsigned char& byte = m_work[m_position / 3];
    long digit = m_position % 3;
    byte = static_cast<unsigned char>(direction > 0 ? IncrementIpAdr(byte, digit) : DecrementIpAdr(byte, digit));
}

const char* TCL_IPADR_ITEM::GetCaption() {
    int state = m_pState != nullptr ? *m_pState : 0;
    bool dhcp = m_pDhcp != nullptr && *m_pDhcp;
    // With DHCP on the address is shown as dashes, except in develop mode when the state is
    // neither 2 nor 3. A missing state pointer counts as state 0.
    bool numbers = !dhcp || (amLibIsDevelopMode() && state != 2 && state != 3);
    const char* set = m_editing ? "SET" : "   ";
    const char* cancel = m_editing ? "CANCEL" : "      ";
    if (numbers) {
        std::snprintf(m_value, sizeof(m_value), "    %3d.%3d.%3d.%3d %s %s", m_work[0], m_work[1], m_work[2], m_work[3],
                      set, cancel);
    } else {
        std::snprintf(m_value, sizeof(m_value), "    ---.---.---.--- %s %s", set, cancel);
    }
    // A tab, 30 blanks, a tab: the underscores fall under the edited cells
    // once the tabs are dropped.
    std::memset(m_underline, ' ', 32);
    m_underline[0] = '\t';
    m_underline[31] = '\t';
    m_underline[32] = '\0';
    if (m_editing) {
        if (m_position < kPOSITION_SET) {
            // The leading tab puts each underscore one index past its column in the value text,
            // and position / 3 skips the dots. Position 7 gives 5+7+2 = 14, which is column 13,
            // the tens of the third number. By the same count SET starts at 21 and CANCEL at 25.
            m_underline[5 + m_position + m_position / 3] = '_';
        } else if (m_position == kPOSITION_SET) {
            std::memset(m_underline + 21, '_', 3);
        } else {
            std::memset(m_underline + 25, '_', 6);
        }
    }
    return TCL_CURSOR_ITEM::GetCaption();
}

TCL_LOCATOR TCL_IPADR_ITEM::OnRender(const TCL_LOCATOR& at) {
    if (!GetVisible()) return at;
    DrawRow(at, GetCaption());
    TCL_LOCATOR row(at);
    row.Move(0, 1);
    DrawRow(row, m_value);
    if (m_editing) {
        if (TCL_DRAW* draw = TCL_DRAW::m_this)
            draw->DrawText(row, m_underline, GetDisabled() ? kTCL_COLOR_GREY : kTCL_COLOR_WHITE, GetCaptionAlign(),
                           kUNDERLINE_OPTION);
    }
    TCL_LOCATOR next(at);
    return next.Move(0, 2);
}
