// The pads on the emulated cabinet's switches, read by the headless game
// root: held, trigger, release and repeat words frame by frame; and the I/O
// board check over boards set up in cabinet.conf, with the card readers'
// settings from the backup record.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game/core/Pad.h"
#include "game/core/Tennis.h"
#include "game/data/Backup.h"
#include "tests/support/HeadlessTennis.h"

namespace {

using testsupport::HeadlessTennis;

struct Words {
    uint32_t held, trigger, release, repeat;
};

Words wordsOf(const pad& p) { return {p.getHold(), p.getTrigger(), p.getRelease(), p.getRepeat()}; }

using Held = std::set<std::string>;

// Player 1's switches per frame, as presses and releases on the panel; the
// words of pad 0 from the frame in which the first press reached it.
std::vector<Words> play(HeadlessTennis& game, const std::vector<Held>& script) {
    std::vector<Words> seen;
    Held now;
    const size_t kLatencyLimit = 4;
    for (size_t f = 0; f < script.size() + kLatencyLimit; ++f) {
        const Held& want = f < script.size() ? script[f] : Held{};
        for (const std::string& s : now) {
            if (!want.count(s)) {
                EXPECT_EQ(game.control("release 1 " + s), nullptr) << s;
            }
        }
        for (const std::string& s : want) {
            if (!now.count(s)) {
                EXPECT_EQ(game.control("press 1 " + s), nullptr) << s;
            }
        }
        now = want;
        EXPECT_TRUE(game.frame());
        seen.push_back(wordsOf(*g_pTennis->pPad_[0]));
    }
    // Every script starts with a press: align on its arrival.
    size_t first = 0;
    while (first < seen.size() && seen[first].held == 0) ++first;
    EXPECT_LT(first, kLatencyLimit);
    if (first >= kLatencyLimit) return {};
    return std::vector<Words>(seen.begin() + static_cast<long>(first),
                              seen.begin() + static_cast<long>(first + script.size()));
}

class PadOnRoot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_.start());
        // Into the attract mode, where the switches do nothing else.
        game_.frames(2);
        ASSERT_FALSE(g_pTennis->isError());
    }
    void TearDown() override { game_.stop(); }

    HeadlessTennis game_;
};

// One frame of a switch: the pad bits it sets. The shot bit 0x400 comes with
// either shot switch; push switch 10 feeds every bit mapped to it; the
// others map to nothing.
TEST_F(PadOnRoot, EachSwitchSetsItsBits) {
    const struct {
        Held held;
        uint32_t bits;
    } kCases[] = {
        {{"UP"}, 0x1},
        {{"DOWN"}, 0x2},
        {{"LEFT"}, 0x4},
        {{"RIGHT"}, 0x8},
        {{"START"}, 0x100},
        {{"PUSH1"}, 0x400 | 0x2000},
        {{"PUSH2"}, 0x400 | 0x4000},
        {{"PUSH1", "PUSH2"}, 0x400 | 0x2000 | 0x4000},
        {{"PUSH3"}, 0x80000},
        {{"PUSH10"}, 0x200 | 0x800 | 0x1000 | 0x8000 | 0x10000 | 0x20000 | 0x40000 | 0xF00000},
        {{"UP", "PUSH1", "PUSH4"}, 0x1 | 0x400 | 0x2000},
    };
    for (const auto& c : kCases) {
        std::string name;
        for (const std::string& s : c.held) name += (name.empty() ? "" : "+") + s;
        const std::vector<Words> w = play(game_, {c.held, {}});
        ASSERT_EQ(w.size(), 2u) << name;
        EXPECT_EQ(w[0].held, c.bits) << name;
        EXPECT_EQ(w[0].trigger, c.bits) << name;
        EXPECT_EQ(w[0].release, 0u) << name;
        EXPECT_EQ(w[1].held, 0u) << name;
        EXPECT_EQ(w[1].trigger, 0u) << name;
        EXPECT_EQ(w[1].release, c.bits) << name;
    }
    // Switches that map to nothing.
    for (const char* s : {"SERVICE", "PUSH4", "PUSH9"}) {
        ASSERT_EQ(game_.control(std::string("press 1 ") + s), nullptr);
        game_.frames(3);
        EXPECT_EQ(g_pTennis->pPad_[0]->getHold(), 0u) << s;
        ASSERT_EQ(game_.control(std::string("release 1 ") + s), nullptr);
        game_.frames(3);
    }
}

// The frames (counted from 1, the first held frame) whose repeat word is not
// 0, and that word.
struct Repeats {
    std::vector<size_t> frames;
    std::set<uint32_t> words;
};

Repeats repeatsOf(const std::vector<Words>& w) {
    Repeats r;
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i].repeat != 0) {
            r.frames.push_back(i + 1);
            r.words.insert(w[i].repeat);
        }
    return r;
}

