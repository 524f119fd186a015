// The JVS node manager and the JVS input ports against the emulated cabinet,
// driven through its control channel; the port mapping and analog scaling
// on their own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/amCredit.h"
#include "cabinet/amJvs.h"
#include "cabinet/amLib.h"
#include "cabinet/bcLib.h"
#include "emu/board/Cabinet.h"
#include "emu/shell/Shell.h"
#include "src/system/InterfaceJvs.h"
#include "src/system/InterfaceJvsManager.h"
#include "tests/support/JvsPortsSaved.h"

namespace {

using J = _sInterfaceJvs;
using M = _sInterfaceJvsManager;

// Gives each test its own cabinet in a temporary directory: a test writes the set-up file with
// open(), starts the manager or the ports, feeds commands through the control file and advances
// with frames(). The manager's state is static, so whatever a test switches is put back in
// TearDown, or it would leak into the next test.
class JvsCabinet : public ::testing::Test {
protected:
    void SetUp() override {
        // The name must end in six X characters, because mkdtemp replaces them in place; after the
        // call the same string holds the directory really made.
        std::string pattern = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/jvsports-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        state_ = dir_ + "/state";
        std::filesystem::create_directory(state_);
        jvsPorts_.save();
    }
    void TearDown() override {
        // Stops from the top down: the ports use the manager, and the manager uses the libraries,
        // which in turn need the active cabinet. The cabinet is closed only after the shell and
        // cabinet pointers are cleared. This also runs when a test stops early at an ASSERT, so
        // the calls must bear a layer that was stopped already or never started.
        J::terminate();
        M::terminate();
        amCreditExit();
        amLibExit();
        bcLibExit();
        // The switches and records the tests change go back as they were.
        M::_isUseSwInput = saved_.sw;
        M::_isUseAnalogInput = saved_.analog;
        M::_isUseGeneralOutput = saved_.output;
        M::_bUseCredit = saved_.credit;
        M::_bJvsInitOther = saved_.other;
        jvsPorts_.restore();
        emu::Shell::activate(nullptr);
        emu::Cabinet::activate(nullptr);
        cabinet_.close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Writes the set-up file and opens the cabinet.
    void open(const std::string& conf) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the cabinet reads it.
        std::ofstream(state_ + "/cabinet.conf") << conf;
        // A failing ASSERT leaves only this helper; the calling test goes on without an active
        // cabinet.
        ASSERT_TRUE(cabinet_.open(state_.c_str()));
        emu::Cabinet::activate(&cabinet_);
        shell_ = std::make_unique<emu::Shell>(cabinet_);
        emu::Shell::activate(shell_.get());
    }
    void control(const std::string& line) {
        // Appends, so several commands written before the next frame stay in the file in order.
        std::ofstream(state_ + "/control", std::ios::app) << line << "\n";
    }
    // One update phase: the answers first, the requests last.
    static void frames(int n) {
        // The answer read in one frame belongs to the request sent at the end of the frame before.
        // An input set by control() therefore needs more than one frame to be sure of showing,
        // which is why the tests mostly step two or more.
        for (int i = 0; i < n; ++i) {
            J::executeAck();
            J::executeReq();
        }
    }
    static std::vector<uint8_t> commands(const AM_JVS_REQ& req) {
        std::vector<uint8_t> out;
        // The index list ends at the first 0 entry, and each entry before it is the offset of a
        // command byte in the frame. The 256 bound stops the walk if no 0 comes.
        for (uint32_t k = 0; k < 256 && req.cmdIndex[k] != 0; ++k) out.push_back(req.frame[req.cmdIndex[k]]);
        return out;
    }
    uint32_t boardAt(uint8_t address) {
        // Boards count from 1, so 0 can stand for "no board has this address".
        for (uint32_t b = 1; b <= cabinet_.jvs().boards(); ++b) {
            if (cabinet_.jvs().address(b) == address) return b;
        }
        return 0;
    }

