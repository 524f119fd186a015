// "SYSTEM TEST MENU": the root of the platform's system test menu tree. The
// service menu program never builds it; the framework carries it whole.
#pragma once

#include "servicemenu/pages/Qx4Page.h"
#include "servicemenu/pages/TclClockSetting.h"
#include "servicemenu/pages/TclNetworkSetting.h"
#include "servicemenu/pages/TclCoinAssignments.h"
#include "servicemenu/pages/TclDisplayTest.h"
#include "servicemenu/pages/TclGameTestLink.h"
#include "servicemenu/pages/TclJvsTest.h"
#include "servicemenu/pages/TclStorageInformation.h"
#include "servicemenu/pages/TclSystemInformation.h"

class TCL_MAIN_MENU : public TCL_MENU {
public:
    // Runs lsmod and lspci: "JVS TEST" and "COIN ASSIGNMENTS" only while the
    // base board's driver is loaded, "SPEAKER TEST" only with a Creative
    // sound controller. The cursor starts on "EXIT".
    TCL_MAIN_MENU();
    void OnEnter() override;
    void OnTick(unsigned long events) override;
    void OnCoExit() override;

    long GetGameAvailable() const { return m_GameAvailable.Get(); }

protected:
    TCL_TITLE_ITEM m_Title;
    TCL_SYSTEM_INFORMATION_MENU m_SystemInformation;
    TCL_LINK_ITEM m_SystemInformationLink;
    TCL_STORAGE_INFORMATION_MENU m_StorageInformation;
    TCL_LINK_ITEM m_StorageInformationLink;
    TCL_JVS_TEST_MENU m_JvsTest;
    TCL_LINK_ITEM m_JvsTestLink;
    TCL_MONITOR_TEST_MENU m_MonitorTest;
    TCL_LINK_ITEM m_MonitorTestLink;
    TCL_SPEAKER_TEST_MENU m_SpeakerTest;
    TCL_LINK_ITEM m_SpeakerTestLink;
    TCL_FONT_TEST_MENU m_FontTest;
    TCL_LINK_ITEM m_FontTestLink;
    TCL_COIN_ASSIGNMENTS_MENU m_CoinAssignments;
    TCL_LINK_ITEM m_CoinAssignmentsLink;
    TCL_CLOCK_SETTING_MENU m_ClockSetting;
    TCL_LINK_ITEM m_ClockSettingLink;
    TCL_NETWORK_SETTING_MENU m_NetworkSetting;
    TCL_LINK_ITEM m_NetworkSettingLink;
    TCL_GAMETEST_LINK_ITEM m_GameTest;
    TCL_LINK_ITEM m_Exit;
    TCL_GUIDE_ITEM m_Guide;
    TclGameAvailable m_GameAvailable;
};
