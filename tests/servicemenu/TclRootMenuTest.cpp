// The root menu "GAME TEST MENU", the platform main menus and the game test
// page base on an emulated cabinet, driven through the menu stack with the
// recording draw engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/amChunkData.h"
#include "emu/shell/Shell.h"
#include "servicemenu/pages/Qx4MainMenu.h"
#include "servicemenu/pages/TclData.h"
#include "servicemenu/pages/TclMainMenu.h"
#include "servicemenu/tcl/TclTest.h"
#include "src/system/ArcadeManager.h"
#include "src/system/InterfaceJvs.h"
#include "tests/cabinet/EmuFixture.h"
#include "tests/support/Capture.h"
#include "tests/support/JvsPortsSaved.h"
#include "tests/support/TclRecorder.h"

namespace {

using J = _sInterfaceJvs;

// Feeds key words to a TCL_TEST stack, renders its top menu into a recorder and compares the text
// cells. A pushed menu is entered on the next tick, and a pop asked for in one tick is carried out
// in the next, so most steps here take two ticks. screen() refills draw_, which the checks of
// colour and alignment then read. The fixture also touches state that outlives a test, the JVS
// port tables and g_bGameTest, and its teardown puts both back after destroying the root.
constexpr unsigned long kWhite = 0xffffffff;
constexpr unsigned long kGrey = 0x808080ff;

class RootMenu : public cabinettest::EmuFixture {
protected:
    void SetUp() override {
        EmuFixture::SetUp();
        // Saved before the loops below overwrite the tables. With each port mapped to itself a
        // test can write devList[port] directly, and the zeroed triggers keep an earlier TEST edge
        // from closing a page.
        jvsPorts_.save();
        for (uint32_t i = 0; i < J::kPorts; ++i) J::ulPortList[i] = i;
        for (auto& d : J::devList) d.ulTrigger = 0;
    }
    void TearDown() override {
        root_.reset();
        g_bGameTest = 0;
        jvsPorts_.restore();
        EmuFixture::TearDown();
    }
    // Built, pushed and entered.
    void start() {
        root_ = std::make_unique<TCL_MENU_CustomMAIN>();
        // Index 0 shows that the stack was empty. A failed ASSERT leaves this helper only; the
        // test body that called it runs on.
        ASSERT_EQ(test_.AddMenu(root_.get()), 0);
        test_.OnTick(0);
    }
    // A press and a release; the stack count after both.
    int press(unsigned long key) {
        // The tick without a key does two jobs: it releases the key, so that the next call is a
        // new press, and it carries out a pop the press asked for. That is why EXIT on the root
        // gives 0.
        test_.OnTick(key);
        return test_.OnTick(0);
    }
    std::vector<std::string> screen() {
        // The recorder adds up what is drawn; without the clear, cells of earlier renders would
        // stay in the result.
        draw_.clear();
        test_.OnRender(TCL_LOCATOR(10, 3));
        return draw_.cells();
    }
    std::string text(int column, int row) {
        screen();
        const testsupport::DrawnText* t = draw_.at(column, row);
        return t ? t->text : std::string();
    }

