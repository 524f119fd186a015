/*
 * Holds the network setting page and its interface pages, which edit a working copy of a stored
 * record and apply it when left. OnEnter copies the record into m_Stored and m_Shown and, with
 * DHCP on, puts what the system reports into m_Shown and m_Live. The address items edit m_Shown in
 * place, OnTick swaps its contents when the DHCP toggle steps, and OnRender polls for a lease
 * while one is awaited. OnExit checks the result, then updates the record, the system and, after a
 * change, the saved data.
 */
#include "servicemenu/pages/TclNetworkSetting.h"

#include <cstdio>
#include <cstring>

#include "cabinet/amLib.h"
#include "servicemenu/pages/TclNetworkCheck.h"
#include "servicemenu/pages/TclNetworkShell.h"
#include "servicemenu/tcl/TclTest.h"

namespace {

// A toggle's list ends in null, and the position of a word is the value it stands for: m_Dhcp 0 is
// DISABLE, 1 is ENABLE.
const char* kDhcpList[] = {"DISABLE", "ENABLE", nullptr};
const char* kNetworkTypeList[] = {"MAIN", "MAIN+EXT", nullptr};
const char* kMainOnlyList[] = {"MAIN", nullptr};
const char* const kGuide = "SELECT WITH SERVICE AND PRESS TEST";
const char* const kExitTrace = "TCL_NETWORK_SETTING_MENU::OnExit";
const char* const kSaveTrace = "TCL_NETWORK_SETTING_MENU::OnExit save setting";

// Leaves the flag word and the name servers alone, so a stored primary DNS still shows while no
// lease is known.
void clearAddresses(AM_SYSDATAwH_NETWORK* r) {
    r->m_IpAddress = 0;
    r->m_SubnetMask = 0;
    r->m_Gateway = 0;
}

}  // namespace

// ---- the interface pages ----------------------------------------------------------

TclNetworkInterfaceMenu::TclNetworkInterfaceMenu(const Interface& interface, const char* subtitle)
    : m_If(interface),
      m_Title("NETWORK SETTING", subtitle),
      m_Mac("MAC ADDRESS      ", m_MacText),
      m_DhcpToggle("DHCP           ", &m_Dhcp, kDhcpList),
      m_IpAddress("IP ADDRESS", &m_Dhcp, &m_DhcpState, &m_Shown.m_IpAddress),
      m_SubnetMask("SUBNET MASK", &m_Dhcp, &m_DhcpState, &m_Shown.m_SubnetMask),
      m_Gateway("GATEWAY", &m_Dhcp, &m_DhcpState, &m_Shown.m_Gateway),
      m_PrimaryDns("PRIMARY DNS", &m_Dhcp, &m_DhcpState, &m_Shown.m_PrimaryDns),
      m_SecondaryDns("SECONDARY DNS", &m_Dhcp, &m_DhcpState, &m_Shown.m_SecondaryDns),
      m_Exit("EXIT", nullptr),
      m_Guide(kGuide, 0) {
    AddItem(&m_Title);
    AddItem(&m_Mac);
    m_DhcpToggleIndex = AddItem(&m_DhcpToggle);
    AddItem(&m_IpAddress);
    AddItem(&m_SubnetMask);
    AddItem(&m_Gateway);
    // The DNS items exist on both pages, so the loops over all five stay valid where they are not
    // added.
    if (m_If.nameServers) {
        AddItem(&m_PrimaryDns);
        AddItem(&m_SecondaryDns);
    }
    AddItem(&m_Exit);
    AddItem(&m_Guide);
    SetCursor(-1);
}

// nameServers doubles as the choice of record: true is the main interface's, false the debug
// one's. Null without TCL_DATA, which callers must expect.
TCL_NETWORK_CONFIG* TclNetworkInterfaceMenu::Config() {
    if (TCL_DATA::m_this == nullptr) return nullptr;
    return m_If.nameServers ? &TCL_DATA::m_this->m_NetworkConfig0 : &TCL_DATA::m_this->m_NetworkConfig2;
}

bool TclNetworkInterfaceMenu::Changed() {
    bool changed = m_DhcpToggle.GetChanged();
    for (TCL_IPADR_ITEM* item : {&m_IpAddress, &m_SubnetMask, &m_Gateway, &m_PrimaryDns, &m_SecondaryDns})
        changed = changed || item->GetChanged();
    return changed;
}

