// The emulated JVS I/O boards as the base board sees them: frames in,
// answers out, addressing by the sense line.
#include <gtest/gtest.h>

#include <vector>

#include "emu/board/Jvs.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds an unescaped frame: sync byte, node, length, commands, checksum. The length counts the
// commands and the checksum, and the checksum adds up everything after the sync byte modulo 256.
// For node 1 and the command 0x11 that is E0 01 02 11 14, since 0x01 + 0x02 + 0x11 = 0x14.
Bytes frame(uint8_t node, const Bytes& commands) {
    Bytes f{0xE0, node, static_cast<uint8_t>(commands.size() + 1)};
    f.insert(f.end(), commands.begin(), commands.end());
    uint8_t sum = 0;
    for (size_t i = 1; i < f.size(); ++i) sum = static_cast<uint8_t>(sum + f[i]);
    f.push_back(sum);
    return f;
}

// Sends a frame (escaped on the way) and returns the unescaped answer,
// empty when nobody answered.
Bytes talk(emu::JvsBus& bus, const Bytes& f) {
    // A one-byte length limits a frame to 258 bytes, and escaping can at most double it, so 600 is
    // enough.
    uint8_t wire[600], answer[256];
    uint32_t n = emu::jvs::escape(f.data(), static_cast<uint32_t>(f.size()), wire, sizeof(wire));
    uint32_t m = bus.exchange(wire, n, answer, sizeof(answer));
    Bytes out(256);
    uint32_t k = m ? emu::jvs::unescape(answer, m, out.data(), 256) : 0;
    out.resize(k);
    return out;
}

// Answers go to node 0, the base board. The body starts with the status of the whole frame,
// followed by a report for each command that was carried out.
Bytes answerOf(const Bytes& body) { return frame(0x00, body); }

// Addresses every board the way the cabinet library does.
void address(emu::JvsBus& bus) {
    talk(bus, frame(0xFF, {0xF0, 0xD9}));
    // Sense stays 3 while a board is still without an address, so the loop ends by itself once all
    // have one. A failed ASSERT leaves only this helper, which also keeps a board that does not
    // answer from looping for ever.
    for (uint8_t n = 1; bus.sense() == 3; ++n) ASSERT_EQ(talk(bus, frame(0xFF, {0xF1, n})), answerOf({0x01, 0x01}));
}

TEST(JvsWire, EscapeAndUnescape) {
    const Bytes f = {0xE0, 0x01, 0xE0, 0xD0, 0xDF, 0x05};
    uint8_t wire[16], back[16];
    uint32_t n = emu::jvs::escape(f.data(), 6, wire, sizeof(wire));
    // After the leading sync byte, 0xE0 and 0xD0 each become 0xD0 and the value less one: D0 DF
    // and D0 CF. A plain 0xDF needs no escape and passes unchanged.
    EXPECT_EQ(Bytes(wire, wire + n), (Bytes{0xE0, 0x01, 0xD0, 0xDF, 0xD0, 0xCF, 0xDF, 0x05}));
    EXPECT_EQ(emu::jvs::unescape(wire, n, back, sizeof(back)), 6u);
    EXPECT_EQ(Bytes(back, back + 6), f);
    EXPECT_EQ(emu::jvs::escape(f.data(), 6, wire, 7), 0u);         // does not fit
    const uint8_t cut[] = {0xE0, 0x01, 0xD0};
    EXPECT_EQ(emu::jvs::unescape(cut, 3, back, sizeof(back)), 0u);  // ends inside an escape
}

TEST(JvsBoards, SenseAndAddressingFromTheFarEnd) {
    emu::JvsBus bus;
    EXPECT_EQ(bus.sense(), 2u);
    bus.setBoards(3);
    EXPECT_EQ(bus.sense(), 3u);
    EXPECT_EQ(talk(bus, frame(0xFF, {0xF1, 1})), answerOf({0x01, 0x01}));
    // The board farthest from the base board takes the first address, so board 3 becomes node 1
    // and board 1 becomes node 3. An address of 0 means none has been given yet.
    EXPECT_EQ(bus.address(3), 1);
    EXPECT_EQ(bus.address(1), 0);
    EXPECT_EQ(talk(bus, frame(0xFF, {0xF1, 2})), answerOf({0x01, 0x01}));
    EXPECT_EQ(talk(bus, frame(0xFF, {0xF1, 3})), answerOf({0x01, 0x01}));
    EXPECT_EQ(bus.sense(), 1u);
    EXPECT_EQ(bus.address(1), 3);
    // Nobody is left to take another address; a reset clears them all.
    EXPECT_TRUE(talk(bus, frame(0xFF, {0xF1, 4})).empty());
    EXPECT_TRUE(talk(bus, frame(0xFF, {0xF0, 0xD9})).empty());
    EXPECT_EQ(bus.sense(), 3u);
    EXPECT_EQ(bus.address(1), 0);
}