    std::string dir_, state_;
    emu::Cabinet cabinet_;
    std::unique_ptr<emu::Shell> shell_;

private:
    struct Switches {
        bool sw, analog, output, credit, other;
    };
    // Filled while the fixture is constructed, before SetUp and the test body, so it holds the
    // values from before the test. Its order must match the fields of Switches.
    const Switches saved_{M::_isUseSwInput, M::_isUseAnalogInput, M::_isUseGeneralOutput, M::_bUseCredit,
                          M::_bJvsInitOther};
    testsupport::JvsPortsSaved jvsPorts_;
};

const char* kOneNode =
    "jvs.boards = 1\nboard1.players = 2\nboard1.switches = 13\nboard1.coins = 2\nboard1.analog-bits = 16\n";

TEST_F(JvsCabinet, OneNodeAsksForSwitchesAndCoinsEveryFrame) {
    open(kOneNode);
    // The board does have analog channels, so with this off the record must say that the input is
    // there but not used, and the request must carry the switch and coin commands alone.
    M::_isUseAnalogInput = false;
    J::initialize();
    EXPECT_TRUE(J::_bSelfJvsManagerInit);
    EXPECT_TRUE(M::_bBaseBDAvailable);
    EXPECT_TRUE(M::_bAmLibInit);
    EXPECT_FALSE(M::_bJvsInitOther);
    ASSERT_EQ(M::_nDetectNodes, 1);
    const M::__sNodeInfo* node = M::getNodeInfo(M::NODE_0);
    EXPECT_EQ(node->slAddress, 1);
    EXPECT_NE(node->strIoId[0], '\0');
    EXPECT_EQ(node->ucPlayers, 2);
    EXPECT_EQ(node->ucSwitches, 13);
    // 13 switches need two bytes per player, since one holds eight.
    EXPECT_EQ(node->ucSwBytes, 2);
    EXPECT_EQ(node->ucCoinSlots, 2);
    EXPECT_TRUE(node->isHaveAnalogInput);
    EXPECT_FALSE(node->isUseAnalogInput);
    EXPECT_EQ(M::getNodeInfo(M::NODE_1)->slAddress, 0);
    // Only five node records exist, numbered 0 to 4, so 5 is the first number without one.
    EXPECT_EQ(M::getNodeInfo(static_cast<M::NODE_NUMBER>(5)), nullptr);
    EXPECT_EQ(M::getPrimaryNode(), 1);
    // With a single node there is no secondary one, and 0xFF marks that.
    EXPECT_EQ(M::getSecondaryNode(), 0xFF);

    control("press 1 START");
    control("press 1 PUSH7");
    control("press 2 PUSH1");
    for (int f = 0; f < 3; ++f) {
        frames(1);
        // frames() ends with the request phase, so the exchange still holds the request just
        // built, and its bytes can be checked here.
        const AM_JVS_REQ& req = M::getExchange(M::NODE_0)->req;
        ASSERT_EQ(commands(req), (std::vector<uint8_t>{0x20, 0x21}));
        EXPECT_EQ(req.frame[req.cmdIndex[0] + 1], 2);   // players
        EXPECT_EQ(req.frame[req.cmdIndex[0] + 2], 2);   // bytes
        EXPECT_EQ(req.frame[req.cmdIndex[1] + 1], 2);   // slots
    }
    EXPECT_GE(node->slSwResult, 0);
    EXPECT_GE(node->slCoinResult, 0);
    // START is the top bit of a player's first byte. PUSH7 falls into the second byte as 0x08, and
    // PUSH1 is 0x02 in the first, here in player 2's row.
    EXPECT_EQ(node->ucSw[0][0], 0x80);
    EXPECT_EQ(node->ucSw[0][1], 0x08);
    EXPECT_EQ(node->ucSw[1][0], 0x02);
    // The board reports two bytes per player, so the other two of the row must stay 0.
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(node->ucSw[p][2], 0);
        EXPECT_EQ(node->ucSw[p][3], 0);
    }
    // Only the low 14 bits are compared; the top two are not part of the coin count.
    EXPECT_EQ(node->usCoin[0] & 0x3FFF, 0);

    // This layer started the manager, the link and the library: it stops them.
    J::terminate();
    EXPECT_FALSE(J::_bSelfJvsManagerInit);
    EXPECT_EQ(amJvsCheckInit(), 0);
    EXPECT_EQ(amLibIsBasebdAvailable(), 0);
    EXPECT_EQ(M::_nDetectNodes, 0);
}

