// The JVS test pages on node records and acknowledges made with the JVS
// frame builders, the monitor pages' geometry and the font page on the
// recording draw engine, and the speaker page on the recording sound back end.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "servicemenu/pages/TclDisplayTest.h"
#include "servicemenu/pages/TclJvsTest.h"
#include "tests/servicemenu/JvsNodes.h"
#include "tests/servicemenu/PageFixture.h"

namespace {

using jvsnodes::Feature;

// Checks service menu pages by sending key presses and comparing the text rows, draw calls and
// sound calls that come back. The JVS tests fill the context with node records and raw reply bytes
// and set m_NodeCount before they enter a page. cursorTo() finds an item by its caption, so the
// tests do not depend on item positions, and line() reads the value printed after a caption. The
// monitor chart tests call the static drawing methods directly on a recording engine, while
// SpeakerPage adds a recording sound back end to the same fixture.
class JvsTest : public pagetest::PageFixture {
protected:
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& row : rows()) out.push_back(row.first);
        return out;
    }
    // The text of the string row whose caption starts it.
    std::string line(const std::string& caption) {
        // With position 0, rfind can match only at the start, so this is a prefix test. Callers
        // pass the two leading spaces too, so the row under the cursor, which starts with "->",
        // does not match.
        for (const std::string& t : texts())
            if (t.rfind(caption, 0) == 0) return t.substr(caption.size());
        // Tells a missing row from a row whose value is empty.
        return "<none>";
    }
    // Looks before it presses, so a cursor already on the item stays there. A menu holds at most
    // kITEM_MAX items, which bounds the walk. FAIL() returns from this helper alone; the calling
    // test runs on.
    void cursorTo(const std::string& caption) {
        for (int i = 0; i < TCL_MENU::kITEM_MAX; ++i) {
            for (const std::string& t : texts())
                if (t.rfind("->" + caption, 0) == 0) return;
            press(kTCL_KEY_UP);
        }
        FAIL() << "no line " << caption;
    }
    TCL_JVS_CONTEXT& jvs() { return data_->m_JvsContext; }

    // Zeroed input buffers, handed to place() as a node's replies. A buffer left unfilled stands
    // for a node with no reply to show.
    jvsnodes::Inputs in_[2]{};
};

// Command, JVS and communication versions, one digit per nibble: 0x13 is shown as 1.3.
const uint8_t kVersions[3] = {0x13, 0x30, 0x10};

TEST_F(JvsTest, WithoutNodesOnlyNoJvsNodeAndExit) {
    TCL_JVS_TEST_MENU menu;
    EXPECT_EQ(enter(&menu), "TCL_JVS_TEST_MENU::OnEnter\n");
    EXPECT_EQ(texts(), (std::vector<std::string>{"JVS TEST", " ", "NO JVS NODE", "->EXIT",
                                                 "SELECT WITH SERVICE AND PRESS TEST"}));
}

// The identity text splits at ';', so "A;B" gives the name line A and a second line B, with the
// next two empty. A function entry is a code with three parameters: {0x01, 2, 13, 0} becomes 2
// players of 13 bits. Functions missing from the record, such as the hopper, must show zeros and
// not drop their row.
TEST_F(JvsTest, NodeLinesFromTheRecord) {
    jvsnodes::place(&jvs(), 1,
                    jvsnodes::record("A;B", kVersions,
                                     {{0x01, 2, 13, 0}, {0x02, 2, 0, 0}, {0x06, 16, 16, 1}, {0x12, 8, 0, 0}}),
                    nullptr);
    jvs().m_NodeCount = 1;
    TCL_JVS_TEST_MENU menu;
    enter(&menu);
    EXPECT_EQ(line("  NODE        "), "1/1");
    EXPECT_EQ(line("  NAME        "), "A");
    EXPECT_EQ(menu.GetLine(2), std::string("B"));
    EXPECT_EQ(menu.GetLine(3), std::string(""));
    EXPECT_EQ(menu.GetLine(4), std::string(""));
    EXPECT_EQ(line("  CMD VER     "), "1.3");
    EXPECT_EQ(line("  JVS VER     "), "3.0");
    EXPECT_EQ(line("  COM VER     "), "1.0");
    EXPECT_EQ(line("  SWITCH      "), "2 PLAYER(S) 13 BITS");
    EXPECT_EQ(line("  COIN        "), "2 SLOT(S)");
    EXPECT_EQ(line("  ANALOG      "), "0 CH");
    EXPECT_EQ(line("  ROTARY      "), "0 CH");
    EXPECT_EQ(line("  KEYCODE     "), "0");
    EXPECT_EQ(line("  SCREEN      "), "X:16 Y:16 CH:1");
    EXPECT_EQ(line("  CARD        "), "0 SLOT(S)");
    EXPECT_EQ(line("  HOPPER OUT  "), "0 CH");
    EXPECT_EQ(line("  DRIVER OUT  "), "8 CH");
    EXPECT_EQ(line("  ANALOG OUT  "), "0 CH");
    EXPECT_EQ(line("  CHARACTER   "), "CHARA:0 LINE:0");
    EXPECT_EQ(line("  BACKUP      "), "0");
}

