// "NETWORK SETTING" and its interface pages: the network type, the main
// (eth0) and debug (eth1) interfaces' DHCP and addresses, the extended page
// that nothing reaches. An interface page applies its settings to the
// system and saves them when it is left, once they have been checked.
#pragma once

#include <cstdint>

#include "cabinet/amSysData.h"
#include "servicemenu/pages/TclData.h"
#include "servicemenu/pages/TclIpAddressItem.h"
#include "servicemenu/pages/TclNetworkTest.h"
#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"

// What the main and the debug page share: an interface's stored, live and
// shown copies of its record, the DHCP toggle over them and the address items.
class TclNetworkInterfaceMenu : public TCL_MENU {
public:
    static constexpr int kMAC_SIZE = 64;
    enum DHCP_STATE { kDHCP_OFF = 0, kLEASE = 1, kWAITING = 2, kNO_CLIENT = 3 };

    void OnEnter() override;
    void OnExit() override;
    void OnTick(unsigned long events) override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& at) override;
    // The addresses in effect on the interface into record; the name
    // servers of the system into record.
    void GetIpAddressInfo(AM_SYSDATAwH_NETWORK* record);
    void GetDnsAddressInfo(AM_SYSDATAwH_NETWORK* record);

    int GetDhcpState() const { return m_DhcpState; }
    const AM_SYSDATAwH_NETWORK& GetShown() const { return m_Shown; }
    const AM_SYSDATAwH_NETWORK& GetLive() const { return m_Live; }
    const char* GetMacText() const { return m_MacText; }

protected:
    struct Interface {
        const char* name;          // "eth0"
        const char* enterTrace;
        const char* fieldPrefix;   // of the record's printed lines
        bool nameServers;          // the page edits and applies them
    };

    TclNetworkInterfaceMenu(const Interface& interface, const char* subtitle);
    TCL_NETWORK_CONFIG* Config();
    // The record's lines on standard output.
    void PrintRecord(const AM_SYSDATAwH_NETWORK& record);
    bool Changed();

    Interface m_If;
    TCL_TITLE_ITEM m_Title;
    TCL_STRING_ITEM m_Mac;
    TCL_TOGGLE_ITEM m_DhcpToggle;
    TCL_IPADR_ITEM m_IpAddress;
    TCL_IPADR_ITEM m_SubnetMask;
    TCL_IPADR_ITEM m_Gateway;
    TCL_IPADR_ITEM m_PrimaryDns;
    TCL_IPADR_ITEM m_SecondaryDns;
    TCL_LINK_ITEM m_Exit;
    TCL_GUIDE_ITEM m_Guide;
    int m_DhcpToggleIndex = -1;

    AM_SYSDATAwH_NETWORK m_Stored{};
    AM_SYSDATAwH_NETWORK m_Live{};
    AM_SYSDATAwH_NETWORK m_Shown{};
    unsigned char m_Dhcp = 0;
    int m_DhcpState = kDHCP_OFF;
    char m_MacText[kMAC_SIZE] = {};
};

class TCL_NETWORK_SETTING_MAIN_MENU : public TclNetworkInterfaceMenu {
public:
    TCL_NETWORK_SETTING_MAIN_MENU();
};

class TCL_NETWORK_SETTING_DBG_MENU : public TclNetworkInterfaceMenu {
public:
    TCL_NETWORK_SETTING_DBG_MENU();
};

// The same fields with nothing behind them; no link to it is ever shown.
class TCL_NETWORK_SETTING_EXT_MENU : public TCL_MENU {
public:
    TCL_NETWORK_SETTING_EXT_MENU();

protected:
    TCL_NETWORK_CONFIG m_Config;   // device 2, no record
    unsigned char m_Dhcp = 0;
    int m_DhcpState = 0;
    uint32_t m_Address[5] = {};
    TCL_TITLE_ITEM m_Title;
    TCL_TOGGLE_ITEM m_DhcpToggle;
    TCL_IPADR_ITEM m_IpAddress;
    TCL_IPADR_ITEM m_SubnetMask;
    TCL_IPADR_ITEM m_Gateway;
    TCL_IPADR_ITEM m_PrimaryDns;
    TCL_IPADR_ITEM m_SecondaryDns;
    TCL_LINK_ITEM m_Exit;
    TCL_GUIDE_ITEM m_Guide;
};

class TCL_NETWORK_SETTING_MENU : public TCL_MENU {
public:
    TCL_NETWORK_SETTING_MENU();
    void OnEnter() override;
    void OnExit() override;
    void OnTick(unsigned long events) override;

    int GetNetworkType() const { return m_Type; }

protected:
    AM_SYSDATAwH_NETWORK_TYPE m_Record{};
    unsigned char m_Type = 0;
    TCL_TITLE_ITEM m_Title;
    TCL_TOGGLE_ITEM m_TypeToggle;
    TCL_NETWORK_SETTING_MAIN_MENU m_MainMenu;
    TCL_NETWORK_SETTING_EXT_MENU m_ExtMenu;
    TCL_NETWORK_SETTING_DBG_MENU m_DbgMenu;
    TCL_NETWORK_TEST_MENU m_TestMenu;
    TCL_LINK_ITEM m_MainLink;
    TCL_LINK_ITEM m_ExtLink;
    TCL_LINK_ITEM m_DbgLink;
    TCL_LINK_ITEM m_TestLink;
    TCL_LINK_ITEM m_Exit;
    TCL_GUIDE_ITEM m_Guide;
    int m_TypeToggleIndex = -1;
};
