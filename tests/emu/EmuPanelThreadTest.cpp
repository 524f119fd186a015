// The panel used as the programs use it: keys from the window's thread and
// control lines from outside while another thread reads the boards and the
// switches.
#include <gtest/gtest.h>

#include <thread>

#include "emu/board/Cabinet.h"
#include "tests/emu/PanelFixture.h"

namespace {

using emutest::Bytes;
using emutest::PanelFiles;

// Three threads share one open cabinet: the reader talks to the boards and reads a port, the
// window thread sends keys and writes a port, and the test's own thread appends control lines. The
// exact totals at the end show any lost or doubled event.
TEST_F(PanelFiles, KeysAndControlLinesWhileTheBoardsAreRead) {
    emu::Cabinet cab;
    cab.setDefaultJvsBoards(1);
    ASSERT_TRUE(cab.open(state_.c_str()));
    address(cab);
    ASSERT_EQ(cab.ports().permit(emu::Gpio::kLevel2, 4, true), 0);
    ASSERT_EQ(cab.ports().permit(emu::Gpio::kLevel, 4, true), 0);

    std::thread reader([&] {
        for (int i = 0; i < 1000; ++i) {
            Bytes a = exchange(cab, 1, {0x20, 2, 2, 0x21, 2, 0x32, 1, static_cast<uint8_t>(i)});
            // The size is checked before a[3] is read, and ADD_FAILURE lets the loop go on after a
            // bad answer.
            if (a.size() < 4 || a[3] != 0x01) ADD_FAILURE() << "no answer at " << i;
            cab.ports().inl(emu::Gpio::kLevel2);
        }
    });
    std::thread window([&] {
        for (int i = 0; i < 300; ++i) {
            cab.keyEvent(emu::Panel::kKey5, true);
            cab.keyEvent(emu::Panel::kKey5, false);
            cab.keyEvent(emu::Panel::kKeyF5, i % 2 == 0);
            cab.ports().outl(i % 2 ? 0u : 0x00180000u, emu::Gpio::kLevel);
        }
    });
    for (int i = 0; i < 100; ++i) append("coin 2\n");
    reader.join();
    window.join();
    // Lines may still wait unread once both threads have ended, so a last poll takes them before
    // the counts are compared.
    cab.panel().poll();
    EXPECT_EQ(cab.jvs().coinCounter(1, 1), 300);
    EXPECT_EQ(cab.jvs().coinCounter(1, 2), 100);
    EXPECT_EQ(cab.panel().linesTaken(), 100u);
    EXPECT_EQ(outputs()["board1.coin2"], "100");
}

}  // namespace
