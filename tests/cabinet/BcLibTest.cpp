#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cabinet/bcCmd.h"
#include "cabinet/bcLib.h"
#include "tests/cabinet/EmuFixture.h"
#include "tests/support/Capture.h"

using cabinettest::EmuFixture;

namespace {

BC_CMD_BLOCK command(uint32_t code, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
    BC_CMD_BLOCK block{};
    block.word[0] = code;
    block.word[1] = a;
    block.word[2] = b;
    block.word[3] = c;
    return block;
}

class Channel : public EmuFixture {};

TEST_F(Channel, InterfaceIsChosenByTheDriverVersion) {
    struct Case {
        uint8_t v[4];
        bool requestFails;
        uint32_t version;
        int newInterface;
    };
    const Case cases[] = {
        {{0x00, 0x14, 0x00, 0x00}, false, 0x00140000, 0},
        {{0x00, 0x15, 0x00, 0x00}, false, 0x00150000, 1},
        {{0x00, 0x15, 'b', 0x07}, false, 0x00156207, 1},
        {{0x01, 0x00, 0x00, 0x00}, false, 0x01000000, 1},
        {{0x00, 0x00, 0x00, 0x00}, false, 0, 0},
        {{0x00, 0x20, 0x00, 0x00}, true, 0, 0},
    };
    for (const Case& c : cases) {
        board().setDriverVersion(c.v[0], c.v[1], c.v[2], c.v[3]);
        board().setVersionRequestFails(c.requestFails);
        board().clearCommands();
        ASSERT_EQ(bcLibInit(), 1);
        EXPECT_EQ(bcGetDriverVersion(), c.version);
        EXPECT_EQ(s_bUse015ioctl, c.newInterface);
        // The command really travels on the chosen interface.
        int32_t id = bcCmdSysInitReq();
        ASSERT_GE(id, 0);
        EXPECT_EQ(bcCmdSysInitRet(id, nullptr), 1);
        auto log = board().commands();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].oldInterface, c.newInterface == 0);
        EXPECT_TRUE(board().started());
        bcLibExit();
    }
}

TEST_F(Channel, DriverVersionComparisonLooksAtTheUpperHalfOnly) {
    EXPECT_TRUE(bcCheckDriverVersion(0x00150000, 0x150000));
    EXPECT_TRUE(bcCheckDriverVersion(0x0015FFFF, 0x1500FF));
    EXPECT_FALSE(bcCheckDriverVersion(0x0014FFFF, 0x150000));
    EXPECT_TRUE(bcCheckDriverVersion(0x80000000, 0x150000));   // unsigned
}

TEST_F(Channel, StartFailsWithoutTheNodeOrWhenTheStartRequestIsRefused) {
    board().setPresent(false);
    EXPECT_EQ(bcLibInit(), 0);
    EXPECT_EQ(g_fdBb, -1);
    board().setPresent(true);
    board().failRequest(qbb::kIoctlStartChannel, true);
    EXPECT_EQ(bcLibInit(), 0);
    EXPECT_EQ(g_fdBb, -1);
    EXPECT_EQ(board().openDescriptors(), 0u);
}

TEST(VersionText, Table) {
    struct Case {
        uint8_t b[4];
        const char* text;
    };
    const Case cases[] = {
        {{0x01, 0x02, 0x61, 0x00}, "1.02a"},
        {{0x01, 0x02, 0x41, 0x00}, "1.02"},   // upper case is no letter here
        {{0x00, 0x15, 0x00, 0x00}, "0.15"},
        {{0x00, 0x10, 0x7A, 0x09}, "0.10z"},
        {{0x12, 0x34, 0x00, 0x00}, "12.34"},
        {{0x00, 0x05, 0x01, 0x02}, "0.05 (00050102)"},
        {{0x00, 0x0F, 0xAB, 0xCD}, "0.0f (000fabcd)"},
        {{0x00, 0x00, 0x03, 0x04}, "0.0.3-4"},
        {{0x00, 0x00, 0x1F, 0x00}, "0.0.1f"},
        {{0x00, 0x00, 0x00, 0x00}, "0.0.0"},
    };
    for (const Case& c : cases) {
        char text[32];
        std::memset(text, 'x', sizeof(text));
        bcGetVersionString(c.b, text);
        EXPECT_STREQ(text, c.text);
    }
    const uint8_t rev[4] = {0, 0, 0, 200};
    char text[32];
    bcGetRevisionString(rev, text);
    EXPECT_STREQ(text, "200");
    const uint8_t date[4] = {0x20, 0x07, 0x04, 0x01};
    bcGetBasefirmDateString(date, text);
    EXPECT_STREQ(text, "2007/4/1");
}

