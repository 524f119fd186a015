// JVS packets: exact request frames, escaping and the size limit, report
// lengths and positions, and every decoder against well-formed and hostile
// answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cabinet/amJvs.h"
#include "cabinet/amJvsInternal.h"
#include "tests/cabinet/JvsFrames.h"

using jvstest::answerFrame;
using jvstest::escaped;

namespace {

// The record holds the plain frame from SYNC to SUM. Escapes are not in it and are not counted in
// its length.
std::vector<uint8_t> frameOf(const AM_JVS_REQ& r) { return std::vector<uint8_t>(r.frame, r.frame + r.length); }

// The record is zeroed first, so that decoders called after a refused answer find length 0 rather
// than stack contents. An empty vector may have a null data pointer; the empty string gives a
// valid pointer, so the case tests the length and not the null check.
int32_t take(const AM_JVS_REQ& r, const std::vector<uint8_t>& raw, AM_JVS_ACK* a) {
    std::memset(a, 0, sizeof(*a));
    return amjvsinternal::takeAnswer(raw.empty() ? reinterpret_cast<const uint8_t*>("") : raw.data(),
                                     static_cast<uint32_t>(raw.size()), &r, a);
}

// A frame with its length byte replaced and the SUM made right again.
std::vector<uint8_t> withLength(std::vector<uint8_t> f, uint8_t length) {
    // The SUM covers everything after SYNC up to the byte before itself, hence the loop from 1 to
    // the last but one. With a correct SUM, the length byte is the only thing wrong with the
    // frame.
    f[2] = length;
    uint8_t sum = 0;
    for (size_t i = 1; i + 1 < f.size(); ++i) sum = static_cast<uint8_t>(sum + f[i]);
    f.back() = sum;
    return f;
}

// Node 1: switches of 2 players of 2 bytes, 2 coin slots, 8 analog channels.
AM_JVS_REQ inputRequest() {
    // Uses EXPECT because an ASSERT cannot be used in a function that returns a value. The order
    // of the three commands fixes the order in which their reports must come.
    AM_JVS_REQ r;
    amJvspClearPacket(&r, 1);
    EXPECT_EQ(amJvspReqSwInput(&r, 2, 2), 0);
    EXPECT_EQ(amJvspReqCoinInput(&r, 2), 0);
    EXPECT_EQ(amJvspReqAnalogInput(&r, 8), 0);
    return r;
}

// Report status, system byte, then two bytes for each of the two players: 2 + 2 * 2 = 6 bytes.
const std::vector<uint8_t> kSwitchReport = {0x01, 0x80, 0x81, 0x42, 0x24, 0x18};
// Report status, then two bytes for each of the two slots. The second slot has a condition bit set
// above its count of 7.
const std::vector<uint8_t> kCoinReport = {0x01, 0x00, 0x05, 0x40, 0x07};
// The high byte tells the channel, so channel 7 has to read back as 0x70 0xC0. With the status
// byte the report is 1 + 8 * 2 = 17 bytes long.
std::vector<uint8_t> analogReport() {
    std::vector<uint8_t> r{0x01};
    for (uint8_t ch = 0; ch < 8; ++ch) r.insert(r.end(), {static_cast<uint8_t>(0x10 * ch), static_cast<uint8_t>(0xC0)});
    return r;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(JvsPackets, ResetAndAddressSetAreExactBroadcastFrames) {
    AM_JVS_REQ r;
    // Node 3 is given on purpose: the reset has to override it with the broadcast address 0xFF.
    ASSERT_EQ(amJvspClearPacket(&r, 3), 0);
    ASSERT_EQ(amJvspReqReset(&r), 0);
    EXPECT_EQ(r.node, 0xFF);
    EXPECT_EQ(frameOf(r), (std::vector<uint8_t>{0xE0, 0xFF, 0x03, 0xF0, 0xD9, 0xCB}));
    // Offset 3 is where the first command stands, after SYNC, node and length. A 0 ends the list,
    // as no command can start there.
    EXPECT_EQ(r.cmdIndex[0], 3);
    EXPECT_EQ(r.cmdIndex[1], 0);
    // A reset is followed by no report, whereas the address set below expects one status byte.
    EXPECT_EQ(r.reportLength[0], 0);

    amJvspClearPacket(&r, 0);
    ASSERT_EQ(amJvspReqAddressSet(&r, 1), 0);
    EXPECT_EQ(frameOf(r), (std::vector<uint8_t>{0xE0, 0xFF, 0x03, 0xF1, 0x01, 0xF4}));
    EXPECT_EQ(r.reportLength[0], 1);
}

TEST(JvsPackets, CommandsFollowEachOtherWithTheirExpectedReportLengths) {
    AM_JVS_REQ r = inputRequest();
    // The length byte 8 is the seven command bytes and the SUM. The SUM itself is 01 + 08 + 20 +
    // 02 + 02 + 21 + 02 + 22 + 08 = 7A.
    EXPECT_EQ(frameOf(r), (std::vector<uint8_t>{0xE0, 0x01, 0x08, 0x20, 0x02, 0x02, 0x21, 0x02, 0x22, 0x08, 0x7A}));
    EXPECT_EQ((std::vector<uint8_t>{r.cmdIndex[0], r.cmdIndex[1], r.cmdIndex[2], r.cmdIndex[3]}),
              (std::vector<uint8_t>{3, 6, 8, 0}));
    EXPECT_EQ((std::vector<uint8_t>{r.reportLength[0], r.reportLength[1], r.reportLength[2]}),
              (std::vector<uint8_t>{6, 5, 17}));
    // The result is the command's place in the packet, counted from 0, so a negative error code
    // cannot be mistaken for a hit.
    EXPECT_EQ(amJvspCheckCommand(&r, 0x21), 1);
    EXPECT_EQ(amJvspCheckCommand(&r, 0x10), AM_JVS_ERR_NO_COMMAND);
}

TEST(JvsPackets, ReportLengthTable) {
    struct Case {
        std::vector<uint8_t> command;
        uint8_t length;
    };
    // Counted reports follow from the parameters: 0x20 with 2 players of 3 bytes gives 2 + 6 = 8,
    // and 0x21 with 4 slots gives 1 + 8 = 9. The value 255 is used for texts and lists whose end
    // only the answer shows, and also as the ceiling when the product does not fit. Unknown
    // commands give length 0, yet the call succeeds.
    const Case cases[] = {
        {{0x10}, 255}, {{0x14}, 255}, {{0x15, 'A', 0}, 255}, {{0x11}, 2}, {{0x12}, 2}, {{0x13}, 2},
        {{0x24}, 2}, {{0x20, 2, 3}, 8}, {{0x20, 255, 255}, 255}, {{0x21, 4}, 9}, {{0x22, 0}, 1},
        {{0x23, 3}, 7}, {{0x25, 1}, 5}, {{0x2E, 1}, 5}, {{0x26, 6}, 8}, {{0x30, 1, 0, 1}, 1},
        {{0x32, 1, 0}, 1}, {{0x38, 0, 1}, 1}, {{0xF1, 2}, 1}, {{0xF0, 0xD9}, 0}, {{0x2F}, 0}, {{0x60}, 0},
        // A command cut short counts its missing parameters as 0.
        {{0x20}, 2},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so a length that was never stored cannot pass for a right
        // one.
        uint8_t len = 0xAA;
        EXPECT_EQ(amJvspMakeReportLen(c.command.data(), static_cast<int32_t>(c.command.size()), &len), 0);
        EXPECT_EQ(len, c.length) << std::hex << int(c.command[0]);
    }
    uint8_t len;
    EXPECT_EQ(amJvspMakeReportLen(nullptr, 1, &len), AM_JVS_ERR_PARAM);
    EXPECT_EQ(amJvspMakeReportLen(cases[0].command.data(), 0, &len), AM_JVS_ERR_PARAM);
}

TEST(JvsPackets, APacketThatWouldPass255BytesIsRefusedAndLeftAsItWas) {
    AM_JVS_REQ r;
    amJvspClearPacket(&r, 1);
    std::vector<uint8_t> id(240, 'A');
    ASSERT_EQ(amJvspReqMainId(&r, id.data(), static_cast<int32_t>(id.size())), 0);
    // SYNC, node, length, command, 240 characters and SUM make 245 bytes, which leaves ten for the
    // rest of the test.
    ASSERT_EQ(r.length, 245);
    AM_JVS_REQ before = r;

    // Five bytes 0xE0 would need five escapes: 252 + 5 bytes on the wire.
    const uint8_t five[5] = {0xE0, 0xE0, 0xD0, 0xE0, 0xD0};
    EXPECT_EQ(amJvspReqGeneralOutput1(&r, 5, five), AM_JVS_ERR_OVERFLOW);
    // Comparing the whole record also covers the command offsets and report lengths, so a refused
    // command must leave no trace in them either.
    EXPECT_EQ(std::memcmp(&r, &before, sizeof(r)), 0);
    // Without escapes the same size fits; 254 + 1 escape is 255 exactly.
    const uint8_t plain[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    AM_JVS_REQ fits = before;
    EXPECT_EQ(amJvspReqGeneralOutput1(&fits, 3, plain), 0);
    // The output command adds its code and a count to the data: 245 + 2 + 3 = 250. The old SUM
    // byte is replaced, not kept.
    EXPECT_EQ(fits.length, 250);
    const uint8_t oneEscape[7] = {1, 2, 3, 0xD0, 5, 6, 7};
    fits = before;
    EXPECT_EQ(amJvspReqGeneralOutput1(&fits, 7, oneEscape), 0);
    // The stored length is 245 + 2 + 7 = 254 and leaves out the escape, although the size limit
    // counts it.
    EXPECT_EQ(fits.length, 254);
    // The frame itself past 255 bytes.
    EXPECT_EQ(amJvspReqGeneralOutput1(&r, 9, plain), AM_JVS_ERR_OVERFLOW);
    AM_JVS_REQ big;
    amJvspClearPacket(&big, 1);
    std::vector<uint8_t> huge(251, 'B');
    // With 251 characters the frame would be 256 bytes. A packet that was empty before the refusal
    // must still be empty after it.
    EXPECT_EQ(amJvspReqMainId(&big, huge.data(), 251), AM_JVS_ERR_OVERFLOW);
    EXPECT_EQ(big.length, 0);
}

TEST(JvsPackets, NullAndShortArgumentsAreRefused) {
    AM_JVS_REQ r;
    amJvspClearPacket(&r, 1);
    const uint8_t b[2] = {0x10, 0};
    EXPECT_EQ(amJvspClearPacket(nullptr, 1), AM_JVS_ERR_PARAM);
    EXPECT_EQ(amJvspAddCommand(nullptr, b, 1), AM_JVS_ERR_PARAM);
    EXPECT_EQ(amJvspAddCommand(&r, nullptr, 1), AM_JVS_ERR_PARAM);
    EXPECT_EQ(amJvspAddCommand(&r, b, 0), AM_JVS_ERR_PARAM);
    EXPECT_EQ(amJvspReqMakerUnique(&r, b, 0), AM_JVS_ERR_PARAM);
    EXPECT_EQ(amJvspReqGeneralOutput1(&r, 1, nullptr), AM_JVS_ERR_PARAM);
    EXPECT_EQ(amJvspAckSetMakerUnique(nullptr), AM_JVS_ERR_PARAM);
    // Both arguments are needed, since the report positions are worked out from the request and
    // written into the answer.
    EXPECT_EQ(amJvspMakeReportIndex(&r, nullptr), AM_JVS_ERR_PARAM);
    // None of the refused calls above may have added anything to the cleared packet.
    EXPECT_EQ(r.length, 0);
}

TEST(JvsAnswers, ReportsStartWhereTheRequestSaysAndDecode) {
    AM_JVS_REQ r = inputRequest();
    AM_JVS_ACK a;
    std::vector<uint8_t> body = concat({{0x01}, kSwitchReport, kCoinReport, analogReport()});
    ASSERT_EQ(take(r, escaped(answerFrame(body)), &a), 0);
    // The frame's own status is at 3, so the first report starts at 4. The next ones follow by
    // length: 4 + 6 = 10 and 10 + 5 = 15.
    EXPECT_EQ((std::vector<uint8_t>{a.reportIndex[0], a.reportIndex[1], a.reportIndex[2]}),
              (std::vector<uint8_t>{4, 10, 15}));

    uint8_t sys = 0, sw[4];
    EXPECT_EQ(amJvspAckSwInput(&r, &a, 0xFF, 1, &sys), 0);
    EXPECT_EQ(sys, 0x80);
    // Asks for four bytes where the request had two per player. The bytes that were not reported
    // are set to 0, so the caller's buffer is always filled.
    EXPECT_EQ(amJvspAckSwInput(&r, &a, 0, 4, sw), 0);
    EXPECT_EQ(std::vector<uint8_t>(sw, sw + 4), (std::vector<uint8_t>{0x81, 0x42, 0, 0}));
    // Asking for fewer bytes than were reported is allowed and gives the first ones. Player 1
    // starts after the status, the system byte and player 0.
    EXPECT_EQ(amJvspAckSwInput(&r, &a, 1, 1, sw), 0);
    EXPECT_EQ(sw[0], 0x24);
    EXPECT_EQ(amJvspAckSwInput(&r, &a, 2, 4, sw), AM_JVS_ERR_PARAM);

    uint16_t w = 0;
    uint8_t bytes[2];
    EXPECT_EQ(amJvspAckCoinInput(&r, &a, 1, &w), 0);
    // The word keeps the order of the wire, so the tests look at its bytes and not at its value.
    std::memcpy(bytes, &w, 2);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x05);
    EXPECT_EQ(amJvspAckCoinInput(&r, &a, 2, &w), 0);
    std::memcpy(bytes, &w, 2);
    EXPECT_EQ(bytes[0], 0x40);   // condition bits as they stand
    EXPECT_EQ(bytes[1], 0x07);
    // Coin slots count from 1, so 0 is refused as well as 3. Players and analog channels count
    // from 0.
    EXPECT_EQ(amJvspAckCoinInput(&r, &a, 0, &w), AM_JVS_ERR_PARAM);
    EXPECT_EQ(amJvspAckCoinInput(&r, &a, 3, &w), AM_JVS_ERR_PARAM);

    EXPECT_EQ(amJvspAckAnalogInput(&r, &a, 7, &w), 0);
    std::memcpy(bytes, &w, 2);
    EXPECT_EQ(bytes[0], 0x70);
    EXPECT_EQ(bytes[1], 0xC0);
    EXPECT_EQ(amJvspAckAnalogInput(&r, &a, 8, &w), AM_JVS_ERR_PARAM);

    int32_t position = 0, report = 0;
    // Gives two numbers: the command's place in the request, and the offset of its report's status
    // byte in the answer frame.
    EXPECT_EQ(amJvspCheckAcknowledge(&r, &a, 0x22, &position, &report), 0);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(report, 15);
    EXPECT_EQ(amJvspCheckAcknowledge(&r, &a, 0x10, &position, &report), AM_JVS_ERR_NO_COMMAND);
    // The position also takes the error code when the command was not in the request, so it does
    // not keep the value of the call before.
    EXPECT_EQ(position, AM_JVS_ERR_NO_COMMAND);
}

TEST(JvsAnswers, SystemSwitchByteComesEvenWhenOnePlayerWasAsked) {
    AM_JVS_REQ r;
    amJvspClearPacket(&r, 1);
    amJvspReqSwInput(&r, 1, 2);
    AM_JVS_ACK a;
    ASSERT_EQ(take(r, escaped(answerFrame({0x01, 0x01, 0x80, 0x12, 0x34})), &a), 0);
    uint8_t sys = 0, sw[3];
    EXPECT_EQ(amJvspAckSwInput(&r, &a, 0xFF, 1, &sys), 0);
    EXPECT_EQ(sys, 0x80);
    // The player's bytes begin after the system byte even with a single player. The third byte
    // asked for was not reported and reads as 0.
    EXPECT_EQ(amJvspAckSwInput(&r, &a, 0, 3, sw), 0);
    EXPECT_EQ(std::vector<uint8_t>(sw, sw + 3), (std::vector<uint8_t>{0x12, 0x34, 0x00}));
    EXPECT_EQ(amJvspAckSwInput(&r, &a, 1, 3, sw), AM_JVS_ERR_PARAM);
}

TEST(JvsAnswers, EscapedBytesReadBackAsThemselves) {
    AM_JVS_REQ r;
    amJvspClearPacket(&r, 1);
    amJvspReqSwInput(&r, 1, 2);
    const std::vector<uint8_t> frame = answerFrame({0x01, 0x01, 0x00, 0xE0, 0xD0});
    const std::vector<uint8_t> wire = escaped(frame);
    // Two of the frame's bytes need an escape, each adding one byte. The SUM is B8 here and needs
    // none.
    ASSERT_EQ(wire.size(), frame.size() + 2);
    AM_JVS_ACK a;
    ASSERT_EQ(take(r, wire, &a), 0);
    // The length kept is that of the frame after the escapes were taken out, and report positions
    // count in the same way.
    EXPECT_EQ(a.length, frame.size());
    uint8_t sw[2];
    EXPECT_EQ(amJvspAckSwInput(&r, &a, 0, 2, sw), 0);
    EXPECT_EQ(sw[0], 0xE0);
    EXPECT_EQ(sw[1], 0xD0);
    // The pair 0xD0 0xDF is 0xE0.
    EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 6, wire.begin() + 10), (std::vector<uint8_t>{0xD0, 0xDF, 0xD0, 0xCF}));
}