TEST_F(JvsTest, NextNodeWrapsToTheFirst) {
    for (int n = 1; n <= 3; ++n)
        jvsnodes::place(&jvs(), n, jvsnodes::record("NODE " + std::to_string(n), kVersions, {}), nullptr);
    jvs().m_NodeCount = 3;
    TCL_JVS_TEST_MENU menu;
    enter(&menu);
    cursorTo("NEXT NODE");
    // Entry shows node 1, so three presses go through 2 and 3 and back to 1. The name is checked
    // afterwards to prove that the record changed along with the number.
    const char* expected[] = {"2/3", "3/3", "1/3"};
    for (const char* e : expected) {
        press(kTCL_KEY_DECIDE);
        EXPECT_EQ(line("  NODE        "), e);
    }
    EXPECT_EQ(line("  NAME        "), "NODE 1");
}

// The identity fills its 256 bytes with no terminator. Byte 10 is ';', so the first line gets 10
// characters; 245 remain for the second, which is cut to 63. The third line must be empty, as the
// cut remainder does not run over into it.
TEST_F(JvsTest, HostileRecordsStayInsideTheirFields) {
    _AM_JVS_NODE_INFO info;
    std::memset(&info, 'X', sizeof(info));   // an identity text without its end
    info.ioId[10] = ';';
    jvsnodes::place(&jvs(), 31, info, nullptr);
    // Node 31 holds the record. A count of 31 or 32 still gives a page with node items, while
    // 0xFFFFFFF0 must be shown as no node at all.
    for (uint32_t count : {31u, 32u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(count);
        jvs().m_NodeCount = count;
        TCL_JVS_TEST_MENU menu;
        enter(&menu);
        if (count > 31) {
            EXPECT_EQ(texts()[count == 32u ? 1 : 2], count == 32u ? "  INPUT TEST" : "NO JVS NODE");
            if (count != 32u) continue;
        }
        menu.GetNodeInfo(31);
        EXPECT_EQ(menu.GetLine(1), std::string(10, 'X'));
        EXPECT_EQ(menu.GetLine(2), std::string(63, 'X')) << "cut to its line";
        EXPECT_EQ(menu.GetLine(3), std::string("")) << "the text ends with its 256 bytes";
        // The version byte is 'X' too, 0x58, which reads as 5.8.
        EXPECT_EQ(menu.GetLine(5), std::string("5.8"));
        test_.DeleteMenuPost();
    }
}

TEST_F(JvsTest, InputPageShowsSystemAndPlayerBytes) {
    // 2 players of 13 switches: two bytes each; 2 coin slots; 2 rotary channels.
    jvsnodes::place(&jvs(), 1,
                    jvsnodes::record("IO", kVersions, {{0x01, 2, 13, 0}, {0x02, 2, 0, 0}, {0x04, 2, 0, 0}}), &in_[0]);
    // The arguments are 2 players, 2 bytes each, 2 coin slots, no analog and 2 rotary channels. In
    // the reply, 0x01 0x01 comes before the system byte 0x80, then the players' 1234 and 5678. A
    // further 0x01 leads the coin words and another the rotary words.
    jvsnodes::inputs(&in_[0], 2, 2, 2, 0, 2,
                     {0x01, 0x01, 0x80, 0x12, 0x34, 0x56, 0x78, 0x01, 0x00, 0x05, 0x40, 0x07, 0x01, 0xAB, 0xCD, 0x01,
                      0x02});
    jvs().m_NodeCount = 1;
    TCL_JVS_TEST_MENU menu;
    enter(&menu);
    cursorTo("INPUT TEST");
    EXPECT_EQ(press(kTCL_KEY_DECIDE), "TCL_JVS_INPUT_TEST_MENU::OnEnter\n");
    std::vector<std::string> shown = texts();
    // The empty string is the analog item: it keeps its row though the node has no analog
    // channels. The second coin word is printed whole, as 4007, with its high bits left in.
    EXPECT_EQ(shown, (std::vector<std::string>{"JVS TEST", "INPUT TEST", "NODE        1/1", " ",
                                               "SYSTEM      80\nPLAYER  1   1234\nPLAYER  2   5678\n",
                                               "COIN  1     0005\nCOIN  2     4007\n", "", "ROTARY  0   ABCD\nROTARY  1   0102\n",
                                               " ", "PRESS TEST AND SERVICE TO EXIT"}));
    press(kTCL_KEY_DECIDE);
    // OnTick() gives 2 while the input page lies over the JVS page and 1 once it has gone.
    EXPECT_EQ(test_.OnTick(0), 2) << "TEST alone stays";
    // SERVICE goes down a tick ahead of TEST, so the pair is seen with SERVICE already held.
    tick(kTCL_KEY_SERVICE);
    tick(kTCL_KEY_SERVICE | kTCL_KEY_DECIDE);
    EXPECT_EQ(test_.OnTick(0), 1) << "TEST with SERVICE leaves";
}

TEST_F(JvsTest, InputLinesThatCannotBeParsedShowTheirLabelAlone) {
    // The request asked for one player and no coins; the record says two and two.
    jvsnodes::place(&jvs(), 1, jvsnodes::record("IO", kVersions, {{0x01, 2, 200, 0}, {0x02, 2, 0, 0}}), &in_[0]);
    // The reply carries 16 switch bytes for one player, 01 to 10 in hex. Those are printed in
    // full, although 200 switches would take 25 bytes. Player 2 and both coins have no data and
    // keep their bare labels.
    jvsnodes::inputs(&in_[0], 1, 16, 0, 0, 0,
                     {0x01, 0x01, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D,
                      0x0E, 0x0F, 0x10});
    jvs().m_NodeCount = 1;
    int node = 1;
    TCL_JVS_DIGITAL_SW_INPUT_TEST_ITEM sw(&node);
    EXPECT_STREQ(sw.GetCaption(), "SYSTEM      00\nPLAYER  1   0102030405060708090A0B0C0D0E0F10\nPLAYER  2\n");
    EXPECT_EQ(sw.GetLineCount(), 3);
    TCL_JVS_COIN_INPUT_TEST_ITEM coin(&node);
    EXPECT_STREQ(coin.GetCaption(), "COIN  1\nCOIN  2\n");
    // The item holds a pointer to the node number, so changing the variable is enough to make the
    // next GetCaption() look at another node.
    node = 2;
    EXPECT_STREQ(coin.GetCaption(), "") << "a node the context does not have";
}

TEST_F(JvsTest, ManyLinesStopAtTheTextsEnd) {
    // 255 channels ask for more text than the item's buffer is meant to hold. The text has to end
    // on a line break and the line count must agree with it, since a half-written line would break
    // both.
    jvsnodes::place(&jvs(), 1, jvsnodes::record("IO", kVersions, {{0x03, 255, 10, 0}}), &in_[0]);
    jvs().m_NodeCount = 1;
    int node = 1;
    TCL_JVS_ANALOG_INPUT_TEST_ITEM analog(&node);
    std::string text = analog.GetCaption();
    EXPECT_LT(text.size(), size_t(TCL_JVS_INPUT_TEST_ITEM::kTEXT_SIZE));
    EXPECT_EQ(text.back(), '\n') << "only whole lines";
    EXPECT_EQ(analog.GetLineCount(), int(std::count(text.begin(), text.end(), '\n')));
    EXPECT_GT(analog.GetLineCount(), 100);
}

// ---- monitor and font ------------------------------------------------------------

struct Lines {
    std::set<int> xs, ys;   // vertical lines' x, horizontal lines' y
};

// Sets drop repeats, so a line drawn twice or in several pieces counts once.
Lines gridLines(const testsupport::RecordingDraw& draw) {
    Lines l;
    for (const auto& s : draw.shapes) {
        if (s.kind != testsupport::DrawnShape::LINE) continue;
        if (s.x0 == s.x1) l.xs.insert(s.x0);
        if (s.y0 == s.y1) l.ys.insert(s.y0);
    }
    return l;
}

TEST(MonitorTest, GradationChartIsCentredInStepsAndBands) {
    testsupport::RecordingDraw draw;
    draw.setScreen(640, 480);
    TCL_GRADATION_TEST_MENU::GradationTest();
    ASSERT_FALSE(draw.shapes.empty());
    EXPECT_EQ(draw.shapes[0].kind, testsupport::DrawnShape::RECTANGLE);
    // The chart's columns: x from L to R - 1, 13 per step, four bands of 80 rows.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    std::set<unsigned long> reds;
    // Picks the chart's columns out of the other shapes by their form: vertical and exactly 80
    // high.
    for (const auto& s : draw.shapes) {
        if (s.kind != testsupport::DrawnShape::LINE || s.x0 != s.x1 || s.y1 - s.y0 != 80) continue;
        minX = std::min(minX, s.x0);
        maxX = std::max(maxX, s.x0);
        minY = std::min(minY, s.y0);
        maxY = std::max(maxY, s.y1);
    }
    // Looks at the top band alone, rows 80 to 160, because the other bands add colours of their
    // own.
    for (const auto& s : draw.shapes)
        if (s.kind == testsupport::DrawnShape::LINE && s.y0 == 80 && s.y1 == 160) reds.insert(s.colour);
    // 32 steps of 13 columns are 416 wide, so half is 208 and the chart runs from x 112 to 527
    // around the centre 320. Four bands of 80 are 320 high, from y 80 to 400 around 240.
    EXPECT_EQ(minX, 320 - 16 * 13);
    EXPECT_EQ(maxX - minX + 1, 416);
    EXPECT_EQ(minY, 240 - 160);
    EXPECT_EQ(maxY - minY, 320);
    EXPECT_EQ(reds.size(), 32u) << "32 steps";
    EXPECT_TRUE(reds.count(0xff000000UL)) << "the red band's last step";
    EXPECT_TRUE(reds.count(0x00000000UL)) << "its first";
    // A label stands centred on the chart's left edge, one character height above the first band.
    ASSERT_NE(draw.at(320 - 208 - draw.GetCharaSizeX() / 2 + 1, 80 - draw.GetCharaSizeY() - 1), nullptr);
}

TEST(MonitorTest, GridStepsFollowTheScreen) {
    struct Case {
        int w, h;
        std::set<int> xs, ys;
    };
    // At 53x24 the cells are 6 wide and 3 high, and both edges of a cell are drawn. Neighbours
    // therefore give pairs such as 5 and 6 across, or 2 and 3 down. The border of the small screen
    // lies at width - 1 and height - 1.
    const Case cases[] = {
        {53, 24, {0, 5, 6, 11, 12, 17, 18, 23, 24, 29, 30, 35, 36, 41, 42, 47, 48, 53}, {0, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 23}},
        {7, 24, {0, 6}, {0, 23}},   // too narrow for cells: the border alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        testsupport::RecordingDraw draw;
        draw.setScreen(c.w, c.h);
        TCL_GRID_TEST_MENU::GridTest();
        Lines l = gridLines(draw);
        EXPECT_EQ(l.xs, c.xs);
        EXPECT_EQ(l.ys, c.ys);
    }
}

TEST_F(JvsTest, MonitorPagesFollowEachOtherAndFontShowsEightLines) {
    TCL_MONITOR_TEST_MENU monitor;
    enter(&monitor);
    tick(0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"1", "32", "MONITOR TEST 1/2", "PRESS TEST TO NEXT"}));
    press(kTCL_KEY_DECIDE);
    tick(0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"MONITOR TEST 2/2", "PRESS TEST TO EXIT"}));
    press(kTCL_KEY_DECIDE);
    tick(0);
    // No menu is left once the second page has been closed.
    EXPECT_EQ(test_.OnTick(0), 0);

    TCL_FONT_TEST_MENU font;
    enter(&font);
    std::vector<std::string> t = texts();
    // Has to be an ASSERT, as the rows are indexed below.
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[6], "! \" # $ % & ' ( ) - + = ^");
    EXPECT_EQ(t[7], "~ \\ | ` @ , . ? * / < > _");
    EXPECT_EQ(t[8], "; : [ ] { }");
}

