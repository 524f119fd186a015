// One dotted IPv4 address edited digit by digit: TEST starts editing on
// CANCEL; the cursor keys walk the twelve digits, SET and CANCEL; up and
// down step a digit, never past 255. Greyed while the page's DHCP is on.
#pragma once

#include <cstdint>

#include "servicemenu/tcl/TclItem.h"

class TCL_IPADR_ITEM : public TCL_CURSOR_ITEM {
public:
    static constexpr int kPOSITION_SET = 12;
    static constexpr int kPOSITION_CANCEL = 13;

    // address is a stored word (network order) of the menu's shown copy.
    TCL_IPADR_ITEM(const char* caption, unsigned char* dhcp, int* state, uint32_t* address);

    void OnTick(unsigned long events) override;
    void OnDecide() override;
    virtual void OnCursorUD(int direction);
    virtual void OnCursorLR(int direction);
    // The caption row, then the value row (with the underline while
    // editing); the next item starts two rows below.
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    // The caption with the cursor mark; builds the value and underline texts.
    const char* GetCaption() override;
    long GetDisabled() override;

    // value's digit (0 hundreds, 1 tens, 2 ones) one up, 9 to 0; a number
    // then above 255 has that digit 0.
    static int IncrementIpAdr(unsigned char value, long digit);
    // One down, 0 to 9; while then above 255, down once more.
    static int DecrementIpAdr(unsigned char value, long digit);

    long IsEditing() const { return m_editing; }
    int GetPosition() const { return m_position; }
    const char* GetValueText() const { return m_value; }
    const char* GetUnderlineText() const { return m_underline; }

protected:
    long m_editing = 0;
    int m_position = 0;
    unsigned char* m_pDhcp;
    int* m_pState;
    uint32_t* m_pAddress;
    unsigned char m_work[4] = {};
    char m_value[kCAPTION_SIZE] = {};
    char m_underline[kCAPTION_SIZE] = {};
};