// What a request for switches, coins and analog inputs makes of answers
// that are not what they should be: the receive's result, then the switch
// (player 0), coin (slot 1) and analog (channel 0) decoders'.
TEST(JvsAnswers, HostileAnswerTable) {
    const std::vector<uint8_t> good = answerFrame(concat({{0x01}, kSwitchReport, kCoinReport, analogReport()}));
    std::vector<uint8_t> noSync = good;
    noSync[0] = 0x00;
    std::vector<uint8_t> badSum = good;
    badSum.back() = static_cast<uint8_t>(badSum.back() + 1);
    std::vector<uint8_t> endsInEscape = escaped(good);
    // A marker with no byte after it, so the escape cannot be completed.
    endsInEscape.push_back(0xD0);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0x00);
    // With SYNC, node, length, 252 bytes and SUM this makes 256 bytes, one more than the longest
    // frame allowed.
    std::vector<uint8_t> bigBody(252, 0x00);
    bigBody[0] = 0x01;

    struct Case {
        const char* name;
        std::vector<uint8_t> raw;
        int32_t take, sw, coin, analog;
    };
    // A frame that is wrong as a whole is refused with -3, and all decoders then say -3 too. A
    // sound frame with missing or short reports is taken, and only the decoder whose bytes are
    // missing fails. A report that carries a bad status gives -4 for that command alone, and the
    // reports after it stay readable.
    const Case cases[] = {
        {"well formed", escaped(good), 0, 0, 0, 0},
        {"nothing", {}, -3, -3, -3, -3},
        {"only SYNC", {0xE0}, -3, -3, -3, -3},
        {"no SYNC", escaped(noSync), -3, -3, -3, -3},
        {"bad SUM", escaped(badSum), -3, -3, -3, -3},
        {"status 2", escaped(answerFrame(concat({{0x02}, kSwitchReport, kCoinReport, analogReport()}))), -3, -3, -3, -3},
        {"addressed to a node", escaped(answerFrame(concat({{0x01}, kSwitchReport}), 0x01)), -3, -3, -3, -3},
        {"length claims more", escaped(withLength(good, static_cast<uint8_t>(good[2] + 1))), -3, -3, -3, -3},
        {"length claims less", escaped(withLength(good, static_cast<uint8_t>(good[2] - 1))), -3, -3, -3, -3},
        {"ends inside an escape", endsInEscape, -3, -3, -3, -3},
        {"bytes after the SUM", trailing, -3, -3, -3, -3},
        {"a frame of 256 bytes", answerFrame(bigBody), -3, -3, -3, -3},
        {"only the switch report", escaped(answerFrame(concat({{0x01}, kSwitchReport}))), 0, 0, -3, -3},
        {"switch report cut short", escaped(answerFrame({0x01, 0x01, 0x80, 0x81})), 0, -3, -3, -3},
        {"status only", escaped(answerFrame({0x01})), 0, -3, -3, -3},
        {"switch report status 2", escaped(answerFrame(concat({{0x01, 0x02}, kCoinReport, analogReport()}))), 0, -4, 0, 0},
        {"coin report busy", escaped(answerFrame(concat({{0x01}, kSwitchReport, {0x04}, analogReport()}))), 0, 0, -4, 0},
        {"analog report cut short", escaped(answerFrame(concat({{0x01}, kSwitchReport, kCoinReport, {0x01, 0x12}}))), 0, 0, 0, -3},
    };
    const AM_JVS_REQ r = inputRequest();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AM_JVS_ACK a;
        // The decoders run even when this fails, since a caller may overlook the result. They have
        // to recognise the emptied record themselves.
        EXPECT_EQ(take(r, c.raw, &a), c.take);
        uint8_t sw[4];
        uint16_t w;
        EXPECT_EQ(amJvspAckSwInput(&r, &a, 0, 4, sw), c.sw);
        EXPECT_EQ(amJvspAckCoinInput(&r, &a, 1, &w), c.coin);
        EXPECT_EQ(amJvspAckAnalogInput(&r, &a, 0, &w), c.analog);
    }
}

