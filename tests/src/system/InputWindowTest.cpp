// Keys typed into the engine's window reach the emulated cabinet's panel
// through the window's key listener, whatever the keyboard use switch says.
// Needs an X display.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "emu/Emulation.h"
#include "emu/board/Cabinet.h"
#include "src/system/Interface.h"
#include "src/system/System.h"
#include "src/system/WinProc.h"
#include "tests/src/system/WindowFixture.h"

namespace {

using windowtest::pumpUntil;

class PanelKeys : public windowtest::EngineWindowFixture {
protected:
    void SetUp() override {
        EngineWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::string pattern = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/panelkeys-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::create_directory(dir_ + "/state");
        std::ofstream(dir_ + "/state/cabinet.conf") << "jvs.boards = 1\n";
        ASSERT_TRUE(cabinet_.open((dir_ + "/state").c_str()));
        emu::Cabinet::activate(&cabinet_);
        sWinProc_SetKeyListener(&emu::panelKey);

        startWindow(160, 120);
    }
    void TearDown() override {
        EngineWindowFixture::TearDown();
        sWinProc_SetKeyListener(nullptr);
        emu::Cabinet::activate(nullptr);
        cabinet_.close();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    void key(int type, KeySym keysym) { EngineWindowFixture::key(type, XKeysymToKeycode(other_, keysym)); }
    // One frame to the boards, as a program's poll sends it.
    void send(uint8_t node, std::initializer_list<uint8_t> commands) {
        std::vector<uint8_t> f{0xE0, node, static_cast<uint8_t>(commands.size() + 1)};
        f.insert(f.end(), commands.begin(), commands.end());
        uint8_t sum = 0;
        for (size_t i = 1; i < f.size(); ++i) sum = static_cast<uint8_t>(sum + f[i]);
        f.push_back(sum);
        uint8_t wire[64], answer[256];
        uint32_t n = emu::jvs::escape(f.data(), static_cast<uint32_t>(f.size()), wire, sizeof(wire));
        cabinet_.jvs().exchange(wire, n, answer, sizeof(answer));
    }
    // The board's switch report: a press is seen, so its release lets it go.
    void pollSwitches() {
        send(0xFF, {0xF0, 0xD9});
        send(0xFF, {0xF1, 1});
        send(1, {0x20, 1, 1});
    }

    std::string dir_;
    emu::Cabinet cabinet_;
};

TEST_F(PanelKeys, KeysPressAndReleaseTheCabinetSwitches) {
    g_isUse_Keyboard = false;
    ASSERT_NE(XKeysymToKeycode(other_, XK_1), 0);
    key(KeyPress, XK_1);   // side 1 START
    ASSERT_TRUE(pumpUntil([this] { return cabinet_.jvs().switchOn(1, 1, 0); }));
    EXPECT_EQ(g_ucX11KeyTrgList[XK_1], 0);   // the keyboard stays off
    pollSwitches();
    key(KeyRelease, XK_1);
    ASSERT_TRUE(pumpUntil([this] { return !cabinet_.jvs().switchOn(1, 1, 0); }));

    key(KeyPress, XK_F2);   // TEST
    ASSERT_TRUE(pumpUntil([this] { return cabinet_.jvs().testOn(1); }));
}

TEST_F(PanelKeys, TheKeyboardAndTheListenerEachTakeTheKeys) {
    bool keyboard = g_isUse_Keyboard;
    g_isUse_Keyboard = true;
    key(KeyPress, XK_1);
    ASSERT_TRUE(pumpUntil([this] { return g_ucX11KeyTrgList[XK_1] == 1 && cabinet_.jvs().switchOn(1, 1, 0); }));
    // Without a listener the window keeps its keys: the switch stays down.
    sWinProc_SetKeyListener(nullptr);
    key(KeyRelease, XK_1);
    ASSERT_TRUE(pumpUntil([] { return g_ucX11KeyTrgList[XK_1] == 0; }));
    EXPECT_TRUE(cabinet_.jvs().switchOn(1, 1, 0));
    g_isUse_Keyboard = keyboard;
}

}  // namespace
