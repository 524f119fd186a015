// What the suites on a real X display share: the event pump run until a
// condition holds, and a fixture that brings the engine's window up and
// sends it events from a second connection, as another client would.
#pragma once

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

#include "src/system/System.h"
#include "src/system/WinProc.h"
#include "tests/support/Display.h"

namespace windowtest {

inline long long nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Runs the event pump whenever the engine's connection has input, until the
// condition holds or 10 s pass.
inline bool pumpUntil(const std::function<bool()>& done) {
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

// Needs the display (see tests/support/Display.h). A derived SetUp calls this one first and
// returns when it skipped or failed.
class EngineWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        COURTSIDE_REQUIRE_DISPLAY();
        other_ = XOpenDisplay(nullptr);
        ASSERT_NE(other_, nullptr);
        _sSystem::create();
    }
    void TearDown() override {
        if (_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP) _sSystem::terminate();
        sWinProc_CloseXWindow();
        if (other_ != nullptr) XCloseDisplay(other_);
    }

    // Brings the window up at the size; the graphics must come up.
    void startWindow(uint32_t width, uint32_t height) {
        _sSystem::ulWindowSizeX = width;
        _sSystem::ulWindowSizeY = height;
        _sSystem::initialize(nullptr, 0x04112904);
        ASSERT_TRUE(_sSystem::ulFlags & _sSystem::FLAG_GRAPHICS_UP);
        XSync(g_pDisplay, False);
    }

    void send(XEvent event) {
        event.xany.window = g_hWin;
        XSendEvent(other_, g_hWin, False, NoEventMask, &event);
        XSync(other_, False);
    }

    void key(int type, KeyCode code) {
        XEvent e = {};
        e.xkey.type = type;
        e.xkey.keycode = code;
        e.xkey.same_screen = True;
        send(e);
    }

    Display* other_ = nullptr;
};

}  // namespace windowtest
