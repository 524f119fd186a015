// The JVS link over the emulated base board: the start by sense with no,
// one and two I/O boards, the exchanges, their failures and the slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cabinet/amJvs.h"
#include "cabinet/amLib.h"
#include "tests/cabinet/EmuFixture.h"
#include "tests/cabinet/JvsFrames.h"

using cabinettest::EmuFixture;
using cabinettest::StderrCapture;
using jvstest::answerFrame;
using jvstest::escaped;

namespace {

// A link whose sense line and answers the test decides.
class ScriptedLink final : public emu::JvsLink {
public:
    uint32_t sense() override { return senseCode; }
    // Records every request, then hands out the next scripted reply, cut to the caller's capacity.
    // An empty script means no answer, returned as length 0. The last reply is never removed, so
    // one entry is enough to answer any number of requests.
    uint32_t exchange(const uint8_t* request, uint32_t length, uint8_t* answer, uint32_t capacity) override {
        frames.emplace_back(request, request + length);
        if (length >= 5 && request[3] == 0xF1 && afterAddress) senseCode = afterAddress;
        if (replies.empty()) return 0;
        std::vector<uint8_t> r = replies.front();
        if (replies.size() > 1) replies.erase(replies.begin());
        uint32_t n = static_cast<uint32_t>(r.size()) < capacity ? static_cast<uint32_t>(r.size()) : capacity;
        // An empty reply may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n) std::memcpy(answer, r.data(), n);
        return n;
    }
    uint32_t senseCode = 3;
    uint32_t afterAddress = 0;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::vector<uint8_t>> replies;   // the last one repeats
};

class JvsLink : public EmuFixture {
protected:
    // The JVS module works over amLib, so the library is started first for each test. A test that
    // needs a different board has to stop and restart it.
    void SetUp() override {
        EmuFixture::SetUp();
        ASSERT_EQ(amLibInit(), 0);
    }
    // Also runs after tests in which the module never started; its result is not looked at for
    // that reason.
    void TearDown() override {
        amJvsExit();
        amJvsDebugLevel = 0;
        EmuFixture::TearDown();
    }
    emu::JvsBus& bus() { return cabinet_.jvs(); }

