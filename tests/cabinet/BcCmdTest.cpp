#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cabinet/bcCmd.h"
#include "cabinet/bcLib.h"
#include "cabinet/bcShm.h"
#include "tests/cabinet/EmuFixture.h"
#include "tests/support/Capture.h"

using cabinettest::EmuFixture;
using cabinettest::pollAnswer;

namespace {

// Every command test runs on both interface generations.
class Commands : public EmuFixture, public ::testing::WithParamInterface<uint8_t> {
protected:
    void SetUp() override {
        EmuFixture::SetUp();
        startChannel(0, GetParam());
        board().clearCommands();
    }

    std::string sectorText(uint32_t at, uint32_t max) {
        const char* p = reinterpret_cast<const char*>(board().flashSector() + at);
        return std::string(p, strnlen(p, max));
    }

    void sectorUnchanged() {
        for (uint32_t i = 0; i < qbb::kFlashSectorSize; ++i)
            if (board().flashSector()[i] != 0xFF) FAIL() << "flash byte " << i << " changed";
    }
};

INSTANTIATE_TEST_SUITE_P(Interfaces, Commands, ::testing::Values(uint8_t{0x15}, uint8_t{0x14}),
                         [](const auto& info) { return info.param == 0x15 ? "New" : "Old"; });

TEST_P(Commands, RequestsCarryTheirArgumentWordsInOrder) {
    struct Case {
        int32_t (*send)();
        uint32_t code;
        std::vector<uint32_t> args;
    };
    const Case cases[] = {
        {[] { return bcCmdSysInitReq(); }, 0x110, {}},
        {[] { return bcCmdSysInfoGetReq(0x2000, 1024); }, 0x120, {0x2000, 1024}},
        {[] { return bcCmdJvsSenseReq(); }, 0x210, {}},
        {[] { return bcCmdMemEepromWriteReq(1, 2, 3); }, 0x360, {1, 2, 3}},
        {[] { return bcCmdMemEepromReadReq(4, 5, 6); }, 0x370, {4, 5, 6}},
        {[] { return bcCmdCheatInitReq(); }, 0x410, {}},
        {[] { return bcCmdCheatStartReq(7, 8); }, 0x430, {7, 8}},
        {[] { return bcCmdCheatStopReq(); }, 0x440, {}},
        {[] { return bcCmdLogRestoreSectorReq(1, 2, 3, 4); }, 0x810, {1, 2, 3, 4}},
        {[] { return bcCmdLogEraseUsedSectorReq(5, 6, 7, 8); }, 0x820, {5, 6, 7, 8}},
        {[] { return bcCmdLogPutLogReq(9, 10, 11, 12); }, 0x830, {9, 10, 11, 12}},
        {[] { return bcCmdLogGetLogReq(1, 2, 3, 4, 5); }, 0x840, {1, 2, 3, 4, 5}},
        {[] { return bcCmdLogGetLogNumReq(6, 7, 8); }, 0x850, {6, 7, 8}},
        {[] { return bcCmdLogGetFreeLogNumReq(9, 10, 11); }, 0x860, {9, 10, 11}},
        {[] { return bcCmdLogGetTotalLogNumReq(12, 13, 14); }, 0x870, {12, 13, 14}},
        {[] { return bcCmdTestEtherReq(); }, 0xE30, {}},
        {[] { return bcCmdTestUsbReq(); }, 0xE40, {}},
        {[] { return bcCmdTestUart1Req(); }, 0xE50, {}},
        {[] { return bcCmdTestUart2Req(); }, 0xE60, {}},
        {[] { return bcCmdDebugCommandReq(0xA, 0xB); }, 0xF10, {0xB, 0xA}},   // second parameter first
        {[] { return bcCmdDbgMemCopyReq(1, 2, 3); }, 0xF60, {1, 2, 3}},
        {[] { return bcCmdJvsUpdateReq(1, 2, 3, 4); }, 0x220, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        board().clearCommands();
        int32_t id = c.send();
        ASSERT_GE(id, 0) << std::hex << c.code;
        auto log = board().commands();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].code, c.code);
        for (uint32_t i = 0; i < 7; ++i)
            EXPECT_EQ(log[0].args[i], i < c.args.size() ? c.args[i] : 0u) << std::hex << c.code << " word " << i + 1;
        bcWaitAck(id, nullptr, 0);   // keeps the old interface's slots free
    }
}