TEST_F(Channel, NewInterfacePollBeforeAndAfterTheAnswer) {
    startChannel(0, 0x15);
    board().setAnswerDelayUs(50000);
    int32_t id = bcCmdTestEtherReq();
    ASSERT_GE(id, 0);
    EXPECT_EQ(bcCmdTestEtherRet(id), 0);
    EXPECT_EQ(bcCmdTestEtherRet(id), 0);
    cabinet_.clock().advanceUs(50000);
    EXPECT_EQ(bcCmdTestEtherRet(id), 1);
    // Collected: the board has nothing more for that id.
    EXPECT_EQ(bcCmdTestEtherRet(id), 0);

    // The waiting form waits the delay out.
    id = bcCmdTestUsbReq();
    EXPECT_EQ(bcWaitAck(id, nullptr, 0), 1);
}

TEST_F(Channel, OldInterfacePollBeforeAndAfterTheAnswer) {
    startChannel(0, 0x14);
    // Longer than one poll's 10-second wait for the node.
    board().setAnswerDelayUs(15000000);
    int32_t slot = bcCmdTestEtherReq();
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(bcCmdTestEtherRet(slot), 0);
    EXPECT_EQ(bcCmdTestEtherRet(slot), 1);
    EXPECT_EQ(s_vecBcLock, 0u);
    EXPECT_EQ(s_vecBcRecv, 0u);
}

TEST_F(Channel, OldInterfaceSlotsAreNumberedFromTheLowestFree) {
    startChannel(0, 0x14);
    int32_t a = bcCmdTestEtherReq();
    int32_t b = bcCmdTestUsbReq();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(bcWaitAck(a, nullptr, 0), 1);
    EXPECT_EQ(bcCmdTestUart1Req(), 0);
    // Codes with any of bits 12-15 take slots from 64 up.
    BC_CMD_BLOCK high = command(0x1234);
    EXPECT_EQ(bcSendBaseCommand(&high), 64 + 2);
    auto log = board().commands();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].slot, 0u);
    EXPECT_EQ(log[1].slot, 1u);
    EXPECT_EQ(log[2].slot, 0u);
    EXPECT_EQ(log[3].slot, 66u);
    EXPECT_EQ(log[3].code, 0x1234u);
    // Answers arriving for other slots wait for their callers.
    EXPECT_EQ(bcWaitAck(b, nullptr, 0), 1);
    EXPECT_EQ(bcWaitAck(0, nullptr, 0), 1);
    EXPECT_EQ(bcWaitAck(66, nullptr, 0), -1);   // the board does not know 0x1234
}

TEST_F(Channel, OldInterfaceRefusesAThirtyThirdOutstandingCommand) {
    startChannel(0, 0x14);
    board().setSilent(true);
    for (int32_t i = 0; i < 32; ++i) ASSERT_EQ(bcCmdTestEtherReq(), i);
    EXPECT_EQ(bcCmdTestEtherReq(), BC_ERR_NO_SLOT);
}

TEST_F(Channel, OldInterfaceBusyHostAreaGivesUp) {
    startChannel(0, 0x14);
    board().setHostAreaBusy(true);
    EXPECT_EQ(bcCmdTestEtherReq(), BC_ERR_HOST_BUSY);
    board().setHostAreaBusy(false);
    EXPECT_EQ(bcCmdTestEtherReq(), 0);
}

