// The system information page on an emulated cabinet, driven through the
// menu stack with the recording draw engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/amBackup.h"
#include "cabinet/amEeprom.h"
#include "emu/shell/Shell.h"
#include "servicemenu/pages/TclData.h"
#include "servicemenu/pages/TclGameTestLink.h"
#include "servicemenu/pages/TclSystemInformation.h"
#include "servicemenu/tcl/TclTest.h"
#include "tests/cabinet/EmuFixture.h"
#include "tests/support/Capture.h"
#include "tests/support/TclRecorder.h"

namespace {

constexpr unsigned long kGrey = 0x808080ff;
constexpr unsigned long kWhite = 0xffffffff;

// Holds the system data that the page shows. Change st_ or the emulated shell before enter(),
// which builds the data bundle and the page from them.
class SystemInformation : public cabinettest::EmuFixture {
protected:
    void SetUp() override {
        EmuFixture::SetUp();
        // Fills in the defaults first, so the serial number and region set below are not
        // overwritten.
        amSysData_InitStatic(&st_);
        std::memcpy(st_.m_SerialId, "AAGE-01A12345678", 16);
        // Region 3 has no name on the plain page, where it shows as Unknown, but the region editor
        // starts from it on EX.
        st_.m_Region = 3;
    }
    void TearDown() override {
        // Takes things down in reverse: the page before the data it shows, and the backup records
        // before the EEPROM beneath them.
        page_.reset();
        data_.reset();
        amBackupExit();
        amEepromExit();
        EmuFixture::TearDown();
    }
    // The bundle (its OS facts read now) and the page, pushed and entered.
    void enter() {
        // The bundle is given the addresses of the fixture's structures, so a region edited on the
        // page can be read back from st_.
        data_ = std::make_unique<TCL_DATA>(&st_, &type_, &eth0_, nullptr, &eth1_, &credit_, &backup_);
        page_ = std::make_unique<TCL_SYSTEM_INFORMATION_MENU>();
        ASSERT_EQ(test_.AddMenu(page_.get()), 0);
        // Captures the tick alone, since the page is entered there and not in AddMenu().
        testsupport::StdoutCapture out;
        test_.OnTick(0);
        EXPECT_EQ(out.stop(), "TCL_SYSTEM_INFORMATION_MENU - OnEnter()\n");
    }
    // A press and a release; the stack count after both.
    int press(unsigned long key, int times = 1) {
        int count = 0;
        for (int i = 0; i < times; ++i) {
            test_.OnTick(key);
            count = test_.OnTick(0);
        }
        return count;
    }
    // Every drawn row with its colour.
    std::vector<std::pair<std::string, unsigned long>> rows() { return testsupport::renderRows(test_, draw_); }
    bool shown(const std::string& text) { return testsupport::rendered(test_, draw_, text); }
    unsigned long colourOf(const std::string& text) { return testsupport::renderedColour(test_, draw_, text); }
    // The setting is picked up when the cabinet is opened, so the file is written first and the
    // cabinet is then closed and opened again. Call this before the EEPROM is initialised and
    // before enter().
    void developMode() {
        std::ofstream(stateDir_ + "/cabinet.conf") << "develop = 1\n";
        cabinet_.close();
        ASSERT_TRUE(cabinet_.open(stateDir_.c_str()));
    }