TEST(JvsAnswers, ReportStatus2CountsOneByteAndTheNextReportFollows) {
    AM_JVS_REQ r = inputRequest();
    AM_JVS_ACK a;
    ASSERT_EQ(take(r, escaped(answerFrame(concat({{0x01, 0x02}, kCoinReport, analogReport()}))), &a), 0);
    // The switch report is the single byte at 4, so coins start at 5 instead of 10 and analog at 5
    // + 5 = 10. Using the expected length of 6 would misplace every later report.
    EXPECT_EQ(a.reportIndex[0], 4);
    EXPECT_EQ(a.reportIndex[1], 5);
    EXPECT_EQ(a.reportIndex[2], 10);
    int32_t position, report;
    // The report was found but its status is not good, which is told apart from a missing one.
    EXPECT_EQ(amJvspCheckAcknowledge(&r, &a, 0x20, &position, &report), AM_JVS_ERR_REPORT);
    uint16_t w;
    EXPECT_EQ(amJvspAckCoinInput(&r, &a, 1, &w), 0);
}

TEST(JvsAnswers, ReportPositionsOutsideTheFrameAreRefused) {
    // An answer record not made by the receive: its positions are whatever
    // the caller left in it.
    AM_JVS_REQ r = inputRequest();
    AM_JVS_ACK a;
    // Filling with 1 makes every byte look like a good status, so only the bounds check can refuse
    // a position.
    std::memset(&a, 0x01, sizeof(a));
    a.length = 255;
    int32_t position, report;
    // Offsets 0, 1 and 3 lie in the header or on the frame's status, 254 is the SUM, and 255 is
    // past the end. A report can start at 4 at the earliest.
    for (uint8_t at : {0, 1, 3, 254, 255}) {
        a.reportIndex[1] = at;
        EXPECT_EQ(amJvspCheckAcknowledge(&r, &a, 0x21, &position, &report), AM_JVS_ERR_ACK) << int(at);
    }
    // Status at 252: slot 1's two bytes fit before the SUM at 254, slot 2's do not.
    a.reportIndex[1] = 252;
    uint16_t w;
    EXPECT_EQ(amJvspAckCoinInput(&r, &a, 1, &w), AM_JVS_ERR_ACK);
    // A status at 251 puts slot 1 at 252 and 253, the last two bytes before the SUM. Slot 2 would
    // need 254 and 255. One position further on, slot 1 itself would already take in the SUM.
    a.reportIndex[1] = 251;
    EXPECT_EQ(amJvspAckCoinInput(&r, &a, 1, &w), 0);
    EXPECT_EQ(amJvspAckCoinInput(&r, &a, 2, &w), AM_JVS_ERR_ACK);
    a.length = 0;
    EXPECT_EQ(amJvspAckCoinInput(&r, &a, 1, &w), AM_JVS_ERR_ACK);
}

