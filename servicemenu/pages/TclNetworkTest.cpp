/*
 * Runs the network test as a sequence of phases driven by ticks, so the page does not stand still
 * while a ping is out. OnEnter loads the record, fills in the DHCP line and resets m_Phase and
 * m_Failure. OnTick then checks loopback, gateway and server in turn through Ping, itself a small
 * state machine that is called again until its result is in. The last phase shows the overall
 * status and enables the guide.
 */
#include "servicemenu/pages/TclNetworkTest.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cabinet/amLib.h"
#include "cabinet/amOsinfo.h"
#include "device/board/Devices.h"
#include "device/shell/Runner.h"
#include "servicemenu/pages/TclData.h"
#include "servicemenu/pages/TclNetworkCheck.h"
#include "servicemenu/pages/TclNetworkShell.h"

namespace {

const char* const kPing = "/bin/ping";
// Each word is five characters wide, as is SetProgress's text, so a new one covers the old.
const char* const kCHECK = "CHECK";
const char* const kGOOD = "GOOD ";
const char* const kBAD = "BAD  ";
const char* const kNA = "N/A  ";
const char* const kEMPTY = "     ";

void setText(char* text, const char* word) { std::snprintf(text, TCL_NETWORK_TEST_MENU::kTEXT_SIZE, "%s", word); }

}  // namespace

TCL_NETWORK_TEST_MENU::TCL_NETWORK_TEST_MENU()
    : m_Title("NETWORK TEST"),
      m_Status("STATUS      ", m_text[kSTATUS]),
      m_Progress("CHECKING    ", m_text[kPROGRESS]),
      m_Blank(""),
      m_Dhcp("DHCP ------ ", m_text[kDHCP]),
      m_Loopback("LOOPBACK -- ", m_text[kLOOPBACK]),
      m_Gateway("GATEWAY --- ", m_text[kGATEWAY]),
      m_Server("SERVER ---- ", m_text[kSERVER]),
      m_Guide("PRESS TEST TO EXIT", 1) {
    for (TCL_ITEM* item : {static_cast<TCL_ITEM*>(&m_Title), static_cast<TCL_ITEM*>(&m_Status),
                           static_cast<TCL_ITEM*>(&m_Progress), &m_Blank, static_cast<TCL_ITEM*>(&m_Dhcp),
                           static_cast<TCL_ITEM*>(&m_Loopback), static_cast<TCL_ITEM*>(&m_Gateway),
                           static_cast<TCL_ITEM*>(&m_Server), static_cast<TCL_ITEM*>(&m_Guide)})
        AddItem(item);
    for (TCL_STRING_ITEM* item : {&m_Status, &m_Progress, &m_Dhcp, &m_Loopback, &m_Gateway, &m_Server})
        item->SetCaptionAlign(TCL_TEXT_ALIGN_TITLE);
    for (char* text : m_text) setText(text, kEMPTY);
    m_Server.SetVisible(!amLibIsDevelopMode());
}

TCL_NETWORK_TEST_MENU::~TCL_NETWORK_TEST_MENU() { InitPing(); }

// Returns 0 while running, 1 for an answer and 2 for a failure, and is called once per tick with
// the same host. State 0 launches, state 1 takes the time, state 2 waits and collects, so the wait
// counts from the call after the launch.
int TCL_NETWORK_TEST_MENU::Ping(const char* host, long microseconds) {
    device::CommandRunner& runner = device::runner();
    switch (m_PingState) {
    case 0: {
        // Only a host name or an address becomes ping's last argument.
        if (host == nullptr || !tclnet::IsHostName(host)) return 2;
        const char* argv[] = {kPing, "-w", "1", "-c", "1", host, nullptr};
        m_Pipe = runner.launch(argv);
        if (m_Pipe < 0) return 2;
        m_PingState = 1;
        return 0;
    }
    case 1:
        m_Stamp = device::devices().clock->nowUs();
        m_PingState = 2;
        return 0;
    default: {
        uint64_t now = device::devices().clock->nowUs();
        if (now - m_Stamp < uint64_t(microseconds < 0 ? 0 : microseconds)) return 0;
        int32_t status = runner.collect(m_Pipe);
        m_Pipe = -1;
        m_PingState = 0;
        return status == 0 ? 1 : 2;
    }
    }
}

// m_Pipe is -1 when no ping is out, so this may also be called with nothing to collect.
void TCL_NETWORK_TEST_MENU::InitPing() {
    if (m_Pipe >= 0) device::runner().collect(m_Pipe);
    m_Pipe = -1;
    m_PingState = 0;
}

