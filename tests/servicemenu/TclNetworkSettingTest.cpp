// The network setting pages on the emulated cabinet: what they show, and
// the commands (as argument vectors), file writes and record saves that
// leaving them brings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emu/shell/Shell.h"
#include "servicemenu/pages/TclMainMenu.h"
#include "servicemenu/pages/TclNetworkSetting.h"
#include "tests/servicemenu/PageFixture.h"

namespace {

using pagetest::Argv;
using pagetest::ip;

// Walks the network setting pages by key presses on an emulated system and compares the commands,
// file writes and saved records that follow. A test sets up the emulated network and the stored
// records eth0_ or type_ first, then enters the page, changes items and leaves by EXIT, which is
// where settings are applied and saved. forget() comes right before leaving, so that changes()
// holds what leaving caused and not what entering did. saved() reads the backup record, which is
// separate from the live one in eth0_.
const Argv kKillByClient = {"/sbin/dhcpcd", "-k", "eth0"};
// Run together with the route below, in this order, before a DHCP client is started on an
// interface that has none.
const Argv kPlaceholder = {"/sbin/ifconfig", "eth0", "0.0.0.1"};
const Argv kPlaceholderRoute = {"/sbin/route", "add", "-net", "default", "gw", "0.0.0.1", "eth0"};

class NetworkSetting : public pagetest::PageFixture {
protected:
    // Destroys the pages before the base fixture is torn down. Left to the destructor, they would
    // live on past the base TearDown().
    void TearDown() override {
        main_.reset();
        dbg_.reset();
        menu_.reset();
        PageFixture::TearDown();
    }
    std::string enterMain() {
        main_ = std::make_unique<TCL_NETWORK_SETTING_MAIN_MENU>();
        return enter(main_.get());
    }
    // From EXIT, the DHCP toggle is the only item above it while DHCP is on.
    void toggleDhcpFromExit(int up) {
        press(kTCL_KEY_UP, up);
        press(kTCL_KEY_DECIDE);
    }
    // Leaves the page by its EXIT item (the cursor on it); what was printed.
    std::string leave() { return press(kTCL_KEY_DECIDE); }
    // Without a client the interface gets the fixed address 10.0.0.1. With a client but neither
    // lease nor server, it keeps waiting for an address.
    void network(bool client, bool lease, bool server = true) {
        emu::Shell::Network n;
        n.dhcpClient = client;
        n.lease = lease;
        n.dhcpServer = server;
        if (!client) n.address = "10.0.0.1";
        shell().setNetwork(n);
    }