TEST_F(JvsCabinet, PortsReadPlayersTestAndPushSwitches) {
    open(kOneNode);
    J::initialize();
    // Leaves device record 3 tied to a node that does not exist. Port 3 must then read 0
    // throughout, even when the test and push switches show on the other three ports.
    J::selectDevice(J::PORT_3, J::DEVICE_3, J::MAPPING_1, static_cast<M::NODE_NUMBER>(7), M::PLAYER_0);   // no such record
    control("press 2 START");
    control("press 2 PUSH1");
    frames(2);
    // The first switch byte lands in the top byte of the port word: START 0x80 and PUSH1 0x02 give
    // 0x82000000.
    EXPECT_TRUE(J::checkStsAll(J::PORT_1, 0x80000000u | 0x02000000u));
    EXPECT_EQ(J::getPortInfo(J::PORT_1)->ulStatus, 0x82000000u);
    EXPECT_TRUE(J::checkStsOff(J::PORT_0, 0xFFFFFFFFu));
    EXPECT_TRUE(J::checkTrgOn(J::PORT_1, 0x80000000u));
    EXPECT_EQ(J::getPortInfo(J::PORT_3)->ulStatus, 0u);

    control("press test");
    control("dip 1 on");
    frames(2);
    // These masks are ports 0, 1 and 2. The test switch is bit 0x1 and push switch 1 is bit 0x2,
    // so 0x3 must be fully set, while 0x4, push switch 2, stays off.
    for (uint32_t p : {0x1u, 0x2u, 0x4u}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(J::checkStsAll(static_cast<J::PORT_NUMBER>(p), 0x3));
        EXPECT_FALSE(J::checkStsOn(static_cast<J::PORT_NUMBER>(p), 0x4));
    }
    EXPECT_EQ(J::getPortInfo(J::PORT_3)->ulStatus, 0u);
    // A mask without port bits reads device record 0.
    EXPECT_EQ(J::getPortInfo(static_cast<J::PORT_NUMBER>(0)), &J::devList[0]);
    // 0x10 lies above the four port bits, so it counts as a mask without any.
    EXPECT_EQ(J::getPortInfo(static_cast<J::PORT_NUMBER>(0x10)), &J::devList[0]);

    control("release 2 START");
    frames(2);
    // Only START was let go, so its release edge shows while PUSH1 is still held.
    EXPECT_TRUE(J::checkRelOn(J::PORT_1, 0x80000000u));
    EXPECT_TRUE(J::checkStsOn(J::PORT_1, 0x02000000u));
}

TEST_F(JvsCabinet, EachPushSwitchHasItsBitOnEveryPort) {
    const struct {
        const char* dip;
        uint32_t bit;
    } cases[] = {{"dip 1 on", 0x2}, {"dip 2 on", 0x4}};
    open(kOneNode);
    J::initialize();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dip);
        // Clears the switch left on by the case before. The comparison below is for the whole port
        // word, so a leftover bit would fail it.
        control("dip set 0");
        control(c.dip);
        frames(2);
        for (J::PORT_NUMBER p : {J::PORT_0, J::PORT_1, J::PORT_2, J::PORT_3}) {
            EXPECT_EQ(J::getPortInfo(p)->ulStatus, c.bit) << p;
        }
    }
}

TEST_F(JvsCabinet, WithoutAnIoBoardPortsReadNothingHeld) {
    open("jvs.boards = 0\n");
    J::initialize();
    EXPECT_TRUE(M::_bBaseBDAvailable);
    ASSERT_EQ(M::_nDetectNodes, 0);
    control("dip 1 on");
    control("dip 2 on");
    frames(2);
    // The manager itself still reads the push switches from the base board, as its two low bits.
    // The ports nevertheless stay at 0, because no node stands behind their device records.
    EXPECT_EQ(M::_nPushswData & 0x3, 0x3);
    for (J::PORT_NUMBER p : {J::PORT_0, J::PORT_1, J::PORT_2, J::PORT_3}) {
        EXPECT_EQ(J::getPortInfo(p)->ulStatus, 0u) << p;
    }
}

TEST_F(JvsCabinet, HeldSwitchRepeatsOnFrames1And30And34And38) {
    open(kOneNode);
    J::initialize();
    control("press 1 UP");
    std::vector<int> fired;
    int held = 0;
    // Counts frames in which the switch reads held, not frames run, since the press does not show
    // at once. The limit of 60 leaves room for that delay and still ends the loop if the press
    // never arrives.
    for (int f = 0; f < 60 && held < 40; ++f) {
        frames(1);
        if (!J::checkStsOn(J::PORT_0, 0x20000000u)) continue;
        ++held;
        if (J::checkRepOn(J::PORT_0, 0x20000000u)) fired.push_back(held);
    }
    // The press itself fires, then the 30th held frame, then each fourth one after it; the next
    // would be 42, beyond the 40 counted.
    EXPECT_EQ(fired, (std::vector<int>{1, 30, 34, 38}));
}

