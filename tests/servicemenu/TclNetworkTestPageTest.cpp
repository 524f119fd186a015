// "NETWORK TEST" on the emulated cabinet: its steps, results and pings,
// with the ping wait on the cabinet clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "emu/shell/Shell.h"
#include "servicemenu/pages/TclNetworkShell.h"
#include "servicemenu/pages/TclNetworkTest.h"
#include "tests/servicemenu/PageFixture.h"
#include "tests/support/ScopedEnv.h"

namespace {

using pagetest::Argv;
using pagetest::ip;
using Page = TCL_NETWORK_TEST_MENU;

// Runs the page from entry to its last result and checks the command lines it launched and the
// texts it shows. A test first sets the stored network record, the environment or the shell's
// scripted answers, then calls start(), which enters a fresh page, and finish(), which ticks and
// moves the clock until phase 5. The argv built here is both the key for a scripted answer and the
// expected launch, so it must match the page's command word for word.
Argv ping(const std::string& host) { return {"/bin/ping", "-w", "1", "-c", "1", host}; }

class NetworkTest : public pagetest::PageFixture {
protected:
    void TearDown() override {
        page_.reset();
        PageFixture::TearDown();
    }
    std::string start() {
        page_ = std::make_unique<Page>();
        // Drops the commands run so far, so that pings() covers this entry alone; the loop over
        // bad server settings relies on it to count two pings per pass.
        forget();
        return enter(page_.get());
    }
    // Ticks until every step has its result, the clock half a second on a
    // tick; the ticks taken.
    int finish() {
        int ticks = 0;
        // Phase 5 is the finished state. The limit of 100 ticks turns a page that hangs into a
        // failure below instead of an endless loop. A ping wait of 1.5 s takes three of the
        // half-second advances.
        while (page_->GetPhase() < 5 && ticks < 100) {
            tick(0);
            cabinet_.clock().advanceUs(500000);
            ++ticks;
        }
        EXPECT_EQ(page_->GetPhase(), 5);
        return ticks;
    }
    std::vector<Argv> pings() {
        std::vector<Argv> out;
        for (const Argv& a : ran())
            if (a[0] == "/bin/ping") out.push_back(a);
        return out;
    }
    std::string text(int n) { return page_->GetText(n); }

    std::unique_ptr<Page> page_;
};

TEST_F(NetworkTest, StaticPingsTheStoredGateway) {
    eth0_.m_Flag = 0;
    eth0_.m_Gateway = ip(192, 168, 1, 1);
    EXPECT_EQ(start(), "TCL_NETWORK_TEST_MENU::OnEnter\n");
    EXPECT_EQ(text(Page::kDHCP), "BAD  ");
    EXPECT_FALSE(shown("PRESS TEST TO EXIT"));
    finish();
    EXPECT_EQ(pings(), (std::vector<Argv>{ping("127.0.0.1"), ping("192.168.1.1"), ping(tclnet::kDefaultServer)}));
    EXPECT_EQ(text(Page::kLOOPBACK), "GOOD ");
    EXPECT_EQ(text(Page::kGATEWAY), "GOOD ");
    EXPECT_EQ(text(Page::kSERVER), "BAD  ") << "the default server does not answer here";
    // One failed step is enough: two good pings and a bad one give BAD.
    EXPECT_EQ(text(Page::kSTATUS), "BAD  ");
    EXPECT_EQ(text(Page::kPROGRESS), "100% ");
    EXPECT_EQ(shell().pendingLaunches(), 0u);
}

TEST_F(NetworkTest, GatewayZeroIsNotApplicable) {
    eth0_.m_Flag = 0;
    eth0_.m_Gateway = 0;
    start();
    finish();
    // Without a gateway the server step is not run either, so one ping is launched. N/A does not
    // count as a failure, hence the GOOD status.
    EXPECT_EQ(pings(), std::vector<Argv>{ping("127.0.0.1")});
    EXPECT_EQ(text(Page::kGATEWAY), "N/A  ");
    EXPECT_EQ(text(Page::kSERVER), "N/A  ");
    EXPECT_EQ(text(Page::kSTATUS), "GOOD ");
}

TEST_F(NetworkTest, DhcpLeaseAndTheServerSetting) {
    testsupport::ScopedEnv server("COURTSIDE_NETWORK_SERVER", "net-check.example");
    shell().script(ping("net-check.example"), 0, "");
    start();
    EXPECT_EQ(text(Page::kDHCP), "GOOD ");
    finish();
    EXPECT_EQ(pings(), (std::vector<Argv>{ping("127.0.0.1"), ping("192.168.1.1"), ping("net-check.example")}));
    EXPECT_EQ(text(Page::kSERVER), "GOOD ");
    EXPECT_EQ(text(Page::kSTATUS), "GOOD ");
}

TEST_F(NetworkTest, AServerSettingThatIsNoHostNameIsNeverPinged) {
    for (const char* bad : {"-f", "a b", "x;reboot", ""}) {
        testsupport::ScopedEnv server("COURTSIDE_NETWORK_SERVER", bad);
        start();
        finish();
        // Loopback and gateway make the two. The default server is not tried in place of the bad
        // setting, which would make three.
        EXPECT_EQ(pings().size(), 2u) << bad;
        EXPECT_EQ(text(Page::kSERVER), "BAD  ") << bad;
        // Takes the page off the stack before the next start() replaces and destroys it.
        test_.DeleteMenuPost();
    }
}

TEST_F(NetworkTest, DhcpWithoutClientPutsThePlaceholderInPlace) {
    emu::Shell::Network n;
    n.dhcpClient = false;
    n.lease = false;
    n.address.clear();
    shell().setNetwork(n);
    start();
    EXPECT_EQ(text(Page::kDHCP), "BAD  ");
    auto commands = ran();
    EXPECT_NE(std::find(commands.begin(), commands.end(), Argv{"/sbin/ifconfig", "eth0", "0.0.0.1"}), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(),
                        Argv{"/sbin/route", "add", "-net", "default", "gw", "0.0.0.1", "eth0"}),
              commands.end());
}

