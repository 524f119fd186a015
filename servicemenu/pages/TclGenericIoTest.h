// The framework's own INPUT TEST and OUTPUT TEST menus: the first JVS
// node's switches for two players from the JVS blocks of TCL_DATA, and the
// main board's two LEDs. Built inside the generic game test menu, never
// shown by the program.
#pragma once

#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"

class TCL_JVS_CONTEXT;

// The JVS context of TCL_DATA, or null without one; its node count held to
// the 31 records it has (a negative count is none).
TCL_JVS_CONTEXT* tclJvsContext();
int tclJvsNodeCount();

// Keeps the decide press only while SERVICE and TEST are both down, one of
// them pressed in this tick: how the input pages are left.
unsigned long tclServiceAndTest(unsigned long events);

class TCL_INPUT_SWITCH_ITEM : public TCL_ITEM {
public:
    TCL_INPUT_SWITCH_ITEM(const char* caption, int players);
    // Player 1 or 2; false for any other.
    bool SetSwitchStatusPointer(int player, long* state);
    const char* GetCaption() override;

protected:
    long m_players;
    long* m_pState[2] = {};
    char m_text[kCAPTION_SIZE] = {};
};

class TCL_INPUT_TEST_MENU : public TCL_MENU {
public:
    static constexpr int kROWS = 7;            // UP to START, two players each
    static constexpr int kSTATES = 16;
    static constexpr int kSERVICE = 14;
    static constexpr int kTEST = 15;

    TCL_INPUT_TEST_MENU();
    void OnEnter() override;
    void OnTick(unsigned long events) override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    void ClearSwitchStatus();
    // Node 1's switch reports and the base board's push switches into the states.
    void GetInput();

    long GetSwitchStatus(int n) const { return m_State[n]; }
    long GetEnabled() const { return m_Enabled; }

protected:
    TCL_TITLE_ITEM m_Title;
    TCL_ITEM m_NoNode;
    TCL_ITEM m_Header;
    TCL_INPUT_SWITCH_ITEM m_Up, m_Down, m_Right, m_Left, m_Attack, m_Jump, m_Start;
    TCL_INPUT_SWITCH_ITEM m_Service;
    TCL_INPUT_SWITCH_ITEM m_Test;
    TCL_GUIDE_ITEM m_Guide;
    long m_State[kSTATES] = {};
    long m_Enabled = 0;
    TCL_INPUT_SWITCH_ITEM* m_pRow[kROWS];
};

class TCL_OUTPUT_LED_ITEM : public TCL_CURSOR_ITEM {
public:
    // bit 1 to 8.
    TCL_OUTPUT_LED_ITEM(const char* caption, unsigned char bit);
    void SetLedOutPointer(unsigned char* led) { m_pLed = led; }
    const char* GetCaption() override;
    // Flips the bit and hands the whole byte to the LEDs.
    void OnDecide() override;

protected:
    unsigned char m_bit;
    unsigned char* m_pLed = nullptr;   // not owned
    char m_value[kCAPTION_SIZE] = "   ";
    char m_text[kCAPTION_SIZE] = {};
};

class TCL_OUTPUT_TEST_MENU : public TCL_MENU {
public:
    TCL_OUTPUT_TEST_MENU();
    // Both LEDs off.
    void OnEnter() override;
    void OnExit() override;

    unsigned char GetLed() const { return m_Led; }

protected:
    unsigned char m_Led = 0;
    TCL_TITLE_ITEM m_Title;
    TCL_OUTPUT_LED_ITEM m_Led1, m_Led2;
    TCL_LINK_ITEM m_Exit;
    TCL_GUIDE_ITEM m_Guide;
};