TEST_F(JvsCabinet, AnalogValuesAndReversedEnds) {
    open(kOneNode);
    J::initialize();
    // The ends are given as low, then high. Low above high reverses channel 3: 0x1000 reads 0 and
    // 0x0F00 reads 65535. Channel 4 gets equal ends, so no input can move it.
    J::setAnalogValue(J::DEVICE_0, 3, 0x1000, 0x0F00);
    J::setAnalogValue(J::DEVICE_0, 4, 0x2000, 0x2000);
    control("analog 0 0xFF00");
    control("analog 1 0x8000");
    control("analog 2 0x0100");
    control("analog 3 0x1000");
    control("analog 4 0x3000");
    control("analog 5 0x0F80");
    frames(2);
    EXPECT_EQ(M::getNodeInfo(M::NODE_0)->usAnalog[1], 0x8000);
    const J::__sDevInfo* d = J::getPortInfo(J::PORT_0);
    EXPECT_EQ(d->usAnalog[0], 65535);
    // The stored value is unsigned, but getAnalog hands it back as a signed 16-bit number, so
    // 65535 comes out as -1.
    EXPECT_EQ(J::getAnalog(J::PORT_0, 0), -1);
    // With the default ends 0 and 0xFF00 a value is scaled by 65535 / 65280, which is 257 / 256:
    // 0x8000 becomes 32896 and 0x0100 becomes 257.
    EXPECT_EQ(d->usAnalog[1], 32896);
    EXPECT_EQ(d->usAnalog[2], 257);
    EXPECT_EQ(d->usAnalog[3], 0);       // reversed: the top end reads 0
    EXPECT_EQ(d->usAnalog[4], 0);       // equal ends: no range
    EXPECT_EQ(J::getAnalog(J::PORT_0, 8), 0);
    // Port 2 reads its own record, with the default ends.
    EXPECT_EQ(J::getPortInfo(J::PORT_2)->usAnalog[3], 4112);
}

TEST_F(JvsCabinet, OneOutputPerNodeAndFrame) {
    open(kOneNode + std::string("board1.outputs = 8\n"));
    J::initialize();
    const uint8_t first = 0xA0, second = 0x05;
    // Queued while the start's request is still out: it waits for the next one.
    const uint8_t early = 0x11;
    // For an output, NODE_1 selects the node at address 1. With one node, that node's exchange is
    // record NODE_0, which is why the two numbers differ in this test.
    EXPECT_EQ(M::setGeneralOutput(M::NODE_1, 1, &early), 0);
    frames(1);
    // The output command is added after the input commands of the request, so it is the last one
    // in the list.
    EXPECT_EQ(commands(M::getExchange(M::NODE_0)->req).back(), 0x32);
    frames(1);
    ASSERT_FALSE(cabinet_.jvs().outputs(1).empty());
    EXPECT_EQ(cabinet_.jvs().outputs(1)[0], early);
    // Takes the answer to the request that is out, so the next output queued goes into the request
    // sent below.
    J::executeAck();
    EXPECT_EQ(M::setGeneralOutput(M::NODE_1, 1, &first), 0);
    // Each node has room for one waiting output. A second one is refused, not merged or swapped
    // in, and setGeneralOutput2 shares the same place.
    EXPECT_EQ(M::setGeneralOutput(M::NODE_1, 1, &second), -1);
    EXPECT_EQ(M::setGeneralOutput2(M::NODE_1, 1, 2), -1);
    EXPECT_EQ(M::setGeneralOutput(M::NODE_2, 1, &first), -1);   // no node there
    EXPECT_EQ(M::setGeneralOutput(M::NODE_1, 1, nullptr), -1);
    J::executeReq();
    EXPECT_EQ(commands(M::getExchange(M::NODE_0)->req).back(), 0x32);
    J::executeAck();
    EXPECT_EQ(cabinet_.jvs().outputs(1)[0], first);
    // The place is free again once the request with the output has been answered.
    EXPECT_FALSE(M::getExchange(M::NODE_0)->isOutputPending);
    J::executeReq();
    // Queued while a request is out, so it takes two frames: the first collects the old answer and
    // sends the output, the second reads the answer to it.
    EXPECT_EQ(M::setGeneralOutput(M::NODE_1, 1, &second), 0);
    frames(2);
    EXPECT_EQ(cabinet_.jvs().outputs(1)[0], second);
}