void TclNetworkInterfaceMenu::GetIpAddressInfo(AM_SYSDATAwH_NETWORK* record) {
    if (record == nullptr) return;
    tclnet::AddressInEffect(m_If.name, &record->m_IpAddress, &record->m_SubnetMask, &record->m_Gateway);
}

void TclNetworkInterfaceMenu::GetDnsAddressInfo(AM_SYSDATAwH_NETWORK* record) {
    if (record == nullptr) return;
    tclnet::NameServersInEffect(&record->m_PrimaryDns, &record->m_SecondaryDns);
}

void TclNetworkInterfaceMenu::OnEnter() {
    std::printf("%s\n", m_If.enterTrace);
    m_DhcpToggle.SetChanged(0);
    for (TCL_IPADR_ITEM* item : {&m_IpAddress, &m_SubnetMask, &m_Gateway, &m_PrimaryDns, &m_SecondaryDns})
        item->SetChanged(0);

    TCL_NETWORK_CONFIG* config = Config();
    m_Shown = config && config->m_pRecord ? *config->m_pRecord : AM_SYSDATAwH_NETWORK{};
    m_Stored = m_Shown;
    m_Dhcp = m_Shown.m_Flag & 1;
    tclnet::MacText(m_If.name, m_MacText, sizeof(m_MacText));

    if (m_Dhcp) {
        // The client is looked for before the lease, since a cache file alone does not show that a
        // client is still running.
        if (!tclnet::DhcpClientRunning(m_If.name)) {
            clearAddresses(&m_Shown);
            m_DhcpState = kNO_CLIENT;
        } else if (!tclnet::LeaseCached(m_If.name)) {
            clearAddresses(&m_Shown);
            m_DhcpState = kWAITING;
        } else {
            GetIpAddressInfo(&m_Shown);
            // A stored primary DNS wins over what resolv.conf lists; only at 0 are both name
            // servers taken from the system.
            if (m_Stored.m_PrimaryDns == 0) GetDnsAddressInfo(&m_Shown);
            m_DhcpState = kLEASE;
        }
        m_Live = m_Shown;
    } else {
        // An empty live copy makes OnTick go to kWAITING if the operator turns DHCP on.
        m_Live = AM_SYSDATAwH_NETWORK{};
        m_DhcpState = kDHCP_OFF;
    }
}

void TclNetworkInterfaceMenu::OnTick(unsigned long events) {
    // The base class steps the toggle and so changes m_Dhcp, which is read below; it has to run
    // first.
    TCL_MENU::OnTick(events);
    if (!(events & kTCL_EVENT_DECIDE) || m_cursor != m_DhcpToggleIndex) return;
    // The toggle has just stepped.
    if (!m_Dhcp) {
        // Back to the record as loaded: addresses typed before DHCP was switched on and off again
        // are dropped.
        m_Shown = m_Stored;
    } else {
        m_Shown = m_Live;
        // OnRender takes it from here: at the next draw it settles on kNO_CLIENT or kLEASE, or
        // keeps waiting.
        if (m_Live.m_IpAddress == 0) m_DhcpState = kWAITING;
    }
}

TCL_LOCATOR TclNetworkInterfaceMenu::OnRender(const TCL_LOCATOR& at) {
    if (m_DhcpState == kWAITING) {
        if (!tclnet::DhcpClientRunning(m_If.name)) {
            m_DhcpState = kNO_CLIENT;
        } else if (tclnet::LeaseCached(m_If.name)) {
            GetIpAddressInfo(&m_Live);
            if (m_Stored.m_PrimaryDns == 0) GetDnsAddressInfo(&m_Live);
            if (!amLibIsDevelopMode()) clearAddresses(&m_Live);
            // The operator may have switched DHCP off while waiting; then only m_Live is updated
            // and the static addresses stay on the page.
            if (m_Dhcp) m_Shown = m_Live;
            m_DhcpState = kLEASE;
        }
    }
    return TCL_MENU::OnRender(at);
}

void TclNetworkInterfaceMenu::PrintRecord(const AM_SYSDATAwH_NETWORK& r) {
    std::printf("%s.m_Flag           %08X\n", m_If.fieldPrefix, r.m_Flag);
    std::printf("%s.m_IpAddress      %08X\n", m_If.fieldPrefix, r.m_IpAddress);
    std::printf("%s.m_SubnetMask     %08X\n", m_If.fieldPrefix, r.m_SubnetMask);
    std::printf("%s.m_Gateway        %08X\n", m_If.fieldPrefix, r.m_Gateway);
    if (!m_If.nameServers) return;
    std::printf("%s.m_PrimaryDns     %08X\n", m_If.fieldPrefix, r.m_PrimaryDns);
    std::printf("%s.m_SecondaryDns   %08X\n", m_If.fieldPrefix, r.m_SecondaryDns);
}