TEST(JvsBoards, AnswersTheIdentificationAndTheFunctionList) {
    emu::JvsBus bus;
    bus.setBoards(1);
    emu::JvsBoardConfig c;
    c.id = "ID";
    c.switches = 13;
    c.analogChannels = 0;
    ASSERT_TRUE(bus.configure(1, c));
    address(bus);
    // After the status, each command's report opens with its own 0x01. The function list then runs
    // in groups of four: 2 players of 13 switches, 2 coin slots, 8 outputs, and a 0x00 to end it.
    // With no analog channels there is no group for them.
    EXPECT_EQ(talk(bus, frame(1, {0x10, 0x11, 0x12, 0x13, 0x14})),
              answerOf({0x01, 0x01, 'I', 'D', 0x00, 0x01, 0x13, 0x01, 0x30, 0x01, 0x10, 0x01, 0x01, 2, 13, 0, 0x02, 2,
                        0, 0, 0x12, 8, 0, 0, 0x00}));
    c.players = 5;
    EXPECT_FALSE(bus.configure(1, c));
    EXPECT_FALSE(bus.configure(2, emu::JvsBoardConfig{}));
}

// PUSH7 has index 12, so it shows as 0x80 >> 4 = 0x08 in player 2's second byte. A coin slot
// answers with its condition in the top two bits and the count in the other 14: five coins read 00
// 05 and the jam reads 40 00. Analog 0xFFFF comes back as FF C0 because only the upper 10 bits are
// kept.
TEST(JvsBoards, SwitchesCoinsAndAnalogInputs) {
    emu::JvsBus bus;
    bus.setBoards(1);
    emu::JvsBoardConfig c;
    c.switches = 13;
    ASSERT_TRUE(bus.configure(1, c));
    address(bus);
    EXPECT_TRUE(bus.setTest(1, true));
    EXPECT_TRUE(bus.setSwitch(1, 1, emu::jvs::kStart, true));
    EXPECT_TRUE(bus.setSwitch(1, 2, emu::jvs::kPush1 + 6, true));   // PUSH7, the 13th switch
    EXPECT_FALSE(bus.setSwitch(1, 2, 13, true));                    // a 14th switch the board lacks
    EXPECT_FALSE(bus.setSwitch(1, 3, emu::jvs::kStart, true));
    EXPECT_TRUE(bus.addCoins(1, 1, 5));
    EXPECT_TRUE(bus.setCoinCondition(1, 2, emu::jvs::kCoinJam));
    EXPECT_FALSE(bus.addCoins(1, 3, 1));
    EXPECT_TRUE(bus.setAnalog(1, 1, 0xFFFF));
    // Three players of three bytes: what the board lacks reads 0.
    EXPECT_EQ(talk(bus, frame(1, {0x20, 3, 3, 0x21, 3, 0x22, 2})),
              answerOf({0x01, 0x01, 0x80, 0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x05, 0x40,
                        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xC0}));
}

TEST(JvsBoards, CoinCountersCountDownAndWrap) {
    emu::JvsBus bus;
    bus.setBoards(1);
    address(bus);
    bus.addCoins(1, 1, 0x3FFE);
    // The amount is sent high byte first, so 0x01, 0x00 takes off 0x100.
    EXPECT_EQ(talk(bus, frame(1, {0x30, 1, 0x01, 0x00})), answerOf({0x01, 0x01}));
    EXPECT_EQ(bus.coinCounter(1, 1), 0x3EFE);
    // Taking off more than is there stops at 0; only adding wraps.
    EXPECT_EQ(talk(bus, frame(1, {0x30, 1, 0x7F, 0xFF})), answerOf({0x01, 0x01}));
    EXPECT_EQ(bus.coinCounter(1, 1), 0);
    bus.addCoins(1, 1, 0x3FFF);
    bus.addCoins(1, 1, 2);
    EXPECT_EQ(bus.coinCounter(1, 1), 1);   // 14 bits, wrapping
    // 0x35 adds 3 coins to slot 2. Slot 3 does not exist, so the second command reports 0x03 while
    // the frame's status stays 0x01.
    EXPECT_EQ(talk(bus, frame(1, {0x35, 2, 0x00, 0x03, 0x30, 3, 0, 1})), answerOf({0x01, 0x01, 0x03}));
    EXPECT_EQ(bus.coinCounter(1, 2), 3);
}