// A program ended by a signal: the locks go off in one exchange, whether a
// request was out or an output of its own was still waiting, on every node;
// nothing switches them on again after.
TEST_F(JvsCabinet, TheSwitchOffAtASignalReachesEveryNodeAndHoldsThem) {
    // The pass decides what the switch-off meets: an exchange still waiting for its answer, or a
    // node between exchanges with a new lock already queued.
    for (bool requestOut : {true, false}) {
        SCOPED_TRACE(requestOut ? "a request out" : "between frames");
        open("jvs.boards = 2\n");
        J::initialize();
        const uint8_t lock = 0x40;
        EXPECT_EQ(M::setGeneralOutput(M::NODE_1, 1, &lock), 0);
        EXPECT_EQ(M::setGeneralOutput(M::NODE_2, 1, &lock), 0);
        // Both locks were queued while the start's requests were out, so they leave with the
        // following ones.
        frames(2);
        ASSERT_EQ(cabinet_.jvs().outputs(1)[0], lock);
        ASSERT_EQ(cabinet_.jvs().outputs(2)[0], lock);
        // The next lock waits in its node's record.
        EXPECT_EQ(M::setGeneralOutput(M::NODE_1, 1, &lock), 0);
        if (!requestOut) J::executeAck();

        // No frame runs between this call and the checks below, so the call must complete its
        // exchange with both nodes by itself.
        M::switchOffOutputs();
        EXPECT_EQ(cabinet_.jvs().outputs(1)[0], 0);
        EXPECT_EQ(cabinet_.jvs().outputs(2)[0], 0);
        // Once switched off, the manager refuses new outputs, and the three frames that follow
        // show that the queued lock was dropped as well.
        EXPECT_EQ(M::setGeneralOutput(M::NODE_1, 1, &lock), -1);
        frames(3);
        EXPECT_EQ(cabinet_.jvs().outputs(1)[0], 0);
        EXPECT_EQ(cabinet_.jvs().outputs(2)[0], 0);

        // The second pass opens a cabinet again in the same test, so everything is stopped here in
        // TearDown's order. The accepted outputs at the top of that pass show that a new start
        // lifts the hold.
        J::terminate();
        M::terminate();
        amLibExit();
        bcLibExit();
        emu::Shell::activate(nullptr);
        emu::Cabinet::activate(nullptr);
        cabinet_.close();
    }
}

TEST_F(JvsCabinet, TwoNodesCoinsServiceAndDecrements) {
    open("jvs.boards = 2\n");
    ASSERT_GE(amCreditInit(nullptr, nullptr, nullptr), -2);
    // Set before the start, so coin counts go to the credit module from the first frame on.
    M::_bUseCredit = true;
    J::initialize();
    ASSERT_EQ(M::_nDetectNodes, 2);
    // Records are filled from the highest address down: with two boards, record 0 is address 2 and
    // record 1 is address 1.
    EXPECT_EQ(M::getNodeInfo(M::NODE_0)->slAddress, 2);
    EXPECT_EQ(M::getNodeInfo(M::NODE_1)->slAddress, 1);
    EXPECT_EQ(M::getPrimaryNode(), 2);
    EXPECT_EQ(M::getSecondaryNode(), 1);
    // The "@1" in a control line names the board, not the address. Board 1 sits at address 2 here,
    // so "@1" speaks to the primary node.
    ASSERT_EQ(boardAt(2), 1u);

    AM_CREDIT_DATA data[AM_CREDIT_PLAYERS] = {};
    frames(2);
    control("@1 coin 1 3");
    frames(3);
    ASSERT_EQ(amCreditLoadData(data), 0);
    EXPECT_EQ(data[0].credit, 3);

    // SERVICE held on the primary node: one service credit after 7 frames.
    control("@1 press 1 SERVICE");
    frames(12);
    ASSERT_EQ(amCreditLoadData(data), 0);
    // Three coins and one service credit make 4. The switch stays held for 12 frames and still
    // adds only one.
    EXPECT_EQ(data[0].credit, 4);
    control("@1 release 1 SERVICE");

    // A coin decrement for node 2 rides with the next request of address 1.
    ASSERT_EQ(amCreditSetEvent(AM_CREDIT_EVENT_COIN_DECREMENT, 2, 1, 0x0001), 0);
    // The answer phase already places the decrement in the request that executeReq sends next, so
    // it can be looked up in between. The lookup gives a negative result for a command that is not
    // there.
    J::executeAck();
    EXPECT_GE(amJvspCheckCommand(&M::getExchange(M::NODE_1)->req, 0x30), 0);
    EXPECT_LT(amJvspCheckCommand(&M::getExchange(M::NODE_0)->req, 0x30), 0);
    J::executeReq();
    // Queued ahead of the decrement, to show that an event without a request of its own does not
    // hold up the next one.
    ASSERT_EQ(amCreditSetEvent(AM_CREDIT_EVENT_COIN_METER, 1, 0, 0), 0);
    ASSERT_EQ(amCreditSetEvent(AM_CREDIT_EVENT_COIN_DECREMENT, 1, 2, 0x0001), 0);
    frames(1);
    J::executeAck();   // the meter event is dropped, the decrement goes to address 2
    EXPECT_GE(amJvspCheckCommand(&M::getExchange(M::NODE_0)->req, 0x30), 0);
}

