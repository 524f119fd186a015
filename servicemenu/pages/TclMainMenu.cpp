/*
 * Builds the root test menu by probing the hardware once, in the constructor, and adding title,
 * links, exit and guide in page order, leaving out the links whose hardware was not found. Each
 * link points at a submenu held as a member, so the submenus live as long as this menu. On entry
 * and on every tick m_GameAvailable is handed the game test item, and OnCoExit clears it after an
 * uninstall in the storage submenu.
 */
#include "servicemenu/pages/TclMainMenu.h"

#include <cstdio>

#include "servicemenu/pages/TclOsFacts.h"

TCL_MAIN_MENU::TCL_MAIN_MENU()
    : m_Title("SYSTEM TEST MENU"),
      m_SystemInformationLink("SYSTEM INFORMATION", &m_SystemInformation),
      m_StorageInformationLink("STORAGE INFORMATION", &m_StorageInformation),
      m_JvsTestLink("JVS TEST", &m_JvsTest),
      m_MonitorTestLink("MONITOR TEST", &m_MonitorTest),
      m_SpeakerTestLink("SPEAKER TEST", &m_SpeakerTest),
      m_FontTestLink("FONT TEST", &m_FontTest),
      m_CoinAssignmentsLink("COIN ASSIGNMENTS", &m_CoinAssignments),
      m_ClockSettingLink("CLOCK SETTING", &m_ClockSetting),
      m_NetworkSettingLink("NETWORK SETTING", &m_NetworkSetting),
      m_GameTest("GAME TEST MODE"),
      m_Exit("EXIT", nullptr),
      m_Guide("SELECT WITH SERVICE AND PRESS TEST", 0) {
    // The answer decides on two links, so lsmod is read once here; a driver loaded later does not
    // add them to this menu object.
    bool baseBoard = tclos::toolLists("/sbin/lsmod", "basebd");
    // The needle as the tool's filter has always read it.
    bool creative = tclos::toolLists("/sbin/lspci", "Multimedia audio controller: %Creative");
    AddItem(&m_Title);
    AddItem(&m_SystemInformationLink);
    AddItem(&m_StorageInformationLink);
    if (baseBoard) AddItem(&m_JvsTestLink);
    AddItem(&m_MonitorTestLink);
    if (creative) AddItem(&m_SpeakerTestLink);
    AddItem(&m_FontTestLink);
    if (baseBoard) AddItem(&m_CoinAssignmentsLink);
    AddItem(&m_ClockSettingLink);
    AddItem(&m_NetworkSettingLink);
    AddItem(&m_GameTest);
    AddItem(&m_Exit);
    AddItem(&m_Guide);
    SetCursor(-1);
}

void TCL_MAIN_MENU::OnEnter() { m_GameAvailable.Enter(&m_GameTest); }

void TCL_MAIN_MENU::OnTick(unsigned long events) {
    TCL_MENU::OnTick(events);
    m_GameAvailable.Tick(&m_GameTest);
}

// After an uninstall the game is gone at once, not at the next look.
void TCL_MAIN_MENU::OnCoExit() {
    std::printf("TCL_MAIN_MENU::OnCoExit\n");
    if (m_StorageInformation.GetUninstallItem()->GetUninstalled()) m_GameAvailable.Clear();
}