void TCL_NETWORK_TEST_MENU::SetProgress() {
    // Multiplied before dividing, as 1 / 3 would be 0: phases 0 to 3 give 0, 33, 66 and 100.
    std::snprintf(m_text[kPROGRESS], kTEXT_SIZE, "%3d%% ", m_Phase * 100 / 3);
}

void TCL_NETWORK_TEST_MENU::OnEnter() {
    std::printf("TCL_NETWORK_TEST_MENU::OnEnter\n");
    InitPing();
    m_Develop = amLibIsDevelopMode();
    m_Server.SetVisible(!m_Develop);
    AM_SYSDATAwH_NETWORK* record = TCL_DATA::m_this ? TCL_DATA::m_this->m_NetworkConfig0.m_pRecord : nullptr;
    m_Stored = record ? *record : AM_SYSDATAwH_NETWORK{};
    m_Tested = m_Stored;
    m_DhcpFlag = m_Stored.m_Flag & 1;
    if (!m_DhcpFlag) {
        setText(m_text[kDHCP], kBAD);
    } else {
        m_Tested.m_Gateway = tclnet::GatewayInEffect("eth0");
        int32_t status = amOsinfoGetDhcpStatusEth0();
        if (status == 0) {
            setText(m_text[kDHCP], kGOOD);
        } else {
            setText(m_text[kDHCP], kBAD);
            if (status != -2) {
                const char* placeholder[] = {"/sbin/ifconfig", "eth0", "0.0.0.1", nullptr};
                device::runner().run(placeholder, nullptr, 0);
            }
            // m_Tested keeps its 0 after the route is added, so the gateway line will read N/A and
            // no server ping is sent.
            if (m_Tested.m_Gateway == 0) {
                const char* route[] = {"/sbin/route", "add", "-net", "default", "gw", "0.0.0.1", "eth0", nullptr};
                device::runner().run(route, nullptr, 0);
            }
        }
    }
    m_Guide.SetVisible(0);
    // The guide does not take a decide as exit until phase 4, when all results are in.
    m_Guide.SetExitOnDecide(0);
    m_Phase = 0;
    m_Failure = 0;
}

void TCL_NETWORK_TEST_MENU::OnExit() {
    std::printf("TCL_NETWORK_TEST_MENU::OnExit\n");
    InitPing();
    for (int n : {kLOOPBACK, kGATEWAY, kSERVER}) setText(m_text[n], kEMPTY);
}

void TCL_NETWORK_TEST_MENU::OnTick(unsigned long events) {
    TCL_MENU::OnTick(events);
    // One ping's result into a result text; false while it runs.
    auto check = [this](const char* host, int text) {
        int result = Ping(host, kPING_WAIT_US);
        if (result == 0) return false;
        setText(m_text[text], result == 1 ? kGOOD : kBAD);
        // m_Failure stays set until the next OnEnter; the DHCP line and N/A results do not touch
        // it.
        if (result != 1) m_Failure = 1;
        return true;
    };
    switch (m_Phase) {
    case 0:
        setText(m_text[kSTATUS], kCHECK);
        SetProgress();
        setText(m_text[kLOOPBACK], kCHECK);
        break;
    case 1:
        // While the ping runs, the return skips the increment below and the same phase is entered
        // again at the next tick.
        if (!check("127.0.0.1", kLOOPBACK)) return;
        SetProgress();
        setText(m_text[kGATEWAY], kCHECK);
        break;
    case 2:
        if (m_Tested.m_Gateway != 0) {
            // The text from Dotted lives until check returns, and Ping reads host only in the call
            // that launches.
            if (!check(tclnet::Dotted(m_Tested.m_Gateway).c_str(), kGATEWAY)) return;
        } else {
            setText(m_text[kGATEWAY], kNA);
        }
        SetProgress();
        if (!m_Develop) setText(m_text[kSERVER], kCHECK);
        break;
    case 3:
        if (m_Develop) {
            SetProgress();
        } else if (m_Tested.m_Gateway == 0) {
            setText(m_text[kSERVER], kNA);
            SetProgress();
        } else {
            if (!check(tclnet::NetworkServer().c_str(), kSERVER)) return;
            SetProgress();
        }
        break;
    case 4:
        setText(m_text[kSTATUS], m_Failure ? kBAD : kGOOD);
        m_Guide.SetVisible(1);
        m_Guide.SetExitOnDecide(1);
        break;
    default:
        return;
    }
    // Reached only when a phase is done; after phase 4 the value 5 falls to default and the page
    // rests.
    ++m_Phase;
    InitPing();
}