TEST_P(Commands, ReturnFunctionsHandBackTheirWords) {
    uint32_t word = 0;
    EXPECT_EQ(bcCmdLogRestoreSectorRet(bcCmdLogRestoreSectorReq(1, 2, 3, 4), &word), 1);
    uint32_t first = 9, second = 9;
    EXPECT_EQ(bcCmdLogGetLogNumRet(bcCmdLogGetLogNumReq(1, 2, 3), &first, &second), 1);
    EXPECT_EQ(first, 0u);
    uint32_t d = 0, s = 0, n = 0;
    int32_t id = bcCmdDbgMemCopyReq(qbb::kWindowBoardAddress + 0x2000, qbb::kInfoBlockB, 64);
    EXPECT_EQ(bcCmdDbgMemCopyRet(id, &d, &s, &n), 1);
    EXPECT_EQ(d, qbb::kWindowBoardAddress + 0x2000);
    EXPECT_EQ(s, qbb::kInfoBlockB);
    EXPECT_EQ(n, 64u);
    EXPECT_EQ(std::memcmp(board().window() + 0x2000, board().infoBlock(1), 64), 0);
    uint32_t shm = 0, len = 0;
    EXPECT_EQ(bcCmdJvsUpdateRet(0, nullptr, &len), -22);
    EXPECT_EQ(bcCmdJvsUpdateRet(0, &shm, nullptr), -22);
}

TEST_P(Commands, SystemInformationPicksTheRunningFirmware) {
    const uint8_t a[12] = {0x01, 0x07, 'c', 0x02, 0x20, 0x08, 0x03, 0x15, 1, 2, 3, 4};
    const uint8_t b[12] = {0x00, 0x05, 0x01, 0x02, 0x20, 0x07, 0x12, 0x01, 5, 6, 7, 8};
    board().setFirmware(0, a);
    board().setFirmware(1, b);
    board().setSerialId("KZTW-01A00001234");
    for (uint32_t selector : {0u, 1u, 7u}) {
        board().setFirmwareSelector(selector);
        BC_SYSINFO info;
        std::memset(&info, 0xEE, sizeof(info));
        ASSERT_EQ(bcCmdSysInfoGet(&info), 1);
        EXPECT_EQ(info.firmSelector, selector);
        EXPECT_EQ(std::memcmp(info.firmA, a, 12), 0);
        EXPECT_EQ(std::memcmp(info.firmB, b, 12), 0);
        EXPECT_EQ(std::string(info.serialId, 16), "KZTW-01A00001234");
        char text[32];
        bcGetVersionString(selector == 0 ? info.firmA : info.firmB, text);
        EXPECT_STREQ(text, selector == 0 ? "1.07c" : "0.05 (00050102)");
    }
    // The window block went back.
    EXPECT_EQ(bcShmAlloc(0x7EFFF), 0x1000u);
}

TEST_P(Commands, SystemInformationFailsWithoutWindowOrAnswer) {
    BC_SYSINFO info;
    ASSERT_EQ(bcShmAlloc(0x7EFFF), 0x1000u);
    EXPECT_EQ(bcCmdSysInfoGet(&info), 0);
    EXPECT_TRUE(board().commands().empty());
    bcShmFree(0x1000);
    board().setCommandResult(qbb::kCmdSysInfoGet, -5);
    EXPECT_EQ(bcCmdSysInfoGet(&info), 0);
    EXPECT_EQ(bcCmdSysInfoGet(nullptr), 0);
}

TEST_P(Commands, MemoryReadRefusesMisalignedValues) {
    EXPECT_EQ(bcCmdMemReadReq(0x1002, qbb::kFlashSectorAddress, 16), -1);
    EXPECT_EQ(bcCmdMemReadReq(0x1000, qbb::kFlashSectorAddress + 1, 16), -1);
    EXPECT_EQ(bcCmdMemReadReq(0x1000, qbb::kFlashSectorAddress, 10), -1);
    EXPECT_TRUE(board().commands().empty());
    int32_t id = bcCmdMemReadReq(0x1000, qbb::kFlashSectorAddress, 16);
    ASSERT_GE(id, 0);
    EXPECT_EQ(board().commands()[0].code, 0xF60u);
    EXPECT_EQ(board().commands()[0].args[0], 0xF01000u);
    EXPECT_EQ(pollAnswer([&] { return bcCmdMemReadRet(id); }), 1);
}