    std::unique_ptr<TCL_NETWORK_SETTING_MAIN_MENU> main_;
    std::unique_ptr<TCL_NETWORK_SETTING_DBG_MENU> dbg_;
    std::unique_ptr<TCL_NETWORK_SETTING_MENU> menu_;
};

TEST_F(NetworkSetting, DhcpWithLeaseShowsTheSystemsAddressesAndLeavesItAlone) {
    EXPECT_EQ(enterMain(), "TCL_NETWORK_SETTING_MAIN_MENU::OnEnter\n");
    // The states seen in these tests: 0 is DHCP off, 1 a client with a lease, 2 a client still
    // waiting, and 3 DHCP on with no client running.
    EXPECT_EQ(main_->GetDhcpState(), 1);
    EXPECT_STREQ(main_->GetMacText(), "02:43:53:00:00:01");
    EXPECT_EQ(main_->GetShown().m_IpAddress, ip(192, 168, 1, 20));
    EXPECT_EQ(main_->GetShown().m_Gateway, ip(192, 168, 1, 1));
    EXPECT_EQ(main_->GetShown().m_PrimaryDns, ip(192, 168, 1, 1)) << "stored primary DNS 0: the system's";
    EXPECT_TRUE(shown("DHCP           ENABLE"));
    EXPECT_TRUE(shown("MAC ADDRESS      02:43:53:00:00:01"));
    // Outside develop mode a DHCP address is not shown, and is grey.
    EXPECT_EQ(colourOf("---.---.---.---"), kTCL_COLOR_GREY);
    forget();
    EXPECT_EQ(leave(),
              "TCL_NETWORK_SETTING_MENU::OnExit\n"
              "m_Eth0.m_Flag           00000001\n"
              "m_Eth0.m_IpAddress      0100000A\n"
              "m_Eth0.m_SubnetMask     00FFFFFF\n"
              "m_Eth0.m_Gateway        00000000\n"
              "m_Eth0.m_PrimaryDns     00000000\n"
              "m_Eth0.m_SecondaryDns   00000000\n");
    // The client already has its lease, so leaving must not restart it or touch the name servers.
    EXPECT_TRUE(changes().empty());
    EXPECT_TRUE(shell().writes().empty());
}

TEST_F(NetworkSetting, ALeaseArrivingWhileWaiting) {
    developMode();
    // With no server the lease cannot arrive by itself, which holds the page in state 2 until the
    // test changes the network.
    network(true, false, false);
    enterMain();
    EXPECT_EQ(main_->GetDhcpState(), 2);
    EXPECT_EQ(main_->GetShown().m_IpAddress, 0u);
    EXPECT_TRUE(shown("    ---.---.---.---"));
    EXPECT_EQ(main_->GetDhcpState(), 2) << "still no lease";

    network(true, true);
    rows();   // the frame's render finds the lease, its tick shows it
    tick(0);
    EXPECT_TRUE(shown("    192.168.  1. 20")) << "develop mode shows the lease";
    EXPECT_EQ(main_->GetDhcpState(), 1);
}

TEST_F(NetworkSetting, TheClientGoneWhileWaiting) {
    network(true, false, false);
    enterMain();
    EXPECT_EQ(main_->GetDhcpState(), 2);
    network(false, false);
    // Rendering is what asks for the state again, so the change from 2 to 3 shows without any key
    // press.
    rows();
    EXPECT_EQ(main_->GetDhcpState(), 3);
}

TEST_F(NetworkSetting, DhcpWithoutClientStartsOneWithAndWithoutPrimaryDns) {
    for (bool dns : {false, true}) {
        network(false, false);
        eth0_.m_PrimaryDns = dns ? ip(8, 8, 8, 8) : 0;
        eth0_.m_SecondaryDns = dns ? ip(8, 8, 4, 4) : 0;
        enterMain();
        EXPECT_EQ(main_->GetDhcpState(), 3);
        forget();
        std::string printed = leave();
        std::vector<Argv> expected = {kPlaceholder, kPlaceholderRoute};
        // With a stored primary DNS the client is started with -R, which keeps it from replacing
        // /etc/resolv.conf, and the page writes that file itself. Without one, the client is left
        // to manage the file.
        expected.push_back(dns ? Argv{"/sbin/dhcpcd", "-R", "eth0"} : Argv{"/sbin/dhcpcd", "eth0"});
        EXPECT_EQ(changes(), expected) << dns;
        if (dns) {
            EXPECT_NE(printed.find("Primary DNS setting 8.8.8.8\n"), std::string::npos) << printed;
            ASSERT_EQ(shell().writes().size(), 1u);
            EXPECT_EQ(shell().writes()[0].first, "/etc/resolv.conf");
            EXPECT_EQ(shell().writes()[0].second, "nameserver 8.8.8.8\nnameserver 8.8.4.4\n");
        } else {
            EXPECT_TRUE(shell().writes().empty());
        }
        // The old page goes before the next round changes the network and the record beneath it.
        main_.reset();
    }
}

TEST_F(NetworkSetting, StaticWithoutGatewayAddsNoRouteAndSaves) {
    enterMain();
    toggleDhcpFromExit(1);
    EXPECT_TRUE(shown("DHCP           DISABLE"));
    EXPECT_TRUE(shown("     10.  0.  0.  1")) << "the static settings come back";
    // Down to EXIT: the five address items are enabled now.
    press(kTCL_KEY_DOWN, 6);
    forget();
    // Measured on the emulated clock, so the wait costs the test no real time.
    uint64_t before = cabinet_.clock().nowUs();
    std::string printed = leave();
    EXPECT_GE(cabinet_.clock().nowUs() - before, 2000000u) << "the client's stop, then 2 seconds";
    // The client holds a lease here and is stopped with its own -k option. The stored gateway is
    // 0, so no route command follows.
    EXPECT_EQ(changes(), (std::vector<Argv>{kKillByClient, {"/sbin/ifconfig", "eth0", "10.0.0.1", "netmask", "255.255.255.0"}}));
    EXPECT_NE(printed.find("TCL_NETWORK_SETTING_MENU::OnExit save setting\n"), std::string::npos) << printed;
    EXPECT_EQ(eth0_.m_Flag & 1, 0u);
    EXPECT_EQ(saved(amSysDataRecord_Eth0).m_Flag & 1, 0u);
    EXPECT_EQ(saved(amSysDataRecord_Eth0).m_IpAddress, ip(10, 0, 0, 1));
    // The emulated system took the address.
    EXPECT_EQ(shell().network().address, "10.0.0.1");
    EXPECT_FALSE(shell().network().dhcpClient);
}

TEST_F(NetworkSetting, StaticWithGatewayStopsAClientWithoutLeaseByItsId) {
    network(true, false, false);
    eth0_.m_Flag = 0;
    eth0_.m_Gateway = ip(10, 0, 0, 254);
    enterMain();
    EXPECT_EQ(main_->GetDhcpState(), 0);
    forget();
    leave();
    EXPECT_EQ(changes(), (std::vector<Argv>{{"/bin/kill", "212"},
                                            {"/sbin/ifconfig", "eth0", "10.0.0.1", "netmask", "255.255.255.0"},
                                            {"/sbin/route", "add", "-net", "default", "gw", "10.0.0.254", "eth0"}}));
    EXPECT_EQ(shell().network().gateway, "10.0.0.254");
}

TEST_F(NetworkSetting, AnInvalidMaskIsNeitherAppliedNorSaved) {
    network(false, false);
    eth0_.m_Flag = 0;
    AM_SYSDATAwH_NETWORK before = eth0_;
    enterMain();
    // EXIT, up to SUBNET MASK: SECONDARY DNS, PRIMARY DNS, GATEWAY, SUBNET MASK.
    press(kTCL_KEY_UP, 4);
    press(kTCL_KEY_DECIDE);          // editing, on CANCEL
    // The editor runs from CANCEL over twelve digits to SET. Ten steps reach the tenth digit, the
    // hundreds of the last byte, and three more pass the remaining two digits to SET.
    press(0x01, 10);                 // the hundreds of the last byte
    // Raises that digit from 0 to 1. The byte 100 is 01100100 in binary, so the mask has holes.
    press(kTCL_KEY_UP);              // 255.255.255.100
    press(0x01, 3);                  // SET
    press(kTCL_KEY_DECIDE);
    EXPECT_TRUE(shown("    255.255.255.100"));
    press(kTCL_KEY_DOWN, 4);
    forget();
    std::string printed = leave();
    EXPECT_EQ(printed,
              "TCL_NETWORK_SETTING_MENU::OnExit\n"
              "TCL_NETWORK_SETTING_MENU::OnExit setting refused: the subnet mask is not contiguous\n");
    EXPECT_TRUE(changes().empty());
    // The page showed the edited mask, yet the live record must end byte for byte as it began.
    EXPECT_EQ(std::memcmp(&eth0_, &before, sizeof(before)), 0);
    AM_SYSDATAwH_NETWORK none{};
    // A failed read means that the record was never written.
    EXPECT_NE(amBackupRecordReadDup(amSysDataRecord_Eth0, &none), 0) << "nothing saved";
}

TEST_F(NetworkSetting, TheDebugPageWorksOnEth1) {
    developMode();
    emu::Shell::Network n = shell().network(1);
    ASSERT_TRUE(n.present);
    menu_ = std::make_unique<TCL_NETWORK_SETTING_MENU>();
    enter(menu_.get());
    EXPECT_TRUE(shown("DEBUG NETWORK"));
    EXPECT_FALSE(shown("EXTENDED NETWORK"));
    // EXIT, NETWORK TEST, DEBUG NETWORK.
    press(kTCL_KEY_UP, 2);
    EXPECT_EQ(press(kTCL_KEY_DECIDE), "TCL_NETWORK_SETTING_DBG_MENU::OnEnter\n");
    EXPECT_TRUE(shown("DEBUG NETWORK"));
    EXPECT_TRUE(shown("MAC ADDRESS      02:43:53:00:00:02"));
    EXPECT_FALSE(shown("PRIMARY DNS"));
    toggleDhcpFromExit(1);
    // Three addresses and then EXIT: this page has no name servers, so the way down is two steps
    // shorter than on the main page.
    press(kTCL_KEY_DOWN, 4);
    forget();
    EXPECT_EQ(leave(),
              "TCL_NETWORK_SETTING_MENU::OnExit\n"
              "m_Eth1.m_Flag           00000000\n"
              "m_Eth1.m_IpAddress      0200000A\n"
              "m_Eth1.m_SubnetMask     00FFFFFF\n"
              "m_Eth1.m_Gateway        00000000\n"
              "m_Eth1.m_Flag           00000000\n"
              "m_Eth1.m_IpAddress      0200000A\n"
              "m_Eth1.m_SubnetMask     00FFFFFF\n"
              "m_Eth1.m_Gateway        00000000\n"
              "TCL_NETWORK_SETTING_MENU::OnExit save setting\n");
    // No client runs on eth1, so none is stopped, and its zero gateway means that no route is
    // added.
    EXPECT_EQ(changes(), (std::vector<Argv>{{"/sbin/ifconfig", "eth1", "10.0.0.2", "netmask", "255.255.255.0"}}));
    EXPECT_EQ(saved(amSysDataRecord_Eth1).m_Flag & 1, 0u);
    AM_SYSDATAwH_NETWORK eth0{};
    EXPECT_NE(amBackupRecordReadDup(amSysDataRecord_Eth0, &eth0), 0) << "eth0's record untouched";
}

// Takes away one condition at a time: first develop mode with eth1 still there, then eth1 with
// develop mode on. The network test entry must stay in the second case.
TEST_F(NetworkSetting, TheDebugLinkNeedsDevelopModeAndEth1) {
    menu_ = std::make_unique<TCL_NETWORK_SETTING_MENU>();
    enter(menu_.get());
    EXPECT_FALSE(shown("DEBUG NETWORK"));
    // The page comes off the menu stack before it is destroyed, so that test_ does not keep a
    // pointer to it.
    test_.DeleteMenuPost();
    menu_.reset();

    developMode();
    emu::Shell::Network n = shell().network(1);
    n.present = false;
    shell().setNetwork(n, 1);
    menu_ = std::make_unique<TCL_NETWORK_SETTING_MENU>();
    enter(menu_.get());
    EXPECT_FALSE(shown("DEBUG NETWORK"));
    EXPECT_TRUE(shown("NETWORK TEST"));
}

TEST_F(NetworkSetting, TheExtendedPageTouchesNothing) {
    TCL_NETWORK_SETTING_EXT_MENU ext;
    forget();
    EXPECT_EQ(enter(&ext), "");
    EXPECT_TRUE(shown("EXTENDED NETWORK"));
    EXPECT_TRUE(shown("     0.  0.  0.  0"));
    press(kTCL_KEY_UP, 6);    // past the five addresses to DHCP
    press(kTCL_KEY_DECIDE);   // DHCP on: the addresses grey
    EXPECT_EQ(colourOf("---.---.---.---"), kTCL_COLOR_GREY);
    // The greyed addresses are skipped by the cursor, so EXIT is now one step from DHCP, where it
    // was six before.
    press(kTCL_KEY_DOWN, 1);
    EXPECT_EQ(leave(), "");
    // Not even a query may run, a stricter demand than the empty changes() in the other tests.
    EXPECT_TRUE(ran().empty());
    AM_SYSDATAwH_NETWORK none{};
    EXPECT_NE(amBackupRecordReadDup(amSysDataRecord_Eth1, &none), 0);
}

// Stored types 0 and 1 are both shown as MAIN. Leaving without a change must keep the 1, while one
// press of the toggle makes it 0 and causes a save, though the text on the page stays the same.
TEST_F(NetworkSetting, StoredTypeOneShowsMainAndOneStepSetsZero) {
    type_.m_NetworkType = 1;
    menu_ = std::make_unique<TCL_NETWORK_SETTING_MENU>();
    EXPECT_EQ(enter(menu_.get()), "TCL_NETWORK_SETTING_MENU::OnEnter\n");
    EXPECT_TRUE(shown("NETWORK TYPE        MAIN"));
    EXPECT_EQ(leave(), "TCL_NETWORK_SETTING_MENU::OnExit\n");
    EXPECT_EQ(type_.m_NetworkType, 1u) << "unchanged";

    // The same menu object is put back after it was left, so entering again has to work without a
    // new page.
    test_.AddMenu(menu_.get());
    tick(0);
    // EXIT, NETWORK TEST, MAIN NETWORK, the toggle.
    press(kTCL_KEY_UP, 3);
    press(kTCL_KEY_DECIDE);
    EXPECT_EQ(menu_->GetNetworkType(), 0);
    EXPECT_TRUE(shown("NETWORK TYPE        MAIN"));
    press(kTCL_KEY_DOWN, 3);
    EXPECT_EQ(leave(), "TCL_NETWORK_SETTING_MENU::OnExit\nTCL_NETWORK_SETTING_MENU::OnExit save setting\n");
    EXPECT_EQ(type_.m_NetworkType, 0u);
    AM_SYSDATAwH_NETWORK_TYPE savedType{};
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecord_NetworkType, &savedType), 0);
    EXPECT_EQ(savedType.m_NetworkType, 0u);
}

