// A system test page on a fresh emulated cabinet: the system-data records
// with their defaults, the bundle over them, the EEPROM and backup records
// started (so saves land), a menu stack with the recording draw engine,
// and the emulated shell whose history the tests read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/amBackup.h"
#include "cabinet/amSysData.h"
#include "servicemenu/pages/TclData.h"
#include "servicemenu/tcl/TclMenu.h"
#include "servicemenu/tcl/TclTest.h"
#include "tests/cabinet/EmuFixture.h"
#include "tests/support/Capture.h"
#include "tests/support/TclRecorder.h"

namespace pagetest {

using Argv = std::vector<std::string>;

// A stored address word from its four dotted numbers.
inline uint32_t ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    uint8_t bytes[4] = {a, b, c, d};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

class PageFixture : public cabinettest::EepromBackupFixture {
protected:
    void SetUp() override {
        EepromBackupFixture::SetUp();
        amSysData_InitStatic(&static_);
        amSysData_InitNetworkType(&type_);
        amSysData_InitNetwork0(&eth0_);
        amSysData_InitNetwork1(&eth1_);
        data_ = std::make_unique<TCL_DATA>(&static_, &type_, &eth0_, nullptr, &eth1_, &credit_, &backup_);
    }
    void TearDown() override {
        data_.reset();
        EepromBackupFixture::TearDown();
    }

    void developMode() {
        amBackupExit();
        amEepromExit();
        std::ofstream(stateDir_ + "/cabinet.conf") << "develop = 1\n";
        cabinet_.close();
        ASSERT_TRUE(cabinet_.open(stateDir_.c_str()));
        ASSERT_EQ(amEepromInit(), 0);
        ASSERT_EQ(amBackupInit(), 0);
    }

    // Pushes the menu and runs the tick that enters it; what it printed.
    std::string enter(TCL_MENU* menu) {
        EXPECT_GE(test_.AddMenu(menu), 0);
        return tick(0);
    }
    // One tick with the keys held; what it printed.
    std::string tick(unsigned long keys) {
        testsupport::StdoutCapture out;
        test_.OnTick(keys);
        return out.stop();
    }
    // A press and a release; what both printed.
    std::string press(unsigned long keys, int times = 1) {
        std::string printed;
        for (int i = 0; i < times; ++i) {
            printed += tick(keys);
            printed += tick(0);
        }
        return printed;
    }
    // Every drawn row of a render with its colour.
    std::vector<std::pair<std::string, unsigned long>> rows() { return testsupport::renderRows(test_, draw_); }
    bool shown(const std::string& text) { return testsupport::rendered(test_, draw_, text); }
    unsigned long colourOf(const std::string& text) { return testsupport::renderedColour(test_, draw_, text); }
    // The commands run since the last call.
    std::vector<Argv> ran() {
        auto all = shell().history();
        std::vector<Argv> fresh(all.begin() + long(seen_ < all.size() ? seen_ : all.size()), all.end());
        seen_ = all.size();
        return fresh;
    }
    void forget() { ran(); }
    // Those of the commands that change something (no listing or probe).
    std::vector<Argv> changes() {
        std::vector<Argv> out;
        for (const Argv& a : ran()) {
            bool probe = (a[0] == "/bin/busybox" && a.size() == 2) || (a[0] == "/sbin/ifconfig" && a.size() == 2) ||
                         (a[0] == "/sbin/route" && a.size() == 1) || a[0] == "/sbin/lsmod";
            if (!probe) out.push_back(a);
        }
        return out;
    }
    // The record as the EEPROM holds it.
    AM_SYSDATAwH_NETWORK saved(const AM_BACKUP_RECORD* descriptor) {
        AM_SYSDATAwH_NETWORK r{};
        EXPECT_EQ(amBackupRecordReadDup(descriptor, &r), 0);
        return r;
    }

    AM_SYSDATAwH_STATIC static_{};
    AM_SYSDATAwH_NETWORK_TYPE type_{};
    AM_SYSDATAwH_NETWORK eth0_{}, eth1_{};
    AM_SYSDATAwH_CREDIT credit_{};
    AM_SYSDATAwH_BACKUP backup_{};
    std::unique_ptr<TCL_DATA> data_;
    testsupport::RecordingDraw draw_;
    TCL_TEST test_;
    size_t seen_ = 0;
};

}  // namespace pagetest