void TclNetworkInterfaceMenu::OnExit() {
    std::printf("%s\n", kExitTrace);
    TCL_NETWORK_CONFIG* config = Config();
    AM_SYSDATAwH_NETWORK* record = config ? config->m_pRecord : nullptr;

    // What the record becomes: with DHCP only its flag word changes.
    AM_SYSDATAwH_NETWORK next = record ? *record : m_Stored;
    if (m_Dhcp) {
        // Only bit 0 moves, the others are kept: flag word 4 becomes 5 here, and 5 becomes 4 in
        // the other branch.
        m_Shown.m_Flag |= 1u;
        next.m_Flag = m_Shown.m_Flag;
    } else {
        m_Shown.m_Flag &= ~1u;
        next = m_Shown;
    }

    // Nothing the operator typed reaches the system or the record unchecked.
    const char* why = m_Dhcp ? nullptr : tclnet::CheckStatic(next.m_IpAddress, next.m_SubnetMask, next.m_Gateway);
    // Checked with DHCP on as well, because a primary DNS in the record is written to resolv.conf
    // in both modes.
    if (why == nullptr && m_If.nameServers) why = tclnet::CheckNameServers(next.m_PrimaryDns, next.m_SecondaryDns);
    if (why != nullptr) {
        std::printf("%s setting refused: %s\n", kExitTrace, why);
        // Leaves the record, the system and the saved data as they were; the next OnEnter loads
        // the old values again.
        return;
    }
    if (record) *record = next;

    if (!m_If.nameServers) PrintRecord(m_Shown);
    PrintRecord(next);

    if (!(next.m_Flag & 1u)) {
        // A client left running could put its leased address back over the static one, so it is
        // stopped first.
        if (tclnet::DhcpClientRunning(m_If.name)) tclnet::StopDhcpClient(m_If.name);
        tclnet::ConfigureStatic(m_If.name, next.m_IpAddress, next.m_SubnetMask, next.m_Gateway);
    } else if (!tclnet::DhcpClientRunning(m_If.name)) {
        // With a primary DNS set the client must not rewrite resolv.conf, which WriteNameServers
        // fills below.
        tclnet::StartDhcpClient(m_If.name, next.m_PrimaryDns != 0);
    }

    if (m_If.nameServers && next.m_PrimaryDns != 0) {
        std::printf("Primary DNS setting %s\n", tclnet::Dotted(next.m_PrimaryDns).c_str());
        tclnet::WriteNameServers(next.m_PrimaryDns, next.m_SecondaryDns);
    }

    // The steps above run on every accepted exit; only the save depends on an edit.
    if (Changed()) {
        std::printf("%s\n", kSaveTrace);
        if (config) config->Save();
    }
}

TCL_NETWORK_SETTING_MAIN_MENU::TCL_NETWORK_SETTING_MAIN_MENU()
    : TclNetworkInterfaceMenu({"eth0", "TCL_NETWORK_SETTING_MAIN_MENU::OnEnter", "m_Eth0", true}, nullptr) {}

// The false keeps the DNS items off the page and selects m_NetworkConfig2 in Config().
TCL_NETWORK_SETTING_DBG_MENU::TCL_NETWORK_SETTING_DBG_MENU()
    : TclNetworkInterfaceMenu({"eth1", "TCL_NETWORK_SETTING_DBG_MENU::OnEnter", "m_Eth1", false}, "DEBUG NETWORK") {}

// ---- the extended page ------------------------------------------------------------