TEST_F(Channel, OldInterfaceRefusedHostCommandReleasesTheSlot) {
    startChannel(0, 0x14);
    board().failRequest(qbb::kIoctlWriteHostCommand, true);
    EXPECT_EQ(bcCmdTestEtherReq(), -1);
    EXPECT_EQ(s_vecBcLock, 0u);
}

TEST_F(Channel, CopyFlagsCopyThatManyReturnWords) {
    for (uint8_t minor : {0x15, 0x14}) {
        startChannel(0, minor);
        for (uint32_t flags = 0; flags <= 7; ++flags) {
            uint32_t expected = flags >= 2 && flags <= 6 ? flags : 1;
            int32_t id = bcCmdDbgMemCopyReq(qbb::kWindowBoardAddress + 0x1000, qbb::kInfoBlockA, 16);
            ASSERT_GE(id, 0);
            uint32_t out[8];
            for (uint32_t& w : out) w = 0xEEEEEEEE;
            ASSERT_EQ(bcWaitAck(id, out, flags), 1);
            const uint32_t returns[6] = {qbb::kWindowBoardAddress + 0x1000, qbb::kInfoBlockA, 16, 0, 0, 0};
            for (uint32_t i = 0; i < 8; ++i) {
                if (i < expected)
                    EXPECT_EQ(out[i], returns[i]) << "flags " << flags << " word " << i;
                else
                    EXPECT_EQ(out[i], 0xEEEEEEEEu) << "flags " << flags << " word " << i;
            }
        }
        bcLibExit();
    }
}

TEST_F(Channel, NegativeIdsAreRefusedOnBothInterfaces) {
    bcSetLogMask(1);
    for (uint8_t minor : {0x15, 0x14}) {
        startChannel(0, minor);
        testsupport::StdoutCapture out;
        uint32_t word = 0x12345678;
        EXPECT_EQ(bcWaitAck(-1, &word, 0), BC_ERR_BAD_ID);
        EXPECT_EQ(bcWaitAck(-21, &word, BC_WAIT_POLL), BC_ERR_BAD_ID);
        EXPECT_EQ(bcWaitAck(INT32_MIN, &word, 0), BC_ERR_BAD_ID);
        EXPECT_EQ(word, 0x12345678u);
        EXPECT_EQ(out.stop(), "(BC):[bcWaitAck] ID=FFFFFFFF\n(BC):[bcWaitAck] ID=FFFFFFEB\n"
                              "(BC):[bcWaitAck] ID=80000000\n");
        bcLibExit();
    }
    EXPECT_EQ(bcWaitAckOld(-3, nullptr, 0), BC_ERR_BAD_SLOT);
    EXPECT_EQ(bcWaitAckOld(128, nullptr, 0), BC_ERR_BAD_SLOT);
}

TEST_F(Channel, DriverRefusalsGiveTheirCodes) {
    startChannel(0, 0x15);
    board().failRequest(qbb::kIoctlSendCommand, true);
    EXPECT_EQ(bcCmdSysInitReq(), -1);
    board().failRequest(qbb::kIoctlSendCommand, false);
    int32_t id = bcCmdSysInitReq();
    board().failRequest(qbb::kIoctlWaitAck, true);
    EXPECT_EQ(bcWaitAck(id, nullptr, 0), BC_ERR_BAD_ID);
}

TEST_F(Channel, ASilentBoardTimesOutEveryWait) {
    for (uint8_t minor : {0x15, 0x14}) {
        startChannel(0, minor);
        board().setSilent(true);
        uint64_t before = cabinet_.clock().nowUs();
        int32_t id = bcCmdSysInitReq();
        ASSERT_GE(id, 0);
        EXPECT_EQ(bcWaitAck(id, nullptr, 0), BC_ERR_TIMEOUT);
        EXPECT_GE(cabinet_.clock().nowUs() - before, kBcWaitLimitMs * 1000ull);
        uint32_t sense = 0;
        EXPECT_EQ(bcCmdJvsSense(&sense), BC_ERR_TIMEOUT);
        EXPECT_EQ(bcCmdTestEther(), 0);
        EXPECT_EQ(bcCmdMemEepromRead(1, 2, 3), 0);
        BC_SYSINFO info;
        EXPECT_EQ(bcCmdSysInfoGet(&info), 0);
        EXPECT_EQ(bcCmdSysMacWrite(reinterpret_cast<const uint8_t*>("\x02\x43\x53\x00\x00\x01")), 0);
        EXPECT_EQ(bcCmdSysFlashWrite(qbb::kFlashSectorOffset, 0x1000, 16, 0), -1);
        board().setSilent(false);
        bcLibExit();
    }
}