TEST_F(PadOnRoot, AHeldSwitchRepeatsInFrame22AndThenEveryFourthFrame) {
    const std::vector<Words> w = play(game_, std::vector<Held>(32, {"PUSH2"}));
    ASSERT_EQ(w.size(), 32u);
    const Repeats r = repeatsOf(w);
    EXPECT_EQ(r.frames, (std::vector<size_t>{22, 26, 30}));
    EXPECT_EQ(r.words, (std::set<uint32_t>{0x4400}));
    EXPECT_EQ(w[0].trigger, 0x4400u);
    for (size_t i = 1; i < w.size(); ++i) EXPECT_EQ(w[i].trigger, 0u) << i;
    EXPECT_EQ(w[0].held, 0x4400u);
    EXPECT_EQ(w[31].held, 0x4400u);
}

TEST_F(PadOnRoot, PressedAndReleasedInAlternateFramesTriggersEverySecondFrameAndNeverRepeats) {
    std::vector<Held> script;
    for (int i = 0; i < 40; ++i) script.push_back(i % 2 == 0 ? Held{"PUSH1"} : Held{});
    const std::vector<Words> w = play(game_, script);
    ASSERT_EQ(w.size(), 40u);
    for (size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(w[i].trigger, i % 2 == 0 ? 0x2400u : 0u) << i;
        EXPECT_EQ(w[i].release, i % 2 == 1 ? 0x2400u : 0u) << i;
        EXPECT_EQ(w[i].repeat, 0u) << i;
    }
}

// A lever held from frame 1 and a button added in frame 10: the count starts
// again, so the first repeat comes 21 frames after the change, in frame 31,
// and none in 22, 26 or 30.
TEST_F(PadOnRoot, AddingAButtonToAHeldLeverRestartsTheRepeatCount) {
    std::vector<Held> script(9, {"LEFT"});
    script.resize(40, {"LEFT", "PUSH1"});
    const std::vector<Words> w = play(game_, script);
    ASSERT_EQ(w.size(), 40u);
    const Repeats r = repeatsOf(w);
    EXPECT_EQ(r.frames, (std::vector<size_t>{31, 35, 39}));
    EXPECT_EQ(r.words, (std::set<uint32_t>{0x4 | 0x2400}));
    EXPECT_EQ(w[9].trigger, 0x2400u);
}

TEST_F(PadOnRoot, EachPadReadsItsOwnPlayerAndAPortOutside0To3ReadsNothing) {
    pad outside[2];
    outside[0].init(4);
    outside[1].init(-1);
    ASSERT_EQ(game_.control("press 1 PUSH1"), nullptr);
    ASSERT_EQ(game_.control("press 2 PUSH2"), nullptr);
    game_.frames(3);
    EXPECT_EQ(g_pTennis->pPad_[0]->getHold(), 0x2400u);
    EXPECT_EQ(g_pTennis->pPad_[1]->getHold(), 0x4400u);
    for (pad& p : outside) {
        EXPECT_EQ(p.getPortMask(), 0);
        p.exec();
        EXPECT_EQ(p.getHold(), 0u) << p.getPort();
        EXPECT_EQ(p.getFrameCount(), 1);
    }
    for (int i = 0; i < tennis::kPads; ++i) {
        EXPECT_EQ(g_pTennis->pPad_[i]->getPort(), i);
        EXPECT_EQ(g_pTennis->pPad_[i]->getPortMask(), 1 << i);
        EXPECT_TRUE(g_pTennis->pPad_[i]->isActive());
    }
}

// The pads keep running on the error screen.
TEST_F(PadOnRoot, ThePadsRunOnTheErrorScreen) {
    g_pTennis->setError(tennis::kERROR_JVS_SPEC);
    game_.frame();
    ASSERT_TRUE(game_.shows("15 15 7 Error 12"));
    const long frames = g_pTennis->pPad_[0]->getFrameCount();
    ASSERT_EQ(game_.control("press 1 START"), nullptr);
    game_.frames(3);
    EXPECT_EQ(g_pTennis->pPad_[0]->getHold(), 0x100u);
    EXPECT_EQ(g_pTennis->pPad_[0]->getFrameCount(), frames + 3);
    EXPECT_EQ(g_pTennis->pPadManager_->getCount(), frames + 3);
}

// ---- the I/O board check ----

struct BoardCase {
    const char* name;
    std::string conf;
    int32_t use1p, use2p;   // 0 in use, -1 off, -2 out of service
    bool fits;
    int boards = 1;
};