// ---- speaker ---------------------------------------------------------------------

TEST(SpeakerTest, MakeTestWaveRefusesWhatItCannotMake) {
    std::vector<short> samples(100);
    // 30000 Hz is above half the sample rate, 22050 Hz, and is refused; that half itself is
    // accepted below.
    EXPECT_EQ(TCL_SPEAKER_TEST_MENU::MakeTestWave(30000, 44100, 100, samples.data(), 100), -1);
    EXPECT_EQ(TCL_SPEAKER_TEST_MENU::MakeTestWave(1000, 44100, -1, samples.data(), 100), -1);
    EXPECT_EQ(TCL_SPEAKER_TEST_MENU::MakeTestWave(1000, 44100, 1, nullptr, 100), -1);
    EXPECT_EQ(TCL_SPEAKER_TEST_MENU::MakeTestWave(22050, 44100, 32767, samples.data(), 100), 0);
}

class SpeakerPage : public JvsTest {
protected:
    // Returns the level calls since the last look and then clears the whole record, other calls
    // included. Anything else a test needs must be copied beforehand.
    std::vector<std::string> levels() {
        std::vector<std::string> out;
        for (const std::string& c : sound_.calls)
            if (c.rfind("SetOutputLevel", 0) == 0) out.push_back(c);
        sound_.calls.clear();
        return out;
    }
    testsupport::RecordingSound sound_;
};

