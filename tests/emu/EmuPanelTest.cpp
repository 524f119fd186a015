// The emulated cabinet's panel: the set-up file, the control channel, the
// outputs file and the key map.
#include <gtest/gtest.h>

#include <functional>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cabinet/amLib.h"
#include "emu/board/Cabinet.h"
#include "emu/board/Control.h"
#include "tests/emu/PanelFixture.h"
#include "tests/support/Capture.h"

namespace {

using emutest::Bytes;
using emutest::PanelFiles;

// Runs each line through parseControlLine and compares the parsed command field by field. Board 1
// is meant when no "@" prefix is given, TEST is player 0, and a tap or coin without a number
// counts once. Switches are indexed from START at 0, with PUSH1 at 6, so PUSH10 is 15. Dip
// switches are written from 1 but stored from 0, while coin slots keep their written number.
TEST(ControlLine, Table) {
    using emu::ControlOp;
    // A refused row gives only the line and false; its other fields keep their defaults and are
    // not compared.
    struct Case {
        const char* line;
        bool ok;
        ControlOp op = ControlOp::kNone;
        uint32_t board = 0, player = 0, index = 0, value = 0;
    };
    // The refused rows sit mostly just outside a limit: player 5, PUSH27, coin slot 5, analog
    // channel 8, dip 9, board 32. Others pin the form of a line: no leading zero in a switch name,
    // no words left over, and no board prefix on dip or wait, which do not belong to a board.
    const Case cases[] = {
        {"", true, ControlOp::kNone, 1, 0, 0, 0},
        {"   # only a comment", true, ControlOp::kNone, 1, 0, 0, 0},
        {"press 1 START", true, ControlOp::kPress, 1, 1, 0, 0},
        {"\t@2  release 2 push10  ", true, ControlOp::kRelease, 2, 2, 15, 0},
        {"tap 1 service", true, ControlOp::kTap, 1, 1, 1, 1},
        {"TAP 2 Up 5 # five reports", true, ControlOp::kTap, 1, 2, 2, 5},
        {"press test", true, ControlOp::kPress, 1, 0, 0, 0},
        {"@3 tap test 4", true, ControlOp::kTap, 3, 0, 0, 4},
        {"coin 1", true, ControlOp::kCoin, 1, 0, 1, 1},
        {"@2 coin 2 0x10", true, ControlOp::kCoin, 2, 0, 2, 16},
        {"coin-condition 1 jam", true, ControlOp::kCoinCondition, 1, 0, 1, 1},
        {"analog 7 65535", true, ControlOp::kAnalog, 1, 0, 7, 65535},
        {"@2 silent on", true, ControlOp::kSilent, 2, 0, 0, 1},
        {"dip 8 on", true, ControlOp::kDip, 1, 0, 7, 1},
        {"dip 1 OFF", true, ControlOp::kDip, 1, 0, 0, 0},
        {"dip set 0xE0", true, ControlOp::kDipSet, 1, 0, 0, 0xE0},
        {"wait 3", true, ControlOp::kWait, 1, 0, 0, 3},
        {"press", false},
        {"press 0 START", false},
        {"press 5 START", false},
        {"press 1 PUSH27", false},
        {"press 1 PUSH0", false},
        {"press 1 PUSH01", false},
        {"press 1 JUMP", false},
        {"press 1 START now", false},
        {"tap 1 START 0", false},
        {"coin 0", false},
        {"coin 5", false},
        {"coin 1 0", false},
        {"coin 1 99999", false},
        {"coin 1 4294967296", false},
        {"coin 0x", false},
        {"coin-condition 1 broken", false},
        {"analog 8 1", false},
        {"analog 0 65536", false},
        {"dip 9 on", false},
        {"dip 0 on", false},
        {"dip 1 maybe", false},
        {"dip set 256", false},
        {"@2 dip 1 on", false},
        {"@0 press 1 START", false},
        {"@32 press 1 START", false},
        {"@ press 1 START", false},
        {"@2", false},
        {"wait", false},
        {"wait -1", false},
        {"@2 wait 1", false},
        {"silent", false},
        {"silent maybe", false},
        {"fly", false},
        {"a b c d e f g h i", false},
    };
    for (const Case& c : cases) {
        emu::ControlCommand cmd;
        // A null return means the line was understood; otherwise the result is the message saying
        // why it was not.
        const char* error = emu::parseControlLine(c.line, &cmd);
        EXPECT_EQ(error == nullptr, c.ok) << c.line << ": " << (error ? error : "");
        if (!c.ok || error) continue;
        EXPECT_EQ(cmd.op, c.op) << c.line;
        EXPECT_EQ(cmd.board, c.board) << c.line;
        EXPECT_EQ(cmd.player, c.player) << c.line;
        EXPECT_EQ(cmd.index, c.index) << c.line;
        EXPECT_EQ(cmd.value, c.value) << c.line;
    }
    // The highest switch: 6 + 25 = 31, the last one that fits in 32 bits.
    EXPECT_EQ(emu::controlSwitchIndex("push26"), 31);
}

// The same scheme for the set-up file. Keys for the whole cabinet leave board at 0, and numeric
// keys leave text empty. An id goes to text with the blanks around it removed and its semicolons
// kept.
TEST(ConfigLine, Table) {
    using emu::ConfigKey;
    struct Case {
        const char* line;
        bool ok;
        ConfigKey key = ConfigKey::kNone;
        uint32_t board = 0, value = 0;
        const char* text = "";
    };
    // The board number must be 1 to 31 and has to be written out, so both "board0" and a bare
    // "board" are refused. An id holding a control character is refused as well.
    const Case cases[] = {
        {"# set-up", true, ConfigKey::kNone, 0, 0, ""},
        {"jvs.boards = 2", true, ConfigKey::kBoards, 0, 2, ""},
        {"dip=0x20", true, ConfigKey::kDip, 0, 0x20, ""},
        {"develop = 1", true, ConfigKey::kDevelop, 0, 1, ""},
        {"develop = 2", false},
        {"board2.id = MAKER;BOARD;Ver2.0 ", true, ConfigKey::kId, 2, 0, "MAKER;BOARD;Ver2.0"},
        {"board1.switches = 13", true, ConfigKey::kSwitches, 1, 13, ""},
        {"board31.analog-bits = 16", true, ConfigKey::kAnalogBits, 31, 16, ""},
        {"board1.outputs = 128", true, ConfigKey::kOutputs, 1, 128, ""},
        {"jvs.boards = 32", false},
        {"board0.players = 2", false},
        {"board.players = 2", false},
        {"board1.players = 5", false},
        {"board1.outputs = 129", false},
        {"board1.colour = red", false},
        {"board1", false},
        {"nothing", false},
        {"board1.id = \x01", false},
    };
    for (const Case& c : cases) {
        emu::ConfigEntry e;
        const char* error = emu::parseConfigLine(c.line, &e);
        EXPECT_EQ(error == nullptr, c.ok) << c.line << ": " << (error ? error : "");
        // After a refusal the entry holds nothing to compare, whether or not the refusal was
        // expected.
        if (!c.ok || error) continue;
        EXPECT_EQ(e.key, c.key) << c.line;
        EXPECT_EQ(e.board, c.board) << c.line;
        EXPECT_EQ(e.value, c.value) << c.line;
        EXPECT_EQ(std::string(e.text), c.text) << c.line;
    }
}

TEST_F(PanelFiles, TheSetUpFileSetsTheBoardsAndSwitchesUp) {
    // Written before open(), which reads it. The unknown line and the setting for a third board,
    // which this cabinet lacks, are passed over without making open() fail.
    write("cabinet.conf",
          "# two boards\njvs.boards = 2\nboard2.switches = 13\nboard2.id = SECOND\ndip = 0x21\nbogus\nboard3.coins = 1\n");
    emu::Cabinet cab;
    // The file's jvs.boards wins over this default.
    cab.setDefaultJvsBoards(1);
    ASSERT_TRUE(cab.open(state_.c_str()));
    EXPECT_EQ(cab.jvs().boards(), 2u);
    EXPECT_EQ(cab.jvs().config(2).switches, 13);
    EXPECT_EQ(cab.jvs().config(2).id, "SECOND");
    // Board 1 is not mentioned in the file, so it keeps the default of 16 switches.
    EXPECT_EQ(cab.jvs().config(1).switches, 16);
    EXPECT_EQ(cab.gpio().switches(), 0x21);
    auto out = outputs();
    EXPECT_EQ(out["boards"], "2");
    EXPECT_EQ(out["led"], "0");
    // The boards are there but nobody has addressed them yet, hence 0. Output bytes are shown as
    // two hex digits.
    EXPECT_EQ(out["board1.address"], "0");
    EXPECT_EQ(out["board1.outputs"], "00");
    EXPECT_EQ(out["board2.coin2"], "0");
    EXPECT_EQ(out["control.taken"], "0");
}

TEST_F(PanelFiles, DevelopModeFromTheSetUpFileOnly) {
    emu::Cabinet cab;
    ASSERT_TRUE(cab.open(state_.c_str()));
    // amLibIsDevelopMode() goes by the active cabinet, so the same object stays active while it is
    // closed and opened again with other set-up files.
    emu::Cabinet::activate(&cab);
    EXPECT_EQ(amLibIsDevelopMode(), 0) << "off by default";
    cab.close();
    write("cabinet.conf", "develop = 1\n");
    ASSERT_TRUE(cab.open(state_.c_str()));
    EXPECT_EQ(amLibIsDevelopMode(), 1);
    cab.close();
    write("cabinet.conf", "dip = 1\n");
    ASSERT_TRUE(cab.open(state_.c_str()));
    // The 1 from the previous open must not carry over: a file without the key means off.
    EXPECT_EQ(amLibIsDevelopMode(), 0) << "a reopen without the key";
    // Taken back while cab still exists, so that the library is not left with a cabinet that is
    // about to be destroyed.
    emu::Cabinet::activate(nullptr);
    cab.close();
    EXPECT_EQ(amLibIsDevelopMode(), 0) << "the real platform";
}

TEST_F(PanelFiles, BoardsByDefault) {
    {
        // The inner scope ends this cabinet before the child opens one over the same directory.
        emu::Cabinet cab;
        ASSERT_TRUE(cab.open(state_.c_str()));
        EXPECT_EQ(cab.jvs().boards(), 0u);
        EXPECT_EQ(cab.jvs().sense(), 2u);
    }
    std::string dir = state_;
    // Run in a child so that the environment variable and the cabinet that active() sets up stay
    // out of the other tests.
    auto child = testsupport::runInChild([&dir] {
        setenv("CABINET_EMU", dir.c_str(), 1);
        emu::Cabinet* cab = emu::Cabinet::active();
        // 99 stands for no active cabinet; it cannot be taken for a real count, which goes no
        // higher than 31.
        std::printf("%u\n", cab ? cab->jvs().boards() : 99u);
    });
    EXPECT_EQ(child.output, "1\n");
    EXPECT_EQ(outputs()["boards"], "1");
}

TEST_F(PanelFiles, ControlLinesAreTakenAsTheyAreAppended) {
    emu::Cabinet cab;
    cab.setDefaultJvsBoards(1);
    ASSERT_TRUE(cab.open(state_.c_str()));
    emu::Panel& panel = cab.panel();
    // The last line has no newline, so the poll takes three lines and leaves the fourth until its
    // end arrives.
    append("coin 1 2\npress 1 START\nlaunch rocket\ndip 1 on");
    panel.poll();
    EXPECT_EQ(cab.jvs().coinCounter(1, 1), 2);
    EXPECT_TRUE(cab.jvs().switchOn(1, 1, emu::jvs::kStart));
    EXPECT_EQ(cab.gpio().switches(), 0);   // its line has not ended yet
    EXPECT_EQ(panel.linesRefused(), 1u);
    append("\n");
    panel.poll();
    EXPECT_EQ(cab.gpio().switches(), 1);
    auto out = outputs();
    // Taken and refused lines are counted apart: coin, press and dip make 3, and "launch rocket"
    // is the 1.
    EXPECT_EQ(out["control.taken"], "3");
    EXPECT_EQ(out["control.refused"], "1");
    EXPECT_EQ(out["board1.coin1"], "2");

    // A line too long to be a command is refused whole.
    append(std::string(2000, 'x') + "\ncoin 1\n");
    panel.poll();
    // The overlong line adds one refusal, however many polls or pieces it takes to read, and the
    // coin line after it still works.
    EXPECT_EQ(panel.linesRefused(), 2u);
    EXPECT_EQ(cab.jvs().coinCounter(1, 1), 3);

    // A shortened file is read again from its start.
    write("control", "coin 2 5\n");
    panel.poll();
    EXPECT_EQ(cab.jvs().coinCounter(1, 2), 5);
    // Lines that name what the cabinet lacks are refused.
    append("@2 coin 1\ncoin 3\nanalog 0 5\n");
    panel.poll();
    // Two of the three are refused, taking the count from 2 to 4: there is no board 2 and no third
    // coin slot. The default board does have analog channel 0, so that line is accepted.
    EXPECT_EQ(panel.linesRefused(), 4u);
    // execute() runs a single line without the file and returns null on success. PUSH10 is the
    // 16th switch, the last one a default board has.
    EXPECT_EQ(panel.execute("press 2 PUSH10"), nullptr);
    EXPECT_TRUE(cab.jvs().switchOn(1, 2, emu::jvs::kPush1 + 9));
    EXPECT_NE(panel.execute("press 3 START"), nullptr);
}

// There is no poll() here: the exchange with a board and the read of the switch register each take
// in the waiting control lines first.
TEST_F(PanelFiles, InputIsTakenInWhenTheBoardsOrSwitchesAreRead) {
    emu::Cabinet cab;
    cab.setDefaultJvsBoards(1);
    ASSERT_TRUE(cab.open(state_.c_str()));
    address(cab);
    // The wait is counted in switch reports and holds back every line after it, so the release and
    // the dip setting take effect only after two answers.
    append("press 1 START\nwait 2\nrelease 1 START\ndip set 0x80\n");
    const Bytes ask = {0x20, 1, 1};
    // Byte 6 of the answer: player 1's first switch byte.
    EXPECT_EQ(exchange(cab, 1, ask).at(6), 0x80);
    EXPECT_EQ(exchange(cab, 1, ask).at(6), 0x80);
    EXPECT_EQ(exchange(cab, 1, ask).at(6), 0x00);   // after two reports

    // A board told to keep silent answers nothing until told otherwise.
    append("silent on\n");
    EXPECT_TRUE(exchange(cab, 1, ask).empty());
    append("silent off\n");
    EXPECT_FALSE(exchange(cab, 1, ask).empty());

    // The switch register reads the switches as they are at that moment.
    emu::PortBus& ports = cab.ports();
    // The port has to be permitted before inl() can read it.
    ASSERT_EQ(ports.permit(emu::Gpio::kLevel2, 4, true), 0);
    EXPECT_EQ(ports.inl(emu::Gpio::kLevel2) & (1u << 11), 0u);
    append("dip 8 off\n");
    EXPECT_NE(ports.inl(emu::Gpio::kLevel2) & (1u << 11), 0u);
}

TEST_F(PanelFiles, OutputsShowTheLedLampsAndCounters) {
    emu::Cabinet cab;
    cab.setDefaultJvsBoards(2);
    ASSERT_TRUE(cab.open(state_.c_str()));
    address(cab);
    // Addresses are given from the far end, so board 1 is node 2. The exchanges below name the
    // node while the outputs file names the board, which is why 0x40 sent to node 2 appears under
    // board1.
    EXPECT_EQ(outputs()["board1.address"], "2");
    EXPECT_EQ(outputs()["board2.address"], "1");
    exchange(cab, 2, {0x32, 1, 0x40});
    exchange(cab, 1, {0x32, 1, 0x10});
    EXPECT_EQ(outputs()["board1.outputs"], "40");
    EXPECT_EQ(outputs()["board2.outputs"], "10");

    emu::PortBus& ports = cab.ports();
    ASSERT_EQ(ports.permit(emu::Gpio::kLevel, 4, true), 0);
    ports.outl(0x00100000u, emu::Gpio::kLevel);   // line 19 low: first segment
    EXPECT_EQ(outputs()["led"], "1");
    ports.outl(0x00000000u, emu::Gpio::kLevel);
    EXPECT_EQ(outputs()["led"], "3");

    cab.jvs().addCoins(1, 1, 3);
    // Node 2 is board 1, so one coin comes off its three.
    exchange(cab, 2, {0x30, 1, 0, 1});
    EXPECT_EQ(outputs()["board1.coin1"], "2");
}

TEST_F(PanelFiles, TheKeyMap) {
    emu::Cabinet cab;
    cab.setDefaultJvsBoards(1);
    ASSERT_TRUE(cab.open(state_.c_str()));
    emu::JvsBus& bus = cab.jvs();
    // A coin is added when the key goes down, and letting it go adds none. Key 6 does the same for
    // the second slot.
    EXPECT_TRUE(cab.keyEvent(emu::Panel::kKey5, true));
    EXPECT_TRUE(cab.keyEvent(emu::Panel::kKey5, false));
    EXPECT_TRUE(cab.keyEvent(emu::Panel::kKey6, true));
    EXPECT_EQ(bus.coinCounter(1, 1), 1);
    EXPECT_EQ(bus.coinCounter(1, 2), 1);
    EXPECT_TRUE(cab.keyEvent(emu::Panel::kKey2, true));
    EXPECT_TRUE(bus.switchOn(1, 2, emu::jvs::kStart));
    EXPECT_TRUE(cab.keyEvent('Z', true));
    EXPECT_TRUE(bus.switchOn(1, 1, emu::jvs::kPush1));
    EXPECT_TRUE(cab.keyEvent(emu::Panel::kKeyLeft, true));
    EXPECT_TRUE(bus.switchOn(1, 1, emu::jvs::kLeft));
    EXPECT_TRUE(cab.keyEvent(emu::Panel::kKeyF2, true));
    EXPECT_TRUE(bus.testOn(1));
    EXPECT_TRUE(cab.keyEvent(emu::Panel::kKeyF6, true));
    // F6 works the second dip switch, which is bit 1.
    EXPECT_EQ(cab.gpio().switches(), 0x02);
    // A key without a place in the map returns false, so the caller can tell that it was not used.
    EXPECT_FALSE(cab.keyEvent('p', true));
    EXPECT_EQ(outputs()["board1.coin2"], "1");

    // With two boards the second side is the second board's first player.
    bus.setBoards(2);
    EXPECT_TRUE(cab.keyEvent(emu::Panel::kKey6, true));
    EXPECT_TRUE(cab.keyEvent(emu::Panel::kKey2, true));
    EXPECT_TRUE(cab.keyEvent(emu::Panel::kKeyR, true));
    EXPECT_EQ(bus.coinCounter(2, 1), 1);
    EXPECT_TRUE(bus.switchOn(2, 1, emu::jvs::kStart));
    EXPECT_TRUE(bus.switchOn(2, 1, emu::jvs::kUp));
    // Key 2 was pressed earlier with one board and never let go, so this also shows that the old
    // press does not linger on board 1.
    EXPECT_FALSE(bus.switchOn(1, 2, emu::jvs::kStart));
}

// A key pressed and let go between two polls of the switches is seen by the
// next poll, once; a key let go after a poll saw it opens at once.
TEST_F(PanelFiles, AKeyLetGoBeforeThePollIsSeenOnce) {
    emu::Cabinet cab;
    cab.setDefaultJvsBoards(1);
    ASSERT_TRUE(cab.open(state_.c_str()));
    address(cab);
    emu::PortBus& ports = cab.ports();
    ASSERT_EQ(ports.permit(emu::Gpio::kLevel2, 4, true), 0);
    // Each poll as the program makes it: the board's switch report, or a read
    // of the main board's switch register; true while the key's switch shows.
    const struct {
        const char* what;
        uint32_t key;
        std::function<bool()> poll;
    } keys[] = {
        {"a player's switch", emu::Panel::kKeyLeft,
         [&] { return (exchange(cab, 1, {0x20, 1, 1}).at(6) & (0x80 >> emu::jvs::kLeft)) != 0; }},
        {"TEST", emu::Panel::kKeyF2, [&] { return (exchange(cab, 1, {0x20, 1, 1}).at(5) & 0x80) != 0; }},
        {"a push switch", emu::Panel::kKeyF6,
         [&] { return (ports.inl(emu::Gpio::kLevel2) & (1u << emu::Gpio::lineOf(1))) == 0; }},
    };
    // Each round ends with the key let go and its switch open, which the next round relies on.
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        EXPECT_FALSE(k.poll());
        EXPECT_TRUE(cab.keyEvent(k.key, true));
        EXPECT_TRUE(cab.keyEvent(k.key, false));
        // The key is already up, so this poll sees the remembered press and uses it up; the next
        // one finds the switch open.
        EXPECT_TRUE(k.poll());
        EXPECT_FALSE(k.poll());

        // Seen before it was let go: it opens with the key.
        EXPECT_TRUE(cab.keyEvent(k.key, true));
        EXPECT_TRUE(k.poll());
        EXPECT_TRUE(cab.keyEvent(k.key, false));
        // The press was reported while the key was down, so nothing is left over to show once
        // more.
        EXPECT_FALSE(k.poll());

        // A quick tap, then a press that stays: held on.
        EXPECT_TRUE(cab.keyEvent(k.key, true));
        EXPECT_TRUE(cab.keyEvent(k.key, false));
        EXPECT_TRUE(cab.keyEvent(k.key, true));
        // Polled twice, because the remembered tap could account for one report but not for a
        // second; the later press has to hold the switch by itself.
        EXPECT_TRUE(k.poll());
        EXPECT_TRUE(k.poll());
        EXPECT_TRUE(cab.keyEvent(k.key, false));
        EXPECT_FALSE(k.poll());
    }
}

}  // namespace