TEST_F(NetworkSetting, TheSystemTestMenuLeadsToThePages) {
    // Fixes the wall clock so that the clock page has a known text to show.
    cabinet_.clock().setWallTime(1199145600);   // 2008-01-01 00:00:00
    auto root = std::make_unique<TCL_MAIN_MENU>();
    enter(root.get());
    // EXIT, NETWORK SETTING (GAME TEST MODE is grey without a game).
    press(kTCL_KEY_UP, 1);
    EXPECT_EQ(press(kTCL_KEY_DECIDE), "TCL_NETWORK_SETTING_MENU::OnEnter\n");
    // EXIT, NETWORK TEST.
    press(kTCL_KEY_UP, 1);
    EXPECT_EQ(press(kTCL_KEY_DECIDE), "TCL_NETWORK_TEST_MENU::OnEnter\n");
    EXPECT_TRUE(shown("NETWORK TEST"));
    // Drops the network test page and the setting page. The tick then lets the main menu take over
    // again, its cursor still on NETWORK SETTING.
    test_.DeleteMenuPost();
    test_.DeleteMenuPost();
    tick(0);
    // NETWORK SETTING, CLOCK SETTING.
    press(kTCL_KEY_UP, 1);
    press(kTCL_KEY_DECIDE);
    EXPECT_TRUE(shown("2008/ 1/ 1(TUE) 00:00:00"));
    // This time the clock page and the main menu itself go, so that root can be destroyed while no
    // longer in use.
    test_.DeleteMenuPost();
    test_.DeleteMenuPost();
    root.reset();
}

}  // namespace