TEST_P(Commands, ALongProductSerialKeepsThirtyOneCharacters) {
    const char* forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ";
    ASSERT_EQ(bcCmdSysProductSerialWrite(forty), 1);
    EXPECT_EQ(sectorText(qbb::kSectorSerial, 32), std::string(forty, 31));
    EXPECT_EQ(board().flashSector()[qbb::kSectorSerial + 31], 0);
    // The rest of the sector is as it was.
    EXPECT_EQ(board().flashSector()[qbb::kSectorSerial - 1], 0xFF);
    EXPECT_EQ(board().flashSector()[qbb::kSectorSerial + 32], 0xFF);

    ASSERT_EQ(bcCmdSysProductSerialWrite("SHORT"), 1);
    EXPECT_EQ(sectorText(qbb::kSectorSerial, 32), "SHORT");
    for (uint32_t i = 5; i < 32; ++i) EXPECT_EQ(board().flashSector()[qbb::kSectorSerial + i], 0);
}

TEST_P(Commands, BaseBoardPropertiesReadBackWhatWasWritten) {
    const uint8_t mac[6] = {0x02, 0x43, 0x53, 0x12, 0x34, 0x56};
    ASSERT_EQ(bcCmdSysMacWrite(mac), 1);
    ASSERT_EQ(bcCmdSysProductSerialWrite("SERIAL-42"), 1);
    board().flashSector()[qbb::kSectorSerial + 3] = 0x80;   // a byte with bit 7 reads as 0
    BC_BASEBOARD_PROPERTY p;
    std::memset(&p, 0xEE, sizeof(p));
    ASSERT_EQ(bcCmdSysBaseboardPropertyRead(&p), 1);
    EXPECT_EQ(std::memcmp(p.serial, "SER\0AL-42", 10), 0);
    EXPECT_EQ(p.serial[31], 0);
    EXPECT_EQ(std::memcmp(p.mac, mac, 6), 0);
    uint32_t w[4];
    std::memcpy(&w[0], board().infoBlock(0) + 192, 4);
    std::memcpy(&w[1], board().infoBlock(0) + 196, 4);
    std::memcpy(&w[2], board().infoBlock(1) + 192, 4);
    std::memcpy(&w[3], board().infoBlock(1) + 196, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.word[i], w[i]) << i;
    EXPECT_EQ(bcShmAlloc(0x7EFFF), 0x1000u);   // the block went back
}