TEST(JvsBoards, GeneralOutputsAreRecorded) {
    emu::JvsBus bus;
    bus.setBoards(1);
    address(bus);
    uint32_t changes = 0;
    bus.setHooks(nullptr, [&changes] { ++changes; });
    EXPECT_EQ(talk(bus, frame(1, {0x32, 1, 0x40})), answerOf({0x01, 0x01}));
    EXPECT_EQ(bus.outputs(1), Bytes{0x40});
    EXPECT_EQ(changes, 1u);
    talk(bus, frame(1, {0x32, 1, 0x40}));
    EXPECT_EQ(changes, 1u);   // the same again changes nothing
    // Outputs are numbered from the top bit, so output 7 is 0x01 and joins 0x40 to make 0x41. The
    // board has one output byte, so writing byte 1 is refused and the hook runs only once more.
    EXPECT_EQ(talk(bus, frame(1, {0x38, 7, 1, 0x37, 1, 0xFF})), answerOf({0x01, 0x01, 0x03}));
    EXPECT_EQ(bus.outputs(1), Bytes{0x41});
    EXPECT_EQ(changes, 2u);
}

TEST(JvsBoards, FaultyRequestsGetTheStatusTheyDeserve) {
    emu::JvsBus bus;
    bus.setBoards(1);
    address(bus);
    Bytes badSum = frame(1, {0x11});
    badSum.back() ^= 1;
    EXPECT_EQ(talk(bus, badSum), answerOf({0x03}));
    EXPECT_EQ(talk(bus, frame(1, {0x11, 0x60, 0x11})), answerOf({0x02}));                 // unknown command
    // The commands before the incomplete one keep their reports, unlike the unknown command above,
    // which reduces the answer to its status.
    EXPECT_EQ(talk(bus, frame(1, {0x11, 0x21})), answerOf({0x01, 0x01, 0x13, 0x02}));    // missing parameter
    EXPECT_EQ(talk(bus, frame(1, {0x20, 255, 255})), answerOf({0x04}));                  // answer too long
    Bytes cut = frame(1, {0x11, 0x12});
    cut.pop_back();
    EXPECT_TRUE(talk(bus, cut).empty());   // waiting for the rest
    EXPECT_TRUE(talk(bus, frame(2, {0x11})).empty());
    // The checksum is right here, so it is the absent sync byte alone that leaves the frame
    // unanswered.
    EXPECT_TRUE(talk(bus, Bytes{0x00, 0x01, 0x02, 0x11, 0x14}).empty());
    // Send the last answer again.
    Bytes last = talk(bus, frame(1, {0x13}));
    EXPECT_EQ(talk(bus, frame(1, {0x2F})), last);
    // A silent board hears and says nothing.
    bus.setSilent(1, true);
    EXPECT_TRUE(talk(bus, frame(1, {0x11})).empty());
    // Every exchange counts as seen, including the two made by address(), the cut frame and the
    // one sent to the silent board. The seven answers are one to the addressing, four to faulty
    // requests, and the version reply with its repeat.
    EXPECT_EQ(bus.framesSeen(), 12u);
    EXPECT_EQ(bus.framesAnswered(), 7u);
}

TEST(JvsBoards, ATapLastsItsReports) {
    emu::JvsBus bus;
    bus.setBoards(1);
    address(bus);
    ASSERT_TRUE(bus.tapSwitch(1, 1, emu::jvs::kService, 2));
    ASSERT_TRUE(bus.tapTest(1, 1));
    const Bytes ask = frame(1, {0x20, 1, 1});
    // TEST was tapped for one report and SERVICE for two, so 0x80 is gone from the second answer
    // and 0x40 from the third.
    EXPECT_EQ(talk(bus, ask), answerOf({0x01, 0x01, 0x80, 0x40}));
    EXPECT_EQ(talk(bus, ask), answerOf({0x01, 0x01, 0x00, 0x40}));
    EXPECT_EQ(talk(bus, ask), answerOf({0x01, 0x01, 0x00, 0x00}));
    EXPECT_EQ(bus.switchReports(1), 3u);
    // A press ends a tap of the same switch: it stays held.
    bus.tapSwitch(1, 1, emu::jvs::kStart, 1);
    // The tap alone would be used up by the next report, so the second one shows whether the press
    // has replaced it.
    bus.setSwitch(1, 1, emu::jvs::kStart, true);
    talk(bus, ask);
    EXPECT_EQ(talk(bus, ask), answerOf({0x01, 0x01, 0x00, 0x80}));
}

}  // namespace
