// Keys typed into the engine's window reach the emulated cabinet's panel,
// whatever the keyboard use switch says. Needs an X display.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "emu/board/Cabinet.h"
#include "src/system/Interface.h"
#include "src/system/System.h"
#include "src/system/WinProc.h"

namespace {

long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool pumpUntil(const std::function<bool()>& done) {
    long long deadline = nowMs() + 10000;
    for (;;) {
        sWinProc_ControlWindow();
        if (done()) return true;
        long long left = deadline - nowMs();
        if (left <= 0) return false;
        pollfd fd = {ConnectionNumber(g_pDisplay), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left));
    }
}

class PanelKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
        std::string pattern = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/panelkeys-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        std::filesystem::create_directory(dir_ + "/state");
        std::ofstream(dir_ + "/state/cabinet.conf") << "jvs.boards = 1\n";
        ASSERT_TRUE(cabinet_.open((dir_ + "/state").c_str()));
        emu::Cabinet::activate(&cabinet_);

        other_ = XOpenDisplay(nullptr);
        ASSERT_NE(other_, nullptr);
        _sSystem::create();
        _sSystem::ulWindowSizeX = 160;
        _sSystem::ulWindowSizeY = 120;
        _sSystem::initialize(nullptr, 0x04112904);
        ASSERT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP);
        XSync(g_pDisplay, False);
    }
    void TearDown() override {
        if (_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP) _sSystem::terminate();
        sWinProc_CloseXWindow();
        if (other_ != nullptr) XCloseDisplay(other_);
        emu::Cabinet::activate(nullptr);
        cabinet_.close();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    void key(int type, KeySym keysym) {
        XEvent e = {};
        e.xkey.type = type;
        e.xkey.keycode = XKeysymToKeycode(other_, keysym);
        e.xkey.same_screen = True;
        e.xany.window = g_hWin;
        XSendEvent(other_, g_hWin, False, NoEventMask, &e);
        XSync(other_, False);
    }

    std::string dir_;
    emu::Cabinet cabinet_;
    Display* other_ = nullptr;
};

TEST_F(PanelKeys, KeysPressAndReleaseTheCabinetSwitches) {
    g_isUse_Keyboard = false;
    ASSERT_NE(XKeysymToKeycode(other_, XK_1), 0);
    key(KeyPress, XK_1);   // side 1 START
    ASSERT_TRUE(pumpUntil([this] { return cabinet_.jvs().switchOn(1, 1, 0); }));
    EXPECT_EQ(g_ucX11KeyTrgList[XK_1], 0);   // the keyboard stays off
    key(KeyRelease, XK_1);
    ASSERT_TRUE(pumpUntil([this] { return !cabinet_.jvs().switchOn(1, 1, 0); }));

    key(KeyPress, XK_F2);   // TEST
    ASSERT_TRUE(pumpUntil([this] { return cabinet_.jvs().testOn(1); }));
}

}  // namespace