TEST(JvsAnswers, IdentificationTextIsAlwaysTerminated) {
    AM_JVS_REQ r;
    amJvspClearPacket(&r, 1);
    amJvspReqIoId(&r);
    amJvspReqCommandRevision(&r);
    AM_JVS_ACK a;
    const std::string id = "MAKER;BOARD;Ver1.0";
    std::vector<uint8_t> body{0x01, 0x01};
    body.insert(body.end(), id.begin(), id.end());
    // The zero ends the text. After it comes the second command's report, so its place is known
    // only once the text has been searched for its end.
    body.insert(body.end(), {0x00, 0x01, 0x13});
    ASSERT_EQ(take(r, escaped(answerFrame(body)), &a), 0);
    char text[256];
    // No zero is left in the buffer, so the terminator found below must come from the decoder.
    std::memset(text, 'x', sizeof(text));
    EXPECT_EQ(amJvspAckIoId(&r, &a, text), 0);
    EXPECT_EQ(std::string(text), id);
    uint8_t rev = 0;
    EXPECT_EQ(amJvspAckCommandRevision(&r, &a, &rev), 0);
    EXPECT_EQ(rev, 0x13);

    // A text that runs to the end of the frame: what came, terminated.
    std::vector<uint8_t> open{0x01, 0x01};
    open.insert(open.end(), 240, 'Z');
    ASSERT_EQ(take(r, escaped(answerFrame(open)), &a), 0);
    std::memset(text, 'x', sizeof(text));
    // The text still reaches the caller with its terminator; the code tells that the end was not
    // found in the frame. The command after it has no report left and fails as well.
    EXPECT_EQ(amJvspAckIoId(&r, &a, text), AM_JVS_ERR_RANGE);
    EXPECT_EQ(std::string(text), std::string(240, 'Z'));
    EXPECT_EQ(amJvspAckCommandRevision(&r, &a, &rev), AM_JVS_ERR_ACK);
    EXPECT_EQ(amJvspAckIoId(&r, &a, nullptr), AM_JVS_ERR_PARAM);
}