TEST_F(NetworkTest, DevelopModeHidesTheServer) {
    developMode();
    start();
    EXPECT_FALSE(shown("SERVER ----"));
    finish();
    EXPECT_EQ(pings(), (std::vector<Argv>{ping("127.0.0.1"), ping("192.168.1.1")}));
    EXPECT_EQ(text(Page::kPROGRESS), "100% ");
    EXPECT_EQ(text(Page::kSTATUS), "GOOD ");
}

TEST_F(NetworkTest, ABadLoopbackMakesTheStatusBad) {
    shell().script(ping("127.0.0.1"), 1, "");
    // The default server does not answer by itself. Scripting it leaves the loopback as the one
    // failure and shows that the later steps still run after it.
    shell().script(ping(tclnet::kDefaultServer), 0, "");
    start();
    finish();
    EXPECT_EQ(text(Page::kLOOPBACK), "BAD  ");
    EXPECT_EQ(text(Page::kGATEWAY), "GOOD ");
    EXPECT_EQ(text(Page::kSERVER), "GOOD ");
    EXPECT_EQ(text(Page::kSTATUS), "BAD  ");
}

TEST_F(NetworkTest, EachPingWaitsOneAndAHalfSecondsOfTheCabinetClock) {
    start();
    tick(0);   // phase 0
    EXPECT_EQ(text(Page::kPROGRESS), "  0% ");
    EXPECT_EQ(text(Page::kLOOPBACK), "CHECK");
    // Ticks alone must not end the wait: it is measured in cabinet time.
    for (int i = 0; i < 50; ++i) tick(0);
    EXPECT_EQ(page_->GetPhase(), 1) << "the clock stood still";
    // One microsecond short of 1500000. The next advance lands exactly on it, and that is enough
    // to end the step.
    cabinet_.clock().advanceUs(1499999);
    tick(0);
    EXPECT_EQ(page_->GetPhase(), 1);
    cabinet_.clock().advanceUs(1);
    tick(0);
    EXPECT_EQ(page_->GetPhase(), 2);
    EXPECT_EQ(text(Page::kPROGRESS), " 33% ");
    EXPECT_EQ(text(Page::kGATEWAY), "CHECK");

    // The page stays until every step has its result.
    EXPECT_EQ(press(kTCL_KEY_DECIDE), "");
    finish();
    EXPECT_TRUE(shown("PRESS TEST TO EXIT"));
    EXPECT_EQ(press(kTCL_KEY_DECIDE), "TCL_NETWORK_TEST_MENU::OnExit\n");
    EXPECT_EQ(text(Page::kLOOPBACK), "     ");
    EXPECT_EQ(text(Page::kSTATUS), "BAD  ") << "kept until the next entry";
}

}  // namespace