TEST_F(SpeakerPage, RoutesEachToggleToItsOutputAndStartsSilentAgain) {
    TCL_SPEAKER_TEST_MENU menu;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(enter(&menu), "TCL_SPEAKER_TEST_MENU - OnEnter()\n");
        // Copied first because levels() below empties the record.
        std::vector<std::string> all = sound_.calls;
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all[0], "Init");
        EXPECT_EQ(all[1], "CreateBuffer");
        EXPECT_EQ(menu.GetSamples()[0], 0);
        // 44100 / 1000 is 44.1 samples a period, so sample 441 is back at zero give or take
        // rounding, and sample 11 is close to the peak at 11.025.
        EXPECT_LE(std::abs(menu.GetSamples()[441]), 1) << "ten periods of 44.1 samples";
        EXPECT_GT(menu.GetSamples()[11], 32000) << "a quarter period in";
        std::vector<std::string> silent;
        for (int k = 0; k < 6; ++k) silent.push_back("SetOutputLevel buffer 0 " + std::to_string(k) + " 0");
        std::vector<std::string> expected = silent;
        expected.insert(expected.end(), silent.begin(), silent.end());   // started, then routed
        EXPECT_EQ(levels(), expected) << "silent until a toggle is set";
        EXPECT_TRUE(shown("->EXIT"));
        cursorTo("RIGHT SPEAKER");
        EXPECT_TRUE(shown("->RIGHT SPEAKER      OFF"));
        press(kTCL_KEY_DECIDE);
        std::vector<std::string> right = silent;
        // Output 1 goes to the full 32-bit value while the other five are sent again as 0. The
        // exact match also shows that moving the cursor sends no levels.
        right[1] = "SetOutputLevel buffer 0 1 4294967295";
        EXPECT_EQ(levels(), right);
        cursorTo("EXIT");
        press(kTCL_KEY_DECIDE);
        tick(0);
        // The order matters: the sound stops before its buffer is destroyed, and the back end is
        // closed last. The second round then shows that the same menu object can start over.
        EXPECT_EQ(sound_.calls, (std::vector<std::string>{"StopSound buffer", "DestroyBuffer buffer", "Exit"}));
        EXPECT_EQ(menu.GetSwitch(0), 0);
        sound_.calls.clear();
    }
}

TEST_F(JvsTest, SpeakerPageWithoutASoundBackEndShowsAndSteps) {
    ASSERT_EQ(TCL_SOUND::m_this, nullptr);
    TCL_SPEAKER_TEST_MENU menu;
    enter(&menu);
    cursorTo("LEFT SPEAKER");
    press(kTCL_KEY_DECIDE);
    EXPECT_TRUE(shown("->LEFT SPEAKER       ON "));
    // Switch numbers are not output numbers: switch 1 is the left speaker, while output 1 above
    // belongs to the right.
    EXPECT_EQ(menu.GetSwitch(1), 1);
}

}  // namespace