// The root started on a cabinet with this set-up and these reader settings
// (stored in the backup record by a first start): the board check's result.
void expectBoardCheck(const BoardCase& c) {
    SCOPED_TRACE(c.name);
    HeadlessTennis game(c.conf);
    ASSERT_TRUE(game.start());
    if (c.use1p != 0 || c.use2p != 0) {
        g_pTennis->pBackup_->setCard_rw_1p_use(c.use1p);
        g_pTennis->pBackup_->setCard_rw_2p_use(c.use2p);
        ASSERT_EQ(g_pTennis->pBackup_->updateBackup_eeprom_data(), 0);
        game.stop();
        ASSERT_TRUE(game.start());
        ASSERT_EQ(g_pTennis->pBackup_->getCard_rw_1p_use(), c.use1p);
        ASSERT_EQ(g_pTennis->pBackup_->getCard_rw_2p_use(), c.use2p);
    }
    EXPECT_EQ(g_pTennis->isError(), !c.fits);
    // The credit's set-up, after the check, raises -1 for any node count
    // but 1 or 2, so that screen says "Error 11".
    const bool nodes = c.boards == 1 || c.boards == 2;
    const long error = c.fits ? 0 : nodes ? tennis::kERROR_JVS_SPEC : tennis::kERROR_NO_JVS;
    EXPECT_EQ(g_pTennis->getError(), error);
    game.frame();
    EXPECT_EQ(game.shows("15 15 7 Error 12"), error == tennis::kERROR_JVS_SPEC);
    EXPECT_EQ(game.shows("15 15 7 Error 11"), error == tennis::kERROR_NO_JVS);
}

TEST(IoBoardCheck, BoardsFromTheCabinetSetUp) {
    const BoardCase kCases[] = {
        {"the default board", "", 0, 0, true},
        {"one player of 13 switches", "board1.players = 1\nboard1.switches = 13", 0, 0, false},
        {"two players of 13 switches", "board1.players = 2\nboard1.switches = 13", 0, 0, true},
        {"two players of 10 switches", "board1.switches = 10", 0, 0, true},
        {"two players of 9 switches", "board1.switches = 9", 0, 0, false},
        {"2 outputs, both readers", "board1.outputs = 2", 0, 0, false},
        {"2 outputs, one reader", "board1.outputs = 2", 0, -1, true},
        {"3 outputs, both readers", "board1.outputs = 3", 0, 0, false},
        {"4 outputs, both readers", "board1.outputs = 4", 0, 0, true},
        {"1 output, one reader", "board1.outputs = 1", -2, 0, false},
        {"no outputs, one reader", "board1.outputs = 0", -1, 0, false},
        {"no outputs, no reader", "board1.outputs = 0", -1, -2, true},
        {"1 coin slot", "board1.coins = 1", 0, 0, false},
        {"no coin slot", "board1.coins = 0", 0, 0, false},
        {"two boards", "jvs.boards = 2", 0, 0, true, 2},
        {"three boards", "jvs.boards = 3", 0, 0, false, 3},
    };
    for (const BoardCase& c : kCases) expectBoardCheck(c);
}

// Without a board the check fails (-2), then the credit's set-up finds no
// node (-1), and every frame's missing node keeps -1: "Error 11".
TEST(IoBoardCheck, NoBoardShowsError11InEveryFrame) {
    HeadlessTennis game("jvs.boards = 0");
    ASSERT_TRUE(game.start());
    EXPECT_EQ(g_pTennis->getError(), tennis::kERROR_NO_JVS);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(game.frame());
        EXPECT_EQ(g_pTennis->getError(), tennis::kERROR_NO_JVS);
        EXPECT_TRUE(game.shows("15 15 7 Error 11")) << i;
        EXPECT_TRUE(game.shows("15 16 7 JVS I/O board is not connected to main board.")) << i;
    }
}

// A missing node report or a node count out of range never passes, and the
// report is not read.
TEST(IoBoardCheck, MissingReportAndNodeCounts) {
    _sInterfaceJvsManager::__sNodeInfo node{};
    node.isHaveSwInput = true;
    node.ucPlayers = 2;
    node.ucSwitches = 16;
    node.isHaveCoinInput = true;
    node.ucCoinSlots = 2;
    node.isHaveGeneralOutput = true;
    node.ucGeneralOutputSlots = 8;
    EXPECT_FALSE(padManager::checkIoBoard(1, nullptr, 0));
    EXPECT_FALSE(padManager::checkIoBoard(0, &node, 2));
    EXPECT_TRUE(padManager::checkIoBoard(1, &node, 2));
    EXPECT_TRUE(padManager::checkIoBoard(2, &node, 2));
    EXPECT_FALSE(padManager::checkIoBoard(3, &node, 2));
    EXPECT_FALSE(padManager::checkIoBoard(-1, &node, 2));
    // Counts without their feature flag are no feature.
    node.isHaveCoinInput = false;
    EXPECT_FALSE(padManager::checkIoBoard(1, &node, 0));
}

}  // namespace