TEST_P(Commands, NetworkPropertiesWriteTheBootLine) {
    const uint8_t host[4] = {10, 1, 2, 3};
    bcCmdSetNetworkBootSettings("bbhost", "image.bin", host, "operator", "s3cret!");
    BC_NETWORK_PROPERTY r{};
    r.property = 0xA1B2C3D4;
    const uint8_t address[20] = {192, 168, 1, 20, 255, 255, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::memcpy(r.address, address, 20);

    bcSetLogMask(0xFFFFFFFF);
    testsupport::StdoutCapture out;
    cabinettest::StderrCapture err;
    ASSERT_EQ(bcCmdSysNetworkPropertyWrite(&r), 1);
    std::string printed = out.stop() + err.stop();
    bcSetLogMask(0);
    EXPECT_EQ(printed.find("s3cret"), std::string::npos) << printed;

    const std::string line =
        "motfcc(0,0)bbhost:target/config/ads827x/image.bin h=10.1.2.3 e=192.168.1.20:ffffff00 u=operator "
        "pw=s3cret! tn=ads827x";
    EXPECT_EQ(sectorText(qbb::kSectorBootLine, 256), line);
    for (uint32_t i = static_cast<uint32_t>(line.size()); i < 0x100; ++i) EXPECT_EQ(board().flashSector()[i], 0) << i;
    uint32_t property;
    std::memcpy(&property, board().flashSector() + qbb::kSectorNetProperty, 4);
    EXPECT_EQ(property, 0xA1B2C3D4u);
    EXPECT_EQ(std::memcmp(board().flashSector() + qbb::kSectorNetAddress, address, 20), 0);

    BC_NETWORK_PROPERTY back;
    std::memset(&back, 0xEE, sizeof(back));
    ASSERT_EQ(bcCmdSysNetworkPropertyRead(&back), 1);
    EXPECT_EQ(back.property, 0xA1B2C3D4u);
    EXPECT_EQ(std::memcmp(back.address, address, 20), 0);
}

TEST_P(Commands, ABootLineIsCutAt255Characters) {
    // Each setting keeps at most 63 characters.
    const std::string h(80, 'h'), f(63, 'f'), u(63, 'u'), p(63, 'p');
    const uint8_t host[4] = {192, 168, 1, 1};
    bcCmdSetNetworkBootSettings(h.c_str(), f.c_str(), host, u.c_str(), p.c_str());
    BC_NETWORK_PROPERTY r{};
    ASSERT_EQ(bcCmdSysNetworkPropertyWrite(&r), 1);
    std::string full = "motfcc(0,0)" + h.substr(0, 63) + ":target/config/ads827x/" + f +
                       " h=192.168.1.1 e=0.0.0.0:00000000 u=" + u + " pw=" + p + " tn=ads827x";
    EXPECT_EQ(sectorText(qbb::kSectorBootLine, 256), full.substr(0, 255));
    EXPECT_EQ(board().flashSector()[255], 0);
}

TEST_P(Commands, AFailedFlashWriteIsReportedAsFailure) {
    board().setCommandResult(qbb::kCmdSysFlashWrite, -3);
    const uint8_t mac[6] = {0x02, 0x43, 0x53, 0, 0, 1};
    BC_NETWORK_PROPERTY r{};
    EXPECT_EQ(bcCmdSysMacWrite(mac), 0);
    EXPECT_EQ(bcCmdSysProductSerialWrite("X"), 0);
    EXPECT_EQ(bcCmdSysNetworkPropertyWrite(&r), 0);
    EXPECT_EQ(bcCmdSysFlashWrite(qbb::kFlashSectorOffset, 0x1000, 16, 0), -1);
    sectorUnchanged();
    board().clearCommandResult(qbb::kCmdSysFlashWrite);

    // A sector that cannot be read is never written.
    board().setCommandResult(qbb::kCmdDbgMemCopy, -1);
    board().clearCommands();
    EXPECT_EQ(bcCmdSysMacWrite(mac), 0);
    for (const auto& c : board().commands()) EXPECT_NE(c.code, static_cast<uint32_t>(qbb::kCmdSysFlashWrite));
    BC_NETWORK_PROPERTY back;
    std::memset(&back, 0xEE, sizeof(back));
    EXPECT_EQ(bcCmdSysNetworkPropertyRead(&back), 0);
    const BC_NETWORK_PROPERTY zero{};
    EXPECT_EQ(std::memcmp(&back, &zero, sizeof(back)), 0);
    board().clearCommandResult(qbb::kCmdDbgMemCopy);

    // Nor is an image the window would not take.
    board().failWindowAccess(true);
    board().clearCommands();
    EXPECT_EQ(bcCmdSysMacWrite(mac), 0);
    for (const auto& c : board().commands()) EXPECT_NE(c.code, static_cast<uint32_t>(qbb::kCmdSysFlashWrite));
    sectorUnchanged();
}

TEST_P(Commands, FlashOperationsNeedA64KiBBlock) {
    ASSERT_EQ(bcShmAlloc(0x7F000 - 0x8000), 0x1000u);
    const uint8_t mac[6] = {0x02, 0x43, 0x53, 0, 0, 1};
    EXPECT_EQ(bcCmdSysMacWrite(mac), 0);
    EXPECT_TRUE(board().commands().empty());
}

TEST_P(Commands, EepromAndSelfTestsAnswerByTheBoardsResult) {
    EXPECT_EQ(bcCmdMemEepromWrite(1, 2, 3), 1);
    EXPECT_EQ(bcCmdMemEepromRead(1, 2, 3), 1);
    EXPECT_EQ(bcCmdTestEther(), 1);
    EXPECT_EQ(bcCmdTestUsb(), 1);
    EXPECT_EQ(bcCmdTestUart1(), 1);
    EXPECT_EQ(bcCmdTestUart2(), 1);
    board().setCommandResult(qbb::kCmdTestUart2, -4);
    board().setCommandResult(qbb::kCmdMemEepromWrite, -4);
    EXPECT_EQ(bcCmdTestUart2(), 0);
    EXPECT_EQ(bcCmdMemEepromWrite(1, 2, 3), 0);
    board().failRequest(GetParam() == 0x15 ? qbb::kIoctlSendCommand : qbb::kIoctlWriteHostCommand, true);
    EXPECT_EQ(bcCmdTestEther(), 0);
}

TEST_P(Commands, SdramTestWordsGoThroughTheSram) {
    EXPECT_EQ(bcCmdTestSdramSetup(), 12);
    uint16_t words[6];
    std::memcpy(words, board().sram() + 0x40, 12);
    const uint16_t expected[6] = {0xFFFF, 0xFFFF, 0x0200, 0, 0, 0};
    EXPECT_EQ(std::memcmp(words, expected, 12), 0);
    board().sram()[0x44] = 0xFF;
    board().sram()[0x45] = 0xFE;
    EXPECT_EQ(bcCmdTestSdramResult(), -2);
    board().sram()[0x44] = 0x01;
    board().sram()[0x45] = 0x02;
    EXPECT_EQ(bcCmdTestSdramResult(), 0x0102);
}

class FakeJvs final : public emu::JvsLink {
public:
    uint32_t sense() override { return senseCode; }
    uint32_t exchange(const uint8_t* request, uint32_t length, uint8_t* answer, uint32_t capacity) override {
        seen.assign(request, request + length);
        uint32_t n = static_cast<uint32_t>(reply.size()) < capacity ? static_cast<uint32_t>(reply.size()) : capacity;
        std::memcpy(answer, reply.data(), n);
        return n;
    }
    uint32_t senseCode = 3;
    std::vector<uint8_t> seen;
    std::vector<uint8_t> reply;
};

TEST_P(Commands, JvsSenseAndUpdateGoThroughTheLink) {
    uint32_t sense = 0;
    EXPECT_EQ(bcCmdJvsSense(&sense), 1);
    EXPECT_EQ(sense, 2u);   // no I/O board on an empty link

    FakeJvs link;
    board().setJvsLink(&link);
    EXPECT_EQ(bcCmdJvsSense(&sense), 1);
    EXPECT_EQ(sense, 3u);
    int32_t id = bcCmdJvsSenseReq();
    sense = 0;
    EXPECT_NE(pollAnswer([&] { return bcCmdJvsSenseRet(id, &sense); }), 0);
    EXPECT_EQ(sense, 3u);

    const uint8_t request[] = {0xE0, 0xFF, 0x03, 0xF0, 0xD9, 0xCB};
    link.reply = {0xE0, 0x00, 0x02, 0x01, 0x03};
    uint32_t req = bcShmAlloc(256), ans = bcShmAlloc(256);
    ASSERT_EQ(bcShmCopyTo(req, request, sizeof(request)), 6);
    id = bcCmdJvsUpdateReq(req, sizeof(request), ans, 256);
    uint32_t at = 0, len = 0;
    EXPECT_EQ(pollAnswer([&] { return bcCmdJvsUpdateRet(id, &at, &len); }), 1);
    EXPECT_EQ(at, ans);
    EXPECT_EQ(len, 5u);
    EXPECT_EQ(link.seen, std::vector<uint8_t>(request, request + sizeof(request)));
    uint8_t back[5];
    EXPECT_EQ(bcShmCopyFrom(back, ans, 5), 5);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 5), link.reply);

    // No node answering is a failure of the command.
    link.reply.clear();
    id = bcCmdJvsUpdateReq(req, sizeof(request), ans, 256);
    EXPECT_LT(pollAnswer([&] { return bcCmdJvsUpdateRet(id, &at, &len); }), 0);
    board().setJvsLink(nullptr);
}

}  // namespace