TEST(JvsAnswers, FunctionListDecodesEveryGroupAndRefusesWhatDoesNotFit) {
    AM_JVS_REQ r;
    amJvspClearPacket(&r, 1);
    // Puts several commands in one packet: the body below answers with three one-byte revisions,
    // then the function list, each with its own report status.
    amJvspReqNodeInfo(&r);
    const std::vector<uint8_t> functions = {
        0x01, 2, 13, 0, 0x02, 2, 0, 0, 0x03, 8, 10, 0, 0x04, 2, 0, 0, 0x05, 0, 0, 0, 0x06, 16, 16, 1,
        0x07, 1, 2, 0, 0x10, 1, 0, 0, 0x11, 2, 0, 0, 0x12, 8, 0, 0, 0x13, 2, 0, 0, 0x14, 16, 2, 1, 0x15, 0, 0, 0, 0x00};
    AM_JVS_ACK a;
    std::vector<uint8_t> body = concat({{0x01, 0x01, 0x13, 0x01, 0x30, 0x01, 0x10, 0x01}, functions});
    ASSERT_EQ(take(r, escaped(answerFrame(body)), &a), 0);
    _AM_JVS_NODE_INFO info;
    // A pattern no decoder would write by itself, so fields that are left alone can be told from
    // fields that are set to 0.
    std::memset(&info, 0xEE, sizeof(info));
    ASSERT_EQ(amJvspAckNodeInfo(&r, &a, &info), 0);
    EXPECT_EQ(info.commandRevision, 0x13);
    EXPECT_EQ(info.jvRevision, 0x30);
    EXPECT_EQ(info.transVersion, 0x10);
    const AM_JVS_FUNCTION_INFO& f = info.functions;
    EXPECT_EQ(f.swInput.present, 1u);
    EXPECT_EQ(f.swInput.param[0], 2);
    EXPECT_EQ(f.swInput.param[1], 13);
    EXPECT_EQ(f.coinInput.param[0], 2);
    EXPECT_EQ(f.analogInput.param[1], 10);
    EXPECT_EQ(f.rotaryInput.param[0], 2);
    EXPECT_EQ(f.keycodeInput, 1u);
    EXPECT_EQ(f.displayPosInput.param[2], 1);
    EXPECT_EQ(f.generalSwInput.param[1], 2);
    EXPECT_EQ(f.cardSystem.param[0], 1);
    EXPECT_EQ(f.medalHopper.param[0], 2);
    EXPECT_EQ(f.generalDriver.param[0], 8);
    EXPECT_EQ(f.analogOutput.param[0], 2);
    EXPECT_EQ(f.characterOutput.param[0], 16);
    EXPECT_EQ(f.backup, 1u);
    EXPECT_EQ(static_cast<uint8_t>(info.ioId[0]), 0xEE);   // the text is not touched

    // A node input request built from it.
    AM_JVS_REQ in;
    amJvspClearPacket(&in, 1);
    ASSERT_EQ(amJvspReqNodeInput(&in, &f), 0);
    // The 13 switches of a player need two bytes, hence 0x20 with 2 and 2. Coins, analog, rotary
    // and key code inputs follow, while the screen position and the general switches are not asked
    // for although the list has them. The answer builder serves here with node 1, as the layout is
    // the same.
    EXPECT_EQ(frameOf(in), answerFrame({0x20, 2, 2, 0x21, 2, 0x22, 8, 0x23, 2, 0x24}, 1));

    struct Case {
        const char* name;
        std::vector<uint8_t> list;
        int32_t result;
    };
    // A list is groups of four bytes, a code and three parameters, closed by a zero code. A list
    // that breaks off or has an unknown code gives a range error, but the groups read before that
    // point are kept.
    const Case cases[] = {
        {"empty list", {0x00}, 0},
        {"unknown code keeps what came before", {0x01, 2, 13, 0, 0x08, 1, 0, 0, 0x00}, AM_JVS_ERR_RANGE},
        {"no terminator before the SUM", {0x01, 2, 13, 0}, AM_JVS_ERR_RANGE},
        {"last group cut short", {0x01, 2, 13, 0, 0x02, 2}, AM_JVS_ERR_RANGE},
    };
    AM_JVS_REQ fr;
    amJvspClearPacket(&fr, 1);
    amJvspReqNodeFunctionInfo(&fr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(take(fr, escaped(answerFrame(concat({{0x01, 0x01}, c.list}))), &a), 0);
        AM_JVS_FUNCTION_INFO got;
        EXPECT_EQ(amJvspAckNodeFunctionInfo(&fr, &a, &got), c.result);
        // True for the two lists of more than one group, where the switch group must survive the
        // error further on.
        if (c.list.size() > 4) {
            EXPECT_EQ(got.swInput.param[1], 13);
        }
    }
}

