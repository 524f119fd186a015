/*
 * Builds two menus: a platform menu of information and coin pages, and the root menu whose links
 * open the game test pages. The root makes the platform menu, the pages and their links, and
 * deletes them in its destructor. Of the platform menu's lines it shows only the exit link. The
 * platform menu also tracks whether the game is available, from its enter, tick and uninstall
 * hooks.
 */
#include "servicemenu/pages/Qx4MainMenu.h"
#include "servicemenu/pages/Qx4TestPages.h"

#include "servicemenu/pages/TclData.h"
#include "servicemenu/pages/TclGameTestMenu.h"
#include "servicemenu/pages/TclOsFacts.h"
#include "servicemenu/tcl/TclDraw.h"
#include "src/system/ArcadeManager.h"

QX4_TCL_MAIN_MENU::QX4_TCL_MAIN_MENU()
    : m_SystemInformationLink("SYSTEM INFORMATION", &m_SystemInformation),
      m_StorageInformationLink("STORAGE INFORMATION", &m_StorageInformation),
      m_CoinAssignmentsLink("COIN ASSIGNMENTS", &m_CoinAssignments),
      m_GameTest("GAME TEST MODE"),
      m_Exit(" EXIT", nullptr) {
    AddItem(&m_SystemInformationLink);
    AddItem(&m_StorageInformationLink);
    // The driver is looked for once, while the menu is built, so loading it later adds no line.
    if (tclos::toolLists("/sbin/lsmod", "basebd")) AddItem(&m_CoinAssignmentsLink);
    AddItem(&m_GameTest);
    AddItem(&m_Exit);
    SetCursor(-1);
}

void QX4_TCL_MAIN_MENU::OnEnter() { m_GameAvailable.Enter(&m_GameTest); }

void QX4_TCL_MAIN_MENU::OnTick(unsigned long events) {
    TCL_MENU::OnTick(events);
    m_GameAvailable.Tick(&m_GameTest);
}

// After an uninstall the game is gone at once, not at the next look.
void QX4_TCL_MAIN_MENU::OnCoExit() {
    if (m_StorageInformation.GetUninstallItem()->GetUninstalled()) m_GameAvailable.Clear();
}

TCL_MENU_CustomMAIN::TCL_MENU_CustomMAIN() {
    arcade::_sArcadeContext& c = arcade::_sArcadeManager::_arcadeContext;
    m_pData = new TCL_DATA(&c.staticData, &c.networkType, &c.eth0, nullptr, &c.eth1, &c.credit, &c.backup);
    m_pMainMenu = new QX4_TCL_MAIN_MENU;
    m_pGameTestMenu = new TCL_GAME_TEST_MENU;
    m_pTitle = new TCL_TITLE_ITEM("GAME TEST MENU");
    m_pPage[0] = new qx4_input_test;
    m_pPage[1] = new qx4_output_test;
    m_pPage[2] = new qx4_game_assignment;
    m_pPage[3] = new qx4_card_common;
    m_pPage[4] = new qx4_close_setting;
    m_pPage[5] = new qx4_bookkeeping;
    m_pPage[6] = new qx4_backup_data_clear;
    static const char* const kCaptions[kPAGE_COUNT] = {" INPUT TEST",    " OUTPUT TEST", " GAME ASSIGNMENT",
                                                       " CARD TEST",     " CLOSE SETTING", " BOOKKEEPING",
                                                       " BACKUP DATA CLEAR"};
    for (int i = 0; i < kPAGE_COUNT; ++i) m_pLink[i] = new TCL_LINK_ITEM(kCaptions[i], m_pPage[i]);
    AddItem(m_pTitle);
    for (TCL_LINK_ITEM* link : m_pLink) AddItem(link);
    // This link is a member of the platform menu and is only borrowed here, so the destructor does
    // not delete it with the other links.
    AddItem(m_pMainMenu->GetExitItem());
    // The title takes no cursor position: the seven links are 0 to 6 and EXIT is 7, so a new page
    // moves this number.
    SetCursor(7);
}

TCL_MENU_CustomMAIN::~TCL_MENU_CustomMAIN() {
    // Links go before the pages they were given pointers to.
    for (TCL_LINK_ITEM* link : m_pLink) delete link;
    for (TCL_MENU* page : m_pPage) delete page;
    delete m_pTitle;
    delete m_pGameTestMenu;
    delete m_pMainMenu;
    delete m_pData;
}

void TCL_MENU_CustomMAIN::wrapped_main_put(long column, long row, const char* text) {
    if (TCL_DRAW::m_this) TCL_DRAW::m_this->DrawText(int(column), int(row), kTCL_COLOR_WHITE, text);
}
