// "NETWORK TEST": checks eth0 a step a tick (the DHCP client, the loopback,
// the default gateway, the network service's server) with pings that run
// beside the menu; the page can be left once every step has its result.
#pragma once

#include <cstdint>

#include "cabinet/amSysData.h"
#include "servicemenu/tcl/TclItem.h"
#include "servicemenu/tcl/TclMenu.h"

class TCL_NETWORK_TEST_MENU : public TCL_MENU {
public:
    enum TEXT { kSTATUS, kPROGRESS, kDHCP, kLOOPBACK, kGATEWAY, kSERVER, kTEXT_COUNT };
    static constexpr int kTEXT_SIZE = 64;
    static constexpr long kPING_WAIT_US = 1500000;

    TCL_NETWORK_TEST_MENU();
    ~TCL_NETWORK_TEST_MENU() override;

    void OnEnter() override;
    void OnExit() override;
    void OnTick(unsigned long events) override;
    // 0 while running, 1 answered, 2 no answer (or not started). The host
    // must be a host name or dotted address.
    int Ping(const char* host, long microseconds);
    // Back to idle; a ping still out is collected.
    void InitPing();

    const char* GetText(int n) const { return m_text[n]; }
    int GetPhase() const { return m_Phase; }

protected:
    void SetProgress();

    TCL_TITLE_ITEM m_Title;
    TCL_STRING_ITEM m_Status;
    TCL_STRING_ITEM m_Progress;
    TCL_ITEM m_Blank;
    TCL_STRING_ITEM m_Dhcp;
    TCL_STRING_ITEM m_Loopback;
    TCL_STRING_ITEM m_Gateway;
    TCL_STRING_ITEM m_Server;
    TCL_GUIDE_ITEM m_Guide;

    AM_SYSDATAwH_NETWORK m_Stored{};
    AM_SYSDATAwH_NETWORK m_Tested{};   // m_Gateway: the gateway to ping
    unsigned char m_DhcpFlag = 0;
    char m_text[kTEXT_COUNT][kTEXT_SIZE] = {};
    int m_PingState = 0;   // 0 idle, 1 started, 2 waiting
    int m_Phase = 0;
    int m_Failure = 0;
    int32_t m_Pipe = -1;   // the launched ping
    uint64_t m_Stamp = 0;  // cabinet clock, microseconds
    long m_Develop = 0;
};