TEST(JvsAnswers, SmallerDecodersReadTheirBytes) {
    AM_JVS_REQ r;
    amJvspClearPacket(&r, 1);
    // Seven commands in one packet. Each decoder has to find its report by the lengths of all
    // those before it, so one wrong length would upset every later check.
    amJvspReqRotaryInput(&r, 2);
    amJvspReqKeyCodeInput(&r);
    amJvspReqDispPosInput(&r, 1);
    amJvspReqGeneralSwInput(&r, 3);
    amJvspReqPayoutBalance(&r, 1);
    amJvspReqCoinDecrement(&r, 1, 0x0102);
    amJvspReqGeneralOutput2(&r, 0, 0x40);
    AM_JVS_ACK a;
    std::vector<uint8_t> body = {0x01,
                                 0x01, 0x11, 0x22, 0x33, 0x44,         // rotary
                                 0x01, 0x5A,                           // key code
                                 0x01, 0x01, 0x02, 0x03, 0x04,         // screen position
                                 0x01, 0x99, 0xA1, 0xA2, 0xA3,         // general switches
                                 0x01, 0x07, 0xB1, 0xB2, 0xB3,         // payout
                                 0x01,                                 // coin decrement
                                 0x01};                                // general output 2
    ASSERT_EQ(take(r, escaped(answerFrame(body)), &a), 0);
    uint16_t w;
    uint8_t b[4];
    EXPECT_EQ(amJvspAckRotaryInput(&r, &a, 1, &w), 0);
    std::memcpy(b, &w, 2);
    // Channel 1 is the second pair of the rotary report. A channel beyond those reported gives the
    // range error here, not the parameter error the analog decoder gives.
    EXPECT_EQ(b[0], 0x33);
    EXPECT_EQ(amJvspAckRotaryInput(&r, &a, 2, &w), AM_JVS_ERR_RANGE);
    uint8_t key = 0;
    EXPECT_EQ(amJvspAckKeyCodeInput(&r, &a, &key), 0);
    EXPECT_EQ(key, 0x5A);
    uint32_t pos = 0;
    EXPECT_EQ(amJvspAckDispPosInput(&r, &a, &pos), 0);
    std::memcpy(b, &pos, 4);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    uint8_t gsw[5];
    EXPECT_EQ(amJvspAckGeneralSwInput(&r, &a, 5, gsw), 0);
    // The system byte 0x99 that leads this report is passed over, and the two bytes nobody
    // reported are set to 0.
    EXPECT_EQ(std::vector<uint8_t>(gsw, gsw + 5), (std::vector<uint8_t>{0xA1, 0xA2, 0xA3, 0, 0}));
    uint8_t status = 0, balance[3];
    EXPECT_EQ(amJvspAckPayoutBalance(&r, &a, &status, balance), 0);
    EXPECT_EQ(status, 0x07);
    EXPECT_EQ(std::vector<uint8_t>(balance, balance + 3), (std::vector<uint8_t>{0xB1, 0xB2, 0xB3}));
    EXPECT_EQ(amJvspAckCoinDecrement(&r, &a), 0);
    EXPECT_EQ(amJvspAckGeneralOutput2(&r, &a), 0);
    // This output command was never put in the packet, so there is no report to judge.
    EXPECT_EQ(amJvspAckGeneralOutput3(&r, &a), AM_JVS_ERR_NO_COMMAND);
}

