// "COIN ASSIGNMENTS" with its children "DETAIL SETTING" and "GAME COST
// SETTING", and the credit bookkeeping page "BOOKKEEPING 1/2". Each menu
// edits its own copy of the credit record, taken on entry and written back
// and saved on exit only when an item changed it.
#pragma once

#include <cstdint>

#include "cabinet/amSysData.h"
#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"

// Record offsets of the credit configuration's bytes edited here.
enum TCL_CREDIT_BYTE : int {
    kTCL_CREDIT_CHUTE_TYPE = 35,
    kTCL_CREDIT_SERVICE_TYPE = 36,
    kTCL_CREDIT_STANDARD = 38,
    kTCL_CREDIT_FREE_PLAY = 39,
    kTCL_CREDIT_MULTIPLIER = 40,   // chute #1; chute #2 at 41
    kTCL_CREDIT_BONUS = 42,
    kTCL_CREDIT_COINS = 43,
    kTCL_CREDIT_COST = 44,         // play kinds 1 to 8 at 44 to 51
};

// A 64-byte working copy of the credit record.
struct TclCreditCopy {
    uint8_t bytes[sizeof(AM_SYSDATAwH_CREDIT)] = {};
    uint8_t& operator[](int offset) { return bytes[offset]; }
    // Multipliers and coins per credit of 0 become 1.
    void Raise();
};

class TCL_COIN_ASSIGNMENTS_COINRATE_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_COIN_ASSIGNMENTS_COINRATE_ITEM(const char* caption, TclCreditCopy* copy, int chute);
    void OnDecide() override;
    // The caption, the value line below it, the next item two rows on.
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    // Chute #2 under an INDIVIDUAL chute type.
    long GetDisabled() override;

protected:
    // The multiplier shown: chute #1's while chute #2 is disabled.
    int ShownMultiplier();
    TCL_LOCATOR RenderWithValue(const TCL_LOCATOR& at, const char* value);

    TclCreditCopy* m_pCopy;
    int m_chute;
};

class TCL_COIN_DETAIL_SETTING_COINRATE_ITEM : public TCL_COIN_ASSIGNMENTS_COINRATE_ITEM {
public:
    using TCL_COIN_ASSIGNMENTS_COINRATE_ITEM::TCL_COIN_ASSIGNMENTS_COINRATE_ITEM;
    void OnDecide() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
};

class TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM : public TCL_CURSOR_ITEM {
public:
    explicit TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM(TclCreditCopy* copy);
    void OnDecide() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;

protected:
    TclCreditCopy* m_pCopy;
};

class TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM : public TCL_CURSOR_ITEM {
public:
    explicit TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM(TclCreditCopy* copy);
    void OnDecide() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;

protected:
    TclCreditCopy* m_pCopy;
};

// The credits and remainders that 1 to 9 coins give at a chute.
class TCL_COIN_DATEAL_SETTING_SHOW_RATE : public TCL_ITEM {
public:
    TCL_COIN_DATEAL_SETTING_SHOW_RATE(TclCreditCopy* copy, int chute);
    // A blank row, then four centred lines; the next item five rows on.
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    long GetDisabled() override;

    // The four lines as drawn.
    void GetLines(char lines[4][kCAPTION_SIZE]);

protected:
    TclCreditCopy* m_pCopy;
    int m_chute;
};

class TCL_COIN_DETAIL_SETTING_MENU : public TCL_MENU {
public:
    TCL_COIN_DETAIL_SETTING_MENU();
    void OnEnter() override;
    void OnExit() override;

protected:
    TclCreditCopy m_Copy;
    TCL_TITLE_ITEM m_Title;
    TCL_COIN_DETAIL_SETTING_COINRATE_ITEM m_Rate1;
    TCL_COIN_DETAIL_SETTING_COINRATE_ITEM m_Rate2;
    TCL_COIN_DETAIL_SETTING_BONUS_ADDER_ITEM m_Bonus;
    TCL_COIN_DETAIL_SETTING_CREDITRATE_ITEM m_Coins;
    TCL_LINK_ITEM m_Exit;
    TCL_COIN_DATEAL_SETTING_SHOW_RATE m_Show1;
    TCL_COIN_DATEAL_SETTING_SHOW_RATE m_Show2;
    TCL_GUIDE_ITEM m_Guide;
};

class TCL_GAME_COST_SETTING_MENU : public TCL_MENU {
public:
    static constexpr int kCOST_COUNT = 8;

    TCL_GAME_COST_SETTING_MENU();
    void OnEnter() override;
    void OnTick(unsigned long events) override;
    void OnExit() override;

protected:
    TclCreditCopy m_Copy;
    uint8_t m_Header[512] = {};
    TCL_TITLE_ITEM m_Title;
    TCL_STRING_ITEM m_Status;
    TCL_INTEGER_ITEM m_Cost0, m_Cost1, m_Cost2, m_Cost3, m_Cost4, m_Cost5, m_Cost6, m_Cost7;
    TCL_LINK_ITEM m_Exit;
    TCL_GUIDE_ITEM m_Guide;
    char m_Empty[64] = {};

private:
    TCL_INTEGER_ITEM* Cost(int n);
};

class TCL_COIN_ASSIGNMENTS_MENU : public TCL_MENU {
public:
    TCL_COIN_ASSIGNMENTS_MENU();
    void OnEnter() override;
    void OnTick(unsigned long events) override;
    void OnCoExit() override;
    void OnExit() override;

protected:
    TclCreditCopy m_Copy;
    TCL_TITLE_ITEM m_Title;
    TCL_TOGGLE_ITEM m_ChuteType;
    TCL_TOGGLE_ITEM m_ServiceType;
    TCL_COIN_ASSIGNMENTS_COINRATE_ITEM m_Rate1;
    TCL_COIN_ASSIGNMENTS_COINRATE_ITEM m_Rate2;
    TCL_COIN_DETAIL_SETTING_MENU m_Detail;
    TCL_LINK_ITEM m_DetailLink;
    TCL_GAME_COST_SETTING_MENU m_GameCost;
    TCL_LINK_ITEM m_GameCostLink;
    TCL_LINK_ITEM m_Exit;
    TCL_GUIDE_ITEM m_Guide;
    int m_DetailIndex;
    int m_GameCostIndex;

private:
    TCL_CURSOR_ITEM* Editing(int n);
};

class TCL_BOOKKEEPING_CREDIT_MENU : public TCL_MENU {
public:
    static constexpr int kLINE_COUNT = 9;

    TCL_BOOKKEEPING_CREDIT_MENU();
    void OnEnter() override;

protected:
    TCL_TITLE_ITEM m_Title;
    TCL_STRING_ITEM m_Coin1, m_Coin2, m_Coin3, m_Coin4, m_TotalCoins, m_Blank, m_CoinCredits, m_ServiceCredits,
        m_TotalCredits;
    TCL_GUIDE_ITEM m_Guide;
    char m_text[kLINE_COUNT][64] = {};
};