    testsupport::RecordingDraw draw_;
    TCL_TEST test_;
    std::unique_ptr<TCL_MENU_CustomMAIN> root_;

private:
    testsupport::JvsPortsSaved jvsPorts_;
};

TEST_F(RootMenu, TheFirstScreenHasTheArrowOnExit) {
    start();
    EXPECT_EQ(screen(), (std::vector<std::string>{
                            "10,3:GAME TEST MENU", "10,5:   INPUT TEST", "10,6:   OUTPUT TEST",
                            "10,7:   GAME ASSIGNMENT", "10,8:   CARD TEST", "10,9:   CLOSE SETTING",
                            "10,10:   BOOKKEEPING", "10,11:   BACKUP DATA CLEAR", "10,12:-> EXIT",
                            "10,14:SELECT WITH SERVICE BUTTON", "10,15:  AND PRESS TEST BUTTON"}));
    for (const auto& t : draw_.texts) EXPECT_EQ(t.colour, kWhite) << t.text;
    // The title asks to be centred; the standard back end starts it at the cell all the same.
    EXPECT_EQ(draw_.texts.front().align, TCL_TEXT_ALIGN_TITLE);
    for (int row : {14, 15}) EXPECT_EQ(draw_.at(10, row)->align, TCL_TEXT_ALIGN_LEFT);
    // Items count from 0: the title is 0, the seven links are 1 to 7 and EXIT is 8.
    EXPECT_EQ(root_->getCursorMax(), 8);
    EXPECT_EQ(root_->getCursor(), 8) << "the EXIT item, after the title and seven links";
}

TEST_F(RootMenu, TheCursorWrapsBothWays) {
    start();
    // Down from item 8 lands on item 1, as the cursor passes over the title.
    press(kTCL_KEY_DOWN);
    EXPECT_EQ(text(10, 5), "-> INPUT TEST");
    EXPECT_EQ(text(10, 12), "   EXIT");
    press(kTCL_KEY_UP);
    EXPECT_EQ(text(10, 12), "-> EXIT");
    press(kTCL_KEY_UP);
    EXPECT_EQ(text(10, 11), "-> BACKUP DATA CLEAR");
    press(kTCL_KEY_SERVICE);
    EXPECT_EQ(text(10, 12), "-> EXIT") << "SERVICE steps like DOWN";
}

TEST_F(RootMenu, APageLeavesOnEitherBoardsTest) {
    struct Case {
        uint32_t port;
        uint32_t bits;
        bool leaves;
    } cases[] = {
        {0, 0x2, true},         // the base board's TEST, on port 1
        {0, 0x1, true},         // an I/O board's TEST, port 1
        {1, 0x1, true},         // and port 2
        {1, 0x2, false},        // port 2 is not asked for the base board's
        {0, 0x40000000, false}, // SERVICE
    };
    start();
    // The default page, which every game test page replaces.
    qx4_testmenu page;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.port) + " " + std::to_string(c.bits));
        EXPECT_GE(test_.AddMenu(&page), 0);
        EXPECT_EQ(test_.OnTick(0), 2);
        EXPECT_EQ(screen(), (std::vector<std::string>{"10,10:mojimoji", "10,12:PRESS TEST TO EXIT"}));
        // Written straight into the trigger word, past the stack's key word, since the page looks
        // at the JVS ports itself. It stays up for a single tick, like an edge.
        J::devList[c.port].ulTrigger = c.bits;
        test_.OnTick(0);
        J::devList[c.port].ulTrigger = 0;
        int count = test_.OnTick(0);
        EXPECT_EQ(count, c.leaves ? 1 : 2);
        // A page that stayed is closed with the trigger of the first case, so the next round
        // starts from the root alone.
        if (!c.leaves) {
            J::devList[0].ulTrigger = 0x2;
            test_.OnTick(0);
            J::devList[0].ulTrigger = 0;
            EXPECT_EQ(test_.OnTick(0), 1);
        }
        EXPECT_EQ(text(10, 12), "-> EXIT") << "back on the root with its cursor";
    }
}

TEST_F(RootMenu, ExitEndsTheStackAndTheBundleLivesWithTheRoot) {
    EXPECT_EQ(TCL_DATA::m_this, nullptr);
    start();
    ASSERT_NE(TCL_DATA::m_this, nullptr);
    arcade::_sArcadeContext& c = arcade::_sArcadeManager::_arcadeContext;
    // Addresses are compared: the bundle must refer to the context's own records, not to copies.
    // Slot 1 is null, and eth1 sits in slot 2.
    EXPECT_EQ(TCL_DATA::m_this->m_StaticInfo.m_pRecord, &c.staticData);
    EXPECT_EQ(TCL_DATA::m_this->m_NetworkType.m_pRecord, &c.networkType);
    EXPECT_EQ(TCL_DATA::m_this->m_NetworkConfig0.m_pRecord, &c.eth0);
    EXPECT_EQ(TCL_DATA::m_this->m_NetworkConfig1.m_pRecord, nullptr);
    EXPECT_EQ(TCL_DATA::m_this->m_NetworkConfig2.m_pRecord, &c.eth1);
    EXPECT_EQ(TCL_DATA::m_this->m_CreditConfig.m_pRecord, &c.credit);
    EXPECT_EQ(TCL_DATA::m_this->m_BackupInfo.m_pRecord, &c.backup);
    EXPECT_EQ(press(kTCL_KEY_DECIDE), 0);
    root_.reset();
    EXPECT_EQ(TCL_DATA::m_this, nullptr);
}