TEST_F(JvsCabinet, OnlySlotsOneAndTwoGoToTheCreditModule) {
    open("jvs.boards = 1\nboard1.coins = 4\n");
    ASSERT_GE(amCreditInit(nullptr, nullptr, nullptr), -2);
    M::_bUseCredit = true;
    J::initialize();
    ASSERT_EQ(M::getNodeInfo(M::NODE_0)->ucCoinSlots, 4);
    frames(3);
    AM_CREDIT_DATA data[AM_CREDIT_PLAYERS] = {};
    control("coin 3 2");
    control("coin 4 2");
    frames(4);
    ASSERT_EQ(amCreditLoadData(data), 0);
    // The four coins in slots 3 and 4 were read but must not count. The single coin in slot 2 then
    // brings the sum to exactly 1, so none of them arrives late either.
    EXPECT_EQ(data[0].credit + data[1].credit, 0);
    control("coin 2 1");
    frames(3);
    ASSERT_EQ(amCreditLoadData(data), 0);
    EXPECT_EQ(data[0].credit + data[1].credit, 1);
}

TEST_F(JvsCabinet, SixNodesLeaveAddressOneUnserved) {
    open("jvs.boards = 6\n");
    J::initialize();
    ASSERT_EQ(M::_nDetectNodes, 6);
    // The five records take addresses 6, 5, 4, 3 and 2, which leaves none for address 1; its index
    // is therefore -1 and it is never asked for its switches.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(M::getNodeInfo(static_cast<M::NODE_NUMBER>(i))->slAddress, 6 - i);
    EXPECT_EQ(getNodeIndex(1), -1);
    frames(5);
    uint32_t far = boardAt(1);
    ASSERT_NE(far, 0u);
    EXPECT_EQ(cabinet_.jvs().switchReports(far), 0u);
    EXPECT_GT(cabinet_.jvs().switchReports(boardAt(2)), 0u);
}

TEST_F(JvsCabinet, LinkLostAfterMoreThan100FailedSendsAndBack) {
    open(kOneNode);
    J::initialize();
    control("press 1 START");
    frames(2);
    ASSERT_EQ(M::_nDetectNodes, 1);
    cabinet_.board().failWindowAccess(true);
    // Each frame adds one failed send. The limit is passed, not reached, at 100: the nodes are
    // still there after 100 failures, and the 101st drops the count to 0.
    for (int i = 0; i < 100; ++i) frames(1);
    EXPECT_EQ(M::getExchange(M::NODE_0)->slReqFailures, 100);
    EXPECT_EQ(M::_nDetectNodes, 1);
    frames(1);
    EXPECT_EQ(M::_nDetectNodes, 0);
    // The record keeps what it last read; the port stays held.
    EXPECT_EQ(M::getNodeInfo(M::NODE_0)->ucSw[0][0], 0x80);
    cabinet_.board().failWindowAccess(false);
    // Frames alone bring the link back, without a new initialize, and the failure count starts
    // over.
    frames(2);
    EXPECT_EQ(M::_nDetectNodes, 1);
    EXPECT_EQ(M::getExchange(M::NODE_0)->slReqFailures, 0);
    // The stale 0x80 could pass for a live reading, so only the release shows that answers arrive
    // again.
    control("release 1 START");
    frames(2);
    EXPECT_EQ(M::getNodeInfo(M::NODE_0)->ucSw[0][0], 0);
}

TEST_F(JvsCabinet, ASilentNodeComesBackAndItsCoinsReachTheCredits) {
    open("jvs.boards = 2\n");
    ASSERT_GE(amCreditInit(nullptr, nullptr, nullptr), -2);
    M::_bUseCredit = true;
    J::initialize();
    ASSERT_EQ(M::_nDetectNodes, 2);
    frames(2);
    control("@2 silent on");   // address 1, the secondary coin node
    control("@1 press 1 START");
    frames(2);
    // The base board gives up on the node before the manager does: each
    // frame's exchange fails, and the manager's recovery keeps watch.
    const M::__sExchange* silent = M::getExchange(M::NODE_1);
    EXPECT_EQ(silent->slLastResult, AM_JVS_ERR_CHANNEL);
    EXPECT_GT(silent->slAckFailures, 0);
    // Each node has its own exchange, so the silent one must not hold up the other.
    EXPECT_EQ(M::getNodeInfo(M::NODE_0)->ucSw[0][0], 0x80);   // the other node goes on
    EXPECT_TRUE(J::checkStsOn(J::PORT_0, 0x80000000u));

    // Coins dropped in meanwhile wait on the board, however long it keeps
    // silent: its requests never pile up, so the link is never lost.
    control("@2 coin 1 2");
    // Far more than the 101 failed sends that lose the link. Here only the answers fail, and those
    // are counted apart in slAckFailures.
    frames(300);
    EXPECT_EQ(M::_nDetectNodes, 2);
    EXPECT_EQ(silent->slReqFailures, 0);
    AM_CREDIT_DATA data[AM_CREDIT_PLAYERS] = {};
    ASSERT_EQ(amCreditLoadData(data), 0);
    EXPECT_EQ(data[0].credit + data[1].credit, 0);

    control("@2 silent off");
    frames(3);
    EXPECT_EQ(silent->slLastResult, 0);
    EXPECT_EQ(silent->slAckFailures, 0);
    ASSERT_EQ(amCreditLoadData(data), 0);
    // Both coins arrive at once after the node's return, and its slot 1 credits the first player,
    // as slot 1 of the primary node does.
    EXPECT_EQ(data[0].credit, 2);
    EXPECT_EQ(data[1].credit, 0);
}