// The handler is a plain function without a context argument, so what it was last given is kept in
// these globals for the test to read.
int32_t s_handlerCalls = 0;
int32_t s_commandRoom = 0;
int32_t s_reportRoom = 0;

// Returns the length of the report with its status byte, from which the receive finds the next
// report. The command 70 03 therefore claims three bytes: 01 AA BB.
int32_t makerReport(const uint8_t* command, int32_t commandRoom, const uint8_t* report, int32_t reportRoom) {
    ++s_handlerCalls;
    s_commandRoom = commandRoom;
    s_reportRoom = reportRoom;
    (void)report;
    // The command's second byte says how long its report is; 0 asks to skip.
    return command[1] == 0 ? -1 : command[1];
}

TEST(JvsAnswers, MakerSpecificReportsNeedAHandler) {
    AM_JVS_REQ r;
    amJvspClearPacket(&r, 1);
    const uint8_t maker[2] = {0x70, 3};
    ASSERT_EQ(amJvspReqMakerUnique(&r, maker, 2), 0);
    amJvspReqCoinInput(&r, 1);
    AM_JVS_ACK a;
    std::vector<uint8_t> frame = answerFrame({0x01, 0x01, 0xAA, 0xBB, 0x01, 0x00, 0x09});
    // The handler is one setting for the whole program. It is cleared through the internal
    // function, since the public one refuses null, and cleared again at the end so that later
    // tests do not inherit it.
    amjvsinternal::setMakerUnique(nullptr);
    // Without a handler the length of the maker's report is unknown. The coin report behind it
    // cannot be located, so the whole answer is refused.
    EXPECT_EQ(take(r, escaped(frame), &a), AM_JVS_ERR_UNKNOWN);

    ASSERT_EQ(amJvspAckSetMakerUnique(makerReport), 0);
    ASSERT_EQ(take(r, escaped(frame), &a), 0);
    EXPECT_EQ(s_handlerCalls, 1);
    // The room runs from the command at offset 3 to the end of the frame, SUM included: 8 - 3 = 5.
    // For the report at offset 4 it is 11 - 4 = 7.
    EXPECT_EQ(s_commandRoom, r.length - 3);
    EXPECT_EQ(s_reportRoom, a.length - 4);
    // The handler's 3 bytes after offset 4 put the coin report at 7.
    EXPECT_EQ(a.reportIndex[1], 7);
    uint16_t w;
    EXPECT_EQ(amJvspAckCoinInput(&r, &a, 1, &w), 0);
    amjvsinternal::setMakerUnique(nullptr);
}

}  // namespace