TEST_F(RootMenu, ThePlatformMainMenuAsksLsmodForTheBaseBoard) {
    struct Case {
        bool board;
        std::vector<std::string> lines;
    } cases[] = {
        {true, {"10,3:  SYSTEM INFORMATION", "10,4:  STORAGE INFORMATION", "10,5:  COIN ASSIGNMENTS",
                "10,6:  GAME TEST MODE", "10,7:-> EXIT", "10,14:SELECT WITH SERVICE BUTTON",
                "10,15:  AND PRESS TEST BUTTON"}},
        {false, {"10,3:  SYSTEM INFORMATION", "10,4:  STORAGE INFORMATION", "10,5:  GAME TEST MODE", "10,6:-> EXIT",
                 "10,14:SELECT WITH SERVICE BUTTON", "10,15:  AND PRESS TEST BUTTON"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        board().setPresent(c.board);
        // Counting from this mark finds the one lsmod run made while the menu is built, which is
        // also why the board's presence is set before the constructor runs.
        size_t before = shell().history().size();
        QX4_TCL_MAIN_MENU menu;
        auto history = shell().history();
        EXPECT_EQ(std::count(history.begin() + long(before), history.end(), std::vector<std::string>{"/sbin/lsmod"}),
                  1);
        ASSERT_EQ(test_.AddMenu(&menu), 0);
        test_.OnTick(0);
        EXPECT_EQ(screen(), c.lines);
        // Pops at once, without a tick, so the next round's AddMenu gives 0 again and the stack
        // keeps no pointer to a local menu that is about to end.
        test_.DeleteMenuPost();
    }
    // Without the board the service menu starts all the same.
    start();
    EXPECT_EQ(text(10, 12), "-> EXIT");
}

// The half-second look at "GBID", the same in both platform main menus.
template <class MENU>
class GameAvailable : public RootMenu {
protected:
    static constexpr const char* kFile = "/tmp/vornboot/vornboot";
    unsigned long linkColour() {
        screen();
        for (const auto& t : draw_.texts)
            if (t.text.find("GAME TEST MODE") != std::string::npos) return t.colour;
        // A link that was not drawn gives 0, which is neither kWhite nor kGrey and so fails either
        // check.
        return 0;
    }
    void advance(uint64_t us) {
        cabinet_.clock().advanceUs(us);
        test_.OnTick(0);
    }
};

using MainMenus = ::testing::Types<QX4_TCL_MAIN_MENU, TCL_MAIN_MENU>;
TYPED_TEST_SUITE(GameAvailable, MainMenus);

TYPED_TEST(GameAvailable, FollowsTheBootLoadersGbidEveryHalfSecond) {
    // The typed tests need this-> because their fixture depends on the template parameter, and its
    // members are not found by plain name.
    ASSERT_EQ(amChunkDataCreateFile(this->kFile), 0);
    std::string header(512, 'h');
    ASSERT_EQ(amChunkDataSet(this->kFile, "GBID", header.data(), uint32_t(header.size())), 0);
    g_bGameTest = 1;
    TypeParam menu;
    ASSERT_EQ(this->test_.AddMenu(&menu), 0);
    this->test_.OnTick(0);
    EXPECT_EQ(g_bGameTest, 0) << "cleared on entry";
    EXPECT_EQ(this->linkColour(), kGrey);
    this->advance(499999);
    EXPECT_EQ(this->linkColour(), kGrey) << "not yet half a second";
    this->advance(1);
    EXPECT_EQ(this->linkColour(), kWhite);
    EXPECT_EQ(menu.GetGameAvailable(), 1);

    // The uninstall empties the chunk.
    ASSERT_EQ(amChunkDataSet(this->kFile, "GBID", nullptr, 0), 0);
    // The last look came 500000 us after entry. This step ends 250000 us after that look, too
    // early for another; the next ends 500001 us after it, so the emptied chunk is noticed there.
    this->advance(250000);
    EXPECT_EQ(this->linkColour(), kWhite);
    this->advance(250001);
    EXPECT_EQ(this->linkColour(), kGrey) << "within half a second";

    ASSERT_EQ(amChunkDataDeleteFile(this->kFile), 0);
    this->advance(500001);
    EXPECT_EQ(this->linkColour(), kGrey) << "no boot loader file";
    EXPECT_EQ(menu.GetGameAvailable(), 0);
    this->test_.DeleteMenuPost();
}

TYPED_TEST(GameAvailable, TheGameTestLinkAsksForTheGamesTestMode) {
    ASSERT_EQ(amChunkDataCreateFile(this->kFile), 0);
    ASSERT_EQ(amChunkDataSet(this->kFile, "GBID", "h", 1), 0);
    TypeParam menu;
    ASSERT_EQ(this->test_.AddMenu(&menu), 0);
    this->test_.OnTick(0);
    // Brings the first look at the chunk, where a single byte counts as much as the 512 of the
    // test above.
    this->advance(500000);
    // From EXIT up to GAME TEST MODE.
    this->press(kTCL_KEY_UP);
    // Started after the cursor move, so it holds the output of the decide alone. The decide
    // empties the stack, so no DeleteMenuPost is needed afterwards.
    testsupport::StdoutCapture out;
    EXPECT_EQ(this->press(kTCL_KEY_DECIDE), 0);
    EXPECT_EQ(out.stop(), "GAME TEST MODE ");
    EXPECT_EQ(g_bGameTest, 1);
}

class SystemTestMenu : public RootMenu {};

TEST_F(SystemTestMenu, ItemsFollowTheBaseBoardAndTheSoundController) {
    struct Case {
        bool board;
        const char* lspci;   // null: the cabinet's own list
        std::vector<std::string> lines;
    } cases[] = {
        {true, nullptr,
         {"SYSTEM TEST MENU", "  SYSTEM INFORMATION", "  STORAGE INFORMATION", "  JVS TEST", "  MONITOR TEST",
          "  FONT TEST", "  COIN ASSIGNMENTS", "  CLOCK SETTING", "  NETWORK SETTING", "  GAME TEST MODE", "->EXIT",
          "SELECT WITH SERVICE AND PRESS TEST"}},
        {false, "02:02.0 Multimedia audio controller: %Creative Labs\n",
         {"SYSTEM TEST MENU", "  SYSTEM INFORMATION", "  STORAGE INFORMATION", "  MONITOR TEST", "  SPEAKER TEST",
          "  FONT TEST", "  CLOCK SETTING", "  NETWORK SETTING", "  GAME TEST MODE", "->EXIT",
          "SELECT WITH SERVICE AND PRESS TEST"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        board().setPresent(c.board);
        // The answer must be in place before the menu is built. The audio controller in this list
        // brings SPEAKER TEST, while the missing board takes away JVS TEST and COIN ASSIGNMENTS.
        if (c.lspci) shell().script({emu::Shell::kLspci}, 0, c.lspci);
        TCL_MAIN_MENU menu;
        ASSERT_EQ(test_.AddMenu(&menu), 0);
        test_.OnTick(0);
        screen();
        std::vector<std::string> lines;
        for (const auto& t : draw_.texts)
            if (!t.text.empty()) lines.push_back(t.text);
        EXPECT_EQ(lines, c.lines);
        test_.DeleteMenuPost();
    }
}

TEST_F(SystemTestMenu, ReturningFromAPageIsTraced) {
    TCL_MAIN_MENU menu;
    ASSERT_EQ(test_.AddMenu(&menu), 0);
    test_.OnTick(0);
    {
        testsupport::StdoutCapture quiet;
        // Up from EXIT past GAME TEST MODE and the seven page lines to SYSTEM INFORMATION.
        for (int i = 0; i < TCL_MENU::kITEM_MAX; ++i) {
            screen();
            const auto it = std::find_if(draw_.texts.begin(), draw_.texts.end(),
                                         [](const auto& t) { return t.text == "->SYSTEM INFORMATION"; });
            // The arrow in the searched text means that the cursor is on the line. If it does not
            // get there, the loop's bound ends the search and the decide below fails the test.
            if (it != draw_.texts.end()) break;
            press(kTCL_KEY_UP);
        }
        EXPECT_EQ(press(kTCL_KEY_DECIDE), 2);
        quiet.stop();
    }
    testsupport::StdoutCapture out;
    test_.OnTick(kTCL_KEY_DECIDE);   // the page's guide leaves on TEST
    // The way back takes three ticks: the key asks for the pop, this tick removes the page, and
    // the next one tells the menu below, whose OnCoExit prints the line.
    test_.OnTick(0);
    EXPECT_EQ(test_.OnTick(0), 1);
    EXPECT_EQ(out.stop(), "TCL_MAIN_MENU::OnCoExit\n");
}

}  // namespace