TEST_F(JvsCabinet, ABaseBoardThatNeverAnswersTimesOutAndTheLinkIsLost) {
    open("jvs.boards = 2\n");
    J::initialize();
    ASSERT_EQ(M::_nDetectNodes, 2);
    frames(2);
    // Here the base board itself stops answering, so no channel error comes back and only the
    // manager's own time limit can end the wait.
    cabinet_.board().setSilent(true);
    frames(1);
    const M::__sExchange* silent = M::getExchange(M::NODE_1);
    ASSERT_TRUE(silent->isBusy);
    // Copied now, because the record's stamp changes with the next request.
    const uint64_t sentAt = silent->ullStampUs;
    J::executeAck();
    const uint64_t waited = cabinet_.clock().nowUs() - sentAt;
    // The wait ends with the first poll at or past 15 ms from the request.
    static AM_JVS_ACK scratch;
    const uint64_t pollFrom = cabinet_.clock().nowUs();
    // One extra poll measures how much emulated time a poll costs. The wait may pass 15 ms by less
    // than one such poll, since the poll before it still fell inside the limit. The result 1 means
    // no answer yet.
    EXPECT_EQ(amJvsRecvAcknowledge(&silent->req, &scratch), 1);
    const uint64_t poll = cabinet_.clock().nowUs() - pollFrom;
    EXPECT_GE(waited, 15000u);
    EXPECT_LT(waited, 15000u + poll);
    J::executeReq();
    EXPECT_EQ(silent->slLastResult, 1);
    EXPECT_EQ(silent->slAckFailures, 0);   // a time-out counts nowhere
    // Its unanswered requests hold the link's slots until sends fail.
    int lostAt = 0;
    for (int f = 1; f <= 250 && lostAt == 0; ++f) {
        frames(1);
        if (M::_nDetectNodes == 0) lostAt = f;
    }
    // Sends still succeed while the link has free slots, and only then do the more than 100
    // failures begin to count, so the loss comes later than frame 100.
    EXPECT_GT(lostAt, 100);
    EXPECT_LT(lostAt, 200);
}

TEST_F(JvsCabinet, NodeThatNeverAnswersIsTriedTenTimes) {
    open(kOneNode);
    // The test starts the library and the link itself, so the manager finds them running and must
    // not take them over.
    ASSERT_GE(amLibInit(), 0);
    ASSERT_EQ(amJvsInit(), 0);
    cabinet_.jvs().setSilent(1, true);
    uint32_t seen = cabinet_.jvs().framesSeen();
    M::initialize();
    EXPECT_TRUE(M::_bJvsInitOther);
    // Ten tries at two frames each give 20. The difference is taken because the link start has
    // already sent frames.
    EXPECT_EQ(cabinet_.jvs().framesSeen() - seen, 20u);
    const M::__sNodeInfo* node = M::getNodeInfo(M::NODE_0);
    // The address was assigned before the node was questioned, so the record keeps it, with an
    // empty ID and no inputs.
    EXPECT_EQ(node->slAddress, 1);
    EXPECT_EQ(node->strIoId[0], '\0');
    EXPECT_FALSE(node->isHaveSwInput);
    M::terminate();
    EXPECT_EQ(amJvsCheckInit(), 1);   // started by someone else: left running
    // The test opened the link, so the test has to close it.
    amJvsExit();
}

TEST_F(JvsCabinet, NoBaseBoardNoNodes) {
    open(kOneNode);
    cabinet_.board().setPresent(false);
    J::initialize();
    EXPECT_FALSE(M::_bBaseBDAvailable);
    EXPECT_EQ(M::_nDetectNodes, 0);
    frames(2);
    EXPECT_TRUE(J::checkStsOff(J::PORT_0, 0xFFFFFFFFu));
}