    AM_SYSDATAwH_STATIC st_{};
    AM_SYSDATAwH_NETWORK_TYPE type_{};
    AM_SYSDATAwH_NETWORK eth0_{}, eth1_{};
    AM_SYSDATAwH_CREDIT credit_{};
    AM_SYSDATAwH_BACKUP backup_{};
    testsupport::RecordingDraw draw_;
    TCL_TEST test_;
    std::unique_ptr<TCL_DATA> data_;
    std::unique_ptr<TCL_SYSTEM_INFORMATION_MENU> page_;
};

TEST_F(SystemInformation, TheCabinetsFacts) {
    enter();
    for (const char* line : {"  SERIAL NO.     AAGE-01A12345678", "  KERNEL VERSION 2.6.12-vorn",
                             "  BOOT VERSION   1.02(BUILD 000A)", "  REGION         Unknown",
                             "  MEMORY SIZE    503 MB", "  STORAGE SIZE   38166 MB", "  DEVICE ID      10de:0141",
                             "  FIRM VERSION   Unknown", "PRESS TEST TO EXIT"})
        EXPECT_TRUE(shown(line)) << line;
    // Outside develop mode until revealed.
    for (const char* line : {"DEVELOP MODE", "STORAGE MODEL", "SOUND BOARD", "REGION         EX"})
        EXPECT_FALSE(shown(line)) << line;
    // White while the storage model can be read; the next test hides that file and expects grey.
    EXPECT_EQ(colourOf("STORAGE DEVICE"), kWhite);
}

TEST_F(SystemInformation, WhatOtherCabinetsLack) {
    shell().hideFile("/proc/ide/hdb/model");
    shell().hideFile("/boot/version");
    // The list names a sound device but no base board, so the BASE BOARD and FIRM VERSION lines
    // disappear altogether, whereas missing storage only turns its lines grey.
    shell().script({emu::Shell::kLspci}, 0, "02:02.0 Multimedia audio controller: Creative Labs SB Audigy LS\n");
    st_.m_Region = 1;
    enter();
    EXPECT_EQ(colourOf("STORAGE DEVICE"), kGrey);
    EXPECT_EQ(colourOf("  STORAGE SIZE   "), kGrey);
    EXPECT_TRUE(shown("  BOOT VERSION   ")) << "empty";
    EXPECT_FALSE(shown("BUILD"));
    EXPECT_TRUE(shown("  REGION         US"));
    EXPECT_FALSE(shown("BASE BOARD"));
    EXPECT_FALSE(shown("FIRM VERSION"));
}

TEST_F(SystemInformation, BootVersionTexts) {
    // The text is hex digits: two for the major number, two for the minor, four for the build.
    // "0102000A" gives "1.02(BUILD 000A)". The major number loses its leading zero, and the text
    // ends at the first part that is missing or not hex, so "01xx000A" gives only "1" although its
    // build is readable.
    const struct {
        const char* file;
        const char* text;
    } cases[] = {{"0102000A", "1.02(BUILD 000A)"}, {"0A1F", "A.1F"}, {"01", "1"}, {"zz02000A", ""}, {"01xx000A", "1"}};
    for (const auto& c : cases) {
        // Set before enter(), because the version is read while the bundle is built.
        shell().setFile("/boot/version", c.file);
        enter();
        EXPECT_STREQ(page_->GetText(TCL_SYSTEM_INFORMATION_MENU::kBOOT), c.text) << c.file;
        // Off the stack before the page is freed, so that the stack is not left pointing at it.
        test_.DeleteMenuPost();
        page_.reset();
        data_.reset();
    }
}

TEST_F(SystemInformation, NinePressesThenTestLeaveTenReveal) {
    enter();
    // Nine presses are one short, so the TEST that follows simply leaves the page.
    EXPECT_EQ(press(kTCL_KEY_SERVICE, 9), 1);
    EXPECT_EQ(press(kTCL_KEY_DECIDE), 0) << "left";

    test_.AddMenu(page_.get());
    test_.OnTick(0);
    EXPECT_EQ(press(kTCL_KEY_SERVICE, 10), 1);
    // After ten presses this TEST is used up by the reveal, so the menu count stays at 1.
    EXPECT_EQ(press(kTCL_KEY_DECIDE), 1) << "stays";
    for (const char* line : {"  STORAGE MODEL  HDS728040PLAT20", "SOUND BOARD", "audio controller: Creative Labs SB"})
        EXPECT_TRUE(shown(line)) << line;
    EXPECT_EQ(press(kTCL_KEY_DECIDE), 0) << "the next TEST leaves";
}

TEST_F(SystemInformation, DevelopModeEditsTheRegion) {
    developMode();
    // The EEPROM comes up before the backup records, which are kept in it; the edit below is saved
    // through them.
    ASSERT_EQ(amEepromInit(), 0);
    ASSERT_EQ(amBackupInit(), 0);
    enter();
    EXPECT_TRUE(shown("DEVELOP MODE     YES"));
    EXPECT_TRUE(shown("STORAGE MODEL"));
    // In develop mode the extra lines already show, and ten presses followed by TEST open the
    // region for editing instead.
    press(kTCL_KEY_SERVICE, 10);
    EXPECT_EQ(press(kTCL_KEY_DECIDE), 1);
    EXPECT_TRUE(shown("REGION         EX")) << "region 3 shows the list's last";
    EXPECT_FALSE(shown("  REGION         Unknown"));
    EXPECT_EQ(press(kTCL_KEY_SERVICE), 1);
    // One step past the last entry, EX, wraps round to the first, JP, which is region 0.
    EXPECT_TRUE(shown("REGION         JP"));
    EXPECT_EQ(press(kTCL_KEY_DECIDE), 1) << "ending the edit keeps the page";
    EXPECT_EQ(st_.m_Region, 0);
    EXPECT_TRUE(shown("  REGION         JP"));
    // Starts at 0xFF so that the zeros checked below can only have come from the EEPROM.
    uint8_t saved[2] = {0xFF, 0xFF};
    ASSERT_EQ(amEepromRead(14, &saved[0], 1), 0);
    // The record is kept twice, 0x200 bytes apart, so the region byte at 14 is also at 526; both
    // copies must have been written.
    ASSERT_EQ(amEepromRead(0x200 + 14, &saved[1], 1), 0);
    EXPECT_EQ(saved[0], 0);
    EXPECT_EQ(saved[1], 0);
    EXPECT_EQ(press(kTCL_KEY_DECIDE), 0) << "TEST leaves again";
}

TEST(GameTestLink, DecidedItAsksForTheGameTestAndLeavesTheMenu) {
    testsupport::RecordingDraw draw;
    TCL_TEST test;
    // The lower menu has no items and is there only to be returned to, which makes the expected
    // count 1 and not 0.
    TCL_MENU below, menu;
    TCL_GAMETEST_LINK_ITEM link("GAME TEST MODE");
    menu.AddItem(&link);
    menu.SetCursor(0);
    test.AddMenu(&below);
    test.AddMenu(&menu);
    test.OnTick(0);
    g_bGameTest = 0;
    // Starts after the entering tick, so only what the decision prints is compared.
    testsupport::StdoutCapture out;
    test.OnTick(kTCL_KEY_DECIDE);
    EXPECT_EQ(test.OnTick(0), 1) << "back on the menu below";
    EXPECT_EQ(out.stop(), "GAME TEST MODE ");
    EXPECT_EQ(g_bGameTest, 1);
    // No fixture resets the global flag here, so the test does it itself.
    g_bGameTest = 0;
}

}  // namespace