    // Polls until the answer is there.
    int32_t receive(const AM_JVS_REQ& r, AM_JVS_ACK* a) {
        int32_t e;
        for (int i = 0; i < 100000; ++i)
            if ((e = amJvsRecvAcknowledge(&r, a)) != AM_JVS_NOT_YET) return e;
        return e;
    }
    // A send that fails returns its own code at once and is not polled for. Otherwise the result
    // is whatever ends the polling.
    int32_t exchange(const AM_JVS_REQ& r, AM_JVS_ACK* a) {
        int32_t e = amJvsSendRequest(&r);
        return e != 0 ? e : receive(r, a);
    }
};

// No board is not a failure: the start returns 0, the module counts as started, and the node count
// is 0. Only the message at debug level 1 tells of it.
TEST_F(JvsLink, AnEmptyLinkStartsWithNoNodes) {
    amJvsDebugLevel = 1;
    StderrCapture err;
    EXPECT_EQ(amJvsInit(), 0);
    EXPECT_EQ(err.stop(), "No JVS I/O Board\n");
    EXPECT_EQ(amJvsCheckInit(), 1);
    EXPECT_EQ(amJvsGetNodes(), 0);
    // Two resets went out, nothing else.
    EXPECT_EQ(bus().framesSeen(), 2u);
    EXPECT_EQ(amJvsInit(), AM_JVS_ERR_FAIL);   // started already
}

TEST_F(JvsLink, OneBoardTakesAddressOne) {
    bus().setBoards(1);
    ASSERT_EQ(amJvsInit(), 0);
    EXPECT_EQ(amJvsGetNodes(), 1);
    EXPECT_EQ(bus().address(1), 1);
    // The sense line reads 1 once the last board on the link has its address. This is what ends
    // the addressing.
    EXPECT_EQ(bus().sense(), 1u);
}

TEST_F(JvsLink, TwoBoardsAreAddressedFromTheFarEnd) {
    bus().setBoards(2);
    ASSERT_EQ(amJvsInit(), 0);
    EXPECT_EQ(amJvsGetNodes(), 2);
    // Boards are counted from the base board outwards, while addresses are given from the other
    // end. With two boards, board 1 has address 2 and board 2 has address 1, which matters
    // wherever a test mixes the two numbers.
    EXPECT_EQ(bus().address(1), 2);   // next to the base board
    EXPECT_EQ(bus().address(2), 1);

    // Each answers at its own address.
    for (uint8_t node : {1, 2}) {
        AM_JVS_REQ r;
        AM_JVS_ACK a;
        // Clearing comes first because it sets the node the packet is for and drops any earlier
        // commands. Without it the add would work on an uninitialised record.
        amJvspClearPacket(&r, node);
        amJvspReqIoId(&r);
        ASSERT_EQ(exchange(r, &a), 0);
        char text[256];
        EXPECT_EQ(amJvspAckIoId(&r, &a, text), 0);
        EXPECT_EQ(std::string(text), emu::JvsBoardConfig{}.id);
    }
}

TEST_F(JvsLink, StartFailsWhenTheSenseLineSaysSomethingElse) {
    struct Case {
        uint32_t sense;
        const char* said;
    };
    // A 1 is what the line shows when addressing is complete, so reading it right after the resets
    // is an error of its own. Values other than those the start knows share the second message.
    const Case cases[] = {{1, "Reset Error1\n"}, {0, "Reset Error2\n"}, {7, "Reset Error2\n"}};
    for (const Case& c : cases) {
        ScriptedLink link;
        link.senseCode = c.sense;
        board().setJvsLink(&link);
        amJvsDebugLevel = 1;
        StderrCapture err;
        EXPECT_EQ(amJvsInit(), AM_JVS_ERR_FAIL);
        EXPECT_EQ(err.stop(), c.said);
        EXPECT_EQ(amJvsCheckInit(), 0);
        EXPECT_EQ(amJvsGetNodes(), AM_JVS_ERR_NOT_INIT);
        // The link lives only for one turn of the loop, and the board holds a pointer to it. It
        // has to be taken out before the object goes.
        board().setJvsLink(nullptr);
    }
}

TEST_F(JvsLink, AddressingGivesUpAfterTheLargestLink) {
    // A sense line that stays up whatever is addressed.
    ScriptedLink link;
    // The single reply repeats, so each address is accepted. Since the sense code stays at 3, the
    // start sees yet another board waiting after every one of them.
    link.replies = {escaped(answerFrame({0x01, 0x01}))};
    board().setJvsLink(&link);
    EXPECT_EQ(amJvsInit(), AM_JVS_ERR_FAIL);
    uint32_t addressSets = 0;
    // Byte 3 is the first command, after SYNC, node and length. Testing it for 0xF1 keeps the
    // resets out of the count. The loop must stop at address 31, and the last frame must carry
    // just that address.
    for (const auto& f : link.frames) addressSets += f.size() > 3 && f[3] == 0xF1;
    EXPECT_EQ(addressSets, 31u);
    // Requests and answers share one frame layout, so the answer builder also makes the expected
    // broadcast when given node 0xFF.
    EXPECT_EQ(link.frames.back(), escaped(answerFrame({0xF1, 31}, 0xFF)));
    board().setJvsLink(nullptr);
}

// The board still shows on the sense line, so the start tries to address it. It is the missing
// answer to the address set that fails the start, not the line.
TEST_F(JvsLink, ABoardThatDoesNotAnswerItsAddressFailsTheStart) {
    bus().setBoards(1);
    bus().setSilent(1, true);
    amJvsDebugLevel = 1;
    StderrCapture err;
    EXPECT_EQ(amJvsInit(), AM_JVS_ERR_FAIL);
    EXPECT_EQ(err.stop(), "amJvsRecvAcknowledge() : NG\n");
}

TEST_F(JvsLink, NoBaseBoardNoStart) {
    // SetUp has already started the library with the board present. It has to be stopped and
    // started again for the absence to be noticed. The library itself starts without a board; only
    // the JVS start fails.
    amLibExit();
    board().setPresent(false);
    ASSERT_EQ(amLibInit(), 0);
    EXPECT_EQ(amJvsInit(), AM_JVS_ERR_FAIL);
    EXPECT_EQ(amJvsCheckInit(), 0);
}

TEST_F(JvsLink, NothingButResetAndAddressGoesOutBeforeTheStart) {
    AM_JVS_REQ r;
    amJvspClearPacket(&r, 1);
    amJvspReqIoId(&r);
    EXPECT_EQ(amJvsSendRequest(&r), AM_JVS_ERR_NOT_INIT);
    amJvspClearPacket(&r, 0);
    amJvspReqReset(&r);
    EXPECT_EQ(amJvsSendRequest(&r), AM_JVS_ERR_NOT_INIT);   // no slot has its blocks yet
    // The argument is checked before the module's state, so null gives the parameter error even
    // though nothing is started.
    EXPECT_EQ(amJvsSendRequest(nullptr), AM_JVS_ERR_PARAM);
    EXPECT_EQ(amJvsExit(), AM_JVS_ERR_NOT_INIT);
    EXPECT_EQ(bus().framesSeen(), 0u);
}

TEST_F(JvsLink, ExchangesWithTheEmulatedBoard) {
    bus().setBoards(1);
    ASSERT_EQ(amJvsInit(), 0);
    bus().setSwitch(1, 1, emu::jvs::kStart, true);
    bus().setSwitch(1, 2, emu::jvs::kPush1 + 9, true);   // PUSH10
    bus().setTest(1, true);
    bus().addCoins(1, 2, 3);
    bus().setAnalog(1, 0, 0x807F);   // 10 bits: the low 6 are not reported

    AM_JVS_REQ r;
    AM_JVS_ACK a;
    amJvspClearPacket(&r, 1);
    amJvspReqNodeInfo(&r);
    ASSERT_EQ(exchange(r, &a), 0);
    _AM_JVS_NODE_INFO info;
    ASSERT_EQ(amJvspAckNodeInfo(&r, &a, &info), 0);
    EXPECT_EQ(info.commandRevision, 0x13);
    EXPECT_EQ(info.functions.swInput.param[0], 2);
    EXPECT_GE(info.functions.swInput.param[1], 10);
    EXPECT_EQ(info.functions.coinInput.param[0], 2);
    EXPECT_GE(info.functions.generalDriver.param[0], 4);

    amJvspClearPacket(&r, 1);
    // The request is built from the function list just read, so the node info exchange has to come
    // first. It asks for switches, coins and analog inputs in one packet.
    ASSERT_EQ(amJvspReqNodeInput(&r, &info.functions), 0);
    ASSERT_EQ(exchange(r, &a), 0);
    uint8_t sys, p1[2], p2[2];
    // Player 0xFF stands for the system byte, here with the test switch as its top bit. Players
    // proper count from 0, so the board's player 1 is index 0.
    ASSERT_EQ(amJvspAckSwInput(&r, &a, 0xFF, 1, &sys), 0);
    ASSERT_EQ(amJvspAckSwInput(&r, &a, 0, 2, p1), 0);
    ASSERT_EQ(amJvspAckSwInput(&r, &a, 1, 2, p2), 0);
    EXPECT_EQ(sys, 0x80);
    EXPECT_EQ(p1[0], 0x80);
    // A player's first byte begins with START at the top bit, and PUSH10 is the lowest bit of the
    // second byte.
    EXPECT_EQ(p2[1], 0x01);
    uint16_t w;
    uint8_t b[2];
    ASSERT_EQ(amJvspAckCoinInput(&r, &a, 2, &w), 0);
    // The decoder leaves the two bytes in wire order, high byte first. Copying them out and
    // joining them by hand makes the check independent of the host's byte order.
    std::memcpy(b, &w, 2);
    EXPECT_EQ(b[0] << 8 | b[1], 3);
    ASSERT_EQ(amJvspAckAnalogInput(&r, &a, 0, &w), 0);
    std::memcpy(b, &w, 2);
    EXPECT_EQ(b[0] << 8 | b[1], 0x8040);

    // A coin decrement and a general output ride on a request.
    amJvspClearPacket(&r, 1);
    const uint8_t lamps = 0x50;
    amJvspReqCoinDecrement(&r, 2, 2);
    amJvspReqGeneralOutput1(&r, 1, &lamps);
    ASSERT_EQ(exchange(r, &a), 0);
    EXPECT_EQ(amJvspAckCoinDecrement(&r, &a), 0);
    EXPECT_EQ(amJvspAckGeneralOutput1(&r, &a), 0);
    // Slot 2 held 3 coins and the request took 2 away, which leaves 1.
    EXPECT_EQ(bus().coinCounter(1, 2), 1);
    EXPECT_EQ(bus().outputs(1), std::vector<uint8_t>{0x50});
}

TEST_F(JvsLink, RequestBytesGoOutEscapedAndAnswersAreChecked) {
    bus().setBoards(1);
    ASSERT_EQ(amJvsInit(), 0);
    // Put in only after the start on the emulated bus, so the link records nothing but the
    // requests of the cases.
    ScriptedLink link;
    board().setJvsLink(&link);

    AM_JVS_REQ r;
    AM_JVS_ACK a;
    amJvspClearPacket(&r, 1);
    const uint8_t out[2] = {0xE0, 0xD0};
    amJvspReqGeneralOutput1(&r, 2, out);
    const std::vector<uint8_t> body = {0x01, 0x01};
    struct Case {
        const char* name;
        std::vector<uint8_t> reply;
        int32_t result;
    };
    const Case cases[] = {
        {"well formed", escaped(answerFrame(body)), 0},
        {"no SYNC", {0x00, 0x00, 0x03, 0x01, 0x01, 0x05}, AM_JVS_ERR_ACK},
        {"bad SUM", {0xE0, 0x00, 0x03, 0x01, 0x01, 0x06}, AM_JVS_ERR_ACK},
        {"status 3", escaped(answerFrame({0x03})), AM_JVS_ERR_ACK},
        {"to a node", escaped(answerFrame(body, 0x01)), AM_JVS_ERR_ACK},
        {"longer than the block", std::vector<uint8_t>(300, 0xE0), AM_JVS_ERR_ACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.frames.clear();
        link.replies = {c.reply};
        EXPECT_EQ(exchange(r, &a), c.result);
        ASSERT_EQ(link.frames.size(), 1u);
        // Length 0x05 counts command, count, two data bytes and SUM before escaping. On the wire
        // 0xE0 becomes D0 DF and 0xD0 becomes D0 CF. The SUM is also taken over the plain bytes:
        // 01 + 05 + 32 + 02 + E0 + D0 = 1EA, of which EA is kept.
        EXPECT_EQ(link.frames[0],
                  (std::vector<uint8_t>{0xE0, 0x01, 0x05, 0x32, 0x02, 0xD0, 0xDF, 0xD0, 0xCF, 0xEA}));
        // The slot is free again either way.
        EXPECT_EQ(amJvsRecvAcknowledge(&r, &a), AM_JVS_ERR_NO_REQUEST);
    }
    board().setJvsLink(nullptr);
}

TEST_F(JvsLink, ChannelFailuresMapToTheModulesCodes) {
    bus().setBoards(1);
    ASSERT_EQ(amJvsInit(), 0);
    AM_JVS_REQ r;
    AM_JVS_ACK a;
    amJvspClearPacket(&r, 1);
    amJvspReqIoId(&r);
    // Each pair is the channel's result and the code the module gives for it. The values are the
    // ends of the bands: -1 to -9 give -8, -10 to -19 give -9, -20 to -29 give -7, and -30 gives
    // -2.
    const int32_t results[][2] = {{-1, -8}, {-9, -8}, {-10, -9}, {-19, -9}, {-20, -7}, {-29, -7}, {-30, -2}};
    for (const auto& c : results) {
        board().setCommandResult(0x220, c[0]);
        EXPECT_EQ(exchange(r, &a), c[1]) << c[0];
    }
    board().clearCommandResult(0x220);
    // Once the forced result is gone the same packet goes through again, so the failures above
    // have left nothing behind that stops the link.
    EXPECT_EQ(exchange(r, &a), 0);
}

TEST_F(JvsLink, AnAnswerThatTakesTimeIsPolled) {
    bus().setBoards(1);
    ASSERT_EQ(amJvsInit(), 0);
    AM_JVS_REQ r;
    AM_JVS_ACK a;
    amJvspClearPacket(&r, 1);
    amJvspReqCommandRevision(&r);
    // Asking for an answer before anything was sent is an error, not a reason to wait.
    EXPECT_EQ(amJvsRecvAcknowledge(&r, &a), AM_JVS_ERR_NO_REQUEST);
    board().setAnswerDelayUs(10000);
    ASSERT_EQ(amJvsSendRequest(&r), 0);
    EXPECT_EQ(amJvsRecvAcknowledge(&r, &a), AM_JVS_NOT_YET);
    EXPECT_EQ(receive(r, &a), 0);
    uint8_t rev = 0;
    EXPECT_EQ(amJvspAckCommandRevision(&r, &a, &rev), 0);
    EXPECT_EQ(rev, 0x13);
}

TEST_F(JvsLink, ASilentNodesRequestEndsInTheBoardsTimeOut) {
    bus().setBoards(2);
    ASSERT_EQ(amJvsInit(), 0);
    bus().setSilent(1, true);   // address 2
    AM_JVS_REQ r, other;
    AM_JVS_ACK a;
    amJvspClearPacket(&r, 2);
    amJvspReqCommandRevision(&r);
    amJvspClearPacket(&other, 1);
    amJvspReqCommandRevision(&other);
    // Not answered at once, and given up on well within the 15 ms a host
    // waits: the slot is free again, so a silent node never fills the link.
    for (int round = 0; round < 100; ++round) {
        ASSERT_EQ(amJvsSendRequest(&r), 0) << round;
        uint64_t sent = cabinet_.clock().nowUs();
        ASSERT_EQ(amJvsRecvAcknowledge(&r, &a), AM_JVS_NOT_YET);
        ASSERT_EQ(receive(r, &a), AM_JVS_ERR_CHANNEL);
        EXPECT_LT(cabinet_.clock().nowUs() - sent, 15000u);
        ASSERT_EQ(amJvsRecvAcknowledge(&r, &a), AM_JVS_ERR_NO_REQUEST);
    }
    // Back again, it answers the next request.
    bus().setSilent(1, false);
    EXPECT_EQ(exchange(r, &a), 0);
    // The other node goes on answering, and a broadcast nobody answers ends.
    EXPECT_EQ(exchange(other, &a), 0);
    AM_JVS_REQ reset;
    amJvspClearPacket(&reset, 0);
    amJvspReqReset(&reset);
    EXPECT_EQ(exchange(reset, &a), AM_JVS_ERR_CHANNEL);
}

TEST_F(JvsLink, SixtyFourOutstandingRequestsUseEverySlot) {
    bus().setBoards(1);
    ASSERT_EQ(amJvsInit(), 0);
    // With the board itself silent no answer and no time-out comes back, so every request keeps
    // its slot. The same packet can be sent again and again, and each send takes a slot of its
    // own.
    board().setSilent(true);
    AM_JVS_REQ r;
    AM_JVS_ACK a;
    amJvspClearPacket(&r, 1);
    amJvspReqCommandRevision(&r);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(amJvsSendRequest(&r), 0) << i;
    // The 65th request is refused with a range error, and the outstanding ones are not disturbed:
    // the next poll still says not yet.
    EXPECT_EQ(amJvsSendRequest(&r), AM_JVS_ERR_RANGE);
    EXPECT_EQ(amJvsRecvAcknowledge(&r, &a), AM_JVS_NOT_YET);
    // Stopping gives every slot and block back.
    EXPECT_EQ(amJvsExit(), 0);
    EXPECT_EQ(amJvsExit(), AM_JVS_ERR_NOT_INIT);
    EXPECT_EQ(amJvsCheckInit(), 0);
    board().setSilent(false);
    ASSERT_EQ(amJvsInit(), 0);
    EXPECT_EQ(exchange(r, &a), 0);
}

}  // namespace