TEST(JvsPorts, MappingTable) {
    const uint8_t all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Mapping 0 packs all four bytes, the first one highest. Mappings 1 and 2 keep only the first
    // two, and an unknown mapping gives 0.
    EXPECT_EQ(J::mapSwitches(0, all), 0xFFFFFFFFu);
    EXPECT_EQ(J::mapSwitches(1, all), 0xFFFF0000u);
    EXPECT_EQ(J::mapSwitches(2, all), 0xFFFF0000u);
    EXPECT_EQ(J::mapSwitches(3, all), 0u);
    const uint8_t some[4] = {0x82, 0x01, 0x80, 0x01};
    EXPECT_EQ(J::mapSwitches(0, some), 0x82018001u);
    EXPECT_EQ(J::mapSwitches(1, some), 0x82010000u);
}

TEST(JvsPorts, AnalogClamp) {
    J::__sDevInfo d = {};
    for (int c = 0; c < 32; ++c) {
        // A channel reads only if its enable entry is set, so each gets one; clearing entry 1
        // further down makes that channel read 0.
        d.ulAnalogEnable[c] = 1u << c;
        d.ulAnalogHigh[c] = 0xFF00;
    }
    struct Case {
        uint16_t low, high, in, out;
    };
    // Values outside the ends are held at them. In the reversed range 0x1000 to 0x0F00, the input
    // 0x0F80 is 128 of 256 steps, or 32767.5, and reads 32768. Equal ends give 0 for any input
    // instead of a division by zero.
    const Case cases[] = {
        {0, 0xFF00, 0xFF00, 65535}, {0, 0xFF00, 0xFFFF, 65535}, {0, 0xFF00, 0x8000, 32896}, {0, 0xFF00, 0x0100, 257},
        {0x1000, 0x0F00, 0x1000, 0}, {0x1000, 0x0F00, 0xFFFF, 0}, {0x1000, 0x0F00, 0x0F00, 65535},
        {0x1000, 0x0F00, 0x0F80, 32768}, {0x100, 0x100, 0x50, 0}, {0x100, 0x100, 0xFFFF, 0}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " " << c.high << " " << c.in);
        d.ulAnalogLow[2] = c.low;
        d.ulAnalogHigh[2] = c.high;
        unsigned short v = c.in;
        J::clampAnalog(&d, 2, &v);
        EXPECT_EQ(v, c.out);
    }
    d.ulAnalogEnable[1] = 0;
    J::createAnalog(&d, 1, 0x8000);
    EXPECT_EQ(d.usAnalog[1], 0);
    // There are 32 channels, so 40 must be turned away before it is used as an index.
    J::createAnalog(&d, 40, 0x8000);   // past the channels: nothing

    // The signed form: ends as dead zone and margin, reversal flips the sign.
    d.ulAnalogLow[0] = 100;
    d.ulAnalogHigh[0] = 2047;
    short s = 30720;
    J::clampAnalog(&d, 0, &s);
    // Full deflection starts at 32767 - 2047 = 30720, so that input already gives the maximum,
    // while -50 lies inside the dead zone of 100.
    EXPECT_EQ(s, 32767);
    s = -50;
    J::clampAnalog(&d, 0, &s);
    EXPECT_EQ(s, 0);
    d.ulAnalogLow[0] = 2047;
    d.ulAnalogHigh[0] = 100;
    s = 30720;
    J::clampAnalog(&d, 0, &s);
    // With the ends reversed the smaller one, 100, is still the dead zone and 2047 the margin:
    // 30720 reaches full scale as before, only negative.
    EXPECT_EQ(s, -32767);
    // A dead zone above 32767 covers the whole stick, so every input reads as centred.
    d.ulAnalogLow[0] = 40000;   // no live range
    d.ulAnalogHigh[0] = 0;
    s = 1000;
    J::clampAnalog(&d, 0, &s);
    EXPECT_EQ(s, 0);
}

TEST(JvsPorts, ZeroRepeatIntervalDoesNotDivide) {
    J::__sDevInfo d = {};
    // A zeroed record maps no button, so each bit is first mapped to itself.
    for (uint32_t i = 0; i < 32; ++i) d.ulButtonMap[i] = 1u << i;
    d.ulRepeatStart = 3;
    d.ulRepeatInterval = 0;
    std::vector<int> fired;
    for (int f = 1; f <= 10; ++f) {
        J::createButton(&d, 0x4);
        if (d.ulRepeat & 0x4) fired.push_back(f);
    }
    // Sample 1 is the press and sample 3 the repeat start. An interval of 0 must end the repeats
    // there, as it cannot serve as a divisor.
    EXPECT_EQ(fired, (std::vector<int>{1, 3}));
}

}  // namespace