TCL_NETWORK_SETTING_EXT_MENU::TCL_NETWORK_SETTING_EXT_MENU()
    : m_Config(2),
      m_Title("NETWORK SETTING", "EXTENDED NETWORK"),
      m_DhcpToggle("DHCP           ", &m_Dhcp, kDhcpList),
      m_IpAddress("IP ADDRESS", &m_Dhcp, &m_DhcpState, &m_Address[0]),
      m_SubnetMask("SUBNET MASK", &m_Dhcp, &m_DhcpState, &m_Address[1]),
      m_Gateway("GATEWAY", &m_Dhcp, &m_DhcpState, &m_Address[2]),
      m_PrimaryDns("PRIMARY DNS", &m_Dhcp, &m_DhcpState, &m_Address[3]),
      m_SecondaryDns("SECONDARY DNS", &m_Dhcp, &m_DhcpState, &m_Address[4]),
      m_Exit("EXIT", nullptr),
      m_Guide(kGuide, 0) {
    // The casts give the braced list one element type; pointers to different item classes would
    // not deduce.
    for (TCL_ITEM* item : {static_cast<TCL_ITEM*>(&m_Title), static_cast<TCL_ITEM*>(&m_DhcpToggle),
                           static_cast<TCL_ITEM*>(&m_IpAddress), static_cast<TCL_ITEM*>(&m_SubnetMask),
                           static_cast<TCL_ITEM*>(&m_Gateway), static_cast<TCL_ITEM*>(&m_PrimaryDns),
                           static_cast<TCL_ITEM*>(&m_SecondaryDns), static_cast<TCL_ITEM*>(&m_Exit),
                           static_cast<TCL_ITEM*>(&m_Guide)})
        AddItem(item);
    SetCursor(-1);
}

// ---- "NETWORK SETTING" ------------------------------------------------------------

TCL_NETWORK_SETTING_MENU::TCL_NETWORK_SETTING_MENU()
    : m_Title("NETWORK SETTING"),
      m_TypeToggle("NETWORK TYPE        ", &m_Type, kNetworkTypeList),
      m_MainLink("MAIN NETWORK", &m_MainMenu),
      m_ExtLink("EXTENDED NETWORK", &m_ExtMenu),
      m_DbgLink("DEBUG NETWORK", &m_DbgMenu),
      m_TestLink("NETWORK TEST", &m_TestMenu),
      m_Exit("EXIT", nullptr),
      m_Guide(kGuide, 0) {
    // Only the main network is offered.
    m_TypeToggle.SetValueList(kMainOnlyList);
    AddItem(&m_Title);
    m_TypeToggleIndex = AddItem(&m_TypeToggle);
    for (TCL_ITEM* item : {static_cast<TCL_ITEM*>(&m_MainLink), static_cast<TCL_ITEM*>(&m_ExtLink),
                           static_cast<TCL_ITEM*>(&m_DbgLink), static_cast<TCL_ITEM*>(&m_TestLink),
                           static_cast<TCL_ITEM*>(&m_Exit), static_cast<TCL_ITEM*>(&m_Guide)})
        AddItem(item);
    m_ExtLink.SetVisible(0);
    // Decided once, at construction; ifconfig is run only in develop mode, as the second test is
    // skipped otherwise.
    m_DbgLink.SetVisible(amLibIsDevelopMode() && tclnet::InterfacePresent("eth1"));
    SetCursor(-1);
}

void TCL_NETWORK_SETTING_MENU::OnEnter() {
    std::printf("TCL_NETWORK_SETTING_MENU::OnEnter\n");
    TCL_NETWORK_TYPE* type = TCL_DATA::m_this ? &TCL_DATA::m_this->m_NetworkType : nullptr;
    m_Record = type && type->m_pRecord ? *type->m_pRecord : AM_SYSDATAwH_NETWORK_TYPE{};
    m_Type = static_cast<unsigned char>(m_Record.m_NetworkType & 0xFF);
    if (tclnet::BaseBoardDriverLoaded()) {
        m_TypeToggle.SetChanged(0);
        m_ExtLink.SetDisabled(m_Type == 0);
    }
}

void TCL_NETWORK_SETTING_MENU::OnTick(unsigned long events) {
    TCL_MENU::OnTick(events);
    if ((events & kTCL_EVENT_DECIDE) && m_cursor == m_TypeToggleIndex) m_ExtLink.SetDisabled(m_Type == 0);
}

void TCL_NETWORK_SETTING_MENU::OnExit() {
    std::printf("%s\n", kExitTrace);
    TCL_NETWORK_TYPE* type = TCL_DATA::m_this ? &TCL_DATA::m_this->m_NetworkType : nullptr;
    m_Record.m_NetworkType = m_Type;
    // The record in memory follows on every exit, while Save runs only after the toggle was
    // changed.
    if (type && type->m_pRecord) type->m_pRecord->m_NetworkType = m_Type;
    if (m_TypeToggle.GetChanged()) {
        std::printf("%s\n", kSaveTrace);
        if (type) type->Save();
    }
}