TEST_F(Channel, ResultWordZeroCountsAsNotYetAndEndsInATimeOut) {
    startChannel(0, 0x15);
    board().setCommandResult(qbb::kCmdSysInit, 0);
    int32_t id = bcCmdSysInitReq();
    EXPECT_EQ(bcCmdSysInitRet(id, nullptr), 0);
    id = bcCmdSysInitReq();
    EXPECT_EQ(bcWaitAck(id, nullptr, 0), BC_ERR_TIMEOUT);
}

TEST_F(Channel, DrainingThrowsAwayStaleOldInterfaceAnswers) {
    startChannel(0, 0x14);
    board().setSilent(false);
    ASSERT_GE(bcCmdTestEtherReq(), 0);
    ASSERT_GE(bcCmdTestUsbReq(), 0);
    EXPECT_EQ(board().pendingAnswers(), 2u);
    bcCleanUpTargetCommandArea();
    EXPECT_EQ(board().pendingAnswers(), 0u);
}

TEST_F(Channel, FdReadNeverWritesPastAShortBuffer) {
    startChannel(0, 0x14);
    ASSERT_GE(bcCmdTestEtherReq(), 0);
    ASSERT_GE(bcCmdTestUsbReq(), 0);
    // 40 bytes: one whole block and 8 bytes of the next (the sanitizer
    // watches the end of the buffer).
    std::vector<uint8_t> buffer(40, 0);
    EXPECT_EQ(bcFdRead(g_fdBb, buffer.data(), 40), 1);
    uint32_t first;
    std::memcpy(&first, buffer.data(), 4);
    EXPECT_EQ(first & qbb::kCodeMask, static_cast<uint32_t>(qbb::kCmdTestEther));
    EXPECT_EQ(bcFdRead(g_fdBb, buffer.data(), 0), 1);
    EXPECT_EQ(bcFdRead(g_fdBb, buffer.data(), 32), 0);   // nothing left: time-out
}

TEST(ChannelLog, PrintsOnlyUnderItsMaskAndCutsAt255) {
    bcSetLogMask(0);
    EXPECT_EQ(bcSetLogMask(6), 0u);
    testsupport::StdoutCapture out;
    bcLog(1, "hidden %d\n", 1);
    bcLog(2, "shown %d\n", 2);
    std::string longText(400, 'q');
    bcLog(4, "%s", longText.c_str());
    std::string text = out.stop();
    EXPECT_EQ(text, "(BC):shown 2\n(BC):" + std::string(255, 'q'));
    EXPECT_EQ(bcSetLogMask(0), 6u);
}

TEST(ChannelTimers, Differences) {
    timeval a{12, 100000}, b{10, 900000};
    EXPECT_EQ(bcSubTv(&a, &b), 1200000);
    EXPECT_EQ(bcSubTv(&b, &a), -1200000);
    struct Case {
        timeval later, earlier;
        int32_t timeout;
    };
    const Case cases[] = {
        {{20, 0}, {10, 0}, 0},          // exactly 10000 ms
        {{20, 1000}, {10, 0}, 1},       // 10001 ms
        {{20, 999}, {10, 0}, 0},        // 10000.999 ms truncates
        {{20, 500}, {9, 999000}, 1},    // borrowed: 10.001500 s
        {{9, 0}, {10, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(bcCmdTimeout(&c.later, &c.earlier), c.timeout);
    bcStartTime(3);
    EXPECT_GE(bcSnapTime(3), 0);
    EXPECT_EQ(bcSnapTime(256), 0);
    bcStartTime(-1);   // ignored
}

}  // namespace
