// The service menu's root menu "GAME TEST MENU": the game's test pages and
// EXIT. Beside them it builds, and never shows, the system-data bundle and
// the platform main menu, whose " EXIT" is its last line.
#pragma once

#include "servicemenu/pages/Qx4Page.h"
#include "servicemenu/pages/TclCoinAssignments.h"
#include "servicemenu/pages/TclGameTestLink.h"
#include "servicemenu/pages/TclStorageInformation.h"
#include "servicemenu/pages/TclSystemInformation.h"

class TCL_DATA;
class TCL_GAME_TEST_MENU;

class QX4_TCL_MAIN_MENU : public QX4_TCL_MENU {
public:
    // Runs lsmod: "COIN ASSIGNMENTS" only while the base board's driver is
    // loaded.
    QX4_TCL_MAIN_MENU();
    void OnEnter() override;
    void OnTick(unsigned long events) override;
    void OnCoExit() override;

    TCL_LINK_ITEM* GetExitItem() { return &m_Exit; }
    long GetGameAvailable() const { return m_GameAvailable.Get(); }

protected:
    TCL_SYSTEM_INFORMATION_MENU m_SystemInformation;
    TCL_LINK_ITEM m_SystemInformationLink;
    TCL_STORAGE_INFORMATION_MENU m_StorageInformation;
    TCL_LINK_ITEM m_StorageInformationLink;
    TCL_COIN_ASSIGNMENTS_MENU m_CoinAssignments;
    TCL_LINK_ITEM m_CoinAssignmentsLink;
    TCL_GAMETEST_LINK_ITEM m_GameTest;
    TCL_LINK_ITEM m_Exit;
    TclGameAvailable m_GameAvailable;
};

class TCL_MENU_CustomMAIN : public QX4_TCL_MENU {
public:
    static constexpr int kPAGE_COUNT = 7;

    // The bundle over the arcade manager's records, the platform main menu,
    // the title, the seven pages and their links, then the platform main
    // menu's " EXIT"; the cursor starts on EXIT.
    TCL_MENU_CustomMAIN();
    ~TCL_MENU_CustomMAIN() override;

    void wrapped_main_put(long column, long row, const char* text);

    TCL_MENU* GetPageMenu(int n) { return n >= 0 && n < kPAGE_COUNT ? m_pPage[n] : nullptr; }
    QX4_TCL_MAIN_MENU* GetMainMenu() { return m_pMainMenu; }
    TCL_GAME_TEST_MENU* GetGameTestMenu() { return m_pGameTestMenu; }

protected:
    TCL_DATA* m_pData;
    QX4_TCL_MAIN_MENU* m_pMainMenu;
    TCL_GAME_TEST_MENU* m_pGameTestMenu;   // built and never shown
    TCL_TITLE_ITEM* m_pTitle;
    TCL_MENU* m_pPage[kPAGE_COUNT];
    TCL_LINK_ITEM* m_pLink[kPAGE_COUNT];
};
